// TCUndoManager: the per-document undo history. Two bounded stacks of entries (undo and redo),
// each entry an action id with the record that takes the document back and forward again.
// Pushes can be tied into groups that undo and redo as one step; typing and deleting coalesce
// into the top entry. Undo and Redo replay a record through the routines its action id has in
// the dispatch table (undodispatch.cpp), which later record families extend.
//
// The document owns its manager (created with it, limit 512); the manager owns its entries and
// their records, and the scratch compound file in which a save keeps the embedded items that
// records hold. User-interface thread only; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "editing/charnode.h"
#include "undo/undorecord.h"

namespace fw {
class Storage;
class CompoundFile;
}
class CZelDoc;
class TCFrame;
class TCFrameContent;
class TCFrameList;
class TCLine;
class TCLineList;
class TCPage;
class TCPaperSize;
class TCPageLayout;
class TCPagination;
class TCBookmark;
class TCZelOp;
class TCSelectionSet;
class TCUndoFrameGeometry;
class TCUndoResizeFramesRecord;
class TCUndoTextRangeRecord;
class TCUndoTypingRecord;
struct TCUndoUngroupEntry;
struct TCUndoBookmarkRange;

// Undo action ids of the families built here (the rest are in the dispatch table's comments).
namespace undo {
constexpr uint32_t kTyping = 8218;
constexpr uint32_t kTextBlock = 8219;
constexpr uint32_t kDeleteChar = 8222;
constexpr uint32_t kClearMarkText = 8225;
constexpr uint32_t kInsertTextRange = 8229;
constexpr uint32_t kCharAttr = 8478;
constexpr uint32_t kParagraphAttr = 8479;
constexpr uint32_t kDeeperLevel = 8513;
constexpr uint32_t kHigherLevel = 8514;
constexpr uint32_t kBullets = 8517;
constexpr uint32_t kPasteClip = 8521;
constexpr uint32_t kReplaceNodes = 8524;
constexpr uint32_t kCharValues = 8548;
constexpr uint32_t kPageSetup = 8552;
constexpr uint32_t kPagination = 8554;
constexpr uint32_t kTypingOverwrite = 8555;
constexpr uint32_t kFormGrid = 8556;
// The form-grid commands.
constexpr int kGridRuled = 4619;
constexpr int kGridCells = 4620;
constexpr int kGridSingleColumn = 4621;
constexpr uint32_t kCaretSelection = 8558;
constexpr uint32_t kMarker = 8560;
constexpr uint32_t kParagraphAttrAlt = 8639;
constexpr uint32_t kPageNumbering = 8641;
// Records that replay themselves (TCUndoSelfReplayRecord): the bookmark marks going in and out,
// and a field leaving and re-entering the field array when its insertion is undone.
constexpr uint32_t kBookmarkInserted = 8498;
constexpr uint32_t kBookmarkRemoved = 8499;
constexpr uint32_t kFieldInserted = 8635;

// Edit commands of the view.
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;
// Stack limits: the document's undo limit, and the redo limit whatever the undo limit.
constexpr int kDefaultLimit = 512;
constexpr int kRedoLimit = 512;
// The recording state a caller switches back on with.
constexpr int kRecording = 3;
} // namespace undo

class TCUndoNode {
public:
    TCUndoNode() = default;
    ~TCUndoNode() = default;
    TCUndoNode(const TCUndoNode&) = delete;
    TCUndoNode& operator=(const TCUndoNode&) = delete;

    // Action ids 8201-8644 take string id + 25800; other ids are string ids; an empty string
    // gives "UnDo/ReDo".
    static void SetDescription(uint32_t id, QString& out);
    // The part of a command's prompt string after its last line feed.
    static void SetDescriptionFromCommand(int commandId, QString& out);

    TCUndoNode* m_next = nullptr; // towards older entries; not owned
    uint32_t m_action = 0;
    std::unique_ptr<TCUndoRecord> m_record;
    int32_t m_continuation = 0; // 1: a later push of a group
    QString m_description;
    // The document's frame-id counter when the entry was pushed (-1 without a document).
    int32_t m_frameIds = -1;
};

class TCUndoManager {
public:
    explicit TCUndoManager(int limit = undo::kDefaultLimit);
    virtual ~TCUndoManager();
    TCUndoManager(const TCUndoManager&) = delete;
    TCUndoManager& operator=(const TCUndoManager&) = delete;

    // ---- the stacks ----
    int CanUndo() const;
    int CanRedo() const;
    void Clear();
    // Takes the record when it answers 1; with recording off (0) the record stays with the caller.
    int PushAction(uint32_t actionId, std::unique_ptr<TCUndoRecord>& record);
    int Undo(TCZelOp* op);
    int Redo(TCZelOp* op);
    // Opens (non-zero) or closes a group; the previous mode, for nesting.
    int SetGroupMode(int mode, uint32_t descriptionId);
    int SetTopDescription(const QString& text);
    void DropTopAction();
    void RelayoutAfterReplay(TCZelOp* op, uint32_t actionId);

    // Read access to the top entries (and write access to the top's continuation flag).
    TCUndoNode* GetUndoTop() const { return m_undoTop; }
    TCUndoNode* GetRedoTop() const { return m_redoTop; }
    int GetUndoCount() const { return m_undoCount; }
    int GetRedoCount() const { return m_redoCount; }
    int GetUndoLimit() const { return m_undoLimit; }

    // While any manager replays: the edit primitives record nothing and clear instead.
    static bool IsReplaying();

    // ---- frames kept by records ----
    void DetachFramesForRecord(TCFrameList* list);
    void ReattachFramesFromRecord(TCFrameList* list);
    void DetachFrame(TCFrame* frame);
    void ReattachFrame(TCFrame* frame);
    void AddKeptOleItem(TCFrame* frame);
    void ReleaseKeptOleItem(TCFrame* frame);
    const std::vector<TCFrameContent*>* GetKeptOleItems() const { return m_keptOleItems.get(); }

    // ---- empty pages the layout deletes during a step ----
    // While a step's record has its keeper open, such pages go into it rather than being deleted,
    // so that undo puts the same pages, with their frames' ids, back before the text flows onto
    // them (a page the layout made anew would take fresh ids).
    bool IsKeepingPages() const { return m_pageKeeper != nullptr; }
    void KeepDeletedPages(std::vector<std::unique_ptr<TCPage>>&& pages);
    // Opens the keeper (null closes it); the previous one, for nesting.
    std::vector<std::unique_ptr<TCPage>>* SetPageKeeper(std::vector<std::unique_ptr<TCPage>>* keeper);

    // ---- scratch storage of kept embedded items ----
    // Writes every kept item into a new scratch compound file (private to the user, in the
    // runtime folder) and keeps it open; without kept items the manager holds none. False when
    // the file could not be written (the manager then holds none).
    bool SaveKeptItems();
    fw::Storage* GetScratchStorage() const { return m_scratchRoot.get(); }
    const QString& GetScratchPath() const { return m_scratchPath; }
    // The folder of scratch files and the removal of those whose process is gone.
    static QString ScratchFolder();
    static int SweepStaleScratchFiles();

    // ---- toolbar lists ----
    int GetListSelectionCount(int commandId) const;
    void ResetListSelection(int commandId) const;

    // ---- typing and deletion (undotext.cpp) ----
    int RecordTyping(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count, int inputMode);
    int RecordTextBlock(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, TCLineList* lines);
    int RecordDeleteChar(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count, int forward);
    // The deletion just recorded took a paragraph break and the caret joined the paragraphs:
    // spread, the following lines took the joined paragraph's attribute; taken, the line that held
    // the break took the following paragraph's; markAttr (not -1), the attribute the next
    // paragraph's lone mark had before it took the deleted mark's. Nothing when the last deletion
    // recorded no break.
    void NoteJoinedBreak(bool spread, bool taken, int markAttr);
    int SaveTextRange(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex, int endIndex,
        TCUndoTextRangeRecord* record);
    int SaveBookmarkRange(CZelDoc* doc, uint16_t bookmarkId, TCUndoBookmarkRange& entry);
    int RestoreBookmarkRange(CZelDoc* doc, TCUndoBookmarkRange& entry);
    int UndoTyping(TCZelOp* op, TCUndoRecord* record);
    int RedoTyping(TCZelOp* op, TCUndoRecord* record);
    int UndoClearMarkText(TCZelOp* op, TCUndoRecord* record);
    int RedoClearMarkText(TCZelOp* op, TCUndoRecord* record);
    int UndoInsertTextRange(TCZelOp* op, TCUndoRecord* record);

    // ---- in-place changes (undoinplace.cpp) ----
    static TCUndoRecord* CreateTwoPositionRecord(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex,
        int endIndex, int restoreSelection);
    static TCUndoRecord* CreateCharValuesRecord(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex,
        int endIndex);
    static TCUndoRecord* CreateReplaceNodesRecord(CZelDoc* doc, TCLine* line, int index, int count);
    int ReplayCharAttr(TCZelOp* op, TCUndoRecord* record);
    int RedoCharAttr(TCZelOp* op, TCUndoRecord* record) { return ReplayCharAttr(op, record); }
    int ReplayReplaceNodes(TCZelOp* op, TCUndoRecord* record);
    int RedoReplaceNodes(TCZelOp* op, TCUndoRecord* record) { return ReplayReplaceNodes(op, record); }
    int ReplayCharValues(TCZelOp* op, TCUndoRecord* record);
    int RedoCharValues(TCZelOp* op, TCUndoRecord* record) { return ReplayCharValues(op, record); }

    // ---- paragraphs, bullets and levels (undopara.cpp) ----
    static TCUndoRecord* CreateParagraphAttrRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine, int fromIndex,
        int toIndex, int restoreSelection, int withStyles);
    int ReplayParagraphAttr(TCZelOp* op, TCUndoRecord* record);
    int RedoParagraphAttr(TCZelOp* op, TCUndoRecord* record) { return ReplayParagraphAttr(op, record); }
    static TCUndoRecord* CreateBulletRecord(CZelDoc* doc, TCLine* fromLine, int fromIndex, TCLine* toLine,
        int toIndex);
    static TCUndoRecord* CreateOutlineLevelRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine, int fromIndex,
        int toIndex, int direction);
    static TCUndoRecord* CreateDeeperLevelRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine, int fromIndex,
        int toIndex)
    {
        return CreateOutlineLevelRecord(doc, fromLine, toLine, fromIndex, toIndex, 1);
    }
    static TCUndoRecord* CreateHigherLevelRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine, int fromIndex,
        int toIndex)
    {
        return CreateOutlineLevelRecord(doc, fromLine, toLine, fromIndex, toIndex, 0);
    }
    static void SaveOutlineLevels(TCLine* first, TCLine* last, std::vector<uint16_t>& levels);
    int ReplayBullets(TCZelOp* op, TCUndoRecord* record);
    int RedoBullets(TCZelOp* op, TCUndoRecord* record) { return ReplayBullets(op, record); }
    int ReplayOutlineLevel(TCZelOp* op, TCUndoRecord* record);
    int SwapOutlineLevel(TCZelOp* op, TCUndoRecord* record);

    // ---- drop and caret (undocaret.cpp) ----
    int ReplayDrop(TCZelOp* op, TCUndoRecord* record);
    int RedoDrop(TCZelOp* op, TCUndoRecord* record);
    int ReplayCaretSelection(TCZelOp* op, TCUndoRecord* record);
    int RedoCaretSelection(TCZelOp* op, TCUndoRecord* record) { return ReplayCaretSelection(op, record); }

    // ---- pages (undopage.cpp) ----
    // A page appended while text overflowed: recorded as part of the edit that caused it.
    void RecordPageInsertion(CZelDoc* doc, TCPage* inserted);
    // A page setup about to be applied by the operation object (scope 0 the current page, else
    // all pages): the state before from the document, the state after from the arguments.
    static TCUndoRecord* CreatePageSetupRecord(TCZelOp* op, int scope, const TCPaperSize& paper,
        const TCPagination& pagination, const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    int ReplayPageSetup(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreatePageNumberingRecord(int allPages, int pageNumber, int32_t paperWidth,
        int32_t paperHeight, const TCPageLayout& firstA, const TCPageLayout& firstB, const TCPageLayout& secondA,
        const TCPageLayout& secondB);
    int ReplayPageNumbering(TCZelOp* op, TCUndoRecord* record);
    int UndoSelfReplay(TCZelOp* op, TCUndoRecord* record);
    int RedoSelfReplay(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreatePaginationRecord(CZelDoc* doc);
    int ReplayPagination(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateFormGridRecord(CZelDoc* doc, int appliedCommand);
    int ReplayFormGrid(TCZelOp* op, TCUndoRecord* record);
    int RedoFormGrid(TCZelOp* op, TCUndoRecord* record) { return ReplayFormGrid(op, record); }

    // ---- frame anchors (undoframeanchor.cpp) ----
    // Keeps a whole copy of every selected frame before a change of how they are anchored, placed
    // or wrapped, with the attached connector ends when asked, and pushes it (8544); null when
    // the selection is empty or a copy fails (nothing pushed).
    TCUndoRecord* RecordFrameAnchors(TCZelOp* op, TCSelectionSet* selection, int connectorFlag);
    // Exchanges each kept frame with the document's frame of its id (direction 0 undo, 1 redo).
    int ReplayFrameAnchors(TCZelOp* op, TCUndoRecord* record, int direction);
    int UndoFrameAnchors(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameAnchors(op, record, 0); }
    int RedoFrameAnchors(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameAnchors(op, record, 1); }

    // ---- frame value swaps, replaced and cover frames (undoframeswap.cpp) ----
    // Null for an empty selection (the flip and the lock) or a missing frame or document.
    static TCUndoRecord* CreateFlipRecord(TCSelectionSet* selection, int vertical, int horizontal);
    int ReplayFlip(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateLockRecord(TCSelectionSet* selection);
    int ReplayLockFrame(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateRecordInfoRecord(TCFrame* frame);
    int ReplayRecordInfo(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreatePictureResolutionRecord(TCFrame* picture);
    int ReplayPictureResolution(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateDocumentResolutionRecord(CZelDoc* doc);
    int ReplayDocumentResolution(TCZelOp* op, TCUndoRecord* record);
    // Takes the replaced drawing objects of the selection out of the page; null without a
    // selection or a new frame.
    TCUndoRecord* CreateReplaceFramesRecord(TCSelectionSet* selection, TCPage* page, TCFrame* newFrame);
    int ReplayReplaceFrames(TCZelOp* op, TCUndoRecord* record);
    // Null when a selected frame is anchored in the text.
    TCUndoRecord* CreateCoverFrameRecord(TCSelectionSet* selection);
    int UndoCoverFrame(TCZelOp* op, TCUndoRecord* record);
    int RedoCoverFrame(TCZelOp* op, TCUndoRecord* record);

    // ---- inserted frames (undoframes.cpp) ----
    // A record of one frame just inserted (8493); null when its entry cannot be made.
    TCUndoRecord* CreateFrameStateRecord(TCZelOp* op, TCFrame* frame, int adjust, int nodeValue);
    // A record of the selected frames, copies made by dragging (8296); null when empty or failed.
    TCUndoRecord* CreateSelectedFramesStateRecord(TCZelOp* op, TCSelectionSet* selection);
    int UndoInsertFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoInsertFrames(TCZelOp* op, TCUndoRecord* record);
    int UndoTextAndFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoTextAndFrames(TCZelOp* op, TCUndoRecord* record);

    // ---- picture state (undopicture.cpp) ----
    // A snapshot of a picture's state and geometry; null for a frame that is not a picture.
    static TCUndoFrameGeometry* CaptureFrameGeometry(TCFrame* frame);
    // Exchanges every snapshot with its picture (the same for undo and redo); with the rectangle
    // flag the frame rectangles too.
    int ReplayFrameGeometryList(TCZelOp* op, TCUndoRecord* record, int rectFlag);
    int ReplayFrameGeometry(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameGeometryList(op, record, 1); }

    // ---- frame edits (undoframeedits.cpp) ----
    // Null for an empty selection (and, for alignment, one of locked frames only).
    static TCUndoRecord* CreateMoveFramesRecord(CZelDoc* doc, TCSelectionSet* selection, TCPage* fromPage,
        TCPage* toPage, int32_t dx, int32_t dy);
    int ReplayMoveFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoMoveFrames(TCZelOp* op, TCUndoRecord* record) { return ReplayMoveFrames(op, record); }
    static TCUndoRecord* CreateGroupRecord(TCFrame* group, const std::vector<uint16_t>& wrapSides);
    static TCUndoRecord* CreateUngroupRecord(TCSelectionSet* selection);
    int UndoGroup(TCZelOp* op, TCUndoRecord* record);
    int RedoGroup(TCZelOp* op, TCUndoRecord* record);
    int RegroupEntry(TCZelOp* op, const TCUndoUngroupEntry& entry);
    int UndoUngroup(TCZelOp* op, TCUndoRecord* record);
    int RedoUngroup(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateZOrderRecord(TCSelectionSet* selection);
    int UndoBringToFront(TCZelOp* op, TCUndoRecord* record);
    int RedoBringToFront(TCZelOp* op, TCUndoRecord* record);
    int UndoSendToBack(TCZelOp* op, TCUndoRecord* record);
    int RedoSendToBack(TCZelOp* op, TCUndoRecord* record);
    int UndoBringForward(TCZelOp* op, TCUndoRecord* record);
    int RedoBringForward(TCZelOp* op, TCUndoRecord* record);
    int UndoSendBackward(TCZelOp* op, TCUndoRecord* record);
    int RedoSendBackward(TCZelOp* op, TCUndoRecord* record);
    static TCUndoRecord* CreateAlignRecord(CZelDoc* doc, TCSelectionSet* selection);
    static TCUndoRecord* CreatePositionAlignRecord(CZelDoc* doc, TCSelectionSet* selection)
    {
        return CreateAlignRecord(doc, selection);
    }
    static TCUndoRecord* CreateSizeAlignRecord(CZelDoc* doc, TCSelectionSet* selection)
    {
        return CreateAlignRecord(doc, selection);
    }
    // Exchanges the recorded rectangles (sizes) or top-left corners and anchors with the frames'.
    int ReplayAlign(TCZelOp* op, TCUndoRecord* record, bool sizes);
    int ReplayPositionAlign(TCZelOp* op, TCUndoRecord* record) { return ReplayAlign(op, record, false); }
    int ReplaySizeAlign(TCZelOp* op, TCUndoRecord* record) { return ReplayAlign(op, record, true); }
    // A record of the frames' geometry before a resize (8294): the given frames, or the selected
    // ones, with every member of a group before the group. Null without frames.
    static TCUndoRecord* CreateResizeFramesRecord(CZelDoc* doc, const std::vector<TCFrame*>& frames);
    static TCUndoRecord* CreateResizeFramesRecord(CZelDoc* doc, TCSelectionSet* selection);
    static void AddGroupMemberGeometry(CZelDoc* doc, TCFrameList* members, TCUndoResizeFramesRecord* record);
    // Exchanges every entry with its frame's geometry: the same for undo and redo.
    int ReplayResizeFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoResizeFrames(TCZelOp* op, TCUndoRecord* record) { return ReplayResizeFrames(op, record); }
    static TCUndoRecord* CreateVerticalAlignRecord();
    // Exchanges every found frame's vertical alignment with the recorded one and lays its text out.
    int ReplayVerticalAlign(TCZelOp* op, TCUndoRecord* record);
    // ---- frame state (undoframestate.cpp) ----
    // One frame (with its members when it is a group) and the creator's value; the selected frames.
    static TCUndoRecord* CreateFrameCopyRecord(CZelDoc* doc, TCFrame* frame, int value);
    static TCUndoRecord* CreateSelectionCopyRecord(CZelDoc* doc, TCSelectionSet* selection);
    int ReplayFrameCopy(TCZelOp* op, TCUndoRecord* record);
    int RedoFrameCopy(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameCopy(op, record); }
    // Null when the frame has no auto-shape.
    static TCUndoRecord* CreateFrameShapeRecord(TCFrame* frame);
    int ReplayFrameShape(TCZelOp* op, TCUndoRecord* record);
    int RedoFrameShape(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameShape(op, record); }
    // The corner value of the selected rectangles, the curve flag of the selected polygons; null
    // when no frame qualifies.
    static TCUndoRecord* CreateDrawValueRecord(TCSelectionSet* selection);
    static TCUndoRecord* CreateDrawFlagRecord(TCSelectionSet* selection);
    int ReplayDrawValue(TCZelOp* op, TCUndoRecord* record);
    int RedoDrawValue(TCZelOp* op, TCUndoRecord* record) { return ReplayDrawValue(op, record); }
    int ReplayDrawFlag(TCZelOp* op, TCUndoRecord* record);
    int RedoDrawFlag(TCZelOp* op, TCUndoRecord* record) { return ReplayDrawFlag(op, record); }
    // The frame that left its list (kept and detached) and the frame now in its place.
    TCUndoRecord* CreateFrameSwapRecord(TCFrame* leaving, TCFrame* standing);
    int ReplayFrameSwap(TCZelOp* op, TCUndoRecord* record);
    int RedoFrameSwap(TCZelOp* op, TCUndoRecord* record) { return ReplayFrameSwap(op, record); }
    static TCUndoRecord* CreateSelectedFramesRecord(TCSelectionSet* selection);
    int ReplaySelectedFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoSelectedFrames(TCZelOp* op, TCUndoRecord* record) { return ReplaySelectedFrames(op, record); }

    // ---- copied and in-text frames (undoframecopy.cpp) ----
    // The copies a drag with the copy key just made (8295): undo takes them out as a deletion of
    // them would, redo puts them back. Null for an empty selection or when an entry fails.
    TCUndoRecord* CreateCopyFramesRecord(TCZelOp* op, TCSelectionSet* selection);
    int UndoCopyFrame(TCZelOp* op, TCUndoRecord* record);
    int RedoCopyFrame(TCZelOp* op, TCUndoRecord* record);
    // The selected frames a view operation has just made (8531), named by page, predecessor and
    // id; null without an operation object or selection. Undo takes them out as a deletion would
    // (keeping them), redo puts them back selected.
    TCUndoRecord* CreateNewFramesRecord(TCZelOp* op);
    int UndoNewFrames(TCZelOp* op, TCUndoRecord* record);
    int RedoNewFrames(TCZelOp* op, TCUndoRecord* record);
    // A frame about to change between floating (mode 1) and standing in the text (mode 0), its
    // anchor node at the place (8362): pushed, answering 1; 0 when not recording or no frame's
    // anchor is there. Each replay turns the frame the other way, whichever stack it comes from.
    int RecordAnchorFrame(CZelDoc* doc, TCLine* line, int index, int mode);
    int ReplayAnchorFrame(TCZelOp* op, TCUndoRecord* record, int direction);
    int UndoAnchorFrame(TCZelOp* op, TCUndoRecord* record) { return ReplayAnchorFrame(op, record, 1); }
    int RedoAnchorFrame(TCZelOp* op, TCUndoRecord* record) { return ReplayAnchorFrame(op, record, 0); }
    // The frame whose anchor node is at the place, taken out of the document into a new record
    // (8500); null when no such frame exists.
    TCUndoRecord* CreateAnchoredFrameRecord(CZelDoc* doc, TCLine* line, int index);
    int UndoDeleteAnchoredFrame(TCZelOp* op, TCUndoRecord* record);
    int RedoDeleteAnchoredFrame(TCZelOp* op, TCUndoRecord* record);

    // The document whose history this is (for the frame ids an undone step gives back).
    CZelDoc* m_document = nullptr;

    // ---- state (fields of the manager, as the callers set them) ----
    int32_t m_busy = 0;
    int32_t m_clearPending = 0;
    int32_t m_groupMode = 0;
    int32_t m_groupStartPending = 0;
    int32_t m_coalescingBlocked = 0;
    uint32_t m_groupDescriptionId = 0;
    int32_t m_descriptionOverride = 0;
    uint32_t m_descriptionOverrideId = 0;
    int32_t m_commandOverride = 0;
    int32_t m_commandOverrideId = 0;
    // Objects the merge-table records keep; Clear deletes them.
    std::unique_ptr<std::vector<std::unique_ptr<TCUndoRecord>>> m_mergeTableObjects;
    int32_t m_recording = undo::kRecording;

private:
    using Routine = int (TCUndoManager::*)(TCZelOp*, TCUndoRecord*);
    void DeleteStack(TCUndoNode*& top, int& count);
    // Puts a node on top of the undo stack, dropping the oldest past the limit (with the group rule).
    void LinkUndoTop(TCUndoNode* node, bool inheritDescription);
    static void DropBottom(TCUndoNode*& top, int& count);
    int Replay(TCZelOp* op, bool undo);
    int UndoStep(TCZelOp* op);
    int RedoStep(TCZelOp* op);
    void GiveBackFrameIds(int32_t idsAtPush);
    void CloseScratch();

    std::unique_ptr<std::vector<TCFrameContent*>> m_keptOleItems;
    std::vector<std::unique_ptr<TCPage>>* m_pageKeeper = nullptr;
    std::unique_ptr<fw::CompoundFile> m_scratchFile;
    std::unique_ptr<fw::Storage> m_scratchRoot;
    QString m_scratchPath;
    TCUndoNode* m_undoTop = nullptr;
    // The typing record whose break entry the last recorded deletion added (the newest entry is
    // the last one for Delete, the first for Backspace).
    TCUndoTypingRecord* m_lastBreakRecord = nullptr;
    int m_undoLimit;
    int m_undoCount = 0;
    TCUndoNode* m_redoTop = nullptr;
    int m_redoLimit = undo::kRedoLimit;
    int m_redoCount = 0;
};

// The undo and redo routines of an action id; null when the id has none.
struct TCUndoDispatchEntry {
    uint32_t action;
    int (TCUndoManager::*undo)(TCZelOp*, TCUndoRecord*);
    int (TCUndoManager::*redo)(TCZelOp*, TCUndoRecord*);
};
const TCUndoDispatchEntry* FindUndoDispatch(uint32_t actionId);

// Nonzero: no document takes an undo step (a merge run changes documents wholesale); PushAction
// drops the record and answers 0. Holders count up and down (TCScopedUndoSuppress).
int& UndoRecordsSuppressed();

class TCScopedUndoSuppress {
public:
    TCScopedUndoSuppress() { ++UndoRecordsSuppressed(); }
    ~TCScopedUndoSuppress() { --UndoRecordsSuppressed(); }
    TCScopedUndoSuppress(const TCScopedUndoSuppress&) = delete;
    TCScopedUndoSuppress& operator=(const TCScopedUndoSuppress&) = delete;
};
