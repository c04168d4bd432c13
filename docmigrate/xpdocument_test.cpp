// Whole XP documents laid out record by record (a generator on docstore's elements and the
// compound-file layer), loaded and saved again.
#include "xpdocument.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"
#include "outside/docstore/passworddigest.h"
#include "password.h"

#include "xpfixture_testing.h"

using namespace xpfixture;

// Checks the round trip in two ways: each stream is compared byte for byte with the source, and a
// reader independent of this library lists the elements and reads the header.
TEST(XpDocument, LoadAndSaveGiveIdenticalStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mxp")), copy = dir.filePath(QStringLiteral("copy.mxp"));
    WriteDocument(source, {});
    const QByteArray before = ReadAll(source);

    Answers answers({}, fw::IDOK);
    auto in = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read);
    auto inRoot = in->Root();
    dcmg::TCXpDocument doc;
    doc.SetRootStorage(inRoot.get());
    std::vector<int> progress;
    doc.SetProgressSink([&progress](int p) { progress.push_back(p); });
    ASSERT_EQ(doc.Load(), 1);
    // The sink gets one call after each stage of Load: attributes, master pages, body pages, and
    // the two last streams together.
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(doc.m_masterPages.m_pages.size(), 1u);
    EXPECT_EQ(doc.m_bodyPages.m_pages.size(), 2u);
    EXPECT_EQ(doc.m_images.m_items.size(), 3u);
    EXPECT_EQ(doc.m_attributes.m_fields.m_fields.size(), 4u);
    EXPECT_EQ(answers.messages, 0);

    auto out = fw::CompoundFile::Create(copy);
    auto outRoot = out->Root();
    // The same document object is pointed at another root, so Save writes from the records in
    // memory. The input has to stay open until then, because "AttachFiles" is copied straight from
    // its storage.
    doc.SetRootStorage(outRoot.get());
    doc.SetAttachmentSource(inRoot.get());
    ASSERT_EQ(doc.Save(), 1);
    // Both compound files are let go before they are opened again, so the comparison reads what
    // reached the disk.
    in.reset();
    out.reset();

    auto a = fw::CompoundFile::Open(source), b = fw::CompoundFile::Open(copy);
    auto ra = a->Root(), rb = b->Root();
    EXPECT_EQ(StreamBytes(*ra, QStringLiteral("Contents")), StreamBytes(*rb, QStringLiteral("Contents")));
    for (const QString& name : kDocStreams)
        EXPECT_EQ(StreamBytes(*ra, name), StreamBytes(*rb, name)) << name.toStdString();
    // Goes two storages deep, which shows that the storages of embedded objects arrive with their
    // nested contents as well as the document's own streams.
    EXPECT_EQ(StreamBytes(*rb->OpenStorage(QStringLiteral("Embedding 7"))->OpenStorage(QStringLiteral("Inner")), QStringLiteral("Data")),
              (std::vector<uint8_t>{'i', 'n', 'n', 'e', 'r'}));
    EXPECT_EQ(ReadAll(source), before); // the source is never written

    // An outside reader sees exactly the XP streams and the raw 5.00 header.
    QProcess py;
    // Needs a Python 3 at this path with the olefile module. Without the interpreter the wait
    // below fails; without the module the line count does, and the error output is shown.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import olefile,sys\n"
                                                   "o=olefile.OleFileIO(sys.argv[1])\n"
                                                   "print(sorted('/'.join(e) for e in o.listdir(streams=True, storages=True)))\n"
                                                   "print(o.openstream('Contents').read(56).hex())\n"),
              copy});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << py.readAllStandardError().toStdString();
    // Python prints the control character at the start of the "Ole" stream's name as the four
    // characters \x01, hence the doubled backslash in the expected text.
    EXPECT_EQ(lines[0], QStringLiteral("['Anchored Frame', 'AttachFiles', 'AttachFiles/file1', 'Attribute', 'Contents', "
                                       "'Embedding 7', 'Embedding 7/\\x01Ole', 'Embedding 7/Inner', 'Embedding 7/Inner/Data', "
                                       "'Image Stack', 'MasterPAGE0', 'PAGE0', 'PAGE1']"));
    fw::RecordBuffer header(56);
    // The 37 bytes are 35 characters of text and the two control bytes after them; the literal's
    // closing zero is not part of the copy. The two words at 42 and 44 are then set to 7.
    std::memcpy(header.data(), "ORVANTA Zelmirth 5.00 Document File\x07\x1A", 37);
    header.U16(42, 7);
    header.U16(44, 7);
    EXPECT_EQ(lines[1], QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(header.data()), 56).toHex()));
}

TEST(XpDocument, NoAttachmentsNoAttachFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("s.mxp"));
    WriteDocument(source, {});
    Answers answers({}, fw::IDOK);
    auto in = fw::CompoundFile::Open(source);
    auto inRoot = in->Root();
    dcmg::TCXpDocument doc;
    doc.SetRootStorage(inRoot.get());
    ASSERT_EQ(doc.Load(), 1);
    // The attachments are dropped after loading while the source, set below, still holds
    // "AttachFiles". Only the count of attachments can therefore keep Save from copying the
    // storage; the embedded object's storage must come through all the same.
    doc.m_attachments.m_items.clear();
    auto out = fw::CompoundFile::CreateInMemory();
    auto outRoot = out->Root();
    doc.SetRootStorage(outRoot.get());
    doc.SetAttachmentSource(inRoot.get());
    doc.Save();
    EXPECT_FALSE(outRoot->Exists(QStringLiteral("AttachFiles")));
    EXPECT_TRUE(outRoot->Exists(QStringLiteral("Embedding 7")));
}

TEST(XpDocument, ProtectedDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray password("open sesame");
    uint8_t key[8];
    uint8_t check = 0;
    // The fixture gets the same digest the password question has to arrive at: the 8-byte key for
    // the streams and the check byte for the document record.
    ASSERT_EQ(ComputePasswordDigest(reinterpret_cast<const uint8_t*>(password.constData()), int(password.size()), key, &check), 1);
    const QString path = dir.filePath(QStringLiteral("locked.mxp"));
    WriteDocument(path, {key, check});
    {
        // One wrong try and then the right password: a single message is shown and the load goes
        // on as usual.
        Answers answers({QStringLiteral("wrong one"), QString::fromLatin1(password)}, fw::IDOK);
        auto in = fw::CompoundFile::Open(path);
        auto root = in->Root();
        dcmg::TCXpDocument doc;
        doc.SetRootStorage(root.get());
        ASSERT_EQ(doc.Load(), 1);
        EXPECT_EQ(answers.updates, (std::vector<int>{2, 3}));
        EXPECT_EQ(answers.messages, 1);
        // Written back unkeyed, holding the same elements.
        auto out = fw::CompoundFile::CreateInMemory();
        auto outRoot = out->Root();
        doc.SetRootStorage(outRoot.get());
        doc.Save();
        // The two sides are decoded differently, the copy without a key and the source with it,
        // because saving never keys a stream. The raw bytes are thus not what is compared, only
        // the elements inside.
        for (const QString& name : kDocStreams)
            EXPECT_EQ(Decoded(*outRoot, name, nullptr), Decoded(*root, name, key)) << name.toStdString();
    }
    {
        // Four answers are lined up, the right one last. Three refusals end the question, so Load
        // returns 0 and exactly one answer, the right one, is left unused.
        Answers answers({QStringLiteral("nope1"), QStringLiteral("nope2"), QStringLiteral("nope3"), QString::fromLatin1(password)},
                        fw::IDOK);
        auto in = fw::CompoundFile::Open(path);
        auto root = in->Root();
        dcmg::TCXpDocument doc;
        doc.SetRootStorage(root.get());
        EXPECT_EQ(doc.Load(), 0);
        EXPECT_TRUE(doc.m_bodyPages.m_pages.empty()); // nothing else read
        EXPECT_TRUE(doc.m_attributes.m_fields.m_fields.empty());
        EXPECT_EQ(answers.passwords.size(), 1u);
    }
}

// Each file carries one kind of damage, so every block below sees a single recovery path and can
// count its messages exactly.
TEST(XpDocument, DamagedPagesAndPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page1 = dir.filePath(QStringLiteral("p1.mxp")), page0 = dir.filePath(QStringLiteral("p0.mxp")),
                  image = dir.filePath(QStringLiteral("img.mxp"));
    DocumentSpec s1;
    s1.damagePage1 = true;
    WriteDocument(page1, s1);
    DocumentSpec s0;
    s0.damagePage0 = true;
    WriteDocument(page0, s0);
    DocumentSpec si;
    si.damageThirdImage = true;
    WriteDocument(image, si);
    // Gives -1 for an exception, which keeps it apart from Load's own 0 for a refused password and
    // 1 for success. The file and its root end with the call, so afterwards only the records held
    // by the document may be looked at, not its root storage.
    auto load = [](const QString& path, dcmg::TCXpDocument& doc) {
        auto in = fw::CompoundFile::Open(path);
        auto root = in->Root();
        doc.SetRootStorage(root.get());
        try {
            return doc.Load();
        } catch (const fw::Exception&) {
            return -1;
        }
    };
    {
        // Answering OK accepts the substitute for the second body page: index 1 gives page number
        // 2 and frame number 2.
        Answers answers({}, fw::IDOK);
        dcmg::TCXpDocument doc;
        ASSERT_EQ(load(page1, doc), 1);
        ASSERT_EQ(doc.m_bodyPages.m_pages.size(), 2u);
        const dcmg::TCXpPage& substitute = *doc.m_bodyPages.m_pages[1];
        const dcmg::TCXpPage& first = *doc.m_bodyPages.m_pages[0];
        EXPECT_EQ(substitute.m_record.U16(28), 2);
        EXPECT_EQ(substitute.m_record.U8(432), 0);
        ASSERT_EQ(substitute.m_main.m_frames.size(), 1u);
        const auto& frame = *substitute.m_main.m_frames[0];
        EXPECT_EQ(frame.m_record.U32(0), 2u);
        EXPECT_EQ(frame.m_record.U8(122), 0);
        // This field is not among those the substitute clears or renumbers, so it must equal the
        // one in the first page's frame, while the lines and the other frame lists stay empty.
        EXPECT_EQ(frame.m_record.U32(4), first.m_main.m_frames[0]->m_record.U32(4));
        EXPECT_FALSE(frame.m_lines);
        EXPECT_TRUE(substitute.m_anchored.m_frames.empty());
        EXPECT_TRUE(substitute.m_second.m_frames.empty());
        // The header graphic is not copied from the previous page; 200 is what a fresh graphic
        // holds after Reset.
        EXPECT_EQ(substitute.m_headerFooter[0].m_graphic->m_grapAtt.U32(0), 200u);
        EXPECT_EQ(answers.messages, 1);
    }
    {
        // Cancel at the same question makes the page array raise, and the load ends without a
        // substitute.
        Answers answers({}, fw::IDCANCEL);
        dcmg::TCXpDocument doc;
        EXPECT_EQ(load(page1, doc), -1);
    }
    {
        Answers answers({}, fw::IDOK);
        dcmg::TCXpDocument doc;
        EXPECT_EQ(load(page0, doc), -1);
        EXPECT_EQ(answers.messages, 0); // a damaged first page is never offered
    }
    {
        // A page count far past the page streams the file holds (a damaged "Contents"): the pages
        // there are read, and no page is made for streams that are not there.
        const QString counted = dir.filePath(QStringLiteral("count.mxp"));
        WriteDocument(counted, {});
        {
            // The document is first written whole and then changed in place, so the count is the
            // only thing wrong with it.
            auto file = fw::CompoundFile::Open(counted, fw::CompoundFile::Access::ReadWrite);
            auto root = file->Root();
            std::vector<uint8_t> contents = StreamBytes(*root, QStringLiteral("Contents"));
            // The body page count is the last element: its 4-byte record ends the stream.
            fw::PutU32(contents.data() + contents.size() - 4, 0x7FFFFFFF);
            root->CreateStream(QStringLiteral("Contents"))->Write(contents.data(), contents.size());
            file->Commit();
        }
        Answers answers({}, fw::IDOK);
        dcmg::TCXpDocument doc;
        ASSERT_EQ(load(counted, doc), 1);
        // PAGE0 and PAGE1 exist, so the count of 0x7FFFFFFF is cut to 2 before any page is read,
        // and no question about damage comes up.
        EXPECT_EQ(doc.m_bodyPages.m_pages.size(), 2u);
        EXPECT_EQ(answers.messages, 0);
    }
    {
        Answers answers({}, fw::IDOK);
        dcmg::TCXpDocument doc;
        ASSERT_EQ(load(image, doc), 1);
        // Two of three pictures survive, and the count in the record follows them; the one message
        // is the notice about the damaged picture.
        EXPECT_EQ(doc.m_images.m_items.size(), 2u);
        EXPECT_EQ(doc.m_images.m_record.U32(0), 2u);
        EXPECT_EQ(answers.messages, 1);
    }
}

TEST(XpDocument, FormGridPositions)
{
    // Sets only the fields a case varies in a zeroed record of 68 bytes and runs ComputeGrid, so
    // the results depend on the arguments alone.
    auto grid = [](int32_t width, int32_t height, uint16_t columns, uint16_t rows, uint8_t gap, uint8_t flags) {
        dcmg::TCXpFormInfo info;
        info.m_record.tag = dcmg::kTagFormGrid;
        info.m_record.fixed.assign(68, 0);
        info.m_record.SetU32(0, uint32_t(width));
        info.m_record.SetU32(4, uint32_t(height));
        info.m_record.SetU16(24, columns);
        info.m_record.SetU16(26, rows);
        info.m_record.fixed[29] = gap;
        info.m_record.fixed[30] = flags;
        info.ComputeGrid();
        return info;
    };
    const auto plain = grid(100, 90, 3, 3, 0, 0);
    // The column edges come first, then the row edges, one more of each than there are cells. A
    // width of 100 over 3 columns gives 33 with 1 left over, which goes to the first column: 34,
    // 33, 33. The height of 90 divides evenly into 30s.
    EXPECT_EQ(plain.Positions(), (std::vector<int32_t>{0, 34, 67, 100, 0, 30, 60, 90}));
    EXPECT_EQ(plain.m_record.I32(48), 33);
    // Rows with gaps of 10%: height 29, gap 2, positions from the gap.
    const auto gapped = grid(100, 100, 1, 3, 10, 0x08);
    // A row and its gap take 29 + 2 = 31. The steps between the row positions are 32, 31 and 31,
    // so here too the first one is a unit larger.
    EXPECT_EQ(gapped.Positions(), (std::vector<int32_t>{0, 100, 2, 34, 65, 96}));
    EXPECT_EQ(gapped.m_record.I32(52), 29);
    EXPECT_EQ(gapped.m_record.I32(56), 2);
    const auto empty = grid(100, 100, 0, 3, 0, 0);
    // No columns means no positions at all, even though three rows were asked for.
    EXPECT_TRUE(empty.Positions().empty());
    EXPECT_EQ(empty.m_record.U16(64), 0);
}

TEST(XpDocument, BenchmarkLoadAndSaveOf500Pages)
{
    // Only the variable's presence counts, not its value, so an ordinary test run skips the
    // benchmark.
    if (!qEnvironmentVariableIsSet("MIR_BENCH"))
        GTEST_SKIP() << "a benchmark: MIR_BENCH=1 runs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.mxp"));
    DocumentSpec spec;
    // The fixture's document has two body pages already, so 498 more make the 500 checked below.
    spec.extraPages = 498;
    WriteDocument(path, spec);
    Answers answers({}, fw::IDOK);
    auto in = fw::CompoundFile::Open(path);
    auto root = in->Root();
    dcmg::TCXpDocument doc;
    doc.SetRootStorage(root.get());
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(doc.Load(), 1);
    const qint64 load = timer.nsecsElapsed();
    ASSERT_EQ(doc.m_bodyPages.m_pages.size(), 500u);
    // The output file is created between the two measurements, so its cost counts in neither. No
    // attachment source is set, which leaves copying "AttachFiles" out of the save time as well.
    auto out = fw::CompoundFile::Create(dir.filePath(QStringLiteral("copy.mxp")));
    auto outRoot = out->Root();
    doc.SetRootStorage(outRoot.get());
    timer.restart();
    doc.Save();
    const qint64 save = timer.nsecsElapsed();
    std::printf("XP document of 500 pages (%lld bytes): Load %.1f ms, Save %.1f ms\n", qint64(QFileInfo(path).size()),
                double(load) / 1e6, double(save) / 1e6);
}
