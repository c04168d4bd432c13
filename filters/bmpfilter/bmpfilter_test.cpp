/*
 * Drives the bmpfilter module through its table with pictures it saved itself, files written by
 * ImageMagick and files built byte by byte. A typical test makes a seed image, saves it or
 * assembles the bytes, loads the file and compares the result with the seed or with convert's own
 * decoding. The fixture supplies the loaded module and a temporary folder for the files.
 * Hand-built files cover layouts the module's own writers do not produce, such as top-down rows
 * and run-length data.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "filtertest.h"

using namespace filtertest;

namespace {

class BmpFilter : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use m_filter without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Path(const QString& name) const { return m_dir.path() + "/" + name; }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(WriteAll(Path(name), bytes));
        return Path(name);
    }
    // Saves `seed` at `bpp` under `name` through the plug-in.
    QString Save(const QImage& seed, int bpp, const QString& name)
    {
        // The DIB belongs to this helper and is freed whether or not the save worked. A refused
        // save comes back as an empty path, which is what the tests for unsupported formats look
        // for.
        HGLOBALMEM dib = ImageToDib(seed, bpp);
        int ok = m_filter.SaveFile(Path(name), dib);
        GlobalMemFree(dib);
        return ok ? Path(name) : QString();
    }
    FilterModule m_filter{"bmpfilter"};
    QTemporaryDir m_dir;
};

// Copies the header and leaves the DIB with the caller. Call it before TakeDib, since the tests do
// not use a handle again once TakeDib has had it.
DibInfoHeader HeaderOf(HGLOBALMEM dib)
{
    DibInfoHeader h;
    std::memcpy(&h, GlobalMemLock(dib), sizeof h);
    GlobalMemUnlock(dib);
    return h;
}

// The low `bytes` bytes of v, lowest first: Le(54, 4) gives 36 00 00 00 and Le(0xC350, 2) gives 50
// C3. A negative height is passed as its unsigned bit pattern.
QByteArray Le(uint32_t v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

TEST_F(BmpFilter, DecodesWhatImageMagickWrites)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    struct Case {
        const char* name;
        int colors;
        QStringList args;
        // The depth expected after loading, not the one in the file: 16- and 32-bit pixels arrive
        // as 24-bit, while run-length data keeps its 8 bits even with only 16 colours.
        int dibBits;
    } cases[] = {
        {"mono.bmp", 2, {"-type", "Bilevel", "BMP3:{out}"}, 1},
        {"four.bmp", 16, {"-colors", "16", "-depth", "4", "BMP3:{out}"}, 4},
        {"sixteen_rle8.bmp", 16, {"-colors", "16", "-compress", "RLE", "BMP3:{out}"}, 8},
        {"eight.bmp", 200, {"-type", "Palette", "BMP3:{out}"}, 8},
        {"eight_rle.bmp", 200, {"-type", "Palette", "-compress", "RLE", "BMP3:{out}"}, 8},
        {"core.bmp", 200, {"-type", "Palette", "BMP2:{out}"}, 8},
        {"true.bmp", 1000, {"-type", "TrueColor", "BMP3:{out}"}, 24},
        {"alpha32.bmp", 1000, {"-alpha", "set", "BMP:{out}"}, 24},
        {"rgb565.bmp", 1000, {"-define", "bmp:subtype=RGB565", "BMP:{out}"}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An odd width of 13 leaves padding at the end of the rows at every depth below 32 bits,
        // so a wrong stride would show as skew.
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, "PPM", "convert", QStringList{"{in}"} + c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        HGLOBALMEM dib = m_filter.LoadFile(file);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(HeaderOf(dib).biBitCount, c.dibBits);
        std::string why;
        EXPECT_EQ(Compare(TakeDib(dib, &why), ConvertWithTool(m_dir.path(), file, "convert", {"{in}", "-depth", "8", "PPM:{out}"})),
                  "")
            << why;
    }
}

TEST_F(BmpFilter, BitmapVariants)
{
    QImage seed = SeedImage(7, 5, 1000);
    QString bmp = Save(seed, 24, "plain.bmp");
    ASSERT_FALSE(bmp.isEmpty());
    QByteArray file = ReadAll(bmp);

    // Without the file header: the info header at offset 0.
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(Write("headerless.dib", file.mid(14)))), seed), "");
    // Embedded in another file and read at its offset.
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadAtOffset(Write("blob.bin", QByteArray(50, 'x') + file), 50)), seed), "");

    // Top-down 32-bit: negative height, rows first to last.
    QByteArray td = "BM" + Le(0, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(2, 4) + Le(uint32_t(-2), 4) + Le(1, 2) +
                    Le(32, 2) + QByteArray(24, 0);
    // Bytes are blue, green, red and an unused one: 01 02 03 00 must read back as 0x030201. Being
    // stored first, this row must land at y = 0.
    td += QByteArray("\x01\x02\x03\x00\x04\x05\x06\x00", 8); // top row
    td += QByteArray("\x07\x08\x09\x00\x0A\x0B\x0C\x00", 8); // bottom row
    HGLOBALMEM dib = m_filter.LoadFile(Write("topdown.bmp", td));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(HeaderOf(dib).biBitCount, 24);
    QImage img = TakeDib(dib);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x030201u);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0x0C0B0Au);

    // 16-bit 5-5-5 of odd width: rows padded to four bytes, no skew.
    QByteArray odd = "BM" + Le(0, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(3, 4) + Le(2, 4) + Le(1, 2) + Le(16, 2) +
                     QByteArray(24, 0);
    // Three 16-bit pixels take 6 bytes, so one zero word fills the row to 8. The row is stored
    // first and therefore appears at y = 1.
    odd += Le(0x7C00, 2) + Le(0x03E0, 2) + Le(0x001F, 2) + Le(0, 2); // bottom row + pad
    odd += Le(0x001F, 2) + Le(0x7FFF, 2) + Le(0, 2) + Le(0, 2); // top row + pad
    img = TakeDib(m_filter.LoadFile(Write("odd16.bmp", odd)));
    ASSERT_FALSE(img.isNull());
    // Five-bit components are multiplied by 8.
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0xF80000u);
    EXPECT_EQ(img.pixel(2, 1) & 0xFFFFFF, 0x0000F8u);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x0000F8u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xF8F8F8u);

    // Run-length 4-bit, 5x2, headerless: runs, an absolute run and the escapes.
    QByteArray rle4 = Le(40, 4) + Le(5, 4) + Le(2, 4) + Le(1, 2) + Le(4, 2) + Le(2, 4) + QByteArray(20, 0);
    // Index 1 is red and index 2 green; all others are black, so a pixel that was never written
    // also reads as black.
    for (int i = 0; i < 16; ++i)
        rle4 += Le(i == 1 ? 0xFF0000 : i == 2 ? 0x00FF00 : 0, 4);
    rle4 += QByteArray("\x05\x12\x00\x00", 4); // bottom row: 1 2 1 2 1, end of line
    // The three pixels sit in the nibbles 2, 1, 2 and the last nibble is unused. Two data bytes
    // are already an even count, so no pad byte follows.
    rle4 += QByteArray("\x00\x03\x21\x20\x00\x01", 6); // top row: absolute 2 1 2, end of bitmap
    img = TakeDib(m_filter.LoadFile(Write("rle4.dib", rle4)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(4, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(3, 0) & 0xFFFFFF, 0u);

    // Sixty bytes leave 6 after the 54 bytes of headers, far below the 5 rows of 24 bytes that the
    // header promises.
    EXPECT_EQ(m_filter.LoadFile(Write("short.bmp", file.left(60))), nullptr);
    QByteArray huge = file;
    // Width and height lie at 18 and 22, behind the 14-byte file header and the size field. The
    // claimed size exceeds the data, so the reader must refuse it.
    huge.replace(18, 8, Le(0x7FFFFFF, 4) + Le(0x7FFFFFF, 4));
    EXPECT_EQ(m_filter.LoadFile(Write("huge.bmp", huge)), nullptr);
}

TEST_F(BmpFilter, WhiteThenBlackPaletteIsTurnedAround)
{
    QImage seed = SeedImage(9, 4, 2);
    seed.setPixel(0, 0, qRgb(255, 255, 255)); // first colour seen is white: table white, black
    QString bmp = Save(seed, 1, "wb.bmp");
    ASSERT_FALSE(bmp.isEmpty());
    // Checks the starting point: the table in the file, right after 14 + 40 header bytes, really
    // is white then black. Without that the load below would prove nothing.
    ASSERT_EQ(ReadAll(bmp).mid(54, 8), QByteArray("\xFF\xFF\xFF\x00\x00\x00\x00\x00", 8));
    HGLOBALMEM dib = m_filter.LoadFile(bmp);
    ASSERT_NE(dib, nullptr);
    const auto* d = static_cast<const uint8_t*>(GlobalMemLock(dib));
    // In memory the table follows the 40-byte header. It must now be black then white, and the
    // comparison with the seed below shows that the pixel bits were inverted along with it.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d) + 40, 8), QByteArray("\0\0\0\0\xFF\xFF\xFF\0", 8));
    GlobalMemUnlock(dib);
    EXPECT_EQ(Compare(TakeDib(dib), seed), "");
}

TEST_F(BmpFilter, ClipboardFiles)
{
    QImage seed = SeedImage(6, 3, 16);
    QString clp = Save(seed, 4, "one.clp");
    ASSERT_FALSE(clp.isEmpty());
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(clp)), seed), "");
    QByteArray file = ReadAll(clp);

    // The DIB entry second, after another format; the data offset moves by one entry.
    QByteArray entry = Le(2, 2) + Le(0, 4) + Le(0, 4) + QByteArray(79, 0);
    // The saved entry is taken apart and rebuilt around a new offset: 93 bytes of header and first
    // entry plus 89 for the second make 182.
    QByteArray two = Le(0xC350, 2) + Le(2, 2) + entry + file.mid(4, 2) + file.mid(6, 4) + Le(93 + 89, 4) +
                     file.mid(14, 79) + file.mid(93);
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(Write("two.clp", two))), seed), "");
    QByteArray none = Le(0xC350, 2) + Le(1, 2) + entry;
    EXPECT_EQ(m_filter.LoadFile(Write("none.clp", none)), nullptr);

    // A folder whose name holds ".clp" sends any file inside to the clipboard reader.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("pictures.clp"));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(Write("pictures.clp/picture.bmp", file))), seed), "");
}

TEST_F(BmpFilter, IconsWrittenAndRead)
{
    struct Case {
        int bpp;
        int colors;
        int size;
    } cases[] = {{1, 2, 16}, {4, 16, 32}, {8, 200, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(c.size, c.size, c.colors);
        QString ico = Save(seed, c.bpp, "icon" + QString::number(c.bpp) + ".ico");
        ASSERT_FALSE(ico.isEmpty());
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(ico)), seed), "");
        if (HaveTool("convert")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), ico, "convert", {"{in}", "-depth", "8", "PPM:{out}"}), seed), "");
        }
    }
    // The icon writer takes widths of 16, 32 and 64 only, and a refused save must leave no file
    // behind.
    EXPECT_TRUE(Save(SeedImage(20, 20, 16), 4, "odd.ico").isEmpty());
    EXPECT_FALSE(QFile::exists(Path("odd.ico")));
    // The size is allowed here, so it is the 24-bit depth alone that causes the refusal.
    EXPECT_TRUE(Save(SeedImage(16, 16, 1000), 24, "deep.ico").isEmpty());
}

TEST_F(BmpFilter, SavedBitmapsReadBackInImageMagick)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    struct Case {
        int bpp;
        int colors;
    } cases[] = {{1, 2}, {4, 16}, {8, 200}, {24, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(11, 7, c.colors);
        QString bmp = Save(seed, c.bpp, "out" + QString::number(c.bpp) + ".bmp");
        ASSERT_FALSE(bmp.isEmpty());
        EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), bmp, "convert", {"{in}", "-depth", "8", "PPM:{out}"}), seed), "");
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(bmp)), seed), "");
    }
    // No writer matches ".png", so nothing may be created.
    EXPECT_TRUE(Save(SeedImage(4, 4, 16), 4, "picture.png").isEmpty());
    EXPECT_FALSE(QFile::exists(Path("picture.png")));
}

TEST_F(BmpFilter, CutAndPaintFiles)
{
    // Cut: 3x2, grey; row 1 a run of three 9s, row 2 literals 1, 2, 3.
    QByteArray cut = Le(3, 2) + Le(2, 2) + Le(0, 2) + Le(2, 2) + QByteArray("\x83\x09", 2) + Le(4, 2) +
                     QByteArray("\x03\x01\x02\x03", 4);
    QImage img = TakeDib(m_filter.LoadFile(Write("a.cut", cut)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(2, 0) & 0xFFFFFF, 0x090909u);
    EXPECT_EQ(img.pixel(2, 1) & 0xFFFFFF, 0x030303u);
    // Four bytes end inside the 6-byte header.
    EXPECT_EQ(m_filter.LoadFile(Write("short.cut", cut.left(4))), nullptr);

    // Paint: 16x2, 1 bit; row 1 literal bytes, row 2 a run.
    QByteArray msp = QByteArray(4, 0) + Le(16, 2) + Le(2, 2) + QByteArray(24, 0) + QByteArray(4, 0);
    // A nonzero byte counts literals: F0 0F gives four white, eight black and four white pixels.
    // In the next row 00 introduces a run, two bytes of AA, which alternates white and black.
    msp += QByteArray("\x02\xF0\x0F", 3);
    msp += QByteArray("\x00\x02\xAA", 3);
    img = TakeDib(m_filter.LoadFile(Write("a.msp", msp)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(4, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u);
}

TEST_F(BmpFilter, QuerySaveFormatAsksForIconSizes)
{
    ASSERT_NE(m_filter.Table()->QuerySaveFormat, nullptr);
    struct Case {
        int bpp, width, height, type;
        // A wanted value of 0 means the field was left alone: the 4-bit picture gets a size but no
        // depth, and type 1 gets neither.
        int answer, wantBits, wantSide;
    } cases[] = {
        {24, 100, 50, 3, 1, 8, 32}, {24, 100, 100, 2, 1, 8, 64}, {4, 20, 20, 3, 1, 0, 16},
        {24, 100, 50, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << c.type);
        HGLOBALMEM dib = ImageToDib(SeedImage(c.width, c.height, c.bpp == 4 ? 16 : 1000), c.bpp);
        DibInfoHeader req{};
        req.biSize = 0;
        req.biPlanes = 0;
        EXPECT_EQ(m_filter.Table()->QuerySaveFormat(dib, c.type, &req), c.answer);
        EXPECT_EQ(req.biBitCount, c.wantBits);
        EXPECT_EQ(req.biWidth, c.wantSide);
        EXPECT_EQ(req.biHeight, c.wantSide);
        GlobalMemFree(dib);
    }
}

} // namespace
