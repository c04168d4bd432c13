/*
 * Runs summary sets through compound files, mostly in memory and once on disk, and compares what
 * comes back with what was put in. The fixture swaps the process-wide clock and string lookup for
 * fixed ones, so a test moves time by adding 100 ns units to one global and reads known texts.
 * Most tests build a fresh summary, change it through the setters or the raw section beneath them,
 * and then check the getters' texts. The disk test also asks the Python olefile module for its
 * reading of the same file. The last tests cover the security level names and the sheet's way from
 * fill to apply.
 */
#include "docfile/summaryinfo.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "docfile/olefile_testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"

namespace {

// The clock is a plain function pointer and can carry no state of its own, so the time it reports
// has to live in a global.
uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }

const char* Strings(unsigned id)
{
    switch (id) {
    case TCSummaryInfo::kIdsEditTime:
        return "%d min";
    case 21828:
        return "Level one";
    default:
        return nullptr;
    }
}

// Installs the fake clock and strings before each test and puts the earlier ones back afterwards,
// since both are shared by the whole process.
class SummaryInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before a test builds its summary: the constructor already takes the start
        // of the editing period from the clock.
        m_previous = TCSummaryInfo::SetClock(FakeClock);
        fw::SetResourceLookup(Strings);
        g_now = 133000000000000000ull; // late 2022
    }
    void TearDown() override
    {
        TCSummaryInfo::SetClock(m_previous);
        fw::SetResourceLookup(nullptr);
    }
    TCSummaryInfo::Clock m_previous = nullptr;
};

// olefile's summary of a file, as JSON.
QJsonObject OlefileMetadata(const QString& path)
{
    // The lambda accepts both forms a text may come in: bytes are decoded as code page 949, and
    // ready strings are used as they are.
    const QString read =
        olefiletest::Run("import olefile,sys,json\n"
                         "m=olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                         // olefile keeps the terminating zero of UTF-16 strings.
                         "t=lambda v: (v.decode('cp949') if isinstance(v,bytes) else v).rstrip('\\x00')\n"
                         "print(json.dumps({'title':t(m.title),'author':t(m.author),'revision':t(m.revision_number),"
                         "'pages':m.num_pages,'words':m.num_words,'chars':m.num_chars,'codepage':m.codepage,"
                         "'created':str(m.create_time),'security':m.security}))\n",
                         path);
    // Output that is no JSON object ends as an empty object, so a failed script shows up as failed
    // field checks.
    return QJsonDocument::fromJson(read.toUtf8()).object();
}

} // namespace

TEST_F(SummaryInfoTest, OlefileReadsTheSummaryWeWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.mrt"));
    {
        // The inner block ends the summary and its compound file before the path is opened again,
        // so the reading below depends on what reached the disk.
        TCSummaryInfo info(QString::fromUtf8("홍길동"));
        EXPECT_EQ(info.GetAuthor(), QString::fromUtf8("홍길동"));
        // A new summary starts at revision 0, so the two increments below must lead to 2.
        EXPECT_EQ(info.GetRevisionNumber(), QStringLiteral("0"));
        ASSERT_TRUE(info.SetTitle(QString::fromUtf8("보고서 Report")));
        ASSERT_TRUE(info.IncrementRevision());
        ASSERT_TRUE(info.IncrementRevision());
        info.SetPageCount(3);
        info.SetWordCount(120);
        info.SetCharCount(600);
        info.SetSecurity(2);
        // FILETIME 116444736000000000 is 1970-01-01 00:00 UTC. One day is 86400 seconds of
        // 10000000 units each, which gives 1970-01-02.
        g_now = 116444736000000000ull + 86400ull * 10000000ull; // 1970-01-02 00:00 UTC
        info.SetCreateTime();
        info.SetPasswordFlag(true);
        auto cf = fw::CompoundFile::Create(path);
        ASSERT_TRUE(info.WriteToStorage(*cf->Root()));
    }

    auto cf = fw::CompoundFile::Open(path);
    // Built without an author, so the name checked below can come from the file alone.
    TCSummaryInfo back;
    ASSERT_TRUE(back.ReadFromStorage(*cf->Root()));
    EXPECT_EQ(back.GetTitle(), QString::fromUtf8("보고서 Report"));
    EXPECT_EQ(back.GetAuthor(), QString::fromUtf8("홍길동"));
    EXPECT_EQ(back.GetRevisionNumber(), QStringLiteral("2"));
    EXPECT_EQ(back.GetPageCount(), QStringLiteral("3"));
    EXPECT_EQ(back.GetSecurity(), 2u);
    // The getter gives local time. Converting to UTC keeps the check independent of the machine's
    // time zone.
    EXPECT_EQ(back.GetCreateDate().toUTC(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    // This time was not set, and a zero time must read as empty text and an invalid date, not as a
    // day in 1601.
    EXPECT_TRUE(back.GetLastPrinted().isEmpty());
    EXPECT_FALSE(back.GetLastPrintedDate().isValid());
    ASSERT_NE(back.GetSummarySection()->Get(TCSummaryInfo::kPidPassword), nullptr);
    // The flag is checked in the raw value because the summary class has a setter for it but no
    // getter.
    EXPECT_EQ(back.GetSummarySection()->Get(TCSummaryInfo::kPidPassword)->GetValue()[0], 1);

    // The skip comes after our own read-back checks, so those still run on a machine without the
    // module.
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 olefile not available";
    const QJsonObject m = OlefileMetadata(path);
    EXPECT_EQ(m.value(QStringLiteral("title")).toString(), QString::fromUtf8("보고서 Report"));
    EXPECT_EQ(m.value(QStringLiteral("author")).toString(), QString::fromUtf8("홍길동"));
    EXPECT_EQ(m.value(QStringLiteral("revision")).toString(), QStringLiteral("2"));
    EXPECT_EQ(m.value(QStringLiteral("pages")).toInt(), 3);
    EXPECT_EQ(m.value(QStringLiteral("words")).toInt(), 120);
    EXPECT_EQ(m.value(QStringLiteral("chars")).toInt(), 600);
    EXPECT_EQ(m.value(QStringLiteral("security")).toInt(), 2);
    EXPECT_EQ(m.value(QStringLiteral("codepage")).toInt(), 949);
    EXPECT_EQ(m.value(QStringLiteral("created")).toString(), QStringLiteral("1970-01-02 00:00:00"));
}

TEST_F(SummaryInfoTest, RevisionCountsOnFromWhatIsStored)
{
    // Leading digits count even when other characters follow, so "7x" goes on to 8, while text
    // without a number starts from 0. The number is 32 bits wide: 4294967295 + 1 wraps to 0.
    const struct {
        const char* stored;
        const char* next;
    } cases[] = {{"0", "1"}, {"41", "42"}, {"not a number", "1"}, {"", "1"}, {"7x", "8"}, {"4294967295", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TCSummaryInfo info;
        // Written through the section because the class itself can only increment the revision,
        // not set it to a chosen text.
        info.GetSummarySection()->SetText(TCSummaryInfo::kPidRevision, QString::fromLatin1(c.stored));
        ASSERT_TRUE(info.IncrementRevision());
        EXPECT_EQ(info.GetRevisionNumber(), QString::fromLatin1(c.next));
    }
}

TEST_F(SummaryInfoTest, EditingTimeCountsWholeMinutes)
{
    TCSummaryInfo info;
    info.StartEditTimer();
    // 59 seconds are no full minute yet. The 2 seconds added next make 61, which shows as 1
    // because the rest is cut off, not rounded.
    g_now += 59ull * 10000000;
    EXPECT_EQ(info.GetEditTime(), QStringLiteral("0 min"));
    g_now += 2ull * 10000000;
    EXPECT_EQ(info.GetEditTime(), QStringLiteral("1 min"));
    // Saving banks the period and starts the next one.
    ASSERT_TRUE(info.AddEditTime());
    // Banking leaves the period's start where it was. Without this restart the 61 seconds would
    // count twice, once in the stored total and once in the running period.
    info.StartEditTimer();
    g_now += 120ull * 10000000;
    // 61 seconds banked and 120 running make 181, hence 3 whole minutes.
    EXPECT_EQ(info.GetEditTime(), QStringLiteral("3 min"));
}

TEST_F(SummaryInfoTest, ASummaryReadFromAFileCountsEditingFromWhenItWasRead)
{
    // Two minutes of editing saved into a file.
    auto file = fw::CompoundFile::CreateInMemory();
    auto root = file->Root();
    {
        TCSummaryInfo written;
        g_now += 120ull * 10000000;
        ASSERT_TRUE(written.AddEditTime());
        ASSERT_TRUE(written.WriteToStorage(*root));
    }
    // Opened a day later and saved after three more minutes: five in all, not the clock's count.
    g_now += 86400ull * 10000000;
    // The running period starts here, at construction. Reading the file replaces the stored total
    // but must leave that start in place, or the day in between would distort the result.
    TCSummaryInfo read;
    ASSERT_TRUE(read.ReadFromStorage(*root));
    g_now += 180ull * 10000000;
    // 120 seconds from the file plus 180 since the object was made are 300, hence 5 minutes.
    EXPECT_EQ(read.GetEditTime(), QStringLiteral("5 min"));
    ASSERT_TRUE(read.AddEditTime());
    read.StartEditTimer();
    // The 300 seconds are now all in the stored total and the new period is still at zero, so the
    // text must not change.
    EXPECT_EQ(read.GetEditTime(), QStringLiteral("5 min"));
}

TEST_F(SummaryInfoTest, ThumbnailIsStoredWithItsHeaderOrCleared)
{
    TCSummaryInfo info;
    TCThumbnailPicture pic;
    pic.header[1] = 11906;
    pic.header[2] = 16838;
    pic.metafileBits = {1, 2, 3, 4, 5};
    ASSERT_TRUE(info.SetThumbnail(&pic));
    const TCProperty* p = info.GetSummarySection()->Get(TCSummaryInfo::kPidThumbnail);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), uint32_t(VT_CF));
    // The stored form opens with a 32-bit size that counts the four header values as well as the
    // bits: 16 + 5 = 21. The header values follow from offset 4, so the width is found at offset
    // 8.
    EXPECT_EQ(fw::GetU32(p->GetStoredForm().data()), 5u + 16u);
    EXPECT_EQ(fw::GetU32(p->GetStoredForm().data() + 4), 1440u);
    EXPECT_EQ(fw::GetU32(p->GetStoredForm().data() + 8), 11906u);
    EXPECT_EQ(info.GetThumbnail(), pic.metafileBits);

    TCThumbnailPicture empty;
    // A picture without bits is refused, yet it still clears the thumbnail stored before.
    EXPECT_FALSE(info.SetThumbnail(&empty));
    EXPECT_EQ(info.GetThumbnail(), std::nullopt);
    // A document with a password saves no preview.
    ASSERT_TRUE(info.SetThumbnail(&pic));
    EXPECT_TRUE(info.SetThumbnail(nullptr));
    // Clearing keeps the property and changes its type to empty, so the lookup still finds an
    // entry to ask.
    EXPECT_EQ(info.GetSummarySection()->Get(TCSummaryInfo::kPidThumbnail)->GetType(), uint32_t(VT_EMPTY));
    EXPECT_EQ(info.GetThumbnail(), std::nullopt);
}

TEST_F(SummaryInfoTest, StreamWithoutTheSummarySectionDisablesTheSetters)
{
    auto cf = fw::CompoundFile::CreateInMemory();
    auto root = cf->Root();
    TCSummaryInfo info;
    info.SetTitle(QStringLiteral("kept"));
    // No stream at all: the values stay.
    EXPECT_FALSE(info.ReadFromStorage(*root));
    EXPECT_EQ(info.GetTitle(), QStringLiteral("kept"));

    {
        TCPropertySet other;
        // A valid property set whose section carries a different id, so the stream itself reads
        // but has no summary in it.
        other.AddSection({9, 9, 9})->SetI4(2, 1);
        auto s = root->CreateStream(TCSummaryInfo::kStreamName);
        ASSERT_TRUE(other.Write(*s));
    }
    EXPECT_FALSE(info.ReadFromStorage(*root));
    // Unlike a missing stream, this one has replaced the set. The title kept above is gone, and
    // with no section the setters fail and the getters return empty text.
    EXPECT_EQ(info.GetSummarySection(), nullptr);
    EXPECT_FALSE(info.SetTitle(QStringLiteral("x")));
    EXPECT_FALSE(info.SetPageCount(1));
    EXPECT_FALSE(info.SetPasswordFlag(true));
    EXPECT_TRUE(info.GetTitle().isEmpty());
    EXPECT_TRUE(info.GetPageCount().isEmpty());
}

TEST_F(SummaryInfoTest, ReadsEightBitTextAndOddlyTypedCounts)
{
    auto cf = fw::CompoundFile::CreateInMemory();
    auto root = cf->Root();
    {
        TCPropertySet set;
        TCPropertySection* s = set.AddSection(FMTID_SummaryInformation);
        const QByteArray ansi = fw::AnsiFromUtf16(QString::fromUtf8("제목"));
        // An 8-bit string value starts with a four-byte little-endian length that includes the
        // closing zero. Filling just the low byte is enough for a text this short.
        std::vector<uint8_t> v = {uint8_t(ansi.size() + 1), 0, 0, 0};
        v.insert(v.end(), ansi.begin(), ansi.end());
        v.push_back(0);
        s->Set(TCSummaryInfo::kPidTitle, v, VT_LPSTR);
        // The page count is stored as a 16-bit integer here, and the getter must still read it as
        // 12.
        s->SetI2(TCSummaryInfo::kPidPageCount, 12);
        auto stream = root->CreateStream(TCSummaryInfo::kStreamName);
        ASSERT_TRUE(set.Write(*stream));
    }
    TCSummaryInfo info;
    ASSERT_TRUE(info.ReadFromStorage(*root));
    EXPECT_EQ(info.GetTitle(), QString::fromUtf8("제목"));
    EXPECT_EQ(info.GetPageCount(), QStringLiteral("12"));
    // An absent count gives empty text, which keeps it apart from a stored 0.
    EXPECT_TRUE(info.GetWordCount().isEmpty());
}

TEST_F(SummaryInfoTest, SecurityLevelTexts)
{
    fw::TempProfile profile;
    // With no name in the profile, level 1 takes its text from string 21828. Level 3 is not below
    // the default highest level, so it shows its number.
    EXPECT_EQ(GetSecurityLevelText(1), QStringLiteral("Level one"));
    EXPECT_EQ(GetSecurityLevelText(3), QStringLiteral("3"));
    fw::WriteProfileString(QStringLiteral("Security"), QStringLiteral("1"), QStringLiteral("Named"));
    fw::WriteProfileInt(QStringLiteral("Security"), QStringLiteral("Max Level"), 5);
    EXPECT_EQ(GetSecurityLevelText(1), QStringLiteral("Named"));
    // Raising the highest level to 5 puts 4 among the named levels. Neither the profile nor the
    // string table has a name for it, so its text is empty.
    EXPECT_EQ(GetSecurityLevelText(4), QString());
    EXPECT_EQ(GetSecurityLevelText(5), QStringLiteral("5"));
}

TEST_F(SummaryInfoTest, SheetStoresBackUnlessTheFileMadeTheDocumentReadOnly)
{
    const struct {
        const char* name;
        uint32_t flags, flags2;
        bool stored;
    } cases[] = {
        {"editable", 0, 0, true},
        {"read-only by its own mark", kDocFlagReadOnly, kDocFlag2OwnReadOnly, true},
        {"read-only by the file", kDocFlagReadOnly, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCSummaryInfo info(QStringLiteral("me"));
        info.SetAppName(QStringLiteral("app"));
        // Copies, because applying the sheet changes both words through references and the table
        // row is needed for the comparison afterwards.
        uint32_t flags = c.flags, flags2 = c.flags2;
        TCSummarySheetValues v = FillSummarySheet(info, flags, flags2);
        EXPECT_EQ(v.author, QStringLiteral("me"));
        EXPECT_EQ(v.appName, QStringLiteral("app"));
        EXPECT_EQ(v.locked, !c.stored);
        v.title = QStringLiteral("new title");
        // The application name is shown on the sheet but is not among the six texts stored back,
        // so this edit must have no effect.
        v.appName = QStringLiteral("ignored");
        v.readOnly = false;
        v.noPrinting = true;
        v.level = 2;
        EXPECT_EQ(ApplySummarySheet(info, flags, flags2, v), c.stored);
        EXPECT_EQ(info.GetTitle(), c.stored ? QStringLiteral("new title") : QString());
        EXPECT_EQ(info.GetAppName(), QStringLiteral("app"));
        EXPECT_EQ(info.GetSecurity(), c.stored ? 2u : 0u);
        EXPECT_EQ(flags, c.stored ? 0u : c.flags);
        // Turning read-only off clears 0x800 in the first word and the own mark 0x20 in the
        // second, and no-printing adds 0x10. A locked document keeps both words as they were.
        EXPECT_EQ(flags2, c.stored ? kDocFlag2NoPrinting : c.flags2);
    }
}

TEST_F(SummaryInfoTest, SecurityListReachesTheCurrentLevel)
{
    fw::TempProfile profile;
    // The default highest level of 3 gives levels 0 to 2, hence three entries. A current level of
    // 4 stretches the list to 0 to 4, so the sheet can show the level the document already has.
    EXPECT_EQ(GetSecurityLevelTexts(0).size(), 3u);
    const std::vector<QString> texts = GetSecurityLevelTexts(4);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], QStringLiteral("Level one"));
    EXPECT_EQ(texts[4], QStringLiteral("4"));
}
