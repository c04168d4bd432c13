// Run 2 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel2Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel2Test, RandomStepsAgainstAPlainReference) { RunModel(1); }

} // namespace
