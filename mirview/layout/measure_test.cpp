/*
 * Checks the typesetter's character, node, string and line measurement against widths read
 * straight from a device context, and against fixed numbers where a rule rather than the font
 * decides. MeasureTest builds a small document whose one attribute the tests change between calls,
 * while the LineMeasure tests lay out frames and lines by hand. Both start with empty measurement
 * hooks and put the former ones back at scope end, so a service exists only where a test installs
 * it. Error codes go to a shared vector that the fixture empties before each of its tests.
 */
#include "layout/measure.h"

#include <QScopedValueRollback>
#include <gtest/gtest.h>

#include "layout/fontlink_testing.h"

#include "docfile/zeldoc_testing.h"

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/navigation_testdoc.h"
#include "model/fonttable.h"
#include "model/paraatt.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

std::vector<int> g_errors;

// A document whose character attribute uses one face for both scripts, at 200 twips.
class MeasureTest : public ::testing::Test {
protected:
    MeasureTest() : m_hooks({.showErrorCode = [](int code) { g_errors.push_back(code); }})
    {
        // The vector outlives the fixture, so without this a code raised in one test would show up
        // in the next one's comparison.
        g_errors.clear();
        m_face = AddFace(QStringLiteral("굴림"), 0, 0);
        m_att.SetHangulFace(m_face);
        m_att.SetLatinFace(m_face);
        m_att.SetHangulSize(200);
        m_att.SetLatinSize(200);
    }

    // Registers a face with its two flag bytes and returns its font table index, the form in which
    // attributes refer to faces.
    uint16_t AddFace(const QString& name, uint8_t flags92, uint8_t flags93)
    {
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(name);
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        entry.SetFaceFlags(flags92);
        entry.SetFaceFlags2(flags93);
        return uint16_t(m_doc.GetFontArray()->FindOrAddFont(entry));
    }

    // The same character measured directly on a fresh context with the font the rule asks for.
    static int DirectWidth(const QString& face, int size, uint32_t code)
    {
        fw::DC dc;
        fw::LogFont lf;
        // The pixel height equals the size in twips, so the widths read below need no conversion
        // before they are compared with measured ones.
        lf.height = -size;
        lf.charSet = fw::HANGUL_CHARSET;
        lf.faceName = face;
        dc.SelectFont(lf);
        std::vector<int> w;
        fw::TextMetric tm;
        dc.GetTextMetrics(&tm);
        // The overhang is taken off as GetCharWidthOnDevice does. A failed read gives -1, so it
        // cannot pass for a character of width 0.
        return dc.GetCharWidth32(code, code, &w) ? w[0] - tm.overhang : -1;
    }

    // Passes no node and no neighbours, so rules that look at the surrounding characters do not
    // come into play.
    int Measure(uint32_t code) { return MeasureCharsWithAttr(&m_doc, m_att, code, nullptr, nullptr, 0); }

    // Members are built in this order and destroyed in reverse, so the hooks are in place before
    // the document exists and stay until it is gone.
    ScopedModelHooks m_hooks;
    // No program services: each test gives the ones it uses.
    QScopedValueRollback<TCMeasureHooks> m_measure{MeasureHooks(), TCMeasureHooks{}};
    // With no linking service the widths come from the chosen face itself, which DirectWidth
    // relies on.
    ScopedFontLinkService m_noLink{nullptr};
    PlainZelDoc m_doc;
    TCTextAtt m_att;
    uint16_t m_face = 0;
};

TEST_F(MeasureTest, MixedTextAgreesWithTheDeviceAndIsStable)
{
    const QString text = QString::fromUtf16(u"가나다 abc");
    std::vector<int> first;
    for (QChar ch : text)
        first.push_back(Measure(ch.unicode()));
    for (int i = 0; i < int(text.size()); ++i) {
        SCOPED_TRACE(i);
        if (text[i] == u' ') {
            // The size is 200, so a space is 200 / 2 = 100 and is not compared with the font.
            EXPECT_EQ(first[size_t(i)], 100) << "half the Hangul size whatever the font";
            continue;
        }
        EXPECT_GT(first[size_t(i)], 0);
        EXPECT_EQ(first[size_t(i)], DirectWidth(QStringLiteral("굴림"), 200, text[i].unicode()));
    }
    // Again, after other fonts passed through the cache: the same twips.
    m_att.SetLatinSize(300);
    // Asks for a second size of the same face, so the loop below must find the 200 twip font again
    // and not the one used last.
    Measure('a');
    m_att.SetLatinSize(200);
    for (int i = 0; i < int(text.size()); ++i)
        EXPECT_EQ(Measure(text[i].unicode()), first[size_t(i)]) << i;
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(MeasureTest, ControlCodesAndSpaces)
{
    EXPECT_EQ(Measure(9), 0);
    EXPECT_EQ(Measure(10), 0);
    EXPECT_EQ(Measure(11), 0);
    // A code 12 gets a width far beyond a line, where the codes 9 to 11 take no room.
    EXPECT_EQ(Measure(12), 100000);
    m_att.SetStyle(0x0010);
    // The narrow style halves the classic space once more: 200 / 2 = 100, then 50.
    EXPECT_EQ(Measure(' '), 50) << "narrow space";
    m_att.SetStyle(0);
    m_att.SetHangulRatio(50);
    EXPECT_EQ(Measure(' '), 100) << "ratio does not scale the classic space";

    // With measured spaces: half the size scaled by the ratio, unless between two narrow
    // characters or in web layout, where the font's space is taken.
    m_doc.m_flags |= 1u << 24;
    // Here the ratio of 50 does count: 200 / 2 = 100, and 50% of that is 50.
    EXPECT_EQ(Measure(' '), 50);
    // The literal's terminating zero is part of the range, so the loop drops it and the array
    // holds three nodes with the space at index 1.
    TCCharNodeArray nodes;
    for (char16_t c : u"a b")
        if (c)
            nodes.Add(MakeCharNode(c, 0, 0));
    const int fontSpace = DirectWidth(QStringLiteral("굴림"), 200, ' ');
    // The neighbours at 0 and 2 are both narrow, so the font's own space is taken, and the Hangul
    // ratio of 50 still set does not shrink it.
    EXPECT_EQ(MeasureCharsWithAttr(&m_doc, m_att, ' ', &nodes[1], &nodes, 1), fontSpace);
    m_doc.m_flags |= 1u << 31;
    // No neighbours are passed here, so the document flag alone selects the font's space.
    EXPECT_EQ(Measure(' '), fontSpace);
}

TEST_F(MeasureTest, FixedWidthHangulIsItsSize)
{
    // Bit 0x01 of the second flag byte makes the face fixed width: its syllables take the
    // character size without asking the device.
    m_att.SetHangulFace(AddFace(QStringLiteral("돋움"), 0, 0x01));
    EXPECT_EQ(Measure(0xAC00), 200);
    EXPECT_EQ(Measure(0x6F22), 200) << "Hanja too";
    m_att.SetHangulRatio(80);
    EXPECT_EQ(Measure(0xAC00), 160);
    m_att.SetStyle(0x0001);
    // 200 * 0.6 = 120, and 80% of 120 is 96.
    EXPECT_EQ(Measure(0xAC00), 96) << "superscript: 0.6 of the size, then the ratio";
    m_att.SetStyle(0);
    // A ratio of 0 stands for no scaling; the expectation below is the full 20 and not 0.
    m_att.SetHangulRatio(0);
    m_att.SetHangulSize(10);
    EXPECT_EQ(Measure(0xAC00), 20) << "tiny sizes measure as 20";
    // Hebrew is not Hangul or CJK: it is always measured from the font.
    m_att.SetHangulSize(200);
    EXPECT_EQ(Measure(0x05D0), DirectWidth(QStringLiteral("돋움"), 200, 0x05D0));
}

TEST_F(MeasureTest, ToneMarkInCourierNewHasNoWidth)
{
    m_att.SetLatinFace(AddFace(QStringLiteral("Courier New"), 0, 0));
    // The Latin face decides for this code: the same mark has no width in Courier New and the
    // font's own width in the other face.
    EXPECT_EQ(Measure(0x0301), 0);
    m_att.SetLatinFace(m_face);
    EXPECT_EQ(Measure(0x0301), DirectWidth(QStringLiteral("굴림"), 200, 0x0301));
}

TEST_F(MeasureTest, MissingDocumentOrNodeIsAnInternalError)
{
    // The face is an in/out reference, so a variable is needed even for a call that fails at once.
    uint16_t face = 0;
    EXPECT_EQ(GetRunFont(nullptr, nullptr, face, 200, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(GetSpecialRunFont(nullptr, 30500, 200, 0, 0, 0), nullptr);
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, nullptr, nullptr, 0, false), 0);
    // The codes come in call order. The third call has a document and lacks only the node, which
    // is enough for 1200.
    EXPECT_EQ(g_errors, (std::vector<int>{1202, 1204, 1200}));
}

TEST_F(MeasureTest, NodeWidthsByKind)
{
    // Nodes hold an index into the document's attribute table, so the attribute must be added
    // before a node can name it.
    const uint16_t attr = m_doc.GetTextAttArray()->FindOrAdd(m_att);
    const TCCharNode text = MakeCharNode('a', attr, 0);
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, &text, nullptr, 0, false), Measure('a'));
    // For an object node of kind 3 the value is a frame id, here 42, and not a character code.
    const TCCharNode object = MakeCharNode(42, attr, 3);
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, &object, nullptr, 0, false), 0) << "no frame service";
    // Height is ten times the width, so an answer for the wrong dimension shows: 42 against 420.
    MeasureHooks().objectExtent = [](CZelDoc*, int32_t id, bool height, int32_t* out) {
        *out = height ? id * 10 : id;
        return true;
    };
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, &object, nullptr, 0, false), 42);
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, &object, nullptr, 0, true), 420);
    MeasureHooks().objectExtent = nullptr;
    const TCCharNode other = MakeCharNode(0, attr, 1);
    EXPECT_EQ(GetCharNodeWidth(&m_doc, nullptr, &other, nullptr, 0, false), 0);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(MeasureTest, StringAdvancesAndFieldText)
{
    const QString text = QStringLiteral("ab c");
    std::vector<int> adv;
    const int total = MeasureStringAdvances(&m_doc, m_att, 4, text, adv);
    ASSERT_EQ(adv.size(), 4u);
    EXPECT_EQ(adv[0], DirectWidth(QStringLiteral("굴림"), 200, 'a'));
    EXPECT_EQ(total, adv[0] + adv[1] + adv[2] + adv[3]);
    EXPECT_EQ(MeasureStringAdvances(&m_doc, m_att, 99, text, adv), total) << "count cut to the text";

    EXPECT_EQ(MeasureFieldText(&m_doc, QString(), m_face, 200, 0, 0), 0);
    // Two letters at their font width plus one space of 200 / 2 = 100.
    EXPECT_EQ(MeasureFieldText(&m_doc, QStringLiteral("a a"), m_face, 200, 0, 0), 2 * Measure('a') + 100);
}

// Links every font to one face for any code page the font does not report.
class FakeLink : public TCFontLinkService {
public:
    explicit FakeLink(QString face) : m_face(std::move(face)) {}
    // Codes from 0x0590 to 0x05FF need code page bit 0x20, which the 0x01 reported for every font
    // lacks, so those characters call for a mapped font.
    uint32_t GetCharCodePages(uint16_t ch) override { return ch >= 0x0590 && ch < 0x0600 ? 0x20 : 0; }
    uint32_t GetFontCodePages(fw::DC&, const fw::LogFont&) override { return 0x01; }
    std::optional<fw::LogFont> MapFont(fw::DC&, uint32_t, uint16_t) override
    {
        fw::LogFont lf;
        lf.faceName = m_face;
        // This height must not survive: the test expects the requested size of 200 in the linked
        // font.
        lf.height = -999;
        return lf;
    }

private:
    QString m_face;
};

TEST_F(MeasureTest, FontLinkingRewritesOnlyAGivenNode)
{
    // The default Latin face is one the font service knows, so it can be added to the table.
    const QString linkedFace = m_doc.GetFontArray()->GetAt(1)->GetFaceName();
    ASSERT_FALSE(linkedFace.isEmpty());
    // Declared before the scope that installs it, so the service outlives its registration.
    FakeLink link(linkedFace);
    ScopedFontLinkService linked(&link);
    const uint16_t attr = m_doc.GetTextAttArray()->FindOrAdd(m_att);
    TCCharNode node = MakeCharNode(0x05D0, attr, 0);

    uint16_t face = m_face;
    TCFontHandle withoutNode = GetRunFont(&m_doc, nullptr, face, 200, 0, 0, 0, 0x20);
    ASSERT_NE(withoutNode, nullptr);
    // Without a node there is no attribute to rewrite, so the in/out face keeps its value although
    // the font returned is the linked one.
    EXPECT_EQ(face, m_face);
    EXPECT_EQ(withoutNode->faceName, linkedFace);
    EXPECT_EQ(withoutNode->height, -200) << "the linked font keeps the requested size";

    TCFontHandle withNode = GetRunFont(&m_doc, &node, face, 200, 0, 0, 0, 0x20);
    // Equal handles show that both calls share one cached font.
    EXPECT_EQ(withNode, withoutNode);
    // The node now points to another attribute entry, whose Hangul and Latin faces are both the
    // linked face; the old entry is not what changes.
    EXPECT_NE(node.attr, attr);
    EXPECT_NE(face, m_face);
    const TCTextAtt& rewritten = m_doc.GetTextAttArray()->GetAtOrDefault(node.attr);
    EXPECT_EQ(rewritten.GetHangulFace(), face);
    EXPECT_EQ(rewritten.GetLatinFace(), face);
    EXPECT_EQ(m_doc.GetFontName(face), linkedFace);

    // No code pages asked: no linking.
    uint16_t plain = m_face;
    EXPECT_EQ(GetRunFont(&m_doc, nullptr, plain, 200, 0, 0, 0, 0)->faceName, QStringLiteral("굴림"));
}

TEST(LineMeasure, OffsetsSizesAndSpacing)
{
    ScopedModelHooks hooks({});
    QScopedValueRollback measure(MeasureHooks(), TCMeasureHooks{});
    TestDoc t;
    TCFrame* frame = t.AddFrame(t.AddPage(), TCFrame::kBodyText);
    TCLine* line = TestDoc::AddLine(frame, QStringLiteral("a\uAC00"), true, true);
    CZelDoc* doc = &t.doc;

    // Sizes by script.
    TCTextAtt att;
    att.SetHangulSize(300);
    att.SetLatinSize(240);
    const uint16_t attr = doc->GetTextAttArray()->FindOrAdd(att);
    for (int i = 0; i < 2; ++i)
        (*line->GetNodes())[i].attr = attr;
    EXPECT_EQ(GetCharNodeSize(doc, line, 0), 240);
    EXPECT_EQ(GetCharNodeSize(doc, line, 1), 300);
    // The line has two nodes, so index 5 is out of range and gives 0.
    EXPECT_EQ(GetCharNodeSize(doc, line, 5), 0);

    // Offsets: not laid out, stale until composed, then clamped to the node count.
    line->SetY(-1);
    EXPECT_EQ(GetCharOffsetInLine(doc, line, 1), 0);
    line->SetY(500);
    // Two nodes have three positions: the start of each and the end of the last.
    line->XPositions() = {0, 120, 420};
    EXPECT_EQ(GetCharOffsetInLine(doc, line, 1), 0) << "positions not valid and no composer";
    MeasureHooks().composeParagraph = [](CZelDoc*, TCLine* l) { l->SetFlagByte(2, 0x04); };
    EXPECT_EQ(GetCharOffsetInLine(doc, line, 1), 120);
    // Index 99 is cut to the node count 2, which is the end position 420.
    EXPECT_EQ(GetCharOffsetInLine(doc, line, 99), 420);

    // Spacing: exact extra of 100, plus the space after on the paragraph's last line.
    TCParaAtt para;
    para.SetLineSpacingMode(0);
    para.SetLineSpacingValue(100);
    para.SetSpaceAfter(60);
    line->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(para));
    // 100 of line spacing plus 60 after the paragraph gives 160; with noAfter the 60 is left out.
    EXPECT_EQ(GetLineSpacingExtra(doc, line, false), 160);
    EXPECT_EQ(GetLineSpacingExtra(doc, line, true), 100);
    doc->m_flags |= 1u << 22;
    EXPECT_EQ(GetLineSpacingExtra(doc, line, false), 0) << "body text on the form grid";
}

TEST(LineMeasure, ObjectsAndFieldNodes)
{
    ScopedModelHooks hooks({});
    QScopedValueRollback measure(MeasureHooks(), TCMeasureHooks{});
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* body = t.AddFrame(page, TCFrame::kBodyText);
    TCFrame* box = t.AddFrame(page, TCFrame::kTextBox, t.doc.GetBodyAnchoredFrames());
    TCLine* line = TestDoc::AddLine(body, QStringLiteral("ab"), true, true);
    // The node's value is the box's id, which is how the line's third node, index 2, leads to its
    // frame.
    line->GetNodes()->Add(MakeCharNode(uint32_t(box->m_id), 0, 3));
    MeasureHooks().objectExtent = [](CZelDoc*, int32_t, bool height, int32_t* out) {
        *out = height ? 700 : 900;
        return true;
    };
    EXPECT_EQ(GetCharNodeAdvance(&t.doc, line, 2), 0) << "a floating object takes no room in the line";
    // This flag turns the floating box into an in-text object, so its width now counts in the
    // line.
    box->m_flags |= 0x100;
    EXPECT_EQ(GetCharNodeAdvance(&t.doc, line, 2), 900);
    EXPECT_EQ(GetCharNodeSize(&t.doc, line, 2), 700);
    MeasureHooks().objectExtent = nullptr;

    // Page numbers are kept within the body pages before they are measured.
    static int shown;
    MeasureHooks().formatPageNumber = [](CZelDoc*, const TCCharNode&, int number) {
        shown = number;
        return QString::number(number);
    };
    MeasureHooks().renderedPageNumber = [] { return -3; };
    TCTextAtt att;
    const TCCharNode field = MakeCharNode(0, 0, 0, 0x10);
    // The document has one body page, so a page number of 7 is brought down to 1 before it is
    // formatted.
    page->m_pageNumber = 7;
    const int width = MeasureFieldNode(&t.doc, page, att, field);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(width, MeasureFieldText(&t.doc, QStringLiteral("1"), att.GetHangulFace(), att.GetHangulSize(), 0, 0));
    EXPECT_GT(width, 0);
    shown = 0;
    MeasureFieldNode(&t.doc, nullptr, att, field);
    EXPECT_EQ(shown, 1) << "the page being drawn, below 0 taken as 1";
    // A field node reaches the same measurement through the general node function.
    EXPECT_EQ(GetCharNodeWidth(&t.doc, page, &field, nullptr, 0, false), width);
    MeasureHooks() = TCMeasureHooks();
}

} // namespace


TEST_F(MeasureTest, WidthRatioNarrowsHangulInProportion)
{
    // A narrowed face keeps its proportions: 80% of a syllable is 80% of its full width, not of
    // half of it.
    const int full = Measure(0xAC00);
    m_att.SetHangulRatio(80);
    const int narrow = Measure(0xAC00);
    // For a full width of 200 the result may lie between 150 and 170, so a width narrowed from
    // half the syllable, 80, would fail.
    EXPECT_NEAR(narrow, full * 80 / 100, full / 20) << "full " << full << " narrow " << narrow;
    // The Latin ratio is separate: the Hangul ratio of 80 still set must not affect the letter.
    m_att.SetLatinRatio(50);
    const int latinFull = DirectWidth(QStringLiteral("굴림"), 200, 'a');
    EXPECT_NEAR(Measure('a'), latinFull / 2, latinFull / 10);
}
