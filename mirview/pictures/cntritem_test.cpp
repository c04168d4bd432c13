// Embedded objects: the item's record read and written by its table, the refusals of damaged
// records, item numbers, and a document written by a script (not by us) through the real program:
// opened, drawn into page pictures and copied with its items' records and storages unchanged.
#include "pictures/cntritem.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/services.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/profile_testing.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/modelprompt.h"
#include "mir_testdirs.h"

namespace {

// Element 0x11011400 as its table lays it out: 12-byte element head, 64-byte fixed part, tail.
std::vector<uint8_t> ItemElement(uint32_t version, uint32_t number, std::optional<std::pair<uint32_t, uint32_t>> tail,
                                 const std::vector<uint8_t>& bits = {})
{
    fw::RecordBuffer fixed(64);
    fixed.U32(0, version);
    fixed.U32(4, number);
    fixed.U32(12, 1);     // draw aspect
    fixed.U16(16, 1);     // moniker flag
    fixed.U16(18, 1);     // a link: kept as read
    fixed.I32(20, 1440);  // left
    fixed.I32(24, -720);  // top
    fixed.I32(28, 11);    // icon size
    fixed.I32(32, 12);
    fixed.I32(36, 13);    // icon extent
    fixed.I32(40, 14);
    fixed.I32(44, 2880);  // content size
    fixed.I32(48, 1440);
    fixed.I32(52, 5080);  // content extent
    fixed.I32(56, 2540);
    fixed.I32(60, 77);    // frame id
    std::vector<uint8_t> t;
    if (tail) {
        t.resize(8);
        fw::PutU32(t.data(), tail->first);
        fw::PutU32(t.data() + 4, tail->second);
        t.insert(t.end(), bits.begin(), bits.end());
    }
    // Sized once and copied into: g++ 12 misreads inserts at the end of a 12-byte vector.
    std::vector<uint8_t> out(12 + 64 + t.size());
    fw::PutU32(out.data(), 0x11011400);
    fw::PutU32(out.data() + 4, 64);
    fw::PutU32(out.data() + 8, uint32_t(t.size()));
    std::copy(fixed.data(), fixed.data() + 64, out.begin() + 12);
    std::copy(t.begin(), t.end(), out.begin() + 76);
    return out;
}

std::vector<uint8_t> Stored(CZelCntrItem& item, fw::Document* doc = nullptr)
{
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store, 4096, doc);
        item.Serialize(ar);
    }
    std::vector<uint8_t> bytes(size_t(file.GetLength()));
    file.Seek(0, fw::SeekFrom::Begin);
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

void Load(CZelCntrItem& item, const std::vector<uint8_t>& bytes, fw::Document* doc = nullptr)
{
    fw::MemFile file;
    file.Write(bytes.data(), bytes.size());
    file.Seek(0, fw::SeekFrom::Begin);
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    item.Serialize(ar);
}

// Collects the messages the model shows while it lives.
class ShownMessages {
public:
    ShownMessages() : m_previous(SetModelMessageHook([this](int id, const std::vector<int>&) { ids.push_back(id); })) {}
    ~ShownMessages() { SetModelMessageHook(m_previous); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;
    std::vector<int> ids;

private:
    ModelMessageHook m_previous;
};

} // namespace

// Each tail form of the table: what is read, and what the same item writes back.
TEST(EmbeddedItemRecord, TailsAreReadAndWrittenByKind)
{
    const std::vector<uint8_t> bits = {1, 0, 9, 0, 0, 3, 9, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0};
    struct Case {
        const char* name;
        std::optional<std::pair<uint32_t, uint32_t>> tail;
        std::vector<uint8_t> bits;
        int32_t kind;
        size_t cached;
        // What a store writes back: the same element, or this one.
        std::optional<std::vector<uint8_t>> written;
    } cases[] = {
        {"no tail: kind 0", std::nullopt, {}, 0, 0, std::nullopt},
        {"kind 1 with its picture", std::pair<uint32_t, uint32_t>{1, uint32_t(bits.size())}, bits, 1, bits.size(), std::nullopt},
        {"kind 3 with its picture", std::pair<uint32_t, uint32_t>{3, uint32_t(bits.size())}, bits, 3, bits.size(), std::nullopt},
        {"kind 3 without a picture", std::pair<uint32_t, uint32_t>{3, 0u}, {}, 3, 0, std::nullopt},
        {"kind 2 keeps no bytes", std::pair<uint32_t, uint32_t>{2, 5u}, {1, 2, 3, 4, 5}, 2, 0,
         ItemElement(256, 4, std::pair<uint32_t, uint32_t>{2, 0u})},
        {"kind 4", std::pair<uint32_t, uint32_t>{4, 0u}, {}, 4, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> element = ItemElement(256, 4, c.tail, c.bits);
        CZelCntrItem item;
        Load(item, element);
        EXPECT_EQ(item.m_kind, c.kind);
        EXPECT_EQ(item.m_cacheBits.size(), c.cached);
        EXPECT_EQ(item.m_itemNumber, 4u);
        EXPECT_EQ(item.m_left, 1440);
        EXPECT_EQ(item.m_top, -720);
        EXPECT_EQ(item.m_iconSize, (CZelCntrItem::ItemSize{11, 12}));
        EXPECT_EQ(item.m_iconObjectExtent, (CZelCntrItem::ItemSize{13, 14}));
        EXPECT_EQ(item.GetDocRect().right, 1440 + 2880);
        EXPECT_EQ(item.GetObjectExtentField(), (CZelCntrItem::ItemSize{5080, 2540}));
        EXPECT_EQ(item.m_frameId, 77);
        EXPECT_TRUE(item.m_monikerAssigned);
        EXPECT_EQ(Stored(item), c.written.value_or(element));
    }
    // The icon aspect chooses the icon pair.
    CZelCntrItem icon;
    Load(icon, ItemElement(256, 4, std::nullopt));
    icon.m_drawAspect = 4;
    EXPECT_EQ(icon.GetDocRect().right, 1440 + 11);
    EXPECT_EQ(icon.GetObjectExtentField(), (CZelCntrItem::ItemSize{13, 14}));
}

// Damaged records end the read: the wrong version with the generic archive exception, an element
// cut short or a tail whose count runs past it with message 9040; nothing is allocated for a count.
TEST(EmbeddedItemRecord, DamagedRecordsAreRefused)
{
    std::vector<uint8_t> cut = ItemElement(256, 1, std::nullopt);
    cut.resize(40);
    std::vector<uint8_t> shortTail = ItemElement(256, 1, std::pair<uint32_t, uint32_t>{1, 0u});
    fw::PutU32(shortTail.data() + 8, 4);
    shortTail.resize(shortTail.size() - 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool archiveException;
        std::vector<int> messages;
    } cases[] = {
        {"version 255", ItemElement(255, 1, std::nullopt), true, {}},
        {"version 257", ItemElement(257, 1, std::nullopt), true, {}},
        {"element cut short", cut, false, {9040}},
        {"count past the element", ItemElement(256, 1, std::pair<uint32_t, uint32_t>{1, 21u}, std::vector<uint8_t>(20)), false, {9040}},
        {"count of 4 GiB", ItemElement(256, 1, std::pair<uint32_t, uint32_t>{3, 0xFFFFFFFFu}, std::vector<uint8_t>(4)), false, {9040}},
        {"tail shorter than its head", shortTail, false, {9040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownMessages shown;
        CZelCntrItem item;
        if (c.archiveException) {
            EXPECT_THROW(Load(item, c.bytes), fw::ArchiveException);
        } else {
            EXPECT_THROW(Load(item, c.bytes), fw::UserException);
        }
        EXPECT_EQ(shown.ids, c.messages);
        EXPECT_TRUE(item.m_cacheBits.empty());
    }
}

// Loading an item numbered 7 into a document whose next number is 3 leaves it at 8; the document
// lists the item until it dies, and an item outliving its document forgets it.
TEST(EmbeddedItemRecord, ItemNumbersAndTheDocumentsList)
{
    fw::Document doc;
    doc.RaiseNextItemNumber(2);
    ASSERT_EQ(doc.GetNextItemNumber(), 3u);
    auto item = std::make_unique<CZelCntrItem>();
    Load(*item, ItemElement(256, 7, std::nullopt), &doc);
    EXPECT_EQ(doc.GetNextItemNumber(), 8u);
    ASSERT_EQ(doc.GetItems().size(), 1u);
    EXPECT_EQ(item->GetDocument(), &doc);
    item.reset();
    EXPECT_TRUE(doc.GetItems().empty());

    auto outliving = std::make_unique<CZelCntrItem>();
    {
        fw::Document brief;
        brief.AddItem(outliving.get());
    }
    EXPECT_EQ(outliving->GetDocument(), nullptr);
}

// Two copies of one item written into one file: the first keeps its number and storage name, the
// second takes a new number, so neither storage is written over the other.
TEST(EmbeddedItemRecord, CopiesOfAnItemGetStoragesOfTheirOwn)
{
    auto memory = fw::CompoundFile::CreateInMemory();
    auto source = memory->Root();
    source->CreateStorage(QStringLiteral("Embedding 3"))->CreateStream(QStringLiteral("CONTENTS"))->Write("abc", 3);
    CZelCntrItem original;
    original.m_itemNumber = 3;
    ASSERT_TRUE(original.ReadItem(*source));
    CZelCntrItem copy;
    Load(copy, Stored(original));
    EXPECT_FALSE(copy.HasStorage());
    copy.ShareUnrecordedFrom(original);
    ASSERT_TRUE(copy.HasStorage());
    // Read back from memory into the original's document (a page copy), an item takes the
    // storage of the document's item of its number.
    {
        fw::Document open;
        open.AddItem(&original);
        CZelCntrItem readBack;
        Load(readBack, Stored(original), &open);
        EXPECT_EQ(readBack.GetStorageImage(), original.GetStorageImage());
        open.RemoveItem(&original);
    }

    struct SavingDocument : fw::Document {
        fw::Storage* root = nullptr;
        fw::Storage* GetItemRootStorage() const override { return root; }
    } doc;
    doc.RaiseNextItemNumber(3);
    auto target = fw::CompoundFile::CreateInMemory();
    auto root = target->Root();
    doc.root = root.get();
    Stored(original, &doc);
    Stored(copy, &doc);
    EXPECT_EQ(original.m_itemNumber, 3u);
    EXPECT_EQ(copy.m_itemNumber, 4u);
    for (const char* name : {"Embedding 3", "Embedding 4"}) {
        SCOPED_TRACE(name);
        auto stream = root->OpenStorage(QLatin1String(name))->OpenStream(QStringLiteral("CONTENTS"));
        char bytes[4] = {};
        EXPECT_EQ(stream->Read(bytes, 4), 3u);
        EXPECT_STREQ(bytes, "abc");
    }
}

// The user type recorded in the object's storage names the object for the kind tests.
TEST(EmbeddedItemRecord, ObjectKindsComeFromTheStoredUserType)
{
    auto compObj = [](const QString& ansi, const QString& unicode) {
        std::vector<uint8_t> s(28);
        auto u32 = [&](uint32_t v) {
            const size_t at = s.size();
            s.resize(at + 4);
            fw::PutU32(s.data() + at, v);
        };
        const QByteArray a = ansi.toLatin1();
        u32(uint32_t(a.size() + 1));
        s.insert(s.end(), a.begin(), a.end());
        s.push_back(0);
        u32(0);
        u32(0);
        if (!unicode.isEmpty()) {
            u32(0x71B239F4);
            u32(uint32_t(unicode.size() + 1));
            for (QChar ch : unicode) {
                s.push_back(uint8_t(ch.unicode()));
                s.push_back(uint8_t(ch.unicode() >> 8));
            }
            s.push_back(0);
            s.push_back(0);
        }
        return s;
    };
    EXPECT_EQ(fw::ReadCompObjUserType(compObj(QStringLiteral("Chart"), QString())), QStringLiteral("Chart"));
    EXPECT_EQ(fw::ReadCompObjUserType(compObj(QStringLiteral("x"), QStringLiteral("수식 편집기"))), QStringLiteral("수식 편집기"));
    EXPECT_EQ(fw::ReadCompObjUserType(std::vector<uint8_t>(20)), QString());

    struct Case {
        QString userType;
        int type;
        bool expected;
    } cases[] = {
        {QStringLiteral("Microsoft Graph Chart"), 2, true}, {QStringLiteral("엑셀 차트"), 2, true},
        {QStringLiteral("수식 3.0"), 3, true},               {QStringLiteral("Zel3D Object"), 4, true},
        {QStringLiteral("ZelChart Control"), 5, true},      {QStringLiteral("ZelChart Control"), 6, false},
        {QStringLiteral("Bitmap Image"), 2, false},         {QString(), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userType.toStdString() + " " + std::to_string(c.type));
        auto memory = fw::CompoundFile::CreateInMemory();
        auto root = memory->Root();
        auto storage = root->CreateStorage(QStringLiteral("Embedding 1"));
        if (!c.userType.isEmpty()) {
            const std::vector<uint8_t> s = compObj(QStringLiteral("?"), c.userType);
            storage->CreateStream(QStringLiteral("\001CompObj"))->Write(s.data(), s.size());
        }
        CZelCntrItem item;
        item.m_itemNumber = 1;
        ASSERT_TRUE(item.ReadItem(*root));
        EXPECT_EQ(item.IsObjectKind(c.type), c.expected);
    }
}

// ---- the real program over a document written by a script ------------------------------------

namespace {

class EmbeddedDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!olefiletest::Available())
            GTEST_SKIP() << "python3 with olefile is not installed";
        ASSERT_TRUE(m_dir.isValid());
        // The script's items go into an empty document (ours), so nothing else is on the page.
        InstallDocumentServices();
        CZelDoc blank;
        ASSERT_TRUE(blank.OnNewDocument());
        ASSERT_TRUE(blank.SaveToCompoundFile(m_dir.filePath(QStringLiteral("blank.mrt"))));
    }

    // The script's document (variant as the script names them) in the test's folder.
    QString Make(const QString& name, const QString& variant = QString())
    {
        const QString path = m_dir.filePath(name);
        QStringList args{QStringLiteral(MIR_SOURCE_DIR "/testdata/embedded/make_embedded.py"),
                         m_dir.filePath(QStringLiteral("blank.mrt")), path};
        if (!variant.isEmpty())
            args << variant;
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), args);
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }

    struct Run {
        int exitCode = -1;
        QString err;
    };
    Run Program(const QStringList& args)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), args);
        EXPECT_TRUE(program.waitForFinished(300000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardError())};
    }

    // The items' records in hex, as the script reads them back.
    QString Records(const QString& path)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIR_SOURCE_DIR "/testdata/embedded/make_embedded.py"), QStringLiteral("--records"), path});
        EXPECT_TRUE(py.waitForFinished(60000));
        return QString::fromUtf8(py.readAllStandardOutput()) + QString::fromUtf8(py.readAllStandardError());
    }

    // Every storage (with its class id) and stream (size, digest) as olefile reads them, the
    // summary (save time, revision) left out.
    QString Elements(const QString& path)
    {
        return olefiletest::Run("import olefile,sys,hashlib\n"
                                "o=olefile.OleFileIO(sys.argv[1])\n"
                                "for e in sorted(o.listdir(streams=True,storages=True)):\n"
                                "  n='/'.join(e)\n"
                                "  if 'SummaryInformation' in n: continue\n"
                                "  if o.get_type(e)==olefile.STGTY_STORAGE: print('storage',n,o.getclsid(e)); continue\n"
                                "  d=o.openstream(e).read()\n"
                                "  print(n,len(d),hashlib.sha256(d).hexdigest())\n",
                                path);
    }

    QString Filtered(const QString& listing, const QString& prefix)
    {
        QStringList lines = listing.split(u'\n');
        return lines.filter(prefix).join(u'\n');
    }

    QTemporaryDir m_dir;
    fw::TempProfile m_profile;
};

} // namespace

// Opened through the real start-up and copied with /A: the items' records and their storages
// (class ids, every stream) come out byte for byte as the script wrote them, and a second copy
// equals the first.
TEST_F(EmbeddedDocument, ACopyKeepsTheItemsRecordsAndStoragesByteForByte)
{
    const QString source = Make(QStringLiteral("objects.mrt"));
    const QString first = m_dir.filePath(QStringLiteral("first.mrt"));
    const QString second = m_dir.filePath(QStringLiteral("second.mrt"));
    Run r = Program({QStringLiteral("/A"), source, first});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = Program({QStringLiteral("/A"), first, second});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString records = Records(source);
    EXPECT_EQ(records.count(u'\n'), 2) << records.toStdString();
    EXPECT_EQ(Records(first), records);
    EXPECT_EQ(Records(second), records);
    const QString written = Filtered(Elements(source), QStringLiteral("Embedding"));
    EXPECT_EQ(written.count(QStringLiteral("storage Embedding")), 2) << written.toStdString();
    EXPECT_EQ(written.count(u'\n'), 7) << written.toStdString();
    EXPECT_EQ(Filtered(Elements(first), QStringLiteral("Embedding")), written);
    EXPECT_EQ(Elements(second), Elements(first));
}

// The page picture (/T) shows the first object's cached picture inside its frame (the black
// rectangle filling the left half, the word on the right) and the placeholder in the second.
TEST_F(EmbeddedDocument, PagePicturesShowThePictureInTheFirstFrameAndThePlaceholderInTheSecond)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tifftopnm")).isEmpty())
        GTEST_SKIP() << "netpbm's tifftopnm is not installed";
    const QString source = Make(QStringLiteral("objects.mrt"));
    const Run r = Program({QStringLiteral("/T"), source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QProcess toPnm;
    toPnm.setStandardOutputFile(m_dir.filePath(QStringLiteral("page1.pnm")));
    toPnm.start(QStringLiteral("tifftopnm"), {m_dir.filePath(QStringLiteral("objects1.tif"))});
    ASSERT_TRUE(toPnm.waitForFinished(60000));
    const QImage page = QImage(m_dir.filePath(QStringLiteral("page1.pnm"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    // 200 dots per inch: twips / 7.2.
    auto dark = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    // Frame 1: (1440, 2880)-(5760, 5760) twips = (200, 400)-(800, 800); its window's left half
    // is the rectangle, the right half holds the word.
    const QRect box(210, 410, 280, 380);
    EXPECT_EQ(dark(box), box.width() * box.height());
    EXPECT_GT(dark(QRect(510, 410, 280, 380)), 50);
    EXPECT_LT(dark(QRect(510, 410, 280, 380)), 280 * 380 / 2);
    // Outside the frame the page is white.
    EXPECT_EQ(dark(QRect(820, 410, 100, 380)), 0);
    // Frame 2: (1440, 7200)-(5760, 10080) = (200, 1000)-(800, 1400): no picture fills it, the
    // placeholder's symbol and the object's name stand at its top left.
    EXPECT_LT(dark(QRect(200, 1000, 600, 400)), 600 * 400 / 20);
    EXPECT_GT(dark(QRect(200, 1000, 600, 60)), 0);
    EXPECT_EQ(dark(QRect(300, 1150, 400, 200)), 0);
}

// Damaged items refuse the document with their message and a failure exit; a missing item storage
// opens the document (its frame shows the placeholder) and the copy keeps the record.
TEST_F(EmbeddedDocument, DamagedItemsRefuseTheDocumentAndAMissingStorageDoesNot)
{
    struct Case {
        const char* variant;
        bool opens;
    } cases[] = {{"version255", false}, {"tailcount", false}, {"nostorage", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const QString source = Make(QStringLiteral("%1.mrt").arg(QLatin1String(c.variant)), QLatin1String(c.variant));
        const QString copy = m_dir.filePath(QStringLiteral("%1-copy.mrt").arg(QLatin1String(c.variant)));
        const Run r = Program({QStringLiteral("/A"), source, copy});
        if (!c.opens) {
            EXPECT_NE(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("could not be opened"))) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(copy));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Records(copy), Records(source));
        const QString storages = Filtered(Elements(copy), QStringLiteral("storage Embedding"));
        EXPECT_EQ(storages.count(QStringLiteral("storage")), 1) << storages.toStdString();
    }
}
