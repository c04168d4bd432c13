// Dropping a dragged text selection inside a document, and the text box made from a rectangle.
#include "editing/selectiondrop.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/clipdata.h"
#include "caret/clippaste.h"
#include "caret/fieldbounds.h"
#include "caret/position.h"
#include "caret/posorder.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "fields/captions.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "model/modeltypes.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "undo/undoframedelete.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"
#include "undo/undotables.h"
#include "undo/undotext.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

constexpr uint32_t kTextCopyGroup = 8229;
constexpr uint32_t kMoveGroup = 8521;
constexpr uint32_t kObjectCopyGroup = 8637;
// Flags of an object node standing inside a field.
constexpr uint8_t kInFieldObjectFlags = 0xE4;
constexpr uint32_t kControlKey = 0x0008; // MK_CONTROL
// Text-box size flags.
constexpr uint32_t kAutoResize = 0x1000;
constexpr uint32_t kAutoWidth = 0x2000;

TCLine* NextLine(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

int Count(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }

bool ReadOnlyForDrops(const CZelDoc* doc)
{
    return !doc || ((doc->m_flags & CZelDoc::kReadOnly) && !EditState().bulkLoad && !EditState().programEdit);
}

// A frame protected against drops (its record information's protection byte); without the
// record owner nothing is protected.
bool ProtectedAgainstDrops(TCFrame* frame)
{
    const auto& check = CharEditHooks().isFrameProtected;
    return frame && check && check(frame);
}

// The frame that an anchor node of the line at the index names, or null.
TCFrame* AnchoredFrameAt(CZelDoc* doc, TCLine* line, int index)
{
    const TCCharNode* node = line ? line->GetCharNode(uint16_t(index)) : nullptr;
    if (!node || !(node->kind == 3 || (node->kind == 4 && (node->flags & 0x20))))
        return nullptr;
    return TCCharNode::GetAnchoredFrame(node, doc);
}

bool FrameContainsLine(const TCFrame* frame, const TCLine* line)
{
    for (const TCFrame* f = line ? line->GetFrame() : nullptr; f; f = f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr) {
        if (f == frame)
            return true;
        if (f->m_anchorLine && f->m_anchorLine->GetFrame() == f)
            break;
    }
    return false;
}

// Note references (footnotes and endnotes) anywhere in the caret's block.
bool BlockHoldsNoteReferences(const TCCaret& caret)
{
    return caret.SelectionContainsNode(2, 1) || caret.SelectionContainsNode(2, 4);
}

// Whether note texts may go where the line is: body text outside the notes, or a text box or
// table cell anchored in body text.
bool NotesAllowedAt(const TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame || line->GetNoteNumber() != 0)
        return false;
    if (frame->m_type == TCFrame::kBodyText)
        return true;
    if (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kCellText)
        return false;
    TCFrame* body = FindBodyAnchor(frame->GetDocument(), frame, nullptr, nullptr);
    return body && body->m_type == TCFrame::kBodyText;
}

// Whether moved text with note references may land at the line: outside the notes, in body
// text or in a cell of a table anchored in body text (not in a text box).
bool NoteMoveAllowedAt(const TCLine* line)
{
    const TCFrame* frame = line ? line->GetFrame() : nullptr;
    return frame && frame->m_type != TCFrame::kTextBox && NotesAllowedAt(line);
}

// The refusal of a text drop: the highlight goes and a plain caret stands at the drop position.
void RefuseTextDrop(TCCaret& caret, const TCPosition& drop)
{
    caret.ToggleSelectionHighlight();
    caret.SetPosition(drop.GetLine(), drop.GetIndex(), TCCaret::kText);
    caret.ShowCaret();
}

struct GroupScope {
    GroupScope(TCUndoManager* undo, uint32_t description) : m_undo(undo), m_description(description)
    {
        if (m_undo)
            m_previous = m_undo->SetGroupMode(1, description);
    }
    ~GroupScope()
    {
        if (m_undo)
            m_undo->SetGroupMode(m_previous, m_description);
    }
    TCUndoManager* m_undo;
    uint32_t m_description;
    int m_previous = 0;
};

// The box's first paragraph aligned to the top (vertical alignment 1).
void SetTopAlignment(CZelDoc& doc, TCLine* first)
{
    TCParaAttArray* paras = doc.GetParaAttArray();
    if (!paras || first->GetParaAttIndex() >= paras->GetCount())
        return;
    TCParaAtt att = paras->GetAt(first->GetParaAttIndex());
    att.SetVerticalAlign(1);
    const int index = paras->FindOrAdd(att);
    for (TCLine* l = first; l; l = NextLine(l)) {
        l->SetParaAttIndex(uint16_t(index));
        if (l->IsParagraphLast())
            break;
    }
}

// Whether two keys name the same text chain (the body text runs over pages as one).
bool SameText(const TCPositionKey& a, const TCPositionKey& b)
{
    if (a.frameType != b.frameType || a.noteNumber != b.noteNumber)
        return false;
    return a.frameType == TCFrame::kBodyText || a.frameId == b.frameId;
}

bool AtOrAfter(const TCPositionKey& a, const TCPositionKey& b)
{
    return a.lineIndex > b.lineIndex || (a.lineIndex == b.lineIndex && a.charIndex >= b.charIndex);
}

TCPosition* DropPositionHook()
{
    TCPosition& drop = DropPosition();
    return drop.GetLine() ? &drop : nullptr;
}

} // namespace

TCPosition& DropPosition()
{
    static TCPosition position;
    return position;
}

bool TakeDropCaretPosition()
{
    const TCEditState::DropCaret& caret = EditState().dropCaret;
    if (!caret.line)
        return false;
    DropPosition().Set(caret.line, caret.index);
    return DropPosition().GetLine() != nullptr;
}

std::unique_ptr<TCClipData> CopySelectionToClip(TCZelOp& op)
{
    TCCaret* caret = op.GetCaret();
    CZelDoc* doc = op.GetDocument();
    if (!caret || !doc)
        return nullptr;
    auto clip = std::make_unique<TCClipData>();
    if (caret->m_mode == TCCaret::kBlock) {
        if (!clip->CopyTextSelection(*caret, caret->m_column != 0))
            return nullptr;
    } else if (caret->m_mode == TCCaret::kObjects) {
        if (!clip->CopyObjectSelection(*doc))
            return nullptr;
    } else {
        return nullptr;
    }
    clip->m_mode = TCClipData::kDrag;
    return clip;
}

std::unique_ptr<TCClipData> CutSelectionToClip(TCZelOp& op)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !caret->m_line || caret->m_mode != TCCaret::kBlock)
        return nullptr;
    std::unique_ptr<TCClipData> clip = CopySelectionToClip(op);
    if (!clip)
        return nullptr;
    // The copy carries the note texts, anchored frames, fields and whole bookmarks; the deletion
    // takes the originals out with its own undo record and leaves the caret where they were.
    if (!caret->DeleteSelectionContent(1, 1))
        return nullptr;
    if (caret->m_mode == TCCaret::kBlock)
        caret->SetPosition(caret->m_anchorLine, caret->m_anchorIndex, TCCaret::kText);
    return clip;
}

int IsDropOutsideRange(TCLine* anchorLine, TCLine* caretLine, int anchorIndex, int caretIndex, TCLine* dropLine,
    int dropIndex, bool copy, bool column)
{
    if (!anchorLine || !caretLine || !dropLine || (anchorLine == caretLine && anchorIndex == caretIndex))
        return 0;
    if (copy && ((dropLine == anchorLine && dropIndex == anchorIndex) || (dropLine == caretLine && dropIndex == caretIndex)))
        return 1;
    TCLine* first = anchorLine;
    TCLine* last = caretLine;
    int firstIndex = anchorIndex, lastIndex = caretIndex;
    OrderPositions(first, firstIndex, last, lastIndex);
    CZelDoc* doc = first->GetFrame() ? first->GetFrame()->GetDocument() : nullptr;
    const int left = std::min(anchorIndex, caretIndex), right = std::max(anchorIndex, caretIndex);
    for (TCLine* line = first; line; line = NextLine(line)) {
        int from = 0, to = Count(line);
        if (column) {
            from = std::min(left, to);
            to = std::min(right, to);
        } else {
            if (line == first)
                from = firstIndex;
            if (line == last)
                to = lastIndex;
        }
        if (line == dropLine && dropIndex > from && dropIndex < to)
            return 0;
        if (line == dropLine && dropIndex == from && from < to && !copy && line != first)
            return 0;
        for (int i = from; i < to && doc; ++i)
            if (TCFrame* frame = AnchoredFrameAt(doc, line, i); frame && FrameContainsLine(frame, dropLine))
                return 0;
        if (line == last)
            break;
    }
    return 1;
}

namespace {

// The anchor node a dropped frame gets: an object node (kind 3), or inside a field (the node
// before the drop index opens or continues a field) the in-field object node.
TCCharNode FrameAnchorNode(const TCCharNodeArray& nodes, int index, int32_t frameId)
{
    const int count = nodes.GetSize();
    const uint16_t attr = count ? nodes[std::min(index, count - 1)].attr : 0;
    TCCharNode node = MakeCharNode(uint32_t(frameId), attr, 3);
    if (index > 0 && index < count) {
        const TCCharNode& before = nodes[index - 1];
        if (before.kind == 4 && (before.flags & 0x05)) {
            node.kind = 4;
            node.flags = kInFieldObjectFlags;
        }
    }
    return node;
}

int PasteFrameClip(TCZelOp& op, TCClipData& clip, int copy, TCUndoPasteClipRecord* record)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    TCPosition& drop = DropPosition();
    TCLine* line = drop.GetLine();
    // A line without nodes is an internal fault shown below; a late index is clamped.
    if (!doc || !caret || !line)
        return 0;
    TCFrame* frame = nullptr;
    if (copy) {
        TCFrame* first = clip.m_anchoredFrames ? clip.m_anchoredFrames->GetFirst() : nullptr;
        if (!first)
            return 0;
        if (!line->GetNodes()) {
            ModelShowErrorCode(1200);
            return 0;
        }
        // The copies join the document under ids of their own; the anchor names the first.
        while (TCFrame* f = clip.m_anchoredFrames->GetFirst()) {
            clip.m_anchoredFrames->RemoveFrame(f);
            if (const int32_t fresh = doc->NewFrameId())
                f->m_id = fresh;
            doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        }
        frame = first;
    } else {
        frame = clip.m_draggedFrameId ? doc->FindFrameById(clip.m_draggedFrameId) : nullptr;
        if (!frame)
            return 0;
        if (!line->GetNodes()) {
            ModelShowErrorCode(1200);
            return 0;
        }
    }
    TCCharNodeArray* nodes = line->GetNodes();
    const int index = std::clamp(int(drop.GetIndex()), 0, nodes->GetSize());
    TCPositionKey origin;
    const bool originOk = caret->m_line && origin.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index);
    nodes->InsertAt(index, FrameAnchorNode(*nodes, index, frame->m_id));
    std::vector<int32_t>& xs = line->XPositions();
    xs.insert(xs.begin() + std::min<size_t>(size_t(index), xs.size()), 0);
    // The frames anchored later in the line keep naming their own nodes.
    for (int i = index + 1; i < nodes->GetSize(); ++i)
        if (const TCCharNode& n = (*nodes)[i]; n.IsObject())
            if (TCFrame* f = doc->FindFrameById(int32_t(n.value), line); f && f != frame && f->m_anchorLine == line)
                f->m_anchorIndex = uint16_t(f->m_anchorIndex + 1);
    frame->m_anchorLine = line;
    frame->m_anchorIndex = uint16_t(index);
    line->SetLineFlag(1, 1);
    line->SetLineFlag(8, 1);
    caret->SetPosition(line, index, TCCaret::kObjects);
    TCUndoManager* undo = op.GetUndoManager();
    if (undo && undo->m_recording) {
        bool recorded = true;
        if (copy) {
            GroupScope group(undo, kObjectCopyGroup);
            recorded = RecordInsertedFrameStep(op, *frame, true);
        } else if (record) {
            record->m_kind = 4;
            record->m_value = frame->m_id;
            recorded = record->m_keys[0].Set(doc, line->GetFrame(), line, index) &&
                record->m_keys[1].Set(doc, line->GetFrame(), line, index + 1);
            // The place the frame left, as it reads with the new anchor in the text.
            if (originOk && SameText(origin, record->m_keys[0]) && origin.lineIndex == record->m_keys[0].lineIndex &&
                origin.charIndex >= record->m_keys[0].charIndex)
                ++origin.charIndex;
            if (originOk)
                record->m_keys[2] = origin;
            recorded = recorded && originOk;
        }
        if (!recorded)
            undo->Clear();
    }
    ReflowParagraph(doc, line);
    return 1;
}

// A paragraph end (the clip's text rule).
bool IsMarkNode(const TCCharNode& n) { return IsClipTextNode(n.kind, n.flags) && (n.value & 0xFFFF) == 10; }

// Keeps of a note-text list the texts numbered first + 1 .. first + count, numbered from 1.
void KeepNoteTexts(TCLineList* texts, int first, int count)
{
    if (!texts)
        return;
    for (TCLine* l = texts->GetFirst(); l;) {
        TCLine* next = texts->GetNext(l);
        const int number = l->GetNoteNumber();
        if (number <= first || number > first + count)
            texts->RemoveAndDelete(l);
        else
            l->SetNoteNumber(uint16_t(number - first));
        l = next;
    }
}

int CountNoteReferences(const TCLine* line, uint8_t kind)
{
    int count = 0;
    for (int i = 0; i < Count(line); ++i)
        if (const TCCharNode& n = (*line->GetNodes())[i]; n.kind == 2 && n.flags == kind)
            ++count;
    return count;
}

// The index of a line that lies nearest the x offset (the column-block geometry of the caret).
int IndexAtColumn(TCCaret& caret, TCLine* line, int32_t x)
{
    const int32_t keep[2] = {caret.m_columnX[0], caret.m_columnX[1]};
    caret.m_columnX[0] = caret.m_columnX[1] = x;
    uint16_t first = 0, last = 0;
    const bool found = caret.GetColumnBlockRange(line, first, last);
    caret.m_columnX[0] = keep[0];
    caret.m_columnX[1] = keep[1];
    return found ? first : std::max(0, Count(line) - 1);
}

// A working copy of the column clip that holds only the lines from..to-1, with the note texts of
// the references they carry; without its paragraph mark when it joins a line's text.
bool MakeColumnPart(const TCClipData& clip, TCClipData& part, int from, int to, bool joins)
{
    int footnotes = 0, endnotes = 0;
    if (!part.CopyFrom(clip) || !part.m_text)
        return false;
    part.m_clipKind = TCClipData::kText;
    int i = 0;
    int feet = 0, ends = 0;
    for (TCLine* l = part.m_text->GetFirst(); l; ++i) {
        TCLine* next = part.m_text->GetNext(l);
        if (i < from || i >= to) {
            if (i < from) {
                footnotes += CountNoteReferences(l, kNoteKindFootnote);
                endnotes += CountNoteReferences(l, kNoteKindEndnote);
            }
            part.m_text->RemoveAndDelete(l);
        } else {
            feet += CountNoteReferences(l, kNoteKindFootnote);
            ends += CountNoteReferences(l, kNoteKindEndnote);
        }
        l = next;
    }
    TCLine* only = part.m_text->GetFirst();
    if (!only)
        return false;
    if (joins) {
        TCCharNodeArray* nodes = only->GetNodes();
        if (nodes && nodes->GetSize() > 0 && IsMarkNode((*nodes)[nodes->GetSize() - 1]))
            nodes->RemoveAt(nodes->GetSize() - 1);
        only->SetFlagByte(0, uint8_t(only->GetFlagByte(0) & ~0x80));
    }
    KeepNoteTexts(part.m_footnoteLines.get(), footnotes, feet);
    KeepNoteTexts(part.m_endnoteLines.get(), endnotes, ends);
    return true;
}

// A column block goes in line by line at the drop column: each clip line joins the text of one
// line below the other, each insertion its own undo step; lines left over when the text runs out
// (or reaches note text) go in as whole lines.
int PasteColumnClip(TCZelOp& op, TCClipData& clip, TCLine* dropLine, int dropIndex, bool recordEach)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    const int lines = clip.m_text->GetCount();
    const std::vector<int32_t>& xs = dropLine->XPositions();
    const int32_t column = xs.empty() ? 0 : xs[std::min(size_t(dropIndex), xs.size() - 1)];
    TCFrame* dropFrame = dropLine->GetFrame();
    const bool bodyDrop = dropFrame && dropFrame->m_type == TCFrame::kBodyText;
    TCPositionKey firstKey;
    if (!firstKey.Set(doc, dropFrame, dropLine, dropIndex))
        return 0;
    TCUndoManager* undo = op.GetUndoManager();
    const int32_t recording = undo ? undo->m_recording : 0;
    if (undo && !recordEach)
        undo->m_recording = 0;
    struct Restore {
        TCUndoManager* undo;
        int32_t recording;
        ~Restore()
        {
            if (undo)
                undo->m_recording = recording;
        }
    } restore{undo, recording};
    TCLine* target = dropLine;
    int targetIndex = dropIndex;
    TCLine* lastTarget = dropLine;
    int inserted = 0;
    TCLine* clipLine = clip.m_text->GetFirst();
    for (int i = 0; i < lines; ++i) {
        TCFrame* targetFrame = target ? target->GetFrame() : nullptr;
        const bool intoNotes = target && bodyDrop && targetFrame && targetFrame->m_type != TCFrame::kBodyText;
        if (!target || intoNotes) {
            // What is left goes in whole: before the note text, or after the last line.
            TCClipData part;
            if (!MakeColumnPart(clip, part, i, lines, false))
                return inserted;
            int ok = 0;
            if (intoNotes) {
                caret->SetPosition(target, 0, TCCaret::kText);
                ok = PasteClipAtCaret(*caret, part);
            } else {
                // Behind the last line's text: a paragraph end first, and the last line of the
                // rest joins the last line's own paragraph end.
                TCLine* head = part.m_text->GetFirst();
                auto* mark = new TCLine(*head);
                auto nodes = std::make_unique<TCCharNodeArray>();
                const TCCharNode* end = head->GetLastNode();
                nodes->Add(MakeCharNode(10, end ? end->attr : 0, 0, 0));
                mark->SetNodes(std::move(nodes));
                part.m_text->InsertBefore(head, mark);
                TCLine* tail = part.m_text->GetLast();
                if (TCCharNodeArray* n = tail->GetNodes(); n && n->GetSize() > 0 && IsMarkNode((*n)[n->GetSize() - 1]))
                    n->RemoveAt(n->GetSize() - 1);
                tail->SetFlagByte(0, uint8_t(tail->GetFlagByte(0) & ~0x80));
                const int at = std::max(0, Count(lastTarget) - (lastTarget->IsParagraphLast() ? 1 : 0));
                caret->SetPosition(lastTarget, at, TCCaret::kText);
                ok = PasteClipAtCaret(*caret, part);
            }
            part.DetachSharedParts();
            if (ok)
                ++inserted;
            break;
        }
        // The line after the target, found again by key once the insertion relaid the text out.
        TCLine* next = NextLine(target);
        TCLine* thisLine = clipLine;
        clipLine = clip.m_text->GetNext(clipLine);
        // A line of the block that holds nothing but its end leaves its target as it is.
        if (Count(thisLine) <= 1) {
            lastTarget = target;
            target = next;
            continue;
        }
        TCPositionKey nextKey;
        const bool hasNext = next && nextKey.Set(doc, next->GetFrame(), next, 0);
        TCClipData part;
        if (!MakeColumnPart(clip, part, i, i + 1, true))
            return inserted;
        const int at = i == 0 ? targetIndex : IndexAtColumn(*caret, target, column);
        caret->SetPosition(target, at, TCCaret::kText);
        const int ok = PasteClipAtCaret(*caret, part);
        part.DetachSharedParts();
        if (!ok)
            break;
        ++inserted;
        lastTarget = caret->m_line;
        target = nullptr;
        if (hasNext) {
            TCLine* found = nullptr;
            int foundIndex = 0;
            if (nextKey.Resolve(doc, found, foundIndex, false) && found)
                target = found;
        }
    }
    TCLine* first = nullptr;
    int firstIndex = 0;
    if (inserted && firstKey.Resolve(doc, first, firstIndex, false) && first)
        caret->SetPosition(first, firstIndex, TCCaret::kText);
    return inserted ? 1 : 0;
}

} // namespace

int PasteClipData(TCZelOp& op, TCClipData& clip, int textFlag, int copy, TCUndoPasteClipRecord* record)
{
    TCCaret* caret = op.GetCaret();
    CZelDoc* doc = op.GetDocument();
    TCPosition& drop = DropPosition();
    if (!textFlag && clip.m_clipKind == TCClipData::kDraggedFrame)
        return PasteFrameClip(op, clip, copy, record);
    if (!caret || !doc || !drop.GetLine() || !drop.IsValid())
        return 0;
    if (!clip.m_text || !clip.m_text->GetFirst())
        return 0;
    TCLine* line = drop.GetLine();
    const int index = drop.GetIndex();
    // The note texts go in only where notes may stand; elsewhere the clip loses them.
    if (!NotesAllowedAt(line)) {
        clip.m_footnoteLines.reset();
        clip.m_endnoteLines.reset();
    }
    if (clip.m_clipKind == TCClipData::kColumnText) {
        const int pasted = PasteColumnClip(op, clip, line, index, record == nullptr);
        if (pasted && record) {
            record->m_keys[0].Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index);
            record->m_keys[1] = record->m_keys[0];
            record->m_kind = 2;
        }
        return pasted;
    }
    TCPositionKey start;
    const bool started = start.Set(doc, line->GetFrame(), line, index) != 0;
    caret->SetPosition(line, index, TCCaret::kText);
    TCUndoManager* undo = op.GetUndoManager();
    int result = 0;
    {
        // A move is recorded by its group; the insertion of a copy is a text-range step of its own.
        const int32_t recording = undo ? undo->m_recording : 0;
        if (undo && record)
            undo->m_recording = 0;
        result = PasteClipAtCaret(*caret, clip);
        if (undo)
            undo->m_recording = recording;
    }
    if (!result)
        return 0;
    TCLine* endLine = caret->m_line;
    const int endIndex = caret->m_index;
    TCLine* startLine = nullptr;
    int startIndex = 0;
    if (started && start.Resolve(doc, startLine, startIndex, false) && startLine) {
        caret->SetSelection(startLine, startIndex, endLine, endIndex);
        if (record) {
            record->m_keys[0].Set(doc, startLine->GetFrame(), startLine, startIndex);
            record->m_keys[1].Set(doc, endLine->GetFrame(), endLine, endIndex);
            record->m_kind = clip.m_clipKind == TCClipData::kDraggedFrameText ? 7 : 2;
        }
    }
    return 1;
}

namespace {

// The first index of the line at or after the index that is not the anchor of an inline frame.
int PastInlineFrames(CZelDoc* doc, TCLine* line, int index)
{
    while (index < Count(line))
        if (TCFrame* frame = AnchoredFrameAt(doc, line, index); frame && !frame->IsFloating())
            ++index;
        else
            break;
    return index;
}

// A selected frame that stands in the text (not floating) moved, or with Ctrl copied, to the
// drop position. A move is one 8521 step that the drop itself replays; a copy is the inserted
// frame's step. The dropped frame ends up selected.
void DropAnchoredFrame(TCZelOp& op, uint32_t keys, TCUndoPasteClipRecord* record)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    TCSelectionSet* selection = op.GetSelection();
    TCPosition& drop = DropPosition();
    TCFrame* frame = selection && !selection->IsEmpty() ? selection->GetFirstFrame() : nullptr;
    TCLine* source = frame ? frame->m_anchorLine : nullptr;
    TCLine* dropLine = drop.GetLine();
    if (!doc || !caret || !source || frame->IsFloating() || !dropLine || !dropLine->GetNodes())
        return;
    const bool copy = (keys & kControlKey) != 0;
    // A captioned object moved into other text takes its caption along: the container that holds
    // it is what moves.
    if (TCFrame* container = source->GetFrame(); !copy && GetCaptionState(frame) == 2 && container &&
        GetCaptionState(container) == 1 && GetCaptionLink(frame) == container->m_id &&
        !FrameContainsLine(container, dropLine)) {
        if (!container->m_anchorLine || container->IsFloating())
            return; // a floating caption moves with the object tools
        if (!record)
            MovePositionOutOfField(drop);
        dropLine = drop.GetLine();
        frame = container;
        source = container->m_anchorLine;
        if (!dropLine || !dropLine->GetNodes())
            return;
    }
    const int sourceIndex = frame->m_anchorIndex;
    const TCCharNode* anchor = source->GetCharNode(uint16_t(sourceIndex));
    if (!anchor || !anchor->IsObject() || int32_t(anchor->value) != frame->m_id)
        return;
    // Onto itself, or into its own text: nothing.
    if (!copy && dropLine == source && (drop.GetIndex() == sourceIndex || drop.GetIndex() == sourceIndex + 1))
        return;
    if (FrameContainsLine(frame, dropLine))
        return;
    if (!record)
        MovePositionOutOfField(drop);
    dropLine = drop.GetLine();
    if (!dropLine || !dropLine->GetNodes())
        return;
    TCUndoManager* undo = op.GetUndoManager();
    std::unique_ptr<GroupScope> group;
    if (!record && !EditState().bulkLoad)
        group = std::make_unique<GroupScope>(undo, copy ? kObjectCopyGroup : kMoveGroup);
    TCClipData clip;
    clip.m_clipKind = TCClipData::kDraggedFrame;
    clip.m_mode = TCClipData::kDrag;
    clip.m_sourceDoc = doc;
    std::unique_ptr<TCUndoPasteClipRecord> made;
    TCUndoPasteClipRecord* moveRecord = record;
    int movedAttr = -1;
    TCPositionKey left; // where a moved frame stood, to put it back when it cannot go in
    // Pages that the layout deletes as the frame leaves its place are kept with the step and put
    // back before the frame lands, so that text flowing onto them again finds the same pages (the
    // same frame ids) in both directions.
    std::unique_ptr<DroppedPagesKept> keeper;
    bool putBack = false;
    int32_t idsBefore = -1;
    if (copy) {
        clip.m_anchoredFrames = std::make_unique<TCFrameList>();
        TCIdPairArray ids;
        TCFrame* duplicate = CopyFrameObject(doc, frame, nullptr, &ids, nullptr);
        if (!duplicate)
            return;
        clip.m_anchoredFrames->AddFrame(duplicate, TCFrame::kNoZOrder);
    } else {
        // The anchor leaves its place (a later drop index of the same line closes up); both places
        // are found again by key once the source paragraph is laid out anew.
        int dropIndex = drop.GetIndex();
        movedAttr = anchor->attr;
        if (!moveRecord) {
            made = std::make_unique<TCUndoPasteClipRecord>();
            moveRecord = made.get();
        }
        PutDroppedPagesBack(doc, moveRecord->m_droppedPages);
        keeper = std::make_unique<DroppedPagesKept>(undo, &moveRecord->m_droppedPages);
        idsBefore = doc->m_nextFrameId;
        if (!frame->RemoveAnchor())
            return;
        if (dropLine == source && dropIndex > sourceIndex)
            --dropIndex;
        TCPositionKey target, origin;
        const bool keyed = target.Set(doc, dropLine->GetFrame(), dropLine, dropIndex) &&
                           origin.Set(doc, source->GetFrame(), source, sourceIndex);
        ReflowParagraph(doc, source);
        putBack = !moveRecord->m_droppedPages.empty();
        PutDroppedPagesBack(doc, moveRecord->m_droppedPages);
        TCLine *line = nullptr, *from = nullptr;
        int index = 0, fromIndex = 0;
        if (!keyed || !target.Resolve(doc, line, index, true) || !line || !origin.Resolve(doc, from, fromIndex, true) ||
            !from) {
            // The layout lost the places: the frame goes back where it was.
            frame->m_anchorLine = nullptr;
            if (keyed && origin.Resolve(doc, from, fromIndex, true) && from)
                frame->SetAnchor(from, fromIndex);
            if (undo)
                undo->Clear();
            return;
        }
        drop.Set(line, index);
        left = origin;
        caret->SetPosition(from, fromIndex, TCCaret::kObjects);
        clip.m_draggedFrameId = frame->m_id;
    }
    if (selection)
        selection->RemoveAll(false);
    if (!PasteClipData(op, clip, 0, copy ? 1 : 0, moveRecord)) {
        TCLine* back = nullptr;
        int backIndex = 0;
        if (!copy && !frame->m_anchorLine && left.Resolve(doc, back, backIndex, true) && back) {
            frame->SetAnchor(back, backIndex);
            ReflowParagraph(doc, back);
            if (undo)
                undo->Clear();
        }
        return;
    }
    // The moved anchor keeps its own attributes, so that the move's undo puts back the same node.
    if (TCCharNodeArray* nodes = caret->m_line ? caret->m_line->GetNodes() : nullptr;
        movedAttr >= 0 && nodes && caret->m_index < nodes->GetSize() && (*nodes)[caret->m_index].IsObject())
        (*nodes)[caret->m_index].attr = uint16_t(movedAttr);
    // A page put back that the frame did not fill goes again, as the layout would delete it.
    if (putBack)
        DeleteEmptyTrailingPages(doc);
    if (keeper)
        keeper->Close();
    // Pages the undo's layout deletes were made by the move: they go, and with them their ids.
    if (record && record->m_direction == 1)
        record->m_droppedPages.clear();
    if (made && undo && undo->m_recording) {
        const bool keyed = made->m_keys[0].frameType && made->m_keys[1].frameType && made->m_keys[2].frameType;
        std::unique_ptr<TCUndoRecord> pushed(made.release());
        if (!keyed || !undo->PushAction(kMoveGroup, pushed)) {
            undo->Clear();
        } else if (idsBefore >= 0) {
            // The ids of pages the move's layout made go back with its undo.
            TCUndoNode* first = undo->GetUndoTop();
            while (first && first->m_continuation == 1 && first->m_next)
                first = first->m_next;
            if (first)
                first->m_frameIds = std::min(first->m_frameIds, idsBefore);
        }
    }
    group.reset();
    doc->UpdateAllViews(nullptr);
    if (TCFrame* dropped = AnchoredFrameAt(doc, caret->m_line, caret->m_index); dropped && selection) {
        selection->AddTail(dropped);
        InvalidateFrameArea(doc, dropped);
        // A table that now runs over pieces cannot stay selected as one frame, and the drop's
        // step does not know the pieces: the history goes.
        if (dropped->m_type == TCFrame::kTable && DropSplitTableSelection(doc) && undo && !record)
            undo->Clear();
    }
}

} // namespace

namespace {

// The formulas a text move took out of the cells it left or entered; the move's undo gives them
// back and its redo takes them out again.
class TCUndoDropFormulasRecord : public TCUndoSelfReplayRecord {
public:
    int Undo(TCZelOp* op) override { return Replay(op, true); }
    int Redo(TCZelOp* op) override { return Replay(op, false); }
    int Replay(TCZelOp* op, bool back)
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        if (!doc)
            return 0;
        if (back)
            RestoreTableFormulas(doc, m_formulas);
        else
            RetakeTableFormulas(doc, m_formulas);
        for (const TCUndoTableFormula& f : m_formulas)
            if (TCFrame* cellFrame = doc->FindFrameById(f.cellFrameId))
                if (auto* cell = static_cast<TCTableCell*>(cellFrame->m_tableCell))
                    Recalculate(op, cell->GetTable());
        doc->SetModifiedMark(true);
        return 1;
    }
    // The table becomes current again, so that its formulas are worked out afresh.
    static void Recalculate(TCZelOp* op, CTable* table)
    {
        TCTableManager* tables = op ? op->GetTableManager() : nullptr;
        if (!tables || !table)
            return;
        tables->SelectTable(table);
        tables->RefreshCalcState(0, 0, 1);
    }
    TCUndoTableFormulas m_formulas;
};

// The text of a cell changes under its formula: the formula (that of the cell's first piece) is
// kept in the list and every piece loses it.
void TakeCellFormula(CZelDoc* doc, TCFrame* frame, TCUndoTableFormulas& out, std::vector<CTable*>& tables)
{
    auto* cell = frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
    TCTableCell* first = cell ? TCTableCell::GetFirstPiece(doc, cell) : nullptr;
    if (!first)
        first = cell;
    if (!first || !first->GetFrame() || !first->GetFormula())
        return;
    TCUndoTableFormula kept;
    kept.cellFrameId = first->GetFrame()->m_id;
    kept.formula = first->DetachFormula();
    for (TCTableCell* p = TCTableCell::GetNextPiece(doc, first); p; p = TCTableCell::GetNextPiece(doc, p))
        p->DetachFormula();
    out.push_back(std::move(kept));
    if (std::find(tables.begin(), tables.end(), first->GetTable()) == tables.end())
        tables.push_back(first->GetTable());
}

} // namespace

void DropSelection(TCZelOp& op, fw::DC* dc, uint32_t& keys, int textFlag, TCUndoPasteClipRecord* record)
{
    (void)dc;
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    TCPosition& drop = DropPosition();
    struct ClearAtEnd {
        TCPosition& drop;
        ~ClearAtEnd() { drop.Clear(); }
    } clearAtEnd{drop};
    const bool wholeSelection = (keys & kDropWholeSelection) != 0;
    keys &= ~kDropWholeSelection;
    if (ReadOnlyForDrops(doc) || EditState().quickFormula || !caret)
        return;
    if (drop.GetLine() && !drop.IsValid())
        drop.Clear();
    if (!drop.GetLine())
        return;
    EraseDropCaret();
    TCFrame* dropFrame = drop.GetLine()->GetFrame();
    if (!dropFrame || ProtectedAgainstDrops(dropFrame))
        return;
    // A resize of cell edges still running ends before the text under it changes; the edges of
    // the caret's table are drawn again.
    if (TCTableManager* tables = op.GetTableManager(); tables && InputServices().cancelResize) {
        InputServices().cancelResize(*tables);
        TCFrame* caretFrame = caret->m_line ? caret->m_line->GetFrame() : nullptr;
        if (auto* cell = caretFrame && caretFrame->m_type == TCFrame::kCellText
                             ? static_cast<TCTableCell*>(caretFrame->m_tableCell)
                             : nullptr;
            cell && cell->GetTable() && dropFrame->m_type != TCFrame::kTable)
            tables->InvalidateCellEdges(cell->GetTable(), 3, 0);
    }
    if (!textFlag) {
        DropAnchoredFrame(op, keys, record);
        return;
    }
    if (caret->m_mode != TCCaret::kBlock || !caret->m_line || !caret->m_anchorLine)
        return;
    TCLine* a = caret->m_anchorLine;
    TCLine* c = caret->m_line;
    int ai = caret->m_anchorIndex, ci = caret->m_index;
    // Column blocks, and selections whose ends lie in different notes, can only be copied.
    if (caret->m_column || a->GetNoteNumber() != c->GetNoteNumber())
        keys |= kControlKey;
    const bool copy = (keys & kControlKey) != 0;
    if (!copy && ProtectedAgainstDrops(a->GetFrame()))
        return;
    // A selection that begins at the start of a line with inline objects is taken from after them
    // (the objects stay where they stand).
    if (!wholeSelection && ai == 0 && !caret->m_column) {
        TCLine* first = a;
        TCLine* last = c;
        int firstIndex = ai, lastIndex = ci;
        OrderPositions(first, firstIndex, last, lastIndex);
        const int past = first == a && firstIndex == ai ? PastInlineFrames(doc, a, 0) : 0;
        if (past > 0 && (a != c || past < ci)) {
            ai = past;
            caret->SetSelection(a, ai, c, ci);
        }
    }
    if (!copy && !record && BlockHoldsNoteReferences(*caret) && !NoteMoveAllowedAt(drop.GetLine())) {
        RefuseTextDrop(*caret, drop);
        return;
    }
    if (!record && !IsDropOutsideRange(a, c, ai, ci, drop.GetLine(), drop.GetIndex(), copy, caret->m_column != 0)) {
        RefuseTextDrop(*caret, drop);
        return;
    }
    if (!record)
        MovePositionOutOfField(drop);
    // A move out of a cell, or into another cell, changes the text under the cells' formulas:
    // they go for the move, and its undo brings them back. Until the move is made they are
    // given back on the way out.
    TCUndoTableFormulas formulas;
    std::vector<CTable*> formulaTables;
    if (!record && !copy) {
        TakeCellFormula(doc, a->GetFrame(), formulas, formulaTables);
        if (drop.GetLine()->GetFrame() != a->GetFrame())
            TakeCellFormula(doc, drop.GetLine()->GetFrame(), formulas, formulaTables);
    }
    struct FormulasBack {
        CZelDoc* doc;
        TCUndoTableFormulas& list;
        bool moved = false;
        ~FormulasBack()
        {
            if (!moved)
                RestoreTableFormulas(doc, list);
        }
    } formulasBack{doc, formulas};
    OrderPositions(a, ai, c, ci);
    TCPositionKey origin, end, target;
    origin.Set(doc, a->GetFrame(), a, ai);
    end.Set(doc, c->GetFrame(), c, ci);
    const bool keyed = target.Set(doc, drop.GetLine()->GetFrame(), drop.GetLine(), drop.GetIndex()) != 0;
    TCUndoManager* undo = op.GetUndoManager();
    std::unique_ptr<GroupScope> group;
    if (!record && !EditState().bulkLoad)
        group = std::make_unique<GroupScope>(undo, copy ? kTextCopyGroup : kMoveGroup);
    // A replayed move records nothing of its own: the record being replayed is its step.
    const int32_t recording = undo ? undo->m_recording : 0;
    if (record && undo)
        undo->m_recording = 0;
    std::unique_ptr<TCClipData> clip = copy ? CopySelectionToClip(op) : CutSelectionToClip(op);
    if (record && undo)
        undo->m_recording = recording;
    if (!clip)
        return;
    clip->m_sourceDoc = doc;
    // The drop position after the removal: found again by paragraph and offset, moved back by
    // what left the text before it.
    if (!copy && keyed) {
        if (SameText(target, end) && AtOrAfter(target, end)) {
            if (target.lineIndex == end.lineIndex)
                target.charIndex = origin.charIndex + (target.charIndex - end.charIndex);
            target.lineIndex -= end.lineIndex - origin.lineIndex;
        }
        TCLine* line = nullptr;
        int index = 0;
        if (target.Resolve(doc, line, index, true) && line)
            drop.Set(line, index);
        else
            drop.Clear();
    }
    if (!drop.GetLine() || !drop.IsValid())
        return;
    const int pasted = PasteClipData(op, *clip, textFlag, copy ? 1 : 0, record);
    if (record && pasted)
        record->m_keys[2] = origin;
    if (pasted && !formulas.empty()) {
        formulasBack.moved = true;
        if (TableUndoRecording(doc) && !EditState().bulkLoad) {
            auto kept = std::make_unique<TCUndoDropFormulasRecord>();
            kept->m_formulas = std::move(formulas);
            PushTableRecord(doc, undo::kDropFormulas, std::move(kept));
        }
        for (CTable* table : formulaTables)
            TCUndoDropFormulasRecord::Recalculate(&op, table);
    }
    if (pasted) {
        doc->UpdateAllViews(nullptr);
        if (clip->m_clipKind == TCClipData::kColumnText) {
            caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
            caret->ShowCaret();
        } else {
            caret->HideCaret();
        }
    }
}

TCFrame* CreateFrameObject(TCZelOp& op, TCPage* page, const TRect& rect, uint8_t autoResize, uint8_t autoWidth,
    int32_t zOrder, uint8_t topAlign)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !page)
        return nullptr;
    TCFrame* frame = CreateTextBoxFrame(doc, page, rect);
    if (!frame)
        return nullptr;
    frame->m_flags = (autoResize & 1) ? frame->m_flags | kAutoResize : frame->m_flags & ~kAutoResize;
    frame->m_flags = (autoWidth & 1) ? frame->m_flags | kAutoWidth : frame->m_flags & ~kAutoWidth;
    if (op.m_mouseMode == 150 || op.m_mouseMode == 151) {
        frame->m_flags &= ~(kAutoResize | kAutoWidth);
    }
    op.SetFramePositioning(page, frame, 0, (doc->m_flags & CZelDoc::kWebLayout) ? 2 : 0, zOrder);
    TCLine* first = frame->GetFirstLine();
    if (!first)
        return frame;
    if (topAlign != 0xFF)
        SetTopAlignment(*doc, first);
    ReflowParagraph(doc, first);
    InvalidateFrameArea(doc, frame);
    if (UndoServices().setTextMode)
        UndoServices().setTextMode(op);
    if (TCCaret* caret = op.GetCaret()) {
        caret->MoveToFrame(frame, false);
        caret->ShowCaret();
    }
    if (MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordTextFrame(rect.left, rect.top, rect.right, rect.bottom, int16_t(autoResize), int16_t(autoWidth), variable);
    }
    return frame;
}

void InstallSelectionDropServices()
{
    LineEditHooks().dropPosition = &DropPositionHook;
    UndoServices().dropSelection = [](TCZelOp& op, fw::DC* dc, int textMode, TCUndoPasteClipRecord* record, TCLine* target,
                                       int targetIndex) {
        DropPosition().Set(target, targetIndex);
        uint32_t keys = 0;
        DropSelection(op, dc, keys, textMode, record);
        return 1;
    };
}
