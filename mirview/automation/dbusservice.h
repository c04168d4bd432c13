// The automation object on the session bus: the bus name and interface "ZEL90.IF", the program
// instance at /ZEL90/IF for stateless callers, one object per client at /ZEL90/IF/<n> made by
// CreateObject and gone on Release or when its owner leaves the bus, and the registered running
// object at /ZEL90/Running. Only callers of this user are served. Calls arrive through the
// user-interface thread's event loop (modal loops included).
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;
class TC_IF;

class TCAutomationService : public QObject {
public:
    static constexpr char kName[] = "ZEL90.IF";
    static constexpr char kPath[] = "/ZEL90/IF";
    static constexpr char kRunningPath[] = "/ZEL90/Running";

    explicit TCAutomationService(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TCAutomationService() override;
    TCAutomationService(const TCAutomationService&) = delete;
    TCAutomationService& operator=(const TCAutomationService&) = delete;

    // Registers the objects and takes the bus name; false when the objects cannot be
    // registered. takeName false leaves the name to another instance (tests).
    bool Start(bool takeName = true);
    bool OwnsName() const { return m_ownsName; }
    // Client objects alive (the program instance not counted).
    int ClientObjectCount() const { return int(m_clients.size()); }
    // Runs when the last client object is gone.
    std::function<void()> lastClientGone;

    // Writes the per-user activation file that starts `program /Automation` on a call:
    // $XDG_DATA_HOME/dbus-1/services/ZEL90.IF.service. False when it cannot be written.
    static bool WriteActivationFile(const QString& program);

private:
    class Object;
    friend class Object;
    bool Handle(const class QDBusMessage& message);
    TC_IF* ObjectAt(const QString& path);
    void DestroyClient(const QString& path);
    void OwnerLeft(const QString& owner);

    QDBusConnection m_bus;
    std::unique_ptr<Object> m_object;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::map<QString, std::unique_ptr<TC_IF>> m_clients;
    // Callers already checked: unique names are never reused on a bus.
    std::map<QString, bool> m_callerAllowed;
    int m_nextObject = 1;
    bool m_ownsName = false;
};
