// The view's input dispatch offscreen: Qt key events become key and character messages that reach
// the caret's entry points (recorded here), Ctrl and Alt characters never do, quick calculation
// beeps, a drag swallows keys, Page Down without a selection scrolls half a window, and a refused
// insertion shows its message once. Mouse presses, moves and releases select text.
#include "view/zelview.h"

#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "caret/caret.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/zelop.h"
#include "framework/cursors.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"
#include "view/viewime.h"

namespace {

using namespace winmsg;

using viewtest::ScopedOptions;

// What reached the caret's entry points.
struct Recorded {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> chars;
    // Runs parallel to chars, one entry per recorded character: 1 when it came in through a Qt key
    // event, 0 when OnChar was called directly.
    std::vector<int> charKeyboardFlags;
    std::vector<uint32_t> inserted;
};

// The services' hooks are replaced by recorders, so a test sees which entry point a key or
// character reached while the recorded call itself leaves the document as it was. A test that
// needs other behaviour assigns its own hook over these after SetUp.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is constructed, so this stays
        // ahead of the view.
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(3);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->show();
        m_view->resize(640, 480);
        m_view->OnInitialUpdate();
        m_view->UpdateScrollBars(3);
        EditingServices().caretKeyDown = [this](TCCaret&, uint32_t key, uint32_t) { m_rec.keys.push_back(key); };
        EditingServices().caretChar = [this](TCCaret&, uint32_t ch, uint16_t, int keyboard) {
            m_rec.chars.push_back(ch);
            m_rec.charKeyboardFlags.push_back(keyboard);
        };
        EditingServices().insertTypedChar = [this](TCCaret&, uint32_t code, int, int) {
            m_rec.inserted.push_back(code);
            // True reports the insertion as done, and InsertChar hands that result on to its
            // caller.
            return true;
        };
        Op().m_mouseMode = 1;
    }
    void TearDown() override
    {
        // The view was given a raw pointer to the document, so it goes first, while the document
        // still exists.
        m_view.reset();
        m_doc.reset();
    }
    TCZelOp& Op() { return *m_view->GetZelOp(); }
    // Sends a full keystroke, press and release, straight to the view. sendEvent is synchronous,
    // so the recorders are already filled when this returns. Without text a key gives no character
    // message, as with the arrow keys.
    void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(m_view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(m_view.get(), &release);
    }

    ScopedOptions m_options;
    ScopedDrawState m_drawState;
    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    fw::ScriptedResponder m_responder;
    // Takes the address of m_responder, which therefore has to be declared before it and is
    // destroyed after it.
    fw::ScopedPromptResponder m_prompts{&m_responder};
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
    Recorded m_rec;
};

TEST_F(InputTest, KeysBecomeVirtualKeysAndTypedTextCharactersForTheCaret)
{
    Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Key(Qt::Key_Left);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Key(Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    // All four presses arrive as key codes, in the order typed.
    EXPECT_EQ(m_rec.keys, (std::vector<uint32_t>{'A', VK_LEFT, VK_RETURN, VK_DELETE}));
    // Two characters from four keys: Left carries no text, and the 0x7F that comes with Delete is
    // dropped.
    EXPECT_EQ(m_rec.chars, (std::vector<uint32_t>{'a', '\r'}));
    EXPECT_EQ(m_rec.charKeyboardFlags, (std::vector<int>{1, 1}));
    // The flag of keyboard input is only up while the view hands the message on.
    EXPECT_FALSE(EditState().keyboardDispatch);
}

TEST_F(InputTest, CtrlAndAltLettersNeverReachTheCharacterHandler)
{
    // The three combinations carry different text: a control code for Ctrl, the plain letter for
    // Alt and for Ctrl with Alt. None may be typed, so looking for control codes alone would not
    // be enough.
    Key(Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
    Key(Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    Key(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("g"));
    EXPECT_TRUE(m_rec.chars.empty());
    // The keys themselves still arrive, which leaves shortcuts to the key handler.
    EXPECT_EQ(m_rec.keys, (std::vector<uint32_t>{'B', 'F', 'G'}));
    // Esc goes no further than the operation object.
    Key(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_TRUE(m_rec.chars.empty());
}

TEST_F(InputTest, QuickCalculationBeepsForEveryKeyButCtrlAndLosesThem)
{
    TCScopedEditFlag quick(EditState().quickFormula, true);
    Key(Qt::Key_Control, Qt::ControlModifier);
    // Checked before the other keys because the responder's count keeps adding up.
    EXPECT_EQ(m_responder.Beeps(), 0);
    Key(Qt::Key_A, Qt::NoModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Shift, Qt::ShiftModifier);
    // A, Down and Shift give one beep each. Key sends a release as well, so a beep on release
    // would make this 6.
    EXPECT_EQ(m_responder.Beeps(), 3);
    EXPECT_TRUE(m_rec.keys.empty());
}

int g_refreshes = 0;
// Ignores which cursor is asked for and counts the requests. It is a plain function with a global
// counter, which can be handed over as a function pointer.
void CountCursor(int) { ++g_refreshes; }

TEST_F(InputTest, KeysDuringADragOnlyRefreshTheCursor)
{
    // Installing returns the previous sink, which has to be put back because it outlives this
    // test.
    fw::CursorSink old = fw::InstallCursorSink(&CountCursor);
    g_refreshes = 0;
    // The capture is set directly, without a mouse press, and cleared again before the checks.
    InputState().mouseCaptured = true;
    Key(Qt::Key_Control, Qt::ControlModifier);
    Key(Qt::Key_Shift, Qt::ShiftModifier);
    // X adds no refresh: the four counted below are two for Ctrl and two for Shift. Its text is
    // swallowed along with the key.
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    InputState().mouseCaptured = false;
    fw::InstallCursorSink(old);
    // Ctrl and Shift refresh on press and on release; nothing reaches the engine.
    EXPECT_EQ(g_refreshes, 4);
    EXPECT_TRUE(m_rec.keys.empty());
    EXPECT_TRUE(m_rec.chars.empty());
}

TEST_F(InputTest, PageDownWithNothingSelectedScrollsHalfAClientHeightAndNothingAtTheLimit)
{
    // With neither a text caret nor a selection the paging keys scroll the view instead of going
    // to the caret.
    m_doc->m_caret->m_mode = TCCaret::kNone;
    QScrollBar* bar = m_view->verticalScrollBar();
    const int half = m_view->GetClientSize().height() / 2;
    // The bar counts twips; the steps are half the client height in pixels.
    const auto pixels = [&] { return Op().DocToDeviceY(bar->value()); };
    Key(Qt::Key_PageUp);
    // At the top Page Up has nowhere to go, so the bar stays at 0 rather than turning negative.
    EXPECT_EQ(bar->value(), 0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(pixels(), half);
    Key(Qt::Key_PageDown);
    // The second step is measured from the top, so a rounding loss between twips and pixels that
    // built up from step to step would show here.
    EXPECT_EQ(pixels(), 2 * half);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(pixels(), half);
    // Down to the limit: there the key does nothing.
    for (int i = 0; i < 400 && bar->value() < bar->maximum(); ++i)
        Key(Qt::Key_PageDown);
    const int bottom = bar->value();
    // The loop gives up after 400 presses so that a bar that does not move cannot hang the test.
    // This tells reaching the limit apart from giving up.
    ASSERT_EQ(bottom, bar->maximum());
    Key(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bottom);
    EXPECT_TRUE(m_rec.keys.empty());
}

TEST_F(InputTest, ARefusedInsertionShowsItsMessageOnce)
{
    int asked = 0;
    // Refuses the first two questions after a reset and allows the third. InsertChar asks once,
    // shows the message on a refusal and asks again, so starting asked at 0 gives refused,
    // refused, and starting it at 1 gives refused, allowed.
    EditingServices().canEditAtCaret = [&](TCCaret&, bool) { return ++asked > 2; };
    // Refused twice: the message once, nothing inserted.
    EXPECT_FALSE(Op().InsertChar('x', 0, 0));
    // The second refusal adds no message. The responder's list is not cleared between the steps,
    // so the later sizes 2 and 3 include this one.
    ASSERT_EQ(m_responder.Shown().size(), 1u);
    EXPECT_TRUE(m_rec.inserted.empty());
    // The same through command 4111.
    asked = 0;
    // The command's second argument is the character to insert, and its result is that of the
    // insertion.
    EXPECT_FALSE(m_view->OnCommand(4111, 'y'));
    EXPECT_EQ(m_responder.Shown().size(), 2u);
    // Refused once, then allowed: inserted after the one message.
    asked = 1;
    EXPECT_TRUE(Op().InsertChar('z', 0, 0));
    EXPECT_EQ(m_responder.Shown().size(), 3u);
    EXPECT_EQ(m_rec.inserted, (std::vector<uint32_t>{'z'}));
    // While a document loads nothing is shown.
    asked = 0;
    TCScopedEditFlag loading(EditState().bulkLoad, true);
    EXPECT_FALSE(Op().InsertChar('w', 0, 0));
    // Still 3: the insertion is refused as before, but silently.
    EXPECT_EQ(m_responder.Shown().size(), 3u);
}

TEST_F(InputTest, CodesAboveTheBasicPlaneGoToThePackedInserterOnly)
{
    int tableAsked = 0;
    // Counts the question and answers 0. The count has to stay 0, since the table is not asked
    // about such codes.
    InputServices().tableCellChar = [&](TCTableManager&, uint32_t, TCCaret&) { return ++tableAsked, 0; };
    std::vector<uint32_t> packed;
    EditingServices().insertPackedSyllable = [&](TCCaret&, uint32_t code, int, int) {
        packed.push_back(code);
        return true;
    };
    // 0x10000 is the first code that does not fit 16 bits, so this tests the exact boundary.
    EXPECT_TRUE(Op().InsertChar(0x10000, 0, 0));
    EXPECT_EQ(packed, (std::vector<uint32_t>{0x10000}));
    EXPECT_EQ(tableAsked, 0);
    EXPECT_TRUE(m_rec.inserted.empty());
}

TEST_F(InputTest, TypedCharactersEndACellBlockAsEnterOrEsc)
{
    std::vector<uint32_t> tableKeys;
    InputServices().hasCellBlock = [](TCTableManager&) { return true; };
    // Returning 1 tells the caller that the table has taken the key, so it goes no further to the
    // caret.
    InputServices().tableKeyDown = [&](TCTableManager&, uint32_t key, uint32_t) { return tableKeys.push_back(key), 1; };
    Key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Keys go to the table first (it takes them); characters become Esc or Enter.
    EXPECT_EQ(tableKeys, (std::vector<uint32_t>{'Q', VK_ESCAPE, VK_RETURN, VK_RETURN}));
    // The cell block is still reported as present, yet the typed letter itself is lost: it only
    // served to end the block.
    EXPECT_TRUE(m_rec.chars.empty());
    // From automation the character goes on to the caret.
    Op().OnChar('q', 1);
    EXPECT_EQ(m_rec.chars, (std::vector<uint32_t>{'q'}));
    // OnChar was called directly, outside the view's dispatch of a key event, so the keyboard flag
    // is down.
    EXPECT_EQ(m_rec.charKeyboardFlags, (std::vector<int>{0}));
}

TEST_F(InputTest, DeletingAtAPlainCaretCountsAndSkipsOnceAfterACut)
{
    TCCaret* caret = m_doc->m_caret;
    ASSERT_TRUE(caret->m_line);
    caret->m_mode = TCCaret::kText;
    int deletions = 0;
    // Succeeds three times and then fails, counting the failed call too, so the totals below tell
    // how often the repetition really called it.
    EditingServices().clearMarkText = [&](TCCaret&, bool, bool, bool) { return ++deletions <= 3; };
    Op().DeleteSelectedObjects(0, 0);
    // A count of 0 at a plain caret deletes nothing.
    EXPECT_EQ(deletions, 0);
    Op().m_skipDeletion = 1;
    Op().DeleteSelectedObjects(2, 0);
    EXPECT_EQ(deletions, 0);
    // The skip is used up by one call, whatever its count: the deletion of 2 was dropped whole,
    // and the same call after it goes through.
    EXPECT_EQ(Op().m_skipDeletion, 0);
    Op().DeleteSelectedObjects(2, 0);
    EXPECT_EQ(deletions, 2);
    // The flag belongs to the running repetition and must be down afterwards, also when a deletion
    // fails midway.
    EXPECT_FALSE(InputState().repeatDeleting);
    // The fourth fails: the repetition ends there.
    Op().DeleteSelectedObjects(5, 0);
    // Five were asked for with 2 already done: the third succeeds, the fourth fails and is
    // counted, and the remaining three are not tried.
    EXPECT_EQ(deletions, 4);
    EXPECT_FALSE(InputState().repeatDeleting);
}

TEST_F(InputTest, ACellBlockIsClearedWhetherOrNotUndoRecords)
{
    // The table model is not built here: a marker stands for the current table.
    int marker = 0;
    TCTableManager* tables = m_doc->GetTableManager();
    // The pointer serves as a non-null value and must not be dereferenced. The two hooks below
    // answer for the cell block in place of a real table.
    tables->m_currentTable = reinterpret_cast<CTable*>(&marker);
    m_doc->m_caret->m_mode = TCCaret::kNone;
    std::vector<bool> cleared; // withUndo of each clearing
    InputServices().hasCellBlock = [](TCTableManager&) { return true; };
    InputServices().clearCellBlock = [&](TCZelOp&, bool withUndo) { cleared.push_back(withUndo); };
    TCUndoManager* undo = Op().GetUndoManager();
    ASSERT_TRUE(undo);
    const int32_t recording = undo->m_recording;
    // The count of 0 does not matter here: unlike at a plain caret, the block is cleared once.
    Op().DeleteSelectedObjects(0, 1);
    undo->m_recording = 0;
    Op().DeleteSelectedObjects(0, 1);
    undo->m_recording = recording;
    // Taken out before TearDown, so that the document is not destroyed with a pointer to a local
    // variable as its current table.
    tables->m_currentTable = nullptr;
    EXPECT_EQ(cleared, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, SpecialSpacesAreTypedWithTheirFlagAtAPlainCaretOnly)
{
    TCCaret* caret = m_doc->m_caret;
    // The space kinds are style bits (byte 12), where layout reads the fixed space.
    std::vector<uint16_t> flagsWhileTyping;
    // Replaces the fixture's recorder. The style has to be read inside the call, because the bits
    // are gone again when the command returns.
    EditingServices().caretChar = [&](TCCaret& c, uint32_t ch, uint16_t, int) {
        EXPECT_EQ(ch, 0x20u);
        flagsWhileTyping.push_back(uint16_t(c.GetInputAttr().GetStyle() & 0x30));
    };
    caret->m_mode = TCCaret::kText;
    m_view->OnCommand(7120);
    m_view->OnCommand(7121);
    // Both commands type an ordinary space, 0x20, and differ in the style bit alone: 0x10 for 7120
    // and 0x20 for 7121.
    EXPECT_EQ(flagsWhileTyping, (std::vector<uint16_t>{0x10, 0x20}));
    // Text typed next must not inherit the special space's bits.
    EXPECT_EQ(caret->GetInputAttr().GetStyle() & 0x30, 0);
    EXPECT_EQ(caret->GetInputAttr().GetFlags(), 0);
    caret->m_mode = TCCaret::kBlock;
    m_view->OnCommand(7120);
    // In block mode the command types nothing, so the count stays at the two from before.
    EXPECT_EQ(flagsWhileTyping.size(), 2u);
}

TEST_F(InputTest, TabGoesOnToTheNextFormFrameWithItsTextSelectedAndFromTheLastIsTyped)
{
    TCPage* page = m_doc->GetBodyPages()->GetAt(0);
    // Adds a one-paragraph text box to the first page. The boxes share one rectangle, so their
    // position cannot decide which comes next. Record info is what makes a box a form frame.
    const auto box = [&](const QString& text, bool form) {
        TCFrame* f = m_doc->NewFrame(TCFrame::kTextBox);
        m_doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        f->SetFrameRect({2000, 2000, 6000, 3000});
        f->EnsureLineList();
        TestDoc::AddLine(f, text + QChar(10), true, true);
        if (form)
            f->SetRecordInfo(std::make_unique<TCFrameRecInfo>());
        return f;
    };
    TCFrame* name = box(QStringLiteral("Name"), true);
    // Stands between the two form frames in the order of adding, so the Tab has to pass over it.
    box(QStringLiteral("plain"), false);
    TCFrame* city = box(QStringLiteral("City"), true);
    TCCaret* caret = m_doc->m_caret;
    caret->MoveToFrame(name, false);
    // In the middle of "Name", which shows that Tab leaves the frame from any place in its text
    // rather than just from the end.
    caret->m_index = 2;

    Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_TRUE(m_rec.chars.empty());
    EXPECT_EQ(caret->GetCurrentFrame(), city);
    EXPECT_EQ(caret->m_mode, TCCaret::kBlock);
    // Anchor 0 and index 4 select "City" without its paragraph mark, so typing over the selection
    // would keep the paragraph.
    EXPECT_EQ(caret->m_anchorLine, city->GetFirstLine());
    EXPECT_EQ(caret->m_anchorIndex, 0);
    EXPECT_EQ(caret->m_index, 4); // up to the paragraph mark

    // The last form frame has no next one: the Tab is typed as any character.
    Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(m_rec.chars, (std::vector<uint32_t>{VK_TAB}));
    EXPECT_EQ(caret->GetCurrentFrame(), city);
}

// ---- the mouse through Qt's events ----

class MouseInputTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        TCFrame* body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        // Lines still waiting for layout have no final positions, and ClientAt reads those, so
        // they are composed first.
        for (TCLine* l = body->GetLineList()->GetFirst(); l; l = body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(m_doc.get(), l, 1, 1);
        m_line = body->GetLineList()->GetNext(body->GetLineList()->GetFirst()); // "Paragraph 1: …"
    }
    // Gives the window point at the left edge of the character at index, half an ascent above the
    // line's Y so that it falls within the text's height. The result holds for the current zoom
    // and scroll position and has to be computed again after either changes.
    QPoint ClientAt(int index) const
    {
        int x = GetCharOffsetInLine(m_doc.get(), m_line, index), y = m_line->GetY() - m_line->GetAscent() / 2;
        m_view->GetZelOp()->FrameToDeviceXY(m_line->GetFrame(), x, y);
        return m_view->DocToClientPoint(QPoint(x, y));
    }
    // Mouse events go to the viewport, the child widget that receives them in a Qt scroll area.
    // The buttons argument is the state after the event: left for a press or a drag, none for a
    // release.
    void Send(QEvent::Type type, QPoint client, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(client), QPointF(m_view->viewport()->mapToGlobal(client)), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(m_view->viewport(), &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { Send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods); }
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { Send(QEvent::MouseButtonRelease, p, Qt::NoButton, mods); }
    // Returns anchor and caret index in that order, so a selection made backwards would come out
    // with the larger number first. It also checks that the caret is in block mode and on the
    // test's line.
    std::pair<int, int> Block() const
    {
        const TCCaret* c = m_doc->m_caret;
        EXPECT_EQ(c->m_mode, TCCaret::kBlock);
        EXPECT_EQ(c->m_line, m_line);
        return {c->m_anchorIndex, c->m_index};
    }

    TCLine* m_line = nullptr;
};

TEST_F(MouseInputTest, DoubleAndTripleClicksSelectTheWordThenTheParagraph)
{
    // "Paragraph 1: the quick brown fox …": "quick" is 17..22.
    const QPoint p = ClientAt(19);
    Press(p);
    Release(p);
    EXPECT_EQ(m_doc->m_caret->m_mode, TCCaret::kText);
    // Qt reports the second press of a double click as this event in place of a press, so no Press
    // goes before it.
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Release(p);
    EXPECT_EQ(Block(), std::make_pair(17, 22));
    // 1 means that a third press is awaited; it falls back to -1 once that press has been used.
    EXPECT_EQ(m_view->ClickRepeatState(), 1);
    // A third press 2 pixels away within the second: the paragraph, its mark included (more text
    // follows it).
    Press(p + QPoint(2, -2));
    Release(p + QPoint(2, -2));
    EXPECT_EQ(Block(), std::make_pair(0, int(m_line->GetCharCount())));
    EXPECT_EQ(m_view->ClickRepeatState(), -1);
    EXPECT_FALSE(InputState().mouseCaptured);
}

TEST_F(MouseInputTest, AfterTheClickRepeatWindowAPressStartsANewGesture)
{
    const QPoint p = ClientAt(19);
    Press(p);
    Release(p);
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Release(p);
    // Calling the timer handler directly ends the waiting time without a real delay.
    m_view->OnTimer(5011); // the second has passed
    Press(p);
    Release(p);
    EXPECT_EQ(m_doc->m_caret->m_mode, TCCaret::kText);
    // A press 3 pixels away is no third click either.
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Release(p);
    // One pixel more than the distance the test above accepts as a third click, so the two pin the
    // limit from both sides.
    Press(p + QPoint(3, 0));
    Release(p + QPoint(3, 0));
    EXPECT_EQ(m_doc->m_caret->m_mode, TCCaret::kText);
}

TEST_F(MouseInputTest, ADragAndAShiftClickThroughTheViewSelect)
{
    Press(ClientAt(2));
    Send(QEvent::MouseMove, ClientAt(8), Qt::LeftButton);
    EXPECT_TRUE(InputState().mouseCaptured);
    Release(ClientAt(8));
    EXPECT_FALSE(InputState().mouseCaptured);
    EXPECT_EQ(Block(), std::make_pair(2, 8));
    Press(ClientAt(12), Qt::ShiftModifier);
    Release(ClientAt(12), Qt::ShiftModifier);
    // The anchor of the drag stays at 2 and Shift moves the other end from 8 to 12.
    EXPECT_EQ(Block(), std::make_pair(2, 12));
}

// A press elsewhere takes the old selection's highlight off the window at once: the caret's
// highlight is toggled while the mouse's context is open on the same bitmap, and both draw.
TEST_F(MouseInputTest, APressElsewhereTakesTheOldHighlightOffTheWindow)
{
    // repaint draws at once, where update would wait for the event loop, so the surface is
    // complete before it is copied.
    m_view->viewport()->repaint();
    const QPoint from = ClientAt(2), to = ClientAt(8);
    // A strip over characters 2 to 8, three pixels either side of the middle of the text: exactly
    // where the highlight will be.
    const QRect span(QPoint(from.x(), from.y() - 3), QPoint(to.x(), to.y() + 3));
    const QImage before = m_view->Surface().copy(span);
    Press(from);
    Send(QEvent::MouseMove, to, Qt::LeftButton);
    Release(to);
    ASSERT_EQ(Block(), std::make_pair(2, 8));
    EXPECT_NE(m_view->Surface().copy(span), before) << "the selection shows";
    // Index 20 lies outside the strip, so a caret drawn there cannot disturb the comparison.
    const QPoint elsewhere = ClientAt(20);
    Press(elsewhere);
    Release(elsewhere);
    EXPECT_EQ(m_doc->m_caret->m_mode, TCCaret::kText);
    EXPECT_EQ(m_view->Surface().copy(span), before) << "the old highlight stayed";
}

// ---- the print preview's magnifier ----

class MagnifierTest : public MouseInputTest {
protected:
    void SetUp() override
    {
        MouseInputTest::SetUp();
        // Set after the base class has laid out the text and found its line; TearDown takes the
        // preview flag back before the view and document go.
        m_doc->m_inViewPreview = 1;
        m_doc->m_previewMagnifier = 1;
    }
    void TearDown() override
    {
        m_doc->m_inViewPreview = 0;
        MouseInputTest::TearDown();
    }
    void Zoom(int percent) { m_view->SetZoom(percent, percent, 100, 100); }
    // Sends a release with no press before it, because zooming out hangs on the release alone.
    void RightRelease(QPoint p)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), QPointF(m_view->viewport()->mapToGlobal(p)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &e);
    }
    // Copies the operation object's option word on each call, so it shows the current state. 0 is
    // no fitting and 3 is the whole page.
    int FitMode() const
    {
        DisplayOptionBits options;
        options.SetWord(m_view->GetZelOp()->m_optionBits);
        return options.Get(14);
    }
};

TEST_F(MagnifierTest, ALeftPressZoomsInAboutThePointAndARightReleaseZoomsOut)
{
    Zoom(100);
    TCZelOp& op = Op();
    const QPoint client(320, 240);
    QPoint device = client;
    // The document point is worked out before the press, since the zoom changes both conversions.
    m_view->ClientToDocPoint(&device);
    int docX = device.x(), docY = device.y();
    op.DeviceXYToDoc(docX, docY);
    const int modeBefore = m_doc->m_caret->m_mode;
    Press(client);
    Release(client);
    EXPECT_EQ(m_view->ZoomX(), 130);
    EXPECT_EQ(FitMode(), 0);
    EXPECT_FALSE(InputState().mouseCaptured);
    EXPECT_EQ(m_doc->m_caret->m_mode, modeBefore) << "the press edits nothing";
    // The clicked document point is now at the window's centre.
    int x = op.DocXToDevice(docX), y = op.DocYToDevice(docY);
    const QPoint centre = m_view->DocToClientPoint(QPoint(x, y));
    // Two pixels are allowed for rounding between document units and pixels.
    EXPECT_NEAR(centre.x(), m_view->GetClientSize().width() / 2, 2);
    EXPECT_NEAR(centre.y(), m_view->GetClientSize().height() / 2, 2);
    // A double click selects no word; a right release zooms back out.
    Send(QEvent::MouseButtonDblClick, client, Qt::LeftButton);
    // The double click is not counted towards a third click, and it leaves the zoom at 130 too.
    EXPECT_EQ(m_view->ClickRepeatState(), -1);
    EXPECT_EQ(m_view->ZoomX(), 130);
    RightRelease(client);
    // One step is 30 either way: 100 to 130 and back.
    EXPECT_EQ(m_view->ZoomX(), 100);
}

TEST_F(MagnifierTest, PastTheZoomLimitsTheWholePageIsFitted)
{
    // With a step of 30 the limits are met exactly by 370 to 400 and 70 to 40, which still zoom.
    // 380 would give 410 and 60 would give 30, so those fit the page instead.
    const struct {
        int zoom;
        bool in;
        int expected; // 0: fitted
    } cases[] = {{370, true, 400}, {380, true, 0}, {70, false, 40}, {60, false, 0}};
    const QPoint client(300, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        Zoom(c.zoom);
        m_view->OnCommand(4700); // any fit mode but the whole page
        // Set once more so that the step starts from the case's own zoom whatever command 4700
        // made of it.
        Zoom(c.zoom);
        if (c.in) {
            Press(client);
            Release(client);
        } else {
            RightRelease(client);
        }
        if (c.expected) {
            EXPECT_EQ(m_view->ZoomX(), c.expected);
            EXPECT_EQ(FitMode(), 0);
        } else {
            EXPECT_EQ(FitMode(), 3) << "command 4712";
        }
    }
}

TEST_F(MagnifierTest, WithoutTheMagnifierThePreviewIsEdited)
{
    m_doc->m_previewMagnifier = 0;
    // Set before ClientAt is called, because the points depend on the zoom.
    Zoom(100);
    Press(ClientAt(2));
    Send(QEvent::MouseMove, ClientAt(8), Qt::LeftButton);
    Release(ClientAt(8));
    EXPECT_EQ(Block(), std::make_pair(2, 8));
    EXPECT_EQ(m_view->ZoomX(), 100);
}

// ---- small commands of the input side ----

TEST_F(InputTest, TheColumnBlockSwitchAndTheHanjaCandidateOptionToggle)
{
    fw::ui::CmdUI ui(7129);
    m_view->OnCommand(7129);
    EXPECT_TRUE(InputState().columnBlockSwitch);
    m_view->OnUpdateCommand(ui);
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_EQ(ui.GetCheck(), 1);
    m_view->OnCommand(7129);
    EXPECT_FALSE(InputState().columnBlockSwitch);

    TCAppEnv* env = GetAppEnv();
    const uint8_t others = env->GetOptionU8(kImeOptionByte);
    EXPECT_FALSE(UsesImeHanjaList());
    m_view->OnCommand(725);
    EXPECT_TRUE(UsesImeHanjaList());
    // Compared with the byte read before the toggle, so a command that overwrote the whole byte
    // would fail here.
    EXPECT_EQ(env->GetOptionU8(kImeOptionByte), others | kImeOwnHanjaList) << "the byte's other bits stay";
    m_view->OnCommand(725);
    EXPECT_FALSE(UsesImeHanjaList());
    // Not offered while the built-in keyboard is the input kind.
    const int kind = InputKindState().Kind();
    for (int k : {0, 1}) {
        InputKindState().SetKind(k);
        // A new object for each kind, so that the state left by the previous pass cannot decide
        // the result.
        fw::ui::CmdUI hanja(725);
        m_view->OnUpdateCommand(hanja);
        EXPECT_EQ(hanja.IsEnabled(), k != 1);
    }
    // The input kind is shared state, so later tests need the old value back.
    InputKindState().SetKind(kind);
}

TEST_F(InputTest, OneAutoSaveRecoveryDialogIsOpenAtATime)
{
    const auto saved = ViewServices().createAutoSaveRecoveryDialog;
    int made = 0;
    // Turns null by itself when the widget is destroyed, so it does not dangle after the deletes
    // below.
    QPointer<QWidget> dialog;
    ViewServices().createAutoSaveRecoveryDialog = [&](CZelView&) {
        ++made;
        dialog = new QWidget;
        return dialog.data();
    };
    m_view->OnCommand(8562);
    m_view->OnCommand(8562);
    // The second command found the dialog still open and did not call the factory again.
    EXPECT_EQ(made, 1);
    // The widget has no parent, so the test deletes it. Its end is what lets the next command make
    // another.
    delete dialog.data();
    m_view->OnCommand(8562);
    EXPECT_EQ(made, 2);
    delete dialog.data();
    // The saved factory goes back because the hook above captures locals of this test by
    // reference.
    ViewServices().createAutoSaveRecoveryDialog = saved;
}

} // namespace
