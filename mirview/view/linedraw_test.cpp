#include "view/linedraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QRegularExpression>

#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "view/linedecor.h"
#include "view/pagedraw.h"
#include "view/ruby.h"

namespace {

using fw::gditest::RecordingDC;

// One text box on the first body page and helpers that put lines with hand-made positions into
// it. At 96 dpi and zoom 100 one pixel is 15 twips.
class LineDrawTest : public ::testing::Test {
protected:
    LineDrawTest()
    {
        fw::gditest::EnsureGuiApp();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("DejaVu Sans"));
        entry.SetLogFont(lf);
        m_face = uint16_t(m_doc.GetFontArray()->FindOrAddFont(entry));
        m_ctx.doc = &m_doc;
        m_ctx.options.SetOutputDefaults();
        m_para = m_doc.GetParaAttArray()->FindOrAdd(TCParaAtt());
        TCPage* page = m_doc.GetBodyPages()->GetAt(0);
        m_frame = new TCFrame;
        m_frame->m_type = uint8_t(TCFrame::kTextBox);
        m_frame->m_id = m_doc.NewFrameId();
        m_frame->SetFrameRect({0, 0, 9000, 9000});
        page->GetBodyFrames().AddFrame(m_frame, TCFrame::kNoZOrder);
        m_frame->SetPage(page, 0);
        m_frame->EnsureLineList();
        InitGlyphRun(&GlyphRunCache());
    }

    // Size 300 twips (20 pixels); spacing is the character spacing in percent; language 177 or
    // 178 makes every character right-to-left.
    uint16_t Att(int16_t spacing = 0, uint8_t language = 0, uint8_t byte17 = 0)
    {
        TCTextAtt att;
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        att.SetHangulSize(300);
        att.SetLatinSize(300);
        fw::PutU16(att.data() + 18, uint16_t(spacing));
        att.data()[39] = language;
        att.SetUnderlineDetail(byte17);
        return m_doc.GetTextAttArray()->FindOrAdd(att);
    }

    // A line of the text with one attribute per unit (or one for all) and the given positions
    // (one more than units; empty means 200 twips apart from 0).
    TCLine* AddLine(const std::u16string& text, std::vector<uint16_t> atts, std::vector<int32_t> xs = {},
                    uint16_t para = 0)
    {
        auto* line = new TCLine(m_frame->GetLineList());
        TCCharNodeArray* nodes = line->EnsureNodes();
        for (size_t i = 0; i < text.size(); ++i)
            nodes->Add(MakeCharNode(text[i], atts.size() == 1 ? atts[0] : atts[i], 0));
        if (xs.empty())
            for (size_t i = 0; i <= text.size(); ++i)
                xs.push_back(int32_t(i) * 200);
        line->XPositions() = xs;
        line->SetY(400);
        line->SetAscent(300);
        line->SetDescent(60);
        line->SetParaAttIndex(para ? para : m_para);
        line->SetFlagByte(2, 0x04);
        m_frame->GetLineList()->AddTail(line);
        return line;
    }

    void Draw(fw::DC& dc, TCLine* line, bool vertical = false)
    {
        uint8_t flags = 0;
        if (vertical)
            DrawTextLineVertical(&dc, &m_ctx, m_frame, line, 100, 10, 600, 0, &flags);
        else
            DrawTextLine(&dc, &m_ctx, m_frame, line, 10, 100, 600, 0, &flags);
    }

    static QStringList TextCalls(const RecordingDC& dc) { return dc.Lines().filter(QStringLiteral("ExtTextOut ")); }
    static int Arg(const QString& call, int i) { return call.section(QLatin1Char(' '), i, i).toInt(); }
    static QString Quoted(const QString& call) { return call.section(QLatin1Char('"'), 1, 1); }

    ScopedDrawState m_state;
    CZelDoc m_doc;
    TCDrawContext m_ctx;
    TCFrame* m_frame = nullptr;
    uint16_t m_face = 0;
    uint16_t m_para = 0;
};

// The composer lays a right-to-left run out from its right end, each position a node's left
// edge, and turns numbers inside it back to left to right.
TEST_F(LineDrawTest, RightToLeftLettersKeepTheirDigitsLeftToRight)
{
    // א ב ג space 1 2, each 200 twips: letters from 1200 leftwards, then "12" at 0..400.
    TCLine* line = AddLine(u"\u05D0\u05D1\u05D2 12\n", {Att(0, 177)}, {1000, 800, 600, 400, 0, 200, 1200, 1400});
    RecordingDC dc;
    Draw(dc, line);
    const QStringList calls = TextCalls(dc);
    ASSERT_GE(calls.size(), 2) << dc.Text().toStdString();
    // The letters go out right-aligned from the run's right end (1200 twips = 80 px, + 10) with
    // their widths in reading order, rounded from that end.
    EXPECT_EQ(Arg(calls[0], 1), 10 + 80);
    EXPECT_EQ(Quoted(calls[0]), QString::fromUtf16(u"\u05D0\u05D1\u05D2 "));
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral("dx=13,13,14,13"))) << calls[0].toStdString();
    // The number reads left to right from the left edge of its first digit.
    EXPECT_EQ(Arg(calls[1], 1), 10);
    EXPECT_EQ(Quoted(calls[1]), QStringLiteral("12"));
    EXPECT_TRUE(calls[1].endsWith(QStringLiteral("dx=13,13"))) << calls[1].toStdString();
    EXPECT_EQ(dc.GetTextAlign(), 0u);  // the right-to-left alignment is put back
}

TEST_F(LineDrawTest, CombiningMarkIsDrawnWithItsBase)
{
    const uint16_t a = Att();
    // "a", "b" + diaeresis, "c": the mark takes no room of its own.
    TCLine* line = AddLine(u"ab\u0308c", {a}, {0, 200, 400, 400, 600});
    RecordingDC dc;
    Draw(dc, line);
    const QStringList calls = TextCalls(dc);
    QStringList texts;
    for (const QString& c : calls)
        texts << Quoted(c);
    // The run stops before the base so the base and mark are one output, at the base's x.
    EXPECT_EQ(texts, QStringList({"a", QString::fromUtf16(u"b\u0308"), "c"})) << dc.Text().toStdString();
    EXPECT_EQ(Arg(calls[1], 1), 10 + 13);
    EXPECT_FALSE(calls[1].contains(QStringLiteral("dx="))) << "the device shapes the mark over its base";

    // A mark in another attribute (another font) is not drawn in the base's font.
    const uint16_t other = Att(0, 0, 0x01);
    TCLine* split = AddLine(u"b\u0308", {a, other}, {0, 200, 200});
    RecordingDC dc2;
    Draw(dc2, split);
    EXPECT_FALSE(dc2.Text().contains(QString::fromUtf16(u"\"b\u0308\""))) << dc2.Text().toStdString();
}

// Letter spacing keeps right-to-left letters apart, so each takes its joining form alone.
TEST_F(LineDrawTest, SpacedArabicLettersTakeTheirJoiningForms)
{
    const uint16_t spaced = Att(10, 178);
    // Letters in reading order, laid out from the right, and the forms drawn in that order.
    struct Case {
        const char16_t* text;
        const char16_t* next;  // first letter of the following line, or empty
        std::u16string forms;
    } cases[] = {
        {u"\u0628\u0628\u0628", u"", u"\uFE91\uFE92\uFE90"},
        // Alef joins the letter before it but not the one after.
        {u"\u0628\u0627\u0628", u"", u"\uFE91\uFE8E\uFE8F"},
        // A word broken at the line's end joins the next line's first letter.
        {u"\u0628\u0628", u"\u0628", u"\uFE91\uFE92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        m_frame->GetLineList()->DeleteAll();
        const std::u16string text = c.text;
        std::vector<int32_t> xs;
        for (size_t i = 0; i < text.size(); ++i)
            xs.push_back(int32_t(text.size() - 1 - i) * 200);
        xs.push_back(int32_t(text.size()) * 200);
        TCLine* line = AddLine(text, {spaced}, xs);
        if (*c.next)
            AddLine(c.next, {spaced});
        RecordingDC dc;
        Draw(dc, line);
        std::u16string drawn;
        for (const QString& call : TextCalls(dc))
            drawn += Quoted(call).toStdU16String();
        EXPECT_EQ(QString::fromStdU16String(drawn), QString::fromStdU16String(c.forms));
    }
}

TEST_F(LineDrawTest, TabLeaderIsNeverCut)
{
    TCParaAtt para;
    para.AddTabStop(2000, '.', 0);
    const uint16_t withLeader = m_doc.GetParaAttArray()->FindOrAdd(para);
    const uint16_t a = Att();
    const int dot = MeasureCharsWithAttr(&m_doc, m_doc.GetTextAttArray()->GetAtOrDefault(a), '.', nullptr, nullptr, 0);
    ASSERT_GT(dot, 0);
    // The tab reaches from 0 to a little less than five and a half dots.
    const int32_t tabEnd = dot * 11 / 2;
    TCLine* line = AddLine(u"\tX", {a}, {0, tabEnd, tabEnd + 200}, withLeader);
    RecordingDC dc;
    Draw(dc, line);
    QList<int> dots;
    for (const QString& c : TextCalls(dc))
        if (Quoted(c) == QStringLiteral("."))
            dots << Arg(c, 1);
    ASSERT_EQ(dots.size(), 5) << dc.Text().toStdString();
    EXPECT_EQ(dots.front(), 10);
    // The last copy ends before the next character begins.
    EXPECT_LE(dots.back() + m_ctx.ToDeviceX(dot, false), 10 + m_ctx.ToDeviceX(tabEnd, false));

    // Down a column each copy needs a whole character box (the size, 300 twips) before the next
    // node, while copies still step by the fill's width.
    RecordingDC column;
    Draw(column, line, true);
    QList<int> down;
    for (const QString& c : TextCalls(column))
        if (Quoted(c) == QStringLiteral("."))
            down << Arg(c, 2);
    int expected = 0;
    for (int pos = 0; pos + 300 <= tabEnd; pos += dot)
        ++expected;
    ASSERT_LT(expected, 5);
    EXPECT_EQ(down.size(), expected) << column.Text().toStdString();
}

TEST_F(LineDrawTest, VerticalPunctuationDigitPairsAndRuby)
{
    const uint16_t plain = Att();
    const uint16_t paired = Att(0, 0, 0x40);
    // "가," then "1.", then the digits 1 and 2 laid out on one position.
    TCLine* line = AddLine(u"\uAC00,1.12", {plain, plain, paired, paired, paired, paired},
                           {0, 300, 600, 900, 1200, 1200, 1500});
    RecordingDC dc;
    Draw(dc, line, true);
    const QStringList calls = TextCalls(dc);
    QStringList texts;
    for (const QString& c : calls)
        texts << Quoted(c);
    EXPECT_EQ(texts, QStringList({QString::fromUtf16(u"\uAC00"), QString::fromUtf16(u"\u3001"), "1",
                                  QString::fromUtf16(u"\u00B7"), "1", "2"}))
        << dc.Text().toStdString();
    ASSERT_EQ(calls.size(), 6);
    // The pair shares one position along the column and stands side by side across it.
    EXPECT_EQ(Arg(calls[4], 2), Arg(calls[5], 2));
    const int gap = Arg(calls[5], 1) - Arg(calls[4], 1);
    EXPECT_GT(gap, 4);
    // Unpaired, the same digit is centred where the pair's middle is.
    const int alone = Arg(calls[2], 1);
    EXPECT_NEAR((Arg(calls[4], 1) + Arg(calls[5], 1)) / 2, alone, 2);

    // A ruby run: its reading is drawn beside the base, not on the column's axis.
    TCTextAtt base = m_doc.GetTextAttArray()->GetAtOrDefault(plain);
    base.SetMarkFlags(kRubyBase | kRubyStart);
    TCTextAtt reading = base;
    reading.SetMarkFlags(kRubyText | kRubyEnd);
    reading.SetHangulSize(150);
    reading.SetLatinSize(150);
    const uint16_t b = m_doc.GetTextAttArray()->FindOrAdd(base);
    const uint16_t r = m_doc.GetTextAttArray()->FindOrAdd(reading);
    TCLine* ruby = AddLine(u"\u6F22\u304B", {b, r}, {0, 300, 300});
    RecordingDC dc2;
    Draw(dc2, ruby, true);
    const QStringList rubyCalls = TextCalls(dc2);
    ASSERT_EQ(rubyCalls.size(), 2) << dc2.Text().toStdString();
    EXPECT_EQ(Quoted(rubyCalls[0]), QString::fromUtf16(u"\u6F22"));
    EXPECT_EQ(Quoted(rubyCalls[1]), QString::fromUtf16(u"\u304B"));
    EXPECT_NE(Arg(rubyCalls[0], 1), Arg(rubyCalls[1], 1));

    // A page break rules the column over its node, half the ascent right of the axis.
    TCLine* rule = AddLine(u"\f", {plain}, {300, 900});
    RecordingDC dc4;
    Draw(dc4, rule, true);
    const QStringList lines = dc4.Lines().filter(QRegularExpression(QStringLiteral("^(MoveTo|LineTo)")));
    EXPECT_EQ(lines.mid(0, 3), QStringList({"MoveTo 110 30", "LineTo 111 30", "LineTo 111 70"}))
        << dc4.Text().toStdString();

    // In grid layout the ruby run is drawn as ordinary column text.
    m_doc.m_flags |= 0x400000;
    RecordingDC dc3;
    Draw(dc3, ruby, true);
    const QStringList gridCalls = TextCalls(dc3);
    ASSERT_EQ(gridCalls.size(), 2);
    EXPECT_GT(Arg(gridCalls[1], 2), Arg(gridCalls[0], 2));
}

TEST_F(LineDrawTest, FormFieldsShowTheirControls)
{
    const uint16_t a = Att();
    auto lineWith = [&](std::unique_ptr<TCField> field, const QString& name) {
        field->SetName(name);
        const uint16_t id = m_doc.GetFieldArray()->AddField(field);
        EXPECT_NE(id, 0);
        // Start mark, "A" over 900 twips (60 px), end mark.
        TCLine* line = AddLine(u"xAx", {a}, {0, 0, 900, 900});
        TCCharNodeArray& nodes = *line->GetNodes();
        nodes[0] = MakeCharNode(id, a, 4, 1);
        nodes[2] = MakeCharNode(id, a, 4, 2);
        return line;
    };
    TCLine* list = lineWith(std::make_unique<TCField_List>(&m_doc), QStringLiteral("choice"));
    TCLine* button = lineWith(std::make_unique<TCField_Button>(&m_doc), QStringLiteral("press"));

    // Horizontal: a list box standing on the baseline (100) as tall as the size (20 px), with its
    // drop-down button and arrow at the right end; a button over the whole extent.
    RecordingDC dc;
    Draw(dc, list);
    EXPECT_TRUE(dc.Lines().contains(QStringLiteral("Rectangle 10 80 70 101"))) << dc.Text().toStdString();
    EXPECT_EQ(dc.Lines().filter(QStringLiteral("FillRect 49 80 70 101")).size(), 1) << dc.Text().toStdString();
    EXPECT_EQ(dc.Lines().filter(QStringLiteral("Polygon")).size(), 1);
    RecordingDC pressed;
    Draw(pressed, button);
    EXPECT_EQ(pressed.Lines().filter(QStringLiteral("FillRect 10 80 70 101")).size(), 1) << pressed.Text().toStdString();
    EXPECT_TRUE(pressed.Lines().filter(QStringLiteral("Rectangle")).isEmpty());

    // Vertical: no controls, a rounded outline at the end mark across the column over the ascent
    // (300 twips = 20 px) and along it from the start mark, corners a third of the ascent.
    RecordingDC column;
    Draw(column, list, true);
    const QStringList outline = column.Lines().filter(QStringLiteral("RoundRect"));
    ASSERT_EQ(outline.size(), 1) << column.Text().toStdString();
    EXPECT_EQ(outline[0], QStringLiteral("RoundRect 100 10 120 70 6 6"));
    EXPECT_TRUE(column.Lines().filter(QStringLiteral("Rectangle")).isEmpty());
}

TEST_F(LineDrawTest, MasterPageNumberGrowsTowardsItsAlignment)
{
    const uint16_t a = Att();
    const TCTextAtt& att = m_doc.GetTextAttArray()->GetAtOrDefault(a);
    const TCCharNode number = MakeCharNode(0, a, 0, 0x10);
    // The first page shows 1 while the line is laid out and 12 when it is drawn.
    TCPageNumberFormat* format = m_doc.GetPagination()->GetFormat(0);
    RunDrawFlags().currentPageNumber = 1;
    format->SetStartNumber(1);
    const int one = MeasureAutoText(&m_doc, nullptr, &att, &number);
    format->SetStartNumber(12);
    const int twelve = MeasureAutoText(&m_doc, nullptr, &att, &number);
    ASSERT_GT(twelve, one);
    for (int align : {1, 2}) {
        SCOPED_TRACE(align);
        TCParaAtt para;
        para.SetAlignment(align);
        // "1" was laid out ending at 3000 twips.
        TCLine* line = AddLine(u"#\n", {a}, {3000 - one, 3000, 3000}, m_doc.GetParaAttArray()->FindOrAdd(para));
        (*line->GetNodes())[0] = number;
        auto drawnAt = [&](int masterPass) {
            DrawState().masterPass = masterPass;
            RecordingDC dc;
            Draw(dc, line);
            // The number's units go out one by one; the first stands at its left edge.
            const QStringList calls = TextCalls(dc);
            return calls.isEmpty() || Quoted(calls[0]) != QStringLiteral("1") ? -1 : Arg(calls[0], 1);
        };
        const int grown = align == 1 ? twelve - one : (twelve - one) / 2;
        EXPECT_NEAR(drawnAt(1), 10 + m_ctx.ToDeviceX(3000 - one - grown, false), 1);
        // Body text keeps the laid-out start.
        EXPECT_EQ(drawnAt(0), 10 + m_ctx.ToDeviceX(3000 - one, false));
    }
}

// The backgrounds follow the text: on the master page a number drawn wider than laid out moves
// the shading after it right (left-aligned), or its own shading grows to the left (right-aligned).
TEST_F(LineDrawTest, MasterPageNumberMovesTheShadingAfterIt)
{
    TCTextAtt green = m_doc.GetTextAttArray()->GetAtOrDefault(Att());
    green.SetBackShown(1);
    green.SetBackColor(0x00FF00);
    TCTextAtt red = green;
    red.SetBackColor(0x0000FF);
    const uint16_t g = m_doc.GetTextAttArray()->FindOrAdd(green), r = m_doc.GetTextAttArray()->FindOrAdd(red);
    const TCCharNode number = MakeCharNode(0, g, 0, 0x10);
    TCPageNumberFormat* format = m_doc.GetPagination()->GetFormat(0);
    RunDrawFlags().currentPageNumber = 1;
    format->SetStartNumber(1);
    const int one = MeasureAutoText(&m_doc, nullptr, &green, &number);
    format->SetStartNumber(12345);
    const int wide = MeasureAutoText(&m_doc, nullptr, &green, &number);
    ASSERT_GT(wide, one);
    const int excess = wide - one;
    for (int align : {0, 1}) {
        SCOPED_TRACE(align);
        TCParaAtt para;
        para.SetAlignment(align);
        // The number laid out over [600, 600 + one), then "xy" over 400 twips, then the end.
        TCLine* line = AddLine(u"#xy\n", {g, r, r, r}, {600, 600 + one, 800 + one, 1000 + one, 1000 + one},
                               m_doc.GetParaAttArray()->FindOrAdd(para));
        (*line->GetNodes())[0] = number;
        auto fills = [&](int masterPass) {
            DrawState().masterPass = masterPass;
            RecordingDC dc;
            DrawLineBackground(&dc, &m_ctx, m_frame, line, 10, 100, 0);
            DrawState().masterPass = 0;
            return dc.Lines().filter(QStringLiteral("FillRect"));
        };
        const auto x = [&](int twips) { return 10 + m_ctx.ToDeviceX(twips, false); };
        const auto fill = [](int left, int right, const char* colour) {
            return QStringLiteral("FillRect %1 80 %2 101 %3").arg(left).arg(right + 1).arg(QLatin1String(colour));
        };
        // Body text: as laid out.
        EXPECT_EQ(fills(0), (QStringList{fill(x(600), x(600 + one), "0x00ff00"), fill(x(600 + one), x(1000 + one), "0x0000ff")}));
        // Master page: left-aligned, the text after the number moves by the excess; right-aligned,
        // the number grows to the left and the text stays.
        const int left = align == 1 ? excess : 0;
        EXPECT_EQ(fills(1), (QStringList{fill(x(600 - left), x(600 + wide - left), "0x00ff00"),
                                         fill(x(600 + wide - left), x(1000 + wide - left), "0x0000ff")}));
    }
}

TEST_F(LineDrawTest, PageNumberingNodesRestartOrHideNumbersFromTheirPage)
{
    TCPagination* pagination = m_doc.GetPagination();
    ASSERT_TRUE(pagination);
    pagination->GetFormat(0)->SetFlags(1);
    pagination->GetFormat(0)->SetNumberStyle(2);
    const uint16_t a = Att();
    TCLine* line = AddLine(u"#\n", {a});
    (*line->GetNodes())[0] = MakeCharNode(5, a, 10, 0x40);

    // The tagged walk of a metafile leaves them to the plain one.
    fw::EmfRecorder emf(QRect(0, 0, 2000, 2000));
    m_ctx.dcKind = 12;
    Draw(emf, line);
    m_ctx.dcKind = 0;
    EXPECT_NE(pagination->FindFormat(1)->GetStartNumber(), 5);

    RecordingDC dc;
    Draw(dc, line);
    const TCPageNumberFormat* f = pagination->FindFormat(1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetStart(), 1);
    EXPECT_EQ(f->GetStartNumber(), 5);
    EXPECT_EQ(f->GetNumberStyle(), 2);
    EXPECT_EQ(f->GetFlags(), 1);
    Draw(dc, line);  // drawn again, nothing changes
    EXPECT_EQ(pagination->GetCount(), 1);

    (*line->GetNodes())[0] = MakeCharNode(0x20, a, 10, 0x80);
    Draw(dc, line);
    EXPECT_EQ(pagination->FindFormat(1)->GetFlags(), 0);
}

TEST_F(LineDrawTest, ATaggingWrapperTakesThePlainWalkWhereTaggingIsNotWanted)
{
    TCPagination* pagination = m_doc.GetPagination();
    ASSERT_TRUE(pagination);
    const uint16_t a = Att();
    TCLine* line = AddLine(u"#\n", {a});
    (*line->GetNodes())[0] = MakeCharNode(7, a, 10, 0x40);
    m_ctx.dcKind = 12;
    struct Case {
        const char* name;
        bool suppressed;
        bool printing;
    } cases[] = {{"the document suppresses tags", true, false}, {"the target prints", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pagination->GetFormat(0)->SetStartNumber(1);
        m_doc.m_tagSuppression = c.suppressed ? 1 : 0;
        fw::EmfRecorder emf(QRect(0, 0, 2000, 2000));
        RecordingDC printer;
        printer.SetTechnology(fw::DT_RASPRINTER);
        TCMetaTagDC tag;
        tag.AttachFrom(c.printing ? static_cast<fw::DC&>(printer) : emf);
        tag.SetOwner(&m_doc);
        Draw(tag, line);
        // Page-numbering nodes are handled by the plain walk only.
        EXPECT_EQ(pagination->FindFormat(1)->GetStartNumber(), 7);
    }
    m_doc.m_tagSuppression = 0;
    m_ctx.dcKind = 0;
}

// Tag records as they come out of a recorded metafile, with the text outputs between them.
QStringList TagSequence(fw::EmfRecorder& emf)
{
    QStringList seq;
    fw::DC sink;
    fw::PlayEmf(sink, emf.Finish(), QRect(0, 0, 10, 10), [&](uint32_t type, std::vector<uint8_t>& rec) {
        if (type == fw::EMR_GDICOMMENT) {
            if (auto t = ReadMetaTagRecord(std::span<const uint8_t>(rec).subspan(12)))
                seq << QStringLiteral("tag %1:%2").arg(t->kind).arg(t->Value().value_or(9));
        } else if (type == fw::EMR_EXTTEXTOUTW || type == fw::EMR_EXTTEXTOUTA) {
            if (seq.isEmpty() || seq.back() != QStringLiteral("text"))
                seq << QStringLiteral("text");
        }
        return true;
    });
    return seq;
}

TEST_F(LineDrawTest, MetafileTargetsGetTaggedTextRecords)
{
    auto field = std::make_unique<TCField>(&m_doc);
    field->SetName(QStringLiteral("Name"));
    const uint16_t id = m_doc.GetFieldArray()->AddField(field);
    DrawState().recordNameDisplay = true;
    const uint16_t a = Att();
    TCLine* line = AddLine(u"xAB\n", {a});
    (*line->GetNodes())[0] = MakeCharNode(id, a, 4, 1);

    // The record name is a tagged text, closed by the next text output.
    fw::EmfRecorder emf(QRect(0, 0, 2000, 2000));
    m_ctx.dcKind = 12;
    Draw(emf, line);
    EXPECT_EQ(TagSequence(emf), QStringList({"tag 1:1", "text", "tag 1:0", "text"}));

    // The document may suppress tagging.
    fw::EmfRecorder quiet(QRect(0, 0, 2000, 2000));
    m_doc.m_tagSuppression = 1;
    Draw(quiet, line);
    EXPECT_EQ(TagSequence(quiet), QStringList({"text"}));
    m_doc.m_tagSuppression = 0;

    // A screen target gets no records, also when the context asks for tagging.
    m_ctx.dcKind = 0;
    m_ctx.tagging = 1;
    RecordingDC screen;
    Draw(screen, line);
    EXPECT_TRUE(screen.Lines().filter(QStringLiteral("GdiComment")).isEmpty());
    EXPECT_TRUE(screen.Lines().filter(QStringLiteral("Escape")).isEmpty());
    EXPECT_EQ(TextCalls(screen).size(), 2);
}

} // namespace
