// Opening, saving, new and close through the document template, as the program runs them.
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "docfile/docpaths.h"
#include "docfile/olefile_testing.h"
#include "docfile/doctemplate.h"
#include "docfile/openlock.h"
#include "docfile/zeldoc.h"
#include "doctools/docpassword.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "layout/navigation_testdoc.h"
#include "model/labelsheet.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/scriptlist.h"
#include "profilebook/userreginfo.h"

namespace {

class DocLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("letter.mrt"));
        previousHook = SetModelMessageHook([this](int id, const std::vector<int>&) { shown.push_back(id); });
    }
    void TearDown() override
    {
        SetModelMessageHook(previousHook);
        CZelDoc::SetSaveFaultForTesting(-1);
    }

    QStringList Files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString path;
    std::vector<int> shown;
    ModelMessageHook previousHook;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
};

// The text of the first line of the first body page.
QString FirstText(const CZelDoc& doc)
{
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    return page ? TestDoc::Text(page->GetFirstLine()) : QString();
}

// A document with one text line, as a test builds it: the line replaces a new document's empty
// paragraph.
void AddText(CZelDoc& doc, const QString& text)
{
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    TCFrame* frame = page->GetFirstFrame();
    if (!frame) {
        frame = new TCFrame;
        frame->m_type = TCFrame::kBodyText;
        frame->m_id = doc.NewFrameId();
        page->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
        frame->SetPage(page, 0);
    }
    frame->EnsureLineList()->DeleteAll();
    TestDoc::AddLine(frame, text, true, true);
}

TEST_F(DocLife, NewSaveOpenKeepsTextLabelSheetAndScripts)
{
    {
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_newDocument, 1);
        EXPECT_TRUE(doc->GetTitle().startsWith(templ.GetDocName()));
        ASSERT_NE(doc->GetLabel(), nullptr);
        ASSERT_NE(doc->GetScriptList(), nullptr);
        AddText(*doc, QStringLiteral("dear sir\n"));
        doc->GetLabel()->ParseDefinition(QStringLiteral("7,Address,1,2,0.5,0.25,3,4,1,1,8.5,11,2,3,5,6,0.1,0.2"));
        ASSERT_TRUE(doc->IsLabelDocument());
        QFile script(dir.filePath(QStringLiteral("greet.bas")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("Sub Main\nEnd Sub\n");
        script.close();
        ASSERT_EQ(doc->GetScriptList()->AddScript(QStringLiteral("Greet"), QStringLiteral("says hello"),
                                                  script.fileName(), QString(), TCScriptList::kContent),
                  1);
        doc->SetModifiedMark();
        ASSERT_TRUE(doc->DoSave(path, true));
        EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(doc->GetTitle(), QStringLiteral("letter.mrt"));
    }
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(FirstText(*doc), QStringLiteral("dear sir\n"));
    EXPECT_TRUE(doc->IsLabelDocument());
    EXPECT_EQ(doc->GetLabel()->m_name, QStringLiteral("Address"));
    EXPECT_FLOAT_EQ(doc->GetLabel()->GetSheetWidth(), 8.5f);
    ASSERT_EQ(doc->GetScriptList()->GetCount(), 1);
    int pos = doc->GetScriptList()->GetFirstPosition();
    TCScriptItem* item = doc->GetScriptList()->GetNextItem(pos);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_name, QStringLiteral("Greet"));
    const std::vector<uint8_t>& content = item->GetContent();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(content.data()), qsizetype(content.size())),
              QByteArray("Sub Main\nEnd Sub\n"));
    // Every document this program opens is read-only and loaded.
    EXPECT_TRUE(doc->m_flags & CZelDoc::kReadOnly);
    EXPECT_EQ(doc->m_loaded, 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(DocLife, SavingInPlaceLeavesOneFileAndAFailedSaveKeepsTheOldOne)
{
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    AddText(*doc, QStringLiteral("version one\n"));
    ASSERT_TRUE(doc->DoSave(path, true));
    const QString lockName = QFileInfo(TCOpenLock::LockFilePath(path)).fileName();
    EXPECT_EQ(Files(), QStringList({QStringLiteral("letter.mrt"), lockName}));

    // In place (the Save command names the document's own path): the same single file, and no
    // temporary beside it.
    ASSERT_TRUE(doc->DoSave(doc->GetPathName(), true));
    EXPECT_EQ(Files(), QStringList({QStringLiteral("letter.mrt"), lockName}));

    // The disk fills up half-way through the next save: the user is told the disk is full, and
    // the old document is still there whole.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TestDoc::AddLine(page->GetBodyFrames().GetFirst(), QStringLiteral("version two\n"), true, true);
    CZelDoc::SetSaveFaultForTesting(oldBytes.size() / 2);
    const size_t promptsBefore = prompts.Shown().size();
    EXPECT_FALSE(doc->DoSave(doc->GetPathName(), true));
    CZelDoc::SetSaveFaultForTesting(-1);
    EXPECT_EQ(shown, std::vector<int>({CZelDoc::kDiskFullMessage}));
    EXPECT_EQ(prompts.Shown().size(), promptsBefore); // not the general save-failed notice as well
    EXPECT_EQ(Files(), QStringList({QStringLiteral("letter.mrt"), lockName}));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);

    CZelDoc reread;
    ASSERT_TRUE(reread.LoadFromCompoundFile(path));
    EXPECT_EQ(FirstText(reread), QStringLiteral("version one\n"));
}

// The options object for one test; the previous one comes back afterwards.
class ScopedOptions {
public:
    ScopedOptions() : m_previous(GetAppEnv()) { SetAppEnv(&env); }
    ~ScopedOptions() { SetAppEnv(m_previous); }
    ScopedOptions(const ScopedOptions&) = delete;
    ScopedOptions& operator=(const ScopedOptions&) = delete;
    TCAppEnv env;

private:
    TCAppEnv* m_previous;
};

// The summary of a saved file as olefile reads it: "name=value" per line.
QString OlefileSummary(const QString& path)
{
    return olefiletest::Run("import olefile,sys\n"
                            "m=olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                            "for k in ('author','last_saved_by','num_pages','num_words','num_chars'):\n"
                            "  v=getattr(m,k)\n"
                            "  v=v.decode('utf-8') if isinstance(v,bytes) else str(v)\n"
                            // olefile keeps the terminating zero of UTF-16 strings.
                            "  print(k+'='+v.rstrip('\\x00'))\n",
                            path);
}

TEST_F(DocLife, SavingCountsWordsAndCharactersAndNamesTheUser)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    fw::TempProfile profile;
    {
        CUserRegInfo info;
        ASSERT_EQ(info.OpenWrite(), 1);
        ASSERT_EQ(info.SetValue(0, QStringLiteral("Kim Minji")), 1);
    }
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    AddText(*doc, QStringLiteral("Dear  Mr\tKim,\n"));
    TestDoc::AddLine(doc->GetBodyPages()->GetAt(0)->GetFirstFrame(), QStringLiteral("see you\n"), true, true);
    ASSERT_TRUE(doc->DoSave(path, true));
    // Words end at spaces, tabs and paragraph ends; the characters counted are those of words.
    EXPECT_EQ(OlefileSummary(path).toStdString(), "author=Kim Minji\n"
                                                  "last_saved_by=Kim Minji\n"
                                                  "num_pages=1\n"
                                                  "num_words=5\n"
                                                  "num_chars=16\n");

    // Somebody else saves it next: the author stays, the last author changes.
    {
        CUserRegInfo info;
        ASSERT_EQ(info.OpenWrite(), 1);
        ASSERT_EQ(info.SetValue(0, QStringLiteral("Lee")), 1);
    }
    ASSERT_TRUE(doc->DoSave(doc->GetPathName(), true));
    EXPECT_TRUE(OlefileSummary(path).startsWith(QStringLiteral("author=Kim Minji\nlast_saved_by=Lee\n")))
        << OlefileSummary(path).toStdString();
}

TEST_F(DocLife, FieldsAreUpdatedBeforeASaveWhenTheOptionsAskAndTheDocumentLetsThem)
{
    ScopedOptions options;
    int updates = 0;
    auto& slot = CZelDoc::GetServices().updateAllFields;
    const auto previousSlot = slot;
    slot = [&updates](CZelDoc&) { ++updates; };
    struct Restore {
        std::function<void(CZelDoc&)>& slot;
        std::function<void(CZelDoc&)> previous;
        ~Restore() { slot = previous; }
    } restore {slot, previousSlot};

    struct Case {
        const char* what;
        bool option;
        bool secondField;
        uint32_t flags;
        bool label;
        int updates;
    } cases[] = {
        {"option on", true, true, 0, false, 1},
        {"option off", false, true, 0, false, 0},
        {"one field only", true, false, 0, false, 0},
        {"document bit 27", true, true, 0x08000000, false, 0},
        {"document bit 28", true, true, 0x10000000, false, 0},
        {"label sheet", true, true, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.env.SetOptionU32(TCAppEnv::kUpdateFieldsOnSaveOption, c.option ? 1 : 0);
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        AddText(*doc, QStringLiteral("text\n"));
        if (c.secondField) {
            auto link = std::make_unique<TCField_Hyper>();
            link->m_linkKind = TCField_Hyper::kWeb;
            link->m_address = QStringLiteral("http://example.org/");
            link->SetName(QStringLiteral("home"));
            std::unique_ptr<TCField> field = std::move(link);
            ASSERT_NE(doc->GetFieldArray()->AddField(field), 0);
        }
        ASSERT_EQ(doc->GetFieldArray()->GetSize() > 1, c.secondField);
        doc->m_flags |= c.flags;
        if (c.label)
            doc->GetLabel()->m_kind = 1;
        updates = 0;
        ASSERT_TRUE(doc->DoSave(path, true));
        EXPECT_EQ(updates, c.updates);
        doc->SetModifiedMark(false);
        ASSERT_TRUE(templ.CloseDocument(doc));
    }
}

TEST_F(DocLife, ADamagedCompoundFileIsReplacedOnlyWhenTheUserAgrees)
{
    ScopedOptions options;
    fw::SetResourceLookup([](unsigned id) -> const char* {
        return id == 21563 ? "replace the damaged file?" : id == 21564 ? "not saved" : nullptr;
    });
    struct Restore {
        ~Restore() { fw::SetResourceLookup(nullptr); }
    } restore;
    const QByteArray damaged = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(700, 'x');
    const QByteArray plain("just some notes\n");

    struct Case {
        const char* what;
        bool check;
        QByteArray old;
        int answer; // 0: no question expected
        bool saved;
    } cases[] = {
        {"damaged, the user declines", true, damaged, fw::IDNO, false},
        {"damaged, the user agrees", true, damaged, fw::IDYES, true},
        {"not a compound file", true, plain, 0, true},
        {"check switched off", false, damaged, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.env.SetOptionU8(TCAppEnv::kCheckTargetOption, c.check ? 1 : 0);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(c.old);
        old.close();
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        AddText(*doc, QStringLiteral("text\n"));
        const size_t before = prompts.Shown().size();
        if (c.answer)
            prompts.Queue(c.answer);
        EXPECT_EQ(doc->DoSave(path, true), c.saved);
        std::vector<QString> asked;
        for (size_t i = before; i < prompts.Shown().size(); ++i)
            asked.push_back(prompts.Shown()[i].text);
        if (!c.answer)
            EXPECT_TRUE(asked.empty());
        else if (c.saved)
            EXPECT_EQ(asked, std::vector<QString>({QStringLiteral("replace the damaged file?")}));
        else
            EXPECT_EQ(asked, std::vector<QString>({QStringLiteral("replace the damaged file?"), QStringLiteral("not saved")}));
        QFile now(path);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        if (c.saved)
            EXPECT_TRUE(fw::CompoundFile::Open(path)->Root()->Exists(QStringLiteral("Contents")));
        else
            EXPECT_EQ(now.readAll(), c.old);
        doc->SetModifiedMark(false);
        ASSERT_TRUE(templ.CloseDocument(doc));
    }
}

TEST_F(DocLife, SaveNeedsANameFromTheDialog)
{
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    // Without a save dialog a nameless document cannot be saved.
    EXPECT_FALSE(doc->DoSave(QString(), true));
    EXPECT_EQ(doc->m_saveInProgress, 0);

    CZelDoc::Services saved = CZelDoc::GetServices();
    QString proposed;
    int flags = 0;
    CZelDoc::GetServices().askSaveName = [&](CZelDoc&, QString& name, int& code, int f) {
        proposed = name;
        flags = f;
        name = path;
        code = 0;
        return true;
    };
    doc->SetTitle(QStringLiteral("Plan: a|b"));
    EXPECT_TRUE(doc->DoSave(QString(), true));
    CZelDoc::GetServices() = saved;
    // The proposal stops before the first character a file name must not hold.
    EXPECT_EQ(proposed, QStringLiteral("Plan"));
    EXPECT_EQ(flags, 8);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(DocLife, OpeningReplacesAnUntouchedNewDocumentOnlyOnSuccess)
{
    {
        TCDocTemplate writer;
        CZelDoc* doc = writer.OpenDocumentFile(QString());
        AddText(*doc, QStringLiteral("saved\n"));
        ASSERT_TRUE(doc->DoSave(path, true));
    }
    TCDocTemplate templ;
    CZelDoc* fresh = templ.OpenDocumentFile(QString());
    ASSERT_NE(fresh, nullptr);

    struct Case {
        const char* what;
        QString file;
        int message; // -1: none
    };
    QFile garbage(dir.filePath(QStringLiteral("garbage.mrt")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a document at all");
    garbage.close();
    const Case failures[] = {
        {"missing", dir.filePath(QStringLiteral("none.mrt")), TCDocTemplate::kMissingMessage},
        {"foreign", garbage.fileName(), -1},
    };
    for (const Case& c : failures) {
        shown.clear();
        EXPECT_EQ(templ.OpenDocumentFile(c.file), nullptr) << c.what;
        EXPECT_EQ(shown, c.message < 0 ? std::vector<int>{} : std::vector<int>{c.message}) << c.what;
        EXPECT_EQ(templ.GetDocumentCount(), 1) << c.what;
        EXPECT_EQ(templ.GetActiveDocument(), fresh) << c.what;
    }

    CZelDoc* opened = templ.OpenDocumentFile(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(templ.GetDocumentCount(), 1);
    EXPECT_EQ(templ.GetActiveDocument(), opened);
    EXPECT_EQ(FirstText(*opened), QStringLiteral("saved\n"));
}

TEST_F(DocLife, ClosingAsksOnlyForChangedDocumentsOfOurOwn)
{
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    doc->SetModifiedMark();
    prompts.Queue(fw::IDCANCEL);
    EXPECT_FALSE(templ.CloseDocument(doc));
    EXPECT_EQ(templ.GetDocumentCount(), 1);
    prompts.Queue(fw::IDNO);
    EXPECT_TRUE(templ.CloseDocument(doc));
    EXPECT_EQ(templ.GetDocumentCount(), 0);
    EXPECT_EQ(prompts.Shown().size(), 2u);

    // A read-only document with changes closes without a prompt, unless it is read-only by its
    // own security setting.
    CZelDoc* readOnly = templ.OpenDocumentFile(QString());
    readOnly->m_flags |= CZelDoc::kReadOnly;
    readOnly->SetModifiedMark();
    EXPECT_TRUE(templ.CloseDocument(readOnly));
    EXPECT_EQ(prompts.Shown().size(), 2u);
    CZelDoc* own = templ.OpenDocumentFile(QString());
    own->m_flags |= CZelDoc::kReadOnly;
    own->m_flags2 |= CZelDoc::kOwnReadOnly;
    own->SetModifiedMark();
    prompts.Queue(fw::IDNO);
    EXPECT_TRUE(templ.CloseDocument(own));
    EXPECT_EQ(prompts.Shown().size(), 3u);

    // Full screen keeps every document open.
    CZelDoc* shownFull = templ.OpenDocumentFile(QString());
    CZelDoc::FullScreenView() = true;
    EXPECT_FALSE(templ.CloseDocument(shownFull));
    CZelDoc::FullScreenView() = false;
    EXPECT_EQ(templ.GetDocumentCount(), 1);
}

TEST_F(DocLife, TwoProgramsHoldingADocumentAreCounted)
{
    {
        TCDocTemplate writer;
        CZelDoc* doc = writer.OpenDocumentFile(QString());
        AddText(*doc, QStringLiteral("shared\n"));
        ASSERT_TRUE(doc->DoSave(path, true));
    }
    EXPECT_EQ(CountOpenLockEntries(path), -1); // closing the writer removed the lock file

    TCDocTemplate templ;
    CZelDoc* mine = templ.OpenDocumentFile(path);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(CountOpenLockEntries(path), 1);

    // A second program opens the same document, reports, and waits to be told to close it.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 'x';
        {
            TCDocTemplate other;
            CZelDoc* doc = other.OpenDocumentFile(path);
            c = doc && FirstText(*doc) == QStringLiteral("shared\n") ? 'o' : 'x';
            if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1)
                ::_exit(2);
            other.CloseAllDocuments();
        }
        c = 'c';
        ::_exit(::write(toParent[1], &c, 1) == 1 ? 0 : 2);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'o');
    EXPECT_EQ(CountOpenLockEntries(path), 2);
    EXPECT_TRUE(IsDocumentFree(path)); // viewers never mark themselves as the document's editor

    ASSERT_EQ(::write(toChild[1], "q", 1), 1);
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'c');
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(CountOpenLockEntries(path), 1);

    EXPECT_TRUE(templ.CloseDocument(mine));
    EXPECT_FALSE(QFile::exists(TCOpenLock::LockFilePath(path)));
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// The flag word of each entry of the document's lock file.
std::vector<uint32_t> LockEntryFlags(const QString& path)
{
    QFile f(TCOpenLock::LockFilePath(path));
    std::vector<uint32_t> flags;
    if (!f.open(QIODevice::ReadOnly))
        return flags;
    const QByteArray bytes = f.readAll();
    for (qsizetype at = qsizetype(TCOpenLock::kHeaderSize); at + qsizetype(TCOpenLock::kEntrySize) <= bytes.size();
         at += qsizetype(TCOpenLock::kEntrySize))
        flags.push_back(fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData()) + at + 276));
    return flags;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(DocLife, ADocumentAnotherProgramHoldsIsNotReplacedUnderIt)
{
    {
        TCDocTemplate writer;
        CZelDoc* doc = writer.OpenDocumentFile(QString());
        AddText(*doc, QStringLiteral("theirs\n"));
        ASSERT_TRUE(doc->DoSave(path, true));
    }
    const QByteArray theirs = FileBytes(path);

    // Another program opens the document first and keeps it open until told.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 'x';
        TCDocTemplate other;
        c = other.OpenDocumentFile(path) ? 'o' : 'x';
        if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1)
            ::_exit(2);
        other.CloseAllDocuments();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'o');
    EXPECT_EQ(LockEntryFlags(path), std::vector<uint32_t>{1u}); // a shared entry, not an editor's

    // Save As onto it is refused with the holder named, and the file is left as it was.
    TCDocTemplate templ;
    CZelDoc* mine = templ.OpenDocumentFile(QString());
    AddText(*mine, QStringLiteral("mine\n"));
    size_t before = prompts.Shown().size();
    EXPECT_FALSE(mine->DoSave(path, true));
    EXPECT_EQ(prompts.Shown().size(), before + 1);
    EXPECT_EQ(FileBytes(path), theirs);

    // Opened second, the document is saved in place only once the first holder has gone.
    CZelDoc* second = templ.OpenDocumentFile(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LockEntryFlags(path), (std::vector<uint32_t>{1u, 1u}));
    second->m_flags2 |= CZelDoc::kOwnReadOnly; // lets the Save command through the read-only mark
    TestDoc::AddLine(second->GetBodyPages()->GetAt(0)->GetBodyFrames().GetFirst(), QStringLiteral("more\n"));
    before = prompts.Shown().size();
    second->FileSave();
    EXPECT_EQ(prompts.Shown().size(), before + 1);
    EXPECT_EQ(FileBytes(path), theirs);

    ASSERT_EQ(::write(toChild[1], "q", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    second->FileSave();
    EXPECT_NE(FileBytes(path), theirs);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

TEST(DocPaths, PathsTellCaseApart)
{
    EXPECT_FALSE(ComparePaths(QStringLiteral("/tmp/docs/a.mrt"), QStringLiteral("/tmp/docs/A.mrt")));
    EXPECT_TRUE(ComparePaths(QStringLiteral("/tmp/docs/./a.mrt"), QStringLiteral("/tmp/docs/a.mrt")));
    EXPECT_TRUE(ComparePaths(QStringLiteral("/tmp/x/../docs/a.mrt"), QStringLiteral("/tmp/docs/a.mrt")));
}

TEST_F(DocLife, AWrongPasswordWithTheRightCheckByteIsRefused)
{
    const QByteArray right = CDocPassword::PasswordBytes(QStringLiteral("opensesame"));
    uint8_t digest[8] = {};
    uint8_t check = 0;
    ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(right.constData()), int(right.size()), digest,
                                         &check));
    // One password in 256 shares the check byte; find one.
    QString impostor;
    for (int i = 0; i < 100000 && impostor.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("guess%1").arg(i);
        const QByteArray bytes = CDocPassword::PasswordBytes(candidate);
        uint8_t d[8] = {};
        uint8_t k = 0;
        if (CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), d, &k) &&
            k == check && std::memcmp(d, digest, 8) != 0)
            impostor = candidate;
    }
    ASSERT_FALSE(impostor.isEmpty());
    {
        CZelDoc doc;
        AddText(doc, QStringLiteral("secret\n"));
        doc.m_flags |= CZelDoc::kPassword;
        std::memcpy(doc.m_passwordDigest, digest, 8);
        doc.m_passwordCheck = check;
        ASSERT_TRUE(doc.SaveToCompoundFile(path));
    }
    for (bool preset : {true, false}) {
        const size_t before = prompts.Shown().size();
        CZelDoc doc;
        struct Typed : PasswordDialogRunner {
            QString text;
            int Run(CDocPasswordDlg& dlg) override
            {
                dlg.m_entered = text;
                return dlg.OnOK() ? fw::IDOK : fw::IDCANCEL;
            }
        } typed;
        typed.text = impostor;
        PasswordDialogRunner* previous = InstallPasswordDialogRunner(&typed);
        if (preset)
            doc.m_openPassword = impostor;
        EXPECT_FALSE(doc.OnOpenDocument(path)) << preset;
        InstallPasswordDialogRunner(previous);
        // Nothing of what the failed open read stays behind (a fresh document's empty paragraph may).
        EXPECT_FALSE(FirstText(doc).contains(QStringLiteral("secret"))) << preset;
        // Typed: the wrong-password notice once; given in advance: silence.
        ASSERT_EQ(prompts.Shown().size(), before + (preset ? 0 : 1)) << preset;
        if (!preset) {
            EXPECT_EQ(prompts.Shown().back().type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
        }
    }
}

} // namespace
