// Walks over a whole document's fields: updating all of them (also before a save and a print),
// one by name, finding a field's place, and the status-bar description of a field.
#include <algorithm>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/macrorecord.h"
#include "fields/fieldarray.h"
#include "fields/fieldcollect.h"
#include "fields/mergefields.h"
#include "fields/hyperfields.h"
#include "framework/strings.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "pictures/cntritem.h"
#include "model/line.h"
#include "print/printjob.h"

namespace {

// Updates, finds, describes and lists a document's fields by walking its character nodes and
// looking for field start marks. An update walk changes the text as it goes, so both the walk and
// the caret keep their place through position keys rather than line pointers. RunUpdateWalk holds
// the required order: save the caret, walk with window closes held back, apply the merge pictures,
// then restore the caret. The locating and collecting walks only read. InstallFieldServices hands
// the full update to the document and print services.
constexpr uint32_t kWalkOptions = TCDocWalker::kBodyLists | TCDocWalker::kAnchoredLists;

// Sees a start mark, then updates its field at the node after it (the field's own position).
class TCFieldUpdateWalker : public TCDocWalker {
public:
    TCFieldUpdateWalker(TCFieldArray* fields, uint32_t target, bool stopAfterFirst)
        : m_fields(fields), m_target(target), m_stopAfterFirst(stopAfterFirst)
    {
        // The text changes under the walk: the place is found again by a key, made only at the
        // fields updated (a key per node would cost a walk from the text's start each).
        m_keyOption = 2;
    }
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey* key) override
    {
        // Flags 0x01 pass this test and 0x21 do not. For such a node, value is the field's id.
        if (node->kind == 4 && (node->flags & 0x01) && !(node->flags & 0x20)) {
            m_current = node->value;
            return 0;
        }
        if (!m_current)
            return 0;
        const uint32_t id = m_current;
        // Cleared before the checks below, so a field that is skipped here is not tried again at
        // the following nodes.
        m_current = 0;
        if (m_target && id != m_target)
            return 0;
        TCField* f = m_fields->FindById(id);
        if (!f || !f->IsAutoUpdate())
            return 0;
        // Taken before the update, which may replace the very line and index the key is made from.
        if (key)
            key->Set(m_document, line->GetFrame(), line, index);
        m_fields->UpdateFieldAt(TCPosition(line, index), id, kUndoNone);
        ++m_updated;
        // Timers and repaints run between fields; typed keys and clicks wait for the walk's end
        // so that no edit or close lands in the middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (m_stopAfterFirst)
            m_stop = 1;
        // Returned only after an update, when the key has been set; the other paths leave the text
        // alone and return 0.
        return 1;
    }
    int m_updated = 0;

private:
    TCFieldArray* m_fields;
    // 0 means every auto-updating field, otherwise the one id to update.
    uint32_t m_target;
    bool m_stopAfterFirst;
    // Id from the start mark just passed, 0 when none is waiting for its next node.
    uint32_t m_current = 0;
};

// Notes the position just after the target's start mark.
class TCFieldLocateWalker : public TCDocWalker {
public:
    // The target must not be 0: m_last starts at 0, so the very first node would match.
    explicit TCFieldLocateWalker(uint32_t target) : m_target(target) {}
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey*) override
    {
        // Tested before this node is recorded, so a target whose start mark is directly followed
        // by another start mark is still found.
        if (m_last == m_target) {
            m_found = TCPosition(line, index);
            m_stop = 1;
            return 0;
        }
        m_last = (node->kind == 4 && (node->flags & 0x01) && !(node->flags & 0x20)) ? node->value : 0;
        return 0;
    }
    // Its line stays null until the target is found, which is how FindFieldPosition tells a miss.
    TCPosition m_found;

private:
    uint32_t m_target;
    uint32_t m_last = 0;
};

// While the walk lets queued events run between fields, a close posted meanwhile (a window's,
// and with it its document's) waits: it is held and posted again once the walk is over.
class TCCloseHold : public QObject {
public:
    TCCloseHold()
    {
        // A filter on the application object sees events before their targets do, so no window has
        // to be registered.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~TCCloseHold() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        // Posted rather than sent, so the closes are handled by a later event loop pass and not
        // inside this destructor. A target destroyed in the meantime reads as null and is skipped.
        for (const QPointer<QObject>& target : m_held)
            if (target)
                QCoreApplication::postEvent(target, new QCloseEvent);
    }
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Three closes for one window during the walk are posted again as one.
        if (std::find(m_held.begin(), m_held.end(), target) == m_held.end())
            m_held.emplace_back(target);
        return true;
    }

private:
    std::vector<QPointer<QObject>> m_held;
};

void RunUpdateWalk(CZelDoc* doc, uint32_t target, bool stopAfterFirst)
{
    TCFieldArray* fields = doc->GetFieldArray();
    if (!fields)
        return;
    // Override cursors stack, so this one needs the restore at the end; a return added in between
    // would leave the wait cursor showing.
    if (QGuiApplication::instance())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TCCaret* caret = doc->m_caret;
    TCPositionKey key;
    bool remembered = false;
    if (caret && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock) && caret->m_line) {
        // The highlight is toggled while the block mode is still set. The selection is not brought
        // back: the caret returns as a plain text caret.
        if (caret->m_mode == TCCaret::kBlock) {
            caret->ToggleSelectionHighlight();
            caret->m_mode = TCCaret::kText;
        }
        remembered = key.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index) != 0;
        caret->HideCaret();
    }
    {
        // Declared before the walker and so destroyed after it; the held closes are posted only
        // once the walker is gone.
        TCCloseHold closes;
        TCFieldUpdateWalker walker(fields, target, stopAfterFirst);
        if (walker.Init(doc, 1, kWalkOptions) == 1)
            walker.Run();
    }
    // Comes before the caret's key is resolved, so the key is looked up in the text as this step
    // leaves it.
    ApplyMergePictures(doc);
    if (remembered) {
        TCLine* line = nullptr;
        int index = 0;
        if (key.Resolve(doc, line, index, true) && line) {
            caret->SetPosition(line, index, TCCaret::kText);
            caret->ShowCaret();
        }
    }
    if (QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

void TCFieldArray::UpdateAllFields(CZelDoc* doc)
{
    // Recorded ahead of the checks, so the command enters the macro even when the document is
    // read-only.
    MacroRecordUpdateAllField();
    if (!doc || (doc->m_flags & CZelDoc::kReadOnly))
        return;
    RunUpdateWalk(doc, 0, false);
}

// Returns 0 on every path, so the result does not say whether a field was updated. A field that is
// not auto-updating is left as it is.
int TCFieldArray::UpdateFieldByName(CZelDoc* doc, const QString& name)
{
    TCField* f = doc && doc->GetFieldArray() ? doc->GetFieldArray()->FindByName(name) : nullptr;
    if (!f || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    RunUpdateWalk(doc, f->GetId(), true);
    return 0;
}

bool TCFieldArray::FindFieldPosition(CZelDoc* doc, const QString& name, TCPosition& out)
{
    TCField* f = doc && doc->GetFieldArray() ? doc->GetFieldArray()->FindByName(name) : nullptr;
    if (!f)
        return false;
    TCFieldLocateWalker walker(f->GetId());
    if (walker.Init(doc, 1, kWalkOptions) == 1)
        walker.Run();
    if (!walker.m_found.GetLine())
        return false;
    // Written only on success; after a false result the caller's position is unchanged.
    out = walker.m_found;
    return true;
}

QString TCFieldArray::DescribeField(uint32_t id) const
{
    TCField* f = FindById(id);
    if (!f)
        return {};
    QString text;
    switch (f->GetKindTag()) {
    case kFieldIndexItemTag: text = fw::LoadResourceString(9673); break;
    case kFieldIndexTag: text = fw::LoadResourceString(9674); break;
    case kFieldTocTag: text = fw::LoadResourceString(9675); break;
    case kFieldPageRefTag: text = fw::LoadResourceString(9676); break;
    case kFieldTimeDateTag: text = fw::LoadResourceString(9677); break;
    case kFieldHyperTag: text = static_cast<TCField_Hyper*>(f)->m_address; break;
    case kFieldHTMLContainerTag: text = fw::LoadResourceString(9684); break;
    case kFieldSequenceTag: text = fw::LoadResourceString(9685); break;
    case kFieldCheckTag: text = fw::LoadResourceString(9678); break;
    case kFieldMergeTag:
        // A column "City" gives string 9679 followed by "City]".
        text = fw::LoadResourceString(9679) + static_cast<TCField_Merge*>(f)->m_column + QStringLiteral("]");
        break;
    case kFieldRefTag: text = fw::LoadResourceString(9680); break;
    case kFieldStringTag: text = fw::LoadResourceString(9681); break;
    case kFieldListTag: text = fw::LoadResourceString(9682); break;
    case kFieldButtonTag: text = fw::LoadResourceString(9683); break;
    default: text = fw::LoadResourceString(9672); break;
    }
    // A form field named "Age" gets "[Age]" after its description.
    if (f->IsFormField())
        text += QStringLiteral("[") + f->GetName() + QStringLiteral("]");
    return text;
}

// The walk runs inside the constructor, so the lists are complete once the object exists, and
// empty for a null document. They are a snapshot and do not follow later edits.
TCFieldCollectWalker::TCFieldCollectWalker(CZelDoc* doc) : m_array(doc ? doc->GetFieldArray() : nullptr)
{
    if (m_array && Init(doc, 1, kBodyLists | kLayoutLists) == 1)
        Run();
}

int TCFieldCollectWalker::OnCharNode(TCLine*, int, TCCharNode* node, TCPositionKey*)
{
    // Marks whose id has no field in the array are left out. Ids are kept instead of pointers, so
    // FieldAt can notice a field removed since.
    if (node->kind == 4 && (node->flags & 0x01) && !(node->flags & 0x20) && m_array->FindById(node->value))
        m_fields.push_back(node->value);
    return 0;
}

void TCFieldCollectWalker::OnFrameBegin(TCFrame* frame)
{
    if (frame && dynamic_cast<CZelCntrItem*>(frame->GetContent()))
        m_frames.push_back(frame);
}

// The outputs are cleared first, so a bad index or a vanished field leaves an empty name and id 0.
bool TCFieldCollectWalker::FieldAt(int index, QString& name, uint32_t& id) const
{
    name.clear();
    id = 0;
    const TCField* f = index >= 0 && index < FieldCount() && m_array ? m_array->FindById(m_fields[size_t(index)]) : nullptr;
    if (!f)
        return false;
    name = f->GetName();
    id = f->GetId();
    return true;
}

TCFrame* TCFieldCollectWalker::FrameAt(int index) const
{
    return index >= 0 && index < FrameCount() ? m_frames[size_t(index)] : nullptr;
}

CZelCntrItem* TCFieldCollectWalker::ObjectAt(int index) const
{
    TCFrame* frame = FrameAt(index);
    // Cast again because the frame's content may have changed since it was collected.
    return frame ? dynamic_cast<CZelCntrItem*>(frame->GetContent()) : nullptr;
}

void InstallFieldServices()
{
    CZelDoc::GetServices().updateAllFields = [](CZelDoc& doc) { TCFieldArray::UpdateAllFields(&doc); };
    PrintServices().updateAllFields = [](CZelDoc& doc) {
        // As before a save: a document with no field but the placeholder has nothing to walk.
        if (doc.GetFieldArray() && doc.GetFieldArray()->GetSize() > 1)
            TCFieldArray::UpdateAllFields(&doc);
    };
}
