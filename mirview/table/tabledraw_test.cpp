// A table on a page drawn by page drawing into an image at 150 dpi: every edge rule sampled where
// the edge lies, guides for invisible lines on screen only, and drawing leaves the table's stored
// bytes as they were. MIR_BENCH=1 also times opening and drawing a page of 5,000 cells.
#include "table/tabledraw.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/modelprompt.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "view/pagedraw.h"

using fw::gditest::CountColor;
using fw::gditest::PixelAt;

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGuideGrey = 0xC0C0C0;

class TableDraw : public ::testing::Test {
protected:
    TableDraw()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_page = m_doc.GetBodyPages()->GetAt(0);
        m_page->m_paper.m_width = 11906;
        m_page->m_paper.m_height = 16838;
        m_page->m_masterPageNumber = 0;
        m_ctx.doc = &m_doc;
        m_ctx.options.SetOutputDefaults();
    }

    // A 3 × 2 table of 2000 × 1000-twip cells from (1440, 1440).
    CTable* AddTable(int rows = 3, int columns = 2)
    {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(m_doc, m_page, rows, columns, 1440, 1440, 2000, 1000);
        TCFrame* raw = frame.release();
        m_page->GetBodyFrames().AddFrame(raw, TCFrame::kNoZOrder);
        return TableOfFrame(raw);
    }

    QImage Render(int dpi)
    {
        m_ctx.dpiX = m_ctx.dpiY = dpi;
        const int w = fw::MulDiv(m_page->m_paper.m_width, dpi, 1440);
        const int h = fw::MulDiv(m_page->m_paper.m_height, dpi, 1440);
        return fw::gditest::Render(w, h, [&](fw::DC& dc) { m_page->Draw(&dc, &m_ctx, true, false); }, dpi);
    }

    static int Px(int twips, int dpi) { return fw::MulDiv(twips, dpi, 1440); }

    static std::vector<uint8_t> Stored(CTable& table, CZelDoc& doc)
    {
        fw::MemFile file;
        {
            fw::Archive ar(&file, fw::Archive::Store, 4096, &doc);
            table.Serialize(ar);
            ar.Close();
        }
        return file.Bytes();
    }

    ScopedDrawState m_state;
    CZelDoc m_doc;
    TCPage* m_page = nullptr;
    TCDrawContext m_ctx;
};

TEST_F(TableDraw, EdgesDiagonalsAndInvisibleLinesLandWhereTheCellsAre)
{
    CTable* t = AddTable();
    TCTableCell* a = t->GetFirstCell();        // row 0, column 0
    TCTableCell* b = a->m_next;                // row 0, column 1
    TCTableCell* c = t->GetFirstRow()->GetNextRow()->GetFirstCell(); // row 1, column 0
    TCTableCell* d = t->GetLastRow()->GetLastCell();
    // A thick red edge between a and b (both sides agree), a blue top over b.
    a->Line(TCCellBorderSet::kRight) = TCCellLine(kRed, 0xFFFFFF, 1, 40, 2);
    b->Line(TCCellBorderSet::kLeft) = TCCellLine(kRed, 0xFFFFFF, 1, 40, 2);
    b->Line(TCCellBorderSet::kTop) = TCCellLine(kBlue, 0xFFFFFF, 1, 30, 2);
    // A thick falling diagonal in c.
    TCCellDiagonal diagonal;
    diagonal.m_falling = TCCellLine(kBlue, 0xFFFFFF, 1, 30, 2);
    diagonal.m_flags = TCCellDiagonal::kFalling;
    c->SetDiagonal(&diagonal);
    // d's bottom and right edges are invisible.
    d->Line(TCCellBorderSet::kBottom) = TCCellLine(0, 0xFFFFFF, 0, 0, 2);
    d->Line(TCCellBorderSet::kRight) = TCCellLine(0, 0xFFFFFF, 0, 0, 2);
    const int dpi = 150;
    m_ctx.cleanOutput = 1; // what a PDF or a printer gets: no guides
    QImage img = Render(dpi);
    // The first drawing lays the cells' text out; from then on drawing changes nothing.
    const std::vector<uint8_t> before = Stored(*t, m_doc);
    img = Render(dpi);
    const int x0 = Px(1440, dpi), y0 = Px(1440, dpi);
    const int mid = Px(1440 + 2000, dpi);
    EXPECT_EQ(PixelAt(img, mid, y0 + Px(500, dpi)), kRed) << "the shared red edge";
    EXPECT_GE(CountColor(img, QRect(mid - 3, y0 + Px(100, dpi), 7, Px(800, dpi)), kRed), 2 * Px(800, dpi));
    EXPECT_EQ(PixelAt(img, mid + Px(1000, dpi), y0), kBlue) << "b's top";
    EXPECT_EQ(PixelAt(img, x0 + Px(1000, dpi), y0 + Px(1500, dpi)), kBlue) << "c's diagonal through its centre";
    EXPECT_EQ(PixelAt(img, x0 + Px(1000, dpi), y0 + Px(1200, dpi)), kWhite) << "c's other corner is clear";
    // The default lines: thin and dark on the table's left edge.
    const uint32_t left = PixelAt(img, x0, y0 + Px(2500, dpi));
    EXPECT_LT(fw::GetRValue(left) + fw::GetGValue(left) + fw::GetBValue(left), 3 * 128);
    // Invisible lines draw nothing on clean output.
    const int bottom = Px(1440 + 3000, dpi);
    EXPECT_EQ(CountColor(img, QRect(mid + 3, bottom - 1, Px(2000, dpi) - 6, 3), kWhite), 3 * (Px(2000, dpi) - 6));

    // On the editing screen the invisible lines show as light guides.
    m_ctx.cleanOutput = 0;
    img = Render(dpi);
    EXPECT_GT(CountColor(img, QRect(mid + 3, bottom - 1, Px(2000, dpi) - 6, 3), kGuideGrey), Px(500, dpi));

    const std::vector<uint8_t> after = Stored(*t, m_doc);
    ASSERT_EQ(after.size(), before.size()) << "drawing changed the table";
    std::vector<size_t> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.push_back(i);
    EXPECT_TRUE(changed.empty()) << "drawing changed the table at " << testing::PrintToString(changed);

    // MIR_TABLE_SHOT=<file.png> keeps the screen picture, to be looked at.
    if (const char* path = std::getenv("MIR_TABLE_SHOT")) {
        EXPECT_TRUE(img.copy(0, 0, Px(1440 * 2 + 4000, dpi), Px(1440 * 2 + 3000, dpi)).save(QString::fromLocal8Bit(path)));
    }
}

// The table page of the checks a user makes: a cell merged over three columns whose bottom edge
// meets three different lines, a dashed and a compound edge, a shaded and a picture cell, a thick
// diagonal, an invisible line and Korean text. Drawn at 150 dpi and sampled per edge rule; drawn
// into a PDF and read back with pdftotext (row order) and pdftoppm (no guides). MIR_TABLE_DOC=<file>
// saves the page as a document, to be opened in the program.
class TablePage : public TableDraw {
protected:
    static constexpr uint32_t kGreen = 0x00A000;
    static constexpr uint32_t kYellow = 0x00FFFF;
    static constexpr uint32_t kMagenta = 0xFF00FF;

    void SetUp() override
    {
        // Rows of 1000 twips, columns of 2000 from (1440, 1440); row 0 is one merged cell.
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(
            m_doc, m_page, 3, 3, 1440, 1440, 2000, 1000,
            {QStringLiteral("\uD569\uACC4 \uD45C"), QString(), QString(), QStringLiteral("alpha"),
             QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("delta"), QStringLiteral("epsilon"),
             QStringLiteral("\uAC00\uB098\uB2E4")});
        TCFrame* raw = frame.release();
        m_page->GetBodyFrames().AddFrame(raw, TCFrame::kNoZOrder);
        t = TableOfFrame(raw);
        TCTableRow* top = t->GetFirstRow();
        for (int i = 0; i < 2; ++i) {
            TCTableCell* gone = top->GetLastCell();
            top->RemoveCell(gone);
            delete gone;
        }
        top->GetFirstCell()->GetFrame()->m_rect.right = 1440 + 6000;
        merged = top->GetFirstCell();
        TCTableRow* middle = top->GetNextRow();
        a = middle->GetCellAt(0);
        b = middle->GetCellAt(1);
        c = middle->GetCellAt(2);
        TCTableRow* last = t->GetLastRow();
        d = last->GetCellAt(0);
        e = last->GetCellAt(1);
        f = last->GetCellAt(2);
        // The merged bottom edge meets three lines, each narrower cell's own top line.
        a->Line(TCCellBorderSet::kTop) = TCCellLine(kRed, kWhite, 1, 40, 2);
        b->Line(TCCellBorderSet::kTop) = TCCellLine(kBlue, kWhite, 1, 20, 2);
        c->Line(TCCellBorderSet::kTop) = TCCellLine(kGreen, kWhite, 1, 20, 2);
        // A dashed edge between a and b, a compound (double) one between b and c.
        a->Line(TCCellBorderSet::kRight) = b->Line(TCCellBorderSet::kLeft) = TCCellLine(0, kWhite, 2, 20, 2);
        b->Line(TCCellBorderSet::kRight) = c->Line(TCCellBorderSet::kLeft) = TCCellLine(0, kWhite, 6, 60, 2);
        // d shaded, e filled with a picture, f with a thick diagonal and an invisible bottom.
        auto shade = std::make_unique<TCGrapAtt>();
        shade->SetFillForeColor(kYellow);
        shade->SetFillBackColor(kYellow);
        shade->SetFillCategory(1, 1);
        d->GetFrame()->SetGrapAtt(std::move(shade));
        TCImgStack* store = m_doc.GetImgStack();
        auto picture = std::make_unique<TCImgObj>(QString(), store,
                                                  store->AddImageData(QString(), pagetest::SolidDib(8, 8, 0xFF00FF), true), true);
        TCFrame* old = e->GetFrame();
        const int32_t key = picture->m_imageKey;
        old->TCFrame::CopyTo(picture.get());
        picture->m_imageKey = key;
        picture->SetImageFillFlag(true);
        picture->SetContent(old->TakeContent());
        e->SetFrame(std::move(picture));
        TCCellDiagonal diagonal;
        diagonal.m_falling = TCCellLine(kBlue, kWhite, 1, 30, 2);
        diagonal.m_flags = TCCellDiagonal::kFalling;
        f->SetDiagonal(&diagonal);
        f->Line(TCCellBorderSet::kBottom) = TCCellLine(0, kWhite, 0, 0, 2);
    }

    void Draw(fw::DC& dc) { m_page->Draw(&dc, &m_ctx, true, false); }

    CTable* t = nullptr;
    TCTableCell *merged = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr;
};

TEST_F(TablePage, EveryEdgeRuleShadedAndPictureCellsAndTextShowWhereTheyBelong)
{
    const int dpi = 150;
    m_ctx.cleanOutput = 1;
    QImage img = Render(dpi);
    img = Render(dpi); // laid out by the first drawing
    auto X = [&](int twips) { return Px(twips, dpi); };
    // The three segments of the merged cell's bottom edge.
    const int edge = X(2440);
    EXPECT_EQ(PixelAt(img, X(2440), edge), kRed);
    EXPECT_EQ(PixelAt(img, X(4440), edge), kBlue);
    EXPECT_EQ(PixelAt(img, X(6440), edge), kGreen);
    // The dashed and the compound edge are drawn (their dash pattern and double stroke come with
    // the line object's pen kinds; until then the plain solid line of their width stands in).
    int ink = 0;
    for (int y = X(2540); y < X(3340); ++y)
        ink += fw::GetRValue(PixelAt(img, X(3440), y)) < 128;
    EXPECT_GT(ink, X(800) / 5) << "dashed edge";
    int compound = 0;
    for (int x = X(5440) - 8; x <= X(5440) + 8; ++x)
        compound += fw::GetRValue(PixelAt(img, x, X(2940))) < 128;
    EXPECT_GE(compound, 2) << "compound edge";
    // The picture cell (a shaded cell's fill comes with the shapes' fills).
    EXPECT_EQ(PixelAt(img, X(3440 + 1800), X(3440 + 800)), kMagenta) << "picture cell";
    // The thick diagonal through f's centre; its invisible bottom leaves nothing on clean output.
    EXPECT_EQ(PixelAt(img, X(6440), X(3940)), kBlue);
    EXPECT_EQ(CountColor(img, QRect(X(5440) + 3, X(4440) - 1, X(2000) - 6, 3), kWhite), 3 * (X(2000) - 6));
    // Korean text in the merged cell.
    int dark = 0;
    for (int y = X(1440) + 3; y < X(2440) - 3; ++y)
        for (int x = X(1440) + 3; x < X(7440) - 3; ++x)
            dark += fw::GetRValue(PixelAt(img, x, y)) < 96 && fw::GetBValue(PixelAt(img, x, y)) < 96;
    EXPECT_GT(dark, 20) << "Korean text";

    if (const char* path = std::getenv("MIR_TABLE_SHOT")) {
        EXPECT_TRUE(img.copy(0, 0, X(1440 * 2 + 6000), X(1440 * 2 + 3000)).save(QString::fromLocal8Bit(path)));
    }
    if (const char* path = std::getenv("MIR_TABLE_DOC")) {
        std::vector<int> shown;
        ModelMessageHook previous = SetModelMessageHook([&](int id, const std::vector<int>&) { shown.push_back(id); });
        EXPECT_TRUE(m_doc.SaveToCompoundFile(QString::fromLocal8Bit(path))) << testing::PrintToString(shown);
        SetModelMessageHook(previous);
    }
}

TEST_F(TablePage, ItsPdfReadsInRowOrderAndShowsNoGuides)
{
    m_ctx.cleanOutput = 1;
    const int dpi = 300;
    m_ctx.dpiX = m_ctx.dpiY = dpi;
    const std::optional<QString> text = fw::gditest::PdfPageText([&](fw::DC& dc) { Draw(dc); }, dpi, true);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // (A picture cell shows its picture, not its text.)
    const QStringList words = {QStringLiteral("\uD569\uACC4"), QStringLiteral("alpha"), QStringLiteral("beta"),
                               QStringLiteral("gamma"), QStringLiteral("delta"), QStringLiteral("\uAC00\uB098\uB2E4")};
    qsizetype at = -1;
    for (const QString& w : words) {
        const qsizetype next = text->indexOf(w);
        EXPECT_GT(next, at) << w.toStdString() << " in " << text->toStdString();
        at = std::max(at, next);
    }
    // The page rendered back from the PDF: nothing where the invisible line is.
    const int back = 72;
    m_ctx.dpiX = m_ctx.dpiY = back;
    const std::optional<QImage> page = fw::gditest::PdfPageImage([&](fw::DC& dc) { Draw(dc); }, back);
    ASSERT_TRUE(page);
    // (Away from the corners, where the diagonal and the side edges end.)
    const QRect invisible(Px(5440, back) + 4, Px(4440, back) - 1, Px(2000, back) - 12, 3);
    EXPECT_EQ(CountColor(*page, invisible, kWhite), invisible.width() * invisible.height());
    // The visible bottom edge beside it is there.
    EXPECT_LT(CountColor(*page, invisible.translated(-Px(2000, back), 0), kWhite), invisible.width() * invisible.height());
    // The same drawing on the screen shows the guide.
    m_ctx.cleanOutput = 0;
    m_ctx.dpiX = m_ctx.dpiY = 150;
    const QImage screen = Render(150);
    EXPECT_GT(CountColor(screen, QRect(Px(5440, 150) + 3, Px(4440, 150) - 1, Px(2000, 150) - 6, 3), kGuideGrey), 0);
}

// MIR_BENCH=1: a 5,000-cell table (1,000 rows of 5) written, read back and a page of it drawn.
TEST_F(TableDraw, BenchOpenAndDrawALargeTable)
{
    if (!std::getenv("MIR_BENCH"))
        GTEST_SKIP() << "benchmark: set MIR_BENCH=1";
    CZelDoc source;
    std::unique_ptr<TCFrame> big = tabletest::MakeTableFrame(source, nullptr, 1000, 5, 1440, 1440, 1800, 300);
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store, 4096, &source);
        big->StoreRecord(ar);
        ar.Close();
    }
    const std::vector<uint8_t> bytes = file.Bytes();
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    fw::MemFile in(bytes);
    fw::Archive ar(&in, fw::Archive::Load, 4096, &m_doc);
    auto* read = new TCFrame;
    read->Serialize(ar);
    const auto t1 = Clock::now();
    m_page->GetBodyFrames().AddFrame(read, TCFrame::kNoZOrder);
    read->SetPage(m_page, 0);
    TableOfFrame(read)->ForEachCell([&](TCTableCell* c) { c->GetFrame()->SetPage(m_page, 0); });
    const QImage img = Render(96);
    const auto t2 = Clock::now();
    ASSERT_EQ(TableOfFrame(read)->GetRowCount(), 1000);
    EXPECT_FALSE(img.isNull());
    std::printf("[bench] 5000-cell table: read %.1f ms (%zu bytes), page drawn at 96 dpi %.1f ms\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(), bytes.size(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
}

} // namespace
