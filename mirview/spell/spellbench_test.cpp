// Benchmark (MIR_BENCH=1): the idle-time spelling check of a 50-page document of mixed Korean and
// Latin paragraphs, laid out by the real composer, all pages on screen; pages per second of the
// first full pass (the dictionaries loaded beforehand).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "layout/textpos.h"
#include "model/modelhooks.h"
#include "spell/backgroundspell.h"
#include "spell/spellsession.h"
#include "undo/undo_testdoc.h"

using namespace undotest;

namespace {

// The null test comes first because building a std::string from a null pointer is undefined. Only
// the exact value 1 switches the benchmark on.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

class SpellBench : public UndoDocTest {
protected:
    SpellBench()
    {
        m_plain = true;
        // The 1120 paragraphs have to fill the 50 pages asserted in the test; a disabled run is
        // skipped, so two will do.
        m_paragraphs = Enabled() ? 1120 : 2;
    }
};

} // namespace

TEST_F(SpellBench, BackgroundCheckOfFiftyMixedPages)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    // Capped at 50, so once the assertion below holds the count is exactly 50 and every run
    // measures the same number of pages.
    const int pages = std::min(doc->GetBodyPages()->GetSize(), 50);
    ASSERT_GE(pages, 50);
    fw::TempProfile profile;
    auto savedLanguage = ModelHooks().uiLanguage;
    ModelHooks().uiLanguage = [] { return 1042; };
    const TCSpellingOptions savedOptions = SpellingOptions();
    ASSERT_TRUE(EnableBackgroundSpelling(true));
    // Both calls wait for a load still in progress, which keeps loading time out of the
    // measurement below.
    ASSERT_TRUE(SpellDictionaries::Get().HasKorean() && SpellDictionaries::Get().HasEnglish());

    TCZelOp op;
    op.Attach(doc.get());
    op.m_firstPageOnScreen = 1;
    op.m_lastPageOnScreen = int16_t(pages);
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    // The cap of 1000 ends the loop even if the check keeps reporting more work.
    while (CheckSpellingInBackground(op) && calls < 1000)
        ++calls;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int marked = 0, lines = 0;
    // Page numbers count from 1, GetAt from 0. The walk ends at the first line whose own page has
    // another number.
    for (int n = 1; n <= pages; ++n)
        for (TCLine* l = doc->GetBodyPages()->GetAt(n - 1)->GetFirstLine(); l && l->GetFrame()->GetPage()->m_pageNumber == n;
             l = l->GetOwner()->GetNextLine(l)) {
            ++lines;
            EXPECT_TRUE(l->IsSpellChecked());
            for (int i = 0; i < l->GetCharCount(); ++i)
                marked += (l->GetCharNode(uint16_t(i))->value & kSpellCheckMark) ? 1 : 0;
        }
    std::printf("background spelling: %d pages, %d lines, %d marked letters, %.3f s, %.1f pages/s\n", pages, lines,
        marked, seconds, pages / seconds);
    EXPECT_GT(marked, 0);
    EnableBackgroundSpelling(false);
    SpellingOptions() = savedOptions;
    ModelHooks().uiLanguage = savedLanguage;
}
