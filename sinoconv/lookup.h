// Lookup and ranking: the Hanja candidates of a Hangul syllable (the count tables' run of
// KS X 1001 Hanja, then the extended ones while they are available), their use frequencies from
// the character table and the ranking, the Hanja spellings of a word from the word and user word
// tables, and the priority update after a choice (the chosen entry to 99, the others of the same
// Hangul down by 1). The exports are thin entries into these. User-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "sinoconv/hanjacode.h"

namespace sino {

struct CountTables;

// The candidates of one syllable, at most capacity of them: KS X 1001 ones in code order, then
// extended ones in ordinal order. True when there is at least one.
bool CollectSyllableCandidates(char16_t syllable, std::vector<HanjaCode>& out, int capacity, const CountTables& tables);
// The character table's frequency of a candidate (0 for extended ones and rows not found). The
// character table must be open.
int CandidateFrequency(const HanjaCode& code);
// Orders candidates by frequency, highest first, by exchanging i and j (j after i) whenever i's
// frequency is lower: ties come out as this procedure leaves them.
void RankCandidates(std::vector<HanjaCode>& codes, std::vector<int>& frequencies);

int HangeulToHanja(char16_t syllable, char16_t* out, int capacity);
int HangeulToSortedHanja(char16_t syllable, char16_t* out, int capacity);

// Rows of rowWidth units, at most min(64, *rowCount) of them (the caller's count on entry, the
// rows written on return); meanings of meaningWidth characters when given.
int GetHanjaWordArray(const uint16_t* word, uint16_t* rows, int rowWidth, int* rowCount, char16_t* meanings,
                      int meaningWidth);
int GetHanjaWordSortedArray(const uint16_t* word, uint16_t* rows, int rowWidth, int* rowCount, char16_t* meanings,
                            int meaningWidth);

// The one-syllable rule: true when the chosen Hanja's row was raised to 99.
bool RaiseCharacter(const QString& syllable, const QString& hanja);
// The word rule on the tables asked for; true when something changed. text is the Hanja text of a
// word-table row or the hexadecimal text of a user word.
bool RaiseWord(const QString& hangul, const QString& text, bool inWordTable, bool inUserTable);
int SetHanjaPriority(const QString& hangul, const QString& hanja);

// Walks the rows of a word or user word table whose "WORDKEY" is exactly word, each read into the
// table's members; visit returns false to stop.
template <class Table, class Visit>
void ForEachWordRow(Table& table, const QString& word, Visit visit)
{
    table.SelectTag("T_WordKey");
    if (!table.Seek(word, false) || table.key != word)
        return;
    do {
        if (table.key != word || !visit())
            return;
    } while (table.SeekNext(word, false));
}

} // namespace sino
