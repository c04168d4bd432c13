// Current-format documents read and written by docmigrate's own holders: a document with every
// record kind laid out from the format's tables, and the sample document the program itself
// wrote, each loaded and saved again.
#include "curdocument.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "mir_testdirs.h"
#include "outside/docstore/docstore.h"
#include "xpfixture_testing.h"

namespace {

// The XP fixtures' element writer, with the current format's element sizes.
struct Gen : xpfixture::ElementWriter {
    // Gives the elements of one drawing object in reading order. In the 36-byte and 76-byte ones
    // the trailing bytes go with a count in the record: 2 at offset 16 for 8 bytes, 3 at offset 68
    // for 24.
    void DrawObj()
    {
        El(0x11010400, 4, 0);
        El(0x11010500, 24, 0);
        El(0x11010600, 36, 8, [](auto& r) { r.U32(16, 2); });
        El(0x11010700, 16, 0);
        El(0x11010900, 76, 24, [](auto& r) { r.U32(68, 3); });
        El(0x11010800, 28, 0);
        El(0x11010800, 28, 0);
    }
    // Writes the frame record alone. Its type, shape and flags promise what follows, so the caller
    // has to write the matching elements next.
    void Frame(uint8_t type, bool content, uint32_t shape = 0, bool picture = false, bool present = false, bool recInfo = false)
    {
        El(0x11010000, 124, 0, [&](auto& r) {
            r.U8(12, type), r.U8(113, picture ? 0x80 : 0), r.U32(116, shape), r.U8(120, present), r.U8(121, recInfo),
                r.U8(122, content);
        });
    }
    void Lines(uint32_t count)
    {
        El(0x11010200, 4, 0, [&](auto& r) { r.U32(0, count); });
        for (uint32_t i = 0; i < count; ++i) {
            // Only the first line sets byte 24, which calls for the extra element after it, so a
            // list of two covers a line with and a line without.
            El(0x11010100, 28, 0, [&](auto& r) { r.U8(24, i == 0); });
            if (i == 0)
                El(0x11010101, 24, 0);
        }
    }
    // Every frame kind of the current format on one list.
    void RichFrames()
    {
        // Nine counts only the frames on this level; the connector inside the group and the frames
        // in the table's cells belong to their parents.
        El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 9); });
        Frame(2, true, 0, false, true, true);
        El(0x11060000, 24, 0);
        El(0x11012200, 72, 2 + 2 * (1 + 2 + 3), [](auto& r) { r.U16(64, 1), r.U16(66, 2), r.U16(68, 2), r.U16(70, 3); });
        Lines(2);
        // A group holding a connector.
        Frame(1, true);
        El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 1); });
        Frame(21, true);
        DrawObj();
        El(0x11010a00, 40, 0);
        // Text art.
        Frame(22, true);
        DrawObj();
        El(0x11010c00, 124, 3 + 2 * 2, [](auto& r) { r.U16(116, 2); });
        // A star: its 16-byte record under the placard's tag.
        Frame(5, true, 0x11010b04);
        DrawObj();
        El(0x11010b00, 76, 9 + 8, [](auto& r) { r.U32(4, 1), r.U32(8, 0), r.U32(12, 0), r.U32(16, 1), r.U32(20, 0), r.U32(24, 0); });
        El(0x11010b02, 16, 0);
        DrawObj();
        // A block arrow with no content of its own.
        Frame(4, false, 0x11010b05);
        DrawObj();
        // Clears the six numbers at offsets 4 to 24. Bytes not set here hold filler, and filler in
        // these would announce trailing data that is not written.
        El(0x11010b00, 76, 0, [](auto& r) { for (int o = 4; o < 28; o += 4) r.U32(size_t(o), 0); });
        El(0x11010b05, 56, 0);
        // An animated picture.
        Frame(4, false, 0, true);
        El(0x11030000, 568, 0, [](auto& r) { r.U16(524, 0x41); });
        El(0x11040000, 8, 0, [](auto& r) { r.U32(4, 2); });
        El(0x11050000, 28, 0);
        El(0x11050000, 28, 0);
        // An embedded object (storage "Embedding 7").
        Frame(14, true);
        // Number 7 ties the frame to the storage "Embedding 7", which WriteDocument creates. The
        // 11 trailing bytes are two numbers, both 3, and then three bytes more.
        El(0x11011400, 64, 8 + 3, [](auto& r) { r.U32(4, 7); }, [](uint8_t* t) { fw::PutU32(t, 3), fw::PutU32(t + 4, 3); });
        // A table of one row: a cell with diagonals and a formula, a plain cell.
        Frame(15, true);
        El(0x11011900, 16, 0, [](auto& r) { r.U32(12, 1); });
        El(0x11011904, 4, 0, [](auto& r) { r.U32(0, 2); });
        // Bytes 88 and 92 are both set, so two more elements come between the cell and its frame;
        // the plain cell clears both and goes straight to its frame.
        El(0x11011901, 96, 0, [](auto& r) { r.U8(88, 1), r.U8(92, 1); });
        El(0x11011905, 44, 0);
        El(0x11011902, 1024, 0);
        Frame(2, true);
        Lines(1);
        El(0x11011901, 96, 0, [](auto& r) { r.U8(88, 0), r.U8(92, 0); });
        Frame(2, false);
        // An HTML element kept in place.
        Frame(23, true);
        // Texts of 2 and 1 units, then the pair "href" = "a".
        El(0x11012001, 10, 2 * (2 + 1) + (2 + 2 * 4 + 2 + 2 * 1), [](auto& r) {
            r.U16(2, 1), r.U16(4, 2), r.U16(6, 1), r.U16(8, 2 + 2 * 4 + 2 + 2 * 1);
        }, [](uint8_t* t) {
            // The pair's texts carry their length in front and no closing zero: 4 and four
            // letters, then 1 and one letter. That is 7 units or 14 bytes, the size given at
            // offset 8, placed behind the 6 bytes of the two texts.
            const char16_t pair[] = {4, u'h', u'r', u'e', u'f', 1, u'a'};
            for (size_t i = 0; i < 7; ++i)
                fw::PutU16(t + 6 + 2 * i, pair[i]);
        });
    }
    void Page(bool rich, uint32_t frames = 1)
    {
        El(0x11000000, 652, 0, [&](auto& r) { r.U8(648, rich), r.U8(649, rich); });
        if (rich) {
            El(0x11011700, 4, 2 * 24, [](auto& r) { r.U32(0, 2); });
            El(0x16000000, 70, 0, [](auto& r) { r.U32(36, 1); });
            El(0x11011802, 24, 2 * 8, [](auto& r) { r.U32(8, 2); });
        }
        // Header and footer, each with its drawing object, stand between the page's own elements
        // and its two frame lists.
        for (int i = 0; i < 2; ++i) {
            El(0x11011300, 20, 0);
            DrawObj();
        }
        if (rich) {
            RichFrames();
        } else {
            El(0x11020000, 4, 0, [&](auto& r) { r.U32(0, frames); });
            for (uint32_t i = 0; i < frames; ++i) {
                Frame(2, true);
                Lines(1);
            }
        }
        // The second frame list is part of a page even when empty; without its count the page
        // would end too early for the reader.
        El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 0); });
    }
    void Attributes(uint32_t namedItems)
    {
        // The order from here on has to be that of TC2005Attributes::Serialize, which finds
        // records by position alone.
        El(0x11012100, 8, 2 * 3, [](auto& r) { r.U16(2, 2), r.U16(4, 3); });
        // The 2 at offset 2 is the bookmark count that the loader reads; the first bookmark has a
        // text of 3 units in 6 bytes, the second none.
        El(0x11010d00, 4, 0, [](auto& r) { r.U16(0, 9), r.U16(2, 2); });
        El(0x11010d01, 4, 6, [](auto& r) { r.U16(2, 3); });
        El(0x11010d01, 4, 0, [](auto& r) { r.U16(2, 0); });
        for (int i = 0; i < 2; ++i) {
            El(0x11010d02, 20, 8, [](auto& r) { r.U16(14, 4); });
            DrawObj();
        }
        El(0x11010e00, 8, 0, [](auto& r) { r.U16(4, 1); });
        El(0x11010d03, 16, 4, [](auto& r) { r.U16(4, 2); });
        El(0x11010f00, 4, 2 * 2 + 2 * 4, [](auto& r) { r.U16(0, 2); });
        El(0x11011600, 4, 2 * 96, [](auto& r) { r.U32(0, 2); });
        El(0x11011500, 100, 0, [](auto& r) { r.U32(0, 2); });
        El(0x11011501, 96, 0);
        El(0x11011501, 96, 0);
        El(0x11011200, 44, 0, [](auto& r) { r.U32(0, 1); });
        El(0x11011201, 40, 0);
        El(0x11011a00, 4, 0, [](auto& r) { r.U32(0, 2); });
        // Byte 158 is set here, so a bullet record follows, whose byte 1 announces two levels. The
        // second style clears the byte and is followed by nothing of its own.
        El(0x11011a01, 164, 12, [](auto& r) { r.U16(2, 1), r.U16(4, 2), r.U16(6, 3), r.U8(158, 1); });
        El(0x11011001, 8, 0, [](auto& r) { r.U8(1, 2); });
        El(0x11011002, 72, 10, [](auto& r) { r.U32(12, 1), r.U32(16, 1), r.U32(20, 1), r.U16(68, 1), r.U16(70, 1); });
        El(0x11011002, 72, 0, [](auto& r) { r.U32(12, 0), r.U32(16, 0), r.U32(20, 0), r.U16(68, 0), r.U16(70, 0); });
        El(0x11011a01, 164, 0, [](auto& r) { r.U16(2, 0), r.U16(4, 0), r.U16(6, 0), r.U8(158, 0); });
        // Fields: an index with its nodes, a hyperlink, a list, a date, one with only its base.
        El(0x11010300, 4, 0, [](auto& r) { r.U32(0, 5); });
        // A field starts with this base element, whose first number is the kind. The 6 trailing
        // bytes are 2 * (1 + 2), from the counts at offsets 12 and 8.
        auto field = [this](uint32_t kind) {
            El(0x11010301, 24, 2 * (1 + 2), [&](auto& r) {
                r.U32(0, kind), r.U32(8, 2), r.U32(12, 1), r.U16(16, 0), r.U16(18, 0), r.U16(20, 0);
            });
        };
        field(0x11010302);
        // An index is the kind stored under another tag than its own, 0x11010102. Its byte 6 calls
        // for the node element, here 16 bytes for two nodes of 8.
        El(0x11010102, 8, 12, [](auto& r) { r.U16(0, 1), r.U16(2, 2), r.U16(4, 3), r.U8(6, 1); });
        El(0x11010101, 16, 0);
        field(0x11010307);
        El(0x11010307, 16, 20, [](auto& r) { r.U16(4, 1), r.U16(6, 2), r.U16(8, 3), r.U16(10, 4); });
        field(0x1101030e);
        El(0x1101030e, 8, 2 * (2 + 3), [](auto& r) { r.U32(0, 2); });
        field(0x11010306);
        El(0x11010306, 8, 0);
        // This kind lies in the accepted range but has no record of its own, so the next element
        // already belongs to what follows the fields.
        field(0x11010309);
        // Default graphic attributes, bullets, operation record, table manager, label.
        El(0x11010400, 4, 0);
        El(0x11010500, 24, 0);
        El(0x11010600, 36, 0, [](auto& r) { r.U32(16, 0); });
        El(0x11010700, 16, 0);
        El(0x11011000, 4, 0, [](auto& r) { r.U32(0, 1); });
        El(0x11011001, 8, 0, [](auto& r) { r.U8(1, 0); });
        El(0x14000000, 48, 0);
        El(0x11011b00, 4, 16, [](auto& r) { r.U32(0, 2); });
        El(0x15000000, 4, 0);
        El(0x11011e00, 52, 10, [](auto& r) { r.U16(40, 5); });
        El(0x11011f00, 4, 0, [&](auto& r) { r.U32(0, namedItems); });
        // The items take no filler seeds, so the rest reads as in a document without them.
        const uint32_t resume = seed;
        for (uint32_t i = 0; i < namedItems; ++i)
            El(0x11011f01, 12, 4);
        seed = resume;
        El(0x20000000, 76, 3 * 8, [](auto& r) { r.U32(40, 3); });
        // One sound "AB" of three bytes.
        El(0x11012000, 4 + 14 + 4 + 3, 0, [](auto& r) {
            r.U32(0, 1), r.U32(4, 5), r.U32(8, 1), r.U16(12, 'A'), r.U16(14, 'B'), r.U16(16, 0), r.U32(18, 3);
        });
    }
};

const uint8_t kNoKey = 0;

// Writes a stream the way SaveObjectStream does, through CZelFile, so that LoadObjectStream can
// open it. A failed assertion leaves only this helper, and the test goes on.
void WriteDocStream(fw::Storage& root, const QString& name, const std::function<void(Gen&)>& body)
{
    CZelFile file;
    file.Attach(root.CreateStream(name));
    ASSERT_TRUE(file.WriteInit(1, &kNoKey, 1));
    fw::Archive ar(&file, fw::Archive::Store);
    Gen g{ar};
    body(g);
    ar.Close();
    file.Close();
}

// What a test wants different from the plain document. The defaults give one that loads without
// complaint.
struct Spec {
    uint32_t flags = 0x001;
    uint32_t namedItems = 0;
    bool damagedLineList = false;
    bool damagedAttribute = false;
};

void WriteContents(fw::Storage& root, const Spec& spec, int master, int body, int web)
{
    // This stream gets a plain archive and no CZelFile, because Load opens it directly.
    auto contents = root.CreateStream(QStringLiteral("Contents"));
    fw::Archive ar(contents.get(), fw::Archive::Store);
    fw::RecordBuffer header(56);
    // The 37 bytes are 35 printable characters and two control bytes; the loader wants a zero
    // right after the signature, so nothing may be put there.
    std::memcpy(header.data(), "ORVANTA Zelmirth 9.01 Document File\x07\x1A", 37);
    header.U16(42, 10);
    header.U16(44, 10);
    ar.Write(header.data(), 56);
    Gen g{ar};
    // Byte 564 is set, so the form grid element has to come next. The flags come from the spec, as
    // they choose between a normal, a keyed and a web-page document.
    g.El(0x10000000, 572, 0, [&](auto& r) { r.U32(0, spec.flags), r.U8(564, 1), r.U8(565, 0), r.U8(566, 0); });
    g.El(0x13000000, 68, (4 + 3) * 4, [](auto& r) { r.U16(64, 4), r.U16(66, 3); });
    g.El(0x11011100, 4, 0, [](auto& r) { r.U16(0, 1); });
    g.El(0x11011101, 12, 7, [](auto& r) { r.U16(8, 3), r.U16(10, 4); });
    for (int n : {master, body, web})
        g.El(0x12000000, 4, 0, [&](auto& r) { r.U32(0, uint32_t(n)); });
    ar.Close();
}

void WriteDocument(const QString& path, const Spec& spec)
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    // The counts have to agree with the page streams written below: one master page, two body
    // pages and one web page.
    WriteContents(*root, spec, 1, 2, 1);
    WriteDocStream(*root, QStringLiteral("Attribute"), [&](Gen& g) {
        g.Attributes(spec.namedItems);
        if (spec.damagedAttribute)
            g.El(0x11019999, 4, 0);
    });
    WriteDocStream(*root, QStringLiteral("MasterPAGE0"), [](Gen& g) { g.Page(false); });
    WriteDocStream(*root, QStringLiteral("PAGE0"), [](Gen& g) { g.Page(true); });
    WriteDocStream(*root, QStringLiteral("PAGE1"), [&](Gen& g) {
        if (!spec.damagedLineList) {
            g.Page(false, 2);
            return;
        }
        // The second list's text frame: its line list promises three lines and holds one.
        g.El(0x11000000, 652, 0, [](auto& r) { r.U8(648, 0), r.U8(649, 0); });
        for (int i = 0; i < 2; ++i) {
            g.El(0x11011300, 20, 0);
            g.DrawObj();
        }
        g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 0); });
        g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 1); });
        g.Frame(2, true);
        g.El(0x11010200, 4, 0, [](auto& r) { r.U32(0, 3); });
        g.El(0x11010100, 28, 0, [](auto& r) { r.U8(24, 0); });
    });
    WriteDocStream(*root, QStringLiteral("WebPAGE0"), [](Gen& g) { g.Page(false); });
    WriteDocStream(*root, QStringLiteral("Anchored Frame"), [](Gen& g) { g.RichFrames(); });
    WriteDocStream(*root, QStringLiteral("Master Anchored Frame"), [](Gen& g) {
        g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 1); });
        g.Frame(5, true);
        g.DrawObj();
    });
    WriteDocStream(*root, QStringLiteral("Image Stack"), [](Gen& g) {
        g.El(0x11011800, 4, 0, [](auto& r) { r.U32(0, 2); });
        g.El(0x11011801, 56, 2 * 2 + 40, [](auto& r) { r.U16(52, 2); });
        g.El(0x11011801, 56, 10, [](auto& r) { r.U16(52, 0); });
    });
    // Save itself names only "AttachFiles", so this storage can reach a copy only by way of the
    // embedded object's frame.
    auto embedding = root->CreateStorage(QStringLiteral("Embedding 7"));
    embedding->CreateStream(QStringLiteral("\x01Ole"))->Write("ole", 3);
    auto attach = root->CreateStorage(QStringLiteral("AttachFiles"));
    attach->CreateStream(QStringLiteral("file1"))->Write("attached", 8);
    file->Commit();
}

std::vector<uint8_t> StreamBytes(fw::Storage& root, const QString& name)
{
    auto s = root.OpenStream(name);
    std::vector<uint8_t> v(size_t(s->GetLength()));
    s->Read(v.data(), v.size());
    return v;
}

// A document stream as its elements were written, before docstore's encoding.
std::vector<uint8_t> Decoded(fw::Storage& root, const QString& name)
{
    CZelFile file;
    file.Attach(root.OpenStream(name));
    EXPECT_TRUE(file.ReadInit(1, &kNoKey, 1)) << name.toStdString();
    std::vector<uint8_t> v(size_t(file.GetLength()));
    file.Read(v.data(), v.size());
    return v;
}

// Where two byte strings first differ (their common length when one is a prefix), or -1.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // With both ends given, the comparison stops at the shorter string: for {1, 2} and {1, 2, 3}
    // it ends at 2, and -1 is left for strings that match and end together.
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? -1 : long(m.first - a.begin());
}

// "Contents" is absent because it does not go through CZelFile; the tests compare its bytes as
// they are.
const QStringList kDocStreams = {"Attribute", "MasterPAGE0", "PAGE0",          "PAGE1", "WebPAGE0", "Anchored Frame",
                                 "Master Anchored Frame", "Image Stack"};

// Loads the document at source and saves it into a new file at copy.
void LoadAndSave(const QString& source, const QString& copy, dcmg::TC2005Document& doc)
{
    // The source stays open through the save, since the attached files are copied from it then.
    // Afterwards the document still points to both storages, which end with this function, so a
    // caller may look at what is in memory but must set new storages before another load or save.
    auto in = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read);
    auto inRoot = in->Root();
    doc.SetRootStorage(inRoot.get());
    doc.Load();
    auto out = fw::CompoundFile::Create(copy);
    auto outRoot = out->Root();
    doc.SetRootStorage(outRoot.get());
    doc.SetAttachmentSource(inRoot.get());
    doc.Save();
    out->Commit();
}

// Replaces the message box for the life of the object, answering OK and counting the calls. The
// services are saved by the member's initializer, before the constructor changes them. The lambda
// captures nothing, so the counter is static, and a new object starts it at zero.
struct QuietMessages {
    TCDocMigrateServices saved = DocMigrateServices();
    static inline int shown = 0;
    QuietMessages()
    {
        shown = 0;
        DocMigrateServices().messageBox = [](const QString&, const QString&, unsigned) { return ++shown, fw::IDOK; };
    }
    ~QuietMessages() { DocMigrateServices() = saved; }
};

} // namespace

TEST(CurrentDocument, EveryRecordKindLoadsAndSavesToIdenticalStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mrt")), copy = dir.filePath(QStringLiteral("copy.mrt"));
    // The source is laid out element by element without the holders, so they are checked against
    // the layout and not only against themselves.
    WriteDocument(source, {});
    QuietMessages quiet;
    dcmg::TC2005Document doc;
    LoadAndSave(source, copy, doc);
    EXPECT_EQ(quiet.shown, 0);

    ASSERT_EQ(doc.m_bodyPages.m_pages.size(), 2u);
    ASSERT_EQ(doc.m_webPages.m_pages.size(), 1u);
    // The indices below follow the order in RichFrames: 3 is the star, 5 the animated picture, 7
    // the table and 8 the HTML element.
    const dcmg::TC2005FrameList& rich = doc.m_bodyPages.m_pages[0]->m_frames;
    ASSERT_EQ(rich.m_frames.size(), 9u);
    // The star was read as a star from the frame's family, its record stored under the placard's tag.
    ASSERT_TRUE(rich.m_frames[3]->m_shape);
    EXPECT_EQ(rich.m_frames[3]->m_shape->m_family, 0x11010b04u);
    EXPECT_EQ(rich.m_frames[3]->m_shape->m_familyRecord.tag, 0x11010b02u);
    EXPECT_TRUE(dynamic_cast<dcmg::TC2005ImgObj*>(rich.m_frames[5].get()));
    ASSERT_TRUE(rich.m_frames[7]->m_table);
    EXPECT_EQ(rich.m_frames[7]->m_table->m_rows.at(0).m_cells.size(), 2u);
    ASSERT_TRUE(rich.m_frames[8]->m_html);
    EXPECT_EQ(rich.m_frames[8]->m_html->m_pairs.size(), 1u);
    EXPECT_EQ(doc.m_attributes.m_present.m_sounds.at(0).name, QStringLiteral("AB"));
    EXPECT_EQ(doc.m_attributes.m_present.m_sounds.at(0).data.size(), 3u);

    auto a = fw::CompoundFile::Open(source), b = fw::CompoundFile::Open(copy);
    auto ra = a->Root(), rb = b->Root();
    EXPECT_EQ(StreamBytes(*ra, QStringLiteral("Contents")), StreamBytes(*rb, QStringLiteral("Contents")));
    // These are compared decoded, so the test depends on the elements and not on how CZelFile
    // stores them.
    for (const QString& name : kDocStreams)
        EXPECT_EQ(FirstDifference(Decoded(*ra, name), Decoded(*rb, name)), -1) << name.toStdString();
    EXPECT_EQ(rb->GetClass(), dcmg::kCurrentClassId);

    // An outside reader sees the streams, the storages and the class id.
    QProcess py;
    // Needs Python 3 with the olefile module. The script prints two lines, the sorted names and
    // the class id. Python's list form shows the control character in front of "Ole" as an escape,
    // hence the doubled backslash in the expected text.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import olefile,sys\n"
                                                   "o=olefile.OleFileIO(sys.argv[1])\n"
                                                   "print(sorted('/'.join(e) for e in o.listdir(streams=True, storages=True)))\n"
                                                   "print(o.root.clsid)\n"),
              copy});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    // When the script fails there are too few lines, and its error output goes into the test's
    // message.
    ASSERT_GE(lines.size(), 2) << py.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("['Anchored Frame', 'AttachFiles', 'AttachFiles/file1', 'Attribute', 'Contents', "
                                       "'Embedding 7', 'Embedding 7/\\x01Ole', 'Image Stack', 'Master Anchored Frame', "
                                       "'MasterPAGE0', 'PAGE0', 'PAGE1', 'WebPAGE0']"));
    EXPECT_EQ(lines[1], QStringLiteral("DE2F4A51-B5DA-4894-94B8-8AAE75E286AD"));
}

TEST(CurrentDocument, TheProgramsOwnSampleLoadsAndSavesToIdenticalStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
    const QString copy = dir.filePath(QStringLiteral("copy.mrt"));
    QuietMessages quiet;
    dcmg::TC2005Document doc;
    LoadAndSave(source, copy, doc);
    EXPECT_EQ(doc.m_bodyPages.m_pages.size(), 2u);

    auto a = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read), b = fw::CompoundFile::Open(copy);
    auto ra = a->Root(), rb = b->Root();
    // The header names this library's format level; everything after it is as the program wrote it.
    const std::vector<uint8_t> ca = StreamBytes(*ra, QStringLiteral("Contents")), cb = StreamBytes(*rb, QStringLiteral("Contents"));
    ASSERT_GE(ca.size(), 56u);
    EXPECT_EQ(std::vector<uint8_t>(ca.begin() + 56, ca.end()), std::vector<uint8_t>(cb.begin() + 56, cb.end()));
    // Bytes 38 to 55 stay uncompared, because Save builds them anew with the numbers at 42 and 44.
    EXPECT_EQ(std::vector<uint8_t>(ca.begin(), ca.begin() + 38), std::vector<uint8_t>(cb.begin(), cb.begin() + 38));
    int compared = 0;
    for (const fw::ElementInfo& e : ra->Elements()) {
        // "Contents" was compared above. Names starting with character 5 are the property-set
        // streams of compound files, which the document class neither loads nor saves.
        if (e.type != fw::ElementType::Stream || e.name == QStringLiteral("Contents") || e.name.startsWith(QChar(5)))
            continue;
        ASSERT_TRUE(rb->Exists(e.name)) << e.name.toStdString();
        EXPECT_EQ(FirstDifference(Decoded(*ra, e.name), Decoded(*rb, e.name)), -1) << e.name.toStdString();
        ++compared;
    }
    // Guards against a loop that compares nothing. Load already requires six: the attributes, two
    // body pages, two frame lists and the image stack.
    EXPECT_GE(compared, 6);
}

TEST(CurrentDocument, NamedItemsAreDroppedAndTheListWrittenEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString withItems = dir.filePath(QStringLiteral("items.mrt")), without = dir.filePath(QStringLiteral("none.mrt"));
    const QString copy = dir.filePath(QStringLiteral("copy.mrt"));
    WriteDocument(withItems, {.namedItems = 2});
    WriteDocument(without, {});
    QuietMessages quiet;
    dcmg::TC2005Document doc;
    LoadAndSave(withItems, copy, doc);
    auto a = fw::CompoundFile::Open(without), b = fw::CompoundFile::Open(copy);
    // Both files were filled from the same seeds, so dropping the items has to leave exactly the
    // stream of a document that had none, with a list count of 0.
    EXPECT_EQ(Decoded(*a->Root(), QStringLiteral("Attribute")), Decoded(*b->Root(), QStringLiteral("Attribute")));
}

TEST(CurrentDocument, ATextFrameWhoseLinesDoNotReadStaysWithoutContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mrt"));
    WriteDocument(source, {.damagedLineList = true});
    QuietMessages quiet;
    auto in = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read);
    auto root = in->Root();
    dcmg::TC2005Document doc;
    doc.SetRootStorage(root.get());
    // The load goes through: the frame survives, and byte 122 of its record, written as 1, is
    // cleared so that the record no longer promises content.
    doc.Load();
    const dcmg::TC2005Page& page = *doc.m_bodyPages.m_pages.at(1);
    EXPECT_TRUE(page.m_frames.m_frames.empty());
    ASSERT_EQ(page.m_secondFrames.m_frames.size(), 1u);
    EXPECT_FALSE(page.m_secondFrames.m_frames[0]->HasContent());
    EXPECT_EQ(page.m_secondFrames.m_frames[0]->m_record.U8(122), 0);
}

TEST(CurrentDocument, RefusalsAndTheWebPageHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QuietMessages quiet;
    // The storage ends with this lambda, so afterwards only what is in memory may be used.
    auto load = [](const QString& path, dcmg::TC2005Document& doc) {
        auto in = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        auto root = in->Root();
        doc.SetRootStorage(root.get());
        doc.Load();
    };
    // A web-page document: only the header and the record are read (nothing else exists here).
    {
        const QString path = dir.filePath(QStringLiteral("web.mrt"));
        auto file = fw::CompoundFile::Create(path);
        // The counts claim three pages of each kind and no page stream exists, so a load that went
        // on past the record would throw.
        WriteContents(*file->Root(), {.flags = 0x80000001u}, 3, 3, 3);
        file->Commit();
        file.reset();
        dcmg::TC2005Document doc;
        EXPECT_NO_THROW(load(path, doc));
        EXPECT_TRUE(doc.IsWebPage());
        EXPECT_TRUE(doc.m_bodyPages.m_pages.empty());
    }
    // A keyed document: this library holds no key.
    {
        const QString path = dir.filePath(QStringLiteral("keyed.mrt"));
        // 0x401 adds one bit to the default 0x001, which loads; that bit alone makes the load
        // refuse the document.
        WriteDocument(path, {.flags = 0x401});
        dcmg::TC2005Document doc;
        EXPECT_THROW(load(path, doc), fw::Exception);
    }
    // An "Attribute" stream that does not read fails the load.
    {
        const QString path = dir.filePath(QStringLiteral("attribute.mrt"));
        WriteDocument(path, {.damagedAttribute = true});
        auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::ReadWrite);
        auto root = file->Root();
        // The new stream holds the first record alone, so the reader runs out of data at the
        // bookmark record at the latest.
        root->DestroyElement(QStringLiteral("Attribute"));
        WriteDocStream(*root, QStringLiteral("Attribute"), [](Gen& g) { g.El(0x11012100, 8, 0); });
        file->Commit();
        file.reset();
        dcmg::TC2005Document doc;
        EXPECT_THROW(load(path, doc), fw::Exception);
    }
    // An XP document is not current.
    {
        const QString path = dir.filePath(QStringLiteral("xp.mrt"));
        auto file = fw::CompoundFile::Create(path);
        auto contents = file->Root()->CreateStream(QStringLiteral("Contents"));
        fw::RecordBuffer header(56);
        // The signature carries another version, so the load stops before it looks for a record,
        // and the header can be the whole stream.
        std::memcpy(header.data(), "ORVANTA Zelmirth 5.00 Document File\x07\x1A", 37);
        contents->Write(header.data(), 56);
        contents.reset();
        file->Commit();
        file.reset();
        dcmg::TC2005Document doc;
        EXPECT_THROW(load(path, doc), fw::Exception);
    }
}

TEST(CurrentDocument, NewPagesAndTheDefaultWebPage)
{
    const dcmg::TC2005Page page;
    const dcmg::Element& r = page.m_record;
    EXPECT_EQ(r.U32(0), 11906u);
    EXPECT_EQ(r.U32(4), 16838u);
    EXPECT_EQ(r.U16(28), 1);
    EXPECT_EQ(r.U16(30), 1);
    EXPECT_EQ(r.U32(32), 1u);
    EXPECT_EQ(r.U16(132), 1417);
    EXPECT_EQ(r.U16(134), 1417);
    EXPECT_EQ(r.U16(136), 1134);
    EXPECT_EQ(r.U16(138), 1134);
    EXPECT_EQ(r.U8(140), 1);
    // The text area is the page less both margins: 16838 - 2834 = 14004 high and 11906 - 2268 =
    // 9638 wide.
    EXPECT_EQ(r.I32(148), 16838 - 2 * 1417);
    EXPECT_EQ(r.I32(196), 11906 - 2 * 1134);
    EXPECT_EQ(r.U8(132 + 448), 1);
    EXPECT_EQ(r.U8(132 + 496), 1);
    EXPECT_EQ(r.U8(132 + 497), 1);
    EXPECT_EQ(page.m_headerFooter[0].m_graphic.m_pen.U8(18), 2);
    EXPECT_EQ(page.m_headerFooter[0].m_graphic.m_brush.U8(32), 2);
    EXPECT_EQ(page.m_headerFooter[0].m_graphic.m_shade.U8(10), 2);

    const dcmg::TC2005Document doc;
    ASSERT_EQ(doc.m_webPages.m_pages.size(), 1u);
    const dcmg::TC2005Page& web = *doc.m_webPages.m_pages[0];
    // A thousand heights of 16838. Less two margins of 113 that gives 16837774 for the height, and
    // 11680 remains of the width; the frame repeats both.
    EXPECT_EQ(web.m_record.U32(4), 16838000u);
    for (size_t m = 0; m < 8; m += 2)
        EXPECT_EQ(web.m_record.U16(132 + m), 113);
    EXPECT_EQ(web.m_record.U32(148), 16838000u - 226);
    EXPECT_EQ(web.m_record.U32(196), 11906u - 226);
    ASSERT_EQ(web.m_frames.m_frames.size(), 1u);
    const dcmg::Element& frame = web.m_frames.m_frames[0]->m_record;
    EXPECT_EQ(frame.U8(12), 2);
    EXPECT_EQ(frame.U8(13), 0);
    EXPECT_EQ(frame.U32(24), 113u);
    EXPECT_EQ(frame.U32(28), 113u);
    EXPECT_EQ(frame.U32(32), 11906u - 226);
    EXPECT_EQ(frame.U32(36), 16838000u - 226);
    EXPECT_TRUE(web.m_secondFrames.m_frames.empty());
}
