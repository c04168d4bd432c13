#include "app/services.h"

#include <gtest/gtest.h>

#include "drawing/drawobj.h"
#include "model/framecontent.h"
#include "model/modelhooks.h"
#include "model/page.h"

TEST(DocumentServices, EverySubsystemReachesTheModelOnce)
{
    InstallDocumentServices();
    InstallDocumentServices(); // a second call must not chain the factories again

    TCFrameFactories& frames = FrameFactories();
    ASSERT_TRUE(frames.content);
    // Frame types 4 to 10 hold drawing objects; a type nobody builds yet gets no content.
    EXPECT_NE(dynamic_cast<TCDrawObj*>(frames.content(4).get()), nullptr);
    EXPECT_EQ(frames.content(0x7FFF), nullptr);
    ASSERT_TRUE(frames.shape);
    EXPECT_NE(frames.shape(0x11010b00), nullptr);
    ASSERT_TRUE(frames.presentation && frames.recordInfo);
    EXPECT_NE(frames.presentation(), nullptr);
    EXPECT_NE(frames.recordInfo(), nullptr);

    ASSERT_TRUE(PageFactories().headerFooter && PageFactories().showSettings);
    EXPECT_NE(PageFactories().headerFooter(), nullptr);
    EXPECT_NE(ModelHooks().isLineBreakChar, nullptr);
}
