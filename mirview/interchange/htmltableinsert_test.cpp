// HTML tables opened through the program's own open and saved back as pages: where the table
// stands (in the flow, centred, floating at a side with text beside it, inside a placed layer),
// how its cells align their text, and its colour, each read from foreign markup and kept
// through our own writer and reader.
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "automation/apphost_testing.h"
#include "docfile/zeldoc.h"
#include "caret/caret.h"
#include "editing/charnode.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "interchange/htmlcontent.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "layout/reflow.h"
#include "table/table.h"
#include "undo/undo_testdoc.h"
#include "tableedit/tablemanager.h"
#include "view/zelview.h"

using automationtest::AppHost;

namespace {

// The table frames anchored in the body, in order.
std::vector<TCFrame*> TableFrames(CZelDoc* doc)
{
    std::vector<TCFrame*> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)); f && f->m_type == TCFrame::kTable)
                    out.push_back(f);
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return out;
}

class HtmlTableOpen : public ::testing::Test {
protected:
    CZelDoc* Open(const QByteArray& html, const QString& name = QStringLiteral("page.html"))
    {
        const QString path = m_host.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
        f.close();
        return TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    }
    // The document saved as a page by our own writer and opened again; the page's text in html.
    CZelDoc* SaveAndReopen(CZelDoc* doc, const QString& name, QByteArray* html = nullptr)
    {
        const QString saved = m_host.File(name);
        EXPECT_EQ(doc->SaveInFormat(saved, 11, false), 1);
        QFile f(saved);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        if (html)
            *html = f.readAll();
        return TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    }
    AppHost m_host;
};

// The cells of a table in grid order (rows top to bottom, cells left to right).
std::vector<TCTableCell*> CellsOf(TCFrame* tableFrame)
{
    std::vector<TCTableCell*> out;
    if (auto* t = tableFrame ? dynamic_cast<CTable*>(tableFrame->PeekContent()) : nullptr)
        t->ForEachCell([&](TCTableCell* c) { out.push_back(c); });
    return out;
}

int VerticalAlignOf(const TCTableCell* cell) { return int((cell->GetFrame()->m_flags >> 2) & 3); }

int ParagraphAlignmentOf(CZelDoc* doc, const TCLine* line)
{
    return doc->GetParaAttArray()->GetAt(line->GetParaAttIndex()).GetAlignment();
}

TEST_F(HtmlTableOpen, CellsStandTheirTextWhereTheirAttributesRowsAndRulesSay)
{
    // One cell per case; the rows' heights leave room to see where the text stands.
    CZelDoc* doc = Open("<head><style>td.low {vertical-align:bottom} td.odd {vertical-align:baseline}</style></head>"
                        "<body><table border=1>"
                        "<tr height=80><td valign=top>top</td><td valign=bottom>bottom</td><td>plain</td>"
                        "<td style=\"vertical-align:top\">styled</td></tr>"
                        "<tr valign=bottom height=80><td>row</td><td valign=top>own</td><td class=low valign=top>rule</td>"
                        "<td class=low style=\"vertical-align:top\">style over rule</td></tr>"
                        "<tr><td class=odd>baseline</td><td align=right>right</td><td align=center valign=middle>centre</td>"
                        "<td>x</td></tr></table></body>");
    ASSERT_TRUE(doc);
    struct Case {
        const char* text;
        int valign; // 0 top, 1 middle, 2 bottom
        int alignment; // of the cell's paragraph: 0 left, 1 right, 2 centre
    };
    const Case cases[] = {
        {"top", 0, 0}, {"bottom", 2, 0}, {"plain", 1, 0}, {"styled", 0, 0},
        {"row", 2, 0}, {"own", 0, 0}, {"rule", 2, 0}, {"style over rule", 0, 0},
        {"baseline", 1, 0}, {"right", 1, 1}, {"centre", 1, 2}, {"x", 1, 0},
    };
    const auto check = [&](CZelDoc* d, bool reopened) {
        const std::vector<TCFrame*> tables = TableFrames(d);
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
        ASSERT_EQ(cells.size(), std::size(cases));
        for (size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].text) + (reopened ? " (reopened)" : ""));
            EXPECT_EQ(VerticalAlignOf(cells[i]), cases[i].valign);
            TCLine* first = cells[i]->GetFrame()->GetFirstLine();
            ASSERT_TRUE(first);
            EXPECT_EQ(ParagraphAlignmentOf(d, first), cases[i].alignment);
            // The paragraph our pages write in a cell leaves no empty line under it.
            TCLine* last = cells[i]->GetFrame()->GetLastLine();
            EXPECT_TRUE(last == first || last->GetCharCount() > 1) << "an empty last line";
        }
        // The layout stands the text so: in the tall first row, the bottom cell's line is lower
        // than the top cell's, the middle one's between.
        const auto lineTop = [](const TCTableCell* c) { return c->GetFrame()->GetFirstLine()->GetY(); };
        EXPECT_LT(lineTop(cells[0]), lineTop(cells[2]));
        EXPECT_LT(lineTop(cells[2]), lineTop(cells[1]));
    };
    check(doc, false);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("cells.html"), &html);
    ASSERT_TRUE(again) << html.toStdString();
    check(again, true);
    // So the rows keep their heights.
    const std::vector<TCTableCell*> before = CellsOf(TableFrames(doc)[0]), after = CellsOf(TableFrames(again)[0]);
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        EXPECT_NEAR(after[i]->GetFrame()->m_rect.Height(), before[i]->GetFrame()->m_rect.Height(), 30) << cases[i].text;
    }
}

TEST_F(HtmlTableOpen, ATablesColourFillsItsOwnFrameAndStaysThroughOurOwnPage)
{
    CZelDoc* doc = Open("<head><style>table.green {background-color:#00ff00} td {font-size:20pt}"
                        " td.pink {background-color:#ff00ff; color:#ff0000; font-weight:bold}</style></head>"
                        "<body><table bgcolor=\"#ff8000\" border=1><tr><td>a</td><td bgcolor=\"#0000ff\">b</td></tr>"
                        "</table><table border=1><tr><td>c</td></tr></table>"
                        "<table class=green><tr><td>d</td><td class=pink>e</td></tr></table></body>");
    ASSERT_TRUE(doc);
    const auto check = [](CZelDoc* d) {
        const std::vector<TCFrame*> tables = TableFrames(d);
        ASSERT_EQ(tables.size(), 3u);
        const TCGrapAtt* shape = tables[0]->GetGrapAtt();
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->m_brush.m_fillKind, 1);
        EXPECT_EQ(shape->GetFillForeColor(), 0x0080FFu);
        EXPECT_EQ(shape->m_pen.m_style, 0) << "the colour draws no outline of its own";
        // The cells still show the table's colour, or their own.
        const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
        ASSERT_EQ(cells.size(), 2u);
        ASSERT_TRUE(cells[0]->GetFrame()->GetGrapAtt() && cells[1]->GetFrame()->GetGrapAtt());
        EXPECT_EQ(cells[0]->GetFrame()->GetGrapAtt()->GetFillForeColor(), 0x0080FFu);
        EXPECT_EQ(cells[1]->GetFrame()->GetGrapAtt()->GetFillForeColor(), 0xFF0000u);
        const TCGrapAtt* plain = tables[1]->GetGrapAtt();
        EXPECT_FALSE(plain && plain->m_brush.m_fillKind == 1) << "a table without a colour gets no fill";
        // The rules: the table's class colours it, the cell's class colours its cell and its
        // text; the TD rule sizes every cell's text.
        ASSERT_TRUE(tables[2]->GetGrapAtt());
        EXPECT_EQ(tables[2]->GetGrapAtt()->GetFillForeColor(), 0x00FF00u);
        const std::vector<TCTableCell*> ruled = CellsOf(tables[2]);
        ASSERT_EQ(ruled.size(), 2u);
        ASSERT_TRUE(ruled[1]->GetFrame()->GetGrapAtt());
        EXPECT_EQ(ruled[1]->GetFrame()->GetGrapAtt()->GetFillForeColor(), 0xFF00FFu);
        const auto firstCharacter = [&](const TCTableCell* c) {
            return d->GetTextAttArray()->GetAtOrDefault(c->GetFrame()->GetFirstLine()->GetCharNode(0)->attr);
        };
        const TCTextAtt pink = firstCharacter(ruled[1]);
        EXPECT_EQ(pink.GetTextColor() & 0xFFFFFF, 0x0000FFu);
        EXPECT_TRUE(pink.GetStyle() & TCTextAtt::kStyleBold);
        EXPECT_EQ(pink.GetBackShown(), 0) << "the cell's colour is its fill, not a shade behind its text";
        EXPECT_EQ(pink.GetHangulSize(), 400);
        EXPECT_EQ(firstCharacter(ruled[0]).GetHangulSize(), 400);
        EXPECT_FALSE(firstCharacter(ruled[0]).GetStyle() & TCTextAtt::kStyleBold);
    };
    check(doc);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("coloured.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("bgcolor=\"#ff8000\"")) << html.toStdString();
    check(again);
}

TEST_F(HtmlTableOpen, TablesStandCentredOrFloatAtTheSideTheyAskWithTheTextBesideThem)
{
    const QByteArray words = QByteArray("word ").repeated(120);
    CZelDoc* doc = Open("<body><p>first</p><table align=center border=1 width=100><tr><td>centred</td></tr></table>"
                        "<table align=left border=1 width=100 height=60><tr><td>left</td></tr></table>"
                        "<p>" + words + "</p>"
                        "<p>before the right one <table align=right border=1 width=80 height=60><tr><td>right</td></tr></table>"
                        + words + "</p></body>");
    ASSERT_TRUE(doc);
    const auto check = [&](CZelDoc* d, bool reopened) {
        SCOPED_TRACE(reopened ? "reopened" : "opened");
        // A4 wide, so that the tables are narrow beside it; floating tables follow the new width.
        GetFirstViewEngine(d)->FitWebPageWidth(false);
        const std::vector<TCFrame*> tables = TableFrames(d);
        ASSERT_EQ(tables.size(), 3u);
        TCFrame* centred = tables[0];
        TCFrame* left = tables[1];
        TCFrame* right = tables[2];
        TCLine* line = centred->m_anchorLine;
        ASSERT_TRUE(line);
        const TRect body = line->GetFrame()->m_rect;
        ASSERT_GT(body.Width(), 10000);
        // Centred: in the flow, in a centred paragraph, in the middle of the body.
        EXPECT_FALSE(centred->IsFloating());
        EXPECT_EQ(ParagraphAlignmentOf(d, line), 2);
        EXPECT_NEAR(centred->m_rect.left - body.left, body.right - centred->m_rect.right, 30);
        // At the sides: floating from their paragraph, against its edge, from the top of their
        // anchor's line.
        for (TCFrame* f : {left, right}) {
            EXPECT_TRUE(f->IsFloating());
            EXPECT_EQ(f->m_basis, 2);
            ASSERT_TRUE(f->m_anchorLine);
            const int32_t lineTop = f->m_anchorLine->GetFrame()->m_rect.top + f->m_anchorLine->GetY() - f->m_anchorLine->GetHeight();
            EXPECT_NEAR(f->m_rect.top, lineTop, 30);
            // The table's cells went with it.
            for (TCTableCell* c : CellsOf(f)) {
                EXPECT_GE(c->GetFrame()->m_rect.left, f->m_rect.left);
                EXPECT_LE(c->GetFrame()->m_rect.right, f->m_rect.right);
                EXPECT_EQ(c->GetFrame()->m_rect.top, f->m_rect.top);
            }
        }
        EXPECT_EQ(left->m_rect.left, body.left);
        EXPECT_EQ(right->m_rect.right, body.right);
        // The text runs on beside them: the left table's paragraph starts in its anchor's line,
        // right of the table; lines below the table start at the frame's edge again.
        TCLine* beside = left->m_anchorLine;
        ASSERT_GT(beside->GetCharCount(), 2);
        EXPECT_EQ(beside->GetCharNode(0)->kind, 3) << "the anchor leads the line";
        EXPECT_EQ(beside->GetCharNode(1)->TextCode(), u'w');
        EXPECT_GE(body.left + beside->XPositions()[1], left->m_rect.right);
        TCLine* below = beside;
        while (below && below->GetFrame()->m_rect.top + below->GetY() - below->GetHeight() < left->m_rect.bottom)
            below = below->GetOwner()->GetNext(below);
        ASSERT_TRUE(below);
        EXPECT_LT(below->XPositions()[0], 30);
        // Beside the right table the text ends before it.
        TCLine* r = right->m_anchorLine;
        TCLine* next = r->GetOwner()->GetNext(r);
        ASSERT_TRUE(next && next->GetCharCount() > 2);
        if (next->GetFrame()->m_rect.top + next->GetY() - next->GetHeight() < right->m_rect.bottom) {
            EXPECT_LE(body.left + next->XPositions()[size_t(next->GetCharCount() - 2)], right->m_rect.left);
        }
    };
    check(doc, false);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("aligned.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("align=\"left\"") && html.contains("align=\"right\"")) << html.toStdString();
    check(again, true);
    // The side tables' paragraphs come back as they were: no blank paragraph grows before them.
    const auto paragraphsBefore = [](TCFrame* f) {
        int n = 0;
        for (TCLine* l = f->m_anchorLine->GetOwner()->GetFirst(); l && l != f->m_anchorLine; l = l->GetOwner()->GetNext(l))
            n += l->IsParagraphLast() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(paragraphsBefore(TableFrames(again)[1]), paragraphsBefore(TableFrames(doc)[1]));
}

TEST_F(HtmlTableOpen, ATablesCssMarginKeepsTheTextBesideItAtThatDistance)
{
    const QByteArray words = QByteArray("word ").repeated(60);
    CZelDoc* doc = Open("<body><table align=left border=1 width=100 height=60 style=\"margin-right:20px\"><tr><td>m</td></tr>"
                        "</table><p>" + words + "</p></body>");
    ASSERT_TRUE(doc);
    GetFirstViewEngine(doc)->FitWebPageWidth(false);
    const std::vector<TCFrame*> tables = TableFrames(doc);
    ASSERT_EQ(tables.size(), 1u);
    TCFrame* t = tables[0];
    EXPECT_EQ(t->m_margins.right, 300);
    TCLine* beside = t->m_anchorLine;
    ASSERT_GT(beside->GetCharCount(), 2);
    EXPECT_GE(beside->GetFrame()->m_rect.left + beside->XPositions()[1], t->m_rect.right + 300);
}

TEST_F(HtmlTableOpen, ATableWithoutMarginsKeepsThoseOfTheTableItStandsIn)
{
    CZelDoc* doc = Open("<body><table border=1 style=\"margin:0 20px 0 10px\"><tr><td>"
                        "<table border=1><tr><td>inner</td></tr></table></td></tr></table>"
                        "<table border=1><tr><td>plain</td></tr></table></body>");
    ASSERT_TRUE(doc);
    const std::vector<TCFrame*> tables = TableFrames(doc);
    ASSERT_EQ(tables.size(), 2u);
    const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
    ASSERT_EQ(cells.size(), 1u);
    TCFrame* inner = nullptr;
    for (TCLine* l = cells[0]->GetFrame()->GetFirstLine(); l && !inner; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                inner = doc->FindFrameById(int32_t(n->value));
        if (l == l->GetOwner()->GetLast())
            break;
    }
    ASSERT_TRUE(inner && inner->m_type == TCFrame::kTable);
    EXPECT_EQ(tables[0]->m_margins, (TRect{150, 0, 300, 0}));
    EXPECT_EQ(inner->m_margins, tables[0]->m_margins);
    // In the body a table without margins keeps the body frame's.
    EXPECT_EQ(tables[1]->m_margins, tables[1]->m_anchorLine->GetFrame()->m_margins);
}

TEST_F(HtmlTableOpen, TablesFloatingAtOneSideStandSideBySide)
{
    const QByteArray words = QByteArray("word ").repeated(60);
    CZelDoc* doc = Open("<body><table align=left border=1 width=100 height=60 style=\"margin-right:10px\"><tr><td>1</td></tr>"
                        "</table><table align=left border=1 width=80 height=60><tr><td>2</td></tr></table>"
                        "<table align=right border=1 width=60><tr><td>3</td></tr></table>"
                        "<table align=right border=1 width=40><tr><td>4</td></tr></table><p>" + words + "</p></body>");
    ASSERT_TRUE(doc);
    const auto check = [](CZelDoc* d) {
        GetFirstViewEngine(d)->FitWebPageWidth(false);
        const std::vector<TCFrame*> t = TableFrames(d);
        ASSERT_EQ(t.size(), 4u);
        const TRect body = t[0]->m_anchorLine->GetFrame()->m_rect;
        EXPECT_EQ(t[0]->m_rect.left, body.left);
        EXPECT_EQ(t[1]->m_rect.left, t[0]->m_rect.right + t[0]->m_margins.right);
        EXPECT_EQ(t[2]->m_rect.right, body.right);
        EXPECT_EQ(t[3]->m_rect.right, t[2]->m_rect.left);
        for (TCFrame* f : t)
            EXPECT_EQ(f->m_rect.top, t[0]->m_rect.top);
        // The text of their line runs between the two pairs.
        TCLine* line = t[0]->m_anchorLine;
        int first = 0;
        while (first < line->GetCharCount() && line->GetCharNode(uint16_t(first))->kind == 3)
            ++first;
        ASSERT_LT(first + 1, line->GetCharCount());
        EXPECT_GE(body.left + line->XPositions()[size_t(first)], t[1]->m_rect.right);
        EXPECT_LE(body.left + line->XPositions()[size_t(line->GetCharCount() - 1)], t[3]->m_rect.left);
    };
    check(doc);
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("stacked.html"));
    ASSERT_TRUE(again);
    check(again);
}

// Where a side table's anchor line stands now: its top on the page.
int32_t AnchorLineTop(const TCFrame* f)
{
    const TCLine* l = f->m_anchorLine;
    return l->GetFrame()->m_rect.top + l->GetY() - l->GetHeight();
}

TEST_F(HtmlTableOpen, SideTablesStayAtTheirAnchorsThroughEditsAboveThemAndLayoutSwitches)
{
    const QByteArray words = QByteArray("word ").repeated(60);
    CZelDoc* doc = Open("<body><p>first</p><p>second</p>"
                        "<table align=left border=1 width=100 height=60><tr><td>left</td></tr></table>"
                        "<p>" + words + "</p>"
                        "<p>more <table align=right border=1 width=80 height=60><tr><td>right</td></tr></table>"
                        + words + "</p></body>");
    ASSERT_TRUE(doc);
    CZelView* view = nullptr;
    for (fw::Document::Listener* listener : doc->GetListeners())
        if (auto* v = dynamic_cast<CZelView*>(listener))
            view = v;
    ASSERT_TRUE(view);
    // Wide enough for text beside the tables when the page fits the window.
    view->show();
    for (int i = 0; i < 5 && view->GetClientSize().width() < 900; ++i) {
        view->resize(1000, 700);
        QCoreApplication::processEvents();
    }
    ASSERT_GE(view->GetClientSize().width(), 900);
    TCZelOp* op = view->GetZelOp();
    op->FitWebPageWidth(false);
    const std::vector<TCFrame*> tables = TableFrames(doc);
    ASSERT_EQ(tables.size(), 2u);
    const auto expectInPlace = [&](const char* what) {
        SCOPED_TRACE(what);
        for (TCFrame* f : tables) {
            ASSERT_TRUE(f->m_anchorLine);
            EXPECT_EQ(f->GetPage(), f->m_anchorLine->GetPage());
            EXPECT_NEAR(f->m_rect.top, AnchorLineTop(f), 30);
            const TRect body = f->m_anchorLine->GetFrame()->m_rect;
            if (f == tables[0]) {
                EXPECT_EQ(f->m_rect.left, body.left);
            } else {
                EXPECT_EQ(f->m_rect.right, body.right);
            }
            for (TCTableCell* c : CellsOf(f))
                EXPECT_EQ(c->GetFrame()->m_rect.top, f->m_rect.top);
        }
    };
    expectInPlace("opened");
    const int32_t topAtOpen = tables[0]->m_rect.top;
    const auto type = [&](uint32_t c, int times) {
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        for (int i = 0; i < times; ++i)
            op->OnChar(c, 1);
    };
    TCCaret* caret = op->GetCaret();
    caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    type(u'x', 3);
    type(13, 4); // four new lines above both tables
    EXPECT_GT(tables[0]->m_rect.top, topAtOpen + 600);
    expectInPlace("after lines were typed above");
    type(8, 4); // and taken away again
    EXPECT_NEAR(tables[0]->m_rect.top, topAtOpen, 30);
    expectInPlace("after lines above were deleted");
    // Page layout puts the text on A4 pages; the tables go with their anchors' lines.
    view->OnCommand(4742);
    ASSERT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    expectInPlace("in page layout");
    view->OnCommand(4742);
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    expectInPlace("back in web layout");
}

TEST_F(HtmlTableOpen, ATableInAPlacedLayerStandsAtTheLayersPlaceWithItsCells)
{
    CZelDoc* doc = Open("<body><p>before</p><div style=\"position:absolute;left:100px;top:50px\">"
                        "<table border=1 width=80><tr><td>in</td><td>layer</td></tr></table></div><p>after</p></body>");
    ASSERT_TRUE(doc);
    const auto check = [](CZelDoc* d) {
        const std::vector<TCFrame*> tables = TableFrames(d);
        ASSERT_EQ(tables.size(), 1u);
        TCFrame* t = tables[0];
        EXPECT_TRUE(t->IsFloating());
        // The page's corner lies the web page's margin outside the body's text.
        const TRect body = d->GetFirstBodyLine()->GetFrame()->m_rect;
        EXPECT_NEAR(t->m_rect.left, body.left - 120 + 1500, 15);
        EXPECT_NEAR(t->m_rect.top, body.top - 120 + 750, 15);
        const std::vector<TCTableCell*> cells = CellsOf(t);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0]->GetFrame()->m_rect.left, t->m_rect.left);
        EXPECT_EQ(cells[1]->GetFrame()->m_rect.right, t->m_rect.right);
        for (TCTableCell* c : cells) {
            EXPECT_EQ(c->GetFrame()->m_rect.top, t->m_rect.top);
            EXPECT_EQ(c->GetFrame()->m_rect.bottom, t->m_rect.bottom);
        }
    };
    check(doc);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("layer.html"), &html);
    ASSERT_TRUE(again);
    check(again);
}


TEST_F(HtmlTableOpen, AnEmptySpacerCellHoldsABlankAsSmallAsItsHeight)
{
    CZelDoc* doc = Open("<body><table><tr><td height=12></td><td height=3></td><td height=300></td>"
                        "<td height=12>x</td></tr></table></body>");
    ASSERT_TRUE(doc);
    const std::vector<TCFrame*> tables = TableFrames(doc);
    ASSERT_EQ(tables.size(), 1u);
    const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
    ASSERT_EQ(cells.size(), 4u);
    const auto firstNode = [](const TCTableCell* c) { return c->GetFrame()->GetFirstLine()->GetCharNode(0); };
    // Twelve pixels tall and empty: a blank in a 12-twip font before the cell's paragraph end.
    ASSERT_EQ(cells[0]->GetFrame()->GetFirstLine()->GetCharCount(), 2);
    EXPECT_EQ(firstNode(cells[0])->TextCode(), u' ');
    EXPECT_EQ(doc->GetTextAttArray()->GetAtOrDefault(firstNode(cells[0])->attr).GetHangulSize(), 12);
    // Too small, too tall, or not empty: nothing added.
    EXPECT_EQ(cells[1]->GetFrame()->GetFirstLine()->GetCharCount(), 1);
    EXPECT_EQ(cells[2]->GetFrame()->GetFirstLine()->GetCharCount(), 1);
    EXPECT_EQ(firstNode(cells[3])->TextCode(), u'x');
}

// The HTML element frames anchored in the body, in order, with their tag and attribute pairs.
std::vector<TCFrame*> ElementFrames(CZelDoc* doc)
{
    std::vector<TCFrame*> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)); f && f->m_type == TCFrame::kHtmlPlaceholder)
                    out.push_back(f);
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return out;
}

TEST_F(HtmlTableOpen, AFramesetsFramesStandInTheTextAtTheirSlotsSizesNamingTheirPages)
{
    CZelDoc* doc = Open("<html><head><title>t</title></head><frameset cols=\"100,*,25%\"><frame src=\"nav.html\" name=nav>"
                        "<frameset rows=\"50%,*\"><frame src=\"top.html\"><frame src=\"bottom.html\"></frameset>"
                        "<frame></frameset></html>");
    ASSERT_TRUE(doc);
    GetFirstViewEngine(doc)->FitWebPageWidth(false);
    const std::vector<TCFrame*> frames = ElementFrames(doc);
    ASSERT_EQ(frames.size(), 4u);
    // The A4 page within 113-twip margins: 11567 x 16499 twips. 100 pixels are 1500 twips, 25 %
    // of the width 2891; the star column has the rest, its two rows half of the height each.
    struct Case {
        const char* source;
        int width, height;
    };
    const Case cases[] = {{"nav.html", 1500, 16499}, {"top.html", 7176, 8249}, {"bottom.html", 7176, 8250},
                          {nullptr, 2891, 16499}};
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* content = dynamic_cast<const TCHtmlContent*>(frames[i]->PeekContent());
        ASSERT_TRUE(content);
        EXPECT_EQ(content->tagText, QStringLiteral("Frame"));
        if (cases[i].source) {
            ASSERT_EQ(content->pairs.size(), 1u);
            EXPECT_EQ(content->pairs[0].first, QStringLiteral("src"));
            EXPECT_EQ(content->pairs[0].second, QString::fromLatin1(cases[i].source));
        } else {
            EXPECT_TRUE(content->pairs.empty()) << "a frame without a page names none";
        }
        EXPECT_EQ(frames[i]->m_rect.Width(), cases[i].width);
        EXPECT_EQ(frames[i]->m_rect.Height(), cases[i].height);
        EXPECT_FALSE(frames[i]->IsFloating());
    }
    // In the text like characters: the first column and the first row beside it in one line.
    EXPECT_EQ(frames[0]->m_anchorLine, frames[1]->m_anchorLine);
    EXPECT_EQ(frames[1]->m_rect.left, frames[0]->m_rect.right);
    // Nothing of a frame's page is read: no other frame, no text.
    EXPECT_EQ(doc->GetFirstBodyLine()->GetCharNode(0)->kind, 3);

    // A frame outside any frameset makes nothing.
    CZelDoc* loose = Open("<body><frame src=\"nav.html\"><p>text</p></body>", QStringLiteral("loose.html"));
    ASSERT_TRUE(loose);
    EXPECT_TRUE(ElementFrames(loose).empty());
}

} // namespace

TEST_F(HtmlTableOpen, AFreshlyReadTableStandsAsAFullRelayoutLeavesIt)
{
    // What an edit in a cell does to the rows: the tables fitted again, the text laid out anew.
    const auto relayout = [](CZelDoc* doc) {
        CZelView* view = nullptr;
        for (fw::Document::Listener* listener : doc->GetListeners())
            if (auto* v = dynamic_cast<CZelView*>(listener))
                view = v;
        ASSERT_TRUE(view);
        TCTableManager* manager = view->GetZelOp()->GetTableManager();
        ASSERT_TRUE(manager);
        manager->RefitTables(nullptr);
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l))
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
        ReflowLines(doc, doc->GetFirstBodyLine(), nullptr, 0);
        doc->RelayoutAllPages(false);
    };
    const auto heights = [](const std::vector<TCTableCell*>& cells) {
        std::vector<int32_t> out;
        for (TCTableCell* c : cells)
            out.push_back(c->GetFrame()->m_rect.Height());
        return out;
    };
    {
        // One-line cells, a cell of two paragraphs, one with a break, cells aligned top and bottom.
        CZelDoc* doc = Open("<body><p>Before</p><table border=1>"
                            "<tr><td>one</td><td>two</td></tr>"
                            "<tr><td><p>first</p><p>second</p></td><td>a<br>b</td></tr>"
                            "<tr><td valign=top>top</td><td valign=bottom>bottom</td></tr>"
                            "</table><p>After</p></body>");
        ASSERT_TRUE(doc);
        const std::vector<TCFrame*> tables = TableFrames(doc);
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
        ASSERT_EQ(cells.size(), 6u);
        // A one-line row is a line high, not two.
        EXPECT_LT(cells[0]->GetFrame()->m_rect.Height(), 2 * cells[0]->GetFrame()->GetFirstLine()->GetHeight());
        const std::vector<int32_t> read = heights(cells);
        const undotest::Streams fresh = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("fresh.mrt")));
        relayout(doc);
        EXPECT_EQ(read, heights(cells));
        const undotest::Streams relaid = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("relaid.mrt")));
        EXPECT_TRUE(fresh == relaid) << undotest::Differences(fresh, relaid).toStdString();
    }
    {
        // A table in a cell: both tables' rows fitted, the inner table where its line puts it.
        CZelDoc* doc = Open("<body><table border=1><tr><td><table><tr><td>inner</td></tr></table></td>"
                            "<td>x</td></tr><tr><td>one</td><td>two</td></tr></table></body>",
                            QStringLiteral("nested.html"));
        ASSERT_TRUE(doc);
        const std::vector<TCFrame*> tables = TableFrames(doc);
        ASSERT_EQ(tables.size(), 1u);
        std::vector<TCTableCell*> cells = CellsOf(tables[0]);
        ASSERT_EQ(cells.size(), 4u);
        TCLine* holder = cells[0]->GetFrame()->GetFirstLine();
        ASSERT_TRUE(holder && holder->GetNodes() && holder->GetCharNode(0)->kind == 3);
        TCFrame* inner = doc->FindFrameById(int32_t(holder->GetCharNode(0)->value));
        ASSERT_TRUE(inner);
        for (TCTableCell* c : CellsOf(inner))
            cells.push_back(c);
        const std::vector<int32_t> read = heights(cells);
        // The inner table stands in its line at the top of its cell, which it fills.
        TCFrame* holderCell = cells[0]->GetFrame();
        EXPECT_EQ(inner->m_rect.top, holderCell->m_rect.top);
        const undotest::Streams fresh = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("nfresh.mrt")));
        relayout(doc);
        EXPECT_EQ(read, heights(cells)) << "the outer table's cells, then the inner one's";
        // Refitting measures the cell standing as tall as it could be; the table keeps its place.
        EXPECT_EQ(inner->m_rect.top, holderCell->m_rect.top);
        EXPECT_LE(inner->m_rect.bottom, holderCell->m_rect.bottom);
        const undotest::Streams relaid = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("nrelaid.mrt")));
        EXPECT_TRUE(fresh == relaid) << undotest::Differences(fresh, relaid).toStdString();
    }
    {
        // Sizes given as percentages of cells: a picture at half its padded cell, a table filling one.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(m_host.File(QStringLiteral("pic.png"))));
        CZelDoc* doc = Open("<body><table border=1 cellpadding=10><tr><td width=300><img src=\"pic.png\" width=\"50%\">"
                            "</td><td width=200><table border=1 width=\"100%\"><tr><td>in</td><td>b</td></tr></table>"
                            "</td></tr></table></body>",
                            QStringLiteral("percent.html"));
        ASSERT_TRUE(doc);
        const std::vector<TCFrame*> tables = TableFrames(doc);
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<TCTableCell*> cells = CellsOf(tables[0]);
        const std::vector<int32_t> read = heights(cells);
        const undotest::Streams fresh = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("pfresh.mrt")));
        relayout(doc);
        EXPECT_EQ(read, heights(cells));
        const undotest::Streams relaid = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("prelaid.mrt")));
        EXPECT_TRUE(fresh == relaid) << undotest::Differences(fresh, relaid).toStdString();
    }
}
