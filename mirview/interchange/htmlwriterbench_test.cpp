// Benchmark (MIR_BENCH=1): a 500-page document with tables written as HTML.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/gdi/testing.h"
#include "interchange/htmlwriter.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "table/table_testing.h"

namespace {

// The variable has to be exactly "1". The null test comes first because std::string must not be
// built from the null pointer that getenv returns for an unset variable.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

TEST(HtmlWriterBench, FiveHundredPagesWithTables)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCFrame* body = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body->GetFirstLine();
    // Read before RemoveAll empties the line, since the attribute is taken from the line's first
    // node and every paragraph's text is inserted with it.
    const uint16_t attr = line->GetCharNode(0)->attr;
    line->GetNodes()->RemoveAll();
    line->GetNodes()->InsertText(QStringLiteral("paragraph 0 of the benchmark text 한글 문장\n"), attr, 0);
    // Paragraph 0 is the line the new document already had, so the loop adds 22,999 more to reach
    // 500 * 46 = 23,000.
    for (int i = 1; i < 500 * 46; ++i) {
        auto* next = new TCLine(*line);
        // Each copied line gets a fresh node array before its own numbered text goes in.
        next->SetNodes(std::make_unique<TCCharNodeArray>(10));
        next->GetNodes()->InsertText(QStringLiteral("paragraph %1 of the benchmark text 한글 문장\n").arg(i), attr, 0);
        body->GetLineList()->AddTail(next);
    }
    ReflowFrame(&doc, body);
    // A 4 x 4 table in every 46th paragraph.
    int tables = 0;
    int n = 0;
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    for (TCLine* l = doc.GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l), ++n) {
        if (n % 46 != 0)
            continue;
        std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(doc, page, 4, 4, 1000, 1000, 1500, 400);
        TableOfFrame(table.get())->m_tableId = 1000 + tables++;
        TCCharNode anchor;
        anchor.kind = 3;
        // The frame's id ties the anchor character to its table, and it is read while the
        // unique_ptr still owns the frame. The release below then hands the frame to the
        // document's list of anchored frames.
        anchor.value = uint32_t(table->m_id);
        l->GetNodes()->InsertAt(0, anchor);
        doc.GetBodyAnchoredFrames()->AddFrame(table.release(), TCFrame::kNoZOrder);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.htm"));
    ASSERT_TRUE(doc.GetZelOp());
    // The clock starts once the document, its layout and the temporary folder are ready, so the
    // figure covers only creating the exporter and writing the file.
    const auto start = std::chrono::steady_clock::now();
    CHtmlExport exporter;
    ASSERT_TRUE(exporter.ExportToFile(path, doc.GetZelOp()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qint64 bytes = QFileInfo(path).size();
    std::printf("html writer bench: %d pages, %d tables: %lld bytes in %.3f s (%.2f MB/s)\n",
                int(doc.GetBodyPageCount()), tables, static_cast<long long>(bytes), seconds,
                double(bytes) / 1e6 / seconds);
    // Speed is printed but not checked. The test fails on a failed setup or export, or on an empty
    // file, not on a slow run.
    EXPECT_GT(bytes, 0);
}

} // namespace
