// The document's image store: every picture, animation frame, picture fill and page background
// image held once, addressed by a small key and shared through counted references.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "framework/globalmem.h"
#include "imgdraw.h"

namespace fw {
class Archive;
class DC;
}
class CZelDoc;
struct tagIMAGECALLBACK;

// Image handles are the image engine's: a block holding a packed DIB (first 32-bit value 40) or
// a vector holder (tagVECTORIMAGE) whose metafile block the holder owns.
bool IsDibHandle(HGLOBALMEM image);
// Frees a handle and, for a vector holder, its metafile.
void FreeImageHandle(HGLOBALMEM image);
// A deep copy (the metafile too); null for null or when memory is short.
HGLOBALMEM DuplicateImageHandle(HGLOBALMEM image);
// Both DIBs with equal bytes, or both metafiles of one kind with equal bits.
bool ImageHandlesEqual(HGLOBALMEM a, HGLOBALMEM b);
// A holder for a WMF of width × height units at 1440 per inch that takes the metafile block.
// Null for an EMF (its holder is made by the engine) or when memory is short.
HGLOBALMEM MakeVectorImageBlock(HGLOBALMEM metafile, bool emf, int16_t width, int16_t height);

// What the store needs of the image engine and of the packing library, installed by them at
// start-up. Without a decoder, items that keep only file bytes or a file name have no image;
// without the packer, metafile bits are stored plain and packed bits cannot be read back.
struct TCImgEngineHooks {
    HGLOBALMEM (*decodeBytes)(const std::vector<uint8_t>& bytes, const QString& nameHint) = nullptr;
    HGLOBALMEM (*decodeFile)(const QString& path) = nullptr;
    bool (*pack)(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) = nullptr;
    bool (*unpack)(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) = nullptr;
};
TCImgEngineHooks& ImgEngineHooks();

// TCImgItem: one image of the store with its source file's identity and its reference counts.
// It keeps the decoded image, or the file's encoded bytes, or only a name to read it from.
// Save-time cropping and downscaling need the image engine and are left to it.
class TCImgItem {
public:
    static constexpr uint32_t kTag = 0x11011801;
    static constexpr uint32_t kFixedSize = 56;
    static constexpr int kIdsReadFailed = 9644;

    // Flags of the stored bytes.
    static constexpr uint32_t kNotPlain = 0x1;   // file bytes, or packed
    static constexpr uint32_t kFromImage = 0x2;  // taken from the decoded image
    static bool IsPacked(uint32_t flags) { return (flags & (kNotPlain | kFromImage)) == (kNotPlain | kFromImage); }
    // Kinds of stored bytes.
    static constexpr uint32_t kKindFileBytes = 0;
    static constexpr uint32_t kKindVector = 32;
    static constexpr uint32_t kKindDib = 40;
    static constexpr uint32_t kObjMetafile = 9;
    static constexpr uint32_t kObjEnhMetafile = 13;

    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool IsEmpty() const { return right <= left || bottom <= top; }
    };

    explicit TCImgItem(bool embedded = false) : m_embeddedRefs(embedded ? 1 : 0) {}
    ~TCImgItem();
    TCImgItem(const TCImgItem&) = delete;
    TCImgItem& operator=(const TCImgItem&) = delete;

    // Takes the handle, the key and one reference; notes the named file's times and size and
    // keeps the bytes of a JPEG or TIFF file. 0 when the item already has an image or a key.
    int SetImage(const QString& name, HGLOBALMEM image, int32_t key);
    int32_t GetKey() const { return m_key; }
    void SetKey(int32_t key) { m_key = key; }
    // The decoded image, decoded on first use; the item keeps ownership.
    HGLOBALMEM GetImage();
    bool HasData() const { return m_image || !m_fileBytes.empty() || !m_stored.bits.empty(); }

    int32_t AddRef(bool embedded);
    void Hide(bool embedded);
    void Unhide(bool embedded);
    // True when the item is now unused (its data is then freed).
    bool Release(bool embedded, bool hidden);

    bool IsSameImage(TCImgItem& other);
    bool IsSameFile(const QString& path) const;
    std::unique_ptr<TCImgItem> Clone(bool embedded) const;
    std::unique_ptr<TCImgItem> CloneEmbedded() const { return Clone(true); }
    void FreeData();

    // Writes or reads element 0x11011801 with its name and image bytes. A record that cannot be
    // read shows its message and throws fw::UserException.
    void Serialize(fw::Archive& ar);
    // The item for the presentation viewer's archive: key, flags (bit 0, and bit 1 without kept
    // file bytes), the name as a framework string, then the kept file bytes with their count, or
    // 40, the count and the DIB packed (plain when packing fails), or 32, the 32-byte holder, the
    // metafile's object type, the count and its bits packed (or plain).
    void WriteToArchive(fw::Archive& ar);
    // On a normal save of the document: cuts the save crop out of the stored image (when one user
    // shows it) and downscales it to its largest display size at the resampling resolution, then
    // forgets both wishes. Failures keep the bytes as they were.
    void CompressForSave(CZelDoc* doc);

    int32_t m_resampleMode = -1;
    int32_t m_neverDownscale = 0;
    Rect m_displaySize;
    Rect m_saveCrop;
    QString m_name;
    uint64_t m_creationTime = 0;  // FILETIME
    uint64_t m_lastWriteTime = 0; // FILETIME
    uint32_t m_fileSize = 0;
    uint32_t m_flags = 0;
    int32_t m_key = -1;
    std::vector<uint8_t> m_fileBytes; // the source file's bytes, kept unchanged
    // Image bytes as a document stored them (packed, or plain bytes that are no image this
    // program reads): kept while the image is the one they hold and written back unchanged, so a
    // picture packed by another writer, or damaged, is never dropped. Packed bytes are unpacked
    // when the image is first asked for.
    struct Stored {
        uint32_t flags = 0;
        uint32_t kind = 0;
        uint32_t objectType = 0;
        std::vector<uint8_t> holder;
        std::vector<uint8_t> bits;
    } m_stored;
    int32_t m_embeddedRefs = 0;
    int32_t m_hiddenRefs = 0;
    int32_t m_refs = 0;

private:
    HGLOBALMEM m_image = nullptr;
    bool m_decodeTried = false;
};

// TCImgStack: the store (it owns its items, in insertion order). Loading images from files and
// resources, effect images, masks and drawing go through the image engine and come with it.
class TCImgStack {
public:
    static constexpr uint32_t kTag = 0x11011800;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kIdsReadFailed = 9645;

    TCImgStack() = default;
    TCImgStack(const TCImgStack&) = delete;
    TCImgStack& operator=(const TCImgStack&) = delete;

    // Wraps the handle in a new item and adds it; 0 for a null handle.
    int32_t AddImageData(const QString& name, HGLOBALMEM image, bool embedded);
    // Shares an identical item (one more reference) or appends the item under a fresh key.
    int32_t AddItem(std::unique_ptr<TCImgItem> item, bool embedded);
    // The same with a copy of the item (which stays the caller's).
    int32_t AddItem(const TCImgItem& item, bool embedded);
    int32_t AddItemNewKey(std::unique_ptr<TCImgItem> item);
    int32_t AddItemNewKey(const TCImgItem& item, bool embedded);
    // An item without data under a fresh key, with one reference.
    int32_t AddEmptyItem();
    // The key of a picture file, with one more reference: the stored item of that file, else the
    // file decoded by the image engine's hook. 0 when it cannot be read.
    // With a callback record the image engine decodes the file itself and fills the record
    // (transparent colour, an animated picture's frames), also for a file the store already holds.
    int32_t LoadImage(const QString& path, bool embedded, tagIMAGECALLBACK* callback = nullptr);
    // A bitmap of the program's resources (the broken-picture placeholder is kBrokenImageResource),
    // under the name "#Broken": one item however many pictures fall back to it. 0 when the
    // resources have no such bitmap. The callback record is left as it is.
    int32_t LoadImage(uint16_t resourceId, bool embedded, tagIMAGECALLBACK* callback = nullptr);
    static constexpr uint16_t kBrokenImageResource = 645;
    static inline const QString kBrokenImageName = QStringLiteral("#Broken");
    int32_t NextFreeKey() const;

    TCImgItem* FindItem(int32_t key) const;
    int FindIndex(int32_t key) const;
    int32_t FindByFile(const QString& path) const;
    QString GetImageName(int32_t key) const;
    HGLOBALMEM GetImage(int32_t key);
    // The DIB's 40-byte header; for a vector image zeros with its width and height (a WMF's box,
    // an EMF's bounds × 35); all zeros when the key or its image is absent.
    void GetImageHeader(int32_t key, uint8_t out[40]);
    bool IsDisplayable(int32_t key, HGLOBALMEM image = nullptr);

    int32_t AddRef(int32_t key, bool embedded);
    void HideImage(int32_t key, bool embedded);
    void UnhideImage(int32_t key, bool embedded);
    // Deletes the item when its last reference goes.
    void ReleaseImage(int32_t key, bool embedded, bool hidden);

    // A user read after the store adds its reference; an embedded one counts as embedded only
    // when the item holds data.
    void AddLoadedUser(int32_t key, bool embedded);
    // Counts every reference again from the document's users (key, embedded) after a load. Until
    // then the items keep the counts they were stored with, so that no picture whose users
    // cannot be counted is dropped by the next save.
    void RebuildReferences(const std::vector<std::pair<int32_t, bool>>& users);

    // ---- effects and drawing (pictures/storedraw.cpp) ----
    // A new item holding the image with the effect applied (reduced for a palette display), and in
    // maskKey the key of its transparency mask when the effect asks for one; 0 when the effect
    // changes nothing and the image itself can be shown.
    int32_t GetEffectImage(int32_t key, tagIMGEFFECT& effect, int32_t* maskKey);
    // A new unnamed item holding the mask of a DIB (0 for a vector image or on failure).
    int32_t MakeMask(HGLOBALMEM dib, HGLOBALMEM unprocessed, tagIMGEFFECT& effect);
    // Draws the key's image (with the mask's) into dest through the image engine; 1 when drawn, 0
    // when the key or its image is absent.
    int DrawImage(int32_t key, int32_t maskKey, fw::DC* dc, const tagRECT32& dest, tagIMGEFFECT* effect,
                  CZelDoc* doc, const tagDRAWSHAPE* fill);

    int CountEmbeddedItems() const;
    int GetSize() const { return int(m_items.size()); }
    TCImgItem* GetAt(int i) const { return i >= 0 && i < GetSize() ? m_items[size_t(i)].get() : nullptr; }
    void RemoveAll() { m_items.clear(); }

    // Writes the items with embedded references, or reads a store (which replaces this one; the
    // items keep their stored counts). A store that cannot be read shows its message and throws
    // fw::UserException, unchanged.
    void Serialize(fw::Archive& ar);

    int m_displayDepth = 0; // 4 or 8 limit effect images to palette displays; else no limit

private:
    int32_t Append(std::unique_ptr<TCImgItem> item);
    std::vector<std::unique_ptr<TCImgItem>> m_items;
    // The outline of the last mask, moved to image pixels (the effect record points at it).
    std::vector<QPoint> m_outlinePixels;
    tagIMGOUTLINE m_outlineCopy;
};

// After a load: every embedded picture whose key has no item gets an empty item instead, so that
// it draws as missing. The pictures hand in their keys, which are updated in place.
void RepairImageStack(TCImgStack& store, const std::vector<int32_t*>& embeddedPictureKeys);
