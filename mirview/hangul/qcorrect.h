// Quick correction's data: the correction table (TCQCRT, the "qcorrect.dat" archive form), its
// entry search, the Korean postposition list ("JOSA.DAT") and the Hangul/English conversion of a
// word typed in the wrong keyboard mode (two-set layout, on the automaton's tables).
//
// Readers take bytes from files the user may have damaged: every count and length is checked
// against the bytes that are there. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

// The correction table.
class TCQCRT {
public:
    struct Entry {
        QString word;        // reading order
        QString replacement; // reading order
        uint32_t flag = 0;   // nonzero: corrects the ending of a longer word
    };
    uint8_t quickCorrection = 0;
    uint8_t beep = 0;
    uint8_t autoConvert = 1;
    uint8_t backgroundSpelling = 0;
    std::vector<Entry> entries;
    bool changed = false;

    // False (and the table unchanged) for bytes that do not hold a whole table.
    bool Read(const QByteArray& bytes);
    QByteArray Write() const;

    struct Match {
        int start = -1; // in the collected text
        int length = 0;
        QString replacement;
    };
    // The entry to apply to the text that ends at the caret (entries tried last to first).
    bool FindEntry(const QString& text, Match& match) const;
};

// Reverses a string in place (the table stores words and replacements last character first).
void ReverseString(QString& text);

// One postposition: its code page 949 bytes, the keys that type it, per syllable.
struct TCJosa {
    QByteArray text;
    std::string keys;
    std::vector<uint16_t> syllableKeys;
    int syllables = 0;
};

class TCJosaArray {
public:
    // Lines of "JOSA.DAT": malformed lines are dropped.
    void Parse(const QByteArray& bytes);
    bool Load(const QString& path);
    // The first entry whose keys end the word: the word loses them; false (index -1) for none.
    bool FindSuffix(std::string& word, int& index) const;
    const std::vector<TCJosa>& Entries() const { return m_entries; }

private:
    std::vector<TCJosa> m_entries;
};

// The other keyboard mode's reading of a word: Hangul becomes the two-set keys that type it,
// Latin letters become the Hangul they type. records (may be null) are the keystroke records of
// the characters; their Caps Lock bits restore the letters' case. Empty when nothing converts.
QString ConvertHangulEnglish(const QString& text, const uint16_t* records);
