// Dragging the text selection between two program processes by real XDND on a virtual X server
// (Xvfb): the mouse by xdotool (button down in the selection, moves across the windows, button
// up), Qt's X platform speaking XDND on both sides. What is dragged is a block with a footnote, a
// field and a picture. Both documents are editable copies recovered
// at start-up (the program opens every file read-only, and a read-only document neither takes a
// drop nor gives its text up to a move).
#include <cstdio>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "docfile/olefile_testing.h"
#include "view/clippeers_testing.h"

namespace {

using namespace clippeers;

class DragPeersOnScreen : public PeersOnScreen {
protected:
    DragPeersOnScreen() : PeersOnScreen(290, MIR_BINARY_DIR "/viewdragpeersx-%1.png") {}

    void SetUp() override
    {
        PeersOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString sourceA = m_dir.filePath("a-source.mrt"), sourceB = m_dir.filePath("b-source.mrt");
        ASSERT_TRUE(WriteBlockDocument(sourceA, QStringLiteral("Block of A"), QStringLiteral("note of A"), true,
                                       QStringLiteral(" and its tail")));
        ASSERT_TRUE(WriteBlockDocument(sourceB, QStringLiteral("Text of B"), QStringLiteral("note of B"), false,
                                       QStringLiteral(" and the rest of B")));
        m_mainA = StartEditable(m_a, 0, sourceA, QStringLiteral("dragA"));
        m_mainB = StartEditable(m_b, 960, sourceB, QStringLiteral("dragB"));
        ASSERT_FALSE(m_mainA.isEmpty());
        ASSERT_FALSE(m_mainB.isEmpty());
        m_textA = TextOf(kInA);
        m_textB = TextOf(kInB);
        ASSERT_TRUE(m_textA.startsWith(QStringLiteral("Block of A"))) << m_textA.toStdString();
        ASSERT_TRUE(m_textB.startsWith(QStringLiteral("Text of B"))) << m_textB.toStdString();
    }

    // A's first line (the block: text, a footnote, a field, a picture) selected by keys; the
    // middle of its highlight on the screen.
    QPoint SelectBlockInA()
    {
        ClickAt(kInA.x(), kInA.y());
        Key("ctrl+Home");
        Key("shift+End");
        QThread::msleep(500);
        return HighlightInA();
    }
    // The middle of the widest run of black (a text block's highlight) in A's text area; null
    // when none shows.
    QPoint HighlightInA()
    {
        const QImage screen = Screen();
        const QRect area(100, 130, 700, 500);
        int bestRun = 0;
        QPoint best;
        for (int y = area.top(); y <= area.bottom() && y < screen.height(); ++y) {
            int run = 0;
            for (int x = area.left(); x <= area.right() && x < screen.width(); ++x) {
                run = (screen.pixel(x, y) & 0xFFFFFF) == 0 ? run + 1 : 0;
                if (run > bestRun) {
                    bestRun = run;
                    best = QPoint(x - run / 2, y);
                }
            }
        }
        return bestRun >= 30 ? best : QPoint();
    }

    // The whole text of a window, read by a click at a point of it, Ctrl+A and Ctrl+C. The last
    // paragraph end, which an edited document's copy also carries, is left off.
    QString TextOf(QPoint in)
    {
        ClickAt(in.x(), in.y());
        QString text = CopiedText();
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text;
    }

    // A's first paragraph: the block.
    QString Block() const { return m_textA.left(m_textA.indexOf(QStringLiteral("\r\n"))); }
    // The stored pictures' keys of the picture frames that stand in the body text.
    static std::vector<int32_t> PictureKeys(CZelDoc& doc)
    {
        std::vector<int32_t> keys;
        TCFrame* body = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
        for (TCLine* l = body->GetFirstLine(); l; l = body->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (auto* picture = dynamic_cast<TCImgObj*>(doc.GetAnchoredFrameList()->FindFrameById(int32_t(n->value))))
                        keys.push_back(picture->m_imageKey);
        return keys;
    }

    // Below the text of each window, inside its page.
    static constexpr QPoint kInA{300, 400};
    static constexpr QPoint kInB{1260, 400};
    xtest::Program m_a, m_b;
    QString m_mainA, m_mainB, m_textA, m_textB;
};

} // namespace

// Dragged into B with Ctrl the block is copied: it lands at B's start and A keeps it. Without Ctrl
// it moves: B gets it again, A loses it (and shows so), and one undo in A gives it back. Both
// saved: B numbers the two copies' notes ahead of its own and stores the picture once for both
// copies; A has its note and picture again.
TEST_F(DragPeersOnScreen, ABlockDraggedIntoAnotherProcessIsCopiedWithCtrlAndMovedWithout)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    const QString block = Block();
    // B's start: the left edge of its first line.
    const QPoint startOfB(960 + 122, 157);
    struct Row {
        const char* name;
        bool ctrl;
        QString a, b;
    } rows[] = {
        {"with Ctrl: copied", true, m_textA, block + m_textB},
        {"without Ctrl: moved", false, m_textA.mid(block.size()), block + block + m_textB},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QPoint press = SelectBlockInA();
        ASSERT_FALSE(press.isNull()) << "no selection shows in A";
        Drag(press, {QPoint(700, 300), QPoint(1300, 300), startOfB}, r.ctrl, r.ctrl ? QStringLiteral("over-b") : QString());
        Shot(r.ctrl ? QStringLiteral("copied") : QStringLiteral("moved"));
        // What A shows: the copied block still selected; the moved one gone with its highlight.
        EXPECT_EQ(HighlightInA().isNull(), !r.ctrl);
        EXPECT_EQ(TextOf(kInB).toStdString(), r.b.toStdString());
        EXPECT_EQ(TextOf(kInA).toStdString(), r.a.toStdString());
    }
    // The move left A in one undo step.
    ClickAt(kInA.x(), kInA.y());
    Key("ctrl+z");
    EXPECT_EQ(TextOf(kInA).toStdString(), m_textA.toStdString());

    const QString savedB = m_dir.filePath("b-saved.mrt"), savedA = m_dir.filePath("a-saved.mrt");
    LeaveSaving(m_b, m_mainB, savedB);
    LeaveSaving(m_a, m_mainA, savedA);
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OpenCompoundFile(savedB));
        EXPECT_EQ(FootnoteNumbers(doc), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(FootnoteText(doc, 1), QStringLiteral("note of A"));
        EXPECT_EQ(FootnoteText(doc, 2), QStringLiteral("note of A"));
        EXPECT_EQ(FootnoteText(doc, 3), QStringLiteral("note of B"));
        const std::vector<int32_t> keys = PictureKeys(doc);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0], keys[1]);
    }
    EXPECT_EQ(olefiletest::Run(kPictureStore, savedB).trimmed(), QStringLiteral("items 1\nrefs 2 embedded 2"));
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OpenCompoundFile(savedA));
        EXPECT_EQ(FootnoteNumbers(doc), (std::vector<int>{1}));
        EXPECT_EQ(FootnoteText(doc, 1), QStringLiteral("note of A"));
        EXPECT_EQ(PictureKeys(doc).size(), 1u);
    }
    EXPECT_EQ(olefiletest::Run(kPictureStore, savedA).trimmed(), QStringLiteral("items 1\nrefs 1 embedded 1"));
}

// Dragged out of A's window (onto the bare screen between the two) and back into A's text, the
// block moves once: it stands where the button was let go and nowhere else, with its note and
// picture, and B took nothing.
TEST_F(DragPeersOnScreen, ABlockDraggedOutOfTheWindowAndBackInMovesOnce)
{
    const QPoint press = SelectBlockInA();
    ASSERT_FALSE(press.isNull()) << "no selection shows in A";
    // The end of A's second paragraph ("Changed before the crash").
    const QPoint endOfSecond(500, 178);
    Drag(press, {QPoint(700, 300), QPoint(930, 300), QPoint(930, 500), QPoint(600, 400), endOfSecond}, false,
         QStringLiteral("back-in-a"));
    EXPECT_EQ(TextOf(kInA).toStdString(), (m_textA.mid(Block().size()) + Block()).toStdString());
    EXPECT_EQ(TextOf(kInB).toStdString(), m_textB.toStdString()) << "B took nothing";
    const QString savedA = m_dir.filePath("a-saved.mrt");
    LeaveSaving(m_a, m_mainA, savedA);
    CZelDoc doc;
    ASSERT_TRUE(doc.OpenCompoundFile(savedA));
    EXPECT_EQ(FootnoteNumbers(doc), (std::vector<int>{1}));
    EXPECT_EQ(FootnoteText(doc, 1), QStringLiteral("note of A"));
    EXPECT_EQ(PictureKeys(doc).size(), 1u);
}
