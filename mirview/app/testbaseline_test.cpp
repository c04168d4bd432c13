// Every test of this program starts from the program's own wiring: the document services are
// installed once, before the first test, as the start-up installs them. So no test depends on
// whether one before it installed them, and no test that rolls a slot table back can take away an
// install made while it ran (the install happens once). A test that relies on an empty slot
// empties it for its own scope. The start-up wiring test's own processes (death-test children)
// start bare, as the program does, so that it sees what the start-up itself installs.
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "layout/reflow.h"

namespace {

class ProgramServices : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            InstallDocumentServices();
    }
};

const auto* const kProgramServices = ::testing::AddGlobalTestEnvironment(new ProgramServices);

} // namespace

TEST(TestBaseline, TestsStartWithTheProgramsDocumentServices)
{
    EXPECT_TRUE(CZelDoc::GetServices().documentState);
    EXPECT_TRUE(CZelDoc::GetServices().initPageContent);
    EXPECT_TRUE(FlowServices().computeLayoutExtent);
}
