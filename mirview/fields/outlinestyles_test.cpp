// Automatic outline styles: by type size (with the 70 per cent rule), by numbering (levels above
// the maximum left alone), and the style adjustment that stops at a missing level.
#include "dialogs/bullet.h"
#include "fields/generated_testing.h"
#include "fields/outlinestyles.h"
#include "model/style.h"

namespace {

using formattest::NextLine;

class OutlineStylesTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // The case loop calls SetUp again on the same fixture, so the list is emptied first;
        // otherwise it would grow by 12 texts with every case.
        m_texts.clear();
        for (int i = 0; i < 12; ++i)
            m_texts << QStringLiteral("paragraph %1").arg(i);
        formattest::FormatDocTest::SetUp();
    }

public:
    using formattest::FormatDocTest::doc;
    using formattest::FormatDocTest::Paragraph;
    // Gives a paragraph's characters a type size (twips).
    void Size(int p, uint16_t twips)
    {
        // The node's attribute is a copy that is changed and then looked up or added, so other
        // characters sharing the old attribute keep their size. Sizes are in twips, 20 to the
        // point: 400 is 20 points.
        for (TCLine* l = Paragraph(p); l; l = NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i) {
                TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(l->GetCharNode(uint16_t(i))->attr);
                att.SetHangulSize(twips);
                att.SetLatinSize(twips);
                l->GetCharNode(uint16_t(i))->attr = doc->GetTextAttArray()->FindOrAdd(att);
            }
            if (l->IsParagraphLast())
                break;
        }
    }
    TCStyleAtt* Outline(int level) const
    {
        // The result is null when the style is missing, so a check may dereference it just for
        // levels whose style its case has left in place.
        return doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(21025) + QString::number(level));
    }
    uint16_t StyleOf(int p) const { return Paragraph(p)->GetStyleNumber(); }

    gentest::ScopedProgramStrings m_strings;
};

TEST_F(OutlineStylesTest, EdgeCases)
{
    struct Case {
        const char* what;
        std::function<void(OutlineStylesTest&)> prepare;
        int maxLevel;
        std::function<void(OutlineStylesTest&, uint16_t plain)> check;
    };
    const std::vector<Case> cases = {
        {"every paragraph in larger type: none is a heading",
         [](OutlineStylesTest& t) {
             // 280 twips is 14 points. All 12 paragraphs get it, so none is left at the body size,
             // and every style is expected to stay as it was.
             for (int p = 0; p < 12; ++p)
                 t.Size(p, 280);
         },
         9,
         [](OutlineStylesTest& t, uint16_t plain) {
             for (int p = 0; p < 12; ++p)
                 EXPECT_EQ(t.StyleOf(p), plain) << p;
         }},
        {"20 and 16 points over a 10-point body: levels 1 and 2",
         [](OutlineStylesTest& t) {
             // Paragraphs 0 and 5 share the largest size and so share level 1, although paragraph
             // 2 with level 2 stands between them: the level follows the size, not the position.
             t.Size(0, 400);
             t.Size(5, 400);
             t.Size(2, 320);
         },
         9,
         [](OutlineStylesTest& t, uint16_t plain) {
             EXPECT_EQ(t.StyleOf(0), t.Outline(1)->m_id);
             EXPECT_EQ(t.StyleOf(5), t.Outline(1)->m_id);
             EXPECT_EQ(t.StyleOf(2), t.Outline(2)->m_id);
             EXPECT_EQ(t.StyleOf(1), plain);
             // Level 1 takes the faces and the size its paragraphs had.
             const TCTextAtt& used = t.doc->GetTextAttArray()->GetAtOrDefault(t.Paragraph(0)->GetCharNode(0)->attr);
             EXPECT_EQ(t.Outline(1)->m_textAtt.GetHangulSize(), 400);
             EXPECT_EQ(t.Outline(1)->m_textAtt.GetLatinSize(), 400);
             EXPECT_EQ(t.Outline(1)->m_textAtt.GetLatinFace(), used.GetLatinFace());
             EXPECT_EQ(t.Outline(2)->m_textAtt.GetHangulSize(), 320);
         }},
        {"a numbered paragraph deeper than the maximum keeps its style",
         [](OutlineStylesTest& t) {
             TCBullet bullet;
             for (int k = 0; k < 5; ++k) {
                 auto level = std::make_unique<TCBulletLevel>();
                 level->kind = 0;
                 bullet.AddLevel(std::move(level));
             }
             // A paragraph's bullet number is the array index plus one, so index 0 is stored as 1.
             const uint16_t number = uint16_t(t.doc->GetBulletArray()->FindOrAdd(bullet) + 1);
             t.Paragraph(3)->SetBulletNumber(number);
             // Outline levels are stored from 0. With a maximum of 3, stored level 3 is one too
             // deep, while stored level 1 gets the style of level 2.
             t.Paragraph(3)->SetOutlineLevel(3); // level 4
             t.Paragraph(4)->SetBulletNumber(number);
             t.Paragraph(4)->SetOutlineLevel(1); // level 2
         },
         3,
         [](OutlineStylesTest& t, uint16_t plain) {
             EXPECT_EQ(t.StyleOf(3), plain);
             EXPECT_EQ(t.StyleOf(4), t.Outline(2)->m_id);
         }},
        {"a missing level-2 style stops the adjustment after level 1",
         [](OutlineStylesTest& t) {
             // The sizes 20, 16 and 13 points still rank as levels 1, 2 and 3. The gap at level 2
             // doesn't move the 13-point paragraph up, but it does keep the level 3 style from
             // taking the 260 twips.
             t.doc->GetStyleAttArray()->DeleteStyle(t.Outline(2)->m_id);
             t.Size(0, 400);
             t.Size(2, 320);
             t.Size(4, 260);
         },
         9,
         [](OutlineStylesTest& t, uint16_t plain) {
             EXPECT_EQ(t.StyleOf(0), t.Outline(1)->m_id);
             EXPECT_EQ(t.StyleOf(2), plain) << "no style to give";
             EXPECT_EQ(t.StyleOf(4), t.Outline(3)->m_id);
             EXPECT_EQ(t.Outline(1)->m_textAtt.GetHangulSize(), 400);
             EXPECT_NE(t.Outline(3)->m_textAtt.GetHangulSize(), 260) << "the adjustment ended at level 2";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case deletes or alters styles, numbers or sizes in the document, so each starts
        // from a newly made one.
        doc.reset();
        SetUp();
        // The style is read before the case prepares anything, as the value that untouched
        // paragraphs are compared with.
        const uint16_t plain = StyleOf(1);
        c.prepare(*this);
        AssignOutlineStyles(doc.get(), c.maxLevel);
        c.check(*this, plain);
    }
}

} // namespace
