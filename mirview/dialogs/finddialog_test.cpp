/*
 * Drives the Find window over a real document and view, through the same controls and commands a
 * user reaches. Every test opens the window with view command 4101; most then type a text and
 * press Find Next. Results are read back from three places: the engine's options, the caret's
 * block and the prompts caught by a scripted responder. The engine is shared by the whole program,
 * so the fixture takes its window down and releases it after each test, while the view and
 * document still exist.
 */
#include "dialogs/finddialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTest>

#include "app/satellite_testing.h"
#include "caret/caret.h"
#include "caret/findreplace.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

// The caret starts on Line(2), so a downward search can match there first and then on Line(3),
// while Line(1) lies above it and takes a whole-document search to reach.
class FindDialogTest : public ::testing::Test {
protected:
    // SetUp calls this after construction is finished, so an override in a derived fixture takes
    // effect.
    virtual int Pages() const { return 1; }
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        doc = viewtest::MakeDocument(Pages());
        ASSERT_TRUE(doc);
        view = std::make_unique<CZelView>(doc.get());
        view->resize(640, 480);
        view->OnInitialUpdate();
        Caret().SetOwner(view->GetZelOp(), false);
        Caret().SetPosition(Line(2), 0, TCCaret::kText);
    }
    void TearDown() override
    {
        // The order matters: the window holds a pointer to the engine and goes first, and Engine()
        // needs the view, which therefore outlives the engine. The document goes last, as the view
        // was built on it.
        if (Engine().m_dialog)
            delete Engine().m_dialog;
        ReleaseProgramFindEngine();
        view.reset();
        doc.reset();
    }
    TCCaret& Caret() { return *doc->m_caret; }
    TCLine* Line(int n)
    {
        TCFrame* body = doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        TCLine* l = body->GetFirstLine();
        // Counts from zero, so Line(2) takes two steps from the first line. Null comes back when
        // the frame's lines run out before that.
        while (l && n-- > 0)
            l = body->GetLineList()->GetNext(l);
        return l;
    }
    TCFindReplace& Engine() { return ProgramFindEngine(view->GetZelOp()); }
    // Null while no window is open; tests use this to tell open from closed.
    CFindReplaceDlg* Dialog() { return static_cast<CFindReplaceDlg*>(Engine().m_dialog); }
    // Finds a control by its id, which the window sets as the object name in decimal. Gives null
    // without a window, or when no child of type W has that name.
    template <typename W>
    W* Control(int id)
    {
        return Dialog() ? Dialog()->findChild<W*>(QString::number(id)) : nullptr;
    }
    // Replaces the text rather than adding to it. Real key events are sent, so the field's length
    // limit and its change notices work as they do for typing.
    void Type(const QString& text)
    {
        QLineEdit* edit = Control<QComboBox>(CFindReplaceDlg::kSearchCombo)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void FindNext() { QTest::mouseClick(Control<QPushButton>(CFindReplaceDlg::kFindNext), Qt::LeftButton); }
    // The selected text of the caret's block.
    QString Selected()
    {
        // A block that spans two lines also reads as empty, since the loop below walks the
        // characters of one line.
        if (Caret().m_mode != TCCaret::kBlock || Caret().m_line != Caret().m_anchorLine)
            return {};
        QString out;
        // The anchor may lie on either side of the caret, and the higher index is exclusive:
        // anchor 17 and caret 22 give characters 17 to 21.
        for (int i = std::min(Caret().m_anchorIndex, Caret().m_index); i < std::max(Caret().m_anchorIndex, Caret().m_index); ++i)
            out += QChar(char16_t(Caret().m_line->GetCharNode(uint16_t(i))->value));
        return out;
    }

    // Members are destroyed in reverse order, so the view would still go before its document if
    // TearDown had not reset them.
    fw::TempProfile profile;
    ScopedEnglishStrings strings;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
};

// Three pages of text, and a stop window whose Cancel is pressed at its first poll.
class LongFindTest : public FindDialogTest {
protected:
    int Pages() const override { return 3; }
    struct CancelledWindow : fw::ProgressView {
        // Static because the window is created through the factory and the test never holds it;
        // the count is read after the search ends.
        static inline int polls = 0;
        void SetPercent(int) override {}
        bool CancelPressed() override { return ++polls > 0; }
        static std::unique_ptr<fw::ProgressView> Make(QObject*) { return std::make_unique<CancelledWindow>(); }
    };
    struct ScopedCancel {
        // The old delay is saved before the body overwrites it through the returned reference.
        // Zero makes the stop window due at once, which a search of three pages would otherwise be
        // too quick for.
        ScopedCancel() : delay(TCFindReplace::StopOfferDelay())
        {
            TCFindReplace::StopOfferDelay() = 0;
            CancelledWindow::polls = 0;
            fw::InstallProgressViewFactory(&CancelledWindow::Make);
        }
        ~ScopedCancel()
        {
            // Both settings are put back, so a search after this scope runs without the cancelling
            // window.
            fw::InstallProgressViewFactory(nullptr);
            TCFindReplace::StopOfferDelay() = delay;
        }
        int delay;
    };
    // "Paragraph n:" of the document's last paragraph.
    QString LastLabel()
    {
        TCPageArray* pages = doc->GetBodyPages();
        TCLine* last = pages->GetAt(pages->GetSize() - 1)->GetFirstFrame()->GetLastLine();
        QString s;
        // Stops after the first colon, which is kept; a line without one is returned whole, and a
        // null line gives an empty string.
        for (int i = 0; last && i < last->GetCharCount(); ++i) {
            s += QChar(char16_t(last->GetCharNode(uint16_t(i))->value));
            if (s.endsWith(QLatin1Char(':')))
                break;
        }
        return s;
    }
};

} // namespace

TEST_F(LongFindTest, CancellingTheStopWindowEndsTheSearchAndTheNextOneRunsToItsEnd)
{
    // The label comes from the last paragraph, so the search has far to go from Line(2) and the
    // stop arrives before any match.
    const QString target = LastLabel();
    ASSERT_TRUE(target.startsWith(QStringLiteral("Paragraph "))) << target.toStdString();
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    // Whole document: a stopped search must not start its second pass from the top either.
    Control<QRadioButton>(CFindReplaceDlg::kAll)->click();
    Type(target);
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    {
        ScopedCancel cancel;
        FindNext();
        // One poll means the search asked no further after the first Cancel.
        EXPECT_EQ(CancelledWindow::polls, 1);
    }
    EXPECT_TRUE(Engine().WasStopped());
    EXPECT_FALSE(Engine().m_options & TCFindReplace::kStop) << "the stop is for that search only";
    EXPECT_EQ(Selected(), QString());
    EXPECT_EQ(Caret().m_line, Line(2)) << "the caret stays";
    EXPECT_TRUE(answers.Shown().empty()) << "no not-found message after a stop";
    // The text and options are unchanged, and the cancelling window is gone, so this run must
    // reach the last paragraph.
    FindNext();
    EXPECT_FALSE(Engine().WasStopped());
    EXPECT_EQ(Selected(), target);
}

TEST_F(FindDialogTest, FindNextFollowsTheTextAndIsOffWhileItIsEmpty)
{
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    // The window's own object name is its template id, in the same way as its controls.
    EXPECT_EQ(Dialog()->objectName(), QStringLiteral("369"));
    EXPECT_FALSE(Control<QPushButton>(CFindReplaceDlg::kFindNext)->isEnabled());
    Type(QStringLiteral("q"));
    EXPECT_TRUE(Control<QPushButton>(CFindReplaceDlg::kFindNext)->isEnabled());
    // The replace controls stay off; the edit field takes 50 characters.
    for (int id : CFindReplaceDlg::kReplaceControls) {
        SCOPED_TRACE(id);
        QWidget* w = Dialog()->findChild<QWidget*>(QString::number(id));
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isEnabled());
    }
    EXPECT_EQ(Control<QComboBox>(CFindReplaceDlg::kSearchCombo)->lineEdit()->maxLength(), 50);
    Type(QStringLiteral("QUICK"));
    // Match case is still off, so the capitals find the lower-case word on the caret's line.
    FindNext();
    EXPECT_EQ(Selected(), QStringLiteral("quick"));
    EXPECT_EQ(Caret().m_line, Line(2));
    // A second press goes on behind the selected match instead of finding it again.
    FindNext();
    EXPECT_EQ(Caret().m_line, Line(3));
    // Match case: no upper-case QUICK in the text.
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    Control<QCheckBox>(CFindReplaceDlg::kMatchCase)->click();
    // The click alone changes the engine's option, before Find Next is pressed.
    EXPECT_TRUE(Engine().m_options & TCFindReplace::kMatchCase);
    FindNext();
    // Must be fatal on failure, since the next line reads the first entry.
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("The text was not found."));
}

// The target on Line(1) is above the caret, so finding it proves that the search also covers the
// part before its start.
TEST_F(FindDialogTest, WholeDocumentFindsAboveTheCaretAndReportsAbsenceOnce)
{
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    Control<QRadioButton>(CFindReplaceDlg::kAll)->click();
    EXPECT_EQ(Engine().GetDirection(), TCFindReplace::kAll);
    Type(QStringLiteral("Paragraph 1:"));
    FindNext();
    EXPECT_EQ(Selected(), QStringLiteral("Paragraph 1:"));
    // The document opens with an empty paragraph; the first numbered one follows it.
    EXPECT_EQ(Caret().m_line, Line(1));
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    Type(QStringLiteral("absent words"));
    FindNext();
    // A whole-document search can take two passes, yet the user is told once.
    EXPECT_EQ(answers.Shown().size(), 1u);
}

TEST_F(FindDialogTest, HistoryEntriesAndTheToggle)
{
    view->OnCommand(4101);
    Type(QStringLiteral("brown"));
    FindNext();
    Type(QStringLiteral("lazy"));
    FindNext();
    QComboBox* combo = Control<QComboBox>(CFindReplaceDlg::kSearchCombo);
    // Two searches make two entries, newest first: "lazy" at 0 and "brown" at 1.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("lazy"));
    // Picking an entry puts it into the edit field.
    combo->activated(1);
    // Emitting the signal by hand does not move the combo's index or text, so this text was put
    // there by the window's handler.
    EXPECT_EQ(combo->currentText(), QStringLiteral("brown"));
    // The command closes the open window; again, it opens a new one on the last text.
    QPointer<CFindReplaceDlg> shown(Dialog());
    ASSERT_TRUE(shown && shown->isVisible());
    view->OnCommand(4101);
    QApplication::processEvents();
    EXPECT_FALSE(Dialog());
    // The guarded pointer turns null if the window was deleted, so both a deleted and a hidden
    // window pass.
    EXPECT_TRUE(!shown || !shown->isVisible()) << "the window left the screen";
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    // "brown" was picked but not searched for after that, so "lazy" is still the last text.
    EXPECT_EQ(Control<QComboBox>(CFindReplaceDlg::kSearchCombo)->currentText(), QStringLiteral("lazy"));
    // Escape closes it too.
    shown = Dialog();
    QTest::keyClick(shown.data(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(Dialog());
    EXPECT_TRUE(!shown || !shown->isVisible());
}

TEST_F(FindDialogTest, AShortSelectionBecomesTheSearchText)
{
    // A different text is set first, so the checks below can pass only if the selection replaced
    // it.
    Engine().SetSearchText(QStringLiteral("old"));
    // "quick" of the second numbered paragraph.
    Caret().SetSelection(Line(2), 17, Line(2), 22);
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Engine().GetSearchText(), QStringLiteral("quick"));
    EXPECT_EQ(Control<QComboBox>(CFindReplaceDlg::kSearchCombo)->currentText(), QStringLiteral("quick"));
}

TEST_F(FindDialogTest, KeysAndClicksStartTheNextSearchAfreshAndSpellingClosesTheWindow)
{
    view->OnCommand(4101);
    Type(QStringLiteral("quick"));
    FindNext();
    ASSERT_TRUE(Engine().m_options & TCFindReplace::kMatchSelected);
    // A key press in the view drops the mark that the selection is a match and asks for a new
    // search, while the window stays open.
    view->OnWndMsg(0x0100 /* WM_KEYDOWN */, 0x24 /* VK_HOME */, 0, nullptr);
    EXPECT_FALSE(Engine().m_options & TCFindReplace::kMatchSelected);
    EXPECT_TRUE(Engine().m_newSearch);
    ASSERT_TRUE(Dialog());
    // Takes any prompt the spelling check may raise, so the test does not wait for a user.
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    view->OnCheckSpelling();
    EXPECT_FALSE(Dialog());
}

TEST_F(FindDialogTest, TheEditChangeMessageBringsTheControlsUpToDate)
{
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    QComboBox* combo = Control<QComboBox>(CFindReplaceDlg::kSearchCombo);
    {
        // A text put in without the combo's own notice.
        const QSignalBlocker quiet(combo);
        combo->setEditText(QStringLiteral("quick"));
    }
    // With the combo's signals blocked the window has not noticed the text yet, so the button
    // still shows the empty state.
    EXPECT_FALSE(Control<QPushButton>(CFindReplaceDlg::kFindNext)->isEnabled());
    QEvent update {QEvent::Type(EditUpdateEventType())};
    // Sent rather than posted: the window has handled it by the time the call returns.
    QApplication::sendEvent(Dialog(), &update);
    EXPECT_TRUE(Control<QPushButton>(CFindReplaceDlg::kFindNext)->isEnabled());
}

TEST_F(FindDialogTest, TheWindowStepsAsideFromTheFoundText)
{
    view->show();
    view->OnCommand(4101);
    ASSERT_TRUE(Dialog());
    Type(QStringLiteral("quick"));
    FindNext();
    ASSERT_EQ(Selected(), QStringLiteral("quick"));
    ASSERT_GT(Caret().m_caretHeight, 0);
    // The caret's document position is turned into view and then screen coordinates, because the
    // window's frame is measured on the screen. The rectangle spans the view's full width at the
    // caret's height.
    const QPoint at = view->DocToClientPoint(Caret().m_caretPos);
    const QRect line(view->mapToGlobal(QPoint(0, at.y())), QSize(view->width(), Caret().m_caretHeight));
    // The window is put over that line, and the same text is searched again from the line's start.
    Dialog()->move(Dialog()->frameGeometry().left(), line.top() - 10);
    // Guards the final check, which would prove nothing if the window had not covered the line to
    // begin with.
    ASSERT_TRUE(Dialog()->frameGeometry().intersects(line));
    TCLine* matchLine = Caret().m_line;
    // These three steps undo what the first search left behind; otherwise the search would go on
    // to the next match, and the rectangle would belong to the wrong line.
    Caret().SetPosition(matchLine, 0, TCCaret::kText);
    Engine().m_options &= ~TCFindReplace::kMatchSelected;
    Engine().m_newSearch = true;
    FindNext();
    ASSERT_EQ(Caret().m_line, matchLine);
    EXPECT_FALSE(Dialog()->frameGeometry().intersects(line)) << "line at " << line.y() << ", window at " << Dialog()->frameGeometry().y();
}
