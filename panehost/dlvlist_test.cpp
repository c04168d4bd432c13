/*
 * Checks the module list cache from both sides: what a folder scan writes, and what a reader
 * accepts. The fixture tests copy built modules into a private program folder, open, refresh or
 * damage the list, and compare the result with earlier lists or with raw bytes of the file. The
 * last test works in memory and hands built byte images to the parser. Offsets are written out by
 * hand, so a layout change shows up here even when writer and reader still agree with each other.
 */
#include "panehost/dlvlist.h"

#include <QFile>
#include <gtest/gtest.h>

#include "framework/records.h"
#include "panehost/panetest.h"

namespace {

using panehost::DLVList;
using panetest::Names;

// A file that cannot be opened gives an empty array instead of a failure; the scan test then stops
// at its size check.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this helper but not the calling
// test. The destructor of f closes the file, so the bytes are written out by the time the call
// returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Stops at a zero unit or at the end of the array; testing i + 1 keeps a lone last byte from being
// read as a unit.
QString Utf16At(const QByteArray& bytes, int offset)
{
    QString s;
    for (int i = offset; i + 1 < bytes.size(); i += 2) {
        const uint16_t u = fw::GetU16(reinterpret_cast<const uint8_t*>(bytes.constData()) + i);
        if (!u)
            break;
        s += QChar(u);
    }
    return s;
}

uint32_t U32At(const QByteArray& bytes, int offset) { return fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData()) + offset); }

class DLVList_ : public panetest::PaneFixture {};

TEST_F(DLVList_, ScanBuildsTheListAndTheCacheHoldsItByteForByte)
{
    AddModule("alpha");
    AddModule("beta");
    AddModule("gamma");
    AddModule("broken");
    // No cache exists yet, so this scans the folder and writes the file read below. The module
    // "broken" is copied in but must give no record.
    const DLVList list = panehost::OpenDLVList();
    QStringList names = Names(list);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha.dlv"), QStringLiteral("beta.dlv"), QStringLiteral("gamma.dlv")}));
    for (const auto& r : list) {
        EXPECT_EQ(r.enabled, 1);
        EXPECT_EQ(r.language, panehost::Language());
        if (r.fileName == u"alpha.dlv") {
            EXPECT_EQ(r.title, QStringLiteral("Alpha"));
            EXPECT_EQ(r.description, QStringLiteral("The first module"));
            EXPECT_EQ(r.flags, panehost::kHasSettings);
            ASSERT_EQ(r.icon.size(), 40u + 16 * 48);
        } else if (r.fileName == u"beta.dlv") {
            EXPECT_EQ(r.flags, panehost::kHasSettings | panehost::kHasSecond);
            EXPECT_TRUE(r.icon.empty());
        } else {
            EXPECT_EQ(r.flags, panehost::kHasSettings | panehost::kHasSecond);
            EXPECT_EQ(r.icon.size(), 40u + 16 * 48);
        }
    }

    // The file, read with the layout's own offsets.
    const QByteArray file = ReadFile(CachePath());
    // The file header takes 56 bytes, and a record takes a 4-byte marker, 300 bytes of fields and
    // a 40-byte icon header: 56 + 3 * 344 = 1088. Alpha and gamma add 768 bytes of pixels each,
    // which makes 2624. Stopping here on a mismatch matters because the reads below check no
    // bounds.
    ASSERT_EQ(file.size(), 56 + 3 * (4 + 300 + 40) + 2 * 16 * 48);
    EXPECT_EQ(Utf16At(file, 0), QStringLiteral("DLV list cache data file"));
    EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(file.constData()) + 48), 0); // the signature's null
    EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(file.constData()) + 50), 256);
    EXPECT_EQ(U32At(file, 52), 3u);
    // Records differ in length, so the offset is carried along: 344 bytes past a record without an
    // icon, 1112 past one with a 16 by 16 icon.
    int at = 56;
    for (const auto& r : list) {
        EXPECT_EQ(U32At(file, at), 0x19650509u);
        // Field offsets count from the end of the marker. The name has the 42 bytes before the
        // title, room for 20 characters and a null.
        EXPECT_EQ(Utf16At(file, at + 4), r.fileName);
        EXPECT_EQ(Utf16At(file, at + 4 + 42), r.title);
        EXPECT_EQ(Utf16At(file, at + 4 + 124), r.description);
        EXPECT_EQ(U32At(file, at + 4 + 288), 1u);
        EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(file.constData()) + at + 4 + 292), panehost::Language());
        EXPECT_EQ(U32At(file, at + 4 + 296), r.flags);
        const int dib = at + 304;
        EXPECT_EQ(U32At(file, dib), 40u);
        if (r.icon.empty()) {
            EXPECT_EQ(U32At(file, dib + 4), 0u);
            EXPECT_EQ(U32At(file, dib + 8), 0u);
            at = dib + 40;
        } else {
            EXPECT_EQ(U32At(file, dib + 4), 16u);
            EXPECT_EQ(U32At(file, dib + 8), 16u);
            EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(file.constData()) + dib + 14), 24);
            // The middle of the icon is the module's colour; rows are bottom-up, pixels blue-green-red.
            const uint8_t* px = reinterpret_cast<const uint8_t*>(file.constData()) + dib + 40 + 8 * 48 + 8 * 3;
            const uint32_t expected = r.fileName == u"alpha.dlv" ? 0xCC0000u : 0x0000CCu;
            // The stored bytes are blue, green, red, so px[2] goes on top: alpha's 0xCC0000 lies
            // in the file as 00 00 CC.
            EXPECT_EQ(uint32_t(px[2] << 16 | px[1] << 8 | px[0]), expected) << r.fileName.toStdString();
            at = dib + 40 + 16 * 48;
        }
    }

    // Read back whole; and reading it loads no module.
    const std::array<int, 8> before = Counts(QStringLiteral("alpha.dlv"));
    const std::optional<DLVList> cached = panehost::ReadDLVCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, list);
    EXPECT_EQ(panehost::OpenDLVList(), list);
    EXPECT_EQ(Counts(QStringLiteral("alpha.dlv"))[4], before[4]);
}

TEST_F(DLVList_, AnEmptyFolderWritesNoCache)
{
    // An empty scan leaves no file behind, so the second call below scans again and gets to judge
    // the modules added in between.
    EXPECT_TRUE(panehost::OpenDLVList().empty());
    EXPECT_FALSE(QFile::exists(CachePath()));
    // A module too long for the record, or not named .dlv, is not a module.
    AddModule("alpha", QStringLiteral("a-name-longer-than-20.dlv"));
    // The copy above has the right ending but 25 characters, over the 20 the name field holds;
    // this one is short enough but has the wrong ending.
    AddModule("alpha", QStringLiteral("alpha.so"));
    EXPECT_TRUE(panehost::OpenDLVList().empty());
    EXPECT_FALSE(QFile::exists(CachePath()));
}

TEST_F(DLVList_, AWrongMarkerDropsTheCacheAndAScanRewritesIt)
{
    AddModule("alpha");
    AddModule("beta");
    const DLVList list = panehost::OpenDLVList();
    ASSERT_EQ(list.size(), 2u);
    const QByteArray good = ReadFile(CachePath());
    // The second record's marker follows the first record and its icon.
    const int second = 56 + 4 + 300 + int(list[0].icon.empty() ? 40 : list[0].icon.size());
    // The place depends on which module the scan lists first: 56 + 304 + 808 = 1168 for alpha with
    // its icon, 56 + 304 + 40 = 400 for beta without one. This confirms the offset before the byte
    // is damaged.
    ASSERT_EQ(U32At(good, second), 0x19650509u);
    QByteArray bad = good;
    bad[second] = 0x08;
    WriteFile(CachePath(), bad);
    EXPECT_FALSE(panehost::ReadDLVCache());
    EXPECT_EQ(Names(panehost::OpenDLVList()), Names(list));
    EXPECT_EQ(ReadFile(CachePath()), good);
}

TEST_F(DLVList_, RecordsOfAnotherLanguageTakeTheirTextsAgain)
{
    AddModule("alpha");
    AddModule("beta");
    AddModule("gamma");
    DLVList list = panehost::OpenDLVList();
    // Fixes the order as gamma, beta, alpha, so that the indexes below have a known meaning.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.fileName > b.fileName; });
    const unsigned short other = panehost::Language() == 0x0412 ? 0x0409 : 0x0412;
    // Gamma's icon is put into alpha's record further down, which shows that a language change
    // renews the texts but keeps the stored icon.
    std::vector<uint8_t> icon = list[0].icon;
    for (auto& r : list) {
        r.language = other;
        r.title = QStringLiteral("Old title");
        r.description = QStringLiteral("Old text");
    }
    list[1].enabled = 0;
    list[2].icon = icon; // alpha with gamma's icon
    ASSERT_TRUE(panehost::WriteDLVCache(list));
    const std::optional<DLVList> read = panehost::ReadDLVCache();
    ASSERT_TRUE(read);
    EXPECT_EQ(Names(*read), (QStringList{QStringLiteral("gamma.dlv"), QStringLiteral("beta.dlv"), QStringLiteral("alpha.dlv")}));
    EXPECT_EQ((*read)[0].title, QStringLiteral("Gamma"));
    EXPECT_EQ((*read)[1].description, QStringLiteral("The second module"));
    EXPECT_EQ((*read)[2].title, QStringLiteral("Alpha"));
    EXPECT_EQ((*read)[1].enabled, 0);
    EXPECT_EQ((*read)[2].icon, icon);
    for (const auto& r : *read)
        EXPECT_EQ(r.language, panehost::Language());

    // A module that is gone keeps its old texts.
    RemoveModule(QStringLiteral("beta.dlv"));
    // The first read corrected its own result without writing it back; otherwise the old title
    // would be gone from the file by now.
    const std::optional<DLVList> again = panehost::ReadDLVCache();
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[1].title, QStringLiteral("Old title"));
}

TEST_F(DLVList_, RefreshListsNewModulesUncheckedAndLastAndDropsDeletedOnes)
{
    AddModule("beta");
    AddModule("alpha");
    DLVList list = panehost::OpenDLVList();
    ASSERT_EQ(list.size(), 2u);
    // Swapped order and an unchecked record make a list that differs from a plain scan, so a
    // refresh that rebuilt it from the folder would be noticed.
    std::swap(list[0], list[1]);
    list[1].enabled = 0;
    ASSERT_TRUE(panehost::WriteDLVCache(list));

    // Nothing changed in the folder: the cache stands as it is.
    EXPECT_EQ(panehost::RefreshDLVList(), list);

    AddModule("gamma");
    const DLVList refreshed = panehost::RefreshDLVList();
    ASSERT_EQ(refreshed.size(), 3u);
    EXPECT_EQ(refreshed[0], list[0]);
    EXPECT_EQ(refreshed[1], list[1]);
    EXPECT_EQ(refreshed[2].fileName, QStringLiteral("gamma.dlv"));
    EXPECT_EQ(refreshed[2].enabled, 0);
    // An empty optional is unequal to a list, so this also proves that the refresh left a readable
    // cache.
    EXPECT_EQ(panehost::ReadDLVCache(), refreshed);

    RemoveModule(list[0].fileName);
    const DLVList after = panehost::RefreshDLVList();
    EXPECT_EQ(Names(after), (QStringList{list[1].fileName, QStringLiteral("gamma.dlv")}));
    EXPECT_EQ(panehost::ReadDLVCache(), after);
}

// A cache with one record whose icon header is given.
std::vector<uint8_t> CacheWithIcon(const std::vector<uint8_t>& iconHeader, uint32_t count = 1, uint16_t version = 256)
{
    panehost::tagDLVINFO r;
    r.fileName = QStringLiteral("x.dlv");
    // A record without an icon makes 400 bytes, the last 40 being its icon header. The given
    // header replaces those from offset 360 and must not be longer than 40 bytes. Nothing follows
    // it, so a header that promises rows or colours points past the end.
    std::vector<uint8_t> bytes = panehost::SerializeDLVCache({r});
    fw::PutU16(bytes.data() + 50, version);
    fw::PutU32(bytes.data() + 52, count);
    std::copy(iconHeader.begin(), iconHeader.end(), bytes.begin() + 56 + 304);
    return bytes;
}

std::vector<uint8_t> Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t colours = 0,
                            uint32_t size = 40)
{
    std::vector<uint8_t> h(40, 0);
    fw::PutU32(h.data(), size);
    fw::PutU32(h.data() + 4, uint32_t(width));
    fw::PutU32(h.data() + 8, uint32_t(height));
    fw::PutU16(h.data() + 12, 1);
    fw::PutU16(h.data() + 14, bits);
    fw::PutU32(h.data() + 16, compression);
    fw::PutU32(h.data() + 32, colours);
    return h;
}

TEST(DLVCacheReader, RefusesAbsurdSizesAndEveryTruncation)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A 0 by 0 header asks for no rows, so the count and version cases are not also short of pixel
    // data. A negative height is the DIB form for top-down rows, so the second case has to be
    // measured by its magnitude.
    const Case cases[] = {
        {"huge width", CacheWithIcon(Header(0x7FFFFFFF, 16, 24))},
        {"huge height", CacheWithIcon(Header(16, -0x7FFFFFFF, 24))},
        {"rows beyond the file", CacheWithIcon(Header(16, 16, 24))},
        {"colour table beyond the file", CacheWithIcon(Header(0, 0, 8, 0, 0xFFFFFFFF))},
        {"no such depth", CacheWithIcon(Header(1, 1, 7))},
        {"compressed rows", CacheWithIcon(Header(1, 1, 8, 1))},
        {"header size", CacheWithIcon(Header(0, 0, 24, 0, 0, 0xFFFFFFFF))},
        {"count beyond the file", CacheWithIcon(Header(0, 0, 24), 0xFFFFFFFF)},
        {"two records, one there", CacheWithIcon(Header(0, 0, 24), 2)},
        {"version", CacheWithIcon(Header(0, 0, 24), 1, 257)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(panehost::ParseDLVCache(c.bytes)) << c.what;

    // The same file with sound headers reads, and every shorter prefix of it is refused.
    std::vector<uint8_t> good = CacheWithIcon(Header(2, 2, 8, 0, 2));
    // Two colours of 4 bytes, then two rows of 2 pixels padded to 4 bytes: 16 bytes after the
    // header, so 416 in the file.
    good.insert(good.end(), 2 * 4 + 2 * 4, 0x5A);
    const auto read = panehost::ParseDLVCache(good);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].icon.size(), 40u + 8 + 8);
    EXPECT_EQ(panehost::SerializeDLVCache(*read), good);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(panehost::ParseDLVCache(std::span(good.data(), n))) << n;
}

} // namespace
