// The service slots the application shell fills: the user-interface language, the message boxes of
// the model's record readers, the folders of the style sheets, the newer-version notice and what
// the options object hands the other subsystems (field colours, the display options of opened
// documents, the default cell alignment). Start-up installs them; the helpers are here so that
// each can be checked alone. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class TCAppEnv;

// Fills the slots above. Call once the language is chosen and the satellite is loaded.
void InstallApplicationServices();

// The options' field colours become the colours every field is drawn with.
void TakeFieldColoursFromOptions(const TCAppEnv& env);

// True when the program runs on a real display (not offscreen or minimal): only then can a
// dialog wait for the user.
bool ScreenAvailable();
// Tests: dialogs show (and tests close them) although the platform is offscreen; false goes back
// to asking the platform.
void SetScreenAvailableForTesting(bool available);

// The program's folder with a trailing "/"; empty when it cannot be found.
QString ProgramFolder();
// Tests: the folder ProgramFolder() answers (with a trailing "/"); empty goes back to the real one.
void SetProgramFolderForTesting(const QString& folder);

// A message about a file: the format's %s becomes the file's name; a format without one (or no
// text at all) gets the name in front, so the message always names the file.
QString NameInMessage(const QString& format, const QString& path);

// A message text with integer arguments, each conversion taking the next argument by the
// platform's wsprintf rules; conversions beyond the arguments give nothing.
QString FormatWithArguments(const QString& format, const std::vector<int>& args);

// The notice for a document of a newer format level: unless the options switch it off, asks
// whether to stop opening; true when the user chose to stop.
bool ShowNewerVersionNotice();

// The option-word fields an opened document takes from the user's options instead of its own
// (rulers, paragraph marks, headers, footers, grid and corner marks) once the options are loaded.
uint32_t KeepUserDisplayOptions(uint32_t storedOptions);

// The bit of the option byte at settings-file offset 1901 that switches the newer-version notice
// off.
inline constexpr uint8_t kNewerVersionNoticeOff = 0x40;
// The string shown by the newer-version notice.
inline constexpr unsigned kIdsNewerVersionNotice = 838;
