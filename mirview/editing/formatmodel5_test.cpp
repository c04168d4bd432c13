// Run 5 of the formatting model test (editing/format_modeltest.h): the next seed.
#include "editing/format_modeltest.h"

namespace {

class FormatModel5Test : public formatmodeltest::FormatModelTest {};

TEST_F(FormatModel5Test, RandomStepsAgainstAPlainReference) { RunModel(4); }

} // namespace
