/*
 * Checks the PCX module in both directions, mostly on small pictures built from a seed image.
 * Files written by Netpbm must load to the same pixels, and files saved by the module must come
 * back the same through its own loader and, where installed, through pcxtoppm. Hand-built headers,
 * palettes and DCX directories cover the byte-level cases a tool would not write. Stored sample
 * files with a fourth plane are compared with reference pictures. Blocks made for saving are freed
 * by the tests themselves.
 */
#include <gtest/gtest.h>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

class PcxFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Path(const char* name) const { return m_dir.path() + "/" + name; }
    FilterModule m_filter{"pcxfilter"};
    QTemporaryDir m_dir;
};

// Builds a container's directory from the given page offsets. The array starts out as 4100 zero
// bytes, so the list is ended by a zero without further work, and an empty list gives a directory
// without pages.
QByteArray DcxDirectory(std::initializer_list<uint32_t> pages)
{
    QByteArray d(4100, 0);
    // Stores v with its low byte first, the order in which the decoder's Le32 reads it.
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = char(v >> (8 * i));
    };
    put(0, 987654321);
    int at = 4;
    for (uint32_t p : pages) {
        put(at, p);
        at += 4;
    }
    return d;
}

TEST_F(PcxFilter, DecodesWhatNetpbmWrites)
{
    FILTERTEST_REQUIRE_TOOL("ppmtopcx");
    // The colour counts and options steer ppmtopcx towards different layouts: one bit, planes,
    // packed pixels, a 256-colour palette and true colour.
    struct Case {
        const char* name;
        int colors;
        QStringList args;
    } cases[] = {
        {"mono.pcx", 2, {}},
        {"planar16.pcx", 16, {}},
        {"packed16.pcx", 16, {"-packed"}},
        {"indexed.pcx", 200, {}},
        {"truecolor.pcx", 1000, {"-24bit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 13 is no multiple of 8, so the last byte of a 1-bit line is only partly used.
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, "PPM", "ppmtopcx", c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        QImage expected = ConvertWithTool(m_dir.path(), file, "pcxtoppm", {});
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(file), &why), expected), "") << why;
        // Comparing the tools' result with the seed as well shows whether a failure comes from the
        // filter or from the tools.
        EXPECT_EQ(Compare(expected, seed), "") << "the tools disagree with the seed";
    }
}

TEST_F(PcxFilter, DcxLoadsFirstPageAndEmptyDirectoryFails)
{
    QImage seed = SeedImage(10, 6, 1000);
    QString single = Path("page.pcx");
    // The page is produced by the module's own PCX writer, so its bytes can be placed behind any
    // directory below.
    HGLOBALMEM dib = ImageToDib(seed, 24);
    ASSERT_NE(m_filter.SaveFile(single, dib), 0);
    GlobalMemFree(dib);
    QByteArray page = ReadAll(single);

    QString dcx = Path("two.dcx");
    // The second offset is where the first page ends, which the decoder takes as that page's
    // limit.
    ASSERT_TRUE(WriteAll(dcx, DcxDirectory({4100, uint32_t(4100 + page.size())}) + page + page));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(dcx)), seed), "");

    // Embedded after 100 bytes of something else, read at its offset: page offsets are relative.
    QString embedded = Path("embedded.bin");
    // The page really lies at byte 4200 while the directory says 4100, so loading works only if
    // the start offset of 100 is added.
    ASSERT_TRUE(WriteAll(embedded, QByteArray(100, 'z') + DcxDirectory({4100}) + page));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadAtOffset(embedded, 100)), seed), "");

    QString empty = Path("empty.dcx");
    // A valid page follows, but with no offset listed the decoder tries the directory itself as a
    // header, and its first byte is not 10.
    ASSERT_TRUE(WriteAll(empty, DcxDirectory({}) + page));
    EXPECT_EQ(m_filter.LoadFile(empty), nullptr);
}

TEST_F(PcxFilter, PaletteAndRunEdgeCases)
{
    // 8-bit version 5, 2x1: a count-0 run (0xC0 x) yields nothing, then two literal bytes.
    QByteArray h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    h[8] = 1; // x max
    h[65] = 1;
    h[66] = 2; // bytes per line
    h[16 + 3 * 3] = char(0x11); // header palette entry 3 red
    // The first two bytes are the empty run, so the pixels are index 3 and index 4.
    QByteArray data = QByteArray("\xC0\x09\x03\x04", 4);
    // No byte 12 before the last 768 bytes: only the header's 16 colours.
    ASSERT_TRUE(WriteAll(Path("nopal.pcx"), h + data + QByteArray(800, 0)));
    QImage img = TakeDib(m_filter.LoadFile(Path("nopal.pcx")));
    ASSERT_FALSE(img.isNull());
    // The file is 932 bytes long, enough for the palette to be looked for, but byte 163, where the
    // marker would stand, is zero. Index 3 therefore takes its red from the header.
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x110000u);

    // Placed directly after the four data bytes, the marker is exactly 769 bytes from the end of
    // the file.
    QByteArray pal(769, 0);
    pal[0] = 12;
    pal[1 + 3 * 4 + 2] = char(0x77); // entry 4 blue
    ASSERT_TRUE(WriteAll(Path("pal.pcx"), h + data + pal));
    img = TakeDib(m_filter.LoadFile(Path("pal.pcx")));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x000077u);

    QByteArray bad = h;
    bad[1] = 1; // unknown version
    ASSERT_TRUE(WriteAll(Path("bad.pcx"), bad + data));
    EXPECT_EQ(m_filter.LoadFile(Path("bad.pcx")), nullptr);
    QByteArray huge = h;
    // The corners claim 65536 by 65536 pixels. At 65535 bytes per line that would need over 134
    // million bytes of run-length data, and the file has four.
    huge[8] = huge[9] = huge[10] = huge[11] = char(0xFF);
    huge[66] = huge[67] = char(0xFF);
    ASSERT_TRUE(WriteAll(Path("huge.pcx"), huge + data));
    EXPECT_EQ(m_filter.LoadFile(Path("huge.pcx")), nullptr);
}

TEST_F(PcxFilter, SavedFilesReadBackHereAndInNetpbm)
{
    // The odd widths leave padding at each depth: 13 one-bit pixels fill part of a second byte,
    // and 9 eight-bit pixels are padded to a line of 10 bytes.
    struct Case {
        int bpp;
        int colors;
        int width;
    } cases[] = {{1, 2, 13}, {4, 16, 11}, {8, 200, 9}, {24, 1000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(c.width, 5, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/out" + QString::number(c.bpp) + ".pcx";
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        // Only this second opinion depends on the tool; the round trip above runs without it.
        if (HaveTool("pcxtoppm")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "pcxtoppm", {}), seed), "");
        }
    }
}

TEST_F(PcxFilter, RunsOfCountLookingBytesAndDcxByCapitalExtension)
{
    // 1x2, 8 bits, 256 colours, both pixels index 0xC5: every lone byte needs a count byte.
    const uint32_t stride = uint32_t(DibRowStride(1, 8));
    QByteArray bytes(40 + 1024 + int(stride) * 2, 0);
    DibInfoHeader h;
    h.biWidth = 1;
    h.biHeight = 2;
    h.biBitCount = 8;
    h.biSizeImage = stride * 2;
    std::memcpy(bytes.data(), &h, 40);
    // Palette entries are stored blue, green, red, so red is the third byte of entry 0xC5.
    bytes[40 + 4 * 0xC5 + 2] = char(0x42); // red
    // Both rows hold the same index, so the result does not depend on which row is stored first.
    bytes[40 + 1024] = char(0xC5);
    bytes[40 + 1024 + int(stride)] = char(0xC5);
    HGLOBALMEM block = GlobalMemAlloc(0, size_t(bytes.size()));
    std::memcpy(GlobalMemLock(block), bytes.constData(), size_t(bytes.size()));
    GlobalMemUnlock(block);
    QImage expected(1, 2, QImage::Format_RGB32);
    expected.fill(qRgb(0x42, 0, 0));

    QString path = Path("c5.pcx");
    ASSERT_NE(m_filter.SaveFile(path, block), 0);
    QByteArray file = ReadAll(path);
    // A line is 2 bytes (pixel and pad): count 1 for 0xC5, then the plain pad byte.
    EXPECT_EQ(file.mid(128, 6), QByteArray("\xC1\xC5\x00\xC1\xC5\x00", 6));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), expected), "");

    QString dcx = Path("UPPER.DCX");
    ASSERT_NE(m_filter.SaveFile(dcx, block), 0);
    GlobalMemFree(block);
    // The first eight bytes are the magic and the first page offset, enough to show that the
    // container was written and not a bare PCX.
    EXPECT_EQ(ReadAll(dcx).left(8), DcxDirectory({4100}).left(8));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(dcx)), expected), "");
}

TEST(PcxFilterForeign, FourPlanesOfRgbAndAlphaLoadTheirColours)
{
    // ImageMagick writes a picture with alpha as four 8-bit planes; the fourth is left out.
    FilterModule m("pcxfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    // The same kind of picture is tried bare and inside a container, so the fourth plane is also
    // met behind a directory.
    for (const char* file : {"pcx_rgba.pcx", "dcx_rgba.dcx"}) {
        SCOPED_TRACE(file);
        const QString base = QString(MIR_SOURCE_DIR "/testdata/filters/foreign/") + file;
        std::string why;
        HGLOBALMEM h = m.LoadFile(base);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<const DibInfoHeader*>(h->data)->biBitCount, 24);
        // The reference has the sample's name with the last three letters exchanged: pcx_rgba.pcx
        // is compared with pcx_rgba.ppm.
        EXPECT_EQ(Compare(TakeDib(h, &why), ReadReference(base.left(base.size() - 3) + "ppm")), "") << why;
    }
}

} // namespace
