// CZelCntrItem: the container item of one embedded object, the content of a frame of type 14. It
// keeps the object's place and size in document units, the frame that shows it, the object kind
// and a cached picture of the object (the bits of a classic metafile), reads and writes its record
// (element 0x11011400) inside the frame's record, and keeps the object's own storage through the
// framework's item (fw::ClientItem).
//
// Objects cannot be loaded or activated on this system: an item shows its cached picture (kinds 1
// and 3) or a placeholder, and everything it read is written back unchanged. Owned by its frame;
// the document lists it. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "framework/clientitem.h"
#include "model/framecontent.h"
#include "model/modeltypes.h"

class TCFrame;
class CZelDoc;
class CZelView;

class CZelCntrItem : public TCFrameContent, public fw::ClientItem {
public:
    static constexpr uint32_t kTag = 0x11011400;
    static constexpr uint32_t kFixedSize = 64;
    static constexpr uint32_t kVersion = 256;
    // The most metafile bytes a record may carry; larger counts are damage.
    static constexpr uint32_t kMaxCacheBytes = 64u << 20;
    static constexpr int kReadFailedMessage = 9040;
    static constexpr int kStorageFailedMessage = 174;
    // "The object cannot be shown: its data is missing."
    static constexpr unsigned kNoDataText = 491;
    // What a double click on an object says: it cannot be activated here.
    static constexpr unsigned kCannotActivateText = 22962;

    // Object kinds.
    enum : int32_t { kKindOther = 0, kKindMetafile = 1, kKind3D = 2, kKindChart = 3, kKind3DTwin = 4 };

    // A width and height: document units, or HIMETRIC for the object's extents.
    struct ItemSize {
        int32_t cx = 0;
        int32_t cy = 0;
        bool operator==(const ItemSize&) const = default;
    };

    CZelCntrItem() = default;
    ~CZelCntrItem() override;

    // TCFrameContent: the record (and, while a document file is read or written, the item's
    // storage); the frame link; the drawing of a type-14 frame.
    void Serialize(fw::Archive& ar) override;
    void AttachToFrame(TCFrame& frame) override;
    void ShareUnrecordedFrom(const TCFrameContent& source) override;
    void DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame) override;

    // The size in document units and the object's last extent (HIMETRIC) of the current draw
    // aspect: the icon pair while the aspect is 4, else the content pair.
    ItemSize GetExtentField() const;
    void SetExtentField(ItemSize size);
    ItemSize GetObjectExtentField() const;
    void SetObjectExtentField(ItemSize extent);
    // {left, top, left + size.cx, top + size.cy} of the current aspect.
    TRect GetDocRect() const;
    void SetDocRect(const TRect& rect);
    // Tells the document's views that the item changed (hint kind EmbeddedItem).
    void UpdateViews(void* sender);
    void InvalidateItem() { UpdateViews(nullptr); }

    // The object's user-type name as its storage records it (both forms: no registry here);
    // empty when unknown.
    void GetObjectUserType(int form, QString& out) const;
    // Words of the object's user-type name: 2 chart, 3 equation, 4 the 3D object, 5 the chart
    // control; FALSE for other types or when the name is unknown.
    bool IsObjectKind(int type) const;
    // Only kinds 1 and 3 cache a picture, and only a running object supplies one: none runs here,
    // so this keeps what the item has and returns 0.
    int CacheObjectMetafile(const TRect* rect, int flag);
    // Objects are never created from their storages here: nothing to finish, no moniker to force.
    void FinishLoad() {}
    // Activation is not available on this system: FALSE, nothing changes.
    bool DoVerb(int verb, CZelView* view);

    TCFrame* GetFrame() const { return m_frame; }

    int32_t m_left = 0;
    int32_t m_top = 0;
    ItemSize m_iconSize;
    ItemSize m_contentSize;
    ItemSize m_iconObjectExtent;
    ItemSize m_contentObjectExtent;
    int32_t m_frameId = 0;
    int32_t m_kind = kKindOther;
    // The cached metafile's bits (its size is cacheBits.size()).
    std::vector<uint8_t> m_cacheBits;
    int32_t m_resizePending = 0;

private:
    void Load(fw::Archive& ar);
    void Store(fw::Archive& ar);
    // A record or storage that cannot be read ends the document's open rather than losing the
    // object on the next save.
    [[noreturn]] void FailLoad(fw::Archive& ar, int message, bool userException);
    CZelDoc* DocumentOf(fw::Archive& ar) const;

    TCFrame* m_frame = nullptr;
};

// Makes the content of type-14 frames; chains onto the factories already registered. Once, at
// start-up.
void RegisterEmbeddedItemFactory();
