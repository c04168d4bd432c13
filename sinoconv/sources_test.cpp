// The dictionary the build made, judged against its sources (Unihan's readings, libhangul's word
// list) and read by an outside reader (python3-dbfread), through the library's exports.
#include <iconv.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <map>
#include <random>
#include <set>

#include "sinoconv/sinotest.h"

namespace {

using sinotest::Library;

// Turns a two-byte code page 949 code into its one character, lead byte first: 0xB0A1 becomes the
// bytes B0 A1, which iconv writes as 00 AC, and the result is U+AC00 (가). The answer is empty when
// the code has no mapping, so callers check for size 1 before they take element 0.
QString Decode949(uint16_t code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    char out[8];
    char* ip = const_cast<char*>(bytes);
    char* op = out;
    size_t inLeft = 2, outLeft = sizeof out;
    const size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
    iconv_close(cd);
    // Exactly one UTF-16 unit must have been written: of the 8 bytes of room, 6 are left. A failed
    // conversion and an output of any other length both count as no character.
    if (r == size_t(-1) || outLeft != sizeof out - 2)
        return {};
    // UTF-16LE puts the low byte first; the casts to uint8_t keep a byte above 0x7F from being
    // sign-extended into the high half.
    return QString(QChar(char16_t(uint8_t(out[0]) | uint8_t(out[1]) << 8)));
}

// Tells whether each UTF-16 unit of the text converts to code page 949 by itself. Half of a
// surrogate pair does not convert alone, so text beyond U+FFFF gives false; an empty text gives
// true.
bool In949(const QString& text)
{
    iconv_t cd = iconv_open("CP949", "UTF-16LE");
    bool ok = true;
    for (QChar c : text) {
        char16_t u = c.unicode();
        char* ip = reinterpret_cast<char*>(&u);
        char out[8];
        char* op = out;
        size_t inLeft = 2, outLeft = sizeof out;
        // Puts the descriptor back into its initial state, so that a unit that failed leaves
        // nothing behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) == size_t(-1))
            ok = false;
    }
    iconv_close(cd);
    return ok;
}

// Unihan's kHangul readings: character → syllables.
std::map<char16_t, QStringList> UnihanReadings()
{
    // Unihan is read through bzcat. If the program or the file cannot be had, the map stays empty,
    // and the size check in the calling test reports it.
    QProcess bzcat;
    bzcat.start(QStringLiteral("bzcat"), {QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2")});
    bzcat.waitForFinished(60000);
    std::map<char16_t, QStringList> readings;
    for (const QByteArray& line : bzcat.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3 || parts[1] != "kHangul")
            continue;
        // The first field looks like U+4F3D; dropping the two leading characters leaves the
        // hexadecimal number.
        const uint cp = parts[0].mid(2).toUInt(nullptr, 16);
        // The exports take a character as one 16-bit unit, so characters above U+FFFF cannot be
        // asked about.
        if (cp > 0xFFFF)
            continue;
        // An entry can carry a source mark after a colon; only the syllable before it is kept. A
        // character with several readings gets several list entries.
        for (const QString& item : QString::fromUtf8(parts[2]).split(u' ', Qt::SkipEmptyParts))
            readings[char16_t(cp)] << item.section(u':', 0, 0);
    }
    return readings;
}

// Converts screen text to the library's 16-bit codes. The returned count becomes the string's
// length, and the string adds its own terminating zero, which LookUp relies on when it passes
// c_str() to the export.
std::u16string Codes(const Library& lib, const QString& text)
{
    uint16_t out[sinotest::kConversionUnits];
    const int n = lib.Get<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString")(
        reinterpret_cast<const char16_t*>(text.utf16()), out, 0, 0);
    return std::u16string(out, out + n);
}

// The way back from Codes. The output is read up to its terminating zero, since the returned
// length is not used.
QString Screen(const Library& lib, const uint16_t* codes)
{
    char16_t out[sinotest::kConversionUnits];
    lib.Get<int (*)(const uint16_t*, char16_t*, int)>("ZelStringToScrString")(codes, out, 0);
    return QString::fromUtf16(out);
}

// The outcome of one LookUp, copied out of the shared buffers so that two lookups can be compared.
struct WordRows {
    int result = 0;
    std::vector<std::pair<QString, QString>> rows;  // spelling, meaning
};

// Looks a word up through either word export; both have the same signature. Rows lie at a fixed
// stride: row 2 has its spelling at unit 64 of rows and its meaning at unit 512 of meanings. The
// static buffers are overwritten by the next call, which is why each row is copied into a QString
// before returning.
WordRows LookUp(const Library& lib, const QString& word, bool sorted = false)
{
    constexpr int kWidth = 32, kMeaning = 256;
    static uint16_t rows[64 * kWidth];
    static char16_t meanings[64 * kMeaning];
    // Goes in as the number of rows the buffers can hold and is read afterwards as the number of
    // rows filled.
    int count = 64;
    const std::u16string codes = Codes(lib, word);
    auto f = lib.Get<int (*)(const uint16_t*, uint16_t*, int, int, int*, char16_t*, int)>(
        sorted ? "GetHanjaWordSortedArray" : "GetHanjaWordArray");
    WordRows out;
    out.result = f(reinterpret_cast<const uint16_t*>(codes.c_str()), rows, 0, kWidth, &count, meanings, kMeaning);
    for (int r = 0; r < count; ++r)
        out.rows.push_back({Screen(lib, rows + r * kWidth), QString::fromUtf16(meanings + r * kMeaning)});
    return out;
}

} // namespace

// Works in two passes: the first asks every Hangul syllable for its Hanja and notes who offers
// what, the second asks every Hanja for its reading and compares that with both Unihan and the
// notes.
TEST(Sources, EveryKsHanjaReadsAsOneOfItsUnihanReadingsUnderExactlyOneSyllable)
{
    sinotest::Dictionary dictionary;
    Library lib;
    auto reading = lib.Get<int (*)(char16_t, char16_t*)>("ZelHanjaToZelHanguel");
    auto candidates = lib.Get<int (*)(char16_t, char16_t*, int)>("HangeulToHanja");
    auto count = lib.Get<int (*)(uint16_t)>("GetHanjaCount");
    const std::map<char16_t, QStringList> unihan = UnihanReadings();
    ASSERT_GT(unihan.size(), 8000u);

    // Which syllables offer each Hanja.
    std::map<char16_t, QStringList> offeredUnder;
    int syllables = 0;
    for (int lead = 0xB0; lead <= 0xC8; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // Lead bytes B0 to C8 are 25 rows of 94 trail bytes, which makes the 2,350 syllables
            // expected below. The Hanja rows CA to FD are 52 × 94 = 4,888; row C9 belongs to
            // neither range.
            const uint16_t code = uint16_t(lead << 8 | trail);
            const QString syllable = Decode949(code);
            ASSERT_EQ(syllable.size(), 1);
            ++syllables;
            char16_t list[1000];
            const int n = candidates(syllable[0].unicode(), list, 1000);
            // The two exports take different keys: GetHanjaCount the 949 code, HangeulToHanja the
            // Unicode character.
            EXPECT_GE(count(code), n) << "the count covers what is offered";
            for (int i = 0; i < n; ++i)
                offeredUnder[list[i]] << syllable;
        }
    EXPECT_EQ(syllables, 2350);
    int hanja = 0;
    for (int lead = 0xCA; lead <= 0xFD; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QString c = Decode949(uint16_t(lead << 8 | trail));
            ASSERT_EQ(c.size(), 1);
            ++hanja;
            char16_t r = 0;
            ASSERT_EQ(reading(c[0].unicode(), &r), 1) << qPrintable(c);
            const auto readings = unihan.find(c[0].unicode());
            // Stops before the iterator is dereferenced when Unihan gives the character no Hangul
            // reading.
            ASSERT_NE(readings, unihan.end()) << qPrintable(c);
            EXPECT_TRUE(readings->second.contains(QString(QChar(r)))) << qPrintable(c);
            // The lists are compared whole, so this fails when a Hanja is offered under a second
            // syllable, twice under the same one, or under none.
            EXPECT_EQ(offeredUnder[c[0].unicode()], QStringList{QString(QChar(r))}) << qPrintable(c);
        }
    EXPECT_EQ(hanja, 4888);
    // Extended Hanja read as one of their own readings too.
    int extended = 0;
    for (const auto& [c, readings] : unihan) {
        // Only characters with a Unihan reading are tried, so an extended Hanja without one is not
        // judged here.
        if (!lib.Get<int (*)(uint16_t, int)>("IsExtHanja")(c, 0))
            continue;
        ++extended;
        char16_t r = 0;
        ASSERT_EQ(reading(c, &r), 1);
        EXPECT_TRUE(readings.contains(QString(QChar(r))));
    }
    EXPECT_GT(extended, 3000);
}

// The source list is parsed into the words the table should hold, then 1,000 random draws are
// looked up. The check runs one way: each listed spelling must come back, while additional rows
// are not refused.
TEST(Sources, RandomWordsOfTheWordListComeBackWithEverySpellingAndMeaning)
{
    sinotest::Dictionary dictionary;
    Library lib;
    auto isHanguel = lib.Get<int (*)(char16_t)>("IsHanguel");
    QFile list(QStringLiteral("/usr/share/libhangul/hanja/hanja.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    std::map<QString, std::map<QString, QString>> words;  // key → spelling → meaning
    for (const QByteArray& raw : list.readAll().split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QStringList parts = QString::fromUtf8(raw).split(u':');
        if (parts.size() < 2)
            continue;
        const QString& key = parts[0];
        const QString& spelling = parts[1];
        // Keeps words of 2 to 10 syllables, all Hangul by the library's own test, with one Hanja
        // per syllable and a spelling that code page 949 can hold.
        if (key.size() < 2 || key.size() > 10 || spelling.size() != key.size()
            || !std::all_of(key.begin(), key.end(), [&](QChar c) { return isHanguel(c.unicode()); }) || !In949(spelling))
            continue;
        // A meaning may itself contain colons, so the remaining parts are joined again. When a key
        // and spelling occur twice in the list, emplace keeps the first meaning.
        words[key].emplace(spelling, parts.mid(2).join(u':').trimmed());
    }
    ASSERT_GT(words.size(), 200000u);
    std::vector<QString> keys;
    // LookUp has room for 64 rows; a word with more spellings could not come back whole.
    for (const auto& [key, spellings] : words)
        if (spellings.size() <= 64)
            keys.push_back(key);
    const unsigned seed = std::random_device()();
    // The seed differs on every run; it is printed so that a failing draw can be repeated by
    // putting it in here.
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    for (int i = 0; i < 1000; ++i) {
        const QString& key = keys[random() % keys.size()];
        SCOPED_TRACE(qPrintable(key));
        const WordRows found = LookUp(lib, key);
        ASSERT_EQ(found.result, 1);
        for (const auto& entry : words[key]) {
            const QString& spelling = entry.first;
            const QString& meaning = entry.second;
            const auto row = std::find_if(found.rows.begin(), found.rows.end(),
                                          [&](const auto& r) { return r.first == spelling; });
            ASSERT_NE(row, found.rows.end()) << qPrintable(spelling);
            // A meaning with a character outside code page 949 cannot be stored unchanged, so for
            // such a row only the spelling is checked.
            if (In949(meaning)) {
                EXPECT_EQ(row->second, meaning) << qPrintable(spelling);
            }
        }
    }
}

// Reads the built tables in place, not a test's copy, since nothing is written to them.
TEST(Sources, AnOutsideReaderReadsEveryTable)
{
    // For each table the script prints a line with name, row count and fields as NAME:TYPE:LENGTH,
    // then, if there are rows, a second line with the first row as a dict. A table that dbfread
    // cannot read ends the script with a non-zero exit code.
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "for name in sys.argv[2:]:\n"
        "    t = dbfread.DBF(sys.argv[1] + '/' + name, encoding='cp949')\n"
        "    rows = list(t)\n"
        "    print(name, len(rows), ' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in t.fields))\n"
        "    if rows: print(name, dict(rows[0]))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, sinotest::kDictionary, QStringLiteral("HJHNJD.DAT"),
                  QStringLiteral("HJKORD.DAT"), QStringLiteral("HJUSRD.DAT"), QStringLiteral("ABBRD.DAT"),
                  QStringLiteral("ABBRDJ.DAT"), QStringLiteral("ABBRDC.DAT"), QStringLiteral("ABBRDE.DAT")});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Finds the first line with the given start. The field line is printed before the row line, so
    // a bare table name finds the fields, and a start ending in a brace finds the row.
    const auto line = [&](const QString& start) {
        for (const QString& l : lines)
            if (l.startsWith(start))
                return l;
        return QString();
    };
    EXPECT_TRUE(line("HJHNJD.DAT 4888 HANJA:C:2 KSC5601:C:2 MEAN:C:").contains(" FREQUENCY:N:2")) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(line("HJHNJD.DAT {").contains("'HANJA': '伽', 'KSC5601': '가'")) << qPrintable(line("HJHNJD.DAT {"));
    const QString words = line("HJKORD.DAT ");
    EXPECT_GT(words.section(u' ', 1, 1).toInt(), 200000);
    EXPECT_TRUE(words.contains(" WORDKEY:C:") && words.contains(" HANJA:C:") && words.contains(" FREQUENCY:N:2")
                && words.contains(" OFFSET:N:") && words.contains(" LEN:N:"));
    EXPECT_TRUE(line("HJUSRD.DAT 0 WORDKEY:C:40 HANJA:C:80 MEAN:C:100 FREQUENCY:N:2").size() > 0);
    for (const char* abbr : {"ABBRD.DAT", "ABBRDJ.DAT", "ABBRDC.DAT", "ABBRDE.DAT"})
        EXPECT_FALSE(line(QString::fromLatin1(abbr) + " 0 SHORTKEY:C:20 DESCRIPTIO:C:254 PROPERTY:C:2 FREQUENCY:N:5").isEmpty())
            << abbr;
}

TEST(Tables, ADeletedWordIndexIsRebuiltWithTheSameRows)
{
    sinotest::Dictionary dictionary;
    const QStringList probes{QStringLiteral("가격"), QStringLiteral("인문"), QStringLiteral("다관"), QStringLiteral("가성")};
    std::vector<WordRows> before;
    {
        // The first library is unloaded at the end of this block, so its tables are closed before
        // the index is read and removed.
        Library lib;
        for (const QString& w : probes)
            before.push_back(LookUp(lib, w));
    }
    const QByteArray index = dictionary.Bytes("HJKORI.DAT");
    ASSERT_TRUE(QFile::remove(dictionary.File("HJKORI.DAT")));
    Library lib;
    for (int i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(qPrintable(probes[i]));
        const WordRows again = LookUp(lib, probes[i]);
        EXPECT_EQ(again.result, 1);
        EXPECT_EQ(again.rows, before[size_t(i)].rows);
    }
    // Compared while the second library is still loaded: the rebuilt index must already be on disk
    // after the lookups, not only once the library unloads.
    EXPECT_EQ(dictionary.Bytes("HJKORI.DAT"), index) << "written again, byte for byte";
    EXPECT_TRUE(sinotest::Prompts::Shown().empty());
}

TEST(Tables, ATruncatedTableGivesTheMessageAndLookupsFail)
{
    sinotest::Dictionary dictionary;
    const QByteArray words = dictionary.Bytes("HJKORD.DAT");
    {
        QFile f(dictionary.File("HJKORD.DAT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first half keeps the table's header, so the file still looks like a table but is
        // shorter than its record count says. The block closes the file before the library opens
        // it.
        f.write(words.left(words.size() / 2));
    }
    Library lib;
    char16_t list[8];
    // The character table is intact, yet the sorted lookup fails: it depends on the word table
    // opening as well.
    EXPECT_EQ(lib.Get<int (*)(char16_t, char16_t*, int)>("HangeulToSortedHanja")(u'가', list, 8), -1);
    ASSERT_EQ(sinotest::Prompts::Shown().size(), 1u);
    // The text is Korean because the Dictionary fixture sets the interface language to 1042.
    EXPECT_EQ(sinotest::Prompts::Shown()[0].first.toStdString(), "한자 사전을 열 수 없습니다. 파일이 없거나 손상되었을 수 있습니다.");
    EXPECT_EQ(sinotest::Prompts::Shown()[0].second, QStringLiteral("한자"));
    // The lookups that need no table still answer.
    EXPECT_GT(lib.Get<int (*)(char16_t, char16_t*, int)>("HangeulToHanja")(u'가', list, 8), 0);
    EXPECT_EQ(lib.Get<int (*)(const char16_t*, const char16_t*)>("SetHanjaPriority")(u"가", u"伽"), 0);
}

TEST(Tables, AReadOnlyCopyAnswersLookupsAndChangesNothing)
{
    sinotest::Dictionary dictionary;
    const QByteArray characters = dictionary.Bytes("HJHNJD.DAT");
    // The test's own folders readable for the host, the dictionary not writable.
    const auto chmodAll = [](const QString& root, QFile::Permissions folders, QFile::Permissions files) {
        QFile::setPermissions(root, folders);
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile::setPermissions(path, QFileInfo(path).isDir() ? folders : files);
        }
    };
    // Qt's permission digits stand for owner, user, group and others: 0x7555 lets everyone list
    // and enter the folders, and 0x4444 leaves the files readable by all and writable by none.
    for (const QString& root : {dictionary.Root(), dictionary.ProfileRoot()})
        chmodAll(root, QFile::Permissions(0x7555), QFile::Permissions(0x4444));
    QProcess process;
    if (::geteuid() == 0)
        process.setChildProcessModifier([] {
            // The group is changed first, because after the user has changed the process may no
            // longer change its group. On failure the child leaves at once with code 100, which
            // the exit code check reports.
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(100);
        });
    // Root may write anything: the host runs as nobody then.
    process.start(sinotest::kHost, {sinotest::kLibrary, QStringLiteral("probe"), QStringLiteral("가")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(output) << process.readAllStandardError().constData();
    EXPECT_TRUE(output.contains(QStringLiteral("IsHanguel=1\n"))) << qPrintable(output);
    // Takes the number between the equals sign and the end of that line. Without such a line the
    // number is 0, and the next check fails.
    const int offered = output.section(QStringLiteral("HangeulToHanja="), 1).section(u'\n', 0, 0).toInt();
    EXPECT_GT(offered, 10);
    // The sorted lookup must offer as many Hanja as the unsorted one, which shows that the tables
    // open without write permission.
    EXPECT_TRUE(output.contains(QStringLiteral("HangeulToSortedHanja=%1\n").arg(offered))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("SetHanjaPriority=0\n"))) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("prompt:"))) << qPrintable(output);
    EXPECT_EQ(dictionary.Bytes("HJHNJD.DAT"), characters);
    // Gives the owner write permission again so that the fixture's temporary folders can be
    // removed.
    for (const QString& root : {dictionary.Root(), dictionary.ProfileRoot()})
        chmodAll(root, QFile::Permissions(0x7700), QFile::Permissions(0x6600));
}
