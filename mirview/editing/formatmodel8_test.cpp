// Run 8 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel8Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel8Test, RandomStepsAgainstAPlainReference) { RunModel(7); }

} // namespace
