#include "present/colorplay.h"

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "model/pagearray.h"
#include "present/pagepictures.h"
#include "present/presentpage.h"
#include "table/table_testing.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using fw::COLORREF;

constexpr COLORREF kText = fw::RGB(18, 52, 86);
constexpr COLORREF kRed = fw::RGB(255, 0, 0);
constexpr COLORREF kBlue = fw::RGB(0, 0, 255);
constexpr COLORREF kGrey = fw::RGB(128, 128, 128);

void Marker(fw::DC& dc, uint16_t kind, bool begin)
{
    dc.Escape(fw::MFCOMMENT, MakeMetaTagValueRecord(kind, begin ? 1 : 0));
}

// The translucent polygon record as the drawing objects write it: signature, a length one byte
// longer than the payload, kind 46, then polygon count, alpha, colour, point count, points and
// one count per polygon.
std::vector<uint8_t> PolygonFillRecord(const std::vector<QPoint>& pts, int alpha, COLORREF colour)
{
    fw::RecordBuffer r(8 + 14 + 8 * pts.size() + 4);
    r.U32(0, kMarkerSignature);
    const size_t payload = 14 + 8 * pts.size() + 4;
    r.U16(4, uint16_t(payload + 1));
    r.U16(6, 46);
    r.U32(8, 1);
    r.U32(12, uint32_t(alpha));
    r.U32(16, colour);
    r.U16(20, uint16_t(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        r.I32(22 + 8 * i, pts[i].x());
        r.I32(26 + 8 * i, pts[i].y());
    }
    r.U32(22 + 8 * pts.size(), uint32_t(pts.size()));
    return std::vector<uint8_t>(r.data(), r.data() + r.size());
}

// An item as the page drawing leaves it in a classic metafile: plain text, a table frame's pen
// and fill, text inside an embedded object's markers and a translucent fill.
// Corner marks (two black dots at opposite corners) make an outside player's picture, which spans
// what is drawn, span the whole window.
std::vector<uint8_t> ItemMetafile(COLORREF textColour = kText, bool cornerMarks = false)
{
    fw::gditest::EnsureGuiApp();
    fw::WmfRecorder wmf;
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    wmf.SetWindowOrg(0, 0);
    wmf.SetWindowExt(300, 120);
    if (cornerMarks) {
        wmf.SelectPen(fw::LogPen::Solid(fw::RGB(0, 0, 0), 1));
        wmf.SelectBrush(fw::LogBrush::Solid(fw::RGB(0, 0, 0)));
        wmf.Rectangle(0, 0, 3, 3);
        wmf.Rectangle(297, 117, 300, 120);
    }
    wmf.SetBkMode(fw::TRANSPARENT);
    wmf.SelectFont(fw::gditest::FontEntry(QStringLiteral("DejaVu Sans"), -40, fw::FW_BOLD));
    wmf.SetTextColor(textColour);
    wmf.ExtTextOut(5, 0, 0, nullptr, QStringLiteral("███"));
    // The table: a red pen and a red fill.
    Marker(wmf, 34, true);
    wmf.SelectPen(fw::LogPen::Solid(kRed, 3));
    wmf.SelectBrush(fw::LogBrush::Solid(kRed));
    wmf.Rectangle(150, 5, 200, 45);
    Marker(wmf, 34, false);
    // An embedded object's text keeps its colour.
    Marker(wmf, 33, true);
    wmf.SetTextColor(textColour);
    wmf.ExtTextOut(5, 60, 0, nullptr, QStringLiteral("███"));
    Marker(wmf, 33, false);
    wmf.Escape(fw::MFCOMMENT, PolygonFillRecord({{220, 60}, {290, 60}, {290, 110}, {220, 110}}, 128, kBlue));
    return wmf.Finish();
}

struct Played {
    QImage img;
    int shadowOffset = 0;
};

Played Play(const std::vector<uint8_t>& wmf, MetafileColorContext& ctx, COLORREF background = kGrey)
{
    fw::ImageDC dc(300, 120, background);
    dc.SetMapMode(fw::MM_ANISOTROPIC);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(300, 120);
    ctx.workDC = &dc;
    ctx.markers = std::make_unique<MarkerKindStack>();
    EXPECT_TRUE(PlayColorMappedMetafile(wmf, ctx));
    EXPECT_EQ(ctx.markers->Size(), 0u);
    return {dc.TargetImage()->copy(), ctx.shadowOffset};
}

int Count(const QImage& img, const QRect& area, COLORREF c) { return fw::gditest::CountColor(img, area, c); }
const QRect kPlainText(0, 0, 140, 55);
const QRect kTable(145, 0, 60, 50);
const QRect kMarkedText(0, 56, 140, 60);

TEST(ColorMappedPlayback, InvertAllTurnsTextColoursButNotMarkedText)
{
    MetafileColorContext ctx;
    ctx.invertAll = 1;
    const Played p = Play(ItemMetafile(), ctx);
    EXPECT_GT(Count(p.img, kPlainText, fw::RGB(237, 203, 169)), 200);
    EXPECT_EQ(Count(p.img, kPlainText, kText), 0);
    EXPECT_GT(Count(p.img, kMarkedText, kText), 200);
    EXPECT_EQ(Count(p.img, kMarkedText, fw::RGB(237, 203, 169)), 0);
    // Table pens stay without the table-colour flag.
    EXPECT_GT(Count(p.img, kTable, kRed), 200);
}

TEST(ColorMappedPlayback, InvertBlackTurnsOnlyBlackWhite)
{
    for (auto [colour, expected] : {std::pair{COLORREF(0), COLORREF(0xFFFFFF)}, {kRed, kRed}}) {
        MetafileColorContext ctx;
        ctx.invertBlack = 1;
        const Played p = Play(ItemMetafile(colour), ctx);
        EXPECT_GT(Count(p.img, kPlainText, expected), 200) << colour;
        if (colour != expected) {
            EXPECT_EQ(Count(p.img, kPlainText, colour), 0);
        }
    }
}

TEST(ColorMappedPlayback, TablePensAndPairsMapOnlyWithTheTableFlag)
{
    for (int tableColours : {0, 1}) {
        MetafileColorContext ctx;
        ctx.tableColours = tableColours;
        ctx.pairs = {{kRed, kBlue}, {kText, kRed}};
        const Played p = Play(ItemMetafile(), ctx);
        // Text follows the pairs always.
        EXPECT_GT(Count(p.img, kPlainText, kRed), 200);
        EXPECT_GT(Count(p.img, kTable, tableColours ? kBlue : kRed), 200) << tableColours;
        EXPECT_EQ(Count(p.img, kTable, tableColours ? kRed : kBlue), 0) << tableColours;
    }
}

TEST(ColorMappedPlayback, ShadowsFollowTheFontHeightButSkipMarkedText)
{
    MetafileColorContext ctx;
    ctx.shadow = 1;
    const Played p = Play(ItemMetafile(), ctx);
    fw::ImageDC probe(10, 10);
    probe.SelectFont(fw::gditest::FontEntry(QStringLiteral("DejaVu Sans"), -40, fw::FW_BOLD));
    fw::TextMetric tm;
    probe.GetTextMetrics(&tm);
    EXPECT_EQ(p.shadowOffset, std::max(1, tm.height / 50));
    // Black shadow pixels under the plain text, none under the marked one.
    EXPECT_GT(Count(p.img, kPlainText, 0), 10);
    EXPECT_EQ(Count(p.img, kMarkedText, 0), 0);
    int textRight = 0, shadowRight = 0;
    for (int x = 0; x < 140; ++x)
        for (int y = 0; y < 55; ++y) {
            const COLORREF c = fw::gditest::PixelAt(p.img, x, y);
            if (c == kText)
                textRight = x;
            if (c == 0)
                shadowRight = x;
        }
    // Anti-aliased edges: the shadow's last solid column lies at most one offset further.
    EXPECT_GE(shadowRight, textRight);
    EXPECT_LE(shadowRight - textRight, p.shadowOffset);
}

TEST(ColorMappedPlayback, TranslucentFillsAreBlendedAndDamagedOnesIgnored)
{
    MetafileColorContext ctx;
    const Played p = Play(ItemMetafile(), ctx, 0xFFFFFF);
    // Half of blue over white.
    const COLORREF c = fw::gditest::PixelAt(p.img, 255, 85);
    EXPECT_NEAR(fw::GetRValue(c), 127, 2);
    EXPECT_NEAR(fw::GetBValue(c), 255, 1);
    // A polygon record claiming more points than it carries draws nothing.
    fw::WmfRecorder wmf;
    std::vector<uint8_t> bad = PolygonFillRecord({{0, 0}, {50, 0}, {50, 50}}, 255, kBlue);
    bad[20 + 0] = 200; // point count
    wmf.Escape(fw::MFCOMMENT, bad);
    MetafileColorContext ctx2;
    const Played q = Play(wmf.Finish(), ctx2, 0xFFFFFF);
    EXPECT_EQ(Count(q.img, q.img.rect(), kBlue), 0);
}

TEST(ColorMappedPlayback, MarkerStackPopsOnlyItsOwnKind)
{
    MarkerKindStack s;
    EXPECT_EQ(s.Top(), 0);
    s.Push(34);
    s.Push(33);
    s.PopIf(34); // not the innermost: stays
    EXPECT_EQ(s.Top(), 33);
    s.PopIf(33);
    EXPECT_EQ(s.Top(), 34);
}

TEST(ColorMappedPlayback, TextRecordsDecodeTheirMarks)
{
    fw::gditest::EnsureGuiApp();
    fw::ImageDC dc(10, 10);
    auto record = [](std::vector<uint16_t> units) {
        fw::RecordBuffer r(8 + 2 * units.size() + 4);
        r.U32(0, uint32_t(r.size() / 2));
        r.U16(4, kMetaTextOut);
        r.U16(6, uint16_t(2 * units.size()));
        for (size_t i = 0; i < units.size(); ++i)
            r.U16(8 + 2 * i, units[i]);
        return std::vector<uint8_t>(r.data(), r.data() + r.size());
    };
    EXPECT_EQ(TextRecordString(dc, record({0xFFFE, 0x41})), QStringLiteral("A"));
    EXPECT_EQ(TextRecordString(dc, record({0xFFFE, 0xD55C, 0xAE00})), QStringLiteral("한글"));
    EXPECT_EQ(TextRecordString(dc, record({0xFFFF, 0x4142, 0x4243})), QStringLiteral("BC"));
    EXPECT_EQ(TextRecordString(dc, record({0x4241})), QStringLiteral("AB"));
}

} // namespace

namespace {

// libwmf's player inks the item metafile where our plain playback does: the text blocks, the
// table; the markers and the translucent fill are comments to both.
TEST(ColorMappedPlayback, AnOutsidePlayerInksTheItemWhereOurPlaybackDoes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wmf2gd")).isEmpty())
        GTEST_SKIP() << "libwmf-bin is not installed";
    const std::vector<uint8_t> wmf = ItemMetafile(fw::RGB(0, 0, 0), true);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("item.wmf")), out = dir.filePath(QStringLiteral("item.png"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(wmf.data()), qint64(wmf.size()));
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("wmf2gd"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("--maxwidth=600"),
                                          QStringLiteral("--maxheight=240"), QStringLiteral("-o"), out, in});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QImage theirs(out);
    ASSERT_FALSE(theirs.isNull()) << tool.readAllStandardError().toStdString();

    const QImage ours = fw::gditest::Render(300, 120, [&](fw::DC& dc) { fw::PlayWmf(dc, wmf, QRect(0, 0, 300, 120)); });
    const QImage outside = theirs.convertToFormat(QImage::Format_RGB32);
    // Dark ink over an area of the window, in either picture scaled to the window.
    auto dark = [](const QImage& img, const QRect& window) {
        const QRect area(window.left() * img.width() / 300, window.top() * img.height() / 120,
                         window.width() * img.width() / 300, window.height() * img.height() / 120);
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(img.pixel(x, y)) < 100 && qRed(img.pixel(x, y)) < 100;
        return double(n) / (area.width() * area.height());
    };
    auto at = [](const QImage& img, int x, int y) { return img.pixel(x * img.width() / 300, y * img.height() / 120) & 0xFFFFFF; };
    for (const QImage* img : {&ours, &outside}) {
        SCOPED_TRACE(img == &ours ? "ours" : "libwmf");
        EXPECT_GT(dark(*img, QRect(5, 0, 130, 50)), 0.1) << "the plain text";
        EXPECT_GT(dark(*img, QRect(5, 60, 130, 50)), 0.1) << "the marked text";
        EXPECT_EQ(at(*img, 175, 25), 0xFF0000u) << "the table";
        EXPECT_EQ(at(*img, 250, 30), 0xFFFFFFu) << "nothing drawn";
        EXPECT_EQ(at(*img, 255, 85), 0xFFFFFFu) << "the translucent fill is a comment to plain players";
        EXPECT_EQ(dark(*img, QRect(210, 0, 80, 50)), 0.0);
    }
}

} // namespace

namespace {

// A table drawn by our page drawing into its item metafile: its lines keep their colour unless
// the show asks for table colours, while its text always follows the pairs.
TEST(ColorMappedPlayback, ARealTablesLinesMapOnlyWithTheTableFlag)
{
    InstallDocumentServices();
    CZelDoc doc;
    doc.GetBodyPages()->DeleteAllPages();
    TCPageArray* pages = doc.GetBodyPages();
    pages->InsertPage(0, std::make_unique<TCPage>(pages));
    TCPage* page = pages->GetAt(0);
    page->m_showSettings = std::make_unique<CPresentPage>();
    std::unique_ptr<TCFrame> owned = tabletest::MakeTableFrame(doc, page, 2, 2, 1440, 1440, 2880, 1440);
    TCFrame* table = owned.release();
    page->GetBodyFrames().AddFrame(table, TCFrame::kNoZOrder);
    table->SetPresentation(std::make_unique<CPresentFrame>());
    ASSERT_EQ(OnPresentationViewerRequest(doc, nullptr, 1, 1), 1);
    const auto* item = dynamic_cast<CPresentFrame*>(table->GetPresentation());
    ASSERT_TRUE(item && !item->m_metafile.empty());

    const COLORREF kBlack = fw::RGB(0, 0, 0), kGreen = fw::RGB(0, 160, 0);
    for (int tableColours : {0, 1}) {
        SCOPED_TRACE(tableColours);
        MetafileColorContext ctx;
        ctx.tableColours = tableColours;
        ctx.pairs = {{kBlack, kGreen}};
        const Played p = Play(item->m_metafile, ctx, fw::RGB(255, 255, 255));
        // The outer lines run along the picture's edges; the cells' texts stand inside.
        const QRect topEdge(0, 0, 300, 3), leftEdge(0, 0, 3, 120);
        const int lineGreen = Count(p.img, topEdge, kGreen) + Count(p.img, leftEdge, kGreen);
        const int lineBlack = Count(p.img, topEdge, kBlack) + Count(p.img, leftEdge, kBlack);
        EXPECT_GT(tableColours ? lineGreen : lineBlack, 100);
        EXPECT_EQ(tableColours ? lineBlack : lineGreen, 0);
    }
}

} // namespace
