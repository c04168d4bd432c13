// dxffilter's metafiles played back through the drawing layer's metafile player: the records
// must be well formed, and the picture must land where the drawing puts it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstring>

#include "filtertest.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"

using namespace filtertest;

namespace {

QByteArray Drawing()
{
    // Layer 0 white (drawn black); a line along the bottom edge, a red solid rectangle
    // (10, 10)-(90, 40) and a blue circle around (80, 80).
    const char* text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n0\n 62\n7\n  0\nENDTAB\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n100\n 21\n0\n"
        "  0\nSOLID\n  8\n0\n 62\n1\n 10\n10\n 20\n10\n 11\n90\n 21\n10\n 12\n10\n 22\n40\n 13\n90\n 23\n40\n"
        "  0\nCIRCLE\n  8\n0\n 62\n5\n 10\n80\n 20\n80\n 40\n10\n"
        "  0\nENDSEC\n  0\nEOF\n";
    return QByteArray(text);
}

TEST(DxfPlayback, PlaysWithoutErrorAndDrawsWhereTheDrawingSays)
{
    FilterModule m("dxffilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("d.dxf"), Drawing()));
    HGLOBALMEM h = m.LoadFile(dir.filePath("d.dxf"));
    ASSERT_NE(h, nullptr);
    tagVECTORIMAGE v;
    std::memcpy(&v, h->data, sizeof v);
    ASSERT_NE(v.metafile, nullptr);
    const std::span<const uint8_t> bytes(v.metafile->data, v.metafile->size);

    fw::MetafileInfo info;
    QString why;
    ASSERT_TRUE(fw::ReadMetafileInfo(bytes, &info, &why)) << why.toStdString();
    EXPECT_TRUE(info.enhanced);

    // One image pixel per drawing unit: the drawing spans 100 × 90 units (the circle reaches 90).
    QImage image(v.right * 100 / (v.right - 20), v.bottom * 90 / (v.bottom - 20), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        fw::PainterDC dc(&image);
        EXPECT_TRUE(fw::PlayMetafile(dc, bytes, QRect(0, 0, image.width(), image.height()), &why)) << why.toStdString();
    }
    auto at = [&](double x, double y) { // drawing units to image pixels (y up)
        return image.pixel(int(x * image.width() / 100.0 * (v.right - 20) / v.right),
                           int((90 - y) * image.height() / 90.0 * (v.bottom - 20) / v.bottom));
    };
    EXPECT_EQ(at(50, 25), qRgb(255, 0, 0)) << "inside the solid";
    EXPECT_EQ(at(5, 60), qRgb(255, 255, 255)) << "outside everything";
    EXPECT_EQ(at(80, 80), qRgb(255, 255, 255)) << "the circle is not filled";
    // The bottom line, black, somewhere in the last rows at mid width.
    bool dark = false;
    for (int y = image.height() * 9 / 10; y < image.height(); ++y)
        dark = dark || qGray(image.pixel(image.width() / 2, y)) < 64;
    EXPECT_TRUE(dark);
    GlobalMemFree(v.metafile);
    GlobalMemFree(h);
}

}  // namespace
