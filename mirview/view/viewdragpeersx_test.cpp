// Dragging the text selection between two program processes by real XDND on a virtual X server
// (Xvfb): the mouse by xdotool (button down in the selection, moves across the windows, button
// up), Qt's X platform speaking XDND on both sides. Both documents are editable copies recovered
// at start-up (the program opens every file read-only, and a read-only document neither takes a
// drop nor gives its text up to a move).
#include <cstdio>

#include <QImage>
#include <QPoint>
#include <QRect>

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
        ASSERT_TRUE(WriteBlockDocument(sourceA, QStringLiteral("Dragged words of A"), QStringLiteral("note of A"), false,
                                       QStringLiteral(" and the rest of A")));
        ASSERT_TRUE(WriteBlockDocument(sourceB, QStringLiteral("Text of B"), QStringLiteral("note of B"), false,
                                       QStringLiteral(" and the rest of B")));
        m_mainA = StartEditable(m_a, 0, sourceA, QStringLiteral("dragA"));
        m_mainB = StartEditable(m_b, 960, sourceB, QStringLiteral("dragB"));
        ASSERT_FALSE(m_mainA.isEmpty());
        ASSERT_FALSE(m_mainB.isEmpty());
        m_textA = TextOf(kInA);
        m_textB = TextOf(kInB);
        ASSERT_TRUE(m_textA.startsWith(QStringLiteral("Dragged words of A"))) << m_textA.toStdString();
        ASSERT_TRUE(m_textB.startsWith(QStringLiteral("Text of B"))) << m_textB.toStdString();
    }

    // A's first two words selected by keys; the middle of their highlight on the screen.
    QPoint SelectTwoWordsInA()
    {
        ClickAt(kInA.x(), kInA.y());
        Key("ctrl+Home");
        Key("shift+ctrl+Right");
        Key("shift+ctrl+Right");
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

    // The button pressed at `from`, the pointer moved through `path` in small steps, Ctrl held
    // from the second point on when asked, the button let go at the last point.
    void Drag(QPoint from, const std::vector<QPoint>& path, bool ctrl, const QString& shotOnTheWay = {})
    {
        Xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        QThread::msleep(300);
        Xdo({"mousedown", "1"});
        QThread::msleep(300);
        QPoint at = from;
        for (size_t k = 0; k < path.size(); ++k) {
            const QPoint to = path[k];
            const int steps = std::max(4, int((to - at).manhattanLength() / 40));
            for (int i = 1; i <= steps; ++i) {
                const QPoint p = at + (to - at) * i / steps;
                Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
                QThread::msleep(40);
            }
            at = to;
            if (k == 0 && ctrl)
                Xdo({"keydown", "ctrl"});
            QThread::msleep(200);
        }
        // Another small move at the end, so that the target answers for the last place.
        Xdo({"mousemove", QString::number(at.x() + 1), QString::number(at.y())});
        QThread::msleep(300);
        Xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(500);
        if (!shotOnTheWay.isEmpty())
            Shot(shotOnTheWay);
        Xdo({"mouseup", "1"});
        QThread::msleep(300);
        if (ctrl)
            Xdo({"keyup", "ctrl"});
        QThread::msleep(1500);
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

    // Below the text of each window, inside its page.
    static constexpr QPoint kInA{300, 400};
    static constexpr QPoint kInB{1260, 400};
    xtest::Program m_a, m_b;
    QString m_mainA, m_mainB, m_textA, m_textB;
};

} // namespace

// Dragged into B with Ctrl the words are copied: they land at B's start and A keeps them. Without
// Ctrl they move: B gets them again, A loses them, and one undo in A gives them back.
TEST_F(DragPeersOnScreen, WordsDraggedIntoAnotherProcessAreCopiedWithCtrlAndMovedWithout)
{
    const QString words = QStringLiteral("Dragged words ");
    // B's start: the left edge of its first line.
    const QPoint startOfB(960 + 122, 157);
    struct Row {
        const char* name;
        bool ctrl;
        QString a, b;
    } rows[] = {
        {"with Ctrl: copied", true, m_textA, words + m_textB},
        {"without Ctrl: moved", false, m_textA.mid(words.size()), words + words + m_textB},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QPoint press = SelectTwoWordsInA();
        ASSERT_FALSE(press.isNull()) << "no selection shows in A";
        Drag(press, {QPoint(700, 300), QPoint(1300, 300), startOfB}, r.ctrl, r.ctrl ? QStringLiteral("over-b") : QString());
        Shot(r.ctrl ? QStringLiteral("copied") : QStringLiteral("moved"));
        // What A shows: the copied words still selected; the moved ones gone with their highlight.
        EXPECT_EQ(HighlightInA().isNull(), !r.ctrl);
        EXPECT_EQ(TextOf(kInB).toStdString(), r.b.toStdString());
        EXPECT_EQ(TextOf(kInA).toStdString(), r.a.toStdString());
    }
    // The move left A in one undo step.
    ClickAt(kInA.x(), kInA.y());
    Key("ctrl+z");
    EXPECT_EQ(TextOf(kInA).toStdString(), m_textA.toStdString());
}

// Dragged out of A's window (onto the bare screen between the two) and back into A's text, the
// words move once: they stand where the button was let go and nowhere else.
TEST_F(DragPeersOnScreen, WordsDraggedOutOfTheWindowAndBackInMoveOnce)
{
    const QPoint press = SelectTwoWordsInA();
    ASSERT_FALSE(press.isNull()) << "no selection shows in A";
    // The end of A's second paragraph ("Changed before the crash").
    const QPoint endOfSecond(500, 178);
    Drag(press, {QPoint(700, 300), QPoint(930, 300), QPoint(930, 500), QPoint(600, 400), endOfSecond}, false,
         QStringLiteral("back-in-a"));
    const QString words = QStringLiteral("Dragged words ");
    const QString rest = m_textA.mid(words.size());
    const QString text = TextOf(kInA);
    EXPECT_EQ(text.count(QStringLiteral("Dragged words")), 1) << text.toStdString();
    EXPECT_TRUE(text.startsWith(rest.left(rest.indexOf(QStringLiteral("\r\n"))))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("crash") + words)) << text.toStdString();
    EXPECT_EQ(TextOf(kInB).toStdString(), m_textB.toStdString()) << "B took nothing";
}
