/*
 * Runs mail and label merges: for each listed record it puts the record number into the shared
 * merge state, refreshes the form's merge fields from it, and then prints the form or copies its
 * pages through the pending pages clip into a new document. Both runs open and check the form,
 * loop over the records, reset the state, delete a temporary data file and finish the form, in
 * that order. Scope objects meanwhile hold back undo, idle work and the user's own clip. The run
 * info and merge state exist once per process, so a run started inside another would overwrite
 * them. Label templates with two merge fields are made here too.
 */
#include "fields/mergerun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <QFile>
#include <QFileInfo>

#include "app/mainframe.h"
#include "app/mainstatusbar.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "caret/clipdata.h"
#include "caret/documentclip.h"
#include "caret/selectionset.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "editing/framemove.h"
#include "editing/pageinsert.h"
#include "editing/selectiondrop.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "model/docwalker.h"
#include "editing/charnode.h"
#include "fields/mergefields.h"
#include "fields/mergeinsert.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/opendocs.h"
#include "layout/pagerange.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/labelsheet.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "app/dispoptions.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

constexpr uint32_t kMailMergeResult = 0x10000000;  // bit 28
constexpr uint32_t kLabelMergeResult = 0x08000000; // bit 27
constexpr int kProgressText = 9594;
constexpr int kPrintDirect = 57608;

// The copy of the running merge's info that CurrentMergeRun hands out. RunState fills it when a
// run begins and puts the defaults back at the end.
MergeRunInfo& Run()
{
    static MergeRunInfo run;
    return run;
}

// Absolute paths, so that a relative and a full spelling of one file match. The set lives in
// memory only: a file noted in an earlier session is not recognised and so is never deleted.
std::set<QString>& TemporaryFiles()
{
    static std::set<QString> files;
    return files;
}

// An installed hook replaces the message box, and its return value counts as the button pressed.
int Message(const QString& text, unsigned type)
{
    if (MergeHooks().message)
        return MergeHooks().message(text, type);
    return AppMessageBox(text, type);
}

// A string without a placeholder still shows the path, appended after a space.
QString WithPath(int id, const QString& path)
{
    QString text = fw::LoadResourceString(unsigned(id));
    return text.contains(u"%s") ? text.replace(QStringLiteral("%s"), path) : text + u' ' + path;
}

void TooManyRecords()
{
    QString text = fw::LoadResourceString(9019);
    text.replace(QStringLiteral("%d"), QString::number(MergeRunInfo::kMaxRecords));
    Message(text, fw::MB_OK | fw::MB_ICONEXCLAMATION);
}

// A run asked to remove its data file removes it only when a wizard wrote it for the run: the
// flag comes from outside input and must never take a user's own file.
void DeleteDataWhenAsked(const MergeRunInfo& info)
{
    if (!info.deleteData || !IsMergeTemporaryFile(info.dataPath))
        return;
    QFile::remove(info.dataPath);
    // Forgotten whether or not the removal worked, so that a file which later appears at this path
    // is not taken for a temporary one.
    TemporaryFiles().erase(QFileInfo(info.dataPath).absoluteFilePath());
}

// The merge state goes back to fresh however the run ends, so that no merge field of any
// document keeps reading a finished (or failed) run's data.
class RunState {
public:
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;
    ~RunState() { Reset(); }
    // From here on merge fields find their data through the path. Record 0 means none chosen yet;
    // Go picks one.
    void Begin(const MergeRunInfo& info)
    {
        Run() = info;
        MergeState().dataPath = info.dataPath;
        MergeState().record = 0;
    }
    static void Go(uint32_t record) { MergeState().record = record; }
    // The runs call this themselves before they delete the data file and finish the form. The
    // destructor's second call then changes nothing, but it covers the exits that return early.
    static void Reset()
    {
        Run().Reset();
        MergeState().dataPath.clear();
        MergeState().secondText.clear();
        MergeState().record = 0;
    }
};

// The user's pending pages clip is kept out of the run's way and comes back at every exit.
struct ClipAside {
    std::unique_ptr<TCClipData> clip = TakePendingDocumentClip();
    ClipAside() = default;
    ClipAside(const ClipAside&) = delete;
    ClipAside& operator=(const ClipAside&) = delete;
    ~ClipAside() { RestorePendingDocumentClip(std::move(clip)); }
};

// Idle work (background layout and spelling) waits while a run changes documents under it.
int& IdlePauses()
{
    // Counted rather than flagged, so that overlapping pauses last until the last of them ends.
    static int pauses = 0;
    return pauses;
}
struct IdlePause {
    IdlePause() { ++IdlePauses(); }
    IdlePause(const IdlePause&) = delete;
    IdlePause& operator=(const IdlePause&) = delete;
    ~IdlePause() { --IdlePauses(); }
};

// The bar stays null when there is no main frame, no status bar, or when BeginProgress refuses.
// Set and the destructor then do nothing, so a progress display this object did not start is never
// ended by it.
struct Progress {
    CMainStatusBar* bar = nullptr;
    Progress()
    {
        if (CMainFrame* frame = TheApp().GetMainFrame())
            bar = frame->GetStatusBar();
        if (bar && !bar->BeginProgress(kProgressText))
            bar = nullptr;
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Set(int done, int total) const
    {
        // Multiplied in 64 bits before the division, which keeps the fraction and cannot overflow:
        // 3 of 8 gives 37.
        if (bar && total > 0)
            bar->SetProgressPos(int(int64_t(done) * 100 / total));
    }
    ~Progress()
    {
        if (bar)
            bar->EndProgress();
    }
};

// The document a run works on: the active one, one already open at the path, or opened for
// the run (then closed again at its end).
struct RunDocument {
    CZelDoc* doc = nullptr;
    bool opened = false;
    bool modified = false;
    uint32_t readOnly = 0;

    // Gives false when no active document was passed, the path is empty or the file could not be
    // opened; doc is then null and Finish does nothing. The opened mark is set only for a document
    // this call opened, so one the user already had open is never closed.
    bool Open(const MergeRunInfo& info, CZelDoc* active)
    {
        if (info.useActive) {
            doc = active;
        } else if (!info.formPath.isEmpty()) {
            doc = TheApp().FindDocumentByPathName(info.formPath);
            if (!doc) {
                // An untouched new document would give way to the opened one, and with it the
                // window whose command started the run: it is held for the open.
                TCDocTemplate* docs = TheApp().GetDocTemplate();
                CZelDoc* current = docs ? docs->GetActiveDocument() : nullptr;
                const bool hold = current && !current->IsModified();
                if (hold)
                    current->SetModifiedMark(true);
                doc = TheApp().OpenDocumentOfType(info.formPath, -1, false, 0, 0);
                if (hold)
                    current->SetModifiedMark(false);
                opened = doc != nullptr;
            }
        }
        if (doc) {
            // Noted before the run refreshes any field, since that may mark the form as modified.
            modified = doc->IsModified();
            // A form opened read-only (a shared or write-protected file) still takes each
            // record's values: the run never saves it, and the mark comes back at the end.
            readOnly = doc->m_flags & CZelDoc::kReadOnly;
            doc->m_flags &= ~CZelDoc::kReadOnly;
        }
        return doc != nullptr;
    }
    // Back as it was: its modified mark restored, redrawing resumed, or closed when opened here.
    void Finish()
    {
        if (!doc)
            return;
        doc->SetModifiedMark(modified);
        // Holds the bit only if it was set at the start, so a writable form stays writable.
        doc->m_flags |= readOnly;
        // The windows go while the document still exists; only then is it closed.
        if (opened) {
            if (CMainFrame* frame = TheApp().GetMainFrame())
                frame->DeleteDocumentWindows(doc);
            if (TCDocTemplate* docs = TheApp().GetDocTemplate())
                docs->CloseDocument(doc);
        } else if (doc->m_flags & CZelDoc::kRedrawSuspended) {
            // The argument 1 resumes redrawing here; the runs pass 0 when they begin.
            doc->SetRedrawSuspended(1);
        }
        // A second call finds no document and returns.
        doc = nullptr;
    }
};

// Accepts null, because the label merge's failure path also comes here when no document could be
// made.
void CloseNewDocument(CZelDoc* doc)
{
    if (!doc)
        return;
    if (CMainFrame* frame = TheApp().GetMainFrame())
        frame->DeleteDocumentWindows(doc);
    if (TCDocTemplate* docs = TheApp().GetDocTemplate())
        docs->CloseDocument(doc);
}

// Runs a command in the document's first view (a window-less one when it has no window).
void RunInFirstView(CZelDoc* doc, int command)
{
    // Listeners of other kinds fail the cast and are passed over; after a loop without a match
    // this is null again.
    CZelView* first = nullptr;
    for (fw::Document::Listener* listener : doc->GetListeners())
        if ((first = dynamic_cast<CZelView*>(listener)))
            break;
    std::unique_ptr<CZelView> own;
    if (!first) {
        // Owned by this function, so the temporary view lasts until the command has returned.
        own = std::make_unique<CZelView>(doc);
        own->OnInitialUpdate();
        first = own.get();
    }
    first->OnCommand(command);
}

// Merged copies keep the text they were given.
void FreezeMergeFields(CZelDoc* doc)
{
    // Only merge fields are switched off; fields of other kinds keep their own update setting.
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    for (int i = 0; fields && i < fields->GetSize(); ++i)
        if (auto* merge = dynamic_cast<TCField_Merge*>(fields->GetAt(i)))
            merge->m_updateFlag = 0;
}

// Pages are numbered from 1, so this is also the last page's number, and 0 when there is no
// document or page array.
int BodyPageCount(CZelDoc* doc) { return doc && doc->GetBodyPages() ? doc->GetBodyPages()->GetSize() : 0; }

// Paper of the given size in inches on every page of the document.
bool SetPaper(CZelDoc* doc, float width, float height)
{
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    // Written as negations so that a NaN size is refused along with zero and negative ones. The
    // limit of 100 inches also keeps the conversion to twips well within 32 bits.
    if (!op || !(width > 0) || !(height > 0) || width > 100 || height > 100)
        return false;
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    // The present setup is read first and handed back with only the paper changed, so pagination
    // and both layouts stay as they are.
    op->GetPageSetup(&pagination, &paper, &a, &b);
    // There are 1440 twips to the inch, less 1 in width and 2 in height: paper of 4 by 2 inches
    // becomes 5759 by 2878.
    paper.SetPaperSize(int32_t(1440 * width) - 1, int32_t(1440 * height) - 2);
    paper.m_landscape = width > height ? 1 : 0;
    return op->ApplyPageSetup(true, paper, pagination, a, b) != 0;
}

void ShowAtFullSize(CZelDoc* doc)
{
    if (TCZelOp* op = doc ? doc->GetZelOp() : nullptr)
        if (TCViewInterface* view = op->GetView())
            view->SetZoom(100);
}

// The label sheets keep their size: no fitting to the window resizes them later.
void StopZoomFitting(CZelDoc* doc)
{
    if (TCZelOp* op = doc ? doc->GetZelOp() : nullptr) {
        DisplayOptionBits options;
        options.SetWord(op->m_optionBits);
        // One bit is cleared in a copy of the word and the whole written back, so the other
        // display options keep their values.
        options.Set(14, 0);
        op->m_optionBits = options.GetWord();
    }
}

// The finished document starts with nothing to undo, so the user cannot step back into the middle
// of its making.
void ClearHistory(CZelDoc* doc)
{
    if (TCZelOp* op = doc ? doc->GetZelOp() : nullptr)
        if (TCUndoManager* undo = op->GetUndoManager())
            undo->Clear();
}

} // namespace

void MergeRunInfo::Reset()
{
    *this = MergeRunInfo();
}

// The count is first held between 0 and what the array can carry, then the list ends at its first
// zero: count 5 with records 4, 7, 0, 2, 9 gives 2. A negative count gives 0.
int MergeRunInfo::ListedRecords() const
{
    const int limit = std::clamp(count, 0, std::min(kMaxRecords, int(records.size())));
    int n = 0;
    while (n < limit && records[size_t(n)] != 0)
        ++n;
    return n;
}

const MergeRunInfo& CurrentMergeRun() { return Run(); }

bool MergeRunPausesIdleWork() { return IdlePauses() > 0; }

void NoteMergeTemporaryFile(const QString& path)
{
    if (!path.isEmpty())
        TemporaryFiles().insert(QFileInfo(path).absoluteFilePath());
}

bool IsMergeTemporaryFile(const QString& path)
{
    return !path.isEmpty() && TemporaryFiles().count(QFileInfo(path).absoluteFilePath()) > 0;
}

MergeRunHooks& MergeHooks()
{
    static MergeRunHooks hooks;
    return hooks;
}

namespace {

// Looks for a field start mark of a merge field in the body text and in every text box, a label
// sheet's only text; stops at the first one.
class MergeFieldFinder : public TCDocWalker {
public:
    explicit MergeFieldFinder(TCFieldArray* fields) : m_fields(fields) {}
    bool found = false;
    int OnCharNode(TCLine*, int, TCCharNode* node, TCPositionKey*) override
    {
        // The mark carries only the field's id, so its kind is asked of the field array. The cast
        // gives null for a field of another kind as well as for a null lookup result.
        if (node->kind == 4 && (node->flags & 0x01) && !(node->flags & 0x20)
            && dynamic_cast<TCField_Merge*>(m_fields->FindById(node->value))) {
            found = true;
            m_stop = 1;
        }
        return 0;
    }

private:
    TCFieldArray* m_fields;
};

} // namespace

bool HasMergeFields(CZelDoc* doc)
{
    if (!doc || !doc->GetFieldArray())
        return false;
    TCWaitCursorScope wait;
    // The text is searched instead of the field array, so a merge field without a mark in the text
    // does not count. A walk that cannot be started also gives false.
    MergeFieldFinder finder(doc->GetFieldArray());
    if (finder.Init(doc, 1,
                    TCDocWalker::kBodyLists | TCDocWalker::kAnchoredLists | TCDocWalker::kLayoutLists
                        | TCDocWalker::kGroupMembers | TCDocWalker::kTableCells)
        == 1)
        finder.Run();
    return finder.found;
}

// Tries the plain title, then adds 1, 2 and so on until no open document has it: with "Merge" and
// "Merge1" open, "Merge2" is returned.
QString FreeMergeTitle(int stringId)
{
    const QString base = fw::LoadResourceString(unsigned(stringId));
    QString title = base;
    for (int n = 1; FindOpenDocumentByPath(title, false); ++n)
        title = base + QString::number(n);
    return title;
}

bool RunMailMerge(const MergeRunInfo& info, CZelDoc* active, CZelDoc** made)
{
    if (made)
        *made = nullptr;
    RunState state;
    IdlePause idle;
    TCScopedUndoSuppress noUndo;
    // This object has no destructor that finishes it. Each exit after a successful Open must call
    // Finish, or the form stays open, writable or without redrawing.
    RunDocument form;
    if (!form.Open(info, active)) {
        Message(WithPath(9017, info.formPath), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        DeleteDataWhenAsked(info);
        return false;
    }
    CZelDoc* f = form.doc;
    f->SetRedrawSuspended(0);
    if (!HasMergeFields(f)) {
        Message(WithPath(9018, info.useActive ? f->GetPathName() : info.formPath), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        DeleteDataWhenAsked(info);
        form.Finish();
        return false;
    }
    // The raw count is tested here because ListedRecords would quietly cut a longer list to the
    // limit.
    if (info.count > MergeRunInfo::kMaxRecords) {
        TooManyRecords();
        DeleteDataWhenAsked(info);
        form.Finish();
        return false;
    }
    const int records = info.ListedRecords();
    const bool print = info.output == MergeRunInfo::kPrint;
    CZelDoc* result = nullptr;
    // Printing needs no new document, and neither does an empty record list; such a run still
    // returns true, with made left null.
    if (!print && records > 0) {
        result = TheApp().NewDocument();
        if (!result) {
            DeleteDataWhenAsked(info);
            form.Finish();
            return false;
        }
        result->SetTitle(FreeMergeTitle(9020));
        result->m_flags |= kMailMergeResult;
    }

    state.Begin(info);
    {
        Progress progress;
        ClipAside aside;
        TCWaitCursorScope wait;
        for (int i = 0; i < records; ++i) {
            RunState::Go(info.records[size_t(i)]);
            TCFieldArray::UpdateAllFields(f);
            if (print) {
                RunInFirstView(f, kPrintDirect);
            } else {
                // The page count is taken after the fields were refreshed, because longer values
                // can push the form onto more pages.
                CopyPagesToDocumentClip(f, 1, BodyPageCount(f));
                // Each record's pages go behind the last page so far, which keeps the records in
                // order. When the page test refuses, this record's pages are left out and the run
                // goes on.
                const int last = BodyPageCount(result);
                if (PendingDocumentClip() && CanSplitAtPage(result, last, false, true))
                    InsertDocumentClip(result, last, false, false);
            }
            progress.Set(i, records);
        }
        // The order matters: the fields are refreshed with no record chosen, so that the last
        // record's values leave the form, while the data path is still set. Only then is the state
        // reset, and the data file goes last, when no field reads it any more.
        RunState::Go(0);
        TCFieldArray::UpdateAllFields(f);
        RunState::Reset();
        DeleteDataWhenAsked(info);
        form.Finish();
        // When no record's pages were inserted, the starting page is the only one and stays.
        if (result) {
            // The empty page the new document started with.
            if (BodyPageCount(result) > 1)
                DeletePageRange(result, 1, 1, false);
            FreezeMergeFields(result);
            ClearHistory(result);
            result->UpdateAllViews(nullptr);
        }
    }
    if (made)
        *made = result;
    return true;
}

// Label sizes are worked out at 300 dots to the inch, rounded to the nearest: 2.625 inches is
// 787.5 and gives 788. The rounding suits sizes of zero or more.
int32_t LabelDots(float inches) { return int32_t(300.0 * double(inches) + 0.5); }

// A dot is 1440 / 300 = 4.8 twips. Multiplying first keeps the arithmetic whole, and the division
// drops the rest: 7 dots are 336 / 10 = 33 twips.
int32_t DotsToTwips(int32_t dots) { return dots * 48 / 10; }

// Label numbers start at 1, and start is how many places on the first sheet are skipped. With 3
// columns and 8 rows, label 24 after 2 skipped places is place 26: column 26 % 3 = 2, overall row
// 25 / 3 + 1 = 9, so page (9 + 7) / 8 = 2 and row 1. An exact multiple belongs to the last column
// or row, not to a column or row 0.
LabelPlace PlaceLabel(const CLabel& label, int labelNumber, int start)
{
    LabelPlace place;
    const int cols = std::max<int>(1, label.m_byteC);
    const int rows = std::max<int>(1, label.m_byteD);
    const int s = labelNumber + start;
    place.column = s % cols == 0 ? cols : s % cols;
    const int overallRow = (s - 1) / cols + 1;
    place.page = (overallRow + rows - 1) / rows;
    place.row = overallRow % rows == 0 ? rows : overallRow % rows;
    // The margin and the step to the next label are each rounded to dots before they are added up.
    // A margin of 0.25 and a step of 2.75 inches put column 2 at 75 + 825 = 900 dots, or 4320
    // twips.
    const int32_t left = LabelDots(label.m_values[2]) + (place.column - 1) * LabelDots(label.m_values[6]);
    const int32_t top = LabelDots(label.m_values[3]) + (place.row - 1) * LabelDots(label.m_values[7]);
    const int32_t right = left + LabelDots(label.m_values[4]);
    // Two dots come off the height before rounding, so a label one inch high is 298 dots high.
    const int32_t bottom = top + int32_t(300.0 * double(label.m_values[5]) - 2 + 0.5);
    place.rect = TRect{DotsToTwips(left), DotsToTwips(top), DotsToTwips(right), DotsToTwips(bottom)};
    return place;
}

namespace {

// One label on page k of the new document: a text box over its rectangle, the label
// document's frames pasted onto the page and moved into it.
void PlaceOneLabel(CZelDoc* doc, int k, const TRect& rect)
{
    TCZelOp* op = doc->GetZelOp();
    TCPageArray* pages = doc->GetBodyPages();
    // Page numbers start at 1 and the array at 0; a page that does not exist leaves the document
    // unchanged.
    TCPage* page = op && pages && k >= 1 && k <= pages->GetSize() ? pages->GetAt(k - 1) : nullptr;
    if (!page)
        return;
    // The box is made even when the paste then brings no frames; in that case it stays where it is
    // and the steps below are skipped.
    TCFrame* box = CreateFrameObject(*op, page, rect, 0, 0, TCFrame::kNoZOrder, 0xFF);
    const int n = PlaceDocumentClipFrames(k, doc);
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    TCSelectionSet* selection = op->GetSelection();
    if (n <= 0 || !anchored || !selection)
        return;
    // The pasted frames are the page's last floating ones; they move together.
    std::vector<TCFrame*> pasted;
    // Walks back from the end of the list until n frames are found, putting each at the front, so
    // that the pasted frames keep their order.
    for (TCFrame* f = anchored->GetLast(); f && int(pasted.size()) < n; f = anchored->GetPrev(f))
        if (f->GetPage() == page && f->IsFloating())
            pasted.insert(pasted.begin(), f);
    TCFrameList moving;
    for (TCFrame* f : pasted) {
        anchored->RemoveFrame(f);
        moving.AddFrame(f, TCFrame::kNoZOrder);
    }
    // The frames still lie where they lay on the label form's page. Shifting them by the
    // rectangle's corner brings that page's origin onto the label.
    OffsetFrames(doc, page, &moving, rect.left, rect.top);
    // The label's frames and then its box are this label's selection, and go to the end of the
    // list in that order, tied to no line: the box was anchored wherever the caret stood, which
    // may be the text of an earlier label.
    selection->RemoveAll(false);
    pasted.push_back(box);
    for (TCFrame* f : pasted)
        if (f) {
            f->m_flags |= TCFrame::kFlagSelected;
            selection->AddTail(f);
        }
    selection->DetachFrames(true);
    // Follows the selection's order, so the label's frames enter the list before their box.
    for (TCSelectionNode* node = selection->GetHead(); node; node = selection->GetNext(node)) {
        TCFrame* f = node->m_frame;
        f->m_anchorLine = nullptr;
        f->SetPage(page, 0);
        anchored->AddFrame(f, TCFrame::kNoZOrder);
    }
}

// The caret stands in a new text box: a merge field of the column, then the text after it.
bool FillTemplateBox(CZelDoc& doc, TCZelOp& op, const QString& column, const QString& after)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !caret->m_line)
        return false;
    // InsertMergeField reports nothing back, so a longer field array is the sign that the field
    // went in.
    const int before = doc.GetFieldArray() ? doc.GetFieldArray()->GetSize() : 0;
    InsertMergeField(column, &doc, &op);
    if (!doc.GetFieldArray() || doc.GetFieldArray()->GetSize() <= before)
        return false;
    // InsertMergeField leaves the caret after the field's end mark, so this text follows the
    // field.
    if (!after.isEmpty() && caret->m_line)
        op.InsertString(reinterpret_cast<const char16_t*>(after.utf16()), int(after.size()), 0, 1, 0,
                        caret->GetInputAttr().GetLanguage(), 0, nullptr);
    return true;
}

} // namespace

int RunLabelMerge(const MergeRunInfo& info, CLabel& label, int start, CZelDoc* active, CZelDoc** made)
{
    if (made)
        *made = nullptr;
    RunState state;
    IdlePause idle;
    TCScopedUndoSuppress noUndo;
    RunDocument sheet;
    if (!sheet.Open(info, active)) {
        DeleteDataWhenAsked(info);
        Message(WithPath(9024, info.formPath), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return 0;
    }
    CZelDoc* d = sheet.doc;
    // Fetched now because the messages below may come after Finish, which can close the document.
    const QString shownPath = info.useActive ? d->GetPathName() : info.formPath;
    if (!d->IsLabelDocument()) {
        sheet.Finish();
        Message(WithPath(9025, shownPath), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        DeleteDataWhenAsked(info);
        return 0;
    }
    // The form's own definition replaces what the caller passed, and the caller receives it
    // through the reference. The places and the paper below are taken from it.
    label.CopyFrom(*d->GetLabel());
    const bool withData = HasMergeFields(d);
    // A form without merge fields can still be run if the user agrees: each label is then the
    // same, and no data is read.
    if (!withData && Message(WithPath(9026, shownPath), fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK) {
        DeleteDataWhenAsked(info);
        sheet.Finish();
        return 0;
    }
    if (info.count > MergeRunInfo::kMaxRecords) {
        TooManyRecords();
        DeleteDataWhenAsked(info);
        sheet.Finish();
        return 0;
    }
    if (withData)
        state.Begin(info);

    CZelDoc* n = TheApp().NewDocument();
    // The common exit once the new document has been asked for. Message 0 shows nothing, and n may
    // still be null.
    auto fail = [&](int message) {
        if (message)
            Message(fw::LoadResourceString(unsigned(message)), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        CloseNewDocument(n);
        DeleteDataWhenAsked(info);
        sheet.Finish();
        return 0;
    };
    // The first two values give the size of the whole sheet; the single label's size, values 4 and
    // 5, is what a template uses.
    if (!n || !SetPaper(n, label.m_values[0], label.m_values[1]))
        return fail(0);
    n->SetTitle(FreeMergeTitle(9027));
    if (!RemoveLabelPageBodies(n))
        return fail(9028);

    const int copies = std::max(1, info.copies);
    // Without data the count is simply the number of different labels wanted and no record list is
    // consulted. Ten records with 3 copies make a total of 30; fewer than one copy counts as one.
    const int recordCount = withData ? info.ListedRecords() : std::max(0, info.count);
    const int total = copies * recordCount;
    {
        Progress progress;
        StopZoomFitting(n);
        ShowAtFullSize(n);
        d->SetRedrawSuspended(0);
        n->SetRedrawSuspended(0);
        TCWaitCursorScope wait;
        ClipAside aside;
        // The next label to place is m, k is the last page made so far, and r is the index in the
        // record list, which returns to 0 for another round.
        int m = 1;
        int k = 1;
        int r = 0;
        bool copied = false;
        // A record whose labels could not go anywhere ends the run once a whole round placed
        // nothing (the page test may refuse every time).
        int idleRecords = 0;
        while (total >= 1 && m <= total && idleRecords < recordCount) {
            if (r == recordCount)
                r = 0;
            if (withData) {
                RunState::Go(info.records[size_t(r)]);
                TCFieldArray::UpdateAllFields(d);
                CopyPagesToDocumentClip(d, 1, 1);
            } else if (!copied) {
                // With no values to change, one copy of the form's page serves every label of the
                // run.
                CopyPagesToDocumentClip(d, 1, 1);
                copied = true;
            }
            bool placed = false;
            if (CanSplitAtPage(n, BodyPageCount(n), false, true)) {
                // Order 0 places all copies of a record together, otherwise each round places one.
                // Records A and B with 2 copies give A A B B or A B A B.
                const int labels = info.labelOrder == 0 ? copies : 1;
                for (int j = 0; j < labels && m <= total; ++j) {
                    const LabelPlace place = PlaceLabel(label, m, start);
                    // Pages are added only as labels reach them, so the document ends with the
                    // page of its last label.
                    while (k < place.page && InsertPageAfter(n, k))
                        ++k;
                    if (k < place.page)
                        break;
                    PlaceOneLabel(n, place.page, place.rect);
                    ++m;
                    placed = true;
                }
            }
            idleRecords = placed ? 0 : idleRecords + 1;
            progress.Set(r, recordCount);
            if (withData) {
                // Done after each record, so the form holds no record's values whichever condition
                // ends the loop.
                RunState::Go(0);
                TCFieldArray::UpdateAllFields(d);
            }
            ++r;
        }
        RunState::Reset();
        DeleteDataWhenAsked(info);
        sheet.Finish();
        FreezeMergeFields(n);
        n->m_flags |= kLabelMergeResult;
        if (TCZelOp* op = n->GetZelOp())
            op->DeselectAll();
        n->SetRedrawSuspended(1);
        ClearHistory(n);
    }
    if (made)
        *made = n;
    return 1;
}

int MakeLabelTemplate(const CLabel& label, const QString& path, const QString& first, const QString& second,
                      CZelDoc** made)
{
    if (made)
        *made = nullptr;
    if (first.isEmpty() || second.isEmpty())
        return 0;
    QString title;
    if (!path.isEmpty()) {
        // The path is meant for a new file, so one that exists is refused before any document is
        // made.
        if (QFileInfo::exists(path))
            return 0;
        // Either kind of slash ends the folder part. For "/labels/new" the last one is at 7 and
        // the title is "new"; a bare name without a folder and a path ending in a slash are both
        // refused.
        const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        if (cut < 0 || cut + 1 >= path.size())
            return 0;
        title = path.mid(cut + 1);
    } else {
        title = FreeMergeTitle(9029);
    }
    CZelDoc* n = TheApp().NewDocument();
    if (!n)
        return 0;
    // The template's page is one label, not the whole sheet.
    if (!SetPaper(n, label.m_values[4], label.m_values[5])) {
        CloseNewDocument(n);
        return 0;
    }
    n->SetTitle(title);
    if (!path.isEmpty())
        n->SetPathNameOnly(path);
    if (n->GetLabel()) {
        n->GetLabel()->CopyFrom(label);
        // Set after the copy, which could bring along the source's own value.
        n->GetLabel()->m_kind = 1;
    }
    if (!RemoveLabelPageBodies(n)) {
        Message(fw::LoadResourceString(9028), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        CloseNewDocument(n);
        return 0;
    }
    ShowAtFullSize(n);
    TCZelOp* op = n->GetZelOp();
    TCPage* page = BodyPageCount(n) > 0 ? n->GetBodyPages()->GetAt(0) : nullptr;
    if (!op || !page) {
        CloseNewDocument(n);
        return 0;
    }
    // A tenth of the label's size serves as margin and as line height. A label of 4 by 2 inches is
    // 1200 by 600 dots, so w is 120 and h is 60: both boxes run from 120 to 960 across, the first
    // from 60 to 120 down and the second from 180 to 300.
    const int32_t W = LabelDots(label.m_values[4]);
    const int32_t H = LabelDots(label.m_values[5]);
    const int32_t w = int32_t(W * 0.1);
    const int32_t h = int32_t(H * 0.1);
    const TRect rects[2] = {
        {DotsToTwips(w), DotsToTwips(h), DotsToTwips(W - 2 * w), DotsToTwips(2 * h)},
        {DotsToTwips(w), DotsToTwips(3 * h), DotsToTwips(W - 2 * w), DotsToTwips(5 * h)},
    };
    const QString names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Each box is filled before the next is made, because the field goes in at the caret,
        // which stands in the newest box.
        TCFrame* box = CreateFrameObject(*op, page, rects[i], 0, 0, TCFrame::kNoZOrder, 0xFF);
        if (!box || !FillTemplateBox(*n, *op, names[i], i == 0 ? fw::LoadResourceString(9032) : QString())) {
            CloseNewDocument(n);
            return 0;
        }
    }
    op->DeselectAll();
    ClearHistory(n);
    // Last, since the steps above may mark the document; a template the user has not touched then
    // counts as unmodified. Nothing is saved here, even when a path was given.
    n->SetModifiedMark(false);
    if (made)
        *made = n;
    return 1;
}

bool DesignLabelFromCatalog(const QString& path, const QString& section, const QString& key, const QString& first,
                            const QString& second)
{
    // Tested before the catalogue is read, so that a call which could not succeed costs no file
    // access there.
    if (path.isEmpty() || section.isEmpty() || key.isEmpty() || first.isEmpty() || second.isEmpty()
        || QFileInfo::exists(path))
        return false;
    const QString catalogue = LabelCatalogPath();
    const QString value = catalogue.isEmpty() ? QString() : ReadLabelCatalogValue(catalogue, section, key);
    if (value.isEmpty())
        return false;
    CLabel label;
    // A definition whose label size is zero or above 100 inches is caught later by SetPaper, which
    // makes the template call return 0.
    label.ParseDefinition(value);
    return MakeLabelTemplate(label, path, first, second) == 1;
}

namespace {

// Lists the first count records as 1, 2, 3 and so on. An empty path chooses the active document.
MergeRunInfo AutomationInfo(const QString& path, const QString& dataPath, int count)
{
    MergeRunInfo info;
    info.formPath = path;
    info.dataPath = dataPath;
    info.valueA = 4;
    info.useActive = path.isEmpty() ? 1 : 0;
    // Kept whole even above the limit, though only as many entries as fit are filled, so that the
    // run itself reports too many records.
    info.count = count;
    for (int i = 0; i < std::min(count, MergeRunInfo::kMaxRecords); ++i)
        info.records[size_t(i)] = uint16_t(i + 1);
    return info;
}

CZelDoc* ActiveDocument()
{
    TCDocTemplate* docs = TheApp().GetDocTemplate();
    return docs ? docs->GetActiveDocument() : nullptr;
}

} // namespace

bool AutomationMailMerge(const QString& formPath, const QString& dataPath, bool print, int count)
{
    MergeRunInfo info = AutomationInfo(formPath, dataPath, count);
    info.output = print ? MergeRunInfo::kPrint : MergeRunInfo::kNewDocument;
    CZelDoc* active = ActiveDocument();
    // Returns without a word; inside the run the missing document would bring up message 9017.
    if (info.useActive && !active)
        return false;
    return RunMailMerge(info, active);
}

bool AutomationLabelMerge(const QString& labelPath, const QString& dataPath, bool sameRecordTogether, int copies,
                          int count, int firstPosition)
{
    MergeRunInfo info = AutomationInfo(labelPath, dataPath, count);
    info.labelOrder = sameRecordTogether ? 0 : 1;
    info.copies = copies;
    CZelDoc* active = ActiveDocument();
    if (info.useActive && !active)
        return false;
    // Only receives the form's definition during the run and is then dropped.
    CLabel label;
    // The position counts from 1 while the run wants the number of places to skip: position 4
    // skips 3, and label 1 lands on place 4. Zero and negative positions count as 1.
    return RunLabelMerge(info, label, std::max(0, firstPosition - 1), active) == 1;
}
