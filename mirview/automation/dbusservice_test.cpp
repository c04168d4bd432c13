#include "automation/dbusservice.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/automation_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "undo/undomanager.h"
#include "undo/undoframes.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include <QtEndian>
#include "mir_testdirs.h"

namespace {

using automationtest::ChildResult;
using automationtest::GdbusCall;
using automationtest::Host;
using automationtest::PrivateBus;
using automationtest::RunChild;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const QString kPath = QStringLiteral("/ZEL90/IF");
const QString kClient = QStringLiteral(MIR_SOURCE_DIR "/mirview/automation/dbusclient_testing.py");

// The python3-dbus client of the tests, with its own object on the service.
class PythonClient {
public:
    explicit PythonClient(const PrivateBus& bus)
    {
        m_process.setProcessEnvironment(bus.Environment());
        m_process.start("/usr/bin/python3", {kClient});
    }
    ~PythonClient() { Quit(); }
    void Send(const char* line) { m_process.write(line); }
    // The first line not read yet that starts with prefix; the host's events run meanwhile.
    QString WaitFor(const QString& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            for (int i = 0; i < m_lines.size(); ++i)
                if (m_lines[i].startsWith(prefix))
                    return m_lines.takeAt(i);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process.waitForReadyRead(5);
        }
        return QStringLiteral("(nothing: %1)").arg(m_lines.join(" / ") + QString::fromUtf8(m_process.readAllStandardError()));
    }
    // Leaves the bus and waits until the process ended.
    void Quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Runs the host's events until done() holds (bounded).
template <typename Done>
bool RunUntil(Done done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The service of an in-process host on a private bus, called by outside programs.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            GTEST_SKIP() << "gdbus is not installed";
        ASSERT_TRUE(bus.IsUp()) << "no private bus";
        first = host.NewDocument();
        second = host.NewDocument();
        ASSERT_GT(first, 0);
        ASSERT_GT(second, first);
        service = std::make_unique<TCAutomationService>(bus.Bus());
        ASSERT_TRUE(service->Start());
        ASSERT_TRUE(service->OwnsName());
    }
    void TearDown() override { service.reset(); }

    // The reply gdbus prints, e.g. "(1,)".
    QString Call(const QString& method, const QStringList& args, const QString& path = kPath)
    {
        const ChildResult r = GdbusCall(bus, path, method, args);
        return r.exitCode == 0 ? r.out.trimmed() : QStringLiteral("error: ") + r.err.trimmed();
    }

    Host host;
    PrivateBus bus;
    std::unique_ptr<TCAutomationService> service;
    int first = 0;
    int second = 0;
};

TEST_F(ServiceTest, StatelessCallsActOnTheDocumentsByTheirIds)
{
    EXPECT_EQ(Call("InsertString", {QString::number(first), QStringLiteral("\"ab\\r\\nc\"")}), "(1,)");
    CZelDoc* doc = host.Document(first);
    EXPECT_EQ(Host::BodyText(doc), "ab|c|");
    EXPECT_EQ(doc->m_undoManager ? doc->m_undoManager->CanUndo() : 0, 0);
    // By dispatch id: the same method.
    EXPECT_EQ(Call("CallById", {QStringLiteral("147"), QStringLiteral("[<%1>, <'x'>]").arg(first)}), "([<1>],)");
    EXPECT_EQ(Host::BodyText(doc), "ab|cx|");
    // A text for a 16-bit value: refused before anything runs.
    EXPECT_THAT(Call("CallById", {QStringLiteral("146"), QStringLiteral("[<%1>, <'y'>]").arg(first)}).toStdString(),
                HasSubstr("ZEL90.IF.Error.TypeMismatch"));
    EXPECT_EQ(Host::BodyText(doc), "ab|cx|");
    // Entries without behaviour of their own.
    EXPECT_EQ(Call("FindReplace", {QString::number(first), "'a'", "'b'", "1", "1", "1"}), "(0,)");
    EXPECT_EQ(Call("RemoveEvent", {"'a'", "'b'", "'c'"}), "(1,)");
    // The second document closes: its id finds nothing any more.
    EXPECT_EQ(Call("InsertChar", {QString::number(second), "65"}), "(1,)");
    host.Frame().DeleteDocumentWindows(host.Document(second));
    host.App().GetDocTemplate()->CloseDocument(host.Document(second));
    EXPECT_EQ(Call("InsertChar", {QString::number(second), "65"}), "(0,)");
}

TEST_F(ServiceTest, ThePropertyReadsEmptyAfterAWrite)
{
    const QStringList base = {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                              QStringLiteral("ZEL90.IF"), QStringLiteral("--object-path"), kPath, QStringLiteral("--method")};
    ChildResult set = RunChild("gdbus", base + QStringList{"org.freedesktop.DBus.Properties.Set", "ZEL90.IF", "TableNameEx", "<'t'>"},
                               bus.Environment());
    EXPECT_EQ(set.exitCode, 0) << qPrintable(set.err);
    ChildResult get = RunChild("gdbus", base + QStringList{"org.freedesktop.DBus.Properties.Get", "ZEL90.IF", "TableNameEx"},
                               bus.Environment());
    EXPECT_EQ(get.out.trimmed(), "(<''>,)") << qPrintable(get.err);
}

// gdbus reads the interface from the running service: the methods in table order.
TEST_F(ServiceTest, IntrospectionListsTheTableInOrder)
{
    const ChildResult r = RunChild("gdbus", {"introspect", "--session", "--xml", "--dest", "ZEL90.IF", "--object-path", kPath},
                                   bus.Environment());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    QXmlStreamReader xml(r.out);
    bool inside = false;
    QStringList methods;
    QString insertChar;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            inside = xml.attributes().value("name") == QLatin1String("ZEL90.IF");
        else if (inside && xml.isStartElement() && xml.name() == QLatin1String("method"))
            methods << xml.attributes().value("name").toString();
        else if (inside && xml.isStartElement() && xml.name() == QLatin1String("arg") && methods.last() == "InsertChar")
            insertChar += xml.attributes().value("type").toString();
    }
    ASSERT_GE(methods.size(), 469);
    for (int i = 0; i < 469; ++i)
        ASSERT_EQ(methods[i].toStdString(), DispatchEntry(i + 2)->name);
    EXPECT_EQ(insertChar, "ini");
}

// Only the user's own processes are served: another user's call is refused before it runs.
TEST(ServiceAccess, AnotherUsersCallIsDenied)
{
    if (::getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to call as another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString address = QStringLiteral("unix:abstract=mirview-automation-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile config(dir.filePath("bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow user=\"root\"/><allow user=\"nobody\"/>"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/></policy></busconfig>\n")
                     .arg(address)
                     .toUtf8());
    config.close();
    QProcess daemon;
    daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(daemon.waitForReadyRead(20000));
    const QString busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    const QString name = QStringLiteral("access-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, name);
        ASSERT_TRUE(connection.isConnected());
        Host host;
        const int id = host.NewDocument();
        TCAutomationService service(connection);
        ASSERT_TRUE(service.Start());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        const QStringList call = {"--reuid=65534", "--regid=65534", "--clear-groups", "gdbus", "call", "--session",
                                  "--dest", "ZEL90.IF", "--object-path", kPath, "--method", "ZEL90.IF.InsertChar",
                                  QString::number(id), "65"};
        const ChildResult denied = RunChild("setpriv", call, env);
        EXPECT_NE(denied.exitCode, 0);
        EXPECT_THAT(denied.err.toStdString(), HasSubstr("AccessDenied"));
        EXPECT_EQ(Host::BodyText(host.Document(id)), "|") << "nothing ran";
        // The same call as ourselves runs.
        QStringList own = call.mid(3);
        const ChildResult allowed = RunChild("gdbus", own.mid(1), env);
        EXPECT_EQ(allowed.out.trimmed(), "(1,)") << qPrintable(allowed.err);
    }
    QDBusConnection::disconnectFromBus(name);
    daemon.terminate();
    daemon.waitForFinished(5000);
}

// A client's own object: a save under a chosen name tells it both paths; the close tells it
// event 2 (once connected) and the closing notice, then waits five times while it holds on.
TEST_F(ServiceTest, NoticesAndEventsReachTheClientThatHoldsTheObject)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    PythonClient client(bus);
    ASSERT_THAT(client.WaitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
    EXPECT_EQ(service->ClientObjectCount(), 1);

    // Saved under a chosen name: notice 2 with the old title and the new path.
    QTemporaryDir dir;
    const QString target = dir.filePath("chosen.mrt");
    CZelDoc::Services& services = CZelDoc::GetServices();
    const auto previousAsk = services.askSaveName;
    services.askSaveName = [&](CZelDoc&, QString& name, int&, int) {
        name = target;
        return true;
    };
    CZelDoc* doc = host.Document(first);
    const QString title = doc->GetTitle();
    const bool saved = doc->DoSave(QString(), true);
    services.askSaveName = previousAsk;
    ASSERT_TRUE(saved);
    EXPECT_EQ(client.WaitFor("notice").toStdString(), QStringLiteral("notice 1048 2 %1 %2").arg(title, target).toStdString());

    // Not connected: no event on close. Connected: event 2, then notice 1 and the five waits.
    client.Send("connect\n");
    EXPECT_EQ(client.WaitFor("reply").toStdString(), "reply 1");
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    host.Frame().close();
    EXPECT_EQ(client.WaitFor("event").toStdString(), "event 2 Mireth End");
    EXPECT_EQ(client.WaitFor("notice 8").toStdString(), "notice 8 1");
    ASSERT_EQ(prompts.Shown().size(), 5u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(526));
    client.Quit();
    EXPECT_TRUE(RunUntil([&] { return service->ClientObjectCount() == 0; })) << "the object goes with its owner";
}

// The registered object stays for the clients that find it at /ZEL90/Running after its own
// client let it go, until another object is registered; the run is not over meanwhile.
TEST_F(ServiceTest, TheRegisteredObjectOutlivesItsClientUntilAnotherTakesItsPlace)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    int ended = 0;
    service->lastClientGone = [&ended] { ++ended; };
    const QString running = QString::fromLatin1(TCAutomationService::kRunningPath);
    EXPECT_THAT(Call("InsertChar", {QString::number(first), "65"}, running).toStdString(), HasSubstr("UnknownObject"));

    PythonClient a(bus);
    ASSERT_THAT(a.WaitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
    a.Send("connect\n");
    ASSERT_EQ(a.WaitFor("reply").toStdString(), "reply 1");
    a.Send("release\n");
    ASSERT_EQ(a.WaitFor("reply").toStdString(), "reply released");
    EXPECT_EQ(service->ClientObjectCount(), 0);
    ASSERT_NE(service->KeptObject(), nullptr);
    EXPECT_EQ(ended, 0) << "a kept object holds the run";
    EXPECT_EQ(Call("InsertChar", {QString::number(first), "65"}, running), "(1,)");
    EXPECT_EQ(Host::BodyText(host.Document(first)), "A|");
    {
        // Its client let go: a closing notice has nobody to wait for.
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        ASSERT_EQ(TC_IF::AdviseTarget(), service->KeptObject());
        TC_IF::SendDataToClient(TC_IF::ClosingNotice());
        EXPECT_TRUE(prompts.Shown().empty());
        EXPECT_FALSE(TC_IF::NoticePending());
    }

    // Another client registers its object: the kept one goes, the new one is served there.
    PythonClient b(bus);
    ASSERT_THAT(b.WaitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
    b.Send("connect\n");
    ASSERT_EQ(b.WaitFor("reply").toStdString(), "reply 1");
    EXPECT_TRUE(RunUntil([&] { return service->KeptObject() == nullptr; }));
    EXPECT_NE(TC_IF::RegisteredObject(), nullptr);
    EXPECT_EQ(ended, 0) << "b still holds its object";
    // Its client leaves the bus: that object is kept in turn.
    b.Quit();
    EXPECT_TRUE(RunUntil([&] { return service->ClientObjectCount() == 0; }));
    EXPECT_NE(service->KeptObject(), nullptr);
    EXPECT_EQ(TC_IF::RegisteredObject(), service->KeptObject());
    EXPECT_EQ(ended, 0);
    a.Quit();
    // A stateless registration (the program instance) lets the kept object go: the run is over.
    EXPECT_EQ(Call("SetConnectPoint", {}), "(1,)");
    EXPECT_TRUE(RunUntil([&] { return ended == 1; }));
    EXPECT_EQ(service->KeptObject(), nullptr);
    // No registration is left behind for the tests after this one.
    {
        TC_IF passing;
        passing.SetConnectPoint();
    }
    EXPECT_EQ(TC_IF::RegisteredObject(), nullptr);
}

// Without client objects the service tells its run when calls stopped coming for the idle
// time; a held object stops the clock.
TEST_F(ServiceTest, AnIdleServiceSaysSoOnlyWhileNoClientHoldsAnObject)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    int idle = 0;
    service->idle = [&idle] { ++idle; };
    service->SetIdleTimeout(300);
    EXPECT_TRUE(RunUntil([&] { return idle == 1; }, 20000)) << "no call since the start";
    EXPECT_EQ(Call("InsertChar", {QString::number(first), "65"}), "(1,)");
    EXPECT_TRUE(RunUntil([&] { return idle == 2; }, 20000)) << "none since the stateless call";
    {
        PythonClient client(bus);
        ASSERT_THAT(client.WaitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
        QElapsedTimer held;
        held.start();
        RunUntil([&] { return held.elapsed() > 1000; });
        EXPECT_EQ(idle, 2) << "a held object keeps the run busy";
    }
    EXPECT_TRUE(RunUntil([&] { return idle == 3; }, 20000)) << "its owner left";
}

} // namespace

namespace {

// Benchmark (measures only with MIR_BENCH=1): 10,000 InsertChar calls in process and from a
// python3-dbus client; calls per second.
TEST_F(ServiceTest, BenchInsertCharCalls)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    constexpr int kCalls = 10000;
    QElapsedTimer clock;
    clock.start();
    QVariantList out;
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_EQ(TC_IF::Program().Call(146, {first, 'a' + i % 26}, out), TCCallStatus::Ok);
        ASSERT_EQ(out.value(0).toInt(), 1);
    }
    const double inProcess = kCalls * 1000.0 / std::max<qint64>(1, clock.elapsed());
    const QString script = QStringLiteral(
                               "import dbus, time\n"
                               "o = dbus.Interface(dbus.SessionBus().get_object('ZEL90.IF', '/ZEL90/IF'), 'ZEL90.IF')\n"
                               "t = time.time()\n"
                               "for i in range(%1): assert o.InsertChar(%2, dbus.Int16(97 + i % 26)) == 1\n"
                               "print(time.time() - t)\n")
                               .arg(kCalls)
                               .arg(second);
    const ChildResult r = RunChild("/usr/bin/python3", {"-c", script}, bus.Environment(), 600000);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const double overBus = kCalls / std::max(0.001, r.out.trimmed().toDouble());
    std::fprintf(stderr, "InsertChar: %.0f calls/s in process, %.0f calls/s from python3-dbus\n", inProcess, overBus);
}

} // namespace

// An outside change registered as one undo step: the frames the first block names and the text
// from the key in the second block to the caret.
TEST_F(ServiceTest, RtfUndoRegistersTheClientsChangeAsOneStep)
{
    CZelDoc* doc = host.Document(first);
    TCZelOp* op = TC_IF::ZelOpFromDocId(first);
    TCCaret* caret = op->GetCaret();
    op->InsertString(u"before ", 7, 0, 1, 0, 0, 0, nullptr);
    TCPositionKey start;
    ASSERT_EQ(start.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index), 1);
    op->InsertString(u"abc", 3, 0, 1, 0, 0, 0, nullptr);
    doc->m_undoManager->Clear();
    auto bytes = [](const QByteArray& b) {
        QStringList v;
        for (char c : b)
            v << QString::number(uint8_t(c));
        return b.isEmpty() ? QStringLiteral("@ay []") : QStringLiteral("[byte %1]").arg(v.join(", "));
    };
    QByteArray key(20, '\0');
    key[0] = char(start.frameType);
    key[1] = char(start.anchorMode);
    qToLittleEndian<uint16_t>(start.pageNumber, key.data() + 2);
    qToLittleEndian<int32_t>(start.frameId, key.data() + 4);
    qToLittleEndian<int32_t>(start.noteNumber, key.data() + 8);
    qToLittleEndian<int32_t>(start.lineIndex, key.data() + 12);
    qToLittleEndian<int32_t>(start.charIndex, key.data() + 16);
    // Two boxes the client put on the page.
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    QByteArray ids(8, '\0');
    int32_t boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        TCFrame* box = CreateTextBoxFrame(doc, page, TRect{1000 + 3000 * i, 1000, 3000 + 3000 * i, 2000});
        page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
        boxes[i] = box->m_id;
        qToLittleEndian<int32_t>(box->m_id, ids.data() + 4 * i);
    }
    auto present = [&](int32_t frameId) {
        TCPosition at;
        return FindDocumentFrameEx(doc, frameId, at, TCZelOp::kFullSearch) != nullptr;
    };
    const QString id = QString::number(first);

    ASSERT_EQ(Call("RtfUndo", {id, bytes(ids), bytes(key), "2"}), "(1,)");
    ASSERT_EQ(doc->m_undoManager->CanUndo(), 1);
    EXPECT_EQ(doc->m_undoManager->GetUndoTop()->m_action, 8523u);
    doc->m_undoManager->Undo(op);
    EXPECT_EQ(Host::BodyText(doc), "before |") << "the client's text went";
    EXPECT_FALSE(present(boxes[0]));
    EXPECT_FALSE(present(boxes[1])) << "and its frames";
    EXPECT_EQ(doc->m_undoManager->CanUndo(), 0);

    // No key: the history is emptied and nothing is pushed.
    op->InsertChar('x', 0, 0);
    ASSERT_EQ(doc->m_undoManager->CanUndo(), 1);
    EXPECT_EQ(Call("RtfUndo", {id, bytes(ids), bytes({}), "2"}), "(0,)");
    EXPECT_EQ(doc->m_undoManager->CanUndo(), 0);

    // More frames than the block holds: none is read, the text step still goes in.
    EXPECT_EQ(Call("RtfUndo", {id, bytes(ids), bytes(key), "5"}), "(1,)");
    ASSERT_EQ(doc->m_undoManager->CanUndo(), 1);
    auto* record = dynamic_cast<TCUndoTextAndFramesRecord*>(doc->m_undoManager->GetUndoTop()->m_record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_frames, nullptr);
    EXPECT_NE(record->m_text, nullptr);

    // Entries whose operation is not built answer their failure values over the bus as well.
    EXPECT_EQ(Call("MoveFrame", {id, "1440", "0"}), "(0,)");
}
