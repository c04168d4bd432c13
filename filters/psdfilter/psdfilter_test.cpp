/*
 * Tests the PSD filter in both directions. Files written by ImageMagick are decoded and compared
 * with its own reading and with the seed picture, while hand-built one-pixel files cover the
 * colour conversions and, with single bytes changed, the refusals. Saved pictures are loaded again
 * through the same module and, where possible, through ImageMagick. Stored 16-bit files are
 * compared with rounded references, without the fixture.
 */
#include <gtest/gtest.h>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

class PsdFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Write(const char* name, const QByteArray& bytes)
    {
        QString p = m_dir.path() + "/" + name;
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(WriteAll(p, bytes));
        return p;
    }
    FilterModule m_filter{"psdfilter"};
    QTemporaryDir m_dir;
};

// Writes the lowest bytes of v, most significant first: Be(3, 2) gives 00 03.
QByteArray Be(uint32_t v, int bytes)
{
    QByteArray b;
    for (int s = 8 * (bytes - 1); s >= 0; s -= 8)
        b.append(char(v >> s));
    return b;
}

// A raw 1x1 file of the given mode whose channel planes hold `samples`.
QByteArray OnePixel(uint16_t mode, QByteArray samples)
{
    // Offsets the tests below depend on: channel count at 12, height at 14, width at 18, depth at
    // 22, mode at 24, three zero lengths from 26, compression at 38 and samples from 40. With one
    // pixel each channel is one byte, so the number of samples is the channel count.
    return QByteArray("8BPS") + Be(1, 2) + QByteArray(6, 0) + Be(uint32_t(samples.size()), 2) + Be(1, 4) + Be(1, 4) +
           Be(8, 2) + Be(mode, 2) + Be(0, 4) + Be(0, 4) + Be(0, 4) + Be(0, 2) + samples;
}

TEST_F(PsdFilter, DecodesWhatImageMagickWrites)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    struct Case {
        const char* name;
        int colors;
        const char* seedFormat;
        QStringList args;
    } cases[] = {
        {"bitmap.psd", 2, "PBM", {"{in}", "{out}"}},
        {"grey.psd", 256, "PGM", {"{in}", "{out}"}},
        {"indexed.psd", 200, "PPM", {"{in}", "-type", "Palette", "{out}"}},
        {"rgb_packbits.psd", 1000, "PPM", {"{in}", "{out}"}},
        {"rgb_raw.psd", 1000, "PPM", {"{in}", "-compress", "none", "{out}"}},
        {"rgb_alpha.psd", 1000, "PPM", {"{in}", "-alpha", "set", "{out}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "convert", c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        std::string why;
        QImage got = TakeDib(m_filter.LoadFile(file), &why);
        // This ImageMagick cannot read back the indexed files it writes; the seed still judges them.
        if (c.colors != 200) {
            // The [0] picks the first image ImageMagick sees in a PSD, which is the flattened
            // composite; the layers follow it.
            EXPECT_EQ(Compare(got, ConvertWithTool(m_dir.path(), file, "convert", {"{in}[0]", "PPM:{out}"})), "")
                << why;
        }
        // Wrapping the literal in QString makes this a comparison of text rather than of pointers.
        // The seed has to be brought to grey for the PGM case, since the file holds nothing else.
        EXPECT_EQ(Compare(got, seed.convertToFormat(c.seedFormat == QString("PGM") ? QImage::Format_Grayscale8
                                                                                   : QImage::Format_RGB32)),
                  "");
    }
}

// The expected values include truncation. For Lab white, red passes 1 and is clamped to 255, while
// green comes to about 0.9986 and ends at 254. Lab black gives 9 rather than 0, because the
// formula adds 16 to the lightness.
TEST_F(PsdFilter, CmykAndLabPixels)
{
    struct Case {
        const char* name;
        uint16_t mode;
        QByteArray samples;
        QRgb expected;
    } cases[] = {
        {"cmyk no ink", 4, QByteArray("\xFF\xFF\xFF\xFF", 4), 0xFFFFFF},
        {"cmyk full black", 4, QByteArray("\xFF\xFF\xFF\x00", 4), 0x000000},
        {"lab white", 9, QByteArray("\xFF\x80\x80", 3), 0xFFFEFF},
        {"lab black", 9, QByteArray("\x00\x80\x80", 3), 0x090909},
        {"lab mid grey", 9, QByteArray("\x80\x80\x80", 3), 0x646464},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = TakeDib(m_filter.LoadFile(Write("px.psd", OnePixel(c.mode, c.samples))));
        ASSERT_FALSE(img.isNull());
        // The mask removes the alpha byte, which the expected values leave at zero.
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, c.expected);
    }
}

TEST_F(PsdFilter, RefusesDamagedFiles)
{
    QByteArray good = OnePixel(3, QByteArray("\x01\x02\x03", 3));
    QByteArray deep = good;
    // The low byte of the depth field. Three 16-bit channels need six bytes and the file has
    // three, so the second channel runs out of data.
    deep[23] = 16; // 16 bits per channel
    QByteArray packedUnknown = good;
    // The low byte of the compression code; DecodePsd accepts 0 and 1.
    packedUnknown[39] = 2; // compression code 2
    QByteArray huge = good;
    // Height and width both become 1048575, far more than three bytes of samples could fill, so
    // the size check refuses the file before a picture is created.
    huge.replace(14, 8, QByteArray("\x00\x0F\xFF\xFF\x00\x0F\xFF\xFF", 8));
    // The short header is one byte less than the 30 read at once. The last case has a valid
    // header, but its first section claims more bytes than the file has.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"short header", good.left(29)},
        {"16-bit channels", deep},
        {"unknown compression", packedUnknown},
        {"too few channels", OnePixel(3, QByteArray("\x01\x02", 2))},
        {"huge", huge},
        {"section beyond file", good.left(30) + Be(0x7FFFFFF0, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_filter.LoadFile(Write("bad.psd", c.bytes)), nullptr);
    }
}

TEST_F(PsdFilter, SavedFilesReadBackHereAndInImageMagick)
{
    struct Case {
        int bpp;
        int colors;
    } cases[] = {{1, 2}, {8, 200}, {24, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(11, 7, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/out" + QString::number(c.bpp) + ".psd";
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        // Saving leaves the block with the caller, so the test frees it itself.
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool("convert") && c.bpp != 8) { // see above: no indexed files in this ImageMagick
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "convert", {"{in}[0]", "PPM:{out}"}), seed), "");
        }
    }
    // The encoder has no 4-bit form and returns 0 instead of widening the picture.
    HGLOBALMEM four = ImageToDib(SeedImage(4, 4, 16), 4);
    EXPECT_EQ(m_filter.SaveFile(m_dir.path() + "/four.psd", four), 0);
    GlobalMemFree(four);
}

TEST(PsdFilterForeign, SixteenBitChannelsRoundToEightBits)
{
    // ImageMagick's 16-bit files, packed (RGB) and raw (grey), against its own 16-bit reading.
    FilterModule m("psdfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    for (const char* name : {"psd_rgb16.ppm", "psd_grey16.pgm"}) {
        SCOPED_TRACE(name);
        const QString reference = QString(MIR_SOURCE_DIR "/testdata/filters/foreign/") + name;
        std::string why;
        // Swaps the three-letter ending, so psd_grey16.pgm is the reference for psd_grey16.psd.
        const QImage got = TakeDib(m.LoadFile(reference.left(reference.size() - 3) + "psd"), &why);
        EXPECT_EQ(Compare(got, ReadPnmRounded(reference)), "") << why;
    }
}

} // namespace
