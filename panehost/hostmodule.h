// panehost's library state: its satellite (strings, menu, bitmaps), the user-interface language
// that satellite settled on, and the folder pane modules are taken from.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace panehost {

// String ids of the satellite.
inline constexpr unsigned kIdsProfileSection = 11103;
inline constexpr unsigned kIdsLocationKey = 11104;
inline constexpr unsigned kIdsDockTypeKey = 11129;
inline constexpr unsigned kIdsShownKey = 11130;
inline constexpr unsigned kIdsActiveTabKey = 11134;
inline constexpr unsigned kIdsSecondFunctionFailed = 32774;
inline constexpr unsigned kIdsSettingsFailed = 32775;
inline constexpr unsigned kContextMenu = 102;
inline constexpr unsigned kDefaultTabBitmap = 129;
inline constexpr int kSetupTemplate = 103;

// Loads the satellite on first use; without one shows the library's message once and stays inert.
bool Ready();
// For tests: runs the start-up again with the given satellite (null: as if none was found).
void AttachForTesting(void* satellite, unsigned short language);
void DetachForTesting();
// The language the satellite was chosen for (English without one).
unsigned short Language();
QString String(unsigned id);
void* Satellite();

// The folder pane modules lie in: the program's folder.
QString ModuleFolder();
// For tests: modules are taken from another folder while the object lives.
class ScopedModuleFolder {
public:
    explicit ScopedModuleFolder(const QString& folder);
    ~ScopedModuleFolder();
    ScopedModuleFolder(const ScopedModuleFolder&) = delete;
    ScopedModuleFolder& operator=(const ScopedModuleFolder&) = delete;

private:
    QString m_previous;
};

// The template's values in the program's profile (section and key names are satellite strings).
int ReadProfileInt(unsigned keyId, int defaultValue);
bool WriteProfileInt(unsigned keyId, int value);

// Message boxes of the library (caption "Error" for start-up, the program's otherwise).
int ShowMessage(const QString& text, const QString& caption, unsigned type);

} // namespace panehost
