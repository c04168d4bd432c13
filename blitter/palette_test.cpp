// The blitter draws with the standard tables the image engine uses: one set of colours for both.
#include "blitter.h"

#include <gtest/gtest.h>

#include "blitroutines.h"

TEST(BlitterPalettes, AreTheStandardTables)
{
    EXPECT_TRUE(std::equal(CZelDC::Palette16().begin(), CZelDC::Palette16().end(), StandardTable16().begin(),
                           StandardTable16().end()));
    EXPECT_TRUE(std::equal(CZelDC::Palette256().begin(), CZelDC::Palette256().end(), StandardTable256().begin(),
                           StandardTable256().end()));
    EXPECT_EQ(CZelDC::Palette256()[196], StdQuad(103, 14, 58));
}
