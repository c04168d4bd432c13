// CZelDoc: the document. It owns the whole in-memory model of one document (the three page arrays,
// the two anchored-frame lists, the shared attribute and settings tables, the image store, the
// operation object …), the two flags words, the document-record fields and the load-context marks
// of an open in progress, and answers the document-wide questions the rest of the program asks
// (which structures are being edited, page counts, default attributes, note settings, new frame
// ids). One per open document; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QImage>
#include <QUuid>

#include "docfile/openlock.h"
#include "framework/document.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
class Storage;
}
class TCPageArray;
class TCPage;
class TCLine;
class TCFrameList;
class TCFrame;
class TCGrapAtt;
class TCTypesetInfo;
class TCFontArray;
class TCParaAtt;
class TCParaAttArray;
class TCTextAtt;
class TCTextAttArray;
class TCTextAttSource;
class TCStyleAttArray;
class TCFieldArray;
class TCPagination;
class TCBulletArray;
class TCImgObj;
class CHtmlImageList;
class TCImgStack;
class TCAttachArray;
class TCZelOp;
class TCTableManager;
class TCFormInfo;
class TCFontCache;
class CPresentObj;
struct TCPreviewSettings;
class TCDrawLine;
class TCDrawRectangle;
// Made by their own subsystems when those arrive; the document holds them from then on.
class TCSummaryInfo;
class TCCaret;
class TCSelectionSet;
class TCUndoManager;
class CLabel;
class TCScriptList;
class TCMergeData;
class TCField;
struct TCDrawContext;
namespace fw {
class DC;
}

class CZelDoc : public fw::Document {
public:
    // First flags word: the document typesetting flags.
    static constexpr uint32_t kMasterPageMode = 0x2;
    static constexpr uint32_t kLineBreakRules = 0x4;
    static constexpr uint32_t kLoneLineRule = 0x8;
    static constexpr uint32_t kViewSetting = 0x30;
    static constexpr uint32_t kPassword = 0x400;
    static constexpr uint32_t kReadOnly = 0x800;
    static constexpr uint32_t kRedrawSuspended = 0x1000;
    static constexpr uint32_t kTextDirection = 0xC000;
    static constexpr uint32_t kBackgroundPicture = 0x300000;
    static constexpr uint32_t kFormGrid = 0x400000;
    static constexpr uint32_t kHangingPunctuation = 0x800000;
    static constexpr uint32_t kLatinSpaces = 0x1000000;
    static constexpr uint32_t kDocManagerUpdate = 0x2000000;
    static constexpr uint32_t kNoFieldUpdate = 0x18000000;
    static constexpr uint32_t kWebLayout = 0x80000000;
    // Second flags word: the document layout mode flags.
    static constexpr uint32_t kConvertedOld = 0x1;
    static constexpr uint32_t kConvertedForeign = 0x2;
    static constexpr uint32_t kLatinSpaces2 = 0x8;
    static constexpr uint32_t kNoPrinting = 0x10;
    static constexpr uint32_t kOwnReadOnly = 0x20;
    static constexpr uint32_t kConvertedOldLayout = 0x40;

    // Framework service codes of a base location's kind.
    static constexpr int kBaseFtp = 1;
    static constexpr int kBaseHttp = 3;
    static constexpr int kBaseFile = 4097;
    static constexpr int kBaseHttps = 4107;

    // Program-wide marks of the open in progress; the record readers consult them.
    struct LoadContext {
        bool nineHundredSignature = false; // page records are 436 bytes
        bool lowFormatLevel = false;
        bool convertedDocument = false;
        bool newerVersionStop = false;
        // A password given in advance did not match; the open fails without a message.
        bool passwordFailed = false;
        // An embedded item's record or storage could not be read: the open fails (its message
        // was shown), so the next save cannot drop the object.
        bool embeddedItemFailed = false;
    };
    static LoadContext& GetLoadContext();

    // What the document asks of the application shell when it is made or reset. Unset hooks do
    // nothing; the document then keeps its built-in defaults.
    struct Services {
        // Copies the application's page numbering, default pages, attributes, fonts and options
        // into the document and gives its first pages their frames.
        std::function<void(CZelDoc&)> applyApplicationDefaults;
        // A file of a newer format level is opening: shows the notice (unless the user switched it
        // off) and returns true when the user chose to stop the open.
        std::function<bool()> newerVersionNotice;
        // Merge data belongs to the fields subsystem: made after every load and save unless the
        // document forbids it, deleted by the hook. Unset, the document has none.
        std::function<TCMergeData*(CZelDoc&)> newMergeData;
        std::function<void(TCMergeData*)> deleteMergeData;
        // The companion data file of a path: read into the merge data and applied to the frames
        // after an open, and collected from the frames and written after a save.
        std::function<void(CZelDoc&, const QString& path)> applyCompanionData;
        std::function<void(CZelDoc&, const QString& path)> writeCompanionData;
        // The image-store users of the picture frames (key, embedded). Unset, the counts read
        // with the store are kept, so no stored picture is dropped for want of its frames.
        std::function<void(const CZelDoc&, std::vector<std::pair<int32_t, bool>>&)> collectImageUsers;
        // The application's save dialog: the name and the chosen save-format code; false when
        // the user cancels. flags 8 document mode, 32 label-sheet mode. Unset, a save that needs
        // a name fails.
        std::function<bool(CZelDoc&, QString& name, int& formatCode, int flags)> askSaveName;
        // The save-path policy's notice for a target path: -1 when the policy does not question
        // the path, else the notice's answer (kSavePathNoticeSaveAs: save under another name;
        // anything else refuses the save). Unset, no path is questioned.
        std::function<int(const QString& path)> savePathNotice;
        // The first body page as a classic metafile for the saved file's thumbnail; empty when the
        // document is shown in no view (it then keeps the picture it has).
        std::function<std::vector<uint8_t>(CZelDoc&)> firstPageMetafile;
        // Updates every field of the document (the fields subsystem).
        std::function<void(CZelDoc&)> updateAllFields;
        // Gives a page without body frames the frames of its layout, with ids from the
        // document's counter, and with `withParagraph` the first of them an empty paragraph (the
        // editing engine's page set-up). Unset, a new document's pages stay without frames.
        std::function<void(CZelDoc&, TCPage&, bool withParagraph)> initPageContent;
        // The application's process-state record of the document (kinds 2 "Open", 3 "Working",
        // 4 "Save", 7 "Auto-Saved", 8 "Backup-Saved"); kind 0 with an empty text deletes the
        // record, kind -1 writes the text as its "Recent File". Kind 4 value 0 (a save ended)
        // carries the path written when the save succeeded, else an empty text.
        std::function<void(const CZelDoc&, int kind, uint32_t value, const QString& text)> documentState;
        // The program is busy with a long edit or a load: no auto-save now.
        std::function<bool()> programBusy;
        // Appends a line to the application's auto-save log (when the log is on).
        std::function<void(const QByteArray& line)> writeAutoSaveLog;
        // What the document tells the programs that drive this one and the macro recorder: a new
        // document was made; a document was opened (after it is loaded and unmodified); a document
        // was saved under a name chosen in the save dialog (the previous path, or the title when it
        // had none, and the format code). Unset, nothing is told.
        std::function<void(CZelDoc&)> documentCreated;
        std::function<void(CZelDoc&, const QString& path)> documentOpened;
        std::function<void(CZelDoc&, const QString& previous, const QString& path, int format)> savedUnderChosenName;
        // Shows the hideable notice of that message id modally (22175 pasted content, 22181 a
        // document converted from an older format).
        std::function<void(int id)> showNotice;
        // The document is closing (OnCloseDocument): the programs that asked to hear of it are
        // told. Unset, nothing is told.
        std::function<void(CZelDoc&)> documentClosing;
    };
    static Services& GetServices();

    CZelDoc();
    ~CZelDoc() override;
    CZelDoc(const CZelDoc&) = delete;
    CZelDoc& operator=(const CZelDoc&) = delete;

    // Frees the model parts and makes fresh ones (an embedded document receiving new data). The
    // master anchored-frame list stays the same object.
    void ResetContents();
    // The last step of construction and of a reset.
    void ApplyApplicationDefaults();

    // The framework's modified mark changes only through SetModifiedMark: this does nothing.
    virtual void SetModifiedFlag(bool modified = true) {}

    TCPageArray* GetMasterPages() const { return m_masterPages.get(); }
    TCPageArray* GetBodyPages() const { return m_bodyPages.get(); }
    TCPageArray* GetWebPages() const { return m_webPages.get(); }
    // The array being edited: web pages in web layout, master pages in master-page mode.
    TCPageArray* GetPageArray() const;
    TCFrameList* GetMasterAnchoredFrames() const { return m_masterAnchored.get(); }
    TCFrameList* GetBodyAnchoredFrames() const { return m_bodyAnchored.get(); }
    // The anchored list being edited (master list in master-page mode; web layout keeps the body list).
    TCFrameList* GetAnchoredFrameList() const;
    TCGrapAtt* GetGrapAtt() const { return m_grapAtt.get(); }
    bool IsMasterPageMode() const { return (m_flags & kMasterPageMode) != 0; }

    // Pages of the array being edited; body pages whatever the mode.
    int GetPageCount() const;
    uint16_t GetBodyPageCount() const;
    // The first line of the first page of the array being edited that has one.
    TCLine* GetFirstBodyLine() const;
    bool IsMasterPage(const TCPage* page) const;

    // Looks a frame up by id in the anchored lists and on every page (groups included).
    TCFrame* FindFrameById(int32_t id) const;
    // Frames carrying record information (form frames) in document order: body pages from the
    // first, on each the body anchored frames of that page in list order, a table's cells in the
    // table's order. The first such frame; the next one after a frame (null after the last).
    TCFrame* GetFirstRecordFrame() const;
    TCFrame* GetNextFrame(TCFrame* frame) const;
    // Looks a frame up among anchored frames: the line's page's list first (else the list being
    // edited), then the other anchored list. Page frame lists are not searched.
    TCFrame* FindFrameById(int32_t id, const TCLine* line) const;
    // Hands out the next frame id; 0 (no id) once every positive id was handed out, rather than
    // wrapping into ids already in use.
    int32_t NewFrameId() { return m_nextFrameId >= 0 && m_nextFrameId < INT32_MAX ? ++m_nextFrameId : 0; }
    // The largest frame id held by any frame of the document (groups and table cells included);
    // 0 when there is none.
    int32_t LargestFrameId() const;
    // A new frame of the type with the next id; the caller puts it into a list. Null once the
    // document has no id left.
    TCFrame* NewFrame(int type);
    // Frames filled with a picture in the master, then the body anchored list, groups included.
    int CollectImageFilledFrames(std::vector<TCFrame*>& out) const;

    // Shared tables and settings.
    TCTypesetInfo* GetTypesetInfo() const { return m_typeset.get(); }
    TCFontArray* GetFontArray() const { return m_fonts.get(); }
    TCParaAttArray* GetParaAttArray() const { return m_paraAtts.get(); }
    TCTextAttArray* GetTextAttArray() const { return m_textAtts.get(); }
    // The character attribute table as the node tests read it (the model's textAtts hook).
    const TCTextAttSource* GetTextAttSource() const { return m_textAttSource.get(); }
    TCStyleAttArray* GetStyleAttArray() const { return m_styles.get(); }
    TCFieldArray* GetFieldArray() const { return m_fields.get(); }
    TCPagination* GetPagination() const { return m_pagination.get(); }
    TCBulletArray* GetBulletArray() const { return m_bullets.get(); }
    // A picture frame of the store's key with the next frame id and the document's picture
    // defaults (pictures/pictureinsert.cpp); the caller loaded the key and releases it on failure.
    TCImgObj* CreateImageFrame(const QString& name, int32_t key, bool embedded);
    TCImgStack* GetImgStack() const { return m_imgStack.get(); }
    // The web pictures of the page being read into this document: each document keeps its own, so
    // two imports at once do not share one. Made anew with the contents; null only before that.
    CHtmlImageList* GetHtmlImageList() const { return m_htmlImageList.get(); }
    TCAttachArray* GetAttachArray() const { return m_attachments.get(); }
    TCZelOp* GetZelOp() const { return m_zelOp.get(); }
    TCTableManager* GetTableManager() const { return m_tableManager.get(); }
    CPresentObj* GetPresentObj() const { return m_presentObj.get(); }
    void SetPresentObj(std::unique_ptr<CPresentObj> obj);
    // A show window of this document is on screen.
    bool HasActivePresentation() const;
    // Ends the show that runs (the window closes and reports back to the main frame).
    void EndSlideShow();
    // Drops the show window once it has closed, and the fonts the show cached.
    void EndPresentation();
    TCFormInfo* GetFormInfo() const { return m_formInfo.get(); }
    void SetFormInfo(std::unique_ptr<TCFormInfo> info);
    TCFontCache* GetFontCache() const { return m_fontCache.get(); }
    CLabel* GetLabel() const { return m_label; }
    // A document made for labels: its label sheet was filled from a definition.
    bool IsLabelDocument() const;
    TCScriptList* GetScriptList() const { return m_scriptList; }
    // Drops the merge data and, unless m_noMergeData, makes a fresh empty one.
    void RenewMergeData();
    void DeleteMergeData();
    TCDrawLine& GetDefaultLine() const { return *m_defaultLine; }
    TCDrawRectangle& GetDefaultShape() const { return *m_defaultShape; }

    // Face name of a font-table entry; a null string past the table.
    QString GetFontName(int index) const;
    // The note counts of the endnote and footnote settings.
    uint16_t GetEndnoteNumberStyle() const;
    uint16_t GetFootnoteNumberStyle() const;
    // Numbering scope of the footnotes: 0 per page, 1 continuous.
    uint8_t GetFootnoteNumberFormat() const;
    int32_t GetFootnoteAreaSpacing() const;
    uint16_t GetTypesetOption() const;
    void SetTypesetOption(uint16_t value);
    // The default entries of the paragraph and character attribute tables.
    const TCParaAtt* GetDefaultParaAtt() const;
    void SetDefaultParaAtt(const TCParaAtt& att);
    const TCTextAtt* GetDefaultTextAtt() const;
    void SetDefaultTextAtt(const TCTextAtt& att);
    bool IsFormGridActive() const;
    // Nonzero redraws every view and clears the suspended bit; 0 sets it.
    void SetRedrawSuspended(int redraw);
    // Notes, bookmarks, body anchored frames, more than one field, or bullets.
    bool HasExtraContent() const;
    // The style of that name, made when new; the attribute indexes of its paragraph and
    // characters go out. Returns the style id.
    uint16_t FindOrAddStyle(const QString& name, uint16_t* textIndex, uint16_t* paraIndex);

    // The folder part of an address against which relative links resolve.
    void SetBaseLocation(const QString* address);
    void GetBaseLocation(QString& base, int& kind) const;
    QString GetBaseRoot() const;
    // The background sound a page's bgsound names (its address as written); empty without one.
    const QString& GetBackgroundSound() const { return m_backgroundSound; }
    void SetBackgroundSound(const QString& address) { m_backgroundSound = address; }
    // The import option that reads a no-break space of a page as a blank (off by default).
    bool ImportsNoBreakSpaceAsBlank() const { return m_importNbspAsBlank; }
    void SetImportNoBreakSpaceAsBlank(bool on) { m_importNbspAsBlank = on; }

    int GetSerial() const { return m_serial; }
    const QUuid& GetGuid() const { return m_guid; }

    // One stream of the document's compound file, keyed as the document says. Returns nonzero on
    // success; a missing stream reads as failure. The compound-file document overrides these.
    virtual int WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& write);
    virtual int ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& read);

    // The compound file's order: header, document record, form grid, attachment list and page
    // counts on "Contents"; the other streams through the storage set by the save or load.
    static constexpr int kSignatureRefusedMessage = 9048;
    static constexpr int kRecordUnreadableMessage = 9641;
    static constexpr int kFrameListUnreadableMessage = 170;
    static constexpr int kFrameListUnwritableMessage = 171;
    static constexpr int kImageStackUnreadableMessage = 172;
    static constexpr int kImageStackUnwritableMessage = 173;
    static constexpr uint32_t kDocumentRecordTag = 0x10000000;
    static constexpr uint32_t kDocumentRecordSize = 572;
    static constexpr size_t kHeaderSize = 56;
    void Serialize(fw::Archive& ar);
    void WriteContentsStream(fw::Archive& ar);
    int ReadAttributeStream();
    int WriteAttributeStream();
    // Whole-file entry points: false (after any message) when the file cannot be written or read.
    // A failed save leaves the file as it was; SaveFailedForSpace tells whether the disk was full.
    bool SaveToCompoundFile(const QString& path);
    bool SaveFailedForSpace() const { return m_saveFailedForSpace; }
    bool LoadFromCompoundFile(const QString& path);
    // Loads from the root storage of an open compound file.
    bool LoadFromStorage(fw::Storage& root);
    // Gives the document a fresh summary information set (m_summaryInfo), owned by the document:
    // the user as author, created now, one page, its editing time counted from now.
    void NewSummaryInformation();
    // An open password given in advance (automation); empty asks the user.
    QString m_openPassword;
    // The storage the object streams go to while a save or load runs; null otherwise.
    fw::Storage* GetStorage() const { return m_storage; }
    void SetStorage(fw::Storage* storage) { m_storage = storage; }
    // Embedded items read and write their storages there.
    fw::Storage* GetItemRootStorage() const override { return m_storage; }

    // After pages were renumbered: the views place the pages again (hint 1 was sent already).
    virtual int OnPagesRenumbered(TCPageArray* array, int start) { return 0; }

    uint32_t m_flags = 0;
    uint32_t m_flags2 = 0;
    int32_t m_nextFrameId = 0;
    uint16_t m_nodeFormatLevel = 10;
    bool m_clipLoading = false;

    // Document-record fields and working values.
    uint16_t m_writerBuild = 0;
    int32_t m_embedOffset[2] = {0, 0};
    int32_t m_newDocument = 0;
    int32_t m_loaded = 0;
    QString m_lockPath;
    QString m_tempPath; // deleted with the document
    int32_t m_pictureDefaults[2] = {-1, 0};
    uint8_t m_passwordDigest[8] = {};
    uint8_t m_passwordCheck = 0;
    int32_t m_passwordRefused = 0;
    uint8_t m_recordByte = 0;
    int32_t m_backgroundKey = 0;
    uint32_t m_backgroundColor = 0xFFFFFFFF;
    TRect m_recordRect;
    int16_t m_pendingLayoutPage = 0;
    int16_t m_sourceFormat = 0;
    QString m_recordString;
    uint8_t m_pageNumberField[4] = {0, 0, 1, 27};
    // The date/time field flag byte of the field settings (4243); commands 7006 and 7007 insert
    // their field with it set. Not stored.
    uint8_t m_dateTimeFieldFlag = 0;
    int32_t m_paneCount = 0;
    int32_t m_noMergeData = 0;
    int32_t m_writeDenied = 0;
    int32_t m_converted = 0;
    int32_t m_embeddingSave = 0;
    int32_t m_convertedOverwrite = 0;
    int32_t m_currentObjectKind = 0;
    // Set while an operation moves shapes and their connectors itself: shapes then leave their
    // connectors where they are. Not stored.
    int32_t m_connectorHold = 0;
    // Switches of page-picture rendering that glyph runs and metafile tagging read; not stored.
    bool m_pictureRendering = false;
    bool m_fieldColorSuppressed = false;
    int32_t m_tagSuppression = 0;

    // The caret and the selection set the document owns (made with it); the placeholders for
    // what the undo, label-sheet, script, summary and merge subsystems will own here.
    TCSummaryInfo* m_summaryInfo = nullptr;
    TCCaret* m_caret = nullptr;
    TCSelectionSet* m_selection = nullptr;
    // Frame margins new frames take; the frame that suppresses repaints of frame areas while it is
    // set; the busy mark that keeps the drop caret away.
    TRect m_defaultFrameMargins;
    TCFrame* m_redrawSuppressFrame = nullptr;
    int32_t m_busy = 0;
    TCUndoManager* m_undoManager = nullptr;
    CLabel* m_label = nullptr;
    TCScriptList* m_scriptList = nullptr;
    TCMergeData* m_mergeData = nullptr;

    // ---- page drawing (view/pagedraw.cpp) ----
    // The view's page loop: background and TCPage::Draw for each page near the visible range.
    void DrawPages(fw::DC* dc);
    // The print sheet's picture of body page pageNumber (1-based) at 96 dpi and 20 %, with the
    // unprintable strips and header texts of settings when given; a null image for no such page
    // (print/previewpage.cpp).
    QImage RenderPreviewPage(int pageNumber, const TCPreviewSettings* settings);
    // The number a body page shows (the page itself in master-page mode); 0 for none.
    int GetPageNumberValue(int page);
    // Fills text (and circled, for circled styles) with the page's number text; its length, 0
    // when the page shows no number.
    int GetPageNumberText(int page, QString* text, QString* circled, bool withPrefix, bool withSuffix);
    // Output state read by drawing: pages rendered for output (printing, preview pages, pictures,
    // export), the in-view print preview with its printable-area switch, the page-image export
    // that needs every frame drawn, and the mark switches and current field that text drawing
    // keeps while it draws one frame.
    int32_t m_printing = 0;
    int32_t m_inViewPreview = 0;
    // The print preview's magnifier: while it is on, a left press zooms in and a right release
    // zooms out instead of editing (the first preview option, view command 4092).
    int32_t m_previewMagnifier = 0;
    int32_t m_showPrintableArea = 0;
    int32_t m_renderAll = 0;
    int32_t m_showParaMarks = 0;
    int32_t m_showSpaceMarks = 0;
    TCField* m_currentField = nullptr;
    // Frame text drawing lays out no frame while the deferred-layout flag is set; it sets the
    // quiet-layout mark while it composes a converted document that is not modified (frame
    // placement then adjusts stored offsets instead of moving and repainting frames); the cell
    // clip is the cell text rectangle being drawn (page twips), valid while the flag is set.
    int32_t m_layoutDeferred = 0;
    int32_t m_quietLayout = 0;
    TRect m_cellClip;
    int32_t m_cellClipValid = 0;
    // Single character nodes to highlight (find results, summary), with the search cursor.
    struct HighlightEntry {
        TCLine* line = nullptr;
        uint16_t index = 0;
    };
    std::vector<HighlightEntry> m_highlights;
    int32_t m_highlightCursor = 0;
    // The document background (view/pagedraw.cpp). With no key and no name SetBackgroundImage
    // clears it; with a name it loads the file into the image store; with a key it takes that
    // stored image. False keeps the previous background.
    bool SetBackgroundImage(const QString& name, uint32_t colour, int key);
    // While loading only the name is kept; otherwise SetBackgroundImage(name, current colour, 0).
    bool SetBackgroundPicture(const QString& name, bool loading);
    // The picture ready for tiling during one paint; null when there is none.
    QImage SelectBackgroundPicture() const;
    // Drops the bitmap and gives up the image-store reference it holds.
    void ReleaseBackgroundPicture();
    void TileBackgroundPicture(fw::DC& dc, const TRect& rect, const QImage& picture, int zoom) const;
    void FillBackgroundColor(fw::DC& dc, const TRect& rect, uint32_t colour) const;
    // The background bitmap (never stored) and the picture's file name.
    QImage m_backgroundImage;
    QString m_backgroundName;

    // ---- open, save, new and close ----
    static constexpr int kOpenFailedMessage = 61697;
    static constexpr int kSaveFailedMessage = 61698;
    static constexpr int kFolderNotWritableMessage = 21557;
    static constexpr int kDiskFullMessage = 21558;
    static constexpr int kTargetDamagedQuestion = 21563;
    static constexpr int kTargetDamagedRefusal = 21564;
    static constexpr int kHeldByOtherMessage = 21791;
    static constexpr int kAskToSaveMessage = 61444;
    bool OnOpenDocument(const QString& path);
    bool OpenOwnFile(const QString& path);
    bool OpenCompoundFile(const QString& path);
    bool OnNewDocument();
    // True when closing may go on.
    bool SaveModified();
    // Releases what refers to the document; the template destroys it afterwards.
    void OnCloseDocument();
    void UpdateFieldValues();
    // With a path, saves there (no dialog); without one, the user names the file, starting from
    // the document's path or, when replacing an untitled document, its first words.
    bool DoSave(const QString& path, bool replace);
    // The answer of the save-path notice that saves under another name.
    static constexpr int kSavePathNoticeSaveAs = 8;
    bool OnSaveDocument(const QString& path);
    // The summary's page, word and character counts from the document's text.
    void UpdateDocumentStatistics();
    bool SaveCompoundFile(const QString& path);
    // Save As: the user names the file. A read-only document is written as a copy and stays on
    // its file. Whether a file was written.
    bool SaveIfNeeded();
    // The Save command: false when nothing was written (a read-only document, a refused or
    // failed save).
    bool FileSave();
    // Writes the document in one of the save formats (the own format and its older layouts,
    // text, the converters' formats, page images, PDF); 0 when nothing was written or the format
    // is not written here. noMark leaves the byte-order mark out of UTF-8 text.
    int SaveInFormat(const QString& path, int code, bool noMark);
    // The text in UTF-16 behind FF FE, or in UTF-8 (behind EF BB BF when withMark).
    bool ExportUnicodeText(const QString& path);
    bool ExportUtf8Text(const QString& path, bool withMark);
    void SetPathName(const QString& path, bool addToRecentFiles = true);
    // This program's open-lock entry for the path, always a shared one. False when no lock file
    // could be made (the document stays open without an entry).
    bool TakeOpenLock(const QString& path);
    // Another program held the document when this one took its entry.
    bool m_openedWhileHeld = false;
    bool ReleaseOpenLock();
    TCOpenLock& GetOpenLock() { return m_openLock; }
    // ---- auto-save (autosave.cpp) ----
    static constexpr int kAutoSaveFailedMessage = 9049;
    static constexpr int kUntitledName = 21824;
    // The auto-save copy: "AutoSave/<title without extension>.sav" in the user's document
    // folder (made when missing). False when no folder can be had or the title ends in ".sav".
    bool MakeAutoSavePath(QString& path) const;
    // 1 when nothing needed saving or a background save started, 0 when not this time.
    int AutoSave(bool interactive);
    // Serializes the document here and hands the bytes to a writer thread.
    bool StartBackgroundSave(const QString& path);
    // The whole document as the normal save writes it (keyed streams included), in memory. The
    // attached files go in from the data the document holds; afterwards it holds what this copy
    // holds. A failure puts the attachment list back as it was.
    bool SerializeToMemory(std::vector<uint8_t>& bytes);
    // Set by a successful auto-save; a document is auto-saved once until it is reset.
    int32_t m_autoSaved = 0;
    // Test support: the next document saves fail with a full disk once this many bytes of the
    // file were written (negative: never).
    static void SetSaveFaultForTesting(qint64 failAfterBytes);

    bool m_embedded = false;
    // 1 while the view's Save command runs.
    int32_t m_saveCommandRunning = 0;
    // The document's id in an outside document-management system (the view's hand-over).
    int32_t m_outsideDocumentId = 0;
    // Shows the summary sheet (first page 0, 1 or 2); on OK stores what it edits and marks the
    // document modified.
    void ShowSummarySheet(int firstPage);
    int32_t m_saveInProgress = 0;
    int32_t m_autoSaving = 0;
    int32_t m_ownFormatSave = 0;
    int16_t m_saveFormat = 0;
    bool m_sameAsLoaded = true;
    bool m_remember = true;

    // ---- converted documents, document-wide relayout and notices (docfile/docrelayout.cpp) ----
    static constexpr int kPasteNotice = 22175;
    static constexpr int kConvertedNotice = 22181;
    // Renumbers, places and measures the pages being edited and rebuilds their wrap arrays (with
    // withMaster the master pages' as well). 0 without an operation object, else 1.
    int RelayoutAllPages(bool withMaster);
    // The web page array gets its one page when it has none.
    void EnsureWebPage();
    // Documents converted from an older version only: anchor nodes of frames that are gone leave
    // the body text, which is reflowed; unless mode is 10 floating frames are anchored again at
    // the caret, page by page, on pages holding fewer than 100 of them.
    void RemoveDanglingFrameAnchors(int mode);
    // Floating frames of the body placed on the page or its margins come to be placed from the
    // paragraph they stand by (their old basis kept in their flags), where they are now; those
    // placed from a paragraph without an anchor are anchored under their corner. Called before
    // the text moves to other pages: web layout, an HTML read, a form grid's page setup.
    void ReanchorFloatingFrames();
    // Gives the frames ReanchorFloatingFrames changed their old basis back, with offsets from
    // where they are now.
    void RestoreFramePositionBasis();
    // Makes the document independent of the file it was loaded from (an empty path: its own):
    // a clip of it still waiting to be rendered is rendered, the undo manager's scratch file is
    // written again, and the title becomes the path or a numbered form of it no open document
    // has. The path name is left empty.
    void DetachFromConvertedFile(const QString& path);
    // Keeps the old root storage's "AttachFiles" as the attached data the next save carries
    // (nothing when it has none).
    void CopyAttachmentStorage(fw::Storage& oldRoot);
    // Shows notice 22175 or 22181 unless the user switched it off or hid it less than 7 days ago,
    // and never while the notice switch is 0.
    void ShowHideableNotice(int id);
    // The program-wide notice switch: no hideable notice is shown while it is 0.
    static int& NoticeSwitch();
    // Set while RemoveDanglingFrameAnchors anchors floating frames again.
    int32_t m_reanchorGuard = 0;
    // Closing a document that is shown full screen is refused.
    static bool& FullScreenView();

private:
    void RebuildImageReferences();
    // The save-path notice when the policy questions the path: -1 when it does not; else 1 when
    // the user saved under another name (SaveIfNeeded), 0 when nothing was written. Sets
    // m_savedElsewhere when the notice was shown.
    int SaveRefusedPathElsewhere(const QString& path);
    // The name the save dialog starts from (the path, else the first words, else the title), cut
    // before the first character a file name must not hold; fills empty summary comments.
    QString ProposeSaveName(bool replace);
    // The summary's picture of the first page, as the options and the password allow.
    void UpdateThumbnail();
    // A compound file at the path that no longer opens is replaced only when the user agrees
    // (when the options ask for the check).
    bool TargetMayBeReplaced(const QString& path);
    // Message 21791 with the holder's computer and user names.
    void ShowHeldByOther(const QString& computer, const QString& user);
    void CreateContents();
    void ResetInitialValues();
    void LoadContents(fw::Archive& ar);
    void ReadDocumentRecord(fw::Archive& ar);
    void WriteDocumentRecord(fw::Archive& ar);
    bool CheckOpenPassword();
    bool KeyOpensAttributeStream();

    fw::Storage* m_storage = nullptr;
    bool m_saveFailedForSpace = false;
    // The last OnSaveDocument met the save-path notice (DoSave then names and locks nothing).
    bool m_savedElsewhere = false;
    // A Save As of a read-only document runs: saves it reaches write copies.
    bool m_savingCopy = false;
    // The last failed save already told the user why.
    bool m_saveFailureReported = false;
    std::unique_ptr<TCSummaryInfo> m_ownedSummaryInfo;
    // The last failed load already told the user (or must stay silent).
    bool m_loadFailureReported = false;
    std::vector<std::unique_ptr<TCFrame>> m_removedFrames; // unlinked by a save's frame check
    std::unique_ptr<CLabel> m_ownedLabel;
    std::unique_ptr<TCScriptList> m_ownedScriptList;
    TCOpenLock m_openLock;

    int m_serial = 0;
    QUuid m_guid;
    QString m_baseLocation;
    int m_baseKind = 0;
    QString m_backgroundSound;
    bool m_importNbspAsBlank = false;
    std::unique_ptr<TCGrapAtt> m_grapAtt;
    std::unique_ptr<TCPageArray> m_masterPages;
    std::unique_ptr<TCPageArray> m_bodyPages;
    std::unique_ptr<TCPageArray> m_webPages;
    std::unique_ptr<TCFrameList> m_bodyAnchored;
    std::unique_ptr<TCFrameList> m_masterAnchored;
    std::unique_ptr<TCTypesetInfo> m_typeset;
    std::unique_ptr<TCFontArray> m_fonts;
    std::unique_ptr<TCParaAttArray> m_paraAtts;
    std::unique_ptr<TCTextAttArray> m_textAtts;
    std::unique_ptr<TCTextAttSource> m_textAttSource;
    std::unique_ptr<TCStyleAttArray> m_styles;
    std::unique_ptr<TCFieldArray> m_fields;
    std::unique_ptr<TCPagination> m_pagination;
    std::unique_ptr<TCBulletArray> m_bullets;
    std::unique_ptr<TCImgStack> m_imgStack;
    std::unique_ptr<CHtmlImageList> m_htmlImageList;
    std::unique_ptr<TCAttachArray> m_attachments;
    std::unique_ptr<TCZelOp> m_zelOp;
    std::unique_ptr<TCCaret> m_ownedCaret;
    // The undo history lives as long as the document; m_undoManager observes it.
    std::unique_ptr<TCUndoManager> m_ownedUndo;
    std::unique_ptr<TCSelectionSet> m_ownedSelection;
    std::unique_ptr<TCTableManager> m_tableManager;
    std::unique_ptr<CPresentObj> m_presentObj;
    std::unique_ptr<TCFormInfo> m_formInfo;
    std::unique_ptr<TCFontCache> m_fontCache;
    std::unique_ptr<TCDrawLine> m_defaultLine;
    std::unique_ptr<TCDrawRectangle> m_defaultShape;
};

// Holds the notice switch at 0 for its lifetime (opens the program makes on the user's behalf:
// the command line, a hand-over, DDE, a document link) and puts the previous value back.
class TCNoticeSwitchOff {
public:
    TCNoticeSwitchOff() : m_previous(CZelDoc::NoticeSwitch()) { CZelDoc::NoticeSwitch() = 0; }
    ~TCNoticeSwitchOff() { CZelDoc::NoticeSwitch() = m_previous; }
    TCNoticeSwitchOff(const TCNoticeSwitchOff&) = delete;
    TCNoticeSwitchOff& operator=(const TCNoticeSwitchOff&) = delete;

private:
    int m_previous;
};
