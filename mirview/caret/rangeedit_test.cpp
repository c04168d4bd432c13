// Range text edits: replacement that keeps each character's attributes, and the case commands
// (Hangul and other codes above 255 never change).
#include "caret/position.h"

#include "caret/caretedit_testdoc.h"
#include "editing/zelop.h"
#include "model/paraatt.h"
#include "model/style.h"

namespace {

// Its own suite, so that this file runs only its own cases.
class RangeEditTest : public CaretEditTest {};


// The old text is "abcde fg" with "abcd" bold and "e" plain. Six characters replace the first
// five, so this covers both overwriting in place and running past the replaced text.
TEST_F(RangeEditTest, ReplacingAWordKeepsEachCharactersAttribute)
{
    SetText(QStringLiteral("abcde fg"));
    TCLine* line = Body()->GetFirstLine();
    TCTextAtt bold = doc->GetTextAttArray()->GetAtOrDefault(m_att);
    // The style bit is OR-ed in, so the other style bits and fields of the default attribute stay
    // the same and only this bit tells the two attributes apart.
    bold.SetStyle(uint16_t(bold.GetStyle() | 0x8000));
    const uint16_t b = doc->GetTextAttArray()->FindOrAdd(bold);
    for (int i = 0; i < 4; ++i)
        line->GetCharNode(uint16_t(i))->attr = b;
    // The end lies at 5, after "e", and the start at 0, so the range covers five characters and
    // leaves " fg" alone.
    TCRange range(line, 5, line, 0); // the caret end first
    const char16_t word[] = u"abcXYZ";
    ASSERT_TRUE(range.ReplaceText(word, 6, false, false));
    EXPECT_EQ(Text(), QStringLiteral("abcXYZ fg\n"));
    // The first line is fetched again instead of relying on the pointer taken before the edit.
    line = Body()->GetFirstLine();
    // New characters 0 to 4 take over the attributes of "abcde" one for one, so "Y" is plain like
    // the "e" it replaced. The sixth has no old character under it and comes out bold, not plain
    // like its left neighbour.
    const uint16_t want[] = {b, b, b, b, m_att, b};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(line->GetCharNode(uint16_t(i))->attr, want[i]);
    }
    // Shorter: the surplus goes.
    TCRange shorter(line, 6, line, 0);
    // Two characters go over six: "ok" overwrites "ab", and the four left over, "cXYZ", are
    // deleted.
    const char16_t two[] = u"ok";
    ASSERT_TRUE(shorter.ReplaceText(two, 2, false, false));
    EXPECT_EQ(Text(), QStringLiteral("ok fg\n"));
    // The replacement and the surplus deletion are one undo step.
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("abcXYZ fg\n"));
}

// Each case selects the line, runs one command, compares the text and then undoes it, so every
// command must also be a single undo step.
TEST_F(RangeEditTest, CaseCommandsLeaveHangulAlone)
{
    // The effect of each command shows in its pair of strings: 4105 raises, 4106 lowers, 4104
    // raises the first letter of each sentence, 4108 swaps the case, and 4107 raises the first
    // letter of each word and lowers the rest ("tWO" gives "Two"). The "é" has code 233, below the
    // limit of 255, so it does change to "É".
    struct Case {
        int command;
        const char* before;
        const char* after;
    } cases[] = {
        {4105, "abc 한글 déf", "ABC 한글 DÉF"},
        {4106, "ABC 한글 DEF", "abc 한글 def"},
        {4104, "one. two 한글", "One. Two 한글"},
        {4108, "aBc 한글", "AbC 한글"},
        {4107, "one tWO", "One Two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SetText(QString::fromUtf8(c.before));
        TCLine* line = Body()->GetFirstLine();
        // The last character of the line is its paragraph end, so the selection stops one short of
        // the character count.
        Caret().SetSelection(line, 0, line, line->GetCharCount() - 1);
        Caret().m_mode = TCCaret::kBlock;
        // The range starts out with no position; ChangeCase is handed the caret, whose block was
        // set just above.
        TCRange range;
        ASSERT_TRUE(range.ChangeCase(&Caret(), c.command));
        // The text read back ends with the paragraph end, code 10, which the strings in the table
        // do not carry.
        EXPECT_EQ(Text(), QString::fromUtf8(c.after) + QChar(10));
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
        EXPECT_EQ(Text(), QString::fromUtf8(c.before) + QChar(10));
    }
}

// More characters than the counting service counts (65,000), over 660 paragraphs (one paragraph
// that long would spend the time laying itself out): all of them go and the paragraphs join.
// (Undoing it puts the text back as one line that the composer then splits, which takes 15 s
// under the sanitizers; the surplus deletion's undo is checked on the short text above.)
TEST_F(RangeEditTest, ReplacingMoreThanSixtyFiveThousandCharactersReplacesThemAll)
{
    // With its paragraph end each paragraph has 100 characters, so 660 of them make 66,000, which
    // is 1,000 over the counted limit.
    const QString paragraph = QString(99, QLatin1Char('x')) + QChar(10);
    QString before;
    for (int i = 0; i < 660; ++i)
        before += paragraph;
    before += QStringLiteral("yz");
    SetText(before);
    // Guards the setup: if the text had not been split into its paragraphs, the joining checked
    // below would prove nothing.
    ASSERT_GT(Lines(), 600);
    // Offset 66,000 is the start of the last paragraph, just before "yz", so the range back to the
    // document's start holds the 660 paragraphs and not "yz".
    PlaceAt(66000);
    TCRange range(Caret().m_line, Caret().m_index, Body()->GetFirstLine(), 0);
    const char16_t word[] = u"abcde";
    ASSERT_TRUE(range.ReplaceText(word, 5, false, false));
    EXPECT_EQ(Text(), QStringLiteral("abcdeyz\n"));
    // On failure only the first 400 characters of the dump are printed, since the document could
    // still hold hundreds of lines.
    EXPECT_EQ(Lines(), 1) << Dump().substr(0, 400);
    EXPECT_EQ(range.GetState(), 1);
}

// Helpers for the style tests. They address text by document offset, counted over the chain of
// lines from the first one, where a paragraph end takes up one offset like any other character.
class RangeStyleTest : public CaretEditTest {
protected:
    // A style of the document's table: character kind (option byte 1) or paragraph kind.
    uint16_t AddStyle(const char* name, bool character, uint16_t parent, bool bold, int alignment = -1)
    {
        TCStyleAtt style;
        style.m_name = QString::fromUtf8(name);
        style.m_option = character ? 1 : 0;
        style.m_parent = parent;
        // Each value is set together with its mask bit. With no bold and alignment -1 neither is
        // touched, which gives a style that can only pass on what its parent sets.
        if (bold) {
            style.m_textAtt.SetStyle(TCTextAtt::kStyleBold);
            style.m_textMask = kTextMaskBold;
        }
        if (alignment >= 0) {
            style.m_para.att.SetAlignment(alignment);
            style.m_para.mask = kParaMaskAlignment;
        }
        return doc->GetStyleAttArray()->AddStyle(style);
    }
    // Subtracts the length of each line it passes until the offset falls inside one. In
    // "abcdef\nghi", offset 7 passes the first line's seven characters and becomes index 0, the
    // "g". An offset past the end gives the default attribute.
    const TCTextAtt& AttAt(int offset) const
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (offset < l->GetCharCount())
                return doc->GetTextAttArray()->GetAtOrDefault(l->GetCharNode(uint16_t(offset))->attr);
            offset -= l->GetCharCount();
        }
        return doc->GetTextAttArray()->GetDefault();
    }
    // Same walk as AttAt, but gives nullptr past the end. The callers here use the result without
    // a check, so their offsets must lie within the text.
    TCLine* LineAt(int offset) const
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (offset < l->GetCharCount())
                return l;
            offset -= l->GetCharCount();
        }
        return nullptr;
    }
    // Bold marks per character ('B' bold, '.' not) over the chain, paragraph ends as '|'.
    std::string BoldMap() const
    {
        std::string out;
        // Counts over the whole chain while i restarts on each line, because AttAt takes document
        // offsets. A paragraph end is tested first and prints '|' even if it is bold.
        int offset = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i, ++offset)
                out += l->GetCharNode(uint16_t(i))->value == 10 ? '|'
                       : (AttAt(offset).GetStyle() & TCTextAtt::kStyleBold) ? 'B'
                                                                              : '.';
        return out;
    }
    int Alignment(int offset) const
    {
        return doc->GetParaAttArray()->GetAt(LineAt(offset)->GetParaAttIndex()).GetAlignment();
    }
    // Covers the characters from "from" up to but not including "to"; equal offsets give an empty
    // range. It moves the real caret and leaves it at "from".
    TCRange RangeOf(int from, int to)
    {
        // The end is looked up and saved first, because the second PlaceAt overwrites the caret's
        // line and index.
        PlaceAt(to);
        TCLine* endLine = Caret().m_line;
        const int endIndex = Caret().m_index;
        PlaceAt(from);
        return TCRange(endLine, endIndex, Caret().m_line, Caret().m_index);
    }
};

TEST_F(RangeStyleTest, InsertTextAtEndCopiesTheNodeBeforeTheEnd)
{
    SetText(QStringLiteral("abXY"));
    TCTextAtt bold = doc->GetTextAttArray()->GetAtOrDefault(m_att);
    bold.SetStyle(TCTextAtt::kStyleBold);
    const uint16_t b = doc->GetTextAttArray()->FindOrAdd(bold);
    Body()->GetFirstLine()->GetCharNode(1)->attr = b;
    // A block is deleted first; the new characters copy the bold 'b' before the end.
    TCRange block = RangeOf(2, 4);
    // "XY" is deleted, then "cd" goes in after the bold "b". The -1 gives no attribute index, so
    // the one of "b" is used.
    ASSERT_TRUE(block.InsertTextAtEnd(u"cd", 2, 0, 0, -1, 1));
    EXPECT_EQ(Text(), QStringLiteral("abcd\n"));
    EXPECT_EQ(BoldMap(), ".BBB|");
    // The end moves along with the insertion: 2 after the deletion plus 2 new characters.
    EXPECT_EQ(block.m_end.GetIndex(), 4);
    // A given attribute index and kind replace the template's.
    block.CollapseToEnd(); // else the characters just put in would go first
    ASSERT_TRUE(block.InsertTextAtEnd(u"e", 1, 7, 0, m_att, 1));
    EXPECT_EQ(Text(), QStringLiteral("abcde\n"));
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(4)->kind, 7);
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(4)->attr, m_att);
    // A range without a position has nowhere to insert and must refuse.
    EXPECT_FALSE(TCRange().InsertTextAtEnd(u"x", 1, 0, 0, -1, 1));
}

TEST_F(RangeStyleTest, UnlinkFieldsMakesTheMarksOfABlockPlain)
{
    SetText(QStringLiteral("a[b]c[d"));
    TCLine* line = Body()->GetFirstLine();
    // Marks are characters of kind 4 told apart by their flags: 0x01 on the two "[" and 0x02 on
    // the "]". The last "[" also carries 0x20, which gives 0x21.
    const struct {
        int index;
        uint8_t flags;
    } marks[] = {{1, 0x01}, {3, 0x02}, {5, 0x21}};
    for (const auto& m : marks) {
        line->GetCharNode(uint16_t(m.index))->kind = 4;
        line->GetCharNode(uint16_t(m.index))->flags = m.flags;
    }
    // An empty range holds no mark, so nothing is done and the result is false.
    EXPECT_FALSE(RangeOf(1, 1).UnlinkFields());
    // Covers indexes 0 to 3, so the marks at 1 and 3 lose kind and flags while the one at 5,
    // outside the block, must keep both.
    ASSERT_TRUE(RangeOf(0, 4).UnlinkFields());
    line = Body()->GetFirstLine();
    const struct {
        int index;
        uint8_t kind, flags;
    } want[] = {{1, 0, 0}, {3, 0, 0}, {5, 4, 0x21}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.index);
        EXPECT_EQ(line->GetCharNode(uint16_t(w.index))->kind, w.kind);
        EXPECT_EQ(line->GetCharNode(uint16_t(w.index))->flags, w.flags);
    }
    // A mark with flag 0x20 is an anchor once unlinked.
    ASSERT_TRUE(RangeOf(4, 7).UnlinkFields());
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(5)->kind, 3);
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(5)->flags, 0);
}

TEST_F(RangeStyleTest, StyleIdsAreSetAndTheirUsesRemoved)
{
    SetText(QStringLiteral("abcdef\nghi\njk"));
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    const uint16_t chars = AddStyle("emphasis", true, 0, false);
    const uint16_t para = AddStyle("body", false, 0, false);
    const uint16_t child = AddStyle("body child", false, para, false);
    TCZelOp* op = doc->GetZelOp();
    TCTextAtt bold = doc->GetTextAttArray()->GetAtOrDefault(m_att);
    bold.SetStyle(TCTextAtt::kStyleBold);
    Body()->GetFirstLine()->GetCharNode(2)->attr = doc->GetTextAttArray()->FindOrAdd(bold);
    // Offsets 1 to 3 take the character style. The paragraph range from 7 to 12 ends in the middle
    // of "jk", yet both paragraphs it touches take the style number.
    RangeOf(1, 4).SetCharStyle(op, chars);
    RangeOf(7, 12).SetLineStyle(op, para);
    std::string ids;
    for (int i = 0; i < 6; ++i)
        ids += AttAt(i).GetCharStyleId() == chars ? 'S' : '.';
    EXPECT_EQ(ids, ".SSS..");
    EXPECT_EQ(BoldMap().substr(0, 6), "..B..."); // the other fields stay
    EXPECT_EQ(LineAt(7)->GetStyleNumber(), para);
    EXPECT_EQ(LineAt(11)->GetStyleNumber(), para);
    EXPECT_NE(LineAt(0)->GetStyleNumber(), para);

    // The range stands at the start of the document, but the uses at offsets 7 and 11 go as well:
    // the removal is not limited to the range.
    TCRange anywhere;
    anywhere.SetToStartOfDoc(doc.get());
    ASSERT_TRUE(anywhere.RemoveStyleUses(op, chars));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(AttAt(i).GetCharStyleId(), 0) << i;
    EXPECT_EQ(BoldMap().substr(0, 6), "..B...");
    ASSERT_TRUE(anywhere.RemoveStyleUses(op, para));
    EXPECT_EQ(LineAt(7)->GetStyleNumber(), 0);
    EXPECT_EQ(LineAt(11)->GetStyleNumber(), 0);
    // Styles that derive from the removed one are cut loose too, so no parent id is left pointing
    // at it.
    EXPECT_EQ(styles->FindById(child)->m_parent, 0);
}

TEST_F(RangeStyleTest, AParagraphStyleGoesOnTheCaretsParagraphAsOneUndoStep)
{
    SetText(QStringLiteral("one\ntwo\nthree"));
    const uint16_t id = AddStyle("loud", false, 0, true, 2);
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    // Offset 5 is inside "two", with no block selected; the whole paragraph must still take the
    // style.
    PlaceAt(5);
    const int before = Alignment(5);
    // The undo object takes the style's index in the table, while TCRange::ApplyStyle takes its
    // id, hence the conversion here.
    ASSERT_TRUE(doc->GetZelOp()->ApplyStyle(styles->IndexOfId(id), 0xFF));
    EXPECT_EQ(BoldMap(), "...|BBB|.....|");
    EXPECT_EQ(Alignment(5), 2);
    EXPECT_EQ(Alignment(0), before);
    EXPECT_EQ(Alignment(9), before);
    EXPECT_EQ(LineAt(5)->GetStyleNumber(), id);
    EXPECT_NE(LineAt(0)->GetStyleNumber(), id);
    EXPECT_EQ(Offset(), 5); // the caret is back where it was
    EXPECT_TRUE(styles->FindById(id)->m_flags & TCStyleAtt::kFlagUsed);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(BoldMap(), "...|...|.....|");
    EXPECT_EQ(Alignment(5), before);
    EXPECT_NE(LineAt(5)->GetStyleNumber(), id);

    // A style that is not in the table changes nothing.
    TCRange range(&Caret());
    EXPECT_FALSE(range.ApplyStyle(doc->GetZelOp(), 999, true, true));
    EXPECT_FALSE(doc->GetZelOp()->ApplyStyle(styles->GetSize() + 5, 0xFF));
}

TEST_F(RangeStyleTest, ACharacterStyleReachesTheCharactersThatDeriveFromIt)
{
    // "bc" gets the base style, "e" the derived one and "f" an unrelated one; "a" and "d" have
    // none.
    SetText(QStringLiteral("abcdef\ngh"));
    const uint16_t base = AddStyle("strong", true, 0, true);
    const uint16_t derived = AddStyle("stronger", true, base, false);
    const uint16_t other = AddStyle("quiet", true, 0, false);
    TCZelOp* op = doc->GetZelOp();
    RangeOf(1, 3).SetCharStyle(op, base);
    RangeOf(4, 5).SetCharStyle(op, derived);
    RangeOf(5, 6).SetCharStyle(op, other);
    // An empty range, so the characters that turn bold are found by their style and not by
    // selection.
    TCRange whole = RangeOf(0, 0);
    ASSERT_TRUE(whole.ApplyStyle(op, base, false, false));
    EXPECT_EQ(BoldMap(), ".BB.B.|..|");
    // "e" turns bold through its parent, though its own style sets no bold, and it keeps its own
    // id.
    EXPECT_EQ(AttAt(4).GetCharStyleId(), derived);
    EXPECT_EQ(AttAt(1).GetCharStyleId(), base);

    // With the range flag the block first takes the style.
    TCRange block = RangeOf(7, 8);
    ASSERT_TRUE(block.ApplyStyle(op, base, true, true));
    EXPECT_EQ(BoldMap(), ".BB.B.|B.|");
    EXPECT_EQ(AttAt(7).GetCharStyleId(), base);
    EXPECT_EQ(AttAt(8).GetCharStyleId(), 0);
}

TEST_F(RangeStyleTest, EnterAtAParagraphsEndAppliesItsNextStyle)
{
    SetText(QStringLiteral("Title"));
    const uint16_t body = AddStyle("body text", false, 0, true, 1);
    // Built by hand because the AddStyle helper has no parameter for the next style.
    TCStyleAtt heading;
    heading.m_name = QStringLiteral("heading");
    heading.m_next = body;
    const uint16_t head = doc->GetStyleAttArray()->AddStyle(heading);
    // Sets just the style number on the line; the heading itself carries no formatting, so the
    // first paragraph's look must not change.
    Body()->GetFirstLine()->SetStyleNumber(head);
    const int before = Alignment(0);
    PlaceAt(5);
    {
        // Lasts only for the two key presses, as the inner block ends before the checks.
        TCScopedEditFlag keyboard(EditState().keyboardDispatch, true);
        Caret().OnChar(13, 1, 1);
        Caret().OnChar('x', 1, 1);
    }
    EXPECT_EQ(Text(), QStringLiteral("Title\nx\n"));
    // "Title" and its paragraph end fill offsets 0 to 5, so the new paragraph and its "x" start at
    // 6.
    EXPECT_EQ(LineAt(6)->GetStyleNumber(), body);
    EXPECT_EQ(Alignment(6), 1);
    EXPECT_EQ(Alignment(0), before);
    EXPECT_EQ(BoldMap(), ".....|B|");
}

} // namespace
