// The spelling engine: Hunspell with the system's dictionaries, Hangul words against ko_KR and
// every other word against en_US, plus the user's own words. The checker object the program talks
// to (`SpellCheckerDriver`) offers the seven operations its callers rely on: open and close a
// session, check a word, check a text interactively (its dialog runs through the dialog runner),
// fetch the correction the user accepted, tell the session's state, and fit a postposition to the
// word before it. The dictionaries load once, on first use, and are shared by every driver.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

// True when the word is spelled correctly in US English, or when no English dictionary can tell
// (a word that cannot be checked counts as right). Quick correction's English check.
bool IsEnglishWordCorrect(const QString& word);
bool IsEnglishWordCorrect(const std::u16string& word);

// True for a Hangul syllable or a compatibility jamo: such words go to the Korean dictionary.
bool IsHangulSpellLetter(char16_t c);
// True for A-Z and a-z.
inline bool IsLatinSpellLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The loaded dictionaries (both, one or none) and the user's word list.
class SpellDictionaries {
public:
    static SpellDictionaries& Get();

    // Whether a dictionary file is installed (nothing is loaded).
    static bool Available();
    // Starts loading the dictionaries on a worker thread (the Korean one takes seconds); Ready()
    // tells, without waiting, whether they can answer now. Every other call waits for them.
    void StartLoading();
    bool Ready();
    // Whether a dictionary for Hangul words / for the others is loaded.
    bool HasKorean();
    bool HasEnglish();
    // True when the word is right, or when no dictionary can check it.
    bool IsWordCorrect(const QString& word);
    // At most `limit` suggestions, best first.
    QStringList Suggest(const QString& word, int limit = 8);
    // Adds a word to the user's dictionary (kept in the user dictionary file) and to this session.
    bool AddUserWord(const QString& word);

    // The user dictionary: "userdic.tmp" in the program's folder of the user's data folder.
    static QString UserDictionaryPath();
    // Forgets the user's words of this session (after the file was deleted).
    void ForgetUserWords();

    // Tests: the folder holding <lang>.aff/.dic (empty: the system's folders). Drops what is loaded.
    static void SetDictionaryFolderForTesting(const QString& folder);

    ~SpellDictionaries();
    SpellDictionaries(const SpellDictionaries&) = delete;
    SpellDictionaries& operator=(const SpellDictionaries&) = delete;

private:
    SpellDictionaries();
    struct Impl;
    Impl& Loaded();
    static std::unique_ptr<Impl> Load();
    std::unique_ptr<Impl> m_impl;
    std::future<std::unique_ptr<Impl>> m_loading;
};

// The dialog of the interactive check: a misspelt word in the text, the suggestions, and the
// user's answer. Run by template id through fw::ui::RunDialog; Cancel stops the check.
struct SpellDialogRecord {
    static constexpr int kTemplate = 29760;
    enum class Action { Replace, ReplaceAll, Ignore, IgnoreAll, AddToDictionary };

    QString text;          // the text being checked (line breaks as CR LF)
    int start = 0;         // the misspelt word in it
    int length = 0;
    QString word;
    QStringList suggestions;
    // The answer (on OK).
    Action action = Action::Ignore;
    QString replacement;
};

// The checker object. Open with a mode (1 background and ordinary interactive check, 2 suffix
// correction, 3 extended interactive check); the other calls answer as a closed checker until then.
class SpellCheckerDriver {
public:
    static constexpr int32_t kCancelled = -9999;
    static constexpr int32_t kCorrectionWaiting = 0;
    static constexpr int32_t kPassed = 1;
    static constexpr int16_t kNothingToApply = int16_t(0x8000);

    SpellCheckerDriver() = default;
    ~SpellCheckerDriver();
    SpellCheckerDriver(const SpellCheckerDriver&) = delete;
    SpellCheckerDriver& operator=(const SpellCheckerDriver&) = delete;

    // Creating the object: fails when no dictionary at all can be loaded.
    bool CreateDispatch();

    // Starts a session; false (0) means there is no checker.
    bool Open(intptr_t window, int16_t mode, int16_t reserved = 0);
    void Close();
    bool IsOpen() const { return m_open; }
    int16_t Mode() const { return m_mode; }

    // Checks a text interactively: -9999 cancelled by the user, 0 a correction waits (GetStatus,
    // GetCorrection), 1 the text needs nothing more.
    int32_t CheckText(const QString& text);
    // Bit 15 set: nothing to apply.
    int16_t GetStatus() const;
    // The accepted correction: its text, and the start and length (UTF-16 units of the checked
    // text) that it replaces. Taking it clears it.
    bool GetCorrection(QString& replacement, int16_t& start, int16_t& length);
    // Fits the postposition at the start of `text` after its first `firstLength` characters to the
    // end of `word`; `result` is `word` followed by the corrected rest. True when it holds a form.
    bool CorrectSuffix(const QString& word, int16_t firstLength, const QString& text, QString& result);
    // Whether the word is accepted; a closed checker accepts every word.
    bool CheckWord(const QString& word);

private:
    bool m_created = false;
    bool m_open = false;
    int16_t m_mode = 0;
    // The waiting correction.
    bool m_hasCorrection = false;
    QString m_replacement;
    int m_correctionStart = 0;
    int m_correctionLength = 0;
    // After a correction the same text comes back with it applied: the walk resumes after it.
    QString m_expectedText;
    int m_resumeAt = 0;
    QStringList m_ignoreAll;
    QList<QPair<QString, QString>> m_replaceAll;
};

// The postposition of a pair that suits a word ending as `last` does: the form after a final
// consonant or the one after a vowel (으로/로 treats a final ㄹ as a vowel). Empty when `particle`
// begins with no known postposition; `matched` gets the length of the postposition replaced.
QString FitPostposition(char16_t last, const QString& particle, int* matched);
