// Benchmark: a script of 10,000 InsertChar statements through the runner, a statement per
// event-loop turn in its window. Runs only with MIR_BENCH=1; reports statements per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "automation/macros/macros_testing.h"

namespace {

// The characters of the body text on all pages.
int CharacterCount(CZelDoc* doc)
{
    int count = 0;
    for (int p = 0; p < doc->GetBodyPages()->GetSize(); ++p) {
        TCFrame* frame = doc->GetBodyPages()->GetAt(p)->GetFirstFrame();
        TCLine* last = frame ? frame->GetLastLine() : nullptr;
        for (TCLine* l = frame ? frame->GetFirstLine() : nullptr; l; l = l == last ? nullptr : l->GetNextRaw())
            count += l->GetNodes() ? l->GetCharCount() : 0;
    }
    return count;
}

class MacroBench : public macrotest::MacroFixture {};

TEST_F(MacroBench, TenThousandInsertChars)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    constexpr int kStatements = 10000;
    QStringList body;
    for (int i = 0; i < kStatements; ++i)
        body << QStringLiteral("    dmy = Zel90.InsertChar(-1, %1)").arg(i % 50 == 49 ? 13 : 'a' + i % 26);
    const QString path = WriteScript(QStringLiteral("bench.SBL"), Script(body));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_EQ(CharacterCount(doc), kStatements + 1) << "every character and the paragraph end";
    std::printf("macro script: %d statements in %.2f s = %.0f statements per second\n", kStatements + 1, seconds,
                (kStatements + 1) / seconds);
}

} // namespace
