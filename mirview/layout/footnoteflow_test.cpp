#include "layout/footnoteflow.h"

#include <map>

#include <QStringList>
#include <gtest/gtest.h>

#include "layout/reflow_testdoc.h"
#include "model/modelhooks.h"
#include "model/typeset.h"

using namespace flowtest;

namespace {

// A footnote reference carries its note number in the value; its attribute is any text attribute.
TCCharNode FootnoteRef(uint16_t note) { return MakeCharNode(note, 5, 2, 1); }

// The note texts the notes service would find, by number.
std::map<int, TCLine*>& NoteLines()
{
    static std::map<int, TCLine*> lines;
    return lines;
}

struct NotesDoc : FlowDoc {
    explicit NotesDoc(int pages = 1, int columns = 1) : FlowDoc(pages, columns), m_hooks(Hooks())
    {
        NoteLines().clear();
        doc.GetTypesetInfo()->GetFootnote().m_noteCount = 3;
    }
    static TCModelHooks Hooks()
    {
        TCModelHooks h = ModelHooks();
        h.findNoteText = [](fw::Document*, int note) { return NoteLines().count(note) ? NoteLines()[note] : nullptr; };
        // The frame with id 99 holds references to notes 7 to 8.
        h.frameFootnoteRefRange = [](fw::Document*, uint32_t id, int* first, int* last) {
            if (id != 99)
                return false;
            *first = 7;
            *last = 8;
            return true;
        };
        return h;
    }
    // A footnote area on the page serving the column, holding one line per note.
    TCFrame* AddNoteArea(TCPage* page, TCFrame* column, std::initializer_list<int> notes)
    {
        auto* area = new TCFrame;
        area->m_type = TCFrame::kFootnoteArea;
        area->m_id = doc.NewFrameId();
        area->m_ownerFrameId = column->m_id;
        area->m_rect = {0, 5000, 3000, 6000};
        page->GetLayoutFrames().AddFrame(area, TCFrame::kNoZOrder);
        area->SetPage(page, 0);
        for (int n : notes)
            NoteLines()[n] = AddLine(area, QStringLiteral("n%1").arg(n));
        return area;
    }
    static std::string Lines(TCFrame* frame)
    {
        QStringList out;
        for (TCLine* l = frame->GetFirstLine(); l; l = frame->GetLineList()->GetNext(l))
            out << Text(l);
        return out.join(' ').toStdString();
    }

private:
    ScopedModelHooks m_hooks;
};

TEST(FootnoteFlow, ReferencesAreFoundInTheTextAndInAnchoredFrames)
{
    NotesDoc d;
    TCLine* a = FlowDoc::AddLine(d.Body(1), "a");
    TCLine* b = FlowDoc::AddLine(d.Body(1), "b");
    b->GetNodes()->InsertAt(0, FootnoteRef(2));
    EXPECT_EQ(FindFootnoteToMove(&d.doc, d.Body(1), a), 2);
    a->GetNodes()->InsertAt(0, MakeCharNode(99, 0, 3)); // an anchored table with notes 7 and 8
    EXPECT_EQ(FindFootnoteToMove(&d.doc, d.Body(1), a), 7);
    EXPECT_EQ(FindFootnoteToMove(&d.doc, d.Body(1), b), 2);
    // A document without footnotes looks for none.
    d.doc.GetTypesetInfo()->GetFootnote().m_noteCount = 0;
    EXPECT_EQ(FindFootnoteToMove(&d.doc, d.Body(1), a), 0);
}

TEST(FootnoteFlow, LaterColumnsOfThePageAreSearchedAndAnEarlierColumnAsksTheNotesService)
{
    NotesDoc d(1, 2);
    TCLine* a = FlowDoc::AddLine(d.Body(1, 0), "a");
    FlowDoc::AddLine(d.Body(1, 1), "b")->GetNodes()->InsertAt(0, FootnoteRef(3));
    EXPECT_EQ(FindFootnoteToMove(&d.doc, d.Body(1, 0), a), 0);
    EXPECT_EQ(FindFootnoteInFrames(&d.doc, d.Page(1), d.Body(1, 0), a), 3);

    // Not the page's last column: the note service places the note when its area serves the column.
    d.AddNoteArea(d.Page(1), d.Body(1, 0), {3});
    int placed = 0;
    FlowServices().moveFootnoteToPage = [&](CZelDoc*, TCPage*, TCFrame*, int note) { return placed = note, 1; };
    EXPECT_EQ(PlaceFootnoteOnPage(&d.doc, d.Page(1), d.Body(1, 0), 3), 1);
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(PlaceFootnoteOnPage(&d.doc, d.Page(1), d.Body(1, 0), 4), 0); // no such note text
}

TEST(FootnoteFlow, NoteTextMovesToTheNextPageWithTheAreasAfterIt)
{
    NotesDoc d;
    TCFrame* column = d.Body(1);
    FlowDoc::AddLine(column, "a")->GetNodes()->InsertAt(0, FootnoteRef(1));
    column->m_ownerFrameId = d.AddNoteArea(d.Page(1), column, {1})->m_id;
    auto* other = new TCFrame; // a second column's area after it on the page
    other->m_type = TCFrame::kFootnoteArea;
    other->m_ownerFrameId = 12345;
    d.Page(1)->GetLayoutFrames().AddFrame(other, TCFrame::kNoZOrder);
    NoteLines()[2] = FlowDoc::AddLine(other, "n2");
    std::vector<TCPage*> rebuilt;
    FlowServices().rebuildRunAroundArray = [&](TCPage* p) { rebuilt.push_back(p); };
    FlowServices().getFrameExtent = [](CZelDoc*, TCFrame* col) { return col->m_rect; };
    FlowServices().createFootnoteFrame = [](CZelDoc* doc, TCPage*, const TRect& r) {
        TCFrame* f = doc->NewFrame(TCFrame::kFootnoteArea);
        f->m_rect = r;
        return f;
    };
    HintLog view;
    d.doc.AddListener(&view);

    // The column is the page's last: the note goes to the next page, which must be made first.
    ASSERT_EQ(PlaceFootnoteOnPage(&d.doc, d.Page(1), column, 1), 1);
    ASSERT_EQ(d.doc.GetBodyPages()->GetSize(), 2);
    TCFrame* target = d.Page(2)->GetFootnoteFrame();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_ownerFrameId, d.Body(2)->m_id);
    EXPECT_EQ(NotesDoc::Lines(target), "n1 n2");
    EXPECT_EQ(d.Page(1)->GetFootnoteFrame(), nullptr); // both emptied areas are gone
    EXPECT_EQ(column->m_ownerFrameId, 0) << "the column names no area that is gone";
    EXPECT_EQ(rebuilt, (std::vector<TCPage*>{d.Page(1), d.Page(2)}));
    EXPECT_EQ(view.Count(1), 1);
    EXPECT_FALSE(view.rects.empty());
    d.doc.RemoveListener(&view);

    // A note that is not on the page is left alone.
    EXPECT_EQ(MoveFootnoteTextToNextPage(&d.doc, d.Page(1), 1), 0);
}

TEST(FootnoteFlow, ASourceAreaThatKeepsTextShrinksToIt)
{
    NotesDoc d(2);
    FlowServices().rebuildRunAroundArray = [](TCPage*) {};
    TCFrame* area = d.AddNoteArea(d.Page(1), d.Body(1), {1, 2});
    TCLine* keep = NoteLines()[1];
    keep->SetY(kAscent);
    keep->SetDescent(kLineHeight - kAscent);
    FlowDoc::AddLine(d.Body(2), "x"); // page 2 has its own area waiting
    TCFrame* target = d.AddNoteArea(d.Page(2), d.Body(2), {3});
    ASSERT_EQ(MoveFootnoteTextToNextPage(&d.doc, d.Page(1), 2), 1);
    EXPECT_EQ(NotesDoc::Lines(area), "n1");
    EXPECT_EQ(NotesDoc::Lines(target), "n2 n3");
    EXPECT_EQ(area->m_rect.top, area->m_rect.bottom - kLineHeight);
}

} // namespace
