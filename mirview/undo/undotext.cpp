#include "undo/undotext.h"

#include <algorithm>
#include <utility>

#include "caret/selectionset.h"
#include "editing/charedit.h"
#include "editing/linesplice.h"
#include "editing/notes.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/mergefields.h"
#include "layout/navigation.h"
#include "layout/refnodes.h"
#include "layout/textsnap.h"
#include "model/bulletquery.h"
#include "model/cellformula.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undo_p.h"
#include "undo/undoframecopy.h"
#include "undo/undomanager.h"

using namespace undo_p;

bool IsUndoParagraphBreak(const TCCharNode* n)
{
    return n && n->value == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

TCUndoBookmarkRecord::TCUndoBookmarkRecord() = default;
TCUndoBookmarkRecord::~TCUndoBookmarkRecord() = default;
TCUndoBookmarkRange::TCUndoBookmarkRange() = default;
TCUndoBookmarkRange::~TCUndoBookmarkRange() = default;
TCUndoTextRangeRecord::TCUndoTextRangeRecord() = default;
TCUndoTextRangeRecord::~TCUndoTextRangeRecord() = default;
TCUndoPasteClipRecord::TCUndoPasteClipRecord() = default;
TCUndoPasteClipRecord::~TCUndoPasteClipRecord() = default;

TCParagraphValues TCParagraphValues::Of(const TCLine* line)
{
    TCParagraphValues v;
    if (line) {
        v.paraAtt = line->GetParaAttIndex();
        v.style = line->GetStyleNumber();
        v.numbering = line->GetNumberingValue();
        v.bullet = line->GetBulletNumber();
        v.level = uint8_t(line->GetFlagByte(2) & 0xF0);
    }
    return v;
}

void TCParagraphValues::ApplyTo(TCLine* line) const
{
    if (!line || *this == Of(line))
        return;
    line->SetParaAttIndex(paraAtt);
    line->SetStyleNumber(style);
    line->SetNumberingValue(numbering);
    line->SetBulletNumber(bullet);
    line->SetFlagByte(2, uint8_t((line->GetFlagByte(2) & 0x0F) | level));
    MarkLineRelayout(line);
}

namespace {

// The lines from `line` to the end of its paragraph take the values.
void ApplyToParagraphFrom(TCLine* line, const TCParagraphValues& values)
{
    for (TCLine* l = line; l; l = Next(l)) {
        values.ApplyTo(l);
        if (l->IsParagraphLast() && (!l->IsRelayoutPending() || IsUndoParagraphBreak(l->GetLastNode())))
            break;
    }
}

// The place count nodes before (line, index) along the chain; false when the text starts first.
bool Retreat(TCLine*& line, int& index, int count)
{
    while (line) {
        if (count <= index) {
            index -= count;
            return true;
        }
        count -= index;
        TCLine* prev = Prev(line);
        if (!prev)
            return false;
        line = prev;
        index = NodeCount(line);
    }
    return false;
}

// Whether the nodes from (line, index) on, count of them, are all bookmark marks.
bool AreBookmarkMarks(TCLine* line, int index, int count)
{
    while (count > 0 && line) {
        for (; index < NodeCount(line) && count > 0; ++index, --count)
            if (line->GetCharNode(uint16_t(index))->kind != 1)
                return false;
        line = Next(line);
        index = 0;
    }
    return count == 0;
}

// Footnote texts left their area: the lines up to the next footnote reference are placed again,
// as a deletion places them, so that the notes behind close up where that reference puts them.
// The page's body may now hold lines that went to the next page: the next page's first line is
// placed again too.
void MarkLinesToNextFootnote(TCLine* from)
{
    TCLine* l = from;
    for (; l; l = Next(l)) {
        MarkLineRelayout(l);
        l->SetY(0);
        bool holds = false;
        for (int i = 0; i < NodeCount(l) && !holds; ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            holds = n->kind == 2 && n->flags == 1;
        }
        if (holds && l != from)
            break;
    }
    const TCPage* page = l ? l->GetPage() : nullptr;
    for (l = Next(l); l && page; l = Next(l)) {
        MarkLineRelayout(l);
        if (l->GetPage() != page)
            break;
    }
}

// The caret and the selection must not keep lines that leave the document. The caret's lines
// are compared, never followed: one of them may already be gone.
void ForgetLine(CZelDoc* doc, const TCLine* line)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret || !line)
        return;
    if (caret->m_line == line || caret->m_anchorLine == line) {
        caret->HideCaret();
        caret->Reset();
    }
    if (CaretHooks().forgetLine)
        CaretHooks().forgetLine(caret, line);
}

void ForgetLines(CZelDoc* doc, TCLineList* lines)
{
    for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
        ForgetLine(doc, l);
}

// Paragraph-break entries for the nodes about to be removed from (line, index), count of them;
// base is where the first of them will stand among the record's removed nodes.
void CollectBreaks(TCLine* line, int index, int count, uint32_t base, std::vector<TCUndoTypingRecord::BreakEntry>& out)
{
    uint32_t k = base;
    for (TCLine* l = line; l && count > 0; l = Next(l), index = 0) {
        for (int i = index; i < NodeCount(l) && count > 0; ++i, --count, ++k) {
            if (!IsUndoParagraphBreak(l->GetCharNode(uint16_t(i))))
                continue;
            TCLine* following = Next(l);
            out.push_back({k, l->GetParaAttIndex(), following ? following->GetParaAttIndex() : l->GetParaAttIndex()});
        }
    }
}

// The first line a frame's character offsets count from: the document's body chain for body
// text, else the frame's own first line.
TCLine* OffsetOrigin(CZelDoc* doc, uint8_t type, int32_t id)
{
    if (type == TCFrame::kBodyText)
        return GetDocumentFirstLine(doc);
    TCFrame* frame = doc ? doc->FindFrameById(id) : nullptr;
    return frame ? frame->GetFirstLine() : nullptr;
}

// Both marks of a bookmark: in the body text, then in the text of anchored frames.
bool FindBookmarkMarks(CZelDoc* doc, uint16_t id, TCLine*& startLine, int& start, TCLine*& endLine, int& end,
    uint8_t& frameType, int32_t& frameId)
{
    auto search = [&](TCLine* first) {
        startLine = endLine = nullptr;
        for (TCLine* l = first; l; l = Next(l))
            for (int i = 0; i < NodeCount(l); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind != 1 || !n->flags || uint16_t(n->value) != id)
                    continue;
                if (!startLine) {
                    startLine = l;
                    start = i;
                } else {
                    endLine = l;
                    end = i;
                    return true;
                }
            }
        return false;
    };
    if (search(GetDocumentFirstLine(doc))) {
        frameType = TCFrame::kBodyText;
        frameId = 0;
        return true;
    }
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    for (TCFrame* f = anchored ? anchored->GetFirst() : nullptr; f; f = anchored->GetNext(f))
        if (f->IsTextBearing() && search(f->GetFirstLine())) {
            frameType = f->m_type;
            frameId = f->m_id;
            return true;
        }
    return false;
}

int OffsetFrom(TCLine* origin, TCLine* line, int index)
{
    return origin ? origin->CountNodesTo(line, index) : -1;
}

} // namespace

// ---- recording ----

int TCUndoManager::RecordTyping(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count, int inputMode)
{
    TCPositionKey key;
    if (!m_recording || !doc || !frame || !line || count <= 0 || key.Set(doc, frame, line, index) == 0)
        return 0;
    const uint32_t action = inputMode == 5 ? undo::kTypingOverwrite : undo::kTyping;
    const TCCharNode* typed = line->GetCharNode(uint16_t(index));
    auto* top = m_undoTop ? dynamic_cast<TCUndoTypingRecord*>(m_undoTop->m_record.get()) : nullptr;
    const bool breakNode = typed && IsUndoParagraphBreak(typed) && (typed->flags == 1 || typed->flags == 2);
    if (top && m_undoTop->m_action == action && !m_coalescingBlocked && typed && !breakNode
        && !(typed->kind == 4 && (typed->flags & 0x01)) && !top->m_removed
        && key.CompareOffset(top->m_key, top->m_count) == 2) {
        top->m_count += count;
        return 1;
    }
    auto record = std::make_unique<TCUndoTypingRecord>();
    record->m_key = key;
    record->m_count = count;
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    return PushAction(action, pushed);
}

int TCUndoManager::RecordTextBlock(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, TCLineList* lines)
{
    if (!m_recording || !doc || !frame || !line || !lines)
        return 0;
    int sum = 0;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        sum += l->GetCharCount();
    TCPositionKey key;
    if (sum == 0 || key.Set(doc, frame, line, index) == 0)
        return 0;
    auto record = std::make_unique<TCUndoTypingRecord>();
    record->m_key = key;
    record->m_count = sum;
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    return PushAction(undo::kTextBlock, pushed);
}

int TCUndoManager::RecordDeleteChar(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count, int forward)
{
    m_lastBreakRecord = nullptr;
    TCPositionKey key;
    if (!m_recording || !doc || !frame || !line || count <= 0 || index < 0 || line->GetCharCount() < index
        || key.Set(doc, frame, line, index) == 0)
        return 0;
    auto* top = m_undoTop && m_undoTop->m_action == undo::kDeleteChar
                    ? dynamic_cast<TCUndoTypingRecord*>(m_undoTop->m_record.get())
                    : nullptr;
    if (top && top->m_removed && !m_busy) {
        const int where = key.CompareOffset(top->m_key, count);
        if (where == 1 && forward && top->m_forward) {
            std::vector<TCUndoTypingRecord::BreakEntry> breaks;
            CollectBreaks(line, index, count, uint32_t(top->m_removed->GetSize()), breaks);
            if (!CopyCharNodes(line, index, count, top->m_removed.get(), true))
                return 0;
            top->m_count += count;
            if (!breaks.empty()) {
                if (!top->m_breaks)
                    top->m_breaks = std::make_unique<std::vector<TCUndoTypingRecord::BreakEntry>>();
                top->m_breaks->insert(top->m_breaks->end(), breaks.begin(), breaks.end());
                m_lastBreakRecord = top;
            }
            return 1;
        }
        if (where == 4 && !forward && !top->m_forward) {
            std::vector<TCUndoTypingRecord::BreakEntry> breaks;
            CollectBreaks(line, index, count, 0, breaks);
            TCCharNodeArray taken;
            if (!CopyCharNodes(line, index, count, &taken, true))
                return 0;
            auto joined = std::make_unique<TCCharNodeArray>(10);
            joined->CopyRange(&taken, 0, taken.GetSize(), true);
            joined->CopyRange(top->m_removed.get(), 0, top->m_removed->GetSize(), true);
            top->m_removed = std::move(joined);
            top->m_key.charIndex -= count;
            top->m_count += count;
            if (top->m_breaks)
                for (auto& b : *top->m_breaks)
                    b.index += uint32_t(count);
            if (!breaks.empty()) {
                if (!top->m_breaks)
                    top->m_breaks = std::make_unique<std::vector<TCUndoTypingRecord::BreakEntry>>();
                top->m_breaks->insert(top->m_breaks->begin(), breaks.begin(), breaks.end());
                m_lastBreakRecord = top;
            }
            return 1;
        }
    }
    auto record = std::make_unique<TCUndoTypingRecord>();
    std::vector<TCUndoTypingRecord::BreakEntry> breaks;
    CollectBreaks(line, index, count, 0, breaks);
    auto removed = std::make_unique<TCCharNodeArray>(10);
    if (!CopyCharNodes(line, index, count, removed.get(), true))
        return 0;
    record->m_key = key;
    record->m_count = count;
    record->m_forward = forward ? 1 : 0;
    record->m_removed = std::move(removed);
    if (!breaks.empty())
        record->m_breaks = std::make_unique<std::vector<TCUndoTypingRecord::BreakEntry>>(std::move(breaks));
    TCUndoTypingRecord* kept = record.get();
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    if (!PushAction(undo::kDeleteChar, pushed)) {
        // The characters are gone either way; no stale entry may replay over the changed text.
        Clear();
        return 1;
    }
    if (kept->m_breaks)
        m_lastBreakRecord = kept;
    return 1;
}

void TCUndoManager::NoteJoinedBreak(bool spread, bool taken, int markAttr)
{
    TCUndoTypingRecord* r = std::exchange(m_lastBreakRecord, nullptr);
    if (!r || !m_undoTop || m_undoTop->m_record.get() != r || !r->m_breaks || r->m_breaks->empty())
        return;
    TCUndoTypingRecord::BreakEntry& e = r->m_forward ? r->m_breaks->back() : r->m_breaks->front();
    e.spread = spread;
    e.taken = taken;
    e.markAttr = markAttr;
}

// ---- typing replays ----

namespace {

// The first paragraph end after the line: the mark of the paragraph that follows it.
TCCharNode* NextParagraphMark(TCLine* line)
{
    for (TCLine* l = Next(line); l; l = Next(l))
        for (int i = 0; i < NodeCount(l); ++i)
            if (IsUndoParagraphBreak(l->GetCharNode(uint16_t(i))))
                return l->GetCharNode(uint16_t(i));
    return nullptr;
}

// What the caret did when a deletion took the break that ended the line: the following lines of
// the joined paragraph take the line's paragraph attribute, or the line takes theirs; the next
// paragraph's lone mark the deleted mark's attribute.
// `kept` is the line of the node before the deleted break (the caret's line then, where the
// paragraph that takes the next one's attribute ends): the replay lays nothing out between
// breaks, so after an earlier join in the run the break may sit on a line of its own.
void JoinParagraphs(TCLine* line, TCLine* kept, const TCUndoTypingRecord::BreakEntry& e, uint16_t deletedMarkAttr)
{
    // The lines from the kept one to the break's are one paragraph now (those between were
    // emptied by earlier joins of the run and go at the next layout).
    const auto between = [&](uint16_t attr) {
        for (TCLine* l = kept ? kept : line; l; l = Next(l)) {
            if (l->GetParaAttIndex() != attr) {
                l->SetParaAttIndex(attr);
                MarkLineRelayout(l);
            }
            if (l == line)
                break;
        }
    };
    if (e.taken)
        between(e.after);
    else if (e.spread)
        between(e.before);
    if (e.spread)
        for (TCLine* l = Next(line); l; l = Next(l)) {
            if (l->GetParaAttIndex() != e.before) {
                l->SetParaAttIndex(e.before);
                MarkLineRelayout(l);
            }
            if (l->IsParagraphLast() || IsUndoParagraphBreak(l->GetLastNode()))
                break;
        }
    if (e.markAttr >= 0)
        if (TCCharNode* mark = NextParagraphMark(line)) {
            mark->attr = deletedMarkAttr;
            MarkLineRelayout(Next(line));
        }
}

// Takes the record's run out of the text into `removed`, in the order the keys took it (Delete
// from the front, Backspace from the back), doing at each break what the caret did then.
bool RemoveRun(CZelDoc* doc, const TCUndoTypingRecord& r, TCCharNodeArray& removed)
{
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r.m_key, line, index))
        return false;
    const auto& breaks = r.m_breaks ? *r.m_breaks : std::vector<TCUndoTypingRecord::BreakEntry>();
    // The line holding the node `offset` nodes into the run.
    auto lineAt = [&](int offset) {
        TCLine* l = line;
        int i = index;
        if (!Advance(l, i, offset))
            return static_cast<TCLine*>(nullptr);
        while (l && i >= NodeCount(l)) {
            l = Next(l);
            i = 0;
        }
        return l;
    };
    // The line holding the node before (l, i), across empty lines; null at the text's start.
    auto lineBefore = [](TCLine* l, int i) {
        if (i > 0)
            return l;
        for (TCLine* p = Prev(l); p; p = Prev(p))
            if (NodeCount(p) > 0)
                return p;
        return static_cast<TCLine*>(nullptr);
    };
    if (r.m_forward) {
        int taken = 0;
        // Delete takes every node at the run's start: the node before the run stays before each break.
        TCLine* kept = lineBefore(line, index);
        for (const auto& e : breaks) {
            const int n = int(e.index) + 1 - taken;
            TCLine* held = n > 0 ? lineAt(n - 1) : nullptr;
            if (!held || !CopyCharNodes(line, index, n, &removed, true))
                return false;
            taken += n;
            JoinParagraphs(held, kept, e, removed[int(e.index)].attr);
        }
        return taken == r.m_count || CopyCharNodes(line, index, r.m_count - taken, &removed, true);
    }
    // Backspace took the run from its end: the part after each break went before the break did.
    std::vector<std::unique_ptr<TCCharNodeArray>> pieces;
    int end = r.m_count;
    for (auto e = breaks.rbegin(); e != breaks.rend(); ++e) {
        const int start = int(e->index);
        TCLine* held = start < end ? lineAt(start) : nullptr;
        TCLine* at = line;
        int i = index;
        if (!held || !Advance(at, i, start))
            return false;
        TCLine* kept = lineBefore(at, i);
        auto piece = std::make_unique<TCCharNodeArray>(10);
        if (!CopyCharNodes(at, i, end - start, piece.get(), true))
            return false;
        JoinParagraphs(held, kept, *e, (*piece)[0].attr);
        pieces.push_back(std::move(piece));
        end = start;
    }
    if (end > 0) {
        auto piece = std::make_unique<TCCharNodeArray>(10);
        if (!CopyCharNodes(line, index, end, piece.get(), true))
            return false;
        pieces.push_back(std::move(piece));
    }
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p)
        removed.CopyRange(p->get(), 0, (*p)->GetSize(), true);
    return true;
}

} // namespace

int TCUndoManager::UndoTyping(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTypingRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_key) || r->m_count <= 0 || r->m_removed)
        return 0;
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    WaitCursor wait;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_key, line, index))
        return 0;
    TCLine* check = line;
    int at = index;
    if (!Advance(check, at, r->m_count))
        return 0; // the text no longer holds the run
    auto removed = std::make_unique<TCCharNodeArray>(10);
    if (!RemoveRun(doc, *r, *removed))
        return 0;
    r->m_removed = std::move(removed);
    PlaceCaret(caret, line, index);
    // The joined paragraph runs to the first mark left after the run; its lines are laid out
    // together (the joins gave some of them another attribute).
    TCLine* last = line;
    if (r->m_breaks)
        while (Next(last) && !IsUndoParagraphBreak(last->GetLastNode()))
            last = Next(last);
    // Composing may take the line away (joined into the one before): whether it stood in a cell
    // is known before, and the joined text is found again by its key after.
    const bool inCell = line->GetFrame() && line->GetFrame()->m_type == TCFrame::kCellText;
    Compose(doc, line, last);
    if (UndoServices().joinCellPieces && inCell && Resolve(doc, r->m_key, line, index))
        UndoServices().joinCellPieces(doc, line);
    if (caret && Resolve(doc, r->m_key, line, index))
        PlaceCaret(caret, line, index);
    FinishCaret(op, caret);
    return 1;
}

int TCUndoManager::RedoTyping(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTypingRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_key) || !r->m_removed || r->m_count <= 0)
        return 0;
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    WaitCursor wait;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_key, line, index))
        return 0;
    if (InsertCharNodeArray(doc, line, index, r->m_removed.get()) < 0)
        return 0;
    MarkLineRelayout(line);
    doc->SetModifiedMark(true);
    r->m_removed.reset();
    Compose(doc, line, line);
    // The paragraphs a deleted break had ended and begun take their own attributes back, the
    // latest deletion first: an earlier break's values were read before the later joins.
    if (r->m_breaks) {
        bool changed = false;
        for (auto b = r->m_breaks->rbegin(); b != r->m_breaks->rend(); ++b) {
            TCLine* at = nullptr;
            int i = 0;
            if (!Resolve(doc, r->m_key, at, i) || !Advance(at, i, int(b->index) + 1))
                continue;
            TCLine* first = at->GetParagraphFirstLine();
            for (TCLine* l = first ? first : at; l; l = Next(l)) {
                if (l->GetParaAttIndex() != b->before) {
                    l->SetParaAttIndex(b->before);
                    MarkLineRelayout(l);
                    changed = true;
                }
                if (l == at || l->IsParagraphLast())
                    break;
            }
            for (TCLine* l = Next(at); l; l = Next(l)) {
                if (l->GetParaAttIndex() != b->after) {
                    l->SetParaAttIndex(b->after);
                    MarkLineRelayout(l);
                    changed = true;
                }
                if (l->IsParagraphLast())
                    break;
            }
            if (b->markAttr >= 0)
                if (TCCharNode* mark = NextParagraphMark(at); mark && mark->attr != uint16_t(b->markAttr)) {
                    mark->attr = uint16_t(b->markAttr);
                    changed = true;
                }
        }
        if (changed && Resolve(doc, r->m_key, line, index)) {
            TCLine* end = line;
            int e = index;
            Advance(end, e, r->m_count);
            Compose(doc, line, Next(end) ? Next(end) : end);
        }
    }
    if (Resolve(doc, r->m_key, line, index)) {
        Advance(line, index, r->m_count);
        PlaceCaret(caret, line, index);
    }
    FinishCaret(op, caret);
    return 1;
}

// ---- text ranges ----

int TCUndoManager::SaveTextRange(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex, int endIndex,
    TCUndoTextRangeRecord* record)
{
    if (!doc || !startLine || !endLine || !record)
        return 0;
    WaitCursor wait;
    TCPositionKey startKey, endKey;
    if (!SetKey(doc, startLine, startIndex, startKey) || !SetKey(doc, endLine, endIndex, endKey))
        return 0;
    // The cut joins the paragraph before it with the one after it when it holds a paragraph end;
    // the one after it starts where the cut ends (on the next line when the cut ends a line).
    const TCParagraphValues startValues = TCParagraphValues::Of(startLine);
    TCLine* following = endIndex < NodeCount(endLine) || !Next(endLine) ? endLine : Next(endLine);
    const TCParagraphValues endValues = TCParagraphValues::Of(following);
    const bool startParagraphGoes = startIndex == 0 && startLine->IsParagraphFirst();

    auto lines = std::make_unique<TCLineList>();
    if (!CopyLineRange(startLine, startIndex, endLine, endIndex, lines.get()))
        return 0;
    ForgetLines(doc, lines.get());
    bool joined = false;
    for (TCLine* l = lines->GetFirst(); l && !joined; l = lines->GetNext(l))
        for (int i = 0; i < NodeCount(l) && !joined; ++i)
            joined = IsUndoParagraphBreak(l->GetCharNode(uint16_t(i)));
    TCCharNodeArray bookmarks, notes, objects, fields;
    CollectReferenceNodes(doc, lines.get(), &bookmarks, &notes, &objects, &fields);

    // Frames anchored in the range leave with it, remembering their place in the list.
    std::unique_ptr<TCFrameList> frames;
    if (objects.GetSize() > 0) {
        frames = std::make_unique<TCFrameList>();
        if (DetachAnchoredFrames(doc, &objects, frames.get(), true)) {
            DetachFramesForRecord(frames.get());
            for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
                if (FlowServices().invalidateFrameArea)
                    FlowServices().invalidateFrameArea(doc, f);
                f->SetPage(nullptr, 5);
            }
        } else {
            frames.reset();
        }
    }

    // Bookmarks both of whose marks went leave the list (their place noted); the marks of the
    // others stay in the text at the start.
    std::unique_ptr<TCUndoBookmarkRecord> kept;
    int keptMarks = 0;
    if (bookmarks.GetSize() > 0 && doc->GetTypesetInfo()) {
        TCBkMkArray& array = doc->GetTypesetInfo()->GetBookmarks();
        std::vector<uint16_t> order;
        for (int i = 0; i < array.GetSize(); ++i)
            order.push_back(array.GetAt(i)->m_id);
        std::vector<std::unique_ptr<TCBookmark>> gone;
        UpdateBookmarksOfDeletedNodes(&array, bookmarks, &gone);
        if (!gone.empty()) {
            kept = std::make_unique<TCUndoBookmarkRecord>();
            for (auto& b : gone) {
                const int at = int(std::find(order.begin(), order.end(), b->m_id) - order.begin());
                kept->bookmarks.emplace_back(at, std::move(b));
            }
            std::sort(kept->bookmarks.begin(), kept->bookmarks.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        keptMarks = bookmarks.GetSize();
        if (keptMarks > 0 && InsertCharNodeArray(doc, startLine, startIndex, &bookmarks) < 0)
            keptMarks = 0;
        startKey.charIndex += keptMarks;
    }

    // Note texts go with their references when the notes can take them back.
    std::unique_ptr<TCLineList> footnotes, endnotes;
    int renumbering = 0;
    const TCUndoServices& svc = UndoServices();
    if (notes.GetSize() > 0 && svc.extractNoteTexts && svc.restoreNoteTexts) {
        footnotes = std::make_unique<TCLineList>();
        endnotes = std::make_unique<TCLineList>();
        // Framed references find their texts by number: those behind follow the texts down.
        ShiftFramedNoteRefsPastTaken(doc, notes);
        svc.extractNoteTexts(doc, notes, *footnotes, *endnotes, renumbering);
        if (!footnotes->GetFirst())
            footnotes.reset();
        else
            MarkLinesToNextFootnote(startLine);
        if (!endnotes->GetFirst())
            endnotes.reset();
    }

    // Bookmarks that cross-reference fields in the range point to go too.
    std::unique_ptr<std::vector<std::unique_ptr<TCUndoBookmarkRange>>> ranges;
    for (int i = 0; i < fields.GetSize() && doc->GetFieldArray(); ++i) {
        auto* ref = dynamic_cast<TCField_Ref*>(doc->GetFieldArray()->FindById(fields[i].value));
        if (!ref || ref->GetSource() != TCField_Ref::kSourceBookmark)
            continue;
        const auto target = uint16_t(ref->GetTargetId());
        bool held = false;
        if (kept)
            for (const auto& b : kept->bookmarks)
                held = held || b.second->m_id == target;
        if (held)
            continue;
        auto entry = std::make_unique<TCUndoBookmarkRange>();
        if (!SaveBookmarkRange(doc, target, *entry))
            continue;
        if (!ranges)
            ranges = std::make_unique<std::vector<std::unique_ptr<TCUndoBookmarkRange>>>();
        ranges->push_back(std::move(entry));
    }

    // Lines the cut emptied leave the text (the composer cannot start past an empty line).
    const bool startGoes = NodeCount(startLine) == 0 && (Prev(startLine) || Next(startLine));
    const bool endGoes = startLine != endLine && NodeCount(endLine) == 0 && (Prev(endLine) || Next(endLine));
    TCLine* tail = startLine != endLine && !endGoes ? endLine : Next(endLine);
    if (tail == startLine)
        tail = nullptr;
    // A joined paragraph takes the values of its first part (of the part after the cut when
    // nothing of the first is left), and its lines say so before the composer runs, so that
    // positions counted by paragraphs find their place until the next layout.
    if (joined) {
        const TCParagraphValues& merged = startParagraphGoes ? endValues : startValues;
        if (!startGoes)
            merged.ApplyTo(startLine);
        if (tail)
            ApplyToParagraphFrom(tail, merged);
        if (!startGoes && tail) {
            startLine->SetFlagByte(0, uint8_t(startLine->GetFlagByte(0) & ~kLineParaLast));
            tail->SetFlagByte(0, uint8_t(tail->GetFlagByte(0) & ~kLineParaFirst));
        } else if (startGoes && tail) {
            // The tail takes the start line's place: it opens a paragraph exactly when that did
            // (else the paragraph it joins runs on from the lines before, which are laid out
            // again with it).
            if (startLine->IsParagraphFirst())
                tail->SetFlagByte(0, uint8_t(tail->GetFlagByte(0) | kLineParaFirst));
            else
                tail->SetFlagByte(0, uint8_t(tail->GetFlagByte(0) & ~kLineParaFirst));
        }
    }
    // The line after one that leaves was placed below it: it must be placed again, or the
    // composer, finding the lines before unchanged, stops and leaves a gap.
    if (endGoes)
        MarkLineRelayout(Next(endLine));
    if (startGoes)
        MarkLineRelayout(Next(startLine));
    if (endGoes) {
        ForgetLine(doc, endLine);
        endLine->DeleteThroughOwner();
    }
    if (startGoes) {
        ForgetLine(doc, startLine);
        startLine->DeleteThroughOwner();
    }

    record->m_startKey = startKey;
    record->m_endKey = endKey;
    record->m_noteRenumbering = renumbering;
    record->m_lines = std::move(lines);
    record->m_footnoteLines = std::move(footnotes);
    record->m_endnoteLines = std::move(endnotes);
    record->m_bookmarks = std::move(kept);
    record->m_frames = std::move(frames);
    record->m_bookmarkRanges = std::move(ranges);
    record->m_keptMarks = keptMarks;
    record->m_joined = joined;
    record->m_startValues = startValues;
    record->m_endValues = endValues;
    doc->SetModifiedMark(true);
    return 1;
}

int TCUndoManager::SaveBookmarkRange(CZelDoc* doc, uint16_t bookmarkId, TCUndoBookmarkRange& entry)
{
    TCTypesetInfo* typeset = doc ? doc->GetTypesetInfo() : nullptr;
    TCLine *startLine = nullptr, *endLine = nullptr;
    int start = 0, end = 0;
    if (!typeset || !FindBookmarkMarks(doc, bookmarkId, startLine, start, endLine, end, entry.frameType, entry.frameId))
        return 0;
    TCLine* origin = OffsetOrigin(doc, entry.frameType, entry.frameId);
    entry.startOffset = OffsetFrom(origin, startLine, start);
    entry.endOffset = OffsetFrom(origin, endLine, end);
    if (entry.startOffset < 0 || entry.endOffset < 0)
        return 0;
    entry.startMark = *startLine->GetCharNode(uint16_t(start));
    entry.endMark = *endLine->GetCharNode(uint16_t(end));
    startLine->GetNodes()->RemoveAt(start);
    MarkLineRelayout(startLine);
    if (endLine == startLine)
        --end;
    endLine->GetNodes()->RemoveAt(end);
    MarkLineRelayout(endLine);
    TCBkMkArray& array = typeset->GetBookmarks();
    array.FindById(bookmarkId, &entry.bookmarkIndex);
    entry.bookmark = array.RemoveById(bookmarkId);
    return 1;
}

int TCUndoManager::RestoreBookmarkRange(CZelDoc* doc, TCUndoBookmarkRange& entry)
{
    TCLine* origin = OffsetOrigin(doc, entry.frameType, entry.frameId);
    if (!origin)
        return 0;
    // A place just after a paragraph end is the start of the next paragraph: a mark that stood at
    // a line's start goes back there, not behind the end of the paragraph before.
    const auto place = [&](TCLine*& line, int& index, int offset) {
        line = origin;
        index = 0;
        if (!Advance(line, index, offset))
            return false;
        if (index == NodeCount(line) && index > 0 && IsUndoParagraphBreak(line->GetCharNode(uint16_t(index - 1))) &&
            Next(line)) {
            line = Next(line);
            index = 0;
        }
        return true;
    };
    TCLine* line = nullptr;
    int index = 0;
    if (!place(line, index, entry.startOffset))
        return 0;
    InsertCharNode(doc, line, index, entry.startMark, 2);
    if (!place(line, index, entry.endOffset))
        return 0;
    InsertCharNode(doc, line, index, entry.endMark, 2);
    Compose(doc, origin, line);
    if (entry.bookmark && doc->GetTypesetInfo())
        doc->GetTypesetInfo()->GetBookmarks().InsertAt(entry.bookmarkIndex, std::move(entry.bookmark));
    return 1;
}

// Puts a cut range back: the replay of an 8225 undo and of an 8229 redo.
int TCUndoManager::UndoClearMarkText(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTextRangeRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_startKey) || !KeySet(r->m_endKey) || !r->m_lines || !r->m_lines->GetFirst())
        return 0;
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    WaitCursor wait;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_startKey, line, index, r->m_resolveMode != 0))
        return 0;
    // The marks that stayed at the start go back with the text, to where they were.
    if (r->m_keptMarks > 0) {
        if (!Retreat(line, index, r->m_keptMarks) || !AreBookmarkMarks(line, index, r->m_keptMarks))
            return 0;
        TCCharNodeArray scratch;
        if (!CopyCharNodes(line, index, r->m_keptMarks, &scratch, true))
            return 0;
        // A mark taken from the end of a line leaves the place at that line's end.
        if (index > NodeCount(line) && Next(line)) {
            line = Next(line);
            index = 0;
        }
    }
    if (NodeCount(line) < index)
        return 0;
    TCFrame* startFrame = line->GetFrame();

    const bool notesCame = r->m_footnoteLines || r->m_endnoteLines;
    const bool endnotesCame = r->m_endnoteLines != nullptr;
    int endnoteStart = 0;
    if (endnotesCame && r->m_endnoteLines->GetFirst())
        endnoteStart = r->m_endnoteLines->GetFirst()->GetNoteNumber();
    if (UndoServices().restoreNoteTexts && notesCame) {
        // The references of the range and of its frames are not back yet; the document's
        // framed references behind the returning texts move up with those texts.
        ShiftFramedNoteRefsPastReturning(doc, kNoteKindFootnote, r->m_footnoteLines.get());
        ShiftFramedNoteRefsPastReturning(doc, kNoteKindEndnote, r->m_endnoteLines.get());
        UndoServices().restoreNoteTexts(doc, line, r->m_footnoteLines.get(), r->m_endnoteLines.get());
    }
    r->m_footnoteLines.reset();
    r->m_endnoteLines.reset();

    if (r->m_bookmarks && doc->GetTypesetInfo())
        for (auto& [at, bookmark] : r->m_bookmarks->bookmarks)
            doc->GetTypesetInfo()->GetBookmarks().InsertAt(at, std::move(bookmark));
    r->m_bookmarks.reset();

    TCFrame* firstFrame = nullptr;
    if (r->m_frames && doc->GetAnchoredFrameList()) {
        TCPage* page = line->GetPage() ? line->GetPage() : (startFrame ? startFrame->GetPage() : nullptr);
        for (TCFrame* f = r->m_frames->GetFirst(); f; f = r->m_frames->GetNext(f))
            f->SetPage(page, 7);
        ReattachFramesFromRecord(r->m_frames.get());
        firstFrame = r->m_frames->GetFirst();
        doc->GetAnchoredFrameList()->ReinsertFrames(doc, *r->m_frames);
    }
    r->m_frames.reset();

    if (r->m_bookmarkRanges)
        for (auto it = r->m_bookmarkRanges->rbegin(); it != r->m_bookmarkRanges->rend(); ++it)
            RestoreBookmarkRange(doc, **it);
    r->m_bookmarkRanges.reset();

    TCLine* endLine = nullptr;
    int endIndex = 0;
    TCLine* firstNew = r->m_lines->GetFirst();
    if (!SpliceLines(doc, line, index, r->m_lines.get(), true, endLine, endIndex))
        return 0;
    r->m_lines.reset();
    if (notesCame && UndoServices().renumberNoteRefs)
        UndoServices().renumberNoteRefs(doc);
    // The text came back in front of the line (at its start) or into it.
    TCLine* from = endLine != line && index == 0 ? firstNew : line;
    // The two paragraphs the cut had joined get their own values back: the first up to the first
    // paragraph end that came back, the one after the last paragraph end from there on.
    if (r->m_joined) {
        TCLine* first = from->GetParagraphFirstLine() ? from->GetParagraphFirstLine() : from;
        TCLine* afterBreak = nullptr;
        bool firstDone = false;
        for (TCLine* l = first; l; l = Next(l)) {
            const bool ends = IsUndoParagraphBreak(l->GetLastNode());
            if (!firstDone)
                r->m_startValues.ApplyTo(l);
            firstDone = firstDone || ends;
            if (ends)
                afterBreak = Next(l);
            if (l == endLine)
                break;
        }
        if (afterBreak)
            ApplyToParagraphFrom(afterBreak, r->m_endValues);
    }
    doc->SetModifiedMark(true);
    Compose(doc, from, Next(endLine) ? Next(endLine) : endLine);

    if (caret) {
        if (r->m_noteRenumbering && startFrame && startFrame->m_type != TCFrame::kBodyText)
            caret->m_pendingNote = int16_t(r->m_noteRenumbering);
        if (endnotesCame)
            caret->m_pendingEndnote = uint16_t(endnoteStart);
        if (caret->m_pendingNote || caret->m_pendingEndnote)
            caret->FlushPendingLayout();
    }
    r->m_noteRenumbering = 0;

    // The paragraph attribute exchanged with the start paragraph's (paste and its undo).
    if (r->m_paraAttr != -1 && Resolve(doc, r->m_startKey, line, index, true)) {
        TCLine* first = line->GetParagraphFirstLine();
        if (first && first->GetParaAttIndex() != uint16_t(r->m_paraAttr)) {
            const uint16_t old = first->GetParaAttIndex();
            for (TCLine* l = first; l; l = Next(l)) {
                l->SetParaAttIndex(uint16_t(r->m_paraAttr));
                MarkLineRelayout(l);
                if (l->IsParagraphLast())
                    break;
            }
            Compose(doc, first, first);
            r->m_paraAttr = int16_t(old);
        }
    }

    TCLine *startLine = nullptr, *end = nullptr;
    int startIndex = 0, endAt = 0;
    const bool haveStart = Resolve(doc, r->m_startKey, startLine, startIndex, r->m_resolveMode != 0);
    if (haveStart && r->m_keptMarks > 0)
        Retreat(startLine, startIndex, r->m_keptMarks);
    if (Resolve(doc, r->m_endKey, end, endAt, true) && caret) {
        if (r->m_selectFrames && firstFrame && op && op->GetSelection()) {
            caret->ClearMode();
            op->GetSelection()->AddTail(firstFrame);
            caret->SetPosition(end, endAt, TCCaret::kObjects, false, false);
        } else if (r->m_caretOnly || r->m_resolveMode || !haveStart) {
            PlaceCaret(caret, end, endAt);
        } else {
            SelectRange(caret, startLine, startIndex, end, endAt);
        }
    }
    FinishCaret(op, caret);
    return 1;
}

// Cuts a range out again: the redo of 8225.
int TCUndoManager::RedoClearMarkText(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTextRangeRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_startKey) || !KeySet(r->m_endKey) || r->m_lines)
        return 0;
    TCLine *start = nullptr, *end = nullptr;
    int startIndex = 0, endIndex = 0;
    if (!Resolve(doc, r->m_startKey, start, startIndex) || !Resolve(doc, r->m_endKey, end, endIndex))
        return 0;
    if (r->m_keptMarks > 0 && !Retreat(start, startIndex, r->m_keptMarks))
        return 0;
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    WaitCursor wait;
    if (FlowServices().invalidateLineSpan)
        FlowServices().invalidateLineSpan(doc, start, end, 0, nullptr);
    const bool numbering = RangeHasNumberingText(start, end, startIndex, endIndex);
    TCLine* before = Prev(start);
    if (!SaveTextRange(doc, start, end, startIndex, endIndex, r))
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_startKey, line, index, true))
        line = before ? before : GetDocumentFirstLine(doc);
    if (numbering && UndoServices().renumberBullets && op && line)
        UndoServices().renumberBullets(*op, line);
    RelayoutTableLineAfterCut(doc, line);
    Compose(doc, line, line);
    if (caret) {
        if (Resolve(doc, r->m_startKey, line, index, true))
            PlaceCaret(caret, line, index);
        caret->FlushPendingLayout();
    }
    FinishCaret(op, caret);
    return 1;
}

// Cuts an inserted range out: the undo of 8229.
int TCUndoManager::UndoInsertTextRange(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTextRangeRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_startKey) || !KeySet(r->m_endKey) || r->m_lines)
        return 0;
    TCLine *start = nullptr, *end = nullptr;
    int startIndex = 0, endIndex = 0;
    if (!Resolve(doc, r->m_caretKey ? *r->m_caretKey : r->m_startKey, start, startIndex)
        || !Resolve(doc, r->m_endKey, end, endIndex))
        return 0;
    EnterTextMode(*op);
    TCCaret* caret = CaretOf(op);

    if (r->m_paraAttr != -1 && start->GetParaAttIndex() != uint16_t(r->m_paraAttr)) {
        const uint16_t old = start->GetParaAttIndex();
        for (TCLine* l = start; l; l = Prev(l)) {
            l->SetParaAttIndex(uint16_t(r->m_paraAttr));
            MarkLineRelayout(l);
            if (l->IsParagraphFirst())
                break;
        }
        r->m_paraAttr = int16_t(old);
    }
    if (FlowServices().invalidateLineSpan)
        FlowServices().invalidateLineSpan(doc, start, end, 0, nullptr);
    std::unique_ptr<TCPositionKey> caretStart;
    if (r->m_caretKey)
        caretStart = std::make_unique<TCPositionKey>(r->m_startKey);
    TCLine* before = Prev(start);
    if (!SaveTextRange(doc, start, end, startIndex, endIndex, r))
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_startKey, line, index, true))
        line = before ? before : GetDocumentFirstLine(doc);
    if (r->m_secondValue != -1 && line && NodeCount(line) == 1 && IsUndoParagraphBreak(line->GetCharNode(0)))
        line->SetParaAttIndex(uint16_t(r->m_secondValue));
    if (caretStart)
        r->m_startKey = *caretStart;
    RelayoutTableLineAfterCut(doc, line);
    Compose(doc, line, line);
    if (caret) {
        if (Resolve(doc, r->m_startKey, line, index, true))
            PlaceCaret(caret, line, index);
        if (r->m_noteRenumbering && caret->m_frame && caret->m_frame->m_type != TCFrame::kBodyText)
            caret->m_pendingNote = int16_t(r->m_noteRenumbering);
        if (r->m_endnoteLines && r->m_endnoteLines->GetFirst())
            caret->m_pendingEndnote = r->m_endnoteLines->GetFirst()->GetNoteNumber();
        if (caret->m_pendingNote || caret->m_pendingEndnote)
            caret->FlushPendingLayout();
        caret->m_pendingNote = 0;
        caret->m_pendingEndnote = 0;
    }
    FinishCaret(op, caret);
    // The text is out, also when no line with text is left for the caret: the entry moves on.
    return 1;
}
