// The Kfx helpers: masked drawing through the context's raster operations, the mask of a bitmap,
// and the machine-profile readers.
#include "profilebook/kfx.h"

#include <gtest/gtest.h>

#include "framework/gdi/dc.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"

namespace {

TEST(Kfx, MaskMakesTheTopLeftColourTransparentAndDrawingKeepsTheDestinationThere)
{
    // A 4 × 3 bitmap: red background, a blue and a green pixel.
    QImage bitmap(4, 3, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 0, 0));
    bitmap.setPixel(1, 1, qRgb(0, 0, 255));
    bitmap.setPixel(3, 2, qRgb(0, 255, 0));
    QImage mask;
    KfxInitMaskFromBitmap(bitmap, mask);
    ASSERT_EQ(mask.size(), bitmap.size());
    EXPECT_EQ(mask.depth(), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(qGray(mask.pixel(x, y)) > 128, (x == 1 && y == 1) || (x == 3 && y == 2)) << x << "," << y;

    fw::ImageDC dc(6, 5, fw::RGB(200, 200, 200));
    dc.SetBkColor(fw::RGB(1, 2, 3));
    dc.SetTextColor(fw::RGB(4, 5, 6));
    KfxDrawMaskedBitmap(dc, bitmap, mask, 1, 1, 4, 3);
    const QImage& out = dc.image();
    EXPECT_EQ(out.pixel(2, 2) & 0xFFFFFF, 0x0000FFu);  // blue replaces
    EXPECT_EQ(out.pixel(4, 3) & 0xFFFFFF, 0x00FF00u);  // green replaces
    EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, 0xC8C8C8u);  // red was transparent
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0xC8C8C8u);  // outside
    // The context's colours are given back.
    EXPECT_EQ(dc.SetBkColor(0), fw::RGB(1, 2, 3));
    EXPECT_EQ(dc.SetTextColor(0), fw::RGB(4, 5, 6));

    // One cell of a strip: the second 2-pixel column pair.
    fw::ImageDC cut(2, 3, fw::RGB(200, 200, 200));
    KfxDrawMaskedBitmapCut(cut, bitmap, mask, 0, 0, 2, 3, 2);
    EXPECT_EQ(cut.image().pixel(1, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(cut.image().pixel(0, 0) & 0xFFFFFF, 0xC8C8C8u);
}

TEST(Kfx, RegistryReadsTakeAtMost31Characters)
{
    fw::TempProfile profile;
    const QString key = QStringLiteral("SOFTWARE\\Orvanta\\Card");
    EXPECT_EQ(KfxCardOpenRegForRead(key), nullptr);
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::Machine, key, QStringLiteral("Short"), fw::ProfileValue::String(QString(31, u'a'))));
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::Machine, key, QStringLiteral("Long"), fw::ProfileValue::String(QString(40, u'b'))));
    const auto opened = KfxCardOpenRegForRead(key);
    ASSERT_NE(opened, nullptr);
    QString text;
    KfxRegRead(opened.get(), QStringLiteral("Short"), text, QStringLiteral("fallback"));
    EXPECT_EQ(text, QString(31, u'a'));
    KfxRegRead(opened.get(), QStringLiteral("Long"), text, QStringLiteral("fallback"));
    EXPECT_EQ(text, QStringLiteral("fallback"));
    KfxRegRead(opened.get(), QStringLiteral("Missing"), text, QStringLiteral("fallback"));
    EXPECT_EQ(text, QStringLiteral("fallback"));
    KfxRegRead(nullptr, QStringLiteral("Short"), text, QStringLiteral("none"));
    EXPECT_EQ(text, QStringLiteral("none"));
}

} // namespace
