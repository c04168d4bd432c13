// Benchmark (MIR_BENCH=1): 1,000 drawing shapes written as VML and read back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "docfile/zeldoc.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// Compared with exactly "1", so an unset variable or any other value leaves the benchmark skipped
// in ordinary test runs.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

int FrameCount(CZelDoc* doc)
{
    // A page may have no anchored frame list, in which case it adds nothing to the total.
    int n = 0;
    for (int i = 0; i < doc->GetBodyPages()->GetSize(); ++i)
        if (TCFrameList* list = doc->GetBodyPages()->GetAt(i)->GetAnchoredFrameList())
            n += list->GetCount();
    return n;
}

TEST(VmlBench, AThousandShapesWrittenAndReadBack)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    // VML_BENCH_SHAPES overrides the number of shapes; atoi turns text that is not a number into
    // 0, which runs the test with no shapes.
    const int count = std::getenv("VML_BENCH_SHAPES") ? std::atoi(std::getenv("VML_BENCH_SHAPES")) : 1000;
    automationtest::AppHost host;
    const QString in = host.File(QStringLiteral("in.html"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>shapes</p></body></html>");
    f.close();
    CZelDoc* doc = TheApp().OpenDocumentOfType(in, -1, false, 0, 0);
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    QElapsedTimer made;
    made.start();
    for (int i = 0; i < count; ++i) {
        // Lays the shapes out in rows of 20, each box 400 by 250 with gaps between, so none
        // overlap. Shape 21 is column 1, row 1: (1000,800) to (1400,1050).
        std::vector<TPoint> p{{500 + (i % 20) * 500, 500 + (i / 20) * 300}, {900 + (i % 20) * 500, 750 + (i / 20) * 300}};
        TCFrame* s = i % 3 == 0   ? CreateLineShape(*op, page, p, *doc->GetGrapAtt())
                     : i % 3 == 1 ? CreateEllipseShape(*op, page, p, *doc->GetGrapAtt())
                                  : CreateAutoShape(*op, page, p, *doc->GetGrapAtt(), 301, defaults);
        ASSERT_TRUE(s);
        // The rectangle is copied before anchoring and put back after the placement flags are
        // cleared, so the shape ends at its grid position whatever anchoring does to it.
        const TRect at = s->m_rect;
        op->InsertFrameAnchor(doc->GetFirstBodyLine(), 0, s, false, 0, TCFrame::kNoZOrder);
        s->m_flags &= ~TCFrame::kFlagPlacementMask;
        s->SetFrameRect(at, true);
    }
    std::printf("vml bench: %d shapes made in %.3f s\n", count, made.nsecsElapsed() / 1e9);
    const QString out = host.File(QStringLiteral("out/shapes.htm"));
    QDir().mkpath(QFileInfo(out).path());
    QElapsedTimer t;
    t.start();
    // Pushes the first timing out before the save, so it is still seen if the save crashes.
    std::fflush(stdout);
    ASSERT_EQ(doc->SaveInFormat(out, 11, false), 1);
    const double write = t.nsecsElapsed() / 1e9;
    t.restart();
    CZelDoc* back = TheApp().OpenDocumentOfType(out, -1, false, 0, 0);
    const double read = t.nsecsElapsed() / 1e9;
    ASSERT_TRUE(back);
    // EXPECT rather than ASSERT, so the timings below are printed even when the counts differ.
    EXPECT_EQ(FrameCount(back), count);
    std::printf("vml bench: %d shapes written in %.3f s (%lld bytes), read back in %.3f s\n", count, write,
                static_cast<long long>(QFileInfo(out).size()), read);
}

} // namespace
