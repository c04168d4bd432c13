/*
 * Saves attachment lists, reloads and saves them again, then checks the records, the stream names
 * and the bytes that come out. Source files sit in a temporary folder and the compound files are
 * in memory. Storing a list gives a byte vector of records and also reads in the files not stored
 * yet; the data step then turns those bytes into streams. The two must run in that order on the
 * same list. Loading the vector into a second list and extracting through it shows whether records
 * and streams agree.
 */
#include "doctools/attach.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// The two halves of a document are kept apart: records are byte vectors that the tests pass
// around, while streams stay in m_root and carry over from one save to the next within a test.
// GoogleTest builds a new fixture for each test, so no streams leak between tests.
class AttachTest : public ::testing::Test {
protected:
    QString MakeFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed, and so flushed, when f goes out of scope on return; the list can
        // read it straight afterwards.
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // The marker keeps a file that was never written apart from one that is empty, which the
        // empty attachment case relies on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void AddNew(TCAttachArray& list, const QString& path)
    {
        auto e = std::make_unique<TCAttachFile>();
        // The size stays -1 and the stream name empty, which marks the entry as not stored, so the
        // next save reads the file at this path.
        e->m_state = TCAttachFile::kAttached;
        e->m_name = path;
        list.Add(std::move(e));
    }
    // A save as the document does it: the list into "Contents", then the data step.
    std::vector<uint8_t> Save(TCAttachArray& list)
    {
        // Serialize fills m_data for new entries and WriteFiles consumes it. Run the other way
        // round, the data step would find no bytes and leave new entries without a stream.
        auto bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); });
        list.WriteFiles(*m_root);
        return bytes;
    }
    std::vector<QString> StreamNames()
    {
        std::vector<QString> names;
        // The storage must exist by now. The names come in the order Elements() gives them, and
        // the expectations compare that order too.
        for (auto& info : m_root->OpenStorage(TCAttachArray::kStorageName)->Elements())
            names.push_back(info.name);
        return names;
    }
    QByteArray Extract(const TCAttachArray& list, size_t i, fw::Storage* root)
    {
        QString out = m_dir.filePath("out.bin");
        list.ExtractTo(*list.GetAt(i), out, root);
        return ReadFile(out);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<fw::CompoundFile> m_file = fw::CompoundFile::CreateInMemory();
    // Declared after m_file so that it is released before the compound file it came from.
    std::unique_ptr<fw::Storage> m_root = m_file->Root();
};

} // namespace

TEST_F(AttachTest, SaveRemoveSaveRenumbersStreamsAndRecords)
{
    TCAttachArray list;
    const QString a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "bravo!"), c = MakeFile("c.txt", "charlie");
    for (const QString& p : {a, b, c})
        AddNew(list, p);
    std::vector<uint8_t> contents = Save(list);

    // The records name File1..File3 with the source sizes.
    TCAttachArray loaded;
    Load(contents, [&](fw::Archive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), 3u);
    EXPECT_EQ(loaded.GetAt(1)->m_name, b);
    EXPECT_EQ(loaded.GetAt(1)->m_streamName, "File2");
    EXPECT_EQ(loaded.GetAt(1)->m_size, 6);
    EXPECT_EQ(loaded.GetAt(1)->m_state, TCAttachFile::kAttached);
    EXPECT_EQ(StreamNames(), (std::vector<QString>{"File1", "File2", "File3"}));
    EXPECT_EQ(Extract(loaded, 2, m_root.get()), "charlie");
    EXPECT_EQ(loaded.CountAttachments(), 3);

    loaded.GetAt(1)->m_state = TCAttachFile::kRemoved;
    EXPECT_EQ(loaded.FindByName(b), nullptr);
    EXPECT_EQ(loaded.CountAttachments(), 2);
    QFile::remove(c); // the stored data is used from now on
    // The removed entry gets no record, so c.txt becomes the second kept entry. Its stream goes
    // from File3 to a temporary name, File2 is deleted with the removed entry, and the temporary
    // name then becomes File2.
    contents = Save(loaded);
    EXPECT_EQ(loaded.GetSize(), 2u);
    EXPECT_EQ(StreamNames(), (std::vector<QString>{"File1", "File2"}));

    TCAttachArray again;
    Load(contents, [&](fw::Archive& ar) { again.Serialize(ar); });
    ASSERT_EQ(again.GetSize(), 2u);
    EXPECT_EQ(again.GetAt(1)->m_name, c);
    EXPECT_EQ(again.GetAt(1)->m_streamName, "File2");
    EXPECT_EQ(again.GetAt(1)->m_size, 7);
    EXPECT_EQ(Extract(again, 0, m_root.get()), "alpha");
    EXPECT_EQ(Extract(again, 1, m_root.get()), "charlie");
    EXPECT_EQ(again.FindByName(c), again.GetAt(1));
}

TEST_F(AttachTest, RecordLayoutAndRemovedEntriesLeftOut)
{
    TCAttachArray list;
    auto stored = std::make_unique<TCAttachFile>();
    stored->m_size = 9;
    stored->m_state = TCAttachFile::kAttached;
    stored->m_name = "/x/문서.txt";
    stored->m_streamName = "File4";
    // Copied before stored is moved into the list. Put first, the removed entry would take number
    // 1 if it were counted.
    auto removed = std::make_unique<TCAttachFile>(*stored);
    removed->m_state = TCAttachFile::kRemoved;
    list.Add(std::move(removed));
    list.Add(std::move(stored));
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); });

    Load(bytes, [&](fw::Archive& ar) {
        ModelElement head, rec;
        ASSERT_TRUE(ReadModelElement(ar, TCAttachArray::kTag, 4, head));
        // A 16-bit count of 1, low byte first, in a fixed part of four bytes.
        EXPECT_EQ(head.fixed, (std::vector<uint8_t>{1, 0, 0, 0}));
        ASSERT_TRUE(ReadModelElement(ar, TCAttachFile::kTag, 12, rec));
        fw::RecordView f(rec.fixed), t(rec.tail);
        EXPECT_EQ(f.I32(0), 9);
        EXPECT_EQ(f.I32(4), 1);
        // Lengths are in bytes: the name has 9 UTF-16 units, so 18, and "File1" has 5, so 10. The
        // tail is therefore 28 bytes, with the stream name starting at byte 18.
        EXPECT_EQ(f.U16(8), 18);
        EXPECT_EQ(f.U16(10), 10);
        ASSERT_EQ(rec.tail.size(), 28u);
        EXPECT_EQ(t.Utf16(0, 9), "/x/문서.txt");
        EXPECT_EQ(t.Utf16(18, 5), "File1"); // renumbered among the kept entries
    });
    // Storing does not change the entries themselves.
    EXPECT_EQ(list.GetAt(1)->m_streamName, "File4");
}

TEST_F(AttachTest, VanishedSourceIsRecordedUnstoredAndTriedAgain)
{
    TCAttachArray list;
    const QString gone = m_dir.filePath("gone.txt");
    AddNew(list, gone);
    std::vector<uint8_t> contents = Save(list);
    EXPECT_EQ(list.GetAt(0)->m_size, -1);
    EXPECT_TRUE(list.GetAt(0)->m_streamName.isEmpty());
    // The data step creates the storage before it finds that there are no bytes to write, so it
    // can be opened here and is empty.
    EXPECT_TRUE(StreamNames().empty());

    TCAttachArray loaded;
    Load(contents, [&](fw::Archive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetAt(0)->m_size, -1);
    // The record is written with the name the stream would have had, so a name alone does not mean
    // stored data; size -1 decides.
    EXPECT_EQ(loaded.GetAt(0)->m_streamName, "File1");

    // Back in the same session, the next save copies the file in.
    MakeFile("gone.txt", "back");
    // This works because the user added the entry to this list. The reloaded one is marked as read
    // from a document and would not be copied in.
    Save(list);
    EXPECT_EQ(list.GetAt(0)->m_size, 4);
    EXPECT_EQ(Extract(list, 0, m_root.get()), "back");
}

TEST_F(AttachTest, NamesReadFromADocumentAreNeverCopiedIn)
{
    // A document that names a file it does not hold must not take that file in when it is saved,
    // nor hand it out as its own.
    const QString secret = MakeFile("secret.txt", "private");
    TCAttachArray crafted;
    AddNew(crafted, secret);
    crafted.GetAt(0)->m_streamName = "File1"; // as a record with size -1 would read
    // With a stream name set, Serialize writes the record as it stands and does not read the file.
    std::vector<uint8_t> contents = Store([&](fw::Archive& ar) { crafted.Serialize(ar); });

    TCAttachArray loaded;
    Load(contents, [&](fw::Archive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetAt(0)->m_size, -1);
    contents = Save(loaded);
    EXPECT_EQ(loaded.GetAt(0)->m_size, -1);
    EXPECT_TRUE(StreamNames().empty());
    // The entry is not stored and came from a document, so ExtractTo throws before it opens either
    // file.
    EXPECT_THROW(Extract(loaded, 0, m_root.get()), fw::FileException);
    TCAttachArray again;
    Load(contents, [&](fw::Archive& ar) { again.Serialize(ar); });
    EXPECT_EQ(again.GetAt(0)->m_size, -1);

    // An empty attached file stays stored across a reload.
    TCAttachArray empty;
    AddNew(empty, MakeFile("empty.txt", ""));
    contents = Save(empty);
    TCAttachArray reloaded;
    Load(contents, [&](fw::Archive& ar) { reloaded.Serialize(ar); });
    Save(reloaded);
    // Size 0 counts as stored, since only -1 means no data; the second save therefore keeps the
    // stream.
    EXPECT_EQ(reloaded.GetAt(0)->m_size, 0);
    EXPECT_EQ(reloaded.GetAt(0)->m_streamName, "File1");
    EXPECT_EQ(Extract(reloaded, 0, m_root.get()), "");

    // Devices and folders are not files to copy in either.
    TCAttachArray list;
    AddNew(list, "/dev/zero");
    AddNew(list, m_dir.path());
    Save(list);
    EXPECT_EQ(list.GetAt(0)->m_size, -1);
    EXPECT_EQ(list.GetAt(1)->m_size, -1);
}

TEST_F(AttachTest, PendingStorageCarriesDataIntoANewFile)
{
    TCAttachArray list;
    AddNew(list, MakeFile("a.txt", "alpha"));
    Save(list);
    list.CommitStorage(*m_root);
    ASSERT_TRUE(list.HasPendingStorage());

    auto other = fw::CompoundFile::CreateInMemory();
    auto otherRoot = other->Root();
    std::vector<uint8_t> contents = Store([&](fw::Archive& ar) {
        list.Serialize(ar);
        // The held copy puts File1 into the new root before the data step looks for it. Without
        // that copy the step would find no stream and mark the entry as not stored.
        list.SerializeFiles(ar, *otherRoot);
    });
    TCAttachArray loaded;
    Load(contents, [&](fw::Archive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(Extract(loaded, 0, otherRoot.get()), "alpha");

    // A document without attachments keeps nothing.
    auto empty = fw::CompoundFile::CreateInMemory();
    // The earlier copy is released before the new root is looked at, so a root without the storage
    // leaves nothing held.
    list.CommitStorage(*empty->Root());
    EXPECT_FALSE(list.HasPendingStorage());
}

TEST_F(AttachTest, EntriesListedOutOfStreamOrderAreRenumberedWithTheirData)
{
    TCAttachArray list;
    AddNew(list, MakeFile("a.txt", "alpha"));
    AddNew(list, MakeFile("b.txt", "bravo"));
    AddNew(list, MakeFile("c.txt", "charlie"));
    const std::vector<uint8_t> contents = Save(list);
    // A document whose entries name File3, File1, File2 in that order (as its records may).
    TCAttachArray crafted;
    Load(contents, [&](fw::Archive& ar) { crafted.Serialize(ar); });
    const char* names[] = {"File3", "File1", "File2"};
    for (size_t i = 0; i < 3; ++i)
        crafted.GetAt(i)->m_streamName = QString::fromLatin1(names[i]);

    // Each stream has to move: File3 to 1, File1 to 2, File2 to 3. Renaming File3 straight to
    // File1 would hit a stream still in use, so all three first take temporary names.
    const std::vector<uint8_t> saved = Save(crafted);
    EXPECT_EQ(StreamNames(), (std::vector<QString>{"File1", "File2", "File3"}));
    TCAttachArray again;
    Load(saved, [&](fw::Archive& ar) { again.Serialize(ar); });
    // Each entry keeps the data its stream held.
    EXPECT_EQ(Extract(again, 0, m_root.get()), "charlie");
    EXPECT_EQ(Extract(again, 1, m_root.get()), "alpha");
    EXPECT_EQ(Extract(again, 2, m_root.get()), "bravo");
}

TEST_F(AttachTest, UnstoredEntryExtractsFromItsSource)
{
    TCAttachArray list;
    AddNew(list, MakeFile("s.bin", QByteArray(1300, 'x')));
    // 1300 bytes are copied as blocks of 512, 512 and 276, and the short block ends the loop. A
    // null root is fine because an entry not yet stored is read from its source file.
    EXPECT_EQ(Extract(list, 0, nullptr), QByteArray(1300, 'x'));
    list.GetAt(0)->m_name = m_dir.filePath("none");
    EXPECT_THROW(Extract(list, 0, nullptr), fw::FileException);
}

TEST_F(AttachTest, DamagedRecordsFailTheLoad)
{
    auto entry = [](uint16_t nameBytes, uint16_t streamBytes, std::vector<uint8_t> tail) {
        fw::RecordBuffer f(12);
        f.U16(8, nameBytes);
        f.U16(10, streamBytes);
        return std::make_pair(f, tail);
    };
    struct Case {
        const char* name;
        uint16_t count;
        bool withEntry;
        uint16_t nameBytes, streamBytes;
        std::vector<uint8_t> tail;
        int message;
    } cases[] = {
        {"no list record", 0, false, 0, 0, {}, TCAttachArray::kIdsReadFailed},
        {"count beyond the records", 2, true, 2, 0, {'a', 0}, TCAttachFile::kIdsReadFailed},
        {"name past the tail", 1, true, 4, 0, {'a', 0}, TCAttachFile::kIdsReadFailed},
        {"odd byte length", 1, true, 1, 0, {'a', 0}, TCAttachFile::kIdsReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        // The case that expects the list's message leaves bytes empty, so there is no list record
        // to find.
        if (c.message != TCAttachArray::kIdsReadFailed)
            bytes = Store([&](fw::Archive& ar) {
                fw::RecordBuffer head(4);
                head.U16(0, c.count);
                WriteModelElement(ar, TCAttachArray::kTag, head);
                auto [f, tail] = entry(c.nameBytes, c.streamBytes, c.tail);
                WriteModelElement(ar, TCAttachFile::kTag, f, tail);
            });
        MessageLog log;
        TCAttachArray list;
        AddNew(list, "kept");
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { list.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
        // Loaded entries replace the old ones only after all of them have been read, so a failed
        // load leaves the list as it was.
        ASSERT_EQ(list.GetSize(), 1u);
        EXPECT_EQ(list.GetAt(0)->m_name, "kept");
    }
}
