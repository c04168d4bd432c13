/*
 * Keeps the program's register of service slots: function pointers and callbacks that one
 * subsystem declares and another fills at start-up. Four constant tables hold the data: the
 * registered slots with their owner and a test for being filled, the slots known to be empty with
 * the reason, the settings that are deliberately no slots, and the accessors with their header and
 * type. CheckSlotWiring runs each registered test against the live program and compares the result
 * with the second and third tables, returning one sentence per disagreement. Rows are joined by
 * the text of table and name, so their spelling must agree between tables. The check means
 * something once start-up has installed the services, since it reads the slots as they stand at
 * the call.
 */
#include "app/slotregistry.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "automation/macrolist/fieldcommands.h"
#include "automation/tcif.h"
#include "editing/macrohooks.h"
#include "app/appenv.h"
#include "app/dispoptions.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "caret/cliphtml.h"
#include "interchange/htmlwriter.h"
#include "interchange/rtfwriter.h"
#include "caret/position.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "doctools/docpassword.h"
#include "drawing/drawhelpers.h"
#include "drawing/metatagdc.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/formatservices.h"
#include "editing/noterefs.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/strings.h"
#include "framework/ui/propertysheet.h"
#include "layout/composer.h"
#include "layout/glyphrun.h"
#include "layout/invalidate.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/docwalker.h"
#include "model/framecontent.h"
#include "model/framegeom.h"
#include "model/linequery.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/typeset.h"
#include "docmigrate.h"
#include "imgfx.h"
#include "interchange/htmlreaderservices.h"
#include "pictures/imgstack.h"
#include "pictures/pictureinsert.h"
#include "present/zelscreen.h"
#include "print/printjob.h"
#include "view/frametext.h"
#include "view/rangeservices.h"
#include "view/viewclip.h"
#include "view/viewhosts.h"
#include "view/frameupkeep.h"
#include "undo/undorecord.h"
#include "tableedit/cellborderservices.h"
#include "tableedit/cellsizeservices.h"
#include "tableedit/tableservices.h"

namespace {

// Owners, by subsystem.
constexpr char kShell[] = "Application shell";
// An owner names the subsystem a slot's function belongs to, which is often not the one whose
// accessor holds the slot. Here the page tables' header and footnote spacing slots come from the
// model itself, but so does CharEditHooks().isFrameProtected, which is an editing table. The text
// is printed in brackets when the slot is found empty, so it tells the reader where to look for
// the missing installation.
constexpr char kModel[] = "Document model";
// Carried by ModelHooks().textAtts and the main frame's autoSaveDocument. The slots of
// CZelDoc::GetServices() do not carry it: the document declares those, and the shell, automation,
// fields, pictures, view and editing supply them.
constexpr char kDocFile[] = "Document file";
// Also used where the layout supplies its own tables, as in MeasureHooks() with composeParagraph.
// The same member name appears under FlowServices() and FrameTextServices() too, and each of the
// three is a separate slot that has to be filled by itself.
constexpr char kLayout[] = "Layout and rendering";
// The FieldInsertionServices() slots belong here although the field commands declare them:
// inserting a table, chart or object for a frame is the view's work. They stand on the unfilled
// list as well, each with its own reason.
constexpr char kView[] = "Document view";
// Covers the two preview slots of ViewServices(). The slots of PrintServices() go the other way:
// printing calls out through them, so updateAllFields belongs to the fields and printBoundDocument
// to the shell.
constexpr char kPrinting[] = "Printing";
// Supplies slots far outside its own tables, such as the note placement the model asks for through
// NoteAreaServices() and the frame moves the composer asks for through ComposerServices().
constexpr char kEditing[] = "Editing engine";
// Besides CaretHooks(), this owner supplies the clipboard export of ClipServices(). An empty
// exportHtml or exportRtf is therefore reported against the caret code and not against the HTML
// and RTF interchange.
constexpr char kCaret[] = "Caret, selection and input";
// Recording slots such as CharEditHooks().recordTyping and FlowServices().recordFrameResize carry
// this owner. Within UndoServices() itself it marks captureTableGeometry and restoreTableGeometry;
// the other slots there are what undo needs from its neighbours.
constexpr char kUndo[] = "Undo and redo";
// Kept apart from the auto-shapes below, and the member name does not decide between them:
// FrameGeomServices().drawShapeFill is owned here, while shapeBounds and shapeOutlinePoints of the
// same table are owned by the auto-shapes.
constexpr char kDrawing[] = "Drawing objects";
// The shapes answer for geometry that others need, such as FlowServices().computeTextInsets for
// the text inside a shape and resizeShapeToRect for a new size.
constexpr char kShapes[] = "Auto-shapes";
// The table's stored structure: row and cell counts for the document walker, cell addresses,
// continuation links between cells. Slots that change or select table parts go under the next
// owner, so choose between the two by where the function lives, not by the accessor.
constexpr char kTable[] = "Table model";
// Some slots of this owner are filled and others are on the unfilled list, even within one table:
// TableManagerServices().buildGrid is expected to be filled, blockSelection is expected to be
// empty. The owner alone says nothing about whether a slot is expected to work.
constexpr char kTableEdit[] = "Table editing and calculation";
// Covers the two decoders of ImgEngineHooks(). The pack and unpack slots of the same table belong
// to the shell, as do the message boxes of the image effects and the document migration.
constexpr char kImage[] = "Image engine";
// Includes two slots for old composed syllables, GlyphRunServices().composeOldHangulGlyphs and
// EditingServices().expandArchaicHangul. They look like text work, but the reasons on the unfilled
// list place them with the pictures as well.
constexpr char kPictures[] = "Pictures and embedded objects";
// Beyond the field tables this covers bookmarks, the merge and companion data of a document, and
// the opener that CZelScreen uses for links, which is registered through its own accessor at the
// end of the slot table.
constexpr char kFields[] = "Fields, indexes and merge";
// Supplies line widths: lineWidth5 for the frame geometry and borderLineWidth for invalidation.
// Both are on the unfilled list, so filling either one means removing its row there in the same
// change.
constexpr char kDialogs[] = "Formatting dialogs";
// Used for two dialogs that others open: the recovery dialog of ViewServices() and the password
// dialog of DocMigrateServices(). The query for silent mode that CDocPassword takes is owned by
// automation, which is the side that knows the answer.
constexpr char kDocTools[] = "Document tools and language services";
// Its slots are the style combo, the font box and the two for the undo drop-down lists, and all of
// them are on the unfilled list. A control that starts to fill one of them must take that row out,
// or CheckSlotWiring reports the leftover row.
constexpr char kControls[] = "Toolbar and palette controls";
// Covers the slots that read style sheets and build or write VML elements, and the two paste slots
// of ClipImportServices(). Of those two, pasteHtml is expected to be filled and pasteRtf is listed
// as unfilled.
constexpr char kInterchange[] = "HTML and RTF interchange";
// Carried by GlyphRunServices().extendedHanjaCode, a code lookup the glyph code borrows. The
// conversion's own table, DocMigrateServices(), is filled from elsewhere: its messages and
// progress come from the shell, its password dialog from the document tools.
constexpr char kConversion[] = "Document version conversion";
// Appears in three tables that are not about presentations by name: a frame factory, a page
// factory and two glyph slots that alter colour and shadow.
constexpr char kPresentation[] = "Presentation";
// Every AutomationFamilies() slot is under this owner, as are the document events such as
// documentOpened and documentClosing. FieldScriptServices().isTrusted is the one automation slot
// on the unfilled list.
constexpr char kAutomation[] = "Automation and macros";
// Names a library outside the program instead of a subsystem. Its one slot,
// GlyphRunServices().jisUnit, is on the unfilled list for that reason.
constexpr char kJisCodes[] = "jiscodes (outside library)";

// The work that builds an owner not built yet: an open issue by its title, or what is not
// scheduled.
constexpr char kFormattingIssue[] = "\"Formatting: character and paragraph attributes, bullets and outline numbering\"";
[[maybe_unused]] constexpr char kClipsIssue[] = "\"Clips: container, private clipboard format, renderings, pasting into a document, document clip; find engine\"";
// Shared by the rows whose whole feature waits for table editing, so their wording stays the same.
// A row with a narrower reason has its own text instead: stopResizeTimer names its timer and
// releaseCalcHeaders the calculation headers.
constexpr char kTableEditing[] = "not scheduled: table editing and calculation";
[[maybe_unused]] constexpr char kSelectionDrag[] = "not scheduled: dragging and dropping the text selection (editing engine)";
// The reason for TableManagerServices().macrosReplaying. That slot is registered under table
// editing, so here the owner and the work it waits for are two different subsystems; the owner
// says who holds the slot, this text says what must be built first.
constexpr char kMacros[] = "not scheduled: the macro recorder (automation and macros)";
// Used for InputServices().updateContextPanels. The part in brackets repeats the owner given in
// the slot table, so the two should be changed together if the slot changes hands.
constexpr char kContextPanels[] = "not scheduled: context tool panels (document view)";
[[maybe_unused]] constexpr char kOfficialDocs[] = "\"Official documents, extraction and small tools\u2026\"";
[[maybe_unused]] constexpr char kViewClipboard[] = "\"Copy, cut and paste in the view; dragging and dropping text and objects\"";
// The reason for RangeCommandServices().convertHanja. It concerns converting text in a document
// and is unrelated to extendedHanjaCode, which is a registered slot that is expected to be filled.
constexpr char kHanjaConversion[] = "not scheduled: Hangul-to-Hanja conversion in documents (editing engine)";
[[maybe_unused]] constexpr char kVmlBothWays[] = "\"VML both ways: drawing objects written as VML\u2026\"";

// Builds one row from an accessor call and a member name. Both are turned into text exactly as
// written, so MIR_SLOT(ViewServices(), undoCommand, kUndo) gives "ViewServices()" and
// "undoCommand", and the unfilled list has to spell them the same way. The accessor inside the
// lambda runs when the test is called, not when the table is built, so the row sees the slot's
// current state. The explicit cast is needed because std::function does not convert to bool by
// itself in a return. A misspelt member does not compile, unlike a misspelt row in the lists of
// plain text.
#define MIR_SLOT(accessor, member, owner) \
    TCServiceSlot { #accessor, #member, owner, [] { return static_cast<bool>(accessor.member); } }

// Whether a setter that hands back the previous value holds one.
template <class T, T (*Set)(T)>
bool Holds()
{
    // The setter itself is the only access this test uses: putting in an empty value makes it hand
    // back what was there. For a function pointer T{} is null, for a std::function it is an empty
    // one. From here to the second call the slot really is empty, so nothing may need the hook in
    // between, on this thread or another.
    T previous = Set(T{});
    // Must be read before the next line moves the value out. A std::function that has been moved
    // from is in an unspecified state, so testing it afterwards could give a wrong answer.
    const bool filled = static_cast<bool>(previous);
    // Puts the original value back, so the test leaves the program as it found it. The empty value
    // this call returns is dropped. Without this line, running the check once would disconnect
    // each hook registered with Holds.
    Set(std::move(previous));
    // The answer taken before the restore. An empty slot also passes through both calls: it gets
    // an empty value twice and yields false.
    return filled;
}

// The options' field colours are what fields are drawn with.
bool FieldColoursFollowOptions()
{
    // There is no callback to test for this setting, so the row compares values instead. Without
    // an environment there are no options to compare with and the result is false; SetAppEnv has
    // its own row, so a start-up that installed no environment is reported under both names.
    const TCAppEnv* env = GetAppEnv();
    // These are the colours in use for drawing fields. The check reads them and changes nothing,
    // unlike the rows that go through Holds.
    const TCFieldColorOptions& c = FieldColorOptions();
    // The environment is tested first, since the option reads go through its pointer. All three
    // colours must equal their options: if shade and text agree and hyperlink does not, the row
    // counts as unfilled. Equality is all that is seen, so colours that happen to match count as
    // filled however they were set. Code that changes one of these options has to carry the new
    // value over to the field colours, or a later check reports the row.
    return env && c.shade == env->GetOptionU32(1288) && c.text == env->GetOptionU32(1292)
           && c.hyperlink == env->GetOptionU32(1296);
}

// One row per slot that start-up is expected to fill or that the next table excuses. The pair of
// table and name identifies a row, because member names repeat: renumberFootnotes exists under
// CharEditHooks() and under FlowServices(). The order has no effect on the result beyond the order
// of the messages. The rows at the end have an empty table text and bring their own test: where a
// getter is at hand it is asked, as for SetAppEnv, and otherwise Holds swaps the value out and
// back. A new slot needs a row here, plus one in the next table for as long as nobody fills it.
const TCServiceSlot kSlots[] = {
    MIR_SLOT(ViewServices(), undoCommand, kUndo),
    MIR_SLOT(ViewServices(), updateUndoCommand, kUndo),
    MIR_SLOT(ViewServices(), clearUndoStacks, kUndo),
    MIR_SLOT(ViewServices(), cancelTableResize, kTableEdit),
    MIR_SLOT(ViewServices(), tableTakesEscape, kTableEdit),
    MIR_SLOT(ViewServices(), inPrintPreview, kPrinting),
    MIR_SLOT(ViewServices(), closePrintPreview, kPrinting),
    MIR_SLOT(ViewServices(), repaintRulers, kShell),
    MIR_SLOT(ViewServices(), createViewChildren, kView),
    MIR_SLOT(ViewServices(), destroyViewChildren, kView),
    MIR_SLOT(ViewServices(), runAppCommand, kShell),
    MIR_SLOT(ViewServices(), takeReadOnlyViewing, kShell),
    MIR_SLOT(ViewServices(), takeStartPage, kShell),
    MIR_SLOT(ViewServices(), countAnimatedFrames, kPictures),
    MIR_SLOT(ViewServices(), animatePictures, kPictures),
    MIR_SLOT(ViewServices(), hoverAfterZoom, kView),
    MIR_SLOT(ViewServices(), viewActivated, kShell),
    MIR_SLOT(ViewServices(), createAutoSaveRecoveryDialog, kDocTools),
    MIR_SLOT(ViewServices(), tableCommandFacts, kTableEdit),
    MIR_SLOT(ViewServices(), openDocuments, kShell),
    MIR_SLOT(ViewServices(), runPrintSetup, kShell),
    MIR_SLOT(ViewServices(), runScriptFile, kShell),
    MIR_SLOT(ViewServices(), savePageAsImage, kPictures),

    MIR_SLOT(RangeCommandServices(), flipSelection, kEditing),
    MIR_SLOT(RangeCommandServices(), createRectangleShape, kEditing),
    MIR_SLOT(RangeCommandServices(), recordFrameAction, kUndo),
    MIR_SLOT(RangeCommandServices(), editFrameRecInfo, kEditing),
    MIR_SLOT(RangeCommandServices(), switchNoteKind, kEditing),
    MIR_SLOT(RangeCommandServices(), convertHanja, kEditing),
    MIR_SLOT(RangeCommandServices(), blockMove, kTableEdit),
    MIR_SLOT(RangeCommandServices(), blockMoveSecond, kTableEdit),
    MIR_SLOT(RangeCommandServices(), blockExtend, kTableEdit),
    MIR_SLOT(RangeCommandServices(), markerFeatureOn, kTableEdit),
    MIR_SLOT(RangeCommandServices(), leaveMarkers, kTableEdit),
    MIR_SLOT(RangeCommandServices(), getLastTextLine, kTable),
    MIR_SLOT(RangeCommandServices(), isCellEditable, kTable),
    MIR_SLOT(RangeCommandServices(), internalClipKind, kCaret),
    MIR_SLOT(RangeCommandServices(), appendSelectionToClip, kCaret),
    MIR_SLOT(RangeCommandServices(), deleteInternalClip, kCaret),
    MIR_SLOT(RangeCommandServices(), deleteSelection, kView),

    MIR_SLOT(ModelHooks(), fieldLoadFlags, kFields),
    MIR_SLOT(ModelHooks(), bookmarkExists, kFields),
    MIR_SLOT(ModelHooks(), textAtts, kDocFile),
    MIR_SLOT(ModelHooks(), frameFootnoteRefRange, kEditing),
    MIR_SLOT(ModelHooks(), cp949CodeToUnicode, kShell),
    MIR_SLOT(ModelHooks(), isLineBreakChar, kLayout),
    MIR_SLOT(ModelHooks(), htmlClipWriting, kInterchange),
    MIR_SLOT(ModelHooks(), htmlClipPrevLine, kInterchange),
    MIR_SLOT(ModelHooks(), findNoteText, kEditing),

    MIR_SLOT(ClipServices(), exportHtml, kCaret),
    MIR_SLOT(ClipServices(), exportRtf, kCaret),
    MIR_SLOT(ClipServices(), deleteExportFiles, kCaret),
    MIR_SLOT(RtfWriterServices(), saveOle1Object, kInterchange),

    MIR_SLOT(ClipImportServices(), pasteHtml, kInterchange),
    MIR_SLOT(ClipImportServices(), pasteRtf, kInterchange),
    MIR_SLOT(HtmlReaderServices(), readStyleSheet, kInterchange),
    MIR_SLOT(HtmlReaderServices(), loadLinkedStyleSheet, kInterchange),
    MIR_SLOT(HtmlReaderServices(), applyElementStyle, kInterchange),
    MIR_SLOT(HtmlReaderServices(), applyCellStyleRules, kInterchange),
    MIR_SLOT(HtmlReaderServices(), applyTableStyleRules, kInterchange),
    MIR_SLOT(HtmlReaderServices(), applyInputClassStyle, kInterchange),
    MIR_SLOT(HtmlReaderServices(), scanPictures, kInterchange),
    MIR_SLOT(HtmlReaderServices(), makeVmlElement, kInterchange),
    MIR_SLOT(HtmlReaderServices(), insertVmlElement, kInterchange),
    MIR_SLOT(HtmlVmlServices(), writeFrame, kInterchange),
    MIR_SLOT(ModelHooks(), uiLanguage, kShell),

    MIR_SLOT(FrameFactories(), content, kDrawing),
    MIR_SLOT(FrameFactories(), shape, kShapes),
    MIR_SLOT(FrameFactories(), pictureFrame, kPictures),
    MIR_SLOT(FrameFactories(), presentation, kPresentation),
    MIR_SLOT(FrameFactories(), recordInfo, kModel),
    MIR_SLOT(FrameFactories(), repairDrawing, kDrawing),
    MIR_SLOT(FrameFactories(), bindPicture, kPictures),
    MIR_SLOT(PictureInsertServices(), recordInsertedFrame, kUndo),
    MIR_SLOT(PictureInsertServices(), visiblePageArea, kView),
    MIR_SLOT(PictureInsertServices(), armRefreshTimer, kView),
    MIR_SLOT(PictureInsertServices(), setTextMode, kView),
    MIR_SLOT(PictureInsertServices(), setArrowMode, kView),
    MIR_SLOT(PrintServices(), updateAllFields, kFields),
    MIR_SLOT(HyperlinkServices(), navigate, kShell),
    MIR_SLOT(ViewServices(), linkCommand, kShell),
    MIR_SLOT(HyperlinkServices(), showNote, kFields),
    MIR_SLOT(FieldScriptServices(), runProcedure, kAutomation),
    MIR_SLOT(FieldScriptServices(), runScriptFile, kAutomation),
    MIR_SLOT(FieldScriptServices(), isTrusted, kAutomation),
    MIR_SLOT(FieldInsertionServices(), insertTableForFrame, kView),
    MIR_SLOT(FieldInsertionServices(), insertChartInRect, kView),
    MIR_SLOT(FieldInsertionServices(), insert3DObjectInRect, kView),
    MIR_SLOT(FieldInsertionServices(), insertOleObjectForFrame, kView),
    MIR_SLOT(PrintServices(), printBoundDocument, kShell),

    MIR_SLOT(PageFactories(), wrapArray, kLayout),
    MIR_SLOT(PageFactories(), showSettings, kPresentation),
    MIR_SLOT(PageFactories(), headerFooter, kModel),
    MIR_SLOT(PageServices(), headerFooterGap, kModel),
    MIR_SLOT(PageServices(), footnoteSpacing, kModel),
    MIR_SLOT(PageServices(), reflowFrom, kLayout),

    MIR_SLOT(NoteAreaServices(), goToNoteIfRoom, kEditing),
    MIR_SLOT(NoteAreaServices(), goToNoteFromFrame, kEditing),
    MIR_SLOT(NoteAreaServices(), fitHeaderFooterFrame, kEditing),
    MIR_SLOT(NoteAreaServices(), growHeaderFooterFrame, kEditing),

    MIR_SLOT(StyleServices(), userDataPath, kShell),
    MIR_SLOT(StyleServices(), programFolder, kShell),
    MIR_SLOT(StyleServices(), refillStyleCombos, kControls),

    MIR_SLOT(FrameGeomServices(), drawObjectHitTest, kDrawing),
    MIR_SLOT(FrameGeomServices(), arrowBounds, kDrawing),
    MIR_SLOT(FrameGeomServices(), shapeBounds, kShapes),
    MIR_SLOT(FrameGeomServices(), shapeOutlinePoints, kShapes),
    MIR_SLOT(FrameGeomServices(), tableCellExtent, kTable),
    MIR_SLOT(FrameGeomServices(), anchorBesideTable, kTableEdit),
    MIR_SLOT(FrameGeomServices(), selectionHandleSize, kEditing),
    MIR_SLOT(FrameGeomServices(), lineWidth5, kDialogs),
    MIR_SLOT(FrameGeomServices(), textFrameAt, kEditing),
    MIR_SLOT(FrameGeomServices(), hitTestText, kEditing),
    MIR_SLOT(FrameGeomServices(), pasteCaret, kView),
    MIR_SLOT(FrameGeomServices(), lastTablePiece, kTableEdit),
    MIR_SLOT(FrameGeomServices(), offsetTableFrame, kTableEdit),
    MIR_SLOT(FrameGeomServices(), drawShapeFill, kDrawing),

    MIR_SLOT(UndoServices(), listSelectionCount, kControls),
    MIR_SLOT(UndoServices(), resetListSelection, kControls),
    MIR_SLOT(UndoServices(), completeImeComposition, kCaret),
    MIR_SLOT(UndoServices(), openingFromCommandLine, kShell),
    MIR_SLOT(UndoServices(), removeBulletText, kEditing),
    MIR_SLOT(UndoServices(), renumberBullets, kEditing),
    MIR_SLOT(UndoServices(), increaseBulletDepth, kEditing),
    MIR_SLOT(UndoServices(), decreaseBulletDepth, kEditing),
    MIR_SLOT(UndoServices(), applyFormGrid, kEditing),
    MIR_SLOT(UndoServices(), dropSelection, kEditing),
    MIR_SLOT(UndoServices(), extractNoteTexts, kEditing),
    MIR_SLOT(UndoServices(), restoreNoteTexts, kEditing),
    MIR_SLOT(UndoServices(), renumberNoteRefs, kEditing),
    MIR_SLOT(UndoServices(), mergeTablePieces, kTableEdit),
    MIR_SLOT(UndoServices(), joinCellPieces, kTableEdit),
    MIR_SLOT(UndoServices(), captureTableGeometry, kUndo),
    MIR_SLOT(UndoServices(), restoreTableGeometry, kUndo),
    MIR_SLOT(UndoServices(), armRefreshTimer, kView),
    MIR_SLOT(UndoServices(), setArrowMode, kView),
    MIR_SLOT(UndoServices(), setTextMode, kView),

    MIR_SLOT(WalkerTableHooks(), rowCount, kTable),
    MIR_SLOT(WalkerTableHooks(), cellCount, kTable),
    MIR_SLOT(WalkerTableHooks(), cell, kTable),
    MIR_SLOT(WalkerTableHooks(), cellFrame, kTable),

    MIR_SLOT(LineQueryServices(), measureMarkRun, kLayout),

    MIR_SLOT(CharEditHooks(), isReplaying, kUndo),
    MIR_SLOT(CharEditHooks(), clearHistory, kUndo),
    MIR_SLOT(CharEditHooks(), recordTyping, kUndo),
    MIR_SLOT(CharEditHooks(), recordDeleteChar, kUndo),
    MIR_SLOT(CharEditHooks(), pushReplace, kUndo),
    MIR_SLOT(CharEditHooks(), copyLineRange, kLayout),
    MIR_SLOT(CharEditHooks(), collectReferenceNodes, kLayout),
    MIR_SLOT(CharEditHooks(), detachAnchoredFrames, kLayout),
    MIR_SLOT(CharEditHooks(), updateBookmarksOfDeletedNodes, kFields),
    MIR_SLOT(CharEditHooks(), extractNotesOfNodes, kEditing),
    MIR_SLOT(CharEditHooks(), renumberFootnotes, kEditing),
    MIR_SLOT(CharEditHooks(), renumberEndnotes, kEditing),
    MIR_SLOT(CharEditHooks(), isFrameProtected, kModel),
    MIR_SLOT(CharEditHooks(), nextCellPiece, kTableEdit),

    MIR_SLOT(TableManagerServices(), getCellGridPos, kTableEdit),
    MIR_SLOT(TableManagerServices(), getCellRowSpan, kTableEdit),
    MIR_SLOT(TableManagerServices(), getCellColumnSpan, kTableEdit),
    MIR_SLOT(TableManagerServices(), getCellPosition, kTableEdit),
    MIR_SLOT(TableManagerServices(), countRowsBefore, kTableEdit),
    MIR_SLOT(TableManagerServices(), prevRowInChain, kTableEdit),
    MIR_SLOT(TableManagerServices(), buildGrid, kTableEdit),
    MIR_SLOT(TableManagerServices(), gridLines, kTableEdit),
    MIR_SLOT(TableManagerServices(), getCurrentCell, kTableEdit),
    MIR_SLOT(TableManagerServices(), getCalcEntry, kTableEdit),
    MIR_SLOT(TableManagerServices(), buildCalcMatrix, kTableEdit),
    MIR_SLOT(TableManagerServices(), mergeTablePieces, kTableEdit),
    MIR_SLOT(TableManagerServices(), beginTableTool, kEditing),
    MIR_SLOT(TableManagerServices(), queueCellForFit, kTableEdit),
    MIR_SLOT(TableManagerServices(), hasQueuedCells, kTableEdit),
    MIR_SLOT(TableManagerServices(), fitQueuedCells, kTableEdit),
    MIR_SLOT(TableManagerServices(), setFitStart, kTableEdit),
    MIR_SLOT(TableManagerServices(), invalidateCellEdges, kTableEdit),
    MIR_SLOT(TableManagerServices(), redrawTable, kTableEdit),
    MIR_SLOT(TableManagerServices(), measureCellContentHeight, kTableEdit),
    MIR_SLOT(TableManagerServices(), fitCellHeightToText, kTableEdit),
    MIR_SLOT(TableManagerServices(), stopResizeTimer, kTableEdit),
    MIR_SLOT(TableManagerServices(), releaseCalcHeaders, kTableEdit),
    MIR_SLOT(TableManagerServices(), hideCalcHeaders, kTableEdit),
    MIR_SLOT(TableManagerServices(), blockSelection, kTableEdit),
    MIR_SLOT(TableManagerServices(), markedRuns, kTableEdit),
    MIR_SLOT(TableManagerServices(), cellFrameReplaced, kTableEdit),
    MIR_SLOT(TableManagerServices(), copyTableForClip, kTableEdit),
    MIR_SLOT(TableManagerServices(), cloneTableContent, kTableEdit),
    MIR_SLOT(TableManagerServices(), nextPieceInClip, kTableEdit),
    MIR_SLOT(TableManagerServices(), clipKindAndIdMode, kTableEdit),
    MIR_SLOT(CellBorderServices(), selectionFormat, kTableEdit),
    MIR_SLOT(CellBorderServices(), applyCellBorders, kTableEdit),
    MIR_SLOT(CellSizeServices(), snapColumnEdge, kTableEdit),
    MIR_SLOT(CellSizeServices(), moveColumnLine, kTableEdit),
    MIR_SLOT(CellSizeServices(), shiftColumnsRightOf, kTableEdit),
    MIR_SLOT(CellSizeServices(), scaleColumnsRightOf, kTableEdit),
    MIR_SLOT(CellSizeServices(), moveSharedVerticalEdge, kTableEdit),
    MIR_SLOT(CellSizeServices(), moveSelectedColumnEdge, kTableEdit),
    MIR_SLOT(CellSizeServices(), saveRowDragHeights, kTableEdit),
    MIR_SLOT(CellSizeServices(), canMoveRowEdge, kTableEdit),
    MIR_SLOT(CellSizeServices(), resizeRowEdge, kTableEdit),
    MIR_SLOT(CellSizeServices(), moveRowEdgeOfDragRows, kTableEdit),
    MIR_SLOT(CellSizeServices(), applyMouseResize, kTableEdit),
    MIR_SLOT(TableManagerServices(), macrosReplaying, kTableEdit),

    MIR_SLOT(ImgEngineHooks(), decodeBytes, kImage),
    MIR_SLOT(ImgEngineHooks(), decodeFile, kImage),
    MIR_SLOT(ImgFXServices(), messageBox, kShell),
    MIR_SLOT(DocMigrateServices(), messageBox, kShell),
    MIR_SLOT(DocMigrateServices(), passwordDialog, kDocTools),
    MIR_SLOT(DocMigrateServices(), progress, kShell),
    MIR_SLOT(DocMigrateServices(), screenUpdate, kShell),
    MIR_SLOT(ImgEngineHooks(), pack, kShell),
    MIR_SLOT(ImgEngineHooks(), unpack, kShell),

    MIR_SLOT(TableNavHooks(), firstCellFrame, kTableEdit),
    MIR_SLOT(TableNavHooks(), lastCellFrame, kTableEdit),
    MIR_SLOT(TableNavHooks(), nextCellFrame, kTableEdit),
    MIR_SLOT(TableNavHooks(), prevCellFrame, kTableEdit),
    MIR_SLOT(TableNavHooks(), tableFrameOfCell, kTableEdit),
    MIR_SLOT(TableNavHooks(), continuedCellFrame, kTableEdit),

    MIR_SLOT(FlowServices(), composeParagraph, kLayout),
    MIR_SLOT(FlowServices(), setComposerFullRelayout, kLayout),
    MIR_SLOT(FlowServices(), invalidateLines, kLayout),
    MIR_SLOT(FlowServices(), invalidateLineSpan, kLayout),
    MIR_SLOT(FlowServices(), invalidateFrameArea, kEditing),
    MIR_SLOT(FlowServices(), removeEmptyLines, kLayout),
    MIR_SLOT(FlowServices(), removeEmptyLine, kLayout),
    MIR_SLOT(FlowServices(), splitLine, kLayout),
    MIR_SLOT(FlowServices(), findNextNonEmptyLine, kLayout),
    MIR_SLOT(FlowServices(), findPrevNonEmptyLine, kLayout),
    MIR_SLOT(FlowServices(), reflowAroundFrame, kLayout),
    MIR_SLOT(FlowServices(), reflowPageText, kLayout),
    MIR_SLOT(FlowServices(), rebuildRunAroundArray, kLayout),
    MIR_SLOT(FlowServices(), getLineBottom, kLayout),
    MIR_SLOT(FlowServices(), renumberFootnotes, kEditing),
    MIR_SLOT(FlowServices(), moveFootnoteToPage, kEditing),
    MIR_SLOT(FlowServices(), getFrameExtent, kEditing),
    MIR_SLOT(FlowServices(), createFootnoteFrame, kEditing),
    MIR_SLOT(FlowServices(), findChainFrameOnPage, kEditing),
    MIR_SLOT(FlowServices(), offsetFrameText, kEditing),
    MIR_SLOT(FlowServices(), computeLayoutExtent, kEditing),
    MIR_SLOT(FlowServices(), copyHeaderFooterToPage, kEditing),
    MIR_SLOT(FlowServices(), refreshPageIndicator, kView),
    MIR_SLOT(FlowServices(), cellContinuation, kTable),
    MIR_SLOT(FlowServices(), setCellContinuation, kTable),
    MIR_SLOT(FlowServices(), reflowCellText, kTableEdit),
    MIR_SLOT(FlowServices(), invalidateCellPieces, kTableEdit),
    MIR_SLOT(FlowServices(), tableFrameOfCell, kTableEdit),
    MIR_SLOT(FlowServices(), refitCell, kTableEdit),
    MIR_SLOT(FlowServices(), joinNextPieceText, kTableEdit),
    MIR_SLOT(FlowServices(), joinCellPieces, kTableEdit),
    MIR_SLOT(FlowServices(), computeTextInsets, kShapes),
    MIR_SLOT(FlowServices(), resizeShapeToRect, kShapes),
    MIR_SLOT(FlowServices(), isUserInputPending, kShell),
    MIR_SLOT(FlowServices(), caretLine, kCaret),
    MIR_SLOT(FlowServices(), caret, kCaret),
    MIR_SLOT(FlowServices(), showCaret, kCaret),
    MIR_SLOT(FlowServices(), undoCollectsDeletedPages, kUndo),
    MIR_SLOT(FlowServices(), keepDeletedPages, kUndo),
    MIR_SLOT(FlowServices(), recordFrameResize, kUndo),
    MIR_SLOT(FlowServices(), recordPageInsertion, kUndo),

    MIR_SLOT(TextWrapServices(), findFramePosition, kEditing),
    MIR_SLOT(TextWrapServices(), queueCellForFit, kTableEdit),
    MIR_SLOT(TextWrapServices(), caretInTableOf, kTableEdit),
    MIR_SLOT(TextWrapServices(), syncTableCellSelection, kTableEdit),
    MIR_SLOT(TextWrapServices(), waitCursor, kView),

    MIR_SLOT(MeasureHooks(), slideShowRendering, kLayout),
    MIR_SLOT(MeasureHooks(), formatPageNumber, kLayout),
    MIR_SLOT(MeasureHooks(), formatDateTimeField, kLayout),
    MIR_SLOT(MeasureHooks(), renderedPageNumber, kLayout),
    MIR_SLOT(MeasureHooks(), noteReferenceText, kLayout),
    MIR_SLOT(MeasureHooks(), composeParagraph, kLayout),

    MIR_SLOT(LineEditHooks(), dropPosition, kView),
    MIR_SLOT(LineEditHooks(), viewLineRemoved, kView),
    MIR_SLOT(LineEditHooks(), notePassLastNote, kEditing),
    MIR_SLOT(LineEditHooks(), defaultCellAlignment, kShell),
    MIR_SLOT(LineEditHooks(), clampRectToPage, kEditing),
    MIR_SLOT(LineEditHooks(), deletePageRange, kLayout),

    MIR_SLOT(ComposerServices(), placeLineFootnotes, kEditing),
    MIR_SLOT(ComposerServices(), moveFootnoteToPage, kEditing),
    MIR_SLOT(ComposerServices(), moveFrameTo, kEditing),
    MIR_SLOT(ComposerServices(), caretKind, kCaret),
    MIR_SLOT(ComposerServices(), caretLine, kCaret),
    MIR_SLOT(ComposerServices(), caretEndOfLineFixup, kCaret),
    MIR_SLOT(ComposerServices(), isKeyInputPending, kShell),
    MIR_SLOT(ComposerServices(), findTableToSplit, kTableEdit),
    MIR_SLOT(ComposerServices(), createTablePiece, kTableEdit),
    MIR_SLOT(ComposerServices(), anchorNewPiece, kTableEdit),
    MIR_SLOT(ComposerServices(), splitTableRows, kTableEdit),
    MIR_SLOT(ComposerServices(), pieceHasContent, kTableEdit),
    MIR_SLOT(ComposerServices(), removeTablePiece, kTableEdit),
    MIR_SLOT(ComposerServices(), findNextPieceForPullBack, kTableEdit),
    MIR_SLOT(ComposerServices(), checkPullBack, kTableEdit),
    MIR_SLOT(ComposerServices(), pullRowsBack, kTableEdit),
    MIR_SLOT(ComposerServices(), mergePiecesInFrame, kTableEdit),
    MIR_SLOT(ComposerServices(), tableRowCount, kTableEdit),
    MIR_SLOT(ComposerServices(), fitLineTableCells, kTableEdit),
    MIR_SLOT(ComposerServices(), tableMoved, kTableEdit),
    MIR_SLOT(ComposerServices(), collectFootnoteRefs, kTableEdit),

    MIR_SLOT(InvalidateServices(), lastRepaintLine, kEditing),
    MIR_SLOT(InvalidateServices(), activeViewZoom, kView),
    MIR_SLOT(InvalidateServices(), repaintNow, kView),
    MIR_SLOT(InvalidateServices(), borderLineWidth, kDialogs),
    MIR_SLOT(InvalidateServices(), skipGridIndent, kEditing),

    MIR_SLOT(GlyphRunServices(), jisUnit, kJisCodes),
    MIR_SLOT(GlyphRunServices(), extendedHanjaCode, kConversion),
    MIR_SLOT(GlyphRunServices(), composeOldHangulGlyphs, kPictures),
    MIR_SLOT(GlyphRunServices(), mapShowColor, kPresentation),
    MIR_SLOT(GlyphRunServices(), showTextShadows, kPresentation),

    MIR_SLOT(CaretHooks(), getMode, kCaret),
    MIR_SLOT(CaretHooks(), setMode, kCaret),
    MIR_SLOT(CaretHooks(), getPosition, kCaret),
    MIR_SLOT(CaretHooks(), getAnchor, kCaret),
    MIR_SLOT(CaretHooks(), setPosition, kCaret),
    MIR_SLOT(CaretHooks(), setAnchor, kCaret),
    MIR_SLOT(CaretHooks(), toggleSelectionHighlight, kCaret),
    MIR_SLOT(CaretHooks(), dropSecondRange, kCaret),
    MIR_SLOT(CaretHooks(), clearColumnBlock, kCaret),
    MIR_SLOT(CaretHooks(), ensureVisible, kCaret),
    MIR_SLOT(CaretHooks(), getRememberedLine, kCaret),
    MIR_SLOT(CaretHooks(), setRememberedLine, kCaret),
    MIR_SLOT(CaretHooks(), forgetLine, kCaret),
    MIR_SLOT(CaretHooks(), clearMarkText, kCaret),
    MIR_SLOT(CaretHooks(), hide, kCaret),
    MIR_SLOT(CaretHooks(), mouseMode, kCaret),

    MIR_SLOT(FrameUpkeepServices(), moveCaretOffLine, kCaret),

    MIR_SLOT(FrameTextServices(), composeParagraph, kLayout),
    MIR_SLOT(FrameTextServices(), reflowLines, kLayout),
    MIR_SLOT(FrameTextServices(), reflowParagraph, kLayout),
    MIR_SLOT(FrameTextServices(), fillWrapSegments, kLayout),
    MIR_SLOT(FrameTextServices(), alignFrameTextVertically, kLayout),
    MIR_SLOT(ViewAreaServices(), getRectVisibility, kView),
    MIR_SLOT(SelectionServices(), selectedFrames, kCaret),

    MIR_SLOT(EditState(), inputPending, kView),
    MIR_SLOT(FormatServices(), numberingSizeOption, kShell),
    MIR_SLOT(FormatServices(), outlineFaceOption, kShell),
    MIR_SLOT(FormatServices(), skipEmptyParagraphsOption, kShell),
    MIR_SLOT(FormatServices(), specialSymbolFont, kEditing),
    MIR_SLOT(FormatServices(), defaultLanguageFont, kEditing),
    MIR_SLOT(FormatServices(), showFontInBox, kControls),
    MIR_SLOT(InputServices(), tableKeyDown, kTableEdit),
    MIR_SLOT(InputServices(), tableCellChar, kTableEdit),
    MIR_SLOT(InputServices(), hasCellBlock, kTableEdit),
    MIR_SLOT(InputServices(), clearCellBlock, kTableEdit),
    MIR_SLOT(InputServices(), cancelResize, kTableEdit),
    MIR_SLOT(InputServices(), tableMouse, kTableEdit),
    MIR_SLOT(InputServices(), finishQuickCalc, kTableEdit),
    MIR_SLOT(InputServices(), objectMouse, kEditing),
    MIR_SLOT(InputServices(), createObjectByDrag, kEditing),
    MIR_SLOT(InputServices(), dragGuideLine, kEditing),
    MIR_SLOT(InputServices(), deleteSelectedFrames, kEditing),
    MIR_SLOT(InputServices(), dragSelectionOut, kEditing),
    MIR_SLOT(InputServices(), updateContextPanels, kView),
    MIR_SLOT(InputServices(), selectionCompleted, kShell),
    MIR_SLOT(InputServices(), openNoteAtCaret, kEditing),
    MIR_SLOT(InputServices(), setInputLanguage, kCaret),
    MIR_SLOT(InputServices(), completeImeComposition, kCaret),
    MIR_SLOT(EditingServices(), ensureCaretVisible, kEditing),
    MIR_SLOT(EditingServices(), pageFromPoint, kEditing),
    MIR_SLOT(EditingServices(), frameFromPoint, kEditing),
    MIR_SLOT(EditingServices(), hitTolerance, kEditing),
    MIR_SLOT(EditingServices(), trackedEdges, kEditing),
    MIR_SLOT(EditingServices(), lastMousePoint, kView),
    MIR_SLOT(EditingServices(), forgetMousePoint, kView),
    MIR_SLOT(EditingServices(), columnBlockRange, kCaret),
    MIR_SLOT(EditingServices(), resetBlockMoveState, kCaret),
    MIR_SLOT(EditingServices(), insertTypedChar, kCaret),
    MIR_SLOT(EditingServices(), caretKeyDown, kCaret),
    MIR_SLOT(EditingServices(), caretChar, kCaret),
    MIR_SLOT(EditingServices(), insertPackedSyllable, kCaret),
    MIR_SLOT(EditingServices(), canEditAtCaret, kCaret),
    MIR_SLOT(EditingServices(), clearMarkText, kCaret),
    MIR_SLOT(EditingServices(), deleteSelectionContent, kCaret),
    MIR_SLOT(EditingServices(), normalizeBlock, kCaret),
    MIR_SLOT(EditingServices(), selectMarkedRun, kCaret),
    MIR_SLOT(EditingServices(), applyBullet, kEditing),
    MIR_SLOT(EditingServices(), applyOutline, kEditing),
    MIR_SLOT(EditingServices(), deleteBullet, kEditing),
    MIR_SLOT(EditingServices(), deleteOutline, kEditing),
    MIR_SLOT(EditingServices(), renumberBullets, kEditing),
    MIR_SLOT(EditingServices(), increaseBulletDepth, kEditing),
    MIR_SLOT(EditingServices(), decreaseBulletDepth, kEditing),
    MIR_SLOT(EditingServices(), getCurrentBullet, kEditing),
    MIR_SLOT(EditingServices(), setFontFace, kEditing),
    MIR_SLOT(EditingServices(), applyCharAttribute, kEditing),
    MIR_SLOT(EditingServices(), applyParagraphAttribute, kEditing),
    MIR_SLOT(EditingServices(), resetAutomaton, kCaret),
    MIR_SLOT(EditingServices(), flushPendingSpelling, kCaret),
    MIR_SLOT(EditingServices(), checkWordBeforeCaret, kCaret),
    MIR_SLOT(EditingServices(), checkWordAtCaret, kCaret),
    MIR_SLOT(EditingServices(), spellWhileTyping, kShell),
    MIR_SLOT(EditingServices(), quickCorrectorActive, kCaret),
    MIR_SLOT(EditingServices(), takeQuickCorrectorSkip, kCaret),
    MIR_SLOT(EditingServices(), convertWordBeforeCaret, kCaret),
    MIR_SLOT(EditingServices(), expandArchaicHangul, kPictures),
    MIR_SLOT(EditingServices(), selectTable, kTableEdit),
    MIR_SLOT(EditingServices(), endCellSelection, kTableEdit),
    MIR_SLOT(EditingServices(), endResize, kTableEdit),
    MIR_SLOT(EditingServices(), moveToPrevCell, kTableEdit),
    MIR_SLOT(EditingServices(), selectTableOfCellFrame, kTableEdit),
    MIR_SLOT(EditingServices(), isAtTableBoundary, kTableEdit),
    MIR_SLOT(EditingServices(), relayoutShrunkTableLine, kTableEdit),
    MIR_SLOT(EditingServices(), clearPendingFlag, kTableEdit),
    MIR_SLOT(EditingServices(), hasActiveTable, kTableEdit),
    MIR_SLOT(EditingServices(), forgetActiveTable, kTableEdit),
    MIR_SLOT(EditingServices(), currentTableRect, kTableEdit),
    MIR_SLOT(EditingServices(), pushToLinkedChart, kTable),
    MIR_SLOT(EditingServices(), cellAddress, kTable),
    MIR_SLOT(EditingServices(), relayoutFromNoteRef, kEditing),
    MIR_SLOT(EditingServices(), findNoteText, kEditing),
    MIR_SLOT(NoteRefServices(), setNoteTextNumber, kEditing),
    MIR_SLOT(EditingServices(), jumpFromNoteNode, kEditing),
    MIR_SLOT(EditingServices(), macroRecording, kAutomation),
    MIR_SLOT(MacroHooks(), record, kAutomation),
    MIR_SLOT(MacroHooks(), removeLastAction, kAutomation),
    MIR_SLOT(MacroHooks(), objectVariable, kAutomation),
    MIR_SLOT(EditingServices(), countMatches, kCaret),
    MIR_SLOT(EditingServices(), deletePendingSelectionScope, kShell),
    MIR_SLOT(EditingServices(), restoreTextCursor, kShell),
    MIR_SLOT(EditingServices(), typographicQuotes, kShell),

    MIR_SLOT(CZelDoc::GetServices(), applyApplicationDefaults, kShell),
    MIR_SLOT(CZelDoc::GetServices(), newerVersionNotice, kAutomation),
    MIR_SLOT(CZelDoc::GetServices(), documentCreated, kAutomation),
    MIR_SLOT(CZelDoc::GetServices(), documentOpened, kAutomation),
    MIR_SLOT(CZelDoc::GetServices(), savedUnderChosenName, kAutomation),
    MIR_SLOT(CZelDoc::GetServices(), showNotice, kShell),
    MIR_SLOT(CZelDoc::GetServices(), documentClosing, kAutomation),
    MIR_SLOT(AutomationFamilies(), document, kAutomation),
    MIR_SLOT(AutomationFamilies(), query, kAutomation),
    MIR_SLOT(AutomationFamilies(), attribute, kAutomation),
    MIR_SLOT(AutomationFamilies(), paragraph, kAutomation),
    MIR_SLOT(AutomationFamilies(), caret, kAutomation),
    MIR_SLOT(AutomationFamilies(), selection, kAutomation),
    MIR_SLOT(AutomationFamilies(), frameplace, kAutomation),
    MIR_SLOT(AutomationFamilies(), frameattr, kAutomation),
    MIR_SLOT(AutomationFamilies(), caption, kAutomation),
    MIR_SLOT(AutomationFamilies(), drawing, kAutomation),
    MIR_SLOT(AutomationFamilies(), find, kAutomation),
    MIR_SLOT(AutomationFamilies(), tablestruct, kAutomation),
    MIR_SLOT(AutomationFamilies(), celltext, kAutomation),
    MIR_SLOT(AutomationFamilies(), tablequery, kAutomation),
    MIR_SLOT(AutomationFamilies(), cellformat, kAutomation),
    MIR_SLOT(AutomationFamilies(), quicktable, kAutomation),
    MIR_SLOT(AutomationFamilies(), headernote, kAutomation),
    MIR_SLOT(AutomationFamilies(), approval, kAutomation),
    MIR_SLOT(AutomationFamilies(), seal, kAutomation),
    MIR_SLOT(AutomationFamilies(), extraction, kAutomation),
    MIR_SLOT(CZelDoc::GetServices(), newMergeData, kFields),
    MIR_SLOT(CZelDoc::GetServices(), deleteMergeData, kFields),
    MIR_SLOT(CZelDoc::GetServices(), applyCompanionData, kFields),
    MIR_SLOT(CZelDoc::GetServices(), writeCompanionData, kFields),
    MIR_SLOT(CZelDoc::GetServices(), collectImageUsers, kPictures),
    MIR_SLOT(CZelDoc::GetServices(), askSaveName, kShell),
    MIR_SLOT(CZelDoc::GetServices(), savePathNotice, kShell),
    MIR_SLOT(CZelDoc::GetServices(), firstPageMetafile, kView),
    MIR_SLOT(CZelDoc::GetServices(), updateAllFields, kFields),
    MIR_SLOT(CZelDoc::GetServices(), initPageContent, kEditing),
    MIR_SLOT(CZelDoc::GetServices(), documentState, kShell),
    MIR_SLOT(CZelDoc::GetServices(), programBusy, kShell),
    MIR_SLOT(CZelDoc::GetServices(), writeAutoSaveLog, kShell),

    MIR_SLOT(CZelApp::GetServices(), findAppInstance, kShell),
    MIR_SLOT(CZelApp::GetServices(), registerShellTypes, kShell),
    MIR_SLOT(CZelApp::GetServices(), loadRecentFileList, kShell),
    MIR_SLOT(CZelApp::GetServices(), reopenRecoveredDocuments, kShell),
    MIR_SLOT(CZelApp::GetServices(), checkDocumentAvailable, kShell),
    MIR_SLOT(CZelApp::GetServices(), noteOpenedDocument, kShell),
    MIR_SLOT(CZelApp::GetServices(), exportPagesAsImages, kPictures),
    MIR_SLOT(CChildFrame::GetServices(), makeView, kView),
    MIR_SLOT(CMainFrame::GetServices(), autoSaveDocument, kDocFile),

    MIR_SLOT(TCDocTemplate::GetServices(), showFileViewer, kShell),
    MIR_SLOT(TCDocTemplate::GetServices(), releaseWindows, kShell),

    // Setters and settings.
    {"", "SetModelMessageHook", kShell, Holds<ModelMessageHook, SetModelMessageHook>},
    {"", "TCZelOp::SetUserOptionsFilter", kShell, Holds<TCZelOp::UserOptionsFilter, TCZelOp::SetUserOptionsFilter>},
    {"", "fw::ui::SetProgramLanguageProvider", kShell,
     Holds<fw::ui::ProgramLanguageProvider, fw::ui::SetProgramLanguageProvider>},
    {"", "FieldColorOptions()", kShell, FieldColoursFollowOptions},
    {"", "FieldCaptionSettingLookup()", kModel, [] { return FieldCaptionSettingLookup() != nullptr; }},
    {"", "SetFontLinkService", kLayout, [] { return GetFontLinkService() != nullptr; }},
    {"", "SetLineOnlyTablesTest", kTable, Holds<TCLineOnlyTablesFn, SetLineOnlyTablesTest>},
    {"", "SetResourceBitmapLoader", kShell, Holds<TCBitmapLoader, SetResourceBitmapLoader>},
    {"", "CZelScreen::DestroyedNotice()", kShell, [] { return static_cast<bool>(CZelScreen::DestroyedNotice()); }},
    {"", "CZelScreen::LinkOpener()", kFields, [] { return static_cast<bool>(CZelScreen::LinkOpener()); }},
    {"", "SetMetaTagObjectQuery", kPictures, Holds<TCMetaTagObjectQuery, SetMetaTagObjectQuery>},
    {"", "CDocPassword::SetSilentModeQuery", kAutomation,
     Holds<CDocPassword::SilentModeQuery, CDocPassword::SetSilentModeQuery>},
    {"", "SetAppEnv", kShell, [] { return GetAppEnv() != nullptr; }},
    {"", "DisplayOptionBits::SetOptionsLoaded", kShell, [] { return DisplayOptionBits::OptionsLoaded(); }},
    {"", "fw::SetResourceModule", kShell, [] { return fw::ResourceModule() != nullptr; }},
};

#undef MIR_SLOT

// The registered slots that may be empty, each with the reason. The first two texts must match a
// row of kSlots exactly, including the parentheses of the accessor; a typing error leaves the slot
// unexcused and makes this row unknown, which gives two messages. The third text is for readers
// and is not compared. A row is valid only while its slot is empty: once something fills it,
// CheckSlotWiring asks for the row's removal, which keeps the list from going stale. Setters are
// listed with an empty table text, as in their slot rows.
const TCUnfilledSlot kUnfilled[] = {
    {"ViewServices()", "cancelTableResize", kTableEditing},
    {"ViewServices()", "tableTakesEscape", kTableEditing},
    {"ViewServices()", "repaintRulers", "not scheduled: the rulers (no ruler windows are built)"},
    {"ViewServices()", "runAppCommand", "not scheduled: the application's view commands (hyperlink stop, master pages, table edge markers)"},
    {"ViewServices()", "viewActivated", "not scheduled: the document-switch bookkeeping and the style combos"},
    {"ViewServices()", "tableCommandFacts", "not scheduled: the table manager's selection queries (table editing and calculation, the cell block)"},
    {"ViewServices()", "savePageAsImage", "not scheduled: page and selection images from the view (pictures)"},

    {"RangeCommandServices()", "convertHanja", kHanjaConversion},
    {"RangeCommandServices()", "blockMove", kTableEditing},
    {"RangeCommandServices()", "blockMoveSecond", kTableEditing},
    {"RangeCommandServices()", "blockExtend", kTableEditing},
    {"RangeCommandServices()", "markerFeatureOn", kTableEditing},
    {"RangeCommandServices()", "leaveMarkers", kTableEditing},
    {"RtfWriterServices()", "saveOle1Object", "not scheduled: embedded object file import and export"},


    {"ClipImportServices()", "pasteRtf", "not scheduled: the outside RTF importer (pasting RTF)"},

    {"HyperlinkServices()", "showNote", "not scheduled: the note popup of the hyperlink dialogs"},
    {"FieldInsertionServices()", "insertTableForFrame", "later wave: the view's table insertion for a frame"},
    {"FieldInsertionServices()", "insertChartInRect", "later wave: the view's chart insertion"},
    {"FieldInsertionServices()", "insert3DObjectInRect", "later wave: the view's 3D text object insertion"},
    {"FieldInsertionServices()", "insertOleObjectForFrame", "not scheduled: no embedded-object insertion on this platform"},
    {"FieldScriptServices()", "isTrusted", "\"Macros: \u2026\": trusted places for documents' scripts"},

    {"StyleServices()", "refillStyleCombos", "not scheduled: the toolbar's style combo"},

    {"FrameGeomServices()", "lineWidth5", "not scheduled: the drawing line-width list (formatting dialogs)"},

    {"UndoServices()", "listSelectionCount", "not scheduled: the undo and redo drop-down lists (widgetry)"},
    {"UndoServices()", "resetListSelection", "not scheduled: the undo and redo drop-down lists (widgetry)"},
    {"UndoServices()", "applyFormGrid", "not scheduled: laying a document out on a form grid (editing engine)"},


    {"TableManagerServices()", "setFitStart", "not scheduled: table editing (no manager operation reads where a pen edit's fit starts; its queued cells are fitted as they are)"},
    {"TableManagerServices()", "stopResizeTimer", "not scheduled: table editing (the edge-resize and calculation-header timer 5010)"},
    {"TableManagerServices()", "releaseCalcHeaders", "not scheduled: table editing (calculation headers around tables)"},
    {"TableManagerServices()", "hideCalcHeaders", "not scheduled: table editing (calculation headers around tables)"},
    {"TableManagerServices()", "blockSelection", kTableEditing},
    {"TableManagerServices()", "markedRuns", kTableEditing},
    {"TableManagerServices()", "cellFrameReplaced", kTableEditing},
    {"TableManagerServices()", "macrosReplaying", kMacros},
    {"CellBorderServices()", "selectionFormat", kTableEditing},
    {"CellBorderServices()", "applyCellBorders", kTableEditing},
    {"CellSizeServices()", "snapColumnEdge", kTableEditing},
    {"CellSizeServices()", "moveColumnLine", kTableEditing},
    {"CellSizeServices()", "shiftColumnsRightOf", kTableEditing},
    {"CellSizeServices()", "scaleColumnsRightOf", kTableEditing},
    {"CellSizeServices()", "moveSharedVerticalEdge", kTableEditing},
    {"CellSizeServices()", "moveSelectedColumnEdge", kTableEditing},
    {"CellSizeServices()", "saveRowDragHeights", kTableEditing},
    {"CellSizeServices()", "canMoveRowEdge", kTableEditing},
    {"CellSizeServices()", "resizeRowEdge", kTableEditing},
    {"CellSizeServices()", "moveRowEdgeOfDragRows", kTableEditing},
    {"CellSizeServices()", "applyMouseResize", kTableEditing},





    {"LineEditHooks()", "viewLineRemoved", "not scheduled: the view's remembered line with two counters (document view)"},


    {"InvalidateServices()", "borderLineWidth", "not scheduled: the border line list (formatting dialogs)"},
    {"InvalidateServices()", "skipGridIndent", kFormattingIssue},

    {"GlyphRunServices()", "jisUnit", "not scheduled: the JIS code library (outside)"},
    {"GlyphRunServices()", "composeOldHangulGlyphs", "not scheduled: old composed syllables (pictures and objects)"},



    {"EditState()", "inputPending", "not scheduled: a query of waiting input (Qt offers none; unset, nothing waits)"},
    {"InputServices()", "tableKeyDown", kTableEditing},
    {"InputServices()", "tableCellChar", kTableEditing},
    {"InputServices()", "hasCellBlock", kTableEditing},
    {"InputServices()", "clearCellBlock", kTableEditing},
    {"InputServices()", "cancelResize", kTableEditing},
    {"InputServices()", "tableMouse", kTableEditing},
    {"InputServices()", "finishQuickCalc", kTableEditing},
    {"InputServices()", "updateContextPanels", kContextPanels},
    {"InputServices()", "selectionCompleted", "not scheduled: format copy scope and text cursor swaps"},
    {"EditingServices()", "expandArchaicHangul", "not scheduled: old composed syllables (pictures and objects)"},
    {"EditingServices()", "endResize", kTableEditing},
    {"EditingServices()", "moveToPrevCell", kTableEditing},
    {"FormatServices()", "numberingSizeOption", "not scheduled: the numbering options of the options object"},
    {"FormatServices()", "outlineFaceOption", "not scheduled: the numbering options of the options object"},
    {"FormatServices()", "skipEmptyParagraphsOption", "not scheduled: the numbering options of the options object"},
    {"FormatServices()", "showFontInBox", "not scheduled: the toolbar's font box (toolbar and palette controls)"},
    {"EditingServices()", "deletePendingSelectionScope", "not scheduled: format copy scope and text cursor swaps"},
    {"EditingServices()", "restoreTextCursor", "not scheduled: format copy scope and text cursor swaps"},




    {"", "SetMetaTagObjectQuery", "not scheduled: embedded-object items"},
};

// Settings that look like slots but are complete when left unset, or are set by something other
// than start-up wiring, with the reason for each. One table can be divided between the lists:
// ModelHooks().uiLanguage is a registered slot, ModelHooks().showMessage stands here because the
// program's own message box takes over when it is unset. Whether these hold a value is not tested.
// The rule kept for them is that none may also be registered in kSlots, so a setting that becomes
// a real slot has to leave this list.
const TCNotASlot kNotSlots[] = {
    {"ViewServices()", "mainFrame", "set by the main frame while it exists; none without a display"},
    {"ViewServices()", "statusObject", "the main frame's status bar while the frame exists; none without a display"},
    {"ModelHooks()", "showErrorCode", "unset, the program's own internal-error message box"},
    {"ModelHooks()", "showMessage", "unset, the program's own message box"},
    {"ModelHooks()", "specialFontAvailable", "unset, the font services library answers"},
    {"MeasureHooks()", "objectExtent", "unset, the frame found by id gives its outer extent"},
    {"TextWrapServices()", "reflowAndRepaint", "unset, the layout's own reflow drivers"},
    {"TextWrapServices()", "moveTextInto", "unset, the layout's own line move"},
    {"GlyphRunServices()", "fieldDisplayColor", "unset, the field's own text colour"},
    {"", "SetFieldClock", "unset, the system clock; tests fix the time"},
    {"", "MergeHooks()", "unset, the program's own message box; tests and automation answer the merge's questions"},
    {"", "SpellingOptions()", "the spelling switches themselves (on by default); the quick-correction table and the options set them"},
    {"", "TCSummaryInfo::SetClock", "unset, the system clock; tests fix the time"},
    {"", "InstallPasswordDialogRunner", "unset, the dialog itself; tests script it"},
    {"", "fw::InstallPromptResponder", "never empty: the console responder, or with a display the widget one"},
    {"", "fw::InstallProgressViewFactory", "unset, no progress window (headless); with a display start-up installs one"},
    {"", "fw::SetResourceLookup", "the satellite's own lookup, set with the resource module"},
    {"", "CompoundFile::SetCommitHookForTest", "a test seam"},
    {"", "InstallImeContextProvider", "unset, no input context: Qt's input methods report no conversion mode"},
    {"", "InstallPopupRunner", "unset, the pop-up menu itself; tests script it"},
    {"", "fw::ui::CSortListCtrl::SetDropCallback", "a sorted list's own owner sets it for that list; no program-wide service"},
    {"", "NoteOptions", "the notes' program option (notes in table cells, on by default); no service"},
    {"", "CZelTemp2::SetDockFromDLVHandler", "the frame that docks a template sets it on that template; unset, a module's call answers 0"},
};

// Maps an accessor, written as in the slot rows, to the header that declares it and the name of
// its struct. The accessor text is the key: the struct name is not unique, since CZelDoc,
// TCDocTemplate, CZelApp and CChildFrame each call theirs Services, and one header can declare
// several tables, as page.h does. The paths start at the source root, so they have a leading
// folder that the include lines above leave out. CheckSlotWiring does not read this table; a
// renamed or moved header has to be followed here by hand.
const TCSlotTable kSlotTables[] = {
    {"AutomationFamilies()", "mirview/automation/tcif.h", "TCAutomationFamilies"},
    {"MacroHooks()", "mirview/editing/macrohooks.h", "TCMacroHooks"},
    {"RangeCommandServices()", "mirview/view/rangeservices.h", "TCRangeCommandServices"},
    {"ClipServices()", "mirview/caret/cliphtml.h", "TCClipServices"},
    {"RtfWriterServices()", "mirview/interchange/rtfwriter.h", "TCRtfWriterServices"},
    {"ImgFXServices()", "include/imgfx.h", "TCImgFXServices"},
    {"DocMigrateServices()", "include/docmigrate.h", "TCDocMigrateServices"},
    {"ModelHooks()", "mirview/model/modelhooks.h", "TCModelHooks"},
    {"HtmlReaderServices()", "mirview/interchange/htmlreaderservices.h", "TCHtmlReaderServices"},
    {"HtmlVmlServices()", "mirview/interchange/htmlwriter.h", "TCHtmlVmlServices"},
    {"ClipImportServices()", "mirview/view/viewclip.h", "TCClipImportServices"},
    {"FrameFactories()", "mirview/model/framecontent.h", "TCFrameFactories"},
    {"PageFactories()", "mirview/model/page.h", "TCPageFactories"},
    {"PageServices()", "mirview/model/page.h", "TCPageServices"},
    {"NoteAreaServices()", "mirview/model/typeset.h", "TCNoteAreaServices"},
    {"StyleServices()", "mirview/model/style.h", "TCStyleServices"},
    {"FrameGeomServices()", "mirview/model/framegeom.h", "TCFrameGeomServices"},
    {"WalkerTableHooks()", "mirview/model/docwalker.h", "TCWalkerTableHooks"},
    {"LineQueryServices()", "mirview/model/linequery.h", "TCLineQueryServices"},
    {"CharEditHooks()", "mirview/editing/charedit.h", "TCCharEditHooks"},
    {"UndoServices()", "mirview/undo/undorecord.h", "TCUndoServices"},
    {"ImgEngineHooks()", "mirview/pictures/imgstack.h", "TCImgEngineHooks"},
    {"PictureInsertServices()", "mirview/pictures/pictureinsert.h", "TCPictureInsertServices"},
    {"PrintServices()", "mirview/print/printjob.h", "TCPrintServices"},
    {"HyperlinkServices()", "mirview/fields/hyperfields.h", "TCHyperlinkServices"},
    {"FieldScriptServices()", "mirview/fields/field.h", "TCFieldScriptServices"},
    {"FieldInsertionServices()", "mirview/automation/macrolist/fieldcommands.h", "TCFieldInsertionServices"},
    {"TableNavHooks()", "mirview/layout/navigation.h", "TCTableNavHooks"},
    {"TableManagerServices()", "mirview/tableedit/tableservices.h", "TCTableManagerServices"},
    {"CellBorderServices()", "mirview/tableedit/cellborderservices.h", "TCCellBorderServices"},
    {"CellSizeServices()", "mirview/tableedit/cellsizeservices.h", "TCCellSizeServices"},
    {"NoteRefServices()", "mirview/editing/noterefs.h", "TCNoteRefServices"},
    {"FlowServices()", "mirview/layout/reflow.h", "TCFlowServices"},
    {"TextWrapServices()", "mirview/layout/textwrap.h", "TCTextWrapServices"},
    {"MeasureHooks()", "mirview/layout/measure.h", "TCMeasureHooks"},
    {"LineEditHooks()", "mirview/layout/lineedit.h", "TCLineEditHooks"},
    {"ComposerServices()", "mirview/layout/composer.h", "TCComposerServices"},
    {"InvalidateServices()", "mirview/layout/invalidate.h", "TCInvalidateServices"},
    {"GlyphRunServices()", "mirview/layout/glyphrun.h", "TCGlyphRunServices"},
    {"CaretHooks()", "mirview/caret/position.h", "TCCaretHooks"},
    {"FrameUpkeepServices()", "mirview/view/frameupkeep.h", "TCFrameUpkeepServices"},
    {"FrameTextServices()", "mirview/view/frametext.h", "TCFrameTextServices"},
    {"ViewAreaServices()", "mirview/view/frametext.h", "TCViewAreaServices"},
    {"SelectionServices()", "mirview/view/frameupkeep.h", "TCSelectionServices"},
    {"EditingServices()", "mirview/editing/editservices.h", "TCEditingServices"},
    {"FormatServices()", "mirview/editing/formatservices.h", "TCFormatServices"},
    {"InputServices()", "mirview/editing/inputservices.h", "TCInputServices"},
    {"ViewServices()", "mirview/view/viewhosts.h", "TCViewServices"},
    {"CZelDoc::GetServices()", "mirview/docfile/zeldoc.h", "Services"},
    {"TCDocTemplate::GetServices()", "mirview/docfile/doctemplate.h", "Services"},
    {"CZelApp::GetServices()", "mirview/app/zelapp.h", "Services"},
    {"CChildFrame::GetServices()", "mirview/app/mainframe.h", "Services"},
    {"CMainFrame::GetServices()", "mirview/app/mainframe.h", "FrameServices"},
};

// Compares the characters and not the pointers, because two equal string literals in different
// tables need not share one address. Both halves have to match, so FlowServices().caretLine and
// ComposerServices().caretLine stay distinct. Two empty table texts are equal, which is how the
// setter rows find each other by name alone. None of the four arguments may be null.
bool Same(const char* table, const char* name, const char* otherTable, const char* otherName)
{
    // strcmp gives 0 for equal texts, hence the negations. The name is looked at only when the
    // table already agrees.
    return !std::strcmp(table, otherTable) && !std::strcmp(name, otherName);
}

} // namespace

// The tables are private to this source file, and these functions are the way to reach them. A
// span refers to the static array without copying it and takes its length from the array type, so
// an added row is included without a count to update, and the view stays valid while the program
// runs. Calling isFilled on a row obtained here has the same effect as in CheckSlotWiring: the
// rows built on Holds empty their slot for a moment.
std::span<const TCServiceSlot> ServiceSlots() { return kSlots; }
// Gives access to the reasons, which the messages of CheckSlotWiring do not include. A caller that
// wants to print why a slot is empty has to look it up here by table and name.
std::span<const TCUnfilledSlot> UnfilledSlots() { return kUnfilled; }
// These rows have no test and no owner, so a caller can list them with their reason but cannot
// learn from them whether the setting currently holds anything.
std::span<const TCNotASlot> NotSlots() { return kNotSlots; }
// The rows can be joined to those of ServiceSlots() through the accessor text. The setter rows
// have an empty table text there and so match nothing here.
std::span<const TCSlotTable> SlotTables() { return kSlotTables; }

// Gives the form used in the messages. "ViewServices()" with "undoCommand" becomes
// "ViewServices().undoCommand", while the setter rows, whose table is empty, give just their name:
// "" with "SetAppEnv" becomes "SetAppEnv", without a leading dot. Table must point to a text, if
// only an empty one, as its first character is read.
std::string SlotName(const char* table, const char* name)
{
    // The first character is the terminating zero when the table is empty. The table is made a
    // std::string first because two plain character pointers cannot be joined with a plus.
    return *table ? std::string(table) + "." + name : std::string(name);
}

// Returns one sentence for each disagreement between the running program and the lists, and an
// empty vector when they agree. Messages about registered slots come first in table order, then
// those about rows of the unfilled list, then those about the settings that are no slots. Call it
// after the services are installed, or slots not filled yet are reported as faults of the wiring.
// It judges by the lists alone: a table member that appears in none of them is not noticed here.
// It is not a pure read either, since the tests built on Holds take hooks out and put them back.
std::vector<std::string> CheckSlotWiring()
{
    // Problems are collected instead of stopping at the first, so one run shows all the rows that
    // a wiring change has upset.
    std::vector<std::string> problems;
    // Each registered slot gives at most one message in this loop, because the two conditions
    // below exclude each other. A slot registered twice would be tested and reported twice, as
    // nothing here removes duplicates.
    for (const TCServiceSlot& slot : kSlots) {
        // Searches the whole unfilled list for each slot. The list is short and the check is not
        // part of normal work, so there is no index to keep in step with the tables.
        const bool listed = std::any_of(std::begin(kUnfilled), std::end(kUnfilled), [&](const TCUnfilledSlot& u) {
            // The slot's texts are passed second, but the comparison gives the same answer either
            // way round. The reason in the row plays no part: a slot is excused by being listed,
            // whatever the text says.
            return Same(u.table, u.name, slot.table, slot.name);
        });
        // Called once and kept, since both conditions need the answer and for a row built on Holds
        // every further call would empty and restore the hook again.
        const bool filled = slot.isFilled();
        // Of the four combinations two are in order: filled and not listed, or empty and listed.
        // This is the first of the other two, a slot nobody installed and nobody excused. The
        // message includes the owner because the remedy lies with the subsystem that should have
        // filled it. For example, an empty undoCommand gives "ViewServices().undoCommand (Undo and
        // redo) is empty and not on the unfilled-slot list".
        if (!filled && !listed)
            problems.push_back(SlotName(slot.table, slot.name) + " (" + slot.owner
                               + ") is empty and not on the unfilled-slot list");
        // The opposite case: the work was done but the excuse remains. It is reported because a
        // leftover row would hide the slot becoming empty again later. The owner is left out here,
        // since the remedy is to delete the row and not to install anything.
        if (filled && listed)
            problems.push_back(SlotName(slot.table, slot.name) + " is filled but still on the unfilled-slot list");
    }
    // The loop above starts from the registered slots and so cannot see a row of the unfilled list
    // that matches none of them. This one starts from the list and catches a misspelt name, or a
    // row left behind after its slot was renamed or removed.
    for (const TCUnfilledSlot& u : kUnfilled)
        if (std::none_of(std::begin(kSlots), std::end(kSlots),
                         [&](const TCServiceSlot& s) { return Same(s.table, s.name, u.table, u.name); }))
            problems.push_back(SlotName(u.table, u.name) + " is on the unfilled-slot list but is no registered slot");
    // A setting cannot be both a slot that must be filled and one that may stay unset. This loop
    // also covers a name that is on the unfilled list and on this one: if it is registered it is
    // reported here, and if it is not, the loop above has already reported it, so no separate
    // comparison of those two lists is needed.
    for (const TCNotASlot& n : kNotSlots)
        if (std::any_of(std::begin(kSlots), std::end(kSlots),
                        [&](const TCServiceSlot& s) { return Same(s.table, s.name, n.table, n.name); }))
            problems.push_back(SlotName(n.table, n.name) + " is registered as a slot and as no slot");
    // An empty result means that each registered slot is either filled or excused, that each
    // excuse belongs to a registered slot, and that no setting is listed both as a slot and as
    // none. It does not show that a filled slot holds the right function, since the tests look no
    // further than whether there is one.
    return problems;
}
