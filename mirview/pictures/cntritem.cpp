#include "pictures/cntritem.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/document.h"
#include "framework/exceptions.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/modelprompt.h"
#include "outside/docstore/docstore.h"
#include "view/pagedraw.h"

namespace {

constexpr size_t kTailHead = 8; // kind, byte count

} // namespace

CZelCntrItem::~CZelCntrItem() = default;

// ---- extents -----------------------------------------------------------------------------------

CZelCntrItem::ItemSize CZelCntrItem::GetExtentField() const
{
    return m_drawAspect == kAspectIcon ? m_iconSize : m_contentSize;
}

void CZelCntrItem::SetExtentField(ItemSize size)
{
    (m_drawAspect == kAspectIcon ? m_iconSize : m_contentSize) = size;
}

CZelCntrItem::ItemSize CZelCntrItem::GetObjectExtentField() const
{
    return m_drawAspect == kAspectIcon ? m_iconObjectExtent : m_contentObjectExtent;
}

void CZelCntrItem::SetObjectExtentField(ItemSize extent)
{
    (m_drawAspect == kAspectIcon ? m_iconObjectExtent : m_contentObjectExtent) = extent;
}

TRect CZelCntrItem::GetDocRect() const
{
    const ItemSize size = GetExtentField();
    return TRect{m_left, m_top, m_left + size.cx, m_top + size.cy};
}

void CZelCntrItem::SetDocRect(const TRect& rect)
{
    m_left = rect.left;
    m_top = rect.top;
    SetExtentField({rect.Width(), rect.Height()});
}

void CZelCntrItem::UpdateViews(void* sender)
{
    if (fw::Document* doc = GetDocument())
        doc->UpdateAllViews(static_cast<fw::Document::Listener*>(sender), 0, {fw::HintKind::EmbeddedItem, this});
}

// ---- the object -------------------------------------------------------------------------------

void CZelCntrItem::GetObjectUserType(int, QString& out) const
{
    out = GetStoredUserType();
}

bool CZelCntrItem::IsObjectKind(int type) const
{
    QString name;
    GetObjectUserType(2, name);
    if (name.isEmpty())
        return false;
    auto has = [&](const char16_t* word) { return name.contains(QString::fromUtf16(word)); };
    switch (type) {
    case 2: return has(u"Chart") || has(u"챠트") || has(u"차트");
    case 3: return has(u"Equation") || has(u"수식");
    case 4: return has(u"Zel3D");
    case 5: return has(u"ZelChart");
    default: return false;
    }
}

int CZelCntrItem::CacheObjectMetafile(const TRect*, int)
{
    return 0;
}

bool CZelCntrItem::DoVerb(int, CZelView*)
{
    return false;
}

void CZelCntrItem::AttachToFrame(TCFrame& frame)
{
    m_frame = &frame;
    m_frameId = frame.m_id;
}

void CZelCntrItem::ShareUnrecordedFrom(const TCFrameContent& source)
{
    if (auto* item = dynamic_cast<const CZelCntrItem*>(&source))
        ShareStorageFrom(*item);
}

// ---- storage -----------------------------------------------------------------------------------

CZelDoc* CZelCntrItem::DocumentOf(fw::Archive& ar) const
{
    return dynamic_cast<CZelDoc*>(ar.GetDocument());
}

void CZelCntrItem::FailLoad(fw::Archive& ar, int message, bool userException)
{
    if (message)
        ShowModelMessage(message);
    // Only the read of a document file fails the open; a copy through memory just fails.
    fw::Document* doc = ar.GetDocument();
    if (doc && doc->GetItemRootStorage())
        CZelDoc::GetLoadContext().embeddedItemFailed = true;
    if (userException)
        throw fw::UserException();
    throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
}

void CZelCntrItem::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CZelCntrItem::Load(fw::Archive& ar)
{
    ElementPtr e = NewElement(kTag, kFixedSize);
    if (!TReadElement(ar, e.get()) || !e->fixed)
        FailLoad(ar, kReadFailedMessage, true);
    fw::Document* doc = ar.GetDocument();
    if (!GetDocument() && doc)
        doc->AddItem(this);

    const fw::RecordView r(e->fixed, kFixedSize);
    if (r.U32(0) != kVersion)
        FailLoad(ar, 0, false);
    // The tail's count comes from the file: checked against the element and the cache limit
    // before anything is taken from it.
    int32_t kind = kKindOther;
    uint32_t count = 0;
    if (e->tailSize) {
        const fw::RecordView tail(e->tail, e->tailSize);
        if (e->tailSize < kTailHead)
            FailLoad(ar, kReadFailedMessage, true);
        kind = tail.I32(0);
        count = tail.U32(4);
        if (count > e->tailSize - kTailHead || count > kMaxCacheBytes)
            FailLoad(ar, kReadFailedMessage, true);
    }
    m_itemNumber = r.U32(4);
    m_drawAspect = r.U32(12);
    m_monikerAssigned = r.U16(16) != 0;
    // No object is loaded to say what it is: the stored item type is kept, so the record comes
    // back as it was.
    m_itemType = r.U16(18);
    m_left = r.I32(20);
    m_top = r.I32(24);
    m_iconSize = {r.I32(28), r.I32(32)};
    m_iconObjectExtent = {r.I32(36), r.I32(40)};
    m_contentSize = {r.I32(44), r.I32(48)};
    m_contentObjectExtent = {r.I32(52), r.I32(56)};
    m_frameId = r.I32(60);
    m_kind = kind;
    m_cacheBits.clear();
    if (kind == kKindMetafile || kind == kKindChart)
        m_cacheBits.assign(e->tail + kTailHead, e->tail + kTailHead + count);

    if (fw::Storage* root = doc ? doc->GetItemRootStorage() : nullptr) {
        // A missing storage leaves the item without its object (it shows the placeholder and
        // keeps its record); a storage that is there but cannot be read ends the open.
        try {
            ReadItem(*root);
        } catch (const std::exception&) {
            if (doc)
                doc->RemoveItem(this);
            FailLoad(ar, kStorageFailedMessage, true);
        }
    } else if (doc) {
        // Read back from memory (a page or frame copy of this document): the storage is the one
        // the document's item of that number holds.
        for (const fw::ClientItem* other : doc->GetItems())
            if (other != this && other->m_itemNumber == m_itemNumber && other->HasStorage()) {
                ShareStorageFrom(*other);
                break;
            }
    }
    FinishLoad();
    if (doc)
        doc->RaiseNextItemNumber(m_itemNumber);
}

void CZelCntrItem::Store(fw::Archive& ar)
{
    fw::Document* doc = ar.GetDocument();
    fw::Storage* root = doc ? doc->GetItemRootStorage() : nullptr;
    if (root) {
        if (!GetDocument())
            doc->AddItem(this);
        // Copies of one item share its number: the first written keeps it, the others take new
        // numbers, so no storage is written over another.
        while (root->Exists(GetItemStorageName()))
            m_itemNumber = GetDocument()->GetNewItemNumber();
    }
    if (m_frame && m_frame->m_id != m_frameId)
        m_frameId = m_frame->m_id;
    if ((m_kind == kKindMetafile || m_kind == kKindChart) && m_cacheBits.empty())
        CacheObjectMetafile(nullptr, 0);
    if (m_kind == kKind3D || m_kind == kKind3DTwin)
        m_cacheBits.clear();

    fw::RecordBuffer r(kFixedSize);
    r.U32(0, kVersion);
    r.U32(4, m_itemNumber);
    r.U32(8, 0);
    r.U32(12, m_drawAspect);
    r.U16(16, m_monikerAssigned ? 1 : 0);
    r.U16(18, m_itemType);
    r.I32(20, m_left);
    r.I32(24, m_top);
    r.I32(28, m_iconSize.cx);
    r.I32(32, m_iconSize.cy);
    r.I32(36, m_iconObjectExtent.cx);
    r.I32(40, m_iconObjectExtent.cy);
    r.I32(44, m_contentSize.cx);
    r.I32(48, m_contentSize.cy);
    r.I32(52, m_contentObjectExtent.cx);
    r.I32(56, m_contentObjectExtent.cy);
    r.I32(60, m_frameId);

    uint32_t tailSize = 0;
    if (m_kind == kKindMetafile || m_kind == kKindChart)
        tailSize = uint32_t(kTailHead + m_cacheBits.size());
    else if (m_kind == kKind3D || m_kind == kKind3DTwin)
        tailSize = kTailHead;
    ElementPtr e = NewElement(kTag, kFixedSize, tailSize);
    AllocElementParts(e.get());
    std::copy(r.data(), r.data() + kFixedSize, e->fixed);
    if (tailSize) {
        fw::PutU32(e->tail, uint32_t(m_kind));
        fw::PutU32(e->tail + 4, uint32_t(tailSize - kTailHead));
        std::copy(m_cacheBits.begin(), m_cacheBits.end(), e->tail + kTailHead);
    }
    TWriteElement(ar, e.get());
    if (root)
        WriteItem(*root);
}

// ---- drawing -----------------------------------------------------------------------------------

void CZelCntrItem::DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame)
{
    TRect device = ctx.ToDevice(frame.m_rect);
    if (device.left > device.right)
        std::swap(device.left, device.right);
    if (device.top > device.bottom)
        std::swap(device.top, device.bottom);
    const bool printing = dc.IsPrinting() || (ctx.doc && ctx.doc->m_printing);
    const QString userType = GetStoredUserType();
    const QString placeholderText = HasStorage() && !userType.isEmpty() ? userType : fw::LoadResourceString(kNoDataText);
    // With pictures switched off, the screen shows the object's name in its place.
    if (!printing && !ctx.options.Get(5)) {
        frame.DrawPlaceholder(&dc, &device, placeholderText, 0);
        return;
    }
    // No object runs here to draw itself: an item with its storage shows its cached picture, and
    // every other item the placeholder.
    const bool cached = (m_kind == kKindMetafile || m_kind == kKindChart) && !m_cacheBits.empty();
    if (cached && HasStorage() && device.Width() > 0 && device.Height() > 0) {
        const int level = dc.SaveDC();
        dc.IntersectClipRect(device.left, device.top, device.right, device.bottom);
        const bool played = fw::PlayWmf(dc, m_cacheBits, QRect(device.left, device.top, device.Width(), device.Height()));
        dc.RestoreDC(level);
        if (played)
            return;
    }
    frame.DrawPlaceholder(&dc, &device, placeholderText, 0);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterEmbeddedItemFactory()
{
    TCFrameFactories& factories = FrameFactories();
    TCFrameFactories::ContentFactory others = factories.content;
    factories.content = [others](int type) -> std::unique_ptr<TCFrameContent> {
        if (type == TCFrame::kOleItem)
            return std::make_unique<CZelCntrItem>();
        return others ? others(type) : nullptr;
    };
}
