/*
 * Checks where lines land when a frame's end would tear a paragraph. KeepDoc builds a two-page
 * document, sets the flags and paragraph options, then reflows once, and the table tests compare a
 * dump of the lines per page with the expected text. Two other tests call ApplyParagraphKeeps and
 * ComposeUntilConverged directly to see their results for a break mark and for a line without
 * nodes.
 */
#include "layout/keeprules.h"

#include <gtest/gtest.h>

#include "layout/reflow_testdoc.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"

using namespace flowtest;

namespace {

// Lays out `singles` one-line paragraphs and then a paragraph of `lines` lines (named p1..pN)
// over two pages of five lines, with the keep rules the flags ask for.
struct KeepDoc : FlowDoc {
    // Flags and options must be in place before ReflowFrame, as the keep rules take effect during
    // that reflow. singleOptionsIndex counts from 1 and gives the options to that single line
    // instead of the p lines; 0 gives them to the p lines.
    KeepDoc(int singles, int lines, uint32_t flags, uint32_t flags2 = 0, uint8_t options = 0,
            int singleOptionsIndex = 0)
        : FlowDoc(2)
    {
        doc.m_flags |= flags;
        doc.m_flags2 |= flags2;
        for (int i = 1; i <= singles; ++i) {
            TCLine* s = AddLine(Body(1), QStringLiteral("s%1").arg(i));
            if (i == singleOptionsIndex)
                s->SetParaAttIndex(AttWith(options));
        }
        if (lines > 0) {
            TCLine* p = AddParagraph(Body(1), "p", lines);
            for (; p && Text(p).startsWith('p'); p = NextAcross(p))
                p->SetParaAttIndex(singleOptionsIndex ? 0 : AttWith(options));
        }
        ReflowFrame(&doc, Body(1));
    }
    uint16_t AttWith(uint8_t options)
    {
        // Works on a copy, so the document's default attributes stay unchanged.
        TCParaAtt att = doc.GetParaAttArray()->GetDefault();
        att.SetFlags14(uint8_t(att.GetFlags14() | options));
        return doc.GetParaAttArray()->FindOrAdd(att);
    }
};

TEST(KeepRules, BuiltInRuleMovesALoneFirstLineOnAndPullsALoneLastLineAlong)
{
    // With five lines per page, four singles leave p1 alone at the bottom, while three leave room
    // for p1 and p2 and send p3 over alone.
    struct Case {
        const char* what;
        int singles, lines;
        uint32_t flags;
        const char* layout;
    } cases[] = {
        {"lone first line, rule off", 4, 3, 0, "1:s1 s2 s3 s4 p1|2:p2 p3"},
        {"lone first line moves on", 4, 3, CZelDoc::kLoneLineRule, "1:s1 s2 s3 s4|2:p1 p2 p3"},
        {"lone last line, rule off", 3, 3, 0, "1:s1 s2 s3 p1 p2|2:p3"},
        {"lone last line pulls its paragraph", 3, 3, CZelDoc::kLoneLineRule, "1:s1 s2 s3|2:p1 p2 p3"},
        {"paragraph at the frame top stays", 0, 6, CZelDoc::kLoneLineRule, "1:p1 p2 p3 p4 p5|2:p6"},
        {"web layout moves nothing", 4, 3, CZelDoc::kLoneLineRule | CZelDoc::kWebLayout, "1:s1 s2 s3 s4 p1|2:p2 p3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepDoc d(c.singles, c.lines, c.flags);
        EXPECT_EQ(d.Dump(), c.layout);
    }
}

TEST(KeepRules, AParagraphEndingWithABreakIsNeverMoved)
{
    // The first reflow runs with the rule off so that p3 stays torn off; the rule is switched on
    // only for the direct call.
    KeepDoc d(3, 3, 0);
    TCLine* last = d.Find("p3");
    (*last->GetNodes())[last->GetCharCount() - 1].flags = 2;
    d.doc.m_flags |= CZelDoc::kLoneLineRule;
    EXPECT_EQ(ApplyParagraphKeeps(&d.doc, d.Find("s1"), nullptr), nullptr);
    EXPECT_EQ(d.Dump(), "1:s1 s2 s3 p1 p2|2:p3");
}

TEST(KeepRules, ParagraphOptionsOfConvertedDocuments)
{
    constexpr uint8_t kLone = 0x08, kWithNext = 0x10, kTogether = 0x20;
    struct Case {
        const char* what;
        int singles, lines;
        uint8_t options;
        int singleWithOptions;
        const char* layout;
    } cases[] = {
        {"keep together", 3, 3, kTogether, 0, "1:s1 s2 s3|2:p1 p2 p3"},
        {"lone lines: a two-line tail moves", 2, 4, kLone, 0, "1:s1 s2 p1 p2|2:p3 p4"},
        {"lone lines: no first line left alone", 3, 3, kLone, 0, "1:s1 s2 s3|2:p1 p2 p3"},
        {"lone lines: a lone first line moves", 4, 3, kLone, 0, "1:s1 s2 s3 s4|2:p1 p2 p3"},
        {"keep with next: a one-line paragraph", 5, 2, kWithNext, 5, "1:s1 s2 s3 s4|2:s5 p1 p2"},
        {"no options: nothing moves", 4, 3, 0, 0, "1:s1 s2 s3 s4 p1|2:p2 p3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepDoc d(c.singles, c.lines, 0, CZelDoc::kConvertedForeign, c.options, c.singleWithOptions);
        EXPECT_EQ(d.Dump(), c.layout);
    }
}

TEST(KeepRules, ComposeUntilConvergedReportsABrokenChain)
{
    FlowDoc d;
    TCLine* a = FlowDoc::AddLine(d.Body(1), "a");
    // This line has a node array but no nodes, which makes composing fail.
    auto* empty = new TCLine;
    empty->EnsureNodes();
    d.Body(1)->GetLineList()->AddTail(empty);
    // Static because the hook lambda captures nothing; cleared since it outlives one run of the
    // test.
    static std::vector<int> errors;
    errors.clear();
    TCModelHooks hooks = ModelHooks();
    hooks.showErrorCode = [](int code) { errors.push_back(code); };
    ScopedModelHooks scoped(hooks);
    EXPECT_EQ(ComposeUntilConverged(&d.doc, a), nullptr);
    EXPECT_EQ(errors, std::vector<int>{1510});
}

} // namespace
