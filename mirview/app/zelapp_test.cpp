/*
 * Exercises the application object and the start, recovery and exit code around it, partly inside
 * the test process and partly by running the built program as a child process. The helpers write
 * sample documents and read the results back, either through the program's own loader or through
 * olefile, an independent reader. Tests inside the process go from InitCore through the switches
 * or an open road to ExitInstance, which also removes the instance's records. Process-wide state
 * such as the message hook, the program folder and the current directory is put back at the end,
 * since later tests share it. The process-state tests fork real children, because a record counts
 * as dead or alive by its process.
 */
#include "app/zelapp.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <poll.h>

#include <gtest/gtest.h>

#include "fields/generated_testing.h"
#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/appstate.h"
#include "app/availability.h"
#include "app/filedialog.h"
#include "app/helperlib.h"
#include "app/procstate.h"
#include "app/recovery.h"
#include "app/services.h"
#include "app/startup.h"
#include "dialogs/bullet.h"
#include "hangul/quickcorrector.h"
#include "undo/undorecord.h"
#include "docfile/doctemplate.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "framework/archive.h"
#include "framework/profile.h"
#include "framework/env_testing.h"
#include "framework/profile_testing.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/ui/dialogrunner.h"
#include "imgfx.h"
#include "layout/navigation_testdoc.h"
#include "model/elementio.h"
#include "model/modelprompt.h"
#include "outside/docstore/docstore.h"
#include "pictures/dib_testing.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcomeSample = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// The exit code starts at -1, the same value RunProgram gives for a crash, so a run that did not
// end normally cannot pass for success.
struct ProgramRun {
    int exitCode = -1;
    QString err;
};

// Runs the built program with the arguments and waits for its end. The offscreen platform plus the
// removed DISPLAY make the run prove that no display is needed. A process ended by a signal
// reports -1 here, since QProcess::exitCode() has no meaning after a crash.
ProgramRun RunProgram(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    // It ends in seconds; under the sanitizers on a machine busy with the other tests, in minutes.
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Two body pages of Korean and Latin text, saved as a document.
void WriteTwoPageDocument(const QString& path)
{
    InstallDocumentServices();
    TestDoc d;
    for (const char* text : {"Welcome \xED\x99\x98\xEC\x98\x81\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4 page one\n",
                             "Second \xEC\xAA\xBD page\n"}) {
        TCPage* page = d.AddPage();
        page->CreateBodyFrames();
        TCFrame* body = page->GetFirstFrame();
        body->EnsureLineList();
        TestDoc::AddLine(body, QString::fromUtf8(text), true, true);
    }
    ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
}

// Collects the line texts of the first frame on each body page, in page order. A page without a
// frame or without a line list adds nothing. The two-page document yields two entries, one line
// from each page, so the size also shows whether something was inserted into a document.
QStringList BodyTexts(CZelDoc& doc)
{
    QStringList texts;
    for (int i = 0; i < doc.GetBodyPages()->GetSize(); ++i) {
        TCFrame* body = doc.GetBodyPages()->GetAt(i)->GetFirstFrame();
        TCLineList* lines = body ? body->GetLineList() : nullptr;
        for (TCLine* line = lines ? lines->GetFirst() : nullptr; line; line = lines->GetNext(line))
            texts << TestDoc::Text(line);
    }
    return texts;
}

// The output is one line "clsid ..." followed by one line per stream with its full path, sorted,
// so two listings can be compared as text.
QString OlefileListing(const QString& path)
{
    return olefiletest::Run("import olefile,sys\n"
                            "o=olefile.OleFileIO(sys.argv[1])\n"
                            "print('clsid', o.root.clsid)\n"
                            "for e in sorted(o.listdir(streams=True,storages=False)):\n"
                            "  print('/'.join(e))\n",
                            path);
}

// Every stream of the file but the summary, with its size and digest, as olefile reads them.
QString OlefileStreamDigests(const QString& path)
{
    return olefiletest::Run("import olefile,sys,hashlib\n"
                            "o=olefile.OleFileIO(sys.argv[1])\n"
                            "for e in sorted(o.listdir(streams=True,storages=False)):\n"
                            "  if e[-1].endswith('SummaryInformation'): continue\n"
                            "  d=o.openstream(e).read()\n"
                            "  print('/'.join(e),len(d),hashlib.sha256(d).hexdigest())\n",
                            path);
}

// The total editing time of the summary in whole seconds, as olefile reads it.
qint64 OlefileEditTime(const QString& path)
{
    const QString out = olefiletest::Run("import olefile,sys\n"
                                         "print(olefile.OleFileIO(sys.argv[1]).get_metadata().total_edit_time)\n",
                                         path);
    // A failed parse is reported with the script's output and gives 0. EXPECT is used because the
    // ASSERT macros return without a value and so cannot stand in a function that returns one.
    bool ok = false;
    const qint64 t = out.trimmed().toLongLong(&ok);
    EXPECT_TRUE(ok) << out.toStdString();
    return t;
}

// An item of the "Image Stack" stream as it is stored: the fixed part's fields and its bytes.
struct StoredImage {
    int32_t key = 0;
    uint32_t flags = 0, kind = 0, objectType = 0;
    std::vector<uint8_t> holder, bytes;
};

// Reads the picture records straight from the stream instead of loading a document, so the tests
// see the stored form before any unpacking or conversion. The head element holds the item count at
// offset 0, and the items follow one after another. A stream that cannot be initialised gives an
// empty list and a broken item ends the list early, so callers check the size before they index.
std::vector<StoredImage> StoredImages(const QString& path)
{
    std::vector<StoredImage> items;
    auto cf = fw::CompoundFile::Open(path);
    auto root = cf->Root();
    CZelFile file;
    file.Attach(root->OpenStream(QStringLiteral("Image Stack")));
    static const uint8_t kNoKey = 0;
    if (!file.ReadInit(1, &kNoKey, 1))
        return items;
    fw::Archive ar(&file, fw::Archive::Load, 4096, nullptr);
    ModelElement head;
    if (ReadModelElement(ar, TCImgStack::kTag, TCImgStack::kFixedSize, head)) {
        for (uint32_t i = 0; i < head.View().U32(0); ++i) {
            ModelElement e;
            if (!ReadModelElement(ar, TCImgItem::kTag, TCImgItem::kFixedSize, e))
                break;
            const fw::RecordView f = e.View();
            // The tail holds the name, then the holder, then the picture's bytes. The name length
            // is counted in two-byte units, and a holder of 32 bytes exists only for the vector
            // kind. With a name length of 8 and a vector item, the name takes bytes 0 to 15, the
            // holder 16 to 47, and the picture starts at 48; for another kind it starts at 16.
            const size_t name = 2 * size_t(f.U16(52)), holder = f.U32(36) == TCImgItem::kKindVector ? 32 : 0;
            StoredImage item;
            item.key = f.I32(0);
            item.flags = f.U32(4);
            item.kind = f.U32(36);
            item.objectType = f.U32(44);
            item.holder.assign(e.tail.begin() + ptrdiff_t(name), e.tail.begin() + ptrdiff_t(name + holder));
            item.bytes.assign(e.tail.begin() + ptrdiff_t(name + holder), e.tail.end());
            items.push_back(std::move(item));
        }
    }
    ar.Abort();
    return items;
}

// Replaces whatever the file held. A failed ASSERT leaves only this helper, not the calling test,
// which goes on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty file, so a comparison of
// two results means something only when one of them is known to hold bytes.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes packed by another program's packer: this program's unpacker cannot read them.
const QByteArray kForeignPacked = QByteArray("XPK2\x01\x00", 6) + QByteArray("foreign packed picture bits ").repeated(20);

// A minimal DXF drawing: a line from (0,0) to (100,50) and a circle around (50,25) with radius 20.
// The circle spans 30 to 70 across and 5 to 45 up, so it lies inside the line's box, and the
// drawing measures 100 by 50.
const QByteArray kDrawing = "  0\nSECTION\n  2\nENTITIES\n"
                            "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n100\n 21\n50\n"
                            "  0\nCIRCLE\n  8\n0\n 10\n50\n 20\n25\n 40\n20\n"
                            "  0\nENDSEC\n  0\nEOF\n";

// Writes into the folder a document of one page with three pictures, each shown by a picture
// frame: one packed by another program, a DXF drawing (plan.dxf) inserted through the program's
// image engine, a plain DIB; and the files (name, bytes), written there and attached.
void WriteKeepsakeDocument(const QTemporaryDir& dir, const QString& name,
                           const std::vector<std::pair<QString, QByteArray>>& attached)
{
    InstallDocumentServices();
    ProgramImgFX().InitImageLibrary();
    TestDoc d;
    TCPage* page = d.AddPage();
    page->CreateBodyFrames();
    TCFrame* body = page->GetFirstFrame();
    body->EnsureLineList();
    TestDoc::AddLine(body, QStringLiteral("Pictures and files\n"), true, true);
    TCImgStack& store = *d.doc.GetImgStack();
    int y = 1000;
    // Places a stored picture on the page in a frame of its own. The offset grows by 3000 per
    // call, so the three pictures stand at 1000, 4000 and 7000 and do not share a position. A key
    // of 0 or less means the store did not take the picture; the ASSERT then leaves only the
    // lambda.
    auto show = [&](int32_t key) {
        ASSERT_GT(key, 0);
        auto* picture = new TCImgObj(QString(), &store, key, true);
        picture->m_id = d.doc.NewFrameId();
        picture->OffsetBy(1500, y);
        y += 3000;
        page->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
        picture->SetPage(page, 0);
    };
    // This item is put together by hand, because the bytes must reach the file exactly as they are
    // given. The two flags together are the 3, and the DIB kind the 40, that the write-switch test
    // expects to read back. It is added first, which makes it item 0 in StoredImages; the drawing
    // becomes item 1 and the plain DIB item 2.
    auto foreign = std::make_unique<TCImgItem>(true);
    foreign->m_refs = 1;
    foreign->m_stored = {TCImgItem::kNotPlain | TCImgItem::kFromImage, TCImgItem::kKindDib, 0, {},
                         std::vector<uint8_t>(kForeignPacked.begin(), kForeignPacked.end())};
    show(store.AddItemNewKey(std::move(foreign)));
    // The drawing must be on disk before LoadImage is called with its path. It also stays in the
    // folder afterwards, next to the document.
    WriteFile(dir.filePath("plan.dxf"), kDrawing);
    show(store.LoadImage(dir.filePath("plan.dxf"), true));
    show(store.AddImageData({}, TestDib(0x7F), true));
    for (const auto& [file, bytes] : attached) {
        // The entry carries just the path, and the save at the end takes the bytes from there. The
        // file therefore has to exist until the save is done; after that a test may delete or
        // overwrite it.
        WriteFile(dir.filePath(file), bytes);
        auto entry = std::make_unique<TCAttachFile>();
        entry->m_state = TCAttachFile::kAttached;
        entry->m_name = dir.filePath(file);
        d.doc.GetAttachArray()->Add(std::move(entry));
    }
    ASSERT_TRUE(d.doc.SaveToCompoundFile(dir.filePath(name)));
}

} // namespace

// Covers the edges of the extension rule. A dot in a folder name does not count, so "/x.d/file"
// has no extension and gives -1, while "/x.d/file.Mrt" gives 0. A trailing dot counts as no
// extension. Known formats that are refused, such as png and docx, give -1, whereas an unknown one
// gives 26 and may still be tried.
TEST(DocumentType, ByExtensionWithoutCase)
{
    struct Case {
        const char* path;
        int16_t type;
    } cases[] = {
        {"a.mrt", 0},     {"a.FRM", 0},      {"a.bkg", 0},      {"a.sav", 0},    {"a.hwp", 5},
        {"a.txt", 7},     {"a.cap", 7},      {"a.rtf", 9},      {"a.DOC", 10},   {"a.htm", 11},
        {"a.html", 11},   {"a.luv", 16},     {"a.myw", 17},     {"a.sgm", 22},   {"a.PNG", -1},
        {"a.docx", -1},   {"a.jpg", -1},     {"a.xyz", 26},     {"a.", -1},      {"noext", -1},
        {"/x.d/file", -1}, {"/x.d/file.Mrt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DocumentTypeFromExtension(QString::fromLatin1(c.path)), c.type);
    }
}

// Runs /A in the real program and judges the output twice: olefile checks the root class id and
// the stream names, then the program's loader checks the pages and their text. The exit code is
// asserted first, since the remaining checks need the output file.
TEST(WriteSwitch, WritesTheDocumentWithoutADisplayAndOnlyThenSucceeds)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mrt"), out = dir.filePath("out.mrt");
    WriteTwoPageDocument(source);

    ProgramRun r = RunProgram({"/A", source, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString listing = OlefileListing(out);
    EXPECT_TRUE(listing.contains("clsid DE2F4A51-B5DA-4894-94B8-8AAE75E286AD")) << listing.toStdString();
    // The same streams as the source, the summary aside.
    auto streams = [](const QString& l) {
        // The pattern keeps lines that do not begin with a small "c", which drops the "clsid"
        // line. It is case-sensitive, so the "Contents" stream stays in the list.
        QStringList s = l.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^[^c]"));
        s.removeIf([](const QString& n) { return n.contains("SummaryInformation"); });
        return s;
    };
    EXPECT_EQ(streams(listing), streams(OlefileListing(source))) << listing.toStdString();
    EXPECT_TRUE(listing.contains("Contents"));

    CZelDoc original, copy;
    ASSERT_TRUE(original.LoadFromCompoundFile(source));
    ASSERT_TRUE(copy.LoadFromCompoundFile(out));
    EXPECT_EQ(copy.GetBodyPageCount(), 2);
    EXPECT_EQ(BodyTexts(copy), BodyTexts(original));
    EXPECT_TRUE(BodyTexts(copy).join("").contains(QString::fromUtf8("환영합니다")));
}

// Each case must fail with a non-zero code and a message. The message check carries weight of its
// own: a crash would also give a non-zero code, namely -1 from RunProgram, but would not print the
// program's "mirview:" line.
TEST(WriteSwitch, AMissingSourceOrFolderFailsWithAMessageAndNoFile)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mrt");
    WriteTwoPageDocument(source);
    struct Case {
        const char* name;
        QString source;
        QString destination;
    } cases[] = {
        {"missing source", dir.filePath("nothing.mrt"), dir.filePath("a.mrt")},
        {"missing folder", source, dir.filePath("no/such/folder/b.mrt")},
        {"no destination", source, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is written as "-a" here and as "/A" in the other runs, so both the dash and
        // the small letter are covered.
        QStringList args{"-a", c.source};
        // For the case without a destination the argument is left out altogether rather than
        // passed as an empty string, so the program sees the switch with a single file after it.
        if (!c.destination.isEmpty())
            args << c.destination;
        const ProgramRun r = RunProgram(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains("mirview:")) << r.err.toStdString();
        if (!c.destination.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.destination));
        }
    }
    // Only the source and the fixture's own files are there: no partial output.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"source.mrt"});
}

TEST(WriteSwitch, PicturesAttachmentsAndTheEditingTimeComeThroughUnchanged)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mrt"), out = dir.filePath("out.mrt");
    {
        // Written with the program's own style names, so that its built-in styles are already in
        // the document the program opens.
        gentest::ScopedProgramStrings strings;
        WriteKeepsakeDocument(dir, "source.mrt",
                              {{"minutes.txt", QByteArray("minutes of the meeting\n").repeated(40)},
                               {"scan.bin", QByteArray(3000, '\xA5')}});
    }
    // With the files gone, the copy can get the attachments only out of the source document. A
    // program that went back to the recorded paths would fail or lose them.
    QFile::remove(dir.filePath("minutes.txt")); // only the document holds them now
    QFile::remove(dir.filePath("scan.bin"));

    // The source is checked before the program runs. Otherwise a fixture that had already lost the
    // foreign bytes or the drawing would make the later comparison of source and copy pass without
    // showing anything.
    const std::vector<StoredImage> stored = StoredImages(source);
    ASSERT_EQ(stored.size(), 3u);
    // The fixture: the foreign bytes as another program packed them, the drawing an enhanced
    // metafile whose holder states its box.
    EXPECT_EQ(stored[0].flags, 3u);
    EXPECT_EQ(stored[0].kind, 40u);
    EXPECT_EQ(stored[0].bytes, std::vector<uint8_t>(kForeignPacked.begin(), kForeignPacked.end()));
    EXPECT_EQ(stored[1].kind, 32u);
    EXPECT_EQ(fw::GetU32(stored[1].holder.data()), kVectorImageKey);

    QElapsedTimer spent;
    // The timer starts before the process does, so it covers the start and the end of the program
    // as well and is an upper bound for the time the document was open.
    spent.start();
    ProgramRun r = RunProgram({"/A", source, out});
    const qint64 wall = spent.elapsed();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Every stream the same, as a reader that did not write them sees it.
    const QString before = OlefileStreamDigests(source);
    // A digest line is path, size and digest with spaces between them, so the trailing space makes
    // the match end exactly at "File2". This makes sure both attachments are present before the
    // two listings are compared.
    EXPECT_TRUE(before.contains("AttachFiles/File2 ")) << before.toStdString();
    EXPECT_EQ(OlefileStreamDigests(out).toStdString(), before.toStdString());
    // The drawing is stored as what it is, an enhanced metafile (object type 13).
    const std::vector<StoredImage> copied = StoredImages(out);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[1].objectType, TCImgItem::kObjEnhMetafile);
    EXPECT_EQ(copied[0].bytes, stored[0].bytes);
    // The editing time grew by the time the program had the document open, not by the clock.
    const qint64 added = OlefileEditTime(out) - OlefileEditTime(source);
    // Both summary times are whole seconds, so the bound leaves 2 seconds of slack for rounding. A
    // run of 2600 ms allows 2600 / 1000 + 2 = 4 added seconds. Time counted from the document's
    // creation or from the clock would go far beyond that or below zero.
    EXPECT_GE(added, 0);
    EXPECT_LE(added, wall / 1000 + 2) << "wall " << wall << " ms";
}

TEST(OpenRoads, AttachmentsAreTheBytesTheDocumentWasOpenedWith)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mrt");
    // The order of the two documents matters. Both attach a.txt and b.txt from the same folder, so
    // writing the second one replaces the files on disk with its own contents. A save that read
    // the attachments again by their names would then store the wrong bytes, and the digests would
    // show it.
    WriteKeepsakeDocument(dir, "source.mrt", {{"a.txt", "alpha, the first file"}, {"b.txt", QByteArray("bravo ").repeated(700)}});
    // Another document naming the same files, with other contents.
    WriteKeepsakeDocument(dir, "other.mrt", {{"a.txt", "another document's alpha"}, {"b.txt", "another document's bravo"}});
    const QByteArray original = FileBytes(source), otherBytes = FileBytes(dir.filePath("other.mrt"));
    // FileBytes gives empty bytes on failure, and restoring the source from those would turn each
    // case into a test of an empty file.
    ASSERT_FALSE(original.isEmpty() || otherBytes.isEmpty());
    const QString opened = OlefileStreamDigests(source);

    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"source deleted", [&] { QFile::remove(source); }},
        {"another document copied over it", [&] { WriteFile(source, otherBytes); }},
    };
    std::vector<int> shown;
    // The hook collects the message numbers instead of showing them. It refers to the local list,
    // so the previous hook has to be back in place before the test returns.
    ModelMessageHook previous = SetModelMessageHook([&](int id, const std::vector<int>&) { shown.push_back(id); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case deleted or replaced the source, so it is written anew for each case
        // before the document is opened.
        WriteFile(source, original);
        const QString saved = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".mrt");
        CZelApp app;
        app.InitCore({"mirview"});
        CZelDoc* doc = app.OpenDocumentOfType(source, 0, false, 0, 0);
        ASSERT_NE(doc, nullptr);
        // The change happens between opening and saving. The save can then no longer rely on the
        // file at the source path and must give the bytes that were there when the document was
        // opened.
        c.change();
        doc->m_flags &= ~uint32_t(0x2);
        ASSERT_TRUE(doc->DoSave(saved, true));
        EXPECT_EQ(OlefileStreamDigests(saved).toStdString(), opened.toStdString());
        // Saved again, the streams stay the document's own.
        const QString again = saved + ".again.mrt";
        // A second save starts from a document that has already been stored once under another
        // name, so it also checks that the first save left the attachments readable for the next.
        ASSERT_TRUE(doc->DoSave(again, true));
        EXPECT_EQ(OlefileStreamDigests(again).toStdString(), opened.toStdString());
        app.ExitInstance();
    }
    // The streamed part of a gtest check is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(shown.empty()) << shown.front();
    SetModelMessageHook(previous);
}

TEST(OpenRoads, AnAttachmentThatCannotBeStoredFailsTheSaveAndKeepsTheFile)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("letter.mrt");
    WriteKeepsakeDocument(dir, "letter.mrt", {{"a.txt", "alpha"}});
    const QByteArray before = FileBytes(path);
    // A file there, but larger than an attachment record can state (sparse, so it takes no disk).
    QFile huge(dir.filePath("huge.iso"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 3 << 30 is 3,221,225,472 bytes, above the 2,147,483,647 that a signed 32-bit size can hold.
    // The cast comes before the shift because the same shift in plain int would overflow.
    ASSERT_TRUE(huge.resize(qint64(3) << 30));
    huge.close();

    std::vector<int> shown;
    ModelMessageHook previous = SetModelMessageHook([&](int id, const std::vector<int>&) { shown.push_back(id); });
    {
        CZelApp app;
        app.InitCore({"mirview"});
        CZelDoc* doc = app.OpenDocumentOfType(path, 0, false, 0, 0);
        ASSERT_NE(doc, nullptr);
        doc->m_flags &= ~uint32_t(0x2);
        auto entry = std::make_unique<TCAttachFile>();
        entry->m_state = TCAttachFile::kAttached;
        entry->m_name = huge.fileName();
        doc->GetAttachArray()->Add(std::move(entry));
        // The save goes to the document's own path, the case in which a failure halfway could
        // damage the only copy. It must return false, and the file must afterwards be byte for
        // byte what it was.
        EXPECT_FALSE(doc->DoSave(path, true));
        // One message, the one that says why.
        EXPECT_EQ(shown, std::vector<int>{TCAttachArray::kIdsWriteFailed});
        EXPECT_EQ(FileBytes(path), before);
        // The list is as it was: the first file still stored, the new one still waiting.
        TCAttachArray* list = doc->GetAttachArray();
        // A stored entry has a stream name, while one still waiting has size -1 and no name. The
        // failed save must leave both as they were, or the next save would look for a stream that
        // was not written.
        ASSERT_EQ(list->GetSize(), 2u);
        EXPECT_EQ(list->GetAt(0)->m_streamName, QStringLiteral("File1"));
        EXPECT_EQ(list->GetAt(1)->m_size, -1);
        EXPECT_TRUE(list->GetAt(1)->m_streamName.isEmpty());
        // Without the file that cannot be stored, the save goes through with the stored one.
        list->GetAt(1)->m_state = TCAttachFile::kRemoved;
        // Cleared so that the next check counts only the messages of the second save.
        shown.clear();
        EXPECT_TRUE(doc->DoSave(path, true));
        EXPECT_TRUE(shown.empty());
        app.ExitInstance();
    }
    CZelDoc reread;
    ASSERT_TRUE(reread.LoadFromCompoundFile(path));
    // The entry marked as removed is not written, so one attachment is left. Its size of 5 is the
    // length of "alpha".
    ASSERT_EQ(reread.GetAttachArray()->GetSize(), 1u);
    EXPECT_EQ(reread.GetAttachArray()->GetAt(0)->m_size, 5);
    SetModelMessageHook(previous);
}

// The two files have the same name in different folders, so the refusal goes by the file name and
// not by the full path. The second open returns null with message 160 while the first document
// stays open.
TEST(OpenRoads, AFileNamedLikeAnOpenDocumentIsRefusedWith160)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("one") && QDir(dir.path()).mkpath("two"));
    WriteTwoPageDocument(dir.filePath("one/letter.mrt"));
    WriteTwoPageDocument(dir.filePath("two/letter.mrt"));
    std::vector<int> shown;
    ModelMessageHook previous = SetModelMessageHook([&](int id, const std::vector<int>&) { shown.push_back(id); });
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    {
        CZelApp app;
        app.InitCore({"mirview"});
        EXPECT_NE(app.OpenDocumentOfType(dir.filePath("one/letter.mrt"), 0, false, 0, 1), nullptr);
        EXPECT_EQ(app.OpenDocumentOfType(dir.filePath("two/letter.mrt"), 0, false, 0, 1), nullptr);
        EXPECT_EQ(shown, std::vector<int>{160});
        shown.clear();
        // Refused extensions say nothing; an unknown one is tried as a document, then by its
        // first bytes, and with no import library there ends in one message that names it.
        EXPECT_EQ(app.OpenDocumentOfType(dir.filePath("picture.png"), 0, false, 0, 1), nullptr);
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(prompts.Shown().empty());
        QFile other(dir.filePath("notes.xyz"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // These two leading bytes select a converter, as in the test of the first bytes further
        // down, but this test sets up no library for it. The failure is reported through the
        // prompt responder and not through the message hook, which is why the two lists are
        // checked separately.
        other.write("\x1A\x1A plain");
        other.close();
        EXPECT_EQ(app.OpenDocumentOfType(other.fileName(), 0, false, 0, 1), nullptr);
        EXPECT_TRUE(shown.empty());
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_TRUE(prompts.Shown().back().text.contains(other.fileName())) << prompts.Shown().back().text.toStdString();
        app.ExitInstance();
    }
    SetModelMessageHook(previous);
}

// A library name is reduced to its base name and looked up in the program's folder, so the Windows
// path to ChoHab.dll finds ChoHab.so there. The ImHMDll.so in the current directory is a loadable
// file too, which shows that it is passed over for its place and not for its contents.
TEST(HelperLibraries, LoadOnlyFromTheProgramsFolder)
{
    QTemporaryDir program, elsewhere;
    const QString real = QStringLiteral(MIR_BINARY_DIR "/bin/libpackmem.so");
    ASSERT_TRUE(QFile::exists(real));
    ASSERT_TRUE(QFile::copy(real, program.filePath("ChoHab.so")));
    ASSERT_TRUE(QFile::copy(real, elsewhere.filePath("ImHMDll.so")));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    SetProgramFolderForTesting(program.path() + "/");
    void* found = LoadHelperLibrary(QStringLiteral("C:\\Program\\ChoHab.dll"));
    EXPECT_NE(found, nullptr);
    FreeHelperLibrary(found);
    // The same kind of file in the current directory, or a path that leaves the folder, is not taken.
    EXPECT_EQ(LoadHelperLibrary(QStringLiteral("ImHMDll")), nullptr);
    EXPECT_EQ(LoadHelperLibrary(QStringLiteral("../ImHMDll")), nullptr);
    EXPECT_EQ(HelperLibraryPath(QStringLiteral("..")), QString());
    // The file under the name ChoHab is a copy of the packing library and not a converter; the
    // call answers 0, which callers take as a failed import.
    EXPECT_EQ(CallImportLibrary(QStringLiteral("ChoHab"), QStringLiteral("/x.txt"), "ImportChoHabToZel", 1), 0);
    // The program folder and the current directory belong to the whole process. Left changed, they
    // would point later tests at temporary folders that are deleted when this test ends.
    SetProgramFolderForTesting({});
    QDir::setCurrent(cwd);
}

TEST(OpenRoads, AnHwpFilesFirstBytesPickItsLibraryFromTheProgramsFolderOnly)
{
    fw::TempProfile profile;
    // The converted file's folder is looked for by name: other test processes convert too.
    QTemporaryDir privateTemp;
    // QDir::tempPath() follows TMPDIR on Unix, so the conversion folders land in a directory used
    // by this test alone and can be counted by their name pattern.
    fw::ScopedEnv tmp("TMPDIR", QFile::encodeName(privateTemp.path()));
    QTemporaryDir program, work;
    const QString probe = QStringLiteral(MIR_BINARY_DIR "/bin/mir_importprobe.so");
    ASSERT_TRUE(QFile::exists(probe));
    for (const char* name : {"ImHMDll.so", "ChoHab.so", "brH2MDllWn.so"})
        ASSERT_TRUE(QFile::copy(probe, program.filePath(name)));
    const QString log = work.filePath("calls.log");
    // The probe is loaded into this process, so it sees the variable set here. It writes the name
    // of the entry that was called into the log, and that tells which road the first bytes chose.
    qputenv("MIR_IMPORT_PROBE_LOG", log.toLocal8Bit());
    struct Case {
        const char* file;
        QByteArray head;
        const char* entry;
    } cases[] = {
        {"a.hwp", QByteArray("HWP Document File"), "HwpToMrt"},
        {"b.hwp", QByteArray("\xD0\xCF\x11\xE0", 4), "HwpToMrt"},
        {"c.hwp", QByteArray("\x1A\x1A rest", 7), "ImportHMToZel"},
        {"d.hwp", QByteArray("plain"), "ImportChoHabToZel"},
        // An unknown extension is tried as a document first, then on the same road.
        {"e.xyz", QByteArray("\x1A\x1A rest", 7), "ImportHMToZel"},
    };
    std::vector<int> shown;
    ModelMessageHook previous = SetModelMessageHook([&](int id, const std::vector<int>&) { shown.push_back(id); });
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    SetProgramFolderForTesting(program.path() + "/");
    const QString cwd = QDir::currentPath();
    {
        CZelApp app;
        app.InitCore({"mirview"});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            // The log is removed before each case, so its contents come from this case alone. If
            // no library is called, the file does not exist and opening it below fails.
            QFile::remove(log);
            QFile f(work.filePath(c.file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.head);
            f.close();
            // Both message channels are counted together, so a second message through either of
            // them would be noticed. The case expects exactly one more than before.
            const size_t before = prompts.Shown().size() + shown.size();
            EXPECT_EQ(app.OpenDocumentOfType(f.fileName(), 5, false, 0, 1), nullptr);
            QFile calls(log);
            ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
            EXPECT_EQ(calls.readAll(), QByteArray(c.entry) + "\n");
            // One message, naming the file.
            ASSERT_EQ(prompts.Shown().size() + shown.size(), before + 1);
            ASSERT_FALSE(prompts.Shown().empty());
            EXPECT_TRUE(prompts.Shown().back().text.contains(f.fileName())) << prompts.Shown().back().text.toStdString();
        }
        // A converter that succeeds: the document keeps the source's path and name, and the
        // converted file lies in a folder only this user can enter.
        const QStringList before = QDir(QDir::tempPath()).entryList({"mirview-convert-*"}, QDir::Dirs);
        // With this variable set the probe delivers the welcome sample as its converted document,
        // and the open succeeds. It is unset right after the call, so that later conversions fail
        // again as in the cases above.
        qputenv("MIR_IMPORT_PROBE_DOCUMENT", kWelcomeSample.toLocal8Bit());
        CZelDoc* converted = app.OpenDocumentOfType(work.filePath("a.hwp"), 5, false, 0, 1);
        qunsetenv("MIR_IMPORT_PROBE_DOCUMENT");
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->GetPathName(), work.filePath("a.hwp"));
        EXPECT_EQ(converted->GetTitle(), QStringLiteral("a.hwp"));
        EXPECT_EQ(converted->GetBodyPageCount(), 2);
        // The folder's name is not known in advance, so it is found as the difference between the
        // listings before and after the conversion. Exactly one new folder must remain.
        QStringList made = QDir(QDir::tempPath()).entryList({"mirview-convert-*"}, QDir::Dirs);
        for (const QString& old : before)
            made.removeAll(old);
        ASSERT_EQ(made.size(), 1);
        const QString folder = QDir::tempPath() + "/" + made.first();
        // The mask picks out the group and other bits, which must all be clear. A folder with mode
        // 0700 passes, while 0750 would leave the group's read and enter bits set.
        EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
        // The same library in the current directory, with the program's folder empty of it, is
        // never loaded.
        SetProgramFolderForTesting(work.path() + "/empty/");
        ASSERT_TRUE(QFile::copy(probe, work.filePath("ImHMDll.so")));
        QDir::setCurrent(work.path());
        // The log is deleted first, so its absence after the call proves that the probe was not
        // loaded from the current directory. The file c.hwp is used because its first bytes ask
        // for ImHMDll.
        QFile::remove(log);
        EXPECT_EQ(app.OpenDocumentOfType(work.filePath("c.hwp"), 5, false, 0, 1), nullptr);
        EXPECT_FALSE(QFile::exists(log));
        app.ExitInstance();
        // The converted file is needed while its document is open, so the folder is still there
        // until now. ExitInstance removes it.
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    QDir::setCurrent(cwd);
    SetProgramFolderForTesting({});
    SetModelMessageHook(previous);
    qunsetenv("MIR_IMPORT_PROBE_LOG");
}

// The page number is written directly after the letter, so /g3 gives 3. The answer 0 means that no
// job ran and the start goes on to open the file.
TEST(Switches, StartPageAndReadOnlyAreTakenNotJobs)
{
    fw::TempProfile profile;
    CZelApp app;
    app.InitCore({"mirview", "/g3", "-v", "letter.mrt"});
    EXPECT_EQ(app.ProcessImportSwitches(), 0);
    EXPECT_EQ(app.m_startPage, 3);
    EXPECT_TRUE(app.m_readOnlyStart);
    EXPECT_TRUE(app.m_readOnlyViewing);
    app.ExitInstance();
}

TEST(PackMemory, BlocksCarryTheirPayloadLengthAtFourAndUnpackThroughZlib)
{
    QByteArray text = QByteArray("a picture's bits ").repeated(200);
    const std::vector<uint8_t> data(text.begin(), text.end());
    const std::vector<uint8_t> packed = PackMemoryBlock(data);
    ASSERT_GT(packed.size(), 12u);
    // The length is stored with the low byte first. Bytes 40 01 00 00 in hexadecimal give 320, and
    // such a block is 332 bytes long because 12 bytes of header come before the payload.
    const uint32_t payload = uint32_t(packed[4]) | uint32_t(packed[5]) << 8 | uint32_t(packed[6]) << 16 | uint32_t(packed[7]) << 24;
    EXPECT_EQ(payload, packed.size() - 12);
    // The payload is zlib's own format: zlib (not our code) gives the bytes back.
    std::vector<uint8_t> direct(data.size());
    // zlib takes the room in the buffer through this variable and returns the unpacked length in
    // it, so it must be set before the call.
    uLongf n = uLongf(direct.size());
    ASSERT_EQ(uncompress(direct.data(), &n, packed.data() + 12, payload), Z_OK);
    EXPECT_EQ(direct, data);
    std::vector<uint8_t> back;
    ASSERT_TRUE(UnpackMemoryBlock(packed, back));
    EXPECT_EQ(back, data);
    // A header claiming more payload than the block holds, or a cut block, is refused.
    std::vector<uint8_t> damaged = packed;
    // Setting the two low bytes to FF claims at least 65535 bytes of payload, far more than a
    // block packed from 3400 bytes holds. The cut block below has 11 bytes, one short of the
    // header alone.
    damaged[4] = 0xFF;
    damaged[5] = 0xFF;
    EXPECT_FALSE(UnpackMemoryBlock(damaged, back));
    EXPECT_FALSE(UnpackMemoryBlock(std::vector<uint8_t>(packed.begin(), packed.begin() + 11), back));
    EXPECT_TRUE(PackMemoryBlock({}).empty());
    BindPackingLibrary(false);
}

// The test process itself plays the living instance, and a forked child plays the dead one. The
// child ends by SIGKILL, so no exit code of its own can tidy up its records, which is the state a
// crash leaves behind.
TEST(ProcessState, ANewStartListsOnlyTheRecordsOfInstancesThatDied)
{
    fw::TempProfile profile;
    const QUuid alive = QUuid::createUuid(), aliveDoc = QUuid::createUuid();
    WriteProcessState(alive, kStateStartUp, true);
    WriteDocumentState(alive, aliveDoc, kStateWorking, 1);
    WriteDocumentRecentFile(alive, aliveDoc, "/docs/alive.mrt");

    const QUuid dead = QUuid::createUuid(), deadDoc = QUuid::createUuid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteProcessState(dead, kStateStartUp, true);
        WriteDocumentState(dead, deadDoc, kStateWorking, 1);
        WriteDocumentRecentFile(dead, deadDoc, "/docs/welcome.mrt");
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    TCRecoveryList list;
    EXPECT_EQ(ScanProcessStates(list), 0);
    // A dead instance with one document gives two entries: the document's first, with its path,
    // then the instance's own with an empty document key. Deletion works from this list, and the
    // second scan must find nothing.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().kind, 3);
    EXPECT_EQ(list.front().path, QStringLiteral("/docs/welcome.mrt"));
    EXPECT_EQ(list.front().processId, int64_t(child));
    EXPECT_EQ(list.back().documentKey, QString());
    DeleteOrphanKeys(list);
    TCRecoveryList again;
    ScanProcessStates(again);
    EXPECT_TRUE(again.empty());
    // The living instance's records were kept.
    EXPECT_EQ(ReadProfileStringKey(DocumentKeyPath(alive, aliveDoc), "Recent File"), QStringLiteral("/docs/alive.mrt"));

    // A running process with another start time than the one stored is a dead instance.
    WriteProfileStringKey(InstanceKeyPath(alive), "Start Time", "1");
    TCRecoveryList reused;
    ScanProcessStates(reused);
    ASSERT_EQ(reused.size(), 2u);
    EXPECT_EQ(reused.front().path, QStringLiteral("/docs/alive.mrt"));
    EXPECT_TRUE(IsProcessRunning(getpid(), ProcessStartTime(getpid())));
    EXPECT_FALSE(IsProcessRunning(getpid(), 1));
}

// A killed instance its parent has not reaped yet (a zombie) runs no more: its records are listed
// and deleted like any dead instance's.
TEST(ProcessState, AnInstanceThatEndedButWasNotReapedCountsAsDead)
{
    fw::TempProfile profile;
    const QUuid zombie = QUuid::createUuid(), doc = QUuid::createUuid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteProcessState(zombie, kStateStartUp, true);
        WriteDocumentState(zombie, doc, kStateWorking, 1);
        WriteDocumentRecentFile(zombie, doc, "/docs/zombie.mrt");
        raise(SIGKILL);
        _exit(0);
    }
    // Not reaped: the child stays a zombie until the end of the test.
    struct Reap {
        // The destructor collects the child on every way out of the test, including a failed
        // ASSERT, so no zombie is left behind for the tests that follow.
        pid_t pid;
        ~Reap() { waitpid(pid, nullptr, 0); }
    } reap{child};
    siginfo_t info{};
    // waitid blocks until the child has ended, and WNOWAIT leaves it uncollected. The checks below
    // therefore run against a zombie for certain, not against a child that is still busy or
    // already gone.
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    const uint64_t started = ProcessStartTime(child);
    ASSERT_NE(started, 0u) << "a zombie keeps its process entry";
    EXPECT_FALSE(IsProcessRunning(child, started));

    TCRecoveryList list;
    EXPECT_EQ(ScanProcessStates(list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().path, QStringLiteral("/docs/zombie.mrt"));
    DeleteOrphanKeys(list);
    TCRecoveryList again;
    ScanProcessStates(again);
    EXPECT_TRUE(again.empty());
}

// Two instances starting together: one scans for dead instances while the other makes its
// records. The other's key is never seen without its process, so it is never listed as dead.
TEST(ProcessState, AnInstanceStartingWhileAnotherScansIsNeverTakenForDead)
{
    fw::TempProfile profile;
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps just the write end of the pipe and the parent just the read end. If the
        // child died early, the read end would report the hang-up and the parent's loop would
        // still finish.
        close(done[0]);
        for (int i = 0; i < 25; ++i) {
            const QUuid instance = QUuid::createUuid();
            WriteProcessState(instance, kStateStartUp, true);
            WriteDocumentState(instance, QUuid::createUuid(), kStateOpen, 1);
        }
        // Still running while the parent scans a last time, until it ends this process.
        if (write(done[1], "d", 1) != 1)
            _exit(2);
        // The child has to stay alive here. If it ended, its 25 instances would rightly count as
        // dead and the parent's last scan would list them.
        for (;;)
            pause();
    }
    close(done[1]);
    struct Reap {
        pid_t pid;
        ~Reap()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};
    int scans = 0, dead = 0;
    // The poll has no waiting time, so the scans run back to back while the child writes. The flag
    // is tested after the body, so one more full scan follows the child's signal and sees all 25
    // instances complete.
    for (bool finished = false; !finished; ++scans) {
        pollfd p{done[0], POLLIN, 0};
        finished = poll(&p, 1, 0) > 0;
        TCRecoveryList list;
        ScanProcessStates(list);
        dead += int(list.size());
    }
    close(done[0]);
    EXPECT_EQ(dead, 0) << "records of the running instance listed as dead in " << scans << " scans";
    // More than one scan shows that at least one of them started before the child had finished, so
    // the two really overlapped.
    EXPECT_GT(scans, 1);
}

// A scan's list is acted on later: an instance that the scan took for dead but whose process
// runs by the time its records would go keeps them.
TEST(ProcessState, DeletingOrphansSparesAnInstanceThatRunsByThen)
{
    fw::TempProfile profile;
    const QUuid instance = QUuid::createUuid(), doc = QUuid::createUuid();
    // Only the start-up mark is written, without a process number, so the scan takes the instance
    // for dead. WriteProcessState adds this running process after the scan, and DeleteOrphanKeys
    // must look again instead of trusting its list.
    WriteProfileDwordKey(InstanceKeyPath(instance), "StartUp", 1);
    WriteDocumentRecentFile(instance, doc, "/docs/late.mrt");
    TCRecoveryList list;
    ScanProcessStates(list);
    ASSERT_EQ(list.size(), 2u);
    WriteProcessState(instance, kStateStartUp, true);
    DeleteOrphanKeys(list);
    EXPECT_EQ(ReadProfileDwordKey(InstanceKeyPath(instance), "Process ID", 0), uint32_t(getpid()));
    EXPECT_EQ(ReadProfileStringKey(DocumentKeyPath(instance, doc), "Recent File"), QStringLiteral("/docs/late.mrt"));
}

// The defaults passed to the reads, such as 7 and 9, are values the program does not store here. A
// missing key therefore cannot be mistaken for a stored 0 or 1.
TEST(ProcessState, DocumentsRecordTheirPathWhenOpenedNotOnlyWhenSaved)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.mrt");
    WriteTwoPageDocument(path);
    CZelApp app;
    app.InitCore({"mirview"});
    EXPECT_EQ(ReadProfileDwordKey(InstanceKeyPath(app.GetInstanceGuid()), "StartUp", 7), 1u);
    EXPECT_EQ(ReadProfileDwordKey(InstanceKeyPath(app.GetInstanceGuid()), "Process ID", 0), uint32_t(getpid()));
    app.FinishStartUp();
    EXPECT_EQ(ReadProfileDwordKey(InstanceKeyPath(app.GetInstanceGuid()), "StartUp", 7), 0u);
    CZelDoc* doc = app.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const QString key = DocumentKeyPath(app.GetInstanceGuid(), doc->GetGuid());
    EXPECT_EQ(ReadProfileStringKey(key, "Recent File"), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(ReadProfileDwordKey(key, "Working", 0), 1u);
    EXPECT_EQ(ReadProfileDwordKey(key, "Open", 9), 0u);
    // A new document is recorded by its title while it has no path.
    CZelDoc* fresh = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ReadProfileStringKey(DocumentKeyPath(app.GetInstanceGuid(), fresh->GetGuid()), "Recent File"),
              fresh->GetTitle());
    EXPECT_FALSE(fresh->GetTitle().isEmpty());
    app.ExitInstance();
    // Getting the default back means that the document's record is gone. The check after it finds
    // no instance key left either, so a normal exit leaves nothing for the next start to recover.
    EXPECT_EQ(ReadProfileDwordKey(key, "Working", 7), 7u);
    EXPECT_TRUE(fw::ProfileSubKeys(fw::ProfileRoot::User, QString(kMakerKey) + "\\" + kLauncherKey).isEmpty());
}

TEST(OpenCopy, ChosenFilesOpenAsUntitledCopiesOnlyWithTheCopyOption)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString letter = dir.filePath("letter.mrt");
    const QString memo = dir.filePath("memo.mrt");
    WriteTwoPageDocument(letter);
    WriteTwoPageDocument(memo);
    CZelApp app;
    app.InitCore({"mirview"});
    fw::ui::ScopedDialogScript script;
    QStringList answer;
    bool copyOption = true;
    // The scripted answer refers to the two local variables, so changing them later changes what
    // the dialog returns at the next call. It also checks that the dialog was asked to open
    // several files and to offer the copy option.
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        EXPECT_TRUE(r.open && r.multiple && r.offerCopy);
        r.files = answer;
        r.copyOption = copyOption;
        return fw::IDOK;
    });

    answer = {letter};
    app.OnOpenCopy();
    ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    CZelDoc* copy = app.GetDocTemplate()->GetDocument(0);
    EXPECT_TRUE(copy->GetPathName().isEmpty());
    EXPECT_EQ(copy->GetTitle(), CopyTitle(letter));
    EXPECT_EQ(BodyTexts(*copy).size(), 2);
    // The copy keeps no hold on its file.
    EXPECT_FALSE(IsDocumentWriteLocked(letter));
    // A copy has no path name, so looking up the source's path must not find it. The original can
    // thus still be opened as itself.
    EXPECT_EQ(app.FindDocumentByPathName(letter), nullptr);

    // Without the option the file opens as itself, as a document of its own (never inserted into
    // the active one), and is noted for editing.
    app.GetDocTemplate()->SetActiveDocument(copy);
    copyOption = false;
    answer = {memo};
    app.OnOpenCopy();
    ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 2);
    CZelDoc* opened = app.FindDocumentByPathName(QFileInfo(memo).absoluteFilePath());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, copy);
    EXPECT_EQ(BodyTexts(*copy).size(), 2);
    EXPECT_TRUE(IsDocumentWriteLocked(memo));

    // Cancelled: nothing opens.
    fw::ui::ScopedDialogScript cancel;
    app.OnOpenCopy();
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 2);
    app.ExitInstance();
}

TEST(StartUp, TheAutoSaveLogStartsOffAndTheOptionsRecentBulletsAreWritten)
{
    fw::TempProfile profile;
    TCAppEnv env;
    env.SetDefaults();
    ScopedAppEnv options(&env);
    // Switched on beforehand, so that finding it off after InitCore shows the start's doing and
    // not a default.
    SetAutoSaveLogSwitch(true);
    CZelApp app;
    app.InitCore({"mirview"});
    EXPECT_FALSE(AutoSaveLogSwitch());
    // The six symbols of the options' first bullets, two bytes each.
    const QByteArray symbols = fw::GetProfileBinary(QStringLiteral("Edit config"), QStringLiteral("Bullet_data"));
    ASSERT_EQ(symbols.size(), 12);
    const TCBulletLevel* first = env.GetBulletArray()->GetAt(0)->GetLevel(0);
    ASSERT_NE(first, nullptr);
    // Each symbol is stored low byte first: the bytes A7 F0 stand for F0A7.
    EXPECT_EQ(uint8_t(symbols[0]) | uint8_t(symbols[1]) << 8, first->symbol);
    app.ExitInstance();
}

// Nothing can be undone while the first document of a /v start opens; the second opens as usual.
TEST(Switches, OnlyTheViewOnlyDocumentOpensWithUndoHeldBack)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString letter = dir.filePath("letter.mrt");
    const QString memo = dir.filePath("memo.mrt");
    WriteTwoPageDocument(letter);
    WriteTwoPageDocument(memo);
    ASSERT_TRUE(UndoServices().openingFromCommandLine) << "installed by the document services";
    CZelApp app;
    app.InitCore({"mirview", "/v", letter, memo});
    // The switches have to be processed before the files are opened, because this call is what
    // takes /v and sets the read-only start that the first file is opened with.
    ASSERT_EQ(app.ProcessImportSwitches(), 0);
    std::vector<bool> heldBack;
    // The callback runs while the open is still in progress, the one moment at which the held-back
    // state can be seen. Afterwards the scope has already put the old value back.
    app.m_onDocumentOpened = [&heldBack](CZelDoc*) { heldBack.push_back(UndoServices().openingFromCommandLine()); };
    const std::vector<CZelDoc*> opened = app.OpenCommandLineFiles();
    app.m_onDocumentOpened = nullptr;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(heldBack, (std::vector<bool>{true, false}));
    EXPECT_FALSE(UndoServices().openingFromCommandLine());
    EXPECT_TRUE(opened[0]->m_flags & 0x800);
    app.ExitInstance();
}

// Files named on the command line open without the one-time notices; the switch comes back.
TEST(Switches, CommandLineFilesOpenWithTheNoticeSwitchOff)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString letter = dir.filePath("letter.mrt");
    const QString memo = dir.filePath("memo.mrt");
    WriteTwoPageDocument(letter);
    WriteTwoPageDocument(memo);
    CZelApp app;
    app.InitCore({"mirview", letter, memo});
    ASSERT_EQ(app.ProcessImportSwitches(), 0);
    std::vector<int> during;
    // The switch is sampled during each open, where it must be 0. After the files are open it must
    // be 1 again, or notices would stay off for documents the user opens later.
    app.m_onDocumentOpened = [&during](CZelDoc*) { during.push_back(CZelDoc::NoticeSwitch()); };
    EXPECT_EQ(app.OpenCommandLineFiles().size(), 2u);
    app.m_onDocumentOpened = nullptr;
    EXPECT_EQ(during, (std::vector<int>{0, 0}));
    EXPECT_EQ(CZelDoc::NoticeSwitch(), 1);
    app.ExitInstance();
}

// Code 2 means that an argument is missing: /p without a file, or /pt with a file but no printer.
// Code 3 means that the named file did not open. ProcessPrintSwitches returns true in these cases
// too, because the start was a print job even though it failed, and ExitInstance passes the code
// on.
TEST(Switches, APrintStartWithoutAFileEndsWithoutPrinting)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"mirview", "/p"}, 2},
        {{"mirview", "/pt", dir.filePath("letter.mrt")}, 2},
        {{"mirview", "/p", dir.filePath("gone.mrt")}, 3},
        {{"mirview", "-PT", dir.filePath("gone.mrt"), "printer", "driver", "port"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CZelApp app;
        app.InitCore(c.args);
        ASSERT_EQ(app.ProcessImportSwitches(), 0);
        EXPECT_TRUE(app.ProcessPrintSwitches());
        EXPECT_EQ(app.ExitInstance(), c.exitCode);
    }
    // Other switches are no print start, and a missing absolute path is no switch at all (it was
    // taken for /T, /H and the like).
    CZelApp app;
    app.InitCore({"mirview", "/g2", "/v", dir.filePath("gone.mrt"), "/home/gone.mrt", "/tmp/gone.mrt"});
    EXPECT_EQ(app.ProcessImportSwitches(), 0);
    EXPECT_FALSE(app.ProcessPrintSwitches());
    EXPECT_EQ(app.ExitInstance(), 0);
}

// The real program: a print start of a missing file prints nothing and says so.
TEST(Switches, TheProgramEndsAPrintStartOfAMissingFileWithAnError)
{
    // The test above reads the code from the object; this one checks that the same 3 arrives as
    // the exit code of a real process, together with its message.
    QTemporaryDir dir;
    const ProgramRun run = RunProgram({"/p", dir.filePath("gone.mrt")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("nothing was printed")) << run.err.toStdString();
}

TEST(Exit, AChangedInterfaceLanguageDropsTheSavedBarLayouts)
{
    fw::TempProfile profile;
    TCAppEnv env;
    env.SetDefaults();
    ScopedAppEnv options(&env);
    const QString group = QStringLiteral("ZelBar\\Workspace130");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // The layout is written anew for each round, so that both start from a saved layout and
        // its absence at the end can only come from the exit.
        ASSERT_TRUE(fw::WriteProfileBinary(group, QStringLiteral("Frame"), QByteArray("layout")));
        // One more than the current language is enough to count as a change, since just the
        // difference matters here. The round without a change must keep the layout and record 0,
        // and the default of -1 tells a missing entry from that 0.
        env.SetOptionU16(1898, uint16_t(changed ? UiLanguage() + 1 : UiLanguage()));
        CZelApp app;
        app.InitCore({"mirview"});
        app.ExitInstance();
        EXPECT_EQ(fw::GetProfileInt(QStringLiteral("Resource Language"), QStringLiteral("ChangedLanguage"), -1), changed ? 1 : 0);
        EXPECT_EQ(fw::GetProfileBinary(group, QStringLiteral("Frame")).isEmpty(), changed);
    }
}

TEST(AppState, TheQuickCorrectionSwitchReachesTheCorrectorOnlyWhenThereIsOne)
{
    // The exchange installs a new corrector and hands back the old one with its ownership. The old
    // one is kept and put back at the end, because the corrector is shared by the whole process.
    std::unique_ptr<TCQuickCorrector> saved = ExchangeQuickCorrector(nullptr);
    TCAppState::Instance().SetQuickCorrectionSwitch(1);
    EXPECT_EQ(QuickCorrector(), nullptr);
    ExchangeQuickCorrector(std::make_unique<TCQuickCorrector>());
    ASSERT_NE(QuickCorrector(), nullptr);
    // The mark is cleared first, so that finding it set afterwards shows that the switch both
    // reached the table and marked it as changed.
    QuickCorrector()->Table().changed = false;
    TCAppState::Instance().SetQuickCorrectionSwitch(1);
    EXPECT_EQ(QuickCorrector()->Table().quickCorrection, 1);
    EXPECT_TRUE(QuickCorrector()->Table().changed);
    TCAppState::Instance().SetQuickCorrectionSwitch(0);
    EXPECT_EQ(QuickCorrector()->Table().quickCorrection, 0);
    ExchangeQuickCorrector(std::move(saved));
}
