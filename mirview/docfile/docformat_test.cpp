/*
 * Saves small documents to a temporary folder, reopens them and checks both the document and the
 * raw streams of the file. Damage is made by replacing or removing one root stream of a saved
 * file, after which the load must fail or go on with the expected messages. The fixture collects
 * those messages through the model message hook, so a test clears the list before a load whose
 * messages it counts. Services, the load context and the save fault are shared by the process, so
 * tests that change them put them back.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopedValueRollback>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "framework/storage/compoundfile.h"
#include "layout/navigation_testdoc.h"
#include "docfile/summaryinfo.h"
#include "doctools/docpassword.h"
#include "framework/prompt.h"
#include "model/modelprompt.h"
#include "outside/docstore/docstore.h"

namespace {

using Streams = std::map<QString, std::vector<uint8_t>>;

// Goes back to the start first, so the stream's position on entry doesn't matter.
std::vector<uint8_t> ReadAll(fw::Stream& s)
{
    std::vector<uint8_t> bytes(size_t(s.GetLength()));
    s.Seek(0, fw::SeekFrom::Begin);
    if (!bytes.empty())
        s.Read(bytes.data(), bytes.size());
    return bytes;
}

// Every stream of the root storage, by name.
Streams RootStreams(const QString& path)
{
    Streams out;
    auto cf = fw::CompoundFile::Open(path);
    auto root = cf->Root();
    for (const fw::ElementInfo& e : root->Elements())
        if (e.type == fw::ElementType::Stream)
            out[e.name] = ReadAll(*root->OpenStream(e.name));
    return out;
}

// Rewrites the file with one root stream replaced (or removed when bytes is null).
void EditStream(const QString& path, const QString& name, const std::vector<uint8_t>* bytes)
{
    // The whole file is held in memory, so the same path can be written again at the end. A null
    // pointer removes the stream, while an empty vector would leave it present with no bytes. A
    // failed assertion here ends this helper, not the test that called it.
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray raw = in.readAll();
    in.close();
    auto cf = fw::CompoundFile::OpenMemory(std::vector<uint8_t>(raw.begin(), raw.end()));
    auto root = cf->Root();
    root->DestroyElement(name);
    if (bytes) {
        auto s = root->CreateStream(name);
        s->Write(bytes->data(), bytes->size());
    }
    // As in a save, the changes are committed before the bytes are taken.
    cf->Commit();
    const std::vector<uint8_t> out = cf->ToBytes();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(out.data()), qint64(out.size()));
}

// Messages are kept as pairs of id and first argument, with -1 for a message without arguments. A
// failed page 1 is therefore recorded as the page message's id and 1. The earlier hook is put back
// afterwards, since this one refers to the fixture.
class DocFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("two.zel");
        previousHook = SetModelMessageHook([this](int id, const std::vector<int>& args) {
            shown.push_back({id, args.empty() ? -1 : args[0]});
        });
    }
    void TearDown() override { SetModelMessageHook(previousHook); }

    // A document with a line of text on each of two pages, saved to path.
    void SaveTwoPages()
    {
        TestDoc d;
        TCFrame* f1 = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        TestDoc::AddLine(f1, "first page\n", true, true);
        TCFrame* f2 = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        TestDoc::AddLine(f2, "second page\n", true, true);
        d.doc.m_recordString = QStringLiteral("record");
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
        ASSERT_TRUE(shown.empty());
    }

    QTemporaryDir dir;
    QString path;
    std::vector<std::pair<int, int>> shown;
    ModelMessageHook previousHook;
};

// Two body pages must give PAGE0 and PAGE1 but no PAGE2, while the master and web arrays have one
// stream each. The last part needs an outside reader and is skipped without it, after the checks
// before it have run.
TEST_F(DocFormat, SaveWritesTheHeaderAndTheStreams)
{
    SaveTwoPages();
    const Streams streams = RootStreams(path);
    for (const char* name : {"Contents", "Attribute", "MasterPAGE0", "PAGE0", "PAGE1", "WebPAGE0",
                             "Anchored Frame", "Master Anchored Frame", "Image Stack"})
        EXPECT_EQ(streams.count(QString::fromLatin1(name)), 1u) << name;
    EXPECT_EQ(streams.count(QStringLiteral("PAGE2")), 0u);
    EXPECT_EQ(streams.count(TCSummaryInfo::kStreamName), 1u);

    const std::vector<uint8_t>& contents = streams.at(QStringLiteral("Contents"));
    ASSERT_GE(contents.size(), CZelDoc::kHeaderSize);
    // The string ends at the first zero, so it has the 37 characters of the signature, and the
    // loop below checks the remaining bytes 37 to 39 of the field.
    const std::string signature(reinterpret_cast<const char*>(contents.data()));
    EXPECT_EQ(signature, std::string("ORVANTA Zelmirth 9.01 Document File\x07\x1A"));
    for (size_t i = signature.size(); i < 40; ++i)
        EXPECT_EQ(contents[i], 0) << i;
    const fw::RecordView h(contents);
    EXPECT_EQ(h.U16(40), 0);
    EXPECT_EQ(h.U16(42), 10);
    EXPECT_EQ(h.U16(44), 12);

    // An outside reader sees the same streams and the root class id.
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    const QString read = olefiletest::Run("import olefile,sys\n"
                                          "o=olefile.OleFileIO(sys.argv[1])\n"
                                          "print(o.root.clsid)\n"
                                          "print('|'.join(sorted('/'.join(e) for e in o.listdir(streams=True, storages=True))))\n",
                                          path);
    const QStringList out = read.trimmed().split('\n');
    ASSERT_EQ(out.size(), 2) << read.toStdString();
    // The first three parts of the class id are stored with their low byte first: 51 4A 2F DE
    // reads as DE2F4A51, and DA B5 as B5DA. The last eight bytes are stored in reading order.
    EXPECT_EQ(out[0].trimmed(), QStringLiteral("DE2F4A51-B5DA-4894-94B8-8AAE75E286AD"));
    // The summary stream's name begins with character 5, which sorts before the letters, so it
    // comes first in the list.
    EXPECT_EQ(out[1].trimmed(), QChar(5) + QStringLiteral("SummaryInformation|Anchored Frame|Attribute|Contents|"
                                                          "Image Stack|Master Anchored Frame|MasterPAGE0|PAGE0|PAGE1|"
                                                          "WebPAGE0"));
}

TEST_F(DocFormat, OpenSaveOpenKeepsEveryStream)
{
    SaveTwoPages();
    CZelDoc loaded;
    ASSERT_TRUE(loaded.LoadFromCompoundFile(path));
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(loaded.GetBodyPages()->GetSize(), 2);
    EXPECT_EQ(loaded.m_recordString, QStringLiteral("record"));
    const QString again = dir.filePath("again.zel");
    ASSERT_TRUE(loaded.SaveToCompoundFile(again));
    // Compares names and bytes together, so a stream that is added, lost or changed by a load and
    // a save fails here.
    EXPECT_EQ(RootStreams(again), RootStreams(path));

    // Equal bytes could still be equally wrong, so the second file is opened as well and its text
    // is looked at.
    CZelDoc third;
    ASSERT_TRUE(third.LoadFromCompoundFile(again));
    TCLine* line = third.GetBodyPages()->GetAt(1)->GetFirstLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(TestDoc::Text(line), QStringLiteral("second page\n"));
}

TEST_F(DocFormat, UnknownSignaturesAreRefused)
{
    SaveTwoPages();
    const std::vector<uint8_t> good = RootStreams(path).at(QStringLiteral("Contents"));
    struct Case {
        const char* what;
        std::vector<uint8_t> contents;
    };
    std::vector<uint8_t> newer = good;
    // The version digits are at 17, 19 and 20, so this changes 9.01 to 9.02. A newer file is told
    // by its format level; an unknown version text is refused outright.
    newer[20] = '2'; // "9.02"
    std::vector<uint8_t> garbage = good;
    for (size_t i = 0; i < 40; ++i)
        garbage[i] = uint8_t('x');
    // Ten bytes end inside the signature, and the loader fills the rest of its header with zeros.
    const std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 10);
    for (const Case& c : {Case{"9.02", newer}, Case{"garbage", garbage}, Case{"short", shortHeader}}) {
        // The whole stream is replaced on each round, so the cases don't add up.
        EditStream(path, QStringLiteral("Contents"), &c.contents);
        shown.clear();
        CZelDoc doc;
        EXPECT_FALSE(doc.LoadFromCompoundFile(path)) << c.what;
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].first, CZelDoc::kSignatureRefusedMessage) << c.what;
    }

    // A header followed by a cut document record.
    const std::vector<uint8_t> cutRecord(good.begin(), good.begin() + 80);
    EditStream(path, QStringLiteral("Contents"), &cutRecord);
    shown.clear();
    {
        CZelDoc doc;
        EXPECT_FALSE(doc.LoadFromCompoundFile(path));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, CZelDoc::kRecordUnreadableMessage);
    }

    // The older signature of the same format loads.
    std::vector<uint8_t> older = good;
    // Changes 9.01 to 5.00; the point at index 18 stays.
    older[17] = '5';
    older[19] = '0';
    older[20] = '0';
    EditStream(path, QStringLiteral("Contents"), &older);
    shown.clear();
    CZelDoc doc;
    EXPECT_TRUE(doc.LoadFromCompoundFile(path));
    EXPECT_TRUE(shown.empty());
    // Serialize clears the context flags after a load, so none may be left over here.
    EXPECT_FALSE(CZelDoc::GetLoadContext().nineHundredSignature);
}

TEST_F(DocFormat, MissingStreamsLeaveDefaults)
{
    SaveTwoPages();
    // The page count is kept in "Contents", so the document still has two pages. The second is
    // there without a line, and the message's argument, 1, is its index.
    EditStream(path, QStringLiteral("PAGE1"), nullptr);
    CZelDoc withoutPage;
    ASSERT_TRUE(withoutPage.LoadFromCompoundFile(path));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(TCPageArray::kPageFailedMessage, 1));
    ASSERT_EQ(withoutPage.GetBodyPages()->GetSize(), 2);
    ASSERT_NE(withoutPage.GetBodyPages()->GetAt(1), nullptr);
    EXPECT_EQ(withoutPage.GetBodyPages()->GetAt(1)->GetFirstLine(), nullptr);

    // Unreadable frame lists and image store are reported and the load goes on.
    const std::vector<uint8_t> junk = {1, 2, 3};
    // One list is damaged and the other missing, and both must give the same message, told apart
    // by 100 for the body and 200 for the master list.
    EditStream(path, QStringLiteral("Anchored Frame"), &junk);
    EditStream(path, QStringLiteral("Master Anchored Frame"), nullptr);
    EditStream(path, QStringLiteral("Image Stack"), &junk);
    shown.clear();
    CZelDoc damaged;
    ASSERT_TRUE(damaged.LoadFromCompoundFile(path));
    const std::vector<std::pair<int, int>> expected = {{CZelDoc::kImageStackUnreadableMessage, -1},
                                                       {CZelDoc::kFrameListUnreadableMessage, 100},
                                                       {CZelDoc::kFrameListUnreadableMessage, 200},
                                                       {TCPageArray::kPageFailedMessage, 1}};
    // PAGE1 is still missing from the edited file, so its message is expected again. Both lists
    // are sorted because the test doesn't depend on the order of the messages.
    std::vector<std::pair<int, int>> got = shown;
    std::sort(got.begin(), got.end());
    std::vector<std::pair<int, int>> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // The attribute tables keep a new document's values.
    {
        TestDoc d;
        d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        // Flipping two bits makes the saved option differ from a new document's. With the default
        // value saved, the comparison at the end would hold even if the stream had been read.
        d.doc.SetTypesetOption(uint16_t(d.doc.GetTypesetOption() ^ 0x5));
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
    }
    EditStream(path, QStringLiteral("Attribute"), nullptr);
    shown.clear();
    CZelDoc fresh;
    CZelDoc withoutAttribute;
    ASSERT_TRUE(withoutAttribute.LoadFromCompoundFile(path));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(withoutAttribute.GetTypesetOption(), fresh.GetTypesetOption());
}

TEST_F(DocFormat, NewerFormatLevelAsksWhetherToStop)
{
    SaveTwoPages();
    const std::vector<uint8_t> good = RootStreams(path).at(QStringLiteral("Contents"));
    int asked = 0;
    bool stop = false;
    // The services are shared by all documents, so the earlier handler is put back when the test
    // ends, even after a failed assertion.
    QScopedValueRollback notice(CZelDoc::GetServices().newerVersionNotice);
    CZelDoc::GetServices().newerVersionNotice = [&] {
        ++asked;
        return stop;
    };
    struct Case {
        uint16_t level;
        bool stop;
        int asked;
        bool opens;
    };
    // Level 12 is the program's own, so the handler is not called even though it would say stop.
    // Level 13 asks once, and the answer decides whether the file opens.
    for (const Case& c : {Case{12, true, 0, true}, Case{13, false, 1, true}, Case{13, true, 1, false}}) {
        std::vector<uint8_t> contents = good;
        // The level is a 16-bit value with its low byte first, and its high byte is already zero,
        // so one byte is enough.
        contents[44] = uint8_t(c.level);
        EditStream(path, QStringLiteral("Contents"), &contents);
        asked = 0;
        stop = c.stop;
        CZelDoc doc;
        EXPECT_EQ(doc.LoadFromCompoundFile(path), c.opens) << c.level << c.stop;
        EXPECT_EQ(asked, c.asked) << c.level << c.stop;
        EXPECT_EQ(CZelDoc::GetLoadContext().newerVersionStop, !c.opens) << c.level << c.stop;
    }
    // The last case leaves the flag set, since Serialize doesn't clear it, and later tests share
    // the context.
    CZelDoc::GetLoadContext().newerVersionStop = false;
    EXPECT_TRUE(shown.empty());
}

TEST_F(DocFormat, RecordStringKeepsAtMost259Characters)
{
    // 259 characters fill the field up to its terminating zero and come back whole; 300 are cut to
    // the same 259. The character takes one UTF-16 unit but isn't Latin, so a field counted in
    // bytes would show.
    for (int length : {259, 300}) {
        TestDoc d;
        d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        d.doc.m_recordString = QString(length, QChar(u'\uAC00'));
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
        CZelDoc loaded;
        ASSERT_TRUE(loaded.LoadFromCompoundFile(path));
        EXPECT_EQ(loaded.m_recordString, QString(259, QChar(u'\uAC00'))) << length;
    }
}

TEST_F(DocFormat, FailedSaveKeepsTheOldFile)
{
    SaveTwoPages();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The same document, changed, is written over the old one and the disk fills up part-way.
    CZelDoc doc;
    ASSERT_TRUE(doc.LoadFromCompoundFile(path));
    doc.m_recordString = QStringLiteral("changed");
    // The cuts run from nothing written to all but one byte of the old file's size. The record
    // string sits in a field of fixed size, so the changed text doesn't lengthen the record.
    for (qint64 cut : {qint64(0), qint64(512), qint64(before.size() / 2), qint64(before.size() - 1)}) {
        CZelDoc::SetSaveFaultForTesting(cut);
        EXPECT_FALSE(doc.SaveToCompoundFile(path)) << cut;
        // The fault would otherwise stay on for later saves in the process.
        CZelDoc::SetSaveFaultForTesting(-1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << cut;
        file.close();
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // seen.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"two.zel"}) << cut;
    }
    // The same document saves after four failures, so none of them may have left it in a state
    // that stops a later save.
    ASSERT_TRUE(doc.SaveToCompoundFile(path));
    CZelDoc reread;
    ASSERT_TRUE(reread.LoadFromCompoundFile(path));
    EXPECT_EQ(reread.m_recordString, QStringLiteral("changed"));
}

TEST_F(DocFormat, StoredFrameIdCounterNeverHandsOutAnIdInUseOrWraps)
{
    struct Case {
        const char* what;
        int32_t stored;
        int32_t next; // the id the reopened document hands out next
    };
    const Case cases[] = {
        {"below the ids present", 3, 51},
        {"negative", -20, 51},
        {"above them", 70, 71},
        {"at the end of the range", INT32_MAX, 0},
    };
    // The frame in use has id 50, and the loader takes the larger of that and the stored counter.
    // Stored values of 3 and -20 become 50, so the next id is 51, while 70 stays and gives 71.
    // INT32_MAX has no id after it, so 0 is handed out, on the second call too.
    for (const Case& c : cases) {
        TestDoc d;
        TCFrame* f = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        f->m_id = 50;
        d.doc.m_nextFrameId = c.stored;
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path)) << c.what;
        CZelDoc loaded;
        ASSERT_TRUE(loaded.LoadFromCompoundFile(path)) << c.what;
        EXPECT_EQ(loaded.NewFrameId(), c.next) << c.what;
        EXPECT_EQ(loaded.NewFrameId(), c.next ? c.next + 1 : 0) << c.what;
    }
}

TEST_F(DocFormat, SessionReadOnlyMarkIsNotStored)
{
    // The read-only flag is set in memory both times. It may reach the file only when the second
    // flag word says that it is the document's own setting.
    for (bool own : {false, true}) {
        TestDoc d;
        d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        d.doc.m_flags |= CZelDoc::kReadOnly;
        if (own)
            d.doc.m_flags2 |= CZelDoc::kOwnReadOnly;
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
        const std::vector<uint8_t> contents = RootStreams(path).at(QStringLiteral("Contents"));
        // The document record follows the header as an element (tag, sizes, fixed part).
        ASSERT_GE(contents.size(), CZelDoc::kHeaderSize + 12 + 8);
        // The element starts with 12 bytes of tag and sizes, so the fixed part begins after them,
        // with the two flag words at 0 and 4.
        const fw::RecordView record(contents.data() + CZelDoc::kHeaderSize + 12, 8);
        EXPECT_EQ((record.U32(0) & CZelDoc::kReadOnly) != 0, own) << own;
        EXPECT_EQ((record.U32(4) & CZelDoc::kOwnReadOnly) != 0, own) << own;
    }
}

TEST_F(DocFormat, APasswordKeepsThePagePictureOutOfThePlainSummary)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    for (bool password : {false, true}) {
        TestDoc d;
        d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        // The picture needs a summary object to hold it; the one that a save makes for a document
        // without a summary would have no picture.
        d.doc.NewSummaryInformation();
        TCThumbnailPicture picture;
        picture.header[1] = 11906;
        picture.header[2] = 16838;
        // A text that can be searched for in the stored property, whatever surrounds it.
        picture.metafileBits = {'p', 'a', 'g', 'e', 'o', 'n', 'e', '!'};
        ASSERT_TRUE(d.doc.m_summaryInfo->SetThumbnail(&picture));
        if (password) {
            d.doc.m_flags |= CZelDoc::kPassword;
            const QByteArray bytes = CDocPassword::PasswordBytes("opensesame");
            ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                 int(bytes.size()), d.doc.m_passwordDigest, &d.doc.m_passwordCheck));
        }
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
        // Property 17 is the thumbnail in the standard summary property set. The script prints
        // True when the stored bytes contain the marker and none when the property isn't there, so
        // the run without a password shows that the search itself works.
        const QString read = olefiletest::Run("import olefile,sys\n"
                                              "o=olefile.OleFileIO(sys.argv[1])\n"
                                              "p=o.getproperties('\\x05SummaryInformation')\n"
                                              "v=p.get(17)\n"
                                              "print(b'pageone!' in v if isinstance(v,bytes) else 'none')\n",
                                              path);
        EXPECT_EQ(read.trimmed(), password ? "none" : "True") << password;
    }
}

// Answers the password dialog from a list; an empty entry cancels.
class ListedPasswords : public PasswordDialogRunner {
public:
    explicit ListedPasswords(std::vector<QString> entries) : m_entries(std::move(entries)) {}
    int Run(CDocPasswordDlg& dlg) override
    {
        // A used-up list cancels as well, so a dialog that asks more often than expected ends
        // instead of going round.
        if (m_next >= m_entries.size() || m_entries[m_next].isEmpty())
            return fw::IDCANCEL;
        dlg.m_entered = m_entries[m_next++];
        return dlg.OnOK() ? fw::IDOK : fw::IDCANCEL;
    }

private:
    std::vector<QString> m_entries;
    size_t m_next = 0;
};

// First shows that the object streams refuse to open without the key, then goes through the ways a
// password can reach the load. Contents must stay readable, since the flags and the check byte in
// it are needed before there is a key.
TEST_F(DocFormat, PasswordKeysTheStreamsAndGuardsTheOpen)
{
    {
        TestDoc d;
        TestDoc::AddLine(d.AddFrame(d.AddPage(), TCFrame::kBodyText), "secret\n", true, true);
        d.doc.m_flags |= CZelDoc::kPassword;
        const QByteArray bytes = CDocPassword::PasswordBytes("opensesame");
        ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()),
                                             d.doc.m_passwordDigest, &d.doc.m_passwordCheck));
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
    }
    // "Contents" stays plain; the other streams need the key.
    EXPECT_EQ(RootStreams(path).at(QStringLiteral("Contents"))[0], uint8_t('O'));
    {
        auto cf = fw::CompoundFile::Open(path);
        auto root = cf->Root();
        for (const char* name : {"Attribute", "PAGE0", "Image Stack"}) {
            CZelFile file;
            file.Attach(root->OpenStream(QString::fromLatin1(name)));
            const uint8_t noKey = 0;
            EXPECT_FALSE(file.ReadInit(1, &noKey, 1)) << name;
        }
    }
    // Takes the wrong-password notices, which go through the prompt layer and not through the
    // model message hook.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);

    struct Case {
        const char* what;
        QString preset;
        std::vector<QString> typed;
        bool opens;
        bool refused;
        size_t messages; // wrong-password notices
    };
    // An empty preset leads to the dialog. A wrong preset fails without a notice and isn't counted
    // as refused, while a cancel is refused silently. Three wrong entries use up the dialog's
    // attempts and give one notice, not three.
    const Case cases[] = {
        {"preset right", "opensesame", {}, true, false, 0},
        {"preset wrong", "wrongword", {}, false, false, 0},
        {"typed right", "", {"opensesame"}, true, false, 0},
        {"cancelled", "", {""}, false, true, 0},
        {"three wrong", "", {"wrong1", "wrong2", "wrong3"}, false, true, 1},
    };
    for (const Case& c : cases) {
        ListedPasswords runner(c.typed);
        PasswordDialogRunner* previous = InstallPasswordDialogRunner(&runner);
        // The responder keeps what it has shown across the cases, so the notices are counted from
        // this point.
        const size_t before = prompts.Shown().size();
        CZelDoc doc;
        doc.m_openPassword = c.preset;
        EXPECT_EQ(doc.LoadFromCompoundFile(path), c.opens) << c.what;
        EXPECT_EQ(doc.m_passwordRefused != 0, c.refused) << c.what;
        // A wrong preset sets this flag during the load, and LoadFromStorage must have cleared it
        // again.
        EXPECT_FALSE(CZelDoc::GetLoadContext().passwordFailed) << c.what;
        size_t notices = 0;
        // The mask picks the icon bits out of the message type, so the buttons don't affect the
        // count.
        for (size_t i = before; i < prompts.Shown().size(); ++i)
            notices += (prompts.Shown()[i].type & 0xF0) == fw::MB_ICONSTOP;
        EXPECT_EQ(notices, c.messages) << c.what;
        if (c.opens) {
            TCLine* line = doc.GetBodyPages()->GetAt(0)->GetFirstLine();
            ASSERT_NE(line, nullptr) << c.what;
            EXPECT_EQ(TestDoc::Text(line), QStringLiteral("secret\n"));
        }
        // The runner is local to this round, so the earlier one is put back before it goes.
        InstallPasswordDialogRunner(previous);
    }
    EXPECT_TRUE(shown.empty());
}

} // namespace
