// Test fixture for the RTF writer: a laid-out document made by our own editing code, with Korean
// and Latin text in two styles, bold, italic, underline and colour runs (one colour outside the
// fixed table), a Hangul syllable in a Latin face, a tab, a line break, a footnote, an endnote, a
// bookmark named "a{b}", a header, a footer, two columns, a page break and a character outside
// code page 949; and the writer's output as bytes.
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "editing/headerfooter.h"
#include "editing/notes_testdoc.h"
#include "fields/bookmark.h"
#include "interchange/rtfwriter.h"
#include "model/fonttable.h"
#include "model/style.h"

namespace rtftest {

class RtfDocTest : public notetest::NoteDocTest {
protected:
    RtfDocTest() : NoteDocTest(6) {}

    void SetUp() override
    {
        NoteDocTest::SetUp();
        if (HasFatalFailure())
            return;
        // A Korean face for the Hangul text, the text's own face Latin.
        TCFontEntry korean;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("바탕"));
        lf.SetCharSet(129);
        korean.SetLogFont(lf);
        m_koreanFace = uint16_t(doc->GetFontArray()->FindOrAddFont(korean));

        // Paragraph 0: "line 0" with a bold, an italic, an underlined, a red and an odd-coloured run.
        TCLine* p0 = Paragraph(0);
        const uint16_t plain = p0->GetCharNode(0)->attr;
        auto styled = [&](auto change) {
            TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(plain);
            change(att);
            return doc->GetTextAttArray()->FindOrAdd(att);
        };
        p0->GetCharNode(0)->attr = styled([](TCTextAtt& a) { a.SetStyle(a.GetStyle() | TCTextAtt::kStyleBold); });
        p0->GetCharNode(1)->attr = styled([](TCTextAtt& a) { a.SetStyle(a.GetStyle() | TCTextAtt::kStyleItalic); });
        p0->GetCharNode(2)->attr = styled([](TCTextAtt& a) { a.SetStyle(a.GetStyle() | TCTextAtt::kStyleUnderline); });
        p0->GetCharNode(3)->attr = styled([](TCTextAtt& a) { a.SetTextColor(0x0000FF); });
        p0->GetCharNode(5)->attr = styled([](TCTextAtt& a) { a.SetTextColor(kOddColour); });

        // Paragraph 1: Korean typed in the Latin face, in a second style.
        PlaceCaret(1, 0);
        Type(QStringLiteral("한국어 "));
        // The syllables keep the text's Latin face.
        for (int i = 0; i < 3; ++i)
            Paragraph(1)->GetCharNode(uint16_t(i))->attr = plain;
        const uint16_t second = doc->FindOrAddStyle(QStringLiteral("Second"), nullptr, nullptr);
        Paragraph(1)->SetStyleNumber(second);
        m_secondStyle = second;
        // Paragraph 2: a tab, a line break and a character no Korean code page holds.
        PlaceCaret(2, 4);
        Type(QStringLiteral("\tx"));
        Type(QString(QChar(0x0E01)));
        TCCharNodeArray* nodes = Paragraph(2)->GetNodes();
        nodes->InsertAt(1, MakeCharNode(11, (*nodes)[0].attr, 0));

        // The bookmark "a{b}" around "line" of paragraph 5.
        TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("a{b}"));
        TCCharNodeArray* p5 = Paragraph(5)->GetNodes();
        p5->InsertAt(0, MakeCharNode(mark->m_id, (*p5)[0].attr, 1, 1));
        p5->InsertAt(5, MakeCharNode(mark->m_id, (*p5)[0].attr, 1, 2));

        // Notes: a footnote after "li" of paragraph 3, an endnote in paragraph 4.
        Footnote(3, 2);
        Type(QStringLiteral("foot text"));
        Endnote(4, 2);
        Type(QStringLiteral("end text"));

        // Header, footer, two columns and a page break after paragraph 3.
        TCPage* page = Page(1);
        if (TCFrame* header = CreateHeaderFooterFrame(doc.get(), page, 1))
            InsertFrameText(header, QStringLiteral("HEAD"));
        if (TCFrame* footer = CreateHeaderFooterFrame(doc.get(), page, 2))
            InsertFrameText(footer, QStringLiteral("FOOT"));
        page->m_layout.m_columnCount[0] = 2;
        page->m_layout.m_columnWidth[0][0] = 4000;
        page->m_layout.m_columnWidth[0][1] = 4000;
        page->m_layout.m_columnGap[0][0] = 300;
        TCCharNode* mark3 = Paragraph(3)->GetLastNode();
        if (mark3 && mark3->value == 10)
            mark3->flags = 1;
    }

    static void InsertFrameText(TCFrame* frame, const QString& text)
    {
        TCLine* line = frame->GetFirstLine();
        if (!line)
            return;
        const uint16_t attr = line->GetCharCount() ? line->GetCharNode(0)->attr : 0;
        line->EnsureNodes()->InsertText(text, attr, 0);
    }

    // The document written as RTF.
    QByteArray WriteRtf()
    {
        const QString path = m_out.filePath(QStringLiteral("doc.rtf"));
        CRtfWriter writer(doc.get());
        EXPECT_EQ(writer.WriteDocument(path), 1);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static constexpr uint32_t kOddColour = 0x123456;
    uint16_t m_koreanFace = 0;
    uint16_t m_secondStyle = 0;
    QTemporaryDir m_out;
};

} // namespace rtftest

#include "layout/composer.h"
#include "layout/reflow.h"
#include "table/table_testing.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"

namespace rtftest {

// The composer's table services (cutting tables over pages) for the scope of a test.
class ScopedTableSplit {
public:
    ScopedTableSplit() : m_saved(ComposerServices()) { InstallTableSplitServices(); }
    ~ScopedTableSplit() { ComposerServices() = m_saved; }
    ScopedTableSplit(const ScopedTableSplit&) = delete;
    ScopedTableSplit& operator=(const ScopedTableSplit&) = delete;

private:
    TCComposerServices m_saved;
};

// A table of one row of two cells inserted after the body's last line, its first cell holding the
// paragraphs and its second "right", laid out by the composer (which cuts it over pages when the
// paragraphs do not fit on one).
inline CTable* InsertCutTable(CZelDoc* doc, const QStringList& paragraphs)
{
    TCLine* last = doc->GetFirstBodyLine();
    while (formattest::NextLine(last))
        last = formattest::NextLine(last);
    TCTableManager* manager = doc->GetZelOp()->GetTableManager();
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 1;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc, manager->NextTableId(), what, last, 0, before, after);
    if (!t)
        return nullptr;
    auto fill = [&](TCTableCell* cell, const QStringList& texts) {
        TCFrame* f = cell->GetFrame();
        TCLine* first = f->GetFirstLine();
        const uint16_t attr = first->GetCharCount() ? first->GetCharNode(0)->attr : 0;
        while (TCLine* extra = f->GetLineList()->GetNext(first))
            f->GetLineList()->RemoveAndDelete(extra);
        first->GetNodes()->RemoveAll();
        first->GetNodes()->InsertText(texts[0] + QChar(10), attr, 0);
        for (int i = 1; i < texts.size(); ++i) {
            auto* l = new TCLine(*first);
            l->SetNodes(std::make_unique<TCCharNodeArray>(10));
            l->GetNodes()->InsertText(texts[i] + QChar(10), attr, 0);
            f->GetLineList()->AddTail(l);
        }
        RecomposeFrameLines(doc, f);
        manager->QueueCellForFit(cell, 0);
    };
    fill(tabletest::CellAt(t, 0, 0), paragraphs);
    fill(tabletest::CellAt(t, 0, 1), {QStringLiteral("right")});
    manager->FitQueuedCells(0, 0);
    SetFullRelayout(true);
    ReflowLines(doc, doc->GetFirstBodyLine(), nullptr, 0);
    SetFullRelayout(false);
    return t;
}

} // namespace rtftest
