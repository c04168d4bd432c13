// What a page leaves to be worked out once its text is laid out, opened through the program's
// own open: sizes given as percentages of the cell or window they stand in, a picture or table
// too big for its cell, tables at a side of their paragraph, places known only from the flowing
// text, and the no-break spaces pages use for spacing and for empty paragraphs.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "docfile/docimportlayout.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/textatt.h"
#include "table/table.h"
#include "view/zelview.h"

using automationtest::AppHost;

namespace {

// The frames standing in a frame's text (the body's with none given) and, nested, in theirs, in
// reading order.
void CollectFrames(CZelDoc* doc, TCFrame* frame, std::vector<TCFrame*>& out, int depth = 0)
{
    // A null frame starts the walk at the body, any other at its own first line. Depth counts
    // tables within tables: the body is 0, its tables' cells 1, and at 8 the loop ends before it
    // looks at a line, which bounds the recursion.
    TCLine* line = frame ? frame->GetFirstLine() : doc->GetFirstBodyLine();
    for (; line && depth < 8; line = line->GetOwner()->GetNext(line)) {
        for (int i = 0; line->GetNodes() && i < line->GetCharCount(); ++i) {
            const TCCharNode* n = line->GetCharNode(uint16_t(i));
            // An object node carries a frame's id in its value, looked up with the line it stands
            // in as context. Text nodes, and ids the document does not resolve, give null and are
            // passed over.
            TCFrame* f = n->IsObject() ? doc->FindFrameById(int32_t(n->value), line) : nullptr;
            if (!f)
                continue;
            // The frame goes in before the walk enters its cells, so an outer table always
            // precedes one nested in it. Tests below rely on this when they take tables[1] for the
            // inner table.
            out.push_back(f);
            // Only tables are entered. A frame standing in the text of some other kind of frame is
            // not collected.
            if (CTable* t = TableOfFrame(f))
                t->ForEachCell([&](TCTableCell* c) { CollectFrames(doc, c->GetFrame(), out, depth + 1); });
        }
        // The last line is tested here, so the walk ends with this frame's own lines whatever
        // GetNext gives after it.
        if (line == line->GetOwner()->GetLast())
            break;
    }
}

// Filtering keeps the reading order of CollectFrames, so an index into the result is the frame's
// place in reading order among those of its type, nested ones included.
std::vector<TCFrame*> FramesOfType(CZelDoc* doc, int type)
{
    std::vector<TCFrame*> all, out;
    CollectFrames(doc, nullptr, all);
    for (TCFrame* f : all)
        if (f->m_type == type)
            out.push_back(f);
    return out;
}

// Pictures are told by their flag, not by m_type, and counted from 0 through the body and the
// table cells. An index past the last gives null, which callers must check before using the frame.
TCFrame* Pictures(CZelDoc* doc, size_t i)
{
    std::vector<TCFrame*> all, out;
    CollectFrames(doc, nullptr, all);
    for (TCFrame* f : all)
        if (f->m_flags & TCFrame::kFlagPicture)
            out.push_back(f);
    return i < out.size() ? out[i] : nullptr;
}

// The cell frame a frame's anchor line stands in.
TCFrame* HoldingFrame(TCFrame* f) { return f && f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr; }

// The view is found among the document's listeners, since it registers there to hear of changes.
// The first listener that is a CZelView wins; a document without one gives null.
CZelView* ViewOf(CZelDoc* doc)
{
    for (fw::Document::Listener* listener : doc->GetListeners())
        if (auto* v = dynamic_cast<CZelView*>(listener))
            return v;
    return nullptr;
}

// The body's text codes in order, paragraph ends as '|'.
std::u16string BodyCodes(CZelDoc* doc)
{
    std::u16string s;
    // Object nodes are left out and cells are not entered, so two documents compare equal here
    // when their body text and paragraph ends agree, wherever their pictures stand. The header's
    // "a b" with an empty paragraph after it reads "a b||".
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsText())
                s += n->TextCode() == 10 ? u'|' : char16_t(n->TextCode());
    return s;
}

// GoogleTest builds this fixture anew for each test, so every test gets its own AppHost and its
// own picture file. A fatal failure in SetUp keeps the test body from running.
class HtmlImportLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 40 × 20 pixel picture beside the pages: 600 × 300 twips as it comes.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(m_host.File(QStringLiteral("pic.png"))));
        // Sizes in per cent of the window depend on the view's client height, so the window gets a
        // fixed size and is shown before a page is opened. processEvents delivers the pending show
        // and resize events first.
        m_host.Frame().resize(1600, 1200);
        m_host.Frame().show();
        QCoreApplication::processEvents();
    }
    // The page is written into the same folder as pic.png, so a relative src finds it. The file is
    // closed before the open so that all its bytes are on disk. Tests that open several pages give
    // each its own name; the default name is overwritten.
    CZelDoc* Open(const QByteArray& html, const QString& name = QStringLiteral("page.html"))
    {
        const QString path = m_host.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
        f.close();
        return TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    }
    // The saved bytes are read before the file is opened again and handed out through html, so a
    // test can check the markup as well as the document it gives. The result may be null and
    // callers assert it.
    CZelDoc* SaveAndReopen(CZelDoc* doc, const QString& name, QByteArray* html)
    {
        const QString saved = m_host.File(name);
        EXPECT_EQ(doc->SaveInFormat(saved, 11, false), 1);
        QFile f(saved);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        *html = f.readAll();
        return TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    }
    AppHost m_host;
};

} // namespace

TEST_F(HtmlImportLayout, PercentSizesAreTakenOfTheFrameTheyStandInOnceItIsLaidOut)
{
    {
        SCOPED_TRACE("a picture at half a cell's width, less the cell's padding, keeps its shape");
        CZelDoc* doc = Open("<body><table cellpadding=10 cellspacing=0><tr><td width=300><img src=\"pic.png\" "
                            "width=\"50%\"></td><td>x</td></tr></table></body>",
                            QStringLiteral("cell.html"));
        ASSERT_TRUE(doc);
        TCFrame* picture = Pictures(doc, 0);
        TCFrame* cell = HoldingFrame(picture);
        ASSERT_TRUE(picture && cell);
        ASSERT_EQ(cell->m_type, TCFrame::kCellText);
        // 10 pixels of padding a side; the cell is 300 pixels wide.
        EXPECT_EQ(cell->m_insets.left, 150);
        EXPECT_EQ(cell->m_insets.right, 150);
        EXPECT_EQ(cell->m_rect.Width(), 4500);
        // At 15 twips a pixel the 300 pixel cell is 4500 twips wide. Less 150 of padding a side,
        // 4200 remain, and half of that is 2100. The page gives no height, so it follows the
        // picture's 600 to 300 shape: 2100 * 300 / 600 = 1050.
        EXPECT_EQ(picture->m_rect.Width(), (4500 - 300) / 2);
        EXPECT_EQ(picture->m_rect.Height(), 2100 * 300 / 600);
        // The row stands as high as the picture now is, and the picture in it.
        EXPECT_GE(cell->m_rect.Height(), 1050);
        EXPECT_GE(picture->m_rect.top, cell->m_rect.top);
        EXPECT_LE(picture->m_rect.bottom, cell->m_rect.bottom);
    }
    {
        SCOPED_TRACE("a picture at half the window's height in the body");
        CZelDoc* doc = Open("<body><p><img src=\"pic.png\" width=100 height=\"50%\"></p></body>", QStringLiteral("body.html"));
        ASSERT_TRUE(doc);
        TCFrame* picture = Pictures(doc, 0);
        TCFrame* body = HoldingFrame(picture);
        CZelView* view = ViewOf(doc);
        ASSERT_TRUE(picture && body && view);
        ASSERT_EQ(body->m_type, TCFrame::kBodyText);
        const int pixels = view->GetZelOp()->GetView()->GetClientSize().height();
        ASSERT_GT(pixels, 0);
        // The client height is in device pixels, so the view's own conversion turns it into
        // document units. A fixed 15 twips a pixel would tie the check to one scale of the view.
        const int32_t window = view->GetZelOp()->DeviceToDocY(pixels);
        EXPECT_EQ(picture->m_rect.Width(), 1500);
        // The body's top and bottom insets come off the window's height before it is halved. Width
        // and height are both given here, so the width stays at 100 pixels, 1500 twips, and the
        // picture's shape is not kept.
        EXPECT_EQ(picture->m_rect.Height(), int32_t((window - body->m_insets.top - body->m_insets.bottom) / 2));
    }
    {
        SCOPED_TRACE("a table at full width in a cell takes the cell's width once the outer columns stand");
        CZelDoc* doc = Open("<body><table cellpadding=4 cellspacing=0><tr><td width=400><table width=\"100%\" "
                            "cellpadding=0><tr><td>inner</td><td>b</td></tr></table></td><td width=200>x</td></tr>"
                            "</table></body>",
                            QStringLiteral("nested.html"));
        ASSERT_TRUE(doc);
        const std::vector<TCFrame*> tables = FramesOfType(doc, TCFrame::kTable);
        ASSERT_EQ(tables.size(), 2u);
        TCFrame* cell = HoldingFrame(tables[1]);
        ASSERT_TRUE(cell && cell->m_type == TCFrame::kCellText);
        EXPECT_EQ(cell->m_rect.Width(), 6000);
        // The outer cell's 400 pixels are 6000 twips and its padding of 4 pixels is 60 a side,
        // which leaves 5880 for the inner table. The inner table's own cellpadding of 0 plays no
        // part in this.
        EXPECT_EQ(tables[1]->m_rect.Width(), 6000 - 2 * 60);
        // Its columns went along with it.
        int32_t right = 0;
        // Finds the rightmost cell edge. Were only the table's frame widened and its columns left
        // as they were, this edge would fall short of the frame's right side.
        TableOfFrame(tables[1])->ForEachCell([&](TCTableCell* c) { right = std::max(right, c->GetFrame()->m_rect.right); });
        EXPECT_EQ(right, tables[1]->m_rect.right);
    }
}

TEST_F(HtmlImportLayout, APictureTallerThanASheetKeepsItsShapeInACellThatHoldsIt)
{
    // The picture is 1200 pixels, 18000 twips, high. Alone in its row it makes the first cell grow
    // to itself plus the padding; the second cell asks for 1400 pixels, 21000 twips. In neither
    // may the step that fits a too tall picture to its cell change it, for it already fits.
    const struct {
        const char* name;
        const char* cell;
        const char* file;
    } cases[] = {
        {"a cell as tall as its picture and padding", "<td>", "fits.html"},
        {"a cell taller still", "<td height=1400>", "taller.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = Open(QByteArray("<body><table cellpadding=3><tr>") + c.cell
                            + "<img src=\"pic.png\" width=40 height=1200></td></tr></table></body>",
                            QString::fromLatin1(c.file));
        ASSERT_TRUE(doc);
        TCFrame* picture = Pictures(doc, 0);
        ASSERT_TRUE(picture && HoldingFrame(picture) && HoldingFrame(picture)->m_type == TCFrame::kCellText);
        EXPECT_EQ(picture->m_rect.Width(), 600);
        EXPECT_EQ(picture->m_rect.Height(), 18000);
    }
}

TEST_F(HtmlImportLayout, TablesAtASideTakeTheirOffsetFromTheirSideAndPlacesFromTheirAnchor)
{
    CZelDoc* doc = Open("<body><p>Text before<table align=left width=100><tr><td>L</td></tr></table>"
                        "<table align=right width=120><tr><td>R</td></tr></table>beside</p></body>");
    ASSERT_TRUE(doc);
    const std::vector<TCFrame*> tables = FramesOfType(doc, TCFrame::kTable);
    ASSERT_EQ(tables.size(), 2u);
    TCFrame* body = HoldingFrame(tables[0]);
    ASSERT_TRUE(body);
    EXPECT_EQ(tables[0]->m_offsetX, 0);
    // Offsets count from the body's left edge for both sides, so a right table's offset is the
    // width left over beside it. A left table's is 0.
    EXPECT_EQ(tables[1]->m_offsetX, body->m_rect.Width() - tables[1]->m_rect.Width());
    EXPECT_EQ(tables[0]->m_rect.left, body->m_rect.left);
    EXPECT_EQ(tables[1]->m_rect.right, body->m_rect.right);

    // Alignment 3 stands at the right too.
    TCZelOp* op = ViewOf(doc)->GetZelOp();
    // Bits 5 and 6 of m_reserved hold the side, so 0x60 is the value 3. The mask leaves the other
    // bits alone. ApplyImportedLayout is then run again, as the offset is worked out from these
    // bits there and not when they are set.
    tables[0]->m_reserved = uint8_t((tables[0]->m_reserved & ~0x60) | 0x60);
    ApplyImportedLayout(doc, op, body, nullptr, nullptr);
    EXPECT_EQ(tables[0]->m_offsetX, body->m_rect.Width() - tables[0]->m_rect.Width());

    // A place known only from the text: from the anchor character across, from the paragraph's
    // first line down to the anchor's line.
    TCFrame* t = tables[1];
    TCLine* line = t->m_anchorLine;
    ASSERT_TRUE(line);
    TCLine* head = line->GetParagraphHeadInFrame();
    ASSERT_TRUE(head);
    const int32_t anchorX = line->XPositions().at(t->m_anchorIndex);
    // The requests are one object shared by everything that lays out an import. They are cleared
    // before the test's own entry goes in, so that nothing left from opening the page is resolved
    // with it, and again at the end for whatever runs next.
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    requests.Clear();
    requests.Of(t).pending = true;
    // Subtracting kProvisionalBase marks an offset as counted from the anchor and not yet a real
    // place. Resolving takes the mark off and adds the anchor's position: 30 across becomes
    // anchorX + 30. Down, the 45 gains the distance from the paragraph's first line to the
    // anchor's line, which is 0 when they are the same line.
    t->m_anchorOffsetX = 30 - kProvisionalBase;
    t->m_anchorOffsetY = 45 - kProvisionalBase;
    ResolveImportedPositions(doc, nullptr);
    EXPECT_EQ(t->m_offsetX, anchorX + 30);
    EXPECT_EQ(t->m_offsetY, 45 + line->GetY() - head->GetY());
    // A frame that is not pending is never moved.
    t->m_offsetX = 7;
    // Resolving positions does not end the pending state, and it computes from m_anchorOffsetX,
    // not from the present m_offsetX. A second run therefore replaces the 7 with the same result
    // as before and does not add to it. Once pending is off, the 7 stays.
    ResolveImportedPositions(doc, nullptr);
    EXPECT_EQ(t->m_offsetX, anchorX + 30) << "still pending: resolved again";
    requests.Of(t).pending = false;
    t->m_offsetX = 7;
    ResolveImportedPositions(doc, nullptr);
    EXPECT_EQ(t->m_offsetX, 7);
    requests.Clear();
}

TEST_F(HtmlImportLayout, CellsHoldTooTallFramesAndALoneTableFillsItsOuterCell)
{
    CZelDoc* doc = Open("<body><table cellpadding=2 cellspacing=0><tr><td height=300><table cellpadding=3>"
                        "<tr><td><img src=\"pic.png\"></td></tr></table></td><td>x</td></tr></table></body>");
    ASSERT_TRUE(doc);
    TCZelOp* op = ViewOf(doc)->GetZelOp();
    TCFrame* picture = Pictures(doc, 0);
    TCFrame* inner = HoldingFrame(picture);
    ASSERT_TRUE(picture && inner && inner->m_type == TCFrame::kCellText);
    const std::vector<TCFrame*> tables = FramesOfType(doc, TCFrame::kTable);
    ASSERT_EQ(tables.size(), 2u);
    TCFrame* outer = HoldingFrame(tables[1]);
    ASSERT_TRUE(outer && outer->m_type == TCFrame::kCellText);
    // The height expected below includes this spare room. Without any, the outer cell would add
    // nothing and the check could not tell whether it was counted.
    ASSERT_GT(outer->m_rect.Height(), tables[1]->m_rect.Height()) << "the outer cell has room below the table";
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    {
        SCOPED_TRACE("a height of 100 per cent in a table alone in its cell reaches the outer cell's bottom");
        requests.Clear();
        TCImportedFrameRequest& r = requests.Of(picture);
        r.pending = true;
        // A negative request is a percentage, so -100 asks for the full height. The cell's height
        // less its insets is what the picture gets, plus the room the outer cell has below the
        // inner table, because that table stands alone there.
        r.heightRequest = -100;
        // Worked out before the call, since resolving may change the very rectangles it is built
        // from.
        const int32_t expected = inner->m_rect.Height() - inner->m_insets.top - inner->m_insets.bottom
                                 + outer->m_rect.Height() - tables[1]->m_rect.Height();
        ResolvePercentSize(doc, op, picture, inner);
        EXPECT_EQ(picture->m_rect.Height(), expected);
        // Unlike ResolveImportedPositions, resolving a size settles the frame: its pending flag is
        // off afterwards.
        EXPECT_FALSE(requests.IsPending(picture));
    }
    {
        SCOPED_TRACE("taller than a sheet: as tall as the cell");
        requests.Clear();
        // Pending with no percentage asked for, so only the limits of the cell can change the
        // picture. It starts 17000 twips high and comes back at the cell's whole height, insets
        // included.
        requests.Of(picture).pending = true;
        const TRect r = picture->m_rect;
        picture->SetFrameRect(TRect{r.left, r.top, r.right, r.top + 17000}, true);
        ResolvePercentSize(doc, op, picture, inner);
        EXPECT_EQ(picture->m_rect.Height(), inner->m_rect.Height());
    }
    {
        SCOPED_TRACE("wider than the cell: between its insets");
        requests.Clear();
        requests.Of(picture).pending = true;
        const TRect r = picture->m_rect;
        // Made 500 twips wider than the whole cell. Width is cut to the space between the insets,
        // while the height of 300 stays, so this limit does not keep the picture's shape.
        picture->SetFrameRect(TRect{r.left, r.top, r.left + inner->m_rect.Width() + 500, r.top + 300}, true);
        ResolvePercentSize(doc, op, picture, inner);
        EXPECT_EQ(picture->m_rect.left, inner->m_rect.left + inner->m_insets.left);
        EXPECT_EQ(picture->m_rect.right, inner->m_rect.right - inner->m_insets.right);
        EXPECT_EQ(picture->m_rect.Height(), 300);
    }
    {
        SCOPED_TRACE("a frame the import did not make keeps its size");
        requests.Clear();
        const TRect r = picture->m_rect;
        // The same 17000 twips that were cut to the cell above, but with the requests cleared the
        // picture has no entry. Without that condition, frames the user sized would be changed
        // too.
        picture->SetFrameRect(TRect{r.left, r.top, r.right, r.top + 17000}, true);
        ResolvePercentSize(doc, op, picture, inner);
        EXPECT_EQ(picture->m_rect.Height(), 17000);
    }
    requests.Clear();
}

TEST_F(HtmlImportLayout, NoBreakSpacesBecomeBlanksThatDoNotBreakAndEmptyParagraphsEmpty)
{
    // Expected are 17 codes: "a b" and its end, the end of the empty paragraph, then "1.", a tab,
    // and the item's words with both no-break spaces still code 00A0. In "a b" the space is a
    // plain blank, so its not breaking has to be held elsewhere.
    CZelDoc* doc = Open("<body><p>a&nbsp;b</p><p>&nbsp;</p><ol><li>&nbsp;one&nbsp;two</li></ol><p>end</p></body>");
    ASSERT_TRUE(doc);
    // The empty paragraph holds only its mark; a numbered one keeps its no-break spaces (its
    // number's text stands before them).
    EXPECT_EQ(BodyCodes(doc).substr(0, 17), std::u16string(u"a b||1.\t\u00A0one\u00A0two|"));
    TCTextAttArray* atts = doc->GetTextAttArray();
    TCLine* first = doc->GetFirstBodyLine();
    ASSERT_TRUE(first && first->GetCharCount() >= 3);
    const TCCharNode* blank = first->GetCharNode(1);
    EXPECT_EQ(blank->TextCode(), u' ');
    // The no-break quality sits in style bit 0x20 of the blank's text attribute, not in its
    // character code. The letter before it must lack the bit, which shows that the blank was given
    // an attribute of its own.
    EXPECT_TRUE(atts->GetAtOrDefault(blank->attr).GetStyle() & 0x20) << "a blank that does not break";
    EXPECT_FALSE(atts->GetAtOrDefault(first->GetCharNode(0)->attr).GetStyle() & 0x20);
    TCLine* empty = first->GetOwner()->GetNextLine(first);
    ASSERT_TRUE(empty);
    // One node is the paragraph's own mark, so the no-break space that kept the paragraph open in
    // HTML is gone from the text.
    EXPECT_EQ(empty->GetCharCount(), 1);

    // Our own page keeps both.
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("saved.html"), &html);
    ASSERT_TRUE(again);
    // On the way out the flagged blank is written as an entity again. A plain space there would
    // come back as one that breaks, and the style check on the reopened page would fail.
    EXPECT_TRUE(html.contains("a&nbsp;b")) << html.toStdString();
    EXPECT_EQ(BodyCodes(again).substr(0, 5), u"a b||");
    TCLine* line = again->GetFirstBodyLine();
    EXPECT_TRUE(again->GetTextAttArray()->GetAtOrDefault(line->GetCharNode(1)->attr).GetStyle() & 0x20);
    EXPECT_EQ(line->GetOwner()->GetNextLine(line)->GetCharCount(), 1);
}

TEST_F(HtmlImportLayout, AGroupsPendingMembersGoToTheirAnchorOffsets)
{
    CZelDoc* doc = Open("<body><p>text</p></body>", QStringLiteral("group.html"));
    ASSERT_TRUE(doc);
    // The group stands on the stack and is not part of the document. Given as the second argument
    // of ResolveImportedPositions, it has its own member list resolved; the other tests pass null
    // and have the document's frames resolved.
    TCFrame group;
    group.m_type = TCFrame::kGroup;
    group.SetContent(group.CreateContent(TCFrame::kGroup));
    TCFrameList* members = group.GetGroupList();
    ASSERT_TRUE(members);
    auto* pending = new TCFrame;
    auto* settled = new TCFrame;
    // Both members get the same rectangle and the same offsets, and only one is entered in the
    // requests. Any difference afterwards can come only from the pending flag.
    for (TCFrame* m : {pending, settled}) {
        m->m_type = TCFrame::kRectangle;
        m->m_id = doc->NewFrameId();
        m->SetFrameRect(TRect{100, 100, 400, 300}, true);
        m->m_anchorOffsetX = 1000;
        m->m_anchorOffsetY = 2000;
        members->AddFrame(m, TCFrame::kNoZOrder);
    }
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    requests.Clear();
    requests.Of(pending).pending = true;
    // The offsets are plain ones, with no kProvisionalBase taken off, so they are the new corner
    // itself. The member's 300 by 200 size is kept: from (1000, 2000) it reaches to (1300, 2200).
    ResolveImportedPositions(doc, &group);
    // Moved whole, its offset from the page its new corner; the other member stays.
    EXPECT_EQ(pending->m_rect, (TRect{1000, 2000, 1300, 2200}));
    EXPECT_EQ(pending->m_offsetX, 1000);
    EXPECT_EQ(pending->m_offsetY, 2000);
    EXPECT_EQ(settled->m_rect, (TRect{100, 100, 400, 300}));
    requests.Clear();
}

namespace {

// The top of a line on its page (lines keep their bottom as their y).
int32_t LineTop(TCLine* line) { return line->GetFrame()->m_rect.top + line->GetY() - line->GetHeight(); }

// The page x of a line's node.
int32_t NodeX(TCLine* line, int i) { return line->GetFrame()->m_rect.left + line->XPositions().at(size_t(i)); }

// The first line below a frame's bottom, from its anchor's line on.
TCLine* FirstLineBelow(TCFrame* f)
{
    // A line counts as below when its top is at or past the frame's bottom, so one that only
    // partly passes the bottom is still beside the frame. Null when the text ends before that.
    TCLine* l = f->m_anchorLine;
    while (l && LineTop(l) < f->m_rect.bottom)
        l = l->GetOwner()->GetNext(l);
    return l;
}

// A left picture stands at its frame's left edge from its anchor line's top, the text of that
// line right of it; a right one at the right edge with the text ending before it. Lines below
// the picture run the frame's whole width again.
void ExpectFloatingBesideTheText(TCFrame* picture, int side, const TRect& within, bool anchorLeadsLine = true)
{
    // A failed ASSERT in a helper returns from the helper only, and the calling test goes on.
    // Callers therefore check for themselves the pointers they use afterwards.
    ASSERT_TRUE(picture && picture->m_anchorLine);
    EXPECT_TRUE(picture->IsFloating());
    EXPECT_EQ(picture->m_basis, 2);
    EXPECT_EQ(picture->m_flags & 0x30, 0x10u) << "the text runs beside it";
    // Bits 5 and 6 of m_reserved hold the side, 1 for left and 2 for right, the same values the
    // tests' case tables use.
    EXPECT_EQ((picture->m_reserved >> 5) & 3, side);
    EXPECT_EQ(picture->m_rect.Width(), 600);
    EXPECT_EQ(picture->m_rect.Height(), 300);
    TCLine* line = picture->m_anchorLine;
    EXPECT_EQ(picture->m_rect.top, LineTop(line));
    if (side == 1) {
        EXPECT_EQ(picture->m_offsetX, 0);
        EXPECT_EQ(picture->m_rect.left, within.left);
    } else {
        // The offset runs from the holding frame's left edge, also for a right picture. In a frame
        // 9000 twips wide, a picture 600 wide has the offset 8400.
        EXPECT_EQ(picture->m_offsetX, within.Width() - 600);
        EXPECT_EQ(picture->m_rect.right, within.right);
    }
    // The text of the anchor's line, and of every line beside the picture, keeps clear of it. (The
    // composer does not yet narrow the anchor's own line for text before the anchor.)
    if (!anchorLeadsLine)
        return;
    // Goes through each line whose top is above the picture's bottom. The last node of a line,
    // blanks and objects are left out, the picture's own node among them, as only the visible
    // words have to keep clear.
    for (TCLine* l = line; l && LineTop(l) < picture->m_rect.bottom; l = l->GetOwner()->GetNext(l))
        for (int i = 0; i + 1 < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (!n->IsText() || n->TextCode() == u' ')
                continue;
            if (side == 1) {
                EXPECT_GE(NodeX(l, i), picture->m_rect.right) << "node " << i;
            } else {
                EXPECT_LE(NodeX(l, i), picture->m_rect.left) << "node " << i;
            }
        }
    TCLine* below = FirstLineBelow(picture);
    ASSERT_TRUE(below && below->GetCharCount() > 2) << "the paragraph runs on below the picture";
    // Node 0 within 30 twips, 2 pixels, of the frame's left edge shows that the line starts at the
    // margin again and is no longer pushed aside by a left picture.
    EXPECT_LT(below->XPositions().at(0), 30);
}

// The nodes of a frame's paragraph before its anchor.
int PlaceInParagraph(TCFrame* f)
{
    // The anchor's index counts from its own line, so the nodes of the paragraph's earlier lines
    // are added. An index of 4 after lines of 20 and 18 nodes gives 42. The sum stays the same
    // when lines break elsewhere, so it can be compared across a save.
    int place = f->m_anchorIndex;
    for (TCLine* l = f->m_anchorLine->GetParagraphHeadInFrame(); l && l != f->m_anchorLine; l = l->GetOwner()->GetNext(l))
        place += l->GetCharCount();
    return place;
}

} // namespace

TEST_F(HtmlImportLayout, PicturesAlignedLeftOrRightFloatAtThatSideOfTheirParagraphAndTheOthersStayInTheLine)
{
    // Enough words for the paragraph to run on below a 300 twip picture, which the helper asks
    // for. The 60 words put before some pictures push the anchor off the paragraph's first line.
    const QByteArray words = QByteArray("word ").repeated(150);
    const struct {
        const char* align;
        int side; // 1 left, 2 right, 0 in the line
        int wordsBefore; // of the picture's paragraph
    } cases[] = {
        {"left", 1, 0}, {"RIGHT", 2, 0}, {"right", 2, 60}, {"left", 1, 60},
        {"middle", 0, 0}, {"top", 0, 0}, {"bottom", 0, 0}, {"center", 0, 0}, {nullptr, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.align ? c.align : "no align") << ", " << c.wordsBefore << " words before");
        const QByteArray align = c.align ? QByteArray(" align=") + c.align : QByteArray();
        CZelDoc* doc = Open("<body><p>First paragraph.</p><p>" + QByteArray("before ").repeated(c.wordsBefore)
                            + "<img src=\"pic.png\"" + align + ">" + words + "</p></body>",
                            QStringLiteral("side-%1.html").arg(++n));
        ASSERT_TRUE(doc);
        TCFrame* picture = Pictures(doc, 0);
        TCFrame* body = HoldingFrame(picture);
        ASSERT_TRUE(picture && body);
        ASSERT_EQ(body->m_type, TCFrame::kBodyText);
        // "First paragraph." takes a single line, so the body's second line is the first line of
        // the picture's paragraph.
        TCLine* head = doc->GetFirstBodyLine()->GetOwner()->GetNext(doc->GetFirstBodyLine());
        ASSERT_TRUE(head && picture->m_anchorLine);
        if (c.side) {
            ExpectFloatingBesideTheText(picture, c.side, body->m_rect, c.wordsBefore == 0);
            // From the paragraph's top down to the line its anchor stands in.
            EXPECT_EQ(picture->m_anchorLine == head, c.wordsBefore == 0);
            // The vertical offset is taken from the paragraph's top, not from the anchor's line: 0
            // for a picture that leads its paragraph, and the height of the lines above the anchor
            // for the others.
            EXPECT_EQ(picture->m_offsetY, LineTop(picture->m_anchorLine) - LineTop(head));
        } else {
            EXPECT_FALSE(picture->IsFloating());
            TCLine* line = picture->m_anchorLine;
            ASSERT_TRUE(line && line->GetCharCount() > 2);
            EXPECT_EQ(line->GetCharNode(0)->kind, 3);
            // Node 0 is the picture itself, as no words stand before it in these cases, and node 1
            // is the first character after it. Text starting left of the picture's right edge
            // would run across it.
            EXPECT_GE(NodeX(line, 1), picture->m_rect.right) << "the words follow the picture in its line";
        }
    }
}

TEST_F(HtmlImportLayout, APictureAtASideOfACellFloatsInsideItsCell)
{
    const QByteArray words = QByteArray("cell ").repeated(60);
    for (const char* align : {"left", "right"}) {
        SCOPED_TRACE(align);
        CZelDoc* doc = Open("<body><p>before</p><table cellpadding=0 cellspacing=0><tr><td width=600><img src=\"pic.png\" align="
                                + QByteArray(align) + ">" + words + "</td><td width=200>x</td></tr></table></body>",
                            QStringLiteral("cell-%1.html").arg(QLatin1String(align)));
        ASSERT_TRUE(doc);
        TCFrame* picture = Pictures(doc, 0);
        TCFrame* cell = HoldingFrame(picture);
        ASSERT_TRUE(picture && cell);
        ASSERT_EQ(cell->m_type, TCFrame::kCellText);
        // More than three picture widths, so that words surely fit beside the picture. In a narrow
        // cell they might all go below it, and the checks on the lines beside it would prove
        // nothing.
        ASSERT_GT(cell->m_rect.Width(), 3 * 600) << "room beside the picture";
        ExpectFloatingBesideTheText(picture, align[0] == 'l' ? 1 : 2, cell->m_rect);
        // Within its cell, from the cell's first line.
        EXPECT_EQ(picture->m_anchorLine, cell->GetFirstLine());
        EXPECT_GE(picture->m_rect.top, cell->m_rect.top);
        EXPECT_LE(picture->m_rect.bottom, cell->m_rect.bottom);
    }
}

TEST_F(HtmlImportLayout, APastedPictureAtASideFloatsBesideTheTextOfTheParagraphItGoesTo)
{
    CZelDoc* doc = TheApp().NewDocument();
    ASSERT_TRUE(doc);
    CZelView* view = ViewOf(doc);
    ASSERT_TRUE(view);
    TCZelOp* op = view->GetZelOp();
    op->GetCaret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    const std::u16string text = u"Hello world\nSecond line";
    op->InsertImportedString(text.data(), int(text.size()), 0, 1, 0);
    doc->RelayoutAllPages(false);
    // A file a paste names is read only when the user allows it.
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    // One Yes is queued for the question about the file. The responder stays in force until the
    // test ends, so the paste does not wait for a user.
    answers.Queue(fw::IDYES);
    const QByteArray words = QByteArray("pasted ").repeated(40);
    view->GetCaret()->SetPosition(doc->GetFirstBodyLine(), 6, TCCaret::kText);
    auto* data = new QMimeData;
    // Pasted HTML has no page folder to resolve a relative name against, so the picture is named
    // by its full file URL. toEncoded escapes characters of the path that a URL may not hold.
    data->setData(QStringLiteral("text/html"),
                  "<p><img src=\"" + QUrl::fromLocalFile(m_host.File(QStringLiteral("pic.png"))).toEncoded()
                      + "\" align=right>" + words + "</p>");
    // Plain text is offered beside the HTML, as other programs do. Had the paste taken it, no
    // picture would be found below. The clipboard takes ownership of data with setMimeData, so the
    // test does not delete it.
    data->setText(QStringLiteral("plain"));
    QGuiApplication::clipboard()->setMimeData(data);
    view->OnCommand(57637);
    TCFrame* picture = Pictures(doc, 0);
    ASSERT_TRUE(picture && HoldingFrame(picture));
    TCFrame* body = HoldingFrame(picture);
    ExpectFloatingBesideTheText(picture, 2, body->m_rect);
    // The pasted paragraph goes on from where the caret was, behind "Hello ".
    TCLine* first = doc->GetFirstBodyLine();
    EXPECT_EQ(picture->m_anchorLine, first);
    // The caret stood at 6, behind the six characters of "Hello ", and the anchor is inserted
    // exactly there. The first pasted paragraph joins the one it lands in and does not start a new
    // one.
    EXPECT_EQ(picture->m_anchorIndex, 6);
    EXPECT_EQ(first->GetCharNode(0)->TextCode(), u'H');
    // The clipboard outlives the test, so it is emptied to keep later tests from pasting this
    // page.
    QGuiApplication::clipboard()->clear();
}

TEST_F(HtmlImportLayout, APictureAtASideKeepsItsSideSizeParagraphAndCellThroughOurOwnPage)
{
    const QByteArray words = QByteArray("word ").repeated(150);
    const QByteArray cellWords = QByteArray("cell ").repeated(60);
    const struct {
        const char* align;
        int side;
        bool inCell;
        int wordsBefore; // in the picture's paragraph
    } cases[] = {{"right", 2, false, 0}, {"left", 1, false, 0}, {"left", 1, true, 0}, {"right", 2, true, 0},
                 {"right", 2, false, 60}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << (c.inCell ? " in a cell" : " in the body") << ", "
                                        << c.wordsBefore << " words before");
        const QByteArray img = "<img src=\"pic.png\" align=" + QByteArray(c.align) + ">";
        const QByteArray page = c.inCell ? "<body><p>before</p><table cellpadding=0 cellspacing=0><tr><td width=600>" + img
                                               + cellWords + "</td><td width=200>x</td></tr></table><p>after</p></body>"
                                         : "<body><p>First paragraph.</p><p>" + QByteArray("before ").repeated(c.wordsBefore)
                                               + img + words + "</p><p>Last.</p></body>";
        // The counter goes up here and is used again for the saved page's name, so this open has
        // to come before the save. Each case then has a matching pair of files.
        CZelDoc* doc = Open(page, QStringLiteral("side-own-%1.html").arg(++n));
        ASSERT_TRUE(doc);
        TCFrame* before = Pictures(doc, 0);
        ASSERT_TRUE(before && before->m_anchorLine);
        QByteArray html;
        CZelDoc* again = SaveAndReopen(doc, QStringLiteral("side-saved-%1.html").arg(n), &html);
        ASSERT_TRUE(again);
        TCFrame* back = Pictures(again, 0);
        TCFrame* holder = HoldingFrame(back);
        ASSERT_TRUE(back && holder) << html.toStdString();
        // In the text with its side, not a layer pinned to the page.
        EXPECT_FALSE(html.contains("position:absolute")) << html.toStdString();
        EXPECT_TRUE(html.contains("align=\"" + QByteArray(c.align) + "\"")) << html.toStdString();
        ASSERT_EQ(holder->m_type, c.inCell ? TCFrame::kCellText : TCFrame::kBodyText);
        ExpectFloatingBesideTheText(back, c.side, holder->m_rect, c.wordsBefore == 0);
        // Anchored where it was in its paragraph's text, from the same height.
        EXPECT_EQ(PlaceInParagraph(back), PlaceInParagraph(before));
        EXPECT_EQ(back->m_offsetY, before->m_offsetY);
        if (c.inCell) {
            EXPECT_EQ(back->m_anchorLine, holder->GetFirstLine());
            EXPECT_GE(back->m_rect.top, holder->m_rect.top);
            EXPECT_LE(back->m_rect.bottom, holder->m_rect.bottom);
        } else {
            // Its paragraph is still the second, the words beside it.
            TCLine* head = again->GetFirstBodyLine()->GetOwner()->GetNextLine(again->GetFirstBodyLine());
            ASSERT_TRUE(head);
            EXPECT_EQ(back->m_anchorLine->GetParagraphHeadInFrame(), head);
            EXPECT_EQ(back->m_offsetY == 0, c.wordsBefore == 0);
        }
        // No paragraph gained or lost, and every word is there.
        EXPECT_EQ(BodyCodes(again), BodyCodes(doc));
    }
}

TEST_F(HtmlImportLayout, AFloatingPicturePlacedOnThePageStillGoesOutAsALayerAtItsPlace)
{
    const QByteArray words = QByteArray("word ").repeated(150);
    CZelDoc* doc = Open("<body><p>First paragraph.</p><p><img src=\"pic.png\" align=right>" + words + "</p></body>",
                        QStringLiteral("float-own.html"));
    ASSERT_TRUE(doc);
    TCFrame* picture = Pictures(doc, 0);
    ASSERT_TRUE(picture && picture->IsFloating());
    // Placed from the page, at no side.
    picture->m_basis = 0;
    picture->m_reserved &= uint8_t(~0x60);
    const TRect place = picture->m_rect;
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("float-saved.html"), &html);
    ASSERT_TRUE(again);
    TCFrame* back = Pictures(again, 0);
    ASSERT_TRUE(back) << html.toStdString();
    EXPECT_TRUE(html.contains("position:absolute")) << html.toStdString();
    EXPECT_FALSE(html.contains("align=\"right\"")) << html.toStdString();
    EXPECT_EQ(back->m_rect.Width(), 600);
    EXPECT_EQ(back->m_rect.Height(), 300);
    EXPECT_TRUE(back->IsFloating());
    // A pixel is 15 twips, so a tolerance of 14 lets a place rounded to whole pixels pass but not
    // one that is a full pixel off.
    EXPECT_NEAR(back->m_rect.left, place.left, 14);
    EXPECT_NEAR(back->m_rect.top, place.top, 14);
    EXPECT_EQ(BodyCodes(again), BodyCodes(doc));
}

TEST_F(HtmlImportLayout, AKnownAnchorOffsetIsTakenFromTheBasisFrameBelowThePageHead)
{
    // The reader gives its floating pictures places known only from the text; a place given as a
    // plain offset from the basis frame comes from other makers of pending frames, so it is set
    // here on pictures that floated.
    CZelDoc* doc = Open("<body><p><img src=\"pic.png\" align=left>body words</p><table cellpadding=0><tr><td>"
                        "<img src=\"pic.png\" align=left>cell words</td></tr></table></body>",
                        QStringLiteral("known.html"));
    ASSERT_TRUE(doc);
    TCFrame* inBody = Pictures(doc, 0);
    TCFrame* inCell = Pictures(doc, 1);
    ASSERT_TRUE(inBody && inCell);
    TCFrame* body = HoldingFrame(inBody);
    TCFrame* cell = HoldingFrame(inCell);
    ASSERT_TRUE(body && cell && body->m_type == TCFrame::kBodyText && cell->m_type == TCFrame::kCellText);
    // The basis of a line in a cell is the body, not the cell. Offsets for the second picture are
    // therefore given from the body and have to be turned into offsets within the cell.
    ASSERT_EQ(FindAnchorBasisFrame(doc, inCell->m_anchorLine), body) << "a cell's lines are placed from the body";
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    requests.Clear();
    for (TCFrame* f : {inBody, inCell}) {
        requests.Of(f).pending = true;
        // No kProvisionalBase is taken off these, so they count as known offsets from the basis
        // frame and the anchor character's x is not added.
        f->m_anchorOffsetX = 300;
        f->m_anchorOffsetY = 45;
    }
    ResolveImportedPositions(doc, nullptr);
    // A line's y is its bottom, so its height less its y is its top within the frame, negated.
    // With ascent 220, descent 60 and y 700 the result is -420, which turns an offset from the
    // frame's top into one from the paragraph's top.
    const auto headDrop = [](TCFrame* f) {
        TCLine* head = f->m_anchorLine->GetParagraphHeadInFrame();
        return head->GetAscent() + head->GetDescent() - head->GetY();
    };
    // In the body, its own basis: 120 twips of page head off each way.
    EXPECT_EQ(inBody->m_offsetX, 300 - 120);
    EXPECT_EQ(inBody->m_offsetY, 45 - 120 + headDrop(inBody));
    // In a cell, from the body: the cell's distance from it, and the cell's first line's top.
    const TCLine* first = cell->GetFirstLine();
    // Body left less cell left moves the offset from the body's edge to the cell's. A cell
    // starting 200 twips into the body would give 300 - 200 - 120 = -20.
    EXPECT_EQ(inCell->m_offsetX, 300 + body->m_rect.left - cell->m_rect.left - 120);
    // (A page opened from HTML is in web layout, where a frame's top on its page is its own top.)
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    // The last terms are the top of the cell's first line. The picture's paragraph starts on that
    // line, so they cancel headDrop here, leaving 45 less the distance between the two tops and
    // the 120 of page head.
    EXPECT_EQ(inCell->m_offsetY, 45 + body->m_rect.top - cell->m_rect.top - 120 + headDrop(inCell)
                                     + first->GetY() - first->GetAscent() - first->GetDescent());
    requests.Clear();
}
