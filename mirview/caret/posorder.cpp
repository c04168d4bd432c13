/*
 * Decides whether two text positions stand in reverse document order and, if so, swaps their lines
 * and indexes together. The comparison goes from near to far: index within a line, line chain
 * within a frame, page number, then the order of frames on one page. A case that cannot be decided
 * answers "no exchange", so the caller's values stay as they were.
 */
#include "caret/posorder.h"

#include <cstdint>
#include <utility>

#include "layout/navigation.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"

namespace {

bool LaidOut(const TCLine* line) { return line->GetY() != -1; }

// Whether walking forward from `from` along its text chain meets `target`.
bool Reaches(const TCLine* from, const TCLine* target)
{
    // A line without an owner ends the walk after itself.
    for (const TCLine* l = from; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
        if (l == target)
            return true;
    return false;
}

bool ListReaches(const TCFrameList& list, const TCFrame* from, const TCFrame* target)
{
    for (const TCFrame* f = from; f; f = list.GetNext(f))
        if (f == target)
            return true;
    return false;
}

// Whether frame 2 comes before frame 1 on one page, so that the positions must be exchanged.
bool FrameOneAfterTwo(TCFrame* f1, TCFrame* f2)
{
    // The walk starts at the second frame: meeting the first one on the way means that it comes
    // later.
    TCPage* page = f1->GetPage();
    if (f1->m_type == TCFrame::kBodyText)
        return ListReaches(page->GetBodyFrames(), f2, f1);
    if (f1->m_type == TCFrame::kFootnoteArea)
        return ListReaches(page->GetLayoutFrames(), f2, f1);
    if (f2->m_type != TCFrame::kCellText || !f2->m_tableCell || !TableNavHooks().continuedCellFrame)
        return false;
    // The limit ends the walk should the pieces of a cell lead round in a circle.
    int guard = 0;
    for (TCFrame* piece = f2; piece && guard < 100000; ++guard) {
        if (piece == f1)
            return true;
        piece = TableNavHooks().continuedCellFrame(piece, true);
    }
    return false;
}

bool NeedsExchange(TCLine* line1, int index1, TCLine* line2, int index2)
{
    TCFrame* f1 = line1->GetFrame();
    TCFrame* f2 = line2->GetFrame();
    if (!f1 || !f2)
        return false;
    if (f1 == f2) {
        // As 16-bit unsigned values, an index of -1 becomes 65535 and sorts behind the others.
        if (line1 == line2)
            return uint16_t(index2) < uint16_t(index1);
        const bool laid1 = LaidOut(line1), laid2 = LaidOut(line2);
        if (laid1 && !laid2)
            return false;
        if (!laid1 && laid2)
            return true;
        // Two lines that are both not laid out are also ordered by the chain.
        return Reaches(line2, line1);
    }
    if (!f1->GetPage() || !f2->GetPage())
        return false;
    const int16_t p1 = int16_t(f1->GetPage()->m_pageNumber), p2 = int16_t(f2->GetPage()->m_pageNumber);
    if (p1 != p2)
        return p1 > p2;
    return FrameOneAfterTwo(f1, f2);
}

} // namespace

bool OrderPositions(TCLine*& line1, int& index1, TCLine*& line2, int& index2)
{
    if (!line1 || !line2 || !NeedsExchange(line1, index1, line2, index2))
        return false;
    std::swap(line1, line2);
    std::swap(index1, index2);
    return true;
}

void OrderRange(TCLine*& line1, TCLine*& line2)
{
    if (line1 == line2)
        return;
    int a = 0, b = 0;
    OrderPositions(line1, a, line2, b);
}
