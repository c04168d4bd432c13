// Input-method events sent to an offscreen view: the composition stands in the text at the caret,
// grows in place, gives way to the committed text, and a cancel leaves nothing behind.
#include "hangul/imecompose.h"

#include <functional>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "hangul/keystrokerecord.h"
#include "hangul/koreanautomaton.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

class ImeCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->resize(400, 300);
        m_view->OnInitialUpdate();
        Caret().SetPosition(FirstLine(), 0, TCCaret::kText);
        m_doc->m_undoManager->Clear();
        m_record = KeystrokeRecord();
        KeystrokeRecord() = {};
    }
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
        ImeComposer().Forget();
        KeystrokeRecord() = m_record;
    }
    TCCaret& Caret() const { return *m_doc->m_caret; }
    TCLine* FirstLine() const { return m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(); }
    // The first line's text: an empty paragraph before the numbered ones.
    QString Text() const
    {
        QString out;
        for (int i = 0; i < FirstLine()->GetCharCount(); ++i)
            out += QChar(char16_t(FirstLine()->GetCharNode(uint16_t(i))->value));
        return out;
    }
    void Send(const QString& preedit, const QString& commit, int cursor = -1)
    {
        QList<QInputMethodEvent::Attribute> attributes;
        if (cursor >= 0)
            attributes.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
        QInputMethodEvent event(preedit, attributes);
        event.setCommitString(commit);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
    TCKeystrokeRecord m_record; // the program's record, given back at the end
};

TEST_F(ImeCompositionTest, KoreanSyllablesComposeInPlaceAndCommitAsTyping)
{
    Send(QString::fromUtf8("가"), {});
    EXPECT_EQ(Text(), QString::fromUtf8("가\n"));
    EXPECT_EQ(Caret().m_index, 1);
    Send(QString::fromUtf8("간"), {});
    EXPECT_EQ(Text(), QString::fromUtf8("간\n"));
    // Nothing provisional reaches the undo stack.
    EXPECT_EQ(m_doc->m_undoManager->CanUndo(), 0);
    // The final consonant moves on: 가 is committed, 나 composes after it.
    Send(QString::fromUtf8("나"), QString::fromUtf8("가"));
    EXPECT_EQ(Text(), QString::fromUtf8("가나\n"));
    EXPECT_EQ(Caret().m_index, 2);
    EXPECT_TRUE(ImeComposer().Composing());
    Send({}, QString::fromUtf8("나"));
    EXPECT_EQ(Text(), QString::fromUtf8("가나\n"));
    EXPECT_FALSE(ImeComposer().Composing());
    // The committed text is typing: one undo takes it away.
    ASSERT_NE(m_doc->m_undoManager->CanUndo(), 0);
    m_doc->m_undoManager->Undo(m_doc->GetZelOp());
    EXPECT_EQ(Text(), QStringLiteral("\n"));
}

TEST_F(ImeCompositionTest, CancelLeavesNothingAndCursorFollowsTheInputMethod)
{
    Send(QString::fromUtf8("かんじ"), {}, 1);
    EXPECT_EQ(Text(), QString::fromUtf8("かんじ\n"));
    EXPECT_EQ(Caret().m_index, 1);
    Send({}, {});
    EXPECT_EQ(Text(), QStringLiteral("\n"));
    EXPECT_EQ(Caret().m_index, 0);
    EXPECT_EQ(m_doc->m_undoManager->CanUndo(), 0);
}

TEST_F(ImeCompositionTest, CompletingKeepsTheShownText)
{
    Send(QString::fromUtf8("한"), {});
    CompleteImeComposition(*m_doc->GetZelOp());
    EXPECT_FALSE(ImeComposer().Composing());
    EXPECT_EQ(Text(), QString::fromUtf8("한\n"));
    EXPECT_NE(m_doc->m_undoManager->CanUndo(), 0);
}

TEST_F(ImeCompositionTest, LockedFrameTakesNoComposition)
{
    auto saved = CharEditHooks().isFrameProtected;
    CharEditHooks().isFrameProtected = [](TCFrame*) { return true; };
    Send(QString::fromUtf8("가"), {});
    Send({}, QString::fromUtf8("가"));
    CharEditHooks().isFrameProtected = saved;
    EXPECT_EQ(Text(), QStringLiteral("\n"));
}

// Each composition update is one key in the keystroke record; the committed syllable takes the
// keys that typed it, and the key that moved on starts the next one.
TEST_F(ImeCompositionTest, CommittedSyllablesCarryTheirKeys)
{
    bool caps = true;
    SetHangulCapsLockSource([&caps] { return caps; });
    struct Restore {
        ~Restore() { SetHangulCapsLockSource({}); }
    } restore;
    const auto record = [this](int index) { return uint16_t(FirstLine()->GetCharNode(uint16_t(index))->value >> 16); };
    Caret().m_typing = 0;
    Send(QString::fromUtf8("ㄱ"), {});
    // A composition start counts as letters typed (quick correction looks at the word).
    EXPECT_EQ(Caret().m_typing, 1);
    Send(QString::fromUtf8("가"), {});
    Send(QString::fromUtf8("간"), {});
    caps = false;
    // r k s, then k: 가 takes r k, s stays for 나.
    Send(QString::fromUtf8("나"), QString::fromUtf8("가"));
    EXPECT_EQ(record(0), 2 << 12 | 0b11 << 6);
    Send(QString::fromUtf8("낙"), {});
    // Backspace: the composition takes fewer keys and the record steps back.
    Send(QString::fromUtf8("나"), {});
    Send({}, QString::fromUtf8("나"));
    EXPECT_EQ(Text(), QString::fromUtf8("가나\n"));
    EXPECT_EQ(record(1), 2 << 12 | 0b10 << 6);
    EXPECT_EQ(KeystrokeRecord().count, 0);
    EXPECT_EQ(KeystrokeRecord().hold, 0u);
}

// A composition that ends with no syllable after it (completed by a click, committed, cancelled)
// leaves no keys behind: the next character typed takes none, so a paragraph end stays a plain 10
// that the undo and the selection code know as one.
TEST_F(ImeCompositionTest, AnEndedCompositionLeavesNoKeysForTheNextCharacter)
{
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"completed", [this] { CompleteImeComposition(*m_doc->GetZelOp()); }},
        {"committed", [this] { Send({}, QString::fromUtf8("한")); }},
        {"cancelled", [this] { Send({}, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One update for a syllable of three keys: the result takes none of the one counted.
        Send(QString::fromUtf8("한"), {});
        ASSERT_TRUE(ImeComposer().Composing());
        c.end();
        EXPECT_FALSE(ImeComposer().Composing());
        ASSERT_EQ(Caret().InsertTypedChar(10, 0, 0, 1, 4), 1);
        TCLine* line = FirstLine();
        const TCCharNode* end = line->GetCharNode(uint16_t(line->GetCharCount() - 1));
        ASSERT_EQ(end->kind, 0);
        EXPECT_EQ(end->value, 10u);
        Caret().SetPosition(FirstLine(), 0, TCCaret::kText);
    }
}

} // namespace
