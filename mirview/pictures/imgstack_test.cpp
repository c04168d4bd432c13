#include "pictures/imgstack.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include "drawing/drawhelpers.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "include/imagefilter.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"
#include "pictures/dib_testing.h"

using namespace modeltest;

namespace {

// The block is not zeroed on allocation because the copy fills it completely. The caller owns the
// handle until it passes it to a holder or to the store.
HGLOBALMEM Bytes(std::vector<uint8_t> bytes)
{
    HGLOBALMEM h = GlobalMemAlloc(0, bytes.size());
    std::memcpy(h->data, bytes.data(), bytes.size());
    return h;
}

// The packing library's length rule: payload + 12 bytes.
bool TestPack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // Four bytes in give 16 out: twelve of 0xEE, then the payload unchanged. Tests can thus tell
    // packed from plain by the length alone.
    out.assign(12, 0xEE);
    out.insert(out.end(), in.begin(), in.end());
    return true;
}
bool TestUnpack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // Shorter input cannot carry the 12-byte prefix and is refused, which is how the tests get
    // bits that do not unpack. Exactly 12 bytes are accepted and give an empty payload.
    if (in.size() < 12)
        return false;
    out.assign(in.begin() + 12, in.end());
    return true;
}

// Replaces the whole hook set for one scope. Hooks not given are null there, whatever was
// installed before. The destructor also runs when an ASSERT leaves the test early, so no test
// function stays installed.
class ScopedEngineHooks {
public:
    // The old set is copied in the initialiser, before the body overwrites the global one; the
    // other way round the destructor would restore the new hooks.
    explicit ScopedEngineHooks(const TCImgEngineHooks& hooks) : m_saved(ImgEngineHooks()) { ImgEngineHooks() = hooks; }
    ~ScopedEngineHooks() { ImgEngineHooks() = m_saved; }

private:
    TCImgEngineHooks m_saved;
};

// Returns the record of the item at index, counted from 0 in written order.
ModelElement ItemElement(const std::vector<uint8_t>& storeBytes, int index)
{
    ModelElement e;
    // Records can only be read in sequence, so the store's own element is read first and then each
    // item up to the wanted one, all into e, where the last read stays. A failed ASSERT leaves
    // only the lambda, and e then holds whatever was read so far.
    Load(storeBytes, [&](fw::Archive& ar) {
        ASSERT_TRUE(ReadModelElement(ar, TCImgStack::kTag, 4, e));
        for (int i = 0; i <= index; ++i)
            ASSERT_TRUE(ReadModelElement(ar, TCImgItem::kTag, 56, e));
    });
    return e;
}

} // namespace

TEST(ImgStack, NextFreeKeyFillsTheFirstGap)
{
    // The result is not simply the smallest unused number: keys 5 and 6 give 4, not 1. Keys 1 and
    // 3 give the 2 between them, and the unordered 3, 1, 2 give 4, so insertion order does not
    // matter.
    struct Case {
        std::vector<int32_t> keys;
        int32_t next;
    } cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 3}, 2}, {{5, 6}, 4}, {{3, 1, 2}, 4}, {{2}, 1}};
    for (const Case& c : cases) {
        TCImgStack store;
        for (int32_t key : c.keys) {
            auto item = std::make_unique<TCImgItem>();
            store.AddItemNewKey(std::move(item));
            // AddItemNewKey has just chosen a key of its own, so the wanted one is forced
            // afterwards on the last item, which is where new items are appended.
            store.GetAt(store.GetSize() - 1)->SetKey(key);
        }
        EXPECT_EQ(store.NextFreeKey(), c.next) << ::testing::PrintToString(c.keys);
    }
}

TEST(ImgStack, IdenticalImagesShareOneItemUntilTheLastRelease)
{
    TCImgStack store;
    const int32_t a = store.AddImageData({}, TestDib(7), true);
    // Equal images share an item even when one user embeds and the other links. The item then
    // counts two references in all, of which one is embedded.
    const int32_t b = store.AddImageData({}, TestDib(7), false);
    const int32_t c = store.AddImageData({}, TestDib(8), true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(store.AddImageData("x", nullptr, true), 0);
    TCImgItem* item = store.FindItem(a);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_refs, 2);
    EXPECT_EQ(item->m_embeddedRefs, 1);

    store.ReleaseImage(a, true, false);
    // The embedded user is gone, but the linked one still holds the item, so the pointer stays
    // valid here.
    EXPECT_EQ(item->m_embeddedRefs, 0);
    // An embedded release without an embedded reference does nothing.
    store.ReleaseImage(a, true, false);
    EXPECT_EQ(item->m_refs, 1);
    // This was the last reference: the store deletes the item, and the pointer must not be used
    // from here on. Only the item of key 2 remains.
    store.ReleaseImage(a, false, false);
    EXPECT_EQ(store.FindItem(a), nullptr);
    EXPECT_EQ(store.GetSize(), 1);
    // Releasing a key the store does not hold is ignored.
    store.ReleaseImage(99, false, false);
    EXPECT_EQ(store.GetSize(), 1);
}

TEST(ImgStack, RemovedUsersKeepTheItemThroughTheHiddenCount)
{
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded);
        TCImgStack store;
        const int32_t key = store.AddImageData({}, TestDib(1), embedded);
        // Hiding moves the user's reference from the visible counts to the hidden one. The item
        // survives with m_refs at 0, but it no longer counts as embedded and so would not be
        // saved.
        store.HideImage(key, embedded);
        TCImgItem* item = store.FindItem(key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_refs, 0);
        EXPECT_EQ(item->m_hiddenRefs, 1);
        EXPECT_EQ(store.CountEmbeddedItems(), 0);
        store.UnhideImage(key, embedded);
        EXPECT_EQ(item->m_embeddedRefs, embedded ? 1 : 0);
        // Hidden again because the release below is made with hidden set, which gives up a hidden
        // reference and not a visible one.
        store.HideImage(key, embedded);
        // Discarding the undo history releases the hidden user, embedded or linked.
        store.ReleaseImage(key, embedded, true);
        EXPECT_EQ(store.FindItem(key), nullptr);
    }
}

TEST(ImgStack, SameFileIsSharedAndItsBytesStoredOnceUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.JPG");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a jpeg", 22);
    {
        // The inner block closes the file, so that its 22 bytes are on disk before the store reads
        // its size and content.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    TCImgStack store;
    // The upper-case extension still counts as JPEG, so the item keeps the file's bytes although a
    // decoded image is handed in with them.
    const int32_t a = store.AddImageData(path, TestDib(3), true);
    EXPECT_EQ(store.FindByFile(path.toLower().replace("photo.jpg", "PHOTO.jpg")), 0); // other file on disk
    EXPECT_EQ(store.FindByFile(path), a);
    const int32_t b = store.AddImageData(path, TestDib(3), true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(store.GetSize(), 1);
    TCImgItem* item = store.FindItem(a);
    EXPECT_EQ(item->m_refs, 2);
    EXPECT_EQ(item->m_fileSize, 22u);
    // kNotPlain without kFromImage marks untouched file bytes; both flags together would mean
    // packed bytes.
    EXPECT_EQ(item->m_flags, TCImgItem::kNotPlain);
    EXPECT_EQ(store.GetImageName(a), path);

    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { store.Serialize(ar); });
    // In the fixed part, offset 4 holds the flags, 8 the source file's size, 28 and 32 the
    // reference counts, 36 the kind, 40 the number of image bytes and 52 the name's length in
    // UTF-16 units. The tail holds the name and then the image bytes, with nothing between or
    // after them.
    ModelElement e = ItemElement(bytes, 0);
    fw::RecordView f(e.fixed), t(e.tail);
    EXPECT_EQ(f.U32(4), TCImgItem::kNotPlain);
    EXPECT_EQ(f.U32(8), 22u);
    EXPECT_EQ(f.I32(28), 2);
    EXPECT_EQ(f.I32(32), 2);
    EXPECT_EQ(f.U32(36), 0u);
    EXPECT_EQ(f.U32(40), 22u);
    EXPECT_EQ(f.U16(52), path.size());
    EXPECT_EQ(t.Utf16(0, size_t(path.size())), path);
    // The name takes two bytes per unit, so the image bytes begin at twice its length.
    auto stored = t.Sub(2 * size_t(path.size()), 22);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stored.data()), 22), jpeg);
    EXPECT_EQ(e.tail.size(), 2 * size_t(path.size()) + 22);

    // A name beginning with "#" matches without a file.
    store.AddImageData("#Broken", TestDib(9), true);
    EXPECT_NE(store.FindByFile("#broken"), 0);
}

TEST(ImgStack, PicturesFallingBackToTheResourcePlaceholderShareOneItem)
{
    TCImgStack store;
    // Without the resources' bitmaps nothing loads.
    struct LoaderGuard {
        // Removes the loader and remembers it in one step. The destructor puts it back even if an
        // ASSERT ends the test early.
        TCBitmapLoader saved = SetResourceBitmapLoader(nullptr);
        ~LoaderGuard() { SetResourceBitmapLoader(saved); }
    } guard;
    EXPECT_EQ(store.LoadImage(TCImgStack::kBrokenImageResource, true), 0);
    SetResourceBitmapLoader([](unsigned id) {
        // Any other id gives a width of 0 and therefore a null QImage, which stands for a bitmap
        // the resources lack.
        QImage bitmap(id == TCImgStack::kBrokenImageResource ? 3 : 0, 2, QImage::Format_RGB32);
        bitmap.fill(QColor(0x11, 0x22, 0x33));
        return bitmap;
    });
    const int32_t key = store.LoadImage(TCImgStack::kBrokenImageResource, true);
    ASSERT_NE(key, 0);
    // The second user is linked and gets the same key, so m_refs rises to 2 while m_embeddedRefs
    // stays at 1.
    EXPECT_EQ(store.LoadImage(TCImgStack::kBrokenImageResource, false), key);
    EXPECT_EQ(store.GetSize(), 1);
    const TCImgItem* item = store.FindItem(key);
    EXPECT_EQ(item->m_name, QStringLiteral("#Broken"));
    EXPECT_EQ(item->m_refs, 2);
    EXPECT_EQ(item->m_embeddedRefs, 1);
    uint8_t header[40];
    store.GetImageHeader(key, header);
    // Offsets 4 and 8 of a DIB header are its width and height, here those of the 3 × 2 bitmap
    // made by the loader.
    EXPECT_EQ(fw::GetU32(header + 4), 3u);
    EXPECT_EQ(fw::GetU32(header + 8), 2u);
    // An id the resources do not hold loads nothing.
    TCImgStack other;
    EXPECT_EQ(other.LoadImage(uint16_t(1), true), 0);
}

TEST(ImgStack, LinkedOnlyItemsAreNotWritten)
{
    TCImgStack store;
    store.AddImageData({}, TestDib(1), false);
    const int32_t kept = store.AddImageData({}, TestDib(2), true);
    EXPECT_EQ(store.CountEmbeddedItems(), 1);
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { store.Serialize(ar); });
    Load(bytes, [&](fw::Archive& ar) {
        ModelElement head;
        ASSERT_TRUE(ReadModelElement(ar, TCImgStack::kTag, 4, head));
        EXPECT_EQ(fw::RecordView(head.fixed).U32(0), 1u);
    });
    // The first record written is the second item of the store, and it keeps its key. Skipping
    // linked items must not renumber the others, because the pictures refer to them by key.
    EXPECT_EQ(fw::RecordView(ItemElement(bytes, 0).fixed).I32(0), kept);
}

TEST(ImgStack, WmfHolderCarriesThePlaceableHeader)
{
    HGLOBALMEM meta = Bytes({1, 2, 3});
    HGLOBALMEM h = MakeVectorImageBlock(meta, false, 200, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsDibHandle(h));
    tagVECTORIMAGE v;
    std::memcpy(&v, h->data, sizeof v);
    EXPECT_EQ(v.key, kVectorImageKey);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.right, 200);
    EXPECT_EQ(v.bottom, 100);
    EXPECT_EQ(v.inch, 1440);
    // The checksum of a placeable header is the XOR of its first ten 16-bit words, bytes 0 to 19.
    // Here the key's two words, 200, 100 and 1440 contribute, while zero words change nothing.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= fw::GetU16(h->data + 2 * i);
    EXPECT_EQ(v.checksum, sum);
    EXPECT_EQ(v.metafile, meta);
    // The refused call must leave the metafile alone: it belongs to h by now and is freed with it
    // below.
    EXPECT_EQ(MakeVectorImageBlock(meta, true, 200, 100), nullptr);
    FreeImageHandle(h);
}

TEST(ImgStack, StoreRoundTripsEveryKindOfImageBytes)
{
    for (bool packer : {false, true}) {
        SCOPED_TRACE(packer);
        // The default set has no functions at all, so the pass without a packer also proves that
        // saving works without the library.
        TCImgEngineHooks hooks;
        if (packer) {
            hooks.pack = &TestPack;
            hooks.unpack = &TestUnpack;
        }
        ScopedEngineHooks scoped(hooks);
        TCImgStack store;
        const int32_t dib = store.AddImageData("scan", TestDib(5), true);
        const int32_t wmf = store.AddImageData({}, MakeVectorImageBlock(Bytes({9, 8, 7, 6}), false, 30, 40), true);
        // The constructor argument sets only m_embeddedRefs. The total count starts at 0 and is
        // set by hand further down, since an embedded user counts in both.
        auto file = std::make_unique<TCImgItem>(true);
        file->m_name = "a.jpg";
        file->m_fileSize = 3;
        file->m_fileBytes = {0xFF, 0xD8, 0xFF};
        file->m_flags = TCImgItem::kNotPlain;
        file->m_refs = 1;
        const int32_t jpg = store.AddItemNewKey(std::move(file));
        std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { store.Serialize(ar); });

        ModelElement e = ItemElement(bytes, 1);
        fw::RecordView f(e.fixed), t(e.tail);
        // With the packer the metafile bits are marked kNotPlain | kFromImage (3) and grow from 4
        // to 16 bytes; without it they are plain (2) and stay 4 bytes long.
        EXPECT_EQ(f.U32(4), packer ? 3u : 2u);
        EXPECT_EQ(f.U32(36), 32u);
        EXPECT_EQ(f.U32(40), packer ? 16u : 4u);
        EXPECT_EQ(f.U32(44), 9u);
        EXPECT_EQ(t.U32(0), kVectorImageKey);
        // The tail of a vector item opens with the 32-byte holder, as the name is empty. The box's
        // right edge at offset 10 is the width of 30.
        EXPECT_EQ(t.I16(10), 30);
        EXPECT_EQ(t.U32(24), 0u);
        EXPECT_EQ(t.U32(28), 32u);
        e = ItemElement(bytes, 0);
        // A DIB taken from memory is written plain in both passes: 40 bytes of header and 8 of
        // pixels, 48 in all, even with a packer installed.
        EXPECT_EQ(fw::RecordView(e.fixed).U32(4), 2u);
        EXPECT_EQ(fw::RecordView(e.fixed).U32(36), 40u);
        EXPECT_EQ(fw::RecordView(e.fixed).U32(40), 48u);

        TCImgStack back;
        Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        ASSERT_EQ(back.GetSize(), 3);
        // The stored counts stand until the document counts the users again.
        EXPECT_EQ(back.CountEmbeddedItems(), 3);
        EXPECT_EQ(back.FindItem(dib)->m_refs, 1);
        // Writing before any image was asked for must give the same bytes as writing after
        // GetImage has built the handles, which is checked again at the end of the loop.
        EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
        // The counts are replaced, not added to: an item stored with 1 and used once ends at 1,
        // not 2. Key 77 has no item and is passed over.
        back.RebuildReferences({{dib, true}, {wmf, true}, {jpg, true}, {77, true}});
        EXPECT_EQ(back.FindItem(jpg)->m_refs, 1);
        EXPECT_EQ(back.FindItem(jpg)->m_embeddedRefs, 1);
        EXPECT_EQ(back.FindItem(jpg)->m_fileBytes, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
        EXPECT_TRUE(ImageHandlesEqual(back.GetImage(dib), store.GetImage(dib)));
        EXPECT_TRUE(ImageHandlesEqual(back.GetImage(wmf), store.GetImage(wmf)));
        EXPECT_EQ(back.GetImageName(dib), "scan");
        EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
    }
    // Packed bits without the packing library leave the item without an image.
    std::vector<uint8_t> packed;
    {
        // The packer is installed only in this block, so the load that follows finds packed bits
        // and no way to read them.
        ScopedEngineHooks scoped({nullptr, nullptr, &TestPack, &TestUnpack});
        TCImgStack store;
        store.AddImageData({}, MakeVectorImageBlock(Bytes({1}), false, 1, 1), true);
        packed = Store([&](fw::Archive& ar) { store.Serialize(ar); });
    }
    TCImgStack back;
    Load(packed, [&](fw::Archive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back.GetImage(1), nullptr);
    // ... and the packed bytes are written back as they were read, until an unpacker reads them.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), packed);
    ScopedEngineHooks unpacker({nullptr, nullptr, nullptr, &TestUnpack});
    // The same item gave null before. Failing to unpack is therefore not remembered, and the image
    // appears as soon as an unpacker is there.
    HGLOBALMEM image = back.GetImage(1);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(IsDibHandle(image));
}

TEST(ImgStack, DamagedStoresFailAndBytesThatAreNoDibGiveNoImage)
{
    // Builds a store of one item by hand. The announced item count and byte count are given apart
    // from the actual data, so that they can contradict it.
    auto storeWith = [](uint32_t count, uint32_t flags, uint32_t kind, uint32_t n, std::vector<uint8_t> tail) {
        return Store([&](fw::Archive& ar) {
            fw::RecordBuffer head(4);
            head.U32(0, count);
            WriteModelElement(ar, TCImgStack::kTag, head);
            fw::RecordBuffer f(56);
            f.I32(0, 1);
            f.U32(4, flags);
            // The embedded count must not be 0, or the item would be left out when the store is
            // written again at the end of the test.
            f.I32(32, 1);
            f.U32(36, kind);
            f.U32(40, n);
            WriteModelElement(ar, TCImgItem::kTag, f, tail);
        });
    };
    // The message tells which level failed. An empty archive fails at the store itself. An
    // announced second item that is absent, 48 bytes claimed with 47 present, and a holder of 31
    // bytes instead of 32 all fail in the item.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int message;
    } cases[] = {
        {"no store", {}, TCImgStack::kIdsReadFailed},
        {"count beyond the items", storeWith(2, 2, 40, 0, {}), TCImgItem::kIdsReadFailed},
        {"bytes beyond the tail", storeWith(1, 2, 40, 48, std::vector<uint8_t>(47)), TCImgItem::kIdsReadFailed},
        {"holder cut", storeWith(1, 2, 32, 0, std::vector<uint8_t>(31)), TCImgItem::kIdsReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        TCImgStack store;
        // An item is put in beforehand, so that the size check after the exception shows a failed
        // load leaves the old content in place.
        store.AddImageData({}, TestDib(1), true);
        EXPECT_THROW(Load(c.bytes, [&](fw::Archive& ar) { store.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
        EXPECT_EQ(store.GetSize(), 1);
    }
    // Kind 40 with bytes that do not open with a DIB header would be taken for a vector holder:
    // no image, but the bytes stay the document's and are written back as they came.
    std::vector<uint8_t> junk(48, 0x41);
    // Filled with 0x41, the block opens with 0x41414141 and not with 40, the value that marks a
    // DIB.
    const std::vector<uint8_t> stored = storeWith(1, 2, 40, 48, junk);
    TCImgStack store;
    Load(stored, [&](fw::Archive& ar) { store.Serialize(ar); });
    ASSERT_EQ(store.GetSize(), 1);
    EXPECT_EQ(store.GetImage(1), nullptr);
    EXPECT_TRUE(store.GetAt(0)->HasData());
    EXPECT_EQ(Store([&](fw::Archive& ar) { store.Serialize(ar); }), stored);
}

namespace {

// The holders a store meets: (key, box) and the metafile bits.
HGLOBALMEM Holder(uint32_t key, int16_t right, int16_t bottom, uint16_t inch, std::vector<uint8_t> bits)
{
    // Unlike MakeVectorImageBlock this computes no checksum and accepts any mix of key, box and
    // bits, also enhanced metafile bits together with a box. The holder owns the metafile block
    // made here.
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE));
    tagVECTORIMAGE v;
    v.key = key;
    v.right = right;
    v.bottom = bottom;
    v.inch = inch;
    v.metafile = Bytes(std::move(bits));
    std::memcpy(h->data, &v, sizeof v);
    return h;
}

// An EMF header record whose bounds run from (left, top) to (right, bottom).
std::vector<uint8_t> EmfBits(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Only the fields that identify an EMF and its bounds are set: record type 1, the record's
    // size of 88, the bounds at offsets 8 to 23 and the signature at 40. The frame stays zero.
    std::vector<uint8_t> bits(88, 0);
    fw::PutU32(bits.data(), 1);
    fw::PutU32(bits.data() + 4, 88);
    fw::PutU32(bits.data() + 8, uint32_t(left));
    fw::PutU32(bits.data() + 12, uint32_t(top));
    fw::PutU32(bits.data() + 16, uint32_t(right));
    fw::PutU32(bits.data() + 20, uint32_t(bottom));
    fw::PutU32(bits.data() + 40, 0x464D4520); // " EMF"
    return bits;
}

} // namespace

TEST(ImgStack, EnhancedMetafilesAreToldByTheirBitsNotTheKey)
{
    ScopedEngineHooks plain(TCImgEngineHooks{});
    // Starts like a classic metafile header, type 1 with a size of 9 words. Read as one 32-bit
    // value that is 0x00090001, not the 1 an EMF opens with, and the ten bytes end before offset
    // 40, where an EMF has its signature.
    const std::vector<uint8_t> wmfBits = {1, 0, 9, 0, 0, 3, 0x20, 0, 0, 0};
    struct Case {
        const char* name;
        uint32_t key;
        int16_t right, bottom;
        std::vector<uint8_t> bits;
        uint32_t objectType;
    } cases[] = {
        // The DXF and WPG plug-ins state the box of the enhanced metafiles they make.
        {"enhanced, with a box", kVectorImageKey, 31620, 15820, EmfBits(0, 0, 900, 450), TCImgItem::kObjEnhMetafile},
        {"enhanced, sized by its frame", 0, 0, 0, EmfBits(0, 0, 900, 450), TCImgItem::kObjEnhMetafile},
        {"classic", kVectorImageKey, 300, 120, wmfBits, TCImgItem::kObjMetafile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCImgStack store;
        // The units per inch are set only along with a key, so the holder without one has no
        // placeable fields at all.
        const int32_t key = store.AddImageData({}, Holder(c.key, c.right, c.bottom, c.key ? 2304 : 0, c.bits), true);
        const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { store.Serialize(ar); });
        const ModelElement e = ItemElement(bytes, 0);
        const fw::RecordView f(e.fixed), t(e.tail);
        EXPECT_EQ(f.U32(36), TCImgItem::kKindVector);
        // The first two cases expect the same type although only one has the placeable key: a
        // choice made by the key would write the first as a classic metafile.
        EXPECT_EQ(f.U32(44), c.objectType);
        // The stored holder keeps the placeable fields the holder had.
        EXPECT_EQ(t.U32(0), c.key);
        EXPECT_EQ(t.I16(10), c.right);
        EXPECT_EQ(t.I16(12), c.bottom);
        EXPECT_EQ(t.U32(28), 32u);
        // Read back: the same holder, and the same bytes when written again.
        TCImgStack back;
        Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        HGLOBALMEM image = back.GetImage(key);
        ASSERT_NE(image, nullptr);
        tagVECTORIMAGE v;
        std::memcpy(&v, image->data, sizeof v);
        EXPECT_EQ(v.key, c.key);
        EXPECT_EQ(v.right, c.right);
        EXPECT_TRUE(ImageHandlesEqual(image, store.GetImage(key)));
        EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
    }
}

TEST(ImgStack, PackedBytesAreWrittenBackAsStoredWhetherOrNotTheyUnpack)
{
    ScopedEngineHooks hooks({nullptr, nullptr, &TestPack, &TestUnpack});
    // A store of a packed DIB and a packed metafile, with the given packed bytes for each.
    auto storeOf = [](const std::vector<uint8_t>& dib, const std::vector<uint8_t>& meta) {
        return Store([&](fw::Archive& ar) {
            fw::RecordBuffer head(4);
            head.U32(0, 2);
            WriteModelElement(ar, TCImgStack::kTag, head);
            for (uint32_t kind : {TCImgItem::kKindDib, TCImgItem::kKindVector}) {
                const std::vector<uint8_t>& bits = kind == TCImgItem::kKindDib ? dib : meta;
                fw::RecordBuffer f(56);
                // The kind doubles as the item's key, so 40 finds the DIB and 32 the metafile
                // below.
                f.I32(0, int32_t(kind));
                f.U32(4, TCImgItem::kNotPlain | TCImgItem::kFromImage);
                f.I32(28, 1);
                f.I32(32, 1);
                f.U32(36, kind);
                f.U32(40, uint32_t(bits.size()));
                f.U32(44, kind == TCImgItem::kKindVector ? TCImgItem::kObjEnhMetafile : 0);
                std::vector<uint8_t> tail;
                // Only a vector item has the 32-byte holder before its bits. The byte count at
                // offset 40 covers the bits alone.
                if (kind == TCImgItem::kKindVector) {
                    tail.assign(32, 0);
                    fw::PutU32(tail.data() + 28, 32);
                }
                tail.insert(tail.end(), bits.begin(), bits.end());
                WriteModelElement(ar, TCImgItem::kTag, f, tail);
            }
        });
    };
    HGLOBALMEM dib = TestDib(9);
    std::vector<uint8_t> ours, oursMeta;
    ASSERT_TRUE(TestPack(std::vector<uint8_t>(dib->data, dib->data + dib->size), ours));
    ASSERT_TRUE(TestPack(EmfBits(0, 0, 8, 4), oursMeta));
    GlobalMemFree(dib);
    // Nine bytes are fewer than the 12 TestUnpack needs, so these bits cannot be unpacked.
    const std::vector<uint8_t> foreign = {'X', 'P', 'K', '2', 1, 0, 0x55, 0x66, 0x77};
    const struct {
        const char* name;
        std::vector<uint8_t> stored;
        bool unpacks;
    } cases[] = {
        {"packed by another program", storeOf(foreign, foreign), false},
        {"packed by this one", storeOf(ours, oursMeta), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCImgStack store;
        Load(c.stored, [&](fw::Archive& ar) { store.Serialize(ar); });
        ASSERT_EQ(store.GetSize(), 2);
        // Asked for, as drawing does; then written: the bytes as they were stored either way.
        EXPECT_EQ(IsDibHandle(store.GetImage(int32_t(TCImgItem::kKindDib))), c.unpacks);
        EXPECT_EQ(store.GetImage(int32_t(TCImgItem::kKindVector)) != nullptr, c.unpacks);
        EXPECT_EQ(store.CountEmbeddedItems(), 2);
        // Saving a DIB from its decoded image would give plain bytes with flag 2, so equality here
        // proves that the stored packed form is kept even after the image was unpacked.
        EXPECT_EQ(Store([&](fw::Archive& ar) { store.Serialize(ar); }), c.stored);
        // A copy of an item carries them too.
        EXPECT_EQ(store.GetAt(1)->Clone(true)->m_stored.bits, store.GetAt(1)->m_stored.bits);
    }
}

TEST(ImgStack, RepairGivesMissingPicturesAnEmptyItem)
{
    TCImgStack store;
    const int32_t present = store.AddImageData({}, TestDib(1), true);
    // One key with an item and two without, 0 among them. The pointers let the repair write the
    // new keys straight into the array.
    int32_t keys[] = {present, 40, 0};
    RepairImageStack(store, {&keys[0], &keys[1], &keys[2]});
    EXPECT_EQ(keys[0], present);
    EXPECT_NE(keys[1], 40);
    EXPECT_NE(keys[2], 0);
    // Each missing picture gets an item of its own; they do not share one empty item.
    EXPECT_NE(keys[1], keys[2]);
    ASSERT_NE(store.FindItem(keys[1]), nullptr);
    EXPECT_FALSE(store.FindItem(keys[1])->HasData());
    EXPECT_EQ(store.FindItem(keys[1])->m_refs, 1);
    EXPECT_EQ(store.GetSize(), 3);
    // An embedded user of an item without data adds no embedded reference, so it is not written.
    store.AddLoadedUser(keys[1], true);
    EXPECT_EQ(store.FindItem(keys[1])->m_refs, 2);
    EXPECT_EQ(store.FindItem(keys[1])->m_embeddedRefs, 0);
    // This item has data, so the same call raises its embedded count from 1 to 2.
    store.AddLoadedUser(present, true);
    EXPECT_EQ(store.FindItem(present)->m_embeddedRefs, 2);
}

TEST(ImgStack, ImageHeaderOfDibsAndVectorImages)
{
    TCImgStack store;
    const int32_t dib = store.AddImageData({}, TestDib(1), true);
    const int32_t wmf = store.AddImageData({}, MakeVectorImageBlock(Bytes({1}), false, 300, 120), true);
    // An EMF holder: zero but for the metafile, whose header record gives the bounds; an EMF
    // is an EMF by its bits even with a box in its holder.
    const int32_t emfKey = store.AddImageData({}, Holder(0, 0, 0, 0, EmfBits(-10, 5, 90, 45)), true);
    const int32_t boxed = store.AddImageData({}, Holder(kVectorImageKey, 700, 300, 2304, EmfBits(0, 0, 20, 10)), true);
    // EMF sizes are the bounds times 35: from -10 to 90 is 100, giving 3500, and from 5 to 45 is
    // 40, giving 1400. The boxed one gives 700 × 350; its width equals that of the box, so only
    // the height, 350 and not 300, shows that the box was ignored.
    struct Case {
        int32_t key, width, height;
    } cases[] = {{dib, 2, 1}, {wmf, 300, 120}, {emfKey, 100 * 35, 40 * 35}, {boxed, 20 * 35, 10 * 35}, {99, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        uint8_t header[40];
        // Filled with a pattern first, so a byte the call fails to write does not pass for zero.
        // Key 99 has no item and must still clear the header.
        std::memset(header, 0xAB, sizeof header);
        store.GetImageHeader(c.key, header);
        EXPECT_EQ(fw::GetU32(header + 4), uint32_t(c.width));
        EXPECT_EQ(fw::GetU32(header + 8), uint32_t(c.height));
        EXPECT_EQ(fw::GetU32(header), c.key == dib ? 40u : 0u);
        EXPECT_EQ(header[39], 0);
    }
}

TEST(ImgStack, DisplayDepthLimitsDibs)
{
    TCImgStack store;
    const int32_t deep = store.AddImageData({}, TestDib(1, 8), true);
    const int32_t low = store.AddImageData({}, TestDib(1, 4), true);
    EXPECT_TRUE(store.IsDisplayable(deep));
    store.m_displayDepth = 8;
    // At a display depth of 8 the DIB made with 8 is refused, while the one made with 4 passes
    // even at depth 4, so the test is not a plain comparison of the two numbers.
    EXPECT_FALSE(store.IsDisplayable(deep));
    EXPECT_TRUE(store.IsDisplayable(low));
    store.m_displayDepth = 4;
    EXPECT_TRUE(store.IsDisplayable(low));
    HGLOBALMEM vector = MakeVectorImageBlock(Bytes({1}), false, 1, 1);
    // An image passed in is judged instead of the key's, so key 0 needs no item. Vector images
    // pass even at depth 4. The handle stays the caller's and is freed here.
    EXPECT_TRUE(store.IsDisplayable(0, vector));
    FreeImageHandle(vector);
}

namespace {
// Global because the hook is a plain function pointer and cannot carry a captured counter.
int g_decodes = 0;
HGLOBALMEM CountingDecode(const std::vector<uint8_t>& bytes, const QString&)
{
    ++g_decodes;
    // The third byte becomes the DIB's first pixel byte, which ties the image to the bytes it came
    // from. Shorter input plays a file that does not decode.
    return bytes.size() > 2 ? TestDib(bytes[2]) : nullptr;
}
} // namespace

TEST(ImgStack, KeptFileBytesDecodeOnceOnFirstUse)
{
    ScopedEngineHooks scoped({&CountingDecode, nullptr, nullptr, nullptr});
    g_decodes = 0;
    TCImgStack store;
    auto good = std::make_unique<TCImgItem>(true);
    good->m_fileBytes = {1, 2, 3};
    good->m_refs = 1;
    auto bad = std::make_unique<TCImgItem>(true);
    bad->m_fileBytes = {1};
    bad->m_refs = 1;
    const int32_t a = store.AddItemNewKey(std::move(good));
    const int32_t b = store.AddItemNewKey(std::move(bad));
    // Adding the items must not decode them; that waits for the first GetImage.
    EXPECT_EQ(g_decodes, 0);
    HGLOBALMEM image = store.GetImage(a);
    ASSERT_TRUE(IsDibHandle(image));
    EXPECT_EQ(image->data[40], 3);
    // The very same handle comes back, since the item keeps its decoded image and goes on owning
    // it.
    EXPECT_EQ(store.GetImage(a), image);
    // A failed decode is remembered too.
    EXPECT_EQ(store.GetImage(b), nullptr);
    EXPECT_EQ(store.GetImage(b), nullptr);
    // Four requests cost two decodes, one for each item, whether it succeeded or failed.
    EXPECT_EQ(g_decodes, 2);
}

TEST(ImgStack, FileIdentityChangesWhenTheFileDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pic.bmp");
    // The file closes when the lambda returns, so its new size is on disk before the store looks
    // at it.
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write("abc");
    TCImgStack store;
    const int32_t key = store.AddImageData(path, TestDib(1), false);
    EXPECT_TRUE(store.FindItem(key)->m_fileBytes.empty()); // only JPEG and TIFF bytes are kept
    EXPECT_EQ(store.FindByFile(path), key);
    // One byte more changes the size from 3 to 4, so the difference shows even if both writes fall
    // within one step of the file clock.
    write("abcd");
    EXPECT_EQ(store.FindByFile(path), 0);
    // A path with no file on disk matches nothing and causes no error.
    EXPECT_EQ(store.FindByFile(dir.filePath("none.bmp")), 0);
}
