// A line with room pulls words back from the next line exactly as far as a first composition
// breaks it: spaces after the last word that fits hang past the margin in both cases, so a
// paragraph's lines do not depend on what was composed before.
#include <gtest/gtest.h>

#include "undo/undo_testdoc.h"

namespace {

using undotest::NextLine;

class LinePullTest : public undotest::UndoDocTest {
protected:
    // Plain text in 110 paragraphs: from paragraph 100 on, the first line ends exactly where
    // "dog" fits and its space does not.
    LinePullTest()
    {
        m_plain = true;
        m_paragraphs = 110;
    }

    // The paragraph's lines, '|' after each.
    static QString Lines(TCLine* first)
    {
        QString out;
        for (TCLine* l = first; l; l = NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                out += n->kind == 0 && n->value != 10 ? QString(QChar(char16_t(n->value))) : QStringLiteral("¶");
            }
            out += QLatin1Char('|');
            if (l->IsParagraphLast())
                break;
        }
        return out;
    }
};

TEST_F(LinePullTest, TextTakenOutAgainGivesTheFirstLineBreaks)
{
    for (int paragraph : {5, 100}) {
        SCOPED_TRACE(paragraph);
        TCLine* p = Paragraph(paragraph);
        const QString first = Lines(p);
        ASSERT_GE(first.count(QLatin1Char('|')), 2);
        const uint16_t att = p->GetCharNode(0)->attr;
        // Five letters push the end of the first line on; taking them out pulls it back.
        p->GetNodes()->InsertText(QStringLiteral("xxxxx"), att, 2);
        Relayout(p);
        p = Paragraph(paragraph);
        ASSERT_NE(Lines(p), first);
        p->GetNodes()->RemoveAt(2, 5);
        Relayout(p);
        EXPECT_EQ(Lines(Paragraph(paragraph)).toStdString(), first.toStdString());
    }
}

// Spaces at a break hang at the end of the line, however many and wherever an edit put them: a
// space at the start of the next line (where redo puts back one typed at the end of this one)
// joins the one that did not fit, and no wrapped line starts with a space.
TEST_F(LinePullTest, ASpaceOpeningTheNextLineHangsWithTheOneThatDidNotFit)
{
    const QString opened = Lines(Paragraph(100));
    ASSERT_TRUE(opened.contains(QStringLiteral(" |"))) << "the first line no longer breaks at a space";
    std::vector<QString> layouts;
    for (bool atNextLine : {false, true}) {
        SCOPED_TRACE(atNextLine ? "inserted at the next line's start" : "inserted at this line's end");
        SetUp();
        TCLine* p = Paragraph(100);
        ASSERT_EQ(Lines(p), opened);
        const uint16_t att = p->GetCharNode(0)->attr;
        if (atNextLine)
            NextLine(p)->GetNodes()->InsertText(QStringLiteral(" "), att, 0);
        else
            p->GetNodes()->InsertText(QStringLiteral(" "), att, p->GetCharCount());
        Relayout(p);
        layouts.push_back(Lines(Paragraph(100)));
        EXPECT_FALSE(layouts.back().contains(QStringLiteral("| "))) << layouts.back().toStdString();
        EXPECT_TRUE(layouts.back().contains(QStringLiteral("  |"))) << layouts.back().toStdString();
    }
    EXPECT_EQ(layouts[0].toStdString(), layouts[1].toStdString());
}

} // namespace
