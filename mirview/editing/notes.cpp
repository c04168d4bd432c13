#include "editing/notes.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// Frames anchored in each other's text could form a cycle in a damaged file.
constexpr int kMaxAnchorDepth = 32;

TCLine* NextInChain(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevInChain(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

TCLine* FindFootnoteText(CZelDoc* doc, int number)
{
    TCPageArray* pages = doc->GetBodyPages();
    TCLine* line = nullptr;
    for (int i = 0; pages && i < pages->GetSize() && !line; ++i)
        if (TCPage* page = pages->GetAt(i))
            if (TCFrame* area = page->GetFootnoteFrame())
                line = area->GetFirstLine();
    for (; line; line = NextInChain(line))
        if (line->GetNoteNumber() == number)
            return line;
    return nullptr;
}

TCLine* FindEndnoteText(CZelDoc* doc, int number)
{
    TCPageArray* pages = doc->GetBodyPages();
    TCLine* line = nullptr;
    for (int i = pages ? pages->GetSize() - 1 : -1; i >= 0 && !line; --i)
        if (TCPage* page = pages->GetAt(i))
            line = page->GetLastLine();
    while (line && line->GetNoteNumber() != number)
        line = PrevInChain(line);
    if (!line)
        return nullptr;
    for (TCLine* prev = PrevInChain(line); prev && prev->GetNoteNumber() == number; prev = PrevInChain(prev))
        line = prev;
    return line;
}

void CollectFootnoteNumbers(CZelDoc* doc, TCFrame* frame, int depth, int& low, int& high)
{
    if (!frame || depth > kMaxAnchorDepth)
        return;
    // Tables keep their cells apart from any line list; they are searched once the table model
    // can walk them.
    if (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kCellText)
        return;
    TCLineList* list = frame->GetLineList();
    for (TCLine* line = list ? list->GetFirst() : nullptr; line; line = list->GetNext(line)) {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.kind == 2 && n.flags == 1) {
                const int number = int(n.value & 0xFFFF);
                low = low ? std::min(low, number) : number;
                high = std::max(high, number);
            } else if (n.IsObject()) {
                TCFrame* anchored = TCCharNode::GetAnchoredFrame(&n, doc);
                if (anchored != frame)
                    CollectFootnoteNumbers(doc, anchored, depth + 1, low, high);
            }
        }
    }
}

} // namespace

TCLine* FindNoteText(CZelDoc* doc, int kind, int number)
{
    if (!doc)
        return nullptr;
    if (kind == kNoteKindFootnote)
        return FindFootnoteText(doc, number);
    if (kind == kNoteKindEndnote)
        return FindEndnoteText(doc, number);
    return nullptr;
}

bool FrameFootnoteRefRange(CZelDoc* doc, int frameId, int* first, int* last)
{
    if (!doc || !first || !last)
        return false;
    int low = 0, high = 0;
    CollectFootnoteNumbers(doc, doc->FindFrameById(frameId), 0, low, high);
    if (!low)
        return false;
    *first = low;
    *last = high;
    return true;
}
