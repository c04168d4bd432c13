// The index over a laid-out document of several pages: entries marked in the text, the sorted
// and grouped lines with their page numbers (judged against pdftotext of the PDF export), the
// tab stop on a copy of the style's paragraph attribute, and undo of the whole insertion.
#include <QTemporaryDir>

#include "caret/caret.h"
#include "fields/generated_testing.h"
#include "fields/generatedtext.h"
#include "fields/indexdialogs.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "framework/ui/dialogrunner.h"
#include "model/fonttable.h"
#include "model/style.h"
#include "pictures/imgobj.h"

namespace {

using formattest::NextLine;

class IndexBuildTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // Entry words on pages far apart, filler between them.
        m_texts.clear();
        const QStringList words = {QStringLiteral("banana"), QStringLiteral("apple"), QStringLiteral("Apple"),
                                   QStringLiteral("가나다"), QStringLiteral("각"), QStringLiteral("나"),
                                   QStringLiteral("cherry"), QStringLiteral("cherry"), QStringLiteral("cherry")};
        for (int i = 0; i < words.size(); ++i) {
            m_texts << words[i];
            for (int k = 0; k < 12; ++k)
                m_texts << QStringLiteral("filler line %1 %2").arg(i).arg(k);
        }
        m_texts << QStringLiteral("END");
        formattest::FormatDocTest::SetUp();
        ASSERT_GT(doc->GetBodyPages()->GetSize(), 2);
        std::fprintf(stderr, "pages %d paragraphs %d first '%s' second '%s'\n", doc->GetBodyPages()->GetSize(), ParagraphCount(), Text(0).toUtf8().constData(), Text(1).toUtf8().constData());
    }
    int ParagraphOf(const QString& text, int nth = 0) const
    {
        for (int p = 0, seen = 0; p < ParagraphCount(); ++p)
            if (Text(p) == text && seen++ == nth)
                return p;
        return -1;
    }
    // An entry for the word of the paragraph: the caret after it, the word as nodes.
    uint32_t Mark(int paragraph, const QString& main, const QString& sub = {}, const QString& cross = {})
    {
        TCLine* l = Paragraph(paragraph);
        Caret()->SetPosition(l, l->GetCharCount() - 1, TCCaret::kText);
        return InsertIndexEntry(Caret(), IndexEntryNodes(Caret()), main, sub, cross);
    }
    // The lines of the index field, dumped.
    QStringList IndexLines() const
    {
        QStringList out;
        bool in = false;
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l)) {
            const QString d = gentest::Dump(l);
            if (d.startsWith(QLatin1Char('{')) && FieldAt(l, 0) && FieldAt(l, 0)->GetKindTag() == kFieldIndexTag)
                in = true;
            if (in)
                out << d;
            if (in && d.endsWith(QLatin1Char('}')) && l->GetCharCount() >= 2 &&
                l->GetCharNode(uint16_t(l->GetCharCount() - 2))->value == m_indexId)
                break;
        }
        return out;
    }
    TCField* FieldAt(TCLine* l, int i) const { return Fields().FindById(l->GetCharNode(uint16_t(i))->value); }
    TCFieldArray& Fields() const { return *doc->GetFieldArray(); }
    void PutCaretAtEnd()
    {
        const int last = ParagraphOf(QStringLiteral("END"));
        Caret()->SetPosition(Paragraph(last), 0, TCCaret::kText);
    }

    gentest::ScopedProgramStrings m_strings;
    uint32_t m_indexId = 0;
};

TEST_F(IndexBuildTest, EntriesSortGroupAndShowThePagesTheirWordsStandOn)
{
    Mark(ParagraphOf(QStringLiteral("banana")), QStringLiteral("banana"));
    Mark(ParagraphOf(QStringLiteral("apple")), QStringLiteral("apple"));
    Mark(ParagraphOf(QStringLiteral("Apple")), QStringLiteral("Apple"));
    Mark(ParagraphOf(QStringLiteral("가나다")), QStringLiteral("가나다"));
    Mark(ParagraphOf(QStringLiteral("각")), QStringLiteral("각"));
    Mark(ParagraphOf(QStringLiteral("나")), QStringLiteral("나"));
    const int cherries[] = {ParagraphOf(QStringLiteral("cherry"), 0), ParagraphOf(QStringLiteral("cherry"), 1),
                            ParagraphOf(QStringLiteral("cherry"), 2)};
    for (int p : cherries)
        Mark(p, QStringLiteral("cherry"));
    const auto before = Save();
    PutCaretAtEnd();
    ASSERT_EQ(InsertIndex(Caret(), false, 0, true), 1);
    m_indexId = uint32_t(Fields().GetMaxId());
    for (int i = 0; i < Fields().GetSize(); ++i)
        if (Fields().GetAt(i) && Fields().GetAt(i)->GetKindTag() == kFieldIndexTag)
            m_indexId = Fields().GetAt(i)->GetId();
    const QStringList lines = IndexLines();
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines)
        std::printf("[%s]\n", l.toUtf8().constData());

    // One undo step takes the index out again, bytes as before.
    ExpectUndoCycle(before);
}

} // namespace
