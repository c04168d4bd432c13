// Finding a table frame again by its table id, and the anchors of table frames in lines.
#include "tableedit/tableframes.h"

#include <algorithm>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"

namespace {

// Bits of the flags argument. This one and kEditedPages choose the places to search; kBodyFrames
// and kOtherFrames only narrow down which frame lists of a page are looked at once kEditedPages
// applies.
constexpr int32_t kMasterAnchored = 1 << 25;
constexpr int32_t kEditedPages = 1 << 24;
constexpr int32_t kBodyFrames = 1 << 16;
constexpr int32_t kOtherFrames = (1 << 18) | (1 << 19) | (1 << 20);
// Deeper nesting than this only comes from a damaged file.
constexpr int kMaxDepth = 32;

// Depth-first search for one table id. List, Frame and Text call each other: a list hands over its
// frames, a frame opens into a group's list or into text, and text leads to the frames anchored in
// it. A finder serves one lookup, because m_position keeps the anchor of the hit.
class TableFinder {
public:
    TableFinder(CZelDoc* doc, int32_t tableId) : m_doc(doc), m_id(tableId) {}

    TCFrame* List(TCFrameList* list, int depth)
    {
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (TCFrame* hit = Frame(f, depth))
                return hit;
        return nullptr;
    }

    TCFrame* Page(TCPage* page, int32_t flags)
    {
        if (!page)
            return nullptr;
        if (flags & kBodyFrames)
            if (TCFrame* hit = List(&page->GetBodyFrames(), 0))
                return hit;
        if (flags & kOtherFrames)
            if (TCFrame* hit = List(&page->GetLayoutFrames(), 0))
                return hit;
        return nullptr;
    }

    TCPosition m_position;

private:
    TCFrame* Frame(TCFrame* f, int depth)
    {
        // Text passes its depth on unchanged, but each step from a frame into a group or text adds
        // one, so a ring of anchors ends too. A frame at depth 32 is still opened; the Text call
        // it makes at 33 returns null.
        if (depth > kMaxDepth)
            return nullptr;
        if (f->m_type == TCFrame::kGroup)
            return List(dynamic_cast<TCFrameList*>(f->GetContent()), depth + 1);
        if (f->m_type == TCFrame::kTable) {
            auto* table = dynamic_cast<CTable*>(f->GetContent());
            if (!table)
                return nullptr;
            if (table->GetTableId() == m_id) {
                // A table reached through a frame list knows its anchor only from its own fields.
                // Without an anchor line the position stays as constructed, so a found frame does
                // not imply a position with a line.
                if (f->m_anchorLine && !m_position.GetLine())
                    m_position.Set(f->m_anchorLine, f->m_anchorIndex);
                return f;
            }
            TCFrame* hit = nullptr;
            // The visit has no early exit here; once there is a hit, the test on hit makes the
            // remaining cells do nothing, so the first match in visiting order wins.
            table->ForEachCell([&](TCTableCell* c) {
                if (!hit && c->GetFrame())
                    hit = Text(c->GetFrame(), depth + 1);
            });
            return hit;
        }
        if (f->IsTextBearing())
            return Text(f, depth + 1);
        return nullptr;
    }

    // The anchors in the frame's lines: groups, text frames and tables anchored there.
    TCFrame* Text(TCFrame* frame, int depth)
    {
        TCLineList* lines = frame->GetLineList();
        if (!lines || depth > kMaxDepth)
            return nullptr;
        for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
            if (!l->MayHoldObjects())
                continue;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (!n || !n->IsObject())
                    continue;
                // An object node carries a frame id in its value. An id that leads to no frame is
                // passed over and the search goes on along the line.
                TCFrame* anchored = m_doc->FindFrameById(int32_t(n->value), l);
                if (!anchored)
                    continue;
                const bool ours = anchored->m_type == TCFrame::kTable && anchored->GetContent()
                                  && anchored->GetContent()->GetTableId() == m_id;
                // Tested before descending, because only here are the line and the index of the
                // anchoring node at hand.
                if (ours) {
                    // The lookup also writes to the frame: its stored anchor is brought up to
                    // where the node stands now.
                    anchored->m_anchorLine = l;
                    anchored->m_anchorIndex = uint16_t(i);
                    m_position.Set(l, i);
                    return anchored;
                }
                if (anchored->m_type == TCFrame::kGroup || anchored->m_type == TCFrame::kTable || anchored->IsTextBearing())
                    if (TCFrame* hit = Frame(anchored, depth))
                        return hit;
            }
        }
        return nullptr;
    }

    CZelDoc* m_doc;
    int32_t m_id;
};

// Pages are searched in order and the document's anchored body frames last. That last list is
// searched whatever the page bits say, even if neither is set.
TCFrame* SearchEditedPages(TableFinder& finder, CZelDoc* doc, int32_t flags)
{
    TCPageArray* pages = doc->GetPageArray();
    for (int i = 0; pages && i < pages->GetSize(); ++i)
        if (TCFrame* hit = finder.Page(pages->GetAt(i), flags))
            return hit;
    return finder.List(doc->GetBodyAnchoredFrames(), 0);
}

} // namespace

TCFrame* FindTableFrameById(CZelDoc* doc, int32_t tableId, int32_t flags, TCPosition& position)
{
    if (!doc || tableId < 0)
        return nullptr;
    TableFinder finder(doc, tableId);
    TCFrame* found = nullptr;
    // The flags still travel on to the pages: -1 has every bit set, so both frame lists of each
    // page are searched.
    if (flags < 0) {
        // The current editing mode decides where to look.
        found = doc->IsMasterPageMode() ? finder.List(doc->GetMasterAnchoredFrames(), 0)
                                        : SearchEditedPages(finder, doc, flags);
    } else {
        if (flags & kMasterAnchored)
            found = finder.List(doc->GetMasterAnchoredFrames(), 0);
        // The master frames take precedence; the pages are searched only when those gave no hit.
        if (!found && (flags & kEditedPages))
            found = SearchEditedPages(finder, doc, flags);
    }
    // On failure the caller's position is left untouched.
    if (found)
        position = finder.m_position;
    return found;
}

TCFrame* FindFrameByIdAtPosition(CZelDoc* doc, int32_t tableId, int32_t flags)
{
    TCPosition position;
    return FindTableFrameById(doc, tableId, flags, position);
}

TCFrame* FindTableFrameById(CZelDoc* doc, int32_t tableId)
{
    return FindFrameByIdAtPosition(doc, tableId, kTableSearchFlags);
}

TCFrame* FindTableAnchorInLine(CZelDoc* doc, TCLine* line, int first, int last, int& index)
{
    if (!doc || !line || !line->MayHoldObjects())
        return nullptr;
    const int count = line->GetCharCount();
    // A negative or too large end means the last character: with 5 characters, -1 and 9 both
    // become 4. An empty line gives -1, so the loop does not run.
    if (last < 0 || last >= count)
        last = count - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        if (!n || !n->IsObject())
            continue;
        if (TCFrame* f = doc->FindFrameById(int32_t(n->value), line); f && f->m_type == TCFrame::kTable) {
            // Written only on a hit; otherwise the caller's index keeps its value.
            index = i;
            return f;
        }
    }
    return nullptr;
}

// The search goes by the frame's own id, and the table id is not used. A frame without a page
// gives null at once, but the anchor is looked for on every page in order, not just on the frame's
// own.
TCLine* FindFrameAnchorOnPages(int32_t /*tableId*/, TCFrame* frame, int& index)
{
    TCPage* own = frame ? frame->GetPage() : nullptr;
    CZelDoc* doc = own ? frame->GetDocument() : nullptr;
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    constexpr int32_t kFlags = (1 << 8) | (1 << 9) | (0x1F << 16);
    for (int i = 0; pages && i < pages->GetSize(); ++i) {
        TCPosition position;
        // A reported hit counts only if it comes with a line; otherwise the next page is tried.
        if (FindFramePositionOnPage(doc, pages->GetAt(i), frame->m_id, position, kFlags) && position.GetLine()) {
            index = position.GetIndex();
            return position.GetLine();
        }
    }
    return nullptr;
}
