// fontsvc: the font services library. It knows the installed faces (through fontconfig, so it
// works without a running GUI) and the program's special faces, and hands out 96-byte font
// entries: a LOGFONTW record (fw::LogFont's 92 bytes) followed by two bytes of face flags and two
// bytes of service data. Callers bind these functions by their export ordinals, given with each.
//
// Entries returned by pointer live as long as the library; callers copy the 96 bytes and never
// free them. Calls are serialised by one lock. Without a QGuiApplication, faces are
// looked up in fontconfig under their own names only (the face substitution table of the drawing
// layer needs Qt's font database).
#pragma once

#include <cstdint>
#include <optional>

#include "framework/gdi/dc.h"

constexpr size_t kFontEntrySize = 96;

// Face flag bits of byte 92 of an entry.
enum : uint8_t {
    kFaceCjkFromHangulDefault = 0x02,   // the face has no CJK ideographs: draw them with the default Hangul face
    kFaceCjkFromLatinDefault = 0x04,    // the same, with the default Latin face
    kFaceSymbolsFromHangulDefault = 0x08, // the face lacks U+2000..U+2FFF: the default Hangul face draws them
    kFaceSymbolsFromLatinDefault = 0x10,  // the same, with the default Latin face
};

// Special face codes that glyph runs put in place of a font table index.
enum : int {
    kSpecialFaceMappedExternal = 30100,
    kSpecialFaceTwoByteCode = 30200,
    kSpecialFaceComposedSyllables = 30400,
    kSpecialFaceComposedSyllablesAlt = 30401,
    kSpecialFaceKind8 = 30500,
    kSpecialFaceKind9 = 30600,
};

// Ordinal 4: the entry of a face (null or empty: the default face); null when the face is neither
// installed nor known to the face substitution table.
const uint8_t* FsGetFontEntry(const char16_t* face);
// Ordinal 6: the default Hangul face's entry for a user-interface language id; null when absent.
const uint8_t* FsGetDefaultHangulFontEntry(uint16_t langId);
// Ordinal 7: the default Latin face's entry for a user-interface language id; null when absent.
const uint8_t* FsGetDefaultLatinFontEntry(uint16_t langId);
// Ordinal 11: the special face code of the first extended-Hanja font for a face, or -1 when the
// face has none (the extended-Hanja fonts are not installed).
int FsGetExtHanjaBase(const char16_t* face);
// Ordinal 13: the font of a special face code; none when its font is not installed.
std::optional<fw::LogFont> FsGetSpecialFaceFont(int code);
// Ordinal 21: nonzero when the composed-syllable font (main 1) or its alternative (main 0) is installed.
int FsHasComposedSyllableFont(int main);
// Ordinal 22 and 23: nonzero when the special font of character-node kind 8 / kind 9 is installed.
int FsHasKind8Font();
int FsHasKind9Font();
// Ordinal 24: re-reads the installed fonts and forgets every entry made so far (new entries are
// made at the next request; pointers handed out before stay valid).
void FsRefreshFontList();
// Ordinal 25: tells the library that fonts changed under the given main window; the next entry
// requests see the change.
void FsFontsChanged(void* frame);
