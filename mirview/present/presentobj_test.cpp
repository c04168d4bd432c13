/*
 * Checks the show settings and their sound store through stored bytes: objects are written to
 * memory, inspected or altered at fixed offsets, and loaded again. The offsets count a 12-byte
 * element header of tag, fixed size and tail size, so settings fields start at 12 and, without
 * colour pairs, the sound element starts at 88. Other tests cover key choice, reference counts,
 * name matching and profile defaults. The fixture gives each test its own temporary profile and
 * message log.
 */
#include "present/presentobj.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "framework/exceptions.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "model/modeltest_p.h"
#include "pathstore.h"
#include "pictures/imgstack.h"

using namespace modeltest;

namespace {

class PresentObjTest : public ::testing::Test {
protected:
    fw::TempProfile profile;
    MessageLog log;

    std::vector<uint8_t> StoreObj(CPresentObj& o)
    {
        return Store([&](fw::Archive& ar) { o.Serialize(ar); });
    }
    // Writes a file into the user's sound folder and answers its full path.
    QString SoundFile(const QString& name, const QByteArray& bytes)
    {
        const QString folder = TRegGetSoundPath(1);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // Leaving the function destroys f, which flushes and closes the file before the caller
        // reads it.
        return path;
    }
};

} // namespace

TEST_F(PresentObjTest, EmptyDocumentWritesTheBareSettingsAndAnEmptySoundStore)
{
    CPresentObj o;
    const auto bytes = StoreObj(o);
    // Header 12, settings 76, sound header 12 and sound count 4 make 104 bytes; the count itself
    // lies at 88 + 12 = 100.
    ASSERT_EQ(bytes.size(), 12u + 76u + 12u + 4u);
    const fw::RecordView v(bytes);
    EXPECT_EQ(v.U32(0), CPresentObj::kTag);
    EXPECT_EQ(v.U32(4), 76u);
    EXPECT_EQ(v.U32(8), 0u); // no tail
    EXPECT_EQ(v.U32(88), CPresentSound::kTag);
    EXPECT_EQ(v.U32(92), 4u);
    EXPECT_EQ(v.U32(100), 0u);
}

TEST_F(PresentObjTest, BackgroundKeyIsWrittenOnlyForAShowWidePicture)
{
    // The key is stored only when a background is shown and it is not a gradient; the other
    // combinations write 0 although the object holds 42.
    struct Case {
        uint32_t flags;
        uint32_t stored;
    } cases[] = {
        {CPresentObj::kShowBackground, 42},
        {CPresentObj::kShowBackground | CPresentObj::kGradientBackground, 0},
        {0, 0},
        {CPresentObj::kGradientBackground, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CPresentObj o;
        o.m_flags = c.flags;
        o.m_backgroundKey = 42;
        EXPECT_EQ(fw::RecordView(StoreObj(o)).U32(12 + 28), c.stored);
    }
    // Reading takes the key whatever the bits say.
    CPresentObj src;
    src.m_flags = CPresentObj::kShowBackground;
    src.m_backgroundKey = 42;
    auto bytes = StoreObj(src);
    // The flags lie at offset 12 of the fixed part. They are changed in the bytes because an
    // object with these flags would have stored 0 as its key.
    fw::PutU32(bytes.data() + 12 + 12, CPresentObj::kGradientBackground);
    CPresentObj back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_backgroundKey, 42u);
}

TEST_F(PresentObjTest, SettingsColourPairsAndSoundsRoundTripByteForByte)
{
    CPresentObj o;
    o.m_startPage = 3;
    o.m_flags = 0xFFFFF000 | CPresentObj::kAutoRun; // bits without meaning are kept
    o.m_fromColours = {0x000000, 0xFF0000};
    o.m_toColours = {0xFFFFFF, 0x00FF00};
    o.m_sounds.Add("/snd/a.wav", {1, 2, 3});
    o.m_sounds.Add("/snd/b.wav", {});
    const auto bytes = StoreObj(o);
    const fw::RecordView v(bytes);
    EXPECT_EQ(v.U32(8), 16u);         // two pairs in the tail
    EXPECT_EQ(v.U32(12 + 40), 2u);
    // Two pairs fill four words, so offset 12 of the tail is the last word, the second target
    // colour.
    EXPECT_EQ(v.U32(12 + 76 + 12), 0x00FF00u);
    // Sound element: 4 + (14 + 2 × 10 + 3) + (14 + 2 × 10 + 0).
    EXPECT_EQ(v.U32(12 + 76 + 16 + 4), 4u + 37u + 34u);

    CPresentObj back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_startPage, 3);
    EXPECT_EQ(back.m_toColours, (std::vector<uint32_t>{0xFFFFFF, 0x00FF00}));
    ASSERT_EQ(back.m_sounds.GetCount(), 2u);
    EXPECT_EQ(*back.m_sounds.GetData(1), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(back.m_sounds.GetName(2), "/snd/b.wav");
    EXPECT_EQ(StoreObj(back), bytes);
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(PresentObjTest, DamagedElementsFailTheReadWithTheirMessage)
{
    CPresentObj o;
    o.m_fromColours = {1};
    o.m_toColours = {2};
    o.m_sounds.Add("/snd/a.wav", {9, 9});
    const auto good = StoreObj(o);
    // One colour pair makes the tail 8 bytes, so this header starts at 96, the first entry at 112
    // and its data size at 142.
    const size_t sound = 12 + 76 + 8;          // sound element header
    const size_t entry = sound + 12 + 4;       // first entry: key, refs, name, size, data
    const size_t dataSize = entry + 8 + 2 * 10 + 2;

    // Each case overwrites one word of a good stream. The tail holds one pair, so counts of 3 and
    // 0 both disagree with it. 0xFFFFFFF0 is so near the 32-bit limit that adding an offset in 32
    // bits would wrap to a small number. The terminator case also overwrites the first two bytes
    // of the size.
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        int message;
    } cases[] = {
        {"pair count past the tail", 12 + 40, 3, CPresentObj::kReadFailedMessage},
        {"pair count short of the tail", 12 + 40, 0, CPresentObj::kReadFailedMessage},
        {"sound count past the entries", sound + 12, 2, CPresentSound::kReadFailedMessage},
        {"sound size past the element", dataSize, 0xFFFFFFF0, CPresentSound::kReadFailedMessage},
        {"name without its terminator", dataSize - 2, 0x00410041, CPresentSound::kReadFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        fw::PutU32(bytes.data() + c.offset, c.value);
        log.shown.clear();
        CPresentObj back;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
    }
    log.shown.clear();
    auto cut = good;
    // The cut falls two bytes into the four-byte sound count. The settings before it are whole, so
    // only the sound store's message may appear.
    cut.resize(sound + 12 + 2); // the sound element breaks off
    CPresentObj back;
    EXPECT_THROW(Load(cut, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{CPresentSound::kReadFailedMessage});
}

TEST_F(PresentObjTest, NewKeysFillTheFirstGap)
{
    struct Case {
        const char* name;
        int added;
        std::vector<uint32_t> released;
        uint32_t next;
    } cases[] = {
        {"empty", 0, {}, 1},
        {"keys 2 and 5", 5, {1, 3, 4}, 1},
        {"keys 1, 2 and 4", 4, {3}, 3},
        {"keys 1, 2 and 3", 3, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sounds added to an empty store get keys 1, 2, 3 and so on, each with one reference, so
        // one Release removes it. Five added and 1, 3 and 4 released leave 2 and 5.
        CPresentSound s;
        for (int i = 0; i < c.added; ++i)
            s.Add(QString::number(i), {});
        for (uint32_t k : c.released)
            s.Release(k);
        EXPECT_EQ(s.NewKey(), c.next);
    }
}

TEST_F(PresentObjTest, SoundFilesAreSharedByNameAndCounted)
{
    const QString full = SoundFile("Bell.wav", "RIFFdata");
    CPresentObj o;
    const uint32_t key = o.AddSoundFile("Bell.wav"); // a bare name lies in the sound folder
    ASSERT_NE(key, 0u);
    // On a case-sensitive file system the upper-cased path names no file, so this needs the store
    // to be searched before the disk is read.
    EXPECT_EQ(o.AddSoundFile(full.toUpper()), key); // names compare in any letter case
    EXPECT_EQ(o.m_sounds.GetRefCount(key), 2u);
    EXPECT_EQ(*o.m_sounds.GetData(key), (std::vector<uint8_t>{'R', 'I', 'F', 'F', 'd', 'a', 't', 'a'}));
    o.m_sounds.Release(key);
    EXPECT_NE(o.m_sounds.GetData(key), nullptr);
    o.m_sounds.Release(key);
    EXPECT_EQ(o.m_sounds.GetData(key), nullptr);
    EXPECT_EQ(o.m_sounds.GetCount(), 0u);

    EXPECT_EQ(o.AddSoundFile("missing.wav"), 0u);
    EXPECT_EQ(o.m_sounds.GetCount(), 0u);
}

TEST_F(PresentObjTest, MergeAddsStoredSoundsTheListLacks)
{
    CPresentObj o;
    const QString folder = TRegGetSoundPath(1);
    o.m_sounds.Add(QDir(folder).filePath("a.wav"), {});
    o.m_sounds.Add("/elsewhere/b.wav", {});
    // A.WAV matches the stored a.wav because a bare name counts as lying in the sound folder.
    // b.wav is stored from elsewhere, so it is added with its full path.
    QStringList names{"A.WAV", "c.wav"};
    o.MergeSoundNames(names);
    EXPECT_EQ(names, (QStringList{"A.WAV", "c.wav", "/elsewhere/b.wav"}));
}

TEST_F(PresentObjTest, NewSettingsTakeTheProfile)
{
    // Made before the profile is written, because the constructor takes the values once.
    CPresentObj plain;
    EXPECT_EQ(plain.m_transition, 1);
    EXPECT_EQ(plain.m_flags, CPresentObj::kShowBackground | CPresentObj::kGradientBackground |
                                 CPresentObj::kPictureLayout | CPresentObj::kTableColourFromText);
    fw::WriteProfileInt("Present Default", "auto run", 1);
    fw::WriteProfileInt("Present Default", "table color from text color", 0);
    fw::WriteProfileInt("Present Default", "page delay", 9);
    CPresentObj o;
    EXPECT_TRUE(o.m_flags & CPresentObj::kAutoRun);
    EXPECT_FALSE(o.m_flags & CPresentObj::kTableColourFromText);
    EXPECT_EQ(o.m_pageDelay, 9);
}

TEST_F(PresentObjTest, ImageNamesComeFromTheDocumentsImageStore)
{
    CPresentObj o;
    // A non-empty start shows that the name is cleared, not merely left alone.
    QString name = "stale";
    o.GetImageName(name, 1);
    EXPECT_EQ(name, "");
    TCImgStack store;
    const int32_t key = store.AddImageData("/pics/back.png", GlobalMemAlloc(0, 16), true);
    ASSERT_NE(key, 0);
    o.m_imageStore = &store;
    o.GetImageName(name, uint32_t(key));
    EXPECT_EQ(name, "/pics/back.png");
    o.GetImageName(name, uint32_t(key) + 1);
    EXPECT_EQ(name, "");
}
