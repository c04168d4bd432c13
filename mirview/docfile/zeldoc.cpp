/*
 * Builds a document's model, empties it for new data and takes it apart again; it also finds
 * frames by id and keeps the base against which relative links resolve. The constructor and
 * ResetContents both run CreateContents, which makes the parts and sets the raw pointers beside
 * their owners, and then ApplyApplicationDefaults, which lets the application shell fill in its
 * options and prepares the first pages. Work of other subsystems goes through optional hooks in
 * one program-wide Services object. Teardown has a fixed order: undo records, operation object,
 * caret and selection, anchored frames, then pages.
 */
#include "docfile/zeldoc.h"

#include <QFile>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "dialogs/bullet.h"
#include "docfile/summaryinfo.h"
#include "doctools/attach.h"
#include "drawing/drawbasic.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "interchange/htmlimagelist.h"
#include "model/fontcache.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/labelsheet.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/scriptlist.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgstack.h"
#include "present/presentobj.h"
#include "print/forminfo.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

// Documents are numbered from 1 in the order they are made.
int g_documentSerials = 0;

// Script byte of the default character attribute for a user-interface language.
uint8_t ScriptForLanguage(int language)
{
    // A language not listed gets 0. ApplyApplicationDefaults passes 0 when no uiLanguage hook is
    // set, so that case ends here as well.
    switch (language) {
    case 1033: return 4;
    case 1041: return 3;
    case 1042: return 1;
    case 2052: return 2;
    default: return 0;
    }
}

} // namespace

CZelDoc::LoadContext& CZelDoc::GetLoadContext()
{
    // One instance serves every document, so a mark set during one open is seen by any other code
    // that asks, whichever document it works for.
    static LoadContext context;
    return context;
}

CZelDoc::Services& CZelDoc::GetServices()
{
    // The hooks start out empty, and calling an empty std::function throws, so each caller here
    // tests its hook first.
    static Services services;
    return services;
}

namespace {

// Follows the document's current table, which a reset or a load replaces.
class DocTextAttSource : public TCTextAttSource {
public:
    // Only the reference is stored: the constructor passes *this before the attribute table
    // exists, so nothing may be read from the document here.
    explicit DocTextAttSource(const CZelDoc& doc) : m_doc(doc) {}
    const uint8_t* GetTextAttRecord(uint16_t index) const override
    {
        const TCTextAttArray* atts = m_doc.GetTextAttArray();
        return atts ? atts->GetAtOrDefault(index).data() : nullptr;
    }
    QString GetHangulFaceName(uint16_t index) const override
    {
        const TCTextAttArray* atts = m_doc.GetTextAttArray();
        return atts ? m_doc.GetFontName(atts->GetAtOrDefault(index).GetHangulFace()) : QString();
    }

private:
    const CZelDoc& m_doc;
};

} // namespace

// The parts made in the initializer list, and the undo manager made below, are the ones
// CreateContents does not make. They stay the same objects through a reset, as do the serial
// number and the GUID.
CZelDoc::CZelDoc()
    : m_masterAnchored(std::make_unique<TCFrameList>()), m_textAttSource(std::make_unique<DocTextAttSource>(*this)),
      m_tableManager(std::make_unique<TCTableManager>()),
      m_fontCache(std::make_unique<TCFontCache>()), m_defaultLine(std::make_unique<TCDrawLine>()),
      m_defaultShape(std::make_unique<TCDrawRectangle>())
{
    m_ownedUndo = std::make_unique<TCUndoManager>(undo::kDefaultLimit);
    m_ownedUndo->m_document = this;
    m_undoManager = m_ownedUndo.get();
    CreateContents();
    m_serial = ++g_documentSerials;
    m_guid = QUuid::createUuid();
    // The hook is told after the contents exist but before the application defaults are applied,
    // so it must not count on the first pages having frames yet.
    if (GetServices().documentState)
        GetServices().documentState(*this, 3, 1, {});
    ApplyApplicationDefaults();
}

CZelDoc::~CZelDoc()
{
    if (GetServices().documentState) {
        // Both reports go out before anything is freed, so the hook still receives a whole
        // document. The working state ends first, then kind 0 deletes the record.
        GetServices().documentState(*this, 3, 0, {});
        GetServices().documentState(*this, 0, 0, {});
    }
    // Records own lines and frames taken out of this document; they go before the pages.
    m_undoManager = nullptr;
    // The observing pointer is already null at this point, so code reached while the records are
    // destroyed finds no undo manager through the document.
    m_ownedUndo.reset();
    m_removedFrames.clear();
    // The operation object lets go of the caret before the caret goes.
    m_zelOp.reset();
    m_caret = nullptr;
    m_selection = nullptr;
    m_ownedCaret.reset();
    m_ownedSelection.reset();
    m_bullets.reset();
    // Anchored frames point at pages; they go first.
    m_bodyAnchored.reset();
    m_masterAnchored.reset();
    m_bodyPages.reset();
    m_webPages.reset();
    m_masterPages.reset();
    m_grapAtt.reset();
    m_fields.reset();
    m_styles.reset();
    m_textAtts.reset();
    m_paraAtts.reset();
    m_fonts.reset();
    m_typeset.reset();
    m_pagination.reset();
    m_attachments.reset();
    m_formInfo.reset();
    m_presentObj.reset();
    // The merge data is held by a raw pointer and deleted through a hook, so no member destructor
    // would do this.
    DeleteMergeData();
    m_ownedScriptList.reset();
    m_ownedLabel.reset();
    m_label = nullptr;
    m_scriptList = nullptr;
    m_htmlImageList.reset();
    m_imgStack.reset();
    m_fontCache->Clear();
    ReleaseOpenLock();
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

// On a reset, parts that ResetContents has not freed, such as the fonts, attribute tables and
// fields, are replaced by these assignments. A unique_ptr takes the new object before it deletes
// the old one, so those getters do not return null in between.
void CZelDoc::CreateContents()
{
    m_ownedLabel = std::make_unique<CLabel>();
    // The raw pointer must be set again each time its owner is replaced, or it would still point
    // at the deleted object. The same holds for the script list, caret and selection below.
    m_label = m_ownedLabel.get();
    m_ownedScriptList = std::make_unique<TCScriptList>();
    m_scriptList = m_ownedScriptList.get();
    m_pagination = std::make_unique<TCPagination>();
    m_typeset = std::make_unique<TCTypesetInfo>();
    m_fonts = std::make_unique<TCFontArray>();
    m_paraAtts = std::make_unique<TCParaAttArray>();
    m_textAtts = std::make_unique<TCTextAttArray>();
    m_styles = std::make_unique<TCStyleAttArray>();
    m_styles->Build(nullptr);
    m_fields = std::make_unique<TCFieldArray>(this);
    m_grapAtt = std::make_unique<TCGrapAtt>();
    m_masterPages = std::make_unique<TCPageArray>(this);
    m_bodyPages = std::make_unique<TCPageArray>(this);
    m_webPages = std::make_unique<TCPageArray>(this);
    m_bodyAnchored = std::make_unique<TCFrameList>();
    m_bullets = std::make_unique<TCBulletArray>();
    m_imgStack = std::make_unique<TCImgStack>();
    m_attachments = std::make_unique<TCAttachArray>(this);
    m_zelOp = std::make_unique<TCZelOp>();
    m_ownedCaret = std::make_unique<TCCaret>();
    m_caret = m_ownedCaret.get();
    m_ownedSelection = std::make_unique<TCSelectionSet>();
    m_selection = m_ownedSelection.get();
    // Attach comes after the caret and selection pointers are set, so whatever it reads from the
    // document is the new pair.
    m_zelOp->Attach(this);
    m_presentObj = std::make_unique<CPresentObj>();
    ResetInitialValues();
}

void CZelDoc::ResetInitialValues()
{
    m_autoSaved = 0;
    m_flags = 0;
    m_flags2 = 0;
    // NewFrameId increments before it returns, so the first frame gets id 1 and 0 stays free to
    // mean no id.
    m_nextFrameId = 0;
    m_nodeFormatLevel = 10;
    m_embedOffset[0] = m_embedOffset[1] = 0;
    m_pictureDefaults[0] = -1;
    m_pictureDefaults[1] = 0;
    m_backgroundKey = 0;
    m_backgroundColor = 0xFFFFFFFF;
    m_recordRect = {};
    m_pendingLayoutPage = 0;
    m_sourceFormat = 0;
    m_recordString.clear();
    // These bytes repeat the member's initializer in the class; a change to one needs the same
    // change in the other.
    const uint8_t pageNumberField[4] = {0, 0, 1, 27};
    std::copy(pageNumberField, pageNumberField + 4, m_pageNumberField);
    m_paneCount = 0;
}

void CZelDoc::ResetContents()
{
    // No record may replay over contents that are about to be replaced.
    if (m_ownedUndo)
        m_ownedUndo->Clear();
    m_zelOp.reset();
    m_caret = nullptr;
    m_selection = nullptr;
    m_ownedCaret.reset();
    m_ownedSelection.reset();
    m_bullets.reset();
    // The master anchored list object stays, emptied: its frames point at the old master pages.
    m_bodyAnchored.reset();
    m_masterAnchored->RemoveAll();
    m_bodyPages.reset();
    m_webPages.reset();
    m_masterPages.reset();
    m_formInfo.reset();
    DeleteMergeData();
    m_fontCache->Clear();
    // ResetInitialValues sets this again at the end of CreateContents; setting it here lets the
    // parts built before that already see level 10.
    m_nodeFormatLevel = 10;
    CreateContents();
    ReleaseOpenLock();
    m_openLock.Reset();
    ApplyApplicationDefaults();
    // The views are told last, when the new pages, extents and caret are in place.
    UpdateAllViews(nullptr);
}

void CZelDoc::ApplyApplicationDefaults()
{
    // The options' pages, page numbering, attributes, fonts, styles and switches, when the
    // options are there.
    if (GetServices().applyApplicationDefaults)
        GetServices().applyApplicationDefaults(*this);
    // The default attribute is copied, changed and stored back because the getter gives only a
    // const pointer. This follows the defaults hook, so the interface language overrides the
    // script byte the hook may have set: language 1041 stores 3, for example.
    TCTextAtt att = *GetDefaultTextAtt();
    att.data()[39] = ScriptForLanguage(ModelHooks().uiLanguage ? ModelHooks().uiLanguage() : 0);
    SetDefaultTextAtt(att);
    // The first pages get their frames; the body text starts as one empty paragraph. (Putting
    // the caret at its start is the caret's business.)
    if (const auto& init = GetServices().initPageContent) {
        // Pages are looked up only now because the defaults hook may have replaced them. Only the
        // body page asks for a paragraph, which gives the caret a line to start on.
        if (TCPage* body = m_bodyPages->GetAt(0))
            init(*this, *body, true);
        for (int i = 0; i < 2; ++i)
            if (TCPage* master = m_masterPages->GetAt(i))
                init(*this, *master, false);
        if (TCPage* web = m_webPages->GetAt(0))
            init(*this, *web, false);
    }
    // A fresh list of web pictures: the old one's fetched files go with it.
    m_htmlImageList = std::make_unique<CHtmlImageList>();
    if (TCPage* first = m_bodyPages->GetAt(0)) {
        // The extent adds 57 on both sides of the paper: a width of 10000 gives 10114.
        m_zelOp->m_extentWidth = first->m_paper.m_width + 2 * 57;
        m_zelOp->m_extentHeight = first->m_paper.m_height + 2 * 57;
        // The caret starts at the body text.
        if (TCFrame* body = first->GetFirstFrame(); body && body->GetFirstLine())
            m_caret->MoveToFrame(body, false);
    }
}

bool CZelDoc::IsLabelDocument() const
{
    return m_label && m_label->IsLabelSheet();
}

void CZelDoc::DeleteMergeData()
{
    if (m_mergeData && GetServices().deleteMergeData)
        GetServices().deleteMergeData(m_mergeData);
    // Cleared even when no hook is set, so a repeated call does nothing.
    m_mergeData = nullptr;
}

void CZelDoc::RenewMergeData()
{
    DeleteMergeData();
    if (!m_noMergeData && GetServices().newMergeData)
        m_mergeData = GetServices().newMergeData(*this);
}

void CZelDoc::SetPresentObj(std::unique_ptr<CPresentObj> obj)
{
    m_presentObj = std::move(obj);
}

bool CZelDoc::HasActivePresentation() const { return m_presentObj && m_presentObj->IsShowWindowVisible(); }

void CZelDoc::EndSlideShow()
{
    if (m_presentObj)
        m_presentObj->EndShow();
}

void CZelDoc::EndPresentation()
{
    // Only the window goes; the presentation object stays for a later show.
    if (m_presentObj)
        m_presentObj->DeleteShowWindow();
    // The show drew at its own sizes: the fonts it made go with it.
    if (m_fontCache)
        m_fontCache->Clear();
}

void CZelDoc::SetFormInfo(std::unique_ptr<TCFormInfo> info)
{
    m_formInfo = std::move(info);
}

// The first match wins, with anchored frames searched before page frames. The lists and arrays are
// used without a null test, so this must not run between the freeing and remaking of the contents.
TCFrame* CZelDoc::FindFrameById(int32_t id) const
{
    if (TCFrame* f = m_bodyAnchored->FindFrameById(id))
        return f;
    if (TCFrame* f = m_masterAnchored->FindFrameById(id))
        return f;
    for (TCPageArray* array : {m_bodyPages.get(), m_masterPages.get(), m_webPages.get()})
        for (int i = 0; i < array->GetSize(); ++i)
            if (TCPage* page = array->GetAt(i))
                if (TCFrame* f = page->FindFrameById(id))
                    return f;
    return nullptr;
}

// ---- base location -------------------------------------------------------------------------

void CZelDoc::SetBaseLocation(const QString* address)
{
    // Null keeps the previous base. An empty address does not: it passes through the file branch
    // and becomes a single slash.
    if (!address)
        return;
    const QString a = address->trimmed();
    struct Scheme {
        const char* prefix;
        int kind;
    };
    for (const Scheme& s : {Scheme{"http://", kBaseHttp}, Scheme{"https://", kBaseHttps}, Scheme{"ftp://", kBaseFtp}}) {
        const QLatin1String prefix(s.prefix);
        if (!a.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const qsizetype slash = a.lastIndexOf(QLatin1Char('/'));
        m_baseLocation = slash < prefix.size() ? a + QLatin1Char('/') : a.left(slash + 1);
        m_baseKind = s.kind;
        return;
    }
    // A file path: our folders separate with '/', so both separators are taken as one.
    QString path = a;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // C:\docs\a.htm becomes C:/docs/. A name without any separator is taken as a folder and gets a
    // slash at its end.
    m_baseLocation = slash < 0 ? path + QLatin1Char('/') : path.left(slash + 1);
    m_baseKind = kBaseFile;
}

void CZelDoc::GetBaseLocation(QString& base, int& kind) const
{
    base = m_baseLocation;
    kind = m_baseKind;
}

QString CZelDoc::GetBaseRoot() const
{
    if (m_baseLocation.isEmpty())
        return {};
    if (m_baseKind != kBaseFile) {
        const qsizetype scheme = m_baseLocation.indexOf(QLatin1String("://"));
        // The search starts behind the three characters of the separator, so it finds the slash
        // that ends the host. SetBaseLocation always stores one there.
        const qsizetype hostEnd = m_baseLocation.indexOf(QLatin1Char('/'), scheme + 3);
        return hostEnd < 0 ? m_baseLocation + QLatin1Char('/') : m_baseLocation.left(hostEnd + 1);
    }
    // A drive path gives its first three characters, C:/docs/ becoming C:/, which relies on
    // SetBaseLocation having turned backslashes into slashes.
    return m_baseLocation.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : m_baseLocation.left(3);
}
