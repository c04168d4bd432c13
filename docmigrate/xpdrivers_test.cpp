// The XP conversion drivers: results, what they leave on disk and what they ask.
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "curdocument.h"
#include "xpfixture_testing.h"

// Declared by hand here, so its signature must match the definition elsewhere. A nonzero value
// turns the save fault on and 0 turns it off. The switch outlasts a test, so use it through
// FaultInSave.
extern "C" void DocMigrateFaultInSaveForTesting(int on);

using namespace xpfixture;

namespace {

// Returns a temporary: a c_str() taken from it is valid only until the end of the full expression,
// which is long enough for a converter call.
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// Hidden entries are listed too, so a leftover dot-named work file would make the comparisons
// fail. The names come back sorted, so expected lists must be in name order.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Scope guard for the save fault: the destructor turns it off even when a failed assertion leaves
// the test early, so later conversions are not affected.
struct FaultInSave {
    FaultInSave() { DocMigrateFaultInSaveForTesting(1); }
    ~FaultInSave() { DocMigrateFaultInSaveForTesting(0); }
};

} // namespace

TEST(XpDrivers, AnXpFileConvertsIntoACurrentDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("old.mxp")), target = dir.filePath(QStringLiteral("new.zel"));
    WriteDocument(source, {});
    const QByteArray before = ReadAll(source);
    // No passwords are scripted, so a prompt would be cancelled, while a message box would be
    // answered with OK.
    Answers answers({}, fw::IDOK);
    ASSERT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), 1);
    EXPECT_EQ(ReadAll(source), before);
    // An exact match of the folder listing also proves that no work file stays beside the two
    // documents.
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("new.zel"), QStringLiteral("old.mxp")}));

    // docmigrate's own reader reads the result back, and an outside reader sees its streams.
    {
        // The block closes the target before the Python process opens it. Inside it, root is
        // declared before doc, so the storage outlives the document that holds a pointer to it.
        auto file = fw::CompoundFile::Open(target, fw::CompoundFile::Access::Read);
        auto root = file->Root();
        dcmg::TC2005Document doc;
        doc.SetRootStorage(root.get());
        EXPECT_NO_THROW(doc.Load());
        EXPECT_EQ(doc.m_bodyPages.m_pages.size(), 2u);
        EXPECT_EQ(doc.m_masterPages.m_pages.size(), 1u);
        // The fixture writes no web page stream; the one counted here, like WebPAGE0 in the
        // listing below, comes from the conversion.
        EXPECT_EQ(doc.m_webPages.m_pages.size(), 1u);
        EXPECT_EQ(doc.m_attachments.Count(), 1);
        // Bit 0x400 is the one WriteDocument sets for a keyed source. This source has no key, so
        // the bit must be clear in the result.
        EXPECT_EQ(doc.m_record.U32(0) & 0x400, 0u);
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import olefile,sys\n"
                                                   "o=olefile.OleFileIO(sys.argv[1])\n"
                                                   "print(sorted('/'.join(e) for e in o.listdir(streams=True, storages=True)))\n"
                                                   "print(o.root.clsid)\n"
                                                   "print(o.openstream('Contents').read(38)[:35].decode())\n"),
              target});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Three prints give four pieces after the split, the last one empty. A script that fails
    // before printing gives just one, and then its error output is shown.
    ASSERT_GE(lines.size(), 3) << py.readAllStandardError().toStdString();
    // Python prints the list with its control character escaped, hence the doubled backslash
    // before x01. The sort is by character code, which puts that name ahead of Inner.
    EXPECT_EQ(lines[0], QStringLiteral("['Anchored Frame', 'AttachFiles', 'AttachFiles/file1', 'Attribute', 'Contents', "
                                       "'Embedding 7', 'Embedding 7/\\x01Ole', 'Embedding 7/Inner', 'Embedding 7/Inner/Data', "
                                       "'Image Stack', 'Master Anchored Frame', 'MasterPAGE0', 'PAGE0', 'PAGE1', 'WebPAGE0']"));
    EXPECT_EQ(lines[1], QStringLiteral("DE2F4A51-B5DA-4894-94B8-8AAE75E286AD"));
    EXPECT_EQ(lines[2], QStringLiteral("ORVANTA Zelmirth 9.01 Document File"));
}

TEST(XpDrivers, FailuresLeaveNoDestinationAndNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("old.mxp")), target = dir.filePath(QStringLiteral("new.zel"));
    const QStringList only{QStringLiteral("old.mxp")};

    // A fault while the converted document is written.
    WriteDocument(source, {});
    {
        Answers answers({}, fw::IDOK);
        FaultInSave fault;
        EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -10);
        EXPECT_EQ(Entries(dir.path()), only);
    }
    // A refused password: -100, nothing asked after the prompt.
    static const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The key encodes the streams and raises the password flag. With no password scripted, the
    // prompt returns IDCANCEL, which is the refusal tested here.
    WriteDocument(source, {.key = key, .check = 0x5A});
    {
        Answers answers({}, fw::IDOK);
        EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -100);
        EXPECT_EQ(answers.messages, 0);
        EXPECT_EQ(Entries(dir.path()), only);
    }
    // A damaged anchored-frame list: Cancel gives -10 and no destination; OK converts what was read.
    WriteDocument(source, {.damageThirdImage = false});
    {
        // Replaces the list with one that announces two frames but holds a single one, so reading
        // the second runs into the end of the stream.
        auto file = fw::CompoundFile::Open(source, fw::CompoundFile::Access::ReadWrite);
        auto root = file->Root();
        root->DestroyElement(QStringLiteral("Anchored Frame"));
        WriteDocStream(*root, QStringLiteral("Anchored Frame"), nullptr, [](Gen& g) {
            g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 2); });
            g.FrameRecord(5, true);
            g.DrawObj();
        });
        file->Commit();
    }
    {
        Answers answers({}, fw::IDCANCEL);
        EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), -10);
        EXPECT_EQ(answers.messages, 1);
        EXPECT_EQ(Entries(dir.path()), only);
    }
    {
        Answers answers({}, fw::IDOK);
        EXPECT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), 1);
        EXPECT_EQ(answers.messages, 1);
        EXPECT_TRUE(QFileInfo::exists(target));
        // The last part expects the target to be absent, so this successful result has to go
        // first.
        QFile::remove(target);
    }
    // A current document's storage is no XP storage: nothing is made.
    {
        // The source here is a default document saved in the current format. It stays in the
        // folder, so only the target's absence is checked, not the whole listing.
        const QString current = dir.filePath(QStringLiteral("current.zel"));
        {
            auto file = fw::CompoundFile::Create(current);
            auto root = file->Root();
            dcmg::TC2005Document doc;
            doc.SetRootStorage(root.get());
            doc.Save();
            file->Commit();
        }
        auto file = fw::CompoundFile::Open(current, fw::CompoundFile::Access::Read);
        auto root = file->Root();
        EXPECT_EQ(ConvertZelXpStorageToZel2005(root.get(), U16(target).c_str()), -14);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST(XpDrivers, BenchmarkConversionOf500Pages)
{
    // Only the variable's presence counts: setting it to 0 or to nothing also runs the benchmark.
    if (!qEnvironmentVariableIsSet("MIR_BENCH"))
        GTEST_SKIP() << "a benchmark: MIR_BENCH=1 runs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("long.mxp")), target = dir.filePath(QStringLiteral("long.zel"));
    DocumentSpec spec;
    // WriteDocument makes two body pages itself, so 498 more give the 500 reported.
    spec.extraPages = 498;
    WriteDocument(source, spec);
    Answers answers({}, fw::IDOK);
    QElapsedTimer timer;
    // Started after the fixture is written, so only the conversion is timed.
    timer.start();
    ASSERT_EQ(ConvertMrtToZel2005(U16(source).c_str(), U16(target).c_str()), 1);
    const qint64 elapsed = timer.nsecsElapsed();
    rusage usage{};
    // The peak covers the whole process so far, including the writing of the fixture and tests run
    // earlier in it. Linux reports it in KiB.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("XP document of 500 pages (%lld bytes) converted to %lld bytes in %.1f ms; peak resident %ld KiB\n",
                qint64(QFileInfo(source).size()), qint64(QFileInfo(target).size()), double(elapsed) / 1e6, usage.ru_maxrss);
}
