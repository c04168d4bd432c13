// Run 7 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel7Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel7Test, RandomStepsAgainstAPlainReference) { RunModel(6); }

} // namespace
