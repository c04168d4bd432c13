// Run 3 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel3Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel3Test, RandomStepsAgainstAPlainReference) { RunModel(2); }

} // namespace
