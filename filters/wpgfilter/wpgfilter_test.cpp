// wpgfilter: raster pictures against scripted fixtures and ImageMagick, vector pictures as the
// metafile records they produce, and the writer read back by us and by ImageMagick.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <set>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

// Exercises the WPG filter through its loaded module and judges it by the pictures and metafile
// records that come out. Each test gets a fresh fixture object whose SetUp generates the input
// files in a temporary directory. Load turns a file into a QImage for Compare, while Summarise
// walks the metafile behind a vector picture. Handles given to TakeDib are not freed again here;
// the others go back through GlobalMemFree, and a vector picture takes two such calls.
class WpgFilter : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works on a missing
    // module or missing fixtures.
    void SetUp() override
    {
        ASSERT_TRUE(m.Ok()) << m.Error();
        ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/wpg/make_fixtures.py", dir.path()}));
    }
    QImage Load(const QString& path)
    {
        HGLOBALMEM h = m.LoadFile(path);
        return h ? TakeDib(h) : QImage();
    }
    FilterModule m{"wpgfilter"};
    QTemporaryDir dir;
};

TEST_F(WpgFilter, RasterPicturesDecodeToTheirIntendedPixels)
{
    for (const char* name : {"raster8", "raster1", "highmap"}) {
        SCOPED_TRACE(name);
        const QString wpg = dir.filePath(QString(name) + ".wpg");
        const QImage got = Load(wpg);
        EXPECT_EQ(Compare(got, ReadReference(dir.filePath(QString(name) + ".ppm"))), "");
        // The row-repeat escape as another reader takes it (ImageMagick refuses a colour map
        // that runs past entry 255, which we cut short instead).
        if (HaveTool("convert") && std::strcmp(name, "highmap") != 0) {
            ASSERT_TRUE(RunTool("convert", {"WPG:" + wpg, dir.filePath("im.png")}));
            EXPECT_EQ(Compare(got, ReadReference(dir.filePath("im.png"))), "") << "against ImageMagick";
        }
    }
}

TEST_F(WpgFilter, RasterDibCarries300Dpi)
{
    HGLOBALMEM h = m.LoadFile(dir.filePath("raster8.wpg"));
    ASSERT_NE(h, nullptr);
    const auto* info = reinterpret_cast<const DibInfoHeader*>(h->data);
    // 300 dots per inch divided by 0.0254 metres per inch is 11811.02, stored as a whole number.
    EXPECT_EQ(info->biXPelsPerMeter, 11811);
    EXPECT_EQ(info->biYPelsPerMeter, 11811);
    GlobalMemFree(h);
}

// Record types of an enhanced metafile, with the font faces it creates.
struct EmfSummary {
    std::multiset<uint32_t> types;
    std::vector<std::u16string> faces;
    uint32_t records = 0, bytes = 0;
};

// Each record opens with its type and its whole size, four bytes each, and the walk steps on by
// that size. The bytes and records fields are the header's own claims, so a test can hold them
// against what was found.
EmfSummary Summarise(HGLOBALMEM meta)
{
    EmfSummary s;
    const uint8_t* p = meta->data;
    size_t n = meta->size, at = 0;
    while (at + 8 <= n) {
        uint32_t type, size;
        std::memcpy(&type, p + at, 4);
        std::memcpy(&size, p + at + 4, 4);
        // A size below 8 would not cover the two fields just read, and 0 would keep the loop in
        // place for ever. Such a record ends the walk; those before it stay in the summary.
        if (size < 8 || size % 4 || at + size > n)
            break;
        s.types.insert(type);
        if (type == 82) {
            std::u16string face;
            for (size_t i = 0; i < 32; ++i) {
                // The face name starts 40 bytes into the record as little-endian UTF-16: for i = 1
                // the unit comes from bytes 42 and 43.
                char16_t c = char16_t(p[at + 12 + 28 + 2 * i] | (p[at + 12 + 29 + 2 * i] << 8));
                if (!c)
                    break;
                face += c;
            }
            s.faces.push_back(face);
        }
        if (type == 1) {
            std::memcpy(&s.bytes, p + at + 48, 4);
            std::memcpy(&s.records, p + at + 52, 4);
        }
        at += size;
    }
    return s;
}

TEST_F(WpgFilter, DrawingThatBeginsWithLinesLoadsAsAMetafilePicture)
{
    HGLOBALMEM h = m.LoadFile(dir.filePath("vector.wpg"));
    ASSERT_NE(h, nullptr);
    tagVECTORIMAGE v;
    std::memcpy(&v, h->data, sizeof v);
    EXPECT_EQ(v.key, kVectorImageKey);
    EXPECT_EQ(v.right, 1000);
    EXPECT_EQ(v.bottom, 800);
    EXPECT_EQ(v.inch, 1440);
    ASSERT_NE(v.metafile, nullptr);
    const EmfSummary s = Summarise(v.metafile);
    EXPECT_EQ(s.bytes, v.metafile->size);
    // Holds only if the walk got through as many records as the header counts; stopping at a bad
    // size would leave types short.
    EXPECT_EQ(s.records, s.types.size());
    for (uint32_t type : {1u, 38u, 39u, 27u, 54u, 4u, 43u, 3u, 42u, 82u, 84u, 14u}) // header ... text, EOF
        EXPECT_GE(s.types.count(type), 1u) << "record type " << type;
    EXPECT_EQ(s.types.count(84), 2u);
    // Typeface 4432 is Arial; an unknown one is Times New Roman.
    EXPECT_EQ(s.faces, (std::vector<std::u16string>{u"Arial", u"Times New Roman"}));
    GlobalMemFree(v.metafile);
    GlobalMemFree(h);
}

TEST_F(WpgFilter, OwnFilesReadBackWithTheSamePixels)
{
    // 45 pixels at 1 bit end five bits into a sixth byte and 9 pixels at 4 bits end in half a
    // byte, so partly used row ends are covered too.
    const struct { int bpp, width, height, colors; } cases[] = {{1, 45, 7, 2}, {4, 9, 5, 16}, {8, 300, 4, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        HGLOBALMEM dib = ImageToDib(SeedImage(c.width, c.height, c.colors), c.bpp);
        const QString path = dir.filePath("own.wpg");
        ASSERT_NE(m.SaveFile(path, dib), 0);
        // Taken from the DIB and not from the seed image, so whatever ImageToDib changed in going
        // to this depth does not count against the writer.
        const QImage expected = DibToImage(dib);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(Load(path), expected), "");
        if (HaveTool("convert")) {
            ASSERT_TRUE(RunTool("convert", {"WPG:" + path, dir.filePath("im.png")}));
            EXPECT_EQ(Compare(ReadReference(dir.filePath("im.png")), expected), "") << "as ImageMagick reads it";
        }
    }
}

TEST_F(WpgFilter, DeepImagesAskForEightBitsAndAreNotWrittenAsTheyAre)
{
    HGLOBALMEM deep = ImageToDib(SeedImage(8, 8, 1000), 24);
    // The engine hands over a zero-filled header.
    alignas(DibInfoHeader) uint8_t raw[sizeof(DibInfoHeader)] = {};
    auto* want = reinterpret_cast<DibInfoHeader*>(raw);
    EXPECT_EQ(m.Table()->QuerySaveFormat(deep, 0, want), 1);
    EXPECT_EQ(want->biBitCount, 8);
    HGLOBALMEM indexed = ImageToDib(SeedImage(8, 8, 16), 4);
    std::memset(raw, 0, sizeof raw);
    EXPECT_EQ(m.Table()->QuerySaveFormat(indexed, 0, want), 0);
    const QString path = dir.filePath("deep.wpg");
    // Cleared first, so that a non-zero value afterwards comes from the failed save.
    errno = 0;
    EXPECT_EQ(m.SaveFile(path, deep), 0);
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(QFile::exists(path));
    GlobalMemFree(deep);
    GlobalMemFree(indexed);
}

TEST_F(WpgFilter, DamagedInputGivesNoImage)
{
    const QByteArray whole = ReadAll(dir.filePath("raster8.wpg"));
    QByteArray wrongType = whole;
    // One byte changes in a copy and the rest stays as it was, so a refusal is down to that byte.
    wrongType[9] = 23;
    QByteArray noStart = whole;
    noStart[16] = 14;
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"short header", whole.left(10)},
        {"wrong file type", wrongType},
        {"no start record", noStart},
        {"end before the colour map", whole.left(26)},
        {"cut in the bitmap", whole.left(whole.size() - 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(dir.filePath("bad.wpg"), c.bytes));
        EXPECT_EQ(m.LoadFile(dir.filePath("bad.wpg")), nullptr);
    }
}

TEST_F(WpgFilter, LoadsAtAnOffset)
{
    const QString wrapped = dir.filePath("wrapped.bin");
    // With 77 bytes in front, a decoder that counted from the start of the file instead of from
    // the offset would miss the picture.
    ASSERT_TRUE(WriteAll(wrapped, QByteArray(77, '\0') + ReadAll(dir.filePath("raster8.wpg"))));
    HGLOBALMEM h = m.LoadAtOffset(wrapped, 77);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Compare(TakeDib(h), ReadReference(dir.filePath("raster8.ppm"))), "");
}

TEST(WpgFilterTable, SlotsAndTexts)
{
    FilterModule m("wpgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".wpg");
    EXPECT_EQ(m.Description(), "WPG format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    EXPECT_NE(m.Table()->QuerySaveFormat, nullptr);
    EXPECT_EQ(m.LoadMemory(QByteArray(20, 0)), nullptr);
}

}  // namespace
