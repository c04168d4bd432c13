/*
 * Holds where the user edits: a line and index, an anchor for a block, and a mode saying whether
 * there is a text caret, a block, selected objects or nothing. Moves go through SetPosition, which
 * also refreshes the cached frame, the typing attribute and the table's cell selection when asked.
 * ShowCaret turns the position into device geometry and drives the view's caret, while blocks are
 * drawn by ToggleSelectionHighlight. That drawing is an inversion, so the old highlight has to be
 * toggled off before the mode or either end changes and toggled on afterwards. Input method state
 * is shared through EditState, with bit 0 of m_nativeInput as the caret's own copy.
 */
#include "caret/caret.h"

#include <algorithm>

#include "app/appenv.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/scripttests.h"
#include "model/bulletquery.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/markedtext.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/typeset.h"
#include "tableedit/tablemanager.h"
#include "view/selmarks.h"

namespace {

// The page background option (settings-file offset) the coloured caret is made against.
constexpr size_t kOptPageColour = 1272;
constexpr uint32_t kWindowColour = 0xFFFFFF;
// Byte offset of the 32-bit text colour in the attribute's raw data, as read by GetInputAttrIndex.
constexpr uint32_t kInputTextColourOffset = 28;

// A null line counts as empty, so callers can pass the result of a failed lookup straight in.
int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }
// Gives null for a missing line or an index outside 0 to count - 1, so an index equal to the count
// is allowed and finds nothing.
const TCCharNode* NodeAt(const TCLine* line, int i)
{
    return line && i >= 0 && i < Count(line) ? line->GetCharNode(uint16_t(i)) : nullptr;
}
TCLine* PrevInList(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrev(line) : nullptr; }

bool IsAnchorNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
// A node that stands for itself: not generated numbering, not a prefix, not an anchor.
bool IsPlainNode(const TCCharNode* n) { return n && !IsNumberingNode(n) && !IsBulletPrefixNode(n) && !IsAnchorNode(n); }
// Codes 10 and 11 count only in nodes that carry a character. A node of kind 4 qualifies with flag
// 0x04 set and 0x20 clear, so flags 0x24 are rejected.
bool IsParagraphEnd(const TCCharNode* n)
{
    if (!n)
        return false;
    const uint16_t c = uint16_t(n->value);
    const bool charLike = n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20));
    return charLike && (c == 10 || c == 11);
}

// Returns a reference, so the default used without a table is static and outlives the call.
const TCTextAtt& AttributeOf(CZelDoc* doc, uint16_t index)
{
    static const TCTextAtt fallback;
    const TCTextAttArray* table = doc ? doc->GetTextAttArray() : nullptr;
    return table ? table->GetAtOrDefault(index) : fallback;
}

TCViewInterface* ViewOf(const TCZelOp* op) { return op ? op->GetView() : nullptr; }

} // namespace

TCCaret::TCCaret() : m_inputAttr(std::make_unique<TCTextAtt>())
{
    Reset();
    // Reset leaves this flag alone, so it needs its own initial value here.
    m_chartUpdate = 0;
}

TCCaret::~TCCaret()
{
    if (m_created)
        if (TCViewInterface* view = ViewOf(m_owner))
            view->DestroyCaret();
}

// Forgets the position and mode without touching the screen. The owner, the input attribute, the
// second range, the mark and the pending chart update are kept, so callers that need those cleared
// do it themselves.
void TCCaret::Reset()
{
    m_index = m_anchorIndex = 0;
    m_reserved[0] = m_reserved[1] = 0;
    m_stopValue = 0;
    m_frame = nullptr;
    m_line = m_anchorLine = nullptr;
    m_mode = kNone;
    m_column = 0;
    m_lineSelection = 0;
    m_caretPos = {};
    m_caretWidth = m_caretHeight = 0;
    m_bitmap = {};
    m_created = m_shown = false;
    m_nativeInput = IsImeNativeMode() ? 1 : 0;
    m_frameKind = 0;
    m_frameId = 0;
    m_lineNumber = 0;
    m_pendingNote = 0;
    m_pendingEndnote = 0;
    m_typingWord = 0;
    m_reservedHalf = 0;
    m_reservedHalf2 = -1;
    m_rightToLeft = 0;
    m_side = 0;
    m_finalWords[0] = m_finalWords[1] = m_finalWords[2] = 0;
    m_finalLines[0] = m_finalLines[1] = nullptr;
}

void TCCaret::ReleaseLines()
{
    // Hiding must come first: Reset clears m_shown, and HideCaret does nothing once that is false.
    HideCaret();
    Reset();
    m_secondShown = 0;
    m_secondLines[0] = m_secondLines[1] = nullptr;
    m_markLine = nullptr;
    m_markIndex = -1;
}

void TCCaret::SkipFieldEnd()
{
    if (m_mode != kText || !m_line || !m_line->GetNodes() || m_index >= m_line->GetCharCount())
        return;
    const TCCharNode* n = m_line->GetCharNode(uint16_t(m_index));
    // Steps over one node of kind 4 that has flag 0x02 and not 0x20. The input attribute and table
    // selection are left as they were.
    if (n->kind == 4 && (n->flags & 0x02) && !(n->flags & 0x20))
        SetPosition(m_line, m_index + 1, kText, false, false);
}

// The owner's document wins; the line's document serves a caret that has no owner or whose owner
// has no document.
CZelDoc* TCCaret::GetDocument() const
{
    if (m_owner && m_owner->m_document)
        return m_owner->m_document;
    return m_line ? m_line->GetDocument() : nullptr;
}

void TCCaret::SetOwner(TCZelOp* op, bool redraw)
{
    // Without a redraw, or when the owner stays the same, only the pointer is stored.
    if (!redraw || op == m_owner) {
        m_owner = op;
        return;
    }
    auto repaint = [](TCZelOp* owner) {
        if (!owner)
            return;
        fw::DC* dc = owner->GetViewDC();
        if (dc) {
            owner->RepaintSelection(dc);
            owner->ReleaseViewDC(dc);
        }
    };
    // The old owner repaints while m_owner still names it and the new one after the switch, so
    // each repaint runs with the matching owner in place.
    repaint(m_owner);
    m_owner = op;
    repaint(m_owner);
}

TCFrame* TCCaret::GetCurrentFrame() const
{
    // ClearMode keeps m_line, so the mode has to be tested too: a line alone does not mean there
    // is a current frame.
    if (m_mode == kNone)
        return nullptr;
    return m_line ? m_line->GetFrame() : nullptr;
}

TCPage* TCCaret::GetCurrentPage() const
{
    if (m_mode == kNone || !m_line)
        return nullptr;
    TCFrame* frame = GetCurrentFrame();
    return frame ? frame->GetPage() : nullptr;
}

// Caches the frame's type and id beside the pointer; a null frame sets both to 0.
void TCCaret::SetFrame(TCFrame* frame)
{
    m_frame = frame;
    m_frameKind = frame ? frame->m_type : 0;
    m_frameId = frame ? frame->m_id : 0;
}

// Puts a text caret at the start of the frame's first line. A null frame or one without lines
// reports an error and leaves the caret reset, in mode kNone. The caret is not shown here.
void TCCaret::MoveToFrame(TCFrame* frame, bool sync)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!first) {
        ModelShowErrorCode(kFrameWithoutLinesError);
        Reset();
        return;
    }
    m_line = first;
    m_index = 0;
    m_mode = kText;
    ClearSecondRange();
    SetFrame(frame);
    m_lineNumber = 1;
    PickInputAttribute();
    if (sync)
        SyncTableCellSelection(0, 0, 1);
}

// Returns 0 on failure and also whenever sync is false, so the result tells success only for a
// syncing call. With sync it is 1 if the frame is unchanged, otherwise what SyncTableCellSelection
// answers. A negative index becomes 0, but the upper end is left to the caller. kKeepMode keeps
// both the mode and the second range.
int TCCaret::SetPosition(TCLine* line, int index, int mode, bool pick, bool sync)
{
    if (!line) {
        Reset();
        return 0;
    }
    // Read before SetFrame overwrites it; the comparison below decides whether the table selection
    // must follow.
    TCFrame* oldFrame = m_frame;
    TCFrame* frame = line->GetFrame();
    if (!frame) {
        ModelShowErrorCode(kLineWithoutFrameError);
        Reset();
        return 0;
    }
    m_line = line;
    m_index = uint16_t(std::max(index, 0));
    SetFrame(frame);
    m_lineNumber = 1;
    if (mode != kKeepMode) {
        m_mode = uint8_t(mode);
        ClearSecondRange();
    }
    if (pick)
        PickInputAttribute();
    if (sync && frame != oldFrame)
        return SyncTableCellSelection(0, 0, 1);
    return sync ? 1 : 0;
}

// An invalid position clears the anchor instead of keeping the previous one, so a false result
// means there is no anchor.
bool TCCaret::SetAnchor(TCLine* line, int index)
{
    TCPosition p(line, index);
    if (line && index >= 0 && p.IsValid()) {
        m_anchorLine = line;
        m_anchorIndex = uint16_t(index);
        return true;
    }
    m_anchorLine = nullptr;
    m_anchorIndex = 0;
    return false;
}

void TCCaret::SetSelection(TCLine* anchorLine, int anchorIndex, TCLine* caretLine, int caretIndex)
{
    // Removes the old highlight while the old ends are still stored. The new block is highlighted
    // only after both of its ends are set.
    ClearMode();
    m_mode = kBlock;
    m_lineSelection = 0;
    SetAnchor(anchorLine, anchorIndex);
    // kKeepMode preserves the kBlock set above. If the line is null or has no frame, SetPosition
    // resets the mode and the highlight call below does nothing.
    SetPosition(caretLine, caretIndex, kKeepMode, true, true);
    ToggleSelectionHighlight();
    if (m_owner && EditingServices().ensureCaretVisible)
        EditingServices().ensureCaretVisible(*m_owner, m_anchorLine, m_anchorIndex, 0, 0);
}

// Leaves the current mode, undoing what it shows, and returns the mode that was active. The line,
// index and anchor survive, so a caller can still read the old position.
int TCCaret::ClearMode()
{
    const int old = m_mode;
    if (old == kNone)
        return 0;
    if (old == kText) {
        HideCaret();
    } else if (old == kBlock) {
        ToggleSelectionHighlight();
    } else if (old == kObjects && m_owner && m_owner->GetSelection()) {
        TCSelectionSet* selection = m_owner->GetSelection();
        fw::DC* dc = m_owner->GetViewDC();
        if (dc) {
            const std::vector<TCFrame*> frames = selection->GetFrames();
            DrawSelectionMarks(*m_owner, dc, &frames, false);
            m_owner->ReleaseViewDC(dc);
        }
        selection->RemoveAll(false);
    }
    if (m_line) {
        if (TCFrame* frame = m_line->GetFrame()) {
            SetFrame(frame);
            int n = 0;
            if (TCLineList* list = m_line->GetOwner(); list && list->FindLineIndex(m_line, &n))
                m_lineNumber = uint32_t(n);
        }
    }
    // Cleared only now because ToggleSelectionHighlight acts only while the mode is still kBlock.
    m_mode = kNone;
    m_secondShown = 0;
    m_column = 0;
    return old;
}

// Chooses the node whose attribute newly typed text will take, and stores an adjusted copy. The
// node before the caret is the usual source. In "ab cd", index 2 uses the "b" at 1, while index 3
// follows a space and precedes a word, so it uses the "c" at 3. A line with no nodes keeps the
// current attribute.
const TCTextAtt& TCCaret::PickInputAttribute()
{
    const int n = Count(m_line);
    if (n == 0)
        return *m_inputAttr;
    CZelDoc* doc = GetDocument();
    const int i = std::min<int>(m_index, n);
    TCLine* sourceLine = m_line;
    int s = i;
    if (i > 0) {
        const TCCharNode* before = NodeAt(m_line, i - 1);
        // At the line's end there is no node at the caret, so the one before is taken whatever its
        // kind. Elsewhere a numbering, prefix or anchor node is not copied from, and the node at
        // the caret is used.
        if (i == n || IsPlainNode(before)) {
            s = i - 1;
            const TCCharNode* at = NodeAt(m_line, i);
            // Typing before a word after a space takes the word's attribute.
            if (TCCharNode::IsWordBreak(before, true) && i < n && at && !TCCharNode::IsWordBreak(at, true))
                s = i;
        }
    } else {
        const TCCharNode* first = NodeAt(m_line, 0);
        s = 0;
        // At the line's start a bullet prefix is passed over to reach the first real node.
        // Otherwise, if the first node is a word break and the previous line belongs to the same
        // paragraph, that line's last node is the source.
        if (TCCharNode::IsWordBreak(first, true)) {
            if (IsBulletPrefixNode(first)) {
                s = CountBulletPrefixNodes(m_line);
            } else if (TCLine* prev = PrevInList(m_line); prev && Count(prev) > 0 && !prev->IsParagraphLast()) {
                sourceLine = prev;
                s = Count(prev) - 1;
            }
        }
    }
    // Anchors do not serve as a source while something stands before them; the loop stops at index
    // 0 even if an anchor is there.
    while (s > 0 && IsAnchorNode(NodeAt(sourceLine, s)))
        --s;
    // Inside marked text the source moves to the position FindMarkBoundary leaves in p, which may
    // be on another line.
    if (GetMarkState(doc, sourceLine, s)) {
        TCPosition p(sourceLine, s);
        FindMarkBoundary(doc, p);
        sourceLine = p.GetLine();
        s = p.GetIndex();
    }
    const TCCharNode* source = NodeAt(sourceLine, s);
    // The index can equal the node count, for example when a bullet prefix fills the line, so the
    // last node stands in.
    if (!source)
        source = NodeAt(sourceLine, Count(sourceLine) - 1);
    if (!source)
        return *m_inputAttr;
    // A copy, because the table entry is shared by existing text and must not change with the
    // typing attribute.
    TCTextAtt att = AttributeOf(doc, source->attr);
    uint8_t* b = att.data();
    b[16] = 0;
    b[10] = b[11] = 0;
    b[26] = b[27] = 0; // typed text is never marked
    // Clears bits 4 and 5 and keeps the others, so 0xFF becomes 0xCF.
    b[12] &= uint8_t(~0x30);
    *m_inputAttr = att;
    return *m_inputAttr;
}

// Turns the input attribute into a table index, preferring the owner's own table to the
// document's. Without a table it returns 0. Clearing the colour affects only the copy, so
// m_inputAttr keeps its colour for later typing.
uint16_t TCCaret::GetInputAttrIndex(bool clearColour)
{
    CZelDoc* doc = GetDocument();
    TCTextAttArray* table = m_owner && m_owner->m_textAtts ? m_owner->m_textAtts : doc ? doc->GetTextAttArray() : nullptr;
    if (!table)
        return 0;
    TCTextAtt att = *m_inputAttr;
    if (clearColour && fw::GetU32(att.data() + kInputTextColourOffset) != 0)
        att.SetTextColor(0);
    return table->FindOrAdd(att);
}

int TCCaret::GetInputCharHeight() const
{
    if (!m_inputAttr)
        return 200;
    // Takes the larger of the two script sizes, whichever input mode is active.
    return std::max(m_inputAttr->GetHangulSize(), m_inputAttr->GetLatinSize());
}

const TCParaAtt* TCCaret::GetParagraphAttr() const
{
    // A block answers for the paragraph of its anchor, not of its moving end; modes other than
    // text and block give null.
    const TCLine* line = m_mode == kText ? m_line : m_mode == kBlock ? m_anchorLine : nullptr;
    CZelDoc* doc = GetDocument();
    if (!line || !doc || !doc->GetParaAttArray())
        return nullptr;
    return &doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
}

// ---- the window caret ----

void TCCaret::ComputeGeometry()
{
    // The size is zeroed first and stays so on an early return, which ShowCaret reads as nothing
    // to show.
    m_caretPos = {};
    m_caretWidth = m_caretHeight = 0;
    CZelDoc* doc = GetDocument();
    TCFrame* frame = m_line ? m_line->GetFrame() : nullptr;
    if (!m_owner || !doc || !frame || m_line->GetY() == -1)
        return;
    const int h = m_line->GetAscent();
    int size = (m_nativeInput & 1) ? m_inputAttr->GetHangulSize() : m_inputAttr->GetLatinSize();
    // The caret is never taller than the line's ascent, even when the typing size is larger than
    // the text already there.
    size = std::min(size, h);
    const TCParaAtt& para = doc->GetParaAttArray()->GetAt(m_line->GetParaAttIndex());
    const int kind = para.GetTableLineOption(); // 0, 1 (0x08), 2 (0x10), 3 (0x18)
    const int placement = para.GetVerticalAlign();
    const int offset = DrawnOffset();
    const int extra = GetLineSpacingExtra(doc, m_line, true);
    if (frame->m_textDirection == 0) {
        int e = m_line->GetY();
        // Line spacing shifts the baseline by half the extra for kind 0, by all of it for kind 2,
        // and not at all for 1 and 3. The result is held within the frame's height.
        if (kind == 0 || kind == 2) {
            e += kind == 0 ? extra / 2 : extra;
            e = std::min(e, frame->m_rect.Height());
        }
        // Goes from the baseline up to the caret's top. With e 1100, ascent 900 and size 600,
        // placement 2 gives 350, placement 3 gives 200 and the others give 500.
        e -= placement == 2 ? (size + h) / 2 : placement == 3 ? h : size;
        m_caretPos = {m_owner->FrameXToDevice(frame, offset), m_owner->FrameYToDevice(frame, e)};
        m_caretWidth = 2;
        m_caretHeight = uint16_t(std::max(0, m_owner->DocToDeviceY(size) + 1));
    } else {
        // In the other text direction lines advance from the right edge, so the caret lies flat,
        // with its length across the line. With width 5000, Y 1000 and extra 200, kind 0 gives
        // 4000 - 100 = 3900.
        int e = frame->m_rect.Width() - m_line->GetY();
        if (kind == 0 || kind == 2)
            e = std::max(0, e - (kind == 0 ? extra / 2 : extra));
        const int x = placement == 2 ? e + (h - size) / 2 : placement == 3 ? e - size + h : e;
        m_caretPos = {m_owner->FrameXToDevice(frame, x), m_owner->FrameYToDevice(frame, offset)};
        m_caretWidth = uint16_t(std::max(0, m_owner->DocToDeviceX(size) + 1));
        m_caretHeight = 2;
    }
}

void TCCaret::MakeWindowCaret()
{
    TCViewInterface* view = ViewOf(m_owner);
    if (!view)
        return;
    // The size, shape and colour are fixed at creation, so a change needs a new caret in place of
    // the old one.
    if (m_created)
        view->DestroyCaret();
    const TCEditState& state = EditState();
    // With input method choice 1 the caret's own bit decides the shape; otherwise the shared input
    // method state does.
    const bool solid = state.inputMethodChoice == 1 ? (m_nativeInput & 1) != 0 : IsImeNativeMode();
    if (solid) {
        view->CreateCaret(m_caretWidth, m_caretHeight, true, 0);
    } else {
        const TCAppEnv* env = GetAppEnv();
        const uint32_t page = env ? env->GetOptionU32(kOptPageColour) : kWindowColour;
        // Inverts the low byte of the page colour and drops anything above 24 bits: 0xFFFFFF
        // becomes 0xFFFF00.
        const uint32_t colour = (page ^ 0x0000FF) & 0xFFFFFF;
        if (!m_bitmap.valid || m_bitmap.width != m_caretWidth || m_bitmap.height != m_caretHeight
            || m_bitmap.colour != colour)
            m_bitmap = {true, m_caretWidth, m_caretHeight, colour};
        view->CreateCaret(m_caretWidth, m_caretHeight, false, m_bitmap.colour);
    }
    m_created = true;
}

// Shows the caret only in text mode, on a line that has been laid out, with redraw not suspended.
// It may first move the position, so m_line and m_index can differ afterwards.
void TCCaret::ShowCaret()
{
    CZelDoc* doc = GetDocument();
    TCViewInterface* view = ViewOf(m_owner);
    if (!view || !doc || doc->m_printing || EditState().programEdit)
        return;
    // Hidden before the next checks, so a caret that may no longer be shown does not stay on
    // screen.
    if (m_shown)
        HideCaret();
    if (m_mode != kText || !m_line || m_line->GetY() == -1 || (doc->m_flags & CZelDoc::kRedrawSuspended)
        || doc->m_inViewPreview)
        return;
    // The caret may not rest inside marked text or in the middle of a Vietnamese cluster. This
    // runs before ComputeGeometry, which reads the corrected position.
    if (IsInsideMarkedText(doc, m_line, m_index)) {
        TCPosition p(m_line, m_index);
        if (SkipMarkedText(doc, p))
            SetPosition(p.GetLine(), p.GetIndex());
    } else if (IsInsideVietnameseCluster(m_line, m_index)) {
        ++m_index;
    }
    ComputeGeometry();
    if (m_caretWidth == 0 || m_caretHeight == 0)
        return;
    MakeWindowCaret();
    const QPoint client = view->DocToClientPoint(m_caretPos);
    view->SetCaretPos(client);
    view->ShowCaret();
    m_shown = true;
    view->PlaceCompositionWindow(client);
    TCFrame* frame = m_line->GetFrame();
    if (frame && frame->m_type == TCFrame::kCellText && doc->GetTableManager()
        && doc->GetTableManager()->m_currentTable)
        view->OnFormulaInput();
}

void TCCaret::HideCaret()
{
    CZelDoc* doc = GetDocument();
    // While printing, m_shown is left set, so a later call can still hide the caret. The window
    // caret is only hidden here, not destroyed.
    if (!m_shown || (doc && doc->m_printing))
        return;
    if (TCViewInterface* view = ViewOf(m_owner))
        view->HideCaret();
    m_shown = false;
}

void TCCaret::DropTextBlock()
{
    // Has to run while the mode is still kBlock and the anchor is known; the caret then stays at
    // the block's moving end.
    ToggleSelectionHighlight();
    m_mode = kText;
    m_anchorLine = nullptr;
    m_anchorIndex = 0;
    ShowCaret();
}

// Each call flips the highlight, so two calls with the same ends cancel out. It does nothing
// outside block mode or without a view DC.
void TCCaret::ToggleSelectionHighlight()
{
    if (m_mode != kBlock || !m_owner)
        return;
    fw::DC* dc = m_owner->GetViewDC();
    if (!dc)
        return;
    m_owner->InvertTextRange(dc, m_anchorLine, m_line, m_anchorIndex, m_index, false);
    if (m_secondShown)
        m_owner->InvertTextRange(dc, m_secondLines[0], m_secondLines[1], m_secondIndexes[0], m_secondIndexes[1], true);
    m_owner->ReleaseViewDC(dc);
}

bool TCCaret::HasNonEmptySelection() const
{
    if (m_mode != kBlock)
        return false;
    // A block with a missing end is reported as non-empty.
    if (!m_line || !m_anchorLine)
        return true;
    if (m_line == m_anchorLine)
        return m_index != m_anchorIndex;
    // An anchor after the last node of one line and a caret at the start of the next enclose
    // nothing. With 5 nodes, that is anchor index 5 and caret index 0 on the next line.
    if (m_anchorIndex >= Count(m_anchorLine) && m_index == 0 && m_anchorLine->GetOwner()
        && m_anchorLine->GetOwner()->GetNextLine(m_anchorLine) == m_line)
        return false;
    return true;
}

// Extends the selection over the whole chain of lines, or from the start of the note when the
// caret is in note text. Returns the resulting mode; modes other than text and block are left
// untouched.
int TCCaret::SelectAll()
{
    if (m_mode == kText)
        HideCaret();
    else if (m_mode == kBlock)
        ToggleSelectionHighlight();
    else
        return m_mode;
    if (!m_line)
        return m_mode;
    TCLine* anchor = m_line->GetChainFirstLine();
    TCFrame* frame = m_line->GetFrame();
    if (frame && frame->m_type == TCFrame::kBodyText && m_line->GetNoteNumber() != 0) {
        anchor = m_line;
        // Walks back to the first of the adjacent lines with a note number, so the body text
        // before them stays out.
        while (TCLine* prev = anchor->GetOwner() ? anchor->GetOwner()->GetPrevLine(anchor) : nullptr) {
            if (prev->GetNoteNumber() == 0)
                break;
            anchor = prev;
        }
    }
    TCLine* last = m_line->GetChainLastLine();
    int end = Count(last);
    // Leaves the final paragraph end outside the block: "abc" plus its end has 4 nodes, so end is
    // 3. Outside cell text the last node is left out whatever it is.
    if (end > 0 && (IsParagraphEnd(NodeAt(last, end - 1)) || !frame || frame->m_type != TCFrame::kCellText))
        --end;
    m_anchorLine = anchor;
    m_anchorIndex = 0;
    m_line = last;
    m_index = uint16_t(std::max(end, 0));
    SetFrame(last->GetFrame());
    // Nothing to select, so a plain caret is shown instead of an empty block.
    if (anchor == last && end == 0) {
        m_mode = kText;
        ShowCaret();
        return m_mode;
    }
    m_mode = kBlock;
    m_column = 0;
    m_lineSelection = 0;
    if (EditingServices().resetBlockMoveState)
        EditingServices().resetBlockMoveState(*this);
    ToggleSelectionHighlight();
    PickInputAttribute();
    return m_mode;
}

// Like SelectAll but limited to the current frame, starting after a bullet prefix and ending
// before the last node. If the two ends meet, the result is a text caret.
int TCCaret::SelectFrameText()
{
    if (m_mode == kText)
        HideCaret();
    else if (m_mode == kBlock)
        ToggleSelectionHighlight();
    else
        return m_mode;
    TCFrame* frame = GetCurrentFrame();
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    if (!first || !last)
        return m_mode;
    TCPosition start(first, 0);
    SkipBulletPrefix(start);
    m_anchorLine = start.GetLine();
    m_anchorIndex = uint16_t(start.GetIndex());
    m_line = last;
    m_index = uint16_t(std::max(Count(last) - 1, 0));
    if (m_anchorLine == m_line && m_anchorIndex == m_index) {
        m_mode = kText;
        ShowCaret();
        return m_mode;
    }
    m_mode = kBlock;
    m_column = 0;
    m_lineSelection = 0;
    if (EditingServices().resetBlockMoveState)
        EditingServices().resetBlockMoveState(*this);
    ToggleSelectionHighlight();
    PickInputAttribute();
    return m_mode;
}

// Selects the table around the caret's cell, or ends cell selection when there is no such table or
// selecting it returned 0. Returns the hook's nonzero result, else 0.
int TCCaret::SyncTableCellSelection(int a, int b, int c)
{
    CZelDoc* doc = GetDocument();
    TCTableManager* manager = m_owner && doc ? m_owner->GetTableManager() : nullptr;
    if (!manager)
        return 0;
    if (m_line)
        SetFrame(m_line->GetFrame());
    TCFrame* table = m_frame && m_frame->m_type == TCFrame::kCellText && TableNavHooks().tableFrameOfCell
                         ? TableNavHooks().tableFrameOfCell(m_frame)
                         : nullptr;
    const TCEditingServices& svc = EditingServices();
    if (m_mode != kNone && table) {
        // The hook takes the arguments in the order a, c, b, unlike this method.
        const int r = svc.selectTable ? svc.selectTable(*manager, table, a, c, b) : 0;
        if (r)
            return r;
    }
    if (svc.endCellSelection)
        svc.endCellSelection(*manager, c);
    return 0;
}

void TCCaret::FlushChartUpdate()
{
    if (m_chartUpdate && m_mode != kObjects && m_line) {
        TCFrame* frame = m_line->GetFrame();
        if (frame && frame->m_type == TCFrame::kCellText && EditingServices().pushToLinkedChart)
            EditingServices().pushToLinkedChart(frame);
    }
    // Cleared even when nothing was pushed, so a request does not carry over to a later position.
    m_chartUpdate = 0;
}

// Carries out layout work put off during editing: first from the pending note, then from the
// pending endnote. Each field is zeroed afterwards, so a second call does nothing.
void TCCaret::FlushPendingLayout()
{
    CZelDoc* doc = GetDocument();
    if (m_pendingNote) {
        if (m_owner && EditingServices().relayoutFromNoteRef)
            EditingServices().relayoutFromNoteRef(*m_owner, m_pendingNote);
        m_pendingNote = 0;
    }
    if (m_pendingEndnote && doc) {
        const int n = m_pendingEndnote;
        TCLine* start = nullptr;
        // A number beyond the count, such as 4 when 3 endnotes remain, has no text to find, so
        // layout restarts at the document's last line.
        if (n > int(doc->GetTypesetInfo()->GetEndnote().m_noteCount)) {
            start = GetDocumentLastLine(doc);
        } else if (EditingServices().findNoteText) {
            start = EditingServices().findNoteText(doc, 4, n);
            // Starts up to two lines earlier than the note's text; at the beginning of the list it
            // stays where it is.
            for (int back = 0; start && back < 2; ++back)
                if (TCLine* prev = start->GetOwner() ? start->GetOwner()->GetPrevLine(start) : nullptr)
                    start = prev;
        }
        if (start) {
            TCScopedEditFlag batch(LayoutState().bulkOperation, true);
            ReflowLines(doc, start, nullptr, 0);
            InvalidateLines(doc, start, GetDocumentLastLine(doc), kInvalidateToFrameEnd, nullptr);
        }
        m_pendingEndnote = 0;
    }
}

// Brings back a text caret only if its line is on the owner's current page; otherwise nothing
// changes.
void TCCaret::RestoreOnPage()
{
    CZelDoc* doc = GetDocument();
    if (!m_line || !m_owner || !doc)
        return;
    TCPage* page = m_owner->GetCurrentPage(false);
    if (!page || !PageContainsLine(doc, page, m_line))
        return;
    // In a paragraph's last line the caret stops before the final node: with 5 nodes the limit is
    // 4. On other lines it may stand after the last node.
    const int limit = Count(m_line) - (m_line->IsParagraphLast() ? 1 : 0);
    m_index = uint16_t(std::clamp<int>(m_index, 0, std::max(limit, 0)));
    TCFrame* frame = m_line->GetFrame();
    SetFrame(frame);
    int n = 0;
    m_lineNumber = m_line->GetOwner() && m_line->GetOwner()->FindLineIndex(m_line, &n) ? uint32_t(n) : 0;
    m_mode = kText;
    ClearSecondRange();
    if (frame && frame->m_type == TCFrame::kCellText && EditingServices().selectTableOfCellFrame)
        if (TCTableManager* manager = m_owner->GetTableManager())
            EditingServices().selectTableOfCellFrame(*manager, frame);
    ShowCaret();
}

void TCCaret::SetDocumentModified(bool modified)
{
    if (CZelDoc* doc = GetDocument())
        doc->SetModifiedMark(modified);
}

// ---- input method ----

bool TCCaret::IsImeNativeMode() { return EditState().imeNative; }

void TCCaret::SetImeMode(bool native)
{
    EditState().imeNative = native;
    // Replaces bit 0 only and keeps the other bits.
    m_nativeInput = uint8_t((m_nativeInput & ~1) | (native ? 1 : 0));
}

void TCCaret::ToggleImeMode()
{
    // Read before anything changes, since the other branch below sets its opposite.
    const bool current = IsImeNativeMode();
    HideCaret();
    TCEditState& state = EditState();
    state.nativeMode ^= 1;
    state.statusRefresh = true;
    // With choice 1 only the caret's own bit flips and the shared input method state stays. The
    // hide and show around this rebuild the caret in its new shape.
    if (state.inputMethodChoice == 1) {
        if (EditingServices().resetAutomaton)
            EditingServices().resetAutomaton();
        m_nativeInput ^= 1;
    } else {
        SetImeMode(!current);
    }
    ShowCaret();
}

void TCCaret::OnInputLanguageChanged(int language)
{
    const TCEditingServices& svc = EditingServices();
    if (language == 1042 && m_mode == kText && m_typing && svc.quickCorrectorActive && svc.quickCorrectorActive()) {
        // Taking the skip holds back the conversion only; the spelling check below still runs.
        const bool skip = svc.takeQuickCorrectorSkip && svc.takeQuickCorrectorSkip();
        if (!skip && m_owner && svc.convertWordBeforeCaret)
            svc.convertWordBeforeCaret(*m_owner);
        if (svc.spellWhileTyping && svc.spellWhileTyping() && svc.checkWordBeforeCaret)
            svc.checkWordBeforeCaret(*this);
    }
    TCEditState& state = EditState();
    const bool native = IsImeNativeMode();
    m_nativeInput = uint8_t((m_nativeInput & ~1) | (native ? 1 : 0));
    state.nativeMode = native ? 1 : 0;
    state.statusRefresh = true;
    if (TCViewInterface* view = ViewOf(m_owner))
        view->RefreshStatusIndicator(8508);
    // Showing again recreates the caret, whose shape depends on the input mode just updated.
    if (m_mode == kText) {
        HideCaret();
        ShowCaret();
    }
    m_typing = 0;
}

// Without an installed query the answer is false. The argument true separates this from
// IsUserInputPending, which passes false.
bool IsKeyInputPending()
{
    auto query = EditState().inputPending;
    return query && query(true);
}

bool IsUserInputPending()
{
    auto query = EditState().inputPending;
    return query && query(false);
}

// Accepts tab, space and the ideographic space U+3000; a no-break space (0xA0) is not blank here.
bool IsBlankChar(uint16_t ch) { return ch == 9 || ch == 32 || ch == 0x3000; }
