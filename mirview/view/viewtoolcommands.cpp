// The view's tool, caret and paragraph commands, ids 5000 to 5499: one command and one update
// handler for the whole range, entered last in the view's map so that every earlier entry for an
// id of the range decides for it. Keys reach these commands without the update check: each
// command that changes the document refuses a read-only one itself, while moving and selecting
// work there as on a writable one.
#include "view/zelview.h"

#include <algorithm>
#include <cstring>

#include "app/appenv.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/glyphrun.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/page.h"
#include "undo/undomanager.h"
#include "view/pagedraw.h"
#include "view/rangeservices.h"
#include "view/viewcaretcommands.h"
#include "view/viewhosts.h"

namespace {

using fw::ui::CmdUI;

// The resize-about-the-centre switch (0 off, 1 on).
constexpr size_t kOptResizeAboutCentre = 642;
// The table edge-marker switch (bit 0 of the table behaviour byte).
constexpr size_t kOptEdgeMarkers = 636;
// The tool latch of the arrow tool.
constexpr int kArrowLatched = 2;
// The internal error of a page without an anchored-frame list.
constexpr int kNoAnchoredList = 6999;
// The marker bit of boxed frames (third flag byte, 0x20).
constexpr uint32_t kBoxMarker = 0x200000;

// A null document counts as read-only, so a caller that has passed this test may use the document
// pointer.
bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }

// The drawing tools of the palette: mouse modes 3 to 15 and 35.
bool IsDrawingTool(int mode) { return (mode >= 3 && mode <= 15) || mode == 35; }

// True for a text caret and for a text block, false for a null caret or one in another mode, such
// as when objects are selected.
bool HasCaretOrBlock(const TCCaret* caret)
{
    return caret && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock);
}

bool IsRecordFrame(const TCFrame* frame)
{
    return frame && (frame->m_type == TCFrame::kTextBox || frame->m_type == TCFrame::kCellText);
}

// A missing document, table manager or slot gives false. A true answer therefore also proves that
// the table manager exists, and the callers below dereference it on that ground.
bool HasCellBlock(CZelDoc* doc)
{
    TCTableManager* tables = doc ? doc->GetTableManager() : nullptr;
    return tables && InputServices().hasCellBlock && InputServices().hasCellBlock(*tables);
}

// Gives null when the frame has no record info or info of another type. The frame itself must not
// be null.
TCFrameRecInfo* RecordInfo(TCFrame* frame) { return dynamic_cast<TCFrameRecInfo*>(frame->GetRecordInfo()); }

// The name of record k of a numbered run: the base with the decimal k appended, the base cut so
// that the digits fit the name field (names stay distinct).
void SetNumberedName(TCFrameRecInfo& rec, const std::array<uint16_t, TCFrameRecInfo::kNameUnits + 1>& base, int k)
{
    // With a field of 20 units, a base of 19 letters and k = 12, the base is cut to 18 letters and
    // the name fills all 20 units. With k = 1 the 19 letters stay whole.
    const QString digits = QString::number(k);
    int length = 0;
    while (length < TCFrameRecInfo::kNameUnits && base[size_t(length)])
        ++length;
    length = std::min(length, TCFrameRecInfo::kNameUnits - int(digits.size()));
    // Clearing the whole field first leaves zeros behind the new name. It also means that base
    // must not refer to rec's own name, which would be wiped before it is copied.
    rec.m_name.fill(0);
    std::copy(base.begin(), base.begin() + length, rec.m_name.begin());
    for (int i = 0; i < digits.size(); ++i)
        rec.m_name[size_t(length + i)] = digits[i].unicode();
}

} // namespace

// One table for the whole program, made on the first call. A slot may be empty, so the commands
// test the slot they need before calling it.
TCRangeCommandServices& RangeCommandServices()
{
    static TCRangeCommandServices services;
    return services;
}

void CZelView::BuildToolCommands()
{
    m_commands.OnRange(5000, 5499, [this](int id) { OnToolCommand(id); });
    m_commands.OnUpdateRange(5000, 5499, [this](CmdUI& ui) { UpdateToolCommand(ui); });
}

// Passes no sender, unlike redrawAll in OnToolCommand, which names this view and invalidates it by
// itself.
void CZelView::InvalidateFrameArea(TCFrame* frame)
{
    if (m_doc && frame)
        m_doc->UpdateAllViews(nullptr, 0, fw::UpdateHint{fw::HintKind::Frame, frame});
}

void CZelView::OnToolCommand(int id)
{
    // This test and the caret test below are what MarkRecordField, NumberRecordFields and
    // BoxSelection rely on: they use the engine, the document, its caret and its undo manager
    // without asking again.
    if (!m_engine || !m_doc || EditState().quickFormula || !m_doc->m_undoManager)
        return;
    TCCaret* caret = m_doc->m_caret;
    if (!caret)
        return;
    TCTableManager* tables = m_doc->GetTableManager();
    // Runs before the id is looked at, so a table resize in progress is cancelled even by a
    // command that is then refused.
    if (tables && InputServices().cancelResize)
        InputServices().cancelResize(*tables);
    const bool readOnly = ReadOnly(m_doc);
    TCZelOp& op = *m_engine;
    TCRangeCommandServices& services = RangeCommandServices();
    const auto redrawAll = [this] {
        InvalidateDocRect(nullptr, true);
        m_doc->UpdateAllViews(this);
    };
    // True when the table manager exists, its marker feature is on and bit 0 of the option byte is
    // clear; a set bit turns the markers off. Without an application environment the bit counts as
    // clear. A true result lets the cases below dereference tables.
    const auto markersOn = [&] {
        const TCAppEnv* env = GetAppEnv();
        return tables && services.markerFeatureOn && services.markerFeatureOn(*tables)
               && !(env && (env->GetOptionU8(kOptEdgeMarkers) & 1));
    };
    const auto step = [&](uint32_t key) { StepCaretShown(*caret, key); };

    switch (id) {
    case 5001: {
        // A second press releases the latch: with the arrow tool on, no object state and the latch
        // set, the lock goes to 0. From any other state the arrow tool is latched.
        if (op.m_objectState == 0 && m_toolLock == kArrowLatched && op.m_mouseMode == 0)
            m_toolLock = 0;
        else
            m_toolLock = kArrowLatched;
        const bool redraw = markersOn() && services.leaveMarkers && services.leaveMarkers(*tables);
        // The chosen latch is kept over SetArrowMode and written back, so it holds whatever that
        // call does to m_toolLock.
        const int latch = m_toolLock;
        SetArrowMode();
        m_toolLock = latch;
        if (redraw)
            redrawAll();
        return;
    }
    case 5002: {
        if (markersOn() && EditingServices().endResize) {
            EditingServices().endResize(*tables);
            if (EditingServices().hasActiveTable && EditingServices().hasActiveTable(*tables))
                redrawAll();
        }
        SetTextMode(1);
        return;
    }
    case 5003:
        if (readOnly)
            return;
        // A latched drawing tool goes back to the arrow. Otherwise drawing starts in mode 0 and
        // the latch is set after SetDrawMode, so that the call cannot undo it.
        if (op.m_objectState == 0 && IsDrawingTool(op.m_mouseMode) && m_toolLock == kArrowLatched) {
            SetArrowMode();
        } else {
            SetDrawMode(0);
            m_toolLock = kArrowLatched;
        }
        return;
    case 5004:
        if (!readOnly)
            SetTextFrameMode();
        return;
    case 5007: redrawAll(); return;
    case 5015:
    case 5018: case 5019: case 5020: case 5021: case 5022: case 5023: case 5024: case 5025: case 5026: case 5027:
    case 5047:
        // The id carries the mouse mode: 5015 gives 3, 5018 gives 6, 5027 gives 15 and 5047 gives
        // 35, all within what IsDrawingTool accepts.
        if (!readOnly)
            SetDrawMode(id - 5012);
        return;
    case 5048:
    case 5049:
        if (readOnly || !services.flipSelection)
            return;
        // The flip goes through RunRecorded so that it is either recorded for undo or clears the
        // undo stacks. The flag is true for 5048 and false for 5049.
        RunRecorded(8492, id, [&] {
            services.flipSelection(op, id == 5048);
            return true;
        });
        return;
    case 5050:
    case 5051: {
        const int state = id == 5050 ? 12 : 13;
        // Read before SetArrowMode, which may change it. Pressing 5050 in state 12 leaves what
        // SetArrowMode sets; pressing it in state 13 switches over to 12.
        const int before = op.m_objectState;
        SetArrowMode();
        if (before != state)
            op.m_objectState = int16_t(state);
        return;
    }
    // The steps are given as Windows virtual-key codes, here Home, then End, Page Up and Page
    // Down.
    case 5100: step(0x24); return;
    case 5101: step(0x23); return;
    case 5102: step(0x21); return;
    case 5103: step(0x22); return;
    case 5104:
    case 5105:
    case 5106:
    case 5107: {
        // Ordered as the ids are, left, right, up, down: 5104 takes 0x25 and 5107 takes 0x28.
        static constexpr uint32_t kKeys[] = {0x25, 0x27, 0x26, 0x28};
        const uint32_t key = kKeys[id - 5104];
        // A text caret or block has the first claim on the key; a cell block gets it otherwise,
        // and with neither the key does nothing.
        if (HasCaretOrBlock(caret))
            step(key);
        else if (HasCellBlock(m_doc) && services.blockMove)
            services.blockMove(*tables, int(key));
        return;
    }
    case 5108:
        if (!readOnly)
            caret->DeleteLine(1);
        return;
    case 5109:
        if (!readOnly)
            caret->DeletePrevWord();
        return;
    case 5110:
        if (!readOnly)
            caret->DeleteNextWord();
        return;
    case 5112:
    case 5113:
    case 5116:
    case 5117:
        if (HasCaretOrBlock(caret)) {
            switch (id) {
            case 5112: caret->PrevWord(); break;
            case 5113: caret->NextWord(); break;
            case 5116: caret->StartOfPara(); break;
            default: caret->EndOfPara(); break;
            }
        } else if (HasCellBlock(m_doc) && services.blockMoveSecond) {
            // In a cell block the word and paragraph moves become arrow keys: previous and next
            // word are left and right, start and end of paragraph are up and down.
            services.blockMoveSecond(*tables, id == 5112 ? 0x25 : id == 5113 ? 0x27 : id == 5116 ? 0x26 : 0x28);
        }
        return;
    case 5114: caret->StartOfDoc(0); return;
    case 5115: caret->EndOfDoc(); return;
    case 5118:
    case 5119: {
        const int page = op.GetCurrentPageNumber(true) + (id == 5118 ? -1 : 1);
        // The floor of 0 matters for the cast: a page of -1 would turn into 65535.
        op.GoToPage(uint16_t(std::max(0, page)));
        return;
    }
    case 5126: case 5127: case 5128: case 5129: case 5130: case 5131:
        // Ids 5126 to 5131 stand for alignments 0 to 5, the same offset that UpdateToolCommand
        // uses for the check marks.
        if (!readOnly)
            op.SetParagraphAlignment(id - 5126);
        return;
    case 5133:
        if (!readOnly)
            op.IncreaseBulletDepth(0, 1, nullptr);
        return;
    case 5134:
        if (!readOnly)
            op.DecreaseBulletDepth(0, 1, nullptr);
        return;
    case 5135:
    case 5136:
        // Writes 0 for 5135 and 1 for 5136. The switch lives in the application's options, not in
        // the document, yet a read-only document refuses it as well.
        if (TCAppEnv* env = GetAppEnv(); env && !readOnly)
            env->SetOptionU8(kOptResizeAboutCentre, uint8_t(id - 5135));
        return;
    case 5200: caret->ToggleImeMode(); return;
    case 5201:
        if (!readOnly)
            SetFrameTool150();
        return;
    case 5202:
        if (!readOnly)
            SetFrameTool151();
        return;
    case 5211:
    case 5212: MarkRecordField(id); return;
    case 5213: NumberRecordFields(); return;
    case 5214: BoxSelection(); return;
    case 5215:
        // The switch is kept in the shared draw state rather than in this view, so the other views
        // are redrawn too.
        DrawState().recordInfoDisplay = !DrawState().recordInfoDisplay;
        redrawAll();
        return;
    case 5233:
        if (!readOnly && !(m_doc->m_flags & CZelDoc::kWebLayout) && services.switchNoteKind)
            services.switchNoteKind(op);
        return;
    case 5234: case 5235: case 5236: case 5237:
        if (HasCellBlock(m_doc) && services.blockExtend) {
            static constexpr int kKeys[] = {0x25, 0x27, 0x26, 0x28};
            services.blockExtend(*tables, kKeys[id - 5234]);
        }
        return;
    default: return; // 5016, 5017, 5122, 5123 and ids outside the table: nothing
    }
}

void CZelView::UpdateToolCommand(CmdUI& ui)
{
    // Returning without touching ui leaves the item as it came. Past this line the engine and
    // caret exist, but m_doc may still be null and the cases have to allow for that.
    if (!m_engine || RunDrawFlags().slideShowRendering || InputState().inputDispatch || !m_engine->GetCaret())
        return;
    if (EditState().quickFormula) {
        ui.Enable(false);
        return;
    }
    // False for a null document too, through ReadOnly.
    const TCZelOp& op = *m_engine;
    const TCCaret* caret = m_engine->GetCaret();
    const bool writable = !ReadOnly(m_doc);
    const int id = ui.GetID();
    const TCAppEnv* env = GetAppEnv();
    const auto state = [&](bool enabled, int check) {
        ui.Enable(enabled);
        ui.SetCheck(check);
    };
    switch (id) {
    // Checked under the arrow tool's latch alone; unlike OnToolCommand's test for releasing it,
    // this one does not look at m_objectState.
    case 5001: state(true, m_toolLock == kArrowLatched && op.m_mouseMode == 0); return;
    case 5002: state(true, op.m_mouseMode == 1); return;
    case 5003: state(writable, IsDrawingTool(op.m_mouseMode) && m_toolLock == kArrowLatched); return;
    case 5004: state(writable, op.m_mouseMode == 2); return;
    case 5007: state(true, 0); return;
    case 5048:
    case 5049: state(CanFlipSelection(), 0); return;
    case 5050:
    case 5051: state(true, op.m_objectState == (id == 5050 ? 12 : 13)); return;
    case 5108: case 5109: case 5110: case 5200: state(writable, 0); return;
    // Going to the start is offered from page 2 on, and going to the end, in the next case, on all
    // pages but the last.
    case 5114: state(m_engine->GetCurrentPageNumber(false) != 1, 0); return;
    case 5115: state(!m_doc || m_engine->GetCurrentPageNumber(false) != m_doc->GetPageCount(), 0); return;
    case 5126: case 5127: case 5128: case 5129: case 5130: case 5131: {
        ui.Enable(writable && !(m_doc && m_doc->m_busy));
        const int alignment = m_engine->GetParagraphAlignment();
        // A negative alignment means that the selected paragraphs differ, and each of the six
        // buttons then shows the indeterminate state 2. Alignment 2 checks 5128 and clears the
        // other five.
        ui.SetCheck(alignment < 0 ? 2 : alignment == id - 5126 ? 1 : 0);
        return;
    }
    case 5133:
    case 5134:
        state(writable && caret && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock) && caret->m_line, 0);
        return;
    case 5135:
    case 5136: state(writable, env && env->GetOptionU8(kOptResizeAboutCentre) == id - 5135); return;
    case 5213: {
        const TCSelectionSet* selection = m_doc ? m_doc->m_selection : nullptr;
        // Follows the two ways NumberRecordFields can go: the caret inside a record frame, or a
        // selection whose first frame is one. The check mark is not set.
        const bool inFrame = caret->m_mode == TCCaret::kText && IsRecordFrame(caret->m_frame);
        ui.Enable(inFrame || (selection && IsRecordFrame(selection->GetFirstFrame())));
        return;
    }
    case 5214: {
        const TCSelectionSet* selection = m_doc ? m_doc->m_selection : nullptr;
        ui.Enable(RangeCommandServices().createRectangleShape && selection && selection->GetFirstFrame());
        return;
    }
    case 5215: state(m_doc != nullptr, DrawState().recordInfoDisplay); return;
    case 5232: state(false, 0); return;
    default: break;
    }
    // Uses the same offset of 5012 as the command, so the button of the current mouse mode shows
    // as pressed.
    if ((id >= 5015 && id <= 5027) || id == 5047) {
        ui.Enable(writable);
        ui.SetCheck(op.m_mouseMode == id - 5012);
        return;
    }
    if ((id >= 5009 && id <= 5014) || (id >= 5100 && id <= 5107) || id == 5112 || id == 5113
        || (id >= 5116 && id <= 5125))
        state(true, 0);
    // every other id: the framework's default (enabled)
}

// Flipping needs the arrow tool, mouse mode 0, and a selection without text frames. The read-only
// test comes first because it also rules out a null document.
bool CZelView::CanFlipSelection() const
{
    if (ReadOnly(m_doc) || !RangeCommandServices().flipSelection || !m_engine || m_engine->m_mouseMode != 0)
        return false;
    const TCSelectionSet* selection = m_doc->m_selection;
    if (!selection || !selection->GetFirstFrame())
        return false;
    // The last frame examined decides; a text frame ends the walk at once.
    bool allowed = true;
    for (const TCFrame* frame : selection->GetFrames()) {
        if (frame->IsTextBearing())
            return false;
        allowed = !(frame->m_flags & TCFrame::kFlagLocked);
    }
    return allowed;
}

// Works on an empty text box that holds the text caret. The record info editor must return 1
// before a value is stored, and the value is set after it so that the editor cannot overwrite it.
void CZelView::MarkRecordField(int id)
{
    if (ReadOnly(m_doc))
        return;
    TCCaret* caret = m_doc->m_caret;
    // The frame is found through the caret's line, so a block or a caret without a line leaves it
    // null and the edit is skipped.
    TCFrame* frame = caret->m_mode == TCCaret::kText && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    // An empty text box: one line holding the paragraph mark alone.
    if (frame && frame->m_type == TCFrame::kTextBox && frame->GetFirstLine() == frame->GetLastLine()
        && frame->GetFirstLine() && frame->GetFirstLine()->GetCharCount() == 1 && RangeCommandServices().editFrameRecInfo
        && RangeCommandServices().editFrameRecInfo(*m_engine, *frame) == 1) {
        // 5211 stores 1 and 5212 stores 2.
        if (TCFrameRecInfo* rec = RecordInfo(frame))
            rec->m_dialogValue = uint8_t(id - 5210);
        InvalidateFrameArea(frame);
    }
    // Reached also when no box qualified or the editor did not return 1; a read-only document has
    // already left above.
    m_doc->m_undoManager->SetGroupMode(0, 0);
}

void CZelView::NumberRecordFields()
{
    TCCaret* caret = m_doc->m_caret;
    TCRangeCommandServices& services = RangeCommandServices();
    if (ReadOnly(m_doc) || !services.editFrameRecInfo)
        return;
    // With the caret inside a record frame that one frame is edited and keeps its name without a
    // digit; the selection is not looked at.
    if (caret->m_mode == TCCaret::kText && IsRecordFrame(caret->m_frame)) {
        if (services.editFrameRecInfo(*m_engine, *caret->m_frame) == 1)
            InvalidateFrameArea(caret->m_frame);
        return;
    }
    TCSelectionSet* selection = m_doc->m_selection;
    const std::vector<TCFrame*> frames = selection ? selection->GetFrames() : std::vector<TCFrame*>{};
    // The editor opens for the first selected frame alone, and the others take their data from it.
    // A result other than 1 leaves all of them unchanged.
    if (frames.empty() || !IsRecordFrame(frames.front()) || services.editFrameRecInfo(*m_engine, *frames.front()) != 1)
        return;
    TCFrameRecInfo* first = RecordInfo(frames.front());
    if (!first)
        return;
    InvalidateFrameArea(frames.front());
    std::vector<TCFrame*> numbered;
    // Frames of other types are passed over and use up no number, so the digits run on without
    // gaps.
    for (size_t i = 1; i < frames.size(); ++i)
        if (IsRecordFrame(frames[i]))
            numbered.push_back(frames[i]);
    // A single record frame ends here, before any digit is appended.
    if (numbered.empty())
        return;
    // Has to be a copy: the next line overwrites the name in first, and the later names must start
    // from the plain base, not from one that already ends in 1.
    const auto base = first->m_name;
    SetNumberedName(*first, base, 1);
    int k = 1;
    for (TCFrame* frame : numbered) {
        if (!RecordInfo(frame))
            frame->SetRecordInfo(std::make_unique<TCFrameRecInfo>());
        TCFrameRecInfo* rec = RecordInfo(frame);
        // Name and number are set after this call, so they replace whatever it takes over from
        // first, whose name already carries its digit.
        AssignRecInfo(rec, first);
        // With a first number of 40 and the base "field", the second frame gets 41 and "field2",
        // the third 42 and "field3".
        rec->m_number = int16_t(first->m_number + k);
        SetNumberedName(*rec, base, k + 1);
        ++k;
        InvalidateFrameArea(frame);
    }
}

void CZelView::BoxSelection()
{
    TCRangeCommandServices& services = RangeCommandServices();
    TCSelectionSet* selection = m_doc->m_selection;
    if (ReadOnly(m_doc) || !services.createRectangleShape || !selection || !selection->GetFirstFrame())
        return;
    const std::vector<TCFrame*> frames = selection->GetFrames();
    // A frame anchored in the text stops the command before anything changes.
    for (const TCFrame* frame : frames)
        if (!frame->IsFloating())
            return;
    // Starts from a real frame rather than from zeros, which would pull the left and top edges to
    // the origin.
    TRect bounds = frames.front()->m_rect;
    for (TCFrame* frame : frames) {
        bounds.left = std::min(bounds.left, frame->m_rect.left);
        bounds.top = std::min(bounds.top, frame->m_rect.top);
        bounds.right = std::max(bounds.right, frame->m_rect.right);
        bounds.bottom = std::max(bounds.bottom, frame->m_rect.bottom);
    }
    // The box goes on the page of the first selected frame, and that page alone is laid out again.
    TCPage* page = frames.front()->GetPage();
    if (!page)
        return;
    TCFrame* box = nullptr;
    RunRecorded(8534, 5214, [&] {
        // A frame that was locked before is left alone and does not get the box marker either.
        for (TCFrame* frame : frames)
            if (!(frame->m_flags & TCFrame::kFlagLocked))
                frame->m_flags |= TCFrame::kFlagLocked | kBoxMarker;
        constexpr int32_t kGrow = 40;
        // Frames spanning (1000, 1000) to (5000, 4000) give a box from (960, 960) to (5040, 4040).
        const TRect rect{bounds.left - kGrow, bounds.top - kGrow, bounds.right + kGrow, bounds.bottom + kGrow};
        box = services.createRectangleShape(*m_engine, *page, rect);
        // False tells the recorder that the change did not succeed; box stays null and the error
        // is shown after RunRecorded returns.
        if (!box)
            return false;
        box->m_zOrder = TCFrame::kNoZOrder;
        // Locked, wrap side 2, and the box marker.
        box->m_flags = (box->m_flags & ~uint32_t(0x10)) | 0x23 | kBoxMarker;
        box->m_margins = m_doc->m_defaultFrameMargins;
        // The box joins the page's wrap array before the reflow, which otherwise would lay out the
        // text without it. Its flags and margins are set by then.
        AddFrameToRunAround(page, box);
        ReflowPageText(m_doc, page);
        return true;
    });
    if (!box) {
        ShowErrorCode(kNoAnchoredList);
        return;
    }
    InvalidateFrameArea(box);
}

// When the recording slot is filled, it receives the change and has to call it itself; change is
// not run here as well, or it would happen twice.
void CZelView::RunRecorded(int action, int command, const std::function<bool()>& change)
{
    if (RangeCommandServices().recordFrameAction) {
        RangeCommandServices().recordFrameAction(*m_engine, action, command, change);
        return;
    }
    change();
    // A change that was not recorded would leave older undo steps describing a document that no
    // longer matches, so the stacks are emptied.
    if (ViewServices().clearUndoStacks)
        ViewServices().clearUndoStacks(*m_doc);
}
