#include "app/services.h"

#include <mutex>
#include <utility>

#include "app/appenv.h"
#include "editing/framemove.h"
#include "app/customizedialog.h"
#include "app/appstate.h"
#include "app/textutil.h"
#include "automation/automationinstall.h"
#include "automation/macrolist/macrolistinstall.h"
#include "app/filedialog.h"
#include "app/mainframe.h"
#include "app/migrationservices.h"
#include "app/noticedialogs.h"
#include "doctools/savepathnotice.h"
#include "app/printsetup.h"
#include "app/shellservices.h"
#include "app/tipdialog.h"
#include "app/zelapp.h"
#include "caret/caretinstall.h"
#include "caret/clipboardclip.h"
#include "interchange/htmlwriter.h"
#include "interchange/rtfwriter.h"
#include "interchange/vmlreader.h"
#include "interchange/vmlwriter.h"
#include "caret/findreplace.h"
#include "dialogs/hyperlinkdialogs.h"
#include "dialogs/mergefielddialog.h"
#include "dialogs/mergewizards.h"
#include "dialogs/autosaverecovery.h"
#include "dialogs/defaultprogram.h"
#include "dialogs/formfielddialogs.h"
#include "dialogs/indexdialogs.h"
#include "dialogs/captionsheet.h"
#include "dialogs/hotkeydialog.h"
#include "dialogs/framealigndialogs.h"
#include "dialogs/infonotices.h"
#include "dialogs/newerversiondlg.h"
#include "dialogs/transnoticedlg.h"
#include "dialogs/recoverylist.h"
#include "dialogs/spelldialog.h"
#include "docfile/mergedata.h"
#include "docfile/recinfoops.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "shapes/shapeservices.h"
#include "editing/charedit.h"
#include "editing/editinstall.h"
#include "editing/formatinstall.h"
#include "editing/createtrack.h"
#include "editing/inputinstall.h"
#include "editing/noteinstall.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "interchange/htmlcontent.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlpaste.h"
#include "interchange/htmlstylesheet.h"
#include "hangul/hangulinstall.h"
#include "framework/prompt.h"
#include "imgfx.h"
#include "layout/breakrules.h"
#include "layout/fieldtext.h"
#include "layout/fontlink.h"
#include "layout/pagerange.h"
#include "layout/glyphrun.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/captionset.h"
#include "model/framerecinfo.h"
#include "model/modelhooks.h"
#include "model/typeset.h"
#include "pictures/cntritem.h"
#include "pictures/imageusers.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "present/pagepictures.h"
#include "present/presentdlg.h"
#include "present/presentpage.h"
#include "spell/typingspell.h"
#include "table/tableinstall.h"
#include "view/viewprintinstall.h"
#include "undo/undocommands.h"
#include "undo/undoinstall.h"
#include "undo/undomanager.h"
#include "undo/undoframes.h"
#include "pictures/pictureinsert.h"
#include "view/viewhosts.h"
#include "view/viewinstall.h"
#include "view/viewmodes.h"
#include "view/viewpictures.h"
#include "view/zelview.h"
#include "view/drawservices.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

// Lines read after the "Attribute" stream check their field and bookmark references against the
// tables it brought. A document of another kind keeps its references.
int FieldLoadFlags(fw::Document* doc, uint32_t fieldId)
{
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    if (!zel || !zel->GetFieldArray())
        return 0;
    return zel->GetFieldArray()->GetLoadFlags(fieldId);
}

bool BookmarkExists(fw::Document* doc, uint16_t id)
{
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    if (!zel || !zel->GetTypesetInfo())
        return true;
    return zel->GetTypesetInfo()->GetBookmarks().FindById(id) != nullptr;
}

const TCTextAttSource* TextAtts(fw::Document* doc)
{
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    return zel ? zel->GetTextAttSource() : nullptr;
}

// Another kind of document holds no notes of ours.
TCLine* FootnoteText(fw::Document* doc, int number)
{
    return FindNoteText(dynamic_cast<CZelDoc*>(doc), kNoteKindFootnote, number);
}

bool FootnoteRange(fw::Document* doc, uint32_t frameId, int* first, int* last)
{
    return FrameFootnoteRefRange(dynamic_cast<CZelDoc*>(doc), int32_t(frameId), first, last);
}

void UpdateDeletedBookmarks(CZelDoc* doc, TCCharNodeArray* marks)
{
    if (doc && marks && doc->GetTypesetInfo())
        UpdateBookmarksOfDeletedNodes(&doc->GetTypesetInfo()->GetBookmarks(), *marks, nullptr);
}

// The id of the caption setting with exactly that label, 0 when the document has none.
uint32_t CaptionSettingId(CZelDoc* doc, const QString& label)
{
    TCTypesetInfo* typeset = doc ? doc->GetTypesetInfo() : nullptr;
    const TCCapEnv* setting = typeset ? typeset->GetCaptions().FindOrAdd(label, false) : nullptr;
    return setting ? setting->m_id : 0;
}

// A new document's first pages: their body frames, and on the body page an empty paragraph.
void InitNewPageContent(CZelDoc& doc, TCPage& page, bool withParagraph)
{
    TCFrame* first = EnsurePageFrames(&doc, &page);
    if (first && withParagraph)
        EnsureFrameText(&doc, first, false);
}

// The image store's pictures decoded by the image engine: bytes by their content (the name only
// hints at the type), files by name.
HGLOBALMEM DecodeImageBytes(const std::vector<uint8_t>& bytes, const QString& nameHint)
{
    HGLOBALMEM memory = GlobalMemAlloc(0, bytes.size());
    if (!memory)
        return nullptr;
    std::copy(bytes.begin(), bytes.end(), memory->data);
    HGLOBALMEM image = ProgramImgFX().GetImage(memory, nameHint.isEmpty() ? QStringLiteral("picture") : nameHint);
    GlobalMemFree(memory);
    return image;
}

HGLOBALMEM DecodeImageFile(const QString& path)
{
    return ProgramImgFX().GetImage(path);
}

int EngineMessageBox(const QString& text, const QString& caption, unsigned type)
{
    return fw::Prompt(text, caption.isEmpty() ? fw::ProgramCaption() : caption, type);
}

} // namespace

CImgFX& ProgramImgFX()
{
    static CImgFX fx;
    // The codecs start once, before any picture is decoded or encoded: pictures of a new document
    // are read the same way as those of an opened one.
    static const bool started = (fx.InitImageLibrary(), true);
    (void)started;
    return fx;
}

void InstallDocumentServices()
{
    // Registration chains onto what was there, so it must run exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDrawingFactories();
        RegisterEmbeddedItemFactory();
        RegisterHtmlContentFactory();
        InstallTableServices();
        InstallDrawingServices();
        InstallShapeServices();
        RegisterFrameRecInfoFactory();
        RegisterPresentationFactories();
        RegisterTypesetFactories();
        InstallBreakRuleHooks();
        RegisterTextWrapFactories();
        InstallFlowServices();
        InstallPageRangeServices();
        InstallEditingServices();
        InstallCaretEditing();
        // Clips: the clipboard's clip, appending to it, the table copies' kind and id mode.
        InstallClipServices();
        // The clipboard's RTF.
        InstallRtfExport();
        // The clipboard's HTML.
        InstallHtmlExport();
        // Drawings in exported HTML, and VML in imported pages.
        InstallVmlWriter();
        InstallVmlReader();
        InstallFindServices();
        InstallUndoServices();
        InstallViewServices();
        InstallPrintServices();
        InstallInputServices();
        // The drawing modes' creation gesture and the view's rectangle command.
        InstallCreationServices();
        InstallFormatServices();
        // Notes, note areas, headers and footers, after the flow's and the editing primitives' own.
        InstallNoteServices();
        // Frame placement for the layout and the flip entry of the view's commands.
        InstallFrameOperations();
        // The macro recorder and the automation notices.
        InstallAutomation();
        // The macro list dialog and the placeholder fields' built-in commands.
        InstallMacroList();
        // After the caret's: the built-in keyboard stands before its character handler.
        InstallKoreanInput();
        // The view's Edit Undo and Edit Redo reach the undo subsystem's commands.
        ViewServices().undoCommand = [](CZelView& view, int id) {
            if (id == undo::kEditUndo)
                RunEditUndo(view.GetZelOp());
            else if (id == undo::kEditRedo)
                RunEditRedo(view.GetZelOp());
        };
        ViewServices().updateUndoCommand = [](CZelView& view, fw::ui::CmdUI& ui) {
            ui.Enable(ui.GetID() == undo::kEditUndo ? CanRunEditUndo(view.GetZelOp()) : CanRunEditRedo(view.GetZelOp()));
        };
        ViewServices().clearUndoStacks = [](CZelDoc& doc) {
            if (doc.m_undoManager)
                doc.m_undoManager->Clear();
        };
        InstallFieldTextHooks();
        InstallFieldServices();
        InstallMergeDataServices();
        // Record information: the protection check, the record dialog and the outside editor.
        InstallRecInfoServices();
        InstallHtmlStyleSheetServices();
        InstallHtmlPasteServices();
        InstallHtmlImageListServices();
        InstallFontLinkService();
        TCModelHooks& model = ModelHooks();
        model.fieldLoadFlags = FieldLoadFlags;
        model.bookmarkExists = BookmarkExists;
        model.textAtts = TextAtts;
        model.cp949CodeToUnicode = [](uint32_t code) -> uint32_t { return Cp949CodeToUnicode(uint16_t(code)); };
        model.findNoteText = FootnoteText;
        model.frameFootnoteRefRange = FootnoteRange;
        CharEditHooks().updateBookmarksOfDeletedNodes = UpdateDeletedBookmarks;
        FieldCaptionSettingLookup() = CaptionSettingId;
        // Fonts of pages drawn for the slide show or into pictures are smoothed.
        MeasureHooks().slideShowRendering = [] { return RunDrawFlags().slideShowRendering; };
        // The show's colour rules and text shadows, only while the show renders a page picture.
        GlyphRunServices().mapShowColor = MapShowColor;
        GlyphRunServices().showTextShadows = ShowTextShadows;
        // Until views exist, the document's own operation object holds the layout extent.
        FlowServices().computeLayoutExtent = [](CZelDoc* doc) {
            if (doc && doc->GetZelOp())
                doc->GetZelOp()->ComputeLayoutExtent();
        };
        InstallApplicationDefaults();
        InstallDrawServices();
        CZelDoc::GetServices().collectImageUsers = CollectImageUsers;
        CZelDoc::GetServices().initPageContent = InitNewPageContent;
        CZelDoc::GetServices().documentState = RecordDocumentStateAndLocks;
        InstallShellRoadServices();
        // Saving a document without a name asks for one with the save dialog, which starts on the
        // proposed name and type and answers the type chosen.
        CZelDoc::GetServices().askSaveName = [](CZelDoc&, QString& name, int& formatCode, int flags) {
            const QStringList files = PromptFileNames(flags, {}, nullptr, nullptr, name, &formatCode);
            if (files.isEmpty())
                return false;
            name = files.first();
            return true;
        };
        CZelDoc::GetServices().savePathNotice = ShowSavePathNoticeForDocument;
        CFileDialogEx::RegisterScreenDialog();
        RegisterNoticeDialogs();
        RegisterSavePathNotice();
        RegisterRecoveryListDialog();
        RegisterAutoSaveRecoveryDialog();
        ViewServices().createAutoSaveRecoveryDialog = CreateAutoSaveRecoveryDialog;
        RegisterDefaultProgramDialog();
        RegisterFormFieldDialogs();
        RegisterMergeFieldDialog();
        RegisterMergeWizards();
        RegisterIndexDialogs();
        RegisterCaptionSheet();
        RegisterPresentationDialogs();
        RegisterAddressDialog();
        RegisterLinkHistoryDialog();
        RegisterPrintSetupDialog();
        // Nothing can be undone while a /v document opens.
        UndoServices().openingFromCommandLine = [] { return g_OpeningInViewMode; };
        RegisterTipDialog();
        RegisterInfoNotices();
        RegisterNewerVersionNotice();
        RegisterTransNotice();
        RegisterFrameAlignDialogs();
        RegisterToolbarCustomizeDialog();
        RegisterSpellDialog();
        RegisterHotKeyDialog();
        TCDocTemplate::GetServices().showFileViewer = ShowFileViewer;
        TCDocTemplate::GetServices().releaseWindows = [](CZelDoc& doc) {
            if (CMainFrame* frame = TheApp().GetMainFrame())
                frame->DeleteDocumentWindows(&doc);
        };
        // The document decides whether a hideable notice is due; the notice dialogs show it.
        CZelDoc::GetServices().showNotice = [](int id) {
            if (id == CZelDoc::kPasteNotice)
                PasteNoticeDialog(unsigned(id)).DoModal();
            else if (id == CZelDoc::kConvertedNotice)
                OldVersionNoticeDialog(unsigned(id)).DoModal();
        };
        // Each child frame holds one view of its document.
        CChildFrame::GetServices().makeView = [](CZelDoc* doc, CChildFrame* frame) -> QWidget* {
            auto* view = new CZelView(doc, frame);
            view->OnInitialUpdate();
            return view;
        };
        // The view's open command (4001) and print set-up (57606) are the application's.
        ViewServices().openDocuments = [](int mode) {
            if (!TheApp().m_embedded)
                TheApp().OnOpenCopy(mode);
        };
        ViewServices().runPrintSetup = [] { TheApp().OnCommand(57606); };
        // The command line's /G and /V reach the first view made, once.
        ViewServices().takeStartPage = [] { return std::exchange(TheApp().m_startPage, 0); };
        ViewServices().takeReadOnlyViewing = [] { return std::exchange(TheApp().m_readOnlyViewing, false); };
        ImgFXServices().messageBox = EngineMessageBox;
        InstallVersionConversionServices();
        ImgEngineHooks().decodeBytes = DecodeImageBytes;
        ImgEngineHooks().decodeFile = DecodeImageFile;
        FrameFactories().pictureFrame = [] { return std::unique_ptr<TCFrame>(new TCImgObj); };
        FrameFactories().bindPicture = [](TCFrame& frame, CZelDoc* doc) {
            if (auto* picture = dynamic_cast<TCImgObj*>(&frame))
                picture->BindToDocument(doc);
        };
        ImgEngineHooks().pack = [](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
            out = PackMemoryBlock(in);
            return !out.empty();
        };
        ImgEngineHooks().unpack = UnpackMemoryBlock;
        PictureInsertServices().recordInsertedFrame = RecordInsertedFrameStep;
        InstallViewPictureServices();
        InstallViewModeServices();
        InstallTypingSpelling();
    });
}
