/*
 * Keeps a document's pictures in a keyed, reference-counted list and moves them to and from the
 * document archive. An item's picture can be an image handle, the bytes of a JPEG or TIFF file,
 * stored bytes as they were read, or only a file name; GetImage turns the last three into a handle
 * on first request, through the shared engine hooks. Adding a picture looks for an equal item
 * first and shares its key, and releasing the last visible or hidden user drops the item. On load,
 * items come in with their stored counts; RebuildReferences can then recount the users, and
 * RepairImageStack gives an empty item to keys that name none.
 */
#include "pictures/imgstack.h"

#include "docfile/zeldoc.h"
#include "imgfx.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "framework/archive.h"
#include "framework/records.h"
#include "include/imagefilter.h"
#include "model/elementio.h"

namespace {

// The vector holder as the file stores it: the placeable fields, a handle field of no meaning
// outside the program that wrote it, and the holder's size.
constexpr size_t kStoredHolderSize = 32;

// Tells a vector holder from a packed DIB by exclusion: the block must be large enough for a
// holder and must not begin with the DIB header size. The copy in v still points at the metafile
// owned by the block, so freeing both through separate paths would free it twice.
bool ReadHolder(HGLOBALMEM h, tagVECTORIMAGE& v)
{
    if (!h || GlobalMemSize(h) < sizeof(tagVECTORIMAGE) || IsDibHandle(h))
        return false;
    std::memcpy(&v, h->data, sizeof v);
    return true;
}

// Returns a new block that the caller owns, or null when the allocation fails.
HGLOBALMEM BlockFrom(const uint8_t* data, size_t size)
{
    HGLOBALMEM h = GlobalMemAlloc(0, size);
    if (h)
        std::memcpy(h->data, data, size);
    return h;
}

// A packed DIB handle from bytes that claim to be one; null when they are not a DIB.
HGLOBALMEM DibFrom(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < kDibHeaderSize || fw::GetU32(bytes.data()) != kDibHeaderSize)
        return nullptr;
    return BlockFrom(bytes.data(), bytes.size());
}

bool IsEnhanced(const std::vector<uint8_t>& bits) { return IsEnhancedMetafileBytes(bits.data(), bits.size()); }
// A null metafile counts as not enhanced, so GetImageHeader falls back to the holder's box instead
// of reading a header through a null handle.
bool IsEnhanced(HGLOBALMEM metafile) { return metafile && IsEnhancedMetafileBytes(metafile->data, metafile->size); }

// A holder around metafile bits with the stored holder's placeable fields as they were written
// (the box of an enhanced metafile whose maker stated one included). A Windows metafile, told by
// its bits, always has the key.
HGLOBALMEM VectorFrom(std::span<const uint8_t> storedHolder, const std::vector<uint8_t>& bits)
{
    if (bits.empty())
        return nullptr;
    HGLOBALMEM meta = BlockFrom(bits.data(), bits.size());
    HGLOBALMEM holder = meta ? GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE)) : nullptr;
    // Either allocation may have failed; the metafile block has no owner until a holder points at
    // it, so it is released here.
    if (!holder) {
        GlobalMemFree(meta);
        return nullptr;
    }
    tagVECTORIMAGE v;
    fw::RecordView s(storedHolder);
    v.key = IsEnhanced(bits) ? s.U32(0) : kVectorImageKey;
    v.hmf = s.U16(4);
    v.left = s.I16(6);
    v.top = s.I16(8);
    v.right = s.I16(10);
    v.bottom = s.I16(12);
    v.inch = s.U16(14);
    v.reserved = s.U32(16);
    v.checksum = s.U16(20);
    v.metafile = meta;
    std::memcpy(holder->data, &v, sizeof v);
    return holder;
}

// Gives 0 for an invalid time, which birthTime returns on file systems that keep no creation time.
// The start of 1970 becomes 11644473600000 * 10000 = 116444736000000000.
uint64_t FileTime(const QDateTime& t)
{
    if (!t.isValid())
        return 0;
    // 100-nanosecond steps since 1601-01-01.
    return uint64_t(t.toMSecsSinceEpoch() + 11644473600000LL) * 10000u;
}

// What tells one state of a file on disk from another. When exists is false the other fields stay
// 0.
struct FileIdentity {
    bool exists = false;
    uint64_t created = 0, written = 0;
    uint32_t size = 0;
};

FileIdentity Identify(const QString& path)
{
    QFileInfo info(path);
    FileIdentity id;
    if (!info.isFile())
        return id;
    id.exists = true;
    id.created = FileTime(info.birthTime());
    id.written = FileTime(info.lastModified());
    // Only the low 32 bits are kept, to match the 32-bit size field in the item and its record.
    id.size = uint32_t(info.size());
    return id;
}

} // namespace

// ---- image handles ----

bool IsDibHandle(HGLOBALMEM image)
{
    // The first four bytes decide: a packed DIB starts with its header size, while a vector holder
    // has its key there. The test says nothing about the rest of the block, so callers that read
    // further check the size themselves.
    return image && GlobalMemSize(image) >= 4 && fw::GetU32(image->data) == kDibHeaderSize;
}

// Frees the metafile before the holder, because the only pointer to it lies inside the holder. A
// DIB is a single block and skips that step.
void FreeImageHandle(HGLOBALMEM image)
{
    tagVECTORIMAGE v;
    if (ReadHolder(image, v))
        GlobalMemFree(v.metafile);
    GlobalMemFree(image);
}

// Makes a deep copy: a holder gets its own metafile, since two holders sharing one would both free
// it in FreeImageHandle. Null means a null input or a failed allocation, and a half-made copy is
// released.
HGLOBALMEM DuplicateImageHandle(HGLOBALMEM image)
{
    if (!image)
        return nullptr;
    tagVECTORIMAGE v;
    if (!ReadHolder(image, v))
        return BlockFrom(image->data, image->size);
    HGLOBALMEM meta = v.metafile ? BlockFrom(v.metafile->data, v.metafile->size) : nullptr;
    if (v.metafile && !meta)
        return nullptr;
    HGLOBALMEM copy = BlockFrom(image->data, image->size);
    if (!copy) {
        GlobalMemFree(meta);
        return nullptr;
    }
    // The block copy above still carries the source's metafile pointer, so it is replaced before
    // the copy leaves this method.
    v.metafile = meta;
    std::memcpy(copy->data, &v, sizeof v);
    return copy;
}

// Compares contents, not pointers. Null equals nothing, not even another null, so two items
// without an image are never merged on that ground. For two holders only the metafile bits count;
// a different box does not make them differ.
bool ImageHandlesEqual(HGLOBALMEM a, HGLOBALMEM b)
{
    if (!a || !b)
        return false;
    if (IsDibHandle(a) || IsDibHandle(b))
        return IsDibHandle(a) && IsDibHandle(b) && a->size == b->size && std::memcmp(a->data, b->data, a->size) == 0;
    tagVECTORIMAGE va, vb;
    if (!ReadHolder(a, va) || !ReadHolder(b, vb) || !va.metafile || !vb.metafile)
        return false;
    // Equal bits are metafiles of one kind.
    return va.metafile->size == vb.metafile->size && std::memcmp(va.metafile->data, vb.metafile->data, va.metafile->size) == 0;
}

// On success the holder owns the metafile. On a null return, given for an enhanced metafile, a
// null one or a failed allocation, the metafile still belongs to the caller.
HGLOBALMEM MakeVectorImageBlock(HGLOBALMEM metafile, bool emf, int16_t width, int16_t height)
{
    if (emf || !metafile)
        return nullptr;
    HGLOBALMEM holder = GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE));
    if (!holder)
        return nullptr;
    tagVECTORIMAGE v;
    v.key = kVectorImageKey;
    v.right = width;
    v.bottom = height;
    // The box is in units of 1/1440 inch, so a width of 2880 is two inches.
    v.inch = 1440;
    // The placeable header's checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19.
    // The fields must therefore be set before this copy is taken.
    uint8_t head[20];
    std::memcpy(head, &v, sizeof head);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= fw::GetU16(head + 2 * i);
    v.checksum = sum;
    v.metafile = metafile;
    std::memcpy(holder->data, &v, sizeof v);
    return holder;
}

// One set of hooks serves the whole program, built on first use. A hook may be unset, so each use
// in the items tests it before calling.
TCImgEngineHooks& ImgEngineHooks()
{
    static TCImgEngineHooks hooks;
    return hooks;
}

// ---- TCImgItem ----

TCImgItem::~TCImgItem()
{
    FreeData();
}

// Takes ownership of the image and counts one visible user. A return of 0 means the item already
// had an image or a key; nothing was taken then, and the caller still owns the handle.
int TCImgItem::SetImage(const QString& name, HGLOBALMEM image, int32_t key)
{
    if (m_image || m_key != -1)
        return 0;
    m_image = image;
    // Marks the image as settled, so GetImage hands back this handle, even a null one, without
    // trying to decode the name.
    m_decodeTried = true;
    m_key = key;
    ++m_refs;
    if (name.isEmpty())
        return 1;
    m_name = name;
    // Such a name is kept, but the disk is not asked about it. The size and times stay as they
    // were, and IsSameImage then compares the images if the size is 0.
    if (name.size() >= 260)
        return 1;
    const FileIdentity id = Identify(name);
    if (!id.exists)
        return 1;
    m_creationTime = id.created;
    m_lastWriteTime = id.written;
    m_fileSize = id.size;
    // JPEG and TIFF files are kept as they are; the content tells, else the name.
    const char* sniffed = CImgFX::GetImageFileType(name, nullptr);
    // The match is on a part of the lowered text, so with no sniffed type a name such as SCAN.TIFF
    // becomes scan.tiff and matches ".tif".
    const QString type = sniffed ? QString::fromLatin1(sniffed).toLower() : name.toLower();
    const bool keepBytes = type.contains(QLatin1String(".jpg")) || type.contains(QLatin1String(".tif"));
    if (keepBytes && m_fileSize) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            m_fileBytes.assign(bytes.begin(), bytes.end());
            // Without kFromImage beside it, this flag marks the bytes as a whole file; Serialize
            // relies on the same pairing when it loads.
            m_flags = kNotPlain;
        }
    }
    return 1;
}

// Decodes at most once and remembers a failure too, so drawing a broken picture does not repeat
// the work. Sources are tried in a fixed order: stored bytes, then file bytes, then the named
// file; stored bytes that fail do not fall through to the name. The handle stays owned by the
// item, and callers must not free it.
HGLOBALMEM TCImgItem::GetImage()
{
    if (m_image || m_decodeTried)
        return m_image;
    m_decodeTried = true;
    const TCImgEngineHooks& hooks = ImgEngineHooks();
    if (!m_stored.bits.empty()) {
        // Only packed bytes can still become an image; the stored bytes stay either way and are
        // what the next save writes while this image is unchanged.
        if (IsPacked(m_stored.flags) && (m_stored.kind == kKindDib || m_stored.kind == kKindVector)) {
            std::vector<uint8_t> out;
            if (hooks.unpack && hooks.unpack(m_stored.bits, out))
                m_image = m_stored.kind == kKindDib ? DibFrom(out) : VectorFrom(m_stored.holder, out);
            if (!m_image)
                m_decodeTried = hooks.unpack != nullptr; // asked again once an unpacker is there
        }
    } else if (!m_fileBytes.empty()) {
        if (hooks.decodeBytes)
            m_image = hooks.decodeBytes(m_fileBytes, m_name);
    } else if (!m_name.isEmpty() && !m_name.startsWith('#') && hooks.decodeFile) {
        m_image = hooks.decodeFile(m_name);
    }
    return m_image;
}

int32_t TCImgItem::AddRef(bool embedded)
{
    ++m_refs;
    if (embedded)
        ++m_embeddedRefs;
    return m_key;
}

// Moves one user from the visible to the hidden count. The sum stays the same, so hiding the last
// visible user does not free the picture and Unhide can bring it back.
void TCImgItem::Hide(bool embedded)
{
    --m_refs;
    if (embedded)
        --m_embeddedRefs;
    ++m_hiddenRefs;
}

void TCImgItem::Unhide(bool embedded)
{
    ++m_refs;
    if (embedded)
        ++m_embeddedRefs;
    --m_hiddenRefs;
}

// Returns true when no visible or hidden user is left; the data is freed by then and the owner
// must drop the item. With m_refs 1 and m_hiddenRefs 1, a visible release gives 0 and 1 and
// returns false, and a hidden release after it gives 0 and 0 and returns true.
bool TCImgItem::Release(bool embedded, bool hidden)
{
    if (hidden) {
        // A hidden user holds a hidden reference whatever its kind; its embedded reference went
        // when it was hidden.
        if (m_hiddenRefs > 0)
            --m_hiddenRefs;
    } else {
        // A visible release with no matching reference changes nothing, which keeps both counts
        // from going below zero.
        if (m_refs <= 0 || (embedded && m_embeddedRefs <= 0))
            return false;
        --m_refs;
        if (embedded)
            --m_embeddedRefs;
    }
    if (m_refs == 0 && m_hiddenRefs == 0) {
        FreeData();
        return true;
    }
    return false;
}

// Names, sizes and times must agree first. Items with a file size are then equal without looking
// at their pixels; the others are compared by image, which may decode both, so neither item can be
// const.
bool TCImgItem::IsSameImage(TCImgItem& o)
{
    if (m_name.compare(o.m_name, Qt::CaseInsensitive) != 0 || m_fileSize != o.m_fileSize ||
        m_creationTime != o.m_creationTime || m_lastWriteTime != o.m_lastWriteTime)
        return false;
    if (m_fileSize != 0)
        return true;
    return ImageHandlesEqual(GetImage(), o.GetImage());
}

// Asks the disk again, so a file that was rewritten under the same name no longer matches. Names
// starting with '#' have no file and match by name alone.
bool TCImgItem::IsSameFile(const QString& path) const
{
    if (m_name.compare(path, Qt::CaseInsensitive) != 0)
        return false;
    if (path.startsWith('#'))
        return true;
    const FileIdentity id = Identify(path);
    return id.exists && id.size == m_fileSize && id.created == m_creationTime && id.written == m_lastWriteTime;
}

// The copy starts with one visible user of its own, whatever the counts of the source. It also
// carries the source's key, which Append replaces when the copy enters a stack.
std::unique_ptr<TCImgItem> TCImgItem::Clone(bool embedded) const
{
    auto c = std::make_unique<TCImgItem>(embedded);
    c->m_name = m_name;
    // File bytes are enough to decode from again, so an image already made from them is not
    // duplicated.
    if (!m_fileBytes.empty()) {
        c->m_fileBytes = m_fileBytes;
    } else {
        if (m_image)
            c->m_image = DuplicateImageHandle(m_image);
        c->m_stored = m_stored;
    }
    c->m_key = m_key;
    c->m_creationTime = m_creationTime;
    c->m_lastWriteTime = m_lastWriteTime;
    c->m_fileSize = m_fileSize;
    c->m_flags = m_flags;
    c->m_refs = 1;
    return c;
}

// Drops the image and its bytes but leaves the name, key, identity and counts. Clearing
// m_decodeTried lets a later GetImage start over from the name.
void TCImgItem::FreeData()
{
    FreeImageHandle(m_image);
    m_image = nullptr;
    m_decodeTried = false;
    m_fileBytes.clear();
    m_fileBytes.shrink_to_fit();
    m_stored = {};
}

// Writes or reads one record: fixed fields, then a tail holding the name, the stored holder for a
// vector image, and the image bytes. The offsets on the two sides must stay in step.
void TCImgItem::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Runs before HasData and the choice of source below, so both see the item as this call
        // leaves it. The document pointer is null when the archive belongs to another kind of
        // document.
        CompressForSave(dynamic_cast<CZelDoc*>(ar.GetDocument()));
        // The length goes into a 16-bit field, so a longer name is cut to 65535 units.
        const QString name = m_name.left(std::numeric_limits<uint16_t>::max());
        fw::RecordBuffer tail;
        tail.Utf16(0, name);
        size_t at = 2 * size_t(name.size());
        uint32_t flags = 0, kind = 0, count = 0, objectType = 0;
        // Without data the embedded count is written as 0, which tells the reader that no image
        // bytes follow the name.
        int32_t embedded = HasData() ? m_embeddedRefs : 0;
        tagVECTORIMAGE v;
        if (embedded > 0 && !m_fileBytes.empty()) {
            flags = kNotPlain;
            kind = kKindFileBytes;
            count = uint32_t(m_fileBytes.size());
            tail.Bytes(at, m_fileBytes.data(), m_fileBytes.size());
        } else if (embedded > 0 && !m_stored.bits.empty()) {
            // Never repacked or rebuilt here: written back exactly as it was read.
            flags = m_stored.flags;
            kind = m_stored.kind;
            objectType = m_stored.objectType;
            count = uint32_t(m_stored.bits.size());
            if (kind == kKindVector) {
                tail.Bytes(at, m_stored.holder.data(), m_stored.holder.size());
                at += m_stored.holder.size();
            }
            tail.Bytes(at, m_stored.bits.data(), m_stored.bits.size());
        } else if (embedded > 0 && IsDibHandle(m_image)) {
            flags = kFromImage;
            kind = kKindDib;
            count = uint32_t(m_image->size);
            tail.Bytes(at, m_image->data, m_image->size);
        } else if (embedded > 0 && ReadHolder(m_image, v) && v.metafile) {
            // The kind of metafile is told by its bits; the placeable fields (zero in a holder
            // without a box) are stored as the holder has them.
            kind = kKindVector;
            objectType = IsEnhanced(v.metafile) ? kObjEnhMetafile : kObjMetafile;
            fw::RecordBuffer holder(kStoredHolderSize);
            // The first 22 bytes are the placeable fields up to and including the checksum. The
            // in-memory metafile pointer comes after them and is not written.
            uint8_t head[22];
            std::memcpy(head, &v, sizeof head);
            holder.Bytes(0, head, sizeof head);
            holder.U32(28, kStoredHolderSize);
            tail.Bytes(at, holder.data(), kStoredHolderSize);
            at += kStoredHolderSize;
            std::vector<uint8_t> bits(v.metafile->data, v.metafile->data + v.metafile->size), packed;
            const auto pack = ImgEngineHooks().pack;
            // When there is no packer or it fails, the plain bits are written with kFromImage
            // alone, so the flags always agree with the bytes that follow.
            if (pack && pack(bits, packed)) {
                flags = kNotPlain | kFromImage;
                bits = std::move(packed);
            } else {
                flags = kFromImage;
            }
            count = uint32_t(bits.size());
            tail.Bytes(at, bits.data(), bits.size());
        } else {
            // Nothing could be written for this item, so the count must be 0 or the reader would
            // expect image bytes.
            embedded = 0;
        }
        fw::RecordBuffer f(kFixedSize);
        f.I32(0, m_key);
        f.U32(4, flags);
        f.U32(8, m_fileSize);
        f.U64(12, m_creationTime);
        f.U64(20, m_lastWriteTime);
        f.I32(28, m_refs);
        f.I32(32, embedded);
        f.U32(36, kind);
        f.U32(40, count);
        f.U32(44, objectType);
        f.U16(52, uint16_t(name.size()));
        WriteModelElement(ar, kTag, f, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView f = e.View(), t(e.tail);
    // The length counts UTF-16 units, so it is doubled. For a vector picture with a 5-unit name
    // and a count of 100, the name fills bytes 0 to 9 of the tail, the holder 10 to 41 and the
    // image 42 to 141.
    const size_t nameBytes = 2 * size_t(f.U16(52));
    const int32_t embedded = f.I32(32);
    const uint32_t flags = f.U32(4), kind = f.U32(36), count = f.U32(40), objectType = f.U32(44);
    const size_t holderBytes = (embedded > 0 && kind == kKindVector) ? kStoredHolderSize : 0;
    const size_t dataBytes = embedded > 0 ? count : 0;
    // The name, the holder and the image bytes must all be in the tail.
    if (!t.Has(0, nameBytes) || !t.Has(nameBytes, holderBytes) || !t.Has(nameBytes + holderBytes, dataBytes))
        FailModelRead(kIdsReadFailed);

    // Comes after the bounds checks, so the old contents are not dropped before the record is
    // known to be whole.
    FreeData();
    // The stored counts stand until the document counts its users again; without that count a
    // picture whose users are not known here would be dropped by the next save.
    m_hiddenRefs = 0;
    m_refs = std::max(f.I32(28), 0);
    m_embeddedRefs = 0;
    m_key = f.I32(0);
    m_flags = flags;
    m_fileSize = f.U32(8);
    m_creationTime = f.U64(12);
    m_lastWriteTime = f.U64(20);
    m_name = t.Utf16(0, nameBytes / 2);
    // A picture that is only linked ends here. FreeData has cleared m_decodeTried, so GetImage can
    // still load it by name.
    if (embedded <= 0)
        return;
    m_embeddedRefs = embedded;
    const std::span<const uint8_t> holder = t.Sub(nameBytes, holderBytes);
    const std::span<const uint8_t> data = t.Sub(nameBytes + holderBytes, dataBytes);
    std::vector<uint8_t> bytes(data.begin(), data.end());

    // A whole file's bytes, as SetImage keeps them; they are decoded on first request.
    if ((flags & kNotPlain) && !(flags & kFromImage)) {
        m_fileBytes = std::move(bytes);
        m_decodeTried = false;
        return;
    }
    // Plain image bytes become the image at once (a metafile's kind told by its bits, whatever
    // the object type says); packed ones when the image is first asked for.
    if (!IsPacked(flags)) {
        if (kind == kKindDib && count != 0)
            m_image = DibFrom(bytes);
        else if (kind == kKindVector)
            m_image = VectorFrom(holder, bytes);
    }
    // Whatever did not become an image is kept as it was stored, so the next save gives it back:
    // the item draws as missing, but no picture the document names loses its bytes.
    if (!m_image && !bytes.empty())
        m_stored = {flags, kind, objectType, std::vector<uint8_t>(holder.begin(), holder.end()), std::move(bytes)};
    // Only packed bytes are left for GetImage to try. A packed record with no bytes counts as
    // tried, since otherwise GetImage would find nothing stored and go on to open the named file.
    m_decodeTried = !IsPacked(flags) || m_stored.bits.empty();
}

// ---- TCImgStack ----

int32_t TCImgStack::Append(std::unique_ptr<TCImgItem> item)
{
    const int32_t key = NextFreeKey();
    item->m_key = key;
    m_items.push_back(std::move(item));
    return key;
}

// Returns 0 for a null image. The stack takes over the handle, and when an equal picture is
// already listed the new item is destroyed together with it, so the caller must go on with the key
// and not the handle.
int32_t TCImgStack::AddImageData(const QString& name, HGLOBALMEM image, bool embedded)
{
    if (!image)
        return 0;
    auto item = std::make_unique<TCImgItem>(embedded);
    item->SetImage(name, image, -1);
    return AddItem(std::move(item), embedded);
}

// On a match the existing item gains one user and its key is returned; the item passed in is
// destroyed on return. Otherwise the item is appended with the counts it came with.
int32_t TCImgStack::AddItem(std::unique_ptr<TCImgItem> item, bool embedded)
{
    for (auto& existing : m_items) {
        if (existing->IsSameImage(*item))
            return existing->AddRef(embedded);
    }
    return Append(std::move(item));
}

int32_t TCImgStack::AddItem(const TCImgItem& item, bool embedded)
{
    return AddItem(item.Clone(embedded), embedded);
}

// Skips the search for an equal picture, so the same image can be listed twice under different
// keys.
int32_t TCImgStack::AddItemNewKey(std::unique_ptr<TCImgItem> item)
{
    return Append(std::move(item));
}

int32_t TCImgStack::AddItemNewKey(const TCImgItem& item, bool embedded)
{
    return Append(item.Clone(embedded));
}

// A placeholder with one user and neither name nor data: GetImage gives null for it, while its key
// can be found and released like any other.
int32_t TCImgStack::AddEmptyItem()
{
    auto item = std::make_unique<TCImgItem>(false);
    item->m_refs = 1;
    return Append(std::move(item));
}

// Gives the key just below the smallest when that is above 1, else the first gap. Keys 5 and 6
// give 4; keys 1, 2 and 4 give 3; keys 1, 2 and 3 give 4. The result is never 0, which
// AddImageData and FindByFile return for no picture.
int32_t TCImgStack::NextFreeKey() const
{
    if (m_items.empty())
        return 1;
    std::vector<uint32_t> keys;
    keys.reserve(m_items.size());
    for (const auto& item : m_items)
        keys.push_back(uint32_t(item->m_key));
    std::sort(keys.begin(), keys.end());
    if (keys.front() > 1)
        return int32_t(keys.front() - 1);
    uint32_t n = 2;
    // While the keys run 1, 2, 3 without a gap, position n - 1 holds n; the first mismatch or the
    // end of the list is the free key.
    while (n - 1 < keys.size() && keys[n - 1] == n)
        ++n;
    return int32_t(n);
}

// The items are held by pointer, so the result stays good when the list grows or shifts, until
// that item itself is removed.
TCImgItem* TCImgStack::FindItem(int32_t key) const
{
    int i = FindIndex(key);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

int TCImgStack::FindIndex(int32_t key) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->m_key == key)
            return int(i);
    }
    return -1;
}

int32_t TCImgStack::FindByFile(const QString& path) const
{
    for (const auto& item : m_items) {
        if (item->IsSameFile(path))
            return item->m_key;
    }
    return 0;
}

QString TCImgStack::GetImageName(int32_t key) const
{
    const TCImgItem* item = FindItem(key);
    return item ? item->m_name : QString();
}

HGLOBALMEM TCImgStack::GetImage(int32_t key)
{
    TCImgItem* item = FindItem(key);
    return item ? item->GetImage() : nullptr;
}

// Fills a DIB-style header: the real one for a bitmap, or zeros with only the width at 4 and the
// height at 8 for a vector image. With no image all of it stays zero, so callers can tell by the
// size field whether they got a bitmap.
void TCImgStack::GetImageHeader(int32_t key, uint8_t out[40])
{
    std::memset(out, 0, kDibHeaderSize);
    HGLOBALMEM image = GetImage(key);
    if (IsDibHandle(image)) {
        std::memcpy(out, image->data, std::min<size_t>(kDibHeaderSize, image->size));
        return;
    }
    tagVECTORIMAGE v;
    if (!ReadHolder(image, v))
        return;
    int64_t width = 0, height = 0;
    if (!IsEnhanced(v.metafile)) {
        // The box may be mirrored, so -100 to 300 and 300 to -100 both give 400. The wider type
        // holds the difference of two 16-bit edges, which can reach 65535.
        width = std::abs(int64_t(v.right) - v.left);
        height = std::abs(int64_t(v.bottom) - v.top);
    } else {
        // The bounds of the EMF header record.
        fw::RecordView h(v.metafile->data, v.metafile->size);
        // Bounds from 10 to 110 give 100 * 35 = 3500. The product is formed in 64 bits and clamped
        // below, because it can go past 32.
        width = (int64_t(h.I32(16)) - h.I32(8)) * 35;
        height = (int64_t(h.I32(20)) - h.I32(12)) * 35;
    }
    fw::PutU32(out + 4, uint32_t(int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX))));
    fw::PutU32(out + 8, uint32_t(int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX))));
}

// Uses the given image, or the one under the key when that is null. Only bitmaps are limited by
// the display depth; vector and absent images pass. At depth 4 or 8 a 4-bit bitmap passes and an
// 8-bit one does not.
bool TCImgStack::IsDisplayable(int32_t key, HGLOBALMEM image)
{
    if (!image)
        image = GetImage(key);
    if (!IsDibHandle(image) || image->size < kDibHeaderSize)
        return true;
    const uint16_t bits = fw::GetU16(image->data + 14);
    if (m_displayDepth == 4)
        return bits <= 4;
    if (m_displayDepth == 8)
        return bits < 8;
    return true;
}

// Returns the key unchanged even when no item has it, so the result does not show that a reference
// was counted.
int32_t TCImgStack::AddRef(int32_t key, bool embedded)
{
    if (TCImgItem* item = FindItem(key))
        item->AddRef(embedded);
    return key;
}

void TCImgStack::HideImage(int32_t key, bool embedded)
{
    if (TCImgItem* item = FindItem(key))
        item->Hide(embedded);
}

void TCImgStack::UnhideImage(int32_t key, bool embedded)
{
    if (TCImgItem* item = FindItem(key))
        item->Unhide(embedded);
}

// The item has already freed its data when Release returns true. Erasing it shifts later
// positions, so callers should hold keys and not indexes.
void TCImgStack::ReleaseImage(int32_t key, bool embedded, bool hidden)
{
    const int i = FindIndex(key);
    if (i >= 0 && m_items[size_t(i)]->Release(embedded, hidden))
        m_items.erase(m_items.begin() + i);
}

// An embedded user of an item without data counts as an ordinary one; otherwise the stack would
// write a record for a picture that has no bytes.
void TCImgStack::AddLoadedUser(int32_t key, bool embedded)
{
    if (TCImgItem* item = FindItem(key))
        item->AddRef(embedded && item->HasData());
}

// Replaces the stored counts with a fresh count, one entry in users for each use. All users are
// counted as visible. Items left with no user stay in the list, but without an embedded user they
// are not saved.
void TCImgStack::RebuildReferences(const std::vector<std::pair<int32_t, bool>>& users)
{
    for (auto& item : m_items)
        item->m_refs = item->m_embeddedRefs = item->m_hiddenRefs = 0;
    for (const auto& [key, embedded] : users)
        AddLoadedUser(key, embedded);
}

int TCImgStack::CountEmbeddedItems() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->m_embeddedRefs > 0; }));
}

void TCImgStack::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer f(kFixedSize);
        f.U32(0, uint32_t(CountEmbeddedItems()));
        WriteModelElement(ar, kTag, f);
        for (const auto& item : m_items) {
            // Must be the same test as in CountEmbeddedItems, since the reader expects exactly as
            // many records as the count written above.
            if (item->m_embeddedRefs > 0)
                item->Serialize(ar);
        }
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const uint32_t count = e.View().U32(0);
    // Grown as items arrive, so a damaged count runs out of records, not memory.
    std::vector<std::unique_ptr<TCImgItem>> items;
    for (uint32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TCImgItem>();
        item->Serialize(ar);
        items.push_back(std::move(item));
    }
    // The old list is replaced only after the last record has been read.
    m_items = std::move(items);
}

// Rewrites keys in place, so the pointers must still refer to live fields of the document. It
// belongs after the stack is loaded, since before that every key would look unknown. Afterwards
// each non-null pointer holds a key that FindItem knows.
void RepairImageStack(TCImgStack& store, const std::vector<int32_t*>& embeddedPictureKeys)
{
    for (int32_t* key : embeddedPictureKeys) {
        if (key && !store.FindItem(*key))
            *key = store.AddEmptyItem();
    }
}
