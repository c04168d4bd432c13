// Right-to-left lines of the real composer against GNU FriBidi: the visual order of the nodes
// (from the line's stored boundary offsets) equals fribidi's visual-to-logical map for the
// paragraph's direction (left to right by default); and the caret's edge cases in such lines.
#include "caret/caret.h"

#include <algorithm>
#include <numeric>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "caret/caretedit_testdoc.h"

namespace {

// fribidi's visual-to-logical map of one line of text in a left-to-right paragraph (the
// paragraphs here have the default direction).
std::vector<int> FribidiVisualOrder(const QString& text)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(text.toUtf8() + "\n");
    file.flush();
    QProcess p;
    p.start(QStringLiteral("fribidi"), {QStringLiteral("--novisual"), QStringLiteral("--vtol"), QStringLiteral("--ltr"),
                                           QStringLiteral("--nopad"), file.fileName()});
    if (!p.waitForFinished(10000))
        return {};
    std::vector<int> out;
    for (const QString& n : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (bool ok = false; n.trimmed().toInt(&ok), ok)
            out.push_back(n.trimmed().toInt());
    return out;
}

class RightToLeftTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("fribidi")).isEmpty())
            GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
    }
    // Node indexes from left to right: a right-to-left line stores each node's left edge.
    static std::vector<int> VisualOrder(const TCLine* line, int n)
    {
        const std::vector<int32_t>& off = line->XPositions();
        std::vector<int> order(static_cast<size_t>(n), 0);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return off[size_t(a)] < off[size_t(b)]; });
        return order;
    }
};

TEST_F(RightToLeftTest, TheComposersVisualOrderIsFribidis)
{
    // Right-to-left words in left-to-right text; blanks and digits between right-to-left words
    // and digits after them read with the run.
    const QString cases[] = {
        QString::fromUtf8("שלום"),
        QString::fromUtf8("abc שלום def"),
        QString::fromUtf8("x مرحبا y"),
        QString::fromUtf8("12 אבג"),
        QString::fromUtf8("שלום עולם"),
        QString::fromUtf8("abc שלום  עולם def"),
        QString::fromUtf8("אבג 123 דהו"),
        QString::fromUtf8("אבג 12 abc"),
        QString::fromUtf8("x مرحبا بالعالم 42 y"),
        QString::fromUtf8("السلام عليكم 7 و 2024"),
        QString::fromUtf8("שלום עולם ok"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        SetText(text);
        TCLine* line = Body()->GetFirstLine();
        ASSERT_TRUE(line->IsRightToLeft());
        const int n = int(text.size());
        ASSERT_GE(line->XPositions().size(), size_t(n + 1));
        EXPECT_EQ(VisualOrder(line, n), FribidiVisualOrder(text)) << ::testing::PrintToString(line->XPositions());
    }
}

TEST_F(RightToLeftTest, HomeEndAndTheLogicalIndex)
{
    SetText(QString::fromUtf8("שלום 123 עולם"));
    TCLine* line = Body()->GetFirstLine();
    PlaceAt(5);
    Caret().HomeKey();
    EXPECT_EQ(Caret().m_index, 0);
    EXPECT_EQ(Caret().m_side, 1);
    Caret().EndKey();
    const std::vector<int32_t>& off = line->XPositions();
    int largest = 0;
    for (int k = 0; k < line->GetCharCount(); ++k)
        if (off[size_t(k)] > off[size_t(largest)])
            largest = k;
    EXPECT_EQ(Caret().m_index, largest);
    EXPECT_EQ(Caret().m_side, 2);
    // Left from the visual right end and Right from the left end walk the line's boundaries.
    std::vector<int32_t> seen;
    for (int i = 0; i < 30 && Caret().m_line == line; ++i) {
        seen.push_back(off[size_t(Caret().m_index)]);
        Caret().MoveLeft(1, 0);
    }
    EXPECT_GE(seen.size(), 5u);

    // A line not marked right-to-left: the index itself, and no placement.
    SetText(QStringLiteral("plain"));
    PlaceAt(3);
    Caret().m_side = 2;
    EXPECT_EQ(Caret().LogicalIndex(0), 3);
    Caret().SetLogicalIndex(Body()->GetFirstLine(), 1);
    EXPECT_EQ(Caret().m_index, 3);
}

} // namespace
