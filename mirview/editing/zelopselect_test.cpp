// Selection upkeep and highlight: inverted spans on the pages on screen only, reversible
// highlights and drop caret, deselection, caret-move logging and repaint areas.
#include "editing/zelop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "editing/editservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/editstate.h"
#include "editing/imageview_testing.h"
#include "editing/mousehit.h"
#include "framework/gdi/testing.h"
#include "layout/invalidate.h"
#include "layout/navigation_testdoc.h"

namespace {

constexpr int kLinesPerPage = 2;
constexpr int32_t kCharWidth = 1000;

// Pages with one body frame each, its lines laid out by hand: six wide characters each, placed
// one under the other; the text runs on from page to page.
class HighlightTest : public ::testing::Test {
protected:
    void Build(int pages)
    {
        InstallDocumentServices();
        for (int p = 0; p < pages; ++p) {
            TCPage* page = m_t.AddPage();
            TCFrame* body = m_t.AddFrame(page, TCFrame::kBodyText);
            body->SetFrameRect({1440, 1440, 1440 + 7 * kCharWidth, 15000});
            for (int i = 0; i < kLinesPerPage; ++i) {
                TCLine* line = TestDoc::AddLine(body, QStringLiteral("abcdef"), i == 0, false);
                line->SetY(1000 + i * 1600);
                line->SetAscent(800);
                line->SetDescent(200);
                line->SetFlagByte(2, 0x04);
                auto& x = line->XPositions();
                for (int k = 0; k <= 6; ++k)
                    x.push_back(k * kCharWidth);
                m_lines.push_back(line);
            }
        }
        m_op->PlacePages(m_t.doc.GetBodyPages(), 1);
    }
    TCLine* Line(int page, int i) { return m_lines[size_t((page - 1) * kLinesPerPage + i)]; }
    // Inverts the device rectangle of characters [from, to) of a line in the image.
    void InvertSpan(QImage& image, TCLine* line, int from, int to)
    {
        TRect r;
        ASSERT_TRUE(GetCharRangeRect(&m_t.doc, line->GetFrame(), line, from, to, r));
        m_op->PageToDeviceRect(line->GetPage(), &r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (image.rect().contains(x, y))
                    image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFFu);
    }

    // Frame extents grow by the handle size the last hit test left behind; these tests start from
    // none, as the program does before its first click, and leave the size as they found it.
    struct ScopedNoHandles {
        TCHandleSize saved = std::exchange(LastHandleSize(), {});
        ~ScopedNoHandles() { LastHandleSize() = saved; }
    } m_noHandles;
    TestDoc m_t;
    TCZelOp* m_op = m_t.doc.GetZelOp();
    std::vector<TCLine*> m_lines;
};

TEST_F(HighlightTest, OnlyTheCharactersOnThePagesOnScreenAreInverted)
{
    Build(10);
    m_op->m_zoom = 25;
    TCImageView view(*m_op, 220, 3000);
    m_op->m_firstPageOnScreen = 3;
    m_op->m_lastPageOnScreen = 5;
    const QImage blank = view.Image().copy();
    fw::DC* dc = m_op->GetViewDC();
    // From the middle of page 2 to page 9.
    m_op->InvertTextRange(dc, Line(2, 0), Line(9, 1), 3, 2, false);
    QImage want = blank.copy();
    for (int page = 3; page <= 5; ++page)
        for (int i = 0; i < kLinesPerPage; ++i)
            InvertSpan(want, Line(page, i), 0, 6);
    EXPECT_TRUE(view.Image() == want) << "pages 3 to 5 whole, nothing else";
    // The same range drawn again takes the highlight away pixel for pixel.
    m_op->InvertTextRange(dc, Line(2, 0), Line(9, 1), 3, 2, false);
    EXPECT_TRUE(view.Image() == blank);
    // With page 2 on screen the first line is inverted from the start index; the reversed range
    // paints the same.
    m_op->m_firstPageOnScreen = 2;
    m_op->m_lastPageOnScreen = 2;
    m_op->InvertTextRange(dc, Line(9, 1), Line(2, 0), 2, 3, false);
    want = blank.copy();
    InvertSpan(want, Line(2, 0), 3, 6);
    InvertSpan(want, Line(2, 1), 0, 6);
    EXPECT_TRUE(view.Image() == want);
    m_op->InvertTextRange(dc, Line(9, 1), Line(2, 0), 2, 3, false);
    // The light highlight of a second range tints and comes off again.
    m_op->InvertTextRange(dc, Line(2, 0), Line(2, 0), 0, 2, true);
    TRect r;
    GetCharRangeRect(&m_t.doc, Line(2, 0)->GetFrame(), Line(2, 0), 0, 2, r);
    m_op->PageToDeviceRect(Line(2, 0)->GetPage(), &r);
    EXPECT_EQ(view.Image().pixelColor(r.left, r.top), QColor(0xDF, 0xDF, 0xFF));
    m_op->InvertTextRange(dc, Line(2, 0), Line(2, 0), 0, 2, true);
    EXPECT_TRUE(view.Image() == blank);
    m_op->ReleaseViewDC(dc);
}

TEST_F(HighlightTest, DropCaretAndDragPaintingAreReversible)
{
    Build(2);
    m_op->m_lastPageOnScreen = 2;
    TCImageView view(*m_op, 800, 2400);
    const QImage blank = view.Image().copy();
    m_op->DrawDropCaret(Line(1, 1), 2);
    EXPECT_FALSE(view.Image() == blank);
    m_op->DrawDropCaret(Line(1, 1), 2);
    EXPECT_TRUE(view.Image() == blank);

    // Tracking: a new place erases the old caret; erasing leaves nothing behind.
    TCScopedEditingServices keep;
    TCFrame* body = Line(1, 0)->GetFrame();
    EditingServices().frameFromPoint = [body](TCZelOp&, QPoint, TCPage*& page) {
        page = body->GetPage();
        return body;
    };
    const QPoint a(m_op->FrameXToDevice(body, 1000), m_op->FrameYToDevice(body, 600));
    const QPoint b(m_op->FrameXToDevice(body, 3000), m_op->FrameYToDevice(body, 2200));
    m_op->TrackDropCaret(a);
    EXPECT_TRUE(EditState().dropCaret.drawn);
    EXPECT_EQ(EditState().dropCaret.line, Line(1, 0));
    EXPECT_EQ(EditState().dropCaret.index, 1);
    const QImage atA = view.Image().copy();
    m_op->TrackDropCaret(a);
    EXPECT_TRUE(view.Image() == atA) << "the same place is left alone";
    m_op->TrackDropCaret(b);
    EXPECT_EQ(EditState().dropCaret.line, Line(1, 1));
    EXPECT_EQ(EditState().dropCaret.index, 3);
    m_op->DrawDropCaret(Line(1, 1), 3);
    EXPECT_TRUE(view.Image() == blank) << "only the new place is drawn";
    m_op->DrawDropCaret(Line(1, 1), 3);
    EraseDropCaret();
    EXPECT_FALSE(EditState().dropCaret.drawn);
    EXPECT_TRUE(view.Image() == blank);

    // A drag that extends the selection repaints only what changed.
    fw::DC* dc = m_op->GetViewDC();
    EditState().drag = {true, nullptr, 0};
    m_op->PaintTextSelection(dc, Line(1, 0), Line(1, 0), 1, 4);
    m_op->PaintTextSelection(dc, Line(1, 0), Line(1, 1), 1, 2);
    QImage want = blank.copy();
    InvertSpan(want, Line(1, 0), 1, 6);
    InvertSpan(want, Line(1, 1), 0, 2);
    EXPECT_TRUE(view.Image() == want);
    // Once the drag ends, painting the final range once more takes it away.
    EditState().drag = {};
    m_op->PaintTextSelection(dc, Line(1, 0), Line(1, 1), 1, 2);
    EXPECT_TRUE(view.Image() == blank);
    m_op->ReleaseViewDC(dc);
    EditState().dropCaret = {};
}

TEST_F(HighlightTest, DeselectingHidesTheCaretAndPostsTheTableCommand)
{
    Build(1);
    TCImageView view(*m_op, 800, 1200);
    TCCaret& caret = *m_t.doc.m_caret;
    caret.SetPosition(Line(1, 0), 2, TCCaret::kText, false, false);
    caret.ShowCaret();
    ASSERT_TRUE(view.CaretShown());
    m_op->m_caretKeyFlag = 1;
    m_op->DeselectAll();
    EXPECT_FALSE(view.CaretShown());
    EXPECT_EQ(caret.m_mode, TCCaret::kNone);
    EXPECT_EQ(m_op->m_caretKeyFlag, 0);
    EXPECT_EQ(view.posted, std::vector<int>{8500});
    EXPECT_EQ(m_op->m_rememberedPage, 1);

    // Leaving text editing from a block erases the highlight.
    const QImage blank = view.Image().copy();
    caret.SetSelection(Line(1, 0), 1, Line(1, 1), 3);
    EXPECT_FALSE(view.Image() == blank);
    m_op->LeaveTextEditing();
    EXPECT_EQ(caret.m_mode, TCCaret::kNone);
    EXPECT_TRUE(view.Image() == blank);
}

TEST_F(HighlightTest, CaretMovesAreLoggedForTheMacroRecorder)
{
    Build(2);
    TCMacroCapture logged;
    TCCaret& caret = *m_t.doc.m_caret;
    caret.SetPosition(Line(2, 1), 4, TCCaret::kText, false, false);
    m_op->RecordCaretMove();
    ASSERT_EQ(logged.actions.size(), 1u);
    EXPECT_EQ(logged.actions[0], (TCMacroCapture::Action{8350, {4, 5}, {}})) << "line 4 counted over the pages, column 5";
    EXPECT_EQ(m_op->m_rememberedPage, 2);
    // A text box logs its frame id and its own line number.
    TCFrame* box = m_t.AddFrame(Line(1, 0)->GetPage(), TCFrame::kTextBox, m_t.doc.GetBodyAnchoredFrames());
    TestDoc::AddLine(box, QStringLiteral("x"), true, false);
    TCLine* second = TestDoc::AddLine(box, QStringLiteral("yz"), false, true);
    caret.SetPosition(second, 1, TCCaret::kText, false, false);
    m_op->RecordCaretMove();
    EXPECT_EQ(logged.actions.back(), (TCMacroCapture::Action{8240, {box->m_id, 2, 2}, {}}));
    // Not while a block lies across frames.
    caret.m_mode = TCCaret::kBlock;
    caret.m_anchorLine = Line(1, 0);
    m_op->RecordCaretMove();
    EXPECT_EQ(logged.actions.size(), 2u);
}

class HintLog : public fw::Document::Listener {
public:
    void OnUpdate(Listener*, intptr_t hint, const fw::UpdateHint& page) override
    {
        if (hint > 0x1000)
            rects.emplace_back(*reinterpret_cast<const TRect*>(hint), static_cast<TCPage*>(page.object));
    }
    std::vector<std::pair<TRect, TCPage*>> rects;
};

TEST_F(HighlightTest, RepaintAreasOfFramesAndTheLastLineOnScreen)
{
    Build(4);
    HintLog log;
    m_t.doc.AddListener(&log);
    TCFrame* body = Line(1, 0)->GetFrame();
    m_t.doc.m_redrawSuppressFrame = body;
    InvalidateFrameArea(&m_t.doc, body);
    EXPECT_TRUE(log.rects.empty());
    m_t.doc.m_redrawSuppressFrame = nullptr;
    InvalidateFrameArea(&m_t.doc, body);
    ASSERT_EQ(log.rects.size(), 1u);
    // The outline's far edges lie one unit outside the rectangle.
    EXPECT_EQ(log.rects[0].first, (TRect{1440 - 120, 1440 - 120, 1440 + 7000 + 1 + 120, 15000 + 1 + 120}));
    EXPECT_EQ(log.rects[0].second, body->GetPage());

    // Selected frames, grown by what sticks out of them.
    TCFrame* box = m_t.AddFrame(body->GetPage(), TCFrame::kTextBox, m_t.doc.GetBodyAnchoredFrames());
    box->SetFrameRect({2000, 2000, 3000, 3000});
    TCLine* boxLine = TestDoc::AddLine(box, QStringLiteral("x"), true, true);
    TCFrame* inner = m_t.AddFrame(body->GetPage(), TCFrame::kTextBox, m_t.doc.GetBodyAnchoredFrames());
    inner->SetFrameRect({2500, 2500, 3600, 2900});
    boxLine->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(inner->m_id), 0, 3));
    boxLine->SetLineFlag(1, 1);
    TCSelectionSet selection;
    selection.AddTail(box);
    InvalidateSelectedFrames(&m_t.doc, &selection);
    EXPECT_EQ(log.rects.back().first, (TRect{2000 - 120, 2000 - 120, 3600 + 120, 3000 + 1 + 120}));
    selection.DeleteAllNodes();
    m_t.doc.RemoveListener(&log);

    // The body text's repaint stops at the last page a view shows; with no view, at the end.
    EXPECT_EQ(GetLastLineToInvalidate(&m_t.doc, body, Line(1, 0), Line(4, 1)), Line(4, 1));
    TCZelOp viewOp;
    viewOp.CopyFrom(*m_op);
    TCImageView view(viewOp, 100, 100);
    viewOp.m_firstPageOnScreen = 1;
    viewOp.m_lastPageOnScreen = 2;
    EXPECT_EQ(GetLastLineToInvalidate(&m_t.doc, body, Line(1, 0), Line(4, 1)), Line(2, 1));
    EXPECT_EQ(GetLastLineToInvalidate(&m_t.doc, Line(3, 0)->GetFrame(), Line(3, 0), Line(4, 1)), Line(3, 0));
    // A text box ends with its own last laid-out line.
    EXPECT_EQ(GetLastLineToInvalidate(&m_t.doc, box, boxLine, nullptr), boxLine);
}

// ---- benchmarks (MIR_BENCH=1) ----

bool Benchmarking() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

TEST_F(HighlightTest, BenchHighlightingAFiveHundredPageSelection)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    Build(500);
    m_op->m_zoom = 25;
    TCImageView view(*m_op, 300, 1200);
    m_op->m_firstPageOnScreen = 240;
    m_op->m_lastPageOnScreen = 242;
    m_op->m_scrollY = m_op->m_pagePositions.GetPagePosition(240).y;
    m_op->SyncMappingOrigin();
    fw::DC* dc = m_op->GetViewDC();
    const int rounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        m_op->InvertTextRange(dc, Line(1, 0), Line(500, 1), 1, 5, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_op->ReleaseViewDC(dc);
    std::printf("BENCH highlight of a 500-page selection (1000 lines), 3 pages on screen: %.3f ms per drawing\n",
                ms / rounds);
}

} // namespace
