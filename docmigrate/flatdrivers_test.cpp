// The 4.50 road and the outside converter's road of the conversion export, on fixtures written
// from the flat format's tables.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "curdocument.h"
#include "flatdoc.h"
#include "flatupgrade.h"
#include "mir_testdirs.h"
#include "outside/docstore/docstore.h"
#include "xpdocument.h"
#include "xpfixture_testing.h"

// Declared by hand, so the C linkage and the parameter type must match the definition. The tests
// reach it through ProgramFolder, which pairs each call with a later one passing nullptr.
extern "C" void DocMigrateProgramFolderForTesting(const char16_t* folder);

using namespace xpfixture;

namespace {

// The returned string is a temporary that lives until the end of the full expression, so c_str()
// on it holds for the duration of the call it is passed to and no longer.
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// Runs the Python generator with the wanted variant and returns the path of the document it was
// told to write.
QString MakeFlat(const QTemporaryDir& dir, const QString& variant, const QString& name)
{
    const QString path = dir.filePath(name);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), path,
                                                  QStringLiteral("--variant=") + variant});
    // EXPECT is used because the ASSERT macros need a void function. A failed run marks the test
    // as failed, yet the path is still returned.
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return path;
}

// The conversions' private folders go into a temporary folder of this test alone, so what is
// left behind is told apart from the folders of tests running beside it.
struct PrivateTempFolder {
    // Members initialise in this order before the constructor body runs, so the old TMPDIR is read
    // before it is replaced. Tests declare this object first, so that what they create afterwards
    // lands in the new folder.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    bool had = qEnvironmentVariableIsSet("TMPDIR");
    PrivateTempFolder() { qputenv("TMPDIR", dir.path().toLocal8Bit()); }
    ~PrivateTempFolder()
    {
        // A variable that was unset is removed again instead of being restored as an empty one.
        if (had)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }
};

// Lists folders by the prefix that the conversion gives its scratch folders. Comparing a list
// taken before with one taken after shows whether a conversion cleaned up.
QStringList Leftovers()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zelmig-*")}, QDir::AllEntries | QDir::Hidden);
}

struct ProgramFolder {
    explicit ProgramFolder(const QString& folder) { DocMigrateProgramFolderForTesting(U16(folder).c_str()); }
    ~ProgramFolder() { DocMigrateProgramFolderForTesting(nullptr); }
};

} // namespace

TEST(FlatDrivers, AFlatDocumentConvertsThroughXpToTheCurrentFormat)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    const QStringList before = Leftovers();
    for (const QString& variant : {QStringLiteral("rich"), QStringLiteral("one-master"), QStringLiteral("negative"),
                                   QStringLiteral("form1"), QStringLiteral("form4")}) {
        SCOPED_TRACE(variant.toStdString());
        const QString source = MakeFlat(dir, variant, variant + QStringLiteral(".mrt"));
        // Kept to prove below that converting leaves the source byte for byte as it was.
        const QByteArray bytes = ReadAll(source);
        const QString target = dir.filePath(variant + QStringLiteral(".zel"));
        Answers answers({}, fw::IDOK);
        ASSERT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), 1);
        EXPECT_EQ(ReadAll(source), bytes);
        EXPECT_EQ(Answers::messages, 0);
        // The document receives a raw pointer to the root storage, so file and root are declared
        // before it and are destroyed after it.
        auto file = fw::CompoundFile::Open(target, fw::CompoundFile::Access::Read);
        auto root = file->Root();
        dcmg::TC2005Document doc;
        doc.SetRootStorage(root.get());
        ASSERT_NO_THROW(doc.Load());
        EXPECT_EQ(doc.m_masterPages.m_pages.size(), variant == QStringLiteral("rich") ? 2u : 1u);
        // A form layout keeps its grid.
        EXPECT_EQ(doc.HasFormGrid(), variant.startsWith(QStringLiteral("form")));
        EXPECT_EQ(doc.m_bodyPages.m_pages.size(), variant == QStringLiteral("negative") ? 1u : 2u);
    }
    EXPECT_EQ(Leftovers(), before);
}

TEST(FlatDrivers, ResultsOfTheFlatRoad)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.zel"));
    const QString empty = dir.filePath(QStringLiteral("empty.mrt"));
    // Opening the temporary QFile for writing creates the file, and its destructor closes it at
    // once, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(ConvertMrtToZel2005(U16(empty).c_str(), U16(target).c_str()), -13);
    EXPECT_EQ(ConvertMrtToZel2005(U16(dir.filePath(QStringLiteral("missing.mrt"))).c_str(), U16(target).c_str()), -13);
    // A damaged body: the converter's failure, and no destination.
    const QString source = MakeFlat(dir, QStringLiteral("rich"), QStringLiteral("bad.mrt"));
    QByteArray bytes = ReadAll(source);
    // Only the tail is cut, so the start of the file still marks it as a flat document and the
    // failure comes later, as -10 instead of -13.
    bytes.truncate(bytes.size() - 100);
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -10);
    EXPECT_FALSE(QFile::exists(target));
    // The source "?" chooses nothing and converts nothing.
    EXPECT_EQ(ConvertMrtToZel2005(u"?", U16(dir.path()).c_str()), -13);
}

TEST(FlatDrivers, OlderVersionsNeedTheConverterBesideTheProgram)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("letter.mrt"));
    {
        // The inner scope closes the file, which flushes its buffer before the conversion reads
        // it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("ORVANTA Zelmirth 3.00 Document File\x07\x1A") + QByteArray(200, 'x'));
    }
    const QString target = dir.filePath(QStringLiteral("letter.zel"));
    {
        // None installed: not convertible.
        ProgramFolder folder(dir.filePath(QStringLiteral("nowhere")));
        EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -13);
    }
    // A stand-in converter that writes a 4.50 document to its second argument.
    QDir(dir.path()).mkdir(QStringLiteral("program"));
    const QString fixture = MakeFlat(dir, QStringLiteral("rich"), QStringLiteral("made.mrt"));
    const QString script = dir.filePath(QStringLiteral("program/zelcnv"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script exits with 3 unless its third argument is -45, copies the fixture to its
        // second argument and records the first, so the test can check which source path was
        // handed over.
        f.write(QStringLiteral("#!/bin/sh\n[ \"$3\" = -45 ] || exit 3\ncp '%1' \"$2\"\necho \"$1\" > '%2'\n")
                    .arg(fixture, dir.filePath(QStringLiteral("argument")))
                    .toUtf8());
    }
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList before = Leftovers();
    ProgramFolder folder(dir.filePath(QStringLiteral("program")));
    Answers answers({}, fw::IDOK);
    ASSERT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), 1);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("argument"))).trimmed(), source.toUtf8());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(Leftovers(), before);
    // A converter that fails gives no document.
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nexit 1\n");
    }
    // The earlier success left this file behind. It must go first, or the last check would find it
    // although the failed run wrote nothing.
    QFile::remove(target);
    EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -13);
    EXPECT_FALSE(QFile::exists(target));
}
