// Text hit testing on lines laid out by the real composer with a fixed-advance face, and the frame
// finders over anchored frames, groups and a saved and reopened document.
#include "editing/zelop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "editing/imageview_testing.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/navigation_testdoc.h"
#include "model/fonttable.h"
#include "model/textatt.h"

namespace {

class HitTest : public ::testing::Test {
protected:
    HitTest()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_page = m_t.AddPage();
        m_frame = m_t.AddFrame(m_page, TCFrame::kBodyText);
        m_frame->SetFrameRect({1000, 1000, 1000 + kWidth, 20000});
        // A fixed-advance face: every Latin character is as wide as the next.
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("Courier New"));
        entry.SetLogFont(lf);
        const auto face = uint16_t(m_t.doc.GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att;
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        m_att = m_t.doc.GetTextAttArray()->FindOrAdd(att);
        m_op->PlacePages(m_t.doc.GetBodyPages(), 1);
    }

    // One paragraph of one line (the composer splits it when it is too long).
    TCLine* AddParagraph(const QString& text, uint16_t att = 0xFFFF)
    {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(text + QChar(10), att == 0xFFFF ? m_att : att, 0);
        line->SetY(0);
        line->SetFlagByte(2, 0x01);
        m_frame->GetLineList()->AddTail(line);
        return line;
    }
    void ComposeAll()
    {
        TCLineList* list = m_frame->GetLineList();
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
            ComposeParagraph(&m_t.doc, l, 1, 1);
    }
    int32_t Offset(const TCLine* line, int i) const { return line->XPositions()[size_t(i)]; }
    // The device point at frame x on the line's middle.
    QPoint At(const TCLine* line, int32_t frameX) const
    {
        return {m_op->FrameXToDevice(m_frame, frameX), m_op->FrameYToDevice(m_frame, line->GetY() - line->GetAscent() / 2)};
    }
    // The hit position as (line, index); side out.
    std::pair<TCLine*, int> Hit(QPoint device, int* side = nullptr)
    {
        TCPosition p;
        EXPECT_EQ(m_op->HitTestText(m_frame, device, p, 0, side, false, false, true, false), 1);
        return {p.GetLine(), p.GetIndex()};
    }
    // Device pixels the size of document units: exact half-way points.
    void OneToOne()
    {
        m_op->m_resolutionX = m_op->m_resolutionY = 1440;
        m_op->m_zoom = 100;
    }

    static constexpr int32_t kWidth = 8000;
    TestDoc m_t;
    TCPage* m_page = nullptr;
    TCFrame* m_frame = nullptr;
    uint16_t m_att = 0;
    TCZelOp* m_op = m_t.doc.GetZelOp();
};

TEST_F(HitTest, TableOfPointsInComposedLines)
{
    TCLine* latin = AddParagraph(QStringLiteral("abcd efgh"));
    TCLine* viet = AddParagraph(QStringLiteral("ta\u0301o"));
    // Numbering text: "1." and a tab, generated, before the paragraph's own text.
    TCLine* bullet = AddParagraph(QStringLiteral("1.\titem"));
    for (int i = 0; i < 3; ++i)
        bullet->GetNodes()->At(i)->flags = 0x08;
    // A marked run (two stacked groups): head and main part, a continuation, the tail.
    TCTextAtt att = m_t.doc.GetTextAttArray()->GetAtOrDefault(m_att);
    uint16_t marks[3];
    for (auto [i, m] : {std::pair{0, 0x05}, {1, 0x02}, {2, 0x0A}}) {
        att.SetMarkFlags(uint8_t(m));
        marks[i] = m_t.doc.GetTextAttArray()->FindOrAdd(att);
    }
    TCLine* ruby = AddParagraph(QStringLiteral("x\u6F22ab"));
    for (int i = 0; i < 3; ++i)
        ruby->GetNodes()->At(i + 1)->attr = marks[i];
    TCLine* last = AddParagraph(QStringLiteral("end"));
    ComposeAll();
    OneToOne();
    ASSERT_EQ((Offset(latin, 1) + Offset(latin, 2)) % 2, 0) << "a fixed-advance face gives even sums";

    struct Case {
        const char* name;
        TCLine* line;
        int32_t x;
        TCLine* wantLine;
        int want;
    } cases[] = {
        {"half-way between 1 and 2 goes to the later boundary", latin, (Offset(latin, 1) + Offset(latin, 2)) / 2, latin, 2},
        {"just left of half-way stays", latin, (Offset(latin, 1) + Offset(latin, 2)) / 2 - 1, latin, 1},
        {"right of the text, before the paragraph end", latin, Offset(latin, 9) + 500, latin, 9},
        {"past the frame's right edge, before the paragraph end", latin, kWidth + 300, latin, 9},
        {"between a vowel and its tone mark: after the mark", viet, Offset(viet, 2) - 1, viet, 3},
        {"inside numbering text: after it", bullet, Offset(bullet, 1), bullet, 3},
        {"inside a marked run: after its tail", ruby, Offset(ruby, 2), ruby, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [line, index] = Hit(At(c.line, c.x));
        EXPECT_EQ(line, c.wantLine);
        EXPECT_EQ(index, c.want);
    }
    // The caret remembers where a click fell inside the marked run.
    EXPECT_EQ(Hit(At(ruby, Offset(ruby, 2) - 1)), std::make_pair(ruby, 4));
    EXPECT_EQ(m_t.doc.m_caret->m_markLine, ruby);
    EXPECT_EQ(m_t.doc.m_caret->m_markIndex, 2);

    // Below the last line: the end of the last line, before its paragraph end.
    const auto [line, index] = Hit(QPoint(m_op->FrameXToDevice(m_frame, 100), m_op->FrameYToDevice(m_frame, 15000)));
    EXPECT_EQ(line, last);
    EXPECT_EQ(index, 3);
    // Above the frame: the first line's start.
    EXPECT_EQ(Hit(QPoint(m_op->FrameXToDevice(m_frame, 900), m_op->FrameYToDevice(m_frame, -50))),
              std::make_pair(latin, 0));
}

TEST_F(HitTest, EveryBoundaryIsHitAtItsOwnDeviceX)
{
    TCLine* line = AddParagraph(QStringLiteral("Wide words, narrow ones"));
    ComposeAll();
    const int n = line->GetCharCount();
    for (int zoom : {50, 100, 200}) {
        m_op->m_zoom = int16_t(zoom);
        for (int i = 0; i < n; ++i) {
            const auto [hitLine, index] = Hit(At(line, Offset(line, i)));
            EXPECT_EQ(hitLine, line);
            EXPECT_EQ(index, i) << "zoom " << zoom;
        }
    }
}

TEST_F(HitTest, RightToLeftLinesUseTheirStoredOffsets)
{
    TCLine* line = AddParagraph(QStringLiteral("\u05D0\u05D1\u05D2\u05D3"));
    ComposeAll();
    OneToOne();
    ASSERT_TRUE(line->IsRightToLeft());
    // The run reads from right to left: the first letter stands rightmost.
    ASSERT_GT(Offset(line, 0), Offset(line, 1));

    // On a boundary: that boundary, the caret on its side 2.
    int side = 0;
    EXPECT_EQ(Hit(At(line, Offset(line, 2)), &side), std::make_pair(line, 2));
    EXPECT_EQ(side, 2);
    // Just short of the next larger offset: that boundary, side 1.
    EXPECT_EQ(Hit(At(line, Offset(line, 1) - 2), &side), std::make_pair(line, 1));
    EXPECT_EQ(side, 1);
    // Left of every offset: the leftmost boundary, the left edge of the last letter.
    ASSERT_EQ(Offset(line, 3), 0);
    EXPECT_EQ(Hit(At(line, -40), &side).second, 3);
    EXPECT_EQ(side, 2);
}

TEST_F(HitTest, UnlaidTextAndPendingLines)
{
    TCLine* line = AddParagraph(QStringLiteral("abc"));
    line->SetY(-1);
    TCPosition p;
    EXPECT_EQ(m_op->HitTestText(m_frame, QPoint(10, 10), p, 0, nullptr, false, false, true, false), 0)
        << "the first line is not laid out";
    ComposeAll();
    line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
    EXPECT_EQ(m_op->HitTestText(m_frame, At(line, 10), p, 0, nullptr, false, false, false, false), 0)
        << "a pending line needs layout";
    EXPECT_EQ(m_op->HitTestText(m_frame, At(line, 10), p, 0, nullptr, false, false, true, false), 1);
    EXPECT_FALSE(line->IsRelayoutPending());
}

TEST_F(HitTest, BenchTenThousandHitTests)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    m_frame->SetFrameRect({1000, 1000, 1000 + kWidth, 200000}); // room for every line: no overflow
    for (int i = 0; i < 60; ++i)
        AddParagraph(QStringLiteral("The quick brown fox jumps over the lazy dog, again and again %1.").arg(i));
    ComposeAll();
    const TCLine* last = m_frame->GetLastLine();
    const int bottom = last->GetY();
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
        const int x = int(next() % uint32_t(kWidth)), y = int(next() % uint32_t(bottom));
        TCPosition p;
        found += m_op->HitTestText(m_frame, QPoint(m_op->FrameXToDevice(m_frame, x), m_op->FrameYToDevice(m_frame, y)), p, 0,
                                   nullptr, false, false, true, false);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(found, 10000);
    std::printf("BENCH 10000 text hit tests over %d composed lines: %.1f ms (%.2f us each)\n",
                m_frame->GetLineList()->GetCount(), ms, ms * 1000 / 10000);
}

// ---- finders ----

// A page with body text and floating rectangles anchored in it by hand.
class FinderTest : public ::testing::Test {
protected:
    FinderTest()
    {
        InstallDocumentServices();
        m_page = m_t.AddPage();
        m_body = m_t.AddFrame(m_page, TCFrame::kBodyText);
        m_body->SetFrameRect({1000, 1000, 10000, 15000});
        m_text = TestDoc::AddLine(m_body, QStringLiteral("text\n"), true, true);
    }
    // A frame of the type in the anchored list, its anchor node at the index of the line.
    TCFrame* Anchored(int type, TCLine* line, int index)
    {
        TCFrame* f = m_t.AddFrame(m_page, type, m_t.doc.GetBodyAnchoredFrames());
        f->SetFrameRect({2000, 2000, 3000, 3000});
        if (line)
            AnchorAt(f->m_id, line, index);
        return f;
    }
    static void AnchorAt(int32_t id, TCLine* line, int index)
    {
        line->GetNodes()->InsertAt(index, MakeCharNode(uint32_t(id), 0, 3, 0));
        line->SetLineFlag(1, 1);
    }

    TestDoc m_t;
    TCPage* m_page = nullptr;
    TCFrame* m_body = nullptr;
    TCLine* m_text = nullptr;
};

TEST_F(FinderTest, AFrameInATextBoxIsFoundWithItsAnchorInTheBox)
{
    TCFrame* box = Anchored(TCFrame::kTextBox, m_text, 2);
    TCLine* boxLine = TestDoc::AddLine(box, QStringLiteral("box\n"), true, true);
    TCFrame* inner = Anchored(TCFrame::kRectangle, boxLine, 1);
    // The inner frame comes first in the anchored list: met directly it does not count.
    m_t.doc.GetBodyAnchoredFrames()->RemoveFrame(inner);
    m_t.doc.GetBodyAnchoredFrames()->AddHead(inner);

    TCPosition p;
    ASSERT_TRUE(FindFramePosition(&m_t.doc, inner->m_id, p, TCZelOp::kFullSearch));
    EXPECT_EQ(p.GetLine(), boxLine);
    EXPECT_EQ(p.GetIndex(), 1);
    ASSERT_TRUE(FindFramePosition(&m_t.doc, box->m_id, p, TCZelOp::kFullSearch));
    EXPECT_EQ(p.GetLine(), m_text);
    EXPECT_EQ(p.GetIndex(), 2);
    EXPECT_EQ(FindDocumentFrame(&m_t.doc, inner->m_id), inner);
    EXPECT_EQ(GetAnchorHostFrame(&m_t.doc, inner), box);
    EXPECT_EQ(FindDocumentFrame(&m_t.doc, 0), nullptr);
    EXPECT_EQ(FindDocumentFrame(nullptr, inner->m_id), nullptr);
}

TEST_F(FinderTest, OrphanAnchorsGoOnThePositionSearchsFirstWalk)
{
    TCFrame* kept = Anchored(TCFrame::kTextBox, m_text, 0);
    AnchorAt(4242, m_text, 1); // no frame has this id
    m_text->SetFlagByte(2, 0x04);
    const int before = m_text->GetCharCount();
    // The frame-returning search steps over it.
    EXPECT_EQ(FindDocumentFrame(&m_t.doc, 999), nullptr);
    EXPECT_EQ(m_text->GetCharCount(), before);
    // The position search removes it and marks the line for layout.
    TCPosition p;
    EXPECT_FALSE(FindFramePosition(&m_t.doc, 999, p, TCZelOp::kFullSearch));
    EXPECT_EQ(m_text->GetCharCount(), before - 1);
    EXPECT_TRUE(m_text->IsRelayoutPending());
    ASSERT_TRUE(FindFramePosition(&m_t.doc, kept->m_id, p, TCZelOp::kFullSearch));
    EXPECT_EQ(p.GetIndex(), 0);
    // The anchored-frame search removes those it passes, and finds the frame under a point.
    AnchorAt(4343, m_text, 0);
    EXPECT_EQ(FindAnchoredFrameAt(&m_t.doc, m_t.doc.GetZelOp(), m_body, {2500, 2500}), kept);
    EXPECT_EQ(m_text->GetCharCount(), before - 1);
    EXPECT_EQ(FindAnchoredFrameAt(&m_t.doc, m_t.doc.GetZelOp(), m_body, {9000, 9000}), m_body);
}

TEST_F(FinderTest, GroupMembersReportTheGroupsAnchorWhenDirectMeetsCount)
{
    TCFrame* a = Anchored(TCFrame::kRectangle, nullptr, 0);
    TCFrame* b = Anchored(TCFrame::kRectangle, nullptr, 0);
    TCSelectionSet& selection = *m_t.doc.m_selection;
    selection.AddTail(b);
    selection.AddTail(a);
    TCFrame* group = selection.GroupSelection(&m_t.doc, -1);
    ASSERT_NE(group, nullptr);
    selection.RemoveAll(false);
    AnchorAt(group->m_id, m_text, 3);
    group->m_anchorLine = m_text;
    group->m_anchorIndex = 3;
    TCPosition p;
    // Without 0x800000 a member met directly does not count; with it, it reports the anchor of
    // the group it was met in.
    EXPECT_FALSE(FindFramePosition(&m_t.doc, a->m_id, p, TCZelOp::kFullSearch));
    ASSERT_TRUE(FindFramePosition(&m_t.doc, a->m_id, p, TCZelOp::kFullSearch | 0x800000));
    EXPECT_EQ(p.GetLine(), m_text);
    EXPECT_EQ(p.GetIndex(), 3);
    EXPECT_EQ(FindDocumentFrame(&m_t.doc, b->m_id), b);
}

TEST_F(FinderTest, ReinsertingAFrameGoesAfterItsNeighbour)
{
    TCFrame* first = Anchored(TCFrame::kRectangle, nullptr, 0);
    TCFrame* second = Anchored(TCFrame::kRectangle, nullptr, 0);
    auto* back = m_t.doc.NewFrame(TCFrame::kEllipse);
    EXPECT_EQ(ReinsertFrameOnPage(&m_t.doc, 1, first->m_id, back, false), 0);
    TCFrameList* list = m_t.doc.GetBodyAnchoredFrames();
    EXPECT_EQ(list->GetNext(first), back);
    EXPECT_EQ(list->GetNext(back), second);
    EXPECT_EQ(back->GetPage(), m_page);
    EXPECT_EQ(ReinsertFrameOnPage(&m_t.doc, 0, 0, back, false), 0);
    EXPECT_EQ(ReinsertFrameOnPage(&m_t.doc, 9, 0, back, false), 0);
}

// A damaged document whose text box holds its own anchor: the searches end.
TEST_F(FinderTest, AFrameAnchoredInItsOwnTextDoesNotTrapTheSearch)
{
    TCFrame* box = Anchored(TCFrame::kTextBox, m_text, 0);
    TCLine* own = TestDoc::AddLine(box, QStringLiteral("loop\n"), true, true);
    AnchorAt(box->m_id, own, 0);
    TCPosition p;
    EXPECT_EQ(FindDocumentFrame(&m_t.doc, 31337), nullptr);
    EXPECT_FALSE(FindFramePosition(&m_t.doc, 31337, p, TCZelOp::kFullSearch));
    EXPECT_EQ(FindAnchoredFrameAt(&m_t.doc, m_t.doc.GetZelOp(), m_body, {2500, 2500}), box);
}

} // namespace
