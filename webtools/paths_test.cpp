#include "webtools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/ui/dialogrunner.h"

namespace {

struct TextCase {
    const char16_t* base;
    const char16_t* other;
    const char16_t* expected;
};

TEST(XgPathText, SlashesNamesAndExtensions)
{
    QString s = QStringLiteral("C:\\a");
    XgAppendSlash(s);
    EXPECT_EQ(s, QStringLiteral("C:\\a\\"));
    XgAppendSlash(s);
    EXPECT_EQ(s, QStringLiteral("C:\\a\\"));
    s.clear();
    XgAppendSlash(s);
    EXPECT_TRUE(s.isEmpty());

    char16_t buffer[8] = u"C:\\a";
    XgAppendSlash(buffer);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("C:\\a\\"));
    char16_t empty[2] = u"";
    XgAppendSlash(empty);
    EXPECT_EQ(empty[0], 0);

    s = QStringLiteral("C:\\a\\\\");
    XgSubtractSlash(s);
    EXPECT_EQ(s, QStringLiteral("C:\\a\\"));

    EXPECT_EQ(XgGetValidPath(QStringLiteral("a/b\\c/d")), QStringLiteral("a\\b\\c\\d"));
    QString out;
    XgConvertSlashToInternet(QStringLiteral("a\\b/c"), out);
    EXPECT_EQ(out, QStringLiteral("a/b/c"));
    XgConvertSlashToLocal(QStringLiteral("a\\b/c"), out);
    EXPECT_EQ(out, QStringLiteral("a\\b\\c"));

    EXPECT_EQ(XgIsValidFileName(QStringLiteral("report 2024.htm")), 1);
    for (QChar bad : QStringLiteral("\\/:*?\"<>|"))
        EXPECT_EQ(XgIsValidFileName(QStringLiteral("a") + bad + QStringLiteral("b")), 0) << int(bad.unicode());

    s = QStringLiteral("name...");
    EXPECT_EQ(XgCutoffEndDots(s), 1);
    EXPECT_EQ(s, QStringLiteral("name"));
    s = QStringLiteral("..");
    EXPECT_EQ(XgCutoffEndDots(s), 0);
    EXPECT_TRUE(s.isEmpty());

    XgGetFolderName(QStringLiteral("C:\\a\\b\\"), out);
    EXPECT_EQ(out, QStringLiteral("b"));
    XgGetFolderName(QStringLiteral("C:\\a\\pic.gif"), out);
    EXPECT_EQ(out, QStringLiteral("pic.gif"));

    s = QStringLiteral("C:\\a\\b.htm");
    XgGetDrvPath(s);
    EXPECT_EQ(s, QStringLiteral("C:\\a\\"));
    s = QStringLiteral("C:b.htm");
    XgGetDrvPath(s);
    EXPECT_EQ(s, QStringLiteral("C:"));

    out = QStringLiteral("kept");
    EXPECT_EQ(XgGetFileObjExt(QStringLiteral("a.b.htm"), out), 1);
    EXPECT_EQ(out, QStringLiteral(".htm"));
    out = QStringLiteral("kept");
    EXPECT_EQ(XgGetFileObjExt(QStringLiteral("README"), out), 0);
    EXPECT_EQ(out, QStringLiteral("kept"));

    char16_t path[kXgMaxPath] = u"C:\\site\\page.old.htm";
    XgChangeExt(path, u"html");
    EXPECT_EQ(QString::fromUtf16(path), QStringLiteral("C:\\site\\page.old.html"));
    XgChangeExt(path, u".txt");
    EXPECT_EQ(QString::fromUtf16(path), QStringLiteral("C:\\site\\page.old.txt"));
    // A result too long for the buffer leaves it as it was.
    const std::u16string longExt(kXgMaxPath, u'x');
    XgChangeExt(path, longExt.c_str());
    EXPECT_EQ(QString::fromUtf16(path), QStringLiteral("C:\\site\\page.old.txt"));

    XgGetUsableImagePath(QStringLiteral("C:\\site"), QStringLiteral("D:\\pics\\a.gif"), out);
    EXPECT_EQ(out, QStringLiteral("C:\\site\\a.gif"));
    XgGetUsableImagePath(QStringLiteral("C:\\site\\"), QStringLiteral("a.gif"), out);
    EXPECT_EQ(out, QStringLiteral("C:\\site\\a.gif"));
}

TEST(XgPathText, CombinePath)
{
    const TextCase cases[] = {
        {u"C:\\site", u"img/a.gif", u"C:\\site\\img\\a.gif"},
        {u"C:\\site\\", u"..\\b.htm", u"C:\\b.htm"},
        {u"C:\\site\\sub", u"./x.htm", u"C:\\site\\sub\\x.htm"},
        {u"C:\\site", u"\\root.htm", u"C:\\root.htm"},
        {u"C:\\site", u"D:\\other\\x.gif", u"D:\\other\\x.gif"},
        {u"/home/u/site", u"img/../a.gif", u"/home/u/site/a.gif"},
        {u"/home/u/site", u"/etc/x", u"/etc/x"},
        {u"http://host/dir/page", u"img/a.gif", u"http://host/dir/page/img/a.gif"},
        {u"http://host/dir/", u"../a.gif", u"http://host/a.gif"},
        {u"C:\\site", u"http://x/y.gif", u"http://x/y.gif"},
        {u"C:\\site", u"FILE://C:\\z.gif", u"C:\\z.gif"},
    };
    for (const TextCase& c : cases) {
        QString out;
        XgCombinePath(QString::fromUtf16(c.base), QString::fromUtf16(c.other), out);
        EXPECT_EQ(out, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.base).toStdString() << " + "
                                                       << QString::fromUtf16(c.other).toStdString();
        EXPECT_FALSE(out.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive));
    }
    // What would not fit a path buffer keeps the relative text.
    const QString longName(300, u'n');
    QString out;
    XgCombinePath(QStringLiteral("C:\\site"), longName, out);
    EXPECT_EQ(out, longName);
}

TEST(XgPathText, RelativePath)
{
    const TextCase cases[] = {
        {u"C:\\a\\b", u"C:\\a\\b\\img\\x.gif", u".\\img\\x.gif"},
        {u"D:\\a", u"C:\\a\\x.gif", u"C:\\a\\x.gif"},
        {u"C:\\a\\b\\c", u"C:\\a", u"..\\..\\..\\a"},
        {u"C:\\a\\b", u"C:\\a\\x\\f.gif", u"..\\x\\f.gif"},
        {u"c:\\A\\b", u"C:\\a\\B\\f.gif", u".\\f.gif"},
        {u"C:\\a\\b", u"img\\x.gif", u".\\img\\x.gif"},
        {u"C:\\a\\b", u"C:\\a\\b", u".\\"},
        {u"http://host/a/b", u"http://host/a/c/d.gif", u"..\\c\\d.gif"},
    };
    for (const TextCase& c : cases) {
        QString out = QStringLiteral("stale");
        XgGetRelativePath(QString::fromUtf16(c.base), QString::fromUtf16(c.other), out);
        EXPECT_EQ(out, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.base).toStdString() << " → "
                                                       << QString::fromUtf16(c.other).toStdString();
    }
}

TEST(XgPathBrowser, RunsTheFolderDialogThroughTheRunner)
{
    fw::ui::ScopedDialogScript script;
    QString seenTitle;
    QString seenFolder;
    script.Answer<XgFolderBrowseRecord>(kXgFolderBrowserTemplate, [&](XgFolderBrowseRecord& r) {
        seenTitle = r.title;
        seenFolder = r.folder;
        r.folder = QStringLiteral("/tmp/chosen");
        return fw::IDOK;
    });
    QString folder = QStringLiteral("C:\\start\\");
    EXPECT_EQ(XgGetPath(QStringLiteral("Pick"), folder), 1);
    EXPECT_EQ(seenTitle, QStringLiteral("Pick"));
    EXPECT_EQ(seenFolder, QStringLiteral("C:\\start"));
    EXPECT_EQ(folder, QStringLiteral("/tmp/chosen/"));

    script.Answer<XgFolderBrowseRecord>(kXgFolderBrowserTemplate, [](XgFolderBrowseRecord&) { return fw::IDCANCEL; });
    folder = QStringLiteral("C:\\start\\");
    EXPECT_EQ(XgGetPath(QStringLiteral("Pick"), folder, nullptr), 0);
    EXPECT_EQ(folder, QStringLiteral("C:\\start"));
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A site folder with a subfolder, a hidden file, and links to a folder and a file outside it.
struct SiteFixture {
    QTemporaryDir dir;
    QString site;
    QString outside;

    SiteFixture()
    {
        site = dir.filePath(QStringLiteral("site"));
        outside = dir.filePath(QStringLiteral("outside"));
        QDir().mkpath(site + QStringLiteral("/img/deep"));
        QDir().mkpath(outside);
        Write(site + QStringLiteral("/index.htm"), "<title>x</title>");
        Write(site + QStringLiteral("/img/a.gif"), "GIF89a");
        Write(site + QStringLiteral("/img/deep/b.gif"), "GIF87a");
        Write(site + QStringLiteral("/.hidden"), "secret");
        Write(outside + QStringLiteral("/keep.txt"), "keep me");
        EXPECT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(site + QStringLiteral("/img/linked")).constData()), 0);
        EXPECT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/keep.txt")).constData(),
                            QFile::encodeName(site + QStringLiteral("/keep-link.txt")).constData()),
                  0);
    }
    void ExpectOutsideWhole() const
    {
        EXPECT_EQ(Read(outside + QStringLiteral("/keep.txt")), QByteArray("keep me"));
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

TEST(XgPathDisk, ExistenceTestsTakeEitherSeparator)
{
    SiteFixture f;
    QString back = f.site + QStringLiteral("\\img\\a.gif");
    EXPECT_EQ(XgGetFileExist(back), 1);
    EXPECT_EQ(XgGetDirectoryExist(back), 0);
    EXPECT_EQ(XgGetDirectoryExist(f.site + QStringLiteral("\\img")), 1);
    EXPECT_EQ(XgGetFileExist(f.site + QStringLiteral("/img")), 1);
    EXPECT_EQ(XgGetFileExist(f.site + QStringLiteral("/nothing")), 0);
    EXPECT_EQ(XgGetFileExist(QString()), 0);
}

TEST(XgPathDisk, RecursiveCopySkipsHiddenKeepsLinksAndStopsAtAClash)
{
    SiteFixture f;
    const QString copy = f.dir.filePath(QStringLiteral("copy"));
    EXPECT_EQ(XgCopyFolder(f.site, copy), 1);
    EXPECT_EQ(Read(copy + QStringLiteral("/index.htm")), QByteArray("<title>x</title>"));
    EXPECT_EQ(Read(copy + QStringLiteral("/img/deep/b.gif")), QByteArray("GIF87a"));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/.hidden")));
    // Links are copied as links, not as what they point to.
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/img/linked")).isSymLink());
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/img/linked")).symLinkTarget(), f.outside);
    f.ExpectOutsideWhole();

    // A destination holding a file of the same name: 0, and that file is left as it was.
    const QString clash = f.dir.filePath(QStringLiteral("clash"));
    QDir().mkpath(clash);
    Write(clash + QStringLiteral("/index.htm"), "mine");
    EXPECT_EQ(XgRecCopyFile(f.site, clash), 0);
    EXPECT_EQ(Read(clash + QStringLiteral("/index.htm")), QByteArray("mine"));

    // A destination inside the source is not copied into itself.
    const QString inner = f.site + QStringLiteral("/backup");
    EXPECT_EQ(XgRecCopyFile(f.site, inner), 1);
    EXPECT_TRUE(QFileInfo::exists(inner + QStringLiteral("/img/a.gif")));
    EXPECT_FALSE(QFileInfo::exists(inner + QStringLiteral("/backup")));

    EXPECT_EQ(XgRecCopyFile(f.dir.filePath(QStringLiteral("no-such")), f.dir.filePath(QStringLiteral("x"))), 0);
}

TEST(XgPathDisk, DeletesNeverFollowALink)
{
    {
        SiteFixture f;
        EXPECT_EQ(XgRecDeleteFolder(f.site), 1);
        // Every file below goes, the folders stay; what the links point to stays whole.
        EXPECT_TRUE(QDir(f.site + QStringLiteral("/img/deep")).exists());
        EXPECT_TRUE(QDir(f.site).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        EXPECT_TRUE(QDir(f.site + QStringLiteral("/img")).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        f.ExpectOutsideWhole();
    }
    {
        SiteFixture f;
        EXPECT_EQ(XgDeleteFolder(f.site + QStringLiteral("\\")), 1);
        EXPECT_FALSE(QFileInfo::exists(f.site));
        f.ExpectOutsideWhole();
        EXPECT_EQ(XgDeleteFolder(f.site), 0);
    }
    {
        // A link named as the folder itself: the link goes, its target stays.
        SiteFixture f;
        const QString link = f.dir.filePath(QStringLiteral("link-to-outside"));
        ASSERT_EQ(::symlink(QFile::encodeName(f.outside).constData(), QFile::encodeName(link).constData()), 0);
        EXPECT_EQ(XgDeleteFolder(link), 1);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        f.ExpectOutsideWhole();
        EXPECT_EQ(XgRecDeleteFolder(link), 0);
    }
}

} // namespace
