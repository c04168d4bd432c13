// Deleting selected frames in a view of the installed program: the Delete command on a text box takes what
// its text refers to (an anchored picture, a bookmark, a footnote, whose later notes renumber as
// printing shows), one Undo brings all of it back; a table anchored beside another table goes
// with every piece of its chain as one range; a deletion without undo empties both stacks.
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/inputservices.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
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
#include "pictures/imgobj.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"
#include "undo/undo_testdoc.h"
#include "undo/undoframedelete.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

TCLine* Next(const TCLine* l) { return NextChainLine(l); }

class DeleteFramesInView : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        view = TC_IF::ViewFromDocId(id);
        ASSERT_TRUE(op && view);
        QString text;
        for (int i = 0; i < 150; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        Type(text);
        ASSERT_GE(doc->GetBodyPages()->GetSize(), 3);
        Footnotes().m_format = QStringLiteral("<#>");
    }

    TCNote& Footnotes() const { return doc->GetTypesetInfo()->GetFootnote(); }
    TCPage* Page(int n) const { return doc->GetBodyPages()->GetAt(n - 1); }
    TCLine* Paragraph(int n) const
    {
        int seen = 0;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            if (l->GetNoteNumber() == 0 && l->IsParagraphFirst() && seen++ == n)
                return l;
        return nullptr;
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
    void Caret(TCLine* line, int index) { op->GetCaret()->SetPosition(line, index, TCCaret::kText); }
    bool Footnote(TCLine* line, int index, const QString& text)
    {
        Caret(line, index);
        if (!InsertFootnote(*op))
            return false;
        Settle();
        Type(text);
        return true;
    }
    void SelectOnly(TCFrame* f)
    {
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(f);
        op->GetCaret()->m_mode = TCCaret::kObjects;
    }
    // The text pdftotext reads from the page drawn the way printing draws it, without blanks;
    // nothing without pdftotext.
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
    // Where the layout put things: each body line's page and top, each page's footnote area and
    // the notes in it with their tops.
    QString Layout() const
    {
        QString out;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
            out += QStringLiteral("%1:%2 ").arg(l->GetPage() ? l->GetPage()->m_pageNumber : -1).arg(l->GetY());
        for (int p = 1; p <= doc->GetBodyPages()->GetSize(); ++p) {
            TCFrame* area = Page(p)->GetFootnoteFrame();
            out += QStringLiteral("\npage %1 notes %2-%3:").arg(p).arg(area ? area->m_rect.top : 0).arg(area ? area->m_rect.bottom : 0);
            for (TCLine* l = area ? area->GetFirstLine() : nullptr; l; l = area->GetLineList()->GetNext(l))
                out += QStringLiteral(" %1@%2").arg(l->GetNoteNumber()).arg(l->GetY());
        }
        return out;
    }
    // The saved streams once every page was drawn, as the view shows them: drawing clears the
    // mark the layout leaves on each line it composed since, so that two states compare by what
    // they hold rather than by which lines were composed last.
    undotest::Streams DrawnStreams()
    {
        Settle();
        TCDrawContext ctx;
        ctx.doc = doc;
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 30;
        for (int n = 1; n <= doc->GetBodyPages()->GetSize(); ++n) {
            TCPage* p = Page(n);
            fw::gditest::Render(260, 360, [&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 30);
        }
        return undotest::SaveStreams(*doc, m_dir.filePath(QStringLiteral("s.mrt")));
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
    // The view's Delete command (Edit, Clear); the key's own road is the test of the key below.
    void PressDelete()
    {
        ASSERT_TRUE(view->OnCommand(kEditClear));
        Settle();
    }
    static constexpr int kEditClear = 57632;
    TCUndoManager& Undo() const { return *doc->m_undoManager; }
    // A one-cell table piece in the text flow, anchored in the line at the index.
    CTable* AnchorPiece(TCPage* on, int32_t tableId, TCLine* line, int index)
    {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, on, 1, 1, 1000, 1000, 2000, 600);
        frame->m_flags |= 0x100;
        CTable* table = TableOfFrame(frame.get());
        table->m_tableId = tableId;
        line->GetNodes()->InsertAt(index, TCCharNode{3, 0, line->GetCharNode(0)->attr, uint32_t(frame->m_id)});
        frame->m_anchorLine = line;
        frame->m_anchorIndex = uint16_t(index);
        line->SetLineFlag(1, 1); // holds anchored objects
        doc->GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
        return table;
    }

    automationtest::Host host;
    QTemporaryDir m_dir;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    CZelView* view = nullptr;
};

// A text box on page 1 whose text holds a picture anchored in it, a bookmark and the second of
// three footnotes: Delete takes all of them and the third note becomes the second (printed so);
// one Undo brings box, picture, bookmark and note back with the old numbers and the saved bytes
// of the start; Redo deletes again with the bytes of the deletion, three times over.
TEST_F(DeleteFramesInView, DeleteTakesTheBoxWithItsPictureBookmarkAndNoteAndUndoBringsThemBack)
{
    ASSERT_TRUE(Footnote(Paragraph(2), 1, QStringLiteral("aanote")));
    TCPage* page = Page(1);
    const int32_t mid = page->m_paper.m_height / 2;
    TCFrame* box = CreateTextBoxFrame(doc, page, {3000, mid, 7000, mid + 1500});
    ASSERT_NE(box, nullptr);
    page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    Caret(Paragraph(20), 0);
    box->InsertAnchorAtCaret(0);
    ASSERT_NE(box->m_anchorLine, nullptr);
    ReflowFrame(doc, box);
    Caret(box->GetFirstLine(), 0);
    Type(QStringLiteral("inbox"));
    {
        // The box's note put in the way a paste puts it (the note command is for body text).
        TCLine* in = box->GetFirstLine();
        const uint16_t a = in->GetCharNode(0)->attr;
        InsertFootnoteRefNode(doc, in, 5, 1, 1);
        TCLineList texts;
        TCLine* t = CreateNoteTextLine(doc, kNoteKindFootnote, 1, 1, false);
        t->GetNodes()->InsertText(QStringLiteral("bxnote"), a, 1);
        texts.AddTail(t);
        const uint32_t first = InsertPastedFootnoteTexts(doc, in, 0, &texts);
        TCCharNode* ref = in->GetCharNode(5);
        ref->value = (ref->value & 0xFFFF0000u) | (first & 0xFFFF);
        RenumberAllFootnotes(doc);
        ReflowFrame(doc, box);
        Settle();
    }
    ASSERT_TRUE(Footnote(Paragraph(100), 1, QStringLiteral("ccnote")));
    // The picture, anchored in the box's text at the caret.
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    const QString picturePath = m_dir.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(image.save(picturePath, "BMP"));
    Caret(box->GetFirstLine(), 2);
    TCImgObj* picture = op->InsertPictureFromFile(picturePath, nullptr, false);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->m_anchorLine, nullptr);
    ASSERT_EQ(picture->m_anchorLine->GetFrame(), box);
    const int32_t boxId = box->m_id, pictureId = picture->m_id;
    // The bookmark wholly inside the box's text.
    TCLine* inside = box->GetFirstLine();
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("inside"));
    ASSERT_NE(mark, nullptr);
    const uint16_t markId = mark->m_id;
    const uint16_t attr = inside->GetCharNode(0)->attr;
    inside->GetNodes()->InsertAt(0, MakeCharNode(markId, attr, 1, 1));
    inside->GetNodes()->InsertAt(2, MakeCharNode(markId, attr, 1, 2));
    ReflowFrame(doc, box);
    Settle();
    ASSERT_EQ(Footnotes().m_noteCount, 3);
    const int pageOfLast = Paragraph(100)->GetPage()->m_pageNumber;
    // The state to come back to is a settled layout: the body laid out afresh from the start.
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = Next(l))
        SetLineRelayoutPending(l, true);
    ComposeFromLine(doc, doc->GetFirstBodyLine(), nullptr, 0, kRepaintToFrameEnd, nullptr, 0);
    Settle();
    const std::optional<QString> printedBefore = Printed(pageOfLast);
    Undo().Clear();
    const QString layoutBefore = Layout();
    const undotest::Streams s0 = DrawnStreams();

    SelectOnly(box);
    PressDelete();
    const undotest::Streams s1 = DrawnStreams();
    EXPECT_EQ(FindDocumentFrame(doc, boxId), nullptr);
    EXPECT_EQ(FindDocumentFrame(doc, pictureId), nullptr);
    EXPECT_EQ(doc->GetTypesetInfo()->GetBookmarks().FindById(markId), nullptr);
    EXPECT_EQ(Footnotes().m_noteCount, 2);
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kFramesDeleted);
    if (printedBefore) {
        const std::optional<QString> printedAfter = Printed(Paragraph(100)->GetPage()->m_pageNumber);
        ASSERT_TRUE(printedAfter);
        EXPECT_TRUE(printedBefore->contains(QStringLiteral("<3>ccnote"))) << printedBefore->toStdString();
        EXPECT_TRUE(printedAfter->contains(QStringLiteral("<2>ccnote"))) << printedAfter->toStdString();
    }

    ASSERT_TRUE(view->OnCommand(undo::kEditUndo));
    Settle();
    EXPECT_NE(FindDocumentFrame(doc, boxId), nullptr);
    EXPECT_NE(FindDocumentFrame(doc, pictureId), nullptr);
    EXPECT_NE(doc->GetTypesetInfo()->GetBookmarks().FindById(markId), nullptr);
    EXPECT_EQ(Footnotes().m_noteCount, 3);
    EXPECT_EQ(NoteText(2), QStringLiteral("bxnote"));
    EXPECT_EQ(NoteText(3), QStringLiteral("ccnote"));
    EXPECT_EQ(picture->m_anchorLine ? picture->m_anchorLine->GetFrame() : nullptr, FindDocumentFrame(doc, boxId));
    // Every line and note where it was, the third note's text in its own page's area with its
    // old id, and the saved bytes those of the start.
    EXPECT_EQ(Layout().toStdString(), layoutBefore.toStdString());
    const undotest::Streams undone = DrawnStreams();
    EXPECT_TRUE(undone == s0) << undotest::Differences(s0, undone).toStdString();
    if (printedBefore) {
        const std::optional<QString> printedUndone = Printed(pageOfLast);
        ASSERT_TRUE(printedUndone);
        EXPECT_TRUE(printedUndone->contains(QStringLiteral("<3>ccnote"))) << printedUndone->toStdString();
    }
    ASSERT_TRUE(view->OnCommand(undo::kEditRedo));
    Settle();
    EXPECT_EQ(FindDocumentFrame(doc, boxId), nullptr);
    EXPECT_EQ(Footnotes().m_noteCount, 2);
    EXPECT_EQ(NoteText(2), QStringLiteral("ccnote"));
    const undotest::Streams redone = DrawnStreams();
    EXPECT_TRUE(redone == s1) << undotest::Differences(s1, redone).toStdString();
    for (int cycle = 2; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(view->OnCommand(undo::kEditUndo));
        const undotest::Streams again = DrawnStreams();
        EXPECT_TRUE(again == s0) << undotest::Differences(s0, again).toStdString();
        ASSERT_TRUE(view->OnCommand(undo::kEditRedo));
        const undotest::Streams deleted = DrawnStreams();
        EXPECT_TRUE(deleted == s1) << undotest::Differences(s1, deleted).toStdString();
    }
}

// The Delete key on a frame selection deletes as the view's Delete command does, whether the
// frame was picked in the text (text mode, the caret in objects mode) or in arrow mode.
TEST_F(DeleteFramesInView, TheDeleteKeyTakesTheSelectedFramesInEitherMouseMode)
{
    struct Row {
        const char* name;
        int16_t mouseMode;
        uint8_t caretMode;
    } rows[] = {
        {"picked in the text", 1, TCCaret::kObjects},
        {"arrow mode", 0, TCCaret::kNone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCPage* page = Page(1);
        TCFrame* box = CreateTextBoxFrame(doc, page, {3000, 3000, 6000, 4500});
        ASSERT_NE(box, nullptr);
        page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
        Caret(Paragraph(5), 0);
        box->InsertAnchorAtCaret(0);
        ReflowFrame(doc, box);
        Settle();
        const int32_t boxId = box->m_id;
        Undo().Clear();
        op->m_mouseMode = r.mouseMode;
        SelectOnly(box);
        op->GetCaret()->m_mode = r.caretMode;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        Settle();
        EXPECT_EQ(FindDocumentFrame(doc, boxId), nullptr);
        ASSERT_EQ(Undo().GetUndoCount(), 1);
        EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kFramesDeleted);
        ASSERT_TRUE(view->OnCommand(undo::kEditUndo));
        EXPECT_NE(FindDocumentFrame(doc, boxId), nullptr);
    }
}

// Two tables anchored side by side in a line, the second continued on the next page: deleting
// the second takes the anchors of both its pieces as one text range, one step; the first table
// stays. Undo brings both pieces back. Without undo the same happens and both stacks are empty.
TEST_F(DeleteFramesInView, ATableBesideATableGoesWithEveryPieceAsOneRange)
{
    for (bool withUndo : {true, false}) {
        SCOPED_TRACE(withUndo);
        TCLine* line = Page(1)->GetFirstFrame()->GetLastLine();
        TCLine* next = Page(2)->GetFirstFrame()->GetFirstLine();
        // At the line's end, as the layout leaves a table that continues on the next page: the
        // paragraph goes on in the next line, after the table's last piece.
        if (line->GetCharNode(uint16_t(line->GetCharCount() - 1))->value == 10)
            line->GetNodes()->RemoveAt(line->GetCharCount() - 1);
        const int end = line->GetCharCount();
        CTable* beside = AnchorPiece(Page(1), 70, line, end);
        CTable* head = AnchorPiece(Page(1), 71, line, end + 1);
        CTable* tail = AnchorPiece(Page(2), 71, next, 0);
        ASSERT_EQ(GetLastTablePiece(doc, head), tail);
        const int32_t besideId = beside->GetFrame()->m_id;
        const int32_t headId = head->GetFrame()->m_id, tailId = tail->GetFrame()->m_id;
        ASSERT_NE(GetLastTablePiece(doc, beside), tail);
        Undo().Clear();
        SelectOnly(head->GetFrame());
        if (withUndo)
            PressDelete();
        else
            InputServices().deleteSelectedFrames(*op, 0);
        EXPECT_EQ(FindDocumentFrame(doc, headId), nullptr);
        EXPECT_EQ(FindDocumentFrame(doc, tailId), nullptr);
        EXPECT_NE(FindDocumentFrame(doc, besideId), nullptr);
        if (!withUndo) {
            EXPECT_FALSE(Undo().CanUndo());
            EXPECT_FALSE(Undo().CanRedo());
            continue;
        }
        ASSERT_TRUE(Undo().CanUndo());
        TCUndoNode* step = Undo().GetUndoTop();
        while (step->m_continuation)
            step = step->m_next;
        EXPECT_EQ(step->m_next, nullptr) << "one step";
        EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kClearMarkText);
        ASSERT_EQ(Undo().Undo(op), 1);
        EXPECT_NE(FindDocumentFrame(doc, headId), nullptr);
        EXPECT_NE(FindDocumentFrame(doc, tailId), nullptr);
        // The pair goes again for the run without undo.
        SelectOnly(FindDocumentFrame(doc, besideId));
        InputServices().deleteSelectedFrames(*op, 0);
        SelectOnly(FindDocumentFrame(doc, headId));
        InputServices().deleteSelectedFrames(*op, 0);
    }
}

} // namespace
