// wpgfilter's vector pictures played back through the drawing layer's metafile player.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>

#include "filtertest.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

TEST(WpgPlayback, VectorPicturePlaysWithTheFillWhereTheRecordsPutIt)
{
    // Text needs the font database, which needs an application object.
    static int argc = 1;
    static char name[] = "wpgplayback_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv); // lives to the end of the process
    (void)app;
    FilterModule m("wpgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    QTemporaryDir dir;
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/wpg/make_fixtures.py", dir.path()}));
    HGLOBALMEM h = m.LoadFile(dir.filePath("vector.wpg"));
    ASSERT_NE(h, nullptr);
    tagVECTORIMAGE v;
    std::memcpy(&v, h->data, sizeof v);
    ASSERT_NE(v.metafile, nullptr);
    // One image pixel per picture unit (1000 × 800, y up in the picture).
    QImage image(1000, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QString why;
    {
        fw::PainterDC dc(&image);
        EXPECT_TRUE(fw::PlayMetafile(dc, std::span<const uint8_t>(v.metafile->data, v.metafile->size),
                                     QRect(0, 0, 1000, 800), &why))
            << why.toStdString();
    }
    // The polygon (300,300)-(400,300)-(350,380) is filled with colour 4 of the map.
    const QRgb fill = image.pixel(350, 800 - 320);
    EXPECT_EQ(fill, qRgb((4 * 47) % 256, (4 * 11) % 256, 255 - 4));
    EXPECT_EQ(image.pixel(900, 100), qRgb(255, 255, 255));
    GlobalMemFree(v.metafile);
    GlobalMemFree(h);
}

}  // namespace
