// satloader: chooses the user-interface language and loads language satellites. A satellite is a
// shared object named <prefix>_<language as four upper-case hex digits>.so lying beside the
// library that uses it (mirview_0412.so); the English one (_0409) stands in for a missing language.
// Libraries bind satloader at run time by file name (kSatloaderFile) and fetch the three C exports
// by name; LoadLanguageSatellite (from the static library satloader_client) does that for them.
#pragma once

#define SATLOADER_API extern "C" __attribute__((visibility("default")))

inline constexpr unsigned short kLangNotChosen = 0x0800;
inline constexpr unsigned short kLangEnglish = 0x0409;
inline constexpr unsigned short kLangKorean = 0x0412;
inline constexpr char kSatloaderFile[] = "libsatloader.so";
inline constexpr char kResourceLanguageSection[] = "Resource Language";

// The language of the user's session (LC_ALL, LC_MESSAGES, LANG) as a Windows language id;
// English (0x0409) for the C locale or a language without an id.
SATLOADER_API unsigned short DetectLanguage();
// The language the user chose: value "ID" (a number; its low 16 bits) of the program profile's
// section "Resource Language"; 0x0800 when it is missing or not a number.
SATLOADER_API unsigned short GetDefinedResourceLanguageID();
// Loads folder + prefix + "_" + %04X + ".so", else folder + prefix + "_0409.so"; the dlopen
// handle, or null. Only the given folder is searched; an empty folder or a prefix holding a
// slash is refused. folder and prefix are UTF-8; a missing trailing slash is supplied.
SATLOADER_API void* LoadSatelliteDLL(const char* folder, unsigned short language, const char* prefix);

using DetectLanguageFn = unsigned short (*)();
using GetDefinedResourceLanguageIDFn = unsigned short (*)();
using LoadSatelliteDLLFn = void* (*)(const char*, unsigned short, const char*);

// The start-up routine of a library with user-interface text. addressInLibrary is any address
// inside the calling library (its folder is where satloader and the satellites are looked for).
// Loads satloader from that folder or by name, asks the chosen language (detecting it when none
// was chosen), loads the satellite with the prefix and frees satloader again. When language is
// not null it receives the language passed to the loader. The satellite's handle, or null.
void* LoadLanguageSatellite(const void* addressInLibrary, const char* prefix, unsigned short* language);
