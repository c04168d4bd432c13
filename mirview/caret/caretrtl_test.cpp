// Right-to-left lines of the real composer against GNU FriBidi: the visual order of the nodes
// (from the line's stored left edges) equals fribidi's visual-to-logical map for the paragraph's
// direction (left to right here); Left and Right walk the line's places in x order; a letter
// typed at a place stands there in fribidi's order of the new text; and the caret's edge cases.
#include "caret/caret.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "caret/caretedit_testdoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"

namespace {

// fribidi's visual-to-logical maps of lines of text, each a left-to-right paragraph.
std::vector<std::vector<int>> FribidiVisualOrders(const QStringList& texts)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    for (const QString& text : texts)
        file.write(text.toUtf8() + "\n");
    file.flush();
    QProcess p;
    p.start(QStringLiteral("fribidi"), {QStringLiteral("--novisual"), QStringLiteral("--vtol"), QStringLiteral("--ltr"),
                                           QStringLiteral("--nopad"), file.fileName()});
    if (!p.waitForFinished(10000))
        return {};
    std::vector<std::vector<int>> out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        out.emplace_back();
        for (const QString& n : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (bool ok = false; n.trimmed().toInt(&ok), ok)
                out.back().push_back(n.trimmed().toInt());
    }
    return out;
}

std::vector<int> FribidiVisualOrder(const QString& text)
{
    const std::vector<std::vector<int>> orders = FribidiVisualOrders({text});
    return orders.empty() ? std::vector<int>{} : orders.front();
}

// The order after a character was put in at storage index at keeps every other node's visual
// order and shows the new one p-th from the left.
bool StandsAt(const std::vector<int>& after, const std::vector<int>& before, int at, size_t p)
{
    std::vector<int> expected;
    for (int v : before)
        expected.push_back(v >= at ? v + 1 : v);
    if (p > expected.size())
        return false;
    expected.insert(expected.begin() + ptrdiff_t(p), at);
    return after == expected;
}

// Lines of right-to-left text with digits, blanks and punctuation, some with Latin words.
const char* const kLines[] = {
    "שלום",
    "שלום עולם",
    "abc שלום def",
    "x مرحبا y",
    "12 אבג",
    "אבג 123 דהו",
    "אבג 12 abc",
    "x مرحبا بالعالم 42 y",
    "السلام عليكم 7 و 2024",
    "שלום עולם ok",
    "שלום, עולם.",
    "(שלום) abc",
};

constexpr char16_t kQof = 0x05E7, kResh = 0x05E8;

class RightToLeftTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("fribidi")).isEmpty())
            GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
    }
    uint16_t AttWithScript(uint8_t script)
    {
        TCTextAtt att = Caret().GetInputAttr();
        att.data()[39] = script;
        return doc->GetTextAttArray()->FindOrAdd(att);
    }
    // The text as typed: Hebrew and Arabic letters carry their keyboard's script, Latin ones
    // the English one; blanks, digits and punctuation keep the script of the letter typed before
    // them (of the next one at the start).
    void SetTyped(const QString& text)
    {
        SetText(text);
        const uint16_t latin = m_att, hebrew = AttWithScript(177), arabic = AttWithScript(178);
        auto scriptOf = [&](QChar c) -> int {
            if (c.unicode() >= 0x0590 && c.unicode() <= 0x05FF)
                return hebrew;
            if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
                return arabic;
            return c.isLetter() ? latin : -1;
        };
        std::vector<int> atts;
        int last = -1;
        for (QChar c : text) {
            const int s = c == QChar(10) ? -2 : scriptOf(c);
            if (s >= 0)
                last = s;
            atts.push_back(s == -2 ? -2 : s >= 0 ? s : last);
        }
        int next = latin;
        for (size_t i = atts.size(); i-- > 0;) {
            if (atts[i] >= 0 && scriptOf(text[qsizetype(i)]) >= 0)
                next = atts[i];
            if (atts[i] == -1)
                atts[i] = next;
        }
        size_t at = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i, ++at)
                if (at < atts.size() && atts[at] >= 0)
                    l->GetCharNode(uint16_t(i))->attr = uint16_t(atts[at]);
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 1));
        }
        ReflowFrame(doc.get(), Body());
        Caret().SetPosition(Body()->GetFirstLine(), 0, TCCaret::kText);
    }
    static QString LineText(const TCLine* line)
    {
        QString out;
        for (int i = 0; i < line->GetCharCount(); ++i)
            if (const uint16_t c = uint16_t(line->GetCharNode(uint16_t(i))->value); c != 10)
                out += QChar(c);
        return out;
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
    // The places of a line ending in its paragraph mark: every node's left edge, from the left
    // end to the mark's.
    static std::vector<int32_t> Places(const TCLine* line)
    {
        const std::vector<int32_t>& off = line->XPositions();
        std::set<int32_t> edges(off.begin(), off.begin() + line->GetCharCount());
        return {edges.begin(), edges.end()};
    }
    TCLine* LineAfterFirst() const { return Next(Body()->GetFirstLine()); }
};

TEST_F(RightToLeftTest, TheComposersVisualOrderIsFribidis)
{
    // In one script throughout, and as typed (neutrals and digits in the script of their letters).
    for (bool typed : {false, true}) {
        for (const char* utf8 : kLines) {
            const QString text = QString::fromUtf8(utf8);
            SCOPED_TRACE(text.toStdString() + (typed ? " (as typed)" : ""));
            typed ? SetTyped(text) : SetText(text);
            TCLine* line = Body()->GetFirstLine();
            ASSERT_TRUE(line->IsRightToLeft());
            const int n = int(text.size());
            ASSERT_GE(line->XPositions().size(), size_t(n + 1));
            EXPECT_EQ(VisualOrder(line, n), FribidiVisualOrder(text)) << ::testing::PrintToString(line->XPositions());
        }
    }
}

TEST_F(RightToLeftTest, LeftFromEndAndRightFromHomeVisitEveryPlaceOnceInXOrder)
{
    for (const char* utf8 : kLines) {
        const QString text = QString::fromUtf8(utf8);
        SCOPED_TRACE(text.toStdString());
        SetTyped(QStringLiteral("a\n") + text + QStringLiteral("\nb"));
        TCLine* line = LineAfterFirst();
        ASSERT_TRUE(line->IsRightToLeft());
        const std::vector<int32_t> places = Places(line);
        ASSERT_EQ(places.size(), size_t(text.size() + 1));

        Caret().SetPosition(line, 2, TCCaret::kText);
        Caret().HomeKey();
        EXPECT_EQ(Caret().m_index, 0);
        EXPECT_EQ(Caret().m_side, 1);
        std::vector<int32_t> seen;
        for (size_t i = 0; i <= places.size() && Caret().m_line == line; ++i) {
            seen.push_back(Caret().DrawnOffset());
            Caret().MoveRight(1, 0);
        }
        EXPECT_EQ(seen, places);
        EXPECT_EQ(Caret().m_line, Next(line));
        EXPECT_EQ(Caret().m_index, 0);

        Caret().SetPosition(line, 0, TCCaret::kText);
        Caret().EndKey();
        EXPECT_EQ(Caret().m_side, 2);
        seen.clear();
        for (size_t i = 0; i <= places.size() && Caret().m_line == line; ++i) {
            seen.push_back(Caret().DrawnOffset());
            Caret().MoveLeft(1, 0);
        }
        std::reverse(seen.begin(), seen.end());
        EXPECT_EQ(seen, places);
        // Left past the left end: before the previous line's paragraph mark.
        EXPECT_EQ(Caret().m_line, Body()->GetFirstLine());
        EXPECT_EQ(Caret().m_index, 1);
    }
}

// Places where no storage index makes a right-to-left letter show with the rest of the line as
// it was: the letter pulls a neutral or a number beside it into the run, or splits a number.
struct Unreachable {
    const char* line;
    std::vector<size_t> places;
};
const Unreachable kUnreachable[] = {
    {"abc שלום def", {3, 9}},                // between a Latin word and the blank before (after) the run
    {"x مرحبا y", {1, 8}},                   // the same
    {"12 אבג", {0, 1, 2}},                   // before, inside and after a number that opens the line
    {"אבג 123 דהו", {5, 6}},                 // inside a number
    {"אבג 12 abc", {1, 7}},                  // inside the number; after the blank that ends the run
    {"x مرحبا بالعالم 42 y", {1, 3, 19}},    // beside the blanks that end the run; inside the number
    {"السلام عليكم 7 و 2024", {1, 2, 3}},    // inside a number
    {"שלום עולם ok", {10}},                  // after the blank that ends the run
    {"שלום, עולם.", {11}},                   // after the full stop that ends the run
};

TEST_F(RightToLeftTest, ALetterTypedAtEachPlaceStandsThereInFribidisOrder)
{
    TCScopedKeyboardScript hebrew(177);
    for (const char* utf8 : kLines) {
        const QString text = QString::fromUtf8(utf8);
        if (text.contains(QLatin1Char('(')))
            continue; // bracket pairs: see the declared gaps
        std::vector<size_t> unreachable;
        for (const Unreachable& u : kUnreachable)
            if (QString::fromUtf8(u.line) == text)
                unreachable = u.places;
        const std::vector<int> before = FribidiVisualOrder(text);
        QStringList candidates;
        for (int at = 0; at <= text.size(); ++at)
            candidates << QString(text).insert(at, QChar(kQof));
        const std::vector<std::vector<int>> orders = FribidiVisualOrders(candidates);
        ASSERT_EQ(orders.size(), size_t(candidates.size()));
        SetTyped(text);
        const size_t count = Places(Body()->GetFirstLine()).size();
        for (size_t p = 0; p < count; ++p) {
            SCOPED_TRACE(text.toStdString() + " at place " + std::to_string(p));
            // Whether some index shows the letter there at all.
            bool reachable = false;
            for (int at = 0; at <= text.size() && !reachable; ++at)
                reachable = StandsAt(orders[size_t(at)], before, at, p);
            const bool listed = std::find(unreachable.begin(), unreachable.end(), p) != unreachable.end();
            EXPECT_NE(reachable, listed);
            if (!reachable)
                continue;

            SetTyped(text);
            TCLine* line = Body()->GetFirstLine();
            Caret().HomeKey();
            for (size_t i = 0; i < p; ++i)
                Caret().MoveRight(1, 0);
            ASSERT_EQ(Caret().DrawnOffset(), Places(line)[p]);

            // The letter takes the place; a second one takes it again, left of the first.
            ASSERT_EQ(Caret().InsertTypedChar(kQof, 0, 0, 1, 4), 1);
            const QString once = LineText(line);
            const int qof = int(once.indexOf(QChar(kQof)));
            const std::vector<int> first = FribidiVisualOrder(once);
            EXPECT_TRUE(StandsAt(first, before, qof, p)) << once.toStdString();
            EXPECT_EQ(VisualOrder(line, int(once.size())), first) << once.toStdString();
            ASSERT_EQ(Caret().InsertTypedChar(kResh, 0, 0, 1, 4), 1);
            const QString twice = LineText(line);
            const int resh = int(twice.indexOf(QChar(kResh)));
            EXPECT_EQ(resh, qof + 1) << twice.toStdString();
            EXPECT_TRUE(StandsAt(FribidiVisualOrder(twice), first, resh, p)) << twice.toStdString();
            // The caret waits at the second letter's left edge.
            EXPECT_EQ(Caret().DrawnOffset(), line->XPositions()[size_t(resh)]);
        }
    }
}

TEST_F(RightToLeftTest, TypingDigitsAndBackspaceInARightToLeftLineUndo)
{
    TCScopedKeyboardScript hebrew(177);
    SetText(QString());
    for (QChar c : QString::fromUtf8("שלום 12"))
        ASSERT_EQ(Caret().InsertTypedChar(c.unicode(), 0, 0, 1, 4), 1);
    // The number reads left to right: the caret after it waits at its right edge for more digits,
    // and a letter typed then follows the number in storage (it shows on the number's left).
    EXPECT_EQ(Text(), QString::fromUtf8("שלום 12\n"));
    ASSERT_EQ(Caret().InsertTypedChar(kQof, 0, 0, 1, 4), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("שלום 12ק\n"));
    TCLine* line = Body()->GetFirstLine();
    EXPECT_EQ(VisualOrder(line, 8), FribidiVisualOrder(QString::fromUtf8("שלום 12ק")));
    EXPECT_EQ(Caret().DrawnOffset(), line->XPositions()[7]);

    // Backspace takes the letter, then the digits.
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 0));
    EXPECT_EQ(Text(), QString::fromUtf8("שלום 12\n"));
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 0));
    EXPECT_EQ(Text(), QString::fromUtf8("שלום 1\n"));
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 0));
    EXPECT_EQ(Text(), QString::fromUtf8("שלום \n"));
    // The blank after the run reads left to right: the caret waits at its right edge, and a
    // letter typed there follows it in storage (and shows at the run's left end).
    line = Body()->GetFirstLine();
    EXPECT_EQ(Caret().DrawnOffset(), line->XPositions()[5]);
    ASSERT_EQ(Caret().InsertTypedChar(kResh, 0, 0, 1, 4), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("שלום ר\n"));

    // End, then Backspace: the logical end.
    Caret().EndKey();
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 0));
    EXPECT_EQ(Text(), QString::fromUtf8("שלום \n"));
    ASSERT_TRUE(Caret().ClearMarkText(0, 1, 0));
    EXPECT_EQ(Text(), QString::fromUtf8("שלום\n"));

    while (Undo().CanUndo())
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("\n"));
    while (Undo().CanRedo())
        ASSERT_EQ(Undo().Redo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("שלום\n"));
}

TEST_F(RightToLeftTest, HomeEndTheLogicalIndexAndTheNextLine)
{
    SetTyped(QString::fromUtf8("שלום 123 עולם"));
    TCLine* line = Body()->GetFirstLine();
    PlaceAt(5);
    Caret().HomeKey();
    EXPECT_EQ(Caret().m_index, 0);
    EXPECT_EQ(Caret().m_side, 1);
    // Home is the line's left end, where the run's last letter stands: text goes after it.
    EXPECT_EQ(Caret().DrawnOffset(), Places(line).front());
    EXPECT_EQ(Caret().LogicalIndex(0), 13);
    Caret().EndKey();
    const std::vector<int32_t>& off = line->XPositions();
    int largest = 0;
    for (int k = 0; k < line->GetCharCount(); ++k)
        if (off[size_t(k)] > off[size_t(largest)])
            largest = k;
    EXPECT_EQ(Caret().m_index, largest);
    EXPECT_EQ(Caret().m_side, 2);
    // Before the paragraph mark: the logical end for Enter and the deletions.
    EXPECT_EQ(Caret().LogicalIndex(0), 13);

    // An index at the node count carries into a next right-to-left line, at its start.
    SetTyped(QString::fromUtf8("שלום\nעולם"));
    line = Body()->GetFirstLine();
    Caret().SetLogicalIndex(line, uint16_t(line->GetCharCount()));
    EXPECT_EQ(Caret().m_line, Next(line));
    EXPECT_EQ(Caret().m_index, 0);
    EXPECT_EQ(Caret().m_side, 1);

    // A line not marked right-to-left: the index itself, and no placement.
    SetText(QStringLiteral("plain"));
    PlaceAt(3);
    Caret().m_side = 2;
    EXPECT_EQ(Caret().LogicalIndex(0), 3);
    EXPECT_EQ(Caret().InsertionIndex(TCCaret::kTypedRightToLeft), 3);
    Caret().SetLogicalIndex(Body()->GetFirstLine(), 1);
    EXPECT_EQ(Caret().m_index, 3);
}

TEST_F(RightToLeftTest, LeftAtTheStartOfACellsTextGoesToThePreviousCell)
{
    ASSERT_NE(doc->GetZelOp(), nullptr);
    ASSERT_NE(doc->GetZelOp()->GetTableManager(), nullptr);
    int calls = 0;
    auto saved = EditingServices().moveToPrevCell;
    EditingServices().moveToPrevCell = [&](TCTableManager&) { ++calls; };
    SetTyped(QString::fromUtf8("שלום"));
    const auto type = Body()->m_type;
    Caret().HomeKey();
    Caret().MoveLeft(1, 0); // body text: nothing before, nothing moves
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Caret().m_index, 0);
    Body()->m_type = TCFrame::kCellText;
    Caret().MoveLeft(1, 0);
    Body()->m_type = type;
    EditingServices().moveToPrevCell = saved;
    EXPECT_EQ(calls, 1);
}

} // namespace
