// Floating frames placed on the page or its margins turned into frames placed from their
// paragraph and back: the offsets worked out by hand on a small document, and, in a view of the
// installed program, a box and a table with its cells that keep their place beside their text
// through the switch to web layout, typing above them and the switch back, and the basis given
// back to the byte on a page whose header reaches below the top margin.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/htmlopen.h"
#include "docfile/zeldoc.h"
#include "editing/notes.h"
#include "editing/headerfooter.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/navigation_testdoc.h"
#include "layout/reanchorplace.h"
#include "layout/reflow.h"
#include "model/framegeom.h"
#include "table/table.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "undo/undo_testdoc.h"
#include "view/zelview.h"

namespace {

struct ScopedGeomServices {
    explicit ScopedGeomServices(TCFrameGeomServices s) : saved(FrameGeomServices()) { FrameGeomServices() = std::move(s); }
    ~ScopedGeomServices() { FrameGeomServices() = saved; }
    TCFrameGeomServices saved;
};

// Page 1: margins 1134 and 1417, a column holding two paragraphs of two lines each (y is a
// line's bottom in its frame). Page 2: a column of vertical text with one line. Page 3: a column
// without text.
struct ReanchorDoc {
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* column = t.AddFrame(page, TCFrame::kBodyText);
    TCLine* l1 = Line(column, "abc", true, false, 300, 240, 60);
    TCLine* l2 = Line(column, "def\n", false, true, 600, 240, 60);
    TCLine* l3 = Line(column, "ghi", true, false, 900, 250, 50);
    TCLine* l4 = Line(column, "jkl\n", false, true, 1200, 250, 50);
    TCPage* page2 = t.AddPage();
    TCFrame* vertical = t.AddFrame(page2, TCFrame::kBodyText);
    TCLine* v1 = Line(vertical, "xy\n", true, true, 500, 300, 100);
    TCPage* page3 = t.AddPage();
    TCFrame* empty = t.AddFrame(page3, TCFrame::kBodyText);

    ReanchorDoc()
    {
        for (TCPage* p : {page, page2, page3}) {
            p->m_layout.m_left = 1134;
            p->m_layout.m_top = 1417;
        }
        column->m_rect = {1134, 1417, 10772, 15000};
        vertical->m_rect = {1000, 1000, 9000, 14000};
        vertical->m_textDirection = 1;
        empty->m_rect = column->m_rect;
    }
    static TCLine* Line(TCFrame* f, const char* text, bool first, bool last, int32_t y, int32_t ascent, int32_t descent)
    {
        TCLine* l = TestDoc::AddLine(f, QString::fromUtf8(text), first, last);
        l->SetY(y);
        l->SetAscent(ascent);
        l->SetDescent(descent);
        return l;
    }
    TCFrame* Box(TCPage* on, uint8_t basis, const TRect& r, uint32_t flags = 0)
    {
        TCFrame* f = t.AddFrame(on, TCFrame::kTextBox, t.doc.GetBodyAnchoredFrames());
        f->m_basis = basis;
        f->m_rect = r;
        f->m_flags |= flags;
        f->m_offsetX = 11;
        f->m_offsetY = 22;
        return f;
    }
};

struct Placed {
    uint8_t basis;
    int32_t x, y;
    uint32_t bits;
    bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p)
{
    return os << "basis " << int(p.basis) << " offsets (" << p.x << ", " << p.y << ") bits 0x" << std::hex << p.bits
              << std::dec;
}
Placed PlacedOf(const TCFrame* f)
{
    return {f->m_basis, f->m_offsetX, f->m_offsetY, f->m_flags & (kFrameReanchoredFromPage | kFrameReanchoredFromMargins)};
}

TEST(FloatingFrameReanchor, PageAndMarginFramesComeToStandFromTheirParagraphAndGoBack)
{
    for (bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted from an older version" : "a document of this version");
        ReanchorDoc d;
        if (converted)
            d.t.doc.m_flags2 |= CZelDoc::kConvertedOldLayout;
        // Anchored in the second paragraph's second line; the walk finds its node again.
        TCFrame* own = d.Box(d.page, 0, {3000, 2500, 4000, 3000});
        ASSERT_EQ(own->SetAnchor(d.l4, 1), 1);
        own->m_anchorLine = nullptr;
        // Without an anchor: the page's first line takes it.
        TCFrame* margins = d.Box(d.page, 1, {5000, 1500, 6000, 2000});
        // Above its paragraph: a frame text wraps round stands at its paragraph's top instead.
        TCFrame* wrapped = d.Box(d.page, 0, {2000, 1500, 2500, 1800}, 0x10);
        wrapped->SetAnchor(d.l3, 0);
        TCFrame* unwrapped = d.Box(d.page, 0, {2000, 1500, 2500, 1800});
        unwrapped->SetAnchor(d.l3, 0);
        // ... except in the document's first paragraph.
        TCFrame* wrappedFirst = d.Box(d.page, 0, {2000, 1000, 2500, 1300}, 0x10);
        wrappedFirst->SetAnchor(d.l2, 0);
        // Placed from a paragraph without an anchor: anchored at the line under its corner.
        TCFrame* loose = d.Box(d.page, 2, {7000, 1900, 8000, 2400});
        // Beside vertical text, and on a page without text.
        TCFrame* upright = d.Box(d.page2, 0, {6000, 3000, 7000, 4000});
        TCFrame* alone = d.Box(d.page3, 0, {3000, 3000, 4000, 4000});
        // Frames in the text like a character are not floating.
        TCFrame* inText = d.Box(d.page, 0, {3000, 5000, 4000, 6000}, 0x300);
        inText->SetAnchor(d.l1, 2);

        // Laid out since.
        for (TCLine* l : {d.l1, d.l2, d.l3, d.l4})
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) & ~0x01));
        TCFrameGeomServices s;
        s.textFrameAt = [&](TCPage* p, TCFrame*, TPoint, bool, int) { return p == d.page ? d.column : nullptr; };
        s.hitTestText = [&](TCFrame*, TPoint, int, int, TCLine*& line, int& index) {
            line = d.l2;
            index = 2;
            return true;
        };
        ScopedGeomServices scope(s);
        std::vector<std::pair<TCFrame*, TRect>> before;
        for (TCFrame* f : {own, margins, wrapped, unwrapped, wrappedFirst, loose, upright, alone, inText})
            before.emplace_back(f, f->m_rect);

        d.t.doc.ReanchorFloatingFrames();

        for (const auto& [f, r] : before)
            EXPECT_EQ(f->m_rect, r) << "frame " << f->m_id << " moved";
        // x from the column's left; y from the column's top less the paragraph head's top
        // (its y less its ascent and descent).
        EXPECT_EQ(PlacedOf(own), (Placed{2, 3000 - 1134, 2500 - 1417 - (900 - 300), kFrameReanchoredFromPage}));
        EXPECT_EQ(own->m_anchorLine, d.l4);
        EXPECT_EQ(own->m_anchorIndex, 1);
        EXPECT_EQ(PlacedOf(margins), (Placed{2, 5000 - 1134, 1500 - 1417, kFrameReanchoredFromMargins}));
        EXPECT_EQ(margins->m_anchorLine, d.l1);
        EXPECT_EQ(margins->m_anchorIndex, 0);
        EXPECT_EQ(PlacedOf(wrapped), (Placed{2, 2000 - 1134, 0, kFrameReanchoredFromPage}));
        EXPECT_EQ(PlacedOf(unwrapped), (Placed{2, 2000 - 1134, 1500 - 1417 - 600, kFrameReanchoredFromPage}));
        EXPECT_EQ(PlacedOf(wrappedFirst), (Placed{2, 2000 - 1134, 1000 - 1417, kFrameReanchoredFromPage}));
        EXPECT_EQ(wrappedFirst->m_anchorLine, d.l2) << "its own line, not its paragraph's head";
        // Anchored where the text is under its corner, offsets from the column's top.
        EXPECT_EQ(PlacedOf(loose), (Placed{2, 7000 - 1134, 1900 - 1417, 0}));
        EXPECT_EQ(loose->m_anchorLine, d.l2);
        EXPECT_EQ(loose->m_anchorIndex, 0);
        // Vertical text: x down from the column's top, y left from its right edge less the line's
        // place across (y 500, ascent and descent 400).
        EXPECT_EQ(PlacedOf(upright), (Placed{2, 3000 - 1000, 400 + 9000 - 7000 - 500, kFrameReanchoredFromPage}));
        EXPECT_EQ(upright->m_anchorLine, d.v1);
        EXPECT_EQ(PlacedOf(inText), (Placed{0, 11, 22, 0}));
        if (converted) {
            // The empty page gets its empty paragraph, and the frame on it an anchor there.
            ASSERT_NE(d.empty->GetFirstLine(), nullptr);
            EXPECT_EQ(alone->m_anchorLine, d.empty->GetFirstLine());
            EXPECT_EQ(alone->m_basis, 2);
            EXPECT_EQ(alone->m_offsetX, 3000 - 1134);
        } else {
            EXPECT_EQ(d.empty->GetFirstLine(), nullptr);
            EXPECT_EQ(PlacedOf(alone), (Placed{0, 11, 22, 0})) << "no line anywhere: left alone";
            EXPECT_EQ(alone->m_anchorLine, nullptr);
        }

        d.t.doc.RestoreFramePositionBasis();
        EXPECT_EQ(PlacedOf(own), (Placed{0, 3000, 2500, 0}));
        EXPECT_EQ(PlacedOf(margins), (Placed{1, 5000 - 1134, 1500 - 1417, 0}));
        EXPECT_EQ(PlacedOf(wrapped), (Placed{0, 2000, 1500, 0}));
        EXPECT_EQ(PlacedOf(upright), (Placed{0, 6000, 3000, 0}));
        EXPECT_EQ(PlacedOf(loose), (Placed{2, 7000 - 1134, 1900 - 1417, 0})) << "it was placed from its paragraph";
        for (const auto& [f, r] : before)
            EXPECT_EQ(f->m_rect, r);
    }
}

// A document of several pages in a view of the program, with a text box placed on page 1 and one
// placed on its margins, each anchored in a paragraph beside it.
class ReanchorInView : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        view = TC_IF::ViewFromDocId(id);
        ASSERT_TRUE(doc && op && view);
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("paragraph %1 of the text beside the boxes\n").arg(i);
        ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0, 0,
                                   nullptr),
                  1);
        Settle();
        ASSERT_GE(doc->GetBodyPages()->GetSize(), 2);
        pageBox = Box(0, 8);
        marginBox = Box(1, 14);
    }
    TCFrame* Box(uint8_t basis, int paragraph)
    {
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        TCLine* p = Paragraph(paragraph);
        const int32_t top = p->GetFrame()->m_rect.top + p->GetY() - p->GetHeight() + 40;
        TCFrame* box = CreateTextBoxFrame(doc, page, {6000, top, 9000, top + 900});
        EXPECT_NE(box, nullptr);
        if (!box)
            return nullptr;
        page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
        box->m_basis = basis;
        op->GetCaret()->SetPosition(p, 0, TCCaret::kText);
        box->InsertAnchorAtCaret(0);
        box->UpdateRelativeOffset();
        ReflowFrame(doc, box);
        Settle();
        return box;
    }
    // A page-placed floating table of three rows of two cells, each cell with its own text, whose
    // top stands a little below the head of the paragraph it is anchored in.
    TCFrame* Table(int paragraph)
    {
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        TCLine* p = Paragraph(paragraph);
        const int32_t top = p->GetFrame()->m_rect.top + p->GetY() - p->GetHeight() + 60;
        TCFrame* t = CreateTableFrame(doc, page, op->GetTableManager()->NextTableId(), {4000, top, 9000, top + 900}, 3, 2);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        page->GetAnchoredFrameList()->AddFrame(t, TCFrame::kNoZOrder);
        t->SetPage(page, 7);
        t->m_basis = 0;
        int k = 0;
        t->GetContent()->ForEachPartFrame([&](TCFrame& cell) {
            if (TCLine* line = cell.GetFirstLine()) {
                const uint16_t attr = line->GetCharCount() ? line->GetCharNode(0)->attr : 0;
                line->EnsureNodes()->InsertText(QStringLiteral("cell %1").arg(k++), attr, 0);
                ReflowFrame(doc, &cell);
            }
        });
        op->GetCaret()->SetPosition(p, 0, TCCaret::kText);
        t->InsertAnchorAtCaret(0);
        t->UpdateRelativeOffset();
        Settle();
        return t;
    }
    // Each cell's page and its place from the table's top-left corner.
    struct CellPlace {
        TCPage* page;
        TPoint at;
        bool operator==(const CellPlace&) const = default;
    };
    static std::vector<CellPlace> CellsOf(TCFrame* table)
    {
        std::vector<CellPlace> cells;
        table->GetContent()->ForEachPartFrame([&](TCFrame& cell) {
            cells.push_back({cell.GetPage(), {cell.m_rect.left - table->m_rect.left, cell.m_rect.top - table->m_rect.top}});
        });
        return cells;
    }
    static bool AllOn(const std::vector<CellPlace>& cells, TCPage* page)
    {
        return std::all_of(cells.begin(), cells.end(), [&](const CellPlace& c) { return c.page == page; });
    }
    static std::vector<TPoint> Corners(const std::vector<CellPlace>& cells)
    {
        std::vector<TPoint> at;
        for (const CellPlace& c : cells)
            at.push_back(c.at);
        return at;
    }
    void Settle()
    {
        for (int guard = 0; doc->m_pendingLayoutPage > 0 && guard < 100; ++guard)
            op->LayoutInBackground();
        QApplication::processEvents();
    }
    TCLine* Paragraph(int n) const
    {
        int seen = 0;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextChainLine(l))
            if (l->IsParagraphFirst() && seen++ == n)
                return l;
        return nullptr;
    }
    void Key(int qtKey, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(view, &release);
    }
    // Where a box stands beside the head of its anchor's paragraph: left from the text's left,
    // top from that line's top.
    static TPoint BesideItsParagraph(const TCFrame* box)
    {
        TCLine* head = box->m_anchorLine ? box->m_anchorLine->GetParagraphHeadInFrame() : nullptr;
        if (!head)
            return {-99999, -99999};
        const TRect& text = head->GetFrame()->m_rect;
        return {box->m_rect.left - text.left, box->m_rect.top - (text.top + head->GetY() - head->GetHeight())};
    }
    undotest::Streams Save() { return undotest::SaveStreams(*doc, m_dir.filePath(QStringLiteral("s.mrt"))); }

    automationtest::Host host;
    QTemporaryDir m_dir;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    CZelView* view = nullptr;
    TCFrame* pageBox = nullptr;
    TCFrame* marginBox = nullptr;
};

TEST_F(ReanchorInView, BoxesKeepTheirPlaceBesideTheirTextThroughWebLayoutAndTypingAbove)
{
    ASSERT_TRUE(pageBox && marginBox);
    ASSERT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    TCLine* pageAnchor = pageBox->m_anchorLine;
    ASSERT_EQ(pageAnchor, Paragraph(8));
    ASSERT_EQ(marginBox->m_anchorLine, Paragraph(14));
    const TPoint pageBeside = BesideItsParagraph(pageBox);
    const TPoint marginBeside = BesideItsParagraph(marginBox);
    ASSERT_EQ(pageBeside.y, 40);
    const TRect pageRect = pageBox->m_rect;

    ASSERT_TRUE(view->OnCommand(4742));
    Settle();
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    TCPage* web = doc->GetWebPages()->GetAt(0);
    for (TCFrame* box : {pageBox, marginBox}) {
        EXPECT_EQ(box->m_basis, 2);
        EXPECT_EQ(box->GetPage(), web);
        EXPECT_EQ(box->m_anchorLine->GetPage(), web);
    }
    EXPECT_EQ(pageBox->m_flags & 0x6000000, kFrameReanchoredFromPage);
    EXPECT_EQ(marginBox->m_flags & 0x6000000, kFrameReanchoredFromMargins);
    EXPECT_EQ(pageBox->m_anchorLine, pageAnchor);
    EXPECT_EQ(BesideItsParagraph(pageBox), pageBeside);
    EXPECT_EQ(BesideItsParagraph(marginBox), marginBeside);
    EXPECT_NE(pageBox->m_rect.top, pageRect.top) << "the web page has other margins";

    // Three new paragraphs typed at the start push the text and both boxes down.
    op->GetCaret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    const int32_t topBefore = pageBox->m_rect.top;
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Return, QStringLiteral("\r"));
    Key(Qt::Key_A, QStringLiteral("a"));
    Settle();
    ASSERT_EQ(pageBox->m_anchorLine, Paragraph(11));
    EXPECT_GT(pageBox->m_rect.top, topBefore + 3 * 200);
    EXPECT_EQ(BesideItsParagraph(pageBox), pageBeside);
    EXPECT_EQ(BesideItsParagraph(marginBox), marginBeside);

    // Back in page layout the boxes stand by their paragraphs on the body pages.
    ASSERT_TRUE(view->OnCommand(4742));
    Settle();
    ASSERT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    for (TCFrame* box : {pageBox, marginBox}) {
        SCOPED_TRACE(box == pageBox ? "page box" : "margin box");
        EXPECT_EQ(box->GetPage(), box->m_anchorLine->GetPage());
        EXPECT_EQ(box->GetPage()->GetOwner(), doc->GetBodyPages());
        EXPECT_EQ(box->m_basis, 2);
    }
    EXPECT_EQ(BesideItsParagraph(pageBox), pageBeside);
    EXPECT_EQ(BesideItsParagraph(marginBox), marginBeside);
    // Taking the three paragraphs away again gives the box its first place on its page.
    op->GetCaret()->SetPosition(Paragraph(3), 1, TCCaret::kText);
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Backspace, QStringLiteral("\b"));
    Settle();
    EXPECT_EQ(pageBox->m_anchorLine, pageAnchor);
    EXPECT_EQ(pageBox->m_anchorLine, Paragraph(8)) << automationtest::Host::BodyText(doc).left(200).toStdString();
    EXPECT_EQ(BesideItsParagraph(pageBox), pageBeside);
    EXPECT_EQ(pageBox->m_rect, pageRect);
    doc->RestoreFramePositionBasis();
    EXPECT_EQ(PlacedOf(pageBox), (Placed{0, pageRect.left, pageRect.top, 0}));
}

TEST_F(ReanchorInView, RestoringTheBasisSavesTheDocumentAsBefore)
{
    ASSERT_TRUE(pageBox && marginBox);
    const undotest::Streams before = Save();
    ASSERT_FALSE(before.empty());
    doc->ReanchorFloatingFrames();
    EXPECT_EQ(pageBox->m_basis, 2);
    EXPECT_NE(Save(), before);
    doc->RestoreFramePositionBasis();
    const undotest::Streams after = Save();
    EXPECT_TRUE(after == before) << undotest::Differences(before, after).toStdString();
}

TEST_F(ReanchorInView, AnHtmlFileReadIntoThePageLayoutTiesThePageBoxToItsParagraph)
{
    ASSERT_TRUE(pageBox);
    const QString path = m_dir.filePath(QStringLiteral("read.html"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>read first</p><p>read second</p></body></html>");
    f.close();
    const TPoint beside = BesideItsParagraph(pageBox);
    const int32_t topBefore = pageBox->m_rect.top;
    op->GetCaret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    ASSERT_EQ(OpenHtmlDocument(*doc, path, QString()), 1);
    Settle();
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    EXPECT_EQ(PlacedOf(pageBox).basis, 2);
    EXPECT_EQ(PlacedOf(pageBox).bits, kFrameReanchoredFromPage);
    EXPECT_EQ(pageBox->GetPage(), doc->GetWebPages()->GetAt(0));
    EXPECT_EQ(BesideItsParagraph(pageBox), beside);
    EXPECT_NE(pageBox->m_rect.top, topBefore);
}

TEST_F(ReanchorInView, ATableAndItsCellsKeepTheirPlaceBesideTheirTextThroughWebLayoutAndTypingAbove)
{
    TCFrame* table = Table(20);
    ASSERT_TRUE(table);
    TCPage* body = table->GetPage();
    ASSERT_EQ(table->m_anchorLine, Paragraph(20));
    ASSERT_EQ(table->m_basis, 0);
    const TPoint beside = BesideItsParagraph(table);
    ASSERT_EQ(beside.y, 60);
    const std::vector<CellPlace> cells = CellsOf(table);
    ASSERT_EQ(cells.size(), 6u);
    ASSERT_TRUE(AllOn(cells, body));
    const std::vector<TPoint> corners = Corners(cells);
    ASSERT_NE(corners.back(), (TPoint{0, 0}));

    ASSERT_TRUE(view->OnCommand(4742));
    Settle();
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    TCPage* web = doc->GetWebPages()->GetAt(0);
    EXPECT_EQ(PlacedOf(table).basis, 2);
    EXPECT_EQ(PlacedOf(table).bits, kFrameReanchoredFromPage);
    EXPECT_EQ(table->GetPage(), web);
    EXPECT_EQ(BesideItsParagraph(table), beside);
    EXPECT_TRUE(AllOn(CellsOf(table), web)) << "the cells go to the web page with their table";
    EXPECT_EQ(Corners(CellsOf(table)), corners);

    op->GetCaret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    const int32_t topBefore = table->m_rect.top;
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Return, QStringLiteral("\r"));
    Key(Qt::Key_A, QStringLiteral("a"));
    Settle();
    ASSERT_EQ(table->m_anchorLine, Paragraph(23));
    EXPECT_GT(table->m_rect.top, topBefore + 3 * 200);
    EXPECT_EQ(BesideItsParagraph(table), beside);
    EXPECT_TRUE(AllOn(CellsOf(table), web));
    EXPECT_EQ(Corners(CellsOf(table)), corners) << "the cells moved down with their table";

    ASSERT_TRUE(view->OnCommand(4742));
    Settle();
    ASSERT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    TCPage* now = table->GetPage();
    ASSERT_TRUE(now);
    EXPECT_EQ(now, table->m_anchorLine->GetPage());
    EXPECT_EQ(now->GetOwner(), doc->GetBodyPages());
    EXPECT_EQ(BesideItsParagraph(table), beside);
    EXPECT_TRUE(AllOn(CellsOf(table), now));
    EXPECT_EQ(Corners(CellsOf(table)), corners);
    int k = 0;
    table->GetContent()->ForEachPartFrame([&](TCFrame& cell) {
        EXPECT_TRUE(cell.GetFirstLine()->CopyText(true).contains(QStringLiteral("cell %1").arg(k++)))
            << cell.GetFirstLine()->CopyText(true).toStdString();
    });
}

// A header that reaches below the top margin, a table placed on the page and a box placed on its
// margins: the pair of calls gives every frame its basis and offsets back, to the byte.
TEST_F(ReanchorInView, WithAHeaderRestoringTheBasisGivesTheMarginBoxAndTheTableTheirOffsetsBack)
{
    ASSERT_TRUE(pageBox && marginBox);
    TCFrame* table = Table(20);
    ASSERT_TRUE(table);
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrame* header = CreateHeaderFooterFrame(doc, page, 1);
    ASSERT_TRUE(header);
    ASSERT_EQ(page->GetHeaderFrame(), header);
    header->SetFrameRect({header->m_rect.left, header->m_rect.top, header->m_rect.right, page->m_layout.m_top + 500});
    Settle();
    TRect area{0, 0, 0, 0};
    page->GetTextArea(&area);
    ASSERT_GT(area.top, page->m_layout.m_top) << "the text area starts below the header";
    marginBox->UpdateRelativeOffset();
    const Placed margin = PlacedOf(marginBox), box = PlacedOf(pageBox), tablePlace = PlacedOf(table);
    ASSERT_EQ(margin.basis, 1);
    const TRect marginRect = marginBox->m_rect;
    const std::vector<CellPlace> cells = CellsOf(table);
    const undotest::Streams before = Save();

    doc->ReanchorFloatingFrames();
    EXPECT_EQ(PlacedOf(marginBox).bits, kFrameReanchoredFromMargins);
    EXPECT_EQ(PlacedOf(table).bits, kFrameReanchoredFromPage);
    doc->RestoreFramePositionBasis();
    EXPECT_EQ(PlacedOf(marginBox), margin);
    EXPECT_EQ(PlacedOf(pageBox), box);
    EXPECT_EQ(PlacedOf(table), tablePlace);
    EXPECT_EQ(marginBox->m_rect, marginRect);
    EXPECT_EQ(CellsOf(table), cells);
    const undotest::Streams after = Save();
    EXPECT_TRUE(after == before) << undotest::Differences(before, after).toStdString();
}

} // namespace
