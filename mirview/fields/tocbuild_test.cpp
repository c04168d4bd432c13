// Tables of contents over a laid-out document of several pages: outline headings of three levels
// with their "_Toc" bookmarks and page numbers (judged against pdftotext of the PDF export), the
// rebuild after text moved, undo of each step, and a document without headings.
#include <QTemporaryDir>

#include "caret/caret.h"
#include "fields/bookmark.h"
#include "fields/generated_testing.h"
#include "fields/generatedtext.h"
#include "fields/indexdialogs.h"
#include "fields/mergefields.h"
#include "fields/tocfields.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "model/fonttable.h"
#include "model/page.h"
#include "model/style.h"
#include "model/typeset.h"
#include "caret/position.h"
#include "editing/charedit.h"
#include "framework/records.h"

namespace {

using formattest::NextLine;

const QString kLong = QStringLiteral("Second chapter whose heading runs on far past the right edge of the page so that it "
                                     "wraps into a second line in the body text and in the contents as well, which "
                                     "is set in another face and so needs this much more text before it wraps");

// The document is eight heading paragraphs, each followed by 28 body paragraphs, and a closing
// END. SetUp leaves the headings as plain text: most tests call StyleHeadings first, while the
// last one depends on finding no outline heading.
class TocBuildTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // The last test calls SetUp again for each of its cases, and texts of the earlier call
        // would stay in front of the new ones.
        m_texts.clear();
        // Tests pick headings by index: 4 is the wrapping one, 6 the one with a symbol, 7 the
        // last. Each entry pairs with the level at the same index below.
        const QStringList headings = {QStringLiteral("First chapter"), QStringLiteral("Section A"),
                                      QStringLiteral("Detail one"),    QStringLiteral("Deep four"),
                                      kLong,                           QStringLiteral("Section B"),
                                      QStringLiteral("\u00A7Symbols"), QStringLiteral("Last chapter")};
        for (int i = 0; i < headings.size(); ++i) {
            m_texts << headings[i];
            // One heading and 28 body paragraphs make a block of 29, so heading 7 is paragraph 203
            // and END is paragraph 232.
            for (int k = 0; k < 28; ++k)
                m_texts << QStringLiteral("body text %1 %2").arg(i).arg(k);
        }
        m_texts << QStringLiteral("END");
        formattest::FormatDocTest::SetUp();
        // Only index 3 has level 4, so a contents of three levels lists seven of the eight
        // headings.
        const int levels[] = {1, 2, 3, 4, 1, 2, 1, 1};
        for (int i = 0; i < headings.size(); ++i)
            m_headings.push_back({i * 29, levels[i]});
        m_end = int(headings.size()) * 29;
    }
    // Gives the headings their outline styles (and the symbol heading its Wingdings first
    // character), then lays the document out again.
    void StyleHeadings()
    {
        for (auto [p, level] : m_headings) {
            const TCStyleAtt* st = doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(21597 + level - 1));
            ASSERT_TRUE(st);
            for (TCLine* l = Paragraph(p); l; l = NextLine(l)) {
                l->SetStyleNumber(st->m_id);
                if (l->IsParagraphLast())
                    break;
            }
        }
        TCLine* symbol = Paragraph(m_headings[6].first);
        // Nodes hold an index into the attribute table, so a changed copy is looked up or added
        // there and only this node is pointed at it; the rest of the heading keeps its attribute.
        TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(symbol->GetCharNode(0)->attr);
        att.SetLatinFace(uint16_t(doc->GetFontArray()->FindOrAddFontByName(QStringLiteral("Wingdings"))));
        symbol->GetCharNode(0)->attr = doc->GetTextAttArray()->FindOrAdd(att);
        ReflowFrame(doc.get(), Body());
        ASSERT_GE(doc->GetBodyPages()->GetSize(), 5);
    }
    TCFieldArray& Fields() const { return *doc->GetFieldArray(); }
    // The lines of the contents field, dumped.
    QStringList TocLines(TCField_Toc** out = nullptr) const
    {
        QStringList lines;
        uint32_t id = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l)) {
            const TCCharNode* first = l->GetCharNode(0);
            // A node of kind 4 is a field mark whose value is the field's id, with flag 1 at the
            // start and 2 at the end. Only a line's first node is looked at, so a contents that
            // starts in mid-line is not found and the result is empty.
            if (!id && first && first->kind == 4 && (first->flags & 1))
                if (auto* t = dynamic_cast<TCField_Toc*>(Fields().FindById(first->value))) {
                    id = t->GetId();
                    if (out)
                        *out = t;
                }
            if (!id)
                continue;
            lines << gentest::Dump(l);
            bool ends = false;
            // Page-number fields inside the entries have end marks too, so the id must match that
            // of the contents.
            for (int i = 0; i < l->GetCharCount(); ++i)
                ends |= l->GetCharNode(uint16_t(i))->kind == 4 && (l->GetCharNode(uint16_t(i))->flags & 2) &&
                        l->GetCharNode(uint16_t(i))->value == id;
            if (ends)
                break;
        }
        return lines;
    }
    int TocBookmarks() const
    {
        int n = 0;
        TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
        for (int i = 0; i < marks.GetSize(); ++i)
            n += marks.GetAt(i)->m_name.startsWith(QStringLiteral("_Toc")) ? 1 : 0;
        return n;
    }
    // The contents goes in behind all headings, so their paragraph numbers stay valid, and
    // Paragraph(m_end) is then where the contents begins.
    void CaretAtEnd() { Caret()->SetPosition(Paragraph(m_end), 0, TCCaret::kText); }
    // The caret inside the contents (its second line).
    void CaretInToc()
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l))
            if (gentest::Dump(l).startsWith(QStringLiteral("{First chapter"))) {
                // Index 2 of the second line is amid the entry's text, clear of the contents' own
                // start mark and of the page field behind the tab.
                Caret()->SetPosition(NextLine(l), 2, TCCaret::kText);
                return;
            }
        ADD_FAILURE() << "no contents";
    }
    // The dump writes a tab as a backslash and t and a field as braces, so "Section A" on page 2
    // gives Section A\t{2}.
    QString Entry(const QString& text, int page) const { return text + QStringLiteral("\\t{%1}").arg(page); }

    gentest::ScopedProgramStrings m_strings;
    std::vector<std::pair<int, int>> m_headings; // paragraph, level
    int m_end = 0;
};

TEST_F(TocBuildTest, ThreeLevelsListHeadingsWithBookmarksAndTheirPages)
{
    StyleHeadings();
    // Taken after styling, since undo has to lead back to the styled document.
    const auto before = Save();
    CaretAtEnd();
    fw::ui::ScopedDialogScript script;
    script.Answer<TCTocDlg>(TCTocDlg::kTemplateId, [](TCTocDlg& r) {
        EXPECT_EQ(r.lockedMode, -1);
        r.openMode = 0;
        r.levels = 3;
        r.pageNumbers = 1;
        r.tab = 1;
        r.leader = 1;
        return fw::IDOK;
    });
    ASSERT_EQ(RunInsertTableOfContents(Op()), 1);
    TCField_Toc* toc = nullptr;
    const QStringList lines = TocLines(&toc);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->GetName(), QStringLiteral("Toc_Chapter"));
    EXPECT_EQ(TocBookmarks(), 7);
    // One undo step takes the contents and its bookmarks out, bytes as before; redo brings both,
    // and the cycle repeats exactly (the marks go back to the headings' starts).
    ExpectUndoCycle(before);
    EXPECT_EQ(TocBookmarks(), 0);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(TocLines(), lines);

    QTemporaryDir dir;
    const QStringList pages = gentest::PdfPages(*doc, dir.filePath(QStringLiteral("toc.pdf")));
    // Skipping ends the test here, so the checks of bookmarks, faces and tabs below also run only
    // where the export works.
    if (pages.isEmpty())
        GTEST_SKIP() << "PDF export or pdftotext not available";
    // The words searched for are absent from the body paragraphs; "A" and "B" tell apart the two
    // headings that share the word Section.
    const auto page = [&](const QString& w) { return gentest::PageOfWord(pages, w); };
    // Level 4 is not listed; the wrapping heading gives two lines and one number; every number is
    // the page on which the export shows the heading.
    const int longLines = int(lines.size()) - 6;
    // Six listed headings take one line each and the rest belong to the long one: 8 lines give
    // longLines 2, at index 3 and 4, with Section B at index 5.
    ASSERT_GE(longLines, 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("{") + Entry(QStringLiteral("First chapter"), page(QStringLiteral("First"))));
    EXPECT_EQ(lines[1], Entry(QStringLiteral("Section A"), page(QStringLiteral("A"))));
    EXPECT_EQ(lines[2], Entry(QStringLiteral("Detail one"), page(QStringLiteral("Detail"))));
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("Deep")));
    QString longText;
    for (int k = 3; k < 3 + longLines; ++k) {
        longText += lines[k];
        if (k < 2 + longLines) {
            EXPECT_FALSE(lines[k].contains(QLatin1Char('{'))) << k;
        }
    }
    EXPECT_EQ(longText, Entry(kLong, page(QStringLiteral("Second"))));
    EXPECT_EQ(lines[3 + longLines], Entry(QStringLiteral("Section B"), page(QStringLiteral("B"))));
    EXPECT_EQ(lines.back(), Entry(QStringLiteral("Last chapter"), page(QStringLiteral("Last"))) + QStringLiteral("}"));
    // One bookmark per listed heading, the long one over its whole paragraph.
    EXPECT_EQ(TocBookmarks(), 7);
    TCLine* longFirst = Paragraph(m_headings[4].first);
    // The dump shows a bookmark as angle brackets; a closing one on the first line would mean that
    // the mark stops at the wrap.
    EXPECT_TRUE(gentest::Dump(longFirst).startsWith(QLatin1Char('<')));
    EXPECT_FALSE(gentest::Dump(longFirst).contains(QLatin1Char('>')));
    EXPECT_TRUE(gentest::Dump(longFirst->GetParagraphLastLine()).endsWith(QLatin1Char('>')));
    // The Wingdings character keeps its face, the rest takes the contents style's.
    TCLine* symbolLine = nullptr;
    // The heading itself contains "Symbols" too, so the search starts behind the headings, at the
    // contents.
    for (TCLine* l = Paragraph(m_end); l && !symbolLine; l = NextLine(l))
        if (gentest::Dump(l).contains(QStringLiteral("Symbols")))
            symbolLine = l;
    ASSERT_TRUE(symbolLine);
    const auto face = [&](int i) {
        return doc->GetFontName(doc->GetTextAttArray()->GetAtOrDefault(symbolLine->GetCharNode(uint16_t(i))->attr).GetLatinFace());
    };
    // This entry is not the first of the contents, so node 0 is its symbol character and not the
    // contents' start mark.
    EXPECT_EQ(face(0), QStringLiteral("Wingdings"));
    EXPECT_NE(face(1), QStringLiteral("Wingdings"));
    // The level's right tab with the "." leader.
    const TCParaAtt& att = doc->GetParaAttArray()->GetAt(symbolLine->GetParaAttIndex());
    EXPECT_EQ(att.GetTabAlign(0), 1);
    EXPECT_EQ(att.GetTabFill(0), u'.');
}

TEST_F(TocBuildTest, RebuildRenumbersMovedHeadingsAndKeepsOneBookmarkEach)
{
    StyleHeadings();
    CaretAtEnd();
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
    const QStringList first = TocLines();
    const int lastPage = Paragraph(m_headings[7].first)->GetPage()->m_pageNumber;
    // Text pushes the last heading onto the next page.
    Caret()->SetPosition(Paragraph(m_headings[7].first), 0, TCCaret::kText);
    TCLine* at = Paragraph(m_headings[7].first - 1);
    // Every fifth character is a space, which gives the text places to wrap. The nodes hold no
    // paragraph end, so the heading paragraph numbers stay valid.
    for (int k = 0; k < 3000; ++k)
        at->GetNodes()->InsertAt(0, TCCharNode{0, 0, at->GetCharNode(1)->attr, k % 5 ? uint32_t('x') : 32u});
    ReflowFrame(doc.get(), Body());
    const int moved = Paragraph(m_headings[7].first)->GetPage()->m_pageNumber;
    // Without a page change the rebuild below would have nothing to renumber.
    ASSERT_GT(moved, lastPage);
    // Repeating shows that a rebuild takes its old bookmarks away: left behind, they would make 14
    // after the first round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int steps = Undo().GetUndoCount();
        CaretInToc();
        ASSERT_EQ(UpdateTableOfContents(Op()), 1);
        EXPECT_EQ(TocBookmarks(), 7);
        const QStringList lines = TocLines();
        ASSERT_EQ(lines.size(), first.size());
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("\\t{%1}}").arg(moved))) << lines.back().toStdString();
        // Deletion and rebuild are one step.
        const TCUndoNode* head = Undo().GetUndoTop();
        int entries = 1;
        // A set m_continuation ties an entry to the next one down. With 5 entries before and 4 new
        // linked ones, the count is 9, and 9 - 4 gives back 5; a rebuild split into two steps
        // would leave more.
        while (head && head->m_continuation) {
            head = head->m_next;
            ++entries;
        }
        EXPECT_EQ(Undo().GetUndoCount() - entries, steps);
    }
    // This takes back the third round only, which leaves the contents of the second.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(TocBookmarks(), 7) << "undo gives the previous contents and its bookmarks back";
    EXPECT_EQ(TocLines().size(), first.size());
}

TEST_F(TocBuildTest, PropertiesChangeTheOptionsOfTheLockedModeWithoutARebuild)
{
    StyleHeadings();
    CaretAtEnd();
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
    TCField_Toc* toc = nullptr;
    const QStringList lines = TocLines(&toc);
    ASSERT_TRUE(toc);
    CaretInToc();
    fw::ui::ScopedDialogScript script;
    script.Answer<TCTocDlg>(TCTocDlg::kTemplateId, [](TCTocDlg& r) {
        EXPECT_EQ(r.openMode, 0);
        EXPECT_EQ(r.lockedMode, 0);
        EXPECT_EQ(r.levels, 3);
        r.levels = 2;
        r.pageNumbers = 0;
        return fw::IDOK;
    });
    EXPECT_EQ(toc->OnOption(), 1);
    EXPECT_EQ(toc->GetLevelsOrCaptionKind(), 2u);
    EXPECT_EQ(toc->GetPageNumbers(), 0u);
    // Turning page numbers off also clears the separator, though the script does not touch the tab
    // choice.
    EXPECT_EQ(toc->GetSeparator(), 0);
    EXPECT_EQ(TocLines(), lines) << "the contents is not rebuilt";
}

TEST_F(TocBuildTest, OlderPageNumberFieldsShowTheStoredPageOfTheirBookmark)
{
    StyleHeadings();
    CaretAtEnd();
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
    TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
    const TCBookmark* last = marks.GetAt(marks.GetSize() - 1);
    ASSERT_TRUE(last && last->m_start.line);
    const int page = last->m_start.line->GetPage()->m_pageNumber;
    // The field goes into paragraph 1, near the start of the document, so a target page above 1
    // keeps the result from matching the field's own page by chance.
    ASSERT_GT(page, 1);
    auto field = std::make_unique<TCField_PageRef>(doc.get());
    fw::RecordBuffer block(12);
    // Kind 0 at byte 0 makes the target a bookmark, whose id goes at byte 8 of the 12.
    block.U32(0, 0);
    block.U32(8, last->m_id);
    field->SetParamBytes(block.bytes());
    field->SetName(QStringLiteral("OldPage"));
    std::unique_ptr<TCField> f = std::move(field);
    TCLine* at = Paragraph(1);
    const uint16_t id = Fields().InsertField(f, TCPosition(at, 2), true, -1, 0);
    ASSERT_NE(id, 0);
    // The start mark lands at index 2, so index 3 is inside the field.
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(at, 3), id, kUndoNone), 1);
    QString shown;
    ASSERT_TRUE(TCField::ShownText(at, 3, shown));
    EXPECT_EQ(shown, QString::number(page));
    // A read-only document refuses the update.
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(Fields().FindById(id)->Update(Op(), at, 3, kUndoNone), 0);
    doc->m_flags &= ~CZelDoc::kReadOnly;
}

TEST_F(TocBuildTest, WithoutHeadingsTheUserIsAskedFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool listed;
    };
    for (const Case& c : {Case{"no", fw::IDNO, false}, Case{"yes", fw::IDYES, true}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh document, since the insert changes it and a yes also gives
        // headings their styles.
        doc.reset();
        SetUp();
        // Headings in larger type than the body: the automatic styles find them.
        for (auto [p, level] : m_headings) {
            for (TCLine* l = Paragraph(p); l; l = NextLine(l)) {
                for (int i = 0; i < l->GetCharCount(); ++i) {
                    TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(l->GetCharNode(uint16_t(i))->attr);
                    // Level 1 gets 400 and the deeper levels share 320, so size alone sets the
                    // headings apart from body text.
                    att.SetHangulSize(uint16_t(level == 1 ? 400 : 320));
                    att.SetLatinSize(uint16_t(level == 1 ? 400 : 320));
                    l->GetCharNode(uint16_t(i))->attr = doc->GetTextAttArray()->FindOrAdd(att);
                }
                if (l->IsParagraphLast())
                    break;
            }
        }
        ReflowFrame(doc.get(), Body());
        fw::ScriptedResponder responder;
        responder.Queue(c.answer);
        fw::ScopedPromptResponder scope(&responder);
        CaretAtEnd();
        // The result is 1 after a no as well; the contents then holds one line of fallback text.
        ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
        ASSERT_EQ(responder.Shown().size(), 1u);
        EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(21464));
        const QStringList lines = TocLines();
        if (!c.listed) {
            EXPECT_EQ(lines, QStringList{QStringLiteral("{") + fw::LoadResourceString(21461) + QStringLiteral("}")})
                << lines.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_GE(lines.size(), 2);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("{First chapter\\t{"))) << lines[0].toStdString();
            const TCStyleAtt* outline1 = doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(21597));
            EXPECT_EQ(Paragraph(m_headings[0].first)->GetStyleNumber(), outline1->m_id);
            // A yes takes the heading's size over into the outline style, besides giving the
            // paragraph that style.
            EXPECT_EQ(outline1->m_textAtt.GetHangulSize(), 400);
        }
    }
}

} // namespace
