// What the method families share: the view, engine, caret and document a document id resolves
// to, and the edit of the caret paragraph's attribute.
#pragma once

#include <cstdint>

#include "automation/families.h"
#include "automation/tcif.h"
#include "editing/zelop.h"
#include "model/paraatt.h"
#include "view/zelview.h"

namespace automation {

struct Resolved {
    CZelView* view = nullptr;
    TCZelOp* op = nullptr;
    TCCaret* caret = nullptr;
    CZelDoc* doc = nullptr;
};

// The view form of an id, with what hangs on the view; all null when it resolves to nothing.
inline Resolved Resolve(int32_t id)
{
    Resolved r;
    r.view = TC_IF::ViewFromDocId(id);
    r.op = r.view ? r.view->GetZelOp() : nullptr;
    r.caret = r.op ? r.op->GetCaret() : nullptr;
    r.doc = r.view ? r.view->GetDocument() : nullptr;
    return r;
}

// The caret paragraph's attribute (over the defaults), changed by `change`, which sets the mask
// of what it changed, and applied; record: the macro log receives the change. False when the id
// resolves to nothing or the change refuses.
template <typename Change>
QVariant EditParagraphAttribute(QVariantList& a, int record, Change change)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    TCParaAttChange edit;
    edit.att.SetDefault();
    op->GetParagraphAttribute(edit, false);
    edit.mask = 0;
    if (!change(edit))
        return Bool(false);
    op->ApplyParagraphAttribute(edit, record, 0, 0, false);
    return Bool(true);
}

} // namespace automation
