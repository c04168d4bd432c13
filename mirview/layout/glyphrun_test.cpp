/*
 * Draws glyph runs into a recording device or an enhanced metafile and compares the exact calls,
 * colours and tags that come out. The fixture holds a document with one Korean font and a 200-twip
 * attribute; at 96 dpi and 100 percent, 15 twips make one pixel, which the expected positions and
 * sizes rest on. Some tests stop at BuildGlyphRun and read the run, while others draw and read the
 * recorded lines. Fonts and colours go through the shared run cache, so a test that expects a
 * selection must start from a reset cache. The run flags and the service table are shared as well,
 * and the tests that change them put them back.
 */
#include "layout/glyphrun.h"

#include <QScopedValueRollback>
#include <gtest/gtest.h>

#include "layout/fontlink_testing.h"

#include "docfile/zeldoc_testing.h"

#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "layout/runoutput.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/textatt.h"

namespace {

using fw::gditest::RecordingDC;

class GlyphRunTest : public ::testing::Test {
protected:
    // The font goes into the document's table first, because the attribute stores only the index
    // that the table returns. Both the Hangul and the Latin side get the same face and size, so
    // mixed text needs no second font.
    GlyphRunTest()
    {
        fw::gditest::EnsureGuiApp();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("굴림"));
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        m_face = uint16_t(m_doc.GetFontArray()->FindOrAddFont(entry));
        m_att.SetHangulFace(m_face);
        m_att.SetLatinFace(m_face);
        m_att.SetHangulSize(200);
        m_att.SetLatinSize(200);
        m_att.SetTextColor(0x000080);
        m_ctx.doc = &m_doc;
        // The cache outlives each fixture. Without this reset, a run equal to the last one of an
        // earlier test would select nothing and the expected SelectFont line would be missing.
        InitGlyphRun(&GlyphRunCache());
    }

    uint16_t Att(const TCTextAtt& att) { return m_doc.GetTextAttArray()->FindOrAdd(att); }

    // Lines of the recording that put text on the device.
    static QStringList TextCalls(const RecordingDC& dc)
    {
        return dc.Lines().filter(QStringLiteral("ExtTextOut"));
    }
    // Recorded lines are split at single blanks: in an ExtTextOut line, field 0 is the call's
    // name, 1 its x and 2 its y.
    static QString Field(const QString& line, int i) { return line.section(QLatin1Char(' '), i, i); }

    // Runs keep the faces they name: no font linking.
    ScopedFontLinkService m_noLink{nullptr};
    PlainZelDoc m_doc;
    TCTextAtt m_att;
    uint16_t m_face = 0;
    TCDrawContext m_ctx;
};

// The line renderer's walk: runs where they form, glyph runs for the rest.
void DrawLineRuns(fw::DC& dc, TCDrawContext& ctx, const TCLine& line, int y)
{
    const TCCharNodeArray* nodes = line.GetNodes();
    const auto& xs = line.XPositions();
    // The index moves on inside the body, by the length of a run or by one node, so each node is
    // drawn once and the loop ends even where no run forms.
    for (int i = 0; i < nodes->GetSize();) {
        const int x = ctx.ToDeviceX(xs[size_t(i)], true);
        const int n = ComputeRunLength(ctx.doc, nodes, i, nodes->GetSize(), false);
        if (n > 0) {
            DrawTextRun(dc, &ctx, x, y, 12, 10, &line, nodes, i, n, nullptr, 1);
            i += n;
        } else {
            // A copy is drawn because building a glyph run may change the node's flags, and the
            // line's own nodes are const here.
            TCCharNode node = (*nodes)[i];
            const TCTextAtt& att = ctx.doc->GetTextAttArray()->GetAtOrDefault(node.attr);
            DrawGlyphRun(dc, &ctx, x, y, 12, 10, &node, &att, 1);
            ++i;
        }
    }
}

// Checks the division of a mixed line into calls and its pixel positions: each syllable goes out
// by itself, and the Latin letters go out together with explicit advances.
TEST_F(GlyphRunTest, KoreanAndLatinLineGoesOutWithTheTypesettersAdvances)
{
    const uint16_t a = Att(m_att);
    TCLine line;
    line.SetNodes(std::make_unique<TCCharNodeArray>());
    for (char16_t c : std::u16string(u"가나Abc"))
        line.GetNodes()->Add(MakeCharNode(c, a, 0));
    // Five characters take six positions, as the last one, 700, is the right end of the final
    // letter.
    line.XPositions() = {0, 200, 400, 500, 600, 700};

    RecordingDC dc;
    DrawLineRuns(dc, m_ctx, line, 100);
    const QStringList calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 3) << dc.Text().toStdString();
    EXPECT_EQ(Field(calls[0], 1), QStringLiteral("0"));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"가\"")));
    // 200 twips give 13.33 pixels, rounded to 13; the Latin run at 400 twips gives 26.67, rounded
    // to 27.
    EXPECT_EQ(Field(calls[1], 1), QStringLiteral("13"));
    EXPECT_TRUE(calls[1].contains(QStringLiteral("\"나\"")));
    EXPECT_EQ(Field(calls[2], 1), QStringLiteral("27"));
    // The advances add up to 20 pixels, which is 300 twips divided by 15, so rounding the single
    // letters doesn't change the width of the run.
    EXPECT_TRUE(calls[2].endsWith(QStringLiteral("\"Abc\" dx=7,7,6"))) << calls[2].toStdString();
    // One font and one colour serve all three calls.
    EXPECT_EQ(dc.Lines().filter(QStringLiteral("SelectFont")).size(), 1);
    // The attribute is the same for the whole line, so the cache finds no difference after the
    // first call and a second selection here would mean it is not working.
    EXPECT_EQ(dc.Lines().filter(QStringLiteral("SetTextColor")).size(), 1);
    EXPECT_EQ(dc.GetTextColor(), 0x000080u);
}

// A return of 0 tells the caller to draw nothing. That covers nodes without a visible sign, blanks
// and paragraph ends while their marks are hidden, and a missing context.
TEST_F(GlyphRunTest, NodesThatDrawNothing)
{
    GlyphRun run;
    TCCharNode bookmark = MakeCharNode(1, 0, 1, 1);
    EXPECT_EQ(BuildGlyphRun(&m_ctx, &bookmark, &m_att, &run, 0), 0);
    TCCharNode fieldStart = MakeCharNode(0, 0, 4, 1);
    EXPECT_EQ(BuildGlyphRun(&m_ctx, &fieldStart, &m_att, &run, 0), 0);
    TCCharNode space = MakeCharNode(' ', 0, 0);
    EXPECT_EQ(BuildGlyphRun(&m_ctx, &space, &m_att, &run, 0), 0);
    TCCharNode para = MakeCharNode(10, 0, 0);
    EXPECT_EQ(BuildGlyphRun(&m_ctx, &para, &m_att, &run, 0), 0);  // marks not shown
    EXPECT_EQ(BuildGlyphRun(nullptr, &para, &m_att, &run, 0), 0);
}

// Covers both limits on device size, the lower one for ordinary text and the upper one for editing
// marks, and the way marks change with the writing direction.
TEST_F(GlyphRunTest, DeviceSizesAndSpaceMarks)
{
    GlyphRun run;
    TCCharNode c = MakeCharNode('A', 0, 0);
    m_att.SetLatinSize(10);
    ASSERT_EQ(BuildGlyphRun(&m_ctx, &c, &m_att, &run, 0), 1);
    // 10 twips would come to 0.67 and so to one pixel; the lower limit raises this to two.
    EXPECT_EQ(run.size, 2);  // at least two pixels
    m_att.SetLatinSize(200);
    BuildGlyphRun(&m_ctx, &c, &m_att, &run, 0);
    EXPECT_EQ(run.size, 13);
    EXPECT_EQ(run.Text(), QStringLiteral("A"));

    m_doc.m_showSpaceMarks = 1;
    m_doc.m_showParaMarks = 1;
    // 2000 twips would be 133 pixels, far above the limit for marks, so the 12 expected below can
    // come only from that limit.
    m_att.SetLatinSize(2000);
    TCCharNode tab = MakeCharNode(9, 0, 0);
    ASSERT_EQ(BuildGlyphRun(&m_ctx, &tab, &m_att, &run, 0), 1);
    EXPECT_EQ(run.text[0], 0x2192);
    EXPECT_EQ(run.size, 12);  // marks never exceed twelve pixels
    EXPECT_EQ(run.textColor, 0x808080u);
    BuildGlyphRun(&m_ctx, &tab, &m_att, &run, 1);
    // Orientation 1 is vertical writing: the tab's arrow points down along the column instead of
    // to the right.
    EXPECT_EQ(run.text[0], 0x2193);
    TCCharNode space = MakeCharNode(' ', 0, 0);
    BuildGlyphRun(&m_ctx, &space, &m_att, &run, 1);
    EXPECT_EQ(run.text[0], 0xB7);
    // The middle dot of a blank is set at half width and turned in vertical writing, unlike the
    // tab, which changes to another character.
    EXPECT_EQ(run.ratio, 50);
    EXPECT_EQ(run.escapement, 2700);
    TCCharNode para = MakeCharNode(10, 0, 0, 2);
    BuildGlyphRun(&m_ctx, &para, &m_att, &run, 0);
    EXPECT_EQ(run.textColor, 0x0000FFu);  // red for flag 2
}

TEST_F(GlyphRunTest, ParagraphMarkDependsOnZoom)
{
    m_doc.m_showParaMarks = 1;
    TCCharNode para = MakeCharNode(10, 0, 0);
    RecordingDC dc;
    // At 50 percent the mark is left out completely, without even a pen selection; at 75 percent
    // it is drawn with lines instead of a font glyph.
    m_ctx.zoom = 50;
    DrawGlyphRun(dc, &m_ctx, 10, 20, 12, 10, &para, &m_att, 0);
    EXPECT_TRUE(dc.Lines().isEmpty());
    m_ctx.zoom = 75;
    DrawGlyphRun(dc, &m_ctx, 10, 20, 12, 10, &para, &m_att, 0);
    // The last SelectPen belongs to the expected result: the grey pen must not stay selected for
    // whatever is drawn next.
    EXPECT_EQ(dc.Lines(), QStringList({"SelectPen style=0x000000 width=1 color=0x808080", "MoveTo 12 15", "LineTo 18 15",
                                       "MoveTo 13 14", "LineTo 13 17", "MoveTo 14 13", "LineTo 14 18", "MoveTo 18 11",
                                       "LineTo 18 15", "SelectPen style=0x000000 width=0 color=0x000000"}));
}

// Checks the order of the extra copies as well as their places, since later text covers earlier
// text: shadow and outline copies must come before the glyph itself.
TEST_F(GlyphRunTest, ShadowAndOutline)
{
    TCTextAtt att = m_att;
    att.SetLatinSize(1500);  // 100 pixels
    att.SetStyle(0x0800 | 0x0300 | 0x0400);  // shadow, distance bits 3, dark
    TCCharNode c = MakeCharNode('A', Att(att), 0);
    RecordingDC dc;
    DrawGlyphRun(dc, &m_ctx, 100, 200, 80, 70, &c, &att, 0);
    QStringList seq;
    for (const QString& l : dc.Lines())
        if (l.startsWith(QStringLiteral("SetTextColor")) || l.startsWith(QStringLiteral("ExtTextOut")))
            seq << l.section(QLatin1Char(' '), 0, 1);
    // At a size of 100 pixels and distance bits 3 the shadow lies 8 pixels to the right, at 108.
    // The text colour is selected first, replaced for the shadow, and selected again for the glyph
    // at 100.
    EXPECT_EQ(seq, QStringList({"SetTextColor 0x000080", "SetTextColor 0x808080", "ExtTextOut 108",
                                "SetTextColor 0x000080", "ExtTextOut 100"}));

    att.SetStyle(0x0080);  // outline: four copies around a white core
    att.SetBackShown(0);
    // The text colour is still the cached one from the shadow part, so without a reset the first
    // SetTextColor expected below would not be recorded.
    InitGlyphRun(&GlyphRunCache());
    dc.Clear();
    DrawGlyphRun(dc, &m_ctx, 100, 200, 80, 70, &c, &att, 0);
    seq.clear();
    for (const QString& l : dc.Lines())
        if (l.startsWith(QStringLiteral("SetTextColor")) || l.startsWith(QStringLiteral("ExtTextOut")))
            seq << l.section(QLatin1Char(' '), 0, 1);
    // The copies lie one pixel to the left and right of 100, two on each side, and the white core
    // comes last at 100. The text colour is then put back, so that the device agrees with the
    // cache again.
    EXPECT_EQ(seq, QStringList({"SetTextColor 0x000080", "ExtTextOut 99", "ExtTextOut 99", "ExtTextOut 101",
                                "ExtTextOut 101", "SetTextColor 0xffffff", "ExtTextOut 100",
                                "SetTextColor 0x000080"}));
}

TEST_F(GlyphRunTest, ShadowIsTaggedInMetafiles)
{
    TCTextAtt att = m_att;
    att.SetStyle(0x0800);
    TCCharNode c = MakeCharNode('A', Att(att), 0);
    fw::EmfRecorder emf(QRect(0, 0, 5000, 5000));
    {
        // The tagging context lives in its own block so that it is gone before the recorder is
        // finished and the records are played back.
        TCMetaTagDC tag;
        tag.AttachFrom(emf);
        DrawGlyphRun(tag, &m_ctx, 10, 50, 12, 10, &c, &att, 0);
    }
    QList<uint16_t> kinds;
    fw::DC sink;
    fw::PlayEmf(sink, emf.Finish(), QRect(0, 0, 10, 10), [&](uint32_t type, std::vector<uint8_t>& rec) {
        // The tag follows the comment record's type, size and data length, four bytes each, hence
        // the 12 bytes skipped. A comment that doesn't parse as a tag is passed over.
        if (type == fw::EMR_GDICOMMENT)
            if (auto t = ReadMetaTagRecord(std::span<const uint8_t>(rec).subspan(12)))
                kinds << t->kind * 10 + uint16_t(t->Value().value_or(9));
        return true;
    });
    EXPECT_EQ(kinds, (QList<uint16_t>{41, 40}));
}

// Code-page text goes out as plain text output, which a tagging context keeps inside the run.
TEST_F(GlyphRunTest, CodePageTextStaysInsideATaggedRun)
{
    fw::EmfRecorder emf(QRect(0, 0, 5000, 5000));
    {
        TCMetaTagDC tag;
        tag.AttachFrom(emf);
        tag.SetTextTagMode(1);
        DrawAnsiTextAt(tag, 'A', 0, 20);
        DrawAnsiTextAt(tag, 0xAC00, 20, 20);
        // The mode is still on after both outputs. The closing tag is therefore written later,
        // when the context goes out of scope.
        EXPECT_EQ(tag.GetTextTagMode(), 1);
    }
    QStringList tags;
    fw::DC sink;
    fw::PlayEmf(sink, emf.Finish(), QRect(0, 0, 10, 10), [&](uint32_t type, std::vector<uint8_t>& rec) {
        if (type == fw::EMR_GDICOMMENT)
            if (auto t = ReadMetaTagRecord(std::span<const uint8_t>(rec).subspan(12)))
                tags << QStringLiteral("%1:%2").arg(t->kind).arg(t->Value().value_or(9));
        return true;
    });
    // One opening and one closing tag for two outputs: had either of them interrupted the run,
    // there would be further pairs in between.
    EXPECT_EQ(tags, QStringList({"1:1", "1:0"}));
}

TEST_F(GlyphRunTest, VerticalWritingTurnsOrCentresGlyphs)
{
    const uint16_t a = Att(m_att);
    // Each character gets a new device and a reset cache, so the first SelectFont line belongs to
    // that character. The point (-1, -1) means that no text was put out.
    auto drawnAt = [&](char16_t c, QString* font) {
        RecordingDC dc;
        InitGlyphRun(&GlyphRunCache());
        TCCharNode node = MakeCharNode(c, a, 0);
        DrawGlyphRunVertical(dc, &m_ctx, 50, 100, 12, 10, &node, &m_att, 0);
        const QStringList fonts = dc.Lines().filter(QStringLiteral("SelectFont"));
        *font = fonts.isEmpty() ? QString() : fonts.first();
        const QStringList calls = dc.Lines().filter(QStringLiteral("ExtTextOut"));
        return calls.isEmpty() ? QPoint(-1, -1)
                               : QPoint(calls.first().section(QLatin1Char(' '), 1, 1).toInt(),
                                        calls.first().section(QLatin1Char(' '), 2, 2).toInt());
    };
    QString font;
    // A bracket lies on its side, its top towards the column's right.
    const QPoint bracket = drawnAt(u'(', &font);
    EXPECT_TRUE(font.contains(QStringLiteral("escapement=2700"))) << font.toStdString();
    // The turned bracket is placed one glyph size, 13 pixels, to the right of the column's x of
    // 50.
    EXPECT_EQ(bracket.x(), 50 + 13);
    // A syllable stands upright, centred across the column by its advance.
    const QPoint syllable = drawnAt(u'가', &font);
    EXPECT_TRUE(font.contains(QStringLiteral("escapement=0"))) << font.toStdString();
    EXPECT_NEAR(syllable.x(), 50, 1);
    // The ideographic comma moves half the size towards the upper right.
    const QPoint comma = drawnAt(u'\u3001', &font);
    EXPECT_NEAR(comma.x() - syllable.x(), 6, 2);
    // Half of 13 in whole numbers is 6, so the comma stands 6 pixels higher than the syllable; its
    // x has a tolerance of 2 because centring depends on the font's advances.
    EXPECT_EQ(comma.y() - syllable.y(), -6);
}

TEST_F(GlyphRunTest, FieldResultsTakeTheFieldColourByKind)
{
    // The service table is program-wide; the rollback restores the former hook even when an
    // assertion leaves the test early.
    QScopedValueRollback fieldColor(GlyphRunServices().fieldDisplayColor);
    GlyphRunServices().fieldDisplayColor = [](const TCField*) { return uint32_t(0x00AA00); };
    // The using declaration opens the kind setter to the test, so one field object can take every
    // kind in the table.
    struct KindField : TCField {
        using TCField::SetKindTag;
    } field;
    m_doc.m_currentField = &field;
    TCCharNode node = MakeCharNode('x', 0, 4, 4);  // a field's result character
    const struct {
        uint32_t tag;
        uint32_t textColor;
        uint8_t markFlags;
        uint32_t expected;
    } cases[] = {
        {kFieldHyperTag, 0, 0, 0x00AA00},         // black hyperlink text takes the colour
        {kFieldHyperTag, 0x0000FF, 0, 0x0000FF},  // coloured hyperlink text keeps its own
        {kFieldCheckTag, 0, 0, 0x00AA00},
        {kFieldTimeDateTag, 0, 0, 0},             // date, reference, contents, index items keep theirs
        {kFieldRefTag, 0, 0, 0},
        {kFieldTocTag, 0x0000FF, 0, 0x0000FF},
        {kFieldTag, 0x0000FF, 0, 0x00AA00},       // the other kinds take it
        {kFieldTag, 0x0000FF, 0x02, 0x0000FF},    // unless marked text keeps a colour of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        field.SetKindTag(c.tag);
        TCTextAtt att = m_att;
        att.SetTextColor(c.textColor);
        att.SetMarkFlags(c.markFlags);
        GlyphRun run;
        ASSERT_EQ(BuildGlyphRun(&m_ctx, &node, &att, &run, 0), 1);
        EXPECT_EQ(run.textColor, c.expected);
    }
    // Suppressed while pages become pictures.
    m_doc.m_fieldColorSuppressed = true;
    field.SetKindTag(kFieldHyperTag);
    GlyphRun run;
    TCTextAtt black = m_att;
    black.SetTextColor(0);
    BuildGlyphRun(&m_ctx, &node, &black, &run, 0);
    EXPECT_EQ(run.textColor, 0u);
    // The field is a local object and the document outlives it, so the pointer has to be cleared
    // before the test ends.
    m_doc.m_currentField = nullptr;
}

TEST_F(GlyphRunTest, DatePageAndNoteNodesShowTheirText)
{
    GlyphRun run;
    // Page 7 must not appear in the result: in master page mode the text is a placeholder,
    // whatever the current page is.
    RunDrawFlags().currentPageNumber = 7;
    TCCharNode page = MakeCharNode(0, 0, 0, 0x10);
    m_doc.m_flags |= CZelDoc::kMasterPageMode;
    ASSERT_EQ(BuildGlyphRun(&m_ctx, &page, &m_att, &run, 0), 1);
    EXPECT_EQ(run.Text(), QStringLiteral("#"));
    m_doc.m_flags &= ~CZelDoc::kMasterPageMode;

    TCTextAtt fixed = m_att;
    // The date comes from the attribute record: with bit 0x08 of byte 16 set, the values 2, 3 and
    // 125 come out as 2-Mar-25, independent of today's date.
    fixed.data()[16] |= 0x08;
    fixed.data()[17] = 2;
    fixed.data()[37] = 3;
    fixed.data()[38] = 125;
    TCCharNode date = MakeCharNode(143, 0, 0, 0x20);
    ASSERT_EQ(BuildGlyphRun(&m_ctx, &date, &fixed, &run, 0), 1);
    EXPECT_EQ(run.Text(), QStringLiteral("2-Mar-25 "));

    TCCharNode note = MakeCharNode(4, 0, 2, 1);
    ASSERT_EQ(BuildGlyphRun(&m_ctx, &note, &m_att, &run, 0), 1);
    EXPECT_EQ(run.style & 1, 1);  // footnote references are raised
    RunDrawFlags().currentPageNumber = 1;
}

// With charset 0 the character decides: Hangul, Hebrew, Arabic and half-width Katakana each lead
// to their own code page, and a plain letter falls back on the default passed in.
TEST_F(GlyphRunTest, CodePagesOfFontsAndCharacters)
{
    fw::DC dc;
    fw::LogFont lf;
    lf.charSet = 0;
    dc.SelectFont(lf);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 'a'), 1252);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 0xAC00), 949);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 0x05D0), 1255);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 0x0627), 1256);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 0xFF71), 932);
    // A charset that has its own code page goes before the default: the same letter now gives
    // 1251.
    lf.charSet = 204;
    dc.SelectFont(lf);
    EXPECT_EQ(GetFontCodePage(dc, 1252, 'a'), 1251);
}

// The rule runs from 10 to 10 + 50 = 60. A black stroke at 25 and a grey one two pixels below give
// the engraved look, and the black pen is put back at the end.
TEST_F(GlyphRunTest, PageBreakRule)
{
    RecordingDC dc;
    DrawPageBreakRule(dc, 10, 30, 50, 9, false);
    EXPECT_EQ(dc.Lines(), QStringList({"SelectPen style=0x000000 width=0 color=0x000000", "MoveTo 10 26",
                                       "LineTo 10 25", "LineTo 60 25", "SelectPen style=0x000000 width=1 color=0xc0c0c0",
                                       "MoveTo 10 27", "LineTo 60 27", "LineTo 60 24",
                                       "SelectPen style=0x000000 width=0 color=0x000000"}));
}

} // namespace
