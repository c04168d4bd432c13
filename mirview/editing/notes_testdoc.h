// Test fixture for notes, headers and footers: a laid-out document of several pages of short
// paragraphs (the formatting fixture's), with the note and header styles made before the first
// save, and helpers that insert notes at the caret, type into them, read the notes back and
// render a page's text through the PDF helper.
#pragma once

#include <optional>
#include <vector>

#include <QRegularExpression>

#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "editing/headerfooter.h"
#include "editing/noteareas.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "framework/gdi/testing.h"
#include "model/framelist.h"
#include "model/linelist.h"
#include "model/typeset.h"
#include "layout/glyphrun.h"
#include "layout/textwrap.h"

namespace notetest {

inline TCLine* Next(const TCLine* l) { return NextChainLine(l); }

class NoteDocTest : public formattest::FormatDocTest {
protected:
    explicit NoteDocTest(int paragraphs = 150)
    {
        m_texts.clear();
        for (int i = 0; i < paragraphs; ++i)
            m_texts << QStringLiteral("line %1").arg(i);
    }
    void SetUp() override
    {
        FormatDocTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int id : {kFootnoteStyleString, kEndnoteStyleString, kHeaderStyleString, kFooterStyleString})
            doc->FindOrAddStyle(ReservedStyleName(id), nullptr, nullptr);
        // Every line composed once since the load, so that later layouts store the same marks.
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
        SetFullRelayout(true);
        ReflowLines(doc.get(), doc->GetFirstBodyLine(), nullptr, 0);
        SetFullRelayout(false);
        Settle();
        for (int p = 1; p <= PageCount(); ++p)
            RebuildRunAroundArray(Page(p));
        s0 = Save();
    }

    // As ExpectUndoCycle, for steps that made frames whose records keep them for the redo: their
    // ids stay taken, so the undone state is saved with the id counter the start had.
    void ExpectUndoCycleKeepingIds(const undotest::Streams& start, int32_t idsAtStart)
    {
        const undotest::Streams after = Save();
        ASSERT_EQ(Undo().Undo(Op()), 1);
        const int32_t used = doc->m_nextFrameId;
        EXPECT_GE(used, idsAtStart);
        doc->m_nextFrameId = idsAtStart;
        undotest::Streams undone = Save();
        doc->m_nextFrameId = used;
        undotest::Streams b = start;
        undone.erase(QStringLiteral("Attribute"));
        b.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(undone == b) << undotest::Differences(undone, b).toStdString();
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_TRUE(Save() == after) << undotest::Differences(Save(), after).toStdString();
        ASSERT_EQ(Undo().Undo(Op()), 1);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_TRUE(Save() == after) << undotest::Differences(Save(), after).toStdString();
    }

    TCNote& Footnotes() const { return doc->GetTypesetInfo()->GetFootnote(); }
    TCNote& Endnotes() const { return doc->GetTypesetInfo()->GetEndnote(); }
    TCPage* Page(int n) const { return doc->GetBodyPages()->GetAt(n - 1); }
    int PageCount() const { return doc->GetBodyPages()->GetSize(); }
    static int PageOf(const TCLine* l) { return l && l->GetPage() ? l->GetPage()->m_pageNumber : 0; }
    int ParagraphPage(int n) const { return PageOf(Paragraph(n)); }
    // The first and last paragraph that start on a page.
    int FirstParagraphOn(int page) const
    {
        for (int i = 0; Paragraph(i); ++i)
            if (ParagraphPage(i) == page)
                return i;
        return -1;
    }
    int LastParagraphOn(int page) const
    {
        int last = -1;
        for (int i = 0; Paragraph(i); ++i)
            if (ParagraphPage(i) == page)
                last = i;
        return last;
    }

    // The layout the program finishes while it is idle.
    void Settle()
    {
        for (int guard = 0; doc->m_pendingLayoutPage > 0 && guard < 100; ++guard)
            Op()->LayoutInBackground();
    }
    int Footnote(int paragraph, int index)
    {
        PlaceCaret(paragraph, index);
        const int id = InsertFootnote(*Op());
        Settle();
        return id;
    }
    int Endnote(int paragraph, int index)
    {
        PlaceCaret(paragraph, index);
        const int id = InsertEndnote(*Op());
        Settle();
        return id;
    }
    // Types at the caret (a line feed starts a new paragraph).
    void Type(const QString& text)
    {
        ASSERT_EQ(Op()->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 1, 1, 0, 4, 0,
                                     nullptr),
                  1);
        Settle();
    }

    // The references of a kind in text order: (number, page number).
    std::vector<std::pair<int, int>> Refs(int flags) const
    {
        std::vector<std::pair<int, int>> out;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 2 && n->flags == flags)
                    out.push_back({int(n->value & 0xFFFF), int(n->value >> 16)});
        return out;
    }
    // A note's text without its mark and paragraph ends, lines joined by '|'.
    QString NoteText(int kind, int number) const
    {
        QString out;
        for (TCLine* l = FindNoteText(doc.get(), kind, number); l && l->GetNoteNumber() == number; l = Next(l)) {
            if (!out.isEmpty())
                out += QLatin1Char('|');
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 0 && c->value != 10)
                    out += QChar(char16_t(c->value));
        }
        return out;
    }
    // Pages of a note's text lines, in order.
    std::vector<int> NoteLinePages(int number) const
    {
        std::vector<int> pages;
        for (TCLine* l = FindNoteText(doc.get(), kNoteKindFootnote, number); l && l->GetNoteNumber() == number; l = Next(l))
            pages.push_back(PageOf(l));
        return pages;
    }
    int AreaCount() const
    {
        int n = 0;
        for (int p = 1; p <= PageCount(); ++p)
            for (TCFrame* f = Page(p)->GetLayoutFrames().GetFirst(); f; f = Page(p)->GetLayoutFrames().GetNext(f))
                n += f->m_type == TCFrame::kFootnoteArea ? 1 : 0;
        return n;
    }

    // The pages' frames and lines, for reading a failed comparison.
    QString Dump() const
    {
        QString out;
        for (int p = 1; p <= PageCount(); ++p) {
            out += QStringLiteral("page %1\n").arg(p);
            for (const TCFrameList* list : {&Page(p)->GetBodyFrames(), &Page(p)->GetLayoutFrames()})
                for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
                    out += QStringLiteral(" frame %1 id %2 owner %3 rect %4,%5,%6,%7\n")
                               .arg(f->m_type).arg(f->m_id).arg(f->m_ownerFrameId)
                               .arg(f->m_rect.left).arg(f->m_rect.top).arg(f->m_rect.right).arg(f->m_rect.bottom);
                    TCLineList* lines = f->GetLineList();
                    for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
                        out += QStringLiteral("  y %1 h %2 n %3 f %4 [%5]\n").arg(l->GetY()).arg(l->GetHeight())
                                   .arg(l->GetNoteNumber()).arg(l->GetFlagWord(), 0, 16).arg(l->CopyText(true));
                }
        }
        return out;
    }

    // The text pdftotext reads from a page drawn the way printing draws it, without blanks.
    std::optional<QString> PdfText(int page)
    {
        TCDrawContext ctx;
        ctx.doc = doc.get();
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 300;
        TCPage* p = Page(page);
        std::optional<QString> text =
            fw::gditest::PdfPageText([&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 300, true);
        if (text)
            text->remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }
};

} // namespace notetest
