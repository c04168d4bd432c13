/*
 * Puts the program's dispatch table on D-Bus. A call enters through one virtual object, is checked
 * for its sender's user, matched to an object by path, turned into a dispatch id with arguments,
 * run, and answered with the outputs in their D-Bus types. The service owns the client objects in
 * a map keyed by path, plus at most one registered object whose own client has let go. An idle
 * timer and two callbacks tell the surrounding program when it is no longer used. Start makes the
 * objects reachable and installs the signal hooks; the destructor takes both down again.
 */
#include "automation/dbusservice.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include "automation/clientdata.h"
#include "automation/tcif.h"

namespace {

constexpr char kInterface[] = "ZEL90.IF";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// A value of a table type in its D-Bus form.
QVariant OnTheWire(const QVariant& v, TCVarType type)
{
    // The C++ type inside the variant decides the D-Bus signature, so each value is converted
    // explicitly: a short goes out as "n", an int as "i". D-Bus has no single-precision type, so
    // R4 travels as a double.
    switch (type) {
    case TCVarType::I2: return QVariant::fromValue<short>(short(v.toInt()));
    case TCVarType::I4:
    case TCVarType::Bool: return QVariant::fromValue<int>(v.toInt());
    case TCVarType::R4: return QVariant::fromValue<double>(v.toDouble());
    case TCVarType::Str: return v.toString();
    case TCVarType::Unknown: return v.toByteArray();
    case TCVarType::Dispatch:
        // An object path may not be empty on the bus, so "/" stands for "no object".
        return v.userType() == qMetaTypeId<QDBusObjectPath>() ? v : QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    case TCVarType::None: return {};
    }
    return {};
}

// The types of an entry's outputs: the result, then the by-reference parameters.
std::vector<TCVarType> OutputTypes(const TCDispatchEntry& e)
{
    // The order must match the results that Call fills in, because Handle pairs the two lists by
    // index. An entry with an I4 result and the parameters (I4, Str by reference) gives {I4, Str}.
    std::vector<TCVarType> types;
    if (e.result != TCVarType::None)
        types.push_back(e.result);
    for (int i = 0; i < e.paramCount; ++i)
        if (e.params[size_t(i)].byRef)
            types.push_back(e.params[size_t(i)].type);
    return types;
}

QString ErrorName(TCCallStatus status)
{
    switch (status) {
    case TCCallStatus::Ok: return {};
    case TCCallStatus::UnknownMethod: return QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    case TCCallStatus::BadArgumentCount: return QStringLiteral("ZEL90.IF.Error.BadParamCount");
    case TCCallStatus::TypeMismatch: return QStringLiteral("ZEL90.IF.Error.TypeMismatch");
    }
    return {};
}

} // namespace

// Receives the messages for the registered paths and hands them to the service. Returning false
// from handleMessage leaves the error reply to Qt. The service owns this object, so the reference
// outlives it.
class TCAutomationService::Object : public QDBusVirtualObject {
public:
    explicit Object(TCAutomationService& service) : m_service(service) {}
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override { return m_service.Handle(message); }
    QString introspect(const QString&) const override { return DispatchIntrospection(); }

private:
    TCAutomationService& m_service;
};

TCAutomationService::TCAutomationService(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_object(std::make_unique<Object>(*this))
{
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // Fires for a watched name that leaves the bus, which is how objects of a client that ended
    // without calling Release are found.
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& s) { OwnerLeft(s); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(IdleTimeoutFromEnvironment());
    // A kept registered object does not count here: it holds back lastClientGone, but not the idle
    // notice.
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_clients.empty() && idle)
            idle();
    });
}

// A wait under way starts over with the full new time. A stopped timer stays stopped, since a
// client may be holding an object.
void TCAutomationService::SetIdleTimeout(int ms)
{
    m_idleTimer->setInterval(ms);
    if (m_idleTimer->isActive())
        m_idleTimer->start();
}

int TCAutomationService::IdleTimeoutFromEnvironment()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("MIR_AUTOMATION_IDLE_SECONDS", &ok);
    // Accepts 1 second to one day and falls back to 60 seconds otherwise: "30" gives 30000 ms,
    // while "0", "abc" and "90000" all give 60000 ms. The upper bound also keeps the product
    // within an int.
    return ok && seconds > 0 && seconds <= 86400 ? seconds * 1000 : 60 * 1000;
}

TCAutomationService::~TCAutomationService()
{
    TCAutomationSignals& s = AutomationSignals();
    // The hooks capture this service, so they go first; nothing destroyed below can then send
    // through them.
    s = {};
    m_clients.clear();
    m_kept.reset();
    // The bus holds a plain pointer to m_object, which is destroyed only after this body, so both
    // paths are unregistered here.
    m_bus.unregisterObject(QString::fromLatin1(kPath), QDBusConnection::UnregisterTree);
    m_bus.unregisterObject(QString::fromLatin1(kRunningPath));
    if (m_ownsName)
        m_bus.unregisterService(QString::fromLatin1(kName));
}

bool TCAutomationService::Start(bool takeName)
{
    if (!m_bus.isConnected())
        return false;
    if (!m_bus.registerVirtualObject(QString::fromLatin1(kPath), m_object.get(), QDBusConnection::SubPath))
        return false;
    m_bus.registerVirtualObject(QString::fromLatin1(kRunningPath), m_object.get(), QDBusConnection::SingleNode);
    TC_IF::Program().m_path = QString::fromLatin1(kPath);
    TCAutomationSignals& s = AutomationSignals();
    // An object without an owner has nobody to address a signal to. CreateObject sets the owner of
    // a client's object.
    s.hasSink = [](TC_IF& o) { return !o.m_owner.isEmpty(); };
    s.event = [this](TC_IF& o, int dispid, const QString& text) {
        // A targeted signal goes to the owner's bus name alone and is not broadcast to other
        // programs on the bus.
        QDBusMessage m = QDBusMessage::createTargetedSignal(o.m_owner, o.m_path, QString::fromLatin1(kInterface),
                                                            QStringLiteral("Event"));
        m << dispid << text;
        m_bus.send(m);
    };
    s.dataChange = [this](TC_IF& o, const QByteArray& block) {
        QDBusMessage m = QDBusMessage::createTargetedSignal(o.m_owner, o.m_path, QString::fromLatin1(kInterface),
                                                            QStringLiteral("DataChange"));
        m << block;
        m_bus.send(m);
    };
    s.watchCaller = [this](const QString& caller) { m_watcher->addWatchedService(caller); };
    s.clientMessage = [this](const QString& caller, int message, int documentId) {
        // Addressed by caller name and sent from the common path, because the caller need not hold
        // an object of its own.
        QDBusMessage m = QDBusMessage::createTargetedSignal(caller, QString::fromLatin1(kPath),
                                                            QString::fromLatin1(kInterface), QStringLiteral("ClientMessage"));
        m << message << documentId;
        m_bus.send(m);
    };
    // The name comes last, so a program that waits for it finds the objects already registered. A
    // name held by someone else does not make Start fail; OwnsName tells.
    if (takeName)
        m_ownsName = m_bus.registerService(QString::fromLatin1(kName));
    m_idleTimer->start();
    return true;
}

TC_IF* TCAutomationService::ObjectAt(const QString& path)
{
    if (path == QLatin1String(kPath))
        return &TC_IF::Program();
    // May be a client's object, the kept one or the program instance, or null when nothing is
    // registered; Handle answers null with UnknownObject.
    if (path == QLatin1String(kRunningPath))
        return TC_IF::RegisteredObject();
    auto it = m_clients.find(path);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void TCAutomationService::DestroyClient(const QString& path)
{
    // Release passes the object's own m_path by reference, so path must not be read once the
    // object is destroyed below.
    auto it = m_clients.find(path);
    if (it == m_clients.end())
        return;
    // Taken out of the map before it is destroyed, so lookups and the client count no longer see
    // it. The owner is copied because it is needed after that.
    std::unique_ptr<TC_IF> gone = std::move(it->second);
    m_clients.erase(it);
    const QString owner = gone->m_owner;
    // The registration holds the registered object for the clients that find it later.
    if (gone.get() == TC_IF::RegisteredObject()) {
        gone->ClientLetGo();
        // Replaces an earlier kept object, and happens before NoClientLeft, which must see that an
        // object is still kept.
        m_kept = std::move(gone);
    }
    gone.reset();
    bool ownerHasMore = false;
    // The watch belongs to the bus name, not to one object, so it stays while the owner has
    // another object.
    for (const auto& [p, o] : m_clients)
        ownerHasMore = ownerHasMore || o->m_owner == owner;
    if (!ownerHasMore)
        m_watcher->removeWatchedService(owner);
    if (m_clients.empty())
        NoClientLeft();
}

void TCAutomationService::NoClientLeft()
{
    m_idleTimer->start();
    // With an object still kept the run is not over; DropRevokedObject comes back here once that
    // object has lost its registration.
    if (!m_kept && lastClientGone)
        lastClientGone();
}

void TCAutomationService::DropRevokedObject()
{
    // Runs after each dispatched call, so it usually finds nothing to do: either no object is kept
    // or the kept one is still registered.
    if (!m_kept || m_kept.get() == TC_IF::RegisteredObject())
        return;
    m_kept.reset();
    if (m_clients.empty())
        NoClientLeft();
}

void TCAutomationService::OwnerLeft(const QString& owner)
{
    // What was kept for it goes with it.
    DropPicturesOf(owner);
    if (CloseNotice().caller == owner)
        CloseNotice() = {};
    // DestroyClient erases from m_clients, which would invalidate the iterator of a loop over it,
    // so the paths are collected first.
    std::vector<QString> paths;
    for (const auto& [p, o] : m_clients)
        if (o->m_owner == owner)
            paths.push_back(p);
    for (const QString& p : paths)
        DestroyClient(p);
}

// Answers one method call. True means a reply has been sent, false leaves the answer to Qt. The
// order matters: the caller is checked before the object is looked up, and the fixed members come
// before the table's names.
bool TCAutomationService::Handle(const QDBusMessage& message)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Only the user's own processes drive the program; nothing runs for anyone else.
    auto known = m_callerAllowed.find(message.service());
    if (known == m_callerAllowed.end()) {
        if (m_callerAllowed.size() > 4096)
            m_callerAllowed.clear();
        // Asks the bus daemon and waits for its answer, hence the cache by unique name. A failed
        // lookup is stored as a refusal. Past 4096 entries the cache is emptied and callers are
        // simply asked about again.
        const QDBusReply<uint> uid = m_bus.interface()->serviceUid(message.service());
        known = m_callerAllowed.emplace(message.service(), uid.isValid() && uid.value() == uint(::getuid())).first;
    }
    if (!known->second) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                            QStringLiteral("the automation service serves its own user only")));
        return true;
    }
    // Every call starts the idle time anew; a held client object stops it.
    if (m_clients.empty())
        m_idleTimer->start();
    TC_IF* object = ObjectAt(message.path());
    if (!object) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                            QStringLiteral("no automation object at %1").arg(message.path())));
        return true;
    }
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == QLatin1String(kPropertiesInterface)) {
        // The one property reads empty and takes any string without effect.
        if (member == QLatin1String("Get") && args.size() == 2 && args.at(1).toString() == QLatin1String("TableNameEx")) {
            // Get has to return a variant, so the empty string is wrapped in one; GetAll's map
            // does this for its values by itself.
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(QString()))));
            return true;
        }
        if (member == QLatin1String("Set") && args.size() == 3 && args.at(1).toString() == QLatin1String("TableNameEx")) {
            QVariant converted;
            if (!TC_IF::ConvertArgument(args.at(2), TCVarType::Str, converted)) {
                m_bus.send(message.createErrorReply(ErrorName(TCCallStatus::TypeMismatch), QString()));
                return true;
            }
            m_bus.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            all.insert(QStringLiteral("TableNameEx"), QString());
            m_bus.send(message.createReply(all));
            return true;
        }
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), member));
        return true;
    }
    // D-Bus lets a caller leave out the interface, so an empty one is taken as this interface.
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(kInterface))
        return false;
    if (member == QLatin1String("CreateObject") && args.isEmpty()) {
        auto client = std::make_unique<TC_IF>();
        client->m_owner = message.service();
        // Numbers only count up (/ZEL90/IF/1, then /ZEL90/IF/2), so the path of a released object
        // does not come to mean another client's object.
        client->m_path = QStringLiteral("%1/%2").arg(QLatin1String(kPath)).arg(m_nextObject++);
        const QString path = client->m_path;
        m_watcher->addWatchedService(client->m_owner);
        m_clients.emplace(path, std::move(client));
        // The call itself may have just started the timer above.
        m_idleTimer->stop();
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        return true;
    }
    if (member == QLatin1String("Release") && args.isEmpty()) {
        // Only the owner lets its object go; the program instance stays.
        if (object != &TC_IF::Program() && object->m_owner == message.service())
            DestroyClient(object->m_path);
        m_bus.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("TakePicture")) {
        if (args.size() != 1 || args.at(0).userType() != QMetaType::Int) {
            m_bus.send(message.createErrorReply(ErrorName(TCCallStatus::BadArgumentCount), QString()));
            return true;
        }
        m_bus.send(message.createReply(QVariant::fromValue(TakePicture(args.at(0).toInt(), message.service()))));
        return true;
    }
    int dispid = 0;
    QVariantList callArgs;
    if (member == QLatin1String("CallById")) {
        if (args.size() != 2 || args.at(0).userType() != QMetaType::Int) {
            m_bus.send(message.createErrorReply(ErrorName(TCCallStatus::BadArgumentCount), QString()));
            return true;
        }
        dispid = args.at(0).toInt();
        // The list may arrive still marshalled or already as a QVariantList, and both end as plain
        // values. CallById(147, [<1>, <'x'>]) gives id 147 with {1, "x"}, the same call as
        // InsertString(1, "x").
        if (args.at(1).userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument list = qvariant_cast<QDBusArgument>(args.at(1));
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant v;
                list >> v;
                callArgs.push_back(v.variant());
            }
            list.endArray();
        } else {
            callArgs = args.at(1).toList();
        }
    } else {
        const TCDispatchEntry* entry = DispatchEntryByName(member.toStdString());
        // A property shares the table with the methods but cannot be called by its name.
        if (!entry || entry->isProperty) {
            m_bus.send(message.createErrorReply(ErrorName(TCCallStatus::UnknownMethod), member));
            return true;
        }
        dispid = entry->dispid;
        callArgs = args;
    }
    QVariantList results;
    // Call takes no caller parameter, so the sender's bus name is passed beside it in this shared
    // variable.
    CurrentCaller() = message.service();
    const TCCallStatus status = object->Call(dispid, callArgs, results);
    CurrentCaller().clear();
    // SetConnectPoint on another object revoked the kept one's registration. The reply goes
    // out first: the object may be the one that was called.
    QMetaObject::invokeMethod(this, [this] { DropRevokedObject(); }, Qt::QueuedConnection);
    if (status != TCCallStatus::Ok) {
        m_bus.send(message.createErrorReply(ErrorName(status), QStringLiteral("%1 (dispatch id %2)").arg(member).arg(dispid)));
        return true;
    }
    // Relies on Call returning Ok only for an id in the table, as the entry is dereferenced
    // without a check.
    const std::vector<TCVarType> types = OutputTypes(*DispatchEntry(dispid));
    QVariantList wire;
    for (int i = 0; i < results.size() && i < int(types.size()); ++i)
        wire.push_back(OnTheWire(results.at(i), types[size_t(i)]));
    if (member == QLatin1String("CallById")) {
        // A list of values goes out as "av": each value in its own variant.
        m_bus.send(message.createReply(QVariant::fromValue(wire)));
    } else {
        m_bus.send(message.createReply(wire));
    }
    return true;
}

bool TCAutomationService::WriteActivationFile(const QString& program)
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = data + QStringLiteral("/dbus-1/services");
    if (!QDir().mkpath(folder))
        return false;
    QString exec = program;
    // The Exec line is split at spaces, so a path such as /opt/my app/mir has to be quoted to stay
    // one word.
    if (exec.contains(QLatin1Char(' ')))
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /Automation\n")
                                .arg(QLatin1String(kName), exec)
                                .toUtf8();
    const QString path = folder + QStringLiteral("/%1.service").arg(QLatin1String(kName));
    QFile existing(path);
    // An identical file is left untouched, so repeated runs do not rewrite it.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    // QSaveFile writes to a temporary file and puts it in place only here, so a failure leaves an
    // existing file as it was. An earlier write error also makes commit return false.
    return file.commit();
}
