// The test program starts as the program does: the document services are installed once, before
// the first test, whichever test the shuffled order runs first. A fixture that keeps a service
// table and puts it back afterwards then never puts back one from before the installation, which
// would leave every later test of the same process without those services.
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/cliphtml.h"
#include "framework/gdi/testing.h"
#include "layout/reflow.h"

namespace {

class InstalledServices : public ::testing::Environment {
public:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
    }
};

const ::testing::Environment* const kInstalledServices = ::testing::AddGlobalTestEnvironment(new InstalledServices);

TEST(TestStart, TheDocumentServicesAreInstalledBeforeAnyTestRuns)
{
    ASSERT_NE(kInstalledServices, nullptr);
    EXPECT_TRUE(ClipServices().exportRtf);
    EXPECT_TRUE(FlowServices().composeParagraph);
}

} // namespace
