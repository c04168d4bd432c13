/*
 * Moves note settings and header/footer settings between the document and two dialog records, and
 * lays the pages out again after a change. A menu command reaches a Run function, which fills a
 * record from the document, shows the sheet on it and hands it to the matching Apply function; the
 * sheet edits only the record. The Apply functions store the values, update frames and line marks,
 * reflow the text and record macro steps. Header and footer changes over a range also push an undo
 * record. Note insertion has no sheet and goes straight to the editing functions.
 */
#include "view/viewnotes.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/frameoffset.h"
#include "editing/headerfooter.h"
#include "editing/macrorecord.h"
#include "editing/noteareas.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "layout/framecopies.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "undo/undomanager.h"
#include "undo/undonotes.h"
#include "view/zelview.h"

namespace {

// A bit of the document's m_flags. While it is set, both the note commands and the header/footer
// command are disabled.
constexpr uint32_t kMergeResult = 0x8000000;

// The counterpart of Store: a setting added to one has to be added to the other, or it is lost on
// the way through the sheet. changedSeparator starts at 0, so Store leaves the note's own
// separator alone unless the flag is set afterwards.
void FillPage(const TCNote& note, TCNotePageValues& page)
{
    page.separatorShown = note.m_separatorShown;
    page.secondFlag = note.m_separatorOption;
    page.numberStyle = note.m_numberStyle;
    page.format = note.m_format;
    page.startNumber = note.m_startNumber;
    page.spacing = note.m_gap;
    page.secondDistance = note.m_separatorLength;
    page.numberingMode = note.m_scope ? 0 : 1;
    page.placement = note.m_superscript != 0 ? 1 : 0;
    page.separator.CopyFrom(note.m_separator);
    page.changedSeparator = 0;
}

// What a Store altered, so the caller does only the work needed. A restart always sets numbering
// as well, so testing layout and numbering is enough to detect a change.
struct NoteChange {
    bool layout = false;
    bool numbering = false;
    bool restart = false;
};

// All comparisons come before the first assignment, because they need the note's old values.
NoteChange Store(TCNote& note, const TCNotePageValues& page)
{
    NoteChange c;
    // A hidden separator counts as width 0. Hiding one of width 5 compares 5 with 0 and asks for
    // layout, while hidden before and after compares 0 with 0 whatever the pen's width.
    const int lineCode = note.m_separatorShown ? note.m_separator.m_pen.m_width : 0;
    const int newCode = page.separatorShown ? page.separator.m_pen.m_width : 0;
    c.layout = lineCode != newCode || note.m_gap != page.spacing || (note.m_superscript != 0) != (page.placement != 0) ||
               page.changedSeparator || note.m_separatorOption != page.secondFlag ||
               note.m_separatorLength != page.secondDistance;
    // The sheet's numberingMode is the inverse of m_scope: mode 0 is stored as scope 1, any other
    // mode as scope 0.
    const uint8_t scope = page.numberingMode == 0 ? 1 : 0;
    c.restart = note.m_scope != scope;
    c.numbering = note.m_format != page.format || note.m_numberStyle != page.numberStyle || c.restart ||
                  note.m_startNumber != page.startNumber;
    note.m_separatorShown = uint8_t(page.separatorShown);
    note.m_separatorOption = uint8_t(page.secondFlag);
    note.m_numberStyle = uint8_t(page.numberStyle);
    note.m_format = page.format;
    // Out-of-range numbers are pulled in rather than refused: 0 is stored as 1, 40000 as 32767.
    note.m_startNumber = uint16_t(std::clamp(page.startNumber, 1, 32767));
    note.m_gap = page.spacing;
    note.m_separatorLength = page.secondDistance;
    note.m_scope = scope;
    note.m_superscript = uint16_t(page.placement ? 1 : 0);
    if (page.changedSeparator)
        note.m_separator.CopyFrom(page.separator);
    return c;
}

// The selector of the sheet's two kind boxes: only the first, its kind; only the second, the
// other; else every page.
int SelectorOf(const TCHeaderFooterSheetRecord& r)
{
    if (r.firstKind && !r.secondKind)
        return 0;
    if (r.secondKind && !r.firstKind)
        return 1;
    // Both boxes or neither give this value. Its 0x80 bit is what ApplyHeaderFooterChoice tests to
    // tell the undo record "no side chosen" with -1.
    return 0x80;
}

// Page numbers count from 1, array slots from 0, so page 1 is slot 0. Null for a number outside
// the document, including the 0 that stands for "no page found".
TCPage* BodyPage(CZelDoc* doc, int n)
{
    TCPageArray* pages = doc->GetBodyPages();
    return pages && n >= 1 && n <= pages->GetSize() ? pages->GetAt(n - 1) : nullptr;
}

// Runs after the change, so the frame looked up on the range's first page is the new one and its
// id goes into the macro. After a removal there is no frame, and the id is 0.
void RecordHeaderFooterMacro(const TCHeaderFooterSheetRecord& r, int what, int selector, int from, int to,
                             CZelDoc* doc, bool removed)
{
    if (!MacroRecording())
        return;
    // The kinds are bits of `what`: 1 header, 2 footer. A value of 3 records both, header first.
    for (int kind : {1, 2}) {
        if (!(what & kind))
            continue;
        TCPage* page = BodyPage(doc, from);
        TCFrame* frame = removed ? nullptr : GetHeaderOrFooterFrame(page, kind);
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame ? frame->m_id : 0);
        const TCHeaderFooter& s = kind == 1 ? r.header : r.footer;
        if (kind == 1) {
            MacroRecordHeader(int16_t(selector), QString(), from, to, s.m_areaLength, variable);
            MacroRecordHeaderPos(s.m_areaLength, s.m_gap);
        } else {
            MacroRecordFooter(int16_t(selector), QString(), from, to, s.m_areaLength, variable);
            MacroRecordFooterPos(s.m_areaLength, s.m_gap);
        }
    }
}

} // namespace

void FillNoteSheet(CZelDoc* doc, TCNoteSheetRecord& record)
{
    FillPage(doc->GetTypesetInfo()->GetFootnote(), record.footnote);
    FillPage(doc->GetTypesetInfo()->GetEndnote(), record.endnote);
}

// Returns 1 when a setting changed and 0 otherwise. Settings are stored and macro steps recorded
// even in a document without notes; only the relayout depends on notes being there.
int ApplyNoteSettings(TCZelOp& op, const TCNoteSheetRecord& record)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc)
        return 0;
    TCNote& feet = doc->GetTypesetInfo()->GetFootnote();
    TCNote& ends = doc->GetTypesetInfo()->GetEndnote();
    const bool hadNotes = feet.m_noteCount > 0 || ends.m_noteCount > 0;
    const NoteChange f = Store(feet, record.footnote);
    const NoteChange e = Store(ends, record.endnote);
    // Recorded from the stored notes, not from the sheet's record, so the macro gets the clamped
    // start numbers, which fit int16_t.
    if (MacroRecording()) {
        MacroRecordFootNoteStartNumber(int16_t(feet.m_startNumber));
        MacroRecordFootNoteNumbering(int16_t(feet.m_numberStyle));
        MacroAddAction(feet.m_scope ? 8384 : 8383);
        MacroRecordEndNoteStartNumber(int16_t(ends.m_startNumber));
        MacroRecordEndNoteNumbering(int16_t(ends.m_numberStyle));
    }
    const bool changed = f.layout || f.numbering || e.layout || e.numbering;
    if (!hadNotes || !changed)
        return changed ? 1 : 0;
    TCWaitCursorScope wait;
    // The line the reflow starts at; null until a place affected by the change is found.
    TCLine* from = nullptr;
    if (feet.m_noteCount > 0) {
        const int32_t gap = FootnoteGap(doc);
        for (int n = 1; n <= doc->GetBodyPageCount(); ++n) {
            TCPage* page = BodyPage(doc, n);
            bool any = false;
            for (TCFrame* a = page->GetLayoutFrames().GetFirst(); a; a = page->GetLayoutFrames().GetNext(a))
                if (a->m_type == TCFrame::kFootnoteArea) {
                    // The gap lies on one side only: right for text direction 1, top otherwise.
                    // Clearing all margins first removes a gap left on another side.
                    a->m_margins = {};
                    if (a->m_textDirection == 1)
                        a->m_margins.right = gap;
                    else
                        a->m_margins.top = gap;
                    any = true;
                }
            // The areas' margins have changed, so the page's run-around data is rebuilt before any
            // reflow. Pages are visited in ascending order, so the first one with a footnote area
            // and a first line sets the start.
            if (any) {
                RebuildRunAroundArray(page);
                if (!from)
                    from = page->GetFirstLine();
            }
        }
        // Numbering begins again at the first body line, not at the first changed page.
        if (f.numbering) {
            int next = 1, page = 1;
            RenumberFootnotes(doc, doc->GetFirstBodyLine(), nullptr, 0, next, page, 1);
        }
    }
    if (ends.m_noteCount > 0) {
        if (TCLine* first = FindNoteText(doc, kNoteKindEndnote, 1)) {
            first->SetParaAttIndex(EndnoteParaAtt(doc, true));
            MarkLineRelayout(first);
            // The line feed ending the line before the first endnote carries a flag that depends
            // on the scope: scope 0 sets its flags to 2, scope 1 to 0. It needs rewriting only
            // when the scope changed.
            if (e.restart)
                if (TCLine* before = PrevChainLine(first)) {
                    if (TCCharNode* mark = before->GetLastNode(); mark && mark->kind == 0 && mark->TextCode() == 10) {
                        mark->flags = ends.m_scope == 0 ? 2 : 0;
                        MarkLineRelayout(before);
                    }
                    if (!from || !from->FollowsInChain(before))
                        from = from ? from : before;
                }
            if (!from)
                from = first;
        }
    }
    // Neither notes search gave a start, so the whole body is laid out.
    if (!from)
        from = doc->GetFirstBodyLine();
    // Marks run to the end of the chain, because a changed gap or number can shift text on later
    // pages.
    for (TCLine* l = from; l; l = NextChainLine(l))
        MarkLineRelayout(l);
    // The switch is not tied to a scope, so nothing between these calls may return early, or full
    // relayout would stay on.
    SetFullRelayout(true);
    ReflowLines(doc, from, nullptr, 0);
    SetFullRelayout(false);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    return 1;
}

// Without a current page the sheet opens on page 1, and the maxima and header/footer settings keep
// the record's initial values.
void FillHeaderFooterSheet(TCZelOp& op, TCHeaderFooterSheetRecord& record)
{
    CZelDoc* doc = op.GetDocument();
    TCPage* page = op.GetCurrentPage(false);
    record.firstPage = 1;
    record.lastPage = doc->GetBodyPageCount();
    record.currentPage = page ? page->m_pageNumber : 1;
    record.from = record.to = record.currentPage;
    record.oddEven = doc->GetPagination() && doc->GetPagination()->m_optionA == 1 ? 1 : 0;
    record.currentKind = PageSide(doc, record.currentPage) == 0 ? 1 : 0;
    if (page) {
        // The room for each area is the page margin it sits in: top and bottom for horizontal
        // pages, right and left for vertical ones.
        const bool vertical = page->m_layout.m_vertical != 0;
        record.footerMaximum = vertical ? page->m_layout.m_left : page->m_layout.m_bottom;
        record.headerMaximum = vertical ? page->m_layout.m_right : page->m_layout.m_top;
        record.header.CopyFrom(*HeaderFooterSettings(page, 1));
        record.footer.CopyFrom(*HeaderFooterSettings(page, 2));
    }
}

// Takes a result of 1 to apply or kRemove to delete; any other result changes nothing and returns
// 0. Applying to the current page alone just updates its settings and frames. Everything else
// builds an undo record first, changes the range, reflows it and then pushes the record.
int ApplyHeaderFooterChoice(TCZelOp& op, const TCHeaderFooterSheetRecord& r, int result)
{
    CZelDoc* doc = op.GetDocument();
    TCPage* current = BodyPage(doc, r.currentPage);
    if (!doc || !current || (result != 1 && result != TCHeaderFooterSheetRecord::kRemove))
        return 0;
    // Turns the sheet's choice into a bit mask: 0 becomes 1 (header), 1 becomes 2 (footer),
    // anything else 3 (both).
    const int what = r.what == 0 ? 1 : r.what == 1 ? 2 : 3;
    int from = r.from, to = r.to;
    if (r.where == 0)
        from = to = r.currentPage;
    else if (r.where == 1) {
        from = 1;
        to = doc->GetBodyPageCount();
    }
    // A range entered backwards is accepted: 7 to 3 becomes 3 to 7, which the ascending loops
    // below need.
    if (from > to)
        std::swap(from, to);
    // The odd/even boxes count only when that option is on and more than "current page" was
    // chosen; otherwise the selector takes every page in the range.
    const int selector = r.oddEven && r.where != 0 ? SelectorOf(r) : 0x80;
    const bool remove = result == TCHeaderFooterSheetRecord::kRemove;
    // One page: its frames follow the new settings; no undo step.
    if (!remove && from == to && SelectorTakes(doc, from, selector) && from == r.currentPage) {
        // Also reached by an entered range such as 5 to 5 when page 5 is current and the selector
        // takes it.
        if (what & 1)
            HeaderFooterSettings(current, 1)->CopyFrom(r.header);
        if (what & 2)
            HeaderFooterSettings(current, 2)->CopyFrom(r.footer);
        SyncHeaderFooter(op, current, what);
        RecordHeaderFooterMacro(r, what, selector, from, to, doc, false);
        return 1;
    }
    TCWaitCursorScope wait;
    // Null during an undo replay, so replaying does not push a new action.
    TCUndoManager* undo = doc->m_undoManager && !TCUndoManager::IsReplaying() ? doc->m_undoManager : nullptr;
    // The current page's frames are the templates; they are copied before the record takes the
    // old frames of the range out.
    std::unique_ptr<TCFrame> templates[2];
    for (int kind : {1, 2})
        if ((what & kind) && !remove)
            if (TCFrame* f = GetHeaderOrFooterFrame(current, kind))
                templates[kind - 1].reset(CopyFrameObject(doc, f, nullptr, nullptr, nullptr));
    // Created even when `undo` is null, since creating it is what takes the old frames off the
    // pages.
    std::unique_ptr<TCUndoHeaderFooterRecord> record =
        CreateHeaderFooterRecord(doc, from, to, what, selector & 0x80 ? -1 : selector);
    if (!record)
        return 0;
    // 0 means none yet, as page numbers start at 1.
    int firstChanged = 0;
    if (remove) {
        if (TCCaret* caret = op.GetCaret(); caret && caret->m_line && caret->m_line->GetFrame()) {
            const int t = caret->m_line->GetFrame()->m_type;
            // A caret inside a removed header or footer would point at a line no longer on any
            // page, so its mode and both line pointers are cleared before the text is reflowed.
            if ((t == TCFrame::kHeader && (what & 1)) || (t == TCFrame::kFooter && (what & 2))) {
                caret->ClearMode();
                caret->m_line = caret->m_anchorLine = nullptr;
            }
        }
        // The record took the frames; the pages' text flows over their room.
        for (int n = from; n <= to; ++n)
            if (TCPage* p = BodyPage(doc, n); p && SelectorTakes(doc, n, selector)) {
                RebuildRunAroundArray(p);
                ReflowPageText(doc, p);
                if (!firstChanged)
                    firstChanged = n;
            }
    } else {
        // The first page the selector takes becomes the model for the rest. For a range 3 to 8
        // limited to one side, that is page 3 or 4.
        for (int n = from; n <= to && !firstChanged; ++n)
            if (SelectorTakes(doc, n, selector))
                firstChanged = n;
        TCPage* first = BodyPage(doc, firstChanged);
        if (!first)
            return 0;
        for (int kind : {1, 2}) {
            if (!(what & kind))
                continue;
            HeaderFooterSettings(first, kind)->CopyFrom(kind == 1 ? r.header : r.footer);
            // Ownership passes from the template to the page's frame list; without release() the
            // frame would also be deleted at the end of this function. When the current page had
            // no such frame the slot is empty and only the settings are copied.
            if (TCFrame* t = templates[kind - 1].release()) {
                t->m_page = first->m_pageNumber;
                first->GetLayoutFrames().AddFrame(t, TCFrame::kNoZOrder);
                t->SetPage(first, 7);
            }
        }
        // The model page has to be complete before the loop, since the later pages are made from
        // it.
        SyncHeaderFooter(op, first, what);
        for (int n = firstChanged + 1; n <= to; ++n)
            ApplyHeaderFooterToPages(op, n, first, what, selector);
        // Lines are marked from the model page to the end of the range's last page. If that page
        // does not exist, `last` is null and both the marking and the reflow run to the end of the
        // chain.
        TCLine* fromLine = first->GetFirstLine();
        TCPage* last = BodyPage(doc, to);
        if (fromLine) {
            for (TCLine* l = fromLine; l; l = NextChainLine(l)) {
                MarkLineRelayout(l);
                if (last && l == last->GetLastLine())
                    break;
            }
            ReflowLines(doc, fromLine, last ? last->GetLastLine() : nullptr, 1);
        }
    }
    if (undo) {
        const uint32_t description = remove ? (what == 3 ? 8633u : what == 1 ? 8631u : 8632u)
                                            : (what == 3 ? uint32_t(kHeaderFooterString)
                                                         : what == 1 ? uint32_t(kHeaderStyleString)
                                                                     : uint32_t(kFooterStyleString));
        // The override names this one action, by header, footer or both. It is cleared right after
        // the push so that later actions do not take the same description.
        undo->m_descriptionOverride = 1;
        undo->m_descriptionOverrideId = description;
        std::unique_ptr<TCUndoRecord> base = std::move(record);
        undo->PushAction(undo::kHeaderFooter, base);
        undo->m_descriptionOverride = 0;
        undo->m_descriptionOverrideId = 0;
    }
    RecordHeaderFooterMacro(r, what, selector, from, to, doc, remove);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    return 1;
}

int RunNoteSettingsCommand(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc)
        return 0;
    TCNoteSheetRecord record;
    FillNoteSheet(doc, record);
    // Cancelling leaves the document untouched, since only the local record was edited.
    if (fw::ui::RunDialog(TCNoteSheetRecord::kTemplate, record) != fw::IDOK)
        return 0;
    return ApplyNoteSettings(op, record);
}

int RunHeaderFooterCommand(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || (doc->m_flags & CZelDoc::kWebLayout))
        return 0;
    TCHeaderFooterSheetRecord record;
    FillHeaderFooterSheet(op, record);
    // The result is passed on unfiltered, because the sheet can end with kRemove as well as with
    // OK.
    const int result = fw::ui::RunDialog(TCHeaderFooterSheetRecord::kTemplate, record);
    return ApplyHeaderFooterChoice(op, record, result);
}

// Notes go only where the caret is in text or block mode, outside an existing note, and in body
// text or, if the option allows, in a table cell.
bool CanRunNoteCommand(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || doc->IsLabelDocument() || (doc->m_flags & kMergeResult) || (doc->m_flags & CZelDoc::kReadOnly) ||
        (doc->m_flags & CZelDoc::kWebLayout))
        return false;
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) || !caret->m_line ||
        caret->m_line->GetNoteNumber() != 0)
        return false;
    TCFrame* frame = caret->m_line->GetFrame();
    if (!frame)
        return false;
    if (frame->m_type == TCFrame::kBodyText)
        return true;
    if (frame->m_type != TCFrame::kCellText || !NoteOptions().notesInTableCells)
        return false;
    // A cell qualifies through the body line its frame is anchored to. That line must not belong
    // to a note itself, so a table inside a footnote is refused.
    TCLine* anchor = nullptr;
    return FindBodyAnchor(doc, frame, &anchor, nullptr) && anchor && anchor->GetNoteNumber() == 0;
}

// Returns the new note's id, or 0 when none was inserted, in which case no macro step is recorded.
int InsertNoteCommand(TCZelOp& op, bool footnote)
{
    const int id = footnote ? InsertFootnote(op) : InsertEndnote(op);
    if (id && MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), id);
        if (footnote)
            MacroRecordFootNote(QString(), variable);
        else
            MacroRecordEndNote(QString(), variable);
    }
    return id;
}

// The handlers keep a pointer to the view, so it must outlive the command map. The operation
// object is fetched anew on each call, and a command does nothing while there is none.
void AddNoteCommands(CZelView& view, fw::ui::CommandMap& m)
{
    using fw::ui::CmdUI;
    CZelView* v = &view;
    m.On(4248, [v](int) {
        if (TCZelOp* op = v->GetZelOp())
            RunHeaderFooterCommand(*op);
    });
    m.On(4249, [v](int) {
        if (TCZelOp* op = v->GetZelOp())
            InsertNoteCommand(*op, false);
    });
    m.On(4250, [v](int) {
        if (TCZelOp* op = v->GetZelOp())
            InsertNoteCommand(*op, true);
    });
    m.On(4251, [v](int) {
        if (TCZelOp* op = v->GetZelOp())
            RunNoteSettingsCommand(*op);
    });
    m.OnUpdate(4248, [v](CmdUI& ui) {
        CZelDoc* doc = v->GetDocument();
        ui.Enable(doc && !doc->IsMasterPageMode() && !doc->IsLabelDocument() && !(doc->m_flags & kMergeResult) &&
                  !(doc->m_flags & CZelDoc::kReadOnly) && !(doc->m_flags & CZelDoc::kWebLayout));
    });
    // One test serves both insert commands, 4249 for endnotes and 4250 for footnotes.
    m.OnUpdateRange(4249, 4250, [v](CmdUI& ui) { ui.Enable(v->GetZelOp() && CanRunNoteCommand(*v->GetZelOp())); });
}
