// Benchmark (MIR_BENCH=1): 10,000 recorded keystrokes in a 100-page document, laid out as typing
// does, then everything undone and redone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "editing/charedit.h"
#include "layout/navigation.h"
#include "undo/undo_testdoc.h"

using namespace undotest;

namespace {

class UndoBench : public UndoDocTest {
protected:
    // The base fixture's SetUp builds and saves the document before the test body can skip, so the
    // size has to be chosen here. With the benchmark off, two paragraphs keep that work small.
    UndoBench()
    {
        m_plain = true;
        m_paragraphs = Enabled() ? 2200 : 2;
    }
    static bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }
};

// The clock is monotonic, so a change of the system time during a run can't distort the result.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST_F(UndoBench, TenThousandKeystrokesUndoneAndRedone)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    const int pages = doc->GetBodyPages()->GetSize();
    ASSERT_GE(pages, 100);
    std::vector<TCLine*> paragraphs;
    for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
        if (l->IsParagraphFirst())
            paragraphs.push_back(l);
    // 500 runs of 20 keystrokes, each run in its own paragraph: 500 entries, within the limit.
    std::mt19937 random(7);
    // The fixed seed makes the order repeatable, and shuffling scatters the runs over the document
    // instead of typing through it from the top.
    std::shuffle(paragraphs.begin(), paragraphs.end(), random);
    const uint16_t attr = paragraphs[0]->GetCharNode(0)->attr;
    std::vector<uint32_t> text;
    // Each node is packed into one number, so a changed attribute shows as well as a changed
    // character: value 0xAC00 with attribute 3 gives 0x3AC00. Line breaks made by the layout leave
    // no trace here.
    for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            text.push_back(l->GetCharNode(uint16_t(i))->value ^ (uint32_t(l->GetCharNode(uint16_t(i))->attr) << 16));
    const auto typing = std::chrono::steady_clock::now();
    for (int run = 0; run < 500; ++run) {
        TCLine* line = paragraphs[size_t(run)];
        for (int k = 0; k < 20; ++k) {
            // The index moves on with the typing, from 3 to 22, so the 20 insertions of a run
            // adjoin and can join into one undo entry.
            ASSERT_EQ(InsertCharNode(doc.get(), line, 3 + k, MakeCharNode(u"가나다ab"[k % 5], attr, 0), kUndoRecord), 1);
            TCLine* first = line->GetParagraphFirstLine();
            ComposeFromLine(doc.get(), first ? first : line, line, 0, kRepaintToFrameEnd, nullptr, 0);
        }
    }
    const double typed = Seconds(typing);
    // 10,000 insertions in 500 entries means that each run was merged and no two runs were.
    ASSERT_EQ(Undo().GetUndoCount(), 500);
    // Saving stays outside the timed stretches: the typing time is already taken and the undo
    // clock starts afterwards.
    const Streams last = Save();

    const auto undoing = std::chrono::steady_clock::now();
    // A failed step leaves the test at once, so the loop can't spin on an entry that won't replay.
    while (Undo().CanUndo())
        ASSERT_EQ(Undo().Undo(Op()), 1);
    const double undone = Seconds(undoing);
    std::vector<uint32_t> after;
    for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            after.push_back(l->GetCharNode(uint16_t(i))->value ^ (uint32_t(l->GetCharNode(uint16_t(i))->attr) << 16));
    EXPECT_TRUE(after == text);
    // Undo all gives the first file back, every page included.
    const Streams back = Save();
    // A stream missing from the second save counts as differing, just like one with changed bytes.
    int differing = 0;
    for (const auto& [name, bytes] : s0)
        differing += back.count(name) && back.at(name) == bytes ? 0 : 1;
    EXPECT_EQ(differing, 0) << Differences(back, s0).toStdString();

    const auto redoing = std::chrono::steady_clock::now();
    while (Undo().CanRedo())
        ASSERT_EQ(Undo().Redo(Op()), 1);
    const double redone = Seconds(redoing);
    const Streams again = Save();
    EXPECT_TRUE(again == last) << Differences(again, last).toStdString();

    // Time per keystroke is the total in microseconds over 10,000, so 2.5 s prints as 250.0 us.
    std::printf("[bench] %d pages: 10000 keystrokes %.3f s (%.1f us each, layout included); undo all (500 entries) "
                "%.3f s; redo all %.3f s; streams differing from the first save after undo all: %d of %zu\n",
        pages, typed, typed * 1e6 / 10000, undone, redone, differing, s0.size());
}
