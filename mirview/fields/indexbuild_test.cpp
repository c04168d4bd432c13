// The index over a laid-out document of several pages: entries marked in the text, the sorted
// and grouped lines with their page numbers (judged against pdftotext of the PDF export), the
// tab stop on a copy of the style's paragraph attribute, and undo of the whole insertion.
#include <QTemporaryDir>

#include "caret/caret.h"
#include "fields/generated_testing.h"
#include "fields/fieldstest_p.h"
#include "fields/generatedtext.h"
#include "fields/indexdialogs.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "framework/ui/dialogrunner.h"
#include "model/fonttable.h"
#include "model/style.h"
#include "layout/measure.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/framelist.h"
#include "pictures/imgobj.h"
#include "editing/zelop.h"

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
        m_end = ParagraphOf(QStringLiteral("END"));
    }
    int ParagraphOf(const QString& text, int nth = 0) const
    {
        for (int p = 0, seen = 0; p < ParagraphCount(); ++p)
            if (Text(p) == text && seen++ == nth)
                return p;
        return -1;
    }
    // An entry for the word of the paragraph through the insert command: the caret after the
    // word, the dialog answering with the texts.
    uint32_t Mark(int paragraph, const QString& main, const QString& sub = {}, const QString& cross = {})
    {
        TCLine* l = Paragraph(paragraph);
        Caret()->SetPosition(l, l->GetCharCount() - 1, TCCaret::kText);
        fw::ui::ScopedDialogScript script;
        QString offered;
        script.Answer<TCIndexEntryDlg>(TCIndexEntryDlg::kTemplateId, [&](TCIndexEntryDlg& r) {
            offered = r.main;
            r.main = main;
            r.sub = sub;
            r.cross = cross;
            return fw::IDOK;
        });
        const uint32_t id = RunInsertIndexEntry(Op(), nullptr);
        EXPECT_EQ(script.Shown(), std::vector<int>{TCIndexEntryDlg::kTemplateId});
        m_offered = offered;
        return id;
    }
    QString m_offered;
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
        Caret()->SetPosition(Paragraph(m_end), 0, TCCaret::kText);
    }

    gentest::ScopedProgramStrings m_strings;
    uint32_t m_indexId = 0;
    int m_end = -1;
};

TEST_F(IndexBuildTest, EntriesSortGroupAndShowThePagesTheirWordsStandOn)
{
    const int cherries[] = {ParagraphOf(QStringLiteral("cherry"), 0), ParagraphOf(QStringLiteral("cherry"), 1),
                            ParagraphOf(QStringLiteral("cherry"), 2)};
    // Field-array order: apple before Apple; banana marked first but sorted after them.
    Mark(ParagraphOf(QStringLiteral("banana")), QStringLiteral("banana"));
    EXPECT_EQ(m_offered, QStringLiteral("banana")) << "the word before the caret is the default heading";
    Mark(ParagraphOf(QStringLiteral("apple")), QStringLiteral("apple"));
    Mark(ParagraphOf(QStringLiteral("Apple")), QStringLiteral("Apple"));
    Mark(ParagraphOf(QStringLiteral("가나다")), QStringLiteral("가나다"));
    Mark(ParagraphOf(QStringLiteral("각")), QStringLiteral("각"));
    Mark(ParagraphOf(QStringLiteral("나")), QStringLiteral("나"));
    for (int p : cherries)
        Mark(p, QStringLiteral("cherry"));
    // A cross-reference only: its own line below the main line, no page number. The heading
    // differs from the word, so the entry shows the heading.
    Mark(m_end, QStringLiteral("date"), {}, QStringLiteral("see fig"));
    // Text that starts with no character (a note reference, which the index drops): under the
    // number sign.
    {
        auto nodes = std::make_unique<TCCharNodeArray>(10);
        nodes->Add(TCCharNode{2, 0, 0, 0});
        for (QChar c : QStringLiteral("pic"))
            nodes->Add(TCCharNode{0, 0, 0, c.unicode()});
        Caret()->SetPosition(Paragraph(m_end), 1, TCCaret::kText);
        ASSERT_NE(InsertIndexEntry(Caret(), std::move(nodes), QStringLiteral("pic"), {}, {}), 0u);
    }
    const auto before = Save();
    PutCaretAtEnd();
    ASSERT_EQ(InsertIndex(Caret(), false, 0, true), 1);
    for (int i = 0; i < Fields().GetSize(); ++i)
        if (Fields().GetAt(i) && Fields().GetAt(i)->GetKindTag() == kFieldIndexTag)
            m_indexId = Fields().GetAt(i)->GetId();
    // One undo step takes the index and the fields it made out again, bytes as before; redo
    // brings it back.
    const TCUndoNode* head = Undo().GetUndoTop();
    while (head && head->m_continuation)
        head = head->m_next;
    ASSERT_TRUE(head);
    EXPECT_EQ(head->m_description, fw::LoadResourceString(22184));
    ExpectUndoCycle(before);
    ASSERT_EQ(Undo().Redo(Op()), 1);

    // The numbers are the pages on which the landed PDF shows the entries' words.
    QTemporaryDir dir;
    const QStringList pages = gentest::PdfPages(*doc, dir.filePath(QStringLiteral("text.pdf")));
    if (pages.isEmpty())
        GTEST_SKIP() << "PDF export or pdftotext not available";
    const auto page = [&](const QString& w) { return QString::number(gentest::PageOfWord(pages, w)); };
    const std::vector<int> cherryPages = gentest::PagesOfWord(pages, QStringLiteral("cherry"));
    ASSERT_GE(cherryPages.size(), 3u);
    ASSERT_EQ(page(QStringLiteral("apple")), QStringLiteral("1"));
    ASSERT_NE(page(QStringLiteral("나")), QStringLiteral("1")) << "the fixture spreads the words over pages";
    ASSERT_NE(cherryPages[0], cherryPages[2]);
    const QStringList expected = {
        QStringLiteral("{【A】"),
        QStringLiteral("apple {") + page(QStringLiteral("apple")) + QStringLiteral("}"),
        QStringLiteral("Apple {") + page(QStringLiteral("Apple")) + QStringLiteral("}"),
        QStringLiteral("【B】"),
        QStringLiteral("banana {") + page(QStringLiteral("banana")) + QStringLiteral("}"),
        QStringLiteral("【C】"),
        QStringLiteral("cherry {%1},{%2},{%3}").arg(cherryPages[0]).arg(cherryPages[1]).arg(cherryPages[2]),
        QStringLiteral("【D】"),
        QStringLiteral("date"),
        QStringLiteral(" see fig"),
        QStringLiteral("【＃】"),
        QStringLiteral("pic {") + page(QStringLiteral("END")) + QStringLiteral("}"),
        QStringLiteral("【ᄀ】"),
        QStringLiteral("가나다 {") + page(QStringLiteral("가나다")) + QStringLiteral("}"),
        QStringLiteral("각 {") + page(QStringLiteral("각")) + QStringLiteral("}"),
        QStringLiteral("【ᄂ】"),
        QStringLiteral("나 {") + page(QStringLiteral("나")) + QStringLiteral("}}"),
    };
    EXPECT_EQ(IndexLines(), expected);
}

TEST_F(IndexBuildTest, APictureFirstEntryGoesUnderTheNumberSignWithACopyOfThePicture)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    const QString path = m_dir.filePath(QStringLiteral("red.bmp"));
    ASSERT_TRUE(image.save(path, "BMP"));
    TCLine* end = Paragraph(m_end);
    Caret()->SetPosition(end, 0, TCCaret::kText, true);
    TCImgObj* picture = Op()->InsertPictureFromFile(path, nullptr, false);
    ASSERT_TRUE(picture);
    ASSERT_EQ(end->GetCharNode(0)->kind, 3);
    // The entry's text: the picture and a word, as a heading typed for it.
    auto nodes = std::make_unique<TCCharNodeArray>(10);
    nodes->Add(*end->GetCharNode(0));
    for (QChar c : QStringLiteral("pic"))
        nodes->Add(TCCharNode{0, 0, 0, c.unicode()});
    Caret()->SetPosition(end, end->GetCharCount() - 1, TCCaret::kText);
    ASSERT_NE(InsertIndexEntry(Caret(), std::move(nodes), QStringLiteral("pic"), {}, {}), 0u);
    const int frames = doc->GetAnchoredFrameList()->GetCount();
    PutCaretAtEnd();
    ASSERT_EQ(InsertIndex(Caret(), false, 0, true), 1);
    for (int i = 0; i < Fields().GetSize(); ++i)
        if (Fields().GetAt(i) && Fields().GetAt(i)->GetKindTag() == kFieldIndexTag)
            m_indexId = Fields().GetAt(i)->GetId();
    const QStringList lines = IndexLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("{【＃】"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("@pic {"))) << lines[1].toStdString();
    // The line holds a copy of the picture, a frame of its own.
    EXPECT_EQ(doc->GetAnchoredFrameList()->GetCount(), frames + 1);
    TCLine* main = nullptr;
    for (TCLine* l = Paragraph(m_end); l && !main; l = NextLine(l))
        if (gentest::Dump(l).startsWith(QStringLiteral("@pic")))
            main = l;
    ASSERT_TRUE(main);
    EXPECT_NE(int32_t(main->GetCharNode(0)->value), picture->m_id);
    EXPECT_TRUE(doc->FindFrameById(int32_t(main->GetCharNode(0)->value)));
    // Undo takes the copy out with the index.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(doc->GetAnchoredFrameList()->GetCount(), frames);
}

TEST_F(IndexBuildTest, PropertiesChangeEntriesAndOptionsAndAnEmptyHeadingIsRefused)
{
    const uint32_t id = Mark(ParagraphOf(QStringLiteral("banana")), QStringLiteral("banana"));
    auto* entry = dynamic_cast<TCField_IndexItem*>(Fields().FindById(id));
    ASSERT_TRUE(entry);
    fieldstest::MessageLog log;
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCIndexEntryDlg>(TCIndexEntryDlg::kTemplateId, [](TCIndexEntryDlg& r) {
            r.main = QStringLiteral("fruit");
            r.sub = QStringLiteral("yellow");
            return fw::IDOK;
        });
        EXPECT_EQ(entry->OnOption(), 1);
    }
    EXPECT_EQ(entry->GetEntry()->m_first, QStringLiteral("fruit"));
    EXPECT_EQ(entry->GetEntry()->m_second, QStringLiteral("yellow"));
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCIndexEntryDlg>(TCIndexEntryDlg::kTemplateId, [](TCIndexEntryDlg& r) {
            r.main.clear();
            return fw::IDOK;
        });
        EXPECT_EQ(entry->OnOption(), 0);
        EXPECT_EQ(RunInsertIndexEntry(Op(), nullptr), 0u);
    }
    EXPECT_EQ(log.Ids(), (std::vector<int>{20056, 20056}));
    EXPECT_EQ(entry->GetEntry()->m_first, QStringLiteral("fruit"));

    PutCaretAtEnd();
    ASSERT_EQ(InsertIndex(Caret(), false, 0, true), 1);
    TCField_Index* index = nullptr;
    for (int i = 0; i < Fields().GetSize() && !index; ++i)
        index = dynamic_cast<TCField_Index*>(Fields().GetAt(i));
    ASSERT_TRUE(index);
    fw::ui::ScopedDialogScript script;
    script.Answer<TCIndexDlg>(TCIndexDlg::kTemplateId, [](TCIndexDlg& r) {
        r.tab = 1;
        r.leader = 6;
        r.group = 0;
        return fw::IDOK;
    });
    EXPECT_EQ(index->OnOption(), 1);
    EXPECT_EQ(index->GetSeparator(), 9);
    EXPECT_EQ(index->GetLeader(), 0x2026);
    EXPECT_FALSE(index->GroupsOn());
}

TEST_F(IndexBuildTest, TabSeparatorPutsMainNumbersOnARightTabOfACopiedAttribute)
{
    Mark(ParagraphOf(QStringLiteral("apple")), QStringLiteral("apple"));
    Mark(ParagraphOf(QStringLiteral("banana")), QStringLiteral("banana"), QStringLiteral("ripe"));
    // Another paragraph in the index style's own paragraph attribute.
    uint16_t r = 0, a = 0;
    doc->FindOrAddStyle(fw::LoadResourceString(2144), &r, &a);
    const int other = ParagraphOf(QStringLiteral("filler line 2 3"));
    Paragraph(other)->SetParaAttIndex(a);
    const TCParaAtt shared = doc->GetParaAttArray()->GetAt(a);
    PutCaretAtEnd();
    ASSERT_EQ(InsertIndex(Caret(), true, 1, true), 1);

    EXPECT_TRUE(doc->GetParaAttArray()->GetAt(a) == shared) << "the shared entry is not changed in place";
    EXPECT_EQ(Paragraph(other)->GetParaAttIndex(), a);
    // The main line: its paragraph attribute has the right tab with the "." leader 20 twips inside
    // the frame's right margin; the separator is a tab in Times New Roman.
    TCLine* main = nullptr;
    for (TCLine* l = Paragraph(m_end); l && !main; l = NextLine(l))
        if (gentest::Dump(l).startsWith(QStringLiteral("apple")))
            main = l;
    ASSERT_TRUE(main);
    const TCParaAtt& att = doc->GetParaAttArray()->GetAt(main->GetParaAttIndex());
    const TCFrame* f = main->GetFrame();
    const int expectedStop = f->m_rect.right - f->m_rect.left - f->m_margins.right - uint16_t(att.GetRightIndent()) - 20;
    EXPECT_EQ(att.GetTabPos(0), expectedStop);
    EXPECT_EQ(att.GetTabAlign(0), 1);
    EXPECT_EQ(att.GetTabFill(0), u'.');
    EXPECT_EQ(gentest::Dump(main), QStringLiteral("apple\\t{1}"));
    const TCCharNode* sep = main->GetCharNode(5);
    ASSERT_EQ(sep->value, 9u);
    const TCTextAtt& sepAtt = doc->GetTextAttArray()->GetAtOrDefault(sep->attr);
    EXPECT_EQ(doc->GetFontName(sepAtt.GetLatinFace()), QStringLiteral("Times New Roman"));
    EXPECT_EQ(doc->GetFontName(sepAtt.GetHangulFace()), QStringLiteral("Times New Roman"));
    // The number ends at the tab stop (the line's offsets are frame-relative).
    const int numberEnd = GetCharOffsetInLine(doc.get(), main, 8);
    const int lineStart = GetCharOffsetInLine(doc.get(), main, 0);
    EXPECT_NEAR(numberEnd - lineStart, expectedStop - f->m_margins.left, 40) << numberEnd << " " << lineStart;
    // The sub line's tab and plain separator show as spaces.
    TCLine* sub = NextLine(NextLine(NextLine(main)));
    EXPECT_EQ(gentest::Dump(sub), QStringLiteral(" ripe {1}}")) << "the last line holds the end mark";
}

} // namespace
