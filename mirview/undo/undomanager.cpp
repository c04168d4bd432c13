/*
 * Keeps a document's undo and redo history as two singly linked stacks and moves entries between
 * them as they are replayed. PushAction wraps a record in a node, empties the redo stack and links
 * the node on top; Undo and Redo run the routine that the dispatch table gives for the node's
 * action and then move the node to the other stack, going on until a whole group is done. While a
 * routine runs, m_busy refuses pushes and postpones Clear, because the node in use is still on its
 * stack. The rest looks after what records hold outside the document: deleted pages, detached
 * frames, and embedded items, which a save copies to a scratch file.
 */
#include "undo/undomanager.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/archive.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framecontent.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"

TCUndoServices& UndoServices()
{
    // Built on first use, so the slots can be filled whatever the order of static initialisation.
    // The callers here test a slot for null before they call it.
    static TCUndoServices services;
    return services;
}

namespace {

// Replays under way in any manager: the edit primitives record nothing while it is non-zero.
int g_replayDepth = 0;

const QString kNoDescription = QStringLiteral("UnDo/ReDo");

// The string resource of a description; "UnDo/ReDo" when it has no text.
QString DescriptionText(uint32_t stringId)
{
    QString text = fw::LoadResourceString(stringId);
    return text.isEmpty() ? kNoDescription : text;
}

} // namespace

// ---- TCUndoNode ----

void TCUndoNode::SetDescription(uint32_t id, QString& out)
{
    // For example, typing (8218) reads string 34018, while 8200 and 8645 lie just outside the
    // range and are used unchanged.
    out = DescriptionText(id > 8200 && id < 8645 ? id + 25800 : id);
}

void TCUndoNode::SetDescriptionFromCommand(int commandId, QString& out)
{
    QString text = fw::LoadResourceString(unsigned(commandId));
    // Without a line feed the whole text is kept; when the line feed is the last character nothing
    // is left and the default text is used.
    const qsizetype lf = text.lastIndexOf(QChar(u'\n'));
    if (lf >= 0)
        text = text.mid(lf + 1);
    out = text.isEmpty() ? kNoDescription : text;
}

// ---- construction ----

int& UndoRecordsSuppressed()
{
    // One counter for all managers; because it counts, nested holders do not switch recording back
    // on too early.
    static int suppressed = 0;
    return suppressed;
}

TCUndoManager::TCUndoManager(int limit) : m_undoLimit(std::max(limit, 1)) {}

TCUndoManager::~TCUndoManager()
{
    // Clear does nothing with recording off and only leaves a request while busy, so both states
    // are reset before it is called. The DeleteStack calls after it find empty stacks and do no
    // harm.
    m_busy = 0;
    m_clearPending = 0;
    m_keptOleItems.reset();
    CloseScratch();
    m_recording = undo::kRecording;
    Clear();
    DeleteStack(m_undoTop, m_undoCount);
    DeleteStack(m_redoTop, m_redoCount);
}

bool TCUndoManager::IsReplaying() { return g_replayDepth > 0; }

void TCUndoManager::DeleteStack(TCUndoNode*& top, int& count)
{
    // A node does not delete its successor, so the chain is walked here. The top moves on before
    // the delete, so the stack never points at a deleted node.
    while (TCUndoNode* node = top) {
        top = node->m_next;
        delete node;
    }
    count = 0;
}

// ---- the stacks ----

int TCUndoManager::CanUndo() const
{
    if (!m_recording || !m_undoTop || m_busy || m_clearPending || EditState().quickFormula)
        return 0;
    if (UndoServices().openingFromCommandLine && UndoServices().openingFromCommandLine())
        return 0;
    return 1;
}

int TCUndoManager::CanRedo() const
{
    if (!m_recording || !m_redoTop || m_busy || m_clearPending || EditState().quickFormula)
        return 0;
    if (UndoServices().openingFromCommandLine && UndoServices().openingFromCommandLine())
        return 0;
    return 1;
}

void TCUndoManager::Clear()
{
    if (!m_recording)
        return;
    // The entry being replayed is still on its stack, and deleting it would pull the record from
    // under its routine. Replay sees the request afterwards and reports failure.
    if (m_busy) {
        m_clearPending = 1;
        return;
    }
    DeleteStack(m_undoTop, m_undoCount);
    DeleteStack(m_redoTop, m_redoCount);
    // The record whose keeper was open may have gone with the stacks.
    m_pageKeeper = nullptr;
    m_lastBreakRecord = nullptr;
    // A group that is open at this point ends here: the next push stands alone unless SetGroupMode
    // is called again.
    m_groupMode = 0;
    m_groupStartPending = 0;
    m_coalescingBlocked = 0;
    m_groupDescriptionId = 0;
    m_descriptionOverride = 0;
    m_descriptionOverrideId = 0;
    m_commandOverride = 0;
    m_commandOverrideId = 0;
    m_mergeTableObjects.reset();
}

void TCUndoManager::DropBottom(TCUndoNode*& top, int& count)
{
    TCUndoNode* above = nullptr;
    TCUndoNode* bottom = top;
    while (bottom && bottom->m_next) {
        above = bottom;
        bottom = bottom->m_next;
    }
    // The callers raise the count before this call, so it must go down only when an entry is
    // really removed.
    if (!bottom)
        return;
    if (above)
        above->m_next = nullptr;
    else
        top = nullptr;
    delete bottom;
    --count;
}

void TCUndoManager::LinkUndoTop(TCUndoNode* node, bool inheritDescription)
{
    // Tests the count before it is raised, so this is true exactly when the link below will drop
    // the bottom entry. With a limit of 2, a group start "Paste" and one continuation, a third
    // push hands "Paste" to the second entry and makes it the start; otherwise the group would
    // lose its description.
    if (inheritDescription && m_undoCount >= m_undoLimit) {
        // The oldest entry goes: when it opened a group that goes on above it, the next push of
        // that group opens what is left of it.
        TCUndoNode* above = nullptr;
        TCUndoNode* bottom = m_undoTop;
        while (bottom && bottom->m_next) {
            above = bottom;
            bottom = bottom->m_next;
        }
        if (bottom && above && !bottom->m_description.isEmpty() && above->m_continuation == 1) {
            above->m_description = bottom->m_description;
            above->m_continuation = 0;
        }
    }
    // The drop comes before the link, so it can never hit the new node. At a limit of 512 the
    // count goes to 513 and back to 512, while 511 nodes are linked until the new one joins them.
    if (++m_undoCount > m_undoLimit)
        DropBottom(m_undoTop, m_undoCount);
    node->m_next = m_undoTop;
    m_undoTop = node;
}

int TCUndoManager::PushAction(uint32_t actionId, std::unique_ptr<TCUndoRecord>& record)
{
    // A push while a replay runs would empty the redo stack under the entry being replayed.
    if (!m_recording || !record || m_busy || UndoRecordsSuppressed())
        return 0;
    auto node = std::make_unique<TCUndoNode>();
    // The redo entries describe a document state that the new edit has left behind, so they cannot
    // be replayed any more.
    DeleteStack(m_redoTop, m_redoCount);
    node->m_action = actionId;
    node->m_record = std::move(record);
    node->m_frameIds = m_document ? m_document->m_nextFrameId : -1;
    // Three pushes in one group get 0, 1 and 1. Undo therefore runs from the newest entry down to
    // the one with 0.
    node->m_continuation = m_groupMode && !m_groupStartPending ? 1 : 0;
    if (node->m_continuation == 0) {
        // Only an entry that starts a step gets a text, and an explicit override wins over the
        // group's description, which wins over the action's own. Continuations stay empty until
        // LinkUndoTop passes a description on to them.
        if (m_descriptionOverride) {
            TCUndoNode::SetDescription(m_descriptionOverrideId, node->m_description);
        } else if (m_commandOverride) {
            TCUndoNode::SetDescriptionFromCommand(m_commandOverrideId, node->m_description);
        } else if (m_groupMode && m_groupStartPending) {
            TCUndoNode::SetDescription(m_groupDescriptionId, node->m_description);
            m_groupDescriptionId = 0;
        } else {
            TCUndoNode::SetDescription(actionId, node->m_description);
        }
    }
    // Cleared only after the continuation flag and the description have been worked out from it.
    m_groupStartPending = 0;
    LinkUndoTop(node.release(), true);
    return 1;
}

int TCUndoManager::Replay(TCZelOp* op, bool undo)
{
    // The callers have made sure that this stack is not empty. The node stays where it is;
    // UndoStep or RedoStep moves it only after a success.
    TCUndoNode* node = undo ? m_undoTop : m_redoTop;
    m_busy = 1;
    // m_busy guards this manager alone, whereas this depth is seen through IsReplaying by edit
    // code working with any manager.
    ++g_replayDepth;
    if (op)
        if (TCTableManager* tables = op->GetTableManager(); tables && EditingServices().endResize)
            EditingServices().endResize(*tables);
    int ok = 0;
    // A marker has no routine to run and always succeeds. An unknown action, or one without a
    // routine for this direction, counts as a failure.
    if (node->m_action == undo::kMarker) {
        ok = 1;
    } else if (const TCUndoDispatchEntry* entry = FindUndoDispatch(node->m_action)) {
        Routine routine = undo ? entry->undo : entry->redo;
        ok = routine ? (this->*routine)(op, node->m_record.get()) : 0;
    }
    --g_replayDepth;
    m_busy = 0;
    // A Clear requested during the replay is answered as a failure even when the routine
    // succeeded, because the history is no longer wanted.
    if (!ok || m_clearPending) {
        m_clearPending = 0;
        return 0;
    }
    return 1;
}

int TCUndoManager::Undo(TCZelOp* op)
{
    if (!CanUndo() || !m_undoTop->m_record)
        return 0;
    const int result = UndoStep(op);
    // The top of the redo stack is now the entry undone last, which is the first of its group, so
    // its counter dates from the start of the whole step.
    if (result && m_redoTop)
        GiveBackFrameIds(m_redoTop->m_frameIds);
    return result;
}

int TCUndoManager::UndoStep(TCZelOp* op)
{
    for (;;) {
        if (!Replay(op, true))
            return 0; // a failure inside a group is reported too: the caller clears the history
        TCUndoNode* node = m_undoTop;
        m_undoTop = node->m_next;
        --m_undoCount;
        if (++m_redoCount > m_redoLimit)
            DropBottom(m_redoTop, m_redoCount);
        // Entries arrive newest first, so the start of a group ends up on top of the redo stack
        // and a redo runs the group in its original order.
        node->m_next = m_redoTop;
        m_redoTop = node;
        RelayoutAfterReplay(op, node->m_action);
        // The entry just undone tells whether an older one belongs to the same step. The stack is
        // checked again because the replay may have changed the manager's state.
        if (node->m_continuation != 1 || !CanUndo() || !m_undoTop->m_record)
            return 1;
    }
}

int TCUndoManager::Redo(TCZelOp* op)
{
    if (!CanRedo() || !m_redoTop->m_record)
        return 0;
    return RedoStep(op);
}

// Frames the layout made for an undone step (the pages of an overflow) went with it; their ids
// go back too, so that the document is what it was and a redo numbers them as before. Not while
// a record of the redo stack keeps frames, whose ids must stay taken.
void TCUndoManager::GiveBackFrameIds(int32_t idsAtPush)
{
    constexpr int32_t kMostChecked = 4096;
    // The last test bounds the id lookups below; a larger gap leaves the counter as it is.
    if (!m_document || idsAtPush < 0 || m_document->m_nextFrameId <= idsAtPush
        || m_document->m_nextFrameId - idsAtPush > kMostChecked)
        return;
    for (TCUndoNode* n = m_redoTop; n; n = n->m_next)
        if (n->m_record && n->m_record->HoldsFrames())
            return;
    // With 20 at the push and 23 now, ids 21 to 23 are looked up. If one is still in use the
    // counter stays at 23, otherwise it goes back to 20.
    for (int32_t id = idsAtPush + 1; id <= m_document->m_nextFrameId; ++id)
        if (m_document->FindFrameById(id))
            return;
    m_document->m_nextFrameId = idsAtPush;
}

int TCUndoManager::RedoStep(TCZelOp* op)
{
    for (;;) {
        if (!Replay(op, false))
            return 0;
        TCUndoNode* node = m_redoTop;
        m_redoTop = node->m_next;
        --m_redoCount;
        // Linked directly rather than through PushAction, which would delete the remaining redo
        // entries. The undo limit and the group rule still apply.
        LinkUndoTop(node, true);
        RelayoutAfterReplay(op, node->m_action);
        // Here the next entry decides, not the one just redone: a group goes on as long as the
        // entry now on top is a continuation.
        if (!CanRedo() || !m_redoTop->m_record || m_redoTop->m_continuation != 1)
            return 1;
    }
}

int TCUndoManager::SetGroupMode(int mode, uint32_t descriptionId)
{
    const int previous = m_groupMode;
    // Only the outermost call starts a group. A nested call leaves the pending start and its
    // description alone, and passing the returned mode back at its end keeps the outer group open.
    if (mode && !previous) {
        m_groupStartPending = 1;
        m_groupDescriptionId = descriptionId;
    }
    m_groupMode = mode;
    return previous;
}

int TCUndoManager::SetTopDescription(const QString& text)
{
    if (!m_undoTop || !m_undoTop->m_record)
        return 0;
    m_undoTop->m_description = text;
    return 1;
}

void TCUndoManager::DropTopAction()
{
    // The top entry is the one a running undo replays.
    if (!m_recording || !m_undoTop || m_busy)
        return;
    // The entry is deleted with its record and without a replay, so the document stays as it is,
    // and so does the redo stack.
    TCUndoNode* node = m_undoTop;
    m_undoTop = node->m_next;
    --m_undoCount;
    delete node;
}

void TCUndoManager::RelayoutAfterReplay(TCZelOp* op, uint32_t actionId)
{
    // Only these text actions need the extra pass, and below only when the caret stands in a cell
    // text frame.
    if (actionId != undo::kTyping && actionId != undo::kDeleteChar && actionId != undo::kClearMarkText
        && actionId != 8303)
        return;
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCFrame* frame = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    if (!frame || frame->m_type != TCFrame::kCellText)
        return;
    caret->m_chartUpdate = 1;
    caret->FlushChartUpdate();
}

// ---- pages the layout deletes during a step ----

void TCUndoManager::KeepDeletedPages(std::vector<std::unique_ptr<TCPage>>&& pages)
{
    if (!m_pageKeeper)
        return; // the caller's pages go with the vector
    for (auto& page : pages)
        if (page)
            m_pageKeeper->push_back(std::move(page));
}

std::vector<std::unique_ptr<TCPage>>* TCUndoManager::SetPageKeeper(std::vector<std::unique_ptr<TCPage>>* keeper)
{
    // The vector is borrowed, so whoever opens a keeper must put the previous one back before the
    // vector goes away.
    std::vector<std::unique_ptr<TCPage>>* previous = m_pageKeeper;
    m_pageKeeper = keeper;
    return previous;
}

// ---- frames kept by records ----

void TCUndoManager::DetachFramesForRecord(TCFrameList* list)
{
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        DetachFrame(f);
}

void TCUndoManager::ReattachFramesFromRecord(TCFrameList* list)
{
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        ReattachFrame(f);
}

void TCUndoManager::DetachFrame(TCFrame* frame)
{
    if (!frame)
        return;
    // A group is handled through its members, which may be groups themselves, and gets no detach
    // call of its own. ReattachFrame mirrors these cases, so each detach can be undone by the
    // matching call.
    if (frame->m_type == TCFrame::kGroup) {
        frame->GetContent();
        DetachFramesForRecord(frame->GetGroupList());
    } else if (frame->m_type == TCFrame::kTable) {
        frame->OnDetachForUndo();
        if (TCFrameContent* table = frame->GetContent())
            table->ForEachPartFrame([](TCFrame& cell) { cell.OnDetachForUndo(); });
    } else {
        frame->OnDetachForUndo();
        AddKeptOleItem(frame);
    }
}

void TCUndoManager::ReattachFrame(TCFrame* frame)
{
    if (!frame)
        return;
    if (frame->m_type == TCFrame::kGroup) {
        frame->GetContent();
        ReattachFramesFromRecord(frame->GetGroupList());
    } else if (frame->m_type == TCFrame::kTable) {
        frame->OnReattachFromUndo();
        if (TCFrameContent* table = frame->GetContent())
            table->ForEachPartFrame([](TCFrame& cell) { cell.OnReattachFromUndo(); });
    } else {
        frame->OnReattachFromUndo();
        ReleaseKeptOleItem(frame);
    }
}

void TCUndoManager::AddKeptOleItem(TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kOleItem)
        return;
    TCFrameContent* item = frame->GetContent();
    if (!item)
        return;
    if (!m_keptOleItems)
        m_keptOleItems = std::make_unique<std::vector<TCFrameContent*>>();
    // A bare pointer, added without a check for duplicates, so every detach needs its own release.
    // It must leave the list before the content is deleted, because SaveKeptItems calls through
    // it.
    m_keptOleItems->push_back(item);
}

void TCUndoManager::ReleaseKeptOleItem(TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kOleItem || !m_keptOleItems)
        return;
    TCFrameContent* item = frame->PeekContent();
    auto it = std::find(m_keptOleItems->begin(), m_keptOleItems->end(), item);
    if (it != m_keptOleItems->end())
        m_keptOleItems->erase(it);
}

// ---- scratch storage ----

QString TCUndoManager::ScratchFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/mirview-undo");
}

int TCUndoManager::SweepStaleScratchFiles()
{
    QDir dir(ScratchFolder());
    if (!dir.exists())
        return 0;
    // The wildcard below is looser than this pattern, which also picks out the process id:
    // "undo-4321-2.cfb" gives 4321.
    static const QRegularExpression name(QStringLiteral("^undo-(\\d+)-\\d+\\.cfb$"));
    int removed = 0;
    for (const QString& file : dir.entryList({QStringLiteral("undo-*.cfb")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // Zero and negative ids would make kill address process groups, and the upper bound keeps
        // the cast to pid_t from changing the number. A number too long for toLongLong reads as 0
        // and is skipped too.
        if (pid == getpid() || pid <= 0 || pid > INT32_MAX)
            continue;
        // A process of that id that still runs (or that we may not signal) keeps its file.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        removed += dir.remove(file) ? 1 : 0;
    }
    return removed;
}

void TCUndoManager::CloseScratch()
{
    const bool had = m_scratchRoot || m_scratchFile;
    // The root storage comes from the file object, so it is let go first, and the file on disk is
    // removed once both are closed.
    m_scratchRoot.reset();
    m_scratchFile.reset();
    if (had && !m_scratchPath.isEmpty())
        QFile::remove(m_scratchPath);
    m_scratchPath.clear();
}

bool TCUndoManager::SaveKeptItems()
{
    // The previous file goes first, so a failure below leaves no scratch storage rather than an
    // outdated one.
    CloseScratch();
    if (!m_keptOleItems || m_keptOleItems->empty())
        return true;
    std::vector<uint8_t> bytes;
    // The items are written to memory first, so an item that fails to serialize leaves nothing on
    // disk. Streams are named Item1, Item2 and so on in list order.
    try {
        auto memory = fw::CompoundFile::CreateInMemory();
        auto root = memory->Root();
        int n = 0;
        for (TCFrameContent* item : *m_keptOleItems) {
            auto stream = root->CreateStream(QStringLiteral("Item%1").arg(++n));
            fw::Archive ar(stream.get(), fw::Archive::Store);
            item->Serialize(ar);
            ar.Close();
        }
        root.reset();
        memory->Commit();
        bytes = memory->MemoryBytes();
    } catch (const std::exception&) {
        return false;
    }
    // The file is the user's alone from the moment it exists.
    static int counter = 0;
    const QString folder = ScratchFolder();
    // A folder left from an earlier run is fine; any other error ends the save.
    if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const QString path = folder + QStringLiteral("/undo-%1-%2.cfb").arg(getpid()).arg(++counter);
    // O_EXCL makes the call fail rather than reuse an existing file. The name carries the process
    // id in the form that SweepStaleScratchFiles looks for.
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the data: after 4096 of 10000 bytes, the next one starts
        // at offset 4096 with 5904 left. An interrupted call adds nothing and is tried again.
        const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0 && errno != EINTR)
            break;
        done += w > 0 ? size_t(w) : 0;
    }
    // A failed fsync counts as a failed write, so the file is then removed like an incomplete one.
    const bool written = done == bytes.size() && fsync(fd) == 0;
    close(fd);
    m_scratchPath = path;
    if (!written) {
        QFile::remove(path);
        m_scratchPath.clear();
        return false;
    }
    try {
        // The finished file is opened again for reading and stays open until CloseScratch; if that
        // fails, it is removed at once.
        m_scratchFile = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        m_scratchRoot = m_scratchFile->Root();
    } catch (const std::exception&) {
        m_scratchFile.reset();
        QFile::remove(path);
        m_scratchPath.clear();
        return false;
    }
    return true;
}

// ---- toolbar lists ----

int TCUndoManager::GetListSelectionCount(int commandId) const
{
    // Without an installed slot the selection counts as empty.
    return UndoServices().listSelectionCount ? UndoServices().listSelectionCount(commandId) : 0;
}

void TCUndoManager::ResetListSelection(int commandId) const
{
    if (UndoServices().resetListSelection)
        UndoServices().resetListSelection(commandId);
}
