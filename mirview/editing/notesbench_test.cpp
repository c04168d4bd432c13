// Benchmark (MIR_BENCH=1): 200 pages of short paragraphs with three footnotes a page laid out
// from scratch, and the same text without notes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "framework/gdi/testing.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"

namespace {

// The null test comes first because building a std::string from a null pointer is undefined.
// Values other than exactly "1" leave the benchmark off.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

// Paragraphs "line N"; every fifteenth holds a footnote reference whose text waits in the first
// page's note area. The seconds the layout from scratch took.
double LayOut(int paragraphs, bool notes, int* pages, int* placed)
{
    CZelDoc d;
    EXPECT_TRUE(d.OnNewDocument());
    TCFrame* body = d.GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body->GetFirstLine();
    // Read before RemoveAll, which takes away the node that holds it.
    const uint16_t attr = line->GetCharNode(0)->attr;
    line->GetNodes()->RemoveAll();
    line->GetNodes()->InsertText(QStringLiteral("line 0\n"), attr, 0);
    TCFrame* area = nullptr;
    int count = 0;
    for (int i = 1; i < paragraphs; ++i) {
        auto* next = new TCLine(*line);
        next->SetNodes(std::make_unique<TCCharNodeArray>(10));
        next->GetNodes()->InsertText(QStringLiteral("line %1\n").arg(i), attr, 0);
        if (notes && i % 15 == 0) {
            ++count;
            // Index 2 puts the reference inside the word, after "li".
            next->GetNodes()->InsertAt(2, MakeCharNode(uint32_t(count), attr, 2, kNoteKindFootnote));
            // The area is made once, at the first reference (i = 15), and takes all later note
            // texts too; without notes it is never made.
            if (!area) {
                TRect r;
                GetFootnoteAreaRect(&d, body, r, true);
                area = CreateFootnoteFrame(&d, body, r);
                LinkFootnoteArea(body->GetPage(), area, body);
            }
            // The new line already holds the note's mark at index 0, so the text goes in at 1.
            TCLine* text = CreateNoteTextLine(&d, kNoteKindFootnote, count, 1, false);
            text->GetNodes()->InsertText(QStringLiteral("note %1").arg(count), attr, 1);
            area->GetLineList()->AddTail(text);
        }
        body->GetLineList()->AddTail(next);
    }
    // The notes were put in node by node, so the document's count has to be set by hand before the
    // layout.
    d.GetTypesetInfo()->GetFootnote().m_noteCount = uint16_t(count);
    const auto start = std::chrono::steady_clock::now();
    // Only this call is timed; building the lines and looking up the notes afterwards stay outside
    // the measurement.
    ReflowFrame(&d, body);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *pages = d.GetBodyPages()->GetSize();
    *placed = 0;
    // A Y of -1 marks a line that has not been laid out, so a text that is found but still waiting
    // does not count as placed.
    for (int n = 1; n <= count; ++n)
        if (TCLine* t = FindNoteText(&d, kNoteKindFootnote, n); t && t->GetY() != -1)
            ++*placed;
    return seconds;
}

} // namespace

TEST(NotesBench, TwoHundredPagesWithThreeFootnotesEachAndWithout)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    // About 45 paragraphs a page: 200 pages.
    const int paragraphs = 9000;
    int plainPages = 0, notePages = 0, unused = 0, placed = 0;
    const double plain = LayOut(paragraphs, false, &plainPages, &unused);
    const double notes = LayOut(paragraphs, true, &notePages, &placed);
    std::printf("notes bench: %d pages without notes in %.2f s; %d pages with %d footnotes (%d placed) in %.2f s\n",
                plainPages, plain, notePages, (paragraphs - 1) / 15, placed, notes);
    // The times are printed but not checked; the page count has only a lower bound, since 45
    // paragraphs a page is an estimate.
    EXPECT_GE(plainPages, 150);
    EXPECT_EQ(placed, (paragraphs - 1) / 15) << "every note text is laid out";
}
