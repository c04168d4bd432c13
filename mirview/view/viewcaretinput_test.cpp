// The view with the real caret behind it, driven by Qt events offscreen: arrow keys across a field
// activate and deactivate it, a paste lands beside a field's marks and scrolls to its end, Esc and
// deactivation drop a pending click, Page Down bursts scroll in fast mode, a press ends an
// input-method composition, and the first update hands the keyboard's language to the view's
// engine.
#include "view/zelview.h"

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "app/appenv.h"
#include "caret/caret.h"
#include "editing/charnode.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/field_testing.h"
#include "fields/fieldarray.h"
#include "framework/gdi/testing.h"
#include "hangul/imecompose.h"
#include "model/line.h"
#include "model/linelist.h"
#include "undo/undomanager.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"

namespace {

using viewtest::ScopedOptions;

using CountingField = TCCountingField;

class ViewCaretInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(m_pages);
        ASSERT_TRUE(m_doc);
        // After the program's services are in: the guard gives back what was installed.
        m_input = std::make_unique<TCScopedInputServices>();
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->show();
        m_view->resize(640, 480);
        m_view->OnInitialUpdate();
        m_view->UpdateScrollBars(3);
        Op().m_mouseMode = 1;
        // The view has the focus: the caret is its engine's.
        m_view->OnSetFocus();
        m_doc->m_undoManager->Clear();
    }
    void TearDown() override
    {
        ImeComposer().Forget();
        m_view.reset();
        m_doc.reset();
        m_input.reset();
    }
    TCZelOp& Op() { return *m_view->GetZelOp(); }
    TCCaret& Caret() { return *m_doc->m_caret; }
    TCLine* Line(int n)
    {
        TCLine* l = m_doc->GetFirstBodyLine();
        for (int i = 0; i < n && l; ++i)
            l = l->GetOwner()->GetNextLine(l);
        return l;
    }
    QString Text(const TCLine* line) const
    {
        QString out;
        for (int i = 0; i < line->GetCharCount(); ++i)
            out += line->GetCharNode(uint16_t(i))->kind == 0 ? QChar(char16_t(line->GetCharNode(uint16_t(i))->value))
                                                             : QChar(u'#');
        return out;
    }
    void Key(int qtKey)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &release);
    }
    // "Pa" [start] "rr" [end] "agraph …" in the line: the field's result is editable field text
    // (the caret rests in it).
    CountingField* AddField(TCLine* line)
    {
        auto owned = std::make_unique<CountingField>();
        CountingField* field = owned.get();
        field->SetName(QStringLiteral("count"));
        std::unique_ptr<TCField> base = std::move(owned);
        const uint16_t id = m_doc->GetFieldArray()->AddField(base);
        line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 1), 1);
        line->GetNodes()->GetData()[3] = MakeCharNode('r', 0, 4, 0xC4);
        line->GetNodes()->InsertAt(4, MakeCharNode('r', 0, 4, 0xC4), 1);
        line->GetNodes()->InsertAt(5, MakeCharNode(id, 0, 4, 2), 1);
        m_fieldId = id;
        return field;
    }

    int m_pages = 1;
    uint16_t m_fieldId = 0;
    ScopedOptions m_options;
    ScopedDrawState m_drawState;
    std::unique_ptr<TCScopedInputServices> m_input;
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(ViewCaretInputTest, ArrowKeysAcrossAFieldActivateItOnceAndLeavingDeactivatesIt)
{
    TCLine* line = Line(1);
    CountingField* field = AddField(line);
    // Left from the text after the field until the caret stands just after its start mark.
    Caret().SetPosition(line, 9, TCCaret::kText);
    int presses = 0;
    for (; presses < 9 && field->activations == 0; ++presses)
        Key(Qt::Key_Left);
    ASSERT_EQ(field->activations, 1) << "after " << presses << " presses";
    EXPECT_EQ(Caret().m_line, line);
    EXPECT_EQ(Caret().m_index, 3);
    EXPECT_EQ(Caret().m_activeFieldId, m_fieldId);
    EXPECT_EQ(field->deactivations, 0);
    // On out of it: deactivated once, not activated again.
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(field->activations, 1);
    EXPECT_EQ(field->deactivations, 1);
    EXPECT_EQ(Caret().m_activeFieldId, 0u);
    // Home and End pass over it without activating it; back in from the line's end, then off it
    // with Down.
    Key(Qt::Key_Home);
    Key(Qt::Key_End);
    ASSERT_EQ(Caret().m_line, line);
    EXPECT_EQ(field->activations, 1);
    for (int i = 0; i < 80 && field->activations == 1; ++i)
        Key(Qt::Key_Left);
    EXPECT_EQ(field->activations, 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(field->deactivations, 2);
    EXPECT_EQ(Caret().m_activeFieldId, 0u);
}

TEST_F(ViewCaretInputTest, PastedTextGoesBesideAFieldsMarksAndUndoes)
{
    TCLine* line = Line(1);
    AddField(line);
    // The caret just after the field's start mark: the text goes in before the mark.
    Caret().SetPosition(line, 3, TCCaret::kText);
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    ASSERT_EQ(Op().PasteTextFromDataObject(&data, 0), 1);
    EXPECT_TRUE(Text(line).startsWith(QStringLiteral("PaXY####a"))) << Text(line).toStdString();
    ASSERT_EQ(m_doc->m_undoManager->GetUndoCount(), 1);
    ASSERT_EQ(m_doc->m_undoManager->Undo(&Op()), 1);
    EXPECT_TRUE(Text(line).startsWith(QStringLiteral("Pa####a"))) << Text(line).toStdString();

}

class ViewCaretInputLongTest : public ViewCaretInputTest {
protected:
    ViewCaretInputLongTest() { m_pages = 4; }
};

TEST_F(ViewCaretInputLongTest, APasteAtTheEndScrollsTheCaretIntoView)
{
    TCLine* last = m_doc->GetBodyPages()->GetAt(m_doc->GetPageCount() - 1)->GetFirstFrame()->GetLineList()->GetLast();
    ASSERT_NE(last, nullptr);
    Op().m_scrollY = 0;
    Op().SyncMappingOrigin();
    Caret().SetPosition(last, 3, TCCaret::kText);
    QMimeData data;
    data.setText(QStringLiteral("pasted"));
    ASSERT_EQ(Op().PasteTextFromDataObject(&data, 0), 1);
    EXPECT_GT(Op().m_scrollY, 0) << "the caret's page is far below the window";
}

TEST_F(ViewCaretInputTest, EscAndDeactivationDropAPendingClick)
{
    Op().m_pendingClick = true;
    m_view->OnCommand(32768);
    EXPECT_FALSE(Op().m_pendingClick);
    Op().m_pendingClick = true;
    m_view->OnActivateView(true);
    EXPECT_TRUE(Op().m_pendingClick) << "activation keeps it";
    m_view->OnActivateView(false);
    EXPECT_FALSE(Op().m_pendingClick);
}

TEST_F(ViewCaretInputLongTest, PageDownBurstsScrollInFastModeWithTheFastScrollOption)
{
    ScopedViewGlobals globals;
    ViewGlobals().deferredArmed = false;
    ViewGlobals().deferredRepaint = QRect();
    m_options.Env().SetOptionU32(1248, 1); // fast scrolling
    // Nothing selected: Page Down scrolls the view.
    Caret().m_mode = TCCaret::kNone;
    const int before = Op().m_scrollY;
    Key(Qt::Key_PageDown);
    ASSERT_GT(Op().m_scrollY, before);
    EXPECT_TRUE(ViewGlobals().deferredArmed) << "the first scroll of a burst arms the idle repaint";
    Key(Qt::Key_PageDown);
    EXPECT_FALSE(ViewGlobals().deferredRepaint.isEmpty()) << "the next ones collect their strips";
}

TEST_F(ViewCaretInputTest, APressEndsAComposition)
{
    TCLine* line = Line(1);
    Caret().SetPosition(line, 2, TCCaret::kText);
    QInputMethodEvent composing(QString::fromUtf8("한"), {});
    QApplication::sendEvent(m_view.get(), &composing);
    ASSERT_TRUE(ImeComposer().Composing());
    const QPoint at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, m_view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, m_view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &release);
    EXPECT_FALSE(ImeComposer().Composing());
    EXPECT_TRUE(Text(line).startsWith(QString::fromUtf8("Pa한r"))) << Text(line).toStdString();
}

TEST(ViewInputLanguage, TheFirstUpdateHandsTheKeyboardLanguageToTheViewsEngine)
{
    fw::gditest::EnsureGuiApp();
    ScopedOptions options;
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    TCScopedInputServices input;
    std::vector<const TCZelOp*> engines;
    InputServices().setInputLanguage = [&](TCZelOp& op, int, int) { engines.push_back(&op); };
    CZelView view(doc.get());
    EXPECT_TRUE(engines.empty()) << "no engine before the first update";
    view.OnInitialUpdate();
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0], view.GetZelOp());
}

} // namespace
