/*
 * Writes elements with computed contents, reads them back, and checks that altered input is
 * refused. One group of tests goes through CZelFile: WriteDocument encodes into a compound file in
 * memory, StreamBytes takes the encoded bytes out, and ReadInitOver puts a possibly altered copy
 * into a new stream for decoding. WriteElements and ExpectElements share only kElements and Byte,
 * so a change to either one changes both sides. The remaining element tests use a plain MemFile,
 * which keeps the readers' own checks apart from those of the stream encoding.
 */
#include "docstore.h"

#include <cstring>

#include <gtest/gtest.h>

#include "framework/archive.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"

namespace {

const uint8_t kKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// Differs from kKey in the last byte only, so a reader that ignored the end of the key would be
// caught.
const uint8_t kOtherKey[8] = {1, 2, 3, 4, 5, 6, 7, 9};

struct Spec {
    uint32_t tag, fixedSize, tailSize;
};

// Elements of every shape: no tail, a tail, an empty fixed part, a tail that spans many buffers.
const Spec kElements[] = {{0x10, 56, 0}, {0x11, 4, 3}, {0x12, 0, 9}, {0x13, 436, 0}, {0x14, 12, 100000}, {0x15, 1, 1}};

// Without the i >> 8 term the pattern would repeat after 256 bytes, and data displaced by 256
// would still match. For tag 0x10, index 0 gives 240 and index 256 gives 241.
uint8_t Byte(uint32_t tag, size_t i) { return uint8_t(tag * 31 + i * 7 + (i >> 8)); }

void WriteElements(fw::Archive& ar)
{
    for (const auto& s : kElements) {
        ElementPtr e = NewElement(s.tag, s.fixedSize, s.tailSize);
        AllocElementParts(e.get());
        for (uint32_t i = 0; i < s.fixedSize; ++i)
            e->fixed[i] = Byte(s.tag, i);
        // Tail bytes are computed from tag + 100, so a fixed part and a tail that were swapped do
        // not compare equal. For tag 0x15 the single fixed byte is 139 and the single tail byte is
        // 167.
        for (uint32_t i = 0; i < s.tailSize; ++i)
            e->tail[i] = Byte(s.tag + 100, i);
        TWriteElement(ar, e.get());
    }
}

void ExpectElements(fw::Archive& ar)
{
    for (const auto& s : kElements) {
        SCOPED_TRACE(s.tag);
        // The tail size is left at 0 here, so the value compared below can only come from the
        // stream.
        ElementPtr e = NewElement(s.tag, s.fixedSize);
        ASSERT_NE(TReadElement(ar, e.get()), 0);
        ASSERT_EQ(e->tailSize, s.tailSize);
        for (uint32_t i = 0; i < s.fixedSize; ++i)
            ASSERT_EQ(e->fixed[i], Byte(s.tag, i)) << i;
        for (uint32_t i = 0; i < s.tailSize; ++i)
            ASSERT_EQ(e->tail[i], Byte(s.tag + 100, i)) << i;
        EXPECT_EQ(e->tail == nullptr, s.tailSize == 0);
    }
    // Asks for the first element's tag and size again, so a reader that started over at the
    // beginning would wrongly succeed.
    ElementPtr end = NewElement(0x10, 56);
    EXPECT_EQ(TReadElement(ar, end.get()), 0) << "the stream has ended";
}

// Writes the elements through a CZelFile into a stream of a compound file and returns the file's
// bytes after a commit.
std::vector<uint8_t> WriteDocument(const uint8_t* key, int keyLength)
{
    auto cf = fw::CompoundFile::CreateInMemory();
    CZelFile f;
    f.Attach(cf->Root()->CreateStream("Attribute"));
    // EXPECT is used because an ASSERT returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_EQ(f.WriteInit(1, key, keyLength), 1);
    {
        fw::Archive ar(&f, fw::Archive::Store);
        WriteElements(ar);
        // The archive has to hand its buffered bytes to f before f.Close encodes them, and the
        // commit has to follow both. Another order would leave the end of the document out of the
        // returned bytes.
        ar.Close();
    }
    f.Close();
    cf->Commit();
    return cf->MemoryBytes();
}

std::vector<uint8_t> StreamBytes(const std::vector<uint8_t>& file)
{
    auto cf = fw::CompoundFile::OpenMemory(file);
    auto s = cf->Root()->OpenStream("Attribute");
    std::vector<uint8_t> out(size_t(s->GetLength()));
    s->Read(out.data(), out.size());
    return out;
}

// ReadInit over the given encoded bytes put in a fresh stream of that name.
int ReadInitOver(const std::vector<uint8_t>& encoded, const uint8_t* key, int keyLength, CZelFile& f,
                 const QString& name = QStringLiteral("Attribute"))
{
    auto cf = fw::CompoundFile::CreateInMemory();
    {
        // The writing stream goes out of scope before the same name is opened for reading.
        auto s = cf->Root()->CreateStream(name);
        s->Write(encoded.data(), encoded.size());
    }
    f.Attach(cf->Root()->OpenStream(name));
    return f.ReadInit(1, key, keyLength);
}

TEST(DocStore, ElementsRoundTripThroughPlainAndKeyedStreams)
{
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        const uint8_t* key = keyed ? kKey : nullptr;
        int keyLength = keyed ? 8 : 1;
        auto file = WriteDocument(key, keyLength);
        auto cf = fw::CompoundFile::OpenMemory(file);
        CZelFile f;
        f.Attach(cf->Root()->OpenStream("Attribute"));
        ASSERT_EQ(f.ReadInit(1, key, keyLength), 1);
        // With a 4096-byte buffer the 100000-byte tail needs more than 24 refills, so reads that
        // cross a buffer edge are covered too.
        fw::Archive ar(&f, fw::Archive::Load, 4096);
        ExpectElements(ar);
    }
}

TEST(DocStore, KeyedStreamHidesItsBytes)
{
    // The compressible pattern of the tail must not show through.
    auto plain = StreamBytes(WriteDocument(nullptr, 1));
    auto keyed = StreamBytes(WriteDocument(kKey, 8));
    auto again = StreamBytes(WriteDocument(kKey, 8));
    EXPECT_NE(keyed, again) << "salt and nonce are fresh each time";
    // The 32 bytes come from the unkeyed stream, past the 16 bytes that the corruption test treats
    // as header. If keying left the packed payload as it was, the same run would turn up in the
    // keyed stream.
    std::vector<uint8_t> needle(plain.begin() + 40, plain.begin() + 72);
    EXPECT_EQ(std::search(keyed.begin(), keyed.end(), needle.begin(), needle.end()), keyed.end());
}

TEST(DocStore, KeyMismatchFailsTheRead)
{
    auto keyed = StreamBytes(WriteDocument(kKey, 8));
    auto plain = StreamBytes(WriteDocument(nullptr, 1));
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        const uint8_t* key;
        int keyLength;
    };
    // The last two cases pass arguments that do not form a key: a length of 7, and length 8 with a
    // null pointer. Both have to be refused before any key byte is read.
    const Case cases[] = {
        {"wrong key", &keyed, kOtherKey, 8},
        {"keyed read without key", &keyed, nullptr, 1},
        {"plain read with a key", &plain, kKey, 8},
        {"bad key length", &keyed, kKey, 7},
        {"null key of length 8", &keyed, nullptr, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelFile f;
        EXPECT_EQ(ReadInitOver(*c.bytes, c.key, c.keyLength, f), 0);
        // The null buffer is acceptable only because the call must throw before it stores
        // anything.
        EXPECT_THROW(f.Read(nullptr, 1), fw::FileException) << "a failed ReadInit leaves nothing to read";
    }
}

TEST(DocStore, KeyedStreamReadsOnlyUnderItsOwnName)
{
    const auto keyed = StreamBytes(WriteDocument(kKey, 8));
    const auto plain = StreamBytes(WriteDocument(nullptr, 1));
    struct Case {
        const char* name;
        // Selects both the bytes and the matching key, so in the failing cases the stream name is
        // the only thing that is wrong.
        bool keyedBytes;
        bool reads;
    };
    const Case cases[] = {
        {"Attribute", true, true},
        {"ATTRIBUTE", true, true}, // the file itself does not tell these names apart
        {"PAGE0", true, false},
        {"Attribute2", true, false},
        {"PAGE0", false, true}, // a plain stream carries no authentication
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.keyedBytes ? " keyed" : " plain"));
        CZelFile f;
        EXPECT_EQ(ReadInitOver(c.keyedBytes ? keyed : plain, c.keyedBytes ? kKey : nullptr, c.keyedBytes ? 8 : 1, f,
                               QString::fromLatin1(c.name)),
                  c.reads ? 1 : 0);
    }
}

TEST(DocStore, TruncatedOrCorruptedStreamsFail)
{
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        const uint8_t* key = keyed ? kKey : nullptr;
        int keyLength = keyed ? 8 : 1;
        auto good = StreamBytes(WriteDocument(key, keyLength));
        // Covers an empty stream, a header short by 15 bytes and by 1, a complete header with no
        // payload, and payloads cut in the middle and before the last byte.
        for (size_t cut : {size_t(0), size_t(1), size_t(15), size_t(16), good.size() / 2, good.size() - 1}) {
            CZelFile f;
            EXPECT_EQ(ReadInitOver({good.begin(), good.begin() + ptrdiff_t(cut)}, key, keyLength, f), 0) << cut;
        }
        // Flip one bit at positions across the header and payload.
        for (size_t pos = 0; pos < good.size(); pos += pos < 64 ? 1 : 97) {
            auto bad = good;
            bad[pos] ^= 0x10;
            CZelFile f;
            int ok = ReadInitOver(bad, key, keyLength, f);
            // With a key, a flip at any tested position must be refused. Without one this is
            // required only for the first 16 bytes, because a flip in the deflated data may leave
            // the decoded result unchanged.
            if (keyed || pos < 16) {
                EXPECT_EQ(ok, 0) << pos;
            } else if (ok) {
                // Deflate's checksum lets nothing else through: what reads is what was written.
                fw::Archive ar(&f, fw::Archive::Load);
                ExpectElements(ar);
            }
        }
    }
}

TEST(DocStore, ForgedPlainLengthIsRefused)
{
    auto good = StreamBytes(WriteDocument(nullptr, 1));
    // The u32 at offset 8 is the claimed plain length. The last claim is too large by just one, so
    // an upper limit alone is not enough: the decoded size has to agree exactly.
    for (uint32_t claim : {0u, 1u, 0x7FFFFFFFu, 0x40000001u, fw::GetU32(good.data() + 8) + 1}) {
        SCOPED_TRACE(claim);
        auto bad = good;
        fw::PutU32(bad.data() + 8, claim);
        CZelFile f;
        EXPECT_EQ(ReadInitOver(bad, nullptr, 1, f), 0);
    }
}

// Element reads over a plain memory file: each damaged or unexpected element gives 0.
TEST(DocStore, ElementReadFailures)
{
    // Builds one raw element: three u32 fields, then the fixed part and tail filled with 0xAB. A
    // tail size of 1000 or more is claimed in the header but not stored, so the huge claim costs
    // no memory. With sizes 8 and 4 the whole is 24 bytes, so keeping 10 cuts the header, 15
    // leaves 3 fixed bytes and 22 leaves 2 tail bytes.
    auto element = [](uint32_t tag, uint32_t fixedSize, uint32_t tailSize, size_t keep) {
        fw::RecordBuffer b;
        b.U32(0, tag);
        b.U32(4, fixedSize);
        b.U32(8, tailSize);
        b.Bytes(12, std::vector<uint8_t>(fixedSize + (tailSize < 1000 ? tailSize : 0), 0xAB).data(),
                fixedSize + (tailSize < 1000 ? tailSize : 0));
        auto bytes = b.bytes();
        // The min matters because resize would otherwise pad a short element with zeros up to
        // keep, and hide its real end.
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"matching", element(7, 8, 4, 100), true},
        {"other tag", element(6, 8, 4, 100), false},
        {"other fixed size", element(7, 9, 4, 100), false},
        {"ends in the header", element(7, 8, 4, 10), false},
        {"ends in the fixed part", element(7, 8, 4, 15), false},
        {"ends in the tail", element(7, 8, 4, 22), false},
        {"tail claims more than the file", element(7, 8, 0xFFFFFFF0u, 100), false},
        {"empty stream", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fw::MemFile mem(c.bytes);
        fw::Archive ar(&mem, fw::Archive::Load);
        ElementPtr e = NewElement(7, 8);
        EXPECT_EQ(TReadElement(ar, e.get()) != 0, c.ok);
        if (c.ok) {
            ASSERT_EQ(e->tailSize, 4u);
            EXPECT_EQ(e->tail[3], 0xAB);
        } else {
            // A refused element must not leave a tail behind, even when the failure came after the
            // fixed part had been read.
            EXPECT_EQ(e->tail, nullptr);
        }
    }
}

TEST(DocStore, WriteNeedsWriteInitAndAKnownMode)
{
    auto cf = fw::CompoundFile::CreateInMemory();
    CZelFile f;
    EXPECT_EQ(f.WriteInit(1, nullptr, 1), 0) << "no stream attached";
    f.Attach(cf->Root()->CreateStream("S"));
    EXPECT_THROW(f.Write("x", 1), fw::FileException);
    // A refused mode must leave the attached stream usable, since the next call initialises the
    // same object.
    EXPECT_EQ(f.WriteInit(2, nullptr, 1), 0) << "unknown mode";
    ASSERT_EQ(f.WriteInit(1, nullptr, 1), 1);
    f.Write("abc", 3);
    f.Close();
    CZelFile r;
    r.Attach(cf->Root()->OpenStream("S"));
    ASSERT_EQ(r.ReadInit(1, nullptr, 1), 1);
    // Zero-filled and one byte longer than the data, so the three bytes read end in a terminator
    // for the string comparison. Asking for 4 also checks that the end of the data gives a short
    // count.
    char buf[4] = {};
    EXPECT_EQ(r.Read(buf, 4), 3u);
    EXPECT_STREQ(buf, "abc");
}

} // namespace

TEST(DocStore, AnySizeReadTakesTheStoredSizeAndLeavesRefusedElementsUnread)
{
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store);
        for (uint32_t size : {5u, 300u}) {
            ElementPtr e = NewElement(0x16000000, size, 2);
            AllocElementParts(e.get());
            // The marks sit in the last byte of each part and the rest stays zero, so a part that
            // is read short or shifted is noticed.
            e->fixed[size - 1] = 0xAB;
            e->tail[1] = 0xCD;
            TWriteElement(ar, e.get());
        }
        ar.Close();
    }
    // Writing left the position at the end of the shared memory file, so it is rewound before
    // loading.
    file.Seek(0, fw::SeekFrom::Begin);
    fw::Archive ar(&file, fw::Archive::Load);

    ElementPtr other = NewElement(0x11060000, 0);
    EXPECT_EQ(TReadElementAnySize(ar, other.get(), 1000), 0); // another tag: not consumed
    ElementPtr small = NewElement(0x16000000, 0);
    ASSERT_NE(TReadElementAnySize(ar, small.get(), 1000), 0);
    EXPECT_EQ(small->fixedSize, 5u);
    EXPECT_EQ(small->fixed[4], 0xAB);
    EXPECT_EQ(small->tail[1], 0xCD);

    ElementPtr big = NewElement(0x16000000, 0);
    // The limit is one below the stored 300. The same header is then used again with a limit of
    // exactly 300, which shows that the limit is inclusive and that a refusal does not consume the
    // element.
    EXPECT_EQ(TReadElementAnySize(ar, big.get(), 299), 0); // over the caller's limit: not consumed
    ASSERT_NE(TReadElementAnySize(ar, big.get(), 300), 0);
    EXPECT_EQ(big->fixedSize, 300u);
    EXPECT_EQ(big->fixed[299], 0xAB);
}

TEST(DocStore, AnySizeReadRefusesASizeBeyondTheStream)
{
    fw::RecordBuffer b;
    b.U32(0, 0x16000000);
    b.U32(4, 0x7FFFFFFF); // claims far more than follows
    b.U32(8, 0);
    b.U32(12, 0);
    fw::MemFile file(b.bytes());
    fw::Archive ar(&file, fw::Archive::Load);
    ElementPtr e = NewElement(0x16000000, 0);
    // The largest possible limit rules out the maxFixed check, so only the comparison with the
    // bytes left in the stream can refuse this element.
    EXPECT_EQ(TReadElementAnySize(ar, e.get(), 0xFFFFFFFF), 0);
}

TEST(DocStore, TagZeroReadsWhateverElementComesAndNamesItsTag)
{
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store);
        for (uint32_t tag : {0x11010000u, 0x11030000u}) {
            ElementPtr e = NewElement(tag, 8, 1);
            AllocElementParts(e.get());
            // Stores the second-highest byte of the tag, 0x01 for 0x11010000 and 0x03 for
            // 0x11030000, which ties the contents to the element they belong to.
            e->fixed[7] = uint8_t(tag >> 16);
            TWriteElement(ar, e.get());
        }
        ar.Close();
    }
    file.Seek(0, fw::SeekFrom::Begin);
    fw::Archive ar(&file, fw::Archive::Load);
    ElementPtr first = NewElement(0, 8);
    ASSERT_NE(TReadElement(ar, first.get()), 0);
    EXPECT_EQ(first->tag, 0x11010000u);
    EXPECT_EQ(first->fixed[7], 0x01);
    ElementPtr wrongSize = NewElement(0, 12);
    EXPECT_EQ(TReadElement(ar, wrongSize.get()), 0); // the fixed size still has to agree
}

TEST(DocStore, TagZeroWithAnySizeTakesTheStoredTagAndSize)
{
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store);
        ElementPtr e = NewElement(0x11030000, 308);
        AllocElementParts(e.get());
        TWriteElement(ar, e.get());
        ar.Close();
    }
    file.Seek(0, fw::SeekFrom::Begin);
    fw::Archive ar(&file, fw::Archive::Load);
    // Both fields start at 0, so the tag and size checked below must have been filled in from the
    // stored header.
    ElementPtr e = NewElement(0, 0);
    ASSERT_NE(TReadElementAnySize(ar, e.get(), 1000), 0);
    EXPECT_EQ(e->tag, 0x11030000u);
    EXPECT_EQ(e->fixedSize, 308u);
}
