// The view's clipboard commands, the import of clipboard and dropped data, the drop target and
// the text selection dragged out of the view.
#include "view/viewclip.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRubberBand>
#include <QVBoxLayout>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>

#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/clippaste.h"
#include "caret/fieldbounds.h"
#include "caret/findreplace.h"
#include "caret/posorder.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/mouseselect.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "caret/position.h"
#include "editing/selectiondrop.h"
#include "editing/framemove.h"
#include "editing/zelop.h"
#include "framework/clipboard.h"
#include "framework/cursors.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "layout/measure.h"
#include "editing/charnode.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "pictures/imgobj.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/pagearray.h"
#include "undo/undoframecopy.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"
#include "framework/ui/dialogrunner.h"
#include "framework/strings.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableinsert.h"
#include "table/table.h"
#include "app/appenv.h"
#include "app/appservices.h"
#include "view/rangeservices.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

using fw::ui::CmdUI;

constexpr int kEditClear = 57632;
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditSelectAll = 57642;
constexpr int kPasteLink = 57638;
constexpr int kPasteSpecial = 57639;
constexpr int kPasteAsText = 4731;
constexpr int kPasteAsPicture = 4732;
constexpr int kPasteAsHtml = 4733;
constexpr unsigned kPasteFailed = 103;
// The action buttons' pop-up menu, and the texts of its re-paste items as file names and as an
// embedded object.
constexpr int kActionMenu = 2013;
constexpr int kFileNamesFormText = 22620;
constexpr int kEmbeddedFormText = 22621;
constexpr unsigned kPasteSpecialFailed = 102;
// Copy and cut refuse cells picked one by one with Ctrl.
constexpr unsigned kPickedCellsRefused = 22204;
constexpr unsigned kPasteSpecialTitle = 22185;
constexpr unsigned kPasteSpecialAs = 22187;
constexpr unsigned kDeleteQuestion = 40005;
constexpr unsigned kCutQuestion = 40030;
constexpr unsigned kBlockNotReplaced = 21467;
constexpr int kMacroCopy = 8374;
constexpr int kMacroPaste = 8229;
constexpr int kMacroSelectAll = 8291;
constexpr int kPasteUndoCommand = 8229;
constexpr int kDropUndoCommand = 8521;
// The undo action of a picture frame a paste inserted.
constexpr uint32_t kPictureFrameRecord = 8493;

QString Mime(unsigned format) { return fw::ClipboardFormatMime(format); }

// Plain text of its own (Qt also answers hasText for a list of dropped files).
// Files dragged in from another program come with a text form that X makes of their address
// list; that text is the files', not text to paste.
bool TextIsTheFileList(const QMimeData& data)
{
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    if (urls.isEmpty())
        return false;
    QStringList names;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return false;
        names << url.toString() << url.toString(QUrl::FullyEncoded) << url.toLocalFile();
    }
    const QStringList lines = data.text().split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!names.contains(line.trimmed()))
            return false;
    return true;
}

bool HasPlainText(const QMimeData& data)
{
    return (data.hasFormat(QStringLiteral("text/plain")) || data.hasFormat(QStringLiteral("text/plain;charset=utf-8"))) &&
           !TextIsTheFileList(data);
}
QString PrivateMime() { return Mime(PrivateClipFormat()); }

bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }

// The paste gates: a read-only document (unless one is being opened) or a quick formula.
bool PasteGated(const CZelDoc* doc) { return (ReadOnly(doc) && !EditState().bulkLoad) || EditState().quickFormula; }

// Whether the clipboard (or data) holds a format the import can take.
bool OffersPaste(const QMimeData* data)
{
    if (!data)
        return false;
    return data->hasFormat(PrivateMime()) || data->hasImage() || data->hasFormat(QStringLiteral("image/bmp")) ||
           HasPlainText(*data) || data->hasHtml();
}

// The format the last clipboard import used (program-wide).
unsigned& LastImportFormat()
{
    static unsigned format = 0;
    return format;
}

unsigned FileNamesFormat() { return fw::RegisterClipboardFormat(QStringLiteral("FileNameW")); }
unsigned EmbeddedObjectFormat() { return fw::RegisterClipboardFormat(QStringLiteral("Embedded Object")); }

const QMimeData* ClipboardData() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

// The document the current text drag comes from (its dragging-out mark), null when none; the drop
// target clears it when the drop lands in this program.
CZelDoc*& DragOutDocument()
{
    static CZelDoc* doc = nullptr;
    return doc;
}

// Marks that a paste or drop is going in (the paste caret slot answers the caret then).
int& PastingDepth()
{
    static int depth = 0;
    return depth;
}
struct PastingScope {
    PastingScope() { ++PastingDepth(); }
    ~PastingScope() { --PastingDepth(); }
};

// The undo manager's current command while a paste or drop runs.
struct UndoCommandScope {
    UndoCommandScope(TCUndoManager* undo, int command) : m_undo(undo)
    {
        if (m_undo) {
            m_old = m_undo->m_commandOverrideId;
            m_oldOn = m_undo->m_commandOverride;
            m_undo->m_commandOverride = 1;
            m_undo->m_commandOverrideId = command;
        }
    }
    ~UndoCommandScope()
    {
        if (m_undo) {
            m_undo->m_commandOverride = m_oldOn;
            m_undo->m_commandOverrideId = m_old;
        }
    }
    TCUndoManager* m_undo;
    int32_t m_old = 0, m_oldOn = 0;
};

TCLine* NextLine(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// The key of a text position, false when it cannot be made.
bool KeyOf(CZelDoc* doc, TCLine* line, int index, TCPositionKey& key)
{
    return doc && line && line->GetFrame() && key.Set(doc, line->GetFrame(), line, index);
}

// One undo step (8229) for what an insertion put between the kept key and (line, index); when no
// record can be made both stacks go, so that no older step replays over the insertion.
void RecordInsertedRange(CZelDoc* doc, TCUndoManager* undo, const TCPositionKey* before, TCLine* line, int index,
    bool objectInsertion)
{
    if (!undo || !undo->m_recording || EditState().bulkLoad)
        return;
    TCPositionKey after;
    if (!before || !KeyOf(doc, line, index, after)) {
        undo->Clear();
        return;
    }
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    record->m_startKey = *before;
    record->m_endKey = after;
    record->m_selectFrames = objectInsertion ? 1 : 0;
    std::unique_ptr<TCUndoRecord> base = std::move(record);
    if (!undo->PushAction(undo::kInsertTextRange, base))
        undo->Clear();
}

// Undo recording off while an outside importer inserts (the view records the range itself).
struct UndoRecordingOff {
    explicit UndoRecordingOff(TCUndoManager* undo) : m_undo(undo)
    {
        if (m_undo) {
            m_old = m_undo->m_recording;
            m_undo->m_recording = 0;
        }
    }
    ~UndoRecordingOff()
    {
        if (m_undo)
            m_undo->m_recording = m_old;
    }
    TCUndoManager* m_undo;
    int32_t m_old = 0;
};

// The opening flag while a foreign format is read in.
struct BulkLoadScope {
    BulkLoadScope() : m_old(EditState().bulkLoad) { EditState().bulkLoad = true; }
    ~BulkLoadScope() { EditState().bulkLoad = m_old; }
    bool m_old;
};

// Whether a text block holds anchored objects and characters, with one of the objects floating
// (the delete question is asked then).
bool BlockMixesTextAndFloatingObjects(CZelDoc* doc, const TCCaret& caret)
{
    if (caret.m_mode != TCCaret::kBlock || !caret.m_line || !caret.m_anchorLine)
        return false;
    TCLine* a = caret.m_anchorLine;
    TCLine* c = caret.m_line;
    int ai = caret.m_anchorIndex, ci = caret.m_index;
    if (a == c && ai > ci)
        std::swap(ai, ci);
    bool objects = false, text = false, floating = false;
    // The anchor may be after the caret in the text: walk from whichever comes first.
    bool reversed = false;
    for (TCLine* l = c; l; l = NextLine(l))
        if (l == a && a != c) {
            reversed = true;
            break;
        }
    if (reversed) {
        std::swap(a, c);
        std::swap(ai, ci);
    }
    for (TCLine* l = a; l; l = NextLine(l)) {
        const TCCharNodeArray* nodes = l->GetNodes();
        const int n = nodes ? nodes->GetSize() : 0;
        const int from = l == a ? ai : 0, to = l == c ? std::min(ci, n) : n;
        for (int i = from; i < to; ++i) {
            const TCCharNode* node = l->GetCharNode(uint16_t(i));
            if (!node)
                continue;
            if (node->kind == 3 || (node->kind == 4 && (node->flags & 0x20))) {
                objects = true;
                if (TCFrame* f = TCCharNode::GetAnchoredFrame(node, doc); f && f->IsFloating())
                    floating = true;
            } else if (node->kind == 0) {
                text = true;
            }
        }
        if (l == c)
            break;
    }
    return objects && text && floating;
}

bool IsFloatingAnchor(CZelDoc* doc, const TCCharNode* node)
{
    if (!node || !(node->kind == 3 || (node->kind == 4 && (node->flags & 0x20))))
        return false;
    TCFrame* frame = TCCharNode::GetAnchoredFrame(node, doc);
    return frame && frame->IsFloating();
}

// Deletes the block's text around the floating objects anchored in it, whose anchors stay: the
// runs between them go, the last first (found again by paragraph and offset), as one undo step.
void DeleteKeepingFloatingObjects(CZelDoc* doc, TCCaret& caret, TCUndoManager* undo)
{
    TCLine* a = caret.m_anchorLine;
    TCLine* c = caret.m_line;
    int ai = caret.m_anchorIndex, ci = caret.m_index;
    OrderPositions(a, ai, c, ci);
    std::vector<std::pair<TCPositionKey, TCPositionKey>> runs;
    TCLine* runLine = a;
    int runIndex = ai;
    const auto close = [&](TCLine* line, int index) {
        if (runLine == line && runIndex == index)
            return;
        TCPositionKey from, to;
        if (from.Set(doc, runLine->GetFrame(), runLine, runIndex) && to.Set(doc, line->GetFrame(), line, index))
            runs.emplace_back(from, to);
    };
    for (TCLine* l = a; l; l = NextLine(l)) {
        const int n = l->GetNodes() ? l->GetNodes()->GetSize() : 0;
        const int from = l == a ? ai : 0, to = l == c ? std::min(ci, n) : n;
        for (int i = from; i < to; ++i)
            if (IsFloatingAnchor(doc, l->GetCharNode(uint16_t(i)))) {
                close(l, i);
                runLine = l;
                runIndex = i + 1;
            }
        if (l == c)
            break;
    }
    close(c, ci);
    const int previous = undo ? undo->SetGroupMode(1, 0) : 0;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        TCLine *l1 = nullptr, *l2 = nullptr;
        int i1 = 0, i2 = 0;
        if (!run->first.Resolve(doc, l1, i1, true) || !run->second.Resolve(doc, l2, i2, true) || !l1 || !l2)
            continue;
        caret.SetSelection(l1, i1, l2, i2);
        caret.DeleteSelectionContent(1, 1);
    }
    if (undo)
        undo->SetGroupMode(previous, 0);
    if (caret.m_line)
        ComposeFromLine(doc, caret.m_line, caret.m_line, 2, 0, nullptr, 0);
    doc->UpdateAllViews(nullptr);
}

// A special mode of the engine ends after a delete or copy, as Escape would end it.
void RunExitStep(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    if (!op || !op->m_exitMode)
        return;
    op->m_exitMode = false;
    view.OnCancel();
}

// The delete routine: mode 0 from Delete, 1 from Cut. False when the user cancelled.
bool DeleteSelection(CZelView& view, int mode)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = view.GetCaret();
    if (!op || !doc)
        return true;
    int flag = 1;
    if (caret && BlockMixesTextAndFloatingObjects(doc, *caret)) {
        const int answer = ShowResourceMessage(mode == 0 ? kDeleteQuestion : kCutQuestion, 0, fw::MB_YESNOCANCEL);
        if (answer == fw::IDCANCEL)
            return false;
        if (answer != fw::IDYES) {
            DeleteKeepingFloatingObjects(doc, *caret, op->GetUndoManager());
            RunExitStep(view);
            return true;
        }
    }
    op->DeleteSelectedObjects(0, flag);
    RunExitStep(view);
    return true;
}

// Cells picked one by one with Ctrl (no one block to copy).
bool PickedCells(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    TCTableManager* tables = op ? op->GetTableManager() : nullptr;
    return tables && tables->m_selectionState == 2;
}

// The copy: a clip of the text block or the selected frames on the clipboard.
bool CopySelection(CZelView& view)
{
    TCCaret* caret = view.GetCaret();
    CZelDoc* doc = view.GetDocument();
    if (!caret || !doc)
        return false;
    if (PickedCells(view)) {
        ShowResourceMessage(kPickedCellsRefused, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    if (caret->m_mode == TCCaret::kBlock && !SelectionHasWholeFields(*caret))
        return false;
    TCWaitCursorScope wait;
    PasteStateOf(doc).optionKind = 0;
    StopClipboardViewer(view);
    if (TCFrameList* anchored = doc->GetAnchoredFrameList())
        anchored->RenumberZOrder();
    if (!AddSelectionData(*caret, false)) {
        RunExitStep(view);
        return false;
    }
    RunExitStep(view);
    MacroAddAction(kMacroCopy);
    return true;
}

bool CanCopy(CZelView& view)
{
    TCCaret* caret = view.GetCaret();
    TCZelOp* op = view.GetZelOp();
    if (!caret || !op)
        return false;
    if (op->GetSelection() && !op->GetSelection()->IsEmpty())
        return true;
    return caret->m_mode == TCCaret::kBlock && caret->HasNonEmptySelection();
}

// A text box to receive a paste where no caret is: at the point (client pixels), else a third down
// the visible part of the current page, from the body's left edge to its right edge, down to the
// bottom of the visible part. False without a page or when no box could be made.
bool CreateTextFrameForPaste(CZelView& view, const QPoint* point)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    if (!op || !doc || !op->GetCaret())
        return false;
    QPoint device = point ? *point : QPoint(0, 0);
    view.ClientToDocPoint(&device);
    TCPage* page = point ? op->PageFromPoint(device, true) : nullptr;
    const bool underPoint = page != nullptr;
    if (!page)
        page = op->GetCurrentPage(true);
    if (!page)
        return false;
    TRect visible{0, 0, view.viewport()->width(), view.viewport()->height()};
    view.ClientToDocRect(&visible);
    op->DeviceToPageRect(page, &visible);
    const TCFrame* body = page->GetFirstFrame();
    const int32_t bodyLeft = body ? body->m_rect.left : 0;
    const int32_t bodyRight = body ? body->m_rect.right : page->m_paper.m_width;
    TRect rect;
    if (underPoint) {
        const TPoint at = op->DeviceToPagePoint(page, device);
        rect.left = at.x;
        rect.top = at.y;
    } else {
        rect.left = bodyLeft;
        rect.top = visible.top + (visible.bottom - visible.top) / 3;
    }
    rect.right = std::max(bodyRight, rect.left + 1);
    rect.bottom = std::max(visible.bottom, rect.top + 1);
    TCFrame* frame = CreateFrameObject(*op, page, rect, 1, 0, TCFrame::kNoZOrder, 0xFF);
    if (!frame)
        return false;
    frame->m_rect.bottom = frame->m_rect.top + page->m_paper.m_height;
    // The new box is its own step (the selection names it while the record is made).
    if (TCUndoManager* undo = op->GetUndoManager(); undo && !EditState().bulkLoad) {
        TCSelectionSet* selection = op->GetSelection();
        bool recorded = false;
        if (selection) {
            selection->RemoveAll(false);
            selection->AddTail(frame);
            recorded = RecordNewFramesStep(*op);
            selection->RemoveAll(false);
        }
        if (!recorded)
            undo->Clear();
    }
    return true;
}

// Makes sure there is an insertion point: a block is removed, an inline object's place taken, and
// without a caret a text box is made for the paste (madeBox tells: the box's own undo step then
// stands for the whole paste).
bool PreparePasteTarget(CZelView& view, const QPoint* point = nullptr, bool* madeBox = nullptr)
{
    TCCaret* caret = view.GetCaret();
    if (!caret)
        return false;
    if (caret->m_mode == TCCaret::kNone) {
        if (!CreateTextFrameForPaste(view, point))
            return false;
        if (madeBox)
            *madeBox = true;
    }
    if (caret->m_mode == TCCaret::kBlock) {
        if (!caret->DeleteSelectionContent(1, 1)) {
            ShowResourceMessage(kBlockNotReplaced, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return false;
        }
    } else if (caret->m_mode == TCCaret::kObjects) {
        if (TCZelOp* op = view.GetZelOp(); op && op->GetSelection())
            op->GetSelection()->RemoveAll(false);
        view.SetTextMode(0);
        caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    }
    return caret->m_mode == TCCaret::kText && caret->m_line;
}

// Puts the caret at a drop point (client pixels) in the text under it.
bool PlaceCaretAtPoint(CZelView& view, const QPoint* dropPoint)
{
    TCCaret* caret = view.GetCaret();
    TCZelOp* op = view.GetZelOp();
    if (!dropPoint)
        return true;
    if (!caret || !op)
        return false;
    QPoint device = *dropPoint;
    view.ClientToDocPoint(&device);
    TCFrame* frame = op->FrameFromPoint(device, true);
    if (!frame || !frame->IsTextBearing())
        return false;
    if (caret->m_mode == TCCaret::kBlock)
        caret->ToggleSelectionHighlight();
    return caret->PlaceAtPoint(frame, device, 0);
}

// Where the paste-options button belongs after a text paste: just below the caret, on its page.
void AnchorOptionsBelowCaret(CZelView& view)
{
    TCCaret* caret = view.GetCaret();
    TCZelOp* op = view.GetZelOp();
    TCLine* line = caret ? caret->m_line : nullptr;
    TCPage* page = line ? line->GetPage() : nullptr;
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!op || !page || !frame)
        return;
    TCPasteState& state = PasteStateOf(view.GetDocument());
    state.anchorPage = page->m_pageNumber;
    state.anchorX = frame->m_rect.left + GetCharOffsetInLine(view.GetDocument(), line, caret->m_index);
    state.anchorY = frame->m_rect.top + line->GetY() + line->GetHeight();
}

int PasteText(CZelView& view, const QMimeData& data, const QPoint* dropPoint, unsigned format)
{
    if (!HasPlainText(data))
        return 0;
    bool madeBox = false;
    if (!PlaceCaretAtPoint(view, dropPoint) || !PreparePasteTarget(view, dropPoint, &madeBox))
        return 0;
    TCZelOp* op = view.GetZelOp();
    UndoCommandScope command(op->GetUndoManager(), kPasteUndoCommand);
    // Unicode text is read whenever it is there, also when plain text was asked for.
    (void)format;
    int done = 0;
    {
        // Into a box of its own the text needs no step of its own: undoing the box takes it.
        std::optional<UndoRecordingOff> off;
        if (madeBox)
            off.emplace(op->GetUndoManager());
        done = op->PasteTextFromDataObject(&data, fw::CF_UNICODETEXT);
    }
    if (done) {
        PasteStateOf(view.GetDocument()).optionKind = 1;
        AnchorOptionsBelowCaret(view);
    }
    return done;
}

QString RtfMime() { return QStringLiteral("text/rtf"); }
QString HtmlMime() { return QStringLiteral("text/html"); }

// A foreign format through its outside importer at the caret: the insertion point made ready,
// the importer run with the opening flag set and undo recording off, and the inserted range one
// undo step. Nothing (0) when the importer is not there, so that the next format is tried.
int PasteThroughImporter(CZelView& view, const QMimeData& data, const QPoint* dropPoint, const QString& mime,
    const std::function<int(TCZelOp&)>& import)
{
    if (!import || !data.hasFormat(mime))
        return 0;
    bool madeBox = false;
    if (!PlaceCaretAtPoint(view, dropPoint) || !PreparePasteTarget(view, dropPoint, &madeBox))
        return 0;
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = view.GetCaret();
    TCPositionKey before;
    const bool beforeOk = KeyOf(doc, caret->m_line, caret->m_index, before);
    TCUndoManager* undo = op->GetUndoManager();
    int done = 0;
    {
        BulkLoadScope loading;
        UndoRecordingOff off(undo);
        done = import(*op);
    }
    if (!done)
        return 0;
    // Into a box of its own the box's step stands for the whole paste.
    if (!madeBox)
        RecordInsertedRange(doc, undo, beforeOk ? &before : nullptr, caret->m_line, caret->m_index, false);
    TCPasteState& state = PasteStateOf(doc);
    state.optionKind = 1;
    state.format = fw::ClipboardFormatOfMime(mime);
    AnchorOptionsBelowCaret(view);
    caret->ShowCaret();
    doc->UpdateAllViews(nullptr);
    return 1;
}

int PasteRtf(CZelView& view, const QMimeData& data, const QPoint* dropPoint)
{
    const auto& import = ClipImportServices().pasteRtf;
    if (!import)
        return 0;
    const QByteArray bytes = data.data(RtfMime());
    const bool plainForm = PasteStateOf(view.GetDocument()).lastForm == 1;
    return PasteThroughImporter(view, data, dropPoint, RtfMime(), [&](TCZelOp& op) { return import(op, bytes, plainForm); });
}

int PasteHtml(CZelView& view, const QMimeData& data, const QPoint* dropPoint)
{
    const auto& import = ClipImportServices().pasteHtml;
    if (!import)
        return 0;
    const QByteArray bytes = data.data(HtmlMime());
    // Onto a cell block a pasted table fills the cells as a copied one does: one undo step.
    TCZelOp* op = view.GetZelOp();
    if (TCTableManager* tables = op ? op->GetTableManager() : nullptr;
        tables && tables->m_selectionState == 1 && !tables->m_blockRuns.empty()) {
        if (tables->SelectionHasMarkedFrame())
            return 0;
        UndoCommandScope command(op->GetUndoManager(), kPasteUndoCommand);
        const int done = FillBlockFromOutside(*tables, view.GetDocument(), [&] {
            BulkLoadScope loading;
            UndoRecordingOff off(op->GetUndoManager());
            return import(*op, bytes);
        });
        if (!done)
            return 0;
        tables->BuildGrid(0);
        if (TCCaret* caret = view.GetCaret())
            caret->ClearMode();
        view.GetDocument()->UpdateAllViews(nullptr);
        return 1;
    }
    return PasteThroughImporter(view, data, dropPoint, HtmlMime(), [&](TCZelOp& op) { return import(op, bytes); });
}

int PastePicture(CZelView& view, const QMimeData& data)
{
    TCZelOp* op = view.GetZelOp();
    return op ? op->PasteClipboardPicture(data) : 0;
}

bool HoldsPicture(const QMimeData& data)
{
    return data.hasImage() || data.hasFormat(QStringLiteral("image/bmp")) || data.hasFormat(QStringLiteral("image/x-emf")) ||
           data.hasFormat(QStringLiteral("image/png"));
}

// The local regular files of a drop.
QStringList DroppedFiles(const QMimeData& data)
{
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            files << info.absoluteFilePath();
    }
    return files;
}

// Picture files dropped at a point (or pasted at the caret's page): a picture frame each.
int InsertDroppedPictureFiles(CZelView& view, const QStringList& files, const QPoint* dropPoint)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    if (!op || !doc || files.isEmpty())
        return 0;
    QPoint device = dropPoint ? *dropPoint : QPoint(0, 0);
    view.ClientToDocPoint(&device);
    TCPage* page = dropPoint ? op->PageFromPoint(device, false) : op->GetCurrentPage(true);
    if (!page)
        return 0;
    const TPoint at = op->DeviceToPagePoint(page, device);
    TCUndoManager* undo = op->GetUndoManager();
    const int previous = undo ? undo->SetGroupMode(1, kPasteUndoCommand) : 0;
    int inserted = 0;
    TCCaret* caret = view.GetCaret();
    for (const QString& path : files) {
        // At a drop point the picture floats with its top-left corner there; a paste puts it
        // where an inserted picture goes.
        if (dropPoint && caret && caret->m_mode != TCCaret::kNone)
            caret->ClearMode();
        TCImgObj* picture = op->InsertPictureFromFile(path, nullptr, false);
        if (!picture)
            continue;
        if (dropPoint && picture->IsFloating()) {
            const int32_t w = picture->m_rect.Width(), h = picture->m_rect.Height();
            picture->SetFrameRect({at.x, at.y, at.x + w, at.y + h}, true);
            doc->UpdateAllViews(nullptr);
        }
        ++inserted;
    }
    if (undo)
        undo->SetGroupMode(previous, kPasteUndoCommand);
    if (inserted) {
        TCPasteState& state = PasteStateOf(doc);
        if (!dropPoint) {
            state.optionKind = 4;
            state.lastForm = 10;
        }
        view.ArmRefreshTimer(true);
    }
    return inserted;
}

int ImportFiles(CZelView& view, const QMimeData& data, const QPoint* dropPoint, unsigned preferred)
{

    if (dropPoint && preferred == 0 && DataHasDocumentFiles(&data))
        return 0; // documents are opened by the frame, not inserted
    return InsertDroppedPictureFiles(view, DroppedFiles(data), dropPoint);
}

// The object route of a link or an embedded object: no embedded objects can be made here.
int InsertOleObject(CZelView&, bool, const QMimeData&, const QPoint*) { return 0; }

// A text clip at the caret: the block replaced, one undo step, the caret after the text.
int PasteTextClip(CZelView& view, TCClipData& clip, const QPoint* dropPoint)
{
    TCCaret* caret = view.GetCaret();
    bool madeBox = false;
    if (!caret || !PreparePasteTarget(view, dropPoint, &madeBox))
        return 0;
    TCZelOp* op = view.GetZelOp();
    UndoCommandScope command(op->GetUndoManager(), kPasteUndoCommand);
    std::optional<UndoRecordingOff> off;
    if (madeBox)
        off.emplace(op->GetUndoManager());
    if (!PasteClipAtCaret(*caret, clip))
        return 0;
    off.reset();
    TCPasteState& state = PasteStateOf(view.GetDocument());
    state.optionKind = 1;
    state.format = PrivateClipFormat();
    AnchorOptionsBelowCaret(view);
    caret->ShowCaret();
    return 1;
}

constexpr int kManyFrames = 101;
// Options: the horizontal and vertical offset of pasted objects (signed millimetres).
constexpr size_t kOptPasteOffsetX = 623;
constexpr size_t kOptPasteOffsetY = 624;

// The paste-offset step in document units.
TPoint PasteOffsetStep()
{
    const TCAppEnv* env = GetAppEnv();
    if (!env)
        return {0, 0};
    const auto mm = [](int v) { return int32_t(v * 14400 / 254); };
    return {mm(int8_t(env->GetOptionU8(kOptPasteOffsetX))), mm(int8_t(env->GetOptionU8(kOptPasteOffsetY)))};
}

// Whether a frame of the page stands where the rectangle is, every edge within the slack.
bool CoversAFrameOfThePage(CZelDoc* doc, TCPage* page, const TRect& r, int32_t slack)
{
    for (TCFrameList* list : {doc->GetAnchoredFrameList(), doc->GetMasterAnchoredFrames()}) {
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            if (f->GetPage() != page)
                continue;
            const TRect& o = f->m_rect;
            if (std::abs(o.left - r.left) <= slack && std::abs(o.top - r.top) <= slack && std::abs(o.right - r.right) <= slack
                && std::abs(o.bottom - r.bottom) <= slack)
                return true;
        }
    }
    return false;
}

// The table frame whose anchor opens the line; null when the line begins otherwise.
TCFrame* TableAnchoredAtStart(CZelDoc* doc, TCLine* line)
{
    const TCCharNode* node = line && line->GetCharCount() > 0 ? line->GetCharNode(0) : nullptr;
    if (!node || node->kind != 3)
        return nullptr;
    TCFrame* frame = doc->FindFrameById(int32_t(node->value), line);
    return frame && frame->m_type == TCFrame::kTable ? frame : nullptr;
}

// Whether another paragraph than the anchor's begins on the page, or the anchor's paragraph holds
// a table the text wraps round (many frames are anchored only then).
bool OtherParagraphOnPage(CZelDoc* doc, TCPage* page, TCLine* anchorLine)
{
    TCLine* head = anchorLine->GetParagraphFirstLine() ? anchorLine->GetParagraphFirstLine() : anchorLine;
    for (TCLine* l = page->GetFirstLine(); l && l->GetPage() == page; l = NextLine(l))
        if (l->IsParagraphFirst() && l != head)
            return true;
    for (TCLine* l = head; l; l = NextLine(l)) {
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value), l);
                    f && f->m_type == TCFrame::kTable && (f->m_flags & frameflags::kWrapBitsMask))
                    return true;
        if (l->IsParagraphLast())
            break;
    }
    return false;
}

// Where floating frames pasted at a line take their anchors: the head of its paragraph in its
// frame, or, when a table's anchor opens that head, the first line of the table's first cell
// (row by row) that has one. Null when a table there has no cell line.
TCLine* FloatingAnchorHead(CZelDoc* doc, TCLine* line)
{
    TCLine* head = line->GetParagraphHeadInFrame() ? line->GetParagraphHeadInFrame() : line;
    TCFrame* tableFrame = TableAnchoredAtStart(doc, head);
    if (!tableFrame)
        return head;
    const CTable* table = dynamic_cast<const CTable*>(tableFrame->GetContent());
    TCLine* found = nullptr;
    if (table)
        table->ForEachCell([&](TCTableCell* cell) {
            if (found || !cell->GetFrame() || !cell->GetFrame()->GetLineList())
                return;
            found = cell->GetFrame()->GetLineList()->GetFirst();
        });
    return found;
}

// How a pasted table frame offers its re-paste forms: 2 when its right edge lies beyond the paper
// of its page, 1 when it stands in the text as a character, 0 otherwise (and for other frames).
int IsCellTableSplit(const TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kTable)
        return 0;
    if (const TCPage* page = frame->GetPage(); page && frame->m_rect.right > page->m_paper.m_width)
        return 2;
    return frame->IsFloating() ? 0 : 1;
}

// The paste state after an objects clip: one pasted table frame leaves its classification as the
// paste-option kind; kind 2 selects the table frame, kind 1 puts the options at the table's
// bottom-right corner (below a plain text caret).
void NotePastedObjects(CZelView& view, TCFrame* only, TCPage* page)
{
    CZelDoc* doc = view.GetDocument();
    TCPasteState& state = PasteStateOf(doc);
    state.optionKind = IsCellTableSplit(only);
    state.format = PrivateClipFormat();
    state.pastedTableFrame = state.optionKind == 2 ? only->m_id : 0;
    TCZelOp* op = view.GetZelOp();
    if (state.optionKind == 2 && op && op->GetSelection()) {
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(only);
    } else if (state.optionKind == 1) {
        TCCaret* caret = view.GetCaret();
        if (caret && caret->m_mode == TCCaret::kText) {
            AnchorOptionsBelowCaret(view);
        } else if (TCPage* at = only->GetPage() ? only->GetPage() : page) {
            state.anchorPage = at->m_pageNumber;
            state.anchorX = only->m_rect.right;
            state.anchorY = only->m_rect.bottom;
        }
    }
}

// Where the note texts an objects clip carries take their numbers from: a place in body text (the
// line itself, or where its frame is finally anchored there). False inside a note's own text or
// without such a place; the texts are then left out.
bool NoteReferencePoint(CZelDoc* doc, TCLine* line, int index, TCLine*& at, int& atIndex)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!doc || !frame || line->GetNoteNumber() != 0 || frame->m_type == TCFrame::kFootnoteArea)
        return false;
    if (frame->m_type == TCFrame::kBodyText) {
        at = line;
        atIndex = index;
        return true;
    }
    TCLine* anchor = nullptr;
    int anchorIndex = 0;
    if (!FindBodyAnchor(doc, frame, &anchor, &anchorIndex) || !anchor)
        return false;
    at = anchor;
    atIndex = anchorIndex;
    return true;
}

bool ClipCarriesNotes(const TCClipData& clip)
{
    return (clip.m_footnoteLines && clip.m_footnoteLines->GetFirst()) || (clip.m_endnoteLines && clip.m_endnoteLines->GetFirst());
}

// The clip's note texts go in where references at (line, index) of the body text take their
// numbers from, by the rule a text paste follows (the document's framed references behind the
// place move up past them). The pasted frames' references, numbered from 1 in the clip, then
// take the new texts' numbers.
bool InsertClipNoteTexts(CZelDoc* doc, TCClipData& clip, TCLine* line, int index, const std::vector<TCFrame*>& pasted)
{
    bool inserted = false;
    for (const uint8_t kind : {uint8_t(kNoteKindFootnote), uint8_t(kNoteKindEndnote)}) {
        const bool foot = kind == kNoteKindFootnote;
        TCLineList* texts = foot ? clip.m_footnoteLines.get() : clip.m_endnoteLines.get();
        if (!texts || !texts->GetFirst())
            continue;
        for (TCLine* l = texts->GetFirst(); l; l = texts->GetNext(l))
            MarkLineRelayout(l);
        // The pasted references as the clip numbers them, before the shift can reach them.
        std::vector<std::pair<TCCharNode*, int>> own;
        for (TCFrame* f : pasted)
            ForEachFrameNoteRef(doc, f, kind, [&](TCCharNode& n) { own.push_back({&n, int(n.value & 0xFFFF)}); });
        const int first = foot ? int(InsertPastedFootnoteTexts(doc, line, index, texts) & 0xFFFF)
                               : InsertPastedEndnoteTexts(doc, line, index, texts);
        if (first <= 0)
            continue;
        for (auto& [node, number] : own)
            node->value = (node->value & 0xFFFF0000u) | (uint32_t(number + first - 1) & 0xFFFF);
        inserted = true;
    }
    return inserted;
}

// Frames of an objects clip: one frame with a text caret goes inline at the caret, otherwise the
// frames float on the target page at their stored places.
int PasteObjectsClip(CZelView& view, TCClipData& clip, const QPoint* dropPoint)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = view.GetCaret();
    TCFrameList* frames = clip.m_objects.get();
    if (!op || !doc || !caret || !frames || frames->IsEmpty())
        return 0;
    QPoint device = dropPoint ? *dropPoint : QPoint(0, 0);
    view.ClientToDocPoint(&device);
    TCPage* page = dropPoint ? op->PageFromPoint(device, false) : nullptr;
    if (!page)
        page = op->GetCurrentPage(true);
    if (!page)
        return 0;
    int count = 0;
    for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f))
        ++count;
    // Matched to the document once it is known whether the note texts go in: without them the
    // references become plain marks.
    const auto remap = [&](bool notes) {
        clip.m_mainText = notes ? 1 : 0;
        return clip.RemapFrames(*doc, *frames);
    };
    const bool inlined = caret->m_mode != TCCaret::kNone && count == 1 && frames->GetFirst()->m_type != TCFrame::kConnector;
    if (inlined) {
        if (!PreparePasteTarget(view))
            return 0;
        TCLine* line = caret->m_line;
        const int index = caret->m_index;
        TCLine* noteAt = nullptr;
        int noteIndex = 0;
        const bool notes = ClipCarriesNotes(clip) && NoteReferencePoint(doc, line, index, noteAt, noteIndex);
        if (!remap(notes))
            return 0;
        TCFrame* frame = frames->GetFirst();
        frames->RemoveFrame(frame);
        frame->SetPage(page, 0);
        TCPositionKey before;
        const bool beforeOk = KeyOf(doc, line, index, before);
        if (!op->InsertFrameAnchor(line, index, frame, true, 0, TCFrame::kNoZOrder)) {
            frame->Delete();
            return 0;
        }
        caret->SetPosition(line, index + 1, TCCaret::kText);
        if (notes && InsertClipNoteTexts(doc, clip, noteAt, noteIndex, {frame})) {
            RenumberAllFootnotes(doc);
            RenumberAllEndnotes(doc);
            ReflowFrame(doc, frame);
            LayOutRenumberedBoxes(doc);
        }
        // One step from before the anchor to after it: undo takes the frame out with its anchor.
        RecordInsertedRange(doc, op->GetUndoManager(), beforeOk ? &before : nullptr, caret->m_line, caret->m_index, true);
        NotePastedObjects(view, frame, page);
        doc->UpdateAllViews(nullptr);
        return 1;
    }
    // The paragraph the frames are anchored in: the caret's (as it stood before arrow mode), the
    // first selected frame's, or the page's first.
    TCLine* anchorLine = caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock ? caret->m_line : nullptr;
    view.SetArrowMode();
    TCSelectionSet* selection = op->GetSelection();
    if (!anchorLine && selection && selection->GetFirstFrame())
        anchorLine = selection->GetFirstFrame()->m_anchorLine;
    if (!anchorLine)
        anchorLine = page->GetFirstLine();
    bool anchoring = anchorLine && !(count >= kManyFrames && !OtherParagraphOnPage(doc, page, anchorLine));
    TCLine* anchorHead = anchoring ? FloatingAnchorHead(doc, anchorLine) : nullptr;
    anchoring = anchorHead != nullptr;
    if (selection)
        selection->RemoveAll(false);
    // At a drop point the group's bounding box takes its top-left corner there.
    int32_t left = INT32_MAX, top = INT32_MAX;
    for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
        left = std::min(left, f->m_rect.left);
        top = std::min(top, f->m_rect.top);
    }
    TPoint shift{0, 0};
    if (dropPoint) {
        const TPoint at = op->DeviceToPagePoint(page, device);
        shift = {at.x - left, at.y - top};
    } else {
        // Without a point: the fewest paste-offset steps at which a pasted frame does not cover
        // a frame of the page (every edge within two pixels).
        const TPoint step = PasteOffsetStep();
        const int32_t slack = std::max<int32_t>(1, int32_t(2LL * 1440 * 100 / (96LL * std::max<int>(1, op->m_zoom))));
        const auto covers = [&](int n) {
            for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
                TRect moved = f->m_rect;
                moved.left += n * step.x;
                moved.right += n * step.x;
                moved.top += n * step.y;
                moved.bottom += n * step.y;
                if (!CoversAFrameOfThePage(doc, page, moved, slack))
                    return false;
            }
            return true;
        };
        int n = 0;
        while (n < 1000 && covers(n) && (step.x || step.y))
            ++n;
        shift = {n * step.x, n * step.y};
    }
    // The note texts' place: the anchor paragraph (or the page's first line when that is not in
    // body text); none when the frames cannot be anchored.
    TCLine* noteAt = nullptr;
    int noteIndex = 0;
    bool notes = false;
    if (ClipCarriesNotes(clip) && anchoring) {
        notes = NoteReferencePoint(doc, anchorHead, 0, noteAt, noteIndex);
        if (!notes && page->GetFirstLine())
            notes = NoteReferencePoint(doc, page->GetFirstLine(), 0, noteAt, noteIndex);
    }
    if (!remap(notes))
        return 0;
    // The texts go in before the frames' anchors do, so that they take the numbers of that place.
    if (notes) {
        std::vector<TCFrame*> pasted;
        for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f))
            pasted.push_back(f);
        notes = InsertClipNoteTexts(doc, clip, noteAt, noteIndex, pasted);
    }
    TCFrameList* target = doc->IsMasterPageMode() ? doc->GetMasterAnchoredFrames() : doc->GetAnchoredFrameList();
    PastingScope pasting;
    TCFrame* only = count == 1 ? frames->GetFirst() : nullptr;
    // The anchors go in at the paragraph's head in the clip's order, before what stood there.
    int anchorIndex = 0;
    while (TCFrame* f = frames->GetFirst()) {
        frames->RemoveFrame(f);
        f->m_rect.left += shift.x;
        f->m_rect.right += shift.x;
        f->m_rect.top += shift.y;
        f->m_rect.bottom += shift.y;
        f->SetPage(page, 0);
        f->m_flags &= ~TCFrame::kFlagPlacementMask;
        f->m_anchorLine = nullptr;
        if (target)
            target->AddFrame(f, TCFrame::kNoZOrder);
        if (anchoring && f->SetAnchor(anchorHead, anchorIndex)) {
            ++anchorIndex;
            f->UpdateRelativeOffset();
        }
        if (selection)
            selection->AddTail(f);
    }
    // With the note texts in, every reference is numbered in order again.
    if (notes) {
        RenumberAllFootnotes(doc);
        RenumberAllEndnotes(doc);
        if (selection)
            for (TCFrame* f : selection->GetFrames())
                if (f->IsTextBearing())
                    ReflowFrame(doc, f);
        LayOutRenumberedBoxes(doc);
    }
    if (anchoring)
        ReflowLines(doc, anchorHead, nullptr, 0);
    // One step that takes exactly the pasted frames out again; while an outside format is read in
    // the importer records for itself.
    if (TCUndoManager* undo = op->GetUndoManager(); undo && !EditState().bulkLoad)
        if (!selection || selection->IsEmpty() || !RecordNewFramesStep(*op))
            undo->Clear();
    NotePastedObjects(view, only, page);
    doc->UpdateAllViews(nullptr);
    return 1;
}

// A copied table laid into the selected cells: their text replaced by the copy's, one undo step;
// the caret leaves the text. 0 when the clip holds no table.
int PasteTableClip(CZelView& view, TCClipData& clip, const QPoint* dropPoint)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCFrameList* frames = clip.m_objects.get();
    TCTableManager* tables = op ? op->GetTableManager() : nullptr;
    if (!doc || !tables || !frames || frames->IsEmpty())
        return 0;
    QPoint device = dropPoint ? *dropPoint : QPoint(0, 0);
    view.ClientToDocPoint(&device);
    TCPage* page = dropPoint ? op->PageFromPoint(device, false) : nullptr;
    if (!page)
        page = op->GetCurrentPage(true);
    if (!page)
        return 0;
    for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f))
        f->SetPage(page, 0);
    if (!clip.RemapFrames(*doc, *frames))
        return 0;
    UndoCommandScope command(op->GetUndoManager(), kPasteUndoCommand);
    TCFrame* first = frames->GetFirst();
    auto* table = first->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(first->GetContent()) : nullptr;
    if (!table || !PasteTableIntoBlock(*tables, doc, table, &clip))
        return 0;
    tables->BuildGrid(0);
    if (TCCaret* caret = view.GetCaret())
        caret->ClearMode();
    doc->UpdateAllViews(nullptr);
    return 1;
}

int PasteClipByKind(CZelView& view, TCClipData& clip, const QPoint* dropPoint)
{
    switch (clip.m_clipKind) {
    case TCClipData::kText:
    case TCClipData::kColumnText:
        if (!PlaceCaretAtPoint(view, dropPoint))
            return 0;
        return PasteTextClip(view, clip, dropPoint);
    case TCClipData::kTableCells:
        // Onto a cell block the copied cells fill it; without one the table comes as a frame.
        if (TCTableManager* tables = view.GetZelOp() ? view.GetZelOp()->GetTableManager() : nullptr;
            tables && tables->m_selectionState == 1 && !tables->m_blockRuns.empty()) {
            if (tables->SelectionHasMarkedFrame())
                return 0;
            return PasteTableClip(view, clip, dropPoint);
        }
        return PasteObjectsClip(view, clip, dropPoint);
    case TCClipData::kObjects:
        return PasteObjectsClip(view, clip, dropPoint);
    default:
        return 0;
    }
}

// The data of a dragged clip: the private format and its text.
std::unique_ptr<QMimeData> MimeOfClip(TCClipData& clip)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(PrivateMime(), WriteClipBytes(clip));
    const QString text = clip.RenderUnicodeText();
    if (!text.isEmpty()) {
        data->setData(Mime(fw::CF_UNICODETEXT), text.toUtf8());
        data->setText(text);
    }
    return data;
}

Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
{
    if (const TCDragRunner& runner = DragRunner())
        return runner(drag, allowed, preferred);
    return drag.exec(allowed, preferred);
}

// The view of the engine, when it is a window of this program.
CZelView* ViewOf(TCZelOp& op) { return dynamic_cast<CZelView*>(op.GetView()); }

// The state-5 steps of a press inside the text selection: moving inside the window tracks the
// drop caret, leaving it drags the selection out; a release drops, a click places the caret.
void DragSelectionStep(TCZelOp& op, fw::DC* dc, int kind, QPoint device, uint32_t keys)
{
    TCCaret* caret = op.GetCaret();
    CZelView* view = ViewOf(op);
    if (!caret)
        return;
    const bool copyOnly = caret->m_column || (caret->m_anchorLine && caret->m_line &&
                                                 caret->m_anchorLine->GetNoteNumber() != caret->m_line->GetNoteNumber());
    if (copyOnly)
        keys |= winmsg::MK_CONTROL;
    QPoint client = device;
    if (view)
        view->DocToClientPoint(&client);
    const bool inside = view && view->viewport()->rect().contains(client);
    switch (kind) {
    case TCMouseHit::kDragging:
        if (inside || !view) {
            fw::SetAppCursor((keys & winmsg::MK_CONTROL) ? 301 : 288);
            op.TrackDropCaret(device);
            return;
        }
        {
            // Out of the window: an outside drag of the selection's clip.
            EraseDropCaret();
            CZelDoc* doc = op.GetDocument();
            auto clip = std::make_unique<TCClipData>();
            if (!doc || !clip->CopyTextSelection(*caret, caret->m_column != 0))
                return;
            auto* drag = new QDrag(view->viewport());
            drag->setMimeData(MimeOfClip(*clip).release());
            DragOutDocument() = doc;
            const Qt::DropActions allowed = copyOnly ? Qt::CopyAction : (Qt::CopyAction | Qt::MoveAction);
            const Qt::DropAction result = RunDrag(*drag, allowed, (keys & winmsg::MK_CONTROL) ? Qt::CopyAction : Qt::MoveAction);
            if (DragOutDocument() == doc) {
                // Not dropped in this program: a move taken elsewhere removes the text here.
                DragOutDocument() = nullptr;
                if (result == Qt::MoveAction && caret->m_mode == TCCaret::kBlock && caret->DeleteSelectionContent(1, 1)) {
                    if (caret->m_line)
                        ComposeFromLine(doc, caret->m_line, caret->m_line, 2, kRepaintToFrameEnd, nullptr, 0);
                    doc->UpdateAllViews(nullptr);
                }
            }
            fw::SetAppCursor(0);
            DropPosition().Clear();
            // The platform's drag took the release: the gesture ends here, or the next click
            // would still count as this drag's and drop the selection again.
            SelectGesture().dragState = 0;
        }
        return;
    case TCMouseHit::kDragReleased:
        fw::SetAppCursor(0);
        if (!inside && view)
            break;
        if (TakeDropCaretPosition() && SelectionHasWholeFields(*caret)) {
            UndoCommandScope command(op.GetUndoManager(), kDropUndoCommand);
            DropSelection(op, dc, keys, 1, nullptr);
        }
        break;
    case TCMouseHit::kClicked:
    default:
        EraseDropCaret();
        caret->ToggleSelectionHighlight();
        caret->PlaceAtPoint(op.FrameFromPoint(device, true), device, 1);
        break;
    }
    EraseDropCaret();
    EditState().dropCaret = {};
    DropPosition().Clear();
}

// The selected objects dragged out of the window (the object drags hand them over where the
// pointer leaves the view, with the press point): a QDrag of their clip with the object
// descriptor. Dropped into this program, the drop target moves or copies them; taken by another
// program with a move, they leave this document.
void DragSelectedObjects(TCZelOp& op, QPoint press, uint32_t keys)
{
    CZelView* view = ViewOf(op);
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* selection = op.GetSelection();
    TCFrame* first = selection && !selection->IsEmpty() ? selection->GetFirstFrame() : nullptr;
    TCPage* page = first ? first->GetPage() : nullptr;
    if (!view || !doc || !page)
        return;
    auto clip = std::make_unique<TCClipData>();
    const bool modified = doc->IsModified();
    const bool copied = clip->CopyObjectSelection(*doc);
    doc->SetModifiedMark(modified);
    if (!copied)
        return;
    TRect bounds;
    selection->GetBoundingRect(bounds, 2);
    const TPoint at = op.DeviceToPagePoint(page, press);
    // Where the drag began, for a drop back into this program's views.
    DragPreviewPoints().press = at;
    DragPreviewPoints().outline = bounds;
    const auto himetric = [](int32_t twips) { return int(int64_t(twips) * 254 / 144); };
    std::unique_ptr<QMimeData> data = MimeOfClip(*clip);
    SetObjectDescriptor(*data, QSize(himetric(bounds.Width()), himetric(bounds.Height())),
        QPoint(himetric(at.x - bounds.left), himetric(at.y - bounds.top)));
    auto* drag = new QDrag(view->viewport());
    drag->setMimeData(data.release());
    DragOutDocument() = doc;
    const Qt::DropAction result = RunDrag(*drag, Qt::CopyAction | Qt::MoveAction,
        (keys & winmsg::MK_CONTROL) ? Qt::CopyAction : Qt::MoveAction);
    fw::SetAppCursor(0);
    if (DragOutDocument() == doc) {
        DragOutDocument() = nullptr;
        if (result == Qt::MoveAction && !op.GetSelection()->IsEmpty())
            op.DeleteSelectedObjects(0, 1);
    }
}

// The drop target of a view's window.
class DropTarget : public QObject {
public:
    explicit DropTarget(CZelView& view) : QObject(view.viewport()), m_view(view)
    {
        setObjectName(QStringLiteral("mirview-drop-target"));
        view.viewport()->setAcceptDrops(true);
        view.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view.viewport())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction action = ActionOf(e->modifiers(), *e->mimeData());
            if (!(e->possibleActions() & action) && !(e->possibleActions() & Qt::CopyAction)) {
                e->ignore();
                return true;
            }
            e->setDropAction((e->possibleActions() & action) ? action : Qt::CopyAction);
            e->accept();
            if (event->type() == QEvent::DragEnter)
                ReadDragExtent(*e->mimeData());
            if (TCZelOp* op = m_view.GetZelOp()) {
                QPoint device = e->position().toPoint();
                m_view.ClientToDocPoint(&device);
                AutoScrollNearEdge(*op, device);
                if (op->m_mouseMode == 1 || InlineFrameSelected(*op))
                    op->TrackDropCaret(device);
                else if (op->m_mouseMode == 0)
                    ShowFocusRect(e->position().toPoint());
            }
            return true;
        }
        case QEvent::DragLeave:
            EraseDropCaret();
            HideFocusRect();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const Qt::DropAction action = (e->possibleActions() & ActionOf(e->modifiers(), *e->mimeData()))
                                              ? ActionOf(e->modifiers(), *e->mimeData())
                                              : Qt::CopyAction;
            EraseDropCaret();
            HideFocusRect();
            if (OnDrop(*e->mimeData(), action, e->position().toPoint(), e->modifiers())) {
                e->setDropAction(action);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The size of the dragged object and the point it was grabbed at, in view pixels, from the
    // object descriptor (0, 0 without one).
    void ReadDragExtent(const QMimeData& data)
    {
        QSize extent;
        QPoint grab;
        GetObjectInfo(data, &extent, &grab);
        int w = int(int64_t(extent.width()) * 144 / 254), h = int(int64_t(extent.height()) * 144 / 254);
        int gx = int(int64_t(grab.x()) * 144 / 254), gy = int(int64_t(grab.y()) * 144 / 254);
        if (TCZelOp* op = m_view.GetZelOp()) {
            op->DocToDeviceSize(w, h);
            op->DocToDeviceSize(gx, gy);
        }
        m_dragSize = QSize(w, h);
        m_dragOffset = QPoint(gx, gy);
    }

    // Selected objects that stand in the text take the text insertion caret as feedback.
    static bool InlineFrameSelected(TCZelOp& op)
    {
        TCCaret* caret = op.GetCaret();
        TCSelectionSet* selection = op.GetSelection();
        TCFrame* first = selection && !selection->IsEmpty() ? selection->GetFirstFrame() : nullptr;
        return caret && caret->m_mode == TCCaret::kObjects && first && !first->IsFloating();
    }

    // In arrow mode the dragged object's outline follows the pointer, its grab point under it.
    void ShowFocusRect(QPoint client)
    {
        if (!m_focus) {
            m_focus = new QRubberBand(QRubberBand::Rectangle, m_view.viewport());
            m_focus->setObjectName(QStringLiteral("mirview-drop-focus"));
        }
        m_focus->setGeometry(QRect(client - m_dragOffset, m_dragSize));
        m_focus->show();
    }

    void HideFocusRect()
    {
        if (m_focus)
            m_focus->hide();
    }

    // Near an edge of the window (an eighth of an inch), the view scrolls towards the pointer; a
    // point outside the window does not scroll.
    void AutoScrollNearEdge(TCZelOp& op, QPoint device)
    {
        const int margin = std::max(1, op.m_resolutionX / 8);
        if (!op.IsDocPointVisible(device, 0, 0, nullptr) || op.IsDocPointVisible(device, margin, margin, nullptr))
            return;
        QPoint client = m_view.DocToClientPoint(device);
        const QRect area = m_view.viewport()->rect();
        QPoint out = device;
        if (client.x() >= area.right() - margin)
            out.rx() += margin;
        else if (client.x() <= area.left() + margin)
            out.rx() -= margin;
        if (client.y() >= area.bottom() - margin)
            out.ry() += margin;
        else if (client.y() <= area.top() + margin)
            out.ry() -= margin;
        EraseDropCaret();
        op.AutoScroll(nullptr, out, margin, -1, false);
    }

    static Qt::DropAction ActionOf(Qt::KeyboardModifiers keys, const QMimeData& data)
    {
        if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier))
            return Qt::LinkAction;
        if (keys & Qt::ControlModifier)
            return Qt::CopyAction;
        if (keys & Qt::AltModifier)
            return Qt::MoveAction;
        return data.hasFormat(QStringLiteral("application/x-mirview-scrapbook-item")) ? Qt::CopyAction : Qt::MoveAction;
    }

    bool OnDrop(const QMimeData& data, Qt::DropAction action, QPoint client, Qt::KeyboardModifiers keys)
    {
        CZelDoc* doc = m_view.GetDocument();
        TCZelOp* op = m_view.GetZelOp();
        if (!doc || !op || (ReadOnly(doc) && !EditState().bulkLoad) || EditState().quickFormula)
            return false;
        UndoCommandScope command(op->GetUndoManager(), kDropUndoCommand);
        const bool internal = (action == Qt::CopyAction || action == Qt::MoveAction) && DragOutDocument() == doc;
        if (internal) {
            // This document's own selection dropped back in: moved or copied in place.
            DragOutDocument() = nullptr;
            QPoint device = client;
            m_view.ClientToDocPoint(&device);
            TCCaret* caret = op->GetCaret();
            if (caret && caret->m_mode == TCCaret::kObjects && op->GetSelection() && !op->GetSelection()->IsEmpty()) {
                uint32_t flags = action == Qt::CopyAction ? winmsg::MK_CONTROL : 0;
                TCFrame* first = op->GetSelection()->GetFirstFrame();
                if (first && !first->IsFloating()) {
                    // A frame in the text: its anchor moves (or a copy goes) to the text position
                    // under the pointer.
                    op->TrackDropCaret(device);
                    EraseDropCaret();
                    if (!TakeDropCaretPosition())
                        return false;
                    PastingScope pasting;
                    DropSelection(*op, nullptr, flags, 0, nullptr);
                    EditState().dropCaret = {};
                    return true;
                }
                // Floating frames: moved (copied with Ctrl) by the drag-preview points the drag left;
                // let go where the drag began, they stay and the drop is refused.
                if (TCPage* dest = op->PageFromPoint(device, true); dest && first && dest == first->GetPage()) {
                    const TPoint at = op->DeviceToPagePoint(dest, device);
                    if (at.x == DragPreviewPoints().press.x && at.y == DragPreviewPoints().press.y)
                        return false;
                }
                op->DropSelectedFrames(nullptr, device.x(), device.y(), flags, true, true);
                return true;
            }
            op->TrackDropCaret(device);
            EraseDropCaret();
            if (!TakeDropCaretPosition())
                return false;
            uint32_t flags = action == Qt::CopyAction ? winmsg::MK_CONTROL : 0;
            PastingScope pasting;
            DropSelection(*op, nullptr, flags, 1, nullptr);
            EditState().dropCaret = {};
            return true;
        }
        // Another document takes the data; the source's mark stays, so that a move removes the
        // text there. Dragged objects land with their grab point under the pointer.
        (void)keys;
        QSize extent;
        QPoint grab;
        if (GetObjectInfo(data, &extent, &grab)) {
            int gx = int(int64_t(grab.x()) * 144 / 254), gy = int(int64_t(grab.y()) * 144 / 254);
            op->DocToDeviceSize(gx, gy);
            client -= QPoint(gx, gy);
        }
        // Off every page, the dropped object is centred on a page on screen.
        if (DragOutDocument() != doc) {
            QPoint device = client;
            m_view.ClientToDocPoint(&device);
            if (!op->PageFromPoint(device, false)) {
                int w = int(int64_t(extent.width()) * 144 / 254), h = int(int64_t(extent.height()) * 144 / 254);
                op->DocToDeviceSize(w, h);
                if (op->CenterOnPage(device, QSize(w, h)))
                    client = m_view.DocToClientPoint(device);
            }
        }
        PastingScope pasting;
        const int done = (action == Qt::LinkAction && ImportDataObject(m_view, true, &data, &client, 0)) ||
                         ImportDataObject(m_view, false, &data, &client, 0);
        EditState().dropCaret = {};
        if (done)
            m_view.activateWindow();
        return done != 0;
    }

    CZelView& m_view;
    QSize m_dragSize;
    QPoint m_dragOffset;
    QRubberBand* m_focus = nullptr; // owned by the viewport
};

// The option buttons of a view: created hidden at the origin.
void CreateOptionButtons(CZelView& view)
{
    struct Button {
        int id;
        int w, h;
    };
    for (const Button& b : {Button{9983, 26, 24}, Button{9984, 20, 20}, Button{9995, 20, 20}, Button{9997, 20, 20},
             Button{9987, 20, 20}, Button{9988, 26, 24}}) {
        auto* button = new QToolButton(&view);
        button->setObjectName(QStringLiteral("option-button-%1").arg(b.id));
        button->setAutoRaise(b.id == 9983 || b.id == 9988);
        button->setGeometry(0, 0, b.w, b.h);
        button->hide();
        const int id = b.id;
        QObject::connect(button, &QToolButton::clicked, &view, [&view, id] { view.OnCommand(id); });
    }
    new DropTarget(view);
}

void DestroyOptionButtons(CZelView& view)
{
    StopClipboardViewer(view);
    for (QToolButton* button : view.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->objectName().startsWith(QStringLiteral("option-button-")))
            delete button;
    if (QWidget* port = view.viewport())
        for (QObject* target : port->findChildren<QObject*>(QStringLiteral("mirview-drop-target"), Qt::FindDirectChildrenOnly))
            delete target;
}

// The paste-options and table-options buttons, when showing, take their full size again.
void RefreshOptionButtons(CZelView& view)
{
    for (const char* name : {"option-button-9983", "option-button-9988"})
        if (QWidget* button = view.findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
            button && button->isVisible())
            button->resize(26, 24);
}

void RunPaste(CZelView& view, unsigned format)
{
    CZelDoc* doc = view.GetDocument();
    TCZelOp* op = view.GetZelOp();
    TCCaret* caret = view.GetCaret();
    if (!doc || !op || PasteGated(doc) || EditState().bulkLoad)
        return;
    if (caret && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock) && view.IsLeftButtonDown())
        return;
    TCWaitCursorScope wait;
    TCPasteState& state = PasteStateOf(doc);
    state.inProgress = 1;
    state.lastForm = 1;
    state.optionKind = 0;
    int done = 0;
    {
        PastingScope pasting;
        if (format == 0 && CurrentClipboardClipData())
            done = PastePrivateClip(view, nullptr, nullptr);
        else
            done = ImportDataObject(view, false, nullptr, nullptr, format);
    }
    if (!done)
        ShowResourceMessage(kPasteFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    ToggleClipboardViewer(view);
    state.inProgress = 0;
    MacroAddAction(kMacroPaste);
}

// When the newest undo step is a frames paste (8531): undoes it and answers the client point of
// the top-left corner of a frame it names that still floats in the document, if any.
std::optional<QPoint> UndoPriorFramesPaste(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCUndoManager* undo = op ? op->GetUndoManager() : nullptr;
    TCUndoNode* top = undo ? undo->GetUndoTop() : nullptr;
    if (!doc || !top || top->m_action != undo::kFramesPasted)
        return std::nullopt;
    std::optional<QPoint> point;
    auto* record = dynamic_cast<TCUndoDeletedFramesRecord*>(top->m_record.get());
    TCUndoFrameEntryList* entries = record && record->m_frames ? record->m_frames->m_entries.get() : nullptr;
    for (int i = 0; entries && !point && i < entries->GetCount(); ++i) {
        TCFrame* frame = doc->FindFrameById(entries->GetAt(i)->m_frameId);
        TCPage* page = frame ? frame->GetPage() : nullptr;
        if (!page || !frame->IsFloating())
            continue;
        TPoint corner{frame->m_rect.left, frame->m_rect.top};
        op->PageToDevicePoint(page, corner);
        QPoint client(int(corner.x), int(corner.y));
        view.DocToClientPoint(&client);
        point = client;
    }
    undo->Undo(op);
    return point;
}

// Pastes the same content again in another form (the option buttons' menu commands): the form
// is recorded before and after, a failure shows message 103.
int PasteAgain(CZelView& view, int form, const std::vector<unsigned>& formats, bool replacesFramesPaste = false)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc || PasteGated(doc))
        return 0;
    TCPasteState& state = PasteStateOf(doc);
    state.inProgress = 1;
    // The frames the previous paste made go first; the new form lands where the first of them
    // stood, when it still floats there.
    std::optional<QPoint> dropPoint;
    if (replacesFramesPaste)
        dropPoint = UndoPriorFramesPaste(view);
    state.lastForm = form;
    int done = 0;
    {
        PastingScope pasting;
        for (unsigned format : formats) {
            const QPoint* at = dropPoint ? &*dropPoint : nullptr;
            if (format == PrivateClipFormat() && CurrentClipboardClipData())
                done = PastePrivateClip(view, nullptr, at);
            else
                done = ImportDataObject(view, false, nullptr, at, format);
            if (done)
                break;
        }
    }
    if (!done)
        ShowResourceMessage(kPasteFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    state.lastForm = form;
    state.inProgress = 0;
    return done;
}

// The update of a re-paste form: the form in force is checked and cannot be chosen again.
void UpdatePasteForm(CZelView& view, CmdUI& ui, int form)
{
    if (PasteStateOf(view.GetDocument()).lastForm == form) {
        ui.Enable(false);
        ui.SetCheck(1);
    }
}

// The formats paste special offers, in its order, among those the data holds: the program's
// clip, RTF, plain text, Unicode text, HTML, file names, and a picture.
std::vector<std::pair<unsigned, QString>> PasteSpecialFormats(const QMimeData* data)
{
    std::vector<std::pair<unsigned, QString>> formats;
    if (!data)
        return formats;
    const auto offer = [&](unsigned format, unsigned nameId) { formats.emplace_back(format, fw::LoadResourceString(nameId)); };
    if (data->hasFormat(PrivateMime()))
        offer(PrivateClipFormat(), 101);
    if (data->hasFormat(RtfMime()))
        offer(fw::ClipboardFormatOfMime(RtfMime()), 116);
    if (HasPlainText(*data)) {
        offer(fw::CF_TEXT, 115);
        offer(fw::CF_UNICODETEXT, 119);
    }
    if (data->hasHtml())
        offer(fw::ClipboardFormatOfMime(HtmlMime()), 120);
    if (!DroppedFiles(*data).isEmpty())
        offer(FileNamesFormat(), 121);
    if (HoldsPicture(*data))
        offer(fw::CF_DIB, 22186);
    return formats;
}

// Paste special: the user picks one of the offered formats, pasted as one undo step; a paste
// that fails in the chosen form says so (102).
void PasteSpecial(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    TCZelOp* op = view.GetZelOp();
    if (!doc || !op || PasteGated(doc))
        return;
    const QMimeData* data = ClipboardData();
    TCPasteSpecialRecord record;
    record.formats = PasteSpecialFormats(data);
    if (record.formats.empty())
        return;
    if (fw::ui::RunDialog(kPasteSpecialDialog, record) != fw::IDOK || record.chosen < 0
        || record.chosen >= int(record.formats.size()))
        return;
    // The dialog may have let the clipboard change: the data is taken again.
    data = ClipboardData();
    if (!data)
        return;
    const unsigned format = record.formats[size_t(record.chosen)].first;
    TCUndoManager* undo = op->GetUndoManager();
    UndoCommandScope command(undo, kPasteSpecial);
    const int previous = undo ? undo->SetGroupMode(1, kPasteSpecial) : 0;
    TCPasteState& state = PasteStateOf(doc);
    state.inProgress = 1;
    state.lastForm = 1;
    state.optionKind = 0;
    int done = 0;
    {
        PastingScope pasting;
        if (format == fw::CF_DIB)
            done = PastePicture(view, *data);
        else
            done = ImportDataObject(view, false, data, nullptr, format);
    }
    if (done && (format == PrivateClipFormat() || format == fw::ClipboardFormatOfMime(RtfMime())
                    || format == fw::ClipboardFormatOfMime(HtmlMime())))
        ToggleClipboardViewer(view);
    state.inProgress = 0;
    if (undo)
        undo->SetGroupMode(previous, kPasteSpecial);
    if (!done)
        ShowResourceMessage(kPasteSpecialFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
}

// The paste-special dialog: the offered formats in a list, the first chosen.
int RunPasteSpecialDialog(TCPasteSpecialRecord& record)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(fw::LoadResourceString(kPasteSpecialTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const auto& [format, name] : record.formats)
        list->addItem(name);
    list->setCurrentRow(record.chosen >= 0 ? record.chosen : 0);
    auto* label = new QLabel(fw::LoadResourceString(kPasteSpecialAs), &dialog);
    label->setBuddy(list);
    layout->addWidget(label);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return fw::IDCANCEL;
    record.chosen = list->currentRow();
    return fw::IDOK;
}

void SelectAll(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = view.GetCaret();
    if (!op || !doc)
        return;
    MacroAddAction(kMacroSelectAll);
    // Inside a cell block the block grows to the whole table.
    if (TCTableManager* tables = op->GetTableManager(); tables && tables->m_currentTable && tables->m_selectionState) {
        if (tables->SelectWholeTable())
            doc->UpdateAllViews(nullptr);
        return;
    }
    if (op->m_mouseMode == 1) {
        if (!caret)
            return;
        if (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) {
            if (doc->IsMasterPageMode())
                return;
            TCPageArray* pages = doc->GetBodyPages();
            TCPage* first = pages && pages->GetSize() > 0 ? pages->GetAt(0) : nullptr;
            TCLine* line = first ? first->GetFirstLine() : nullptr;
            if (!line)
                return;
            caret->SetPosition(line, 0, TCCaret::kText);
            caret->ShowCaret();
        }
        caret->SelectAll();
        // A pending selection scope, or the highlighter pen, takes the new selection as a mouse
        // selection's.
        if (InputServices().selectionCompleted)
            InputServices().selectionCompleted(*op);
        // The next search starts afresh from the new selection.
        if (TCFindReplace* find = ExistingProgramFindEngine()) {
            find->m_newSearch = true;
            find->m_options &= ~TCFindReplace::kMatchSelected;
        }
        return;
    }
    TCPage* page = op->GetCurrentPage(true);
    TCSelectionSet* selection = op->GetSelection();
    if (!page || !selection)
        return;
    view.SetArrowMode();
    if (TCFrameList* anchored = page->GetAnchoredFrameList())
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            if (f->GetPage() == page && f->IsFloating() && !selection->FindNode(f))
                selection->AddTail(f);
    if (!selection->IsEmpty())
        doc->UpdateAllViews(nullptr);
}

} // namespace

namespace {
// The watch of each document (by serial): the view and its connection to the clipboard.
std::map<int, std::pair<CZelView*, QMetaObject::Connection>>& ClipboardViewers()
{
    static std::map<int, std::pair<CZelView*, QMetaObject::Connection>> viewers;
    return viewers;
}
} // namespace

void ToggleClipboardViewer(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc)
        return;
    auto& viewers = ClipboardViewers();
    if (PasteStateOf(doc).optionKind != 0 && !viewers.count(doc->GetSerial())) {
        QMetaObject::Connection c = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &view,
            [&view] { view.OnDrawClipboard(); });
        viewers[doc->GetSerial()] = {&view, c};
        return;
    }
    if (PasteStateOf(doc).optionKind == 0)
        StopClipboardViewer(view);
}

void StopClipboardViewer(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    auto& viewers = ClipboardViewers();
    auto it = doc ? viewers.find(doc->GetSerial()) : viewers.end();
    if (it == viewers.end() || it->second.first != &view)
        return;
    QObject::disconnect(it->second.second);
    viewers.erase(it);
}

void OnClipboardChangedForView(CZelView& view)
{
    if (CZelDoc* doc = view.GetDocument()) {
        PasteStateOf(doc).optionKind = 0;
        StopClipboardViewer(view);
    }
}

bool PasteOptionsButtonShowing(const CZelView& view)
{
    const QWidget* button = view.findChild<QWidget*>(QStringLiteral("option-button-9983"), Qt::FindDirectChildrenOnly);
    return button && button->isVisible();
}

TCPasteState& PasteStateOf(const CZelDoc* document)
{
    static std::map<int, TCPasteState> states;
    return states[document ? document->GetSerial() : 0];
}

void CZelView::NoteDocumentChange(int x, int y, int code) { ::NoteDocumentChange(m_doc, x, y, code); }

void NoteDocumentChange(CZelDoc* document, int x, int y, int flags)
{
    if (flags & 0x80)
        return;
    TCPasteState& state = PasteStateOf(document);
    state.changeX = x;
    state.changeY = y;
}

bool DataHasDocumentFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The extension may stand anywhere in the name (backups keep it inside), in these cases only.
        const QString name = QFileInfo(url.toLocalFile()).fileName().left(260);
        for (const char* ext : {".mrt", ".MRT", ".frm", ".FRM"})
            if (name.contains(QLatin1String(ext)))
                return true;
    }
    return false;
}

int PastePrivateClip(CZelView& view, const QMimeData* data, const QPoint* dropPoint)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc)
        return 0;
    std::unique_ptr<TCClipData> clip;
    if (data) {
        QString error;
        clip = ReadClipBytes(data->data(PrivateMime()), doc, &error);
        if (!clip) {
            if (!error.isEmpty())
                AppMessageBox(error, fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return 0;
        }
    } else if (TCClipData* own = CurrentClipboardClipData()) {
        clip = std::make_unique<TCClipData>();
        if (!clip->CopyFrom(*own))
            return 0;
    } else {
        return 0;
    }
    // A text paste into a paragraph that asks for it shows the paste notice afterwards, as does a
    // clip that asks for it.
    bool notice = clip->m_attention != 0;
    if (TCCaret* caret = view.GetCaret(); caret && caret->m_line && doc->GetParaAttArray()
        && (clip->m_clipKind == TCClipData::kText || clip->m_clipKind == TCClipData::kColumnText)) {
        const TCParaAtt* para = caret->GetParagraphAttr();
        notice = notice || (para && (para->GetFlags14() & 0x18) == 8);
    }
    const int done = PasteClipByKind(view, *clip, dropPoint);
    // The clip's styles joined the document's: the style combos show them.
    if (done && doc->GetStyleAttArray())
        doc->GetStyleAttArray()->UpdateStyleCombos();
    if (clip->m_sharesParts)
        clip->DetachSharedParts();
    if (done && notice)
        doc->ShowHideableNotice(CZelDoc::kPasteNotice);
    return done;
}

int ImportDataObject(CZelView& view, bool asLink, const QMimeData* data, const QPoint* dropPoint, unsigned preferred)
{
    if (!data)
        data = ClipboardData();
    if (!data || !view.GetZelOp())
        return 0;
    TCWaitCursorScope wait;
    unsigned used = 0;
    const auto route = [&]() -> int {
        const QString mime = preferred ? Mime(preferred) : QString();
        if (preferred && preferred == FileNamesFormat()) {
            if (!data->hasUrls())
                return 0;
            used = preferred;
            return InsertDroppedPictureFiles(view, DroppedFiles(*data), dropPoint);
        }
        if (preferred && preferred == EmbeddedObjectFormat())
            return InsertOleObject(view, false, *data, dropPoint);
        if (preferred && data->hasFormat(mime)) {
            used = preferred;
            if (preferred == PrivateClipFormat())
                return PastePrivateClip(view, data, dropPoint);
            if (mime == HtmlMime())
                return PasteHtml(view, *data, dropPoint);
            if (mime == RtfMime())
                return PasteRtf(view, *data, dropPoint);
            if (preferred == fw::CF_UNICODETEXT || preferred == fw::CF_TEXT)
                return PasteText(view, *data, dropPoint, preferred);
            return PastePicture(view, *data);
        }
        if ((preferred == fw::CF_TEXT || preferred == fw::CF_UNICODETEXT) && HasPlainText(*data))
            return (used = fw::CF_UNICODETEXT), PasteText(view, *data, dropPoint, preferred);
        if (asLink && !dropPoint)
            return InsertOleObject(view, true, *data, dropPoint);
        if (data->hasFormat(PrivateMime()))
            return (used = PrivateClipFormat()), PastePrivateClip(view, data, dropPoint);
        if (data->hasHtml() && !HasPlainText(*data) && HoldsPicture(*data) && PastePicture(view, *data))
            return (used = fw::CF_DIB), 1;
        // HTML and RTF need their importers; without them the text and the pictures beside them go in.
        if (data->hasHtml())
            if (const int done = PasteHtml(view, *data, dropPoint))
                return (used = fw::ClipboardFormatOfMime(HtmlMime())), done;
        if (data->hasFormat(RtfMime()))
            if (const int done = PasteRtf(view, *data, dropPoint))
                return (used = fw::ClipboardFormatOfMime(RtfMime())), done;
        if (HasPlainText(*data))
            return (used = fw::CF_UNICODETEXT), PasteText(view, *data, dropPoint, fw::CF_UNICODETEXT);
        if (HoldsPicture(*data) && PastePicture(view, *data))
            return (used = fw::CF_DIB), 1;
        if (data->hasUrls())
            return (used = FileNamesFormat()), ImportFiles(view, *data, dropPoint, preferred);
        return dropPoint ? 0 : InsertOleObject(view, asLink, *data, dropPoint);
    };
    const int done = route();
    if (done && used) {
        LastImportFormat() = used;
        PasteStateOf(view.GetDocument()).format = used;
    }
    return done;
}

void AddClipCommands(CZelView& view, fw::ui::CommandMap& m)
{
    m.On(kEditClear, [&view](int) {
        if (!ReadOnly(view.GetDocument()))
            DeleteSelection(view, 0);
    });
    m.OnUpdate(kEditClear, [&view](CmdUI& ui) {
        TCCaret* caret = view.GetCaret();
        TCZelOp* op = view.GetZelOp();
        ui.Enable(!ReadOnly(view.GetDocument()) && caret && op &&
                  ((op->GetSelection() && !op->GetSelection()->IsEmpty()) || caret->m_mode == TCCaret::kBlock ||
                      caret->m_mode == TCCaret::kObjects));
    });
    m.On(kEditCopy, [&view](int) { CopySelection(view); });
    m.OnUpdate(kEditCopy, [&view](CmdUI& ui) { ui.Enable(CanCopy(view)); });
    m.On(kEditCut, [&view](int) {
        CZelDoc* doc = view.GetDocument();
        TCCaret* caret = view.GetCaret();
        if (ReadOnly(doc) || !caret)
            return;
        if (PickedCells(view)) {
            ShowResourceMessage(kPickedCellsRefused, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return;
        }
        if (caret->m_mode == TCCaret::kBlock && !SelectionHasWholeFields(*caret))
            return;
        TCUndoManager* undo = view.GetZelOp() ? view.GetZelOp()->GetUndoManager() : nullptr;
        UndoCommandScope command(undo, kEditCut);
        // In a special mode the copy leaves it on, and the delete (asking as Delete does) ends it.
        TCZelOp* op = view.GetZelOp();
        if (op && op->m_exitMode) {
            op->m_exitMode = false;
            const bool copied = CopySelection(view);
            op->m_exitMode = true;
            if (copied)
                DeleteSelection(view, 0);
        } else if (CopySelection(view)) {
            DeleteSelection(view, 1);
        }
    });
    m.OnUpdate(kEditCut, [&view](CmdUI& ui) { ui.Enable(!ReadOnly(view.GetDocument()) && CanCopy(view)); });
    m.On(kEditPaste, [&view](int) { RunPaste(view, 0); });
    m.OnUpdate(kEditPaste, [&view](CmdUI& ui) { ui.Enable(!ReadOnly(view.GetDocument()) && OffersPaste(ClipboardData())); });
    // A link needs an object server, which this program does not have: the import fails then.
    m.On(kPasteLink, [&view](int) {
        CZelDoc* doc = view.GetDocument();
        if (!doc || PasteGated(doc) || EditState().bulkLoad)
            return;
        PasteStateOf(doc).optionKind = 0;
        int done = 0;
        {
            PastingScope pasting;
            done = ImportDataObject(view, true, nullptr, nullptr, 0);
        }
        if (!done)
            ShowResourceMessage(kPasteFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    });
    m.OnUpdate(kPasteLink, [](CmdUI& ui) { ui.Enable(ClipboardData() && ClipboardData()->hasFormat(Mime(fw::RegisterClipboardFormat(QStringLiteral("Link Source"))))); });
    m.On(kPasteSpecial, [&view](int) { PasteSpecial(view); });
    m.OnUpdate(kPasteSpecial, [&view](CmdUI& ui) {
        ui.Enable(!ReadOnly(view.GetDocument()) && !PasteSpecialFormats(ClipboardData()).empty());
    });
    m.On(kEditSelectAll, [&view](int) { SelectAll(view); });
    m.On(kPasteAsText, [&view](int) { RunPaste(view, fw::CF_TEXT); });
    m.On(kPasteAsPicture, [&view](int) {
        const QMimeData* data = ClipboardData();
        if (data && HoldsPicture(*data))
            RunPaste(view, fw::CF_DIB);
    });
    m.On(kPasteAsHtml, [&view](int) { RunPaste(view, fw::ClipboardFormatOfMime(QStringLiteral("text/html"))); });
    // Paste again as form 5, 1, 2, 3 (while the re-paste menu applies): the last paste's format,
    // form 3 as Unicode text or else plain text.
    for (int id = 9990; id <= 9993; ++id) {
        static constexpr int kForms[] = {5, 1, 2, 3};
        const int form = kForms[id - 9990];
        m.On(id, [&view, form](int) {
            TCPasteState& state = PasteStateOf(view.GetDocument());
            if (state.optionKind != 1)
                return;
            const unsigned format = state.format;
            PasteAgain(view, form, form == 3 ? std::vector<unsigned>{fw::CF_UNICODETEXT, fw::CF_TEXT} : std::vector<unsigned>{format},
                true);
            state.optionKind = 1;
            state.format = LastImportFormat();
            AnchorOptionsBelowCaret(view);
            RefreshOptionButtons(view);
        });
        m.OnUpdate(id, [&view, form](CmdUI& ui) { UpdatePasteForm(view, ui, form); });
    }
    // Paste again, forms 1 to 4 of an ordinary paste (4729 as plain text).
    for (int id = 4727; id <= 4730; ++id) {
        const int form = id - 4726;
        m.On(id, [&view, form, id](int) {
            TCPasteState& state = PasteStateOf(view.GetDocument());
            if (state.lastForm == form)
                return;
            PasteAgain(view, form, {id == 4729 ? fw::CF_TEXT : state.format});
        });
        m.OnUpdate(id, [&view, form](CmdUI& ui) { UpdatePasteForm(view, ui, form); });
    }
    // Paste again as file names (form 10) or as an embedded object (form 11).
    for (int id : {33114, 33115}) {
        const int form = id == 33114 ? 10 : 11;
        m.On(id, [&view, form](int) {
            CZelDoc* doc = view.GetDocument();
            TCPasteState& state = PasteStateOf(doc);
            if (!doc || state.lastForm == form || PasteGated(doc))
                return;
            state.inProgress = 1;
            TCUndoManager* undo = view.GetZelOp() ? view.GetZelOp()->GetUndoManager() : nullptr;
            if (undo && undo->GetUndoTop() && undo->GetUndoTop()->m_action == kPictureFrameRecord)
                undo->Undo(view.GetZelOp());
            {
                PastingScope pasting;
                ImportDataObject(view, false, nullptr, nullptr, form == 10 ? FileNamesFormat() : EmbeddedObjectFormat());
            }
            state.optionKind = 4;
            state.lastForm = form;
            state.inProgress = 0;
            // The options button belongs below the caret, or at the selection's corner.
            TCZelOp* op = view.GetZelOp();
            TCCaret* caret = view.GetCaret();
            if (caret && caret->m_mode != TCCaret::kNone && caret->m_mode != TCCaret::kObjects)
                AnchorOptionsBelowCaret(view);
            else if (TCSelectionSet* selection = op ? op->GetSelection() : nullptr; selection && !selection->IsEmpty()
                     && selection->GetFirstFrame()->GetPage()) {
                TRect bounds;
                selection->GetBoundingRect(bounds, 10);
                state.anchorPage = selection->GetFirstFrame()->GetPage()->m_pageNumber;
                state.anchorX = bounds.right;
                state.anchorY = bounds.bottom;
            }
            RefreshOptionButtons(view);
        });
        m.OnUpdate(id, [&view, form](CmdUI& ui) { UpdatePasteForm(view, ui, form); });
    }
    // The option buttons open the action menu under their bottom-left corner: 9983 in the variant
    // the paste left, 9984 the edge markers, 9987 the cell-paste modes (by the last form), 9988
    // the cell-paste forms.
    for (int id : {9983, 9984, 9987, 9988})
        m.On(id, [&view, id](int) {
            CZelDoc* doc = view.GetDocument();
            QWidget* button = view.findChild<QWidget*>(QStringLiteral("option-button-%1").arg(id), Qt::FindDirectChildrenOnly);
            if (!doc || !button)
                return;
            const TCPasteState& state = PasteStateOf(doc);
            QPoint at = button->mapToGlobal(QPoint(0, button->height()));
            int type = state.optionKind;
            unsigned subject = state.format;
            if (id == 9984) {
                type = 5;
                at += QPoint(1, 1);
            } else if (id == 9987) {
                type = 6;
                subject = unsigned(state.lastForm);
            } else if (id == 9988) {
                type = 7;
            }
            ShowPasteOptionsMenu(view, kActionMenu, type, subject, at);
        });
}

std::vector<std::pair<int, int>> PasteOptionsMenuItems(int type, unsigned subject)
{
    switch (type) {
    case 1:
        // The forms of a foreign rich text (the HTML route); other texts offer the ordinary two.
        // The form-5 choice waits for the switch that offers it, which nothing sets.
        if (subject == fw::ClipboardFormatOfMime(QStringLiteral("text/html")))
            return {{9991, 34536}, {9992, 34535}, {9993, 34534}};
        return {{4727, 34537}, {4728, 34535}};
    case 2: {
        std::vector<std::pair<int, int>> items{{4727, 34522}, {4730, 34523}};
        if (const QMimeData* data = ClipboardData(); data && HasPlainText(*data))
            items.emplace_back(4729, 34524);
        return items;
    }
    case 4:
        return {{33114, kFileNamesFormText}, {33115, kEmbeddedFormText}};
    case 5:
        return {{9986, 34526}, {9985, 34525}};
    case 6:
        return {{4752, 34529}, {4753, 34530}, {4754, 34531}, {4755, 34532}};
    case 7:
        return {{4924, 34538}, {4925, 34539}, {4926, 34540}, {4927, 34541}};
    default:
        return {};
    }
}

int ShowPasteOptionsMenu(CZelView& view, int menuId, int type, unsigned subject, QPoint screenPoint)
{
    if (menuId != kActionMenu)
        return 0;
    const std::vector<std::pair<int, int>> items = PasteOptionsMenuItems(type, subject);
    if (items.empty())
        return 1;
    QMenu menu(&view);
    menu.setObjectName(QStringLiteral("paste-options-menu"));
    for (const auto& [command, text] : items) {
        QAction* action = menu.addAction(fw::LoadResourceString(text));
        action->setData(command);
        CmdUI ui(command);
        view.OnUpdateCommand(ui);
        action->setEnabled(!ui.EnableWasSet() || ui.IsEnabled());
        if (ui.CheckWasSet()) {
            action->setCheckable(true);
            action->setChecked(ui.GetCheck() != 0);
        }
    }
    QAction* chosen = PasteMenuRunner() ? PasteMenuRunner()(menu, screenPoint) : menu.exec(screenPoint);
    view.setFocus();
    if (chosen && chosen->isEnabled() && menu.actions().contains(chosen))
        view.OnCommand(chosen->data().toInt());
    return 1;
}

TCPasteMenuRunner& PasteMenuRunner()
{
    static TCPasteMenuRunner runner;
    return runner;
}

TCDragRunner& DragRunner()
{
    static TCDragRunner runner;
    return runner;
}

TCClipImportServices& ClipImportServices()
{
    static TCClipImportServices services;
    return services;
}

QString ObjectDescriptorMime() { return QStringLiteral("application/x-mirview-object-descriptor"); }

void SetObjectDescriptor(QMimeData& data, QSize extent, QPoint grab)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint32(extent.width()) << qint32(extent.height()) << qint32(grab.x()) << qint32(grab.y());
    data.setData(ObjectDescriptorMime(), bytes);
}

bool GetObjectInfo(const QMimeData& data, QSize* extent, QPoint* grab)
{
    if (extent)
        *extent = QSize(0, 0);
    if (grab)
        *grab = QPoint(0, 0);
    const QByteArray bytes = data.data(ObjectDescriptorMime());
    if (bytes.size() < 16)
        return false;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 cx = 0, cy = 0, x = 0, y = 0;
    in >> cx >> cy >> x >> y;
    if (extent)
        *extent = QSize(cx, cy);
    if (grab)
        *grab = QPoint(x, y);
    return true;
}

void InstallViewClipServices()
{
    ViewServices().createViewChildren = [](CZelView& view) { CreateOptionButtons(view); };
    ViewServices().destroyViewChildren = [](CZelView& view) { DestroyOptionButtons(view); };
    // A press inside the text block (drag state 5), or selected objects leaving the window.
    InputServices().dragSelectionOut = [](TCZelOp& op, fw::DC* dc, int kind, QPoint device, uint32_t keys) {
        TCCaret* caret = op.GetCaret();
        if (caret && caret->m_mode == TCCaret::kBlock)
            DragSelectionStep(op, dc, kind, device, keys);
        else if (kind == TCMouseHit::kDragging && op.GetSelection() && !op.GetSelection()->IsEmpty())
            DragSelectedObjects(op, device, keys);
        else if (caret)
            DragSelectionStep(op, dc, kind, device, keys);
    };
    fw::ui::RegisterDialog<TCPasteSpecialRecord>(kPasteSpecialDialog, RunPasteSpecialDialog);
    FrameGeomServices().pasteCaret = [](TCFrame& frame, TCLine*& caretLine, TCFrame*& caretFrame) {
        CZelDoc* doc = frame.GetDocument();
        TCCaret* caret = doc ? doc->m_caret : nullptr;
        if (PastingDepth() == 0 || !caret || caret->m_mode != TCCaret::kText || !caret->m_line)
            return false;
        caretLine = caret->m_line;
        caretFrame = caretLine->GetFrame();
        return caretFrame != nullptr;
    };
    RangeCommandServices().deleteSelection = [](CZelView& view, int mode) { DeleteSelection(view, mode); };
    InstallSelectionDropServices();
}
