// Test helper: points the XDG folders at a fresh temporary folder for the lifetime of the object,
// so tests never read or write the real user's profile. Machine() is the system config folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <QtGlobal>

#include <array>
#include <utility>

namespace fw {

class TempProfile {
public:
    TempProfile()
    {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            m_had[i] = qEnvironmentVariableIsSet(m_saved[i].first);
            m_saved[i].second = qgetenv(m_saved[i].first);
        }
        Set("XDG_CONFIG_HOME", "user-config");
        Set("XDG_CONFIG_DIRS", "machine-config");
        Set("XDG_DATA_HOME", "user-data");
        Set("XDG_DATA_DIRS", "shared-data");
    }
    ~TempProfile()
    {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_had[i])
                qputenv(m_saved[i].first, m_saved[i].second);
            else
                qunsetenv(m_saved[i].first);
        }
    }
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

    QString Root() const { return m_dir.path(); }
    // Makes the machine root impossible to create, as for a user without rights to it.
    static void LockMachineRoot() { qputenv("XDG_CONFIG_DIRS", "/proc/mirview-no-such-folder"); }

private:
    void Set(const char* name, const char* sub)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }

    QTemporaryDir m_dir;
    std::array<std::pair<const char*, QByteArray>, 4> m_saved{{{"XDG_CONFIG_HOME", {}}, {"XDG_CONFIG_DIRS", {}},
                                                             {"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", {}}}};
    std::array<bool, 4> m_had{};
};

} // namespace fw
