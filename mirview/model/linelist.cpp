/*
 * Keeps the lines in a ring where a single step, Link, does the work of the add and insert calls
 * and RemoveLine undoes it. The sentinel member closes the ring, so changes at either end need no
 * special case, and the getters turn it into null for callers. Lines move between lists by being
 * unlinked from one and linked into the other; a line is copied only when InsertLinesAt splits it.
 * GetNextLine and GetPrevLine step out of the ring through the owner frame. Serialize writes the
 * count ahead of the lines and depends on it when reading back.
 */
#include "model/linelist.h"

#include <memory>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/modelhooks.h"
#include "outside/docstore/docstore.h"

namespace {

// Shown when the count element cannot be used; a line that fails to load is left to its own
// reading code.
constexpr int kMsgLineListUnreadable = 9625;

// Frame types whose text runs on into the next frame of their chain.
bool ChainsText(const TCFrame* frame)
{
    // A null frame gives false, so a list without an owner frame ends at its own lines.
    return frame
        && (frame->m_type == TCFrame::kBodyText || frame->m_type == TCFrame::kCellText
            || frame->m_type == TCFrame::kFootnoteArea);
}

} // namespace

TCLineList::TCLineList() { m_sentinel.SetOwner(this); }

// In a destructor the virtual call runs this class's DeleteAll, even if a derived class overrides
// it.
TCLineList::~TCLineList() { DeleteAll(); }

// Puts line directly behind after, which may be the sentinel; line then becomes the head. Links
// are read afresh at every step because in an empty ring after and before are both the sentinel:
// the second SetLinks on it must keep the next link that the first one stored. The line must not
// be linked elsewhere, since its old neighbours are not updated.
void TCLineList::Link(TCLine* line, TCLine* after)
{
    TCLine* before = after->GetNextRaw();
    line->SetLinks(before, after);
    after->SetLinks(line, after->GetPrevRaw());
    before->SetLinks(before->GetNextRaw(), line);
    line->SetOwner(this);
}

// Works from the line's own neighbours and does not check that they belong to this list.
void TCLineList::RemoveLine(TCLine* line)
{
    if (!line || line == &m_sentinel)
        return;
    TCLine* next = line->GetNextRaw();
    TCLine* prev = line->GetPrevRaw();
    prev->SetLinks(next, prev->GetPrevRaw());
    next->SetLinks(next->GetNextRaw(), prev);
    // A line linked to itself counts as unlinked: GetNext and GetPrev return null for it, and
    // removing it again changes nothing.
    line->SetLinks(line, line);
}

void TCLineList::DeleteAll()
{
    TCLine* line = m_sentinel.GetNextRaw();
    while (line != &m_sentinel) {
        // The next link has to be read while the line still exists.
        TCLine* next = line->GetNextRaw();
        delete line;
        line = next;
    }
    // Until this reset the sentinel still points at deleted lines.
    m_sentinel.SetLinks(&m_sentinel, &m_sentinel);
}

void TCLineList::RemoveAndDelete(TCLine* line)
{
    if (!line || line == &m_sentinel)
        return;
    RemoveLine(line);
    delete line;
}

int TCLineList::IsValid() const
{
    for (TCLine* line = GetFirst(); line; line = GetNext(line))
        if (!line->IsValid())
            return 0;
    return 1;
}

TCLine* TCLineList::GetFirst() const
{
    TCLine* head = m_sentinel.GetNextRaw();
    return head == &m_sentinel ? nullptr : head;
}

TCLine* TCLineList::GetLast() const
{
    TCLine* tail = m_sentinel.GetPrevRaw();
    return tail == &m_sentinel ? nullptr : tail;
}

TCLine* TCLineList::GetNext(const TCLine* line) const
{
    if (!line)
        return nullptr;
    TCLine* next = line->GetNextRaw();
    // The second test catches an unlinked line, which points to itself; without it a walk from
    // such a line would not end.
    return next == &m_sentinel || next == line ? nullptr : next;
}

TCLine* TCLineList::GetPrev(const TCLine* line) const
{
    if (!line)
        return nullptr;
    TCLine* prev = line->GetPrevRaw();
    return prev == &m_sentinel || prev == line ? nullptr : prev;
}

TCLine* TCLineList::GetNextLine(const TCLine* line, int) const
{
    if (!line)
        return nullptr;
    if (TCLine* next = GetNext(line))
        return next;
    if (!ChainsText(m_ownerFrame))
        return nullptr;
    for (TCFrame* frame = GetNextLinkedFrame(m_ownerFrame); frame; frame = GetNextLinkedFrame(frame))
        if (TCLine* first = frame->GetFirstLine())
            return first;
    return nullptr;
}

TCLine* TCLineList::GetPrevLine(const TCLine* line, int) const
{
    if (!line)
        return nullptr;
    if (TCLine* prev = GetPrev(line))
        return prev;
    if (!ChainsText(m_ownerFrame))
        return nullptr;
    // Mirrors GetNextLine by taking the last line of the nearest earlier frame that has lines.
    for (TCFrame* frame = GetPrevLinkedFrame(m_ownerFrame); frame; frame = GetPrevLinkedFrame(frame))
        if (TCLine* last = frame->GetLastLine())
            return last;
    return nullptr;
}

int TCLineList::GetCount() const
{
    int n = 0;
    for (TCLine* line = GetFirst(); line; line = GetNext(line))
        ++n;
    return n;
}

TCLine* TCLineList::AddHead(TCLine* line)
{
    if (!line)
        return nullptr;
    Link(line, &m_sentinel);
    return line;
}

TCLine* TCLineList::AddTail(TCLine* line)
{
    if (!line)
        return nullptr;
    // The sentinel's previous link is the tail, or the sentinel itself in an empty list, so both
    // cases link correctly.
    Link(line, m_sentinel.GetPrevRaw());
    return line;
}

TCLine* TCLineList::InsertBefore(TCLine* position, TCLine* line)
{
    if (!line)
        return nullptr;
    if (!position)
        return GetFirst() ? AddHead(line) : AddTail(line);
    // In front of the head stands the sentinel, so inserting before the head makes line the new
    // head.
    Link(line, position->GetPrevRaw());
    return line;
}

TCLine* TCLineList::InsertAfter(TCLine* position, TCLine* line)
{
    if (!line)
        return nullptr;
    if (!position)
        return AddTail(line);
    Link(line, position);
    return line;
}

void TCLineList::InsertListBefore(TCLine* position, TCLineList* other)
{
    if (!other || other == this)
        return;
    // Each line goes after the one moved before it, so the order holds even when there is no
    // position to insert before (an empty list, where every line would otherwise become the head).
    TCLine* previous = nullptr;
    while (TCLine* line = other->GetFirst()) {
        // Unlinking comes first, because Link would leave the ring of other pointing at a line
        // that now belongs here.
        other->RemoveLine(line);
        if (previous)
            InsertAfter(previous, line);
        else
            InsertBefore(position, line);
        previous = line;
    }
}

void TCLineList::InsertListAfter(TCLine* position, TCLineList* other)
{
    if (!other || other == this)
        return;
    // With a null position the first line goes to the tail and the rest follow it, which is how
    // AppendList fills an empty list.
    TCLine* after = position;
    while (TCLine* line = other->GetFirst()) {
        other->RemoveLine(line);
        InsertAfter(after, line);
        after = line;
    }
}

void TCLineList::AppendList(TCLineList* other) { InsertListAfter(GetLast(), other); }

void TCLineList::PrependList(TCLineList* other) { InsertListBefore(GetFirst(), other); }

void TCLineList::InsertLinesAt(TCLine* line, int index, TCLineList* other)
{
    if (!line || !other || other == this || !other->GetFirst())
        return;
    int count = line->GetCharCount();
    // An index past the end means behind the last node: 9 on a line of four nodes becomes 4. An
    // empty line always gives 0, so the lines go in front of it.
    index = std::clamp(index, 0, count);

    // The lines around both seams lose their checked state. This must happen before the move:
    // afterwards other is empty and its GetFirst returns null, and the line following this one
    // would be an inserted one.
    line->SetSpellChecked(false);
    if (TCLine* after = GetNextLine(line))
        after->SetSpellChecked(false);
    other->GetFirst()->SetSpellChecked(false);
    other->GetLast()->SetSpellChecked(false);

    if (index == 0) {
        InsertListBefore(line, other);
        return;
    }
    if (index < count) {
        // For "abcd" at index 2 the copy receives nodes 2 and 3 before SetSize cuts the original
        // to "ab". The copy is linked directly behind line, and the inserted lines then go between
        // the two, giving ab, x, y, cd.
        auto second = std::make_unique<TCLine>(*line);
        auto nodes = std::make_unique<TCCharNodeArray>(10);
        nodes->CopyRange(line->GetNodes(), index, count, false);
        second->SetNodes(std::move(nodes));
        line->GetNodes()->SetSize(index);
        InsertAfter(line, second.release());
        // Only bit 0 stays on the first half, so 3 becomes 1: the paragraph's end has moved to the
        // second half.
        line->SetLineFlag(6, line->GetLineFlag(6) & 0x1);
    }
    InsertListAfter(line, other);
}

TCLine* TCLineList::GetLineAt(int n, int* walked) const
{
    int i = 1;
    TCLine* line = GetFirst();
    while (line && i < n) {
        line = GetNext(line);
        ++i;
    }
    // When the walk runs off the end, i is one too high: asking three lines for the 4th leaves i
    // at 4 and reports 3. An empty list reports 0.
    if (walked)
        *walked = line ? i : i - 1;
    return line;
}

bool TCLineList::FindLineIndex(const TCLine* target, int* position) const
{
    int i = 0;
    for (TCLine* line = GetFirst(); line; line = GetNext(line)) {
        ++i;
        if (line == target) {
            if (position)
                *position = i;
            return true;
        }
    }
    if (position)
        *position = i;
    return false;
}

int TCLineList::GetStoredSize() const
{
    // The 28 is counted once for the list itself, so an empty list has this size too.
    int size = 28;
    for (TCLine* line = GetFirst(); line; line = GetNext(line))
        size += line->GetStoredSize();
    return size;
}

void TCLineList::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        ElementPtr e = NewElement(kLineListTag, kLineListRecordSize);
        AllocElementParts(e.get());
        fw::PutU32(e->fixed, uint32_t(GetCount()));
        TWriteElement(ar, e.get());
        for (TCLine* line = GetFirst(); line; line = GetNext(line))
            line->Serialize(ar);
        return;
    }

    ElementPtr e = NewElement(kLineListTag, kLineListRecordSize);
    // The size is checked before the count is read from the record; a missing or short record ends
    // in the message and the exception below.
    bool ok = TReadElement(ar, e.get()) && e->fixedSize == kLineListRecordSize && e->fixed;
    int32_t count = ok ? fw::RecordView(e->fixed, e->fixedSize).I32(0) : 0;
    if (!ok || count < 0) {
        ModelShowMessage(kMsgLineListUnreadable);
        throw fw::UserException();
    }
    e.reset();
    // Lines are read one element at a time, so a count larger than the stream holds ends in the
    // line's own read failure rather than in a large allocation.
    for (int32_t i = 0; i < count; ++i) {
        // The pointer owns the line until it is completely read, so a throw frees that line while
        // the earlier ones stay in the list. The list is not cleared first: loaded lines go behind
        // those it already holds.
        auto line = std::make_unique<TCLine>(this);
        line->Serialize(ar);
        AddTail(line.release());
    }
}
