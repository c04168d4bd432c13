/*
 * Exercises fw::xbase::Table on real files, each test in temporary folders of its own, so the
 * tests need no order among themselves. MakeWords writes a small word table record by record; Walk
 * and Key read it back in the order of the selected tag. Some tests go below the class, reading
 * bytes at fixed offsets or spoiling them and expecting the next open to refuse. Two tables open
 * on one path play two programs, and a forked child plays a user without write rights. The offsets
 * repeat the layouts given in xbase.h, so a layout change has to be made here too.
 */
#include "framework/xbase/xbase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "framework/codepage.h"

namespace {

using fw::xbase::FieldSpec;
using fw::xbase::FieldType;
using fw::xbase::Table;
using fw::xbase::TagSpec;

// The widths are part of the byte checks: with the deletion byte they give records of 1 + 20 + 254
// + 2 + 5 = 282 bytes. 254 is the widest field allowed and DESCRIPTIO has the full ten characters
// of a name.
const std::vector<FieldSpec> kAbbreviationFields = {
    {"SHORTKEY", FieldType::Character, 20, 0},
    {"DESCRIPTIO", FieldType::Character, 254, 0},
    {"PROPERTY", FieldType::Character, 2, 0},
    {"FREQUENCY", FieldType::Numeric, 5, 0},
};
// Records of 1 + 12 + 2 = 15 bytes. The two digits of FREQUENCY hold at most 99.
const std::vector<FieldSpec> kWordFields = {
    {"WORDKEY", FieldType::Character, 12, 0},
    {"FREQUENCY", FieldType::Numeric, 2, 0},
};
// The order matters: tests select the word tag as number 0, and the index offsets used for
// spoiling assume that the first tag has 12-byte keys.
const std::vector<TagSpec> kWordTags = {{"T_WordKey", "WORDKEY"}, {"T_Freq", "FREQUENCY"}};

// Keys are set, sought and compared as code page bytes. The outside reader decodes the same bytes
// as cp949, so the conversion has to give Korean text in that code page.
QByteArray Ks(const QString& text) { return fw::UnicodeToAnsi(text); }

// An unreadable file gives the same empty result as an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because the ASSERT macros leave with a plain return. The file is closed when f goes
// out of scope, so a Table opened afterwards sees the new bytes.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A word table holding the given keys (in that record order) and frequency 10 × record number,
// with its index when one is named.
void MakeWords(const QString& path, const QStringList& keys, const QString& index = {})
{
    ASSERT_TRUE(Table::Create(path, kWordFields, fw::xbase::kDriverKorean, nullptr, QDate(2024, 1, 2)));
    Table t;
    ASSERT_TRUE(t.Open(path));
    for (int i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(t.AppendBlank(), fw::xbase::kSuccess);
        t.SetFieldBytes(0, Ks(keys[i]));
        // With a width of two digits this serves up to ten keys: the tenth gets 90, an eleventh
        // would need 100.
        t.SetFieldLong(1, 10 * i);
        ASSERT_TRUE(t.Flush());
    }
    if (!index.isEmpty()) {
        ASSERT_TRUE(t.CreateIndex(index, kWordTags));
    }
}

QString Key(const Table& t)
{
    // Trimming takes off the blank padding of the stored field, so 가 in a 12-byte field compares
    // equal to plain 가.
    return fw::AnsiToUnicode(t.FieldBytes(0)).trimmed();
}

// The keys in the order of the selected tag, from the top.
QStringList Walk(Table& t)
{
    // Moves the table: afterwards it stands past the last record, so callers seek again before
    // they change anything. An error ends the loop just as the end does and shows up as a list
    // that is too short.
    QStringList keys;
    for (int r = t.Top(); r == fw::xbase::kSuccess; r = t.Skip(1))
        keys << Key(t);
    return keys;
}

// Runs body in a child process that cannot write other users' files (as nobody when this runs as
// root), and returns its exit status; body returns 0 when everything held.
int InChildWithoutWriteRights(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        // _exit skips the destructors and exit handlers copied from the parent, which would
        // otherwise remove the parent's temporary folder.
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 200 means that the child did not exit normally, 100 that it could not give up root; both lie
    // outside the small numbers body uses for its own checks.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

} // namespace

TEST(XBase, AWrittenTableHasTheDbaseIiiLayoutAndDbfreadReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ABBRD.DAT");
    ASSERT_TRUE(Table::Create(path, kAbbreviationFields, fw::xbase::kDriverKorean, nullptr, QDate(2024, 3, 5)));
    {
        Table t;
        ASSERT_TRUE(t.Open(path));
        EXPECT_FALSE(t.IsReadOnly());
        EXPECT_EQ(t.FieldNumber("descriptio"), 1);
        EXPECT_EQ(t.FieldNumber("MEAN"), -1);
        ASSERT_EQ(t.AppendBlank(), 0);
        t.SetFieldBytes(0, Ks(QStringLiteral("ㄱㄴ")));
        t.SetFieldBytes(1, Ks(QStringLiteral("가나다라")));
        t.SetFieldBytes(2, "S");
        t.SetFieldLong(3, 12);
        ASSERT_TRUE(t.Flush());
        ASSERT_EQ(t.AppendBlank(), 0);
        t.SetFieldBytes(0, "abc");
        t.SetFieldLong(3, -7);
        ASSERT_TRUE(t.Flush());
    }
    // The bytes, field by field as dBASE III lays them out.
    const QByteArray bytes = ReadFile(path);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    // 161 and 282 here, so the file must have 161 + 2 * 282 + 1 = 726 bytes, the last being the
    // end mark.
    const int headerLength = 32 + 4 * 32 + 1, recordLength = 1 + 20 + 254 + 2 + 5;
    ASSERT_EQ(bytes.size(), headerLength + 2 * recordLength + 1);
    EXPECT_EQ(p[0], 0x03);
    // Years count from 1900. The date given to Create must still stand after two appended records,
    // so record writes may not put today's date here.
    EXPECT_EQ(p[1], 124);  // 2024
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 5);
    // Counts and lengths are stored low byte first.
    EXPECT_EQ(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24, 2);
    EXPECT_EQ(p[8] | p[9] << 8, headerLength);
    EXPECT_EQ(p[10] | p[11] << 8, recordLength);
    EXPECT_EQ(p[29], 0x79);
    // PROPERTY is the third field, so its descriptor starts at 32 + 2 * 32 = 96: eleven bytes of
    // name filled up with zeros, the type at 11 and the width at 16.
    EXPECT_EQ(QByteArray(bytes.constData() + 32 + 64, 11), QByteArray("PROPERTY\0\0\0", 11));
    EXPECT_EQ(p[32 + 64 + 11], 'C');
    EXPECT_EQ(p[32 + 64 + 16], 2);
    EXPECT_EQ(p[32 + 96 + 11], 'N');
    EXPECT_EQ(p[headerLength - 1], 0x0D);
    EXPECT_EQ(p[headerLength], ' ');
    // Two adjacent fields in one view: "S" padded on the right to two bytes, then 12 padded on the
    // left to five.
    EXPECT_EQ(bytes.mid(headerLength + 1 + 20 + 254, 7), QByteArray("S    12"));
    EXPECT_EQ(bytes.mid(headerLength + recordLength + 1 + 20 + 254 + 2, 5), QByteArray("   -7"));
    EXPECT_EQ(p[bytes.size() - 1], 0x1A);

    // An outside reader sees the names, kinds, widths and values.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, dbfread\n"
                                                       "t = dbfread.DBF(sys.argv[1], encoding='cp949')\n"
                                                       "print([(f.name, f.type, f.length) for f in t.fields])\n"
                                                       "for r in t: print(list(r.values()))\n"),
                  path});
    // Also fails when the interpreter cannot be started; a missing dbfread module shows as a
    // nonzero exit code below. The test needs both and does not skip itself.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("[('SHORTKEY', 'C', 20), ('DESCRIPTIO', 'C', 254), ('PROPERTY', 'C', 2), "
                                       "('FREQUENCY', 'N', 5)]"));
    EXPECT_EQ(lines[1], QStringLiteral("['ㄱㄴ', '가나다라', 'S', 12]"));
    EXPECT_EQ(lines[2], QStringLiteral("['abc', '', '', -7]"));
}

TEST(XBase, SeeksMatchPrefixesAndWalkEqualKeysInRecordOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("W.DAT");
    // By record number: 0 가나, 1 가, 2 가나다, 3 나, 4 가. Sorted by bytes with equal keys in record
    // order, the word tag runs 1, 4, 0, 2, 3.
    MakeWords(path, {"가나", "가", "가나다", "나", "가"});
    Table t;
    ASSERT_TRUE(t.Open(path));
    ASSERT_TRUE(t.CreateIndex(dir.filePath("W.IDX"), kWordTags));
    // CreateIndex builds the tags but selects none, so the table is still in record order.
    EXPECT_EQ(t.Seek(Ks("가")), fw::xbase::kError) << "no tag selected";
    t.SelectTag(t.TagNumber("t_wordkey"));
    EXPECT_EQ(Walk(t), QStringList({"가", "가", "가나", "가나다", "나"}));

    // The steps share one table and each starts where the one before it stopped, so they cannot be
    // reordered. For example, 가다 sorts after 가나다 and before 나, so its seek gives kAfter on record
    // 3. 다 lies beyond the last key and leaves the record number at the count, 5, with an empty
    // key.
    struct Step {
        const char* what;
        bool next;
        const char* key;
        int result;
        const char* lands;  // the key of the record then current
        uint32_t record;
    } steps[] = {
        {"exact, the lower record first", false, "가", 0, "가", 1},
        {"the same key again", true, "가", 0, "가", 4},
        {"a longer key holding the prefix", true, "가", 0, "가나", 0},
        {"seek next goes on through prefixes", true, "가", 0, "가나다", 2},
        {"no more: stays", true, "가", 2, "가나다", 2},
        {"a key between two", false, "가다", 2, "나", 3},
        {"past the last", false, "다", 3, "", 5},
        {"seek next where the current differs seeks", true, "나", 0, "나", 3},
        {"nothing after the last entry", true, "나", 3, "나", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.next ? t.SeekNext(Ks(s.key)) : t.Seek(Ks(s.key)), s.result);
        EXPECT_EQ(Key(t), QString::fromUtf8(s.lands));
        EXPECT_EQ(t.RecordNumber(), s.record);
    }
    EXPECT_EQ(t.Top(), 0);
    EXPECT_FALSE(t.Bof());
    // Skipping back from the first entry reports kBof but keeps that record current, as the key
    // check shows.
    EXPECT_EQ(t.Skip(-1), fw::xbase::kBof);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(Key(t), QStringLiteral("가"));
    EXPECT_EQ(t.Bottom(), 0);
    EXPECT_EQ(Key(t), QStringLiteral("나"));
    EXPECT_EQ(t.Skip(1), fw::xbase::kEof);
    EXPECT_TRUE(t.Eof());
    // A numeric tag orders by the stored text: right-aligned numbers sort by value.
    t.SelectTag(t.TagNumber("T_FREQ"));
    // The stored texts are " 0", "10", "20", "30" and "40"; the leading blank sorts before any
    // digit, which puts 0 first.
    ASSERT_EQ(t.Top(), 0);
    EXPECT_EQ(t.FieldLong(1), 0);
    ASSERT_EQ(t.Bottom(), 0);
    EXPECT_EQ(t.FieldLong(1), 40);
    // Record order.
    t.SelectTag(-1);
    EXPECT_EQ(Walk(t), QStringList({"가나", "가", "가나다", "나", "가"}));
}

TEST(XBase, KeyChangesAppendsDeletionsAndPacksKeepTheIndexFileCurrent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("W.DAT"), index = dir.filePath("W.IDX");
    MakeWords(path, {"다", "가", "나"});
    {
        Table t;
        ASSERT_TRUE(t.Open(path));
        ASSERT_TRUE(t.CreateIndex(index, kWordTags));
        t.SelectTag(0);
        // This is record 1. Its new key 라 is the largest, so the flush has to move its entry from
        // the front of the tag to the end: records 2, 0, 1.
        ASSERT_EQ(t.Seek(Ks("가")), 0);
        t.SetFieldBytes(0, Ks("라"));
        ASSERT_TRUE(t.Flush());
        EXPECT_EQ(Walk(t), QStringList({"나", "다", "라"}));
        // The new record has a blank key until the next flush, which moves its entry to the place
        // of 마.
        ASSERT_EQ(t.AppendBlank(), 0);
        t.SetFieldBytes(0, Ks("마"));
        ASSERT_TRUE(t.Flush());
        // A frequency write leaves the word order alone.
        ASSERT_EQ(t.Seek(Ks("다")), 0);
        t.SetFieldLong(1, 99);
        ASSERT_TRUE(t.Flush());
        ASSERT_EQ(t.Seek(Ks("나")), 0);
        ASSERT_EQ(t.Delete(), 0);
        EXPECT_TRUE(t.Deleted());
        // Deleted records stay in order until the pack.
        EXPECT_EQ(Walk(t), QStringList({"나", "다", "라", "마"}));
    }
    {
        Table t;
        ASSERT_TRUE(t.Open(path));
        // Opening succeeds only if the record count and change number in the index match the data
        // file, so this shows that the changes above reached both files.
        ASSERT_TRUE(t.OpenIndex(index)) << t.Error().toStdString();
        t.SelectTag(0);
        EXPECT_EQ(Walk(t), QStringList({"나", "다", "라", "마"}));
        // Record 2 (나) drops out and the later ones move up: 다 keeps 0, 라 keeps 1 and 마 goes from
        // 3 to 2. The rebuilt tags must carry the new numbers, and the selected tag must survive.
        ASSERT_EQ(t.Pack(), 0);
        EXPECT_EQ(t.RecordCount(), 3u);
        EXPECT_EQ(t.SelectedTag(), 0);
        EXPECT_EQ(Walk(t), QStringList({"다", "라", "마"}));
        ASSERT_EQ(t.Seek(Ks("다")), 0);
        EXPECT_EQ(t.FieldLong(1), 99);
    }
    Table t;
    ASSERT_TRUE(t.Open(path));
    EXPECT_EQ(t.RecordCount(), 3u);
    ASSERT_TRUE(t.OpenIndex(index)) << t.Error().toStdString();
    t.SelectTag(0);
    EXPECT_EQ(Walk(t), QStringList({"다", "라", "마"}));
    // No dot files left behind by the replacing writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(XBase, ADamagedOrStaleIndexIsRefusedAndItsRebuildGivesTheSameOrder)
{
    struct Case {
        const char* what;
        std::function<void(const QString& data, const QString& index)> spoil;
    } cases[] = {
        {"missing", [](const QString&, const QString& index) { QFile::remove(index); }},
        {"one byte short", [](const QString&, const QString& index) { WriteFile(index, ReadFile(index).chopped(1)); }},
        {"one byte long", [](const QString&, const QString& index) { WriteFile(index, ReadFile(index) + 'x'); }},
        {"a record twice",
         [](const QString&, const QString& index) {
             // The first tag's entries start at 24 + 2 * 32 = 88 and take 12 key bytes plus 4 for
             // the record number, so the two numbers lie at 100 and 116. Record 1 then appears
             // twice and record 3 not at all, though the file size and key order are still right.
             QByteArray b = ReadFile(index);
             // The second entry of the first tag takes the first entry's record number.
             const int first = 24 + 2 * 32 + 12, second = first + 16;
             b.replace(second, 4, b.mid(first, 4));
             WriteFile(index, b);
         }},
        {"keys out of order",
         [](const QString&, const QString& index) {
             QByteArray b = ReadFile(index);
             // The first byte of the smallest key becomes larger than any byte that starts a later
             // key.
             b[24 + 2 * 32] = char(0xFF);
             WriteFile(index, b);
         }},
        {"another writer changed a key without the index",
         [](const QString& data, const QString&) {
             Table other;
             ASSERT_TRUE(other.Open(data));
             // Open leaves a record current, so no positioning call is needed. The record count
             // stays the same here; the change number is what gives the stale index away.
             other.SetFieldBytes(0, Ks("하"));
             ASSERT_TRUE(other.Flush());
         }},
        {"another writer appended without the index",
         [](const QString& data, const QString&) {
             Table other;
             ASSERT_TRUE(other.Open(data));
             // Here the count in the index, 4, no longer fits the 5 records of the data.
             ASSERT_EQ(other.AppendBlank(), 0);
         }},
        {"not an index", [](const QString&, const QString& index) { WriteFile(index, "MIRXIDX"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("W.DAT"), index = dir.filePath("W.IDX");
        MakeWords(path, {"다", "가", "나", "가"}, index);
        c.spoil(path, index);
        Table t;
        ASSERT_TRUE(t.Open(path));
        EXPECT_FALSE(t.OpenIndex(index));
        EXPECT_FALSE(t.HasIndex());
        // Rebuilt from the data: the order is the data's.
        ASSERT_TRUE(t.CreateIndex(index, kWordTags));
        t.SelectTag(0);
        // The order the rebuilt tags give in memory, to be compared with what a second table reads
        // from the index file.
        QStringList expected;
        for (int r = t.Top(); r == 0; r = t.Skip(1))
            expected << Key(t);
        std::vector<uint32_t> records;
        for (int r = t.Top(); r == 0; r = t.Skip(1))
            records.push_back(t.RecordNumber());
        Table again;
        ASSERT_TRUE(again.Open(path));
        ASSERT_TRUE(again.OpenIndex(index));
        again.SelectTag(0);
        EXPECT_EQ(Walk(again), expected);
        // Compares code page bytes, because that is how the tags sort.
        EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                                   [](const QString& a, const QString& b) { return Ks(a) < Ks(b); }));
    }
}

TEST(XBase, DataFilesThatDisagreeWithThemselvesDoNotOpen)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("GOOD.DAT");
    MakeWords(good, {"가", "나"});
    const QByteArray bytes = ReadFile(good);
    // 97 and 15, so the sound file has 97 + 2 * 15 + 1 = 128 bytes. Each case below changes one
    // thing in a copy of it; for instance 0x7F in the high byte of the header length turns 97 into
    // 32609.
    const int headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 12 + 2;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    } cases[] = {
        {"cut inside the last record", [&](QByteArray& b) { b.truncate(headerLength + recordLength + 3); }},
        {"cut inside the header", [&](QByteArray& b) { b.truncate(40); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"more records counted than present", [](QByteArray& b) { b[4] = 9; }},
        {"header longer than the file", [](QByteArray& b) { b[9] = char(0x7F); }},
        {"record length not the sum of widths", [](QByteArray& b) { b[10] = char(recordLength + 1); }},
        {"no descriptor terminator", [&](QByteArray& b) { b[headerLength - 1] = 'X'; }},
        {"not dBASE III", [](QByteArray& b) { b[0] = 0x30; }},
        {"unknown field type", [](QByteArray& b) { b[32 + 11] = 'Q'; }},
        {"a field without width", [](QByteArray& b) { b[32 + 32 + 16] = 0; }},
        {"a field without name", [](QByteArray& b) { b[32] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray spoilt = bytes;
        c.spoil(spoilt);
        const QString path = dir.filePath("BAD.DAT");
        WriteFile(path, spoilt);
        Table t;
        EXPECT_FALSE(t.Open(path));
        EXPECT_FALSE(t.IsOpen());
        EXPECT_FALSE(t.Error().isEmpty());
    }
    // The unspoilt file must open, which ties the refusals above to the damage done. A failed open
    // on a table that is already open must also return false.
    Table t;
    EXPECT_TRUE(t.Open(good));
    EXPECT_EQ(t.RecordCount(), 2u);
    EXPECT_FALSE(t.Open(dir.filePath("NONE.DAT")));
}

TEST(XBase, AFileThatRefusesWritingOpensReadOnlyAndRefusesEveryChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("W.DAT"), index = dir.filePath("W.IDX");
    MakeWords(path, {"다", "가", "나"}, index);
    const QByteArray before = ReadFile(path);
    // The folder is ours; readable for the child, the files not writable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const QString& f : {path, index})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
    // Root ignores the mode bits, so the checks run in a child that gives root up. The child
    // reports by number which check failed, since a gtest failure recorded there would not reach
    // this process.
    const int status = InChildWithoutWriteRights([&]() -> int {
        Table t;
        if (!t.Open(path) || !t.IsReadOnly())
            return 1;
        if (!t.OpenIndex(index))
            return 2;
        t.SelectTag(0);
        if (t.Seek(Ks("나")) != 0 || t.RecordNumber() != 2)
            return 3;
        // Changes the record in memory only; it is the flush that must refuse.
        t.SetFieldLong(1, 77);
        if (t.Flush() || t.AppendBlank() != fw::xbase::kError || t.Delete() != fw::xbase::kError || t.Pack() != fw::xbase::kError)
            return 4;
        // Without its index the tags are built in memory and still serve.
        Table bare;
        // CreateIndex returns false because the file cannot be written, yet the tags it built stay
        // usable.
        if (!bare.Open(path) || bare.CreateIndex(index, kWordTags) || !bare.HasIndex())
            return 5;
        bare.SelectTag(0);
        return bare.Seek(Ks("다")) == 0 && bare.RecordNumber() == 0 ? 0 : 6;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), before);
    // Asked for, read-only holds for anyone.
    Table t;
    // This runs in the parent, possibly as root, so the refusal must come from the flag and not
    // from the file's permissions.
    ASSERT_TRUE(t.Open(path, true));
    EXPECT_TRUE(t.IsReadOnly());
    EXPECT_EQ(t.AppendBlank(), fw::xbase::kError);
}

TEST(XBase, ChangesOfAnotherWriterAreNeitherLostNorOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("W.DAT"), index = dir.filePath("W.IDX");
    MakeWords(path, {"다", "가"});
    Table a, b;
    ASSERT_TRUE(a.Open(path));
    ASSERT_TRUE(a.CreateIndex(index, kWordTags));
    ASSERT_TRUE(b.Open(path));
    ASSERT_TRUE(b.OpenIndex(index));
    a.SelectTag(0);
    b.SelectTag(0);
    // Both append: the second writer's record goes after the first one's.
    ASSERT_EQ(a.AppendBlank(), 0);
    a.SetFieldBytes(0, Ks("라"));
    ASSERT_TRUE(a.Flush());
    // b opened the file with two records and must notice the third before it appends, or it would
    // write over 라. Its record becomes number 3, and its selected tag is still in force for the
    // walk below.
    ASSERT_EQ(b.AppendBlank(), 0);
    b.SetFieldBytes(0, Ks("마"));
    ASSERT_TRUE(b.Flush());
    EXPECT_EQ(b.RecordCount(), 4u);
    EXPECT_EQ(Walk(b), QStringList({"가", "다", "라", "마"}));
    // One packs; the other's record numbers no longer hold, so its write is refused.
    ASSERT_EQ(b.Seek(Ks("가")), 0);
    ASSERT_EQ(b.Delete(), 0);
    ASSERT_EQ(b.Pack(), 0);
    const QByteArray packed = ReadFile(path);
    // 다 is record 0 in both the old and the packed file, but the write must be refused all the
    // same: once the file has been replaced, no record number is relied on.
    ASSERT_EQ(a.Seek(Ks("다")), 0);
    a.SetFieldLong(1, 55);
    EXPECT_FALSE(a.Flush());
    EXPECT_EQ(ReadFile(path), packed);
    // It has the new file now.
    EXPECT_EQ(a.RecordCount(), 3u);
    // The count alone would not prove the reload, since a already had three records after its own
    // append. The old ones were 가, 다 and 라; 마 in place of 가 shows the packed file.
    EXPECT_EQ(Walk(a), QStringList({"다", "라", "마"}));
}
