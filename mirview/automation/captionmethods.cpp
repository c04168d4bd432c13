// The caption methods: a frame found by its id gets a caption box around it. A caption made by a
// script is not an undoable step: the history stays as it was and nothing is recorded.
#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "fields/captions.h"
#include "model/frame.h"
#include "undo/undomanager.h"

using namespace automation;

namespace {

constexpr uint32_t kAutoWidth = 0x2000; // option bit 5

struct BoxSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Restores the undo recording and the no-undo switch when the caption is made.
class NoUndoScope {
public:
    explicit NoUndoScope(CZelDoc* doc) : m_undo(doc->m_undoManager), m_bulk(EditState().bulkLoad)
    {
        if (m_undo) {
            m_recording = m_undo->m_recording;
            m_undo->m_recording = 0;
        }
        EditState().bulkLoad = true;
    }
    ~NoUndoScope()
    {
        if (m_undo)
            m_undo->m_recording = m_recording;
        EditState().bulkLoad = m_bulk;
    }
    NoUndoScope(const NoUndoScope&) = delete;
    NoUndoScope& operator=(const NoUndoScope&) = delete;

private:
    TCUndoManager* m_undo;
    int32_t m_recording = 0;
    bool m_bulk;
};

// Both methods: FALSE without a view or frame; TRUE, changing nothing, for a frame that has or is
// a caption. The size, when given, is the box's own (not fitted to its text).
QVariant Caption(QVariantList& a, const QString& text, const BoxSize* size)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc || !r.op->GetSelection())
        return Bool(false);
    TCPosition anchor;
    TCFrame* frame = FindDocumentFrameEx(r.doc, I4(a, 1), anchor, TCZelOp::kFullSearch);
    if (!frame)
        return Bool(false);
    if (GetCaptionState(frame) != 0)
        return Bool(true);
    const int position = I2(a, 2);
    if (position < 0 || position > 3)
        return Bool(false);
    TCSelectionSet* selection = r.op->GetSelection();
    selection->RemoveAll(false);
    selection->AddTail(frame);
    TCFrame* box = nullptr;
    {
        NoUndoScope noUndo(r.doc);
        box = InsertCaption(r.op, Str(a, 3), TCCaptionPosition(position), text);
    }
    selection->RemoveAll(false);
    if (!box)
        return Bool(false);
    if (size) {
        TRect rect = box->m_rect;
        rect.right = rect.left + size->cx;
        rect.bottom = rect.top + size->cy;
        box->SetFrameRect(rect, true);
    }
    box->m_flags |= kAutoWidth;
    return Bool(true);
}

QVariant InsertCaptionMethod(TC_IF&, QVariantList& a) { return Caption(a, Str(a, 4), nullptr); }

QVariant InsertCaptionExt(TC_IF&, QVariantList& a)
{
    const BoxSize size{I4(a, 4), I4(a, 5)};
    return Caption(a, QString(), &size);
}

const TCFamilyMethod kMethods[] = {
    {"InsertCaption", &InsertCaptionMethod},
    {"InsertCaptionExt", &InsertCaptionExt},
};

} // namespace

std::span<const TCFamilyMethod> CaptionFamilyMethods() { return kMethods; }
