// Frame drawing: metafile tags around frames, record information, the placeholder of an embedded
// object without its item, and the endnote separator drawn by the frame's text.
#include "view/framedraw.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/framerecinfo.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/cntritem.h"
#include "view/pagedraw.h"

using fw::gditest::RecordingDC;

namespace {

// A metafile stand-in that logs the tag records it receives, in order with the text drawn.
class TagLogDC : public RecordingDC {
public:
    bool IsMetafile() const override { return true; }
    bool GdiComment(std::span<const uint8_t> data) override
    {
        if (const auto tag = ReadMetaTagRecord(data))
            tags << QStringLiteral("%1:%2").arg(tag->kind).arg(tag->Value().value_or(999));
        return RecordingDC::GdiComment(data);
    }
    bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                    std::span<const int> dx = {}) override
    {
        tags << QStringLiteral("text");
        return RecordingDC::ExtTextOut(x, y, options, rect, text, dx);
    }
    QStringList tags;
};

const char* TestStrings(unsigned id)
{
    return id == 491 ? "no item here" : nullptr;
}

// A classic metafile without a placeable header: window (0, 0)-(100, 100), a black rectangle over
// its left half.
std::vector<uint8_t> LeftHalfMetafile()
{
    std::vector<uint8_t> body;
    auto rec = [&](uint16_t function, std::initializer_list<int> words) {
        const size_t at = body.size();
        body.resize(at + 6 + 2 * words.size());
        fw::PutU32(body.data() + at, uint32_t(3 + words.size()));
        fw::PutU16(body.data() + at + 4, function);
        size_t i = at + 6;
        for (int w : words) {
            fw::PutU16(body.data() + i, uint16_t(w));
            i += 2;
        }
    };
    rec(0x020B, {0, 0});           // SETWINDOWORG y, x
    rec(0x020C, {100, 100});       // SETWINDOWEXT y, x
    rec(0x02FC, {0, 0, 0, 0});     // CREATEBRUSHINDIRECT solid black
    rec(0x012D, {0});              // SELECTOBJECT
    rec(0x041B, {100, 50, 0, 0});  // RECTANGLE bottom, right, top, left
    rec(0x0000, {});
    std::vector<uint8_t> out(18);
    fw::PutU16(out.data(), 1);
    fw::PutU16(out.data() + 2, 9);
    fw::PutU16(out.data() + 4, 0x0300);
    fw::PutU32(out.data() + 6, uint32_t((18 + body.size()) / 2));
    fw::PutU16(out.data() + 10, 1);
    fw::PutU32(out.data() + 12, 7);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An item of the kind with the picture, and a storage whose "\1CompObj" names the object.
std::unique_ptr<CZelCntrItem> MakeItem(int32_t kind, std::vector<uint8_t> picture, bool withStorage)
{
    auto item = std::make_unique<CZelCntrItem>();
    item->m_itemNumber = 1;
    item->m_kind = kind;
    item->m_cacheBits = std::move(picture);
    if (withStorage) {
        auto memory = fw::CompoundFile::CreateInMemory();
        auto root = memory->Root();
        std::vector<uint8_t> compObj(28);
        const char name[] = "Test Sheet";
        compObj.resize(32);
        fw::PutU32(compObj.data() + 28, sizeof name);
        compObj.insert(compObj.end(), name, name + sizeof name);
        compObj.resize(compObj.size() + 8);
        root->CreateStorage(QStringLiteral("Embedding 1"))
            ->CreateStream(QStringLiteral("\001CompObj"))
            ->Write(compObj.data(), compObj.size());
        EXPECT_TRUE(item->ReadItem(*root));
    }
    return item;
}

// One small page whose text is composed by the real composer.
class FrameDrawTest : public ::testing::Test {
protected:
    FrameDrawTest()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_d = std::make_unique<flowtest::FlowDoc>(1);
        InstallFlowServices();
        m_ctx.doc = &m_d->doc;
        m_ctx.options.SetOutputDefaults();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("굴림"));
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        const uint16_t face = uint16_t(m_d->doc.GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att;
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        m_att = m_d->doc.GetTextAttArray()->FindOrAdd(att);
    }

    TCLine* AddText(TCFrame* frame, const QString& text)
    {
        TCLine* line = flowtest::FlowDoc::AddLine(frame, QString());
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QChar(10), m_att, 0);
        return line;
    }

    // A frame of the type on page 1, owned by the caller's list (or by the test when none).
    TCFrame* NewFrame(int type, TRect rect, TCFrameList* into = nullptr)
    {
        auto* f = new TCFrame;
        f->m_type = uint8_t(type);
        f->m_id = m_d->doc.NewFrameId();
        f->m_rect = rect;
        (into ? *into : m_loose).AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_d->Page(1), 0);
        return f;
    }

    ScopedDrawState m_state;
    std::unique_ptr<flowtest::FlowDoc> m_d;
    TCFrameList m_loose;
    TCDrawContext m_ctx;
    uint16_t m_att = 0;
};

TEST_F(FrameDrawTest, MetafileTagsBracketEachFrameAndNestInsideItsGroup)
{
    TCFrame* group = NewFrame(TCFrame::kGroup, {100, 100, 3000, 3000});
    group->SetContent(std::make_unique<TCFrameList>());
    TCFrameList* members = group->GetGroupList();
    TCFrame* box = NewFrame(TCFrame::kTextBox, {200, 200, 2800, 1200}, members);
    AddText(box, QStringLiteral("글상자 text"));
    ReflowFrame(&m_d->doc, box);
    ASSERT_GT(box->GetFirstLine()->GetY(), 0);
    NewFrame(TCFrame::kHtmlShape, {200, 1300, 800, 1800}, members);
    NewFrame(TCFrame::kOtherText, {900, 1300, 1500, 1800}, members);
    NewFrame(13, {1600, 1300, 2200, 1800}, members);

    TagLogDC meta;
    group->Draw(&meta, &m_ctx);
    EXPECT_EQ(m_ctx.dcObjectType, 12);
    // Groups and frames of types 11 and 13 get no record; the text box's text lies inside its pair.
    const QStringList frames = meta.tags.filter(QRegularExpression(QStringLiteral("^(2\\d|3\\d):")));
    EXPECT_EQ(frames, QStringList({"22:1", "22:0", "31:1", "31:0"})) << meta.tags.join(' ').toStdString();
    const qsizetype begin = meta.tags.indexOf(QStringLiteral("22:1"));
    const qsizetype end = meta.tags.indexOf(QStringLiteral("22:0"));
    const qsizetype text = meta.tags.indexOf(QStringLiteral("text"));
    EXPECT_GT(text, begin);
    EXPECT_LT(text, end);
    EXPECT_LT(meta.tags.lastIndexOf(QStringLiteral("text")), end);

    // The same frames on a screen context write nothing.
    RecordingDC screen;
    group->Draw(&screen, &m_ctx);
    EXPECT_EQ(m_ctx.dcObjectType, 0);
    EXPECT_FALSE(screen.Text().contains(QStringLiteral("GdiComment")));
    EXPECT_TRUE(screen.Text().contains(QStringLiteral("ExtTextOut")));
}

TEST_F(FrameDrawTest, EmbeddedObjectWithoutItemShowsThePlaceholderText)
{
    fw::SetResourceLookup(&TestStrings);
    TCFrame* ole = NewFrame(TCFrame::kOleItem, {1440, 1440, 4320, 2880});
    ASSERT_EQ(ole->PeekContent(), nullptr);
    const TRect d = m_ctx.ToDevice(ole->m_rect);

    RecordingDC dc;
    ole->Draw(&dc, &m_ctx);
    EXPECT_TRUE(dc.Text().contains(QStringLiteral("\"no item here\""))) << dc.Text().toStdString();
    const QImage img = fw::gditest::Render(400, 300, [&](fw::DC& out) { ole->Draw(&out, &m_ctx); });
    EXPECT_EQ(fw::gditest::PixelAt(img, d.left, (d.top + d.bottom) / 2), 0xC0C0C0u);
    EXPECT_EQ(fw::gditest::PixelAt(img, d.right - 1, (d.top + d.bottom) / 2), 0xC0C0C0u);

    // Quick drawing shows the outline and symbol only.
    DrawState().quickDrawing = true;
    RecordingDC quick;
    ole->Draw(&quick, &m_ctx);
    EXPECT_FALSE(quick.Text().contains(QStringLiteral("no item here")));
    EXPECT_TRUE(quick.Text().contains(QStringLiteral("Polygon"))) << quick.Text().toStdString();
    fw::SetResourceLookup(nullptr);
}

// An item of kind 1 or 3 plays its cached picture into the frame; other kinds, pictures switched
// off on screen, or an item whose storage is missing show the placeholder: with the object's name
// where the storage records one, else string 491.
TEST_F(FrameDrawTest, EmbeddedObjectDrawsItsCachedPictureElseThePlaceholder)
{
    fw::SetResourceLookup(&TestStrings);
    TCFrame* ole = NewFrame(TCFrame::kOleItem, {1440, 1440, 4320, 2880});
    const TRect d = m_ctx.ToDevice(ole->m_rect);
    const int midY = (d.top + d.bottom) / 2;
    struct Case {
        const char* name;
        int32_t kind;
        bool picture;
        bool storage;
        int pictures; // display option 5
        const char* text; // the placeholder's text; null: the picture is drawn
    } cases[] = {
        {"kind 1", 1, true, true, 1, nullptr},
        {"kind 3", 3, true, true, 1, nullptr},
        {"kind 0 with bits", 0, true, true, 1, "Test Sheet"},
        {"kind 1 without bits", 1, false, true, 1, "Test Sheet"},
        {"pictures off", 1, true, true, 0, "Test Sheet"},
        {"storage missing", 1, true, false, 1, "no item here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ole->SetContent(MakeItem(c.kind, c.picture ? LeftHalfMetafile() : std::vector<uint8_t>(), c.storage));
        m_ctx.options.Set(5, c.pictures);
        RecordingDC dc;
        ole->Draw(&dc, &m_ctx);
        const QImage img = fw::gditest::Render(400, 300, [&](fw::DC& out) { ole->Draw(&out, &m_ctx); });
        if (!c.text) {
            EXPECT_EQ(fw::gditest::PixelAt(img, d.left + d.Width() / 4, midY), 0x000000u);
            EXPECT_EQ(fw::gditest::PixelAt(img, d.left + 3 * d.Width() / 4, midY), 0xFFFFFFu);
            EXPECT_FALSE(dc.Text().contains(QStringLiteral("ExtTextOut"))) << dc.Text().toStdString();
        } else {
            EXPECT_TRUE(dc.Text().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.text)))) << dc.Text().toStdString();
            EXPECT_EQ(fw::gditest::PixelAt(img, d.left, midY), 0xC0C0C0u);
            EXPECT_EQ(fw::gditest::PixelAt(img, d.left + d.Width() / 4, midY), 0xFFFFFFu);
        }
    }
    fw::SetResourceLookup(nullptr);
}

TEST_F(FrameDrawTest, RecordNameIsDrawnOnlyWithItsSwitchAndTheOutlineOnlyOnScreen)
{
    TCFrame* box = NewFrame(TCFrame::kTextBox, {1440, 1440, 4320, 2880});
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(QStringLiteral("결재란"));
    box->SetRecordInfo(std::move(rec));
    m_ctx.options.Set(16, 1);
    const TRect d = m_ctx.ToDevice(box->m_rect);

    RecordingDC plain;
    box->Draw(&plain, &m_ctx);
    EXPECT_FALSE(plain.Text().contains(QStringLiteral("결재란")));
    // A record without a picture is outlined in teal on screen.
    EXPECT_TRUE(plain.Text().contains(QStringLiteral("color=0x808000"))) << plain.Text().toStdString();
    EXPECT_TRUE(plain.Text().contains(QStringLiteral("Rectangle %1 %2 %3 %4").arg(d.left).arg(d.top).arg(d.right).arg(d.bottom)));

    // The record's own text is drawn with the frame's attributes, whatever the switch.
    auto* info = dynamic_cast<TCFrameRecInfo*>(box->GetRecordInfo());
    const std::u16string memo = u"memo";
    ASSERT_EQ(SetRecInfoText(&m_d->doc, info, int(memo.size()), memo.c_str()), 1);
    RecordingDC withText;
    box->Draw(&withText, &m_ctx);
    EXPECT_EQ(withText.Lines().filter(QStringLiteral("\"memo\"")).size(), 1) << withText.Text().toStdString();

    DrawState().recordInfoDisplay = true;
    RecordingDC shown;
    box->Draw(&shown, &m_ctx);
    EXPECT_TRUE(shown.Text().contains(QStringLiteral("SetTextColor 0xc00000"))) << shown.Text().toStdString();
    EXPECT_EQ(shown.Lines().filter(QStringLiteral("\"결재란\"")).size(), 1);

    // Printing: the name still follows the switch, the outline is gone.
    m_d->doc.m_printing = 1;
    RecordingDC printed;
    box->Draw(&printed, &m_ctx);
    EXPECT_FALSE(printed.Text().contains(QStringLiteral("color=0x808000")));
    EXPECT_EQ(printed.Lines().filter(QStringLiteral("\"결재란\"")).size(), 1);
}

TEST_F(FrameDrawTest, CellCursorBandOnlyAroundTheCursorCellOnScreen)
{
    TCFrame* cell = NewFrame(TCFrame::kCellText, {1440, 1440, 4320, 2880});
    AddText(cell, QStringLiteral("칸"));
    ReflowFrame(&m_d->doc, cell);
    struct Case {
        const char* name;
        int32_t cursorCell;
        bool printing;
        int bands;
    };
    const Case cases[] = {
        {"cursor here", cell->m_id, false, 4},
        {"cursor in another cell", cell->m_id + 1, false, 0},
        {"no cursor", 0, false, 0},
        {"printing", cell->m_id, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawState().cursorCellFrameId = c.cursorCell;
        m_d->doc.m_printing = c.printing ? 1 : 0;
        RecordingDC dc;
        cell->Draw(&dc, &m_ctx);
        // The band's four sides are solid light-grey fills.
        EXPECT_EQ(dc.Lines().filter(QStringLiteral("SelectBrush style=0 color=0xc0c0c0")).size(), c.bands)
            << dc.Text().toStdString();
    }
}

// The endnote rule: the separator pen is red so its strokes can be told apart.
class EndnoteRuleTest : public FrameDrawTest {
protected:
    EndnoteRuleTest()
    {
        TCTypesetInfo* info = m_d->doc.GetTypesetInfo();
        info->GetEndnote().m_separator.m_pen.m_color = 0x0000FF;
        info->GetEndnote().m_separatorShown = 1;
    }

    // Device y of each red rule drawn on the page.
    std::vector<int> RuleYs(TCPage* page)
    {
        RecordingDC dc;
        page->Draw(&dc, &m_ctx, true, false);
        std::vector<int> ys;
        const QStringList lines = dc.Lines();
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (!lines[i].startsWith(QStringLiteral("SelectPen")) || !lines[i].endsWith(QStringLiteral("color=0x0000ff")))
                continue;
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^MoveTo -?\\d+ (-?\\d+)$")).match(lines[i + 1]);
            if (m.hasMatch())
                ys.push_back(m.captured(1).toInt());
        }
        return ys;
    }
};

TEST_F(EndnoteRuleTest, DrawnOnceAboveTheFirstEndnoteLine)
{
    TCFrame* body = m_d->Body(1);
    AddText(body, QStringLiteral("본문"));
    TCLine* note1 = AddText(body, QStringLiteral("미주 하나"));
    TCLine* note2 = AddText(body, QStringLiteral("미주 둘"));
    note1->SetNoteNumber(1);
    note2->SetNoteNumber(2);
    ReflowFrame(&m_d->doc, body);
    ASSERT_GT(note2->GetY(), 0);

    const std::vector<int> ys = RuleYs(m_d->Page(1));
    ASSERT_EQ(ys.size(), 1u);
    const int top = m_ctx.ToDeviceY(body->m_rect.top + note1->GetY() - note1->GetAscent());
    EXPECT_NEAR(ys[0], top, 1);

    // Without endnote text, no rule.
    note1->SetNoteNumber(0);
    note2->SetNoteNumber(0);
    EXPECT_TRUE(RuleYs(m_d->Page(1)).empty());
}

TEST_F(EndnoteRuleTest, DrawnAtTheTopOfTheFrameWhereTheEndnotesBegin)
{
    // Body text over two pages; the text from the top of page 2 on becomes endnote text.
    TCFrame* body = m_d->Body(1);
    for (int i = 0; i < 40; ++i)
        AddText(body, QStringLiteral("본문 %1").arg(i));
    ReflowFrame(&m_d->doc, body);
    ASSERT_GE(m_d->doc.GetBodyPages()->GetSize(), 2);
    TCFrame* second = m_d->Body(2);
    TCLine* note = second->GetFirstLine();
    uint16_t number = 1;
    for (TCLine* l = note; l; l = flowtest::NextAcross(l))
        l->SetNoteNumber(number++);

    EXPECT_TRUE(RuleYs(m_d->Page(1)).empty());
    const std::vector<int> ys = RuleYs(m_d->Page(2));
    ASSERT_EQ(ys.size(), 1u);
    EXPECT_NEAR(ys[0], m_ctx.ToDeviceY(second->m_rect.top + note->GetY() - note->GetAscent()), 1);
}

} // namespace
