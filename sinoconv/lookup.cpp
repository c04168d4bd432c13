/*
 * Turns Hangul into Hanja and records the choice made, working on the tables and results held in
 * TheModule(). For one syllable the candidates come from the count tables, and the sorted call
 * then ranks them by the character table's frequency. For a word, rows are gathered from the word
 * table and then the user word table, and the sorted call reorders that output together with the
 * module's result list. The priority calls write the frequencies those sorts read, so a choice
 * shows in the next sorted lookup. A seek depends on the tag selected last, so the tag is selected
 * before seeking.
 */
#include "sinoconv/lookup.h"

#include <algorithm>

#include "sinoconv/codesets.h"
#include "sinoconv/module.h"

namespace sino {

namespace {

// Low bytes run from 0xA1 to 0xFE: 0xCAA1 gives 0xCAA2, while 0xCAFE moves on to 0xCBA1.
uint16_t NextKsCode(uint16_t code)
{
    if ((code & 0xFF) >= 0xFE)
        return uint16_t(((code >> 8) + 1) << 8 | 0xA1);
    return uint16_t(code + 1);
}

// Copies text into a row of width units, cut to leave room for the terminator.
void CopyMeaning(char16_t* out, int width, const QString& meaning)
{
    if (!out || width <= 0)
        return;
    // One unit is kept for the zero: width 16 takes at most 15 units, and width 1 leaves just the
    // zero.
    const qsizetype n = std::min<qsizetype>(meaning.size(), width - 1);
    std::copy(meaning.utf16(), meaning.utf16() + n, out);
    out[n] = 0;
}

void CopyCodes(uint16_t* row, int width, const std::u16string& codes)
{
    if (width <= 0)
        return;
    // Width 4 holds three codes and the zero; units after the zero are left as they were.
    const size_t n = std::min<size_t>(codes.size(), size_t(width - 1));
    std::copy(codes.begin(), codes.begin() + ptrdiff_t(n), row);
    row[n] = 0;
}

} // namespace

bool CollectSyllableCandidates(char16_t syllable, std::vector<HanjaCode>& out, int capacity, const CountTables& tables)
{
    out.clear();
    const uint16_t code = CharToKsCode(syllable);
    if (capacity <= 0 || !IsKsSyllableCode(code))
        return false;
    bool full = false;
    // The callback returns nothing, so it is the full flag that makes later records add nothing
    // and skips the extended part below. A run also ends at the first code that is no KS Hanja or
    // that SetFromPlaneCode refuses.
    ForEachCharacterRecord(tables, code, [&](uint16_t first, int count) {
        for (uint16_t ks = first; !full && int(out.size()) < count; ks = NextKsCode(ks)) {
            HanjaCode c;
            if (!IsKsHanjaCode(ks) || !c.SetFromPlaneCode(0, ks))
                break;
            out.push_back(c);
            full = int(out.size()) >= capacity;
        }
    });
    int first = 0, end = 0;
    if (!full && ExtendedHanjaAvailable() && ExtendedSpan(tables, SyllableNumber(code), &first, &end)) {
        for (int j = first; j < end && int(out.size()) < capacity; ++j) {
            // Extended Hanja without a character of their own are never offered.
            const char16_t c = ExtendedChar(j);
            // U+A700 to U+A7FF are the values dropped here; a zero from ExtendedChar passes this
            // test and goes on to SetValue.
            if (c && (c >> 8) == 0xA7)
                continue;
            HanjaCode h;
            if (h.SetValue(uint16_t(kFirstExtendedValue + j)))
                out.push_back(h);
        }
    }
    return !out.empty();
}

int CandidateFrequency(const HanjaCode& code)
{
    int plane = 0;
    uint16_t planeCode = 0;
    HanjaCharTable* chars = TheModule().chars.get();
    if (!chars || !chars->IsOpen() || !code.ToPlaneCode(&plane, &planeCode) || plane != 0)
        return 0;
    const QString hanja(QChar(code.Character()));
    chars->SelectTag("T_Hanja");
    // A successful seek is not enough: the row it lands on must hold exactly this Hanja before its
    // frequency is used.
    if (chars->Seek(hanja, false) && chars->hanja == hanja)
        return chars->frequency;
    return 0;
}

// Both vectors must have the same length, since they are exchanged in step. Frequencies 1, 2, 2, 3
// for a, b, c, d become d, a, c, b after i = 0, d, c, a, b after i = 1 and d, c, b, a at the end,
// so the equal b and c change places.
void RankCandidates(std::vector<HanjaCode>& codes, std::vector<int>& frequencies)
{
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        for (size_t j = i + 1; j < codes.size(); ++j)
            if (frequencies[i] < frequencies[j]) {
                std::swap(codes[i], codes[j]);
                std::swap(frequencies[i], frequencies[j]);
            }
}

// Needs the count tables but not the dictionaries. Returns the number of characters written, never
// more than capacity, and adds no terminating zero.
int HangeulToHanja(char16_t syllable, char16_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    std::vector<HanjaCode> codes;
    CollectSyllableCandidates(syllable, codes, capacity, TheModule().counts);
    int n = 0;
    for (const HanjaCode& c : codes) {
        uint16_t code = 0;
        c.ToExternal(false, &code);
        out[n++] = code;
    }
    return n;
}

// Returns -1 when the dictionaries cannot be opened and 0 when there is no candidate. The cut to
// capacity happens before the ranking, so a short buffer holds the first candidates in collection
// order, then sorted.
int HangeulToSortedHanja(char16_t syllable, char16_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    if (!OpenHanjaDictionaries())
        return -1;
    std::vector<HanjaCode> codes;
    if (!CollectSyllableCandidates(syllable, codes, capacity, TheModule().counts))
        return 0;
    std::vector<int> frequencies;
    for (const HanjaCode& c : codes)
        frequencies.push_back(CandidateFrequency(c));
    RankCandidates(codes, frequencies);
    int n = 0;
    for (const HanjaCode& c : codes) {
        if (c.IsEmpty())
            break;
        uint16_t code = 0;
        c.ToExternal(false, &code);
        out[n++] = code;
    }
    return n;
}

// Returns 1 with rows found, 0 with none and -1 for a null argument or dictionaries that do not
// open. Row r of rows, of meanings and of the module's results describe the same spelling.
int GetHanjaWordArray(const uint16_t* word, uint16_t* rows, int rowWidth, int* rowCount, char16_t* meanings,
                      int meaningWidth)
{
    if (!word || !rows || !rowCount)
        return -1;
    // The caller's count is read before it is zeroed, and the upper limit keeps r inside the
    // module's result list.
    const int capacity = std::clamp(*rowCount, 0, kResultRows);
    *rowCount = 0;
    const QString key = CodeStringToText(word);
    if (!OpenHanjaDictionaries())
        return -1;
    Module& m = TheModule();
    ResetWordResults();
    if (rowWidth <= 0)
        return 0;
    int r = 0;
    const auto take = [&](const std::u16string& codes, int kind, const QString& meaning, int frequency) {
        CopyCodes(rows + size_t(r) * size_t(rowWidth), rowWidth, codes);
        m.results[size_t(r)] = {kind, frequency, meaning};
        if (meanings)
            CopyMeaning(meanings + size_t(r) * size_t(std::max(meaningWidth, 0)), meaningWidth, meaning);
        ++r;
    };
    // The word table goes first, so user words get only the rows it leaves free. Results from here
    // have kind 1, those from the user table kind 2.
    ForEachWordRow(*m.words, key, [&] {
        if (r >= capacity)
            return false;
        take(TextToCodeString(m.words->hanja), 1, m.words->meaning, m.words->frequency);
        return true;
    });
    ForEachWordRow(*m.userWords, key, [&] {
        if (r >= capacity)
            return false;
        HanjaCodeList list;
        // A spelling with a value that cannot be used here (an extended Hanja without its face)
        // is left out.
        if (!list.FromHex(m.userWords->hanja))
            return true;
        std::u16string codes;
        for (const HanjaCode& c : list.Codes()) {
            uint16_t code = 0;
            // Result 0 means code holds a character that still has to become a KS code; any other
            // result is stored unchanged.
            const int kind = c.ToExternal(true, &code);
            codes += char16_t(kind == 0 ? CharToKsCode(code) : code);
        }
        take(codes, 2, m.userWords->meaning, m.userWords->frequency);
        return true;
    });
    *rowCount = r;
    return r > 0 ? 1 : 0;
}

// Gives 0 for failure as well as for no rows, where the unsorted call tells them apart with -1.
int GetHanjaWordSortedArray(const uint16_t* word, uint16_t* rows, int rowWidth, int* rowCount, char16_t* meanings,
                            int meaningWidth)
{
    if (!rowCount)
        return 0;
    // Taken before the call below, which overwrites *rowCount with the rows found; the clearing
    // further down needs the caller's own count.
    const int capacity = std::clamp(*rowCount, 0, kResultRows);
    if (GetHanjaWordArray(word, rows, rowWidth, rowCount, meanings, meaningWidth) != 1)
        return 0;
    Module& m = TheModule();
    const size_t length = size_t(CodeStringToText(word).size());
    struct Row {
        std::u16string codes;
        WordResult result;
    };
    std::vector<Row> sorted;
    // The rows are copied out first because the buffer is cleared before being refilled. Reading
    // stops at the zero, the row width or the length of the word's text, whichever comes first.
    for (int r = 0; r < *rowCount; ++r) {
        const uint16_t* row = rows + size_t(r) * size_t(rowWidth);
        std::u16string codes;
        for (size_t i = 0; i < length && i < size_t(rowWidth) && row[i]; ++i)
            codes += char16_t(row[i]);
        sorted.push_back({codes, m.results[size_t(r)]});
    }
    // Unlike RankCandidates, equal frequencies keep their order here, word table rows before user
    // words.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Row& a, const Row& b) { return a.result.frequency > b.result.frequency; });
    // Exactly the caller's rows are cleared, however many it handed in.
    std::fill(rows, rows + size_t(capacity) * size_t(rowWidth), uint16_t(0));
    if (meanings && meaningWidth > 0)
        std::fill(meanings, meanings + size_t(capacity) * size_t(meaningWidth), char16_t(0));
    for (size_t r = 0; r < sorted.size(); ++r) {
        CopyCodes(rows + r * size_t(rowWidth), rowWidth, sorted[r].codes);
        m.results[r] = sorted[r].result;
        if (meanings)
            CopyMeaning(meanings + r * size_t(std::max(meaningWidth, 0)), meaningWidth, sorted[r].result.meaning);
    }
    return 1;
}

// The row to raise is found by the Hanja alone; the syllable serves to lower the others. A row
// already at 99 is refused, so choosing it again neither writes nor lowers anything.
bool RaiseCharacter(const QString& syllable, const QString& hanja)
{
    HanjaCharTable* chars = TheModule().chars.get();
    if (!chars || !chars->IsOpen())
        return false;
    chars->SelectTag("T_Hanja");
    if (!chars->Seek(hanja, false) || chars->hanja != hanja || chars->frequency > 98)
        return false;
    chars->ReadRecord(true);
    chars->frequency = 99;
    if (!chars->WriteRecord())
        return false;
    chars->SelectTag("T_KSC5601");
    if (chars->Seek(syllable, false) && chars->reading == syllable) {
        do {
            if (chars->reading != syllable)
                break;
            // A frequency of 0 stays 0. After two choices in turn the earlier one stands at 98 and
            // the later one at 99.
            if (chars->hanja != hanja && chars->frequency > 0) {
                chars->ReadRecord(true);
                --chars->frequency;
                chars->WriteRecord();
            }
        } while (chars->SeekNext(syllable, false));
    }
    return true;
}

namespace {

// A frequency above ceiling counts as not raised: with 98, a row at 99 returns false and is not
// written.
template <class Table>
bool RaiseRow(Table& table, const QString& text, int ceiling)
{
    if (!table.Seek(text, false) || table.hanja != text || table.frequency > ceiling)
        return false;
    table.ReadRecord(true);
    table.frequency = 99;
    return table.WriteRecord();
}

// ForEachWordRow switches the table to "T_WordKey", so raising by "T_Hanja" has to be done before
// this.
template <class Table>
void LowerOthers(Table& table, const QString& hangul, const QString& text)
{
    ForEachWordRow(table, hangul, [&] {
        if (table.hanja != text && table.frequency > 0) {
            table.ReadRecord(true);
            --table.frequency;
            table.WriteRecord();
        }
        return true;
    });
}

} // namespace

bool RaiseWord(const QString& hangul, const QString& text, bool inWordTable, bool inUserTable)
{
    Module& m = TheModule();
    if (!m.words || !m.userWords || !m.words->IsOpen() || !m.userWords->IsOpen())
        return false;
    m.words->SelectTag("T_Hanja");
    m.userWords->SelectTag("T_Hanja");
    bool raised = false;
    if (inWordTable)
        raised = RaiseRow(*m.words, text, 98) || raised;
    // RaiseRow stands left of the || so that it runs even when the word table's row was already
    // raised.
    if (inUserTable)
        raised = RaiseRow(*m.userWords, text, 98) || raised;
    if (!raised)
        return false;
    // Both tables are lowered, whichever one was asked for, because their rows compete in the same
    // sorted list.
    LowerOthers(*m.words, hangul, text);
    LowerOthers(*m.userWords, hangul, text);
    return true;
}

// One UTF-16 unit of Hangul goes by the character rule, anything longer by the word rule on both
// tables. Returns 0 when nothing was raised.
int SetHanjaPriority(const QString& hangul, const QString& hanja)
{
    if (hangul.isEmpty() || !OpenHanjaDictionaries())
        return 0;
    if (hangul.size() == 1)
        return RaiseCharacter(hangul, hanja) ? 1 : 0;
    return RaiseWord(hangul, hanja, true, true) ? 1 : 0;
}

} // namespace sino
