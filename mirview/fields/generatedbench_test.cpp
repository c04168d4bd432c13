// Benchmark (MIR_BENCH=1): the contents of a 500-page document with 2,000 headings and an index
// of 5,000 entries, each built and then its page references updated again.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "caret/caret.h"
#include "fields/generated_testing.h"
#include "fields/generatedtext.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/tocfields.h"
#include "model/style.h"

namespace {

using formattest::NextLine;

// Only the exact value 1 turns the benchmark on; an unset variable is tested first because a
// string cannot be made from null.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class GeneratedBench : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the large document is not
        // built in ordinary runs.
        if (!Enabled())
            GTEST_SKIP() << "set MIR_BENCH=1 to run";
        m_texts.clear();
        // Each heading is followed by ten filler paragraphs, which with END makes 2000 * 11 + 1 =
        // 22,001. The fillers start with a small t and END with E, so a leading H picks out the
        // headings.
        for (int h = 0; h < kHeadings; ++h) {
            m_texts << QStringLiteral("Heading %1 entry%2").arg(h).arg(h);
            for (int k = 0; k < kFiller; ++k)
                m_texts << QStringLiteral("text %1 %2 entry%3").arg(h).arg(k).arg(h * kFiller + k);
        }
        m_texts << QStringLiteral("END");
        const auto start = std::chrono::steady_clock::now();
        // The texts must be complete by now, since the document is there as soon as the base SetUp
        // returns. The time printed is that of this call.
        formattest::FormatDocTest::SetUp();
        std::printf("[bench] document of %d pages, %lld paragraphs made in %.2f s\n", doc->GetBodyPages()->GetSize(),
                    static_cast<long long>(m_texts.size()), Seconds(start));
    }
    // Walks the chain from the first line each time; the tests call it again after a build because
    // the last line may have changed.
    TCLine* Last() const
    {
        TCLine* l = Body()->GetFirstLine();
        while (TCLine* n = NextLine(l))
            l = n;
        return l;
    }

    static constexpr int kHeadings = 2000;
    static constexpr int kFiller = 10;
    // Built with the fixture, so the program's strings are in place before SetUp makes the
    // document.
    gentest::ScopedProgramStrings m_strings;
};

TEST_F(GeneratedBench, ContentsOf2000HeadingsOn500Pages)
{
    ASSERT_GE(doc->GetBodyPages()->GetSize(), 450);
    const TCStyleAtt* outline = doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(21597));
    ASSERT_TRUE(outline);
    int headings = 0;
    for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l))
        if (l->IsParagraphFirst() && l->GetCharCount() > 7 && l->GetCharNode(0)->value == 'H') {
            l->SetStyleNumber(outline->m_id);
            ++headings;
        }
    // Guards the measurement: a heading missed by the search would make the contents smaller than
    // the printed count.
    ASSERT_EQ(headings, kHeadings);
    // Index 0 of the last line puts the contents before END, after the headings.
    Caret()->SetPosition(Last(), 0, TCCaret::kText);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
    const double build = Seconds(start);
    TCLine* first = nullptr;
    for (TCLine* l = Body()->GetFirstLine(); l && !first; l = NextLine(l))
        if (gentest::Dump(l).startsWith(QStringLiteral("{Heading 0")))
            first = l;
    ASSERT_TRUE(first);
    start = std::chrono::steady_clock::now();
    UpdatePageRefFields(doc.get(), first, 0, Last());
    const double refs = Seconds(start);
    std::printf("[bench] contents of %d headings: build %.2f s, page-reference update %.2f s\n", kHeadings, build, refs);
}

TEST_F(GeneratedBench, IndexOf5000Entries)
{
    int marked = 0;
    auto start = std::chrono::steady_clock::now();
    for (TCLine* l = Body()->GetFirstLine(); l && marked < 5000; l = NextLine(l)) {
        // Six nodes are the minimum, so END with its paragraph end is passed over, as are the
        // follow-on lines of a paragraph.
        if (!l->IsParagraphFirst() || l->GetCharCount() < 6)
            continue;
        // The last node is the paragraph end, so the entry goes in just before it.
        Caret()->SetPosition(l, l->GetCharCount() - 1, TCCaret::kText);
        const QString word = QStringLiteral("entry%1").arg(marked);
        // The number advances only on success, so a refused word is tried again at the next
        // paragraph and the 5,000 entries stay distinct.
        if (InsertIndexEntry(Caret(), IndexEntryNodes(Caret()), word, {}, {}))
            ++marked;
    }
    const double marking = Seconds(start);
    ASSERT_EQ(marked, 5000);
    Caret()->SetPosition(Last(), 0, TCCaret::kText);
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(InsertIndex(Caret(), true, 1, true), 1);
    const double build = Seconds(start);
    TCLine* first = nullptr;
    for (TCLine* l = Body()->GetFirstLine(); l && !first; l = NextLine(l))
        if (l->GetCharCount() && l->GetCharNode(0)->kind == 4 && (l->GetCharNode(0)->flags & 1) &&
            dynamic_cast<TCField_Index*>(doc->GetFieldArray()->FindById(l->GetCharNode(0)->value)))
            first = l;
    ASSERT_TRUE(first);
    start = std::chrono::steady_clock::now();
    UpdatePageRefFields(doc.get(), first, 0, Last());
    const double refs = Seconds(start);
    std::printf("[bench] index of %d entries: marking %.2f s, build %.2f s, page-reference update %.2f s\n", marked,
                marking, build, refs);
}

} // namespace
