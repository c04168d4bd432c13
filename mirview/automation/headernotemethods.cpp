// The automation methods that set up, move or remove headers and footers and insert notes or
// change their numbering: the header/footer sheet's settings built without showing it, then the
// editing engine's operations; each empties the undo history. The family "headernote".
#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/headerfooter.h"
#include "editing/noteinsert.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "layout/lineedit.h"
#include "layout/opendocs.h"
#include "layout/overflow.h"
#include "layout/pagerange.h"
#include "model/pagenumbering.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "table/cellrange.h"
#include "view/viewnotes.h"

namespace {

// QVariantList::value gives an invalid QVariant past the end of the list and toInt turns that into
// 0, so a missing argument reads as 0 here instead of stopping the call.
int32_t I4(const QVariantList& a, int i) { return a.value(i).toInt(); }
QVariant Result(int32_t v) { return QVariant::fromValue<int>(v); }

// The id of the frame that holds the caret; -1 without one.
int32_t CaretFrameId(TCZelOp& op)
{
    // A caret in mode kNone counts as no caret even when m_line is still set, so the line is
    // followed to its frame only after both checks.
    TCCaret* caret = op.GetCaret();
    TCFrame* frame = caret && caret->m_mode != TCCaret::kNone && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    return frame ? frame->m_id : -1;
}

void InsertText(TCZelOp& op, const QString& text)
{
    // The length passed on is in UTF-16 units, so a character outside the basic plane counts as
    // two. An empty text makes no engine call.
    if (!text.isEmpty())
        op.InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0, 0, nullptr);
}

// One routine for the four methods: part 1 header, 2 footer; a position other than -1 moves it.
int32_t HeaderFooter(int32_t id, int part, bool remove, const QString& text, int32_t position, bool* noPage)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc)
        return 0;
    // Page numbers count from 1 and the array from 0: page 3 is GetAt(2). The range test comes
    // first, so a number below 1 or above the size ends as a null page and a result of 0.
    const int pageNumber = op->GetCurrentPageNumber(false);
    TCPageArray* pages = doc->GetPageArray();
    TCPage* page = pages && pageNumber >= 1 && pageNumber <= pages->GetSize() ? pages->GetAt(pageNumber - 1) : nullptr;
    if (!page) {
        *noPage = true;
        return 0;
    }
    TCHeaderFooterSheetRecord r;
    // The fill has to come before the assignments, which override single fields of what it put
    // into the record.
    FillHeaderFooterSheet(*op, r);
    r.what = part == 1 ? 0 : 1;
    r.where = 0;
    // HeaderPos with 720 sets 720 in both halves of the record, but only the half for the
    // requested part is copied to the page below. A position of 0 is a real value; just -1 leaves
    // the length as filled.
    if (position != -1) {
        r.header.m_areaLength = position;
        r.footer.m_areaLength = position;
    }
    {
        TCWaitCursorScope wait;
        if (remove) {
            // Removing a header that is not there neither reflows the text nor marks the document
            // as modified, yet the call still goes on to empty the history and return the caret's
            // frame.
            if (GetHeaderOrFooterFrame(page, part)) {
                // The same number as first and last page limits the removal to the current page.
                // The reflow has to follow it, since the text is then laid out without the frame.
                RemoveHeaderFooterFromPages(doc, pageNumber, pageNumber, part, 0x80);
                ReflowPageText(doc, page);
                doc->SetModifiedMark(true);
            }
        } else {
            // The settings are copied to the page first, so that the set-up on the next line works
            // with the new values.
            HeaderFooterSettings(page, part)->CopyFrom(part == 1 ? r.header : r.footer);
            SyncHeaderFooter(*op, page, part);
        }
    }
    // The text goes in at the caret, so it has to wait for the set-up, which leaves the caret in
    // the frame. A second call with "!" on a header reading "top" therefore gives "!top".
    if (!remove)
        InsertText(*op, text);
    // Emptied last, so that the steps of the text insertion go as well.
    ClearUndoHistory(doc, op);
    return CaretFrameId(*op);
}

// Inserts the note through the editing command, then uses the caret to find it: the frame the
// caret stands in afterwards is both where the text goes and the id returned. That id says where
// the caret is; when the command refuses, it is the frame the caret was already in.
int32_t Note(int32_t id, bool footnote, const QString& text)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc)
        return 0;
    InsertNoteCommand(*op, footnote);
    const int32_t frame = CaretFrameId(*op);
    // Without a caret frame there is nowhere to type, so the call ends with 0 before the text and
    // before the history is touched.
    if (frame == -1)
        return 0;
    InsertText(*op, text);
    ClearUndoHistory(doc, op);
    return frame;
}

// A change of the note settings: stored, the views told, the history emptied.
template <class F>
QVariant Setting(int32_t id, bool footnote, F&& change)
{
    // The callable runs once, before Setting returns, so the lambdas in the table may capture
    // their argument list by reference.
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc)
        return Result(0);
    // A reference into the document's own typeset record: the change writes straight to the stored
    // note settings, with no copy to put back.
    TCNote& note = footnote ? doc->GetTypesetInfo()->GetFootnote() : doc->GetTypesetInfo()->GetEndnote();
    change(note);
    // The views are told after the change, so they redraw from the new value. The hint carries the
    // whole page array for footnotes and the body pages for endnotes.
    doc->UpdateAllViews(nullptr, 0, {fw::HintKind::PageArray, footnote ? doc->GetPageArray() : doc->GetBodyPages()});
    ClearUndoHistory(doc, op);
    return Result(1);
}

// Reads the id from argument 0, the text from 2 and the remove flag from 5. A call that leaves out
// the last one sets the header up, since a missing flag reads as false.
QVariant Header(TC_IF&, QVariantList& a, int part)
{
    bool noPage = false;
    return Result(HeaderFooter(I4(a, 0), part, a.value(5).toBool(), a.value(2).toString(), -1, &noPage));
}

QVariant Pos(TC_IF&, QVariantList& a, int part)
{
    bool noPage = false;
    // Checked here because the frame id HeaderFooter returns is dropped: 1 means that the document
    // was found. The empty text keeps the call from typing anything.
    if (!TC_IF::ZelOpFromDocId(I4(a, 0)))
        return Result(0);
    HeaderFooter(I4(a, 0), part, false, QString(), I4(a, 1), &noPage);
    return Result(1);
}

// A bookmark around the text block, or the next character after a text caret.
QVariant BookMark(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) || !doc->GetTypesetInfo())
        return Result(0);
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(a.value(1).toString());
    if (!mark || !InsertBookmarkMarks(mark->m_id, op))
        return Result(0);
    // Moves the caret one character on but never beyond the end of the line: with 5 characters,
    // index 4 becomes 5 and index 5 stays.
    if (caret->m_line && caret->m_index < caret->m_line->GetCharCount())
        caret->m_index = uint16_t(caret->m_index + 1);
    ClearUndoHistory(doc, op);
    return Result(1);
}

QVariant PageStartNumber(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCPagination* pagination = doc ? doc->GetPagination() : nullptr;
    TCPageNumberFormat* format = pagination && pagination->GetCount() > 0 ? pagination->GetFormat(0) : nullptr;
    if (!format)
        return Result(0);
    // Applies to the first format of the pagination. The cast keeps the low 16 bits, so 65537 is
    // stored as 1.
    format->SetStartNumber(uint16_t(a.value(1).toInt()));
    return Result(1);
}

// Found by serial (its window comes to the front); 1 whether or not the name exists.
QVariant GotoBookMark(TC_IF&, QVariantList& a)
{
    const int32_t id = I4(a, 0);
    // Only a positive serial is looked up; -1, which elsewhere stands for the active document, is
    // answered with 0 before the cast could turn it into a huge unsigned number.
    CZelDoc* doc = id > 0 ? FindOpenDocumentBySerial(uint32_t(id), true) : nullptr;
    if (!doc || !doc->GetTypesetInfo())
        return Result(0);
    if (TCZelOp* op = TC_IF::ZelOpFromDocId(id))
        doc->GetTypesetInfo()->GetBookmarks().GoToBookmark(op, a.value(1).toString());
    return Result(1);
}

// A page before (0) or after (1) the caret's page; the caret goes to the page that follows the
// caret's old number: the old page after an insertion before it, the new one after.
QVariant InsertPage(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    const int where = a.value(1).toInt();
    // A missing argument reads as 0 and so inserts before the page.
    if (!doc || (where != 0 && where != 1))
        return Result(0);
    int p = std::max(1, op->GetCurrentPageNumber(false));
    // InsertNewPage takes the choice the other way round: 1 for before, 0 for after.
    TCFrame* body = InsertNewPage(doc, p, where == 0 ? 1 : 0);
    if (!body)
        return Result(0);
    // With the caret on page 3, an insertion before makes the new page 3 and the old one 4; an
    // insertion after makes the new page 4. Either way the target is 4.
    ++p;
    if (!(doc->m_flags & CZelDoc::kMasterPageMode)) {
        EnsureFrameText(doc, body, false);
        MarkPageBreakBeforeFrame(doc, body);
    }
    op->GoToPage(uint16_t(p));
    ClearUndoHistory(doc, op);
    doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, doc->GetPageArray()});
    return Result(1);
}

QVariant DeletePage(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc)
        return Result(0);
    // Turns a start and a count into an inclusive range: first 3 and count 2 delete pages 3 to 4.
    const int first = a.value(1).toInt(), count = a.value(2).toInt();
    return Result(DeletePageRange(doc, first, first + count - 1, true));
}

// The captureless lambdas give the shared functions the table's common signature and fix what the
// script does not pass: the part (1 or 2) or the footnote flag.
const TCFamilyMethod kMethods[] = {
    {"Header", [](TC_IF& o, QVariantList& a) { return Header(o, a, 1); }},
    {"Footer", [](TC_IF& o, QVariantList& a) { return Header(o, a, 2); }},
    {"HeaderPos", [](TC_IF& o, QVariantList& a) { return Pos(o, a, 1); }},
    {"FooterPos", [](TC_IF& o, QVariantList& a) { return Pos(o, a, 2); }},
    {"EndNote", [](TC_IF&, QVariantList& a) { return Result(Note(I4(a, 0), false, a.value(1).toString())); }},
    {"FootNote", [](TC_IF&, QVariantList& a) { return Result(Note(I4(a, 0), true, a.value(1).toString())); }},
    {"FootNoteStartNumber", [](TC_IF&, QVariantList& a) {
         return Setting(I4(a, 0), true, [&](TCNote& n) { n.m_startNumber = uint16_t(a.value(1).toInt()); });
     }},
    {"EndNoteStartNumber", [](TC_IF&, QVariantList& a) {
         return Setting(I4(a, 0), false, [&](TCNote& n) { n.m_startNumber = uint16_t(a.value(1).toInt()); });
     }},
    {"FootNoteNumbering", [](TC_IF&, QVariantList& a) {
         // Only the low byte is kept, so 0x0102 is stored as 2.
         return Setting(I4(a, 0), true, [&](TCNote& n) { n.m_numberStyle = uint8_t(a.value(1).toInt() & 0xFF); });
     }},
    {"EndNoteNumbering", [](TC_IF&, QVariantList& a) {
         return Setting(I4(a, 0), false, [&](TCNote& n) { n.m_numberStyle = uint8_t(a.value(1).toInt() & 0xFF); });
     }},
    {"FootNoteNumberingEachPage", [](TC_IF&, QVariantList& a) {
         return Setting(I4(a, 0), true, [](TCNote& n) { n.m_scope = 0; });
     }},
    {"FootNoteNumberingContinuous", [](TC_IF&, QVariantList& a) {
         return Setting(I4(a, 0), true, [](TCNote& n) { n.m_scope = 1; });
     }},
    {"BookMark", &BookMark},
    {"PageStartNumber", &PageStartNumber},
    {"GotoBookMark", &GotoBookMark},
    {"InsertPage", &InsertPage},
    {"DeletePage", &DeletePage},
};

} // namespace

// The span points into a static array, so it stays valid for as long as the program runs.
std::span<const TCFamilyMethod> HeaderNoteFamilyMethods() { return kMethods; }
