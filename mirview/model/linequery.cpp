// Line content queries: text of a line or paragraph, the frames anchored in a line, heights with
// those frames, and where an anchored frame lies on its page. They change the line only where
// named: table searches drop dangling anchors, and the move-to-front operations reorder nodes
// (keeping every moved frame's anchor index right).
#include "model/linequery.h"

#include <algorithm>
#include <climits>

#include "docfile/zeldoc.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/framecontent.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/textatt.h"

// One shared object, created on the first call and returned by reference, so a service set through
// it is seen by the queries below. A service may be unset: GetHeightWithObjects tests
// measureMarkRun before calling it.
TCLineQueryServices& LineQueryServices()
{
    static TCLineQueryServices services;
    return services;
}

namespace {

// Steps through the owner list, so the walk crosses into linked frames; a line without an owner
// has no neighbours.
TCLine* NextAlong(const TCLine* l) { return l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevAlong(const TCLine* l) { return l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// Keeps the low 16 bits, which is meant for text nodes; in an object node the value is a frame id
// and must be read in full.
uint16_t Code(const TCCharNode& n) { return uint16_t(n.value); }

bool CharacterLike(const TCCharNode& n)
{
    return n.kind == 0 || n.kind == 7 || (n.kind == 4 && (n.flags & 0x04) && !(n.flags & 0x20));
}

// Null when there is no document or attribute array; callers then treat the node as carrying no
// marks. The pointer refers to an entry of the document's array.
const TCTextAtt* AttOf(CZelDoc* doc, const TCCharNode& n)
{
    TCTextAttArray* atts = doc ? doc->GetTextAttArray() : nullptr;
    return atts ? &atts->GetAtOrDefault(n.attr) : nullptr;
}

// Position mode 0x00 or 0x10: the two placements that sit on the line.
bool OnLinePosition(const TCTextAtt& a) { return a.GetMarkPlacement() <= 1; }

// The unit for text offsets in this code: CountCharsTo, CopyParagraphText, TextOffsetToPosition
// and FindInParagraph must agree on it, or an offset from one would point elsewhere in another.
bool Counted(CZelDoc* doc, const TCCharNode& n) { return n.IsText() && !IsExcludedTextNode(n) && !IsHiddenNode(doc, n); }

bool IsVertical(const TCFrame* f) { return f && f->m_textDirection != 0; }

bool IsTableFrame(const TCFrame* f) { return f && f->m_type == TCFrame::kTable; }

// Re-records the anchor index of the frames named by the object nodes in [from, to].
void RecordAnchors(TCLine* line, int from, int to)
{
    CZelDoc* doc = line->GetDocument();
    TCCharNodeArray* nodes = line->GetNodes();
    // A frame anchored in a different line is left alone, even if a node here names it. The index
    // is stored in 16 bits.
    for (int i = from; doc && nodes && i <= to && i < nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, line, (*nodes)[i]); f && f->m_anchorLine == line)
            f->m_anchorIndex = uint16_t(i);
}

void RemoveNodeAt(TCLine* line, int i)
{
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->RemoveAt(i);
    // The x positions run parallel to the nodes but may be fewer, so an entry is erased only if it
    // exists.
    std::vector<int32_t>& xs = line->XPositions();
    if (size_t(i) < xs.size())
        xs.erase(xs.begin() + i);
    // Nodes behind the removed one moved down by one, so their frames need new indexes; those in
    // front keep theirs.
    RecordAnchors(line, i, nodes->GetSize() - 1);
}

// Moves node i to index 0 and shifts the nodes before it up by one: with i = 2, a b c d becomes c
// a b d. An index of 0 or outside the array changes nothing.
void MoveNodeToFront(TCLine* line, int i)
{
    TCCharNodeArray* nodes = line->GetNodes();
    if (i <= 0 || i >= nodes->GetSize())
        return;
    TCCharNode n = (*nodes)[i];
    nodes->RemoveAt(i);
    nodes->InsertAt(0, n);
    std::vector<int32_t>& xs = line->XPositions();
    // The same shift for the x positions: entry i goes to the front and entries 0 to i-1 follow in
    // their old order.
    if (size_t(i) < xs.size())
        std::rotate(xs.begin(), xs.begin() + i, xs.begin() + i + 1);
    // Nodes behind i did not move, so recording stops there.
    RecordAnchors(line, 0, i);
}

// Visits the counted text nodes of the paragraph from line on; fn returns false to stop.
// Returns the last line and index of the paragraph.
template <typename Fn>
TCLine* WalkParagraph(TCLine* start, CZelDoc* doc, bool includeExcluded, Fn fn, int& lastIndex)
{
    TCLine* last = start;
    lastIndex = 0;
    for (TCLine* l = start; l; l = NextAlong(l)) {
        last = l;
        TCCharNodeArray* nodes = l->GetNodes();
        int count = nodes ? nodes->GetSize() : 0;
        // An empty line reports index 0, so the result is not an index of an existing node in that
        // case.
        lastIndex = count > 0 ? count - 1 : 0;
        for (int i = 0; i < count; ++i) {
            const TCCharNode& n = (*nodes)[i];
            bool counted = Counted(doc, n);
            // Excluded nodes are visited only on request and then arrive with counted false;
            // hidden nodes are skipped either way.
            if (!counted && !(includeExcluded && n.IsText() && !IsHiddenNode(doc, n)))
                continue;
            // Null tells the caller that fn stopped the walk; callers then use the position that
            // fn noted.
            if (!fn(l, i, n, counted))
                return nullptr;
        }
        if (l->IsParagraphLast())
            break;
    }
    return last;
}

} // namespace

// Covers kind 0 with either bit of 0x18 set, and kind 8. Such nodes can be copied on request but
// take up no text offset.
bool IsExcludedTextNode(const TCCharNode& n)
{
    return n.IsText() && ((n.kind == 0 && (n.flags & 0x18)) || n.kind == 8);
}

bool IsBreakCharNode(const TCCharNode& n) { return CharacterLike(n) && (Code(n) == 10 || Code(n) == 11); }

// Without a document no attribute can be looked up, and the node counts as visible.
bool IsHiddenNode(CZelDoc* doc, const TCCharNode& n)
{
    const TCTextAtt* a = AttOf(doc, n);
    return a && (a->GetMarkFlags() & 0x02);
}

// Null has three causes: no document, a node that is not an object, or an id with no frame behind
// it. Code that must tell a dangling anchor from plain text has to test IsObject as well.
TCFrame* GetObjectNodeFrame(CZelDoc* doc, const TCLine* line, const TCCharNode& n)
{
    return doc && n.IsObject() ? doc->FindFrameById(int32_t(n.value), line) : nullptr;
}

// ---- text -------------------------------------------------------------------------------------

bool TCLine::MayHoldObjects() const
{
    // Flag 1 alone does not rule objects out: a line at y -1 or waiting for layout is searched
    // too. The count test matters as well, because GetFirstObjectNode and GetLastObjectNode use
    // m_nodes right after this without a null check.
    return GetCharCount() > 0 && (m_y == -1 || IsRelayoutPending() || GetLineFlag(1));
}

// Counts from the start of this line, not from the head of the paragraph. An index beyond the
// nodes of line gives the count up to its end, and a line not met before the paragraph ends gives
// the count of everything walked.
int TCLine::CountCharsTo(const TCLine* line, int index)
{
    CZelDoc* doc = GetDocument();
    int count = 0;
    for (TCLine* l = this; l; l = NextAlong(l)) {
        TCCharNodeArray* nodes = l->GetNodes();
        int n = nodes ? nodes->GetSize() : 0;
        for (int i = 0; i < n; ++i) {
            // Tested before counting, so the node at index itself is not included.
            if (l == line && i == index)
                return count;
            if (Counted(doc, (*nodes)[i]))
                ++count;
        }
        if (l == line || l->IsParagraphLast())
            break;
    }
    return count;
}

QString TCLine::CopyText(bool includeAll) const
{
    CZelDoc* doc = GetDocument();
    QString s;
    if (!m_nodes)
        return s;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        // includeAll brings back excluded nodes but never hidden ones.
        if (!n.IsText() || IsHiddenNode(doc, n) || (!includeAll && IsExcludedTextNode(n)))
            continue;
        s += QChar(Code(n));
    }
    return s;
}

// Copies the counted range [from, to) measured from this line; a to of -1 means up to the
// paragraph's end. With includeAll, excluded nodes are copied but do not move the offset: for a,
// an excluded X, then b, the range 1 to 2 gives "Xb".
QString TCLine::CopyParagraphText(int from, int to, bool includeAll)
{
    QString s;
    if (to != -1 && from >= to)
        return s;
    CZelDoc* doc = GetDocument();
    int offset = 0;
    int lastIndex = 0;
    TCLine* paraLast = GetParagraphLastLine();
    WalkParagraph(this, doc, includeAll, [&](TCLine* l, int i, const TCCharNode& n, bool counted) {
        if (to != -1 && offset >= to)
            return false;
        // The closing mark is dropped only when copying to the end; with an explicit to, it is
        // copied like any other character in the range.
        bool finalMark = to == -1 && l == paraLast && i == l->GetCharCount() - 1 && Code(n) == 10;
        if (offset >= from && !finalMark)
            s += QChar(Code(n));
        if (counted)
            ++offset;
        return true;
    }, lastIndex);
    return s;
}

TCLine* TCLine::TextOffsetToPosition(int offset, int& index)
{
    CZelDoc* doc = GetDocument();
    int at = 0;
    TCLine* found = nullptr;
    // index is passed both to the lambda and as the walk's last index. This works because the walk
    // sets it on entering a line, before the lambda can store its match, and returns at once when
    // the lambda stops. With an offset past the end, the last line and its last index remain.
    TCLine* last = WalkParagraph(this, doc, false, [&](TCLine* l, int i, const TCCharNode&, bool) {
        if (at++ == offset) {
            found = l;
            index = i;
            return false;
        }
        return true;
    }, index);
    return found ? found : last;
}

// offset goes in as the number of counted nodes to skip and comes out at the match. Searching "ab"
// plus a mark for 10 from offset 0 collects "ab" and leaves offset and index at 2. Without a match
// the result is the last line walked and its last index.
TCLine* TCLine::FindInParagraph(int& offset, uint16_t ch, QString* buffer, int& index)
{
    CZelDoc* doc = GetDocument();
    int at = 0;
    TCLine* found = nullptr;
    TCLine* last = WalkParagraph(this, doc, false, [&](TCLine* l, int i, const TCCharNode& n, bool) {
        // Past the start, at and offset grow together, so this test stays false for the rest of
        // the walk.
        if (at++ < offset)
            return true;
        uint16_t c = Code(n);
        // A search for 10 also stops at 11, so a manual break ends it like a paragraph mark.
        if (c == ch || (ch == 10 && c == 11)) {
            found = l;
            index = i;
            return false;
        }
        // Text is appended to what the buffer already holds, and characters are dropped once it
        // has 128.
        if (buffer && buffer->size() < 128)
            *buffer += QChar(c);
        ++offset;
        return true;
    }, index);
    return found ? found : last;
}

// Stricter than CharacterLike: a node of kind 7 does not count as a paragraph mark here, while
// EndsWithManualBreak accepts it.
bool TCLine::EndsWithParagraphMark() const
{
    const TCCharNode* n = GetLastNode();
    return n && Code(*n) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

bool TCLine::EndsWithManualBreak() const
{
    const TCCharNode* n = GetLastNode();
    return n && Code(*n) == 11 && CharacterLike(*n);
}

bool TCLine::EndsWithFlaggedParagraphEnd() const
{
    const TCCharNode* n = GetLastNode();
    // The whole flags value must be 1 or 2; a further bit makes the test fail.
    return n && Code(*n) == 10 && n->kind == 0 && (n->flags == 1 || n->flags == 2);
}

bool TCLine::IsBlankParagraph() const
{
    if (!IsParagraphFirst() || !IsParagraphLast() || !m_nodes)
        return false;
    // The last node is not looked at. An object node makes the paragraph non-blank, since both
    // accepted cases require text.
    for (int i = 0; i + 1 < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (!((n.IsText() && TCCharNode::IsWordBreak(&n, true)) || IsExcludedTextNode(n)))
            return false;
    }
    return true;
}

bool TCLine::IsLeftOrJustifiedAligned() const
{
    CZelDoc* doc = GetDocument();
    TCParaAttArray* paras = doc ? doc->GetParaAttArray() : nullptr;
    // Without a document the alignment is taken as 0, so the answer is true.
    int a = paras ? paras->GetAt(m_paraAtt).GetAlignment() : 0;
    return a == 0 || a == 3;
}

bool TCLine::HasConsonantBefore(int index) const
{
    const TCCharNode* n = m_nodes ? m_nodes->At(index - 1) : nullptr;
    if (!n || !n->IsText())
        return false;
    // These are Hangul compatibility letters: the single and doubled consonants. The gaps in the
    // numbering, such as 0x3133, are consonant clusters and give false.
    switch (Code(*n)) {
    case 0x3131: case 0x3132: case 0x3134: case 0x3137: case 0x3138: case 0x3139: case 0x3141: case 0x3142:
    case 0x3143: case 0x3145: case 0x3146: case 0x3147: case 0x3148: case 0x314A: case 0x314B: case 0x314C:
    case 0x314D: case 0x314E:
        return true;
    default:
        return false;
    }
}

// ---- anchored objects -----------------------------------------------------------------------

TCCharNode* TCLine::GetFirstObjectNode() const
{
    if (!MayHoldObjects())
        return nullptr;
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if ((*m_nodes)[i].IsObject())
            return &(*m_nodes)[i];
    return nullptr;
}

TCCharNode* TCLine::GetLastObjectNode() const
{
    if (!MayHoldObjects())
        return nullptr;
    for (int i = m_nodes->GetSize() - 1; i >= 0; --i)
        if ((*m_nodes)[i].IsObject())
            return &(*m_nodes)[i];
    return nullptr;
}

bool TCLine::IsInTextObjectNode(const TCCharNode* node) const
{
    TCFrame* f = node ? GetObjectNodeFrame(GetDocument(), this, *node) : nullptr;
    return f && !f->IsFloating();
}

// Stops at the first node that is not a floating frame's anchor; text, an in-text frame and a
// dangling anchor all end the count.
int TCLine::CountLeadingObjectNodes() const
{
    CZelDoc* doc = GetDocument();
    int count = 0;
    for (int i = 0; m_nodes && i < m_nodes->GetSize(); ++i) {
        TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]);
        if (!f || !f->IsFloating())
            break;
        ++count;
    }
    return count;
}

int TCLine::CountLeadingObjectNodesBeforeLast() const
{
    CZelDoc* doc = GetDocument();
    int count = 0;
    // The last node is left out, so a line consisting only of floating anchors gives one less than
    // CountLeadingObjectNodes.
    for (int i = 0; m_nodes && i + 1 < m_nodes->GetSize(); ++i) {
        TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]);
        if (!f || !f->IsFloating())
            break;
        ++count;
    }
    return count;
}

bool TCLine::HoldsOnlyFloatingAnchors() const
{
    if (!EndsWithParagraphMark() && !EndsWithManualBreak())
        return false;
    int count = GetCharCount();
    // A line with nothing but its closing mark or break also qualifies.
    if (count == 1)
        return true;
    if (!GetLineFlag(1))
        return false;
    CZelDoc* doc = GetDocument();
    for (int i = 0; i + 1 < count; ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (!n.IsObject())
            return false;
        TCFrame* f = GetObjectNodeFrame(doc, this, n);
        // A dangling anchor is tolerated here, whereas HasTextBoxAnchor and HoldsOnlyTable answer
        // false when they meet one.
        if (f && !f->IsFloating())
            return false;
    }
    return true;
}

// Apart from break characters, every node must lead to an existing frame, and at least one of
// those must be a text box. A single letter makes the answer false.
bool TCLine::HasTextBoxAnchor() const
{
    if (!GetLineFlag(1) || !m_nodes)
        return false;
    CZelDoc* doc = GetDocument();
    bool textBox = false;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (IsBreakCharNode(n))
            continue;
        TCFrame* f = GetObjectNodeFrame(doc, this, n);
        if (!f)
            return false;
        textBox = textBox || f->m_type == TCFrame::kTextBox;
    }
    return textBox;
}

bool TCLine::HoldsOnlyTable() const
{
    if (!GetLineFlag(1) || !GetLineFlag(7) || !m_nodes)
        return false;
    CZelDoc* doc = GetDocument();
    bool table = false;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (IsBreakCharNode(n))
            continue;
        if (!n.IsObject())
            return false;
        TCFrame* f = GetObjectNodeFrame(doc, this, n);
        if (!f)
            return false;
        // Floating frames of any type may accompany the table, but a floating table does not count
        // as the one looked for.
        if (!f->IsFloating()) {
            if (!IsTableFrame(f))
                return false;
            table = true;
        }
    }
    return table;
}

TCFrame* TCLine::GetFirstInTextOrTextBoxFrame() const
{
    if (!GetLineFlag(1) || !m_nodes)
        return nullptr;
    CZelDoc* doc = GetDocument();
    // A text box is accepted even when floating; other frames must stand in the text.
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); f && (!f->IsFloating() || f->m_type == TCFrame::kTextBox))
            return f;
    return nullptr;
}

// The first table frame from the front or the back; dangling object nodes met on the way are
// dropped, and the table takes the line and index as its anchor.
static TCFrame* SearchTableFrame(TCLine* line, CZelDoc* doc, bool onlyInText, bool fromBack)
{
    TCCharNodeArray* nodes = line->GetNodes();
    // The size is read again on each pass because the loop may remove nodes.
    for (int i = fromBack ? nodes->GetSize() - 1 : 0; i >= 0 && i < nodes->GetSize();) {
        const TCCharNode& n = (*nodes)[i];
        TCFrame* f = n.IsObject() ? GetObjectNodeFrame(doc, line, n) : nullptr;
        if (n.IsObject() && !f) {
            RemoveNodeAt(line, i); // the frame is gone: its anchor goes too
            // Going forward, the next node has moved into index i, so i stays; going backward, the
            // next one to look at is at i - 1. The reference n must not be used after the removal.
            i -= fromBack ? 1 : 0;
            continue;
        }
        if (IsTableFrame(f) && (!onlyInText || !f->IsFloating())) {
            // Sets the anchor even if the frame had another line recorded, so a search also
            // corrects it.
            f->m_anchorLine = line;
            f->m_anchorIndex = uint16_t(i);
            return f;
        }
        i += fromBack ? -1 : 1;
    }
    return nullptr;
}

TCFrame* TCLine::FindTableFrame(CZelDoc* doc, bool onlyInText, bool force)
{
    // The document is required even with force: without one every object node would look dangling
    // and be removed. force skips only the test of whether the line may hold objects.
    if (!doc || (!MayHoldObjects() && !force) || !m_nodes)
        return nullptr;
    return SearchTableFrame(this, doc, onlyInText, false);
}

TCFrame* TCLine::FindLastTableFrame(CZelDoc* doc, bool onlyInText, bool force)
{
    if (!doc || (!MayHoldObjects() && !force) || !m_nodes)
        return nullptr;
    return SearchTableFrame(this, doc, onlyInText, true);
}

TCFrame* TCLine::FindTableFrameBackward(CZelDoc* doc, int count, bool force) const
{
    if (!doc || (!MayHoldObjects() && !force) || !m_nodes)
        return nullptr;
    int last = m_nodes->GetSize() - 1;
    // Looks at up to count + 1 nodes: with ten nodes and a count of 2, indexes 9, 8 and 7. Unlike
    // FindLastTableFrame it leaves dangling anchors in place.
    for (int i = last; i >= 0 && i >= last - count; --i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); IsTableFrame(f))
            return f;
    return nullptr;
}

TCFrame* TCLine::FindTableFrameForward(CZelDoc* doc, int from, bool force) const
{
    if (!doc || (!MayHoldObjects() && !force) || !m_nodes)
        return nullptr;
    for (int i = std::max(from, 0); i < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); IsTableFrame(f))
            return f;
    return nullptr;
}

int TCLine::GetTableAnchorIndexes(CZelDoc* doc, std::vector<int>& out, bool force) const
{
    // Cleared before the early return, so the caller never sees indexes left over from another
    // line.
    out.clear();
    if (!doc || (!MayHoldObjects() && !force) || !m_nodes)
        return 0;
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if (IsTableFrame(GetObjectNodeFrame(doc, this, (*m_nodes)[i])))
            out.push_back(i);
    return int(out.size());
}

int TCLine::GetObjectNodeIndexes(std::vector<int>& out, bool force) const
{
    out.clear();
    if ((!MayHoldObjects() && !force) || !m_nodes)
        return 0;
    // Takes object nodes by kind without looking up the frame, so dangling anchors are listed too.
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if ((*m_nodes)[i].IsObject())
            out.push_back(i);
    return int(out.size());
}

bool TCLine::MoveTableAnchorToFront(CZelDoc* doc, int32_t tableId)
{
    if (!doc || !m_nodes)
        return false;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]);
        if (!IsTableFrame(f))
            continue;
        // Only the first table in the line is considered. If it is already in front or has another
        // id, the result is false and later tables are not tried; true means that nodes were
        // moved.
        if (i == 0 || !f->PeekContent() || f->PeekContent()->GetTableId() != tableId)
            return false;
        MoveNodeToFront(this, i);
        return true;
    }
    return false;
}

// Moving node i shifts only nodes already visited, so the forward loop misses none. Later starts
// end up in front of earlier ones: x, A, B becomes A, x, B and then B, A, x.
void TCLine::MoveBookmarkStartsToFront()
{
    for (int i = 0; m_nodes && i < m_nodes->GetSize(); ++i)
        if ((*m_nodes)[i].kind == 1 && ((*m_nodes)[i].flags & 0x01))
            MoveNodeToFront(this, i);
}

void TCLine::MoveFloatingAnchorsToFront(CZelDoc* doc)
{
    for (int i = 0; m_nodes && i < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); f && f->IsFloating())
            MoveNodeToFront(this, i);
}

// Finds the x at which a table continued from the preceding frame stood there. The line before
// this one must lie in another frame, carry bit 0x04 in flag byte 2 and end with a table of the
// same id. When nothing matches, x is left untouched.
bool TCLine::GetTableContinuationX(CZelDoc* doc, int32_t& x)
{
    if (!doc || !m_nodes)
        return false;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        TCFrame* t = GetObjectNodeFrame(doc, this, (*m_nodes)[i]);
        if (!IsTableFrame(t) || !t->PeekContent())
            continue;
        TCLine* prev = PrevAlong(this);
        if (!prev || !(prev->GetFlagByte(2) & 0x04) || prev->GetFrame() == GetFrame())
            continue;
        const TCCharNode* last = prev->GetLastNode();
        TCFrame* pt = last ? GetObjectNodeFrame(doc, prev, *last) : nullptr;
        if (!IsTableFrame(pt) || !pt->PeekContent() || pt->PeekContent()->GetTableId() != t->PeekContent()->GetTableId())
            continue;
        size_t li = size_t(prev->GetCharCount() - 1);
        // The position of the previous line's last node, which is the table; a line without that
        // position gives 0 and still returns true.
        x = li < prev->XPositions().size() ? prev->XPositions()[li] : 0;
        return true;
    }
    return false;
}

// ---- geometry -------------------------------------------------------------------------------

int32_t TCLine::GetHeightWithObjects(CZelDoc* doc)
{
    if (!GetLineFlag(1) || !doc || !m_nodes)
        return m_ascent + m_descent;
    int count = m_nodes->GetSize();
    int32_t maxSize = 0, maxLower = 0;
    bool measured = false;
    const auto& measureRun = LineQueryServices().measureMarkRun;
    for (int i = 0; i < count; ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        // Objects are passed over so that text decides the height. An object is measured only if
        // it is the sole node, or the last one with nothing measured before it.
        if (n.IsObject() && count != 1 && !(i == count - 1 && !measured))
            continue;
        const TCTextAtt* a = AttOf(doc, n);
        if (measureRun && !n.IsObject() && a && (a->GetMarkFlags() & 0x01) && OnLinePosition(*a)) {
            int32_t size = 0, lower = 0;
            int next = measureRun(doc, this, i, size, lower);
            maxSize = std::max(maxSize, size);
            maxLower = std::max(maxLower, lower);
            measured = true;
            // Jumps to the end of the measured run; the loop's own increment then reaches next.
            // The maximum prevents a step back, and so an endless loop, if next is not beyond i.
            i = std::max(i, next - 1);
            continue;
        }
        // A break adds nothing once something is measured, so its own size cannot raise the line;
        // in a line without other content it supplies the height.
        int32_t size = (IsBreakCharNode(n) && measured) ? 0 : GetCharNodeSize(doc, this, i);
        maxSize = std::max(maxSize, size);
        measured = true;
    }
    // The two maxima may come from different runs: a largest size of 1200 and a largest lower part
    // of 200 give 1400.
    return maxSize + maxLower;
}

int32_t TCLine::GetTopWithInTextFrames(CZelDoc* doc) const
{
    int32_t top = m_y - m_ascent;
    TCFrame* owner = GetFrame();
    if (!GetLineFlag(1) || !doc || !owner || IsVertical(owner) || !m_nodes)
        return top;
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); f && !f->IsFloating())
            top = std::min(top, f->m_rect.top - owner->m_rect.top);
    return top;
}

// Gives the ascent without the room taken by marks. With an ascent of 1500, characters of 1000 and
// a marked node, the result is 1000. With objectsMark an object counts as a mark; otherwise an
// in-text frame competes with its own size.
int32_t TCLine::GetInlineAscent(CZelDoc* doc, bool objectsMark) const
{
    if (!doc || !m_nodes || m_nodes->GetSize() == 0)
        return m_ascent;
    bool marked = false;
    int32_t largest = 0;
    bool vertical = IsVertical(GetFrame());
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (n.IsObject()) {
            if (objectsMark)
                marked = true;
            else if (TCFrame* f = GetObjectNodeFrame(doc, this, n); f && !f->IsFloating())
                largest = std::max(largest, vertical ? f->m_rect.Width() : f->m_rect.Height());
            continue;
        }
        if (!n.IsText())
            continue;
        const TCTextAtt* a = AttOf(doc, n);
        if (a && (a->GetMarkFlags() & 0x02) && OnLinePosition(*a)) {
            marked = true;
            continue;
        }
        largest = std::max(largest, int32_t(GetCharNodeSize(doc, this, i)));
    }
    // The smaller value is used only if a mark was found and the size is above 0 and fits the
    // stored ascent; in the other cases the stored ascent stands.
    return marked && largest != 0 && largest <= m_ascent ? largest : m_ascent;
}

// In a line with flag 1 the descent counts only if a flagged mark has placement 1; otherwise the
// result is 0. Lines without that flag keep their descent.
int32_t TCLine::GetDescentForMarks(CZelDoc* doc) const
{
    if (!GetLineFlag(1) || m_descent == 0 || !m_nodes)
        return m_descent;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        const TCCharNode& n = (*m_nodes)[i];
        if (n.IsObject())
            continue;
        const TCTextAtt* a = AttOf(doc, n);
        if (a && (a->GetMarkFlags() & 0x02) && a->GetMarkPlacement() == 1)
            return m_descent;
    }
    return 0;
}

// How far floating frames placed relative to the paragraph (basis 2) reach below the line. An
// offset of 500 and a height of 2000 reach 2500; less 100 extra spacing, 200 descent and 800
// ascent, 1400 remains. The last node is not examined.
int32_t TCLine::GetSpaceBelowForAnchors(CZelDoc* doc) const
{
    if (!GetLineFlag(1) || GetCharCount() <= 1)
        return 0;
    int32_t lowest = 0;
    for (int i = 0; i + 1 < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); f && f->IsFloating() && f->m_basis == 2)
            lowest = std::max(lowest, f->m_offsetY + f->m_rect.Height());
    int32_t v = lowest - GetLineSpacingExtra(doc, this, false) - m_descent - m_ascent;
    return v > 0 ? v : 0;
}

int32_t TCLine::GetOverhangAboveForAnchors(CZelDoc* doc) const
{
    if (!GetLineFlag(1) || GetCharCount() <= 1)
        return 0;
    // Starting at 0 means only negative offsets count: -300 gives an overhang of 300, and frames
    // starting at or below the line give 0.
    int32_t smallest = 0;
    for (int i = 0; i + 1 < m_nodes->GetSize(); ++i)
        if (TCFrame* f = GetObjectNodeFrame(doc, this, (*m_nodes)[i]); f && f->IsFloating() && f->m_basis == 2)
            smallest = std::min(smallest, f->m_offsetY);
    return -smallest;
}

int TCLine::GetParagraphGapSteps(CZelDoc* doc)
{
    TCLine* next = NextAlong(this);
    int32_t above = next ? next->GetOverhangAboveForAnchors(doc) : 0;
    // Integer division drops the remainder: an overhang of 300 and a space of 1400 make 1700 / 288
    // = 5 steps.
    return (above + GetSpaceBelowForAnchors(doc)) / 288;
}

bool TCLine::FitsInPreviousFrame(CZelDoc* doc)
{
    TCLine* prev = PrevAlong(this);
    TCFrame* pf = prev ? prev->GetFrame() : nullptr;
    if (!pf || pf == GetFrame())
        return false;
    int32_t textHeight = pf->m_rect.Height() - pf->m_insets.top - pf->m_insets.bottom;
    // The comparison is strict. With a text height of 9000, a previous line at 8000 and 200 extra
    // spacing, 800 is left: a line of 700 fits, one of exactly 800 does not.
    return m_ascent + m_descent < textHeight - prev->GetY() - GetLineSpacingExtra(doc, prev, false);
}

// True when the paragraph starting here shares its page with neither the line before it nor the
// next paragraph, and holds no in-text table. If there is no next paragraph, the table search runs
// to the end of the chain.
bool TCLine::IsPageLeadingParagraph(CZelDoc* doc)
{
    TCLine* prev = PrevAlong(this);
    if (prev && prev->GetPage() == GetPage())
        return false;
    TCLine* next = GetNextParagraphLine();
    if (next && next->GetPage() == GetPage())
        return false;
    for (TCLine* l = this; l && l != next; l = NextAlong(l)) {
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i)
            if (TCFrame* f = GetObjectNodeFrame(doc, l, (*nodes)[i]); IsTableFrame(f) && !f->IsFloating())
                return false;
    }
    return true;
}

// Works out the rectangle from the frame's basis and offsets instead of reading the stored
// position. Basis 0 uses the offsets as they are, basis 1 adds the page's left and top layout
// values, and basis 2 starts from the paragraph. Without a page, without a paragraph head in a
// frame, or with another basis, the stored rectangle is returned, and withMargins then has no
// effect.
TRect TCLine::GetAnchoredFrameRect(TCFrame* frame, bool withMargins, bool firstTable)
{
    if (!frame)
        return {};
    const int32_t width = frame->m_rect.Width(), height = frame->m_rect.Height();
    TCPage* page = GetPage() ? GetPage() : frame->GetPage();
    if (!page)
        return frame->m_rect;
    CZelDoc* doc = GetDocument();
    int32_t left = 0, top = 0;
    switch (frame->m_basis) {
    case 0:
        left = frame->m_offsetX;
        top = frame->m_offsetY;
        break;
    case 1:
        left = frame->m_offsetX + page->m_layout.m_left;
        top = frame->m_offsetY + page->m_layout.m_top;
        break;
    case 2: {
        TCLine* h = GetParagraphHeadInFrame();
        TCFrame* f = h ? h->GetFrame() : nullptr;
        if (!h || !f)
            return frame->m_rect;
        // GetPrev stays within this frame's list, so s is null when the paragraph is the first in
        // its frame, even if text precedes it in a linked frame.
        TCLine* s = h->GetOwner() ? h->GetOwner()->GetPrev(h) : nullptr;
        TCLine* first = (f->m_flags & 0x0C) ? f->GetFirstLine() : nullptr;
        if (IsVertical(f)) {
            // In vertical text the distances run leftward from the right edge, so spacing and
            // offsetY are subtracted from left while offsetX moves the frame down. The break below
            // skips the table and side-alignment steps.
            left = f->m_rect.right - width;
            if (s) {
                left -= s->GetY() + GetLineSpacingExtra(doc, s, false);
                if (first)
                    left += first->GetY() - first->GetDescent() - first->GetAscent();
            }
            left -= frame->m_offsetY;
            top = frame->m_offsetX + f->m_rect.top;
            break;
        }
        top = f->m_rect.top;
        if (s) {
            top += GetLineSpacingExtra(doc, s, false) + s->GetY();
            // Takes out the gap above the frame's first line: with its y at 1500, ascent 800 and
            // descent 200, top moves up by 500.
            if (first)
                top += first->GetDescent() + first->GetAscent() - first->GetY();
            if (doc && (doc->m_flags & CZelDoc::kWebLayout) && s->EndsWithFlaggedParagraphEnd())
                top += s->GetSpaceBelowForAnchors(doc) + h->GetOverhangAboveForAnchors(doc);
        } else if (f->m_type == TCFrame::kBodyText) {
            top = f->m_rect.top + f->m_insets.top;
        }
        // Behind a preceding line, a frame with 0x20 in these flag bits does not move up: its
        // negative offset is ignored.
        if (!(s && frame->m_offsetY < 0 && (frame->m_flags & 0x30) == 0x20))
            top += frame->m_offsetY;
        if (firstTable && m_nodes && m_nodes->GetSize() > 0) {
            TCFrame* t = GetObjectNodeFrame(doc, this, (*m_nodes)[0]);
            if (t && t != frame && (t->m_basis == 0 || t->m_basis == 1) && (t->m_flags & 0x30) == 0x20) {
                // Pushes the frame below the one anchored at the front of the line. If that one
                // spans 2000 to 5000, a top of 3000 becomes 5000 and a top of 1000 stays. The
                // recursion ends after one step, since t has basis 0 or 1 and the last argument is
                // false.
                TRect tr = GetAnchoredFrameRect(t, true, false);
                if (top >= tr.top)
                    top = std::max(top, tr.bottom);
            }
        }
        int align = (frame->m_reserved >> 5) & 3;
        // Frames at the same side anchored before this one in the line stand side by side
        // towards the middle, with their margins between them.
        int32_t stacked = 0;
        for (int i = 0; (align == 1 || align == 2) && m_nodes && i < m_nodes->GetSize(); ++i) {
            const TCCharNode& n = (*m_nodes)[i];
            // Only frames anchored before this one take up room. If the line holds no node for
            // this frame, all matching frames in it are added up.
            if (n.IsObject() && int32_t(n.value) == frame->m_id)
                break;
            const TCFrame* g = GetObjectNodeFrame(doc, this, n);
            if (g && g != frame && g->IsFloating() && g->m_basis == 2 && ((g->m_reserved >> 5) & 3) == align)
                stacked += g->m_rect.Width() + g->m_margins.left + g->m_margins.right;
        }
        // With the right edge at 20000, a width of 3000 and an earlier frame of 4000 with margins
        // of 200 on both sides, left is 20000 - 3000 - 4400 = 12600. Offset X counts only without
        // side alignment.
        left = align == 1 ? f->m_rect.left + stacked
               : align == 2 ? f->m_rect.right - width - stacked
                            : f->m_rect.left + frame->m_offsetX;
        break;
    }
    default:
        return frame->m_rect;
    }
    TRect r{left, top, left + width, top + height};
    if (withMargins)
        r = {r.left - frame->m_margins.left, r.top - frame->m_margins.top, r.right + frame->m_margins.right,
             r.bottom + frame->m_margins.bottom};
    return r;
}

// Differs from GetInlineAscent in taking text size from the attribute's Hangul size instead of
// measuring nodes.
int32_t TCLine::GetTextAscent(const CZelDoc* doc, bool skipFrames) const
{
    const TCCharNodeArray* nodes = GetNodes();
    if (!doc || !nodes || nodes->GetSize() == 0 || !doc->GetTextAttArray())
        return m_ascent;
    const TCTextAttArray& atts = *doc->GetTextAttArray();
    bool hasRuby = false, hasFrames = false;
    int32_t textAscent = 0, frameHeight = 0;
    for (int i = 0; i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (n.IsObject()) {
            hasFrames = true;
            if (const TCFrame* f = doc->FindFrameById(int32_t(n.value)))
                if (f->GetPlacementMode() != 0)
                    frameHeight = std::max(frameHeight, f->m_rect.bottom - f->m_rect.top);
            continue;
        }
        if (!n.IsText())
            continue;
        const TCTextAtt& att = atts.GetAtOrDefault(n.attr);
        // Ruby readings (flag 0x02 placed above or below) are what the question leaves out.
        if ((att.GetMarkFlags() & 0x02) && att.GetMarkPlacement() <= 1) {
            hasRuby = true;
            continue;
        }
        textAscent = std::max<int32_t>(textAscent, att.GetHangulSize());
    }
    // Without ruby, and without frames to be skipped, there is nothing to leave out and the stored
    // ascent is the answer.
    if (!hasRuby && !(hasFrames && skipFrames))
        return m_ascent;
    // With ruby, text of 1000 and a frame of 1200 in a line of ascent 1500, the result is 1000
    // when frames are skipped and 1200 otherwise. A value of 0 or above the ascent falls back to
    // the ascent.
    const int32_t value = skipFrames ? textAscent : std::max(textAscent, frameHeight);
    return value > 0 && value <= m_ascent ? value : m_ascent;
}
