// Applying a style of the document's table to the paragraphs at the caret: the style is picked by
// its place in the table and handed to the caret's range, all of it one undo step.
#include "editing/zelop.h"

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "model/style.h"
#include "undo/undomanager.h"

namespace {

constexpr uint32_t kStyleGroup = 8620;

} // namespace

bool TCZelOp::ApplyStyleOf(const QString& name)
{
    TCStyleAttArray* styles = m_document ? m_document->GetStyleAttArray() : nullptr;
    TCStyleAtt* style = styles ? styles->FindByName(name) : nullptr;
    return style && ApplyStyle(styles->IndexOfId(style->m_id), 0xFF);
}

bool TCZelOp::ApplyStyle(int n, int kind)
{
    CZelDoc* doc = m_document;
    TCStyleAttArray* styles = doc ? doc->GetStyleAttArray() : nullptr;
    if (!styles || n < 0)
        return false;
    TCStyleAtt* style = nullptr;
    if (kind == 0xFF) {
        style = styles->GetAt(n);
    } else {
        for (int i = 0, seen = 0; i < styles->GetSize() && !style; ++i) {
            TCStyleAtt* s = styles->GetAt(i);
            if (s && (s->m_flags & kind) && seen++ == n)
                style = s;
        }
    }
    TCCaret* caret = m_caret ? m_caret : doc->m_caret;
    if (!style || !caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return false; // selected frames and cells take styles through their own command
    TCUndoManager* undo = doc->m_undoManager;
    const int previous = undo ? undo->SetGroupMode(1, kStyleGroup) : 0;
    TCRange range(caret);
    const bool ok = range.ApplyStyle(this, style->m_id, true, true);
    if (undo)
        undo->SetGroupMode(previous, kStyleGroup);
    return ok;
}
