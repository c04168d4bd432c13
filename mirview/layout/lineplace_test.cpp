// Line placement and commit through the real composer and the real flow: headers, footers and
// note areas that reach into the body frame, footnotes that follow their reference onto the next
// page, many wrap regions across one band, the overflow limit of one composer call, column
// breaks at a frame's end and note areas taking text back during a note pass.
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "app/services.h"
#include "editing/charnode.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "layout/textwrap.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "print/forminfo.h"

using namespace flowtest;

namespace {

// Note texts by number, as the notes service of the editing engine would find them.
std::map<int, TCLine*>& NoteLines()
{
    static std::map<int, TCLine*> lines;
    return lines;
}

class PlacementFlow : public ::testing::Test {
protected:
    PlacementFlow()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        NoteLines().clear();
    }

    // A document of A4 pages (default margins) whose text the real composer lays out.
    void MakeDoc(int pages, int columns = 1)
    {
        // The old document puts the services back first, so the new one saves the clean ones.
        m_d.reset();
        m_d = std::make_unique<FlowDoc>(pages, columns);
        InstallFlowServices();
        if (columns == 1)
            m_d->UseA4Pages();
        m_face = m_d->AddFace(QStringLiteral("굴림"));
        m_att = Att(200);
    }

    uint16_t Att(int size)
    {
        TCTextAtt att;
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        att.SetHangulSize(uint16_t(size));
        att.SetLatinSize(uint16_t(size));
        return m_d->doc.GetTextAttArray()->FindOrAdd(att);
    }

    TCLine* AddText(TCFrame* frame, const QString& text, uint16_t att = 0xFFFF)
    {
        TCLine* line = FlowDoc::AddLine(frame, QString(), true, true);
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QChar(10), att == 0xFFFF ? m_att : att, 0);
        return line;
    }

    void Fill(TCFrame* frame, int paragraphs)
    {
        for (int i = 0; i < paragraphs; ++i)
            AddText(frame, QStringLiteral("가나다 %1").arg(i));
    }

    TCFrame* AddPageFrame(TCPage* page, uint8_t type, const TRect& rect, int32_t owner = 0)
    {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = m_d->doc.NewFrameId();
        f->m_ownerFrameId = owner;
        f->m_rect = rect;
        page->GetLayoutFrames().AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        return f;
    }

    // The laid-out lines of a frame with their page y range (top of the ascent to the end of the
    // descent).
    struct Band {
        TCLine* line;
        int32_t top, bottom;
    };
    static std::vector<Band> Bands(TCFrame* frame)
    {
        std::vector<Band> out;
        TCLineList* list = frame->GetLineList();
        for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
            if (l->GetY() != -1)
                out.push_back({l, frame->m_rect.top + l->GetY() - l->GetAscent(),
                               frame->m_rect.top + l->GetY() + l->GetDescent()});
        return out;
    }

    TCPage* PageOf(const TCLine* line) const { return line->GetFrame() ? line->GetFrame()->GetPage() : nullptr; }

    std::unique_ptr<FlowDoc> m_d;
    uint16_t m_face = 0;
    uint16_t m_att = 0;
};

TEST_F(PlacementFlow, HeaderAndFooterReachingIntoTheBodyKeepItsLinesClear)
{
    MakeDoc(1);
    TCFrame* body = m_d->Body(1);
    const TRect r = body->m_rect;
    TCFrame* header = AddPageFrame(m_d->Page(1), TCFrame::kHeader, {r.left, r.top - 300, r.right, r.top + 450});
    TCFrame* footer = AddPageFrame(m_d->Page(1), TCFrame::kFooter, {r.left, r.bottom - 350, r.right, r.bottom + 200});
    ASSERT_LT(body->m_insets.top, 450);
    Fill(body, 120);
    ReflowFrame(&m_d->doc, body);
    ASSERT_GE(m_d->doc.GetBodyPages()->GetSize(), 2) << "the text flows on";

    const std::vector<Band> bands = Bands(body);
    ASSERT_GT(bands.size(), 10u);
    EXPECT_EQ(bands.front().top, header->m_rect.bottom) << "the first line starts under the header";
    for (const Band& b : bands) {
        EXPECT_GE(b.top, header->m_rect.bottom);
        EXPECT_LE(b.bottom, footer->m_rect.top);
    }
    // The page is used down to the footer: one more line would not have fitted.
    const int32_t pitch = bands[1].top - bands[0].top;
    EXPECT_GT(bands.back().bottom + pitch, footer->m_rect.top);
}

TEST_F(PlacementFlow, NoteAreaReachingIntoTheBodyKeepsItsLinesAbove)
{
    MakeDoc(1);
    TCFrame* body = m_d->Body(1);
    const TRect r = body->m_rect;
    TCFrame* area = AddPageFrame(m_d->Page(1), TCFrame::kFootnoteArea, {r.left, r.bottom - 2000, r.right, r.bottom},
                                 body->m_id);
    Fill(body, 120);
    ReflowFrame(&m_d->doc, body);
    const std::vector<Band> bands = Bands(body);
    ASSERT_GT(bands.size(), 10u);
    for (const Band& b : bands)
        EXPECT_LE(b.bottom, area->m_rect.top);
    const int32_t pitch = bands[1].top - bands[0].top;
    EXPECT_GT(bands.back().bottom + pitch, area->m_rect.top);
}

TEST_F(PlacementFlow, OnTheFormGridTheHeaderAndNoteAreaBoundTheRows)
{
    MakeDoc(1);
    auto form = std::make_unique<TCFormInfo>();
    form->Recompute();
    ASSERT_GT(form->m_columnCount, 1);
    ASSERT_GT(form->m_cellHeight, 300);
    const int32_t row = form->m_cellHeight;
    m_d->doc.SetFormInfo(std::move(form));
    m_d->doc.m_flags |= CZelDoc::kFormGrid;
    TCFrame* body = m_d->Body(1);
    const TRect r = body->m_rect;
    TCFrame* header = AddPageFrame(m_d->Page(1), TCFrame::kHeader, {r.left, r.top - 300, r.right, r.top + row / 2});
    TCFrame* area = AddPageFrame(m_d->Page(1), TCFrame::kFootnoteArea,
                                 {r.left, r.top + 3 * row + row / 2, r.right, r.bottom}, body->m_id);
    Fill(body, 20);
    ReflowFrame(&m_d->doc, body);
    const std::vector<Band> bands = Bands(body);
    ASSERT_FALSE(bands.empty());
    for (const Band& b : bands) {
        EXPECT_GE(b.top, header->m_rect.bottom);
        EXPECT_LE(b.bottom, area->m_rect.top);
    }
    EXPECT_LE(bands.size(), 3u) << "rows 1 to 3 lie between the header and the note area";
}

TEST_F(PlacementFlow, AnOverflowingFootnoteReferenceTakesItsNoteAlong)
{
    TCModelHooks hooks = ModelHooks();
    hooks.findNoteText = [](fw::Document*, int note) { return NoteLines().count(note) ? NoteLines()[note] : nullptr; };
    ScopedModelHooks scoped(hooks);
    // A page whose body frame has a note area at its foot holding note 3.
    auto setUp = [this] {
        MakeDoc(1);
        FlowServices().getFrameExtent = [](CZelDoc*, TCFrame* column) { return column->m_rect; };
        FlowServices().createFootnoteFrame = [](CZelDoc* doc, TCPage*, const TRect& r) {
            TCFrame* f = doc->NewFrame(TCFrame::kFootnoteArea);
            f->m_rect = {r.left, r.bottom - 300, r.right, r.bottom};
            return f;
        };
        m_d->doc.GetTypesetInfo()->GetFootnote().m_noteCount = 3;
        TCFrame* body = m_d->Body(1);
        const TRect r = body->m_rect;
        TCFrame* area = AddPageFrame(m_d->Page(1), TCFrame::kFootnoteArea,
                                     {r.left, r.bottom - 300, r.right, r.bottom}, body->m_id);
        NoteLines().clear();
        TCLine* note = AddText(area, QStringLiteral("각주 셋"));
        note->SetNoteNumber(3);
        NoteLines()[3] = note;
        ReflowFrame(&m_d->doc, area);
        return body;
    };

    // How many small lines fill the page above the note area.
    TCFrame* body = setUp();
    Fill(body, 200);
    ReflowFrame(&m_d->doc, body);
    const int perPage = body->GetLineList()->GetCount();
    ASSERT_GT(perPage, 10);

    body = setUp();
    Fill(body, perPage - 1);
    // A tall line with the reference: it fits neither in what is left nor once the area is gone.
    const uint16_t big = Att(1400);
    ASSERT_NE(big, 3) << "the attribute index must differ from the note number";
    TCLine* refLine = AddText(body, QStringLiteral("참조"), big);
    refLine->GetNodes()->InsertAt(1, MakeCharNode(3, big, 2, 1));
    Fill(body, 5);
    ReflowFrame(&m_d->doc, body);

    ASSERT_NE(PageOf(refLine), m_d->Page(1)) << "the reference overflowed";
    ASSERT_NE(NoteLines()[3]->GetFrame(), nullptr);
    EXPECT_EQ(NoteLines()[3]->GetFrame()->m_type, TCFrame::kFootnoteArea);
    EXPECT_EQ(PageOf(NoteLines()[3]), PageOf(refLine)) << "the note follows its reference";
}

TEST_F(PlacementFlow, SixtyNarrowWrapRegionsLeaveNoGlyphOverAFrame)
{
    MakeDoc(1);
    TCFrame* body = m_d->Body(1);
    const TRect r = body->m_rect;
    // Sixty pictures side by side across the left of the band, with gaps narrower than any
    // glyph; only the stretch right of the last one can take text.
    std::vector<TRect> regions;
    std::vector<std::unique_ptr<TCFrame>> pictures;
    for (int k = 0; k < 60; ++k) {
        auto f = std::make_unique<TCFrame>();
        f->m_id = 5000 + k;
        f->m_type = TCFrame::kRectangle;
        f->m_flags = 0x10;
        const int32_t left = r.left + 10 + k * 60;
        f->m_rect = {left, r.top, left + 50, r.top + 2000};
        EnsureRunAroundArray(m_d->Page(1))->AddRunAround(f.get());
        regions.push_back(f->m_rect);
        pictures.push_back(std::move(f));
    }
    ASSERT_LT(regions.back().right + 2000, r.right);
    const uint16_t small = Att(100);
    AddText(body, QString(400, QLatin1Char('i')), small);
    ReflowFrame(&m_d->doc, body);

    int checked = 0;
    for (const Band& b : Bands(body)) {
        if (b.top >= r.top + 2000)
            break;
        const std::vector<int32_t>& xs = b.line->XPositions();
        const TCCharNodeArray* nodes = b.line->GetNodes();
        for (int i = 0; i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.TextCode() != 'i')
                continue;
            const int32_t w = MeasureCharsWithAttr(&m_d->doc, m_d->doc.GetTextAttArray()->GetAtOrDefault(n.attr),
                                                   n.TextCode(), &n, nodes, i);
            const int32_t left = r.left + xs[size_t(i)], right = left + w;
            for (const TRect& g : regions)
                ASSERT_TRUE(right <= g.left || left >= g.right)
                    << "glyph " << i << " at " << left << ".." << right << " over the picture at " << g.left;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20) << "text was placed beside the pictures";
}

TEST_F(PlacementFlow, OneComposerCallFlowsTextOnAtMostSixTimes)
{
    MakeDoc(9);
    // Pages 2 to 9 are blocked from side to side by a body object, so a line flows on and on.
    std::vector<std::unique_ptr<TCFrame>> blocks;
    for (int n = 2; n <= 9; ++n) {
        auto f = std::make_unique<TCFrame>();
        f->m_id = 7000 + n;
        f->m_type = TCFrame::kRectangle;
        f->m_flags = 0x20;
        f->m_rect = {0, 0, m_d->Page(n)->m_paper.m_width, m_d->Page(n)->m_paper.m_height};
        EnsureRunAroundArray(m_d->Page(n))->AddRunAround(f.get());
        blocks.push_back(std::move(f));
    }
    TCFrame* body = m_d->Body(1);
    const uint16_t big = Att(1400);
    TCLine* first = AddText(body, QStringLiteral("가"), big);
    // A second line too tall for what page 1 has left.
    TCLine* line = AddText(body, QStringLiteral("나"), Att(14000));
    ComposeParagraph(&m_d->doc, first, 1, 1);
    ASSERT_EQ(m_d->doc.GetBodyPages()->GetSize(), 9);
    EXPECT_EQ(ComposeParagraph(&m_d->doc, line, 1, 1), kComposeDone);
    ASSERT_NE(PageOf(line), nullptr);
    EXPECT_EQ(PageOf(line)->m_pageNumber, 7) << "six flows from page 1";
    EXPECT_TRUE(line->IsRelayoutPending()) << "not laid out yet: the driver's next call goes on";
}

TEST_F(PlacementFlow, AFirstLineTooTallForItsFrameStaysWhenOnlyHeadersAndFootersWrap)
{
    struct Case {
        const char* name;
        bool header, footer, picture;
        bool placed;
    } cases[] = {
        {"a header and a footer", true, true, false, true},
        {"a header alone", true, false, false, true},
        {"a footer alone", false, true, false, true},
        {"a picture's record besides them", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDoc(2);
        TCFrame* body = m_d->Body(1);
        const TRect r = body->m_rect;
        TCRunAroundArray* wrap = EnsureRunAroundArray(m_d->Page(1));
        // Header and footer outside the body frame, each with its wrap record.
        if (c.header) {
            TCFrame* h = AddPageFrame(m_d->Page(1), TCFrame::kHeader, {r.left, r.top - 900, r.right, r.top - 300});
            h->m_flags |= 0x10;
            wrap->AddRunAround(h);
        }
        if (c.footer) {
            TCFrame* f = AddPageFrame(m_d->Page(1), TCFrame::kFooter, {r.left, r.bottom + 300, r.right, r.bottom + 900});
            f->m_flags |= 0x10;
            wrap->AddRunAround(f);
        }
        TCFrame picture;
        picture.m_id = 4321;
        picture.m_flags = 0x10;
        picture.m_rect = {r.right - 200, r.top, r.right, r.top + 200};
        if (c.picture)
            wrap->AddRunAround(&picture);
        // Taller than the whole frame.
        TCLine* line = AddText(body, QStringLiteral("가"), Att(20000));
        AddText(body, QStringLiteral("나"));
        ComposeParagraph(&m_d->doc, line, 1, 1);
        EXPECT_EQ(PageOf(line) == m_d->Page(1), c.placed);
    }
}

TEST_F(PlacementFlow, AColumnBreakEndingAColumnSendsTheRestToTheNextColumn)
{
    MakeDoc(2, 2);
    TCLine* last = AddText(m_d->Body(1, 0), QStringLiteral("가나"));
    // The paragraph mark carries the column break.
    TCCharNodeArray* nodes = last->GetNodes();
    (*nodes)[nodes->GetSize() - 1].flags = 0x01;
    // What follows sits on the next page, where an earlier layout left it.
    TCLine* next = AddText(m_d->Body(2, 0), QStringLiteral("다라"));
    ComposeParagraph(&m_d->doc, last, 1, 1);
    ASSERT_EQ(next->GetFrame(), m_d->Body(1, 1));
    EXPECT_TRUE(next->IsRelayoutPending());

    // A page break mark leaves the text where it is.
    (*nodes)[nodes->GetSize() - 1].flags = 0x02;
    TCLine* moved = AddText(m_d->Body(2, 0), QStringLiteral("마바"));
    m_d->Body(1, 1)->GetLineList()->DeleteAll();
    ComposeParagraph(&m_d->doc, last, 1, 1);
    EXPECT_EQ(moved->GetFrame(), m_d->Body(2, 0));
}

TEST_F(PlacementFlow, NoteAreasTakeNotesBackOnlyDuringANotePass)
{
    MakeDoc(2);
    TCFrame* area1 = AddPageFrame(m_d->Page(1), TCFrame::kFootnoteArea, {1000, 10000, 9000, 14000}, m_d->Body(1)->m_id);
    TCFrame* area2 = AddPageFrame(m_d->Page(2), TCFrame::kFootnoteArea, {1000, 10000, 9000, 14000}, m_d->Body(2)->m_id);
    TCLine* first = AddText(area1, QStringLiteral("각주 1"));
    first->SetNoteNumber(1);
    TCLine* second = AddText(area2, QStringLiteral("각주 2"));
    second->SetNoteNumber(2);
    const TCLayoutState saved = LayoutState();

    struct Case {
        const char* name;
        bool notePass;
        uint16_t option;
        bool pulled;
    } cases[] = {{"outside a note pass", false, 5, false},
                 {"a note pass up to note 1", true, 1, false},
                 {"a note pass up to note 2", true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutState().notePass = c.notePass;
        m_d->doc.SetTypesetOption(c.option);
        ComposeParagraph(&m_d->doc, first, 1, 1);
        EXPECT_EQ(second->GetFrame() == area1, c.pulled);
    }
    LayoutState() = saved;
}

} // namespace
