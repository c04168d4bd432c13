// Run 6 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel6Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel6Test, RandomStepsAgainstAPlainReference) { RunModel(5); }

} // namespace
