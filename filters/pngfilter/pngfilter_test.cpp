/*
 * Checks the PNG filter module by decoding files and comparing the pictures with an independent
 * reading of the same files. The first test has outside tools write small pictures over a table of
 * colour types and depths, plain and interlaced, and confirms the header bytes before judging the
 * decoder. The second takes one generated file apart into chunks and puts it back split, shifted,
 * cut short, damaged or with false dimensions. The last decodes stored 16-bit samples, so it needs
 * neither the tools nor the temporary directory.
 */
#include <gtest/gtest.h>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

// Each test gets a fresh module and directory, because gtest builds a new fixture object per test.
// The module is loaded while the members are constructed, and a fatal failure in SetUp keeps the
// test body from running without it.
class PngFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    FilterModule m_filter{"pngfilter"};
    QTemporaryDir m_dir;
};

// Copies the header out and leaves the block allocated, so the caller can still hand the same
// handle to TakeDib afterwards.
int DibBits(HGLOBALMEM dib)
{
    DibInfoHeader h;
    std::memcpy(&h, GlobalMemLock(dib), sizeof h);
    GlobalMemUnlock(dib);
    return h.biBitCount;
}

// The length is big-endian and counts the data alone, not the type or checksum. Seven bytes of
// data give 00 00 00 07 and a chunk of 4 + 4 + 7 + 4 = 19 bytes.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray b;
    for (int s = 24; s >= 0; s -= 8)
        b.append(char(uint32_t(data.size()) >> s));
    return b + type + data + QByteArray(4, 0); // checksums are not verified
}

// Splits a PNG into its chunks (type, data).
std::vector<std::pair<QByteArray, QByteArray>> Chunks(const QByteArray& png)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    // Skips the eight-byte PNG signature that stands before the first chunk.
    int at = 8;
    // Twelve bytes are the length, type and checksum around the data. An empty IEND at the end of
    // the file is exactly that long, so the comparison has to include equality.
    while (at + 12 <= png.size()) {
        uint32_t n = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                     uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        out.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, int(n)));
        at += 12 + int(n);
    }
    return out;
}

TEST_F(PngFilter, DecodesEveryColourTypeAndDepth)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    struct Case {
        const char* name;
        int colorType;
        int depth;
        int seedColors;
        // Bit count the decoded picture must have. 2-bit samples come back as 4-bit pictures,
        // 16-bit samples as 8 bits, and the alpha types lose their alpha: grey with alpha gives 8,
        // RGBA gives 24.
        int dibBits;
        bool netpbm = false; // the other tool widens 2-bit palettes
    } cases[] = {
        {"grey1", 0, 1, 2, 1},     {"grey2", 0, 2, 256, 4},    {"grey4", 0, 4, 256, 4},
        {"grey8", 0, 8, 256, 8},   {"grey16", 0, 16, 256, 8},  {"rgb8", 2, 8, 1000, 24},
        {"rgb16", 2, 16, 1000, 24}, {"pal1", 3, 1, 2, 1},      {"pal2", 3, 2, 4, 4, true},
        {"pal4", 3, 4, 16, 4},     {"pal8", 3, 8, 200, 8},     {"greyalpha8", 4, 8, 256, 8},
        {"greyalpha16", 4, 16, 256, 8}, {"rgba8", 6, 8, 1000, 24}, {"rgba16", 6, 16, 1000, 24},
    };
    for (bool interlaced : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (interlaced ? " interlaced" : ""));
            QImage seed = SeedImage(13, 11, c.seedColors);
            // Replaces the seed with exactly four colours, so that two bits per pixel are enough
            // for the palette. The hue follows the diagonals: at x = 3, y = 2 it is (5 % 4) * 90 =
            // 90.
            if (c.colorType == 3 && c.depth == 2) {
                for (int y = 0; y < seed.height(); ++y)
                    for (int x = 0; x < seed.width(); ++x)
                        seed.setPixel(x, y, QColor::fromHsv(((x + y) % 4) * 90, 255, 255).rgb());
            }
            QString out = QString(c.name) + (interlaced ? "_i.png" : ".png");
            QStringList args = {"{in}", "-define", "png:color-type=" + QString::number(c.colorType), "-define",
                                "png:bit-depth=" + QString::number(c.depth)};
            // The PNM seeds carry no alpha channel, so convert has to be told to add one for these
            // two types.
            if (c.colorType == 4 || c.colorType == 6)
                args << "-alpha" << "set";
            args << "-interlace" << (interlaced ? "PNG" : "None") << "PNG:{out}";
            bool grey = c.colorType == 0 || c.colorType == 4;
            // pnmtopng is given no colour type or depth here; both follow from the four-colour
            // seed and are confirmed by the header checks below.
            QString file = c.netpbm ? MakeWithTool(m_dir.path(), seed, "PPM", "pnmtopng",
                                                   interlaced ? QStringList{"-interlace"} : QStringList{}, out)
                                    : MakeWithTool(m_dir.path(), seed, grey ? (c.depth == 1 ? "PBM" : "PGM") : "PPM",
                                                   "convert", args, out);
            ASSERT_FALSE(file.isEmpty());
            QByteArray bytes = ReadAll(file);
            // The header chunk's data starts at byte 16, after the signature, length and type.
            // Width and height fill 16 to 23, then come depth at 24, colour type at 25 and
            // interlace at 28. Fatal checks, since a file of another kind would test the wrong
            // decoder path.
            ASSERT_EQ(uint8_t(bytes[25]), c.colorType) << "the tool wrote another colour type";
            ASSERT_EQ(uint8_t(bytes[24]), c.depth) << "the tool wrote another depth";
            ASSERT_EQ(uint8_t(bytes[28]), interlaced ? 1 : 0);
            HGLOBALMEM dib = m_filter.LoadFile(file);
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(DibBits(dib), c.dibBits);
            std::string why;
            EXPECT_EQ(Compare(TakeDib(dib, &why), ReadReference(file)), "") << why;
        }
    }
}

TEST_F(PngFilter, ChunkWalk)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    // Noise, so the compressed data is long enough to damage half of it.
    QImage noise(40, 30, QImage::Format_RGB32);
    // A fixed start value gives the same noise on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The shift by 8
            // below drops the low bits, the least random ones in such a generator, and leaves 24
            // bits for the colour.
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QString file = MakeWithTool(m_dir.path(), noise, "PPM", "convert",
                                {"{in}", "-define", "png:color-type=2", "PNG:{out}"}, "base.png");
    ASSERT_FALSE(file.isEmpty());
    QImage expected = ReadReference(file);
    QByteArray png = ReadAll(file);
    // Image data split into many small chunks, with an unknown ancillary chunk before it.
    QByteArray split = png.left(8), data;
    // Image data is gathered first and written out when IEND is reached. Chunks of other types are
    // copied as they come, so all of them end up before the image data.
    for (auto& [type, body] : Chunks(png)) {
        if (type == "IDAT") {
            data += body;
        } else if (type == "IEND") {
            // Seven bytes a piece cuts the compressed stream at arbitrary points; 20 bytes would
            // become 7, 7 and 6, as mid() stops at the end. The decoder must carry its state from
            // one chunk to the next.
            for (int i = 0; i < data.size(); i += 7)
                split += Chunk("IDAT", data.mid(i, 7));
            split += Chunk("IEND", {});
        } else {
            // IHDR has to stay the first chunk, so the private one goes right behind it. The
            // lower-case first letter of its type marks it as one a reader may skip.
            split += Chunk(type.constData(), body);
            if (type == "IHDR")
                split += Chunk("zzZz", "private bytes");
        }
    }
    QString splitPath = m_dir.path() + "/split.png";
    ASSERT_TRUE(WriteAll(splitPath, split));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(splitPath)), expected), "");

    // At an offset inside another file.
    QString embedded = m_dir.path() + "/embedded.bin";
    // The signature now starts at byte 77, so positions taken from the start of the file instead
    // of the given offset would miss it.
    ASSERT_TRUE(WriteAll(embedded, QByteArray(77, 'x') + png));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadAtOffset(embedded, 77)), expected), "");

    // No IEND: no picture. A damaged stream: the picture with the rows decoded so far.
    QString noEnd = m_dir.path() + "/noend.png";
    // An empty IEND is 12 bytes, so this removes that chunk alone. All the image data is still
    // there, and the load must fail all the same.
    ASSERT_TRUE(WriteAll(noEnd, split.left(split.size() - 12)));
    EXPECT_EQ(m_filter.LoadFile(noEnd), nullptr);
    QByteArray damaged = png;
    // Damage the second half of the (single) image-data chunk.
    int idat = damaged.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    // The length sits right before the type, and its two low bytes are enough for a chunk shorter
    // than 65536 bytes.
    int idatLength = int(uint8_t(damaged[idat - 2])) << 8 | uint8_t(damaged[idat - 1]);
    // Guarantees at least 300 undamaged bytes at the front, from which the first row has to be
    // decoded.
    ASSERT_GT(idatLength, 600);
    // The 4 steps over the type. With 1000 bytes of data, bytes 500 to 999 are overwritten and the
    // first 500 stay as they were.
    for (int i = idat + 4 + idatLength / 2; i < idat + 4 + idatLength; ++i)
        damaged[i] = char(0xA5);
    QString damagedPath = m_dir.path() + "/damaged.png";
    ASSERT_TRUE(WriteAll(damagedPath, damaged));
    QImage partial = TakeDib(m_filter.LoadFile(damagedPath));
    ASSERT_FALSE(partial.isNull());
    // How many rows survive depends on how the stream was compressed, so just the first pixel is
    // compared.
    EXPECT_EQ(partial.pixel(0, 0), expected.pixel(0, 0));

    // A header that claims a gigantic picture over a few bytes of data.
    QByteArray huge = png;
    // Overwrites width and height with 0x000FFFFF, or 1048575 each. The explicit length 8 is
    // needed because the literal contains zero bytes.
    huge.replace(16, 8, QByteArray("\x00\x0F\xFF\xFF\x00\x0F\xFF\xFF", 8));
    QString hugePath = m_dir.path() + "/huge.png";
    ASSERT_TRUE(WriteAll(hugePath, huge));
    EXPECT_EQ(m_filter.LoadFile(hugePath), nullptr);
}

TEST(PngFilterForeign, SixteenBitSamplesRoundToEightBits)
{
    // netpbm's 16-bit pictures: rounded, not cut to their high byte.
    FilterModule m("pngfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    for (const char* name : {"png_rgb16.ppm", "png_grey16.pgm"}) {
        SCOPED_TRACE(name);
        const QString reference = QString(MIR_SOURCE_DIR "/testdata/filters/foreign/") + name;
        std::string why;
        // Picture and reference share a name up to the three-letter ending: png_rgb16.ppm is the
        // reference for png_rgb16.png.
        const QImage got = TakeDib(m.LoadFile(reference.left(reference.size() - 3) + "png"), &why);
        EXPECT_EQ(Compare(got, ReadPnmRounded(reference)), "") << why;
    }
}

} // namespace
