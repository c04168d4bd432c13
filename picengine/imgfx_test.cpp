// The engine object, handle queries, image types, content signatures and dialog filters.
#include "imgfx.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "enginetest.h"
#include "framework/gdi/metafile.h"
#include "framework/prompt.h"
#include "vectorholder.h"

using namespace enginetest;

namespace {

} // namespace

// Covers the three ways into DeleteImageHandle: a null handle, a holder of a classic metafile and
// a holder of an enhanced one. There is nothing to assert; the result shows in the leak check at
// the end of the run.
TEST(ImgHandles, DeletingFreesHoldersWithTheirMetafiles)
{
    CImgFX fx;
    fx.DeleteImageHandle(nullptr);
    // LeakSanitizer fails the run if the metafile block outlives its holder.
    fx.DeleteImageHandle(pic::MakeHolder(ClassicMetafile(), QRect(0, 0, 100, 100), 1440));
    fx.DeleteImageHandle(pic::MakeHolder(EnhancedMetafile(0, 0, 2540, 2540)));
}

// Each kind of handle takes its own branch of GetImageInfo: a classic holder is sized from its
// rectangle and units per inch, an enhanced one from the frame in its metafile header, a DIB from
// its own header.
TEST(ImgHandles, InfoOfDibsAndVectorHolders)
{
    tagZELIMGINFO info;
    EXPECT_EQ(CImgFX::GetImageInfo(nullptr, nullptr), 0);
    Owned wmf(pic::MakeHolder(ClassicMetafile(), QRect(0, 0, 1440, 720), 0));
    ASSERT_EQ(CImgFX::GetImageInfo(&info, wmf.get()), 1);
    EXPECT_EQ(info.width, 72); // units per inch 0 counts as 1440
    // 720 units at 1440 to the inch are half an inch, so 36 points.
    EXPECT_EQ(info.height, 36);
    EXPECT_EQ(info.bitCount, 0);
    Owned emf(pic::MakeHolder(EnhancedMetafile(0, 0, 2540, 2540)));
    // Planted so that the 0 expected below can come only from GetImageInfo writing the field, not
    // from a value left by the previous call.
    info.bitCount = 9;
    ASSERT_EQ(CImgFX::GetImageInfo(&info, emf.get()), 1);
    // A frame of 2540 hundredths of a millimetre is one inch, so 72 points each way.
    EXPECT_EQ(info.width, 72);
    EXPECT_EQ(info.height, 72);
    EXPECT_EQ(info.bitCount, 0);
    Owned dib(Handle(Dib(7, 5, 8, std::vector<uint32_t>(256, 0))));
    ASSERT_EQ(CImgFX::GetImageInfo(&info, dib.get()), 1);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.bitCount, 8);
}

// Points count from the top left while the rows of the DIB are stored from the bottom up, so each
// colour below also checks the row flip.
TEST(ImgHandles, ColourOfAPixelCountsRowsFromTheTop)
{
    CImgFX fx;
    // 8 bits: stored row 0 is the bottom; the top row (stored last) holds index 2 at x 0.
    std::vector<uint32_t> table(256, 0);
    // Table entries read 0xRRGGBB, the reverse of the order in a COLORREF, where red is the low
    // byte.
    table[1] = 0x0000FF; // blue
    table[2] = 0x00FF00; // green
    Owned dib8(Handle(Dib(3, 2, 8, table, [](int y, uint8_t* row) { row[0] = y == 1 ? 2 : 1; })));
    EXPECT_EQ(fx.GetColorFromPoint(dib8.get(), QPoint(0, 0)), fw::RGB(0, 255, 0));
    EXPECT_EQ(fx.GetColorFromPoint(dib8.get(), QPoint(0, 1)), fw::RGB(0, 0, 255));
    // The image is 3 wide, so x 3 is the first column outside; the next line tries the row above
    // the top.
    EXPECT_EQ(fx.GetColorFromPoint(dib8.get(), QPoint(3, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(fx.GetColorFromPoint(dib8.get(), QPoint(0, -1)), 0xFFFFFFFFu);

    // One row of the depth table. The fill function receives the stored row's number and its
    // bytes, and is left empty where the pixels do not matter to the answer.
    struct Case {
        const char* name;
        int bits;
        std::vector<uint32_t> table;
        std::function<void(int, uint8_t*)> fill;
        QPoint at;
        COLORREF32 want;
    };
    // How the positions come out: at 1 bit, x 9 lies in byte 9 / 8 = 1 under the mask 0x80 >> 1 =
    // 0x40; at 4 bits, x 1 is the low half of byte 0; at 24 bits, x 1 starts at byte 3, and the
    // stored 1, 2, 3 are blue, green and red, hence RGB(3, 2, 1).
    const std::vector<Case> cases = {
        {"1 bit, x 9 is bit 6 of byte 1", 1, {0x000000, 0xFFFFFF}, [](int, uint8_t* r) { r[1] = 0x40; }, {9, 0}, fw::RGB(255, 255, 255)},
        {"4 bits, odd x is the low nibble", 4, std::vector<uint32_t>(16, 0x102030), [](int, uint8_t* r) { r[0] = 0x05; }, {1, 0}, fw::RGB(0x10, 0x20, 0x30)},
        {"24 bits are blue, green, red", 24, {}, [](int, uint8_t* r) { r[3] = 1; r[4] = 2; r[5] = 3; }, {1, 0}, fw::RGB(3, 2, 1)},
        {"32 bits have no answer", 32, {}, {}, {0, 0}, 0xFFFFFFFFu},
        {"16 bits have no answer", 16, {}, {}, {0, 0}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve pixels by one: wide enough for x 9, and with a single row the stored order plays
        // no part.
        Owned h(Handle(Dib(12, 1, c.bits, c.table, c.fill)));
        EXPECT_EQ(fx.GetColorFromPoint(h.get(), c.at), c.want);
    }
    // A holder is a valid image handle but has no pixels, so it gets the same answer as a point
    // outside.
    Owned holder(pic::MakeHolder(ClassicMetafile(), QRect(0, 0, 10, 10)));
    EXPECT_EQ(fx.GetColorFromPoint(holder.get(), QPoint(0, 0)), 0xFFFFFFFFu);
}

// The codec state belongs to the process, not to the CImgFX object. The test therefore stops the
// codecs first, whatever ran before it, and leaves them started at its end.
TEST(ImgHandles, CodecsStartOnceAndStopCleanly)
{
    CImgFX fx;
    fx.TerminateImageLibrary();
    EXPECT_FALSE(CImgFX::ImageLibraryStarted());
    fx.TerminateImageLibrary(); // nothing to stop: no harm
    fx.InitImageLibrary();
    ASSERT_TRUE(CImgFX::ImageLibraryStarted());
    const QStringList encoders = CImgFX::EncoderMimeTypes();
    EXPECT_TRUE(encoders.contains("image/jpeg"));
    EXPECT_TRUE(encoders.contains("image/png"));
    fx.InitImageLibrary();
    // The second start finds the codecs running and returns early, so the list is unchanged.
    EXPECT_EQ(CImgFX::EncoderMimeTypes(), encoders);
    // Without the codecs the bridge decodes nothing.
    fx.TerminateImageLibrary();
    HGLOBALMEM png = nullptr;
    {
        // Builds a real PNG file in memory and copies its bytes as they are into a global block,
        // the form in which LoadGDIImage takes an encoded picture.
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        png = GlobalMemAlloc(0, size_t(bytes.size()));
        std::memcpy(png->data, bytes.constData(), size_t(bytes.size()));
    }
    EXPECT_EQ(fx.LoadGDIImage(png), nullptr);
    fx.InitImageLibrary();
    // The same block is decoded a second time, now with the codecs running, which shows that the
    // null result above came from the stopped codecs and not from the data. The test still owns
    // the block and frees it itself.
    Owned decoded(fx.LoadGDIImage(png));
    EXPECT_NE(decoded.get(), nullptr);
    GlobalMemFree(png);
}

// The responder stands in for the user. It is declared before the scope that points to it, so it
// is destroyed after it.
TEST(ImgHandles, ErrorMessageCarriesItsTextInTheCaption)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    ScopedEnginePrompt route;
    CImgFX().ShowImageErrorMessage(nullptr);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_TRUE(responder.Shown()[0].text.isEmpty());
    EXPECT_FALSE(responder.Shown()[0].caption.isEmpty());
    // The type also carries the button bits; the mask leaves just the icon to compare.
    EXPECT_EQ(responder.Shown()[0].type & fw::MB_ICONMASK, fw::MB_ICONERROR);
}

// Case is ignored, and letters after a known extension do no harm: "a.aix" counts as ".ai" and
// "p.bmpx" as ".bmp". An extension cut short, such as ".jp", gives -1, whereas a name with no dot
// at all, "xbmp", gives 0, the code of a bitmap.
TEST(ImgTypes, TypeCodesOfExtensions)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"photo.JPEG", 11}, {"a.jpg", 11}, {"scan.TIF", 22}, {"scan.tiff", 22}, {"xbmp", 0}, {"p.bmpx", 0},
        {"a.clp", 1},       {"i.ico", 2},  {"c.cut", 2},      {"m.msp", 4},       {"d.dxf", 5},  {"e.eps", 6},
        {"g.gif", 7},       {"f.iff", 9},  {"m.mac", 12},     {"p.pcd", 13},      {"p.pict", 14}, {"p.pct", 14},
        {"p.pcx", 15},      {"d.dcx", 16}, {"p.png", 18},     {"p.psd", 19},      {"r.ras", 20}, {"t.tga", 21},
        {"e.emf", 23},      {"w.wmf", 24}, {"x.xbm", 26},     {"x.xpm", 27},      {"x.xwd", 28}, {"a.ai", 29},
        {"a.aix", 29},      {"c.cgm", 31}, {"c.ctm", 32},     {"d.dsf", 34},      {"h.hgl", 36}, {"p.pdf", 37},
        {"a.abc", -1},      {"a.jp", -1},  {".png", 18},
    };
    // The name is streamed into the failure message, since the line number is the same for every
    // pair.
    for (const auto& [name, code] : cases)
        EXPECT_EQ(CImgFX::GetImageType(QString::fromLatin1(name)), code) << name;
}

// The argument here is extension text, not a file name. It may be a whole group list, as in the
// ".bmp;.clp;" row, or just a beginning: ".p" is answered with the library of ".pcd". Unknown and
// empty text give a null pointer.
TEST(ImgTypes, GroupsByExtensionText)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {".JPEG", "libzeljpg2.so"},  {".tif", "libtiffilter.so"},   {".tiff", "libtiffilter.so"},
        {".bmp;.clp;.ico;.cut;.msp;", "libbmpfilter.so"}, {".p", "libpcdfilter.so"}, {".mac", "libmacpaintfilter.so"},
        {".gif", "libzelgif2.so"},   {".emf", "libzelwmf2.so"},     {".eps", "libvectorimport.so"},
        {".abc", nullptr},           {"", nullptr},
    };
    for (const auto& [text, lib] : cases) {
        // The answer may be null; EXPECT_STREQ takes two null pointers as equal and a null against
        // a text as a failure.
        const char* got = CImgFX::GetImageLibName(QString::fromLatin1(text));
        EXPECT_STREQ(got, lib) << text;
    }
    // A name without an extension counts as a DIB type, like a PNG; metafiles, DXF drawings and
    // unknown extensions do not.
    EXPECT_EQ(CImgFX::IsDIBType("noextension"), 1);
    EXPECT_EQ(CImgFX::IsDIBType("a.WMF"), 0);
    EXPECT_EQ(CImgFX::IsDIBType("a.dxf"), 0);
    EXPECT_EQ(CImgFX::IsDIBType("a.png"), 1);
    EXPECT_EQ(CImgFX::IsDIBType("a.abc"), 0);
}

// Each signature is tried twice with the same bytes: in a memory block with no name, then in a
// file. The two ways must agree on the library.
TEST(ImgTypes, ContentSignaturesOfTheFirst72Bytes)
{
    // A signature and the place where it starts; the library is the one expected for it.
    struct Row {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
        const char* library;
    };
    const std::vector<Row> rows = {
        {"JPEG", 0, {0xFF, 0xD8, 0xFF, 0xE0}, "libzeljpg2.so"},
        {"GIF", 0, {'G', 'I', 'F', '8', '9', 'a'}, "libzelgif2.so"},
        {"placeable WMF", 0, {0xD7, 0xCD, 0xC6, 0x9A}, "libzelwmf2.so"},
        {"bare WMF", 0, {0x01, 0x00, 0x09, 0x00, 0x00, 0x03}, "libzelwmf2.so"},
        {"EMF", 40, {' ', 'E', 'M', 'F'}, "libzelwmf2.so"},
        {"TIFF little-endian", 0, {'I', 'I', 42, 0}, "libtiffilter.so"},
        {"TIFF big-endian", 0, {'M', 'M', 0, 42}, "libtiffilter.so"},
        {"BMP file", 0, {'B', 'M'}, "libbmpfilter.so"},
        {"packed DIB", 0, {0x28, 0, 0, 0}, "libbmpfilter.so"},
        {"PNG", 0, {0x89, 'P', 'N', 'G'}, "libpngfilter.so"},
        {"PCX", 0, {0x0A, 5, 1, 8}, "libpcxfilter.so"},
        {"DCX", 0, {0xB1, 0x68, 0xDE, 0x3A}, "libpcxfilter.so"},
        {"Targa with a colour map", 0, {0, 1, 1}, "libtgafilter.so"},
        {"IFF", 0, {'F', 'O', 'R', 'M', 0, 0, 0, 40, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'}, "libifffilter.so"},
        {"clipboard file", 0, {0x50, 0xC3}, "libbmpfilter.so"},
        {"MacPaint in MacBinary", 65, {'P', 'N', 'T', 'G', 'M', 'P', 'N'}, "libmacpaintfilter.so"},
        {"PICT version 1", 10, {0x11, 0x01}, "libpictfilter.so"},
        {"PICT version 2", 10, {0x00, 0x11, 0x02, 0xFF}, "libpictfilter.so"},
        {"PSD", 0, {'8', 'B', 'P', 'S'}, "libpsdfilter.so"},
        {"Sun raster", 0, {0x59, 0xA6, 0x6A, 0x95}, "librasfilter.so"},
        {"XBM", 0, {'#', 'd', 'e', 'f', 'i', 'n', 'e', ' '}, "libxbmfilter.so"},
        {"XPM", 0, {'/', '*', ' ', 'X', 'P', 'M', ' ', '*', '/', '\n'}, "libxbmfilter.so"},
        {"XWD version 7", 4, {0, 0, 0, 7}, "libxwdfilter.so"},
    };
    QTemporaryDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Eighty bytes exceed the 72 that are examined. The filler is a space instead of zero, so
        // the zero bytes of a signature are present just where its row puts them.
        std::vector<uint8_t> data(80, 0x20);
        // The offset moves the signature into place. The MacPaint row reaches furthest: 7 bytes
        // from 65 fill bytes 65 to 71, the last of the 72.
        std::copy(r.bytes.begin(), r.bytes.end(), data.begin() + std::ptrdiff_t(r.offset));
        // Rows before this one must not match the filler either.
        HGLOBALMEM mem = GlobalMemAlloc(0, data.size());
        std::copy(data.begin(), data.end(), mem->data);
        EXPECT_STREQ(CImgFX::GetImageFileLibrary(QString(), mem), r.library);
        GlobalMemFree(mem);
        const QString path = dir.filePath("content.dat");
        QFile f(path);
        // The same path serves every row; opening for writing empties the file of the row before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        // Closed before the query so that the buffered bytes are on disk when the engine opens the
        // file.
        f.close();
        EXPECT_STREQ(CImgFX::GetImageFileLibrary(path, nullptr), r.library);
    }
}

// One byte below the 72 needed. The content carries a bitmap's "BM" and is still not looked at,
// which leaves the file's name to decide.
TEST(ImgTypes, A71ByteFileIsNeverRecognisedByContent)
{
    QTemporaryDir dir;
    std::vector<uint8_t> data(71, 0);
    data[0] = 'B';
    data[1] = 'M';
    const QString path = dir.filePath("short.bmp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    f.close();
    EXPECT_EQ(CImgFX::GetImageFileType(path, nullptr), nullptr);
    // The name still gives the plug-in; a name without a dot gives none.
    EXPECT_STREQ(CImgFX::GetImageFileLibrary(path, nullptr), "libbmpfilter.so");
    // The same bytes under a name without an extension: neither content nor name can decide now,
    // so there is no library.
    const QString bare = dir.filePath("short");
    QFile::copy(path, bare);
    EXPECT_EQ(CImgFX::GetImageFileLibrary(bare, nullptr), nullptr);
}

// Covers the text queries: one type's description, the list of all patterns, and the three dialog
// filters with their rule for buffers that are too small.
TEST(ImgTypes, DescriptionsAndFilterStrings)
{
    char16_t buffer[300];
    EXPECT_EQ(CImgFX::GetImageTypeDescription(4, buffer, 300), 0);  // msp has no description
    // Codes outside the table, below it or above it, return 0 like a type without a description.
    EXPECT_EQ(CImgFX::GetImageTypeDescription(-1, buffer, 300), 0);
    EXPECT_EQ(CImgFX::GetImageTypeDescription(41, buffer, 300), 0);
    // Refills the buffer before each call, so text left by the previous one cannot pass for the
    // answer.
    auto description = [&](int code) {
        std::fill(std::begin(buffer), std::end(buffer), u'?');
        EXPECT_EQ(CImgFX::GetImageTypeDescription(code, buffer, 300), 1) << code;
        return QString::fromUtf16(buffer);
    };
    const QString bmp = description(0), jpeg = description(11), tiff = description(22);
    EXPECT_FALSE(bmp.isEmpty());
    EXPECT_NE(bmp, jpeg);
    EXPECT_NE(jpeg, tiff);
    // The bar separates the parts of a filter string, so one inside a description would shift the
    // pairs that follow it.
    EXPECT_FALSE(bmp.contains('|'));
    // DCX and Designer files share one description.
    EXPECT_EQ(description(16), description(34));
    // A short buffer gets a cut text with its terminator.
    EXPECT_EQ(CImgFX::GetImageTypeDescription(0, buffer, 3), 1);
    // Room for 3 characters holds 2 and the terminator.
    EXPECT_EQ(QString::fromUtf16(buffer), bmp.left(2));

    const QString all = CImgFX::GetAvailableImageExtention();
    for (const char* p : {"*.bmp", "*.jpeg", "*.png", "*.tiff", "*.pdf"})
        EXPECT_TRUE(all.contains(QLatin1String(p))) << p;
    EXPECT_FALSE(all.contains('|'));

    CImgFX fx;
    std::vector<char16_t> big(2000, 0);
    // Zero means that the text was copied. When the buffer is too small the result is the text's
    // length instead, and the buffer is left untouched, as the calls with 10 characters show.
    ASSERT_EQ(fx.GetImageFilterString(big.data(), 2000), 0);
    const QString filter = QString::fromUtf16(big.data());
    EXPECT_EQ(filter.count('|') % 2, 0); // description and patterns in pairs
    // Filled with a marker so that a partial write would be noticed.
    std::vector<char16_t> small(10, u'x');
    EXPECT_EQ(fx.GetImageFilterString(small.data(), 10), filter.size());
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](char16_t c) { return c == u'x'; }));
    EXPECT_EQ(fx.GetSaveImageFilterString(big.data(), 2000), 0);
    EXPECT_TRUE(QString::fromUtf16(big.data()).contains("*.jpg"));
    EXPECT_EQ(fx.GetLiteImageFilterString(big.data(), 2000), 0);
    EXPECT_TRUE(QString::fromUtf16(big.data()).contains("*.png"));
}
