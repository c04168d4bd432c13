// What a committed line does beyond its characters: frames laid out as characters move to where
// the line puts them, and a paragraph mark carrying a column or page break sends the following
// text on.
#include "layout/composer.h"

#include <algorithm>
#include <climits>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/footnoteflow.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reanchorplace.h"
#include "layout/reflow.h"
#include "layout/sidefloat.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"

void TCLineComposer::PlaceLineObjects()
{
    const TCComposerServices& svc = ComposerServices();
    const int count = NodeCount();
    const int32_t spacing = GetLineSpacingExtra(m_doc, m_line, false);
    const int spacingMode = m_paraAtt->GetTableLineOption(); // byte 15 bits 3-4
    // Footnote references in the text of the line's objects place their notes on this page too.
    const bool collectNotes = IsBodyText() && svc.collectFootnoteRefs;
    std::vector<TCObjectNoteRef> floatingRefs, tableRefs;
    int tableSplitSetting = 0;
    for (uint16_t d : m_objectIndexes) {
        if (d >= count)
            break;
        TCFrame* f = m_doc->FindFrameById(int32_t((*m_nodes)[d].value), m_line);
        if (!f)
            continue;
        f->m_anchorLine = m_line;
        f->m_anchorIndex = d;
        const TCPage* pageBefore = f->GetPage();
        const TRect rectBefore = f->m_rect;
        // A table laid out as a character goes with its line to the line's page.
        if (f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0)
            AttachTableToPage(f);
        if (collectNotes && f->GetPlacementMode() == 0 && (f->m_type == TCFrame::kTable || f->m_type == TCFrame::kTextBox))
            svc.collectFootnoteRefs(m_doc, f, m_frame, m_line, floatingRefs);
        // Floating frames keep the position they have relative to their basis; one at a side
        // of its paragraph stands at the top of this line, on this line's page, and one the
        // document re-anchored stands where its offsets from this paragraph put it.
        if (f->GetPlacementMode() == 0 || m_vertical) {
            if (!m_vertical && IsSideFloatingFrame(f)) {
                if (f->m_type == TCFrame::kTable)
                    AttachTableToPage(f);
                if ((PlaceSideFloatingFrame(f) || f->GetPage() != pageBefore) && f->m_type == TCFrame::kTable
                    && svc.tableMoved)
                    svc.tableMoved(m_doc, f);
            } else if (IsReanchoredFloatingFrame(f)) {
                if (PlaceReanchoredFrame(f) && f->m_type == TCFrame::kTable && svc.tableMoved)
                    svc.tableMoved(m_doc, f);
            }
            if (collectNotes && f->GetPlacementMode() != 0 && f->m_type == TCFrame::kTable) {
                tableRefs.clear();
                tableSplitSetting = svc.collectFootnoteRefs(m_doc, f, m_frame, m_line, tableRefs);
            }
            continue;
        }
        const int32_t o = m_line->GetAscent();
        int32_t m = f->m_rect.Height();
        const bool below = ObjectReachesBelowLine(f) && m > o;
        if (below)
            m = o;
        const int32_t x = m_frameRect.left + m_position[d] + f->m_margins.left;
        int32_t y = m_line->GetY() + m_frameRect.top;
        if (spacingMode == 0 || spacingMode == 2) {
            y += spacingMode == 0 ? spacing / 2 : spacing;
            y = std::min(y, m_frameRect.bottom - m_belowPart);
        }
        switch (m_paraAtt->GetVerticalAlign()) {
        case 2:
            y -= (m + o) / 2;
            break;
        case 3:
            y += below ? -o : f->m_margins.top - o;
            break;
        default:
            y -= below ? m : m + f->m_margins.bottom;
            break;
        }
        if (svc.moveFrameTo)
            svc.moveFrameTo(m_doc, f, x, y);
        else
            f->OffsetBy(x - f->m_rect.left, y - f->m_rect.top);
        // Tables in the text of a moved table's cells go with them.
        if (f->m_type == TCFrame::kTable && svc.tableMoved
            && (f->GetPage() != pageBefore || f->m_rect.left != rectBefore.left || f->m_rect.top != rectBefore.top))
            svc.tableMoved(m_doc, f);
        // The last table laid out as a character gives the line's table references.
        if (collectNotes && f->m_type == TCFrame::kTable) {
            tableRefs.clear();
            tableSplitSetting = svc.collectFootnoteRefs(m_doc, f, m_frame, m_line, tableRefs);
        }
    }
    if (collectNotes)
        TakeObjectFootnotes(floatingRefs, tableRefs, tableSplitSetting);
}

void TCLineComposer::TakeObjectFootnotes(const std::vector<TCObjectNoteRef>& floating,
                                         const std::vector<TCObjectNoteRef>& table, int splitSetting)
{
    if (floating.empty() && table.empty())
        return;
    int first = 0, last = 0;
    int32_t depth = 0; // 0: the line's bottom
    if (!floating.empty()) {
        first = INT_MAX;
        for (const auto* refs : {&floating, &table})
            for (const TCObjectNoteRef& r : *refs) {
                first = std::min(first, r.number);
                last = std::max(last, r.number);
            }
    } else {
        GetTableFootnoteRange(table, splitSetting, depth, first, last);
    }
    if (first <= 0)
        return;
    if (m_firstNote != 0) {
        // The line's own references and the objects' make one range down to the line's bottom.
        first = std::min(first, int(m_firstNote));
        last = std::max(last, int(m_lastNote));
        depth = 0;
    }
    m_firstNote = uint16_t(first);
    m_lastNote = uint16_t(last);
    m_refDepth = depth;
    m_objectNotes = 1;
    m_line->SetFlagByte(0, uint8_t(m_line->GetFlagByte(0) | 0x04));
}

void TCLineComposer::GetTableFootnoteRange(const std::vector<TCObjectNoteRef>& refs, int splitSetting, int32_t& depth,
                                           int& first, int& last)
{
    std::vector<TCObjectNoteRef> own, others;
    for (const TCObjectNoteRef& r : refs)
        (r.otherPiece ? others : own).push_back(r);
    if (own.empty())
        return;
    first = own.front().number;
    last = own.back().number;
    if (splitSetting == 2) {
        depth = 0;
        return;
    }
    // A table that may be cut: the notes of the run of consecutive numbers, down to its first
    // reference.
    last = first;
    for (size_t i = 1; i < own.size() && own[i].number - last <= 1; ++i)
        last = std::max(last, own[i].number);
    depth = std::max(depth, own.front().depth);
    if (others.empty())
        return;
    CheckFootnoteOrder(others, first, last);
    if (first <= 0)
        return;
    // The run goes on with the other pieces' numbers that follow it, but never takes a note
    // whose reference stands on a later page than this line.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    for (const TCObjectNoteRef& r : others) {
        if (r.number <= last)
            continue;
        if (r.number - last > 1 || CompareLinePosition(r.line) > 0)
            break;
        last = r.number;
    }
}

void TCLineComposer::CheckFootnoteOrder(const std::vector<TCObjectNoteRef>& refs, int& first, int& last)
{
    for (const TCObjectNoteRef& r : refs) {
        const int order = CompareLinePosition(r.line);
        if (r.number < first && order > 0) {
            // Numbered before this line's notes but placed after them: the lines down to that
            // reference's page are laid out again, and this line takes none of them.
            const TCPage* until = r.line->GetPage();
            for (TCLine* l = m_lineList->GetNext(m_line); l; l = m_lineList->GetNext(l)) {
                const TCPage* p = l->GetPage();
                if (p && until && p->m_pageNumber > until->m_pageNumber)
                    break;
                SetLineRelayoutPending(l, true);
            }
            first = last = 0;
            return;
        }
        if (r.number > last && order < 0)
            last = r.number;
    }
}

int TCLineComposer::CompareLinePosition(TCLine* line) const
{
    if (!line || line == m_line)
        return 0;
    const TCPage* page = line->GetPage();
    if (!page || !m_page)
        return 0;
    if (page != m_page)
        return page->m_pageNumber > m_page->m_pageNumber ? 1 : page->m_pageNumber < m_page->m_pageNumber ? -1 : 0;
    TCFrame* frame = line->GetFrame();
    if (frame != m_frame) {
        const TCFrameList* list = m_frame->GetOwnerList();
        if (!list || frame->GetOwnerList() != list)
            return 0;
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
            if (f == frame)
                return -1;
            if (f == m_frame)
                return 1;
        }
        return 0;
    }
    for (TCLine* l = m_lineList->GetFirst(); l; l = m_lineList->GetNext(l)) {
        if (l == line)
            return -1;
        if (l == m_line)
            return 1;
    }
    return 0;
}

void TCLineComposer::HandleParagraphBreak(const TCCharNode& mark)
{
    TCLine* next = NextLineInChain();
    if (next) {
        if (TCLine* after = next->GetOwner() ? next->GetOwner()->GetNextLine(next) : nullptr)
            RemoveEmptyLines(after, m_caret, false);
    }
    if (!next) {
        // The document's text ends here: pages left empty behind it go once the lines before
        // this one on the page are all laid out.
        bool settled = true;
        for (TCLine* l = PrevLineInChain(); l && l->GetPage() == m_page; l = l->GetOwner()->GetPrevLine(l)) {
            if (l->GetY() == -1 || l->IsRelayoutPending()) {
                settled = false;
                break;
            }
        }
        if (settled)
            DeleteEmptyPagesAfter(m_doc, m_page->m_pageNumber + 1);
    }
    if (m_doc->m_flags & CZelDoc::kWebLayout)
        return;
    if (mark.flags & 0x02) {
        if (next && next->GetPage() == m_page) {
            if (const int note = FindFootnoteInFrames(m_doc, m_page, m_frame, next))
                MoveFootnoteTextToNextPage(m_doc, m_page, note);
            AppendOverflowPage(m_doc, m_page, m_frame, next);
        } else {
            DeleteEmptyPagesAfter(m_doc, m_page->m_pageNumber + 1);
        }
        return;
    }
    if ((mark.flags & 0x01) && next && next->GetOwner() == m_lineList) {
        if (const int note = FindFootnoteToMove(m_doc, m_frame, next))
            PlaceFootnoteOnPage(m_doc, m_page, m_frame, note);
        OverflowFrameText(m_doc, m_page, m_frame, next);
    }
}
