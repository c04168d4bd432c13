// The view's file, document-tool and launch commands with real programs: the user's tool entries
// run programs without a shell, the maker's programs and the fax bridge are not there, and the
// document-management hand-over starts a program that reads the profile and the copy and answers.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/appenv.h"
#include "app/filedialog.h"
#include "app/services.h"
#include "caret/caret.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "doctools/bookbind.h"
#include "doctools/docpassword.h"
#include "docfile/summaryinfo.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "framework/xvfb_testing.h"
#include "layout/navigation_testdoc.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "view/viewdialogs.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

constexpr char kChildVariable[] = "MIR_DOCUMENT_MANAGEMENT_CHILD";
constexpr char kWindowVariable[] = "MIR_DOCUMENT_MANAGEMENT_WINDOW";

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool WaitForFile(const QString& path, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < ms)
        QThread::msleep(20);
    QThread::msleep(100); // the writer finishes its line
    return QFile::exists(path);
}

QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteExecutable(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The main frame as the view sees it: its tool entries, and what is posted to it.
class StubFrame : public TCViewMainFrame {
public:
    QRect GetFrameRect() const override { return {}; }
    bool IsMaximized() const override { return false; }
    void Restore() override {}
    void PlaceAndShow(const QRect&, int) override {}
    void EnterFullScreen() override {}
    void LeaveFullScreen() override {}
    void ShowFullScreenBar(bool) override {}
    void PostCommand(int id) override { posted.push_back(id); }
    QStringList ToolCommandLines() const override { return tools; }
    QStringList tools;
    std::vector<int> posted;
};

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid());
        env.SetDefaults();
        SetAppEnv(&env);
        ViewServices().mainFrame = &frame;
        doc = templ.OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        TCFrame* body = doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        body->EnsureLineList()->DeleteAll();
        TestDoc::AddLine(body, QStringLiteral("handed over\n"), true, true);
        doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0);
        path = dir.filePath(QStringLiteral("report.mrt"));
        ASSERT_TRUE(doc->DoSave(path, true));
        doc->SetModifiedMark(false);
        view = std::make_unique<CZelView>(doc);
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        view.reset();
        if (doc) {
            doc->SetModifiedMark(false);
            templ.CloseDocument(doc);
        }
        SetAppEnv(previousEnv);
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> out;
        for (const fw::PromptRequest& r : prompts.Shown())
            out.push_back(r.text);
        return out;
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    ScopedViewServices services;
    StubFrame frame;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    TCDocTemplate templ;
    CZelDoc* doc = nullptr;
    QString path;
    std::unique_ptr<CZelView> view;
};

} // namespace

TEST_F(FileCommands, ToolEntriesRunProgramsWithTheirArgumentsAndNoShell)
{
    const QString tools = dir.filePath(QStringLiteral("tools"));
    ASSERT_TRUE(QDir().mkpath(tools));
    // A program that writes its arguments one a line into the file named by its first argument
    // (X.EXE keeps its log beside it).
    WriteExecutable(tools + QStringLiteral("/X.EXE"),
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/x.log\"\n");
    WriteExecutable(tools + QStringLiteral("/run"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/run.log\"\n");
    QStringList scripts;
    ViewServices().runScriptFile = [&](const QString& entry, int, int) {
        scripts << entry;
        return 1;
    };
    frame.tools = {tools + QStringLiteral("/X.EXE -A \"B C\""), tools + QStringLiteral("/macro.sbl"),
                   tools + QStringLiteral("/missing.exe"), tools + QStringLiteral("/run one;two $(touch ") + tools
                                                              + QStringLiteral("/pwned)")};

    ASSERT_TRUE(view->OnCommand(4747));
    ASSERT_TRUE(WaitForFile(tools + QStringLiteral("/x.log")));
    EXPECT_EQ(ReadAll(tools + QStringLiteral("/x.log")), QStringLiteral("-A\nB C\n"));
    // The extension is found whatever its case; the script runner gets the entry as it is.
    ASSERT_TRUE(view->OnCommand(4748));
    EXPECT_EQ(scripts, QStringList{tools + QStringLiteral("/macro.sbl")});
    // A program that is not there: the entry is named in the message.
    ASSERT_TRUE(view->OnCommand(4749));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages().back(), fw::FillStrings(fw::LoadResourceString(20070), {frame.tools[2]}));
    // A program without ".EXE": its words are its arguments, ";" and "$(…)" among them as they are.
    ASSERT_TRUE(view->OnCommand(4750));
    ASSERT_TRUE(WaitForFile(tools + QStringLiteral("/run.log")));
    EXPECT_EQ(ReadAll(tools + QStringLiteral("/run.log")),
              QStringLiteral("one;two\n$(touch\n") + tools + QStringLiteral("/pwned)\n"));
    EXPECT_FALSE(QFile::exists(tools + QStringLiteral("/pwned")));
    // Past the list: nothing at all.
    ASSERT_TRUE(view->OnCommand(4751));
    EXPECT_EQ(Messages().size(), 1u);

    // Without the script runner the user is told that scripts cannot run yet.
    ViewServices().runScriptFile = nullptr;
    ASSERT_TRUE(view->OnCommand(4748));
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages().back(), fw::FillStrings(fw::LoadResourceString(22961), {frame.tools[1]}));
}

TEST_F(FileCommands, TheMakersProgramsAndTheFaxBridgeAreNotThereAndNothingStartsOrIsWritten)
{
    // Temporary files of this process go into a folder of the test's own.
    const QString temp = dir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (int id : {4007, 4008, 4013})
        EXPECT_TRUE(view->OnCommand(id));
    EXPECT_EQ(Messages(), (std::vector<QString>{fw::LoadResourceString(22960),
                                                QStringLiteral("TDocMgr2005.exe") + fw::LoadResourceString(21471),
                                                QStringLiteral("TFind2005.exe") + fw::LoadResourceString(21471)}));
    EXPECT_TRUE(QDir(temp).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // A read-only document is not sent at all.
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_TRUE(view->OnCommand(4007));
    EXPECT_EQ(Messages().size(), 3u);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    if (previousTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);
}

TEST_F(FileCommands, TheDocumentToolsRunTheirDialogsOnWorkingCopies)
{
    // Book binding: OK replaces the list; a read-only document gets no dialog.
    fw::ui::ScopedDialogScript script;
    script.Answer<TCBookBindRecord>(TCBookBindRecord::kTemplate, [&](TCBookBindRecord& r) {
        EXPECT_EQ(r.path, doc->GetPathName());
        EXPECT_EQ(r.title, doc->GetTitle());
        r.list.m_paths = {QStringLiteral("/books/two.mrt")};
        r.list.m_mode = TCBookBindArray::kContinue;
        return fw::IDOK;
    });
    EXPECT_TRUE(view->OnCommand(4011));
    EXPECT_EQ(doc->GetTypesetInfo()->GetBookBinding().m_paths, std::vector<QString>{QStringLiteral("/books/two.mrt")});
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_TRUE(view->OnCommand(4011));
    EXPECT_EQ(script.Shown().size(), 1u);

    // Attachments: shown on a read-only document too, but its OK changes nothing.
    const QString attached = dir.filePath(QStringLiteral("note.txt"));
    QFile note(attached);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("note");
    note.close();
    script.Answer<TCAttachRecord>(TCAttachRecord::kTemplate, [&](TCAttachRecord& r) {
        auto entry = std::make_unique<TCAttachFile>();
        entry->m_name = attached;
        entry->m_state = TCAttachFile::kAttached;
        r.list->Add(std::move(entry));
        return fw::IDOK;
    });
    EXPECT_TRUE(view->OnCommand(4012));
    EXPECT_EQ(doc->GetAttachArray()->GetSize(), 0u);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(view->OnCommand(4012));
    ASSERT_EQ(doc->GetAttachArray()->GetSize(), 1u);
    EXPECT_EQ(doc->GetAttachArray()->GetAt(0)->m_name, attached);

    // Summary sheet: OK stores the texts and marks the document modified.
    script.Answer<TCSummarySheetRecord>(TCSummarySheetRecord::kTemplate, [](TCSummarySheetRecord& r) {
        EXPECT_EQ(r.firstPage, 0);
        r.values.subject = QStringLiteral("quarterly");
        return fw::IDOK;
    });
    EXPECT_TRUE(view->OnCommand(4009));
    EXPECT_TRUE(doc->IsModified());
    doc->SetModifiedMark(false);

    // Password: a new one sets the flag, the digest and the kind; removing it clears them.
    struct Typist : PasswordDialogRunner {
        QStringList entries;
        int Run(CDocPasswordDlg& d) override
        {
            if (entries.isEmpty())
                return fw::IDCANCEL;
            d.m_entered = entries.takeFirst();
            return d.OnOK() ? fw::IDOK : fw::IDCANCEL;
        }
    } typist;
    PasswordDialogRunner* previousRunner = InstallPasswordDialogRunner(&typist);
    typist.entries = {QStringLiteral("secret1"), QStringLiteral("secret1")};
    EXPECT_TRUE(view->OnCommand(4010));
    EXPECT_TRUE(doc->m_flags & CZelDoc::kPassword);
    const QByteArray bytes = CDocPassword::PasswordBytes(QStringLiteral("secret1"));
    EXPECT_TRUE(CDocPassword::CheckEntered(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()),
                                           doc->m_passwordDigest));
    EXPECT_EQ(doc->m_passwordCheck, CDocPassword::CheckByte(doc->m_passwordDigest));
    // Cancelled: as it was.
    EXPECT_TRUE(view->OnCommand(4010));
    EXPECT_TRUE(doc->m_flags & CZelDoc::kPassword);
    prompts.Queue(fw::IDYES);
    typist.entries = {QStringLiteral("secret1"), QString()};
    EXPECT_TRUE(view->OnCommand(4010));
    EXPECT_FALSE(doc->m_flags & CZelDoc::kPassword);
    EXPECT_EQ(doc->m_passwordCheck, 0);
    // A read-only document keeps its password as it is.
    doc->m_flags |= CZelDoc::kReadOnly;
    typist.entries = {QStringLiteral("other11"), QStringLiteral("other11")};
    EXPECT_TRUE(view->OnCommand(4010));
    EXPECT_FALSE(doc->m_flags & CZelDoc::kPassword);
    EXPECT_EQ(typist.entries.size(), 2);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    InstallPasswordDialogRunner(previousRunner);
}

TEST_F(FileCommands, SaveAsWritesACopyOfAReadOnlyDocumentWithTheViewsState)
{
    const QString copy = dir.filePath(QStringLiteral("copy.mrt"));
    fw::ui::ScopedDialogScript script;
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        r.files = {copy};
        return fw::IDOK;
    });
    doc->m_flags |= CZelDoc::kReadOnly;
    view->GetZelOp()->m_zoom = 150;
    EXPECT_TRUE(view->OnCommand(57604));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(doc->GetZelOp()->m_zoom, 150);
    CZelDoc reread;
    ASSERT_TRUE(reread.LoadFromCompoundFile(copy));
    EXPECT_EQ(reread.GetZelOp()->m_zoom, 150);
    // Save does nothing to a read-only document.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_TRUE(view->OnCommand(57603));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_EQ(script.Shown().size(), 1u);
}

// ---- the document-management hand-over ---------------------------------------------------------

// Run by the hand-over as its outside program: reads what the program left in the profile and the
// copy, logs them, and answers with the result the parent test asked for.
TEST(DocumentManagement, OutsideProgram)
{
    const QString folder = qEnvironmentVariable(kChildVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the hand-over of FileCommands.TheDocumentManagementHandOver";
    const QString section = QStringLiteral("EDMS");
    const QString docPath = fw::GetProfileString(section, QStringLiteral("DocPath"));
    const QString copy = fw::GetProfileString(section, QStringLiteral("TempDocPath"));
    const QString same = !copy.isEmpty() && ReadBytes(copy) == ReadBytes(docPath) ? QStringLiteral("same")
                                                                                   : QStringLiteral("differs");
    const QString where = QFileInfo(copy).dir() == QFileInfo(docPath).dir() ? QStringLiteral("beside") : copy;
    QFile log(folder + QStringLiteral("/seen.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QStringLiteral("ZelDocID=%1\nEDMSDocID=%2\nResult=%3\nDocPath=%4\nTempDocPath=%5\ncopy=%6\n")
                  .arg(fw::GetProfileInt(section, QStringLiteral("ZelDocID"), -1))
                  .arg(fw::GetProfileInt(section, QStringLiteral("EDMSDocID"), -1))
                  .arg(fw::GetProfileInt(section, QStringLiteral("Result"), -1))
                  .arg(docPath, where, same)
                  .toUtf8());
    log.close();
    // A moment of work, so that the program waits while its windows paint.
    QThread::msleep(700);
    fw::WriteProfileInt(section, QStringLiteral("Result"), ReadAll(folder + QStringLiteral("/answer")).toInt());
    fw::WriteProfileInt(section, QStringLiteral("EDMSDocID"), 4242);
}

TEST_F(FileCommands, TheDocumentManagementHandOver)
{
    const QString section = QStringLiteral("EDMS");
    // The outside program: this test program, running the test above.
    const QString program = dir.filePath(QStringLiteral("edms"));
    WriteExecutable(program, QStringLiteral("#!/bin/sh\nexec \"%1\" --gtest_filter=DocumentManagement.OutsideProgram\n")
                                 .arg(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                                 .toUtf8());
    fw::WriteProfileString(section, QStringLiteral("AppPath"), program);
    fw::WriteProfileInt(section, QStringLiteral("EDMSEnable"), 1);
    fw::WriteProfileInt(section, QStringLiteral("CopyFile"), 1);
    // A file of the user's that happens to have the name the copy once had stays as it is.
    const QString userTmp = dir.filePath(QStringLiteral("report.tmp"));
    QFile keep(userTmp);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    qputenv(kChildVariable, QFile::encodeName(dir.path()));
    QFile answer(dir.filePath(QStringLiteral("answer")));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("1");
    answer.close();
    doc->m_outsideDocumentId = 17;

    // The windows keep painting while the program waits.
    view->show();
    Pump(100);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->viewport()->installEventFilter(&counter);
    QTimer::singleShot(200, view.get(), [&] { view->viewport()->update(); });

    ASSERT_TRUE(view->OnCommand(4015));
    view->viewport()->removeEventFilter(&counter);
    EXPECT_GT(counter.paints, 0);
    const QString seen = ReadAll(dir.filePath(QStringLiteral("seen.log")));
    EXPECT_EQ(seen, QStringLiteral("ZelDocID=%1\nEDMSDocID=17\nResult=0\nDocPath=%2\nTempDocPath=beside\ncopy=same\n")
                        .arg(doc->GetSerial())
                        .arg(QFileInfo(path).absoluteFilePath()));
    // Result 1: the document takes the program's id and closes; the values are reset, the copy is
    // gone and the user's file is untouched.
    EXPECT_EQ(doc->m_outsideDocumentId, 4242);
    EXPECT_EQ(frame.posted, std::vector<int>{57602});
    EXPECT_EQ(fw::GetProfileInt(section, QStringLiteral("Result"), -1), 0);
    EXPECT_EQ(fw::GetProfileInt(section, QStringLiteral("EDMSDocID"), -1), 0);
    EXPECT_EQ(fw::GetProfileString(section, QStringLiteral("DocPath"), QStringLiteral("x")), QString());
    EXPECT_EQ(fw::GetProfileString(section, QStringLiteral("TempDocPath"), QStringLiteral("x")), QString());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList{QStringLiteral("report.tmp")});
    EXPECT_EQ(ReadAll(userTmp), QStringLiteral("mine"));
    EXPECT_FALSE(doc->m_flags & CZelDoc::kReadOnly);
    EXPECT_TRUE(Messages().empty());

    // Result 0: message 21537, the document stays.
    frame.posted.clear();
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("0");
    answer.close();
    ASSERT_TRUE(view->OnCommand(4015));
    EXPECT_TRUE(frame.posted.empty());
    EXPECT_EQ(Messages(), std::vector<QString>{fw::LoadResourceString(21537)});

    // Without a path (the save is cancelled): message 9712, nothing is handed over.
    QFile::remove(dir.filePath(QStringLiteral("seen.log")));
    doc->SetPathNameOnly(QString());
    {
        fw::ui::ScopedDialogScript cancel;
        ASSERT_TRUE(view->OnCommand(4015));
    }
    EXPECT_EQ(Messages().back(), fw::LoadResourceString(9712));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("seen.log"))));
    qunsetenv(kChildVariable);
}

// The hand-over's wait ends when the other program's end is taken by events handled meanwhile (here
// a handler that runs events itself, as a message box would); the wait used to go on for ever.
TEST_F(FileCommands, TheHandOverEndsWhenEventsTakeTheProgramsEnd)
{
    const QString section = QStringLiteral("EDMS");
    // The other program says who it is and ends once the handler below is waiting for it.
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString program = dir.filePath(QStringLiteral("edms"));
    WriteExecutable(program, QStringLiteral("#!/bin/sh\necho $$ > \"%1.new\" && mv \"%1.new\" \"%1\"\n"
                                            "while [ ! -e \"%2\" ]; do sleep 0.05; done\n")
                                 .arg(pidFile, go)
                                 .toUtf8());
    fw::WriteProfileString(section, QStringLiteral("AppPath"), program);
    fw::WriteProfileInt(section, QStringLiteral("EDMSEnable"), 1);

    bool pumped = false;
    QTimer handler;
    handler.setInterval(5);
    QObject::connect(&handler, &QTimer::timeout, [&] {
        const QString pid = ReadAll(pidFile).trimmed();
        if (pumped || pid.isEmpty())
            return;
        pumped = true;
        QFile signal(go);
        [[maybe_unused]] const bool made = signal.open(QIODevice::WriteOnly);
        // Until the program has ended (a zombie nobody has reaped yet, or gone).
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QString stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.isEmpty() || stat.section(QLatin1Char(')'), -1).trimmed().startsWith(QLatin1Char('Z'))
                || clock.elapsed() > 20000)
                break;
            QThread::msleep(10);
        }
        Pump(200);
    });
    handler.start();

    // A wait that never ends says so and stops the run rather than hanging it.
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(90), [&] { return returned; })) {
            std::fprintf(stderr, "The hand-over still waits 90 s after its program ended\n");
            std::abort();
        }
    });
    const bool handled = view->OnCommand(4015);
    {
        std::lock_guard lock(m);
        returned = true;
    }
    cv.notify_one();
    watchdog.join();
    handler.stop();

    EXPECT_TRUE(handled);
    EXPECT_TRUE(pumped);
    // Result 0: the program refused; the document stays, writable as before.
    EXPECT_EQ(Messages(), std::vector<QString>{fw::LoadResourceString(21537)});
    EXPECT_TRUE(frame.posted.empty());
    EXPECT_FALSE(doc->m_flags & CZelDoc::kReadOnly);
}

// Run by the test below on a virtual display: keys pressed while the hand-over waits do not reach
// the program meanwhile.
TEST(DocumentManagementWindow, OnScreen)
{
    const QString folder = qEnvironmentVariable(kWindowVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by DocumentManagementWindow.KeysWaitWhileTheOtherProgramRuns";
    fw::TempProfile profile;
    InstallDocumentServices();
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    ASSERT_TRUE(doc->DoSave(folder + QStringLiteral("/shown.mrt"), true));
    doc->SetModifiedMark(false);
    const QString program = folder + QStringLiteral("/wait");
    WriteExecutable(program, "#!/bin/sh\nsleep 2\n");
    fw::WriteProfileString(QStringLiteral("EDMS"), QStringLiteral("AppPath"), program);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope(&prompts);
    {
        CZelView view(doc);
        view.resize(400, 300);
        view.show();
        view.OnInitialUpdate();
        view.activateWindow();
        view.setFocus();
        Pump(800);
        struct Watch : QObject {
            bool waiting = false;
            int keysWhileWaiting = 0, keysAfter = 0, paintsWhileWaiting = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress)
                    ++(waiting ? keysWhileWaiting : keysAfter);
                if (e->type() == QEvent::Paint && waiting)
                    ++paintsWhileWaiting;
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        QTimer::singleShot(400, &view, [&] {
            QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
            view.viewport()->update();
        });
        watch.waiting = true;
        view.OnCommand(4015);
        watch.waiting = false;
        Pump(500);
        qApp->removeEventFilter(&watch);
        EXPECT_EQ(watch.keysWhileWaiting, 0);
        EXPECT_GT(watch.keysAfter, 0) << "the key was pressed";
        EXPECT_GT(watch.paintsWhileWaiting, 0);
    }
    doc->SetModifiedMark(false);
    templ.CloseDocument(doc);
}

TEST(DocumentManagementWindow, KeysWaitWhileTheOtherProgramRuns)
{
    if (!qEnvironmentVariable(kWindowVariable).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    fw::VirtualDisplay x(140, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "no virtual X server could start";
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(kWindowVariable, dir.path());
    // The X client libraries keep caches to the end of the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=DocumentManagementWindow.OnScreen")});
    if (!child.waitForFinished(180000)) {
        // A child that hangs says where: every thread's stack, then what it printed, and it ends.
        QString stacks;
        if (!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
            QProcess gdb;
            gdb.setProcessChannelMode(QProcess::MergedChannels);
            gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(child.processId()),
                                              QStringLiteral("-batch"), QStringLiteral("-ex"),
                                              QStringLiteral("thread apply all bt")});
            if (!gdb.waitForFinished(60000))
                gdb.kill();
            gdb.waitForFinished(5000);
            stacks = QString::fromLocal8Bit(gdb.readAll());
        }
        child.kill();
        child.waitForFinished(10000);
        FAIL() << "the child did not end within 180 s\n--- its output ---\n"
               << QString::fromLocal8Bit(child.readAll()).toStdString() << "\n--- its threads ---\n"
               << stacks.toStdString();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
