// Benchmark (MIR_BENCH=1): moving 500 selected frames of one page by the selection move.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/selectionset.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/framemove.h"
#include "editing/zelop.h"
#include "model/framelist.h"

namespace {

// Only the exact value "1" switches the benchmark on; unset or any other value skips it, so
// ordinary test runs do not pay for it.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

} // namespace

TEST(FrameMoveBench, FiveHundredSelectedFrames)
{
    if (!Enabled())
        GTEST_SKIP() << "MIR_BENCH=1 runs the benchmark";
    automationtest::Host host;
    const int id = host.NewDocument();
    CZelDoc* doc = host.Document(id);
    ASSERT_TRUE(doc);
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrameList* list = page->GetAnchoredFrameList();
    for (int i = 0; i < 500; ++i) {
        auto* f = new TCFrame;
        f->m_type = TCFrame::kRectangle;
        f->m_id = doc->NewFrameId();
        // A grid of 25 columns and 20 rows: frames of 300 units every 400 units leave gaps of 100,
        // so none overlap. The last one, i = 499, starts at (10100, 8100).
        const TRect r{500 + (i % 25) * 400, 500 + (i / 25) * 400, 800 + (i % 25) * 400, 800 + (i / 25) * 400};
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(TCFrame::kRectangle));
        list->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        f->InsertAnchorAtCaret(0);
        op->GetSelection()->AddTail(f);
    }
    const TCFrame* first = op->GetSelection()->GetFirstFrame();
    const int32_t left = first->m_rect.left;
    // Creating, anchoring and selecting the frames lies outside the measured time.
    const auto start = std::chrono::steady_clock::now();
    MoveSelectedFrames(*op, nullptr, page, op->GetSelection(), 10, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ten device pixels become page units, so only the direction is checked. The time is printed
    // and has no limit, so a slow run does not fail.
    EXPECT_GT(first->m_rect.left, left);
    std::printf("moving 500 selected frames: %.3f s\n", seconds);
}
