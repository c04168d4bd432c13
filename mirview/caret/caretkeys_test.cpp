// End to end: Qt key events sent to an offscreen view go through the view's dispatch and the
// operation object to the caret, and leave the same text, caret and undo stack as the same steps
// called on the caret directly.
#include "caret/caret.h"

#include <functional>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "caret/caretedit_p.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

struct Step {
    // 0 stands for a letter step; its key code is then taken from the text.
    int qtKey;
    QString text;
    // The same step as a call on the caret, for the document that gets no key events.
    std::function<void(TCCaret&)> direct;
};

QString ChainText(CZelDoc& doc)
{
    // Takes the low 16 bits of each node in chain order, so anchors and marks count as characters
    // too, and two texts are equal only if their nodes line up.
    QString out;
    TCLine* first = doc.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    for (TCLine* l = first; l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            out += QChar(char16_t(l->GetCharNode(uint16_t(i))->value));
    return out;
}

int CaretOffset(CZelDoc& doc)
{
    // Counts nodes over the whole chain, which makes the offset comparable between documents whose
    // line pointers differ. A caret outside the body's chain gives -1.
    int n = 0;
    TCLine* first = doc.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    for (TCLine* l = first; l; l = caretedit::NextLine(l)) {
        if (l == doc.m_caret->m_line)
            return n + doc.m_caret->m_index;
        n += l->GetCharCount();
    }
    return -1;
}

// The undo stack as action ids and counts.
std::vector<std::pair<uint32_t, int>> Stack(CZelDoc& doc)
{
    std::vector<std::pair<uint32_t, int>> out;
    for (TCUndoNode* n = doc.m_undoManager->GetUndoTop(); n; n = n->m_next) {
        auto* typing = dynamic_cast<TCUndoTypingRecord*>(n->m_record.get());
        // The count shows how typed letters were gathered into records, which the action ids alone
        // would not. Records of other types get -1.
        out.emplace_back(n->m_action, typing ? typing->m_count : -1);
    }
    return out;
}

TEST(CaretKeys, KeyEventsThroughTheViewEqualDirectCaretCalls)
{
    fw::gditest::EnsureGuiApp();
    TCAppEnv env;
    env.SetDefaults();
    ScopedAppEnv options(&env);
    ScopedDrawState drawState;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder prompts(&responder);
    // Fixes the script, so the result does not depend on the keyboard layout of the machine that
    // runs the test.
    TCScopedKeyboardScript english(4);

    auto letter = [](char16_t c) {
        return Step{0, QString(QChar(c)), [c](TCCaret& k) { k.OnChar(c, 1, 1); }};
    };
    // After Backspace the caret stands behind "c". Two steps left take it before "c" and then to
    // the end of the line above, so Delete meets the paragraph end that Return made. The "x" typed
    // after Home lands before the "ab" typed first.
    const std::vector<Step> steps = {
        {Qt::Key_End, {}, [](TCCaret& k) { k.OnKeyDown(0x23, 1); }},
        letter(u'a'),
        letter(u'b'),
        {Qt::Key_Tab, QStringLiteral("\t"), [](TCCaret& k) { k.OnChar(9, 1, 1); }},
        {Qt::Key_Return, QStringLiteral("\r"), [](TCCaret& k) { k.OnChar(13, 1, 1); }},
        letter(u'c'),
        letter(u'd'),
        {Qt::Key_Backspace, QStringLiteral("\b"), [](TCCaret& k) { k.ClearMarkText(0, 1, 1); }},
        {Qt::Key_Left, {}, [](TCCaret& k) { k.OnKeyDown(0x25, 1); }},
        {Qt::Key_Left, {}, [](TCCaret& k) { k.OnKeyDown(0x25, 1); }},
        {Qt::Key_Delete, QString(QChar(0x7F)), [](TCCaret& k) { k.ClearMarkText(1, 1, 1); }},
        {Qt::Key_Up, {}, [](TCCaret& k) { k.OnKeyDown(0x26, 1); }},
        {Qt::Key_Home, {}, [](TCCaret& k) { k.OnKeyDown(0x24, 1); }},
        letter(u'x'),
        {Qt::Key_Right, {}, [](TCCaret& k) { k.OnKeyDown(0x27, 1); }},
        {Qt::Key_Down, {}, [](TCCaret& k) { k.OnKeyDown(0x28, 1); }},
        {Qt::Key_Insert, {}, [](TCCaret& k) { k.OnKeyDown(0x2D, 1); }},
        letter(u'y'),
        {Qt::Key_Insert, {}, [](TCCaret& k) { k.OnKeyDown(0x2D, 1); }},
        letter(u'z'),
    };

    auto viaKeys = viewtest::MakeDocument(1);
    auto direct = viewtest::MakeDocument(1);
    ASSERT_TRUE(viaKeys && direct);
    auto view = std::make_unique<CZelView>(viaKeys.get());
    view->show();
    view->resize(640, 480);
    view->OnInitialUpdate();
    // Both documents start from the same place with an empty history, so the stacks hold nothing
    // but what the steps add.
    for (CZelDoc* d : {viaKeys.get(), direct.get()}) {
        d->m_caret->SetPosition(d->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(), 3, TCCaret::kText);
        d->m_undoManager->Clear();
    }
    view->GetZelOp()->m_mouseMode = 1;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // A letter's Qt key code equals its uppercase character: "a" gives 0x41, which is
        // Qt::Key_A.
        const int key = s.qtKey ? s.qtKey : int(s.text[0].toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s.text);
        QApplication::sendEvent(view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, s.text);
        QApplication::sendEvent(view.get(), &release);
        {
            // The direct call runs with keyboardDispatch set. The inner block ends the scope
            // before the next event goes to the view.
            TCScopedEditFlag keyboard(EditState().keyboardDispatch, true);
            s.direct(*direct->m_caret);
        }
        // Comparing after each step stops the test at the first one where the two ways part, and
        // the trace above names its index.
        ASSERT_EQ(ChainText(*viaKeys), ChainText(*direct));
        ASSERT_EQ(CaretOffset(*viaKeys), CaretOffset(*direct));
        ASSERT_EQ(Stack(*viaKeys), Stack(*direct));
    }
    const QString text = ChainText(*viaKeys);
    EXPECT_TRUE(text.startsWith(QStringLiteral("xab\t"))) << text.left(20).toStdString();
    EXPECT_TRUE(text.contains(QLatin1Char('y')) && text.contains(QLatin1Char('z')));
    EXPECT_FALSE(Stack(*viaKeys).empty());
    EXPECT_FALSE(caretedit::TypingOptions().overwrite);
    // The view was made on a raw pointer to viaKeys, so it goes before the document does.
    view.reset();
}

// PageDown scrolls half a window and puts the caret under the point it started from; at the limit
// it goes before the last mark, PageUp at the top to the start of page 1.
TEST(CaretKeys, PageKeysScrollTheViewAndKeepTheCaretsPlaceOnScreen)
{
    fw::gditest::EnsureGuiApp();
    TCAppEnv env;
    env.SetDefaults();
    ScopedAppEnv options(&env);
    ScopedDrawState drawState;
    auto doc = viewtest::MakeDocument(2);
    ASSERT_TRUE(doc);
    auto view = std::make_unique<CZelView>(doc.get());
    view->show();
    view->resize(640, 480);
    view->OnInitialUpdate();
    TCCaret& caret = *doc->m_caret;
    TCLine* first = doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    // Starts on the second line, so that reaching the first line at the end takes a real move.
    caret.SetPosition(caretedit::NextLine(first), 3, TCCaret::kText);
    int position = 0, limit = 0;
    ASSERT_TRUE(view->GetScrollPosition(true, position, limit));
    ASSERT_EQ(position, 0);
    ASSERT_GT(limit, 0);
    // The geometry is computed afresh before the point is mapped, since the caret has moved and
    // the view has scrolled between the calls.
    auto caretClientY = [&] {
        caret.ComputeGeometry();
        return view->DocToClientPoint(caret.m_caretPos).y();
    };
    const int startY = caretClientY();
    caret.OnKeyDown(0x22, 1);
    int after = 0;
    ASSERT_TRUE(view->GetScrollPosition(true, after, limit));
    EXPECT_GT(after, 0);
    EXPECT_NE(caret.m_line, caretedit::NextLine(first));
    // The caret is under the remembered point: about the same height in the window.
    EXPECT_NEAR(caretClientY(), startY, 40);
    // The second PageDown must not measure a new point, or small rounding at each page would let
    // the caret drift.
    const QPoint remembered = caret.m_pagePoint;
    caret.OnKeyDown(0x22, 1);
    EXPECT_EQ(caret.m_pagePoint, remembered); // kept from the first PageDown on
    // The comma expression reads the scroll position again before each test. The cap of 100 ends
    // the loop if the view stops short of the limit.
    for (int k = 0; k < 100 && (view->GetScrollPosition(true, after, limit), after < limit); ++k)
        caret.OnKeyDown(0x22, 1);
    // Pressed once more at the limit, the key no longer scrolls and takes the caret to the last
    // line, before its last node.
    caret.OnKeyDown(0x22, 1);
    TCLine* last = caret.m_line;
    EXPECT_EQ(caretedit::NextLine(last), nullptr);
    EXPECT_EQ(caret.m_index, last->GetCharCount() - 1);
    caret.OnKeyDown(0x25, 1);
    EXPECT_EQ(caret.m_pagePoint, QPoint(-1, -1)); // another key forgets the point
    for (int k = 0; k < 100 && (view->GetScrollPosition(true, after, limit), after > 0); ++k)
        caret.OnKeyDown(0x21, 1);
    // The same at the other end: with the position at 0 the key goes to the start of the first
    // page.
    caret.OnKeyDown(0x21, 1);
    EXPECT_EQ(caret.m_line, first);
    EXPECT_EQ(caret.m_index, 0);
    view.reset();
}

} // namespace
