// mir_hanjagen: makes the Hanja dictionary's data from libhangul's hanja.txt and the Unihan
// database, the same bytes on every run:
//   <generated>/HANJATBL, EXTHANJATBL   the count tables (satellite raw-data resources)
//   <generated>/sinoconv_tables.cpp     code pages 949, 932 and 936 and the extended-Hanja pairs
//   <generated>/counts.txt              what was made, in numbers
//   <dictionary>/HJ*.DAT, ABBR*.DAT     the dBASE III tables with their index files, the scrambled
//                                       meaning file and the sources' licence notice
// Usage: mir_hanjagen <hanja.txt> <Unihan folder> <generated folder> <dictionary folder> <notice>
//
// KS X 1001 Hanja take their reading from their place: the block is sorted by reading, so each
// Hanja reads as the first of its Unihan readings (kHangul) that is not before its predecessor's.
// Extended Hanja are the Han characters of the BMP outside code page 949 with a reading among the
// 2,350 KS X 1001 syllables, grouped by that syllable and numbered by code point. Words are the
// entries of two or more Hangul syllables whose Hanja spelling code page 949 holds.
#include <bzlib.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "framework/xbase/xbase.h"

namespace {

using fw::xbase::FieldSpec;
using fw::xbase::FieldType;
using fw::xbase::Table;
using fw::xbase::TagSpec;

const QDate kStamp(2024, 1, 1);  // the tables' last-update date, fixed so the bytes repeat
constexpr int kRotation = 3;     // the meaning file's bit rotation (the reader undoes it)
// Upper limit on the extended Hanja. Numbered from 0x5318, a full set of 10,880 ends at 0x7D97.
constexpr int kMaxExtended = 10880;
constexpr uint16_t kFirstExtendedValue = 0x5318;

// One character and its code. A two-byte code has its lead byte in the high half; a one-byte code
// sits in the high half over a zero low byte. In the extended list, code is the assigned value
// instead.
struct Pair {
    uint16_t unicode;
    uint16_t code;
};

// Ends the process without unwinding main, so a half-made fresh folder can stay behind; the next
// run deletes it before it starts.
[[noreturn]] void Die(const QString& why)
{
    std::fprintf(stderr, "mir_hanjagen: %s\n", qPrintable(why));
    std::exit(1);
}

QByteArray ReadBz2(const QString& path)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        Die(QStringLiteral("cannot open %1").arg(path));
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, f, 0, 0, nullptr, 0);
    QByteArray out;
    char buffer[1 << 16];
    // The last block arrives together with BZ_STREAM_END, so the bytes are appended before the
    // loop looks at the status again. A failed open skips the loop and ends in the empty-output
    // message.
    while (error == BZ_OK) {
        const int n = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, n);
    }
    BZ2_bzReadClose(&error, bz);
    std::fclose(f);
    if (out.isEmpty())
        Die(QStringLiteral("%1 is not a bzip2 file with data").arg(path));
    return out;
}

// Unihan lines "U+XXXX<TAB>field<TAB>value" of the wanted fields.
void ReadUnihan(const QByteArray& text, const char* field, std::map<char32_t, QString>& out)
{
    // The tabs on both sides keep out a field whose name merely contains this one, and the test
    // spares the other lines the split.
    const QByteArray tag = QByteArray("\t") + field + '\t';
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("U+") || !line.contains(tag))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3 || parts[1] != field)
            continue;
        bool ok = false;
        // Drops the "U+" and reads the rest as hexadecimal. Should a character come twice for the
        // field, the later line replaces the earlier.
        const char32_t cp = char32_t(parts[0].mid(2).toUInt(&ok, 16));
        if (ok)
            out[cp] = QString::fromUtf8(parts[2]).trimmed();
    }
}

// Every character a code page maps (non-surrogate BMP units), with its code.
std::vector<Pair> CodePage(const char* name, bool roundTripOnly)
{
    std::vector<Pair> pairs;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const char16_t c = char16_t(u);
        // A new encoder for each character, so an error raised by one cannot carry over to the
        // next.
        QStringEncoder encoder(name);
        const QByteArray bytes = encoder.encode(QStringView(&c, 1));
        if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2)
            continue;
        // Drops one-way mappings, where the bytes decode to a different character. What remains is
        // one-to-one, which the reverse map in main relies on.
        if (roundTripOnly) {
            QStringDecoder decoder(name);
            const QString back = decoder.decode(bytes);
            if (back.size() != 1 || back[0].unicode() != c)
                continue;
        }
        // Bytes B0 A1 become 0xB0A1 and the single byte 41 becomes 0x4100, so a zero low byte
        // tells a one-byte code from a two-byte one.
        const uint16_t code = bytes.size() == 2 ? uint16_t(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1])) : uint16_t(uint8_t(bytes[0]) << 8);
        pairs.push_back({c, code});
    }
    return pairs;
}

bool IsPrivateUse(uint32_t u) { return u >= 0xE000 && u <= 0xF8FF; }

// Extension A, the unified ideographs and the compatibility ideographs of the BMP.
bool IsHanRange(uint32_t u)
{
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Writes a file only when its bytes change, so an unchanged output leaves what depends on it.
void WriteIfChanged(const QString& path, const QByteArray& bytes)
{
    // An output that does not exist yet fails to open here and so counts as changed.
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return;
    old.close();
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        Die(QStringLiteral("cannot write %1").arg(path));
    file.close();
    // QFile::rename refuses an existing target, so the old file has to go first. Its new bytes are
    // already complete under the .new name by then.
    QFile::remove(path);
    if (!QFile::rename(file.fileName(), path))
        Die(QStringLiteral("cannot write %1").arg(path));
}

// Low byte first whatever the host's byte order: 0xFEA1 becomes A1 FE.
QByteArray Le16(uint16_t v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }

// Builds the C++ text of one array, six pairs to a line, and of its count. The closing zero pair
// of a terminated array is not included in the count.
QString PairArray(const char* name, const char* countName, const std::vector<Pair>& pairs, bool terminated)
{
    QString out = QStringLiteral("const Pair %1[] = {").arg(QLatin1String(name));
    for (size_t i = 0; i < pairs.size(); ++i)
        out += QStringLiteral("%1{0x%2, 0x%3},")
                   .arg(i % 6 == 0 ? QStringLiteral("\n    ") : QStringLiteral(" "))
                   .arg(pairs[i].unicode, 4, 16, QLatin1Char('0'))
                   .arg(pairs[i].code, 4, 16, QLatin1Char('0'));
    if (terminated)
        out += QStringLiteral("\n    {0, 0},");
    out += QStringLiteral("\n};\nconst size_t %1 = %2;\n\n").arg(QLatin1String(countName)).arg(pairs.size());
    return out;
}

// A dBASE III table of the given rows (text already in the table's code page).
void WriteTable(const QString& folder, const char* data, const char* index, const std::vector<FieldSpec>& fields,
                const std::vector<TagSpec>& tags, uint8_t driver, const std::vector<std::vector<QByteArray>>& rows)
{
    const QString path = folder + u'/' + QLatin1String(data);
    QString error;
    if (!Table::Create(path, fields, driver, &error, kStamp))
        Die(error);
    Table table;
    if (!table.Open(path))
        Die(table.Error());
    if (table.AppendRecords(rows) != fw::xbase::kSuccess)
        Die(table.Error());
    // The index is made last, over the records already appended.
    if (!table.CreateIndex(folder + u'/' + QLatin1String(index), tags))
        Die(table.Error());
}

// The longest value of a column in bytes, as the rows are already encoded, held between least and
// 254. With no rows it is least.
int MaxWidth(const std::vector<std::vector<QByteArray>>& rows, size_t field, int least)
{
    int width = least;
    for (const auto& row : rows)
        width = std::max(width, int(row[field].size()));
    return std::min(width, 254);
}

} // namespace

// Runs in one pass, each stage feeding the next: the code page maps decide which syllables and
// Hanja count, the readings give both count tables, and the rows are gathered in memory before a
// table is written. Wrong usage returns 2, and a failure met on the way exits with 1 through Die.
int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: mir_hanjagen <hanja.txt> <Unihan folder> <generated folder> <dictionary folder> <notice>\n");
        return 2;
    }
    const QString hanjaPath = QString::fromLocal8Bit(argv[1]);
    const QString unihan = QString::fromLocal8Bit(argv[2]);
    const QString generated = QString::fromLocal8Bit(argv[3]);
    const QString dictionary = QString::fromLocal8Bit(argv[4]);
    const QString notice = QString::fromLocal8Bit(argv[5]);
    QDir().mkpath(generated);
    QDir().mkpath(dictionary);

    // ---- Code pages
    const std::vector<Pair> cp949 = CodePage("windows-949", true);
    std::vector<Pair> shiftJis;
    {
        // The map puts the set in code point order with one code for each character. The extra
        // pairs go in by emplace, so a code the code page already gave stays.
        std::map<uint16_t, uint16_t> set;
        for (const Pair& p : CodePage("windows-31j", false))
            if (p.unicode != 0x80 && !IsPrivateUse(p.unicode))
                set[p.unicode] = p.code;
        // Code page 932 also maps these one way (to their full-width forms), which the converter's
        // table keeps apart as fallbacks.
        for (const Pair& p : {Pair{0x00A2, 0x8191}, Pair{0x00A3, 0x8192}, Pair{0x00AC, 0x81CA}, Pair{0x2016, 0x8161},
                              Pair{0x2212, 0x817C}, Pair{0x301C, 0x8160}})
            set.emplace(p.unicode, p.code);
        for (const auto& [u, code] : set)
            shiftJis.push_back({u, code});
    }
    std::vector<Pair> gbk;
    {
        std::map<uint16_t, uint16_t> set;
        // A low byte of zero means a one-byte code, so beyond ASCII only two-byte codes are kept;
        // a character coded as the single byte 80, held as 0x8000, is left out.
        for (const Pair& p : CodePage("windows-936-2000", false))
            if ((p.unicode < 0x80 || (p.code & 0xFF)) && !IsPrivateUse(p.unicode))
                set[p.unicode] = p.code;
        // Characters the GBK set adds to the code page.
        for (uint16_t u : {0x01F9, 0x1E3F, 0x30FB})
            set.emplace(u, 0);
        for (uint32_t u = 0x9FB0; u <= 0x9FFF; ++u)
            set.emplace(uint16_t(u), 0);
        for (const auto& [u, code] : set)
            gbk.push_back({u, code});
    }
    // The two directions of code page 949. They mirror each other because cp949 was collected with
    // round trips only.
    std::map<uint16_t, uint16_t> toKs, fromKs;
    for (const Pair& p : cp949) {
        toKs[p.unicode] = p.code;
        fromKs[p.code] = p.unicode;
    }

    // ---- Sources
    std::map<char32_t, QString> readingsText, ksc0, ksource;
    const QByteArray readings = ReadBz2(unihan + QStringLiteral("/Unihan_Readings.txt.bz2"));
    ReadUnihan(readings, "kHangul", readingsText);
    ReadUnihan(ReadBz2(unihan + QStringLiteral("/Unihan_OtherMappings.txt.bz2")), "kKSC0", ksc0);
    ReadUnihan(ReadBz2(unihan + QStringLiteral("/Unihan_IRGSources.txt.bz2")), "kIRG_KSource", ksource);
    // kHangul: "온:N 은:N" — the syllables, in the order given.
    std::map<char32_t, QStringList> hangul;
    // The part before the colon is the syllable. The order is kept because the extended Hanja
    // below take the first usable reading.
    for (const auto& [cp, value] : readingsText)
        for (const QString& item : value.split(u' ', Qt::SkipEmptyParts))
            hangul[cp] << item.section(u':', 0, 0);

    QFile hanjaFile(hanjaPath);
    if (!hanjaFile.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot open %1").arg(hanjaPath));
    struct Entry {
        QString key, hanja, meaning;
    };
    std::vector<Entry> entries;
    for (const QByteArray& raw : hanjaFile.readAll().split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QString line = QString::fromUtf8(raw);
        const QStringList parts = line.split(u':');
        // A line needs a key and a Hanja spelling; the meaning may be absent.
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        // A meaning may itself hold colons, so the remaining parts are joined again: "a:b" after
        // the second colon stays "a:b". Trimming also removes a carriage return at the line's end.
        entries.push_back({parts[0], parts[1], parts.size() > 2 ? parts.mid(2).join(u':').trimmed() : QString()});
    }

    // ---- Syllables in KS X 1001 order
    const auto syllableNumber = [&](const QString& s) -> int {
        if (s.size() != 1)
            return -1;
        const auto it = toKs.find(s[0].unicode());
        if (it == toKs.end())
            return -1;
        const int lead = it->second >> 8, trail = it->second & 0xFF;
        // Code page 949 has further syllables outside these 25 rows of 94 cells; they get -1 like
        // any text that is not a single syllable.
        if (lead < 0xB0 || lead > 0xC8 || trail < 0xA1 || trail > 0xFE)
            return -1;
        // Numbers run from 0 to 2349: code 0xB1A2 gives 1 * 94 + 1 = 95.
        return (lead - 0xB0) * 94 + (trail - 0xA1);
    };
    // The inverse of syllableNumber: 95 gives row 1 and cell 1, so 0xB1A2. Only meant for 0 to
    // 2349.
    const auto syllableCode = [](int n) { return uint16_t((0xB0 + n / 94) << 8 | (0xA1 + n % 94)); };

    // ---- KS X 1001 Hanja and their readings
    struct KsHanja {
        uint16_t code;
        char16_t character;
        // The reading as a number from syllableNumber, not as a code.
        int syllable;
    };
    std::vector<KsHanja> ks;
    // current is the reading of the Hanja before, and it only ever grows or stays. The two
    // counters are for the report.
    int current = 0, kscAgree = 0, ksourceK0 = 0;
    // Covers 52 rows of 94 cells, 4,888 codes. A gap in the code page or a Hanja without a fitting
    // reading stops the run, so past this loop the list is complete.
    for (int lead = 0xCA; lead <= 0xFD; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const uint16_t code = uint16_t(lead << 8 | trail);
            const auto c = fromKs.find(code);
            if (c == fromKs.end())
                Die(QStringLiteral("code page 949 has no character at %1").arg(code, 4, 16));
            int chosen = -1;
            for (const QString& r : hangul[c->second]) {
                const int n = syllableNumber(r);
                // Takes the lowest reading not below current. With current at 95 and readings 40,
                // 300 and 120, the choice is 120: 40 would step back, and 300 would needlessly
                // push up the limit for every Hanja after it.
                if (n >= current && (chosen < 0 || n < chosen))
                    chosen = n;
            }
            if (chosen < 0)
                Die(QStringLiteral("no reading of U+%1 fits its place %2").arg(c->second, 4, 16).arg(code, 4, 16));
            current = chosen;
            ks.push_back({code, c->second, chosen});
            // Cross-checks against the database's own KS X 1001 positions.
            const QString position = QStringLiteral("%1%2").arg(lead - 0xA0, 2, 10, QLatin1Char('0')).arg(trail - 0xA0, 2, 10, QLatin1Char('0'));
            // The position is row and cell in decimal, two digits each: 0xCAA1 gives "4201". A
            // mismatch only lowers the count in the report.
            if (ksc0[c->second] == position)
                ++kscAgree;
            if (ksource[c->second].startsWith(QStringLiteral("K0-")))
                ++ksourceK0;
        }
    }
    // The count table: one record per run of one reading, then the end mark.
    QByteArray hanjatbl;
    int records = 0;
    // Readings do not fall along the block, so equal ones are neighbours and each syllable yields
    // a single run.
    for (size_t i = 0; i < ks.size();) {
        size_t j = i;
        while (j < ks.size() && ks[j].syllable == ks[i].syllable)
            ++j;
        // Six bytes: syllable code, first Hanja code and run length. Three Hanja from 0xCAA1 under
        // 0xB0A1 give A1 B0 A1 CA 03 00.
        hanjatbl += Le16(syllableCode(ks[i].syllable)) + Le16(ks[i].code) + Le16(uint16_t(j - i));
        ++records;
        i = j;
    }
    // Zero syllable and zero length mark the end. 0xFEA1 is the first cell of the row after the
    // last Hanja, 0xFDFE.
    hanjatbl += Le16(0) + Le16(0xFEA1) + Le16(0);

    // ---- Extended Hanja
    struct Extended {
        int syllable;
        char16_t character;
    };
    std::vector<Extended> extended;
    for (const auto& [cp, list] : hangul) {
        // The test against 0xFFFF has to come first, as the later cast to 16 bits would turn a
        // higher character into another one.
        if (cp > 0xFFFF || !IsHanRange(cp) || toKs.count(uint16_t(cp)))
            continue;
        for (const QString& r : list) {
            const int n = syllableNumber(r);
            // Unlike the KS X 1001 Hanja, these take the first usable reading in the database's
            // order, and the break keeps each character to one group.
            if (n >= 0) {
                extended.push_back({n, char16_t(cp)});
                break;
            }
        }
    }
    // No two entries are equal under this order, so the result is the same on every run although
    // std::sort is not stable.
    std::sort(extended.begin(), extended.end(),
              [](const Extended& a, const Extended& b) { return a.syllable != b.syllable ? a.syllable < b.syllable : a.character < b.character; });
    // The cut falls on the end of the sorted list, so the highest syllables would lose their Hanja
    // first.
    if (extended.size() > size_t(kMaxExtended))
        extended.resize(kMaxExtended);
    std::vector<Pair> pairs;
    QByteArray exthanjatbl;
    // Entry s is the number of extended Hanja under syllables before s, so group s runs from entry
    // s up to entry s + 1. Syllables 0, 0 and 2 give 0, 2, 2, 3. The extra entry 2350 closes the
    // last group.
    for (int s = 0, at = 0; s <= 2350; ++s) {
        while (at < int(extended.size()) && extended[size_t(at)].syllable < s)
            ++at;
        exthanjatbl += Le16(uint16_t(at));
    }
    // The value is the place in the sorted list plus 0x5318, so the starts in EXTHANJATBL lead
    // straight to values. Sorting the list again after this would break that link.
    for (size_t k = 0; k < extended.size(); ++k)
        pairs.push_back({extended[k].character, uint16_t(kFirstExtendedValue + k)});

    // ---- Character table
    const auto encode = [&](const QString& text) {
        // Characters code page 949 lacks are left out.
        QByteArray out;
        for (QChar c : text) {
            const auto it = toKs.find(c.unicode());
            if (it == toKs.end())
                continue;
            out += char(it->second >> 8);
            // A zero low byte marks a one-byte code, so 0x4100 is written as 41 alone.
            if (it->second & 0xFF)
                out += char(it->second & 0xFF);
        }
        return out;
    };
    std::map<QString, std::vector<std::pair<QString, QString>>> meaningsOf;  // hanja → (reading, meaning)
    for (const Entry& e : entries)
        if (e.key.size() == 1 && e.hanja.size() == 1)
            meaningsOf[e.hanja].push_back({e.key, e.meaning});
    std::vector<std::vector<QByteArray>> charRows;
    int withMeaning = 0;
    for (const KsHanja& h : ks) {
        const QString character{QChar(h.character)};
        const QString reading{QChar(fromKs[syllableCode(h.syllable)])};
        QString meaning;
        QList<QString> lookups{character};
        // A compatibility ideograph's meaning may be listed under its unified form.
        const QString unified = QChar(h.character).decomposition();
        // Only compatibility ideographs decompose to one other character here; for an ordinary
        // ideograph the decomposition is empty.
        if (unified.size() == 1)
            lookups << unified;
        for (const QString& form : lookups) {
            const auto it = meaningsOf.find(form);
            if (it == meaningsOf.end())
                continue;
            // The first meaning that is not empty holds until an entry under this Hanja's own
            // reading replaces it.
            for (const auto& [r, m] : it->second)
                if (meaning.isEmpty() || r == reading)
                    meaning = m;
            // The unified form is consulted only if the character's own entries gave no meaning.
            if (!meaning.isEmpty())
                break;
        }
        // "옳을 가" under 가: the reading shows beside the meaning anyway.
        if (meaning.endsWith(u' ' + reading))
            meaning.chop(reading.size() + 1);
        if (!meaning.isEmpty())
            ++withMeaning;
        // The values must follow the order of the fields given to WriteTable for HJHNJD.DAT:
        // Hanja, reading, meaning, frequency.
        charRows.push_back({encode(character), encode(reading), encode(meaning), "0"});
    }

    // ---- Word table and its meanings
    std::vector<std::vector<QByteArray>> wordRows;
    QByteArray meaningFile;
    std::set<std::pair<QString, QString>> seen;
    int skippedNot949 = 0, skippedShape = 0, duplicates = 0;
    for (const Entry& e : entries) {
        // Single-syllable entries belong to the character table and are not counted as left out.
        if (e.key.size() < 2)
            continue;
        const bool syllables = std::all_of(e.key.begin(), e.key.end(), [&](QChar c) { return syllableNumber(QString(c)) >= 0; });
        // Hangul and Hanja must match one to one by position, so a spelling of another length is
        // refused.
        if (!syllables || e.hanja.size() != e.key.size()) {
            ++skippedShape;
            continue;
        }
        if (!std::all_of(e.hanja.begin(), e.hanja.end(), [&](QChar c) { return toKs.count(c.unicode()) != 0; })) {
            ++skippedNot949;
            continue;
        }
        // Tested last, so only otherwise usable words count as repeated. The first entry's meaning
        // is the one kept.
        if (!seen.insert({e.key, e.hanja}).second) {
            ++duplicates;
            continue;
        }
        const QByteArray meaning = encode(e.meaning);
        // Taken before the meaning is appended, so it points at its first byte. An empty meaning
        // gets the current end and length 0.
        const long offset = long(meaningFile.size());
        // A left rotation by three bits: B0 becomes 85, and UnscrambleMeaningByte turns it back.
        // The casts matter where char is signed, since the right shift would otherwise drag in
        // sign bits. The byte count does not change, so LEN fits the file as well.
        for (char b : meaning)
            meaningFile += char(uint8_t(uint8_t(b) << kRotation | uint8_t(b) >> (8 - kRotation)));
        wordRows.push_back({encode(e.key), encode(e.hanja), "0", QByteArray::number(qlonglong(offset)),
                            QByteArray::number(meaning.size())});
    }

    // ---- Tables, written beside each other in a fresh folder, then moved in when changed
    const QString fresh = dictionary + QStringLiteral(".new");
    // Every file found in this folder is later carried into the dictionary, so leftovers of a
    // stopped run must go first.
    QDir(fresh).removeRecursively();
    QDir().mkpath(fresh);
    // Shared by the word table and the user word table, which are both sought by Hanja and by key.
    const std::vector<TagSpec> wordTags = {{"T_Hanja", "HANJA"}, {"T_WordKey", "WORDKEY"}};
    WriteTable(fresh, "HJHNJD.DAT", "HJHNJI.DAT",
               {{"HANJA", FieldType::Character, 2, 0}, {"KSC5601", FieldType::Character, 2, 0},
                {"MEAN", FieldType::Character, MaxWidth(charRows, 2, 10), 0}, {"FREQUENCY", FieldType::Numeric, 2, 0}},
               {{"T_Hanja", "HANJA"}, {"T_KSC5601", "KSC5601"}}, fw::xbase::kDriverKorean, charRows);
    // Key and Hanja are as wide as the data needs, at least 20 bytes. OFFSET and LEN locate the
    // meaning in HJKORM.DAT.
    WriteTable(fresh, "HJKORD.DAT", "HJKORI.DAT",
               {{"WORDKEY", FieldType::Character, MaxWidth(wordRows, 0, 20), 0},
                {"HANJA", FieldType::Character, MaxWidth(wordRows, 1, 20), 0}, {"FREQUENCY", FieldType::Numeric, 2, 0},
                {"OFFSET", FieldType::Numeric, 10, 0}, {"LEN", FieldType::Numeric, 5, 0}},
               wordTags, fw::xbase::kDriverKorean, wordRows);
    // Made without rows, so the widths are fixed: 40 bytes hold 20 syllables of two bytes, and 80
    // hold 20 codes of four hexadecimal digits.
    WriteTable(fresh, "HJUSRD.DAT", "HJUSRI.DAT",
               {{"WORDKEY", FieldType::Character, 40, 0}, {"HANJA", FieldType::Character, 80, 0},
                {"MEAN", FieldType::Character, 100, 0}, {"FREQUENCY", FieldType::Numeric, 2, 0}},
               wordTags, fw::xbase::kDriverKorean, {});
    const std::vector<FieldSpec> abbrFields = {{"SHORTKEY", FieldType::Character, 20, 0},
                                               {"DESCRIPTIO", FieldType::Character, 254, 0},
                                               {"PROPERTY", FieldType::Character, 2, 0},
                                               {"FREQUENCY", FieldType::Numeric, 5, 0}};
    struct AbbrSet {
        const char* data;
        const char* index;
        uint8_t driver;
    };
    // All four start empty with the same fields and differ in file names and driver byte.
    for (const AbbrSet& set : {AbbrSet{"ABBRD.DAT", "ABBRI.DAT", fw::xbase::kDriverKorean},
                               AbbrSet{"ABBRDJ.DAT", "ABBRIJ.DAT", fw::xbase::kDriverJapanese},
                               AbbrSet{"ABBRDC.DAT", "ABBRIC.DAT", fw::xbase::kDriverChinese},
                               AbbrSet{"ABBRDE.DAT", "ABBRIE.DAT", fw::xbase::kDriverKorean}})
        WriteTable(fresh, set.data, set.index, abbrFields, {{"T_ShortKey", "SHORTKEY"}}, set.driver, {});
    {
        // The enclosing block closes the file, so its bytes are written out before the copy loop
        // reads it back.
        QFile file(fresh + QStringLiteral("/HJKORM.DAT"));
        if (!file.open(QIODevice::WriteOnly) || file.write(meaningFile) != meaningFile.size())
            Die(QStringLiteral("cannot write the meaning file"));
    }
    QFile noticeFile(notice);
    // An unreadable notice stops the run here, before any file in the dictionary folder has been
    // replaced.
    if (!noticeFile.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot read %1").arg(notice));
    WriteIfChanged(fresh + QStringLiteral("/NOTICE.txt"), noticeFile.readAll());
    // Only names made in this run are touched; other files in the dictionary folder stay.
    for (const QString& name : QDir(fresh).entryList(QDir::Files)) {
        QFile made(fresh + u'/' + name);
        made.open(QIODevice::ReadOnly);
        WriteIfChanged(dictionary + u'/' + name, made.readAll());
    }
    QDir(fresh).removeRecursively();

    // ---- Count tables, code tables and the counts
    WriteIfChanged(generated + QStringLiteral("/HANJATBL"), hanjatbl);
    WriteIfChanged(generated + QStringLiteral("/EXTHANJATBL"), exthanjatbl);
    QString source = QStringLiteral("// Generated by mir_hanjagen from code pages 949, 932, 936 and the Unihan database.\n"
                                    "#include \"sinoconv/tables.h\"\n\nnamespace sino::data {\n\n");
    // The three code page arrays are in code point order. The extended pairs are in order of value
    // instead, and they alone end with a zero pair.
    source += PairArray("kCp949", "kCp949Count", cp949, false);
    source += PairArray("kShiftJis", "kShiftJisCount", shiftJis, false);
    source += PairArray("kGbk", "kGbkCount", gbk, false);
    source += PairArray("kExtendedPairs", "kExtendedPairCount", pairs, true);
    // The same reading index as EXTHANJATBL, for the converters that cannot load a satellite.
    source += QStringLiteral("const uint16_t kExtendedReadingStarts[] = {");
    // Reads the bytes back in twos, low byte first, and puts 12 values on a line. The 4,702 bytes
    // give 2,351 starts.
    for (int i = 0; i + 1 < int(exthanjatbl.size()); i += 2)
        source += QStringLiteral("%1%2,")
                      .arg(i % 24 == 0 ? QStringLiteral("\n    ") : QStringLiteral(" "))
                      .arg(uint8_t(exthanjatbl[i]) | uint8_t(exthanjatbl[i + 1]) << 8);
    source += QStringLiteral("\n};\nconst size_t kExtendedReadingStartCount = %1;\n\n").arg(exthanjatbl.size() / 2);
    source += QStringLiteral("} // namespace sino::data\n");
    WriteIfChanged(generated + QStringLiteral("/sinoconv_tables.cpp"), source.toUtf8());

    int hangulSyllables = 0;
    // Uses the same row and cell limits as syllableNumber, so a complete block counts 2,350.
    for (const Pair& p : cp949)
        if ((p.code >> 8) >= 0xB0 && (p.code >> 8) <= 0xC8 && (p.code & 0xFF) >= 0xA1 && (p.code & 0xFF) <= 0xFE)
            ++hangulSyllables;
    // Should equal the number of records, since each syllable has one run; the report prints both
    // side by side.
    std::set<int> syllablesWithHanja;
    for (const KsHanja& h : ks)
        syllablesWithHanja.insert(h.syllable);
    // Each arg call fills the lowest marker still open, so the calls below must stay in the order
    // of the numbers %1 to %16.
    const QString counts =
        QStringLiteral("code page 949 characters: %1\nKS X 1001 Hangul syllables: %2\nKS X 1001 Hanja: %3\n"
                       "Hanja at their kKSC0 place: %4\nHanja with a K0 source: %5\n"
                       "syllables with KS X 1001 Hanja: %6 (records %7)\nKS X 1001 Hanja with a meaning: %8\n"
                       "extended Hanja: %9\nShift-JIS set: %10\nGBK set: %11\n"
                       "words: %12 (left out: %13 not in code page 949, %14 not Hangul syllables over Hanja of the "
                       "same length, %15 repeated)\nmeaning bytes: %16\n")
            .arg(cp949.size())
            .arg(hangulSyllables)
            .arg(ks.size())
            .arg(kscAgree)
            .arg(ksourceK0)
            .arg(syllablesWithHanja.size())
            .arg(records)
            .arg(withMeaning)
            .arg(pairs.size())
            .arg(shiftJis.size())
            .arg(gbk.size())
            .arg(wordRows.size())
            .arg(skippedNot949)
            .arg(skippedShape)
            .arg(duplicates)
            .arg(meaningFile.size());
    WriteIfChanged(generated + QStringLiteral("/counts.txt"), counts.toUtf8());
    std::fputs(qPrintable(counts), stdout);
    return 0;
}
