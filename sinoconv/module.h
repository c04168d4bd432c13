// The library's module state (one per process, made at load, undone at unload): the interface
// language and the satellite with its strings and count tables, the four dictionary tables
// (made and opened on first need), the user-dictionary lock and the side table of the last word
// lookup; and the routines the exports share: strings, message boxes, the wait window and the
// opening of the tables. User-interface thread.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "framework/strings.h"
#include "sinoconv/codesets.h"
#include "sinoconv/dicttable.h"

class QWidget;

namespace sino {

inline constexpr int kResultRows = 64;

struct WordResult {
    int kind = 0;  // 1 word table, 2 user word table, 0 none
    int32_t frequency = 0;
    QString meaning;
};

// Message boxes go through this hook when one is set (the host's prompt, or a test's); otherwise
// through the library's own prompt (the console headless, message boxes with a screen).
using PromptHook = int (*)(const char16_t* text, const char16_t* caption, unsigned type);

struct Module {
    unsigned short language = 1033;
    void* satellite = nullptr;
    bool ownsSatellite = false;
    fw::SatelliteLookup strings = nullptr;
    CountTables counts;
    // The satellite loaded: without it every export answers its failure value.
    bool ready = false;

    std::unique_ptr<HanjaWordTable> words;
    std::unique_ptr<UserWordTable> userWords;
    std::unique_ptr<HanjaCharTable> chars;
    std::unique_ptr<AbbrTable> abbr;

    // "KorUserDic": held from the first opening of the dictionaries until unload; when another
    // process holds it, user words are not edited here.
    int userLock = -1;
    bool userDictionaryElsewhere = false;

    std::array<WordResult, kResultRows> results;
    PromptHook prompt = nullptr;
};

Module& TheModule();

// Load: the satellite by prefix through satloader (addressInLibrary finds the library's folder),
// its count tables; without a satellite the missing-resources message, once.
void AttachModule(const void* addressInLibrary);
// Test support: the given satellite (a dlopen handle the caller keeps) in the given language.
void AttachModuleWithSatellite(void* satellite, unsigned short language);
// Unload: releases the lock, closes and frees the tables, frees the satellite it loaded.
void DetachModule();

QString SatString(unsigned id);
int ShowMessage(const QString& text, const QString& caption, unsigned type);
// The host's main window, owner of the library's dialogs; null when it has none.
QWidget* HostMainWindow();
PromptHook SetPromptHook(PromptHook hook);

// The folder of the dictionary files: the shared dictionary folder of the folder settings.
QString DictionaryFolder();
bool OpenHanjaDictionaries();
bool OpenAbbreviationTable();
void ResetWordResults();

// The per-user runtime folder (created 0700 when missing) where the library's locks live.
QString RuntimeFolder();

} // namespace sino
