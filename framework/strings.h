// Strings by number from the satellite resource library that serves this module. A satellite is a
// shared object exporting kSatelliteLookupSymbol: a C function that returns the UTF-8 text of an
// id, or null when it has none.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace fw {

using SatelliteLookup = const char* (*)(unsigned int id);
inline constexpr char kSatelliteLookupSymbol[] = "MirSatelliteString";
// Optional second export: the language id the satellite was built for.
inline constexpr char kSatelliteLanguageSymbol[] = "MirSatelliteLanguage";
using SatelliteLanguage = unsigned short (*)();
// Optional exports: named binary resources (count tables and other raw data) and bitmaps, each a
// BMP file, by number.
inline constexpr char kSatelliteDataSymbol[] = "MirSatelliteData";
inline constexpr char kSatelliteBitmapSymbol[] = "MirSatelliteBitmap";
using SatelliteDataLookup = const unsigned char* (*)(const char* name, unsigned int* size);
using SatelliteBitmapLookup = const unsigned char* (*)(unsigned int id, unsigned int* size);
// The bytes of a satellite's named resource or bitmap; empty when it has none. The bytes live as
// long as the satellite stays loaded.
QByteArrayView SatelliteData(void* module, const char* name);
QByteArrayView SatelliteBitmap(void* module, unsigned int id);

// Makes a loaded satellite (a dlopen handle) the source of strings; null clears it. The caller
// keeps ownership of the handle. False when the handle exports no lookup (the source is cleared).
bool SetResourceModule(void* module);
void* ResourceModule();
// Serves strings from a function directly, without a module (null clears).
void SetResourceLookup(SatelliteLookup lookup);
// The function strings come from now (a module's export or one set directly); null when none.
SatelliteLookup ResourceLookup();

// The text of a string id; empty when no satellite is set or the id does not exist.
QString LoadResourceString(unsigned int id);

// A resource text with its %s conversions filled in order; conversions without a value stay.
QString FillStrings(QString text, std::initializer_list<QString> values);
bool HasResourceString(unsigned int id);

} // namespace fw
