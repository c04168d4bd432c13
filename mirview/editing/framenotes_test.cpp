// Frames whose text references footnotes, moved or copied to another page of a laid-out
// document: the note texts go with the references and every note is numbered where it now
// stands, as printing shows.
#include <gtest/gtest.h>

#include <optional>

#include <QRegularExpression>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/framemove.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"

namespace {

TCLine* Next(const TCLine* l) { return NextChainLine(l); }
int PageOf(const TCLine* l) { return l && l->GetPage() ? l->GetPage()->m_pageNumber : 0; }

// A new document of the installed program with enough paragraphs for three pages.
class FrameNotes : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        QString text;
        for (int i = 0; i < 150; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        Type(text);
        ASSERT_GE(PageCount(), 3);
        // Numbers per page, shown as <n>, so that the printed pages tell the numbering apart.
        Footnotes().m_scope = 0;
        Footnotes().m_format = QStringLiteral("<#>");
        ASSERT_TRUE(Footnote(2, 1));
        Type(QStringLiteral("aanote"));
        ASSERT_TRUE(Footnote(FirstParagraphOn(2) + 1, 1));
        Type(QStringLiteral("ccnote"));
        box = AddBoxWithNote(Page(1), QStringLiteral("inbox"), QStringLiteral("bxnote"));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(NoteText(2), QStringLiteral("bxnote"));
        ASSERT_EQ(NoteText(3), QStringLiteral("ccnote"));
    }

    TCNote& Footnotes() const { return doc->GetTypesetInfo()->GetFootnote(); }
    TCPage* Page(int n) const { return doc->GetBodyPages()->GetAt(n - 1); }
    TCFrame* Body() const { return Page(1)->GetFirstFrame(); }
    int PageCount() const { return doc->GetBodyPages()->GetSize(); }
    TCLine* Paragraph(int n) const
    {
        int seen = 0;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            if (l->GetNoteNumber() == 0 && l->IsParagraphFirst() && seen++ == n)
                return l;
        return nullptr;
    }
    int FirstParagraphOn(int page) const
    {
        for (int i = 0; Paragraph(i); ++i)
            if (PageOf(Paragraph(i)) == page)
                return i;
        return -1;
    }
    void Settle()
    {
        for (int guard = 0; doc->m_pendingLayoutPage > 0 && guard < 100; ++guard)
            op->LayoutInBackground();
    }
    void Type(const QString& text)
    {
        ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0, 0,
                                   nullptr),
                  1);
        Settle();
    }
    bool Footnote(int paragraph, int index)
    {
        op->GetCaret()->SetPosition(Paragraph(paragraph), index, TCCaret::kText);
        const bool made = InsertFootnote(*op) != 0;
        Settle();
        return made;
    }
    // A note's text without its mark and paragraph ends.
    QString NoteText(int number) const
    {
        QString out;
        for (TCLine* l = FindNoteText(doc, kNoteKindFootnote, number); l && l->GetNoteNumber() == number; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 0 && c->value != 10)
                    out += QChar(char16_t(c->value));
        return out;
    }
    // Every footnote text in the order of the note areas: number and text.
    std::vector<std::pair<int, QString>> Chain() const
    {
        std::vector<std::pair<int, QString>> out;
        TCLine* l = nullptr;
        for (int p = 1; p <= PageCount() && !l; ++p)
            if (TCFrame* area = Page(p)->GetFootnoteFrame())
                l = area->GetFirstLine();
        for (; l; l = Next(l))
            if (l->GetNoteNumber() && (out.empty() || out.back().first != l->GetNoteNumber()))
                out.push_back({l->GetNoteNumber(), NoteText(l->GetNoteNumber())});
        return out;
    }
    std::vector<int> NoteLinePages(int number) const
    {
        std::vector<int> pages;
        for (TCLine* l = FindNoteText(doc, kNoteKindFootnote, number); l && l->GetNoteNumber() == number; l = Next(l))
            pages.push_back(PageOf(l));
        return pages;
    }
    // The body's footnote references in text order: (number, number on its page).
    std::vector<std::pair<int, int>> Refs() const
    {
        std::vector<std::pair<int, int>> out;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsFootnoteRef(*n))
                    out.push_back({int(n->value & 0xFFFF), int(n->value >> 16)});
        return out;
    }

    // A floating text box in the middle of the page whose text holds one footnote reference,
    // its text put in the way a paste puts it.
    TCFrame* AddBoxWithNote(TCPage* page, const QString& text, const QString& note)
    {
        const int32_t mid = page->m_paper.m_height / 2;
        TCFrame* f = CreateTextBoxFrame(doc, page, {3000, mid, 7000, mid + 1200});
        if (!f) {
            ADD_FAILURE() << "no text box";
            return nullptr;
        }
        page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        f->InsertAnchorAtCaret(0);
        TCLine* line = f->GetFirstLine();
        if (!f->m_anchorLine || !line) {
            ADD_FAILURE() << "anchor " << f->m_anchorLine << " line " << line;
            return nullptr;
        }
        const uint16_t attr = line->GetCharCount() ? line->GetCharNode(0)->attr : 0;
        line->GetNodes()->InsertText(text, attr, 0);
        InsertFootnoteRefNode(doc, line, int(text.size()), 1, 1);
        TCLineList texts;
        TCLine* t = CreateNoteTextLine(doc, kNoteKindFootnote, 1, 1, false);
        t->GetNodes()->InsertText(note, attr, 1);
        texts.AddTail(t);
        // The reference takes the number its text was given, as a paste leaves it.
        const uint32_t first = InsertPastedFootnoteTexts(doc, line, 0, &texts);
        TCCharNode* ref = line->GetCharNode(uint16_t(text.size()));
        ref->value = (ref->value & 0xFFFF0000u) | (first & 0xFFFF);
        RenumberAllFootnotes(doc);
        ReflowFrame(doc, f);
        MarkLineRelayout(f->m_anchorLine);
        ReflowLines(doc, f->m_anchorLine, nullptr, 1);
        Settle();
        return f;
    }
    static int RefNumber(TCFrame* f)
    {
        for (TCLine* l = f->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsFootnoteRef(*n))
                    return int(n->value & 0xFFFF);
        return 0;
    }
    void SelectOnly(TCFrame* f)
    {
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(f);
    }
    // The text pdftotext reads from a page drawn the way printing draws it, without blanks; nothing
    // (the test then skips) without pdftotext.
    std::optional<QString> Printed(int page)
    {
        Settle();
        TCDrawContext ctx;
        ctx.doc = doc;
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 300;
        TCPage* p = Page(page);
        std::optional<QString> text =
            fw::gditest::PdfPageText([&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 300, true);
        if (text)
            text->remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }

    automationtest::Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    TCFrame* box = nullptr;
};

} // namespace

// The box goes from page 1 to the same place on page 2, below the reference of "ccnote": its note
// text leaves page 1's area and comes after "ccnote"; the numbers are 1 on page 1, 1 and 2 on
// page 2, and printing shows the same.
TEST_F(FrameNotes, AMovedBoxTakesItsNoteToTheNewPageAndBothPagesRenumber)
{
    SelectOnly(box);
    MoveSelectedFramesBy(*op, Page(2), op->GetSelection(), 0, 0);
    Settle();
    ASSERT_EQ(box->GetPage(), Page(2));
    ASSERT_NE(box->m_anchorLine, nullptr);
    EXPECT_EQ(PageOf(box->m_anchorLine), 2);
    EXPECT_EQ(Footnotes().m_noteCount, 3);
    EXPECT_EQ(NoteText(1), QStringLiteral("aanote"));
    EXPECT_EQ(NoteText(2), QStringLiteral("ccnote"));
    EXPECT_EQ(NoteText(3), QStringLiteral("bxnote"));
    EXPECT_EQ(RefNumber(box), 3);
    const std::vector<std::pair<int, QString>> order{
        {1, QStringLiteral("aanote")}, {2, QStringLiteral("ccnote")}, {3, QStringLiteral("bxnote")}};
    EXPECT_EQ(Chain(), order);
    EXPECT_EQ(NoteLinePages(1), std::vector<int>{1});
    EXPECT_EQ(NoteLinePages(2), std::vector<int>{2});
    // The box's note text is laid out on its new page, after the page's own note.
    EXPECT_EQ(NoteLinePages(3), std::vector<int>{2});
    const auto refs = Refs();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1], std::make_pair(2, 1)) << "ccnote is first on page 2";

    const std::optional<QString> one = Printed(1);
    if (!one)
        GTEST_SKIP() << "pdftotext not installed";
    const std::optional<QString> two = Printed(2);
    ASSERT_TRUE(two);
    EXPECT_TRUE(one->contains(QStringLiteral("<1>aanote"))) << one->toStdString();
    EXPECT_FALSE(one->contains(QStringLiteral("bxnote"))) << one->toStdString();
    EXPECT_FALSE(one->contains(QStringLiteral("inbox")));
    EXPECT_FALSE(one->contains(QStringLiteral("<2>"))) << one->toStdString();
    EXPECT_TRUE(two->contains(QStringLiteral("inbox<2>"))) << two->toStdString();
    EXPECT_TRUE(two->contains(QStringLiteral("<1>ccnote"))) << two->toStdString();
    EXPECT_TRUE(two->contains(QStringLiteral("<2>bxnote"))) << two->toStdString();
}

// A copy of the box on page 2 gets a note text of its own there; the original keeps its note.
TEST_F(FrameNotes, ACopiedBoxCarriesACopyOfItsNote)
{
    SelectOnly(box);
    CopySelectedFramesBy(*op, Page(2), 0, 0);
    Settle();
    TCFrame* copy = op->GetSelection()->GetFirstFrame();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, box);
    EXPECT_EQ(copy->GetPage(), Page(2));
    EXPECT_EQ(Footnotes().m_noteCount, 4);
    EXPECT_EQ(RefNumber(box), 2);
    EXPECT_EQ(RefNumber(copy), 4);
    EXPECT_EQ(NoteText(2), QStringLiteral("bxnote"));
    EXPECT_EQ(NoteText(3), QStringLiteral("ccnote"));
    EXPECT_EQ(NoteText(4), QStringLiteral("bxnote"));
    const std::vector<std::pair<int, QString>> order{{1, QStringLiteral("aanote")}, {2, QStringLiteral("bxnote")},
                                                     {3, QStringLiteral("ccnote")}, {4, QStringLiteral("bxnote")}};
    EXPECT_EQ(Chain(), order);
    for (int p : NoteLinePages(4))
        EXPECT_GE(p, 2);
    EXPECT_NE(FindNoteText(doc, kNoteKindFootnote, 2), FindNoteText(doc, kNoteKindFootnote, 4));
}

// A page whose text starts with an endnote text cannot take the box's note: nothing moves.
TEST_F(FrameNotes, NoMoveOntoAPageThatBeginsWithEndnoteText)
{
    const int before = box->m_rect.top;
    TCLine* first = Page(2)->GetFirstLine();
    ASSERT_NE(first, nullptr);
    const uint16_t number = first->GetNoteNumber();
    first->SetNoteNumber(1);
    SelectOnly(box);
    MoveSelectedFramesBy(*op, Page(2), op->GetSelection(), 0, 100);
    first->SetNoteNumber(number);
    EXPECT_EQ(box->GetPage(), Page(1));
    EXPECT_EQ(box->m_rect.top, before);
    EXPECT_EQ(NoteText(2), QStringLiteral("bxnote"));
}

// Moved up on its own page above the reference of "aanote", the box's anchor goes before it: its
// note becomes the first, ahead of "aanote" in the area.
TEST_F(FrameNotes, AnAnchorMovedPastAnotherReferenceReordersTheNotes)
{
    TCLine* first = Paragraph(0);
    ASSERT_NE(first, nullptr);
    SelectOnly(box);
    MoveSelectedFramesBy(*op, Page(1), op->GetSelection(), 0, Body()->m_rect.top + first->GetY() - box->m_rect.top);
    Settle();
    ASSERT_NE(box->m_anchorLine, nullptr);
    EXPECT_EQ(box->m_anchorLine, first) << "anchored at the text under its corner";
    EXPECT_EQ(RefNumber(box), 1);
    const std::vector<std::pair<int, QString>> order{
        {1, QStringLiteral("bxnote")}, {2, QStringLiteral("aanote")}, {3, QStringLiteral("ccnote")}};
    EXPECT_EQ(Chain(), order);
    EXPECT_EQ(Refs().front(), std::make_pair(2, 2));
}
