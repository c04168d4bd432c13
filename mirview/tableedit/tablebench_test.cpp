// Benchmark (MIR_BENCH=1): the grid of a 2,000-row table continued over three pieces, and one fit
// pass over 1,000 queued cells.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"

using namespace tabletest;

namespace {

// Only the exact value "1" switches the benchmark on; getenv is tested for null before a string is
// built from it.
bool BenchEnabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

// Times two things apart: building the grid, averaged over 20 runs, and a single fit pass.
TEST(TableBench, GridOfALongChainAndAFitPass)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    ChainDoc d;
    TCCaret caret;
    TCZelOp op;
    op.m_document = &d.doc;
    op.m_caret = &caret;
    TCTableManager* m = op.GetTableManager();
    CTable* first = nullptr;
    // The pieces have 667, 667 and 666 rows. The running row count sets each one's offset: 1000,
    // 201100 and 401200.
    for (int piece = 0, rows = 0; piece < 3; ++piece) {
        const int n = piece < 2 ? 667 : 666;
        CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, n, 3, 1000, 1000 + rows * 300, 1000, 300), 1);
        first = first ? first : t;
        rows += n;
    }
    ASSERT_EQ(m->SelectTable(1, first->GetFrame(), 0, 0, 0), 1);
    // 2,000 rows are bounded by 2,001 lines, which proves that the grid covers all three pieces.
    ASSERT_EQ(m->m_rowLines.size(), 2001u);
    const int kRuns = 20;
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        m->BuildGrid(1);
    std::printf("grid of 2,000 rows in three pieces: %.3f ms\n", Seconds(t) * 1000 / kRuns);

    CTable* fit = d.Anchor(MakeTableFrame(d.doc, d.page, 500, 2, 1000, 1000, 1000, 300), 2);
    // The cells are laid out before the clock restarts, so this work stays out of the measured fit
    // pass.
    fit->ForEachCell([&](TCTableCell* c) { ReflowFrame(&d.doc, c->GetFrame()); });
    fit->ForEachCell([&](TCTableCell* c) { m->m_fitQueue.push_back(c); });
    // 500 rows of two cells each.
    ASSERT_EQ(m->m_fitQueue.size(), 1000u);
    t = std::chrono::steady_clock::now();
    EXPECT_EQ(m->FitQueuedCells(0, 1), 1);
    std::printf("fit pass over 1,000 queued cells: %.3f s\n", Seconds(t));
    m->Reset();
}
