// A page built through the real model, composer and reflow drivers, drawn to images, a recording
// context and a PDF: each element must be drawn where the layout put it.
#include <algorithm>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/services.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/metafile.h"
#include "layout/composer.h"
#include "layout/fieldtext.h"
#include "layout/glyphrun.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "view/linedraw.h"
#include "view/pagedraw.h"
#include "view/ruby.h"

using fw::gditest::CountColor;
using fw::gditest::PixelAt;

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kGreen = 0x00FF00;

bool IsDark(uint32_t c) { return fw::GetRValue(c) < 128 && fw::GetGValue(c) < 128 && fw::GetBValue(c) < 128; }

int CountDark(const QImage& img, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += IsDark(PixelAt(img, x, y)) ? 1 : 0;
    return n;
}

// One A4 page whose text is composed by the real composer: Korean and Latin text in several
// faces and sizes and styles, a highlighted run, a bordered and shaded paragraph, a page number
// and a right-to-left Hebrew line with a number.
class RenderDocTest : public ::testing::Test {
protected:
    RenderDocTest()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_d = std::make_unique<flowtest::FlowDoc>(1);
        // Pages are drawn with their master page: here it stays without the frames a new
        // document gives it, so only this page's frames are drawn.
        m_d->doc.GetMasterPages()->GetAt(0)->GetBodyFrames().RemoveAll();
        InstallFlowServices();
        m_d->UseA4Pages();
        TCPage* p = m_d->Page(1);
        m_ctx.doc = &m_d->doc;
        m_ctx.options.SetOutputDefaults();

        const uint16_t gulim = Face(QStringLiteral("굴림"));
        const uint16_t batang = Face(QStringLiteral("바탕"));
        const uint16_t sans = Face(QStringLiteral("DejaVu Sans"));
        const uint16_t serif = Face(QStringLiteral("DejaVu Serif"));
        m_korean = Att(gulim, gulim, 240);
        m_bold = Att(batang, serif, 360, TCTextAtt::kStyleBold);
        m_italic = Att(gulim, sans, 240, TCTextAtt::kStyleItalic);
        m_underline = Att(gulim, sans, 240, TCTextAtt::kStyleUnderline);
        m_strike = Att(gulim, sans, 240, TCTextAtt::kStyleStrikeOut);
        m_highlight = Att(gulim, sans, 240, 0, kGreen);
        TCTextAtt hebrew = m_d->doc.GetTextAttArray()->GetAtOrDefault(Att(sans, sans, 300));
        hebrew.data()[39] = 177; // Hebrew: digits inside it belong to the run
        m_hebrew = m_d->doc.GetTextAttArray()->FindOrAdd(hebrew);

        TCParaAtt boxed;
        std::array<uint8_t, 24> block{};
        block[0] = 0x0F;                       // all four sides
        block[1] = 1;                          // solid
        block[2] = 2;                          // solid pattern
        fw::PutU32(block.data() + 4, 30);      // width
        fw::PutU32(block.data() + 8, kRed);    // border colour
        fw::PutU32(block.data() + 12, kYellow); // shading colour
        boxed.SetBorderBlock(block);
        m_boxed = m_d->doc.GetParaAttArray()->FindOrAdd(boxed);

        Paragraph({{QStringLiteral("한글 본문과 "), m_korean}, {QStringLiteral("Bold Serif"), m_bold}});
        Paragraph({{QStringLiteral("Italic "), m_italic}, {QStringLiteral("Under"), m_underline},
                   {QStringLiteral(" "), m_korean}, {QStringLiteral("Struck"), m_strike}});
        m_refLine = Paragraph({{QStringLiteral("Marked"), m_highlight}, {QStringLiteral(" 강조"), m_korean}});
        // A footnote: its reference after the Korean word, its text in the page's note area.
        m_refIndex = m_refLine->GetNodes()->GetSize() - 1;
        m_refLine->GetNodes()->InsertAt(m_refIndex, MakeCharNode((1u << 16) | 1u, m_korean, 2, 1));
        m_d->doc.GetTypesetInfo()->GetFootnote().m_noteCount = 1;
        m_boxedLine = Paragraph({{QStringLiteral("Boxed 상자"), m_korean}}, m_boxed);
        m_pageLine = Paragraph({{QStringLiteral("Page "), m_korean}});
        m_pageLine->GetNodes()->InsertAt(5, MakeCharNode(0, m_korean, 0, 0x10));
        m_hebrewLine = Paragraph({{QString::fromUtf8("אבג 12"), m_hebrew}});

        ReflowFrame(&m_d->doc, Body());

        // The note area the editing engine puts at the foot of the body column.
        m_area = new TCFrame;
        m_area->m_type = TCFrame::kFootnoteArea;
        m_area->m_id = m_d->doc.NewFrameId();
        m_area->m_ownerFrameId = Body()->m_id;
        m_area->m_rect = {Body()->m_rect.left, Body()->m_rect.bottom - 1440, Body()->m_rect.right,
                          Body()->m_rect.bottom};
        p->GetLayoutFrames().AddFrame(m_area, TCFrame::kNoZOrder);
        m_area->SetPage(p, 0);
        m_noteLine = flowtest::FlowDoc::AddLine(m_area, QString(), true, true);
        TCCharNodeArray* note = m_noteLine->GetNodes();
        note->RemoveAll();
        note->InsertAt(0, MakeCharNode(1, m_korean, 2, 2));
        note->InsertText(QStringLiteral(" 각주 Footnote text") + QChar(10), m_korean, 1);
        m_noteLine->SetNoteNumber(1);
        ReflowFrame(&m_d->doc, m_area);
    }

    uint16_t Face(const QString& name)
    {
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(name);
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        return uint16_t(m_d->doc.GetFontArray()->FindOrAddFont(entry));
    }

    uint16_t Att(uint16_t hangul, uint16_t latin, int size, uint16_t style = 0, int shade = -1)
    {
        TCTextAtt att;
        att.SetHangulFace(hangul);
        att.SetLatinFace(latin);
        att.SetHangulSize(uint16_t(size));
        att.SetLatinSize(uint16_t(size));
        att.SetStyle(style);
        if (shade >= 0) {
            att.SetBackShown(1);
            att.SetBackColor(uint32_t(shade));
        }
        return m_d->doc.GetTextAttArray()->FindOrAdd(att);
    }

    TCLine* Paragraph(std::initializer_list<std::pair<QString, uint16_t>> pieces, uint16_t para = 0)
    {
        TCLine* line = flowtest::FlowDoc::AddLine(Body(), QString(), true, true);
        TCCharNodeArray* nodes = line->GetNodes();
        nodes->RemoveAll();
        for (const auto& [text, att] : pieces)
            nodes->InsertText(text, att, nodes->GetSize());
        nodes->InsertText(QString(QChar(10)), pieces.begin()->second, nodes->GetSize());
        line->SetParaAttIndex(para);
        return line;
    }

    TCFrame* Body() const { return m_d->Body(1); }
    TCPage* Page() const { return m_d->Page(1); }

    // Device x of a node's stored left edge; device y of a line's baseline.
    int NodeX(const TCLine* line, int i, int dpi) const
    {
        return fw::MulDiv(Body()->m_rect.left + line->XPositions()[size_t(i)], dpi, 1440);
    }
    int BaseY(const TCLine* line, int dpi) const { return fw::MulDiv(Body()->m_rect.top + line->GetY(), dpi, 1440); }
    int AreaNodeX(int i, int dpi) const { return fw::MulDiv(m_area->m_rect.left + m_noteLine->XPositions()[size_t(i)], dpi, 1440); }
    int AreaBaseY(int dpi) const { return fw::MulDiv(m_area->m_rect.top + m_noteLine->GetY(), dpi, 1440); }

    int FindNode(const TCLine* line, char16_t code) const
    {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = 0; i < nodes->GetSize(); ++i)
            if ((*nodes)[i].kind == 0 && (*nodes)[i].TextCode() == code)
                return i;
        return -1;
    }

    QImage Render(int dpi)
    {
        m_ctx.dpiX = m_ctx.dpiY = dpi;
        const int w = fw::MulDiv(Page()->m_paper.m_width, dpi, 1440);
        const int h = fw::MulDiv(Page()->m_paper.m_height, dpi, 1440);
        return fw::gditest::Render(w, h, [&](fw::DC& dc) { Page()->Draw(&dc, &m_ctx, true, false); }, dpi);
    }

    ScopedDrawState m_state;
    std::unique_ptr<flowtest::FlowDoc> m_d;
    TCDrawContext m_ctx;
    uint16_t m_korean = 0, m_bold = 0, m_italic = 0, m_underline = 0, m_strike = 0, m_highlight = 0, m_hebrew = 0;
    uint16_t m_boxed = 0;
    TCLine* m_boxedLine = nullptr;
    TCLine* m_pageLine = nullptr;
    TCLine* m_hebrewLine = nullptr;
    TCLine* m_refLine = nullptr;
    int m_refIndex = 0;
    TCFrame* m_area = nullptr;
    TCLine* m_noteLine = nullptr;
};

TEST_F(RenderDocTest, LaidOutPageDrawsEachElementWhereTheLayoutPutIt)
{
    TCLineList* list = Body()->GetLineList();
    ASSERT_EQ(list->GetCount(), 6);
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
        ASSERT_GT(l->GetY(), 0) << "every paragraph is laid out on the page";
    ASSERT_TRUE(m_hebrewLine->IsRightToLeft());

    // The glyph output: Latin runs start at their first node's x; the Hebrew letters go out as one
    // right-to-left run anchored at the right edge of the first letter; the number reads left to right.
    {
        RunDrawFlags().currentPageNumber = 1;
        m_ctx.dpiX = m_ctx.dpiY = 96;
        fw::gditest::RecordingDC dc;
        Page()->Draw(&dc, &m_ctx, true, false);
        const QString text = dc.Text();
        const TCLine* first = list->GetFirst();
        const int b = FindNode(first, u'B');
        ASSERT_GE(b, 0);
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("ExtTextOut %1 \\d+ 0x000000 \"Bold\"").arg(NodeX(first, b, 96)))))
            << text.toStdString();
        const int alef = FindNode(m_hebrewLine, 0x05D0);
        const int one = FindNode(m_hebrewLine, u'1');
        ASSERT_GE(alef, 0);
        ASSERT_GE(one, 0);
        const QRegularExpressionMatch rtl =
            QRegularExpression(QStringLiteral("ExtTextOut (\\d+) \\d+ 0x000080 \"\u05D0\u05D1\u05D2 ?\"")).match(text);
        ASSERT_TRUE(rtl.hasMatch()) << text.toStdString();
        // Right edge of the first letter: the end of the run the composer laid out from the right.
        const int rightEdge = rtl.captured(1).toInt();
        // The composer read the whole run (letters, space, number) leftwards from the paragraph
        // mark's x, so the first letter's right edge is there.
        const int mark = m_hebrewLine->GetNodes()->GetSize() - 1;
        EXPECT_NEAR(rightEdge, NodeX(m_hebrewLine, mark, 96), 1);
        EXPECT_GT(rightEdge, NodeX(m_hebrewLine, alef, 96));
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("ExtTextOut %1 \\d+ 0x000000 \"12\"").arg(NodeX(m_hebrewLine, one, 96)))))
            << text.toStdString();
        // The page number is drawn at its node.
        const int number = 5;
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("ExtTextOut %1 \\d+ \\S+ \"1\"").arg(NodeX(m_pageLine, number, 96)))))
            << text.toStdString();
    }

    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        const QImage img = Render(dpi);
        const int left = fw::MulDiv(Body()->m_rect.left, dpi, 1440);
        const int right = fw::MulDiv(Body()->m_rect.right, dpi, 1440);
        // Each line's ink lies above its baseline within its ascent.
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l)) {
            const int base = BaseY(l, dpi);
            const int ascent = fw::MulDiv(l->GetAscent(), dpi, 1440);
            EXPECT_GT(CountDark(img, QRect(left, base - ascent, right - left, ascent)), 10);
        }
        // The highlight fills behind "Marked" only.
        const TCLine* marked = list->GetNext(list->GetNext(list->GetFirst()));
        const int mk = FindNode(marked, u'M'), sp = FindNode(marked, u' ');
        const int y3 = BaseY(marked, dpi) - fw::MulDiv(60, dpi, 1440);
        EXPECT_GT(CountColor(img, QRect(NodeX(marked, mk, dpi), y3, NodeX(marked, sp, dpi) - NodeX(marked, mk, dpi), 1),
                             kGreen),
                  0);
        EXPECT_EQ(CountColor(img, QRect(NodeX(marked, sp, dpi) + 2, BaseY(marked, dpi) - fw::MulDiv(200, dpi, 1440),
                                        right - NodeX(marked, sp, dpi) - 2, fw::MulDiv(200, dpi, 1440)),
                             kGreen),
                  0);
        // The boxed paragraph: shading inside and a red outline at the text area's left edge.
        const int boxBase = BaseY(m_boxedLine, dpi);
        const int boxMid = boxBase - fw::MulDiv(m_boxedLine->GetAscent() / 2, dpi, 1440);
        EXPECT_EQ(PixelAt(img, right - 10, boxMid), kYellow);
        EXPECT_GT(CountColor(img, QRect(left - dpi / 8, boxMid, dpi / 4, 1), kRed), 0);
        // Underline and strike-out: ink below the baseline under "Under", none under "Italic".
        const TCLine* second = list->GetNext(list->GetFirst());
        const int u = FindNode(second, u'U'), s = FindNode(second, u'S');
        const int base2 = BaseY(second, dpi);
        const int below = fw::MulDiv(90, dpi, 1440);
        const int gap = fw::MulDiv(20, dpi, 1440) + 1; // clear of anti-aliased glyph feet
        EXPECT_GT(CountDark(img, QRect(NodeX(second, u, dpi), base2 + gap, NodeX(second, u + 5, dpi) - NodeX(second, u, dpi),
                                       below)),
                  0);
        EXPECT_EQ(CountDark(img, QRect(NodeX(second, 0, dpi), base2 + gap, NodeX(second, 6, dpi) - NodeX(second, 0, dpi),
                                       below)),
                  0);
        // The strike-out crosses the middle of "Struck" over its whole width.
        const int strikeSpan = NodeX(second, s + 6, dpi) - NodeX(second, s, dpi);
        int dark = 0;
        for (int y = base2 - fw::MulDiv(200, dpi, 1440); y < base2; ++y) {
            int row = 0;
            for (int x = NodeX(second, s, dpi); x < NodeX(second, s, dpi) + strikeSpan; ++x)
                row += IsDark(PixelAt(img, x, y)) ? 1 : 0;
            dark = std::max(dark, row);
        }
        EXPECT_GT(dark, strikeSpan * 8 / 10);
        // The Hebrew letters are drawn inside the span the composer gave them.
        const int alef = FindNode(m_hebrewLine, 0x05D0), gimel = FindNode(m_hebrewLine, 0x05D2);
        const int hbase = BaseY(m_hebrewLine, dpi);
        const int hasc = fw::MulDiv(m_hebrewLine->GetAscent(), dpi, 1440);
        const int runLeft = NodeX(m_hebrewLine, gimel, dpi);
        const int runRight = NodeX(m_hebrewLine, alef, dpi) + hasc;
        EXPECT_GT(CountDark(img, QRect(runLeft, hbase - hasc, runRight - runLeft, hasc)), 10);
        EXPECT_EQ(CountDark(img, QRect(runRight + 2, hbase - hasc, right - runRight - 2, hasc)), 0);
    }
}

TEST_F(RenderDocTest, PdfTextComesOutInReadingOrder)
{
    m_ctx.dpiX = m_ctx.dpiY = 300;
    m_d->doc.m_printing = 1;
    std::optional<QString> pdfText =
        fw::gditest::PdfPageText([&](fw::DC& dc) { Page()->Draw(&dc, &m_ctx, true, true); });
    if (!pdfText)
        GTEST_SKIP() << "pdftotext not installed";
    QString text = *pdfText;
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // Lines in order from the top; pdftotext may set a run in another size apart, so the first
    // words of each line are what must keep their order.
    const QStringList order = {QStringLiteral("한글본문과Bold"), QStringLiteral("ItalicUnderStruck"),
                               QStringLiteral("Marked강조"), QStringLiteral("Boxed상자"), QStringLiteral("Page1")};
    qsizetype last = -1;
    for (const QString& s : order) {
        const qsizetype at = text.indexOf(s);
        EXPECT_GT(at, last) << s.toStdString() << " in " << text.toStdString();
        last = std::max(last, at);
    }
    EXPECT_GE(text.indexOf(QStringLiteral("Serif")), 0) << text.toStdString();
    // The Hebrew letters come out as text after the lines above them.
    EXPECT_GT(text.indexOf(QString::fromUtf8("ג")), last) << text.toStdString();
    EXPECT_GE(text.indexOf(QStringLiteral("12")), 0) << text.toStdString();
    // The footnote's text, at the foot of the page, comes after all of the body text.
    EXPECT_GT(text.indexOf(QStringLiteral("각주Footnote")), std::max(last, text.indexOf(QString::fromUtf8("ג"))))
        << text.toStdString();
}

TEST_F(RenderDocTest, FootnoteReferenceRuleAndTextAreDrawnWhereTheLayoutPutThem)
{
    ASSERT_GT(m_refLine->GetY(), 0);
    ASSERT_GT(m_noteLine->GetY(), 0);
    ASSERT_EQ(m_area->GetLineList()->GetCount(), 1);
    const TCNote& note = m_d->doc.GetTypesetInfo()->GetFootnote();
    ASSERT_TRUE(note.m_separatorShown);
    QString refText, markText;
    FormatNoteReference(&m_d->doc, (1u << 16) | 1u, refText, 1);
    FormatNoteReference(&m_d->doc, 1, markText, 2);
    ASSERT_FALSE(refText.isEmpty());

    m_ctx.dpiX = m_ctx.dpiY = 96;
    fw::gditest::RecordingDC dc;
    Page()->Draw(&dc, &m_ctx, true, false);
    const QString text = dc.Text();
    // The y and text of the first text output at device x within the band from top to baseline
    // (the mark may go out a unit at a time).
    auto drawnAt = [&](int x, int top, int base) {
        auto it = QRegularExpression(QStringLiteral("ExtTextOut %1 (-?\\d+) \\S+ \"([^\"]+)\"").arg(x)).globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int y = m.captured(1).toInt();
            if (y >= top && y <= base)
                return std::make_pair(y, m.captured(2));
        }
        return std::make_pair(-1, QString());
    };
    // The reference mark at its node, within its line.
    const int refBase = BaseY(m_refLine, 96);
    const auto [refY, refDrawn] =
        drawnAt(NodeX(m_refLine, m_refIndex, 96), refBase - fw::MulDiv(m_refLine->GetAscent(), 96, 1440), refBase);
    EXPECT_TRUE(!refDrawn.isEmpty() && refText.startsWith(refDrawn)) << text.toStdString();
    // The note text in the area: its number first, then the words at their nodes.
    const auto [markY, markDrawn] =
        drawnAt(AreaNodeX(0, 96), AreaBaseY(96) - fw::MulDiv(m_noteLine->GetAscent(), 96, 1440), AreaBaseY(96));
    EXPECT_TRUE(!markDrawn.isEmpty() && markText.startsWith(markDrawn)) << text.toStdString();
    int f = -1;
    for (int i = 0; i < m_noteLine->GetNodes()->GetSize(); ++i)
        if ((*m_noteLine->GetNodes())[i].kind == 0 && (*m_noteLine->GetNodes())[i].TextCode() == u'F')
            f = i;
    ASSERT_GT(f, 0);
    const QRegularExpressionMatch words =
        QRegularExpression(QStringLiteral("ExtTextOut (-?\\d+) (-?\\d+) \\S+ \"Footnote")).match(text);
    ASSERT_TRUE(words.hasMatch()) << text.toStdString();
    // The line walk turns the frame's left edge and the node's offset into pixels apart.
    EXPECT_NEAR(words.captured(1).toInt(), AreaNodeX(f, 96), 1);
    EXPECT_LE(words.captured(2).toInt(), AreaBaseY(96));
    // The separator rule above the area: gap plus half the pen over the rule's own length.
    const int ruleY = fw::MulDiv(m_area->m_rect.top - note.m_gap - note.m_separator.m_pen.m_width / 2, 96, 1440);
    const int x1 = fw::MulDiv(m_area->m_rect.left, 96, 1440);
    const int x2 = fw::MulDiv(m_area->m_rect.left + note.m_separatorLength, 96, 1440);
    EXPECT_TRUE(text.contains(QStringLiteral("MoveTo %1 %2\nLineTo %3 %2").arg(x1).arg(ruleY).arg(x2)))
        << text.toStdString();
    EXPECT_GT(ruleY, BaseY(Body()->GetLineList()->GetLast(), 96));
    EXPECT_LT(ruleY, AreaBaseY(96) - fw::MulDiv(m_noteLine->GetAscent(), 96, 1440));

    // In pixels at 300 dpi: the rule is ink over its length, the note text ink above its baseline.
    const QImage img = Render(300);
    const int y300 = fw::MulDiv(m_area->m_rect.top - note.m_gap - note.m_separator.m_pen.m_width / 2, 300, 1440);
    const int l300 = fw::MulDiv(m_area->m_rect.left, 300, 1440), r300 = fw::MulDiv(m_area->m_rect.left + note.m_separatorLength, 300, 1440);
    EXPECT_GT(CountDark(img, QRect(l300, y300 - 1, r300 - l300, 3)), (r300 - l300) * 8 / 10);
    EXPECT_GT(CountDark(img, QRect(AreaNodeX(f, 300), AreaBaseY(300) - fw::MulDiv(m_noteLine->GetAscent(), 300, 1440),
                                   AreaNodeX(f + 8, 300) - AreaNodeX(f, 300), fw::MulDiv(m_noteLine->GetAscent(), 300, 1440))),
              10);
}

TEST_F(RenderDocTest, MetafileOfThePageCarriesFrameRecordsInNestingOrder)
{
    m_ctx.dpiX = m_ctx.dpiY = 96;
    fw::EmfRecorder emf;
    Page()->Draw(&emf, &m_ctx, true, false);
    const std::vector<uint8_t> bytes = emf.Finish();
    // Frame records as "kind:value", text outputs as "T", in the order they were written.
    QStringList seq;
    fw::DC sink;
    ASSERT_TRUE(fw::PlayEmf(sink, bytes, QRect(0, 0, 100, 100), [&](uint32_t type, std::vector<uint8_t>& rec) {
        if (type == fw::EMR_EXTTEXTOUTW || type == fw::EMR_EXTTEXTOUTA)
            seq << QStringLiteral("T");
        if (type == fw::EMR_GDICOMMENT && rec.size() >= 12) {
            const uint32_t n = fw::GetU32(rec.data() + 8);
            const auto data = std::span<const uint8_t>(rec).subspan(12, std::min<size_t>(n, rec.size() - 12));
            if (const auto tag = ReadMetaTagRecord(data))
                seq << QStringLiteral("%1:%2").arg(tag->kind).arg(tag->Value().value_or(999));
        }
        return true;
    }));
    const QString all = seq.join(' ');
    // Body text (kind 21) and the note area (kind 37) each open and close once, one after the other.
    ASSERT_EQ(seq.count(QStringLiteral("21:1")), 1) << all.toStdString();
    ASSERT_EQ(seq.count(QStringLiteral("37:1")), 1) << all.toStdString();
    const qsizetype bodyOpen = seq.indexOf(QStringLiteral("21:1")), bodyClose = seq.indexOf(QStringLiteral("21:0"));
    const qsizetype noteOpen = seq.indexOf(QStringLiteral("37:1")), noteClose = seq.indexOf(QStringLiteral("37:0"));
    EXPECT_LT(bodyOpen, bodyClose);
    EXPECT_LT(bodyClose, noteOpen);
    EXPECT_LT(noteOpen, noteClose);
    // Records nest: every end closes the latest open one of its kind, text runs (kind 1) included.
    QStringList open;
    for (const QString& s : seq) {
        if (s == QLatin1String("T"))
            continue;
        const QStringList kv = s.split(':');
        if (kv[1] != QLatin1String("0")) {
            open << kv[0];
            continue;
        }
        if (kv[0] == QLatin1String("1") && (open.isEmpty() || open.last() != kv[0]))
            continue; // a text end with nothing open: the run was switched off before any text
        ASSERT_FALSE(open.isEmpty()) << all.toStdString();
        EXPECT_EQ(open.takeLast(), kv[0]) << all.toStdString();
    }
    EXPECT_TRUE(open.isEmpty()) << all.toStdString();
    // Every line's text goes out inside its frame's records.
    EXPECT_GE(seq.mid(bodyOpen, bodyClose - bodyOpen).count(QStringLiteral("T")), 6) << all.toStdString();
    EXPECT_GE(seq.mid(noteOpen, noteClose - noteOpen).count(QStringLiteral("T")), 2) << all.toStdString();
    EXPECT_EQ(seq.mid(0, bodyOpen).count(QStringLiteral("T")), 0) << all.toStdString();
}

TEST_F(RenderDocTest, NodesInsideARunStillAskForTheirDecorations)
{
    // Only the last letter of "Bold" is marked misspelt; the run draws all four with one call.
    TCLine* line = Body()->GetLineList()->GetFirst();
    const int b = FindNode(line, u'B');
    ASSERT_GE(b, 0);
    TCCharNode& d = line->GetNodes()->GetData()[b + 3];
    ASSERT_EQ(d.TextCode(), u'd');
    d.value |= 1u << 31;
    DrawState().spellMarksShown = true;
    m_ctx.dpiX = m_ctx.dpiY = 96;
    fw::gditest::RecordingDC dc;
    uint8_t flags = 0;
    DrawTextLine(&dc, &m_ctx, Body(), line, 0, 100, 600, 1, &flags);
    EXPECT_TRUE(dc.Text().contains(QStringLiteral("\"Bold\" dx="))) << dc.Text().toStdString();
    EXPECT_TRUE(flags & kLineHasSpellMarks);
    // Printing asks for no marks.
    m_d->doc.m_printing = 1;
    flags = 0;
    DrawTextLine(&dc, &m_ctx, Body(), line, 0, 100, 600, 1, &flags);
    EXPECT_FALSE(flags & kLineHasSpellMarks);
}

} // namespace

TEST_F(RenderDocTest, RubyOverHanjaIsDrawnAboveItsBase)
{
    auto ruby = [&](uint8_t mark, int size) {
        TCTextAtt att = m_d->doc.GetTextAttArray()->GetAtOrDefault(m_korean);
        att.SetHangulSize(uint16_t(size));
        att.SetLatinSize(uint16_t(size));
        att.SetMarkFlags(mark);
        att.data()[10] = 1; // one point between base and reading
        att.data()[11] = 2; // centred above
        return m_d->doc.GetTextAttArray()->FindOrAdd(att);
    };
    TCLine* line = Paragraph({{QStringLiteral("앞 "), m_korean},
                              {QString::fromUtf8("漢"), ruby(kRubyBase | kRubyStart, 480)},
                              {QString::fromUtf8("か"), ruby(kRubyText, 200)},
                              {QString::fromUtf8("ん"), ruby(kRubyText | kRubyEnd, 200)},
                              {QStringLiteral(" 뒤"), m_korean}});
    ReflowFrame(&m_d->doc, Body());
    const int han = FindNode(line, u'漢');
    ASSERT_EQ(han, 2);
    // The run is laid out as one unit: the reading takes no room after the base.
    EXPECT_EQ(line->XPositions()[3], line->XPositions()[5]);
    EXPECT_GE(line->GetAscent(), 480 + 20 + 200);

    m_ctx.dpiX = m_ctx.dpiY = 96;
    fw::gditest::RecordingDC dc;
    Page()->Draw(&dc, &m_ctx, true, false);
    const QString text = dc.Text();
    auto at = [&](const QString& code) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("ExtTextOut (-?\\d+) (-?\\d+) \\S+ \"%1\"").arg(code)).match(text);
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    };
    const QPoint base = at(QString::fromUtf8("漢")), ka = at(QString::fromUtf8("か")), n = at(QString::fromUtf8("ん"));
    ASSERT_NE(base, QPoint(-1, -1)) << text.toStdString();
    ASSERT_NE(ka, QPoint(-1, -1)) << text.toStdString();
    ASSERT_NE(n, QPoint(-1, -1)) << text.toStdString();
    // The base stands in the run's room, the reading above it and side by side within the run.
    const int runLeft = NodeX(line, han, 96), runRight = NodeX(line, han + 3, 96);
    EXPECT_GE(base.x(), runLeft);
    EXPECT_LT(base.x(), runRight);
    EXPECT_LT(ka.y(), base.y());
    EXPECT_EQ(ka.y(), n.y());
    EXPECT_LT(ka.x(), n.x());
    EXPECT_GE(ka.x(), runLeft - 1);
    EXPECT_LE(n.x(), runRight);
}
