// The approval-record methods: records of the active document's frames found by name, their
// texts read and set, record frames made, counted and cleared. They take no document id: the
// active document and its active view are meant.
#include <functional>

#include "automation/dispatchtable.h"
#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/approvalfields.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "pictures/frameexport.h"
#include "table/table.h"
#include "view/pagedraw.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// The command SetRecordInfo sends to the active view through OnCommand.
constexpr int kRecordInfoCommand = 5213;
// Inset given to all four sides of a frame by ChangeToRecordFrame.
constexpr int kRecordMargin = 100;
// Shown by SetRecordImageFromFile when no bitmap could be loaded from the path.
constexpr unsigned kIdsFileMissing = 168;
// Frame flags the record frames change: the form marks, and the two bits a new record clears.
constexpr uint32_t kFormFlags = 0x1 | 0x200000;
constexpr uint32_t kRecordClearedFlags = 0x3000;
// Guards walks of damaged lists.
constexpr int kMaxFrames = 1000000;

// The id -1 stands for the active document. The answer can be null, so a method tests it, or a
// result derived from it, before using the document.
CZelDoc* ActiveDoc() { return TC_IF::DocumentFromDocId(-1); }
CZelView* ActiveView() { return TC_IF::ViewFromDocId(-1); }

// Accepts null, so FindRecordFrame and CaretFrame can pass what they have without a check. The
// walk below also returns groups, tables and other frames, and this test keeps those out of the
// exact name look-up.
bool IsRecordKind(const TCFrame* f) { return f && (f->m_type == TCFrame::kTextBox || f->m_type == TCFrame::kCellText); }

// Appends frames in reading order: a group first and then its members by recursion, a table first
// and then its cells. Frames inside a cell's own text are not entered. The vector is shared by the
// whole recursion, so the size limit counts all levels together.
void CollectFrom(const TCFrameList* list, std::vector<TCFrame*>& out, int depth)
{
    // The depth starts at 0 and grows by one for each group, so a group list that leads back to
    // itself ends after level 64.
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
    // The vector holds plain pointers and owns nothing. It is a snapshot: after frames are deleted
    // or added it must be collected again. A null document gives an empty vector, which lets
    // callers loop without a test.
    std::vector<TCFrame*> out;
    if (doc)
        CollectFrom(doc->GetBodyAnchoredFrames(), out, 0);
    return out;
}

// The first text box or cell whose record is named exactly so.
TCFrame* FindRecordFrame(CZelDoc* doc, const QString& name)
{
    // The comparison is case-sensitive, unlike FindFrameRecInfoByName with false as last argument.
    // With duplicate names the first frame in walk order wins.
    for (TCFrame* f : CollectFrames(doc))
        if (const TCFrameRecInfo* rec = RecInfoOf(f); rec && IsRecordKind(f) && rec->GetName() == name)
            return f;
    return nullptr;
}

int MaxSerial(const std::vector<TCFrame*>& frames)
{
    // Starts at 0, so a document without records gives 0 and the first field made by
    // CreateApproveField gets 1. Records on every kind of frame count here, not just those on
    // boxes and cells.
    int best = 0;
    for (const TCFrame* f : frames)
        if (const TCFrameRecInfo* rec = RecInfoOf(f))
            best = std::max<int>(best, rec->m_number);
    return best;
}

// The active view takes the keyboard focus: always, or only while the caret has a selection mode.
void FocusView(bool onlyWithCaretMode)
{
    // The caret mode is read when this runs. ThenFocus calls it after the method, so a mode the
    // method cleared no longer brings the focus.
    CZelDoc* doc = ActiveDoc();
    CZelView* view = doc ? ActiveView() : nullptr;
    if (view && (!onlyWithCaretMode || (doc->m_caret && doc->m_caret->m_mode != 0)))
        view->SetFocus();
}

// Runs a method and then focuses the view while the caret has a mode.
template <class F>
QVariant ThenFocus(F run)
{
    // The result is kept before the focus moves, and the method works on the caret as the caller
    // left it.
    QVariant result = run();
    FocusView(true);
    return result;
}

void InvalidateView()
{
    if (CZelView* view = ActiveView())
        view->InvalidateClientRect(nullptr, true);
}

TCFrame* CaretFrame(CZelDoc* doc)
{
    // Null when there is no document, no caret, no caret line, or when the line belongs to
    // something other than a text box or cell, such as the body text. Callers answer 0 then.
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
    // m_changed marks a record whose frame is still to be written. The mark is cleared after the
    // push, so a second call does nothing, and unmarked records are skipped. That is what keeps a
    // text set with a negative mode out of its frame.
    for (TCFrame* f : frames)
        if (TCFrameRecInfo* rec = RecInfoOf(f); rec && rec->m_changed) {
            PushRecInfoText(doc, f);
            rec->m_changed = 0;
        }
}

int SetText(TCFrameRecInfo* rec, CZelDoc* doc, const QString& text)
{
    // The length is counted in UTF-16 units, without a terminator. The pointer belongs to text and
    // is good only for this call.
    return SetRecInfoText(doc, rec, int(text.size()), reinterpret_cast<const char16_t*>(text.utf16()));
}

QVariant RecordText(const QString& name, bool trim)
{
    // A missing record and a record with no text both give an empty string. IsExistRecord tells
    // the two apart.
    const TCFrameRecInfo* rec = RecInfoOf(FindRecordFrame(ActiveDoc(), name));
    if (!rec)
        return QString();
    QString text = rec->GetText();
    // Only white space at the end goes: "Park  " becomes "Park", while leading spaces stay.
    if (trim)
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    return text;
}

// A negative mode changes the record alone, any other mode also writes the frame and updates the
// fields. The name must match exactly, else the answer is 0 and nothing changes.
QVariant SetRecordTextByName(const QString& name, int mode, const QString& text)
{
    CZelDoc* doc = ActiveDoc();
    if (!doc)
        return Long(0);
    // The read-only mark is lifted for the change and put back as it was afterwards.
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    // Only the saved bit is put back, so other flags changed in between survive. Each way out
    // after the mark was lifted has to run this.
    const auto restore = [&] { doc->m_flags |= readOnly; };
    TCFrame* frame = FindRecordFrame(doc, name);
    if (!frame) {
        restore();
        return Long(0);
    }
    if (mode < 0) {
        // Only the record: its frame keeps the old text until the record is next written.
        TCFrameRecInfo* rec = RecInfoOf(frame);
        // The earlier mark is kept and put back after SetText. Without this a later ApplyChanged
        // would push the new text. For example, with "new" in the frame and mode -1, the record
        // reads "record only" and the frame still reads "new".
        const uint8_t changed = rec->m_changed;
        SetText(rec, doc, text);
        rec->m_changed = changed;
    } else {
        // The order matters: the record gets its text first, then the frames are written from the
        // marked records, and the fields are updated last, when the new text is in place.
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
    // The field is made in the text box or cell holding the caret, not looked up by name.
    TCFrame* frame = CaretFrame(doc);
    if (!frame)
        return Long(0);
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(name);
    // Taken while the new record is still unattached, so its own number cannot count. With 7 as
    // the largest number the new one is 8.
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
    // Looks at every collected frame of whatever kind and drops only the record. The frame and its
    // text stay in the document.
    for (TCFrame* f : frames)
        if (f->GetRecordInfo()) {
            f->SetRecordInfo(nullptr);
            found = true;
        }
    // Also the way out for a null document: its walk is empty, so found stays false and doc is not
    // used below.
    if (!found)
        return Long(0);
    doc->SetModifiedMark(true);
    InvalidateView();
    return Long(1);
}

// Works in three passes: the records' texts are pushed into their frames, then text and picture of
// each record are emptied, then the marked records are written so that the frames become empty
// too. A document without records also answers 1 and is marked modified.
QVariant ClearAllRecords()
{
    CZelDoc* doc = ActiveDoc();
    if (!doc)
        return Long(0);
    const std::vector<TCFrame*> frames = CollectFrames(doc);
    for (TCFrame* f : frames)
        if (RecInfoOf(f))
            PushRecInfoText(doc, f);
    // A length of 0 with a null pointer empties the content. The first refusal answers 0, before
    // the frames are rewritten and the document is marked.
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
    // With false the name matches in any case, so "chief" reaches the record "Chief".
    TCFrameRecInfo* rec = FindFrameRecInfoByName(doc, name, false);
    if (!rec)
        return Long(0);
    // A negative serial takes the largest number in use, not the next one: when 12 is the largest,
    // -1 gives 12. CreateApproveField, in contrast, adds 1.
    rec->m_number = int16_t(serial < 0 ? GetMaxRecInfoField(doc) : serial);
    rec->m_dialogValue = uint8_t(a);
    // Replaces the dialog switch by bit 0 of option and leaves the other option bits of the record
    // as they were.
    rec->m_optionBits = uint8_t((rec->m_optionBits & ~TCFrameRecInfo::kDialogSwitch) | (option & 1));
    rec->m_keptByte2 = uint8_t(b);
    doc->SetModifiedMark(true);
    return Long(1);
}

QVariant ChangeToRecordFrame(const QString& name, int serial, int a, int b)
{
    // Turns the caret's frame into a record frame, or renames and renumbers the record it already
    // has. The text of the frame is not touched.
    CZelDoc* doc = ActiveDoc();
    TCFrame* frame = CaretFrame(doc);
    if (!frame)
        return Long(0);
    TCFrameRecInfo* rec = RecInfoOf(frame);
    if (!rec) {
        auto made = std::make_unique<TCFrameRecInfo>();
        made->m_number = int16_t(serial < 0 ? GetMaxRecInfoField(doc) : serial);
        // Taken before the move, which leaves made empty. From then on the frame owns the record
        // and rec only points to it.
        rec = made.get();
        frame->SetRecordInfo(std::move(made));
    } else {
        // An existing record takes the low 16 bits as they are, with no special case for a
        // negative serial: -2 is stored as 0xFFFE.
        rec->m_number = int16_t(uint16_t(serial));
    }
    rec->m_dialogValue = uint8_t(a);
    rec->m_keptByte2 = uint8_t(b);
    // The record keeps twenty characters at most, so a longer name must later be looked up by its
    // shortened form.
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
    // Sets or clears both form marks together and leaves the other flags of the frame alone.
    const auto set = [on](TCFrame* f) { f->m_flags = on ? (f->m_flags | kFormFlags) : (f->m_flags & ~kFormFlags); };
    set(frame);
    // By now a cell has been replaced by its table, so naming one cell marks the table and all its
    // cells alike.
    if (CTable* t = frame->m_type == TCFrame::kTable ? TableOfFrame(frame) : nullptr)
        for (TCTableCell* c = t->GetFirstCell(); c; c = c->m_next)
            if (c->GetFrame())
                set(c->GetFrame());
    doc->SetModifiedMark(true);
    return Long(1);
}

// 1 only when a field of that name was removed (an unknown name changes nothing and says so).
QVariant RemoveApproveField(const QString& name)
{
    // The view takes the focus even when the name turns out to be unknown.
    FocusView(false);
    CZelDoc* doc = ActiveDoc();
    CZelView* view = doc ? ActiveView() : nullptr;
    if (!view)
        return Long(0);
    const int removed = RemoveApprovalColumn(doc, view->GetZelOp(), name);
    InvalidateView();
    return Long(removed);
}

QVariant SetRecordImageFromFile(const QString& name, const QString& path)
{
    CZelDoc* doc = ActiveDoc();
    // The name is tested before the file is read, so an unknown name answers 0 without a message.
    if (!FindRecordFrame(doc, name))
        return Long(0);
    TCFrameRecInfo* rec = FindFrameRecInfoByName(doc, name, true);
    // The bytes come without the 14-byte file header. A missing or shortened file gives an empty
    // vector, and the record keeps its picture.
    const std::vector<uint8_t> dib = LoadDibFile(path);
    if (dib.empty()) {
        AppMessageBox(fw::LoadResourceString(kIdsFileMissing), fw::MB_OK);
        return Long(0);
    }
    if (!SetRecInfoImage(doc, rec, dib))
        return Long(0);
    // Writes the picture into the frame and clears the mark, then updates what depends on it, as
    // SetRecordTextByName does for texts.
    ApplyChanged(doc, CollectFrames(doc));
    ApplyChangedRecInfos(doc);
    UpdateFields(doc);
    return Long(1);
}

// The table frame a cell frame belongs to (the frame itself for any other).
TCFrame* OwningFrame(CZelDoc* doc, TCFrame* frame)
{
    if (frame->m_type != TCFrame::kCellText)
        return frame;
    for (TCFrame* f : CollectFrames(doc))
        if (CTable* t = f->m_type == TCFrame::kTable ? TableOfFrame(f) : nullptr)
            for (TCTableCell* c = t->GetFirstCell(); c; c = c->m_next)
                if (c->GetFrame() == frame)
                    return f;
    // Reached when the walk meets no table with this cell. The caller then goes on with the cell
    // frame itself.
    return frame;
}

QVariant DeleteRecordFrame(const QString& name)
{
    CZelDoc* doc = ActiveDoc();
    TCFrame* frame = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, name, false));
    // Each step passes null on, so the single test of op below covers a missing document, record,
    // frame and view.
    CZelView* view = frame ? ActiveView() : nullptr;
    TCZelOp* op = view ? view->GetZelOp() : nullptr;
    if (!op || !doc->m_selection)
        return Long(0);
    // A record in a cell therefore takes its whole table with it.
    frame = OwningFrame(doc, frame);
    frame->m_flags &= ~kFormFlags;
    // The deletion works on the selection, so everything selected before is dropped and the
    // caret's mode ended. Only the frame added next is left to delete.
    doc->m_selection->RemoveAll(false);
    if (doc->m_caret)
        doc->m_caret->ClearMode();
    doc->m_selection->AddTail(frame);
    // Deleted also from a read-only document, whose mark is put back afterwards.
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    op->DeleteSelectedObjects(0, 1);
    // The bit is cleared before the saved one is added, so the mark ends exactly as it was,
    // whatever the deletion did to it.
    doc->m_flags = (doc->m_flags & ~CZelDoc::kReadOnly) | readOnly;
    doc->UpdateAllViews(nullptr);
    return Long(1);
}

// Font size and colour of the caret's selection, as the attribute methods set them.
QVariant SetRecordTextAttributeByName(TC_IF& object, const QString& name, int size, uint32_t colour)
{
    FocusView(false);
    // The name only decides whether the call goes on. Size and colour go to the caret's selection,
    // wherever that is.
    if (!FindRecordFrame(ActiveDoc(), name))
        return Long(0);
    // Reuses the attribute methods through the same dispatch object, with -1 for the active
    // document. Their results are dropped, so the answer below is 1 even if one of them did
    // nothing.
    const auto call = [&object](const char* method, const QVariantList& args) {
        QVariantList results;
        if (const TCDispatchEntry* e = DispatchEntryByName(method))
            object.Call(e->dispid, args, results);
    };
    call("FontSize", {-1, QVariant::fromValue<short>(short(size))});
    // The colour is taken apart from the low byte up: 0x0000FF is passed as 255, 0, 0.
    call("TextForeColour", {-1, QVariant::fromValue<short>(short(colour & 0xFF)),
                            QVariant::fromValue<short>(short((colour >> 8) & 0xFF)),
                            QVariant::fromValue<short>(short((colour >> 16) & 0xFF))});
    return Long(1);
}

int CountRecordFrames()
{
    int n = 0;
    // Counts frames, not approval fields: a field added by AddApproveField has three boxes with a
    // record each and counts as three.
    for (const TCFrame* f : CollectFrames(ActiveDoc()))
        n += f->GetRecordInfo() ? 1 : 0;
    return n;
}

// Methods are found by these texts, so their spelling is part of the interface: callers must ask
// for "CretateApproveField" just so. Arguments are read by position. ChangeToRecordFrame takes its
// last value from index 4 and does not read index 3.
const TCFamilyMethod kMethods[] = {
    {"CretateApproveField", [](TC_IF&, QVariantList& a) { return ThenFocus([&] { return CreateApproveField(Str(a, 0)); }); }},
    {"IsExistRecord", [](TC_IF&, QVariantList& a) { return Bool(FindRecordFrame(ActiveDoc(), Str(a, 0)) != nullptr); }},
    {"IsExistRecordValue",
     [](TC_IF&, QVariantList& a) {
         const TCFrameRecInfo* rec = RecInfoOf(FindRecordFrame(ActiveDoc(), Str(a, 0)));
         // A record that exists but has no text answers false here and true in IsExistRecord.
         return Bool(rec && !rec->GetText().isEmpty());
     }},
    {"GetRecordTextByName", [](TC_IF&, QVariantList& a) { return RecordText(Str(a, 0), false); }},
    {"GetRecordTextByNameEx", [](TC_IF&, QVariantList& a) { return RecordText(Str(a, 0), I4(a, 1) != 0); }},
    {"SetRecordTextByName", [](TC_IF&, QVariantList& a) { return SetRecordTextByName(Str(a, 0), I4(a, 1), Str(a, 2)); }},
    {"RemoveApproveFieldAll", [](TC_IF&, QVariantList&) { return ThenFocus([] { return RemoveApproveFieldAll(); }); }},
    {"GetApproveFieldCount", [](TC_IF&, QVariantList&) { return ThenFocus([] { return Long(CountRecordFrames()); }); }},
    {"IsFormData", [](TC_IF&, QVariantList&) { return Bool(CountRecordFrames() > 0); }},
    {"ClearAllRecords", [](TC_IF&, QVariantList&) { return ClearAllRecords(); }},
    {"UpdateDocument",
     [](TC_IF&, QVariantList&) {
         // Updates fields only. Records are not written into their frames by this.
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
    {"RemoveApproveField", [](TC_IF&, QVariantList& a) { return RemoveApproveField(Str(a, 0)); }},
    {"RemoveApproveFieldIndex",
     [](TC_IF&, QVariantList& a) {
         // The number only finds the name, and the removal then goes by that name. An unknown
         // number answers 0 before the focus is moved.
         const TCFrameRecInfo* rec = FindRecInfoByNumber(ActiveDoc(), I4(a, 0), false);
         return rec ? RemoveApproveField(rec->GetName()) : Long(0);
     }},
    {"AddApproveField",
     [](TC_IF&, QVariantList& a) {
         FocusView(false);
         // Position 0 is the left end. A negative position or one beyond the count is the right
         // end. The caller gets no answer about whether a field was added.
         AddApproveField(ActiveDoc(), Str(a, 0), I4(a, 1));
         InvalidateView();
         return QVariant();
     }},
    {"SetRecordImageFromFile", [](TC_IF&, QVariantList& a) { return SetRecordImageFromFile(Str(a, 0), Str(a, 1)); }},
    {"DeleteRecordFrame", [](TC_IF&, QVariantList& a) { return DeleteRecordFrame(Str(a, 0)); }},
    {"ShowRecordName",
     [](TC_IF&, QVariantList& a) {
         // Like every method here, nothing happens without an active document.
         if (CZelDoc* doc = ActiveDoc()) {
             // The switch lives in the drawing state and not in the document, so the views have to
             // be told to draw again.
             DrawState().recordInfoDisplay = I4(a, 0) != 0;
             doc->UpdateAllViews(nullptr);
         }
         return QVariant();
     }},
    {"SetRecordTextAttributeByName",
     [](TC_IF& object, QVariantList& a) {
         return SetRecordTextAttributeByName(object, Str(a, 0), I2(a, 1), uint32_t(I4(a, 2)));
     }},
    {"SaveRecordFrameToImage",
     [](TC_IF&, QVariantList& a) {
         CZelDoc* doc = ActiveDoc();
         TCFrame* frame = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, Str(a, 0), false));
         // An unknown name answers 0 and no file is written.
         return Long(frame ? ExportFrameImage(*frame, *doc, Str(a, 1)) : 0);
     }},
    {"SetRecordFrameToForm", [](TC_IF&, QVariantList& a) { return SetRecordFrameToForm(Str(a, 0), I4(a, 1) != 0); }},
};

} // namespace

// The table has static storage, so the span stays good as long as the program runs.
std::span<const TCFamilyMethod> ApprovalFamilyMethods() { return kMethods; }
