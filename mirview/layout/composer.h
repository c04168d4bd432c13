// The paragraph composer: lays out one line of text inside its frame per call (measure, fill and
// break, place around the page's wrap regions, commit with alignment), flows overflow on through
// the flow services and tells the reflow drivers whether they may stop.
//
// TCLineComposer is a stack object that lives for one ComposeParagraph call; everything it
// leaves behind is in the model (the line's geometry and flags, lines split off or emptied).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modelhooks.h"
#include "layout/textwrap.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCCaret;
class TCCharNodeArray;
class TCFormInfo;
class TCFrame;
class TCLine;
class TCLineList;
class TCPage;
class TCParaAtt;
class TCTextAtt;
class TCTextAttArray;
struct TCCharNode;

// Statuses of ComposeParagraph. Frame-full, repeat and pulled stay inside the composer.
enum : int {
    kComposeFailed = 0,
    kComposeDone = 1,
    kComposeUnchanged = 3,
    kComposeGoOn = 4,
    kComposeFrameFull = 5,
    kComposeRepeat = 6,
    kComposeInputWaiting = 7,
    kComposeStop = 8,
    kComposePulled = 9,
};

// Composes one line (the drivers call it line after line until it answers 3, 7 or 8 as their
// stop rules say). mayPull lets the line take nodes from the following line; mayCross lets the
// frame's last line reach into the next frame of the chain. Null document or line gives 0.
int ComposeParagraph(CZelDoc* doc, TCLine* line, int mayPull, int mayCross);

// The composer remembers where its last walk over a page's object lines ended, so that composing
// line after line walks each line once. Off, every line walks from the top of its page again (the
// same results, slower); switching either way forgets what was remembered.
void SetAnchorWalkMemo(bool on);

// What the composer asks of subsystems built elsewhere (footnote placement, frame moves, the
// caret, the application's input queue). Each owner installs its entries at start-up;
// a null entry behaves as stated beside it.
// One footnote reference found in an object's text.
struct TCObjectNoteRef {
    int number = 0;
    int32_t depth = 0;
    TCLine* line = nullptr;  // the line holding the reference
    bool otherPiece = false; // in another piece of the line's cut table
};

struct TCComposerServices {
    // ---- footnotes of a line ----
    int (*placeLineFootnotes)(CZelDoc* doc, TCFrame* frame, TCLine* line, int first, int last, int depth) = nullptr;
    void (*moveFootnoteToPage)(CZelDoc* doc, TCPage* page, int noteNumber) = nullptr;

    // ---- frames ----
    // Moves a frame so that its rectangle's top-left corner is at (x, y) on its page, with redraw.
    // Null: the frame's rectangle is moved directly.
    void (*moveFrameTo)(CZelDoc* doc, TCFrame* frame, int32_t x, int32_t y) = nullptr;

    // ---- caret and input ----
    // Kinds 1 (text caret) and 2 (text block) have a line; others 0.
    int (*caretKind)(TCCaret* caret) = nullptr;
    TCLine* (*caretLine)(TCCaret* caret) = nullptr;
    // The caret leaves the end of a line that now ends with a paragraph mark.
    void (*caretEndOfLineFixup)(TCCaret* caret, TCLine* line) = nullptr;
    // A key or character message is waiting (the user-interface thread's queue). Null: never.
    bool (*isKeyInputPending)() = nullptr;

    // ---- tables laid out as characters: cutting over pages and pulling rows back ----
    // The table editing's operations (tableedit/tablesplit.h). Null: tables are never cut and
    // stand whole in their line.
    TCFrame* (*findTableToSplit)(CZelDoc* doc, TCLine* line, int32_t& limit, int& index, int mode, int nested) = nullptr;
    TCFrame* (*createTablePiece)(CZelDoc* doc, TCPage* page, TCFrame* table) = nullptr;
    TCLine* (*anchorNewPiece)(CZelDoc* doc, TCLine* line, TCFrame* piece, int index) = nullptr;
    int (*splitTableRows)(CZelDoc* doc, TCFrame* composed, TCFrame* table, TCFrame* piece, int32_t top, int32_t limit,
                          int mode) = nullptr;
    int (*pieceHasContent)(CZelDoc* doc, TCFrame* piece) = nullptr;
    // Takes the piece's anchor out of the line (the line too when it held nothing else) and
    // deletes the piece; previous is the piece before it.
    void (*removeTablePiece)(CZelDoc* doc, TCLine* line, TCFrame* piece, TCFrame* previous) = nullptr;
    TCFrame* (*findNextPieceForPullBack)(CZelDoc* doc, TCFrame* table, TCLine* line) = nullptr;
    // 2 nothing to do, 1 pull rows back, 3 the next piece went, 0 its first row stays.
    int (*checkPullBack)(CZelDoc* doc, TCFrame* table, TCFrame* next, int32_t freeHeight) = nullptr;
    // Rows come back as far as the free height allows; the height added.
    int32_t (*pullRowsBack)(CZelDoc* doc, TCFrame* table, TCFrame* next, int32_t freeHeight) = nullptr;
    // Pieces of one table standing one after the other in the frame become one; how many merged.
    int (*mergePiecesInFrame)(CZelDoc* doc, TCFrame* frame) = nullptr;
    // Rows of the frame's table; -1 without a table.
    int (*tableRowCount)(TCFrame* table) = nullptr;
    // Pieces of nested tables met again in the cells of the line's tables become one and the
    // cells touched are fitted to their text; 1 when a cell was fitted (the line is measured
    // again).
    int (*fitLineTableCells)(CZelDoc* doc, TCLine* line) = nullptr;
    // A table laid out as a character moved (or went to another page): the tables standing in its
    // cells' text follow. Null: they stay where they were.
    void (*tableMoved)(CZelDoc* doc, TCFrame* table) = nullptr;
    // The footnote references in the text of a frame anchored in a body line (a table's own rows,
    // the lines of a text box): note number and depth below the body frame's top, by number.
    // Null: references in objects place no notes. Answers a table's split setting, else 0.
    int (*collectFootnoteRefs)(CZelDoc* doc, TCFrame* object, TCFrame* body, TCLine* line,
                               std::vector<TCObjectNoteRef>& refs) = nullptr;
};

TCComposerServices& ComposerServices();

// Set by the reflow drivers around whole-document passes: the composer then never stops early.
bool& ComposerFullRelayout();

// The document's character attribute table as the node tests read it.
class TCComposerTextAtts : public TCTextAttSource {
public:
    TCComposerTextAtts() = default;
    TCComposerTextAtts(const CZelDoc* doc, const TCTextAttArray* table) : m_doc(doc), m_table(table) {}
    const uint8_t* GetTextAttRecord(uint16_t index) const override;
    QString GetHangulFaceName(uint16_t index) const override;

private:
    const CZelDoc* m_doc = nullptr;
    const TCTextAttArray* m_table = nullptr;
};

class TCLineComposer {
public:
    TCLineComposer();
    TCLineComposer(const TCLineComposer&) = delete;
    TCLineComposer& operator=(const TCLineComposer&) = delete;

    // ---- the steps of one ComposeParagraph call ----
    int Setup(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line);
    int Start();
    int PlaceNextLine();
    int PrepareLine();
    int ComposeLine(int mayPull, int mayCross);
    int CommitLine(int mayCross);
    int FinishLine();
    int CheckStop();

    // ---- measurement ----
    int MeasureNodes(int from);
    int MeasureGridNodes(int from);
    // Advance and height of a text node in vertical writing; pairSecond carries the pairing of
    // upright half-width characters from node to node.
    void MeasureVerticalNode(int index, const TCCharNode& node, const TCTextAtt& att, int32_t& adv, int32_t& h,
                             bool& pairSecond);
    void ComputeGridOffset();
    int RecomputeLineHeight();

    // ---- filling and breaking ----
    int RemainingSegmentWidth(int width) const;
    int CountFittingNodes(TCLine* line, int startX, int width, int from, int mode);
    int MeasureTabRun(int tabIndex, int tabKind, int room, int& width);
    int MeasureFieldRun(int index, int& count);
    int CountLeadingMarkedNodes(TCLine* line) const;
    int SkipHiddenTail(int index) const;
    int IsHangingChar(int index) const;
    int ApplyBreakProhibition(int b) const;
    int KeepWordsWhole(int b) const;

    // ---- placement ----
    int GetLineBand(TRect& band) const;
    int ComputeLineTop();
    int GetBottomLimit();
    void ScanAnchoredObjects();
    std::vector<TCLine*> AnchorLinesBefore();
    int OnlyHeaderFooterWrap() const;
    void WidenAutoWidthBox();
    // Cuts the line's table at the bottom limit (mode 1) or after its first row (mode 2); 1 when
    // rows moved into the next piece.
    int SplitTableAtHeight(int mode);
    // Pulls rows back from the next piece into the line's last table as far as room allows: 1
    // rows moved (measure again), 2 nothing could move (the text after the line flows on), 0
    // nothing to do.
    int FitTableInLine(int32_t room);
    // 1 when the frame is vertical body text and a table laid out as a character in the line is
    // wider than the frame.
    int HasOversizedInlineTable() const;
    // The line's first table laid out as a character, with its index; null without one.
    TCFrame* FirstFlowTable(int& index) const;
    // Measures the line again after its table was cut or took rows back; 0 on failure.
    int RemeasureTableLine();
    // Puts a table frame and its cells on the composer's page.
    void AttachTableToPage(TCFrame* table) const;
    // The same before the table's cut or pull-back, with its nested tables going along.
    void FollowLineToPage(TCFrame* table) const;

    // ---- commit ----
    int FinalizeLineMetrics();
    void AlignLine();
    void AlignSegment(int first, int end, int segLeft, int segWidth);
    void AlignToGrid();
    void ShrinkAutoWidthBox();
    void EnsureBoxFitsFirstChar();
    void PlaceLineObjects();
    // The footnote range of the line grows by the references in its objects' text: floating
    // frames' references down to the line's bottom, else the last inline table's.
    void TakeObjectFootnotes(const std::vector<TCObjectNoteRef>& floating, const std::vector<TCObjectNoteRef>& table,
                             int splitSetting);
    // The notes referenced in the text of the line's tables and floating text boxes.
    void ObjectFootnoteRange(int& first, int& last) const;
    void GetTableFootnoteRange(const std::vector<TCObjectNoteRef>& refs, int splitSetting, int32_t& depth, int& first,
                               int& last);
    // The other pieces' references against the range: a lower number after this line lays the
    // lines out again up to its page and empties the range; a higher one before it widens it.
    void CheckFootnoteOrder(const std::vector<TCObjectNoteRef>& refs, int& first, int& last);
    int CompareLinePosition(TCLine* line) const;
    void HandleParagraphBreak(const TCCharNode& mark);

    // ---- results, for callers and tests ----
    const std::vector<int32_t>& Advances() const { return m_advance; }
    const std::vector<int32_t>& Extras() const { return m_extra; }
    const std::vector<int32_t>& Heights() const { return m_height; }
    const std::vector<int32_t>& Positions() const { return m_position; }
    int32_t GetXStart() const { return m_xStart; }
    int32_t GetAvailableWidth() const { return m_availWidth; }
    int32_t GetLineTop() const { return m_lineTop; }
    int32_t GetBottomLimitValue() const { return m_bottomLimit; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    int32_t GetBelowPart() const { return m_belowPart; }
    int32_t GetGridOffset() const { return m_gridOffset; }
    int GetSegmentCount() const { return m_segmentCount; }
    const TCLineSegments& GetSegments() const { return m_segments; }

    // Table split permission after a frame-full overflow or a restart.
    int m_tableSplitAllowed = 1;

private:
    friend int ComposeParagraph(CZelDoc* doc, TCLine* line, int mayPull, int mayCross);

    // Node helpers.
    static bool IsTextCode(const TCCharNode* n, uint16_t code);
    // The line ends with a paragraph mark or a line break.
    static bool EndsWithBreakMark(const TCLine* line);
    const TCCharNode* Node(int i) const;
    const TCTextAtt& AttOf(const TCCharNode& n) const;
    int NodeCount() const;
    bool IsBodyText() const;
    TCLine* PrevLineInChain() const;
    TCLine* NextLineInChain() const;
    TCLine* NextNonEmptyLine() const;
    // The line's first node anchors a piece of the table whose anchor ends prev.
    bool TableContinuesFrom(const TCLine* prev) const;
    int KeepAtBreak(int index) const;
    int SplitAt(int index, bool pulled);
    int PullNodes(int n, int i, int mayPull, int& result);
    int Fill(int mayPull, int mayCross);
    void ResetFrameFrom(TCLine* line);
    bool IsSpaceNode(int i) const;
    bool IsMarkNode(int i) const;
    int32_t NodeWidth(TCLine* line, int i);
    int32_t LetterSpacing(const TCCharNode& n, int32_t advance, int32_t height) const;
    bool ObjectReachesBelowLine(const TCFrame* f) const;
    int32_t SegWidth(int s) const { return m_segments[size_t(s)].end - m_segments[size_t(s)].start; }
    bool SegmentsValid() const { return m_segmentCount > 0 && m_curSegment >= 0 && m_curSegment < m_segmentCount; }

    TRect m_frameRect;
    std::vector<int32_t> m_advance;
    std::vector<int32_t> m_extra;
    std::vector<int32_t> m_height;
    std::vector<int32_t> m_position;
    CZelDoc* m_doc = nullptr;
    TCCaret* m_caret = nullptr;
    TCPage* m_page = nullptr;
    TCFrame* m_frame = nullptr;
    TCLine* m_line = nullptr;
    TCLine* m_rememberedNext = nullptr;
    // The line whose earlier state the old values below hold (the first pass over it).
    TCLine* m_preparedLine = nullptr;
    TCLineList* m_lineList = nullptr;
    TCCharNodeArray* m_nodes = nullptr;
    TCTextAttArray* m_textAtts = nullptr;
    const TCParaAtt* m_paraAtt = nullptr;
    TCFormInfo* m_formInfo = nullptr;
    std::vector<uint16_t> m_objectIndexes;
    std::vector<uint16_t> m_spaceIndexes;
    int32_t m_xStart = 0;
    int32_t m_availWidth = 0;
    int32_t m_lineTop = 0;
    int32_t m_bottomLimit = 0;
    int32_t m_lineHeight = 0;
    int32_t m_belowPart = 0;
    int32_t m_minBelowPart = 0;
    uint8_t m_vertical = 0;
    uint8_t m_placementFlags = 0;
    int32_t m_smallestHeight = 0;
    int32_t m_normalHeight = 0;
    int32_t m_objectHeight = 0;
    int m_segmentCount = 0;
    int m_curSegment = 0;
    int32_t m_oldY = 0;
    int32_t m_oldPitch = 0;
    int32_t m_oldNodeCount = 0;
    int32_t m_oldNextCount = 0;
    uint16_t m_firstNote = 0;
    uint16_t m_lastNote = 0;
    int32_t m_oldFirstNote = 0;
    // The line's notes include ones referenced in its objects' text.
    int m_objectNotes = 0;
    int32_t m_oldLastNote = 0;
    int32_t m_refDepth = 0;
    int32_t m_holdsTable = 0;
    int32_t m_skipContinuationOnce = 0;
    int32_t m_noAlignment = 0;
    int32_t m_gridOffset = 0;
    int32_t m_cellWidth = 0;
    int32_t m_halfCell = 0;
    uint8_t m_autoWidthBox = 0;
    uint8_t m_gridActive = 0;
    bool m_leadingSpaceRule = false;
    bool m_pulled = false;
    TCComposerTextAtts m_attSource;
    TCLineSegments m_segments;
};
