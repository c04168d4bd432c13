// Run 4 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel4Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel4Test, RandomStepsAgainstAPlainReference) { RunModel(3); }

} // namespace
