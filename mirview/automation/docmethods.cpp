// The document methods: creating, opening, listing, saving, exporting, printing and closing
// documents, their page pictures, title and background, and the label-sheet information.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "automation/clientdata.h"
#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/doctemplate.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/globalmem.h"
#include "framework/storage/compoundfile.h"
#include "imagefilter.h"
#include "imgfx.h"
#include "layout/opendocs.h"
#include "model/modelprompt.h"
#include "model/labelsheet.h"
#include "interchange/htmlwriter.h"
#include "pictures/pageimages.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// Set while an open asked for by a client runs: the password conversations stay silent and the
// open shows no message.
bool g_automationOpen = false;

// Holds the quiet state for its lifetime and then puts back what it found, so scopes can nest.
// Both flags are combined with their former values: a scope made with on false inside one made
// with on true leaves the open silent.
class AutomationOpenScope {
public:
    // m_was takes the old flag in the initializer list, before the body changes it.
    AutomationOpenScope(bool on) : m_was(g_automationOpen), m_template(TheApp().GetDocTemplate())
    {
        g_automationOpen = on || m_was;
        if (m_template)
            m_templateQuiet = std::exchange(m_template->m_quiet, m_template->m_quiet || on);
    }
    ~AutomationOpenScope()
    {
        g_automationOpen = m_was;
        if (m_template)
            m_template->m_quiet = m_templateQuiet;
    }
    // A copy would put the saved values back a second time, at the wrong moment.
    AutomationOpenScope(const AutomationOpenScope&) = delete;
    AutomationOpenScope& operator=(const AutomationOpenScope&) = delete;

private:
    bool m_was;
    TCDocTemplate* m_template;
    bool m_templateQuiet = false;
};

// The password given for one open: it is in the template's slot for that open only and wiped
// afterwards, whatever the open did.
class PasswordSlot {
public:
    // Builds the string from characters and length to get a buffer of its own. Plain assignment
    // would share the buffer with the caller's string, and the slot would have no characters of
    // its own to wipe.
    explicit PasswordSlot(const QString& password) : m_template(TheApp().GetDocTemplate())
    {
        if (m_template)
            m_template->m_presetPassword = QString(password.constData(), password.size());
    }
    // Wipes the slot without restoring an earlier password, so a slot made inside another one's
    // lifetime leaves the outer one empty.
    ~PasswordSlot()
    {
        if (m_template)
            WipeString(m_template->m_presetPassword);
    }
    PasswordSlot(const PasswordSlot&) = delete;
    PasswordSlot& operator=(const PasswordSlot&) = delete;

private:
    TCDocTemplate* m_template;
};

constexpr int kTiffPages = 19;
constexpr int kPcxPages = 20;
constexpr int kWmfPages = 21;
constexpr int kDirectPrint = 57608;
constexpr int kOwnFormat = 26;
constexpr int kThumbnailKind = 3;
constexpr int kSavedNotice = 8;

// Null when there is no MDI host or it is no CMainFrame, so callers test the result.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(GetMdiHost()); }

// An empty path stays empty: absoluteFilePath would turn it into the current directory, and the
// callers' tests for a missing path would no longer catch it.
QString Absolute(const QString& path) { return path.isEmpty() ? path : QDir::current().absoluteFilePath(path); }

// A document without a path is known to clients by its title.
QString PathOrTitle(const CZelDoc* doc) { return doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName(); }

// The child windows in the order they were made.
QList<CChildFrame*> ChildFrames()
{
    // Creation order does not change when another window is activated, so a client's enumeration
    // is not reshuffled between calls.
    QList<CChildFrame*> children;
    if (CMainFrame* frame = Frame())
        for (QMdiSubWindow* w : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = dynamic_cast<CChildFrame*>(w))
                children.push_back(child);
    return children;
}

// Enumeration handles: a number given to a child window the first time it is handed out.
int HandleOf(CChildFrame* child)
{
    // Starts at 1 because 0 means "no window" to clients.
    static int next = 1;
    if (!child)
        return 0;
    // The number is kept on the window itself and goes away with it. Numbers are not handed out
    // twice, so the handle of a closed window finds nothing instead of another window.
    QVariant h = child->property("automationHandle");
    if (!h.isValid()) {
        h = next++;
        child->setProperty("automationHandle", h);
    }
    return h.toInt();
}

CChildFrame* ChildOfHandle(int handle)
{
    // Must come before the loop: a window that was never given a handle has no such property,
    // which reads as 0 and would match.
    if (handle == 0)
        return nullptr;
    for (CChildFrame* child : ChildFrames())
        if (child->property("automationHandle").toInt() == handle)
            return child;
    return nullptr;
}

// Sets the active document in two places, the MDI area and the template. A document without a
// child window still becomes the template's active one.
void Activate(CZelDoc* doc)
{
    CMainFrame* frame = Frame();
    if (CChildFrame* child = frame ? frame->FindChild(doc) : nullptr)
        frame->MdiArea()->setActiveSubWindow(child);
    if (TCDocTemplate* t = TheApp().GetDocTemplate())
        t->SetActiveDocument(doc);
}

int ActiveDocumentId()
{
    // -1 asks for the active document; 0 is the answer when there is none.
    CZelDoc* doc = TC_IF::DocumentFromDocId(-1);
    return doc ? doc->GetSerial() : 0;
}

// Closes at once; with ask, only when the document may close (a modified one asks to be saved).
bool CloseDocument(CZelDoc* doc, bool ask)
{
    // Lets callers pass a lookup's result straight in, found or not.
    if (!doc)
        return false;
    if (ask && !doc->SaveModified())
        return false;
    // What the user agreed to leave (or the client asked to drop) is not asked about again.
    doc->SetModifiedMark(false);
    // The windows are taken down first, while the document they show is still open in the
    // template.
    if (CMainFrame* frame = Frame())
        frame->DeleteDocumentWindows(doc);
    TCDocTemplate* t = TheApp().GetDocTemplate();
    return t && t->CloseDocument(doc);
}

// The view's operation state goes into the document's own operation object, which saves.
void CopyOperationState(CZelDoc* doc, CZelView* view)
{
    TCZelOp* own = doc->GetZelOp();
    TCZelOp* shown = view ? view->GetZelOp() : nullptr;
    // Nothing is copied when the view already uses the document's own object, or when either side
    // is missing.
    if (own && shown && own != shown)
        own->CopyFrom(*shown);
}

int TypeOfPath(const QString& path)
{
    // An extension that names no type gives -1 and is taken as kOwnFormat, so callers always get a
    // type to pass on.
    const int type = DocumentTypeFromExtension(path);
    return type == -1 ? kOwnFormat : type;
}

} // namespace

bool AutomationOpenRunning() { return g_automationOpen; }

// Both guards are named objects so that they last until run has returned. They end in reverse
// order: the password is wiped first, then the quiet flags go back.
int RunAutomationOpen(const QString& password, bool automationOpen, const std::function<int()>& run)
{
    const AutomationOpenScope scope(automationOpen);
    const PasswordSlot slot(password);
    return run();
}

int32_t AutomationOpenDoc(const QString& given)
{
    if (given.isEmpty())
        return 0;
    const QString path = Absolute(given);
    // A file that is already open is only brought to the front, and the answer is 0, the same as
    // for a failed open. SaveAsMultiTiff relies on this.
    if (CZelDoc* open = FindOpenDocumentByPath(path, false)) {
        Activate(open);
        return 0;
    }
    CZelApp& app = TheApp();
    bool writable = true, held = false;
    const int availability = app.CheckDocumentAvailable(path, app.m_quiet, &writable, &held);
    // Only these two results let the open go on; the check has also filled writable and held,
    // which the calls below pass on.
    if (availability != kAvailableOpen && availability != kAvailableReadOnly)
        return 0;
    CZelDoc* doc = app.OpenDocumentOfType(path, -1, false, held, 1);
    if (!doc)
        return 0;
    app.NoteOpenedDocument(path, doc, writable, held);
    // Set whatever writable says, so a document opened this way is marked read-only even when its
    // file can be written.
    doc->m_flags |= CZelDoc::kReadOnly;
    return doc->GetSerial();
}

int32_t AutomationCheckMrt(const QString& path)
{
    const int code = DocumentFileVersion(path);
    // Version 7 counts only if the file really is a compound file. Other positive versions are
    // accepted as they are, and zero or a negative one is refused.
    if (code == 7)
        return fw::CompoundFile::IsCompoundFile(path) ? 1 : 0;
    return code > 0 ? 1 : 0;
}

namespace {

int32_t OpenDocEx(const QString& given, const QString& password, bool automationOpen)
{
    if (given.isEmpty())
        return 0;
    // Covers the whole function. With automationOpen false it changes neither flag, so messages
    // and password questions appear as they otherwise would.
    const AutomationOpenScope scope(automationOpen);
    const QString path = Absolute(given);
    // Unlike AutomationOpenDoc, this answers the serial of a document that is already open; the
    // password is not looked at then.
    if (CZelDoc* open = FindOpenDocumentByPath(path, false)) {
        Activate(open);
        return open->GetSerial();
    }
    if (!QFileInfo::exists(path) || !AutomationCheckMrt(path))
        return 0;
    CZelDoc* doc = nullptr;
    {
        // The inner block ends the slot's life right after the open, so the password is wiped
        // before the document is activated.
        const PasswordSlot slot(password);
        doc = TheApp().OpenDocumentFile(path);
    }
    if (!doc)
        return 0;
    Activate(doc);
    return ActiveDocumentId();
}

// Differs from OpenDocEx in three ways: it sets no quiet scope, it tells the user when the file is
// already open, and it moves the caret to the start instead of activating the document.
int32_t ImportDocument(const QString& given, const QString& password)
{
    if (given.isEmpty())
        return 0;
    const QString path = Absolute(given);
    if (CZelDoc* open = FindOpenDocumentByPath(path, false)) {
        ShowModelMessage(TCDocTemplate::kSameNameOpenMessage);
        if (TCCaret* caret = open->m_caret)
            caret->StartOfDoc(0);
        return open->GetSerial();
    }
    if (!QFileInfo::exists(path) || !AutomationCheckMrt(path))
        return 0;
    CZelDoc* doc = nullptr;
    {
        const PasswordSlot slot(password);
        // The type comes from the extension, where AutomationOpenDoc passes -1.
        doc = TheApp().OpenDocumentOfType(path, TypeOfPath(path), true, 0, 0);
    }
    if (!doc)
        return 0;
    if (TCCaret* caret = doc->m_caret)
        caret->StartOfDoc(0);
    return doc->GetSerial();
}

QVariant GetDocID(TC_IF&, QVariantList& a)
{
    const QString path = Str(a, 0);
    if (path.isEmpty())
        return Long(ActiveDocumentId());
    // Tried as given first, then made absolute against the current directory, so a bare file name
    // can also match a document held under its full path.
    CZelDoc* doc = FindOpenDocumentByPath(path, false);
    if (!doc)
        doc = FindOpenDocumentByPath(Absolute(path), false);
    return Long(doc ? doc->GetSerial() : 0);
}

QVariant GetDocumentCount(TC_IF&, QVariantList&)
{
    // Counts child windows that have a document, not distinct documents.
    int n = 0;
    for (CChildFrame* child : ChildFrames())
        n += child->GetDocument() ? 1 : 0;
    return Short(n);
}

QVariant FindFirstDocument(TC_IF&, QVariantList&)
{
    const QList<CChildFrame*> children = ChildFrames();
    // The answer is a window handle for FindNextDocument, not a document id.
    return Long(children.isEmpty() ? 0 : HandleOf(children.front()));
}

QVariant FindNextDocument(TC_IF&, QVariantList& a)
{
    // Argument 0 is both the handle to look at and the place for the next one, so it is read
    // before line-by-line results overwrite it. A handle whose window has closed ends the
    // enumeration with 0.
    CChildFrame* child = ChildOfHandle(I4(a, 0));
    if (!child) {
        Out(a, 1, QString());
        return Long(0);
    }
    CZelDoc* doc = child->GetDocument();
    if (!doc) {
        Out(a, 1, QString());
        return Long(0);
    }
    const QList<CChildFrame*> children = ChildFrames();
    const qsizetype at = children.indexOf(child);
    // With windows 1 and 2, a call with 1 answers the first document and leaves 2 here; a call
    // with 2 answers the second and leaves 0, and a call with 0 returns 0.
    Out(a, 0, at + 1 < children.size() ? HandleOf(children[at + 1]) : 0);
    Out(a, 1, PathOrTitle(doc));
    return Long(doc->GetSerial());
}

QVariant GetPageCount(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    return Short(doc ? doc->GetPageCount() : 0);
}

QVariant GetDocPath(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    // Argument 1 is left untouched on failure, so the client gets back the text it sent.
    if (!doc)
        return Bool(false);
    Out(a, 1, PathOrTitle(doc));
    return Bool(true);
}

QVariant SetTitleOfDocument(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    if (!doc)
        return Bool(false);
    const QString title = Str(a, 1);
    // The title is kept in the summary information, when there is any, and in the document; the
    // frame's caption is refreshed after both.
    if (doc->m_summaryInfo)
        doc->m_summaryInfo->SetTitle(title);
    doc->SetTitle(title);
    if (CMainFrame* frame = Frame())
        frame->OnUpdateFrameTitle(doc);
    return Bool(true);
}

QVariant SetDocumentBackground(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    if (!doc)
        return Bool(false);
    // Each part is cut to its low eight bits, so 256 becomes 0 and -1 becomes 255. The first part
    // is the lowest byte: 255, 128, 0 gives 255 + 128 * 256 = 33023.
    const uint32_t colour = uint32_t(uint8_t(I2(a, 2))) | uint32_t(uint8_t(I2(a, 3))) << 8 | uint32_t(uint8_t(I2(a, 4))) << 16;
    doc->SetBackgroundImage(QString(), colour, 0);
    // The picture is set after the colour, and without a name the colour stands alone.
    if (const QString name = Str(a, 1); !name.isEmpty())
        doc->SetBackgroundPicture(name, false);
    doc->UpdateAllViews(nullptr);
    return Bool(true);
}

QVariant SaveDoc(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    if (!doc)
        return Bool(false);
    // Has to precede the save, which works from the document's own operation object and would
    // otherwise miss the view's state.
    CopyOperationState(doc, TC_IF::ViewFromDocId(I4(a, 0)));
    // A save that wrote nothing (a read-only document, a refused or failed save) is no success.
    return Bool(doc->FileSave());
}

QVariant SaveAsDoc(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    const QString path = Absolute(Str(a, 1));
    if (!doc || !view || path.isEmpty())
        return Bool(false);
    CopyOperationState(doc, view);
    const bool saved = doc->SaveInFormat(path, TypeOfPath(path), false) != 0;
    // An embedded document is saved without the notice.
    if (saved && !doc->m_embedded)
        if (CMainFrame* frame = Frame()) {
            // The notice carries the address of this local string, so it is valid only while the
            // call runs and must not be kept.
            const QString name = PathOrTitle(doc);
            frame->NotifyDockTemplate(kSavedNotice, reinterpret_cast<intptr_t>(&name));
        }
    return Bool(saved);
}

// The whole document as an HTML file with its pictures folder beside it.
QVariant SaveAsHtml(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    const QString path = Absolute(Str(a, 1));
    if (!doc || !view || !view->GetZelOp() || path.isEmpty())
        return Bool(false);
    CopyOperationState(doc, view);
    return Bool(ExportDocumentHtml(*view->GetZelOp(), path) != 0);
}

QVariant SaveAsImage(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    const int format = I2(a, 2);
    // Other formats are refused before any page is drawn.
    if (!view || !view->GetZelOp() || (format != kTiffPages && format != kPcxPages && format != kWmfPages))
        return Bool(false);
    const int id = format == kTiffPages ? kExportTiff : format == kPcxPages ? kExportPcx : kExportWmf;
    // The option is the resolution of the pictures; without one, that of the save formats.
    const int option = I2(a, 4);
    // An option of 150 gives 150; without one, kWmfPages gets 300 and the other two get 200.
    const int r = option > 0 ? option : format == kWmfPages ? 300 : 200;
    // Here zero counts as success and only a negative result fails, unlike the HTML export, where
    // zero is the failure.
    return Bool(ExportPagesAsImages(*view->GetDocument(), Absolute(Str(a, 1)), r, id, view) >= 0);
}

// The current page, or the selected frames, as one picture file through the image engine.
QVariant SaveAsImage2(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    const QString path = Absolute(Str(a, 1));
    if (!view || !view->GetZelOp() || path.isEmpty())
        return Bool(false);
    TCZelOp* op = view->GetZelOp();
    const int depth = I4(a, 3);
    const int dpi = I2(a, 4);
    TCSelectionSet* selection = op->GetSelection();
    // Asking for the selection when nothing is selected falls back to the whole page.
    const bool selectionOnly = I2(a, 5) != 0 && selection && !selection->IsEmpty();
    // The page number is raised to at least 1, and a resolution of zero or less becomes 96, the
    // same value stored with the file below.
    HGLOBALMEM image = MakePageImage(*view->GetDocument(), std::max(1, op->GetCurrentPageNumber(true)), path, depth,
                                     dpi > 0 ? dpi : 96, nullptr, selectionOnly);
    if (!image)
        return Bool(false);
    tagIMAGECALLBACK save;
    // Goes through 16 bits first so that a negative option is not sign-extended: -1 becomes 65535,
    // not 4294967295.
    save.option = uint32_t(uint16_t(I2(a, 2)));
    save.dpi = uint16_t(dpi > 0 ? dpi : 96);
    const int saved = ProgramImgFX().SaveImage(path, image, &save);
    // Freed whether or not the save worked; the earlier returns happen before there is an image to
    // free.
    GlobalMemFree(image);
    return Bool(saved != 0);
}

QVariant SaveAsMultiTiff(TC_IF&, QVariantList& a)
{
    const int32_t id = AutomationOpenDoc(Str(a, 0));
    // 0 also means the file was already open, so the closes below reach only a document this call
    // opened, not one the user is working on.
    if (id == 0)
        return Long(-1);
    CZelDoc* doc = TC_IF::DocumentFromDocId(id);
    CZelView* view = TC_IF::ViewFromDocId(id);
    if (!doc || !view || !view->GetZelOp()) {
        // The document may be null here, which CloseDocument accepts. The answers are -1 for not
        // opened, -4 for no usable view, -2 for nothing written and 0 for success.
        CloseDocument(doc, false);
        return Long(-4);
    }
    const int written = SaveAsMultiPageTiff(*doc, Absolute(Str(a, 1)), I4(a, 2), float(a.at(3).toDouble()), view);
    CloseDocument(doc, false);
    return Long(written > 0 ? 0 : -2);
}

QVariant PrintDoc(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    if (!view || !view->GetZelOp())
        return Bool(false);
    // True means the command was handed to the view, not that pages came out; PrintDocEx passes on
    // the result of the print instead.
    view->OnCommand(kDirectPrint);
    return Bool(true);
}

QVariant PrintDocEx(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    if (!view || !view->GetZelOp())
        return Short(0);
    return Short(view->PrintDirect(Str(a, 1), I2(a, 2), I2(a, 3), I2(a, 4), I2(a, 5)));
}

QVariant GetPageThumbnail(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    if (!view || !view->GetZelOp())
        return Long(0);
    const int page = I2(a, 1);
    // The same page as first and last asks for a single picture.
    const std::vector<PagePicture> pictures =
        RenderPagesToPictures(*view->GetDocument(), page, page, false, kThumbnailKind, 0, false);
    if (pictures.empty() || pictures.front().bitmap.isNull())
        return Long(0);
    // The client receives a number for the stored picture, not the image data.
    return Long(KeepPicture(pictures.front().bitmap));
}

// Drops unsaved changes without a question.
QVariant CloseDoc(TC_IF&, QVariantList& a) { return Bool(CloseDocument(TC_IF::DocumentFromDocId(I4(a, 0)), false)); }

// Asks about unsaved changes first; if the document may not close, it stays open and the answer is
// false.
QVariant DocClose2(TC_IF&, QVariantList& a) { return Bool(CloseDocument(TC_IF::DocumentFromDocId(I4(a, 0)), true)); }

QVariant GetLabelInfoToFile(TC_IF&, QVariantList& a)
{
    const QString path = Absolute(Str(a, 0));
    if (path.isEmpty())
        return Short(1);
    CZelDoc* doc = TheApp().OpenThroughTemplate(path);
    if (!doc)
        return Short(1);
    // 2 stays the answer for a document that is no label sheet. Otherwise 0 means the file was
    // written and 3 that it was not; 1 was returned above for a missing path or a failed open.
    int result = 2;
    if (doc->IsLabelDocument() && doc->GetLabel())
        result = doc->GetLabel()->SaveToFile(Absolute(Str(a, 1))) ? 0 : 3;
    CloseDocument(doc, false);
    return Short(result);
}

// Pairs table names with functions of one shape. OpenDoc and the eight format-named opens after it
// run the same function, so the method name does not choose the format.
const TCFamilyMethod kMethods[] = {
    {"NewDoc",
     [](TC_IF&, QVariantList&) {
         // The new document is not taken from this call; the id is read from whichever document is
         // active afterwards.
         TheApp().NewDocument();
         return Long(ActiveDocumentId());
     }},
    {"OpenDoc", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenHWP", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenKORHWP", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenTXT", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenLUV", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenMYW", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenCAP", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenRTF", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenHTML", [](TC_IF&, QVariantList& a) { return Long(AutomationOpenDoc(Str(a, 0))); }},
    {"OpenDocEx", [](TC_IF&, QVariantList& a) { return Long(OpenDocEx(Str(a, 0), Str(a, 1), true)); }},
    {"OpenDocExS", [](TC_IF&, QVariantList& a) { return Long(OpenDocEx(Str(a, 0), Str(a, 1), false)); }},
    {"ImportDocument", [](TC_IF&, QVariantList& a) { return Long(ImportDocument(Str(a, 0), Str(a, 1))); }},
    {"CheckMrt", [](TC_IF&, QVariantList& a) { return Bool(AutomationCheckMrt(Absolute(Str(a, 0))) != 0); }},
    {"GetDocID", GetDocID},
    {"GetDocumentCount", GetDocumentCount},
    {"FindFirstDocument", FindFirstDocument},
    {"FindNextDocument", FindNextDocument},
    {"GetPageCount", GetPageCount},
    {"GetDocPath", GetDocPath},
    {"SetTitleOfDocument", SetTitleOfDocument},
    {"SetDocumentBackground", SetDocumentBackground},
    {"SaveDoc", SaveDoc},
    {"SaveAsDoc", SaveAsDoc},
    {"SaveAsHtml", SaveAsHtml},
    {"SaveAsImage", SaveAsImage},
    {"SaveAsImage2", SaveAsImage2},
    {"SaveAsMultiTiff", SaveAsMultiTiff},
    {"PrintDoc", PrintDoc},
    {"PrintDocEx", PrintDocEx},
    {"GetPageThumbnail", GetPageThumbnail},
    {"CloseDoc", CloseDoc},
    {"DocClose2", DocClose2},
    {"GetLabelInfoToFile", GetLabelInfoToFile},
};

} // namespace

// The span refers to a static array, so it stays valid while the program runs.
std::span<const TCFamilyMethod> DocumentFamilyMethods() { return kMethods; }
