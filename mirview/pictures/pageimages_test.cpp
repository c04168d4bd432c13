/*
 * Builds small documents, draws their pages or selected frames through the page picture functions,
 * and checks the bytes, pixels and files that come back. The fixture supplies the document and a
 * scratch folder. Picture handles are read at fixed header offsets and also decoded into a QImage,
 * while written files are read back with outside tools where these are installed. A scripted
 * progress window replaces the real one to count polls and cancel at a chosen one. Failure cases
 * compare the folder's whole contents before and after, so a leftover temporary file shows up as
 * well as a damaged target.
 */
#include "pictures/pageimages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/satellite.h"
#include "app/services.h"
#include "framework/gdi/muldiv.h"
#include "framework/gdi/testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "outside/emf2pdf/emf2pdf.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "view/pagedraw.h"
#include "mir_testdirs.h"

namespace {

using pagetest::kA4Height;
using pagetest::kA4Width;

// The standard output of a tool, or a null string when it is not installed or fails.
QString Tool(const QString& program, const QStringList& args)
{
    // A null result lets a caller skip the checks that depend on the tool, so the rest of the test
    // still runs on a machine without it.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess p;
    p.start(program, args);
    // The exit code means something only after the process has ended, so the wait comes first.
    // After two minutes the tool counts as failed, and the QProcess destructor kills what still
    // runs.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets its own document and folder, because googletest constructs the fixture anew for
// every TEST_F.
class PageImages : public ::testing::Test, public pagetest::PageDoc {
protected:
    // Deleted with its contents when the fixture goes. Several tests compare the complete listing
    // of this folder, so a helper that leaves an extra file here makes them fail.
    QTemporaryDir m_dir;
};

// A progress window whose Cancel is "pressed" at the given poll (0: never); it keeps what the job
// showed.
struct ScriptedProgress : fw::ProgressView {
    // The counters are static because the exports create the window themselves through a plain
    // function pointer, and the tests read the values after that window is gone. Several windows
    // opened by one job add to the same counters.
    static inline int cancelAtPoll = 0;
    static inline int polls = 0;
    static inline std::vector<QString> titles;
    static inline std::vector<int> percents;

    void SetPercent(int percent) override { percents.push_back(percent); }
    void SetTitle(const QString& title) override { titles.push_back(title); }
    // The increment stands first so that polls are counted even when cancelling is off. Once the
    // given poll is reached the answer stays true: with 4, polls 1 to 3 return false and 4, 5 and
    // so on return true.
    bool CancelPressed() override { return ++polls >= cancelAtPoll && cancelAtPoll > 0; }
    static std::unique_ptr<fw::ProgressView> Make(QObject*) { return std::make_unique<ScriptedProgress>(); }
};

// Installs the scripted window for one scope. The counters are cleared on entry, not on exit, so
// they can still be read inside the scope after the export returns.
struct ScopedScriptedProgress {
    explicit ScopedScriptedProgress(int cancelAt)
    {
        // The static state is set before the factory is installed, so the first window already
        // sees the new cancel point and empty lists.
        ScriptedProgress::cancelAtPoll = cancelAt;
        ScriptedProgress::polls = 0;
        ScriptedProgress::titles.clear();
        ScriptedProgress::percents.clear();
        fw::InstallProgressViewFactory(&ScriptedProgress::Make);
    }
    // Takes the scripted factory out again, also when an ASSERT leaves the test early; otherwise
    // later tests would be counted or cancelled by it.
    ~ScopedScriptedProgress() { fw::InstallProgressViewFactory(nullptr); }
    // A copy would uninstall the factory when it is destroyed, while the first object is still in
    // use.
    ScopedScriptedProgress(const ScopedScriptedProgress&) = delete;
    ScopedScriptedProgress& operator=(const ScopedScriptedProgress&) = delete;
};

QStringList FolderEntries(const QString& folder)
{
    // Hidden entries are listed too, so a temporary file with a leading dot is noticed. Sorting by
    // name gives a fixed order to compare against.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Owns one picture handle, so a failing ASSERT, which returns from the test, still frees it. A
// handle given to it must not be freed elsewhere.
struct Owned {
    explicit Owned(HGLOBALMEM h) : h(h) {}
    ~Owned() { FreeImageHandle(h); }
    HGLOBALMEM h;
};

// ---- tiles and page images -----------------------------------------------------------------

TEST_F(PageImages, TilesCarryExactlyThePixelsOfTheResolution)
{
    Make(1, false);
    std::vector<HGLOBALMEM> tiles;
    int columns = 0, rows = 0;
    ASSERT_EQ(RenderPageTiles(Doc(), 1, 24, false, 200, tiles, columns, rows), 1);
    // 11906 × 16838 twips at 200 per inch: 1654 × 2339 pixels, two columns of three rows.
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 3);
    // Must stop the test on failure, since tiles 1 and 5 are indexed next.
    ASSERT_EQ(tiles.size(), 6u);
    // Tiles run row by row, so with two columns index 1 is the right tile of the first row, 630
    // pixels wide, and index 5 the right tile of the last row, 291 high. Offsets 4 and 8 are width
    // and height in the bitmap header; the height compares as a positive number, which means rows
    // stored bottom-up.
    EXPECT_EQ(fw::GetU32(tiles[1]->data + 4), 1654u - 1024u);
    EXPECT_EQ(fw::GetU32(tiles[5]->data + 8), 2339u - 2048u);
    for (HGLOBALMEM t : tiles)
        FreeImageHandle(t);
    // The handles were just freed. Dropping them here keeps dangling ones out of the next call and
    // gives the emptiness check a known start.
    tiles.clear();
    // No such page: done, no tiles.
    EXPECT_EQ(RenderPageTiles(Doc(), 2, 24, false, 200, tiles, columns, rows), 1);
    EXPECT_TRUE(tiles.empty());

    // The name only selects the kind of picture by its extension; the result is the returned
    // handle.
    Owned page(MakePageImage(Doc(), 1, QStringLiteral("page.bmp"), 5, 200));
    ASSERT_NE(page.h, nullptr);
    const QImage image = ProgramImgFX().GetGoodBitmap(page.h);
    ASSERT_EQ(image.size(), QSize(1654, 2339));
    // The DIB says 200 per inch, and the picture one inch in is one inch wide at that resolution.
    EXPECT_EQ(fw::GetU32(page.h->data + 24), 7874u);
    // PixelAt gives blue in the high byte, so 0xFF0000 is blue. At 200 per inch a picture one inch
    // wide that starts one inch in covers columns 200 to 399: 300 and 395 lie inside, 405 just
    // beyond its right edge.
    EXPECT_EQ(fw::gditest::PixelAt(image, 300, 300), 0xFF0000u);
    EXPECT_EQ(fw::gditest::PixelAt(image, 395, 300), 0xFF0000u);
    EXPECT_EQ(fw::gditest::PixelAt(image, 405, 300), 0xFFFFFFu);
}

// Modes 0 and 1 share a depth, as do 3 and 4, so the depth alone cannot tell 3 from 4; the colour
// table of mode 4 is checked separately.
TEST_F(PageImages, ColourModesGiveTheirDepths)
{
    Make(1, false);
    struct Case {
        int mode;
        uint16_t bits;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 4}, Case{3, 8}, Case{4, 8}, Case{5, 24}}) {
        SCOPED_TRACE(c.mode);
        Owned page(MakePageImage(Doc(), 1, QStringLiteral("page.bmp"), c.mode, 20));
        ASSERT_NE(page.h, nullptr);
        // Offset 14 is the bit count in the bitmap header.
        EXPECT_EQ(fw::GetU16(page.h->data + 14), c.bits);
    }
    // The modes end at 5, so 6 is refused with null before there is anything to free.
    EXPECT_EQ(MakePageImage(Doc(), 1, QStringLiteral("page.bmp"), 6, 20), nullptr);
    // Mode 4 is grey: every table entry has equal red, green and blue.
    Owned grey(MakePageImage(Doc(), 1, QStringLiteral("page.bmp"), 4, 20));
    // An 8-bit DIB has its 256 table entries right after the 40-byte header, four bytes each as
    // blue, green, red and a reserved byte. Entry 1 therefore starts at byte 44.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = grey.h->data + 40 + 4 * i;
        ASSERT_TRUE(e[0] == e[1] && e[1] == e[2]) << i;
    }
}

// Page 2 is landscape and page 1 is not, so a box taken from the wrong page would show up as
// exchanged sides.
TEST_F(PageImages, VectorPageImagesTakeTheirOwnPageSize)
{
    Make(2, true);
    Owned wmf(MakePageImage(Doc(), 2, QStringLiteral("page.wmf"), 1, 96));
    ASSERT_NE(wmf.h, nullptr);
    tagVECTORIMAGE v;
    // Copied out instead of cast, because the handle's data is a plain byte buffer. The copy holds
    // the same pointers as the original, so nothing reached through it is freed here.
    std::memcpy(&v, wmf.h->data, sizeof v);
    EXPECT_EQ(v.key, kVectorImageKey);
    EXPECT_EQ(v.right, kA4Height);
    EXPECT_EQ(v.bottom, kA4Width);
    // With 1440 units per inch the box is the page size in twips itself; the long side, 16838,
    // still fits a signed 16-bit value.
    EXPECT_EQ(v.inch, 1440);

    // A page longer than the 16-bit box keeps its proportions with fewer units per inch.
    m_d->Page(1)->m_paper.SetPaperSize(kA4Width, 50000);
    Owned tall(MakePageImage(Doc(), 1, QStringLiteral("page.wmf"), 1, 20));
    ASSERT_NE(tall.h, nullptr);
    std::memcpy(&v, tall.h->data, sizeof v);
    // A signed 16-bit side ends at 32767, so 50000 twips need a coarser unit: at most 32767 × 1440
    // / 50000, about 943 units per inch. Dividing each side by the unit must still give the real
    // size, 34.72 inches for the height.
    EXPECT_LT(v.inch, 1440);
    EXPECT_NEAR(double(v.bottom) / v.inch, 50000.0 / 1440, 0.01);
    EXPECT_NEAR(double(v.right) / v.inch, double(kA4Width) / 1440, 0.01);

    Owned emf(MakePageImage(Doc(), 1, QStringLiteral("page.emf"), 1, 96));
    ASSERT_NE(emf.h, nullptr);
    std::memcpy(&v, emf.h->data, sizeof v);
    // An enhanced picture has no placeable header, so the key is zero and the drawing hangs on the
    // metafile handle. That handle is checked before its bytes are read.
    EXPECT_EQ(v.key, 0u);
    ASSERT_NE(v.metafile, nullptr);
    // The enhanced metafile header carries its signature at byte 40.
    EXPECT_EQ(std::memcmp(v.metafile->data + 40, " EMF", 4), 0);
}

TEST_F(PageImages, SelectedFramesMakeThePictureInsteadOfThePage)
{
    Make(1, false);
    TCFrame* picture = nullptr;
    for (TCFrame* f = m_d->Page(1)->GetBodyFrames().GetFirst(); f; f = m_d->Page(1)->GetBodyFrames().GetNext(f))
        if (dynamic_cast<TCImgObj*>(f))
            picture = f;
    // The loop finds the image frame by its dynamic type. Without one there would be nothing to
    // select, and the page would be drawn instead.
    ASSERT_NE(picture, nullptr);
    Doc().m_selection->AddTail(picture);
    // Raster: the selection's extent (the picture with what surrounds it) at 100 per inch, and a
    // pixel of margin around it.
    TRect area;
    Doc().m_selection->GetBoundingRect(area, 2);
    ASSERT_GE(area.Width(), 1440);
    Owned raster(MakePageImage(Doc(), 1, QStringLiteral("sel.bmp"), 5, 100, {}, true));
    ASSERT_NE(raster.h, nullptr);
    // Subtracting rounded edges can differ by a pixel from rounding the width. Edges at 1430 and
    // 2890 twips give 99 and 201 at 100 per inch, so 102 pixels, while the width of 1460 gives
    // 101. The 2 added below is the margin, one pixel on each side.
    const QImage image = ProgramImgFX().GetGoodBitmap(raster.h);
    // Each edge is converted on its own.
    EXPECT_EQ(image.size(), QSize(fw::MulDiv(area.right, 100, 1440) - fw::MulDiv(area.left, 100, 1440) + 2,
                                  fw::MulDiv(area.bottom, 100, 1440) - fw::MulDiv(area.top, 100, 1440) + 2));
    EXPECT_EQ(fw::gditest::PixelAt(image, image.width() / 2, image.height() / 2), 0xFF0000u);
    // Column 0 is the left margin, so it is white although the picture fills the row beside it.
    EXPECT_EQ(fw::gditest::PixelAt(image, 0, 50), 0xFFFFFFu);
    // Vector: a placeable metafile whose box is the selection's size.
    Owned vector(MakePageImage(Doc(), 1, QStringLiteral("sel.wmf"), 1, 100, {}, true));
    ASSERT_NE(vector.h, nullptr);
    tagVECTORIMAGE v;
    std::memcpy(&v, vector.h->data, sizeof v);
    EXPECT_EQ(v.key, kVectorImageKey);
    // Compared as differences, since the box need not start at zero.
    EXPECT_EQ(v.right - v.left, area.Width());
    EXPECT_EQ(v.bottom - v.top, area.Height());
    // Without the flag the page is drawn as ever.
    Owned page(MakePageImage(Doc(), 1, QStringLiteral("page.bmp"), 5, 100));
    // The frame is still selected here, so the page's size proves that the selection counts only
    // when the flag is passed: 11906 × 16838 twips at 100 per inch are 827 × 1169 pixels.
    EXPECT_EQ(ProgramImgFX().GetGoodBitmap(page.h).size(), QSize(827, 1169));
    // The clipboard's bitmap: 96 per inch, no margin; as a DIB of the screen's depth
    // (24 bits for a 32-bit screen) that says 96 per inch.
    const QImage bitmap = RenderSelectionToBitmap(Doc());
    EXPECT_EQ(bitmap.size(), QSize(fw::MulDiv(area.right, 96, 1440) - fw::MulDiv(area.left, 96, 1440),
                                   fw::MulDiv(area.bottom, 96, 1440) - fw::MulDiv(area.top, 96, 1440)));
    EXPECT_EQ(fw::gditest::PixelAt(bitmap, bitmap.width() / 2, bitmap.height() / 2), 0xFF0000u);
    Owned dib(RenderSelectionToDib(Doc()));
    ASSERT_NE(dib.h, nullptr);
    // A header size of 40 marks the plain bitmap info header, on which the offsets read below
    // depend.
    EXPECT_EQ(fw::GetU32(dib.h->data), 40u);
    EXPECT_EQ(int32_t(fw::GetU32(dib.h->data + 4)), bitmap.width());
    EXPECT_EQ(fw::GetU16(dib.h->data + 14), 24);
    EXPECT_EQ(fw::GetU32(dib.h->data + 24), 3780u); // 96 per inch in pixels per metre
    // QImage keeps red in the high byte, unlike PixelAt, so the same blue reads as qRgb(0, 0, 255)
    // here.
    EXPECT_EQ(ProgramImgFX().GetGoodBitmap(dib.h).pixel(bitmap.width() / 2, bitmap.height() / 2), qRgb(0, 0, 255));
    // With the selection empty both functions must return nothing, not a blank picture.
    Doc().m_selection->RemoveAll(false);
    EXPECT_TRUE(RenderSelectionToBitmap(Doc()).isNull());
    EXPECT_EQ(RenderSelectionToDib(Doc()), nullptr);
}

// The HTML writer's frame picture: the frame drawn alone at the writer's resolution, without the
// selection's margin, whatever was selected and whether or not the frame lies on a page.
TEST_F(PageImages, AFrameForHtmlIsDrawnAloneAtTheWritersResolution)
{
    Make(1, false);
    TCFrame* picture = nullptr;
    TCFrame* box = nullptr;
    for (TCFrame* f = m_d->Page(1)->GetBodyFrames().GetFirst(); f; f = m_d->Page(1)->GetBodyFrames().GetNext(f)) {
        if (dynamic_cast<TCImgObj*>(f))
            picture = f;
        else if (f->m_type == TCFrame::kTextBox)
            box = f;
    }
    ASSERT_TRUE(picture && box);
    // What the user had selected stays selected, and is not drawn into the picture.
    Doc().m_selection->AddTail(box);
    // The pointer is kept because the frame is drawn as if it alone were selected. Afterwards both
    // the set object and its contents must be the ones from before.
    TCSelectionSet* selection = Doc().m_selection;
    TRect area;
    // The frame's own extent is used, because the selection's rectangle belongs to the text box at
    // this point.
    picture->GetExtentRect(area, 2);
    const TCHtmlPictureState state{&Doc(), 96};
    const QSize expected(fw::MulDiv(area.right, 96, 1440) - fw::MulDiv(area.left, 96, 1440),
                         fw::MulDiv(area.bottom, 96, 1440) - fw::MulDiv(area.top, 96, 1440));
    TCPage* page = picture->GetPage();
    struct Case {
        const char* name;
        const char* file;
        bool onPage;
    } cases[] = {{"on its page", "frame.bmp", true}, {"on no page: the first page lends it one", "alone.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the frame off its page, so the call has to lend it one for the drawing and take it
        // back.
        if (!c.onPage)
            picture->SetPage(nullptr, 5);
        const QString path = m_dir.filePath(QString::fromLatin1(c.file));
        EXPECT_NE(SaveFrameImageForHtml(&state, picture, path), 0);
        // Checked before the test puts the page back itself, as the next line would hide a lent
        // page that stayed.
        EXPECT_EQ(picture->GetPage(), c.onPage ? page : nullptr) << "the lent page goes back";
        picture->SetPage(page, 5);
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), expected);
        // The mask drops the alpha byte. In QImage's order 0x0000FF is blue, the same colour
        // PixelAt reports as 0xFF0000.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0x0000FFu) << "the blue picture";
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x0000FFu) << "no white margin";
    }
    EXPECT_EQ(Doc().m_selection, selection);
    // The text box must still be the one selected frame: the picture was drawn without leaving
    // itself in the user's selection.
    EXPECT_EQ(Doc().m_selection->GetFrames(), std::vector<TCFrame*>{box});

    // A vector target gets the selection's metafile: an enhanced one for ".emf".
    const QString emf = m_dir.filePath(QStringLiteral("frame.emf"));
    EXPECT_NE(SaveFrameImageForHtml(&state, picture, emf), 0);
    QFile file(emf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The signature occupies bytes 40 to 43, so a shorter file could not be checked.
    ASSERT_GE(bytes.size(), 44);
    // An enhanced metafile begins with its header record, which is type 1.
    EXPECT_EQ(fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData())), 1u);
    EXPECT_EQ(bytes.mid(40, 4), QByteArray(" EMF"));

    // A missing state, document or frame each give 0, and the first of them is also checked to
    // have created no file.
    const TCHtmlPictureState noDocument{nullptr, 96};
    EXPECT_EQ(SaveFrameImageForHtml(nullptr, picture, m_dir.filePath(QStringLiteral("n1.bmp"))), 0);
    EXPECT_EQ(SaveFrameImageForHtml(&noDocument, picture, m_dir.filePath(QStringLiteral("n2.bmp"))), 0);
    EXPECT_EQ(SaveFrameImageForHtml(&state, nullptr, m_dir.filePath(QStringLiteral("n3.bmp"))), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("n1.bmp"))));
    Doc().m_selection->RemoveAll(false);
}

// ---- numbered page files -------------------------------------------------------------------

TEST(PageFileNames, NumbersAreAsWideAsThePageCount)
{
    struct Case {
        const char* source;
        int page, count, format;
        const char* expected;
    };
    // The number is padded to the digits of the page count, which keeps the files in page order
    // when sorted by name: page 7 of 100 becomes 007, and page 1 becomes 01 of 10 but plain 1 of
    // 9.
    const Case cases[] = {
        {"/d/name.mrt", 1, 9, kExportPcx, "/d/name1.pcx"},
        {"/d/name.mrt", 1, 10, kExportPcx, "/d/name01.pcx"},
        {"/d/name.mrt", 10, 10, kExportTiff, "/d/name10.tif"},
        {"/d/name.mrt", 7, 100, kExportWmf, "/d/name007.wmf"},
        {"/d.x/name", 2, 3, kExportTiff, "/d2.tif"},   // cut at the last "." anywhere
        {"/d/name", 2, 3, kExportTiff, "/d/name2.tif"}, // no "." at all: the whole path
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberedPageFileName(QString::fromUtf8(c.source), c.page, c.count, c.format), QString::fromUtf8(c.expected));
    }
}

TEST_F(PageImages, BatchExportWritesNumberedFilesOutsideToolsRead)
{
    Make(2, true);
    const QString source = m_dir.filePath("doc.mrt");
    // An unknown format gives -1, which differs from 0, the count of an export that wrote no page.
    EXPECT_EQ(ExportPagesAsImages(Doc(), source, 200, 999), -1);
    ASSERT_EQ(ExportPagesAsImages(Doc(), source, 200, kExportTiff), 2);
    const QString info = Tool(QStringLiteral("tiffinfo"), {m_dir.filePath("doc1.tif")});
    if (!info.isNull()) {
        EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 1654 Image Length: 2339"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 1"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Resolution: 200, 200"))) << info.toStdString();
        // Width and length change places for page 2, so each file takes the size of its own page
        // and not that of the first.
        const QString landscape = Tool(QStringLiteral("tiffinfo"), {m_dir.filePath("doc2.tif")});
        EXPECT_TRUE(landscape.contains(QStringLiteral("Image Width: 2339 Image Length: 1654"))) << landscape.toStdString();
    }
    ASSERT_EQ(ExportPagesAsImages(Doc(), source, 300, kExportPcx), 2);
    // Only the first 20 bytes are kept, enough for the text header with the size; the binary
    // pixels after it would be useless as a string.
    const QString pnm = Tool(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                    QStringLiteral("pcxtoppm '%1' | head -c 20").arg(m_dir.filePath("doc1.pcx"))});
    // The shell returns the exit code of head, not of pcxtoppm, so a missing converter gives empty
    // output with success. That is why emptiness is tested here and not null.
    if (!pnm.isEmpty()) {
        // At 300 per inch the A4 page is 2480 × 3508 pixels.
        EXPECT_TRUE(pnm.contains(QStringLiteral("2480 3508"))) << pnm.toStdString();
    }
    // wmf2gd shows what a metafile draws (the extent of its drawing): with marks in the page's
    // corners that is the whole page. The landscape page plays as a landscape picture, and the
    // blue picture one inch in lies where our page image has it.
    AddCornerMarks(1);
    AddCornerMarks(2);
    ASSERT_EQ(ExportPagesAsImages(Doc(), source, 300, kExportWmf), 2);
    // The player writes its picture to a file, so its text output is ignored; if it failed, the
    // returned image is null and the assertions below catch that.
    const auto play = [&](int n) {
        const QString png = m_dir.filePath(QStringLiteral("played%1.png").arg(n));
        Tool(QStringLiteral("wmf2gd"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), png,
                                        m_dir.filePath(QStringLiteral("doc%1.wmf").arg(n))});
        return QImage(png);
    };
    if (!QStandardPaths::findExecutable(QStringLiteral("wmf2gd")).isEmpty()) {
        const QImage landscape = play(2);
        ASSERT_FALSE(landscape.isNull());
        EXPECT_NEAR(double(landscape.width()) / landscape.height(), double(kA4Height) / kA4Width, 0.02);
        const QImage portrait = play(1);
        ASSERT_FALSE(portrait.isNull());
        EXPECT_NEAR(double(portrait.width()) / portrait.height(), double(kA4Width) / kA4Height, 0.02);
        // 2160 twips are an inch and a half, the middle of the picture that reaches from 1440 to
        // 2880. Scaling by the played size makes the test independent of the resolution the tool
        // chose. The white sample at 3400 lies to the right of the picture.
        const QRgb blue = portrait.pixel(portrait.width() * 2160 / kA4Width, portrait.height() * 2160 / kA4Height);
        EXPECT_LT(qRed(blue), 80);
        EXPECT_GT(qBlue(blue), 170);
        const QRgb white = portrait.pixel(portrait.width() * 3400 / kA4Width, portrait.height() * 2160 / kA4Height);
        EXPECT_GT(qRed(white), 200);
        // A dark pixel this close to the edge shows that the corner mark was drawn, so the played
        // extent is the whole page.
        const QRgb corner = portrait.pixel(1, 1);
        EXPECT_LT(qGreen(corner), 80);
    }
}

TEST_F(PageImages, HeadlessProgramWritesTheTiffPagesOfADocument)
{
    // Nine is the largest count with one-digit names, so the files must be doc1 to doc9 without a
    // leading zero.
    Make(9, false);
    const QString document = m_dir.filePath("doc.mrt");
    // The program runs as a process of its own and sees the document only through this file.
    ASSERT_TRUE(Doc().SaveToCompoundFile(document));
    fw::TempProfile profile;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets Qt start without a display. The environment stays set on the
    // process object, so the second start below uses it too.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), {QStringLiteral("/T"), document});
    ASSERT_TRUE(program.waitForFinished(300000));
    // Checked apart from the exit code, because after a crash that code says nothing.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (int n = 1; n <= 9; ++n) {
        EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("doc%1.tif").arg(n)))) << n;
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath("doc10.tif")));
    const QString info = Tool(QStringLiteral("tiffinfo"), {m_dir.filePath("doc9.tif")});
    if (!info.isNull()) {
        EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 1654 Image Length: 2339"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 1"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Resolution: 200, 200"))) << info.toStdString();
    }
    // A document that cannot be opened ends with a failure.
    program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), {QStringLiteral("/T"), m_dir.filePath("doc1.tif")});
    // The argument this time is a TIFF just written, not a document. A normal exit is demanded
    // here too, so that a crash does not pass for the expected failure.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
}

// The batch switches say what went wrong, with their exit codes, and a failed export leaves the
// folder as it was: pages written before the failure go again, files already there stay.
TEST_F(PageImages, AFailedPageExportSaysWhyAndLeavesTheFolderAsItWas)
{
    Make(3, false);
    const QString document = m_dir.filePath("doc.mrt");
    ASSERT_TRUE(Doc().SaveToCompoundFile(document));
    {
        // The inner scope closes the file, so its bytes are on disk before the program starts.
        QFile old(m_dir.filePath("doc1.tif"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old page");
    }
    // Page 2's file cannot be replaced: a folder stands where it goes.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("doc2.tif"));
    fw::TempProfile profile;
    // The exit codes tell the failures apart: 4 when pages could not be written, 2 when the switch
    // lacks its file, 3 when the document cannot be opened. The failing export comes first, so the
    // folder check after the loop covers all three runs.
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"/T", document}, 4, "no pictures were written"},
        {{"/T"}, 2, "/T needs a file"},
        {{"-c", m_dir.filePath("missing.mrt")}, 3, "could not be opened; no pictures were written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), c.args);
        ASSERT_TRUE(program.waitForFinished(300000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.says))) << err.toStdString();
        EXPECT_FALSE(err.contains(QLatin1String("not available yet"))) << err.toStdString();
    }
    QFile back(m_dir.filePath("doc1.tif"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Page 1 could be rendered, but its file may replace the old one only once all pages are
    // written, so page 2's failure leaves the old bytes in place.
    EXPECT_EQ(back.readAll(), QByteArray("the old page"));
    // Comparing the complete list also shows that the folder used for the unfinished pages is
    // gone.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("doc.mrt"), QStringLiteral("doc1.tif"), QStringLiteral("doc2.tif")}));
    EXPECT_TRUE(QFileInfo(m_dir.filePath("doc2.tif")).isDir());
}

// ---- multi-page TIFF -----------------------------------------------------------------------

TEST_F(PageImages, MultiPageTiffHoldsEveryPageAtItsSize)
{
    Make(3, true);
    // A selected frame does not turn every page into a picture of the selection.
    Doc().m_selection->AddTail(m_d->Page(1)->GetBodyFrames().GetLast());
    // A Korean name goes to libtiff as the file system's bytes.
    const QString path = m_dir.filePath(QStringLiteral("쪽들.tif"));
    EXPECT_EQ(SaveAsMultiPageTiff(Doc(), path, 5, 150.0f), 1);
    Doc().m_selection->RemoveAll(false);
    const QString info = Tool(QStringLiteral("tiffinfo"), {path});
    if (!info.isNull()) {
        // The tool prints this heading once per page of the file.
        EXPECT_EQ(info.count(QStringLiteral("TIFF Directory")), 3) << info.toStdString();
        // At 150 per inch A4 is 1240 × 1754 pixels. Page 2 is the landscape one, hence two of this
        // size and one with the sides exchanged.
        EXPECT_EQ(info.count(QStringLiteral("Image Width: 1240 Image Length: 1754")), 2);
        EXPECT_EQ(info.count(QStringLiteral("Image Width: 1754 Image Length: 1240")), 1);
        EXPECT_EQ(info.count(QStringLiteral("PackBits")), 3);
        EXPECT_EQ(info.count(QStringLiteral("Resolution: 150, 150")), 3);
    }
    struct Refused {
        int mode;
        float dpi;
        QString path;
    };
    // One bad value per case, with the rest valid, so each refusal has a single cause: the mode, a
    // resolution too high, one too low, and a folder that does not exist.
    const Refused refused[] = {
        {6, 150.0f, m_dir.filePath("mode6.tif")},
        {5, 501.0f, m_dir.filePath("dpi501.tif")},
        {5, 0.5f, m_dir.filePath("dpihalf.tif")},
        {5, 150.0f, m_dir.filePath("missing/folder.tif")},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(SaveAsMultiPageTiff(Doc(), r.path, r.mode, r.dpi), 0);
        // The refusal must come without leaving an empty or partial file behind.
        EXPECT_FALSE(QFile::exists(r.path));
    }
}

// In master-page mode the TIFF holds the master pages: as many as there are, each the one drawn
// (its own colour where its picture stands), read back through libtiff's and netpbm's tools.
TEST_F(PageImages, AMasterPageModeTiffHoldsTheMasterPagesItDraws)
{
    // Without these tools nothing below could tell which pages were drawn, so the whole test is
    // skipped instead of some checks.
    if (QStandardPaths::findExecutable(QStringLiteral("tiffsplit")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("tifftopnm")).isEmpty())
        GTEST_SKIP() << "libtiff's or netpbm's tools are not installed";
    Make(3, false);
    // Two master pages (the document starts with one).
    TCPageArray* masters = Doc().GetMasterPages();
    // The loop below only adds pages. A document starting with more than two would keep them and
    // upset the expected count.
    ASSERT_LE(masters->GetSize(), 2);
    while (masters->GetSize() < 2)
        masters->InsertPage(masters->GetSize(), std::make_unique<TCPage>());
    const uint32_t colours[2] = {0x0000FF, 0x00FF00}; // red, green (COLORREF)
    for (int n = 0; n < 2; ++n) {
        TCPage* p = masters->GetAt(n);
        p->m_paper.SetPaperSize(kA4Width, kA4Height);
        TCImgStack& store = *Doc().GetImgStack();
        auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(8, 8, colours[n]), true),
                                     true);
        picture->m_id = Doc().NewFrameId();
        // The square reaches from one to three inches on both axes, so its centre is two inches
        // in. The 8 × 8 bitmap is stretched to fill it.
        picture->SetFrameRect({1440, 1440, 4320, 4320}, true);
        p->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
        picture->SetPage(p, 0);
    }
    // Makes the master pages the array in use. The flag is cleared right after the call and before
    // the result is asserted, so a failure cannot leave the document in this mode.
    Doc().m_flags |= CZelDoc::kMasterPageMode;
    const QString path = m_dir.filePath("masters.tif");
    const int written = SaveAsMultiPageTiff(Doc(), path, 5, 50.0f);
    Doc().m_flags &= ~CZelDoc::kMasterPageMode;
    ASSERT_EQ(written, 1);
    const QString info = Tool(QStringLiteral("tiffinfo"), {path});
    EXPECT_EQ(info.count(QStringLiteral("TIFF Directory")), 2) << info.toStdString();
    // Writes each page of the file as its own file, with a letter suffix counting up from aaa, so
    // the suffix gives the page order.
    Tool(QStringLiteral("tiffsplit"), {path, m_dir.filePath("page-")});
    const char* parts[2] = {"page-aaa.tif", "page-aab.tif"};
    ASSERT_TRUE(QFile::exists(m_dir.filePath(QLatin1String(parts[1]))));
    // A third part would mean that the three body pages, not the two masters, had been written.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("page-aac.tif")));
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        QProcess toPnm;
        // The converter writes to standard output, so that is sent to a file which QImage can
        // load.
        toPnm.setStandardOutputFile(m_dir.filePath(QStringLiteral("page%1.ppm").arg(n)));
        toPnm.start(QStringLiteral("tifftopnm"), {m_dir.filePath(QLatin1String(parts[n]))});
        ASSERT_TRUE(toPnm.waitForFinished(60000));
        const QImage img(m_dir.filePath(QStringLiteral("page%1.ppm").arg(n)));
        ASSERT_FALSE(img.isNull());
        // Page size at 50 dpi; the picture's middle (2 inches in) is the master page's colour.
        EXPECT_EQ(img.size(), QSize(fw::MulDiv(kA4Width, 50, 1440), fw::MulDiv(kA4Height, 50, 1440)));
        // At 50 per inch pixel 100 is two inches in, the centre of the coloured square.
        const QRgb mid = img.pixel(100, 100);
        EXPECT_EQ(qRgb(qRed(mid), qGreen(mid), qBlue(mid)), n == 0 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
    }
}

// In web layout the one page is as tall as its laid-out text, not a sheet of paper (nor the web
// page's paper, which is a thousand sheets long).
TEST_F(PageImages, AWebLayoutPageImageIsAsTallAsItsText)
{
    Make(2, false);
    // Forty lines make the text clearly taller than an inch, which the lower bound below relies
    // on.
    flowtest::FlowDoc::AddLines(m_d->Body(1), QStringLiteral("web"), 40);
    ReflowFrame(&Doc(), m_d->Body(1));
    TCZelOp* engine = Doc().GetZelOp();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(Doc().GetWebPages()->GetAt(0), nullptr);
    engine->SwitchWebLayout(true);
    ASSERT_TRUE(Doc().m_flags & CZelDoc::kWebLayout);
    // The extent is computed after the switch, since the height read next has to be that of the
    // web layout.
    engine->ComputeLayoutExtent();
    const int height = engine->m_extentHeight;
    std::vector<HGLOBALMEM> tiles;
    int columns = 0, rows = 0;
    const int done = RenderPageTiles(Doc(), 1, 24, false, 30, tiles, columns, rows);
    // Web layout is switched off before anything is asserted, so a failed check does not leave the
    // document in it.
    engine->SwitchWebLayout(false);
    ASSERT_EQ(done, 1);
    // One tile is enough while the text stays below 1024 pixels, about 34 inches at 30 per inch;
    // only then is the tile's height the page's.
    ASSERT_EQ(tiles.size(), 1u);
    const uint8_t* dib = tiles.front()->data;
    // The height field is signed and negative for rows stored top-down, so its size is taken. It
    // has to be read before the tiles are freed, as dib points into one of them.
    const int tileHeight = std::abs(int32_t(fw::GetU32(dib + 8)));
    for (HGLOBALMEM t : tiles)
        FreeImageHandle(t);
    // The two bounds make sure the text has a believable height, so that the exact comparison
    // after them cannot succeed on zero or on the huge web paper.
    EXPECT_GT(height, 1440);
    EXPECT_LT(height, 100 * kA4Height);
    EXPECT_EQ(tileHeight, std::max(1, fw::MulDiv(height, 30, 1440)));
}

TEST_F(PageImages, CancelStopsTheExportsAndLeavesNoPartialFile)
{
    ASSERT_TRUE(LoadSatelliteResources(0x0409));
    // The titles are compared with loaded strings, and if those were empty the comparisons would
    // show nothing.
    ASSERT_FALSE(fw::LoadResourceString(137).isEmpty());
    Make(3, true);
    // Not cancelled: every page goes in; page 1's tiles were joined under string 137.
    const QString whole = m_dir.filePath("whole.tif");
    int polls = 0;
    {
        ScopedScriptedProgress progress(0);
        EXPECT_EQ(SaveAsMultiPageTiff(Doc(), whole, 5, 150.0f), 1);
        polls = ScriptedProgress::polls;
        ASSERT_FALSE(ScriptedProgress::titles.empty());
        // The export's own title comes first; the one for joining tiles appears later and is only
        // searched for.
        EXPECT_EQ(ScriptedProgress::titles.front(), fw::LoadResourceString(138));
        EXPECT_NE(std::find(ScriptedProgress::titles.begin(), ScriptedProgress::titles.end(), fw::LoadResourceString(137)),
                  ScriptedProgress::titles.end());
    }
    const QString info = Tool(QStringLiteral("tiffinfo"), {whole});
    if (!info.isNull()) {
        EXPECT_EQ(info.count(QStringLiteral("TIFF Directory")), 3) << info.toStdString();
    }
    // Removed so that the folder listing below can expect a single file.
    ASSERT_TRUE(QFile::remove(whole));
    // At least two polls per page are needed for the cancel point computed below to fall inside
    // page 2.
    ASSERT_GE(polls, 6);

    // Cancelled inside page 2: nothing is polled after it, and the old file stays as it was.
    const QString path = m_dir.filePath("pages.tif");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    {
        // A third of the polls stands for page 1, and two more lead into page 2. With 6 polls that
        // is poll 4, the second one of page 2.
        const int cancelAt = polls / 3 + 2;
        ScopedScriptedProgress progress(cancelAt);
        EXPECT_EQ(SaveAsMultiPageTiff(Doc(), path, 5, 150.0f), 0);
        EXPECT_EQ(ScriptedProgress::polls, cancelAt);
    }
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the old file"));
    back.close();
    // No second name may remain: the pages already written went to a temporary file, which has to
    // go when the job is cancelled.
    EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{QStringLiteral("pages.tif")});

    // The numbered export polls once a page: cancelled after page 1, pages 2 and 3 never start.
    QTemporaryDir numbered;
    {
        ScopedScriptedProgress progress(1);
        // The poll comes after the page is written, so even a cancel at the first poll leaves one
        // finished file and a count of 1.
        EXPECT_EQ(ExportPagesAsImages(Doc(), numbered.filePath("doc.mrt"), 100, kExportTiff), 1);
        EXPECT_EQ(ScriptedProgress::polls, 1);
        ASSERT_FALSE(ScriptedProgress::titles.empty());
        EXPECT_EQ(ScriptedProgress::titles.front(), fw::LoadResourceString(483));
    }
    EXPECT_EQ(FolderEntries(numbered.path()), QStringList{QStringLiteral("doc1.tif")});
    const QString first = Tool(QStringLiteral("tiffinfo"), {numbered.filePath("doc1.tif")});
    if (!first.isNull()) {
        // Page 1 has its full A4 size at 100 per inch, so the cancel did not cut it short.
        EXPECT_TRUE(first.contains(QStringLiteral("Image Width: 827 Image Length: 1169"))) << first.toStdString();
    }
}

// ---- PDF -----------------------------------------------------------------------------------

TEST_F(PageImages, PdfHoldsEveryPageWithItsTextAndLeavesNoPageFiles)
{
    Make(3, true);
    // A Korean name reaches the converter as the file system's bytes.
    const QString pdf = m_dir.filePath(QStringLiteral("보고서.pdf"));
    ASSERT_TRUE(ExportPdf(Doc(), pdf, 600));
    // The metafiles made for the converter must be gone, hidden ones included, leaving only the
    // PDF.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("보고서.pdf")});
    // The page range makes the tool list the size of each page instead of one size for the
    // document.
    const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("3"), pdf});
    if (info.isNull())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << info.toStdString();
    // PDF sizes are in points of 20 twips: 11906 / 20 is 595.3 and 16838 / 20 is 841.9, which
    // round to 595 x 842.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+842 x 595")))) << info.toStdString();
    const QString fonts = Tool(QStringLiteral("pdffonts"), {pdf});
    // The first two lines are the column heading and the rule under it.
    const QStringList fontLines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty()) << fonts.toStdString();
    for (const QString& line : fontLines) {
        // Of the three yes/no columns the first says whether the font is embedded and must be yes;
        // the other two may be either. The two numbers at the end are the object id.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))))
            << line.toStdString();
    }
    const QString text = Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const qsizetype one = text.indexOf(QStringLiteral("쪽 1 Page 1 한글"));
    const qsizetype two = text.indexOf(QStringLiteral("쪽 2 Page 2 한글"));
    const qsizetype three = text.indexOf(QStringLiteral("쪽 3 Page 3 한글"));
    // A missing text gives -1. The chain rules that out for all three and also demands that they
    // appear in page order.
    EXPECT_TRUE(one >= 0 && two > one && three > two) << text.toStdString();
}

TEST_F(PageImages, PdfStatusWindowCountsRenderingAndConverting)
{
    Make(1, false);
    ScopedScriptedProgress progress(0);
    ASSERT_TRUE(ExportPdf(Doc(), m_dir.filePath("one.pdf"), 96));
    // The whole list is compared, so an additional or missing report fails the test just like a
    // wrong percentage.
    EXPECT_EQ(ScriptedProgress::percents, (std::vector<int>{55, 55, 100}));
}

TEST_F(PageImages, FailedPdfLeavesTheOldFileAsItWas)
{
    Make(2, false);
    const QString pdf = m_dir.filePath("keep.pdf");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    // A page of no size (a damaged document) cannot become a PDF page.
    m_d->Page(2)->m_paper.m_width = 0;
    // Only page 2 is spoiled, so page 1 is still good and the failure comes in the middle of the
    // document.
    m_d->Page(2)->m_paper.m_height = 0;
    EXPECT_FALSE(ExportPdf(Doc(), pdf, 300));
    QFile back(pdf);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the old file"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.pdf")});

    // A path of 126 characters or more is refused with its message; 125 is accepted.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder installed(&prompts);
    // The folder's length varies, so the name is filled up to fit: one character for the slash and
    // four for ".pdf" are taken off. A folder path of 20 characters leaves 101 times x.
    const QString longPath = m_dir.filePath(QString(126 - m_dir.path().size() - 1 - 4, u'x') + QStringLiteral(".pdf"));
    ASSERT_EQ(longPath.size(), 126);
    EXPECT_FALSE(ExportPdf(Doc(), longPath, 96));
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(longPath));
    // Cutting five characters removes the extension and one x; putting the extension back gives a
    // path exactly one shorter.
    const QString fits = longPath.left(longPath.size() - 5) + QStringLiteral(".pdf");
    ASSERT_EQ(fits.size(), 125);
    // Page 2 gets its size back first, as otherwise the export would fail for that reason and say
    // nothing about the length.
    m_d->Page(2)->m_paper.SetPaperSize(kA4Width, kA4Height);
    EXPECT_TRUE(ExportPdf(Doc(), fits, 96));
    // The count is still one, so the accepted path brought up no message.
    EXPECT_EQ(prompts.Shown().size(), 1u);
}

// Calls the converter library directly, without a document, to check what it promises to its
// callers.
TEST(Emf2Pdf, ConverterRefusesPagesOutOfOrderAndRemovesAnUnfinishedFile)
{
    QTemporaryDir dir;
    // The converter takes plain char pointers. The encoded names are kept in variables because the
    // pointers are valid only as long as these live.
    const QByteArray pdf = QFile::encodeName(dir.filePath("c.pdf"));
    const QByteArray bad = QFile::encodeName(dir.filePath("bad.emf"));
    QFile f(dir.filePath("bad.emf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a metafile");
    f.close();
    QLibrary converter(PdfConverterPath());
    ASSERT_TRUE(converter.load()) << converter.errorString().toStdString();
    const auto start = reinterpret_cast<Emf2PdfStartFn>(converter.resolve("ZEL_Emf2PDF_Start"));
    const auto page = reinterpret_cast<Emf2PdfPageFn>(converter.resolve("ZEL_Emf2PDF"));
    const auto close = reinterpret_cast<Emf2PdfCloseFn>(converter.resolve("ZEL_Emf2PDF_Close"));
    // A function missing from the library resolves to null and must be caught before the calls
    // below.
    ASSERT_TRUE(start && page && close);
    // The caller provides the converter's memory between calls: it starts zeroed and the same
    // buffer goes to start, every page and close.
    uint8_t state[kEmf2PdfStateSize] = {};
    ASSERT_EQ(start(pdf.constData(), state), 1);
    EXPECT_EQ(page(bad.constData(), pdf.constData(), state, 1), 0); // out of order
    // Pages count from 0, so this is the right number at last, and the refusal is due to the
    // contents of the file.
    EXPECT_EQ(page(bad.constData(), pdf.constData(), state, 0), 0);
    // No page went in, so closing reports failure and removes the file begun by start.
    EXPECT_EQ(close(pdf.constData(), state), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("c.pdf")));
    // Comes after the last call, since the resolved pointers are invalid once the library is
    // unloaded.
    converter.unload();
}

} // namespace
