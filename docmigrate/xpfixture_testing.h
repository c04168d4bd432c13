// A whole XP document laid out record by record for the docmigrate tests (a generator on
// docstore's elements and the compound-file layer), with the program's answers scripted.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"

namespace xpfixture {

// Elements with distinct filler bytes; the caller sets the fields that steer the readers. The
// element writer of the XP fixtures here and of the current-format ones.
struct ElementWriter {
    // Held by reference, so the archive must outlive the writer.
    fw::Archive& ar;
    uint32_t seed = 1;
    // Fills both parts with a pattern, then lets the callbacks overwrite chosen fields. For the
    // first element (seed 1) the fixed part starts 13, 16, 19 and the tail 12, 13, 14. Filler is
    // rarely zero, so a caller must set each count, length or flag that a reader acts on, or the
    // reader takes filler for it.
    void El(uint32_t tag, uint32_t fixedSize, uint32_t tailSize, const std::function<void(fw::RecordBuffer&)>& set = {},
            const std::function<void(uint8_t*)>& setTail = {})
    {
        fw::RecordBuffer fixed(fixedSize);
        for (uint32_t i = 0; i < fixedSize; ++i)
            fixed.data()[i] = uint8_t(seed * 11 + i * 3 + 2);
        if (set)
            set(fixed);
        ElementPtr e = NewElement(tag, fixedSize, tailSize);
        AllocElementParts(e.get());
        // Copies exactly fixedSize bytes, so the stored size is the declared one whatever the
        // buffer holds.
        std::copy(fixed.bytes().begin(), fixed.bytes().begin() + fixedSize, e->fixed);
        for (uint32_t i = 0; i < tailSize; ++i)
            e->tail[i] = uint8_t(seed * 7 + i + 5);
        if (setTail)
            setTail(e->tail);
        TWriteElement(ar, e.get());
        // Makes neighbouring elements of equal size differ, so a mix-up between them shows in the
        // bytes.
        ++seed;
    }
};

// Builds the larger record groups from El calls. The order of the calls is the order in the
// stream, and the seed runs on through a whole stream, so inserting an element changes the filler
// of those after it.
struct Gen : ElementWriter {
    void DrawObj()
    {
        El(0x11010400, 4, 0);
        El(0x11010500, 20, 0);
        El(0x11010600, 32, 4, [](auto& r) { r.U32(16, 1); });
        El(0x11010700, 12, 0);
        El(0x11010900, 76, 16, [](auto& r) { r.U32(68, 2); });
        El(0x11010800, 28, 0);
        El(0x11010800, 28, 0);
    }
    // Byte 12 carries the frame type and byte 122 says whether content follows. With content true,
    // the caller must write the matching records straight afterwards, as Page does for types 2, 14
    // and 5.
    void FrameRecord(uint8_t type, bool content)
    {
        El(0x11010000, 124, 0, [&](auto& r) {
            r.U8(12, type), r.U8(113, 0), r.U32(116, 0), r.U8(120, 0), r.U8(121, 0), r.U8(122, content);
        });
    }
    // One page: header/footers, a text frame, an embedded object (storage "Embedding 7"), a
    // drawing object.
    void Page(bool withOle)
    {
        El(0x11000000, 436, 0, [](auto& r) { r.U8(432, 0), r.U8(433, 0); });
        for (int i = 0; i < 2; ++i) {
            El(0x11011300, 20, 0);
            DrawObj();
        }
        El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 0); });
        // The count must equal the frames written below: text and drawing object, plus the
        // embedded object when withOle is set.
        El(0x11020000, 4, 0, [&](auto& r) { r.U32(0, withOle ? 3 : 2); });
        FrameRecord(2, true);
        El(0x11010200, 4, 0, [](auto& r) { r.U32(0, 1); });
        El(0x11010100, 28, 0, [](auto& r) { r.U8(24, 1); });
        El(0x11010101, 16, 0);
        if (withOle) {
            FrameRecord(14, true);
            // The 7 at offset 4 ties the frame to the storage "Embedding 7" that WriteDocument
            // creates. The tail holds two 32-bit values, both 3, and then three filler bytes.
            El(0x11011400, 64, 8 + 3, [](auto& r) { r.U32(4, 7); }, [](uint8_t* t) { fw::PutU32(t, 3), fw::PutU32(t + 4, 3); });
        }
        FrameRecord(5, true);
        DrawObj();
        El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 0); });
    }
    // The fifteen items of "Attribute".
    void Attributes()
    {
        // Two items of 176 bytes: the count is at offset 2, the item size at offset 4, and the
        // tail is their product.
        El(0x11012100, 8, 2 * 176, [](auto& r) { r.U16(2, 2), r.U16(4, 176); });
        El(0x11010d00, 4, 0, [](auto& r) { r.U16(0, 9), r.U16(2, 2); });
        El(0x11010d01, 4, 3, [](auto& r) { r.U16(2, 3); });
        El(0x11010d01, 4, 0, [](auto& r) { r.U16(2, 0); });
        for (int i = 0; i < 2; ++i) {
            El(0x11010d02, 20, 4, [](auto& r) { r.U16(14, 4); });
            DrawObj();
        }
        El(0x11010e00, 8, 0, [](auto& r) { r.U16(4, 1); });
        El(0x11010d03, 16, 2, [](auto& r) { r.U16(4, 2); });
        // The tail starts with two 16-bit lengths, 3 and 1, followed by the 3 + 1 bytes they
        // measure, 8 bytes in all.
        El(0x11010f00, 4, 2 * 2 + 3 + 1, [](auto& r) { r.U16(0, 2); }, [](uint8_t* t) { fw::PutU16(t, 3), fw::PutU16(t + 2, 1); });
        El(0x11011600, 4, 2 * 64, [](auto& r) { r.U32(0, 2); });
        El(0x11011500, 100, 0, [](auto& r) { r.U32(0, 2); });
        El(0x11011501, 96, 0);
        El(0x11011501, 96, 0);
        El(0x11011200, 44, 0, [](auto& r) { r.U32(0, 1); });
        El(0x11011201, 40, 0);
        // Announces two 0x11011a01 items. The first brings nested records with it, so the second
        // comes only after those.
        El(0x11011a00, 4, 0, [](auto& r) { r.U32(0, 2); });
        // The three lengths 1, 2 and 3 add up to the 6 tail bytes. Byte 158 is 1 here, and a
        // 0x11011001 record follows; in the second item it is 0 and none does.
        El(0x11011a01, 164, 6, [](auto& r) { r.U16(2, 1), r.U16(4, 2), r.U16(6, 3), r.U8(158, 1); });
        // The 2 in byte 1 matches the two 0x11011002 records that follow, and the lengths 2 and 3
        // make up the 5 tail bytes.
        El(0x11011001, 56, 5, [](auto& r) { r.U8(1, 2), r.U16(52, 2), r.U16(54, 3); });
        El(0x11011002, 24, 3, [](auto& r) { r.U32(12, 1), r.U32(16, 1), r.U32(20, 1); });
        El(0x11011002, 24, 0, [](auto& r) { r.U32(12, 0), r.U32(16, 0), r.U32(20, 0); });
        El(0x11011a01, 164, 0, [](auto& r) { r.U16(2, 0), r.U16(4, 0), r.U16(6, 0), r.U8(158, 0); });
        // Fields: an index with its nodes, a hyperlink, a list of three items, a reference.
        El(0x11010300, 4, 0, [](auto& r) { r.U32(0, 4); });
        // Writes the record that opens a field. The tail is the text bytes plus 2 + 1 values of 16
        // bits, so texts = 2 gives 8 bytes. It is called four times, matching the count just
        // written; a further field needs that count raised.
        auto field = [this](uint32_t kind, uint32_t texts) {
            El(0x11010301, 24, texts + 2 * (2 + 1), [&](auto& r) {
                r.U32(0, kind), r.U32(8, 2), r.U32(12, 1), r.U16(16, uint16_t(texts)), r.U16(18, 0), r.U16(20, 0);
            });
        };
        field(0x11010302, 2);
        // The lengths 1, 2 and 3 sum to the 6 tail bytes; the hyperlink record below does the same
        // with 1 + 2 + 3 + 4 = 10.
        El(0x11010102, 8, 6, [](auto& r) { r.U16(0, 1), r.U16(2, 2), r.U16(4, 3), r.U8(6, 1); });
        El(0x11010101, 24, 0);
        field(0x11010307, 1);
        El(0x11010307, 16, 10, [](auto& r) { r.U16(4, 1), r.U16(6, 2), r.U16(8, 3), r.U16(10, 4); });
        field(0x1101030e, 0);
        // Three items: three 16-bit lengths (6 bytes), then 3 + 1 + 6 = 10 bytes of text.
        El(0x1101030e, 8, 6 + 10, [](auto& r) { r.U32(0, 3); },
           [](uint8_t* t) { fw::PutU16(t, 3), fw::PutU16(t + 2, 1), fw::PutU16(t + 4, 6); });
        // The last field has no record of its own after it, unlike the three before.
        field(0x11010309, 3);
        // Default graphic attributes.
        El(0x11010400, 4, 0);
        El(0x11010500, 20, 0);
        El(0x11010600, 32, 0, [](auto& r) { r.U32(16, 0); });
        El(0x11010700, 12, 0);
        El(0x11011000, 4, 0, [](auto& r) { r.U32(0, 1); });
        // Same tag as the record above with a 5-byte tail, but byte 1 and both lengths are 0, so
        // neither a tail nor 0x11011002 records follow.
        El(0x11011001, 56, 0, [](auto& r) { r.U8(1, 0), r.U16(52, 0), r.U16(54, 0); });
        El(0x14000000, 48, 0);
        El(0x11011b00, 4, 16, [](auto& r) { r.U32(0, 2); });
        El(0x15000000, 4, 0);
        El(0x11011e00, 52, 5, [](auto& r) { r.U16(40, 5); });
        El(0x11011f00, 4, 0, [](auto& r) { r.U32(0, 0); });
        El(0x20000000, 76, 3 * 8, [](auto& r) { r.U32(40, 3); });
        // The fields set here end at byte 22 of 26; the last four bytes keep their filler.
        El(0x11012000, 8 + 4 + 4 + 4 + 4 + 2, 0, [](auto& r) {
            r.U32(0, 1), r.U32(4, 1), r.U32(8, 1), r.U32(12, 0x00414243), r.U32(16, 2), r.U16(20, 0x0909);
        });
    }
};

// Gives WriteInit and ReadInit a valid address for their one-byte key when the caller passes none.
inline const uint8_t kNoKey = 0;

// Writes one encoded document stream. A key, when given, must point to at least 8 bytes. The
// assertion returns from this function only: the failure is recorded, but the caller goes on with
// its next stream.
inline void WriteDocStream(fw::Storage& root, const QString& name, const uint8_t* key, const std::function<void(Gen&)>& body)
{
    CZelFile file;
    file.Attach(root.CreateStream(name));
    ASSERT_TRUE(file.WriteInit(1, key ? key : &kNoKey, key ? 8 : 1));
    fw::Archive ar(&file, fw::Archive::Store);
    Gen g{ar};
    body(g);
    // The archive writes through file, so it is closed first.
    ar.Close();
    file.Close();
}

struct DocumentSpec {
    const uint8_t* key = nullptr; // keyed streams and the password flag
    uint8_t check = 0;
    // Each flag spoils one stream and leaves the rest of the document intact.
    bool damagePage1 = false, damagePage0 = false, damageThirdImage = false;
    int extraPages = 0; // body pages after the first two
};

// Lays out the whole document: Contents first, then the encoded streams, then the plain storages.
// The counts in Contents must agree with the page streams created after it.
inline void WriteDocument(const QString& path, const DocumentSpec& spec)
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    {
        // Contents goes straight to its stream, not through WriteDocStream, so the signature and
        // the password flag stay readable without the key even in a keyed document.
        auto contents = root->CreateStream(QStringLiteral("Contents"));
        fw::Archive ar(contents.get(), fw::Archive::Store);
        const char sig[] = "ORVANTA Zelmirth 5.00 Document File\x07\x1A";
        fw::RecordBuffer header(56);
        // 35 characters of text and two closing bytes; the literal's terminating zero is left out.
        std::memcpy(header.data(), sig, 37);
        header.U16(42, 7);
        header.U16(44, 7);
        ar.Write(header.data(), 56);
        Gen g{ar};
        g.El(0x10000000, 304, 0, [&](auto& r) {
            // Bit 0x400 marks a keyed document. It is set from the same pointer that encodes the
            // streams, so the two cannot disagree.
            r.U32(0, spec.key ? 0x401 : 0x001);
            r.U8(300, 1);
            r.U8(301, spec.check);
            r.U8(302, 0), r.U8(303, 0);
        });
        g.El(0x13000000, 68, (4 + 3) * 4, [](auto& r) { r.U16(64, 4), r.U16(66, 3); });
        g.El(0x11011100, 4, 0, [](auto& r) { r.U16(0, 1); });
        g.El(0x11011101, 12, 7, [](auto& r) { r.U16(8, 3), r.U16(10, 4); });
        // One master page, then the body pages: 2 + extraPages, so 498 extra pages announce 500.
        g.El(0x12000000, 4, 0, [](auto& r) { r.U32(0, 1); });
        g.El(0x12000000, 4, 0, [&](auto& r) { r.U32(0, uint32_t(2 + spec.extraPages)); });
        ar.Close();
    }
    WriteDocStream(*root, QStringLiteral("Attribute"), spec.key, [](Gen& g) { g.Attributes(); });
    // Written without the embedded object, so that only PAGE0 refers to "Embedding 7".
    WriteDocStream(*root, QStringLiteral("MasterPAGE0"), spec.key, [](Gen& g) { g.Page(false); });
    // The damaged form is a lone page record with its flags left as filler: bytes 432 and 433
    // become 29 and 32 instead of 0, and nothing follows them.
    WriteDocStream(*root, QStringLiteral("PAGE0"), spec.key, [&](Gen& g) {
        if (spec.damagePage0)
            g.El(0x11000000, 436, 0);
        else
            g.Page(true);
    });
    // Damage here is plain truncation: the page record is sound, but the stream ends right after
    // it.
    WriteDocStream(*root, QStringLiteral("PAGE1"), spec.key, [&](Gen& g) {
        if (spec.damagePage1)
            g.El(0x11000000, 436, 0, [](auto& r) { r.U8(432, 0), r.U8(433, 0); });
        else
            g.Page(false);
    });
    // Numbering continues after PAGE1, so 498 extra pages run from PAGE2 to PAGE499.
    for (int i = 0; i < spec.extraPages; ++i)
        WriteDocStream(*root, QStringLiteral("PAGE%1").arg(2 + i), spec.key, [](Gen& g) { g.Page(false); });
    WriteDocStream(*root, QStringLiteral("Anchored Frame"), spec.key, [](Gen& g) {
        g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 1); });
        g.FrameRecord(5, true);
        g.DrawObj();
    });
    WriteDocStream(*root, QStringLiteral("Image Stack"), spec.key, [&](Gen& g) {
        // The count stays 3 even when the third item is damaged, so a reader still looks for it
        // and meets a different tag.
        g.El(0x11011800, 4, 0, [](auto& r) { r.U32(0, 3); });
        g.El(0x11011801, 56, 4 + 40, [](auto& r) { r.U16(52, 4); });
        g.El(0x11011801, 56, 2 + 10, [](auto& r) { r.U16(52, 2); });
        if (spec.damageThirdImage)
            g.El(0x11011899, 56, 0); // not an image item
        else
            g.El(0x11011801, 56, 3, [](auto& r) { r.U16(52, 3); });
    });
    auto embedding = root->CreateStorage(QStringLiteral("Embedding 7"));
    embedding->CreateStream(QStringLiteral("\x01Ole"))->Write("ole", 3);
    embedding->CreateStorage(QStringLiteral("Inner"))->CreateStream(QStringLiteral("Data"))->Write("inner", 5);
    auto attach = root->CreateStorage(QStringLiteral("AttachFiles"));
    attach->CreateStream(QStringLiteral("file1"))->Write("attached", 8);
    file->Commit();
}

// A file that cannot be opened gives an empty array, the same as an empty file.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the bytes as stored, without decoding; use Decoded for a document stream's elements.
inline std::vector<uint8_t> StreamBytes(fw::Storage& root, const QString& name)
{
    auto s = root.OpenStream(name);
    std::vector<uint8_t> v(size_t(s->GetLength()));
    s->Read(v.data(), v.size());
    return v;
}

// A document stream decoded: the element bytes as written before docstore's encoding.
inline std::vector<uint8_t> Decoded(fw::Storage& root, const QString& name, const uint8_t* key)
{
    CZelFile file;
    file.Attach(root.OpenStream(name));
    // The key must be the one the stream was written with. A failed check is reported with the
    // stream's name, and the function still goes on to read.
    EXPECT_TRUE(file.ReadInit(1, key ? key : &kNoKey, key ? 8 : 1)) << name.toStdString();
    std::vector<uint8_t> v(size_t(file.GetLength()));
    file.Read(v.data(), v.size());
    return v;
}

// The streams WriteDocument passes through WriteDocStream when there are no extra pages. Contents
// is absent because it is not encoded.
inline const QStringList kDocStreams = {"Attribute", "MasterPAGE0", "PAGE0", "PAGE1", "Anchored Frame", "Image Stack"};

// Replaces the program's prompts with scripted answers for its lifetime. The script and the
// counters are static because the callbacks capture nothing, so a second instance would overwrite
// the first one's script; keep one alive at a time.
struct Answers {
    static inline std::vector<QString> passwords;
    static inline int messageAnswer = fw::IDOK;
    static inline int messages = 0;
    static inline std::vector<int> updates;
    // Initialised before the constructor body changes the services, so the destructor can put the
    // earlier ones back.
    TCDocMigrateServices saved = DocMigrateServices();
    Answers(std::vector<QString> typed, int answer)
    {
        passwords = std::move(typed);
        messageAnswer = answer;
        // Statics keep their values from an earlier instance, so each new one starts by clearing
        // them.
        messages = 0;
        updates.clear();
        auto& s = DocMigrateServices();
        // Hands out the passwords in order, one per prompt, and cancels when none are left: with
        // two scripted, the third prompt gets IDCANCEL.
        s.passwordDialog = [](const QString&, const QString&, QString* text) {
            if (passwords.empty())
                return fw::IDCANCEL;
            *text = passwords.front();
            passwords.erase(passwords.begin());
            return fw::IDOK;
        };
        // Counts each box and gives them all the same answer.
        s.messageBox = [](const QString&, const QString&, unsigned) { return ++messages, messageAnswer; };
        s.screenUpdate = [](int code) { updates.push_back(code); };
    }
    ~Answers() { DocMigrateServices() = saved; }
};

} // namespace xpfixture
