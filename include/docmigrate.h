// docmigrate: names the version of any document file, converts between the current compound
// format and the older layouts, and serves the extended-Hanja pair table to text drawing.
//
// The exports are plain C, bound by name: UTF-16 paths as char16_t, 16-bit result codes (1 done,
// negative failure), nothing allocated here crosses to the caller, and no exception leaves an
// export. The library keeps its own private copy of the framework, so whatever it asks of the
// program (message boxes, the password dialog, the progress window, the main window's screen
// updates) goes through DocMigrateServices(), which the program's start-up fills.
#pragma once

#include <cstdint>

#include <QString>

#define DOCMIGRATE_API __attribute__((visibility("default")))

class QObject;

namespace fw {
class Storage;
}

extern "C" {
// Verbose mode shows a progress window under parent during every later conversion.
DOCMIGRATE_API void SetVerboseMode(int verbose, QObject* parent);
// Version code 2 to 10 of a document file, or a negative code (unreadable -1, unrecognised -3,
// missing -4, storage unopenable -5/-6, other programs' files -7 to -12). Never writes the file.
DOCMIGRATE_API int16_t GetZelFileVersion(const char16_t* path);
// Version code of 37 header bytes, or -3.
DOCMIGRATE_API int16_t GetHeaderVersion(const uint8_t* header);
// The display name of a version code into buffer (length characters and a terminator); 0 when
// buffer is null.
DOCMIGRATE_API int GetZelVersion(int16_t version, char16_t* buffer, int length);
// Page count of a 4.50 or 7.0 document, 0 when it cannot be told.
DOCMIGRATE_API int16_t GetZelFilePageNum(const char16_t* path);
// 20 for a password-protected XP document, 0 for one without, negative for anything else.
DOCMIGRATE_API int16_t isPassWordFile(const char16_t* path);
DOCMIGRATE_API int16_t ConvertMrtToZel2005(const char16_t* source, const char16_t* destination);
// storage stays the caller's; anything but an XP document answers -14 at once.
DOCMIGRATE_API int16_t ConvertZelXpStorageToZel2005(fw::Storage* storage, const char16_t* destination);
DOCMIGRATE_API int16_t ConvertZel2005ToZelXp(const char16_t* source, const char16_t* destination);
DOCMIGRATE_API int16_t ConvertZel97toZel95(const char16_t* source, const char16_t* destination);
// 1 with the pair-table index of code, or 0 with the index of the closing entry.
DOCMIGRATE_API int IsExtendedHanja(uint16_t code, uint16_t* index);
// The row of index in the extended plane with its second code and plane code; -1 for an index
// past the table (the outputs are then untouched).
DOCMIGRATE_API int GetExtendedHanjaCode(uint16_t index, uint16_t* secondCode, int16_t* planeCode);
}

// What docmigrate asks of the program. Unset entries: message boxes answer their default button
// (IDOK) without showing anything, a password is refused, no progress window is shown and no
// screen update is sent.
struct TCDocMigrateServices {
    // A message box of the program; an empty caption stands for the program's own.
    int (*messageBox)(const QString& text, const QString& caption, unsigned type) = nullptr;
    // The password dialog (template 20944) with its caption and prompt, holding *text when it
    // opens; IDOK with the typed text in *text, or IDCANCEL.
    int (*passwordDialog)(const QString& caption, const QString& prompt, QString* text) = nullptr;
    // The conversion progress window under parent: opened by the first call, showing text and
    // percent (0 to 100); a negative percent closes it.
    void (*progress)(QObject* parent, int percent, const QString& text) = nullptr;
    // The main window's screen updates: 2 suspends them before a password dialog, 3 resumes.
    void (*screenUpdate)(int code) = nullptr;
};
DOCMIGRATE_API TCDocMigrateServices& DocMigrateServices();
