// The first run of the formatting model test (editing/format_modeltest.h), and the benchmark
// (MIR_BENCH=1): bold and a colour over a long document, numbering 5,000 paragraphs and one more
// at the top.
#include <chrono>

#include "editing/format_modeltest.h"

namespace {

using formattest::FormatDocTest;
using formatmodeltest::FormatModelTest;

TEST_F(FormatModelTest, RandomStepsAgainstAPlainReference) { RunModel(0); }

// ---- benchmark ----

bool BenchEnabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class FormatBench : public FormatDocTest {
protected:
    FormatBench()
    {
        if (!BenchEnabled())
            return; // the skipped test keeps the small document
        m_texts.clear();
        // Two lines each: 5,000 paragraphs fill more than 200 pages.
        for (int i = 0; i < 5000; ++i)
            m_texts << QStringLiteral("Paragraph %1: the quick brown fox jumps over the lazy dog again, and once more the "
                                      "quick brown fox jumps over the lazy dog.")
                           .arg(i);
    }
};

TEST_F(FormatBench, BoldAndColourOverEverythingThenNumbering)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    std::printf("body pages: %d\n", doc->GetBodyPageCount());
    EXPECT_GE(doc->GetBodyPageCount(), 200);
    Select(0, 0, ParagraphCount() - 1, 3);
    auto t = std::chrono::steady_clock::now();
    Op()->ToggleCharStyle(0x8000);
    std::printf("bold over select-all: %.3f s\n", Seconds(t));
    t = std::chrono::steady_clock::now();
    Op()->SetTextColor(0x0000FF, false, true);
    std::printf("colour over select-all: %.3f s\n", Seconds(t));
    auto numbering = std::make_unique<TCBullet>();
    numbering->BuildBuiltIn(11, 1033);
    Select(0, 0, ParagraphCount() - 1, 3);
    t = std::chrono::steady_clock::now();
    Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
    std::printf("numbering %d paragraphs: %.3f s\n", ParagraphCount(), Seconds(t));
    EXPECT_TRUE(Text(ParagraphCount() - 1).startsWith(QStringLiteral("[%1.").arg(ParagraphCount())));
    // One more numbered paragraph at the top: every number after it moves.
    TCLine* top = Paragraph(0);
    auto* fresh = new TCLine(*top);
    fresh->SetNodes(std::make_unique<TCCharNodeArray>(10));
    fresh->GetNodes()->InsertText(QStringLiteral("new\n"), top->GetCharNode(4)->attr, 0);
    fresh->SetBulletNumber(0);
    Body()->GetLineList()->AddHead(fresh);
    ReflowParagraph(doc.get(), fresh);
    PlaceCaret(0, 1);
    t = std::chrono::steady_clock::now();
    Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
    std::printf("one numbered paragraph inserted at the top: %.3f s\n", Seconds(t));
    EXPECT_TRUE(Text(ParagraphCount() - 1).startsWith(QStringLiteral("[%1.").arg(ParagraphCount())));
}

} // namespace
