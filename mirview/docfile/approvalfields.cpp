/*
 * Finds, inserts, shifts and deletes approval columns by arithmetic on box rectangles; their
 * position is stored nowhere else. Adding and removing both start from a fresh collection, shift
 * the columns on the left of the affected place by one width, and then build or delete three
 * boxes. List index 0 is the rightmost column, while column numbers and the index the name search
 * reports start at 1, so the callers convert between the two. The collected entries hold frame
 * pointers they do not own, so a list serves one operation and is then dropped.
 */
#include "docfile/approvalfields.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "print/pagelayout.h"

using namespace approval;

namespace {

constexpr unsigned kLeftSide = 0, kRightSide = 1, kTopSide = 7;
// A ceiling for the search; the first column that lacks a box ends it sooner.
constexpr int kMaxColumns = 10000;
// Frame flags of a box: wrap mode (0x30), the second byte's 0x30, vertical alignment (0x0C).
constexpr uint32_t kBoxClearedFlags = 0x30 | 0x3000 | 0x0C;
// 0x04 lies inside the cleared 0x0C, so clearing and setting together replace the old alignment
// value: flags of 0x303C become 0x05.
constexpr uint32_t kBoxSetFlags = 0x1 | 0x04;
const QString kBoxFace = QStringLiteral("\uAD74\uB9BC\uCCB4");

// Page numbers run from 1 to the page count. A null document, 0 and a number past the end all give
// null, so callers need a single test.
TCPage* BodyPage(CZelDoc* doc, int pageIndex)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || pageIndex < 1 || pageIndex > pages->GetSize())
        return nullptr;
    return pages->GetAt(pageIndex - 1);
}

int32_t RightEdge(const TCPage* page) { return page->m_paper.m_width - page->m_layout.GetMargin(kRightSide); }

} // namespace

int CollectApprovalColumns(ApprovalColumnList& list, CZelDoc* doc, int pageIndex)
{
    TCPage* page = BodyPage(doc, pageIndex);
    TCFrameList* frames = page ? page->GetAnchoredFrameList() : nullptr;
    if (!frames)
        return 0;
    const int32_t T = page->m_layout.GetMargin(kTopSide), R = RightEdge(page);
    const TCTextAtt* att = doc->GetDefaultTextAtt();
    // One more accepted height, derived from the larger default text size: a size of 200 gives
    // 321, and without default attributes it is 1.
    const int32_t L = int32_t((att ? std::max(att->GetHangulSize(), att->GetLatinSize()) : 0) * 1.6 + 1.0);
    for (int n = 1; n <= kMaxColumns; ++n) {
        auto column = std::make_unique<ApprovalColumn>();
        // With the right edge at 10000, column 1 starts at 9150 and column 2 at 8300.
        const int32_t x = R - kWidth * n;
        for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
            const TRect& r = f->m_rect;
            const int32_t h = r.Height();
            // The match is exact: a box moved sideways or resized by a single twip no longer
            // counts as part of the column.
            if (r.left != x || r.Width() != kWidth || (h != kHeight && h != kHeight - kStrip && h != kStrip && h != L))
                continue;
            if (r.top != T && h != L && r.bottom != T + kHeight && r.top != T - kStrip)
                continue;
            // This test must come before the bottom-edge one. A field box from T+354 with height
            // 1063 ends at T+1417, as the bottom strip does, and would otherwise be filed as the
            // foot.
            if (r.top == T + kStrip && h == kHeight - kStrip)
                column->frames[1] = f;
            else if (r.top == T)
                column->frames[h == kHeight ? 1 : 0] = f;
            else if (r.top == T - kStrip)
                column->frames[0] = f;
            else if (r.bottom == T + kHeight)
                column->frames[2] = f;
            // Until all three slots are filled, a later match replaces an earlier one in the same
            // slot.
            if (column->head() && column->body() && column->foot())
                break;
        }
        if (!(column->head() && column->body() && column->foot()))
            break;
        list.push_back(std::move(column));
    }
    return int(list.size());
}

int ShiftApprovalColumns(ApprovalColumnList& list, CZelDoc* doc, bool toRight, size_t from)
{
    if (list.empty() || from >= list.size())
        return 0;
    const int32_t dx = toRight ? kWidth : -kWidth;
    for (size_t i = from; i < list.size(); ++i)
        for (TCFrame* f : list[i]->frames)
            if (f)
                f->SetFrameRect({f->m_rect.left + dx, f->m_rect.top, f->m_rect.right + dx, f->m_rect.bottom}, true);
    if (doc)
        doc->UpdateAllViews(nullptr);
    return 1;
}

// Text and paragraph attributes live in the document's tables and are referred to by index. The
// box's first line is therefore restyled by changing copies and pointing to a found or added
// entry; changing an entry in place would restyle other text that uses it.
int CreateApprovalBox(CZelDoc* doc, TCPage* page, const TRect& rect, const QString& name)
{
    TCFrame* frame = doc && page ? CreateTextBoxFrame(doc, page, rect) : nullptr;
    if (!frame)
        return 0;
    // The strips keep their exact height, below the least height of a text box.
    if (name.contains(u'*') || name.contains(u'@'))
        frame->SetFrameRect({frame->m_rect.left, frame->m_rect.top, frame->m_rect.right, rect.bottom}, true);
    frame->m_textDirection = 0;
    frame->m_flags = (frame->m_flags & ~kBoxClearedFlags) | kBoxSetFlags;
    frame->m_margins = {};
    frame->m_insets = {};
    if (TCLine* line = frame->GetFirstLine()) {
        if (TCCharNode* node = line->GetCharCount() > 0 ? line->GetCharNode(0) : nullptr) {
            TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(node->attr);
            if (TCFontArray* fonts = doc->GetFontArray()) {
                // The font copy starts from the text's own Hangul entry, else entry 0, else a
                // blank one, and only its face name is changed.
                const TCFontEntry* base = fonts->GetAt(att.GetHangulFace());
                TCFontEntry entry = base ? *base : (fonts->GetAt(0) ? *fonts->GetAt(0) : TCFontEntry());
                TCLogFont lf = entry.GetLogFont();
                lf.SetFaceName(kBoxFace);
                entry.SetLogFont(lf);
                const int face = fonts->FindOrAddFontEntry(&entry);
                if (face >= 0) {
                    att.SetHangulFace(uint16_t(face));
                    att.SetLatinFace(uint16_t(face));
                }
            }
            node->attr = doc->GetTextAttArray()->FindOrAdd(att);
        }
        if (TCParaAttArray* paras = doc->GetParaAttArray()) {
            TCParaAtt para = paras->GetAt(line->GetParaAttIndex());
            para.SetAlignment(2);
            para.SetLineSpacingValue(100);
            line->SetParaAttIndex(paras->FindOrAdd(para));
        }
    }
    // The field box's record name is what the name search compares later. The frame takes
    // ownership of the record.
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(name);
    frame->SetRecordInfo(std::move(rec));
    if (TCFrameList* list = page->GetAnchoredFrameList())
        list->AddFrame(frame, TCFrame::kNoZOrder);
    InvalidateFrameArea(doc, frame);
    return 1;
}

// The head covers T to T+354, the field box T+354 to T+1417 and the foot T+1063 to T+1417, shapes
// that the collector recognises. The caller must already have cleared the place.
int InsertApprovalColumn(CZelDoc* doc, int pageIndex, int n, const QString& name)
{
    TCPage* page = BodyPage(doc, pageIndex);
    if (!page)
        return 0;
    const int32_t T = page->m_layout.GetMargin(kTopSide);
    const int32_t x = RightEdge(page) - kWidth * n;
    if (x < page->m_layout.GetMargin(kLeftSide))
        return 0;
    const QString head = QStringLiteral("*") + name;
    if (!CreateApprovalBox(doc, page, {x, T + kStrip, x + kWidth, T + kHeight}, name)
        || !CreateApprovalBox(doc, page, {x, T, x + kWidth, T + kStrip}, head)
        || !CreateApprovalBox(doc, page, {x, T + kHeight - kStrip, x + kWidth, T + kHeight}, QStringLiteral("@") + head))
        return 0;
    doc->SetModifiedMark(true);
    return 1;
}

ApprovalColumn* FindApprovalColumnByName(const ApprovalColumnList& list, const QString& name, int* index)
{
    // The search runs from the right, so of two fields with the same name the rightmost is found.
    for (size_t i = 0; i < list.size(); ++i)
        if (const TCFrameRecInfo* rec = RecInfoOf(list[i]->body()); rec && rec->GetName() == name) {
            if (index)
                *index = int(i) + 1;
            return list[i].get();
        }
    if (index)
        *index = 0;
    return nullptr;
}

bool AddApproveField(CZelDoc* doc, const QString& name, int position)
{
    TCPage* page = BodyPage(doc, 1);
    if (!page)
        return false;
    ApprovalColumnList list;
    const int count = CollectApprovalColumns(list, doc, 1);
    // The row grows by one column on the left: nothing moves unless that column fits.
    if (RightEdge(page) - kWidth * (count + 1) < page->m_layout.GetMargin(kLeftSide))
        return false;
    // The number of fields that stay left of the new one. With three columns and position 1, index
    // 2 moves left and the new field becomes column 3; position 0 moves nothing and makes column
    // 4; -1 moves all three and makes column 1.
    const int kept = position < 0 || position >= count ? count : position;
    if (kept > 0)
        ShiftApprovalColumns(list, doc, false, size_t(count - kept));
    return InsertApprovalColumn(doc, 1, count - kept + 1, name) == 1;
}

int RemoveApprovalColumn(CZelDoc* doc, TCZelOp* op, const QString& name)
{
    ApprovalColumnList list;
    if (!doc || CollectApprovalColumns(list, doc, 1) == 0)
        return 0;
    int index = 0;
    ApprovalColumn* column = FindApprovalColumnByName(list, name, &index);
    TCSelectionSet* selection = doc->m_selection;
    // These checks precede the first move, so a result of 0 leaves every box where it was.
    if (!column || !op || !selection)
        return 0;
    // The 1-based index is also the 0-based index of the next column to the left: removing column
    // 2 moves index 2 and beyond. For the leftmost column it equals the list's size and nothing
    // moves.
    ShiftApprovalColumns(list, doc, true, size_t(index));
    selection->RemoveAll(false);
    if (doc->m_caret)
        doc->m_caret->ClearMode();
    // The deletion works on the selection, so the three boxes replace whatever was selected. A
    // collected column has no null box.
    for (TCFrame* f : column->frames)
        selection->AddTail(f);
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    op->DeleteSelectedObjects(0, 1);
    // Only the read-only bit returns to its former value; other flags changed during the deletion
    // are kept.
    doc->m_flags = (doc->m_flags & ~CZelDoc::kReadOnly) | readOnly;
    return 1;
}
