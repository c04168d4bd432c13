// The HTML helper routines: text buffer, UTF-8 both ways, locations, temporary files, character
// codes; their edge cases as tables.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include "app/appstate.h"
#include "framework/env_testing.h"
#include "framework/profile_testing.h"

#include "interchange/htmlcharcodes.h"
#include "interchange/htmllocations.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltextbuffer.h"
#include "interchange/htmlutf8.h"

#include <sys/stat.h>

using namespace html;

// Twenty-six letters go into a buffer built with 4, so growing must keep what is already stored. A
// zero character adds nothing to the length.
TEST(HtmlHelpers, TextBufferGrowsAndIgnoresZero)
{
    CHtmlTextBuffer b(4);
    b.AppendChar(0);
    EXPECT_EQ(b.GetLength(), 0);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        b.AppendChar(c);
    // The literal holds 1, 2, a zero, 3 and 4. Appending stops at the zero, so the buffer ends at
    // 26 + 2 = 28 units.
    b.Append(u"12\0" "34");
    EXPECT_EQ(b.GetText(), QStringLiteral("abcdefghijklmnopqrstuvwxyz12"));
    EXPECT_EQ(b.GetAt(0), u'a');
    // Index 28 is one past the last unit and -1 is before the first; both have to read as zero.
    EXPECT_EQ(b.GetAt(28), 0);
    EXPECT_EQ(b.GetAt(-1), 0);
    b.Reset();
    EXPECT_EQ(b.GetLength(), 0);
    b.Append(u"x");
    EXPECT_EQ(b.GetText(), QStringLiteral("x"));
}

// Each row goes through the decoder and the unit counter. The two may differ on bad input: the
// decoder still yields replacement characters where the counter answers -1.
TEST(HtmlHelpers, Utf8DecodesWhatIsThereAndMarksWhatIsNot)
{
    const struct {
        QByteArray bytes;
        const char16_t* text;
        // Counted in UTF-16 units, not characters: U+1F600 is one character but a surrogate pair,
        // hence 2.
        qsizetype units;
    } cases[] = {
        {"a\xc3\xa9\xed\x95\x9c", u"aé한", 3},
        {"\xf0\x9f\x98\x80", u"\U0001F600", 2},
        {"\xc3", u"\uFFFD", 1},                  // cut off by the end
        {"\xe2\x82x", u"\uFFFDx", 2},            // a bad continuation
        {"\x80\xbf", u"\uFFFD\uFFFD", 2},        // lone continuations
        {"\xf8\x88\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", -1}, // above F7: the count refuses it
        {"\xf4\x90\x80\x80", u"\uFFFD", 1},      // past U+10FFFF
        {QByteArray("a\0b", 3), u"a\0b", -1},    // a zero: the count refuses it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString text = Utf8ToWide(c.bytes.constData(), c.bytes.size());
        // With -1 the expected text ends at its first zero. The row with an embedded zero
        // therefore passes its length of 3, or just the "a" would be compared.
        EXPECT_EQ(text, QString::fromUtf16(c.text, c.bytes.contains('\0') ? 3 : -1));
        EXPECT_EQ(CountUtf8Units(c.bytes.constData(), c.bytes.size()), c.units);
    }
    EXPECT_EQ(Utf8ToWide(nullptr, 4), QString());
    const QByteArray data = QStringLiteral("가나다").toUtf8();
    // Each syllable takes three bytes, so byte 6 starts the third one, index 2. The data is nine
    // bytes long, which puts 10 outside it.
    EXPECT_EQ(Utf8OffsetToIndex(data.constData(), data.size(), 6), 2);
    EXPECT_EQ(Utf8OffsetToIndex(data.constData(), data.size(), 10), -1) << "past the data";
    char out[16];
    // One byte for a, three for the syllable and four for the surrogate pair make 8. The
    // terminating zero is written but not counted.
    EXPECT_EQ(WideToUtf8(QString::fromUtf16(u"a한\U0001F600"), out, sizeof out), 8);
    EXPECT_EQ(QByteArray(out), QByteArray("a\xed\x95\x9c\xf0\x9f\x98\x80"));
    char small[6];
    // After two letters four bytes are left, fewer than the five that a four-byte sequence and the
    // zero take, so writing stops even though the next letter is a single byte.
    EXPECT_EQ(WideToUtf8(QString::fromUtf16(u"abcdef"), small, sizeof small), 2) << "a sequence and the zero must fit";
    EXPECT_EQ(SafeByteLength(nullptr), 0);
    EXPECT_EQ(SafeByteLength("abc"), 3);
}

TEST(HtmlHelpers, LocationsAndPaths)
{
    const struct {
        const char* base;
        const char* relative;
        const char* joined;
    } joins[] = {{"C:\\x\\", ".\\y", "C:\\x\\y"}, {"C:\\x\\", "\\y", "C:\\x\\y"},
                 {"http://h/a/b", "../c", "http://h/a/c"}, {"/srv/page/", "./img.png", "/srv/page/img.png"},
                 {"/srv/a/b/", "../c.png", "/srv/a/c.png"}, {"", "x", "x"}, {"base", "", "base"}};
    for (const auto& j : joins)
        EXPECT_EQ(CombinePath(QString::fromLatin1(j.base), QString::fromLatin1(j.relative)), QString::fromLatin1(j.joined))
            << j.base << " + " << j.relative;
    // A share path is rooted at its server, not at the share, and a relative path has no root at
    // all.
    const struct {
        const char* location;
        const char* root;
    } roots[] = {{"http://host", "http://host/"}, {"http://host/a/b.html", "http://host/"}, {"C:\\dir\\f", "C:\\"},
                 {"\\\\server\\share\\x", "\\\\server\\"}, {"\\\\s", "\\\\s\\"}, {"/home/u/x.html", "/"},
                 {"relative/x", ""}};
    for (const auto& r : roots)
        EXPECT_EQ(GetLocationRoot(QString::fromLatin1(r.location)), QString::fromLatin1(r.root)) << r.location;
    EXPECT_EQ(FindNoCase(u"startfragment:1", u"StartFragment"), 0);
    EXPECT_EQ(FindNoCase(u"xxABCabc", u"abc", 1), 2);
    EXPECT_EQ(FindNoCase(u"xxABCabc", u"abc", 3), 5);
    // The match at 5 covers 5 to 7 and so ends at 8, beyond the given end of 7.
    EXPECT_EQ(FindNoCase(u"xxABCabc", u"abc", 3, 7), -1);
    EXPECT_EQ(FindNoCase(u"Ä", u"ä"), -1) << "only A to Z fold";
    EXPECT_EQ(FindNoCase(u"abc", u""), -1);
    EXPECT_EQ(FindNoCase(u"abc", u"a", 7), -1);
    EXPECT_TRUE(IsUrlOrUncPath(u"HTTPS://x"));
    EXPECT_TRUE(IsUrlOrUncPath(u"\\\\server"));
    EXPECT_FALSE(IsUrlOrUncPath(u"file:///x"));
    ParsedUrl url;
    ASSERT_EQ(ParseCanonicalUrl(QStringLiteral("http://user:pw@example.com:8080/a/b.html?q=1 2"), url), 1);
    EXPECT_EQ(url.service, kServiceHttp);
    EXPECT_EQ(url.server, QStringLiteral("example.com"));
    EXPECT_EQ(url.port, 8080);
    EXPECT_EQ(url.user, QStringLiteral("user"));
    // The object keeps the query together with the path, and the space in it stays unescaped.
    EXPECT_EQ(url.object, QStringLiteral("/a/b.html?q=1 2"));
    ASSERT_EQ(ParseCanonicalUrl(QStringLiteral("file:///C:/dir/page.htm"), url), 1);
    EXPECT_EQ(url.service, kServiceFile);
    EXPECT_EQ(ParseCanonicalUrl(QStringLiteral("no address"), url), 0);
    EXPECT_EQ(ParseCanonicalUrl(QStringLiteral("http://"), url), 0);
}

// Covers the private folder's rights, the lifetime of the files made in it, and the recursive
// deletion, which has to remove a link without touching what it points to.
TEST(HtmlHelpers, TemporaryFilesStayPrivateAndDeletionFollowsNoLink)
{
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(GetTempFolder().endsWith(QLatin1Char('/')));
    std::unique_ptr<QTemporaryFile> a = MakeTempFilePath();
    std::unique_ptr<QTemporaryFile> b = MakeTempFilePath();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isOpen());
    EXPECT_NE(a->fileName(), b->fileName());
    EXPECT_TRUE(QFileInfo(a->fileName()).fileName().startsWith(QLatin1String("qkword")));
    EXPECT_EQ(QFileInfo(a->fileName()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // The name is copied first because the reset destroys the object, and QTemporaryFile removes
    // its file on destruction.
    const QString gone = a->fileName();
    a.reset();
    EXPECT_FALSE(QFile::exists(gone));

    // The folder the link leads to lies outside the work folder, so the loss of keep.txt would
    // show that deletion had walked through the link.
    QTemporaryDir outside;
    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    QTemporaryDir work;
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("sub/deeper")));
    for (const char* name : {"a.html", "sub/b.gif", "sub/deeper/c.css"}) {
        QFile f(work.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(outside.path(), work.filePath(QStringLiteral("sub/link"))));
    EXPECT_TRUE(DeleteFolderFiles(work.path()));
    EXPECT_TRUE(QFile::exists(keep.fileName())) << "the link was not followed";
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("sub/link"))));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("sub/deeper/c.css"))));
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("sub/deeper"))).exists()) << "folders stay";
    EXPECT_FALSE(DeleteFolderFiles(work.filePath(QStringLiteral("none"))));
}

// Takes the private folder away in three ways: removed between two calls, impossible to make, and
// removed with the start-up folder that held it. After each, a later call must give a usable
// folder.
TEST(HtmlHelpers, APrivateTempFolderThatWasRemovedOrCouldNotBeMadeIsMadeAgain)
{
    const QString first = PrivateTempFolder();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString second = PrivateTempFolder();
    ASSERT_FALSE(second.isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(second).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeTempFilePath() != nullptr);

    // With the temporary folder gone no private folder can be made; once it is back, one is.
    TCAppState& app = TCAppState::Instance();
    if (!app.IsInitialized() && !app.TempFolder().isEmpty())
        return; // a released state keeps its folder: the environment would not reach it
    QTemporaryDir base;
    {
        // The folder "missing" is never created, so TMPDIR names a place where nothing can be
        // made.
        fw::ScopedEnv tmp("TMPDIR", QFile::encodeName(base.filePath(QStringLiteral("missing"))));
        if (app.IsInitialized())
            app.Start();
        // The earlier folder has to go too; while it existed, the call could return it instead of
        // failing.
        ASSERT_TRUE(QDir(second).removeRecursively());
        EXPECT_TRUE(PrivateTempFolder().isEmpty());
    }
    if (app.IsInitialized())
        app.Start();
    const QString third = PrivateTempFolder();
    EXPECT_FALSE(third.isEmpty()) << "a failure is not kept for the rest of the run";
    EXPECT_TRUE(QFileInfo(third).isDir());

    // The folder named at start-up removed later (as by a cleaner): the present one serves.
    const bool started = app.IsInitialized();
    fw::TempProfile profile;
    {
        // QTemporaryDir deletes its folder at the closing brace, which leaves the application
        // state naming a folder that no longer exists.
        QTemporaryDir startup;
        fw::ScopedEnv tmp("TMPDIR", QFile::encodeName(startup.path()));
        app.Start();
    }
    EXPECT_FALSE(QFileInfo(app.TempFolder()).isDir());
    EXPECT_TRUE(QDir(third).removeRecursively());
    // Asked for before Start or Release changes the state again, since the outdated start-up
    // folder is the condition under test.
    const QString fourth = PrivateTempFolder();
    if (started)
        app.Start();
    else
        app.Release();
    EXPECT_FALSE(fourth.isEmpty());
    EXPECT_TRUE(QFileInfo(fourth).isDir());
}

TEST(HtmlHelpers, CharacterCodesAndLanguages)
{
    const struct {
        uint32_t code;
        // Some codes map to a substitute character, such as 0x2010 to a plain hyphen. A lone
        // surrogate and a value past U+10FFFF both give U+FFFD.
        const char16_t* text;
    } refs[] = {{0x2022, u"\u00B7"}, {0x2588, u"\u25A0"}, {0x2010, u"-"}, {0xD55C, u"한"}, {0x20AC, u"€"},
                {0x1F600, u"\U0001F600"}, {0xD800, u"\uFFFD"}, {0x110000, u"\uFFFD"}, {65, u"A"}};
    for (const auto& r : refs)
        EXPECT_EQ(MapCharRef(r.code), QString::fromUtf16(r.text)) << std::hex << r.code;
    EXPECT_EQ(MapCharRef(0), QString());
    EXPECT_EQ(WideCharToDbcsCode(u'A'), u'A');
    EXPECT_EQ(WideCharToDbcsCode(u'한'), 0xC7D1);
    // A carriage return and line feed pack into the single code 13, and the bytes C7 D1 into one
    // code with the first byte on top.
    EXPECT_EQ(PackDbcsText(QByteArray("a\r\n\xc7\xd1z")), (std::vector<uint16_t>{'a', 13, 0xC7D1, 'z'}));
    EXPECT_EQ(MapPrivateHebrewCode(0x89C2), 0x05D0);
    EXPECT_EQ(MapPrivateHebrewCode(0x8A49), 0x0598);
    EXPECT_EQ(MapPrivateHebrewCode(0x1234), u'?');
    HtmlReaderStateRecord& state = HtmlReaderState();
    // The reader state is shared, so the language is put back at the end. The checks in between
    // are EXPECT, which do not leave the test early, so that line is reached.
    const uint16_t saved = state.systemLanguage;
    const struct {
        uint16_t language;
        const char16_t* font;
    } fonts[] = {{1041, u"MS Pゴシック"}, {1042, u"굴림"}, {2052, u"宋体"}, {1033, u"Times New Roman"}};
    for (const auto& f : fonts) {
        state.systemLanguage = f.language;
        EXPECT_EQ(GetDefaultLangId(), f.language);
        EXPECT_EQ(GetScriptDefaultFont(), QString::fromUtf16(f.font));
    }
    state.systemLanguage = saved;
}
