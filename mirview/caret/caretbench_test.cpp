// Benchmark (MIR_BENCH=1): 10,000 keystrokes typed at the caret on page 100 of a 200-page
// document, each inserted and laid out by the caret's own typing path; the time per keystroke.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "editing/editstate.h"
#include "layout/navigation.h"
#include "undo/undo_testdoc.h"

using namespace undotest;

namespace {

bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

class CaretBench : public UndoDocTest {
protected:
    CaretBench()
    {
        m_plain = true;
        m_paragraphs = Enabled() ? 4400 : 2;
    }
};

} // namespace

TEST_F(CaretBench, TenThousandKeystrokesOnPageOneHundred)
{
    if (!Enabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    const int pages = doc->GetBodyPages()->GetSize();
    ASSERT_GE(pages, 200);
    TCLine* target = nullptr;
    for (TCLine* l = GetDocumentFirstLine(doc.get()); l && !target; l = NextLine(l))
        if (l->IsParagraphFirst() && l->GetPage() && l->GetPage()->m_pageNumber == 100)
            target = l;
    ASSERT_NE(target, nullptr);
    TCCaret& caret = *doc->m_caret;
    caret.SetPosition(target, 5, TCCaret::kText, true);
    TCScopedKeyboardScript english(4);
    TCScopedEditFlag keyboard(EditState().keyboardDispatch, true);
    const char16_t keys[] = u"the quick brown fox 가나다 ";
    const int n = int(std::char_traits<char16_t>::length(keys));
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 10000; ++k) {
        // A new paragraph every 200 keystrokes, so that lines of every length are laid out.
        const char16_t c = k % 200 == 199 ? u'\n' : keys[k % n];
        ASSERT_EQ(caret.InsertTypedChar(c, 0, 0, 1, 4), 1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(caret.m_mode, TCCaret::kText);
    std::printf("[bench] %d pages: 10000 keystrokes at the caret on page 100 %.3f s (%.1f us each, layout included)\n",
        pages, seconds, seconds * 1e6 / 10000);
}
