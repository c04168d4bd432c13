// Deleting and typing at the caret with undo: the records the Parts bind (one typing record per
// run, breaks and jumps start new ones, a replaced block and its character undo together, block
// deletions split at anchored objects), refusals that beep or ask, and a seeded model-based run
// of typing, deleting, moving and block replacement against a plain reference text.
#include "caret/caret.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "caret/caretedit_testdoc.h"
#include "editing/editservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/zelop.h"
#include "undo/undotext.h"

namespace {

// Its own suite, so that this file runs only its own cases.
class CaretDeleteTest : public CaretEditTest {};


using undo::kClearMarkText;
using undo::kTyping;

TEST_F(CaretDeleteTest, TypingARunIsOneRecordThatGrowsWhileTheCaretFollows)
{
    SetText(QStringLiteral("abc"));
    PlaceAt(3);
    for (QChar c : QStringLiteral("hello"))
        ASSERT_EQ(Caret().InsertTypedChar(c.unicode(), 0, 0, 1, 4), 1);
    // The expected strings end in a newline because the body text closes with a paragraph mark
    // even when SetText was given none.
    EXPECT_EQ(Text(), QStringLiteral("abchello\n"));
    EXPECT_EQ(Offset(), 8);
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, kTyping);
    // The downcast holds only while the top record is a typing record, hence the action check
    // before it. The count covers the five letters typed here, not the eight now in the line.
    EXPECT_EQ(static_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get())->m_count, 5);

    // A caret jump starts a new record.
    PlaceAt(1);
    Caret().InsertTypedChar('X', 0, 0, 1, 4);
    EXPECT_EQ(Undo().GetUndoCount(), 2);
    // The first undo takes out the X alone, the second all five letters of "hello" at once.
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("abc\n"));
}

TEST_F(CaretDeleteTest, EveryPageBreakIsAnUndoStepOfItsOwn)
{
    SetText(QStringLiteral("one two"));
    PlaceAt(3);
    ASSERT_TRUE(Caret().InsertPageBreak());
    ASSERT_TRUE(Caret().InsertPageBreak());
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    // One of the two marks closes the text itself, the other belongs to the break that is still
    // there after a single undo.
    EXPECT_EQ(Text().count(QChar(10)), 2);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("one two\n"));
}

TEST_F(CaretDeleteTest, ALineBreakTypedAtAWrappedLinesEndPutsTheCaretOnTheNextLine)
{
    SetText(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps on running far away from here"));
    TCLine* first = Body()->GetFirstLine();
    ASSERT_NE(Next(first), nullptr) << "the paragraph wraps";
    // An index equal to the character count stands behind the last character of the wrapped line.
    // It has the same text offset as index 0 of the line below.
    Caret().SetPosition(first, first->GetCharCount(), TCCaret::kText);
    const int at = Offset();
    ASSERT_EQ(Caret().InsertTypedChar(11, 0, 0, 1, 4), 1);
    // After the line break, not at the end of the line it closes: Delete takes the next character.
    EXPECT_EQ(Offset(), at + 1);
    // The offset cannot tell the end of one line from the start of the next, so the index is
    // checked too.
    EXPECT_EQ(Caret().m_index, 0) << Dump();
    const QString before = Text();
    ASSERT_TRUE(Caret().ClearMarkText(1, 1, 1));
    // The break sits at the old offset and must survive; the character behind it is the one that
    // goes.
    EXPECT_EQ(Text(), QString(before).remove(at + 1, 1)) << Dump();
}

TEST_F(CaretDeleteTest, TypingOverABlockIsOneStep)
{
    SetText(QStringLiteral("abcdef"));
    // The end index is exclusive: 1 to 4 covers "bcd", so "a" and "ef" remain around the typed Z.
    Caret().SetSelection(Body()->GetFirstLine(), 1, Body()->GetFirstLine(), 4);
    Caret().m_mode = TCCaret::kBlock;
    ASSERT_EQ(Caret().InsertTypedChar('Z', 0, 0, 1, 4), 1);
    EXPECT_EQ(Text(), QStringLiteral("aZef\n"));
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    EXPECT_EQ(Offset(), 2);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("abcdef\n"));
    // Nothing may be left after one undo, or the removal of the block and the insertion of Z would
    // be separate steps for the user.
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(CaretDeleteTest, ABlockWithAnInlinePictureIsTwoRecordsUndoneAsOne)
{
    SetText(QStringLiteral("xabcdy"));
    auto* picture = new TCFrame;
    picture->m_type = TCFrame::kTextBox;
    picture->m_id = doc->NewFrameId();
    picture->m_rect = {0, 0, 200, 200};
    picture->m_flags |= 0x100; // placed in the text like a character
    doc->GetBodyAnchoredFrames()->AddFrame(picture, TCFrame::kNoZOrder);
    picture->SetPage(doc->GetBodyPages()->GetAt(0), 0);
    TCLine* line = Body()->GetFirstLine();
    ASSERT_EQ(picture->SetAnchor(line, 3), 1);
    ASSERT_FALSE(picture->IsFloating());
    ReflowFrame(doc.get(), Body());
    // Clearing here keeps the setup out of the count, so the records examined below come from the
    // deletion alone.
    Undo().Clear();
    ASSERT_EQ(line->GetCharNode(3)->kind, 3);
    // "ab", the picture, "cd".
    Caret().SetSelection(line, 1, line, 6);
    Caret().m_mode = TCCaret::kBlock;
    ASSERT_TRUE(Caret().ClearMarkText(1, 1, 0));
    EXPECT_EQ(Text(), QStringLiteral("xy\n"));
    // The two runs, then the picture's anchor with its frame, so that undo can put it back.
    ASSERT_EQ(Undo().GetUndoCount(), 3);
    for (TCUndoNode* n = Undo().GetUndoTop(); n; n = n->m_next) {
        EXPECT_EQ(n->m_action, kClearMarkText);
        // The oldest record, last in the list, carries 0 and the two above it carry 1. That chain
        // is what makes a single Undo run through all three.
        EXPECT_EQ(n->m_continuation, n->m_next ? 1 : 0);
    }
    // The frame has left the document, yet its pointer is still read here and below. This relies
    // on the undo record keeping the frame alive.
    EXPECT_EQ(doc->FindFrameById(picture->m_id), nullptr);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    // The anchor also contributes a character to the text, so only letters and paragraph marks are
    // compared; the anchor's place is checked by its node kind afterwards.
    QString letters;
    for (QChar c : Text())
        if (c.isLetter() || c == QChar(10))
            letters += c;
    EXPECT_EQ(letters, QStringLiteral("xabcdy\n")) << "one undo gives both runs back";
    EXPECT_EQ(line->GetCharNode(3)->kind, 3);
    // Comparing pointers shows that undo puts the same frame object back, not a copy of it.
    EXPECT_EQ(doc->FindFrameById(picture->m_id), picture);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(CaretDeleteTest, DeleteBeforeAnInlinePictureSelectsItFirst)
{
    SetText(QStringLiteral("ab"));
    auto* picture = new TCFrame;
    picture->m_type = TCFrame::kTextBox;
    picture->m_id = doc->NewFrameId();
    picture->m_rect = {0, 0, 200, 200};
    picture->m_flags |= 0x100; // placed in the text like a character
    doc->GetBodyAnchoredFrames()->AddFrame(picture, TCFrame::kNoZOrder);
    picture->SetPage(doc->GetBodyPages()->GetAt(0), 0);
    ASSERT_EQ(picture->SetAnchor(Body()->GetFirstLine(), 1), 1);
    ReflowFrame(doc.get(), Body());
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    PlaceAt(1);
    // The first Delete only turns the picture into a block and beeps, which is why it reports
    // false.
    EXPECT_FALSE(Caret().ClearMarkText(1, 1, 1));
    EXPECT_EQ(responder.Beeps(), 1);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    // Four characters are "a", the anchor, "b" and the closing mark, so nothing has been removed
    // yet.
    EXPECT_EQ(Text().size(), 4);
    // The same call now finds a block and deletes it, without a prompt in either step.
    EXPECT_TRUE(Caret().ClearMarkText(1, 1, 1));
    EXPECT_EQ(Text(), QStringLiteral("ab\n"));
    EXPECT_TRUE(responder.Shown().empty());
}

TEST_F(CaretDeleteTest, DeleteBeforeAFloatingFrameAsksFirst)
{
    for (const int answer : {fw::IDYES, fw::IDNO}) {
        SCOPED_TRACE(answer);
        SetText(QStringLiteral("ab"));
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = {0, 0, 200, 200};
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        ASSERT_EQ(box->SetAnchor(Body()->GetFirstLine(), 1), 1);
        ASSERT_TRUE(box->IsFloating());
        // The id is copied while the frame is known to exist. After a Yes the frame is looked up
        // by this number and the pointer is not touched again.
        const int32_t id = box->m_id;
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scope(&responder);
        // The answer has to be queued before the deletion, because the prompt is answered inside
        // that call.
        responder.Queue(answer);
        PlaceAt(1);
        const bool deleted = Caret().ClearMarkText(1, 1, 1);
        ASSERT_EQ(responder.Shown().size(), 1u);
        EXPECT_EQ(deleted, answer == fw::IDYES);
        EXPECT_EQ(Text(), answer == fw::IDYES ? QStringLiteral("ab\n") : Text());
        EXPECT_EQ(doc->FindFrameById(id) != nullptr, answer != fw::IDYES);
        if (answer == fw::IDNO) {
            EXPECT_EQ(Text().size(), 4);
            // Declining leaves the caret without a block, unlike the inline picture, which is
            // selected by the refused Delete.
            EXPECT_NE(Caret().m_mode, TCCaret::kBlock);
        }
    }
}

TEST_F(CaretDeleteTest, ABlockHoldingOnlyAFieldStartDeletesNothing)
{
    SetText(QStringLiteral("abcd"));
    TCLine* line = Body()->GetFirstLine();
    line->GetNodes()->InsertAt(2, MakeCharNode(7, m_att, 4, 0x01));
    // This index already counts the node inserted before it. The line becomes "ab", the first
    // node, "c", the second node, "d", with the nodes at 2 and 4.
    line->GetNodes()->InsertAt(4, MakeCharNode(7, m_att, 4, 0x02));
    line->SetLineFlag(5, 1);
    const QString before = Text();
    // The block takes in "b" and the first node but stops short of its partner at 4. The refusal
    // covers the whole block, so "b" stays as well.
    Caret().SetSelection(line, 1, line, 3);
    Caret().m_mode = TCCaret::kBlock;
    EXPECT_FALSE(Caret().ClearMarkText(1, 1, 1));
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(CaretDeleteTest, TheMacroRecordIsWrittenOnlyForACharacterThatWentIn)
{
    TCMacroCapture recorded;
    SetText(QStringLiteral("ab"));
    doc->m_flags |= CZelDoc::kReadOnly;
    PlaceAt(1);
    EXPECT_EQ(Caret().InsertTypedChar('x', 0, 0, 1, 4), 0);
    EXPECT_TRUE(recorded.actions.empty()) << "a refused character is not recorded";
    // The caret has not moved since the refusal, so the two attempts differ only in the read-only
    // flag.
    doc->m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_EQ(Caret().InsertTypedChar('x', 0, 0, 1, 4), 1);
    // The whole list is compared, so a record left by the refused attempt would show up as a
    // second entry.
    EXPECT_EQ(recorded.actions, (std::vector<TCMacroCapture::Action>{{8218, {'x'}, {}}}));
}

TEST_F(CaretDeleteTest, APackedSyllableKeepsItsTwentyFiveBits)
{
    SetText(QStringLiteral("ab"));
    PlaceAt(1);
    // The value needs bit 24, the highest of the twenty-five, so a path that cut it to 16 or 24
    // bits would fail the comparison.
    const uint32_t packed = 0x1ABCDEF;
    ASSERT_TRUE(Caret().InsertPackedSyllable(packed, 7, 0, 1));
    const TCCharNode* n = Body()->GetFirstLine()->GetCharNode(1);
    EXPECT_EQ(n->kind, 7);
    EXPECT_EQ(n->value & 0x1FFFFFFu, packed);
}

// ---- the model-based run ----

// A fresh seed each run, printed; MIR_CARET_SEED repeats one.
class CaretModelTest : public CaretEditTest {
protected:
    CaretModelTest()
    {
        const char* fixed = std::getenv("MIR_CARET_SEED");
        m_seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device()() % 100000u;
        std::printf("caret model seed %u (MIR_CARET_SEED=%u repeats it)\n", m_seed, m_seed);
        // Flushed at once so that the seed is on the output even if the run crashes later.
        std::fflush(stdout);
        m_rng.seed(m_seed);
    }
    // Both bounds are included. How the distribution maps the generator's output is left to the
    // standard library, so a seed repeats a run only with the same library.
    int Random(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    unsigned m_seed = 0;
    std::mt19937 m_rng;
};

TEST_F(CaretModelTest, SeededEditsMatchAPlainReference)
{
    SCOPED_TRACE("seed " + std::to_string(m_seed) + " (MIR_CARET_SEED repeats it)");
    const QString start = QStringLiteral("The quick brown fox jumps over the lazy dog and keeps on running far away\n"
                                         "둘째 문단 글자들\nthird");
    SetText(start);
    QString ref = Text();
    ASSERT_EQ(ref, start + QChar(10));
    const QString pool = QStringLiteral("abcdefghij klmn 가나다라마 ");
    // Rounds that stay within the undo limit, each undone and redone whole.
    const int rounds = 12, stepsPerRound = 420;
    for (int round = 0; round < rounds; ++round) {
    // Starting each round with an empty undo list lets undoing everything lead back exactly to the
    // text saved next.
    Undo().Clear();
    const QString roundStart = Text();
    for (int s = 0; s < stepsPerRound; ++s) {
        const int step = round * stepsPerRound + s;
        const int op = Random(0, 13);
        // Offset, line and index are taken before the edit, because the expected result is worked
        // out from where the caret stood.
        const int before = Offset();
        TCLine* line = Caret().m_line;
        const int index = Caret().m_index;
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at " << before);
        const std::string dumped = Dump();
        SCOPED_TRACE(dumped);
        // With a block active, every operation but extending it becomes typing, so the other
        // branches can assume a plain caret.
        if (Caret().m_mode == TCCaret::kBlock && op != 12) {
            // Typing over the block.
            const int a = std::min(Offset(true), before), b = std::max(Offset(true), before);
            const QChar c = pool[Random(0, int(pool.size()) - 1)];
            ASSERT_EQ(Caret().InsertTypedChar(c.unicode(), 0, 0, 1, 4), 1);
            // For a block from 3 to 6, three characters give way to one and the caret ends at 4,
            // whichever end of the block it was on.
            ref.replace(a, b - a, c);
            ASSERT_EQ(Offset(), a + 1);
        } else if (op <= 3) {
            QChar c = pool[Random(0, int(pool.size()) - 1)];
            if (op == 1)
                c = QChar(9);
            // Three times in four this is a paragraph mark, otherwise a line break. From 3000
            // characters on, the letter drawn from the pool is typed instead.
            if (op == 2 && ref.size() < 3000)
                c = QChar(Random(0, 3) ? 10 : 11);
            ASSERT_EQ(Caret().InsertTypedChar(c.unicode(), 0, 0, 1, 4), 1);
            ref.insert(before, c);
            ASSERT_EQ(Offset(), before + 1) << Dump() << int(c.unicode());
        } else if (op == 4 || op == 5) {
            const bool ok = Caret().ClearMarkText(0, 1, 1);
            // At offset 0 there is nothing before the caret, so deleting backwards must report
            // false and change nothing.
            ASSERT_EQ(ok, before > 0);
            if (ok) {
                ref.remove(before - 1, 1);
                ASSERT_EQ(Offset(), before - 1);
            }
        } else if (op == 6 || op == 7) {
            const bool ok = Caret().ClearMarkText(1, 1, 1);
            // The closing paragraph mark cannot be deleted. In "ab" plus its mark the size is 3,
            // so Delete at offset 2 must refuse.
            ASSERT_EQ(ok, before < ref.size() - 1);
            if (ok) {
                ref.remove(before, 1);
                ASSERT_EQ(Offset(), before);
            }
        } else if (op == 8) {
            // Left and Right: one character, or the same place across a wrapped line's end.
            const bool left = Random(0, 1);
            const bool wrapEdge = left ? index == 0 && caretedit::PrevLine(line) && !caretedit::EndsInMark(caretedit::PrevLine(line))
                                       : index >= line->GetCharCount();
            left ? Caret().MoveLeft(1, 0) : Caret().MoveRight(1, 0);
            int want = before + (left ? -1 : 1);
            if (wrapEdge)
                want = before;
            // At either end of the text the caret stays where it is, so the expected offset is
            // held between 0 and the closing mark.
            want = std::clamp(want, 0, int(ref.size()) - 1);
            ASSERT_EQ(Offset(), want);
        } else if (op == 9) {
            Random(0, 1) ? Caret().MoveUp(1) : Caret().MoveDown(1);
            // The reference text knows nothing of line layout, so vertical moves are checked only
            // for a valid offset and, below, for unchanged text.
            ASSERT_GE(Offset(), 0);
        } else if (op == 10) {
            Random(0, 1) ? Caret().HomeKey() : Caret().EndKey();
        } else if (op == 11) {
            // Word deletion before the caret: blanks, then the word, within the line.
            if (index == 0)
                continue;
            // With "foo bar" and two blanks before index 9, the first loop stops at 7 and the
            // second at 4, so five characters should go.
            int i = index;
            const QString lineText = [&] {
                QString t;
                for (int k = 0; k < line->GetCharCount(); ++k)
                    t += QChar(char16_t(line->GetCharNode(uint16_t(k))->value));
                return t;
            }();
            while (i > 0 && (lineText[i - 1] == QChar(32) || lineText[i - 1] == QChar(9)))
                --i;
            while (i > 0 && lineText[i - 1] != QChar(32) && lineText[i - 1] != QChar(9))
                --i;
            Caret().DeletePrevWord();
            ref.remove(before - (index - i), index - i);
            ASSERT_EQ(Offset(), before - (index - i));
        } else if (op == 12) {
            // Extending the block one character.
            const int want = Random(0, 1) ? 0x25 : 0x27;
            // The flag is raised just around this one step, so the other caret moves run without
            // it. The codes are the Windows virtual keys for Left and Right.
            Caret().m_owner->m_caretKeyFlag = 1;
            Caret().StepCaret(uint32_t(want), 0);
            Caret().m_owner->m_caretKeyFlag = 0;
        } else {
            PlaceAt(Random(0, int(ref.size()) - 1));
        }
        ASSERT_EQ(Text(), ref) << Dump();
        ASSERT_EQ(Offset(), std::clamp(Offset(), 0, int(ref.size()) - 1)) << Dump();
    }
    const QString roundEnd = Text();
    // At the limit the oldest records could have been dropped, and undoing would no longer reach
    // the start of the round.
    ASSERT_LT(Undo().GetUndoCount(), Undo().GetUndoLimit());
    // The guard ends the loop if undo keeps succeeding without ever emptying the list.
    int guard = 0;
    while (Undo().CanUndo() && guard++ < 100000)
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    ASSERT_EQ(Text(), roundStart) << "round " << round;
    guard = 0;
    while (Undo().CanRedo() && guard++ < 100000)
        ASSERT_EQ(Undo().Redo(doc->GetZelOp()), 1);
    // Redoing everything also brings the document back in step with the reference text, which the
    // next round goes on using.
    ASSERT_EQ(Text(), roundEnd) << "round " << round;
    // Undo and redo may leave a mode behind, so the next round begins from a cleared mode and a
    // fresh position.
    Caret().ClearMode();
    PlaceAt(Random(0, int(ref.size()) - 1));
    }
    const QString end = Text();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typed.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(path));
    // A second document is loaded, so the text compared at the end can only have come from the
    // file.
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    QString again;
    TCLine* first = reopened.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    for (TCLine* l = first; l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            again += QChar(char16_t(l->GetCharNode(uint16_t(i))->value));
    EXPECT_EQ(again, end);
}

} // namespace
