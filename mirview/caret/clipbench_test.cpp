// Benchmark (MIR_BENCH=1): a 100-page body copied into a clip, through the private format, and
// pasted into another document; a search for an absent word over 500 pages.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/clippaste.h"
#include "caret/findreplace.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/profile_testing.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// The first lookup keeps a null pointer out of std::string when the variable is unset. Only the
// exact text "1" enables the run.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

// Seconds as a fraction, from the steady clock, so a change of the system time during a run can't
// distort them.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A document of short paragraphs laid out to at least `pages` pages.
std::unique_ptr<CZelDoc> MakePages(int pages)
{
    auto d = std::make_unique<CZelDoc>();
    EXPECT_TRUE(d->OnNewDocument());
    TCFrame* body = d->GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body->GetFirstLine();
    // Read before RemoveAll, which takes away the node it comes from; every paragraph is then
    // typed with this attribute.
    const uint16_t attr = line->GetCharNode(0)->attr;
    line->GetNodes()->RemoveAll();
    line->GetNodes()->InsertText(QStringLiteral("paragraph 0 of the benchmark text\n"), attr, 0);
    // An estimate of 46 one-line paragraphs a page: 100 pages give 4600, 500 give 23000. Nothing
    // here checks the pages reached; the test does that.
    const int paragraphs = pages * 46;
    for (int i = 1; i < paragraphs; ++i) {
        // Starts as a copy of the first line, then gets a node array of its own, so the text
        // inserted next is all it holds.
        auto* next = new TCLine(*line);
        next->SetNodes(std::make_unique<TCCharNodeArray>(10));
        next->GetNodes()->InsertText(QStringLiteral("paragraph %1 of the benchmark text\n").arg(i), attr, 0);
        body->GetLineList()->AddTail(next);
    }
    // One layout after all the paragraphs are in, instead of one for each.
    ReflowFrame(d.get(), body);
    return d;
}

// Visits every body line to reach the last, so the test calls it before starting the clock. Gives
// null if there is no first line.
TCLine* LastLine(CZelDoc& d)
{
    TCLine* last = nullptr;
    for (TCLine* l = d.GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        last = l;
    return last;
}

} // namespace

// Each stage works on the result of the one before, so a failed copy, read or paste ends the test.
// Times are only printed; no limit is set on them.
TEST(ClipBench, CopyAndPasteOfAHundredPagesAndFindOverFiveHundred)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    fw::TempProfile profile;
    std::unique_ptr<CZelDoc> source = MakePages(100);
    TCCaret& caret = *source->m_caret;
    TCLine* last = LastLine(*source);
    // Stops before the last node of the last line, the paragraph end that MakePages wrote there.
    caret.SetSelection(source->GetFirstBodyLine(), 0, last, last->GetCharCount() - 1);
    auto start = std::chrono::steady_clock::now();
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(caret));
    const double copy = Since(start);
    start = std::chrono::steady_clock::now();
    const QByteArray bytes = WriteClipBytes(clip);
    const double write = Since(start);
    // The read time also covers creating the target document, which ReadClipBytes needs.
    start = std::chrono::steady_clock::now();
    auto target = std::make_unique<CZelDoc>();
    ASSERT_TRUE(target->OnNewDocument());
    QString error;
    std::unique_ptr<TCClipData> read = ReadClipBytes(bytes, target.get(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    const double readSeconds = Since(start);
    start = std::chrono::steady_clock::now();
    target->m_caret->SetPosition(target->GetFirstBodyLine(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(*target->m_caret, *read), 1);
    const double paste = Since(start);
    std::printf("clip bench: %d pages (%lld characters, %lld bytes) copied in %.3f s, written in %.3f s, read in %.3f s, "
                "pasted and laid out in %.3f s (%d pages)\n",
                source->GetBodyPages()->GetSize(), static_cast<long long>(clip.TextLength()), static_cast<long long>(bytes.size()),
                copy, write, readSeconds, paste, target->GetBodyPages()->GetSize());
    EXPECT_GE(source->GetBodyPages()->GetSize(), 100);

    // Built before the clock restarts, so the layout of 500 pages stays out of the search time.
    std::unique_ptr<CZelDoc> big = MakePages(500);
    TCFindReplace engine(big->GetZelOp());
    engine.SetSearchText(QStringLiteral("absentword"));
    engine.InitRangeFromCaret(nullptr);
    start = std::chrono::steady_clock::now();
    // The word occurs in no paragraph MakePages writes, so no early match can cut the search
    // short; 0 is the expected result.
    EXPECT_EQ(engine.FindNext(), 0);
    const double find = Since(start);
    std::printf("find bench: an absent word over %d pages in %.3f s\n", big->GetBodyPages()->GetSize(), find);
    EXPECT_GE(big->GetBodyPages()->GetSize(), 500);
}
