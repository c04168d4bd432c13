/*
 * Exercises compound files by writing trees of storages and streams, reopening them and comparing
 * names, class ids and bytes. Helpers turn a file into sorted text lines, once through our reader
 * and once through Python's olefile, so the two views can be compared as strings. Other tests work
 * on raw bytes: they walk the written directory, build a version 4 file by hand, or overwrite
 * header, FAT and directory fields to provoke errors. Edits stay in memory until Commit, so tests
 * that edit a file and reopen it by path commit in between. The olefile comparison comes last in a
 * test, because a skip returns from the test at once.
 */
#include "compoundfile.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "framework/records.h"
#include "mir_testdirs.h"

using namespace fw;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kOleList = QStringLiteral(MIR_SOURCE_DIR "/testdata/cfb/olelist.py");

// Runs a real import, so it tells whether the module loads and not just whether Python exists. A
// missing interpreter makes waitForFinished return false, and a failed import gives a non-zero
// exit code; both end in a skip, not a failure.
bool HaveOlefile()
{
    QProcess p;
    p.start(kPython, {"-c", "import olefile"});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// olefile's view of a file, in olelist.py's line format.
QString OleList(const QString& path)
{
    QProcess p;
    p.start(kPython, {kOleList, path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The trailing newline has to go, because OurList joins its lines without one and the two
    // texts are compared whole.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Escapes spaces as well as unprintable characters, since a space separates the fields of a
// listing line. A leading QChar(5) becomes the four characters \x05 and a space becomes \x20.
QString Printable(const QString& name)
{
    QString out;
    for (QChar c : name)
        out += c.isPrint() && c != u' ' ? QString(c) : QString::asprintf("\\x%02x", c.unicode());
    return out;
}

// An id of sixteen zero bytes, the default ClassId, prints as "-". Otherwise the first three
// fields are read as little-endian numbers and the last eight bytes are printed in stored order:
// MakeClsid(1), stored as 01 08 0F 16 1D 24 2B 32 and so on, gives
// 160F0801-241D-322B-3940-474E555C636A.
QString ClsidText(const ClassId& id)
{
    if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; }))
        return "-";
    RecordView v(id.data(), id.size());
    return QString::asprintf("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", v.U32(0), v.U16(4), v.U16(6), id[8],
                             id[9], id[10], id[11], id[12], id[13], id[14], id[15]);
}

// Reads from the start wherever the handle stood and leaves the position after the last byte read.
// The loop allows for short reads.
std::vector<uint8_t> ReadAll(Stream& s)
{
    std::vector<uint8_t> out(size_t(s.GetLength()));
    s.Seek(0, SeekFrom::Begin);
    size_t got = 0;
    while (got < out.size()) {
        size_t n = s.Read(out.data() + got, out.size() - got);
        if (!n)
            break;
        got += n;
    }
    // If Read returns 0 early, the result is cut to what arrived, so a short stream shows up as a
    // size mismatch and not as trailing zeros.
    out.resize(got);
    return out;
}

// Our reader's view of a file, in the same format as olelist.py.
void ListInto(Storage& st, const QString& prefix, QStringList& lines)
{
    // Elements are opened by their raw name; the escaped form from Printable goes only into the
    // text. Each stream is read to its end, which is what lets the damage tests reach faults in
    // sector chains that opening alone does not touch.
    for (const auto& e : st.Elements()) {
        QString path = prefix + Printable(e.name);
        if (e.type == ElementType::Storage) {
            auto child = st.OpenStorage(e.name);
            lines << QString("storage %1 %2").arg(path, ClsidText(child->GetClass()));
            ListInto(*child, path + "/", lines);
        } else {
            auto s = st.OpenStream(e.name);
            auto bytes = ReadAll(*s);
            EXPECT_EQ(bytes.size(), e.size) << path.toStdString();
            QByteArray hash = QCryptographicHash::hash(
                QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                QCryptographicHash::Sha256);
            lines << QString("stream %1 %2 %3").arg(path).arg(e.size).arg(QString::fromLatin1(hash.toHex()));
        }
    }
}

QString OurList(CompoundFile& cf)
{
    auto root = cf.Root();
    QStringList lines{"root " + ClsidText(root->GetClass())};
    ListInto(*root, {}, lines);
    // Sorts by UTF-8 bytes because QString compares UTF-16 units, which puts surrogate pairs
    // before U+E000 to U+FFFF. Both listings need the same line order to compare equal as text.
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return lines.join('\n');
}

// Repeatable test data: the same size and seed give the same bytes, so a test can rebuild the
// expected content instead of keeping it. The unsigned arithmetic wraps by design.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23 because the low bits of such a generator repeat quickly. The lowest
        // byte has a period of 256, so all 512-byte sectors of a stream would look alike and a
        // swapped sector would go unnoticed; these bits repeat only after 16 MB, more than the
        // largest stream here.
        b = uint8_t(x >> 16);
    }
    return v;
}

// Replaces a stream of the same name, as CreateStream does. An empty vector results in a write of
// length 0 and so an empty stream.
void Put(Storage& st, const QString& name, const std::vector<uint8_t>& bytes)
{
    auto s = st.CreateStream(name);
    s->Write(bytes.data(), bytes.size());
}

// Steps of 7 make the sixteen bytes differ from one another, so a swapped or shifted byte in a
// stored class id changes the comparison.
ClassId MakeClsid(uint8_t seed)
{
    ClassId id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = uint8_t(seed + i * 7);
    return id;
}

// Returns an empty vector when the file can't be opened, so a caller that goes on to read header
// fields must check the size first.
std::vector<uint8_t> FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

// A sample tree: small and big streams at the root, nested storages with class ids, an empty
// stream and a name with a leading \x05 like a property set's.
void BuildSample(CompoundFile& cf)
{
    // Does not commit; the caller decides when the tree is written. Edge4095 and Edge4096 sit on
    // either side of the 4096-byte cutoff: smaller streams live in 64-byte mini sectors, those
    // from 4096 bytes up in regular sectors. The PAGE streams grow from 100 to 507 bytes and give
    // the root enough entries for a directory tree of several levels.
    auto root = cf.Root();
    root->SetClass(MakeClsid(1));
    Put(*root, "Contents", Pattern(56, 1));
    Put(*root, "Attribute", Pattern(5000, 2));
    Put(*root, "Edge4095", Pattern(4095, 3));
    Put(*root, "Edge4096", Pattern(4096, 4));
    Put(*root, "Empty", {});
    Put(*root, QString(QChar(5)) + "SummaryInformation", Pattern(300, 5));
    auto sub = root->CreateStorage("AttachFiles");
    sub->SetClass(MakeClsid(9));
    Put(*sub, "File0", Pattern(10, 6));
    auto deep = sub->CreateStorage("Inner");
    Put(*deep, "Deep", Pattern(70000, 7));
    for (int i = 0; i < 12; ++i)
        Put(*root, QString("PAGE%1").arg(i), Pattern(100 + 37 * i, 10 + i));
}

// Each test gets its own temporary directory, removed with the fixture. Tests that list the
// directory rely on nothing else being written there.
class CompoundFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(CompoundFileTest, WrittenFileReadsBackAndOlefileAgrees)
{
    QString path = Path("sample.cfb");
    {
        // The inner block destroys the writing object before the file is opened again, so the
        // checks below see what reached the disk and not state still held in memory.
        auto cf = CompoundFile::Create(path);
        BuildSample(*cf);
        cf->Commit();
    }
    auto cf = CompoundFile::Open(path);
    auto root = cf->Root();
    EXPECT_EQ(root->GetClass(), MakeClsid(1));
    // Names compare case-insensitively.
    EXPECT_EQ(ReadAll(*root->OpenStream("attribute")), Pattern(5000, 2));
    EXPECT_EQ(ReadAll(*root->OpenStorage("ATTACHFILES")->OpenStorage("inner")->OpenStream("Deep")), Pattern(70000, 7));
    EXPECT_EQ(root->OpenStream("Empty")->GetLength(), 0u);
    QString ours = OurList(*cf);
    EXPECT_TRUE(ours.contains("stream AttachFiles/Inner/Deep 70000"));
    EXPECT_TRUE(ours.contains("storage AttachFiles " + ClsidText(MakeClsid(9))));

    if (!HaveOlefile())
        GTEST_SKIP() << "python3 olefile not available";
    EXPECT_EQ(OleList(path).toStdString(), ours.toStdString());
}

TEST_F(CompoundFileTest, BigStreamCrossesTheDifatAndStaysExact)
{
    // Over 7 MB the FAT needs more than the header's 109 sector numbers.
    QString path = Path("big.cfb");
    // 7,352,377 bytes fill 14,361 sectors of 512 bytes. A FAT sector holds 128 entries, so the
    // stream alone needs 113 of them, while the 109 numbers in the header cover only 13,952
    // sectors. A smaller stream could stop testing the DIFAT.
    auto big = Pattern(7 * 1024 * 1024 + 12345, 42);
    {
        auto cf = CompoundFile::Create(path);
        auto root = cf->Root();
        Put(*root, "Big", big);
        Put(*root, "Small", Pattern(33, 1));
        cf->Commit();
    }
    auto bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 512u);
    RecordView h(bytes);
    // Offset 0x2C holds the number of FAT sectors and 0x48 the number of DIFAT sectors. Checking
    // them proves that the file really overflowed the header's list, which a plain read-back would
    // not show.
    EXPECT_GT(h.U32(0x2C), 109u);
    EXPECT_GE(h.U32(0x48), 1u);
    auto cf = CompoundFile::Open(path);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Big")), big);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Small")), Pattern(33, 1));
    if (!HaveOlefile())
        GTEST_SKIP() << "python3 olefile not available";
    EXPECT_EQ(OleList(path).toStdString(), OurList(*cf).toStdString());
}

TEST_F(CompoundFileTest, ReadsAFileWrittenByAnotherProgramLikeOlefile)
{
    QString path = QStringLiteral(MIR_SOURCE_DIR "/testdata/cfb/sample.doc");
    auto cf = CompoundFile::Open(path);
    QString ours = OurList(*cf);
    EXPECT_TRUE(ours.contains("stream WordDocument"));
    if (!HaveOlefile())
        GTEST_SKIP() << "python3 olefile not available";
    EXPECT_EQ(OleList(path).toStdString(), ours.toStdString());
}

// A minimal version-4 file (4096-byte sectors) built by hand: sector 0 the FAT, 1 the directory,
// 2-3 the stream "Big" (5000 bytes), 4 the small-stream container, 5 the mini FAT; "Small"
// (100 bytes) lives in mini sectors 0-1.
std::vector<uint8_t> Version4File()
{
    constexpr size_t ss = 4096;
    // Seven units of 4096 bytes: the header takes a whole sector in version 4, followed by sectors
    // 0 to 5.
    RecordBuffer b(ss * 7);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    b.Bytes(0, sig, 8);
    b.U16(0x18, 0x3E);
    b.U16(0x1A, 4);
    b.U16(0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 12 means 4096 bytes, and the 6 below means mini
    // sectors of 64 bytes.
    b.U16(0x1E, 12);
    b.U16(0x20, 6);
    b.U32(0x28, 1); // directory sectors: counted in version 4
    b.U32(0x2C, 1);
    b.U32(0x30, 1);
    // The cutoff that sends "Big" (5000 bytes) to regular sectors and "Small" (100 bytes) to the
    // mini stream. The fields after it give the first mini FAT sector (5), the count of such
    // sectors (1) and an end mark for the DIFAT chain, as one FAT sector fits in the header's
    // list.
    b.U32(0x38, 4096);
    b.U32(0x3C, 5);
    b.U32(0x40, 1);
    b.U32(0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        b.U32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    auto sector = [&](uint32_t id) { return ss * (id + 1); };
    // One entry per sector, holding the next sector of its chain: 0 is marked as a FAT sector, 2
    // leads to 3 for "Big", and 0xFFFFFFFE ends a chain. The remaining entries are filled with
    // 0xFFFFFFFF, meaning free.
    const uint32_t fat[6] = {0xFFFFFFFD, 0xFFFFFFFE, 3, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE};
    for (uint32_t i = 0; i < ss / 4; ++i)
        b.U32(sector(0) + 4 * i, i < 6 ? fat[i] : 0xFFFFFFFF);
    auto entry = [&](uint32_t i, const QString& name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
                     uint32_t start, uint64_t size) {
        size_t off = sector(1) + 128 * i;
        b.Utf16z(off, name, 32);
        // The length counts bytes and includes the terminator, so "Big" is stored as 8.
        b.U16(off + 64, uint16_t((name.size() + 1) * 2));
        b.U8(off + 66, type);
        b.U8(off + 67, 1);
        b.U32(off + 68, left);
        b.U32(off + 72, right);
        b.U32(off + 76, child);
        b.U32(off + 116, start);
        b.U64(off + 120, size);
    };
    const uint32_t none = 0xFFFFFFFF;
    // The root entry's start and size describe the mini stream container: sector 4, 128 bytes,
    // which is two mini sectors for the 100 bytes of "Small". Its child link names the top of the
    // sibling tree.
    entry(0, "Root Entry", 5, none, none, 1, 4, 128);
    // "Small" hangs on the right of "Big" because the directory orders names by length first, then
    // by upper-cased text. On the left, a lookup by name order could miss it.
    entry(1, "Big", 2, none, 2, none, 2, 5000);
    entry(2, "Small", 2, none, none, none, 0, 100);
    // Unused slots up to the sector's 32 entries still need their links set to none, since a zero
    // link would mean entry 0, the root.
    for (uint32_t i = 3; i < ss / 128; ++i)
        entry(i, "", 0, none, none, none, 0, 0);
    auto big = Pattern(5000, 40), small = Pattern(100, 41);
    b.Bytes(sector(2), big.data(), big.size());
    b.Bytes(sector(4), small.data(), small.size());
    // The mini FAT works like the FAT but counts 64-byte mini sectors: 0 leads to 1, and 1 ends
    // the chain of "Small".
    for (uint32_t i = 0; i < ss / 4; ++i)
        b.U32(sector(5) + 4 * i, i == 0 ? 1 : i == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
    return b.bytes();
}

TEST_F(CompoundFileTest, ReadsVersion4Files)
{
    QString path = Path("v4.cfb");
    auto bytes = Version4File();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    auto cf = CompoundFile::Open(path);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Big")), Pattern(5000, 40));
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Small")), Pattern(100, 41));
    // Written back, it becomes a version-3 file with the same content.
    auto v3 = CompoundFile::OpenMemory(cf->ToBytes());
    EXPECT_EQ(RecordView(v3->MemoryBytes()).U16(0x1A), 3);
    EXPECT_EQ(OurList(*v3).toStdString(), OurList(*cf).toStdString());
    if (!HaveOlefile())
        GTEST_SKIP() << "python3 olefile not available";
    EXPECT_EQ(OleList(path).toStdString(), OurList(*cf).toStdString());
}

TEST_F(CompoundFileTest, EditsOfAnOpenedFileKeepUntouchedStreams)
{
    QString path = Path("edit.cfb");
    {
        auto cf = CompoundFile::Create(path);
        BuildSample(*cf);
        cf->Commit();
    }
    {
        auto cf = CompoundFile::Open(path, CompoundFile::Access::ReadWrite);
        auto root = cf->Root();
        root->DestroyElement("PAGE3");
        root->RenameElement("PAGE4", "Renamed");
        auto s = root->OpenStream("Contents");
        s->Seek(0, SeekFrom::End);
        s->Write("tail", 4);
        root->OpenStorage("AttachFiles")->DestroyElement("Inner");
        // "PAGE6" exists and differs only in case, so the rename must be refused as a duplicate.
        // The next two calls break the name rules: a forbidden character, and 32 units where 31 is
        // the limit.
        EXPECT_THROW(root->RenameElement("PAGE5", "page6"), FileException);
        EXPECT_THROW(root->CreateStream("bad/name"), FileException);
        EXPECT_THROW(root->CreateStream(QString(32, 'x')), FileException);
        cf->Commit();
        // The handle is still usable after the commit, and a second commit reads the old file.
        Put(*root, "After", Pattern(5, 5));
        cf->Commit();
    }
    auto cf = CompoundFile::Open(path);
    auto root = cf->Root();
    EXPECT_FALSE(root->Exists("PAGE3"));
    // "Renamed" was PAGE4, which BuildSample wrote with size 100 + 37 * 4 = 248 and seed 10 + 4 =
    // 14. It was never rewritten, so its bytes had to be carried through both commits.
    EXPECT_EQ(ReadAll(*root->OpenStream("Renamed")), Pattern(100 + 37 * 4, 14));
    auto contents = Pattern(56, 1);
    contents.insert(contents.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(ReadAll(*root->OpenStream("Contents")), contents);
    EXPECT_EQ(ReadAll(*root->OpenStream("Attribute")), Pattern(5000, 2));
    EXPECT_EQ(ReadAll(*root->OpenStream("After")), Pattern(5, 5));
    EXPECT_FALSE(root->OpenStorage("AttachFiles")->Exists("Inner"));
    // Caught by hand because EXPECT_THROW checks only the type, and the cause is what tells a
    // missing element from a forbidden write.
    try {
        root->OpenStream("Missing");
        ADD_FAILURE() << "missing stream opened";
    } catch (const FileException& e) {
        EXPECT_EQ(e.m_cause, FileException::Cause::FileNotFound);
    }
    try {
        root->CreateStream("X");
        ADD_FAILURE() << "read-only file written";
    } catch (const FileException& e) {
        EXPECT_EQ(e.m_cause, FileException::Cause::AccessDenied);
    }
}

TEST_F(CompoundFileTest, FailedCommitLeavesThePreviousFile)
{
    QString path = Path("keep.cfb");
    {
        auto cf = CompoundFile::Create(path);
        Put(*cf->Root(), "Contents", Pattern(1000, 1));
        cf->Commit();
    }
    auto before = FileBytes(path);
    {
        auto cf = CompoundFile::Open(path, CompoundFile::Access::ReadWrite);
        Put(*cf->Root(), "Contents", Pattern(9000, 2));
        Put(*cf->Root(), "More", Pattern(10, 3));
        // The hook runs when the temporary file is complete but has not yet replaced the target,
        // the last moment at which the old file must still be intact.
        cf->SetCommitHookForTest([] { throw std::runtime_error("crash between write and rename"); });
        EXPECT_THROW(cf->Commit(), std::runtime_error);
    }
    EXPECT_EQ(FileBytes(path), before);
    // Hidden files are listed too, so a temporary file left behind by the aborted commit fails the
    // test under whatever name it has.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.cfb"});
    auto cf = CompoundFile::Open(path);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Contents")), Pattern(1000, 1));
    EXPECT_FALSE(cf->Root()->Exists("More"));
}

TEST_F(CompoundFileTest, CommitThroughASymbolicLinkWritesTheLinkedFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = Path("real/doc.cfb");
    {
        auto cf = CompoundFile::Create(target);
        Put(*cf->Root(), "Contents", Pattern(100, 1));
        cf->Commit();
    }
    const QString link = Path("link.cfb");
    ASSERT_TRUE(QFile::link(target, link));
    {
        auto cf = CompoundFile::Open(link, CompoundFile::Access::ReadWrite);
        Put(*cf->Root(), "Contents", Pattern(200, 2));
        cf->Commit();
    }
    // A rename onto the link's own path would replace the link with a regular file and leave the
    // target with the old content. The commit therefore has to work on the resolved path, and the
    // checks cover the link, the target and leftovers in the target's folder.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    auto cf = CompoundFile::Open(target);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Contents")), Pattern(200, 2));
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.cfb"});
}

TEST_F(CompoundFileTest, CreateInAMissingFolderFails)
{
    EXPECT_THROW(CompoundFile::Create(Path("no/such/folder/x.cfb")), FileException);
    EXPECT_THROW(CompoundFile::Open(Path("absent.cfb")), FileException);
}

// Checks the written directory: each storage's siblings form a binary search tree in the file's
// name order with no red node under a red node and the same black count on every path.
TEST(CompoundFileTree, SiblingTreesAreValidRedBlackTrees)
{
    for (int count : {1, 2, 3, 4, 5, 7, 8, 13, 31, 64}) {
        SCOPED_TRACE(count);
        auto cf = CompoundFile::CreateInMemory();
        auto root = cf->Root();
        // Adds names in scattered order. 7919 has no factor in common with 1000, so the numbers
        // don't repeat below 1000 elements: n0, n919, n838 and so on. Lengths vary as well; the
        // thirteenth name is n28, which must sort before n919. A repeated name would replace a
        // stream and upset the final count.
        for (int i = 0; i < count; ++i)
            Put(*root, QString("n%1").arg((i * 7919) % 1000), {});
        auto bytes = cf->ToBytes();
        RecordView h(bytes);
        uint32_t dirSector = h.U32(0x30);
        // Directory sectors are contiguous in what we write.
        RecordView d(bytes.data() + 512 * (dirSector + 1), bytes.size() - 512 * (dirSector + 1));
        auto name = [&](uint32_t e) { return d.Utf16z(e * 128, 32); };
        // Walks the subtree at entry e and returns its black height, counting an absent child as
        // 1. lo and hi are exclusive name bounds, null where there is none; they narrow on the way
        // down, so a name is checked against its ancestors and not just its parent. For a black
        // node with two red leaves, each leaf returns 1 and the node returns 2.
        std::function<int(uint32_t, const QString*, const QString*, bool)> check =
            [&](uint32_t e, const QString* lo, const QString* hi, bool parentRed) -> int {
            if (e == 0xFFFFFFFF)
                return 1;
            bool red = d.U8(e * 128 + 67) == 0;
            EXPECT_FALSE(red && parentRed);
            QString n = name(e);
            auto less = [](const QString& a, const QString& b) {
                return a.size() != b.size() ? a.size() < b.size() : a.toUpper() < b.toUpper();
            };
            if (lo) {
                EXPECT_TRUE(less(*lo, n));
            }
            if (hi) {
                EXPECT_TRUE(less(n, *hi));
            }
            int l = check(d.U32(e * 128 + 68), lo, &n, red);
            int r = check(d.U32(e * 128 + 72), &n, hi, red);
            EXPECT_EQ(l, r);
            return l + (red ? 0 : 1);
        };
        // Entry 0 is the root storage, and offset 76 in it is the child link, which leads to the
        // top of the sibling tree.
        uint32_t top = d.U32(76);
        EXPECT_EQ(d.U8(top * 128 + 67), 1) << "tree root is black";
        check(top, nullptr, nullptr, false);
        auto back = CompoundFile::OpenMemory(bytes);
        EXPECT_EQ(back->Root()->Elements().size(), size_t(count));
    }
}

// Damaged files: each must fail with InvalidFile when opened or when its streams are read.
TEST(CompoundFileDamage, DamagedFilesFailCleanly)
{
    auto good = [] {
        auto cf = CompoundFile::CreateInMemory();
        auto root = cf->Root();
        Put(*root, "Big", Pattern(9000, 1));
        Put(*root, "Small", Pattern(200, 2));
        root->CreateStorage("Sub");
        return cf->ToBytes();
    }();
    // A view into good, which stays unchanged. The offsets taken from it hold for each damaged
    // copy, because the copies start with the same layout.
    RecordView h(good);
    uint32_t dirSector = h.U32(0x30);
    size_t dirOff = 512 * (dirSector + 1);
    uint32_t fatSector = h.U32(0x4C);
    size_t fatOff = 512 * (fatSector + 1);
    // The sectors of "Big" come first: 0..17.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // FAT entry n lies at fatOff + 4 * n. Pointing entry 5 back to 2 makes "Big" run 2, 3, 4, 5, 2
    // without end; ending the chain at 5 leaves six sectors, 3072 bytes, for a stream of 9000. In
    // the last case the container shrinks to 64 bytes, one mini sector, while "Small" needs four.
    const Case cases[] = {
        {"truncated header", [](auto& b) { b.resize(300); }},
        {"truncated body", [](auto& b) { b.resize(b.size() / 2); }},
        {"bad signature", [](auto& b) { b[0] = 0; }},
        {"bad sector size", [](auto& b) { PutU16(&b[0x1E], 15); }},
        {"too many FAT sectors", [](auto& b) { PutU32(&b[0x2C], 0x7FFFFFFF); }},
        {"FAT sector out of range", [](auto& b) { PutU32(&b[0x4C], 0x00FFFFFF); }},
        {"directory start out of range", [](auto& b) { PutU32(&b[0x30], 0x10000); }},
        {"directory chain loops", [&](auto& b) { PutU32(&b[fatOff + 4 * dirSector], dirSector); }},
        {"stream chain loops", [&](auto& b) { PutU32(&b[fatOff + 4 * 5], 2); }},
        {"stream chain ends early", [&](auto& b) { PutU32(&b[fatOff + 4 * 5], 0xFFFFFFFE); }},
        {"stream size beyond file", [&](auto& b) {
             // Entries 1 to 3 are "Big", "Small" and "Sub". Changing all three spares the test
             // from knowing which slot the writer gave to which element.
             for (uint32_t e = 1; e < 4; ++e)
                 PutU32(&b[dirOff + e * 128 + 120], 0x7FFFFFF0);
         }},
        {"directory link loops", [&](auto& b) { PutU32(&b[dirOff + 76], 0); }},
        {"directory link out of range", [&](auto& b) { PutU32(&b[dirOff + 76], 1000); }},
        {"bad entry type", [&](auto& b) {
             for (uint32_t e = 1; e < 4; ++e)
                 b[dirOff + e * 128 + 66] = 7;
         }},
        {"bad name length", [&](auto& b) {
             // A name field has 64 bytes, room for 31 units and the terminator, so a length of 200
             // would run past it into the other fields of the entry.
             for (uint32_t e = 1; e < 4; ++e)
                 PutU16(&b[dirOff + e * 128 + 64], 200);
         }},
        {"small stream beyond container", [&](auto& b) { PutU32(&b[dirOff + 120], 64); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.damage(bytes);
        try {
            // Opening is lazy, so header and directory damage can fail here while a broken stream
            // chain shows only when ListInto reads the stream. Both belong inside the try block.
            auto cf = CompoundFile::OpenMemory(bytes);
            QStringList lines;
            auto root = cf->Root();
            ListInto(*root, {}, lines);
            ADD_FAILURE() << "damage went unnoticed";
        } catch (const FileException& e) {
            EXPECT_EQ(e.m_cause, FileException::Cause::InvalidFile) << e.what();
        }
    }
}

TEST(CompoundFileDamage, StreamsAreReadOnlyWhenNeeded)
{
    // A broken stream chain does not stop the file from opening or other streams from reading.
    auto cf0 = CompoundFile::CreateInMemory();
    Put(*cf0->Root(), "Big", Pattern(9000, 1));
    Put(*cf0->Root(), "Other", Pattern(5000, 2));
    auto bytes = cf0->ToBytes();
    RecordView h(bytes);
    // Finds the first FAT sector through the header's list. "Big" was created first and occupies
    // sectors 0 to 17, so entry 3 in that FAT sector belongs to its chain.
    size_t fatOff = 512 * (h.U32(0x4C) + 1);
    PutU32(&bytes[fatOff + 4 * 3], 3); // "Big" now loops at its fourth sector
    auto cf = CompoundFile::OpenMemory(bytes);
    EXPECT_EQ(ReadAll(*cf->Root()->OpenStream("Other")), Pattern(5000, 2));
    auto big = cf->Root()->OpenStream("Big");
    // The length comes from the directory entry and is available without following the chain; only
    // the read below meets the loop.
    EXPECT_EQ(big->GetLength(), 9000u);
    std::vector<uint8_t> buf(9000);
    EXPECT_THROW(big->Read(buf.data(), buf.size()), FileException);
}

} // namespace
