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
#include <QScrollBar>

#include "app/appenv.h"
#include "caret/caret.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/zelop.h"
#include "framework/cursors.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

class ScopedOptions {
public:
    ScopedOptions() : m_previous(GetAppEnv())
    {
        m_env.SetDefaults();
        SetAppEnv(&m_env);
    }
    ~ScopedOptions() { SetAppEnv(m_previous); }

private:
    TCAppEnv m_env;
    TCAppEnv* m_previous;
};

// What reached the caret's entry points.
struct Recorded {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> chars;
    std::vector<int> charKeyboardFlags;
    std::vector<uint32_t> inserted;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
            return true;
        };
        Op().m_mouseMode = 1;
    }
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
    }
    TCZelOp& Op() { return *m_view->GetZelOp(); }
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
    EXPECT_EQ(m_rec.keys, (std::vector<uint32_t>{'A', VK_LEFT, VK_RETURN, VK_DELETE}));
    EXPECT_EQ(m_rec.chars, (std::vector<uint32_t>{'a', '\r'}));
    EXPECT_EQ(m_rec.charKeyboardFlags, (std::vector<int>{1, 1}));
    // The flag of keyboard input is only up while the view hands the message on.
    EXPECT_FALSE(EditState().keyboardDispatch);
}

TEST_F(InputTest, CtrlAndAltLettersNeverReachTheCharacterHandler)
{
    Key(Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
    Key(Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    Key(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("g"));
    EXPECT_TRUE(m_rec.chars.empty());
    EXPECT_EQ(m_rec.keys, (std::vector<uint32_t>{'B', 'F', 'G'}));
    // Esc goes no further than the operation object.
    Key(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_TRUE(m_rec.chars.empty());
}

TEST_F(InputTest, QuickCalculationBeepsForEveryKeyButCtrlAndLosesThem)
{
    TCScopedEditFlag quick(EditState().quickFormula, true);
    Key(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(m_responder.Beeps(), 0);
    Key(Qt::Key_A, Qt::NoModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(m_responder.Beeps(), 3);
    EXPECT_TRUE(m_rec.keys.empty());
}

int g_refreshes = 0;
void CountCursor(int) { ++g_refreshes; }

TEST_F(InputTest, KeysDuringADragOnlyRefreshTheCursor)
{
    fw::CursorSink old = fw::InstallCursorSink(&CountCursor);
    g_refreshes = 0;
    InputState().mouseCaptured = true;
    Key(Qt::Key_Control, Qt::ControlModifier);
    Key(Qt::Key_Shift, Qt::ShiftModifier);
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
    m_doc->m_caret->m_mode = TCCaret::kNone;
    QScrollBar* bar = m_view->verticalScrollBar();
    const int half = m_view->GetClientSize().height() / 2;
    // The bar counts twips; the steps are half the client height in pixels.
    const auto pixels = [&] { return Op().DocToDeviceY(bar->value()); };
    Key(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(pixels(), half);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(pixels(), 2 * half);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(pixels(), half);
    // Down to the limit: there the key does nothing.
    for (int i = 0; i < 400 && bar->value() < bar->maximum(); ++i)
        Key(Qt::Key_PageDown);
    const int bottom = bar->value();
    ASSERT_EQ(bottom, bar->maximum());
    Key(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bottom);
    EXPECT_TRUE(m_rec.keys.empty());
}

TEST_F(InputTest, ARefusedInsertionShowsItsMessageOnce)
{
    int asked = 0;
    EditingServices().canEditAtCaret = [&](TCCaret&, bool) { return ++asked > 2; };
    // Refused twice: the message once, nothing inserted.
    EXPECT_FALSE(Op().InsertChar('x', 0, 0));
    ASSERT_EQ(m_responder.Shown().size(), 1u);
    EXPECT_TRUE(m_rec.inserted.empty());
    // The same through command 4111.
    asked = 0;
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
    EXPECT_EQ(m_responder.Shown().size(), 3u);
}

TEST_F(InputTest, CodesAboveTheBasicPlaneGoToThePackedInserterOnly)
{
    int tableAsked = 0;
    InputServices().tableCellChar = [&](TCTableManager&, uint32_t, TCCaret&) { return ++tableAsked, 0; };
    std::vector<uint32_t> packed;
    EditingServices().insertPackedSyllable = [&](TCCaret&, uint32_t code, int, int) {
        packed.push_back(code);
        return true;
    };
    EXPECT_TRUE(Op().InsertChar(0x10000, 0, 0));
    EXPECT_EQ(packed, (std::vector<uint32_t>{0x10000}));
    EXPECT_EQ(tableAsked, 0);
    EXPECT_TRUE(m_rec.inserted.empty());
}

TEST_F(InputTest, TypedCharactersEndACellBlockAsEnterOrEsc)
{
    std::vector<uint32_t> tableKeys;
    InputServices().hasCellBlock = [](TCTableManager&) { return true; };
    InputServices().tableKeyDown = [&](TCTableManager&, uint32_t key, uint32_t) { return tableKeys.push_back(key), 1; };
    Key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Keys go to the table first (it takes them); characters become Esc or Enter.
    EXPECT_EQ(tableKeys, (std::vector<uint32_t>{'Q', VK_ESCAPE, VK_RETURN, VK_RETURN}));
    EXPECT_TRUE(m_rec.chars.empty());
    // From automation the character goes on to the caret.
    Op().OnChar('q', 1);
    EXPECT_EQ(m_rec.chars, (std::vector<uint32_t>{'q'}));
    EXPECT_EQ(m_rec.charKeyboardFlags, (std::vector<int>{0}));
}

TEST_F(InputTest, DeletingAtAPlainCaretCountsAndSkipsOnceAfterACut)
{
    TCCaret* caret = m_doc->m_caret;
    ASSERT_TRUE(caret->m_line);
    caret->m_mode = TCCaret::kText;
    int deletions = 0;
    EditingServices().clearMarkText = [&](TCCaret&, bool, bool, bool) { return ++deletions <= 3; };
    Op().DeleteSelectedObjects(0, 0);
    EXPECT_EQ(deletions, 0);
    Op().m_skipDeletion = 1;
    Op().DeleteSelectedObjects(2, 0);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(Op().m_skipDeletion, 0);
    Op().DeleteSelectedObjects(2, 0);
    EXPECT_EQ(deletions, 2);
    EXPECT_FALSE(InputState().repeatDeleting);
    // The fourth fails: the repetition ends there.
    Op().DeleteSelectedObjects(5, 0);
    EXPECT_EQ(deletions, 4);
    EXPECT_FALSE(InputState().repeatDeleting);
}

// ---- the mouse through Qt's events ----

class MouseInputTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        TCFrame* body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        for (TCLine* l = body->GetLineList()->GetFirst(); l; l = body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(m_doc.get(), l, 1, 1);
        m_line = body->GetLineList()->GetNext(body->GetLineList()->GetFirst()); // "Paragraph 1: …"
    }
    QPoint ClientAt(int index) const
    {
        int x = GetCharOffsetInLine(m_doc.get(), m_line, index), y = m_line->GetY() - m_line->GetAscent() / 2;
        m_view->GetZelOp()->FrameToDeviceXY(m_line->GetFrame(), x, y);
        return m_view->DocToClientPoint(QPoint(x, y));
    }
    void Send(QEvent::Type type, QPoint client, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(client), QPointF(m_view->viewport()->mapToGlobal(client)), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(m_view->viewport(), &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { Send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods); }
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { Send(QEvent::MouseButtonRelease, p, Qt::NoButton, mods); }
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
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Release(p);
    EXPECT_EQ(Block(), std::make_pair(17, 22));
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
    m_view->OnTimer(5011); // the second has passed
    Press(p);
    Release(p);
    EXPECT_EQ(m_doc->m_caret->m_mode, TCCaret::kText);
    // A press 3 pixels away is no third click either.
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Release(p);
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
    EXPECT_EQ(Block(), std::make_pair(2, 12));
}

} // namespace
