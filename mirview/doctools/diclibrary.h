// The dictionary tools: the binding of the program's outside dictionaries (a thesaurus, an
// English and a Japanese dictionary), made on first use and released at exit, and the view
// commands that hand them the word at the caret. The thesaurus is MyThes with the system's data
// files; the two dictionaries are outside libraries in the program's folder, when present.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class CZelView;
class QWidget;

class CDicLibrary {
public:
    enum Kind { kEnglish = 1, kJapanese = 2, kThesaurus = 4 };
    static constexpr int kBufferBytes = 0x4000;
    static constexpr int kCategoryLimit = 31;
    static constexpr int kSynonymLimit = 32;
    static constexpr int kWordLimit = 80;

    CDicLibrary();
    ~CDicLibrary();
    CDicLibrary(const CDicLibrary&) = delete;
    CDicLibrary& operator=(const CDicLibrary&) = delete;

    // Binds the library of the kind; true at once when it is bound already. A failure shows its
    // message and leaves the kind unbound.
    bool Load(QWidget* owner, int kind);
    void Unload();
    bool IsLoaded(int kind) const { return (m_loaded & LoadedBit(kind)) != 0; }

    // The thesaurus calls: > 0 when out holds an answer (cut to the buffer limit).
    int GetFirstCategory(const QString& word, QString& out);
    int GetNextCategory(QString& out);
    int GetCategoryAntonym(const QString& category, QString& out);
    int GetFirstSynonym(const QString& category, QString& out);
    int GetNextSynonym(QString& out);

    // Where the thesaurus data lives (the idx and dat pair); the system's folder unless changed.
    QString m_thesaurusFolder;
    int16_t m_session = -1;
    int16_t m_thesaurus = -1;
    QString m_word;
    uint8_t m_loaded = 0;
    // The Japanese dictionary's answer: zero-terminated 16-bit units, one byte each.
    std::vector<uint16_t> m_japaneseText;

    void UnloadJapanese();
    // Hands the word to the English (Find) or the Japanese dictionary (its answer into the text
    // buffer, then up to 100 rounds of waiting for the dictionary's handle).
    bool Lookup(QWidget* window, int kind);

private:
    static uint8_t LoadedBit(int kind) { return kind == kEnglish ? 1 : kind == kJapanese ? 2 : kind == kThesaurus ? 4 : 0; }
    bool LoadThesaurus();
    bool LoadEnglish(QWidget* owner);
    bool LoadJapanese();

    struct Thesaurus;
    std::unique_ptr<Thesaurus> m_thes;
    void* m_englishModule = nullptr;
    void* m_japaneseModule = nullptr;
    intptr_t m_englishHandle = 0;
    intptr_t m_japaneseHandle = 0;
    struct EntryPoints;
    std::unique_ptr<EntryPoints> m_entries;
};

// The program-wide binding.
CDicLibrary& DicLibrary();

// Binds the kind, takes the word (or the word at the caret) and runs the kind's lookup; for the
// thesaurus the synonym dialog, whose choice replaces the word at the caret.
bool OnDictionaryCommand(CZelView& view, int kind, const QString* word);
// Selects the word at a text caret (at most 80 characters of it) into the binding's word.
bool GetWordAtCaret(CZelView& view);
// Replaces the selected characters by the word, the caret after it.
bool ReplaceWordAtCaret(CZelView& view, const QString& word);
// Inserts the Japanese dictionary's answer at the caret (command 5122).
bool InsertDictionaryText(CZelView& view);
