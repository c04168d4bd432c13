/*
 * Tests the paragraph composer on a small in-memory document: paragraphs are appended to one body
 * frame, composed line by line, and the resulting text, baselines and node positions are checked.
 * Expected values come from the same measuring functions the tests call directly, or from a
 * fixed-width face where exact sizes matter. Most tests go through ComposeParagraph and read the
 * lines afterwards, while the vertical writing test runs only the composer's first steps and reads
 * its arrays. The composer's services and its walk memos are global state, so whatever a test
 * changes there has to be put back. The benchmarks at the end run only on request.
 */
#include "layout/composer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/testing.h"
#include "layout/measure.h"
#include "layout/textwrap.h"
#include "layout/navigation_testdoc.h"
#include "model/fonttable.h"
#include "model/framelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "print/forminfo.h"

namespace {

// Fixture with one page and one body frame 5000 wide and far taller than the usual test text, so
// lines break at the right edge and not at the bottom. Each test gets a new document, but the
// composer services are shared by the whole process and are saved and restored around it.
class ComposerTest : public ::testing::Test {
protected:
    ComposerTest()
    {
        // The tests measure real fonts, so the GUI application has to exist before any face or
        // attribute is used.
        fw::gditest::EnsureGuiApp();
        // Pages made from here on carry the records a save writes.
        InstallDocumentServices();
        // The installed services are copied first and then cleared, so each hook takes the
        // behaviour stated for a null entry unless a test installs its own. Swapping the two lines
        // would save an empty table and leave later tests without services.
        m_saved = ComposerServices();
        ComposerServices() = {};
        m_t = std::make_unique<TestDoc>();
        m_page = m_t->AddPage();
        m_frame = m_t->AddFrame(m_page, TCFrame::kBodyText);
        // Left 1000 and right 6000 give the width of 5000 that tests repeat as a literal. Line
        // positions are relative to this frame, so comparisons with page coordinates add 1000.
        m_frame->SetFrameRect({1000, 1000, 6000, 200000});
        m_face = AddFace(QStringLiteral("굴림"), 0);
        TCTextAtt att;
        // Both the Hangul and the Latin face are set to the same font; sizes stay at their
        // defaults, which the geometry checks below expect to give an ascent of 200.
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        m_attIndex = m_t->doc.GetTextAttArray()->FindOrAdd(att);
    }
    // The hooks point into test functions' statics, so they must not stay installed once the test
    // is over.
    ~ComposerTest() override { ComposerServices() = m_saved; }

    // Adds a Hangul-charset font and returns its index for use in text attributes. The flags
    // select how the face is treated: 0x01 makes it measure as fixed width, 0x20 marks it as
    // having its own upright punctuation.
    uint16_t AddFace(const QString& name, uint8_t flags93)
    {
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(name);
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        entry.SetFaceFlags2(flags93);
        return uint16_t(m_t->doc.GetFontArray()->FindOrAddFont(entry));
    }

    // Returns the index of a paragraph attribute with the alignment in the low bits (0 left, 1
    // right, 2 centre, 3 justify, 4 distribute) and the keep bits above them. With 0xC0 the tests
    // expect words to stay whole; with 0 a line may break between the syllables of a Hangul word.
    uint16_t Para(int alignment, uint8_t keepBits)
    {
        TCParaAtt p;
        p.SetFlags0(uint8_t(keepBits | alignment));
        return m_t->doc.GetParaAttArray()->FindOrAdd(p);
    }

    // One paragraph in one line, text then a paragraph mark.
    TCLine* AddParagraph(const QString& text, uint16_t para, uint16_t att)
    {
        auto* line = new TCLine;
        // The mark is part of the node array, so a text of n characters gives n + 1 nodes, and the
        // line's position array one entry more than that.
        line->EnsureNodes()->InsertText(text + QChar(10), att, 0);
        line->SetParaAttIndex(para);
        line->SetY(0);
        line->SetFlagByte(2, 0x01);
        // The list owns the line from here on; tests get rid of lines through the list's DeleteAll
        // and use the returned pointer only until then.
        m_frame->GetLineList()->AddTail(line);
        return line;
    }

    // Composes every line of the frame in order, as a driver does.
    void ComposeAll()
    {
        TCLineList* list = m_frame->GetLineList();
        // The next line is looked up only after the current one has been composed, so lines split
        // off by the composer are visited in the same pass. The returned status is ignored, which
        // means a stop answer does not end the pass.
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
            ComposeParagraph(&m_t->doc, l, 1, 1);
    }

    // Leaves out lines without nodes, because pulling text up can empty a line that still stands
    // in the list.
    std::vector<TCLine*> Lines() const
    {
        std::vector<TCLine*> out;
        TCLineList* list = m_frame->GetLineList();
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
            if (l->GetCharCount() > 0)
                out.push_back(l);
        return out;
    }

    // Measures one node in its place in the array, handing over its neighbours as the composer's
    // own measuring may depend on them.
    int Width(const TCCharNodeArray& nodes, int i)
    {
        return MeasureCharsWithAttr(&m_t->doc, m_t->doc.GetTextAttArray()->GetAtOrDefault(nodes[i].attr), nodes[i].TextCode(),
                                    &nodes[i], &nodes, i);
    }

    // Measures a text in the default attribute as the sum of its nodes' widths, without a
    // paragraph mark. An empty text gives 0.
    int Width(const QString& text)
    {
        TCCharNodeArray nodes;
        nodes.InsertText(text, m_attIndex, 0);
        int w = 0;
        for (int i = 0; i < nodes.GetSize(); ++i)
            w += Width(nodes, i);
        return w;
    }

    std::unique_ptr<TestDoc> m_t;
    TCPage* m_page = nullptr;
    TCFrame* m_frame = nullptr;
    uint16_t m_face = 0;
    uint16_t m_attIndex = 0;
    // Copy of the global services taken in the constructor and written back in the destructor.
    TCComposerServices m_saved;
};

// Expected geometry of one line: greedy word wrap over measured widths (spaces stay at the end of
// a line), then the alignment's shift of every node.
struct ExpectedLine {
    // The nodes of the line including trailing spaces and the paragraph mark.
    QString text;
    // Start of each node before alignment, counted from the frame's left edge.
    std::vector<int> x;
};

// Composes one mixed Hangul and Latin text in all five alignments and compares it with an
// independent greedy wrap. The breaks are the same for each alignment; only the shift of the nodes
// differs.
TEST_F(ComposerTest, MixedParagraphForEachAlignment)
{
    const QString text = QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 "
                                           "우리나라 말씀이 중국과 달라 문자와 서로 통하지 아니하므로 the quick brown fox");
    struct Case {
        const char* name;
        int alignment;
    } cases[] = {{"left", 0}, {"right", 1}, {"centre", 2}, {"justify", 3}, {"distribute", 4}};
    // Has to equal the fixture frame's width, 6000 - 1000, since the oracle wraps against this
    // number.
    const int frameWidth = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->GetLineList()->DeleteAll();
        AddParagraph(text, Para(c.alignment, 0xC0), m_attIndex);
        ComposeAll();

        // The oracle: words (with their trailing spaces) fill a line while their visible part fits.
        TCCharNodeArray all;
        all.InsertText(text + QChar(10), m_attIndex, 0);
        std::vector<ExpectedLine> expected;
        int i = 0;
        const int n = all.GetSize();
        // Each turn builds one line. A word is the run up to the next space or mark, and it takes
        // the spaces after it along.
        while (i < n) {
            ExpectedLine line;
            int acc = 0;
            int start = i;
            while (i < n) {
                int j = i, w = 0;
                while (j < n && all[j].TextCode() != ' ' && all[j].TextCode() != 10)
                    w += Width(all, j++);
                // Only the visible part of the word is tested against the width. The check on
                // start accepts the first word of a line even if it is too wide; without it such a
                // word would leave i unchanged and the loop would not end.
                if (acc + w > frameWidth && i > start)
                    break;
                acc += w;
                // Trailing spaces are added without a test, so they may carry acc past the frame
                // width. That does not move them down; it only makes the next word start a new
                // line.
                while (j < n && (all[j].TextCode() == ' ' || all[j].TextCode() == 10))
                    acc += Width(all, j++);
                i = j;
            }
            int x = 0;
            for (int k = start; k < i; ++k) {
                line.text.append(QChar(all[k].TextCode()));
                line.x.push_back(x);
                x += Width(all, k);
            }
            expected.push_back(line);
        }

        std::vector<TCLine*> lines = Lines();
        ASSERT_EQ(lines.size(), expected.size());
        // Baseline expected for the current line. The first one lies at 0 + 200, as the text's
        // ascent is 200; later ones add the previous line's spacing and 200 to the previous
        // baseline.
        int y = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(k);
            TCLine* l = lines[k];
            ExpectedLine& e = expected[k];
            EXPECT_EQ(TestDoc::Text(l), e.text);
            // Top of the next line: the previous baseline plus its line spacing.
            y = (k == 0 ? 0 : lines[k - 1]->GetY() + GetLineSpacingExtra(&m_t->doc, lines[k - 1], false)) + 200;
            EXPECT_EQ(l->GetY(), y);
            EXPECT_EQ(l->GetAscent(), 200);
            EXPECT_EQ(l->GetDescent(), 0);
            // Only the line holding the paragraph mark may carry the flag, so breaking a paragraph
            // has to clear it on the lines before.
            EXPECT_EQ(l->IsParagraphLast(), k + 1 == lines.size());

            // Visible end and the slack the alignment distributes.
            const int count = int(e.x.size());
            // v becomes the number of nodes up to the last visible one. Spaces and the mark after
            // it get no share of the slack and do not count for the right edge.
            int v = count;
            while (v > 0 && (e.text[v - 1] == u' ' || e.text[v - 1] == QChar(10)))
                --v;
            // Right end of the last visible node before alignment; what is left up to the frame
            // width is the slack to be shared out.
            const int end = e.x[size_t(v - 1)] + Width(*l->GetNodes(), v - 1);
            const int slack = frameWidth - end;
            std::vector<int> shift(size_t(count), 0);
            const bool last = k + 1 == lines.size();
            // Right alignment moves every node by the full slack.
            if (c.alignment == 1)
                std::fill(shift.begin(), shift.end(), slack);
            // Centring uses integer division, so an odd slack leaves the extra unit on the right:
            // a slack of 7 shifts the line by 3.
            if (c.alignment == 2)
                std::fill(shift.begin(), shift.end(), slack / 2);
            // The slack goes into the v - 1 gaps between visible nodes, and the remainder is given
            // out one unit at a time from the left. With a slack of 10 and four visible nodes the
            // gaps get 4, 3 and 3, so the shifts are 0, 4, 7 and 10. The last line is stretched
            // too, unlike in justified text.
            if (c.alignment == 4) {
                int total = 0;
                for (int j = 1; j < count; ++j) {
                    if (j < v)
                        total += slack / (v - 1) + (j - 1 < slack % (v - 1) ? 1 : 0);
                    shift[size_t(j)] = total;
                }
            }
            // Justified text widens only the spaces between visible nodes, and the paragraph's
            // last line keeps its natural width.
            if (c.alignment == 3 && !last) {
                std::vector<int> spaces;
                for (int j = 0; j < v - 1; ++j)
                    if (e.text[j] == u' ')
                        spaces.push_back(j);
                // The number of spaces is used as a divisor only inside the loop over those
                // spaces, so a line without any is not divided by zero. With a slack of 7 and
                // three spaces the additions are 3, 2 and 2, and nodes after them shift by 3, 5
                // and 7.
                const int ks = int(spaces.size());
                int total = 0;
                size_t s = 0;
                for (int j = 0; j < count; ++j) {
                    // A space widens what comes after it, so it is counted only once j has passed
                    // it; the space itself keeps its shifted start.
                    while (s < spaces.size() && spaces[s] < j) {
                        total += slack / ks + (int(s) < slack % ks ? 1 : 0);
                        ++s;
                    }
                    shift[size_t(j)] = total;
                }
            }
            const std::vector<int32_t>& xs = l->XPositions();
            // The entry after the last node is the end of the line, hence count + 1.
            ASSERT_EQ(int(xs.size()), count + 1);
            for (int j = 0; j < v; ++j)
                EXPECT_EQ(xs[size_t(j)], e.x[size_t(j)] + shift[size_t(j)]) << "node " << j;
            // Checks the right edge apart from the oracle's shifts. For justified lines this needs
            // at least one inner space in each line but the last, which the sample text provides.
            if (c.alignment == 1 || (c.alignment >= 3 && !last) || c.alignment == 4) {
                EXPECT_EQ(xs[size_t(v - 1)] + Width(*l->GetNodes(), v - 1), frameWidth) << "flush with the right edge";
            }
            // Trailing nodes have no exact expected position; they are only required not to start
            // beyond the frame.
            for (int j = v; j < count; ++j)
                EXPECT_LE(xs[size_t(j)], frameWidth) << "trailing node " << j << " stays inside";
        }
    }
}

// Each row makes the frame exactly as wide as a chosen prefix, so the next character is the first
// that does not fit and the rule under test decides where the line ends.
TEST_F(ComposerTest, BreakRulesThroughTheComposer)
{
    struct Case {
        const char* name;
        const char* text;
        // An empty prefix gives a frame of width 0, in which the first character must still be
        // placed; otherwise composing would make no progress.
        const char* fits; // the prefix the frame is exactly wide enough for
        uint32_t docFlags;
        const char* firstLine;
        // Set for rows whose line ends in spaces beyond the fitting width.
        bool zeroWidthTail = false;
    } cases[] = {
        {"closing bracket without the rules", "가가 나나)", "가가 나나", 0, "가가 나나"},
        {"closing bracket pulled down with its word", "가가 나나)", "가가 나나", CZelDoc::kLineBreakRules, "가가 나"},
        {"opening bracket at the end without the rules", "가가 (나나", "가가 (", 0, "가가 ("},
        {"opening bracket moves on", "가가 (나나", "가가 (", CZelDoc::kLineBreakRules, "가가 "},
        {"full stop hangs", "가가가.나", "가가가", CZelDoc::kHangingPunctuation, "가가가."},
        {"full stop does not hang without the option", "가가가.나", "가가가", 0, "가가가"},
        {"a repeated full stop does not hang", "가가가..", "가가가.", CZelDoc::kHangingPunctuation, "가가가."},
        {"a word longer than the line breaks inside it", "abcdefgh ij", "abc", 0, "abc"},
        {"a character wider than the line takes a line of its own", "가나", "", 0, "가"},
        {"spaces stay at the line end", "가가  나나", "가가", 0, "가가  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->GetLineList()->DeleteAll();
        // Assigned rather than added, so the options of one row do not carry over to the next.
        m_t->doc.m_flags = c.docFlags;
        m_frame->SetFrameRect({1000, 1000, 1000 + Width(QString::fromUtf8(c.fits)), 200000});
        // Keep bits are 0 here, so a Hangul word may be broken between its syllables, and what
        // moves down is only what the break rules demand. For the closing bracket that is the
        // syllable before it, giving 가가 나 on the first line.
        AddParagraph(QString::fromUtf8(c.text), Para(0, 0), m_attIndex);
        ComposeAll();
        std::vector<TCLine*> lines = Lines();
        // Guards the index below and shows that the text really was broken.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(TestDoc::Text(lines[0]), QString::fromUtf8(c.firstLine));
        if (c.zeroWidthTail) {
            // The line has two syllables and two spaces. Entry 2 is where the first space starts
            // and the last entry is the line's end, so equal values mean both spaces have width 0.
            EXPECT_EQ(lines[0]->XPositions().back(), lines[0]->XPositions()[2]) << "trailing spaces take no room";
        }
        QString all;
        for (TCLine* l : lines)
            all += TestDoc::Text(l);
        EXPECT_EQ(all, QString::fromUtf8(c.text) + QChar(10)) << "no text lost or doubled";
    }
}

// Spacing is a percentage of the character size, added to each advance. The expected values for
// size 250 follow from adding a half and cutting towards zero: 3 gives 7.5 + 0.5 = 8, -3 gives
// -7.5 + 0.5 = -7, and -10 gives -25 + 0.5 = -24.5, cut to -24.
TEST_F(ComposerTest, LetterSpacingRounding)
{
    // A face measured as fixed width gives a Hangul syllable exactly its size.
    const uint16_t fixed = AddFace(QStringLiteral("돋움"), 0x01);
    struct Case {
        int16_t spacing;
        int extra;
    } cases[] = {{10, 25}, {-10, -24}, {0, 0}, {3, 8}, {-3, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spacing);
        TCTextAtt att;
        att.SetHangulFace(fixed);
        att.SetLatinFace(fixed);
        att.SetHangulSize(250);
        // The spacing is a signed 16-bit value at byte 18 of the attribute record; the cast keeps
        // the bits of negative values.
        fw::PutU16(att.data() + 18, uint16_t(c.spacing));
        const uint16_t index = m_t->doc.GetTextAttArray()->FindOrAdd(att);
        m_frame->GetLineList()->DeleteAll();
        TCLine* line = AddParagraph(QString::fromUtf8("가가"), Para(0, 0), index);
        ComposeAll();
        const std::vector<int32_t>& x = line->XPositions();
        // Two syllables and the mark make three nodes, plus the end position.
        ASSERT_EQ(x.size(), 4u);
        EXPECT_EQ(x[1] - x[0], 250 + c.extra);
        EXPECT_EQ(x[2] - x[1], 250 + c.extra);
    }
}

// Covers the status answers that end a driver's pass, and the cases where there is nothing to
// compose. The steps build on each other: each relies on the lines composed before it.
TEST_F(ComposerTest, StatusesOfTheLastLine)
{
    // A line without nodes is left alone.
    auto* empty = new TCLine;
    empty->EnsureNodes();
    m_frame->GetLineList()->AddTail(empty);
    EXPECT_EQ(ComposeParagraph(&m_t->doc, empty, 1, 1), kComposeDone);
    EXPECT_EQ(ComposeParagraph(nullptr, empty, 1, 1), kComposeFailed);
    // The empty line has to go, so that the paragraph added next is both the first and the last
    // line of the document.
    m_frame->GetLineList()->DeleteAll();

    // The document's last line stops the driver; composing it again with nothing changed does too.
    TCLine* line = AddParagraph(QString::fromUtf8("가나다"), Para(0, 0), m_attIndex);
    EXPECT_EQ(ComposeParagraph(&m_t->doc, line, 1, 1), kComposeStop);
    TCLine* second = AddParagraph(QString::fromUtf8("라마"), Para(0, 0), m_attIndex);
    // Composed once so that it has a position; composing the line before it can then find the
    // following paragraph unchanged and stop.
    ComposeParagraph(&m_t->doc, second, 1, 1);
    EXPECT_EQ(ComposeParagraph(&m_t->doc, line, 1, 1), kComposeStop) << "converged: the next paragraph is unchanged";

    // A line whose previous line is not laid out marks the rest pending and stops.
    line->SetY(-1);
    EXPECT_EQ(ComposeParagraph(&m_t->doc, second, 1, 1), kComposeStop);
    EXPECT_TRUE(second->IsRelayoutPending());
}

// Pending input may interrupt layout only when the caret is in the text and the line it stands in
// has been composed. The interrupted state must let a later call take up the work.
TEST_F(ComposerTest, InputWaitingStopsOnlyWithATextCaretPastIt)
{
    // The hooks are plain function pointers, so their lambdas cannot capture locals; static
    // variables let the test change the answers between calls.
    static bool pending = false;
    static TCLine* caretLine = nullptr;
    static int kind = 0;
    ComposerServices().isKeyInputPending = [] { return pending; };
    ComposerServices().caretKind = [](TCCaret*) { return kind; };
    ComposerServices().caretLine = [](TCCaret*) { return caretLine; };
    m_t->doc.m_caret = reinterpret_cast<TCCaret*>(m_t.get()); // an opaque handle the hooks never read

    TCLine* a = AddParagraph(QString::fromUtf8("가나다"), Para(0, 0), m_attIndex);
    TCLine* b = AddParagraph(QString::fromUtf8("라마바"), Para(0, 0), m_attIndex);
    // The third paragraph keeps b from being the document's last line, which would answer stop
    // instead of go on.
    TCLine* c = AddParagraph(QString::fromUtf8("사아자"), Para(0, 0), m_attIndex);
    (void)c;
    pending = true;
    caretLine = a;
    kind = 3; // objects selected: never stops for input
    EXPECT_EQ(ComposeParagraph(&m_t->doc, a, 1, 1), kComposeGoOn);
    kind = 1;
    EXPECT_EQ(ComposeParagraph(&m_t->doc, a, 1, 1), kComposeInputWaiting) << "the caret's own line is laid out";
    // On interruption the page is noted in the document and the following line is marked pending,
    // so the remaining layout can be found again.
    EXPECT_EQ(m_t->doc.m_pendingLayoutPage, m_page->m_pageNumber);
    EXPECT_TRUE(b->IsRelayoutPending());
    pending = false;
    EXPECT_EQ(ComposeParagraph(&m_t->doc, b, 1, 1), kComposeGoOn);
    // The handle does not point to a caret, so it is removed before the document is destroyed.
    m_t->doc.m_caret = nullptr;
}

// Places the same number after a tab of each kind. The nodes are a, tab, 1, 2, full stop, 5 and
// the mark, so the run that the tab aligns is nodes 2 to 5.
TEST_F(ComposerTest, TabsLineUpOnTheirStops)
{
    struct Case {
        const char* name;
        uint8_t align;
        int stop;
    } cases[] = {{"left", 0, 2000}, {"right", 1, 3000}, {"centre", 2, 3000}, {"decimal", 3, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCParaAtt p;
        p.SetFlags0(0);
        // Every row redefines tab 0, with its position measured from the frame's left edge like
        // the x positions it is compared with.
        p.SetTab(0, uint16_t(c.stop), 0, c.align);
        const uint16_t para = m_t->doc.GetParaAttArray()->FindOrAdd(p);
        m_frame->GetLineList()->DeleteAll();
        TCLine* line = AddParagraph(QStringLiteral("a\t12.5"), para, m_attIndex);
        ComposeAll();
        const std::vector<int32_t>& x = line->XPositions();
        ASSERT_EQ(x.size(), 8u);
        const TCCharNodeArray& n = *line->GetNodes();
        // Width of the text after the tab, without the mark; right and centred stops are reached
        // by shortening the tab by all or half of it.
        const int run = Width(n, 2) + Width(n, 3) + Width(n, 4) + Width(n, 5);
        switch (c.align) {
        case 0:
            EXPECT_EQ(x[2], c.stop);
            break;
        case 1:
            EXPECT_EQ(x[2] + run, c.stop) << "the number ends at the stop";
            break;
        case 2:
            EXPECT_EQ(x[2], c.stop - run / 2);
            break;
        // Node 4 is the full stop, so only the 1 and 2 stand to the left of the stop and the 5
        // runs on to its right.
        case 3:
            EXPECT_EQ(x[4], c.stop) << "the full stop stands at the stop";
            break;
        }
    }
}

// Spaces before the end mark must be left out when the slack is worked out; if they counted, the
// visible text would end up too far left.
TEST_F(ComposerTest, TrailingSpacesNeverPushARightAlignedOrCentredLine)
{
    const int frameWidth = m_frame->m_rect.Width();
    struct Case {
        const char* name;
        int alignment;
        QChar end;
    } cases[] = {{"right, paragraph mark", 1, QChar(10)}, {"right, line break", 1, QChar(11)},
                 {"centre, paragraph mark", 2, QChar(10)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->GetLineList()->DeleteAll();
        TCLine* line = AddParagraph(QString::fromUtf8("가나   "), Para(c.alignment, 0), m_attIndex);
        // Two syllables and three spaces put the end mark at node 5; overwriting its code with 11
        // turns the paragraph mark into a line break.
        if (c.end != QChar(10))
            (*line->GetNodes())[5].value = c.end.unicode();
        ComposeAll();
        const std::vector<int32_t>& x = line->XPositions();
        ASSERT_GE(x.size(), 3u);
        // Width of the two syllables alone, which is all that alignment may take into account.
        const int visible = Width(*line->GetNodes(), 0) + Width(*line->GetNodes(), 1);
        if (c.alignment == 1)
            EXPECT_EQ(x[1] + Width(*line->GetNodes(), 1), frameWidth) << "the text ends flush right";
        else
            EXPECT_EQ(x[0], (frameWidth - visible) / 2) << "the text alone is centred";
    }
}

// Checks advance and height of single nodes in a column, where the advance runs down the column
// and the height goes across it. The per-node heights live in the composer and not in the line, so
// the test drives the composer itself.
TEST_F(ComposerTest, VerticalWritingMeasuresUprightCellsPunctuationAndPairs)
{
    m_frame->m_textDirection = 1;
    const uint16_t ownPunctuation = AddFace(QStringLiteral("DejaVu Sans"), 0x20);
    struct Case {
        const char* name;
        const char* text;
        uint8_t writing; // attribute byte 17
        uint16_t style;
        bool faceFlag;
        int node;
        // A -1 here or in the height stands for the width of the row's probe character, for values
        // that depend on the font.
        int advance; // -1: the measured width of `width` in the attribute
        int height;  // -1: the measured width of `width` in the attribute
        char16_t width;
    } cases[] = {
        {"comma: the ideographic comma's width across the column", "가,", 0, 0, false, 1, 200, -1, 0x3001},
        {"full stop after a digit: the middle dot", "1.", 0, 0, false, 1, 200, -1, 0x00B7},
        {"full stop after a letter: the ideographic full stop", "a.", 0, 0, false, 1, 200, -1, 0x3002},
        {"a raised character takes 0.6 of its size", "가a", 0, 1, false, 1, 120, -1, u'a'},
        {"turned punctuation exchanges advance and height", "가(", 0x80, 0, false, 1, 200, -1, u'('},
        {"the face's own upright punctuation stays", "가(", 0x80, 0, true, 1, -1, 200, u'('},
        {"the first of an upright pair takes no room", "ab", 0x40, 0, false, 0, 0, -1, u'a'},
        {"the second of an upright pair takes the cell", "ab", 0x40, 0, false, 1, 200, -1, u'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCTextAtt att;
        att.SetHangulFace(m_face);
        att.SetLatinFace(c.faceFlag ? ownPunctuation : m_face);
        // The Hangul size is 400 and the Latin size 200, so an expected 200 shows that the Latin
        // size was used. The raised character then takes 0.6 * 200 = 120.
        att.SetHangulSize(400);
        att.SetLatinSize(200);
        att.SetStyle(c.style);
        att.data()[17] = c.writing;
        const uint16_t index = m_t->doc.GetTextAttArray()->FindOrAdd(att);
        m_frame->GetLineList()->DeleteAll();
        TCLine* line = AddParagraph(QString::fromUtf8(c.text), Para(0, 0), index);
        TCLineComposer composer;
        // Setup binds the composer to page, frame and line, and Start measures the nodes. Start
        // needs Setup's state, and the later steps are left out because the arrays are already
        // filled.
        ASSERT_EQ(composer.Setup(&m_t->doc, m_page, m_frame, line), 1);
        ASSERT_EQ(composer.Start(), 1);
        TCCharNodeArray probe;
        // The probe is the character whose width is expected, which can differ from the one in the
        // text: a comma is measured as the ideographic comma.
        probe.InsertText(QString(QChar(c.width)), index, 0);
        const int measured = Width(probe, 0);
        // Without this a missing glyph measuring 0 could pass as a correct zero advance.
        ASSERT_GT(measured, 0);
        EXPECT_EQ(composer.Advances()[size_t(c.node)], c.advance < 0 ? measured : c.advance);
        EXPECT_EQ(composer.Heights()[size_t(c.node)], c.height < 0 ? measured : c.height);
    }
}

// Mixes Hebrew letters with a two-digit number in a right-to-left run. Positions are stored in
// text order, so along the run they fall for the letters and rise for the digits.
TEST_F(ComposerTest, RightToLeftRunKeepsItsNumbersLeftToRight)
{
    TCTextAtt att = m_t->doc.GetTextAttArray()->GetAtOrDefault(m_attIndex);
    att.data()[39] = 177; // chosen for Hebrew: digits in it belong to the run
    const uint16_t hebrew = m_t->doc.GetTextAttArray()->FindOrAdd(att);
    const QString text = QString::fromUtf8("אב12ג");
    TCLine* line = AddParagraph(text, Para(1, 0), hebrew);
    ComposeAll();
    std::vector<int> w;
    const int total = MeasureStringAdvances(&m_t->doc, att, int(text.size()), text, w);
    ASSERT_GT(total, 0);
    // Seen from the left the nodes stand in the order 4, 2, 3, 1, 0: the last letter at 0, then
    // the digits 1 and 2, then the second and first letters. The checks below chain these
    // neighbours together without gaps.
    const std::vector<int32_t>& x = line->XPositions();
    ASSERT_EQ(x.size(), 7u);
    EXPECT_TRUE(line->IsRightToLeft());
    // Letters from the right: the first at the run's right end; right alignment leaves the line alone.
    EXPECT_EQ(x[0], total - w[0]);
    EXPECT_EQ(x[1], x[0] - w[1]);
    EXPECT_EQ(x[4], 0);
    // The number reads left to right in the room it takes.
    EXPECT_EQ(x[2], x[4] + w[4]);
    EXPECT_EQ(x[3], x[2] + w[2]);
    EXPECT_EQ(x[3] + w[3], x[1]);
}

// A ruby run is one unit as wide as the wider of base and reading. Its whole width is put on the
// first node and the other nodes get none, so the text after it starts at the run's end.
TEST_F(ComposerTest, RubyRunTakesTheWidthOfItsWiderGroup)
{
    // A fixed-width face: each syllable measures its size. One base of 1000 under a reading of
    // three 500s, 2 points (40 twips) apart.
    const uint16_t fixed = AddFace(QStringLiteral("돋움"), 0x01);
    struct Case {
        uint8_t position; // byte 11 bits 0x30
        // Lower bounds for the line. A reading above needs 1000 + 500 + 40 = 1540 of ascent; a
        // reading below leaves the ascent at 1000 and needs 540 of descent.
        int minAscent, minDescent;
    } cases[] = {{0x00, 1000 + 500 + 40, 0}, {0x10, 1000, 500 + 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.position));
        // Makes an attribute for one part of the run. The mark bits used are 0x01 for the base and
        // 0x02 for the reading, with 0x04 and 0x08 added on the last node of each; gap and
        // position are the same for all parts.
        auto att = [&](uint8_t mark, uint16_t size) {
            TCTextAtt a;
            a.SetHangulFace(fixed);
            a.SetLatinFace(fixed);
            a.SetHangulSize(size);
            a.SetMarkFlags(mark);
            a.data()[10] = 2;
            a.data()[11] = c.position;
            return m_t->doc.GetTextAttArray()->FindOrAdd(a);
        };
        m_frame->GetLineList()->DeleteAll();
        TCLine* line = AddParagraph(QString::fromUtf8("x"), Para(0, 0), m_attIndex);
        TCCharNodeArray* nodes = line->GetNodes();
        // Only the paragraph mark remains, and the inserts below build the run in front of it.
        // After them node 0 is the base, 1 to 3 the reading, 4 an ordinary syllable and 5 the
        // mark.
        nodes->RemoveAt(0);
        nodes->InsertText(QString::fromUtf8("가"), att(0x01 | 0x04, 1000), 0);
        nodes->InsertText(QString::fromUtf8("나다"), att(0x02, 500), 1);
        nodes->InsertText(QString::fromUtf8("라"), att(0x02 | 0x08, 500), 3);
        nodes->InsertText(QString::fromUtf8("가"), m_attIndex, 4);
        ComposeAll();
        const std::vector<int32_t>& x = line->XPositions();
        ASSERT_EQ(x.size(), 7u);
        EXPECT_EQ(x[1] - x[0], 1500) << "the reading is wider than the base";
        for (int i = 2; i <= 4; ++i)
            EXPECT_EQ(x[size_t(i)], x[1]) << "the rest of the run takes no room";
        // The syllable after the run is measured normally again, so the run's state must end with
        // its last reading node.
        EXPECT_EQ(x[5] - x[4], Width(*nodes, 4));
        EXPECT_GE(line->GetAscent(), c.minAscent);
        EXPECT_GE(line->GetDescent(), c.minDescent);
    }
}

// With the form grid on, characters are placed by cells and not by their own widths, and two
// narrow characters can share a cell.
TEST_F(ComposerTest, FormGridGivesCharactersWholeAndHalfCells)
{
    auto form = std::make_unique<TCFormInfo>();
    form->Recompute();
    // Read before the form is moved into the document, after which the local pointer is empty.
    const int32_t c = form->m_cellWidth;
    ASSERT_GT(c, 0);
    ASSERT_GT(form->m_columnCount, 1);
    m_t->doc.SetFormInfo(std::move(form));
    m_t->doc.m_flags |= CZelDoc::kFormGrid;
    // Hangul takes a cell, two lower-case letters share one, a tab takes two.
    TCLine* line = AddParagraph(QString::fromUtf8("가ab\t가"), Para(0, 0), m_attIndex);
    ComposeAll();
    const std::vector<int32_t>& x = line->XPositions();
    ASSERT_EQ(x.size(), 7u);
    // Cell in which each node starts: the syllable in 0, a and b together in 1, the tab in 2, and
    // the last syllable in 4 as the tab covers cells 2 and 3. Dividing a position by the cell
    // width ignores its offset inside the cell.
    const int cells[] = {0, 1, 1, 2, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(x[size_t(i)] / c, cells[i]) << "node " << i << " at " << x[size_t(i)];
    EXPECT_LT(x[1], x[2]) << "the pair shares its cell side by side";
    // The right half of cell 1 begins at one and a half cell widths.
    EXPECT_GE(x[2], c + c / 2) << "the second of a pair stands in the right half";
}

// A line with free room may take nodes from the next line of its paragraph only when the caller
// passes mayPull; composing without it must leave both texts alone.
TEST_F(ComposerTest, PullsTextUpOnlyWhenAllowed)
{
    // Two lines of one paragraph: the first has room for the whole second one.
    const uint16_t para = Para(0, 0xC0);
    TCLine* first = AddParagraph(QString::fromUtf8("가나"), para, m_attIndex);
    first->GetNodes()->RemoveAt(2); // no paragraph mark: the paragraph goes on
    TCLine* second = AddParagraph(QString::fromUtf8("다라"), para, m_attIndex);
    EXPECT_NE(ComposeParagraph(&m_t->doc, first, 0, 1), kComposeFailed);
    EXPECT_EQ(TestDoc::Text(first), QString::fromUtf8("가나"));
    EXPECT_EQ(TestDoc::Text(second), QString::fromUtf8("다라\n"));
    // The second line's text fits completely and comes up with its paragraph mark, so the first
    // line becomes the paragraph's last.
    ComposeParagraph(&m_t->doc, first, 1, 1);
    EXPECT_EQ(TestDoc::Text(first), QString::fromUtf8("가나다라\n"));
    EXPECT_TRUE(first->IsParagraphLast());
}

// When no part of a band is wide enough for text, the line is tried again further down until it
// finds free room.
TEST_F(ComposerTest, BlockedBandMovesTheLineDownInSteps)
{
    // A picture across the whole width with text kept off both its sides.
    TCFrame picture;
    picture.m_id = 9999;
    picture.m_type = TCFrame::kRectangle;
    picture.m_flags = 0x20;
    // The picture reaches beyond the frame on both sides, 500 to 7000 against 1000 to 6000, so no
    // segment is left beside it. Its bottom at 1550 lies between two steps: the line's top goes
    // from 1500 to 1600 and not to 1550, which gives 600 in the frame.
    picture.m_rect = {500, 1000, 7000, 1550};
    EnsureRunAroundArray(m_page)->AddRunAround(&picture);
    TCLine* line = AddParagraph(QString::fromUtf8("가나다"), Para(0, 0), m_attIndex);
    ComposeAll();
    // From the frame's top (page y 1000) down by 100 until the band is clear of y 1550.
    EXPECT_EQ(line->GetY(), 600 + line->GetAscent());
}

// A box anchored as a character makes the line as tall as it needs, and composing then moves the
// box to its node's place on the page.
TEST_F(ComposerTest, ObjectLaidOutAsACharacterSitsOnTheLine)
{
    struct Case {
        const char* name;
        uint8_t valign;
        int32_t height;
    } cases[] = {{"bottom", 0, 400}, {"centred", 2, 400}, {"small object on a text line", 0, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->GetLineList()->DeleteAll();
        TCFrame* box = m_t->doc.NewFrame(TCFrame::kRectangle);
        box->m_flags = 0x100; // laid out as a character
        box->SetFrameRect({0, 0, 300, c.height});
        m_t->doc.GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        TCParaAtt p;
        p.SetFlags0(0);
        p.SetVerticalAlign(c.valign);
        TCLine* line = AddParagraph(QString::fromUtf8("가"), m_t->doc.GetParaAttArray()->FindOrAdd(p), m_attIndex);
        // A node of kind 3 holds the frame's id in place of a character. Tests that insert one
        // also set bit 0x01 in flag byte 0 of the line, which tells the composer that the line
        // holds objects.
        line->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(box->m_id), m_attIndex, 3));
        line->SetFlagByte(0, 0x01);
        ComposeAll();
        // An object counts for at least 100, and the line is no lower than its text of 200. A box
        // of 400 gives an ascent of 400; one of 40 is raised to 100 and the text then decides,
        // giving 200.
        const int32_t h = std::max<int32_t>(c.height, 100);
        const int32_t o = std::max<int32_t>(h, 200);
        EXPECT_EQ(line->GetAscent(), o);
        EXPECT_EQ(box->m_anchorLine, line);
        EXPECT_EQ(box->m_anchorIndex, 1);
        // The box is placed in page coordinates, so the frame's left edge is added to the node's
        // position in the line.
        EXPECT_EQ(box->m_rect.left, 1000 + line->XPositions()[1]);
        // The line's baseline on the page, lowered by half of the line spacing; boxes aligned at
        // the bottom stand on it.
        const int32_t base = 1000 + line->GetY() + GetLineSpacingExtra(&m_t->doc, line, false) / 2;
        if (c.valign == 2)
            EXPECT_EQ(box->m_rect.top, base - (c.height + o) / 2);
        else
            EXPECT_EQ(box->m_rect.bottom, base);
    }
}

// Saves a composed document, loads it into a second one and checks that the stored geometry
// survives and that composing again changes nothing.
TEST_F(ComposerTest, ComposedDocumentSavesAndReopensWithItsGeometry)
{
    AddParagraph(QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 우리나라 말씀이 중국과 달라"),
                 Para(3, 0xC0), m_attIndex);
    AddParagraph(QString::fromUtf8("문자와 서로 통하지 아니하므로"), Para(2, 0xC0), m_attIndex);
    ComposeAll();
    std::vector<TCLine*> before = Lines();
    // Two paragraphs giving at least three lines proves that one of them was broken, so split
    // lines are stored as well.
    ASSERT_GE(before.size(), 3u);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("composed.mrt"));
    ASSERT_TRUE(m_t->doc.SaveToCompoundFile(path));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    // The stored lines carry their layout; node positions are not stored, and composing the
    // reopened lines again must give the same positions and leave the stored geometry alone.
    std::vector<TCLine*> after;
    // Goes from line to line through the owning list, and skips empty lines in the same way as
    // Lines does, so both vectors can be compared by index.
    for (TCLine* l = reopened.GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        if (l->GetCharCount() > 0)
            after.push_back(l);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(TestDoc::Text(after[k]), TestDoc::Text(before[k]));
        EXPECT_EQ(after[k]->GetY(), before[k]->GetY());
        EXPECT_EQ(after[k]->GetAscent(), before[k]->GetAscent());
        EXPECT_EQ(after[k]->GetDescent(), before[k]->GetDescent());
        EXPECT_EQ(after[k]->GetFlagByte(0), before[k]->GetFlagByte(0));
    }
    for (size_t k = 0; k < after.size(); ++k) {
        SCOPED_TRACE(k);
        // Composing fills in the node positions that the file does not hold. It is done in a
        // second loop, after the stored values of all lines have been compared untouched.
        ComposeParagraph(&reopened, after[k], 1, 1);
        EXPECT_EQ(TestDoc::Text(after[k]), TestDoc::Text(before[k]));
        EXPECT_EQ(after[k]->GetY(), before[k]->GetY());
        EXPECT_EQ(after[k]->XPositions(), before[k]->XPositions());
    }
}

// A long page with floating boxes the text runs round and boxes laid out as characters: the
// composer's remembered walk over the page's object lines must lay it out exactly as walking the
// page from its top for every line does.
TEST_F(ComposerTest, ARememberedObjectWalkLaysOutAsAWalkFromThePageTop)
{
    struct LineShape {
        QString text;
        int32_t y, ascent, descent;
        uint8_t flags;
        std::vector<int32_t> xs;
        // The defaulted comparison covers every member, so a difference in text, geometry, flags
        // or any node position counts as a mismatch.
        bool operator==(const LineShape&) const = default;
    };
    std::vector<TCFrame*> boxes;
    std::vector<TRect> rects;
    const QString text = QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 우리나라 말씀이 중국과 달라");
    const uint16_t para = Para(3, 0xC0);
    // Each walk's memo can be on or off on its own.
    auto layOut = [&](bool memo, bool withBoxes, bool wrapMemo = true) {
        // Both memos are switched on each call, and as switching forgets what was remembered, no
        // layout profits from the walk of the one before.
        SetAnchorWalkMemo(memo);
        SetTextWrapWalkMemo(wrapMemo);
        m_frame->GetLineList()->DeleteAll();
        // Composing moves boxes that stand in the text, so each layout starts again from the saved
        // rectangles; otherwise the runs would not be comparable.
        for (size_t k = 0; k < boxes.size(); ++k)
            boxes[k]->SetFrameRect(rects[k]);
        for (int i = 0; i < 300; ++i) {
            TCLine* line = AddParagraph(text, para, m_attIndex);
            // True for paragraphs 3, 28 and so on up to 278, which are 12 in all; dividing by 25
            // gives box indexes 0 to 11, matching the 12 boxes made below.
            if (withBoxes && i % 25 == 3) {
                line->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(boxes[size_t(i / 25)]->m_id), m_attIndex, 3));
                line->SetFlagByte(0, 0x01);
            }
        }
        ComposeAll();
        // Both memos are global and are put back on for whatever is laid out next.
        SetAnchorWalkMemo(true);
        SetTextWrapWalkMemo(true);
        std::vector<LineShape> out;
        for (TCLine* l : Lines())
            out.push_back({TestDoc::Text(l), l->GetY(), l->GetAscent(), l->GetDescent(), l->GetFlagByte(0), l->XPositions()});
        return out;
    };
    m_frame->SetFrameRect({1000, 1000, 6000, 2000000000});
    // A first layout without boxes only serves to find out how far down each line stands, so that
    // the boxes can be placed next to real text.
    const std::vector<LineShape> plain = layOut(true, false);
    ASSERT_FALSE(plain.empty());
    // Even boxes float at fixed places down the page with the text running round them; odd ones
    // stand in the text.
    for (int k = 0; k < 12; ++k) {
        TCFrame* box = m_t->doc.NewFrame(TCFrame::kRectangle);
        box->m_flags = k % 2 == 0 ? 0x10 : 0x100 | 0xC0;
        // Just below its anchor line, reaching over the lines after it.
        const size_t at = std::min(plain.size() - 1, size_t(2 * (3 + 25 * k) + 1));
        const int32_t top = 1000 + plain[at].y;
        box->m_basis = 0;
        box->m_offsetX = 1000;
        box->m_offsetY = top;
        // A floating box covers the left half of the column, from 1000 to 3500, leaving room for
        // text on its right. Boxes standing in the text only need a size, as composing gives them
        // their place.
        box->SetFrameRect(k % 2 == 0 ? TRect{1000, top, 3500, top + 2000} : TRect{0, 0, 600, 700});
        m_t->doc.GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        boxes.push_back(box);
        rects.push_back(box->m_rect);
    }
    // Reference layout with both memos off, where each line walks from the top of the page.
    const std::vector<LineShape> walked = layOut(false, true, false);
    ASSERT_GT(walked.size(), 300u);
    // Lines below an anchor line start right of its box: only the walk over the lines before finds it.
    const auto pushedAside = std::count_if(walked.begin(), walked.end(), [](const LineShape& l) { return !l.xs.empty() && l.xs[0] > 0; });
    // Six of the twelve boxes float, so at least one line beside each is expected. Without this
    // check the comparison could pass with no text running round anything.
    EXPECT_GE(pushedAside, 6) << "the floating boxes must push the text after their anchors aside";
    // Each memo is tried alone and then both together, so a difference can be traced to one walk
    // or to their interplay.
    const struct {
        bool anchorMemo, wrapMemo;
    } memos[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& m : memos) {
        SCOPED_TRACE(testing::Message() << "anchor memo " << m.anchorMemo << ", wrap memo " << m.wrapMemo);
        const std::vector<LineShape> remembered = layOut(m.anchorMemo, true, m.wrapMemo);
        ASSERT_EQ(remembered.size(), walked.size());
        for (size_t k = 0; k < walked.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(remembered[k] == walked[k]) << remembered[k].text.toStdString() << " y " << remembered[k].y
                                                    << " / " << walked[k].text.toStdString() << " y " << walked[k].y;
        }
    }
}

TEST_F(ComposerTest, BenchComposer)
{
    // Skipped unless the variable is exactly 1, as the run is long and its time is printed, not
    // checked.
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1";
    // The frame is made tall enough for all paragraphs to stay on one page, so no time goes into
    // moving lines to other frames.
    m_frame->SetFrameRect({1000, 1000, 6000, 2000000000});
    const QString text = QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 우리나라 말씀이 중국과 달라");
    const uint16_t para = Para(3, 0xC0);
    for (int i = 0; i < 10000; ++i)
        AddParagraph(text, para, m_attIndex);
    // Timing begins after the paragraphs have been built, so it covers composing alone.
    const auto t0 = std::chrono::steady_clock::now();
    ComposeAll();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("BenchComposer: 10000 paragraphs, %zu lines, %.1f ms\n", Lines().size(), ms);
    // More lines than paragraphs shows that the text was broken and the measured work was real.
    EXPECT_GT(Lines().size(), 10000u);
}

// Benchmark (MIR_BENCH=1): one long page of 10,000 paragraphs with a box standing in its first
// line, laid out walking the page's object lines from the top for every line and with the walk
// remembered.
TEST_F(ComposerTest, BenchComposerWithAnObjectOnALongPage)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1";
    m_frame->SetFrameRect({1000, 1000, 6000, 2000000000});
    TCFrame* box = m_t->doc.NewFrame(TCFrame::kRectangle);
    box->m_flags = 0x100;
    m_t->doc.GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
    const QString text = QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 우리나라 말씀이 중국과 달라");
    const uint16_t para = Para(3, 0xC0);
    for (bool memo : {false, true}) {
        SetAnchorWalkMemo(memo);
        m_frame->GetLineList()->DeleteAll();
        // The first round moved the box into its line; both rounds have to begin with the same
        // rectangle and new lines to be comparable.
        box->SetFrameRect({0, 0, 300, 400});
        for (int i = 0; i < 10000; ++i)
            AddParagraph(text, para, m_attIndex);
        TCLine* first = m_frame->GetLineList()->GetFirst();
        // The anchor stands in the very first line, so a walk from the page top meets it for each
        // of the following lines.
        first->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(box->m_id), m_attIndex, 3));
        first->SetFlagByte(0, 0x01);
        const auto t0 = std::chrono::steady_clock::now();
        ComposeAll();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("BenchComposerWithAnObjectOnALongPage (%s): %zu lines, %.1f ms\n",
                    memo ? "walk remembered" : "walk from the page top", Lines().size(), ms);
        EXPECT_GT(Lines().size(), 10000u);
    }
    // The loop ends with the memo on already; setting it again keeps that true if the order of the
    // rounds changes.
    SetAnchorWalkMemo(true);
}

// Benchmark (MIR_BENCH=1): one long page of 2,000 paragraphs with a floating box, anchored in its
// first line, that the text runs round all the way down; the wrap regions' walk made from the page
// top for every line and remembered.
TEST_F(ComposerTest, BenchComposerWithAWrappedBoxOnALongPage)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1";
    m_frame->SetFrameRect({1000, 1000, 6000, 2000000000});
    TCFrame* box = m_t->doc.NewFrame(TCFrame::kRectangle);
    box->m_flags = 0x10;
    box->m_basis = 0;
    m_t->doc.GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
    const QString text = QString::fromUtf8("가나다라 마바사 abc defgh 아자차카타 ijklmn 파하 우리나라 말씀이 중국과 달라");
    const uint16_t para = Para(3, 0xC0);
    for (bool memo : {false, true}) {
        SetTextWrapWalkMemo(memo);
        m_frame->GetLineList()->DeleteAll();
        // The box covers the left half of the column and reaches far below the last line, so the
        // wrap applies to every line of the page.
        box->SetFrameRect({1000, 1000, 3500, 1000000000});
        for (int i = 0; i < 2000; ++i)
            AddParagraph(text, para, m_attIndex);
        TCLine* first = m_frame->GetLineList()->GetFirst();
        first->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(box->m_id), m_attIndex, 3));
        first->SetFlagByte(0, 0x01);
        const auto t0 = std::chrono::steady_clock::now();
        ComposeAll();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("BenchComposerWithAWrappedBoxOnALongPage (%s): %zu lines, %.1f ms\n",
                    memo ? "walk remembered" : "walk from the page top", Lines().size(), ms);
        EXPECT_GT(Lines().size(), 2000u);
    }
    // Leaves the global wrap memo on for the tests that follow.
    SetTextWrapWalkMemo(true);
}

} // namespace
