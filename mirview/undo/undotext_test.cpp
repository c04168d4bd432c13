// Text undo through saved bytes: each record family is done, undone and redone three times on a
// laid-out document, and the saved root streams match those before and after the edit.
#include "undo/undotext.h"

#include <gtest/gtest.h>

#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/linesplice.h"
#include "model/pagenumbering.h"
#include "print/forminfo.h"
#include "undo/undopage.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "undo/undo_p.h"
#include "undo/undo_testdoc.h"

using namespace undotest;

namespace {

const TCCharNode& Char(char16_t c, uint16_t attr) { return MakeCharNode(c, attr, 0); }

} // namespace

TEST_F(UndoDocTest, TypingThreeCharactersIsOneEntry)
{
    TCLine* line = Paragraph(5);
    const uint16_t attr = line->GetCharNode(0)->attr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(InsertCharNode(doc.get(), line, 4 + i, Char(u"abc"[i], attr), kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, 8218u);
    EXPECT_EQ(static_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get())->m_count, 3);
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
}

TEST_F(UndoDocTest, DeleteAndBackspaceRunsAreOneEntryEach)
{
    TCLine* line = Paragraph(6);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DeleteChars(doc.get(), line, 10, 1, 1, kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DeleteChars(doc.get(), line, 6 - i, 1, 0, kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 2);
    auto* back = static_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get());
    EXPECT_EQ(back->m_count, 3);
    EXPECT_EQ(back->m_forward, 0);
    EXPECT_EQ(back->m_key.charIndex, 4);
    const Streams s1 = Save();
    ExpectCycles(s1, 2);
}

TEST_F(UndoDocTest, ACutRangeComesBackWithItsFrameAndBookmark)
{
    TCLine* from = Paragraph(2);
    TCLine* to = Paragraph(4);
    ASSERT_EQ(doc->GetTypesetInfo()->GetBookmarks().GetSize(), 1);
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    ASSERT_EQ(Undo().SaveTextRange(doc.get(), from, to, 1, 8, record.get()), 1);
    // Both marks and the anchor went with the text; so did the bookmark and the text box.
    EXPECT_EQ(doc->GetTypesetInfo()->GetBookmarks().GetSize(), 0);
    EXPECT_EQ(doc->GetBodyAnchoredFrames()->FindFrameById(m_boxId), nullptr);
    ASSERT_NE(record->m_frames, nullptr);
    EXPECT_NE(record->m_frames->FindFrameById(m_boxId), nullptr);
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    ASSERT_EQ(Undo().PushAction(8225, pushed), 1);
    Relayout(from);
    const QString cut = Dump();
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
    // Cut again by the redo, the text is laid out as the first cut left it.
    EXPECT_EQ(Dump().toStdString(), cut.toStdString());
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(doc->GetTypesetInfo()->GetBookmarks().GetSize(), 1);
    EXPECT_NE(doc->GetBodyAnchoredFrames()->FindFrameById(m_boxId), nullptr);
}

TEST_F(UndoDocTest, InsertedLinesGoOutAndComeBack)
{
    TCLine* at = Paragraph(7);
    const uint16_t attr = at->GetCharNode(0)->attr;
    TCLineList lines;
    for (const char* text : {"inserted 한글 line\n", "and a second"}) {
        auto* l = new TCLine(*at);
        l->SetNodes(std::make_unique<TCCharNodeArray>(10));
        l->GetNodes()->InsertText(QString::fromUtf8(text), attr, 0);
        lines.AddTail(l);
    }
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    ASSERT_NE(record->m_startKey.Set(doc.get(), Body(), at, 5), 0);
    TCLine* end = nullptr;
    int endIndex = 0;
    ASSERT_EQ(SpliceLines(doc.get(), at, 5, &lines, false, end, endIndex), 1);
    Relayout(at);
    // The end: as many characters on from the start as went in, counted in the laid-out text.
    TCLine* endLine = nullptr;
    ASSERT_NE(record->m_startKey.Resolve(doc.get(), endLine, endIndex, false), 0);
    ASSERT_TRUE(undo_p::Advance(endLine, endIndex, 17 + 12));
    ASSERT_NE(record->m_endKey.Set(doc.get(), Body(), endLine, endIndex), 0);
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    ASSERT_EQ(Undo().PushAction(8229, pushed), 1);
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
}

TEST_F(UndoDocTest, InPlaceChangesSwapBackAndForth)
{
    struct Family {
        const char* name;
        uint32_t action;
    };
    // One edit per family, each on a paragraph of its own; undone as three entries.
    TCLine* attrLine = Paragraph(8);
    TCLine* attrEnd = Paragraph(9);
    std::unique_ptr<TCUndoRecord> attr(TCUndoManager::CreateTwoPositionRecord(doc.get(), attrLine, attrEnd, 2, 10, 1));
    ASSERT_NE(attr, nullptr);
    TCTextAtt bigger = doc->GetTextAttArray()->GetAtOrDefault(attrLine->GetCharNode(0)->attr);
    bigger.SetLatinSize(uint16_t(bigger.GetLatinSize() + 200));
    const uint16_t big = doc->GetTextAttArray()->FindOrAdd(bigger);
    s0 = Save(); // the attribute table keeps what was added
    ASSERT_EQ(Undo().PushAction(8478, attr), 1);
    for (TCLine* l = attrLine; l; l = NextLine(l)) {
        const int begin = l == attrLine ? 2 : 0;
        const int stop = l == attrEnd ? 10 : l->GetCharCount();
        for (int i = begin; i < stop; ++i)
            l->GetNodes()->GetData()[i].attr = big;
        SetLineRelayoutPending(l, true);
        if (l == attrEnd)
            break;
    }
    Relayout(attrLine);

    TCLine* replaced = Paragraph(10);
    TCCharNodeArray with;
    with.Add(MakeCharNode(u'Ω', replaced->GetCharNode(0)->attr, 0));
    ASSERT_EQ(ReplaceCharNodes(doc.get(), replaced, 3, 2, &with, true, false), 1);
    Relayout(replaced);
    ASSERT_EQ(Undo().GetUndoTop()->m_action, 8524u);

    TCLine* cased = Paragraph(11);
    std::unique_ptr<TCUndoRecord> values(TCUndoManager::CreateCharValuesRecord(doc.get(), cased, cased, 20, 40));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(Undo().PushAction(8548, values), 1);
    for (int i = 20; i < 40; ++i) {
        TCCharNode& n = cased->GetNodes()->GetData()[i];
        if (n.value >= 'a' && n.value <= 'z')
            n.value -= 32;
    }
    SetLineRelayoutPending(cased, true);
    Relayout(cased);

    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1, 3);
}

TEST_F(UndoDocTest, ParagraphAttributesAndStylesSwap)
{
    TCLine* from = Paragraph(12);
    TCLine* last = Paragraph(15);
    last = last ? last->GetOwner()->GetPrevLine(last) : nullptr;
    ASSERT_NE(last, nullptr);
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateParagraphAttrRecord(doc.get(), from, last, 0,
        last->GetCharCount() - 1, 1, 1));
    ASSERT_NE(record, nullptr);
    TCParaAtt centred = doc->GetParaAttArray()->GetAt(from->GetParaAttIndex());
    centred.SetAlignment(3);
    const uint16_t index = doc->GetParaAttArray()->FindOrAdd(centred);
    uint16_t textIndex = 0, paraIndex = 0;
    ASSERT_NE(doc->FindOrAddStyle(QStringLiteral("Memo"), &textIndex, &paraIndex), 0);
    ASSERT_GE(doc->GetStyleAttArray()->GetSize(), 2);
    s0 = Save(); // the tables keep what was added
    ASSERT_EQ(Undo().PushAction(8479, record), 1);
    for (TCLine* l = from; l; l = NextLine(l)) {
        l->SetParaAttIndex(index);
        l->SetStyleNumber(1);
        SetLineRelayoutPending(l, true);
        if (l == last)
            break;
    }
    Relayout(from);
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
}

// A paragraph end pasted into a line, or in front of it, leaves and comes back with the layout it had.
TEST_F(UndoDocTest, APastedParagraphEndGoesAndComesBackInsideAndBeforeALine)
{
    TCLine* at = Paragraph(3);
    const uint16_t attr = at->GetCharNode(0)->attr;
    const QString before = Dump(12);
    for (int index : {4, 0}) {
        SCOPED_TRACE(index);
        auto record = std::make_unique<TCUndoTextRangeRecord>();
        ASSERT_NE(record->m_startKey.Set(doc.get(), Body(), at, index), 0);
        TCLineList lines;
        auto* l = new TCLine(*at);
        l->SetNodes(std::make_unique<TCCharNodeArray>(10));
        l->GetNodes()->InsertText(QString::fromUtf8("new 줄\n"), attr, 0);
        lines.AddTail(l);
        TCLine* end = nullptr;
        int endIndex = 0;
        ASSERT_EQ(SpliceLines(doc.get(), at, index, &lines, false, end, endIndex), 1);
        Relayout(at);
        TCLine* e = nullptr;
        ASSERT_NE(record->m_startKey.Resolve(doc.get(), e, endIndex, false), 0);
        ASSERT_TRUE(undo_p::Advance(e, endIndex, 6));
        ASSERT_NE(record->m_endKey.Set(doc.get(), Body(), e, endIndex), 0);
        std::unique_ptr<TCUndoRecord> pushed = std::move(record);
        ASSERT_EQ(Undo().PushAction(8229, pushed), 1);
        const QString after = Dump(12);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(Dump(12).toStdString(), before.toStdString());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(Dump(12).toStdString(), after.toStdString());
        ASSERT_EQ(Undo().Undo(Op()), 1);
    }
}

// Two pages with little room left on the second.
class UndoFullPages : public UndoDocTest {
protected:
    UndoFullPages() { m_paragraphs = 43; }
};

TEST_F(UndoFullPages, APageAppendedByTypingGoesWithTheTypingsUndo)
{
    const int pages = doc->GetBodyPages()->GetSize();
    const int32_t ids = doc->m_nextFrameId;
    TCLine* line = Paragraph(m_paragraphs - 1);
    const uint16_t attr = line->GetCharNode(0)->attr;
    // Characters typed at the end of the text until a page is appended.
    int typed = 0;
    while (doc->GetBodyPages()->GetSize() == pages && typed < 600) {
        TCLine* last = line;
        while (NextLine(last))
            last = NextLine(last);
        // Ten characters at a time (one recorded run, as a composed input hands them over).
        auto run = new TCCharNodeArray(10);
        for (int k = 0; k < 10; ++k)
            run->Add(Char(u"가나다라마바사아자차"[k], attr));
        ASSERT_EQ(InsertCharNodes(doc.get(), last, 0, run, kUndoRecord), 1);
        Relayout(last);
        typed += 10;
    }
    ASSERT_EQ(doc->GetBodyPages()->GetSize(), pages + 1);
    ASSERT_GT(doc->m_nextFrameId, ids);
    // The page's record lies on the typing's entry and goes with it.
    ASSERT_EQ(Undo().GetUndoTop()->m_action, 8552u);
    EXPECT_EQ(Undo().GetUndoTop()->m_continuation, 1);
    const int entries = Undo().GetUndoCount();
    const Streams s1 = Save();
    // A read-only document takes no page change: the replay fails and the entry stays.
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(Undo().Undo(Op()), 0);
    EXPECT_EQ(Undo().GetUndoCount(), entries);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        while (Undo().CanUndo())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(doc->GetBodyPages()->GetSize(), pages);
        EXPECT_EQ(doc->m_nextFrameId, ids);
        Streams undone = Save();
        EXPECT_TRUE(undone == s0) << Differences(undone, s0).toStdString();
        while (Undo().CanRedo())
            ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(Undo().GetUndoCount(), entries);
        Streams redone = Save();
        EXPECT_TRUE(redone == s1) << Differences(redone, s1).toStdString();
    }
}

TEST_F(UndoDocTest, PageNumberFormatsSwap)
{
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreatePaginationRecord(doc.get()));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Undo().PushAction(8554, record), 1);
    TCPageNumberFormat format = *doc->GetPagination()->GetFormat(0);
    format.SetStart(2);
    format.SetLength(1);
    doc->GetPagination()->SetFormat(format, false);
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
}

namespace {

// The numbering engine's stand-ins: generated characters are plain nodes with flag 8 at a
// paragraph's start; renumbering leaves them as they are.
void RemoveNumbering(TCZelOp&, TCLine* first)
{
    while (first->GetCharCount() > 0 && first->GetCharNode(0)->kind == 0 && (first->GetCharNode(0)->flags & 0x08))
        first->GetNodes()->RemoveAt(0);
    SetLineRelayoutPending(first, true);
}

} // namespace

TEST_F(UndoDocTest, BulletHeadsComeBackAndWithoutTheNumberingEngineNothingChanges)
{
    std::vector<TCLine*> heads {Paragraph(5), Paragraph(6), Paragraph(7)};
    const uint16_t attr = heads[0]->GetCharNode(0)->attr;
    for (size_t i = 0; i < heads.size(); ++i) {
        heads[i]->GetNodes()->InsertAt(0, MakeCharNode(u'.', attr, 0, 0x08));
        heads[i]->GetNodes()->InsertAt(0, MakeCharNode(u'1' + i, attr, 0, 0x08));
        Relayout(heads[i]);
    }
    TCParaAtt indented = doc->GetParaAttArray()->GetAt(heads[0]->GetParaAttIndex());
    indented.SetAlignment(2);
    const uint16_t index = doc->GetParaAttArray()->FindOrAdd(indented);
    s0 = Save();
    TCLine* last = Paragraph(8)->GetOwner()->GetPrevLine(Paragraph(8));
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateBulletRecord(doc.get(), heads[0], 0, last, 3));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Undo().PushAction(8517, record), 1);
    TCScopedUndoServices services;
    UndoServices().removeBulletText = RemoveNumbering;
    UndoServices().renumberBullets = [](TCZelOp&, TCLine* from) { return from; };
    for (TCLine* h : heads) {
        RemoveNumbering(*Op(), h);
        for (TCLine* l = h; l; l = NextLine(l)) {
            l->SetParaAttIndex(index);
            if (l->IsParagraphLast())
                break;
        }
        Relayout(h);
    }
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);

    // Without the numbering engine the replay answers 0 before it changes anything.
    UndoServices().removeBulletText = nullptr;
    EXPECT_EQ(Undo().Undo(Op()), 0);
    Streams unchanged = Save();
    EXPECT_TRUE(unchanged == s1) << Differences(unchanged, s1).toStdString();
}

TEST_F(UndoDocTest, AFormGridPutOnGoesWithItsUndoAndItsRedoWaitsForTheGridLayout)
{
    // The undo puts the page setup back on all pages, which places them: start from placed pages.
    Op()->PlacePages(doc->GetBodyPages(), 1);
    Op()->ComputeLayoutExtent();
    s0 = Save();
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateFormGridRecord(doc.get(), 4619));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Undo().PushAction(8556, record), 1);
    // The grid as the form-grid command would put it on, pages unchanged.
    auto grid = std::make_unique<TCFormInfo>();
    grid->m_rowGap = 120;
    grid->m_columnCount = 20;
    doc->SetFormInfo(std::move(grid));
    doc->m_flags |= CZelDoc::kFormGrid;
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    // A page setup refused (a quick formula is being entered) leaves grid and record as they were.
    {
        TCScopedEditFlag formula(EditState().quickFormula, true);
        EXPECT_EQ(Undo().Undo(Op()), 0);
    }
    Streams refused = Save();
    EXPECT_TRUE(refused == s1) << Differences(refused, s1).toStdString();
    ASSERT_NE(doc->GetFormInfo(), nullptr);
    EXPECT_EQ(doc->GetFormInfo()->m_rowGap, 120);
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Streams undone = Save();
    EXPECT_TRUE(undone == s0) << Differences(undone, s0).toStdString();
    EXPECT_EQ(doc->GetFormInfo(), nullptr);
    // Putting the grid on again is the form-grid layout's: without it the redo changes nothing.
    EXPECT_EQ(Undo().Redo(Op()), 0);
    Streams still = Save();
    EXPECT_TRUE(still == s0) << Differences(still, s0).toStdString();
    EXPECT_EQ(Undo().GetRedoCount(), 1);
    // With it, the grid kind that was applied runs again.
    TCScopedUndoServices services;
    int ran = 0;
    UndoServices().applyFormGrid = [&](TCZelOp&, int command, int withUndo) {
        ran = command;
        EXPECT_EQ(withUndo, 0);
        return 1;
    };
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(ran, 4619);
    ASSERT_NE(doc->GetFormInfo(), nullptr);
    EXPECT_EQ(doc->GetFormInfo()->m_rowGap, 120);
}
