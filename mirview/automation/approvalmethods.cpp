// The approval-record methods: records of the active document's frames found by name, their
// texts read and set, record frames made, counted and cleared. They take no document id: the
// active document and its active view are meant.
#include <functional>

#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "table/table.h"
#include "view/zelview.h"

using namespace automation;

namespace {

constexpr int kRecordInfoCommand = 5213;
constexpr int kRecordMargin = 100;
// Frame flags the record frames change: the form marks, and the two bits a new record clears.
constexpr uint32_t kFormFlags = 0x1 | 0x200000;
constexpr uint32_t kRecordClearedFlags = 0x3000;
// Guards walks of damaged lists.
constexpr int kMaxFrames = 1000000;

CZelDoc* ActiveDoc() { return TC_IF::DocumentFromDocId(-1); }
CZelView* ActiveView() { return TC_IF::ViewFromDocId(-1); }

bool IsRecordKind(const TCFrame* f) { return f && (f->m_type == TCFrame::kTextBox || f->m_type == TCFrame::kCellText); }

void CollectFrom(const TCFrameList* list, std::vector<TCFrame*>& out, int depth)
{
    if (!list || depth > 64)
        return;
    for (TCFrame* f = list->GetFirst(); f && out.size() < size_t(kMaxFrames); f = list->GetNext(f)) {
        out.push_back(f);
        if (f->m_type == TCFrame::kGroup)
            CollectFrom(f->GetGroupList(), out, depth + 1);
        else if (f->m_type == TCFrame::kTable)
            if (CTable* table = TableOfFrame(f))
                for (TCTableCell* c = table->GetFirstCell(); c && out.size() < size_t(kMaxFrames); c = c->m_next)
                    if (c->GetFrame())
                        out.push_back(c->GetFrame());
    }
}

// The frames placed in the body text in list order, a group's members after it, a table's cells
// after it row by row.
std::vector<TCFrame*> CollectFrames(CZelDoc* doc)
{
    std::vector<TCFrame*> out;
    if (doc)
        CollectFrom(doc->GetBodyAnchoredFrames(), out, 0);
    return out;
}

// The first text box or cell whose record is named exactly so.
TCFrame* FindRecordFrame(CZelDoc* doc, const QString& name)
{
    for (TCFrame* f : CollectFrames(doc))
        if (const TCFrameRecInfo* rec = RecInfoOf(f); rec && IsRecordKind(f) && rec->GetName() == name)
            return f;
    return nullptr;
}

int MaxSerial(const std::vector<TCFrame*>& frames)
{
    int best = 0;
    for (const TCFrame* f : frames)
        if (const TCFrameRecInfo* rec = RecInfoOf(f))
            best = std::max<int>(best, rec->m_number);
    return best;
}

void InvalidateView()
{
    if (CZelView* view = ActiveView())
        view->InvalidateClientRect(nullptr, true);
}

TCFrame* CaretFrame(CZelDoc* doc)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCFrame* f = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    return IsRecordKind(f) ? f : nullptr;
}

void UpdateFields(CZelDoc* doc)
{
    if (doc && doc->GetFieldArray())
        TCFieldArray::UpdateAllFields(doc);
}

// Pushes the changed records of the walk's frames into them.
void ApplyChanged(CZelDoc* doc, const std::vector<TCFrame*>& frames)
{
    for (TCFrame* f : frames)
        if (TCFrameRecInfo* rec = RecInfoOf(f); rec && rec->m_changed) {
            PushRecInfoText(doc, f);
            rec->m_changed = 0;
        }
}

int SetText(TCFrameRecInfo* rec, CZelDoc* doc, const QString& text)
{
    return SetRecInfoText(doc, rec, int(text.size()), reinterpret_cast<const char16_t*>(text.utf16()));
}

QVariant RecordText(const QString& name, bool trim)
{
    const TCFrameRecInfo* rec = RecInfoOf(FindRecordFrame(ActiveDoc(), name));
    if (!rec)
        return QString();
    QString text = rec->GetText();
    if (trim)
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    return text;
}

QVariant SetRecordTextByName(const QString& name, int mode, const QString& text)
{
    CZelDoc* doc = ActiveDoc();
    if (!doc)
        return Long(0);
    // The read-only mark is lifted for the change and put back as it was afterwards.
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    const auto restore = [&] { doc->m_flags |= readOnly; };
    TCFrame* frame = FindRecordFrame(doc, name);
    if (!frame) {
        restore();
        return Long(0);
    }
    if (mode < 0) {
        // Only the record: its frame keeps the old text until the record is next written.
        TCFrameRecInfo* rec = RecInfoOf(frame);
        const uint8_t changed = rec->m_changed;
        SetText(rec, doc, text);
        rec->m_changed = changed;
    } else {
        SetText(FindFrameRecInfoByName(doc, name, true), doc, text);
        ApplyChanged(doc, CollectFrames(doc));
        ApplyChangedRecInfos(doc);
        UpdateFields(doc);
    }
    restore();
    return Long(1);
}

QVariant CreateApproveField(const QString& name)
{
    CZelDoc* doc = ActiveDoc();
    TCFrame* frame = CaretFrame(doc);
    if (!frame)
        return Long(0);
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(name);
    rec->m_number = int16_t(MaxSerial(CollectFrames(doc)) + 1);
    frame->SetRecordInfo(std::move(rec));
    doc->SetModifiedMark(true);
    InvalidateView();
    return Long(1);
}

QVariant RemoveApproveFieldAll()
{
    CZelDoc* doc = ActiveDoc();
    const std::vector<TCFrame*> frames = CollectFrames(doc);
    bool found = false;
    for (TCFrame* f : frames)
        if (f->GetRecordInfo()) {
            f->SetRecordInfo(nullptr);
            found = true;
        }
    if (!found)
        return Long(0);
    doc->SetModifiedMark(true);
    InvalidateView();
    return Long(1);
}

QVariant ClearAllRecords()
{
    CZelDoc* doc = ActiveDoc();
    if (!doc)
        return Long(0);
    const std::vector<TCFrame*> frames = CollectFrames(doc);
    for (TCFrame* f : frames)
        if (RecInfoOf(f))
            PushRecInfoText(doc, f);
    for (TCFrame* f : frames)
        if (TCFrameRecInfo* rec = RecInfoOf(f))
            if (!SetRecInfoTextRaw(doc, rec, 0, nullptr) || !SetRecInfoPictureRaw(doc, rec, 0, nullptr))
                return Long(0);
    ApplyChanged(doc, frames);
    doc->SetModifiedMark(true);
    return Long(1);
}

QVariant SetRecordAttribute(const QString& name, int serial, int a, int option, int b)
{
    CZelDoc* doc = ActiveDoc();
    TCFrameRecInfo* rec = FindFrameRecInfoByName(doc, name, false);
    if (!rec)
        return Long(0);
    rec->m_number = int16_t(serial < 0 ? GetMaxRecInfoField(doc) : serial);
    rec->m_dialogValue = uint8_t(a);
    rec->m_optionBits = uint8_t((rec->m_optionBits & ~TCFrameRecInfo::kDialogSwitch) | (option & 1));
    rec->m_keptByte2 = uint8_t(b);
    doc->SetModifiedMark(true);
    return Long(1);
}

QVariant ChangeToRecordFrame(const QString& name, int serial, int a, int b)
{
    CZelDoc* doc = ActiveDoc();
    TCFrame* frame = CaretFrame(doc);
    if (!frame)
        return Long(0);
    TCFrameRecInfo* rec = RecInfoOf(frame);
    if (!rec) {
        auto made = std::make_unique<TCFrameRecInfo>();
        made->m_number = int16_t(serial < 0 ? GetMaxRecInfoField(doc) : serial);
        rec = made.get();
        frame->SetRecordInfo(std::move(made));
    } else {
        rec->m_number = int16_t(uint16_t(serial));
    }
    rec->m_dialogValue = uint8_t(a);
    rec->m_keptByte2 = uint8_t(b);
    rec->SetName(name);
    frame->m_insets = {kRecordMargin, kRecordMargin, kRecordMargin, kRecordMargin};
    frame->m_flags &= ~kRecordClearedFlags;
    InvalidateFrameArea(doc, frame);
    doc->SetModifiedMark(true);
    return Long(1);
}

QVariant SetRecordFrameToForm(const QString& name, bool on)
{
    CZelDoc* doc = ActiveDoc();
    TCFrame* frame = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, name, false));
    if (!frame)
        return Long(0);
    // A cell stands for its whole table.
    if (frame->m_type == TCFrame::kCellText)
        for (TCFrame* f : CollectFrames(doc))
            if (CTable* t = f->m_type == TCFrame::kTable ? TableOfFrame(f) : nullptr)
                for (TCTableCell* c = t->GetFirstCell(); c; c = c->m_next)
                    if (c->GetFrame() == frame)
                        frame = f;
    const auto set = [on](TCFrame* f) { f->m_flags = on ? (f->m_flags | kFormFlags) : (f->m_flags & ~kFormFlags); };
    set(frame);
    if (CTable* t = frame->m_type == TCFrame::kTable ? TableOfFrame(frame) : nullptr)
        for (TCTableCell* c = t->GetFirstCell(); c; c = c->m_next)
            if (c->GetFrame())
                set(c->GetFrame());
    doc->SetModifiedMark(true);
    return Long(1);
}

int CountRecordFrames()
{
    int n = 0;
    for (const TCFrame* f : CollectFrames(ActiveDoc()))
        n += f->GetRecordInfo() ? 1 : 0;
    return n;
}

const TCFamilyMethod kMethods[] = {
    {"CretateApproveField", [](TC_IF&, QVariantList& a) { return CreateApproveField(Str(a, 0)); }},
    {"IsExistRecord", [](TC_IF&, QVariantList& a) { return Bool(FindRecordFrame(ActiveDoc(), Str(a, 0)) != nullptr); }},
    {"IsExistRecordValue",
     [](TC_IF&, QVariantList& a) {
         const TCFrameRecInfo* rec = RecInfoOf(FindRecordFrame(ActiveDoc(), Str(a, 0)));
         return Bool(rec && !rec->GetText().isEmpty());
     }},
    {"GetRecordTextByName", [](TC_IF&, QVariantList& a) { return RecordText(Str(a, 0), false); }},
    {"GetRecordTextByNameEx", [](TC_IF&, QVariantList& a) { return RecordText(Str(a, 0), I4(a, 1) != 0); }},
    {"SetRecordTextByName", [](TC_IF&, QVariantList& a) { return SetRecordTextByName(Str(a, 0), I4(a, 1), Str(a, 2)); }},
    {"RemoveApproveFieldAll", [](TC_IF&, QVariantList&) { return RemoveApproveFieldAll(); }},
    {"GetApproveFieldCount", [](TC_IF&, QVariantList&) { return Long(CountRecordFrames()); }},
    {"IsFormData", [](TC_IF&, QVariantList&) { return Bool(CountRecordFrames() > 0); }},
    {"ClearAllRecords", [](TC_IF&, QVariantList&) { return ClearAllRecords(); }},
    {"UpdateDocument",
     [](TC_IF&, QVariantList&) {
         UpdateFields(ActiveDoc());
         return QVariant();
     }},
    {"SetRecordAttribute",
     [](TC_IF&, QVariantList& a) { return SetRecordAttribute(Str(a, 0), I4(a, 1), I4(a, 2), I4(a, 3), I4(a, 4)); }},
    {"ChangeToRecordFrame",
     [](TC_IF&, QVariantList& a) { return ChangeToRecordFrame(Str(a, 0), I4(a, 1), I4(a, 2), I4(a, 4)); }},
    {"SetRecordInfo",
     [](TC_IF&, QVariantList&) {
         if (CZelView* view = ActiveDoc() ? ActiveView() : nullptr)
             view->OnCommand(kRecordInfoCommand);
         return QVariant();
     }},
    {"SetRecordFrameToForm", [](TC_IF&, QVariantList& a) { return SetRecordFrameToForm(Str(a, 0), I4(a, 1) != 0); }},
};

} // namespace

std::span<const TCFamilyMethod> ApprovalFamilyMethods() { return kMethods; }
