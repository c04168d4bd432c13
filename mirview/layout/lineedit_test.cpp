/*
 * Checks the line editing services on small hand-built documents. A shared helper rebuilds a
 * two-paragraph document for each place in its text, sets caret, block anchor and drop position,
 * runs one split or merge, then compares document offsets and node values from before and after.
 * Further tests cover refused input, the values a new line inherits, empty-line removal, and the
 * breaks and first paragraphs put into frames. A fake caret is installed through scoped hooks
 * before the edit under test, and error codes are caught through a replaced model hook, so a lost
 * caret can be checked by its number.
 */
#include "layout/lineedit.h"

#include <gtest/gtest.h>

#include "caret/position_testcaret.h"
#include "layout/navigation.h"
#include "layout/navigation_testdoc.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

// Two paragraphs over four lines; the second line holds a surrogate pair (two nodes).
struct SplitDoc : TestDoc {
    TCFrame* body = nullptr;
    // The original lines in order; edits move nodes between them and may add lines to the frame,
    // but this vector is not updated, so its indexes go on naming the same line objects.
    std::vector<TCLine*> lines;

    SplitDoc()
    {
        TCPage* page = AddPage();
        body = AddFrame(page, TCFrame::kBodyText);
        lines.push_back(AddLine(body, QString::fromUtf16(u"가나ab"), true, false));
        lines.push_back(AddLine(body, QString::fromUtf16(u"c\U0001F600d\n"), false, true));
        lines.push_back(AddLine(body, QString::fromUtf16(u"xyz "), true, false));
        lines.push_back(AddLine(body, QString::fromUtf16(u"w\n"), false, true));
    }

    // Where a place lies in the whole body text: same offset, same character.
    int Offset(TCLine* line, int index) { return GetDocumentFirstLine(&doc)->CountNodesTo(line, index); }
    // Complements Offset: an edit that dropped or reordered nodes could leave an offset right
    // while another character stands there. Answers -1 where the place has no node, so such places
    // compare as equal too.
    int ValueAt(TCLine* line, int index)
    {
        TCPosition p(line, index);
        const TCCharNode* n = p.GetNode(2);
        return n ? int(n->value) : -1;
    }
};

// Holds a line number instead of a pointer, so that a place listed on one document can be looked
// up in another, freshly built one.
struct Place {
    int line;
    int index;
};

// Every place of the text, end-of-line places included.
std::vector<Place> AllPlaces(SplitDoc& d)
{
    std::vector<Place> out;
    for (int l = 0; l < int(d.lines.size()); ++l)
        for (int i = 0; i <= d.lines[size_t(l)]->GetCharCount(); ++i)
            out.push_back({l, i});
    return out;
}

// Runs an edit with the caret, block anchor and drop position on three places and keys taken
// for them, and checks each still names the same character afterwards.
template <typename Edit>
void ExpectPlacesKept(Edit edit, const char* what)
{
    // Serves only to list the places. Every round edits a document of its own, since an edit
    // changes the lines that the next round's places refer to.
    SplitDoc probe;
    std::vector<Place> places = AllPlaces(probe);
    for (size_t k = 0; k < places.size(); ++k) {
        SplitDoc d;
        Place a = places[k];
        Place b = places[(k + 3) % places.size()];
        Place c = places[(k + 7) % places.size()];
        FakeCaret caret;
        caret.mode = 2;
        caret.line = d.lines[size_t(a.line)];
        caret.index = a.index;
        caret.anchorLine = d.lines[size_t(b.line)];
        caret.anchorIndex = b.index;
        caret.drop.Set(d.lines[size_t(c.line)], c.index);
        caret.dropPending = true;
        ScopedFakeCaret hooks(caret);
        const int offsets[3] = {d.Offset(caret.line, a.index), d.Offset(caret.anchorLine, b.index),
            d.Offset(caret.drop.GetLine(), c.index)};
        const int values[3] = {d.ValueAt(caret.line, a.index), d.ValueAt(caret.anchorLine, b.index),
            d.ValueAt(caret.drop.GetLine(), c.index)};
        // The edit is not handed this key, so Resolve has to find the caret's character again from
        // what Set stored, even when its node now sits on another line.
        TCPositionKey key;
        ASSERT_EQ(key.Set(&d.doc, d.body, caret.line, a.index), 1);

        edit(d, caret.Handle());

        SCOPED_TRACE(testing::Message() << what << ": caret at line " << a.line << " index " << a.index);
        // Read back from the fake caret, since the edit is expected to have rewritten its lines
        // and indexes in place.
        TCPosition after[3] = {{caret.line, caret.index}, {caret.anchorLine, caret.anchorIndex}, caret.drop};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(after[i].IsValid()) << "place " << i;
            EXPECT_EQ(d.Offset(after[i].GetLine(), after[i].GetIndex()), offsets[i]) << "place " << i;
            EXPECT_EQ(d.ValueAt(after[i].GetLine(), after[i].GetIndex()), values[i]) << "place " << i;
        }
        TCLine* keyLine = nullptr;
        int keyIndex = 0;
        ASSERT_EQ(key.Resolve(&d.doc, keyLine, keyIndex, false), 1);
        EXPECT_EQ(d.Offset(keyLine, keyIndex), offsets[0]);
        EXPECT_EQ(d.ValueAt(keyLine, keyIndex), values[0]);
    }
}

TEST(LineEdit, SplitKeepsEveryPlaceOnItsCharacter)
{
    struct Row {
        const char* name;
        int line;
        int index;
        bool intoNext; // split into the following line instead of a new one
    };
    const Row rows[] = {
        {"first node of a paragraph", 0, 0, false},
        {"inside the first line", 0, 2, false},
        {"last node of a line", 0, 3, false},
        {"before the paragraph mark", 1, 3, false},
        {"between the surrogate halves", 1, 2, false},
        {"first node, into the next line", 0, 0, true},
        {"inside, into the next line", 0, 1, true},
        {"second paragraph, into its next line", 2, 2, true},
    };
    for (const Row& r : rows)
        ExpectPlacesKept(
            [&](SplitDoc& d, TCCaret* caret) {
                // An ASSERT that fails in here leaves only this lambda; the helper then still runs
                // its own checks on the document as it stands.
                TCLine* line = d.lines[size_t(r.line)];
                TCLine* target = r.intoNext ? d.lines[size_t(r.line + 1)] : nullptr;
                TCLine* got = SplitLine(line, r.index, target, caret);
                ASSERT_NE(got, nullptr);
                EXPECT_TRUE(line->IsRelayoutPending());
                EXPECT_TRUE(got->IsRelayoutPending());
                if (!target) {
                    EXPECT_EQ(d.body->GetLineList()->GetNext(line), got);
                }
            },
            r.name);
}

TEST(LineEdit, MergeKeepsEveryPlaceOnItsCharacter)
{
    const struct {
        const char* name;
        int line;
        int count;
    } rows[] = {
        {"one node back", 1, 1},
        {"half the line back", 1, 2},
        {"the whole line back", 1, 5},
        {"a whole line, leaving it empty", 3, 2},
    };
    for (const auto& r : rows)
        ExpectPlacesKept(
            [&](SplitDoc& d, TCCaret* caret) {
                TCLine* line = d.lines[size_t(r.line)];
                TCLine* target = d.lines[size_t(r.line - 1)];
                ASSERT_EQ(MoveLeadingNodesToLine(line, r.count, target, caret), target);
            },
            r.name);
}

TEST(LineEdit, SplitAtOrPastTheEndOrOfAnEmptyLineDoesNothing)
{
    SplitDoc d;
    int before = d.body->GetLineList()->GetCount();
    EXPECT_EQ(SplitLine(d.lines[0], 4, nullptr, nullptr), nullptr);
    EXPECT_EQ(SplitLine(d.lines[0], -1, nullptr, nullptr), nullptr);
    TCLine* empty = TestDoc::AddLine(d.body, QString::fromUtf16(u""));
    EXPECT_EQ(SplitLine(empty, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(MoveLeadingNodesToLine(d.lines[1], 6, d.lines[0], nullptr), nullptr);
    EXPECT_EQ(MoveLeadingNodesToLine(d.lines[1], 0, d.lines[0], nullptr), nullptr);
    // The one extra line is the empty one added by this test; the refused calls must not leave a
    // new line behind.
    EXPECT_EQ(d.body->GetLineList()->GetCount(), before + 1);
    EXPECT_EQ(TestDoc::Text(d.lines[0]), QString::fromUtf16(u"가나ab"));
}

TEST(LineEdit, SplitNewLineTakesParagraphValuesAndTheParagraphEnd)
{
    SplitDoc d;
    TCLine* line = d.lines[1];
    // All six values differ, so a value copied into the wrong field would show.
    line->SetParaAttIndex(7);
    line->SetStyleNumber(3);
    line->SetNoteNumber(4);
    line->SetNumberingValue(5);
    line->SetBulletNumber(6);
    line->SetOutlineLevel(2);
    // Leaves "c" on the source and moves the surrogate pair, "d" and the paragraph mark. The
    // paragraph-last flag has to go with the mark, and neither line starts the paragraph.
    TCLine* fresh = SplitLine(line, 1, nullptr, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(TestDoc::Text(line), QString("c"));
    EXPECT_EQ(fresh->GetParaAttIndex(), 7);
    EXPECT_EQ(fresh->GetStyleNumber(), 3);
    EXPECT_EQ(fresh->GetNoteNumber(), 4);
    EXPECT_EQ(fresh->GetNumberingValue(), 5);
    EXPECT_EQ(fresh->GetBulletNumber(), 0); // the source ended its paragraph
    EXPECT_EQ(fresh->GetOutlineLevel(), 2);
    EXPECT_TRUE(fresh->IsParagraphLast());
    EXPECT_FALSE(line->IsParagraphLast());
    EXPECT_FALSE(fresh->IsParagraphFirst());
}

struct ErrorLog {
    // Static because the hook below is a lambda without captures and has no object to reach. The
    // constructor clears it, so codes from an earlier test are not counted.
    static inline std::vector<int> codes;
    // Starts as a copy of the current hooks, so only the error display is replaced. Declared
    // before scope and therefore destroyed after it.
    TCModelHooks hooks;
    std::unique_ptr<ScopedModelHooks> scope;
    ErrorLog()
    {
        codes.clear();
        hooks = ModelHooks();
        hooks.showErrorCode = [](int code) { codes.push_back(code); };
        scope = std::make_unique<ScopedModelHooks>(hooks);
    }
};

TEST(LineEdit, RemovingAnEmptyLineMovesCaretAnchorAndDropOff)
{
    SplitDoc d;
    TCLine* empty = new TCLine;
    empty->EnsureNodes();
    d.body->GetLineList()->InsertAfter(d.lines[1], empty);
    FakeCaret caret;
    caret.mode = 2;
    caret.line = empty;
    caret.anchorLine = empty;
    caret.drop.Set(empty, 0);
    caret.dropPending = true;
    caret.remembered = empty;
    ScopedFakeCaret hooks(caret);
    EXPECT_EQ(RemoveEmptyLine(d.lines[0], caret.Handle(), false), 0); // has nodes
    // With lines on both sides, the places go to the start of the following line and not to the
    // end of the one before.
    EXPECT_EQ(RemoveEmptyLine(empty, caret.Handle(), false), 1);
    EXPECT_EQ(caret.line, d.lines[2]);
    EXPECT_EQ(caret.index, 0);
    EXPECT_EQ(caret.anchorLine, d.lines[2]);
    EXPECT_EQ(caret.drop.GetLine(), d.lines[2]);
    EXPECT_EQ(caret.remembered, d.lines[2]);
    EXPECT_EQ(d.body->GetLineList()->GetCount(), 4);
}

TEST(LineEdit, RemoveEmptyLinesStopsAtTheFirstLineWithNodes)
{
    SplitDoc d;
    TCLineList* list = d.body->GetLineList();
    for (int i = 0; i < 3; ++i)
        list->InsertAfter(d.lines[0], new TCLine);
    // The starting line has nodes and stays, yet the three empty lines behind it go, taking the
    // count from 7 back to 4. The second call meets a line with nodes at once and answers false.
    EXPECT_TRUE(RemoveEmptyLines(d.lines[0], nullptr, false));
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_FALSE(RemoveEmptyLines(d.lines[0], nullptr, false));
}

TEST(LineEdit, RemovingTheOnlyLineOfACellKeepsTheCellEditable)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* cell = d.AddFrame(page, TCFrame::kCellText);
    TCLine* only = TestDoc::AddLine(cell, QString::fromUtf16(u""));
    only->GetNodes()->RemoveAll();
    only->SetParaAttIndex(3);
    only->SetStyleNumber(9);
    FakeCaret caret;
    caret.line = only;
    ScopedFakeCaret hooks(caret);
    ErrorLog errors;
    // Answers 1 although the cell does not stay without lines: it ends up with a line holding a
    // single paragraph mark, which takes over the paragraph attributes and style of the removed
    // one and receives the caret.
    EXPECT_EQ(RemoveEmptyLine(only, caret.Handle(), false), 1);
    TCLine* first = cell->GetFirstLine();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetCharCount(), 1);
    EXPECT_EQ(first->GetCharNode(0)->value, 10u);
    EXPECT_EQ(first->GetParaAttIndex(), 3);
    EXPECT_EQ(first->GetStyleNumber(), 9);
    EXPECT_EQ(caret.line, first);
    EXPECT_EQ(caret.mode, 1);
    EXPECT_TRUE(errors.codes.empty());
}

TEST(LineEdit, RemovingTheOnlyLineOfATextBoxReportsTheLostCaret)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* box = d.AddFrame(page, TCFrame::kTextBox);
    TCLine* only = TestDoc::AddLine(box, QString::fromUtf16(u""));
    FakeCaret caret;
    caret.line = only;
    ScopedFakeCaret hooks(caret);
    ErrorLog errors;
    // A text box, unlike a cell, gets no replacement line. With no neighbour to go to, the caret
    // cannot be placed: the error code is shown and the mode drops to 0, while the removal itself
    // still answers 1.
    EXPECT_EQ(RemoveEmptyLine(only, caret.Handle(), false), 1);
    EXPECT_EQ(errors.codes, std::vector<int>{kCaretLostLineError});
    EXPECT_EQ(caret.mode, 0);
    EXPECT_EQ(box->GetLineList()->GetCount(), 0);
}

TEST(LineEdit, PageBreakBeforeAFrame)
{
    struct Row {
        const char* name;
        // In the rows the second number is the flags, 2 for a page break and 1 for a column break;
        // the third is the attribute and the fourth the value, 10 for a paragraph end and 11 for a
        // line break.
        TCCharNode last;
        int expected;
        uint8_t flagsAfter;
        uint32_t valueAfter;
        int countAfter;
    };
    const Row rows[] = {
        {"plain paragraph end", {0, 0, 1, 10}, 1, 2, 10, 2},
        {"already a page break", {0, 2, 1, 10}, 0, 2, 10, 2},
        {"already a column break", {0, 1, 1, 10}, 0, 1, 10, 2},
        {"line break becomes the break", {0, 0, 1, 11}, 2, 2, 10, 2},
        {"a letter gets an end appended", {0, 0, 1, 'q'}, 3, 2, 10, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestDoc d;
        TCPage* page = d.AddPage();
        TCFrame* first = d.AddFrame(page, TCFrame::kBodyText);
        TCFrame* second = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        TCLine* before = TestDoc::AddLine(first, QString::fromUtf16(u"a"));
        // The line now has two nodes, "a" and the row's node, so only the row that appends an end
        // reaches three. The appended end takes attribute 1 from the letter before it.
        before->EnsureNodes()->Add(r.last);
        TestDoc::AddLine(second, QString::fromUtf16(u"b\n"), true, true);
        EXPECT_EQ(MarkPageBreakBeforeFrame(&d.doc, second), r.expected);
        ASSERT_EQ(before->GetCharCount(), r.countAfter);
        const TCCharNode* end = before->GetLastNode();
        EXPECT_EQ(end->flags, r.flagsAfter);
        EXPECT_EQ(end->value, r.valueAfter);
        EXPECT_EQ(end->attr, 1);
        // Never twice.
        EXPECT_EQ(MarkPageBreakBeforeFrame(&d.doc, second), 0);
    }
}

TEST(LineEdit, FirstParagraphOfAFrame)
{
    TestDoc d;
    TCTextAtt att = *d.doc.GetDefaultTextAtt();
    // Two different sizes show which one counts: the new line's ascent must be 1000, the larger.
    att.SetHangulSize(1000);
    att.SetLatinSize(900);
    d.doc.SetDefaultTextAtt(att);
    TCPage* page = d.AddPage();
    TCFrame* body = d.AddFrame(page, TCFrame::kBodyText);
    EXPECT_EQ(EnsureFrameText(&d.doc, body, true), 1);
    TCLine* line = body->GetFirstLine();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetCharCount(), 1);
    EXPECT_EQ(line->GetCharNode(0)->value, 10u);
    EXPECT_EQ(line->GetCharNode(0)->flags, 2); // page break on body text
    EXPECT_TRUE(line->IsParagraphFirst() && line->IsParagraphLast());
    EXPECT_EQ(line->GetAscent(), 1000);
    EXPECT_TRUE(line->IsRelayoutPending());
    // A line that has its nodes is left alone.
    EXPECT_EQ(EnsureFrameText(&d.doc, body, false), 1);
    EXPECT_EQ(line->GetCharCount(), 1);

    // The corners are given in reverse, and the normalised box would be only 100 by 50. Both sides
    // grow to 1000 * 1.6 + 1 = 1601 from the top left corner.
    TCFrame* box = CreateTextBoxFrame(&d.doc, page, TRect {500, 500, 400, 450});
    ASSERT_NE(box, nullptr);
    // Normalised, and at least 1.6 times the larger default size plus one twip each way.
    EXPECT_EQ(box->m_rect.left, 400);
    EXPECT_EQ(box->m_rect.top, 450);
    EXPECT_EQ(box->m_rect.Width(), 1601);
    EXPECT_EQ(box->m_rect.Height(), 1601);
    ASSERT_NE(box->GetFirstLine(), nullptr);
    EXPECT_EQ(box->GetFirstLine()->GetCharNode(0)->flags, 0);
    // The box is deleted here by the test itself, unlike the frames made through AddFrame.
    delete box;
}

} // namespace

namespace {

TEST(LineEdit, ColumnBreakGoesBeforeTheLastParagraphEndOfTheGroup)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    ASSERT_GT(page->m_layout.m_columnCount[0], 0);
    TCFrame* body = d.AddFrame(page, TCFrame::kBodyText);
    TRect rects[TCPageLayout::kRegions * TCPageLayout::kColumns];
    page->m_layout.GetColumnRects(rects, page->m_paper.m_width);
    // The frame must lie in a column of the group to be found there, so it takes the rectangle of
    // the first column.
    body->m_rect = rects[0];
    TCLine* line = TestDoc::AddLine(body, "ab\n", true, true);
    FakeCaret caret;
    ScopedFakeCaret hooks(caret);
    // The function has no caret parameter and works on the document's own caret.
    d.doc.m_caret = caret.Handle();
    EXPECT_EQ(InsertColumnBreakInColumn(&d.doc, page, 6), 0); // no such group
    EXPECT_EQ(InsertColumnBreakInColumn(&d.doc, page, 0), 1);
    // "ab" and its mark become a, b, a new mark with the column break flag, and the old mark
    // unflagged. The caret at index 3 stands between the two marks, behind the break.
    ASSERT_EQ(line->GetCharCount(), 4);
    EXPECT_EQ(line->GetCharNode(2)->value, 10u);
    EXPECT_EQ(line->GetCharNode(2)->flags, 1);
    EXPECT_EQ(line->GetCharNode(3)->flags, 0);
    EXPECT_EQ(caret.line, line);
    EXPECT_EQ(caret.index, 3);
    // The fake caret is destroyed before the document, which was declared first, so the document
    // must not keep pointing at it.
    d.doc.m_caret = nullptr;
}

} // namespace
