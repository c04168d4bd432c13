/*
 * Works on the heading tables anchored in the body text, which it recognises by the record name of
 * the first cell that has a record. No list of drafts is kept between calls: renumbering and
 * deletion each begin with a new scan by FindDraftHeadings and treat its text order as the
 * numbering. DeleteNthProposal takes its range from one scan, and after the deletion
 * RenumberProposalTitles scans again, because the lines and frames found earlier may be gone.
 */
#include "docfile/drafts.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/mergedata.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

namespace {

// Bounds the scan, so a line chain that loops back on itself cannot hang it.
constexpr int kMaxLines = 10000000;
const QString kDraft = QStringLiteral("\uC81C");   // 제
const QString kPlan = QStringLiteral("\uC548");    // 안

QString HeadingName(int n) { return kDraft + QString::number(n) + kPlan; }

TCLine* NextLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// Row and column count from 0; a row past the last one gives null.
TCFrame* CellFrame(CTable* table, int row, int column)
{
    TCTableRow* r = table ? table->GetFirstRow() : nullptr;
    for (int i = 0; r && i < row; ++i)
        r = r->GetNextRow();
    TCTableCell* c = r ? r->GetCellAt(column) : nullptr;
    return c ? c->GetFrame() : nullptr;
}

// The record of the first cell of the table that has one.
const TCFrameRecInfo* FirstCellRecord(CTable* table)
{
    for (TCTableCell* c = table ? table->GetFirstCell() : nullptr; c; c = c->m_next)
        if (const TCFrameRecInfo* rec = RecInfoOf(c->GetFrame()))
            return rec;
    return nullptr;
}

// True only for a real change, so a heading that already has its number does not mark the document
// modified. A frame without a record is not given one.
bool Rename(TCFrame* frame, const QString& name)
{
    TCFrameRecInfo* rec = RecInfoOf(frame);
    if (!rec || rec->GetName() == name)
        return false;
    rec->SetName(name);
    return true;
}

// Deletes the frame named so when it is a text box, as the Delete key does.
void DeleteNamedBox(CZelDoc* doc, TCZelOp* op, const QString& name)
{
    TCFrame* f = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, name, false));
    if (!f || f->m_type != TCFrame::kTextBox || !doc->m_selection)
        return;
    // The deletion works on the selection, so the box is made the only thing selected.
    doc->m_selection->RemoveAll(false);
    if (doc->m_caret)
        doc->m_caret->ClearMode();
    doc->m_selection->AddTail(f);
    // Read-only is lifted for the deletion alone. Just this bit is put back afterwards, so other
    // flags the deletion changes keep their new values.
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    op->DeleteSelectedObjects(0, 1);
    doc->m_flags = (doc->m_flags & ~CZelDoc::kReadOnly) | readOnly;
}

} // namespace

bool IsDraftHeadingName(const QString& name)
{
    // "제12안" has four characters and leaves "12" for the number; "제안" is turned down by its
    // length.
    if (name.size() < 3 || !name.startsWith(kDraft) || !name.endsWith(kPlan))
        return false;
    bool ok = false;
    name.mid(1, name.size() - 2).toInt(&ok);
    return ok;
}

std::vector<DraftHeading> FindDraftHeadings(CZelDoc* doc)
{
    std::vector<DraftHeading> out;
    int guard = 0;
    for (TCLine* l = doc ? doc->GetFirstBodyLine() : nullptr; l && guard < kMaxLines; l = NextLine(l), ++guard)
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* node = l->GetCharNode(uint16_t(i));
            if (!node->IsObject())
                continue;
            // An object character's value is the id of its frame. A frame that is no table yields
            // no record, yet still ends the search of this line.
            TCFrame* f = doc->FindFrameById(int32_t(node->value), l);
            const TCFrameRecInfo* rec = f && f->m_type == TCFrame::kTable ? FirstCellRecord(TableOfFrame(f)) : nullptr;
            if (rec && IsDraftHeadingName(rec->GetName()))
                out.push_back({l, f});
            break; // the line's first object decides
        }
    return out;
}

int RenumberProposalTitles(CZelDoc* doc)
{
    int changed = 0;
    int number = 2;
    for (const DraftHeading& h : FindDraftHeadings(doc)) {
        CTable* table = TableOfFrame(h.table);
        const QString n = QString::number(number);
        // The |= runs each Rename even after an earlier one returned true.
        changed |= Rename(CellFrame(table, 0, 0), HeadingName(number));
        changed |= Rename(CellFrame(table, 1, 1), QStringLiteral("\uC218\uC2E0") + n);
        changed |= Rename(CellFrame(table, 2, 1), QStringLiteral("\uCC38\uC870") + n);
        changed |= Rename(CellFrame(table, 3, 1), QStringLiteral("\uC81C\uBAA9") + n);
        if (TCFrame* title = CellFrame(table, 0, 1)) {
            TCFrameRecInfo text;
            const QString shown = QStringLiteral("(") + HeadingName(number) + QStringLiteral(")");
            SetRecInfoText(doc, &text, int(shown.size()), reinterpret_cast<const char16_t*>(shown.utf16()));
            ApplyRecInfoToFrame(doc, title, &text);
        }
        ++number;
    }
    if (changed)
        doc->SetModifiedMark(true);
    return changed;
}

int DeleteNthProposal(CZelDoc* doc, TCZelOp* op, int n)
{
    const std::vector<DraftHeading> headings = FindDraftHeadings(doc);
    // With headings 2, 3 and 4, n = 2 deletes from the line of heading 3 up to the line of heading
    // 4.
    if (!doc || !op || n <= 0 || n > int(headings.size()))
        return 0;
    TCLine* start = headings[size_t(n) - 1].line;
    TCLine* end = nullptr;
    // Index 0 on the next heading's line keeps that heading out of the range.
    int endIndex = 0;
    if (size_t(n) < headings.size()) {
        end = headings[size_t(n)].line;
    } else {
        // To the end of the text, before its last paragraph end.
        for (TCLine* l = start; l; l = NextLine(l))
            end = l;
        endIndex = std::max(0, end->GetCharCount() - 1);
    }
    // Done before the deletion, as the caret may stand on a line that is about to go.
    if (doc->m_caret)
        doc->m_caret->ReleaseLines();
    if (!DeleteTextRange(doc, start, end, 0, endIndex, 1, false))
        return 0;
    // The first draft has no heading, so the n-th heading belongs to draft n + 1.
    for (const QString& prefix : {QStringLiteral("\uBC1C\uC2E0\uBA85\uC758#"), QStringLiteral("\uC218\uC2E0\uCC98\uCC38\uC870#")})
        DeleteNamedBox(doc, op, prefix + QString::number(n + 1));
    RenumberProposalTitles(doc);
    // Needed besides the mark set by renumbering: deleting the last draft renames nothing.
    doc->SetModifiedMark(true);
    return 1;
}
