/*
 * Tests the spelling marks on a document: the line walk, the check made while typing, the
 * idle-time check of the visible pages and the interactive check with its dialog. A fixture opens
 * the background session under a Korean interface; many tests then put text in, act through the
 * caret or the editing services, and compare a rendering in which a marked letter is followed by a
 * star. The interface language, the options and the session are program-wide, so the fixture
 * undoes its changes to them after each test. Dialogs and messages are answered by scripts.
 */
#include "spell/spellsession.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSet>

#include "caret/caretedit_testdoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "hangul/hangulinstall.h"
#include "hangul/quickcorrector.h"
#include "caret/caretinstall.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "layout/textpos.h"
#include "model/modelhooks.h"
#include "spell/backgroundspell.h"
#include "spell/interactivespell.h"
#include "framework/ui/dialogrunner.h"
#include "spell/typingspell.h"
#include "model/docwalker.h"
#include "model/framecontent.h"

namespace {

// The Korean interface and an open background session for the test's scope.
class SpellTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        m_savedLanguage = ModelHooks().uiLanguage;
        ModelHooks().uiLanguage = [] { return 1042; };
        // Saved before the next step, because EnableBackgroundSpelling writes the `background`
        // switch in these options.
        m_savedOptions = SpellingOptions();
        ASSERT_TRUE(EnableBackgroundSpelling(true));
        // The dictionaries load on a worker thread; the checks here wait for them.
        ASSERT_TRUE(SpellDictionaries::Get().HasEnglish());
        InstallTypingSpelling();
    }
    void TearDown() override
    {
        // This comes before the options are restored because switching off sets `background` to
        // false; the other way round, the saved value would be lost.
        EnableBackgroundSpelling(false);
        SpellingOptions() = m_savedOptions;
        ModelHooks().uiLanguage = m_savedLanguage;
        CaretEditTest::TearDown();
    }

    // The text with each marked letter followed by '*'.
    QString Marked() const
    {
        // The end of a paragraph is a node as well and comes out as a newline, which is why the
        // expected strings end in one.
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                out += QChar(char16_t(n->value));
                if (n->value & kSpellCheckMark)
                    out += QLatin1Char('*');
            }
        return out;
    }
    // The words that carry the mark.
    QSet<QString> MarkedWords() const
    {
        QSet<QString> out;
        // Kept outside the line loop, so a word broken over two lines comes out whole. A word is
        // stored when an unmarked node follows it; the node that ends the paragraph does this for
        // the last word.
        QString word;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->value & kSpellCheckMark) {
                    word += QChar(char16_t(n->value));
                } else if (!word.isEmpty()) {
                    out.insert(word);
                    word.clear();
                }
            }
        return out;
    }
    void Type(const QString& text)
    {
        // Calls the caret's own handler and so goes past the Korean keyboard's; the
        // quick-corrector test sends its characters through EditingServices().caretChar for that
        // reason.
        for (QChar c : text)
            Caret().OnChar(c.unicode(), 1, 1);
    }

    // As a member it exists before SetUp runs and lasts until after TearDown, so the user
    // dictionary of these tests lies in the temporary profile.
    fw::TempProfile m_profile;
    int (*m_savedLanguage)() = nullptr;
    TCSpellingOptions m_savedOptions;
    TCScopedEditingServices m_services;
};

TEST_F(SpellTest, LinesAreMarkedAsTheHunspellProgramListsTheirWords)
{
    const QString text = QString::fromUtf8("학교 갸갸갸 hello wrld 사과 a 나 thngs 컴퓨터 녀녀녀녀 world zzxq\n"
                                           "second linee of 텍스트 ");
    SetText(text);
    ASSERT_EQ(CheckLineSpelling(Body()->GetFirstLine(), nullptr), 1);
    for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
        EXPECT_TRUE(l->IsSpellChecked());

    QStringList korean, english;
    // The first letter sorts a word to the Korean or the English dictionary, which is enough
    // because no word in this text mixes the two.
    for (const QString& w : QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        (IsHangulSpellLetter(w.at(0).unicode()) ? korean : english).append(w);
    auto oracle = [](const QString& dictionary, const QStringList& words) {
        QProcess p;
        p.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), dictionary, QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("utf-8")});
        p.write(words.join(QLatin1Char(' ')).toUtf8() + '\n');
        p.closeWriteChannel();
        p.waitForFinished(60000);
        QSet<QString> out;
        for (const QString& w : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (w.size() > 1) // one-letter words are never marked
                out.insert(w);
        return out;
    };
    QSet<QString> expected = oracle(QStringLiteral("ko_KR"), korean) + oracle(QStringLiteral("en_US"), english);
    if (expected.isEmpty())
        GTEST_SKIP() << "the hunspell program is missing";
    EXPECT_EQ(MarkedWords(), expected) << Marked().toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("wrld")));
    EXPECT_FALSE(expected.contains(QStringLiteral("hello")));

    // Checked again, nothing changes.
    EXPECT_EQ(CheckLineSpelling(Body()->GetFirstLine(), nullptr), 0);
}

TEST_F(SpellTest, HangulIsLeftUncheckedUnderAnotherInterfaceAndPunctuationEndsWords)
{
    ModelHooks().uiLanguage = [] { return 1033; };
    SetText(QString::fromUtf8("갸갸갸 hello, wrld. x"));
    CheckLineSpelling(Body()->GetFirstLine(), nullptr);
    // Under 1033 a Hangul letter has no class, so 갸갸갸 opens no word. wrld fills indexes 11 to 14
    // and the full stop at 15 closes it, which is why the stop has no star.
    EXPECT_EQ(Marked(), QString::fromUtf8("갸갸갸 hello, w*r*l*d*. x\n"));
}

TEST_F(SpellTest, AMisspeltWordTypedWithABlankIsMarkedAndUnmarkedOnceCorrected)
{
    SetText(QString());
    Type(QStringLiteral("a wrld"));
    // The caret's own word-end step calls the typing check; here the blank is followed by it.
    Type(QStringLiteral(" "));
    EditingServices().checkWordBeforeCaret(Caret());
    EXPECT_EQ(Marked(), QStringLiteral("a w*r*l*d* \n"));
    // Back into the word, the missing letter typed, and the caret leaves.
    PlaceAt(3);
    // Caret 3 stands between w (2) and r (3), where the o turns wrld into world.
    Type(QStringLiteral("o"));
    EXPECT_TRUE(Caret().m_typingWord);
    // Typing has set m_typingWord; the flush checks the word at the caret, takes its marks off and
    // clears the flag.
    EditingServices().flushPendingSpelling(Caret());
    EXPECT_EQ(Marked(), QStringLiteral("a world \n"));
    EXPECT_FALSE(Caret().m_typingWord);

    // A caret move without typing checks nothing.
    SetText(QStringLiteral("wrld"));
    PlaceAt(2);
    // SetText and PlaceAt leave m_typingWord unset, so the flush does nothing even though wrld is
    // wrong.
    EditingServices().flushPendingSpelling(Caret());
    EXPECT_EQ(Marked(), QStringLiteral("wrld\n"));
}

TEST_F(SpellTest, OnceTheQuickCorrectorExistsAWordEndedFromTheKeyboardIsMarkedAtOnce)
{
    SpellingOptions().markWhileTyping = true;
    // A corrector that neither converts nor corrects: only the spelling step is looked at.
    auto corrector = std::make_unique<TCQuickCorrector>();
    corrector->Table().autoConvert = 0;
    corrector->Table().quickCorrection = 0;
    auto saved = ExchangeQuickCorrector(std::move(corrector));
    const int choice = std::exchange(EditState().inputMethodChoice, 0);
    // The program's character road: the caret's handler behind the Korean keyboard's.
    InstallCaretEditing();
    // Installed after the caret's handler so that the Korean keyboard's handler sits in front of
    // it and gets the characters first.
    InstallKoreanInput();
    SetText(QString());
    {
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        for (QChar c : QStringLiteral("a wrld don't "))
            EditingServices().caretChar(Caret(), c.unicode(), 1, 1);
    }
    EditState().inputMethodChoice = choice;
    ExchangeQuickCorrector(std::move(saved));
    // No caret move and no idle pass: the blank itself checked the word; the apostrophe did not
    // end "don".
    EXPECT_EQ(Marked(), QStringLiteral("a w*r*l*d* don't \n"));
}

TEST_F(SpellTest, ADeletionThatMendsAWordTakesItsMarkOff)
{
    SpellingOptions().markWhileTyping = true;
    SetText(QStringLiteral("a worxld"));
    CheckLineSpelling(Body()->GetFirstLine(), nullptr);
    ASSERT_EQ(Marked(), QStringLiteral("a w*o*r*x*l*d*\n"));
    // Backspace over the stray letter: the word around the caret is checked again at once.
    PlaceAt(6);
    // The x is at index 5, just before the caret at 6. A first argument of 0 deletes backward; the
    // 1 further down deletes forward and takes the o at index 3.
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 1));
    EXPECT_EQ(Marked(), QStringLiteral("a world\n"));
    // And a deletion that breaks a word marks it.
    PlaceAt(3);
    ASSERT_TRUE(Caret().ClearMarkText(1, 1, 1));
    EXPECT_EQ(Marked(), QStringLiteral("a w*r*l*d*\n"));
}

TEST_F(SpellTest, OneLetterWordsNeverKeepAMark)
{
    SetText(QStringLiteral("q x"));
    // The marks in this test are set by hand, as the checker itself puts none on these one-letter
    // words; the flush and then the line walk have to take them off.
    Body()->GetFirstLine()->GetCharNode(0)->value |= kSpellCheckMark;
    PlaceAt(1);
    Caret().m_typingWord = 1;
    EditingServices().flushPendingSpelling(Caret());
    EXPECT_EQ(Marked(), QStringLiteral("q x\n"));
    Body()->GetFirstLine()->GetCharNode(2)->value |= kSpellCheckMark;
    CheckLineSpelling(Body()->GetFirstLine(), nullptr);
    EXPECT_EQ(Marked(), QStringLiteral("q x\n"));
}

TEST_F(SpellTest, ALatinWordAgainstHangulIsAWordOfItsOwn)
{
    // The caret goes to the end, 2 + 4 = 6. The word before it begins where the class changes, at
    // index 2, so the Hangul in front stays out of it and unmarked.
    SetText(QString::fromUtf8("학교wrld"));
    PlaceAt(6);
    Caret().m_typingWord = 1;
    EditingServices().flushPendingSpelling(Caret());
    EXPECT_EQ(Marked(), QString::fromUtf8("학교w*r*l*d*\n"));
}

TEST_F(SpellTest, NothingHappensWithTheOptionOff)
{
    SpellingOptions().markWhileTyping = false;
    EXPECT_FALSE(EditingServices().spellWhileTyping());
    SetText(QStringLiteral("wrld "));
    PlaceAt(5);
    EditingServices().checkWordBeforeCaret(Caret());
    EXPECT_EQ(Marked(), QStringLiteral("wrld \n"));
}

TEST_F(SpellTest, CharsBeforeTheCaretPassOneBlankAndStopAtTheClassChange)
{
    SetText(QString::fromUtf8("xx 학교abc "));
    PlaceAt(9);
    std::vector<uint16_t> codes, second;
    TCLine* line = nullptr;
    int index = -1;
    // The indexes are xx 0 and 1, a blank 2, 학교 3 and 4, abc 5 to 7, a blank 8. From caret 9 the
    // blank at 8 is passed, c, b and a are taken, and 교 stops the run: 3 characters, starting at
    // index 5.
    ASSERT_EQ(CollectCharsBeforeCaret(&Caret(), codes, second, line, index, 0, false, true), 3);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(codes.data()), 3), QStringLiteral("cba"));
    EXPECT_EQ(index, 5);
    // Without the class limit the run goes on through 교 and 학 to the blank at 2, which makes 5;
    // with room for 2, the third character gives -2.
    EXPECT_EQ(CollectCharsBeforeCaret(&Caret(), codes, second, line, index, 0, false, false), 5);
    EXPECT_EQ(CollectCharsBeforeCaret(&Caret(), codes, second, line, index, 2, false, false), -2);
    PlaceAt(3);
    EXPECT_EQ(CollectCharsBeforeCaret(&Caret(), codes, second, line, index, 0, false, true), 2);
    PlaceAt(0);
    EXPECT_EQ(CollectCharsBeforeCaret(&Caret(), codes, second, line, index, 0, false, true), -1);
    // Words: blanks are kept up to the n-th.
    PlaceAt(9);
    // The blank at 8 is the first and is collected, then c, b, a, 교 and 학; the blank at 2 is the
    // second and ends the run, so 6 characters from index 3. Asked for 0 words, the count is
    // raised to 1 and the blank at 8 ends the run at once.
    EXPECT_EQ(CollectWordsBeforeCaret(&Caret(), codes, second, line, index, 0, 2), 6);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(CollectWordsBeforeCaret(&Caret(), codes, second, line, index, 0, 0), 0);
}

TEST_F(SpellTest, IdleTimeAndTypingNeverWaitForTheDictionaries)
{
    SpellDictionaries::SetDictionaryFolderForTesting({}); // forgets what is loaded
    SpellDictionaries::Get().StartLoading();
    SetText(QStringLiteral("wrld "));
    TCZelOp op;
    op.Attach(doc.get());
    // Whatever the loading thread has got to, a call either checks or returns at once; once
    // loaded the lines are checked.
    for (int i = 0; i < 2000 && !SpellDictionaries::Get().Ready(); ++i) {
        EXPECT_FALSE(CheckSpellingInBackground(op));
        EXPECT_FALSE(Body()->GetFirstLine()->IsSpellChecked());
        // At most 2000 of these waits, about 20 seconds, before the ASSERT below gives up on the
        // loading.
        QThread::msleep(10);
    }
    ASSERT_TRUE(SpellDictionaries::Get().Ready());
    EXPECT_TRUE(CheckSpellingInBackground(op));
}

TEST_F(SpellTest, TheBackgroundCheckMarksTheVisiblePagesAndCatchesUpAfterEdits)
{
    SetText(QStringLiteral("hello wrld\nfine text\nthngs"));
    TCZelOp op;
    op.Attach(doc.get());
    op.m_firstPageOnScreen = 1;
    op.m_lastPageOnScreen = 1;
    EXPECT_TRUE(CheckSpellingInBackground(op));
    EXPECT_EQ(Marked(), QStringLiteral("hello w*r*l*d*\nfine text\nt*h*n*g*s*\n"));
    // The lines kept their checked flags from the first pass, so a second has nothing to do.
    EXPECT_FALSE(CheckSpellingInBackground(op));
    // Off: nothing is checked.
    SpellingOptions().background = false;
    // Clears the checked flags again. Without this the lines would count as done, and the next
    // call's false would say nothing about the switch.
    ASSERT_TRUE(CheckAllFrames(op));
    EXPECT_FALSE(CheckSpellingInBackground(op));
    EXPECT_FALSE(Body()->GetFirstLine()->IsSpellChecked());
}

TEST_F(SpellTest, ResettingAllFramesGoesOnPastAPageWithoutBodyFrames)
{
    SetText(QStringLiteral("one"));
    TCPageArray* pages = doc->GetBodyPages();
    // Page 2 without body frames, page 3 with text.
    auto empty = std::make_unique<TCPage>(pages);
    pages->InsertPage(pages->GetSize(), std::move(empty));
    auto third = std::make_unique<TCPage>(pages);
    third->CreateBodyFrames();
    TCPage* page3 = third.get();
    pages->InsertPage(pages->GetSize(), std::move(third));
    TCFrame* frame3 = page3->GetFirstFrame();
    ASSERT_NE(frame3, nullptr);
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(QStringLiteral("wrld\n"), m_att, 0);
    line->SetFlagByte(0, 0xC0);
    // Both lines start out as checked, so finding them unchecked later proves that the reset got
    // past the empty page 2.
    line->SetSpellChecked(true);
    frame3->EnsureLineList()->AddTail(line);
    Body()->GetFirstLine()->SetSpellChecked(true);

    TCZelOp op;
    op.Attach(doc.get());
    EXPECT_FALSE(CheckAllFrames(op)); // the empty page is reported
    EXPECT_FALSE(Body()->GetFirstLine()->IsSpellChecked());
    EXPECT_FALSE(line->IsSpellChecked());
    EXPECT_TRUE(line->IsRelayoutPending());
}

TEST_F(SpellTest, TheInteractiveCheckReplacesAWordAfterALineBreak)
{
    // The one QChar(11) node is sent to the dialog as two characters, CR and LF. Past the break an
    // offset in that text is thus one more than the node index: wrld is at 10 in the text and at 9
    // in the line. The replacement lands in the right place only if this is allowed for.
    SetText(QStringLiteral("good") + QChar(11) + QStringLiteral("bad wrld here\nnext thngs"));
    TCZelOp op;
    op.Attach(doc.get());
    PlaceAt(0);
    fw::ui::ScopedDialogScript script;
    QStringList texts;
    script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [&](SpellDialogRecord& r) {
        texts.append(r.text);
        r.action = SpellDialogRecord::Action::Replace;
        r.replacement = r.word == QStringLiteral("wrld") ? QStringLiteral("world") : QStringLiteral("things");
        return fw::IDOK;
    });
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    TCSpell spell;
    ASSERT_TRUE(spell.CheckSelection(op, 1));
    EXPECT_EQ(Text(), QStringLiteral("good") + QChar(11) + QStringLiteral("bad world here\nnext things\n"));
    ASSERT_GE(texts.size(), 1);
    EXPECT_EQ(texts.front(), QStringLiteral("good\r\nbad wrld here"));
    ASSERT_EQ(responder.Shown().size(), 1u); // the closing message
    // Both corrections undo as steps of their own.
    EXPECT_TRUE(Undo().CanUndo());
}

// A table of cell frames in rows, as the table model hands them to walkers.
struct FakeTable : TCFrameContent {
    void Serialize(fw::Archive&) override {}
    // Owns the cell frames; the hooks below hand out raw pointers into it, so the table must stay
    // alive during the walk. Rows may differ in length, here 2 and 1.
    std::vector<std::vector<std::unique_ptr<TCFrame>>> rows;
};

TEST_F(SpellTest, TheInteractiveCheckVisitsTableCellsInTheirPlace)
{
    SetText(QStringLiteral("befre #aftr\nlast wrdd"));
    TCZelOp op;
    op.Attach(doc.get());
    PlaceAt(0);
    // Three cells, the middle one without lines, in two rows.
    auto content = std::make_unique<FakeTable>();
    const auto cell = [&](const QString& text) {
        auto f = std::make_unique<TCFrame>();
        f->m_type = TCFrame::kCellText;
        // An empty text leaves the frame without a line, the case the walk has to step over.
        if (!text.isEmpty()) {
            // Copied from a body line for its other properties, then given a fresh node array so
            // that the cell holds its own text alone.
            auto* line = new TCLine(*Body()->GetFirstLine());
            line->SetNodes(std::make_unique<TCCharNodeArray>(10));
            line->GetNodes()->InsertText(text + QChar(10), m_att, 0);
            f->EnsureLineList()->AddTail(line);
        }
        return f;
    };
    content->rows.resize(2);
    content->rows[0].push_back(cell(QStringLiteral("celll one")));
    content->rows[0].push_back(cell(QString()));
    content->rows[1].push_back(cell(QStringLiteral("thrd")));
    auto* table = new TCFrame;
    table->m_type = TCFrame::kTable;
    table->m_id = 4711;
    table->SetContent(std::move(content));
    TCCharNode* anchor = Body()->GetFirstLine()->GetCharNode(6);
    // With a kind other than 0 the former # no longer counts as a letter or sign, so befre and
    // aftr lie on either side of the table.
    anchor->kind = 3;
    TCCharNode::AttachFrame(anchor, doc.get(), table);

    TCWalkerTableHooks& hooks = WalkerTableHooks();
    const TCWalkerTableHooks saved = hooks;
    // A destructor does the restoring because a failing ASSERT returns from the middle of the
    // test, and the hooks outlive it.
    struct Restore {
        TCWalkerTableHooks& hooks;
        TCWalkerTableHooks saved;
        ~Restore() { hooks = saved; }
    } restore {hooks, saved};
    // The void pointer stands for a TCFrameContent, so it is cast back to that type before going
    // down to FakeTable; a direct cast would skip any pointer adjustment between base and derived.
    hooks.rowCount = [](void* t) { return int(static_cast<FakeTable*>(static_cast<TCFrameContent*>(t))->rows.size()); };
    hooks.cellCount = [](void* t, int r) { return int(static_cast<FakeTable*>(static_cast<TCFrameContent*>(t))->rows[size_t(r)].size()); };
    hooks.cell = [](void* t, int r, int c) -> void* {
        return static_cast<FakeTable*>(static_cast<TCFrameContent*>(t))->rows[size_t(r)][size_t(c)].get();
    };
    hooks.cellFrame = [](void* c) { return static_cast<TCFrame*>(c); };

    fw::ui::ScopedDialogScript script;
    QStringList words;
    script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [&](SpellDialogRecord& r) {
        words.append(r.word);
        r.action = SpellDialogRecord::Action::Ignore;
        return fw::IDOK;
    });
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    TCSpell spell;
    ASSERT_TRUE(spell.CheckSelection(op, 1));
    // Before the table, its cells in order, after it, then the next paragraph; each once.
    EXPECT_EQ(words, QStringList({"befre", "celll", "thrd", "aftr", "wrdd"}));
    EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(SpellTest, CancellingTheInteractiveCheckShowsNoMessage)
{
    SetText(QStringLiteral("bad wrld"));
    TCZelOp op;
    op.Attach(doc.get());
    fw::ui::ScopedDialogScript script; // unscripted: the dialog answers Cancel
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    TCSpell spell;
    // Cancel shows in two ways: the call returns false and the closing message is left out.
    EXPECT_FALSE(spell.CheckSelection(op, 3));
    EXPECT_EQ(Text(), QStringLiteral("bad wrld\n"));
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(script.Shown(), std::vector<int> {SpellDialogRecord::kTemplate});
}

TEST_F(SpellTest, RemovingTheUserDictionaryDeletesOnlyThatFile)
{
    ASSERT_TRUE(SpellDictionaries::Get().AddUserWord(QStringLiteral("mirview")));
    const QString path = SpellDictionaries::UserDictionaryPath();
    // A neighbour in the same folder, there to show that the removal does not sweep the folder.
    QFile other(QFileInfo(path).absolutePath() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_TRUE(TCSpell::RemoveUserDicTemp());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(other.exists());
    EXPECT_FALSE(TCSpell::RemoveUserDicTemp());
    // Known for the rest of the session, gone with it.
    EXPECT_TRUE(SpellDictionaries::Get().IsWordCorrect(QStringLiteral("mirview")));
    // Deleting the file leaves the words loaded in memory; this call drops them, which also keeps
    // the word out of later tests.
    SpellDictionaries::Get().ForgetUserWords();
    EXPECT_FALSE(SpellDictionaries::Get().IsWordCorrect(QStringLiteral("mirview")));
}

} // namespace
