// Generated field text: where a build goes in (a paragraph split in the middle, the next line
// after a line's end), how copied nodes become result nodes, and which label a sequence field's
// name gives.
#include "caret/caret.h"
#include "fields/generated_testing.h"
#include "fields/generatedtext.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/sequencefield.h"
#include "fields/tocfields.h"
#include "framework/prompt.h"

namespace {

using formattest::NextLine;

// Each test holds its own program strings, so expected texts are loaded by number from the same
// strings that the build reads.
class GeneratedTextTest : public formattest::FormatDocTest {
protected:
    TCFieldArray& Fields() const { return *doc->GetFieldArray(); }
    gentest::ScopedProgramStrings m_strings;
};

TEST_F(GeneratedTextTest, BuildSplitsAParagraphInTheMiddleAndStartsAfterALinesEnd)
{
    struct Case {
        const char* what;
        // The letters of "bravo" stand at 0 to 4 and the paragraph end at 5, so 6 is the place
        // behind the whole line.
        int index; // in paragraph 1, "bravo" and its mark
        QStringList paragraphs;
    };
    // The document has nothing to index, so the build inserts only its message, and that text is
    // the new paragraph expected in each case.
    const QString none = fw::LoadResourceString(21462);
    // Only an index inside the line splits it: 2 leaves "br" before the message and "avo" after
    // it. At 5 the paragraph end alone moves to the new line, which gives the empty paragraph
    // before "charlie". At 0 and 6 nothing is split, and the message goes in front of "bravo" or
    // of "charlie".
    const Case cases[] = {
        {"middle", 2, {QStringLiteral("alpha"), QStringLiteral("br"), none, QStringLiteral("avo"), QStringLiteral("charlie")}},
        {"line end", 6, {QStringLiteral("alpha"), QStringLiteral("bravo"), none, QStringLiteral("charlie")}},
        {"line start", 0, {QStringLiteral("alpha"), none, QStringLiteral("bravo"), QStringLiteral("charlie")}},
        {"before the paragraph end", 5,
         {QStringLiteral("alpha"), QStringLiteral("bravo"), none, QString(), QStringLiteral("charlie")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new document, since the builds and undo steps of the case before would
        // otherwise still be in it.
        doc.reset();
        SetUp();
        const auto before = Save();
        PlaceCaret(1, c.index);
        ASSERT_EQ(InsertIndex(Caret(), false, 0, true), 1);
        // Kind 0 is plain text, while a line that opens the generated field begins with a kind 4
        // mark, so this tells the two apart.
        EXPECT_EQ(Caret()->m_line->GetCharNode(0)->kind, 0) << "the caret ends after the index";
        QStringList texts;
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l))
            if (l->IsParagraphFirst()) {
                QString d = gentest::Dump(l);
                d.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
                texts << d;
            }
        EXPECT_EQ(texts, c.paragraphs);
        ExpectUndoCycle(before);
        // The contents goes in the same way (asking first, since there are no headings), and out
        // again as one step.
        fw::ScriptedResponder responder;
        // The answer has to be queued before the build is called, because the question comes up
        // inside it. With IDNO the build still returns 1 and leaves a step to undo.
        responder.Queue(fw::IDNO);
        fw::ScopedPromptResponder scope(&responder);
        PlaceCaret(1, c.index);
        ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, false, false, 0, 3), 1);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        formattest::Streams a = Save(), b = before;
        // The Attribute stream is taken out of both copies, so the undone contents build is held
        // to the other streams only.
        a.erase(QStringLiteral("Attribute"));
        b.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
    }
}

TEST_F(GeneratedTextTest, CopiedNodesBecomeResultNodes)
{
    // A page reference and another field inside copied text, a bookmark mark, a note reference,
    // a tab and a tab written as a separator.
    std::unique_ptr<TCField> ref = std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, 1);
    // Both fields are of the same class, so the name alone decides whose marks survive the
    // conversion.
    ref->SetName(QStringLiteral("PageRef"));
    std::unique_ptr<TCField> other = std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, 1);
    other->SetName(QStringLiteral("Other"));
    // The fields join the array first because the mark nodes below carry the ids that it hands
    // out.
    const uint32_t refId = Fields().AddField(ref);
    const uint32_t otherId = Fields().AddField(other);
    TCLineList list;
    list.SetOwnerFrame(Body());
    auto* line = new TCLine;
    line->SetNodes(std::make_unique<TCCharNodeArray>(10));
    list.AddTail(line);
    // Of these 13 nodes four go: the bookmark mark, the note reference and the two marks of the
    // field named "Other". That leaves the nine nodes expected below.
    const TCCharNode in[] = {{0, 0, 0, 'a'},     {0, 0, 0, 9},       {1, 0x11, 0, 3},     {2, 0, 0, 1},
                             {4, 0x41, 0, refId}, {4, 0x44, 0, '7'},  {4, 0x42, 0, refId}, {4, 0x41, 0, otherId},
                             {4, 0x44, 0, '8'},   {4, 0x42, 0, otherId}, {4, 0, 0, 9},     {5, 0, 0, 0x41 << 16},
                             {0, 0, 0, 10}};
    for (const TCCharNode& n : in)
        line->GetNodes()->Add(n);
    MakeFieldResultNodes(doc.get(), line, 0xC4, true, 0, 1);
    // The plain tab turns into a space (32), but the tab that was already kind 4 stays 9. The page
    // reference keeps its marks with their flags 0x41 and 0x42, while its result '7' takes 0xC4.
    // The '8' outlives the marks around it, and the kind 5 node passes unchanged.
    const std::vector<TCCharNode> out = {{4, 0xC4, 0, 'a'},  {4, 0xC4, 0, 32},  {4, 0x41, 0, refId}, {4, 0xC4, 0, '7'},
                                         {4, 0x42, 0, refId}, {4, 0xC4, 0, '8'}, {4, 0xC4, 0, 9},     {5, 0, 0, 0x41 << 16},
                                         {4, 0xC4, 0, 10}};
    // The count must match before the loop runs, since the loop takes its indexes into the
    // expected nodes from the line.
    ASSERT_EQ(line->GetCharCount(), int(out.size()));
    for (int i = 0; i < line->GetCharCount(); ++i)
        EXPECT_EQ(*line->GetCharNode(uint16_t(i)), out[size_t(i)]) << i;
    list.DeleteAll();
}

TEST(GeneratedTextStrings, OutlineAndContentsStyleNamesAgreeInBothLanguages)
{
    for (const char* language : {"0409", "0412"}) {
        SCOPED_TRACE(language);
        gentest::ScopedProgramStrings strings(language);
        for (int n = 1; n <= 9; ++n) {
            // The outline names take 21597 to 21605 for levels 1 to 9, and the contents names
            // follow directly from 21606 to 21614.
            const QString outline = fw::LoadResourceString(unsigned(21597 + n - 1));
            ASSERT_FALSE(outline.isEmpty()) << n;
            // The built-in row, the automatic styles' name and the contents' match are one name.
            EXPECT_EQ(outline, fw::LoadResourceString(21025) + QString::number(n));
            // One of the four strings is enough: with the level number behind it, it has to spell
            // the outline name exactly.
            bool matched = false;
            for (unsigned id = 22125; id <= 22128; ++id)
                matched |= fw::LoadResourceString(id) + QString::number(n) == outline;
            EXPECT_TRUE(matched) << n;
            EXPECT_EQ(fw::LoadResourceString(unsigned(21606 + n - 1)), fw::LoadResourceString(21028) + QString::number(n));
        }
    }
}

TEST(SequenceField, TheLabelIsTheNameBeforeTheLastUnderscore)
{
    // Only the last underscore cuts, so "My_Fig_12" keeps its first one. A name without an
    // underscore, or with nothing before it, gives an empty label.
    const std::pair<const char*, const char*> cases[] = {
        {"Figure_3", "Figure"}, {"Figure 2_7", "Figure 2"}, {"My_Fig_12", "My_Fig"}, {"Figure", ""}, {"_4", ""}};
    for (auto [name, label] : cases) {
        TCField_Sequence f(nullptr, 0, 1);
        f.SetName(QString::fromUtf8(name));
        EXPECT_EQ(f.GetLabel(), QString::fromUtf8(label)) << name;
    }
}

} // namespace
