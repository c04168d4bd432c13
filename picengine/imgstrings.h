// The engine's satellite: its user-interface texts by number, read from picengine_<lang>.so,
// which the library loads when it is loaded itself.
#pragma once

#include <QString>

namespace pic {

enum StringId : unsigned {
    kIdsOpenFilterFirst = 1, kIdsOpenFilterLast = 10,
    kIdsSaveFilterFirst = 11, kIdsSaveFilterLast = 16,
    kIdsDescriptionFirst = 17, kIdsDescriptionLast = 24,
    kIdsLiteFilterFirst = 30, kIdsLiteFilterLast = 31,
    kIdsImageError = 32,
    kIdsNoMemory = 33,
    kIdsScanManagerRefused = 34,
    kIdsScanLibraryMissing = 35,
    kIdsScanSourceRefused = 37,
};

// The text of an id in the satellite (empty without one or for an unknown id), cut to 259
// characters as the engine's string buffers hold.
QString ImgString(unsigned id);
// Whether the satellite loaded.
bool HaveSatellite();
// A message box through the program's prompt (ImgFXServices()); an empty caption is the
// program's own.
int ShowMessage(const QString& text, const QString& caption, unsigned type);
// The folder of the engine's own module, with a trailing slash.
QString ModuleFolder();

} // namespace pic
