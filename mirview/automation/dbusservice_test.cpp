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
    QProcess client;
    client.setProcessEnvironment(bus.Environment());
    client.start("/usr/bin/python3", {kClient});
    ASSERT_TRUE(client.waitForStarted());
    QStringList lines;
    const auto waitFor = [&](const QString& prefix) -> QString {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (client.canReadLine())
                lines << QString::fromUtf8(client.readLine()).trimmed();
            for (const QString& l : lines)
                if (l.startsWith(prefix))
                    return l;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            client.waitForReadyRead(5);
        }
        return QStringLiteral("(nothing: %1)").arg(lines.join(" / ") + QString::fromUtf8(client.readAllStandardError()));
    };
    ASSERT_THAT(waitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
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
    EXPECT_EQ(waitFor("notice").toStdString(), QStringLiteral("notice 1048 2 %1 %2").arg(title, target).toStdString());

    // Not connected: no event on close. Connected: event 2, then notice 1 and the five waits.
    client.write("connect\n");
    EXPECT_EQ(waitFor("reply").toStdString(), "reply 1");
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    host.Frame().close();
    EXPECT_EQ(waitFor("event").toStdString(), "event 2 Mireth End");
    EXPECT_EQ(waitFor("notice 8").toStdString(), "notice 8 1");
    ASSERT_EQ(prompts.Shown().size(), 5u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(526));
    client.write("quit\n");
    client.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    while (service->ClientObjectCount() > 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(service->ClientObjectCount(), 0) << "the object goes with its owner";
    client.waitForFinished(10000);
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
