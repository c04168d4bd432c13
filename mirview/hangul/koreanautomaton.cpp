/*
 * Composes Hangul from Latin key codes on the two-set layout. InputKey adjusts the key for Caps
 * Lock and the filler, then adds it to a small ring; ComposeKeys works out the whole syllable from
 * the ring again and shows, replaces or commits it through the target. Bit 2 of the target's
 * status says that the character before the caret is still being composed, so ring and status have
 * to change together. The cluster tables are built once from the jamo lists, and the helpers at
 * the end convert between packed syllables, character codes and keys.
 */
#include "hangul/koreanautomaton.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/reflow.h"
#include "model/line.h"

namespace {

#include "hangul/jamotables.inc"

// One row of the cluster table.
struct Row {
    // 1 for a single jamo and 2 for any cluster, even one of three components.
    uint8_t size = 0;
    uint8_t kind = 0;
    uint8_t comp[3] = {0, 0, 0};
    int16_t code = 0;
    // Position in the initial list, or the medial list for a vowel, counted from 1. 0 is the
    // filler and -1 means the jamo cannot stand there.
    int16_t lead = -1;
    int16_t tail = -1;
};

// Base jamo numbers of the keys (consonants 1-23, vowels 1-11; ㅿ 15, ㆁ 16, ㆆ 17, ᄼ 18, ᄾ 19,
// ᅎ 20, ᅐ 21, ᅔ 22, ᅕ 23; ㆍ 11). A key not listed types no jamo; J is the filler key.
struct KeyJamo {
    char key;
    uint8_t kind;
    uint8_t comp[2];
};
constexpr KeyJamo kLayout[] = {
    {'q', 1, {6, 0}},  {'Q', 1, {6, 6}},  {'w', 1, {9, 0}},  {'W', 1, {9, 9}},  {'e', 1, {3, 0}},
    {'E', 1, {3, 3}},  {'r', 1, {1, 0}},  {'R', 1, {1, 1}},  {'t', 1, {7, 0}},  {'T', 1, {7, 7}},
    {'y', 2, {6, 0}},  {'Y', 2, {6, 0}},  {'u', 2, {4, 0}},  {'U', 2, {4, 0}},  {'i', 2, {2, 0}},
    {'I', 2, {2, 0}},  {'o', 2, {1, 10}}, {'O', 2, {2, 10}}, {'p', 2, {3, 10}}, {'P', 2, {4, 10}},
    {'a', 1, {5, 0}},  {'A', 1, {15, 0}}, {'s', 1, {2, 0}},  {'S', 1, {2, 0}},  {'d', 1, {8, 0}},
    {'D', 1, {16, 0}}, {'f', 1, {4, 0}},  {'F', 1, {4, 0}},  {'g', 1, {14, 0}}, {'G', 1, {17, 0}},
    {'h', 2, {5, 0}},  {'H', 2, {5, 0}},  {'j', 2, {3, 0}},  {'k', 2, {1, 0}},  {'K', 2, {11, 0}},
    {'l', 2, {10, 0}}, {'L', 2, {10, 0}}, {'z', 1, {11, 0}}, {'Z', 1, {18, 0}}, {'x', 1, {12, 0}},
    {'X', 1, {19, 0}}, {'c', 1, {10, 0}}, {'C', 1, {20, 0}}, {'v', 1, {13, 0}}, {'V', 1, {21, 0}},
    {'b', 2, {8, 0}},  {'B', 1, {22, 0}}, {'n', 2, {7, 0}},  {'N', 1, {23, 0}}, {'m', 2, {9, 0}},
    {'M', 2, {9, 0}},
};
constexpr char kFillerKey = 'J';

// The modern key strings, in the order of the precomposed syllables' indexes.
constexpr const char* kInitialKeys[19] = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                                          "T", "d", "w", "W", "c", "z", "x", "v", "g"};
constexpr const char* kMedialKeys[21] = {"k", "o", "i", "O", "j", "p", "u", "P", "h", "hk", "ho",
                                         "hl", "y", "n", "nj", "np", "nl", "b", "m", "ml", "l"};
// Entry 0 is the missing final, so a syllable's index modulo 28 can be used directly.
constexpr const char* kFinalKeys[28] = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e",  "f",  "fr",
                                        "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q",  "qt", "t",
                                        "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};
// Keys per compatibility jamo U+3131-U+3163: the clusters typed as two keys take 2.
constexpr uint8_t kJamoKeyCounts[51] = {
    1, 1, 2, 1, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1,
};

struct Tables {
    std::vector<Row> rows;
    // 0 stands for an unknown code, which works because row 0 is unused.
    std::array<int16_t, 1024> rowOfCode{};
    int filler = 0;
    Tables();
    // Gives null for codes out of range, unknown codes and the terminator row, so callers need
    // just one test.
    const Row* RowOf(int code) const
    {
        if (code < 0 || code >= 1024)
            return nullptr;
        const int r = rowOfCode[size_t(code)];
        return r > 0 && r < int(rows.size()) - 1 ? &rows[size_t(r)] : nullptr;
    }
};

bool SameComps(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

Tables::Tables()
{
    // Rows: 0 unused, 1 consonant filler, 2 vowel filler, the consonant clusters of the initial
    // and final lists, the vowel clusters of the medial list, the terminator.
    rows.resize(3);
    // The fillers have no components and position 0, so they pack as an absent jamo but still
    // count as a consonant or a vowel.
    rows[1] = {1, 1, {0, 0, 0}, 513, 0, 0};
    rows[2] = {1, 2, {0, 0, 0}, 514, 0, 0};
    std::vector<std::array<uint8_t, 3>> consonants, vowels;
    for (const auto& c : kInitialJamo)
        consonants.push_back({c[0], c[1], c[2]});
    for (const auto& c : kFinalJamo)
        consonants.push_back({c[0], c[1], c[2]});
    for (const auto& c : kMedialJamo)
        vowels.push_back({c[0], c[1], c[2]});
    for (auto* list : {&consonants, &vowels}) {
        // Sorting puts a cluster behind the shorter one it begins with, for example 1,1 after 1,
        // which Find depends on. It also brings together the consonants found in both lists, so
        // that unique can drop the copy.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    const auto add = [this](const std::array<uint8_t, 3>& c, uint8_t kind) {
        Row row;
        row.kind = kind;
        std::copy(c.begin(), c.end(), row.comp);
        row.size = c[1] ? 2 : 1;
        rows.push_back(row);
    };
    for (const auto& c : consonants)
        add(c, 1);
    for (const auto& c : vowels)
        add(c, 2);
    rows.push_back({}); // terminator

    // Positions in the lists.
    for (size_t r = 3; r + 1 < rows.size(); ++r) {
        Row& row = rows[r];
        if (row.kind == 1) {
            for (int p = 0; p < 90; ++p)
                if (SameComps(kInitialJamo[p], row.comp))
                    row.lead = int16_t(p + 1);
            for (int p = 0; p < 82; ++p)
                if (SameComps(kFinalJamo[p], row.comp))
                    row.tail = int16_t(p + 1);
        } else {
            for (int p = 0; p < 66; ++p)
                if (SameComps(kMedialJamo[p], row.comp))
                    row.lead = row.tail = int16_t(p + 1);
        }
    }
    // Key codes, then the fillers, then a code of its own for every cluster.
    for (const KeyJamo& k : kLayout) {
        const uint8_t comp[3] = {k.comp[0], k.comp[1], 0};
        for (size_t r = 3; r + 1 < rows.size(); ++r)
            if (rows[r].kind == k.kind && SameComps(rows[r].comp, comp)) {
                // When two keys type the same jamo, such as y and Y, both lead to its row and the
                // later one in kLayout becomes the row's code.
                rows[r].code = int16_t(uint8_t(k.key));
                rowOfCode[uint8_t(k.key)] = int16_t(r);
            }
    }
    rowOfCode[513] = 1;
    rowOfCode[514] = 2;
    int next = 515;
    // A key that types a cluster, such as Q with 6,6, loses its letter as the row's code here. The
    // letter still leads to the row, so either code finds it.
    for (size_t r = 3; r + 1 < rows.size(); ++r)
        if (rows[r].size == 2) {
            rows[r].code = int16_t(next);
            rowOfCode[size_t(next++)] = int16_t(r);
        }
}

const Tables& T()
{
    static const Tables tables;
    return tables;
}

// The last filler of the Caps Lock path (0 when none).
int g_capsFiller = 0;

std::function<bool()>& CapsSource()
{
    static std::function<bool()> source;
    return source;
}

// The caret as the automaton's target.
class CaretTarget final : public TCAutomatonTarget {
public:
    explicit CaretTarget(TCCaret& caret) : m_caret(caret) {}
    uint8_t Status() const override { return m_caret.m_nativeInput; }
    void SetStatus(uint8_t status) override { m_caret.m_nativeInput = status; }
    void InsertTypedChar(uint16_t ch) override
    {
        // While hold is set, the keystroke record is returned whole and not emptied; clearing it
        // lets each typed character take its own keys.
        KeystrokeRecord().hold = 0;
        m_caret.InsertTypedChar(ch, 0, 0, 1, 4);
    }
    void ReplaceCharBeforeCaret(uint16_t ch) override { m_caret.ReplaceCharBeforeCaret(ch, 0, 1); }
    void InsertPackedSyllable(uint32_t packed) override { m_caret.InsertPackedSyllable(packed, 7, 0, 1); }
    void ReplacePackedBeforeCaret(uint32_t packed) override { m_caret.ReplacePackedBeforeCaret(packed, 0, 1); }
    void DeleteBeforeCaret() override { m_caret.ClearMarkText(0, 1, 1); }
    bool CapsLockOn() const override { return IsHangulCapsLockOn(); }

private:
    TCCaret& m_caret;
};

} // namespace

// ---- the automaton -------------------------------------------------------------------------------

TCKoreanAutomaton& KoreanAutomaton()
{
    static TCKoreanAutomaton automaton;
    return automaton;
}

TCKoreanAutomaton::TCKoreanAutomaton()
{
    (void)T();
    Reset();
}

void TCKoreanAutomaton::Reset()
{
    for (int i = 0; i < kRingSize; ++i)
        m_ring[i] = {(i + kRingSize - 1) % kRingSize, (i + 1) % kRingSize, 0};
    // Head and tail are equal both in an empty and in a full ring, so m_count is what tells them
    // apart.
    m_head = m_tail = 0;
    m_count = 0;
}

int TCKoreanAutomaton::RowCount() const { return int(T().rows.size()); }

uint8_t TCKoreanAutomaton::KindOf(int code) const
{
    const Row* row = T().RowOf(code);
    return row ? row->kind : 0;
}

int TCKoreanAutomaton::LeadIndex(int code) const
{
    const Row* row = T().RowOf(code);
    return row ? row->lead : -1;
}

int TCKoreanAutomaton::TailIndex(int code) const
{
    const Row* row = T().RowOf(code);
    return row ? row->tail : -1;
}

int TCKoreanAutomaton::CodeOfKey(char key) const
{
    if (key == kFillerKey)
        return kConsonantFiller;
    // The cast keeps a char above 127 from becoming a negative code; a key that types no jamo
    // gives 0.
    return KindOf(uint8_t(key)) ? uint8_t(key) : 0;
}

// Joins the components of up to three codes and looks for the row that has exactly these. For r
// and t they are 1,7: the search starts behind the row of r and goes on while rows begin with 1.
// The row of the first code itself is not considered, so a single code finds nothing.
int TCKoreanAutomaton::Find(int a, int b, int c) const
{
    const Tables& t = T();
    uint8_t comps[3] = {0, 0, 0};
    int n = 0;
    uint8_t kind = 0;
    for (int code : {a, b, c}) {
        if (code < 0 || code >= 1024)
            return 0;
        // Fillers add no component, so callers can pad a short group with them.
        if (code == kConsonantFiller || code == kVowelFiller)
            continue;
        const Row* row = t.RowOf(code);
        if (!row)
            return 0;
        kind = kind ? kind : row->kind;
        for (uint8_t comp : row->comp) {
            if (!comp)
                break;
            // Two doubled consonants would make four components, more than a row can hold.
            if (n == 3)
                return 0;
            comps[n++] = comp;
        }
    }
    if (n == 0)
        return 0;
    const int start = t.rowOfCode[size_t(a)] + 1;
    for (int r = start; r + 1 < int(t.rows.size()); ++r) {
        const Row& row = t.rows[size_t(r)];
        // The rows are sorted, so once the kind or the first component changes no later row can
        // match.
        if (row.kind != kind || row.comp[0] != comps[0])
            return 0;
        if (SameComps(row.comp, comps))
            return r;
    }
    return 0;
}

int TCKoreanAutomaton::FindCluster(int a, int b, int c) const
{
    const int r = Find(a, b, c);
    return r ? T().rows[size_t(r)].code : 0;
}

// Refuses a cluster that exists just as a final; ComposeKeys then commits what it has and starts a
// new syllable.
int TCKoreanAutomaton::FindInitialCluster(int a, int b, int c) const
{
    const int r = Find(a, b, c);
    return r && T().rows[size_t(r)].lead >= 0 ? T().rows[size_t(r)].code : 0;
}

int TCKoreanAutomaton::FindFinalCluster(int a, int b, int c) const
{
    const int r = Find(a, b, c);
    return r && T().rows[size_t(r)].tail >= 0 ? T().rows[size_t(r)].code : 0;
}

// Puts the initial in bits 16 to 23, the medial in 8 to 15 and the final in 0 to 7. The keys r, k,
// s have positions 1, 1 and 4, giving 0x010104 plus the packed bit. A jamo that cannot stand in
// its place counts as absent.
uint32_t TCKoreanAutomaton::PackSyllable(int initial, int medial, int final) const
{
    const int i = std::max(0, LeadIndex(initial));
    const int m = std::max(0, LeadIndex(medial));
    const int f = std::max(0, TailIndex(final));
    return kPackedJamoBit | uint32_t(i) << 16 | uint32_t(m) << 8 | uint32_t(f);
}

// Index 0 is the oldest key. The caller keeps i below m_count, as the walk would otherwise run on
// into stale slots.
int TCKoreanAutomaton::KeyAt(int i) const
{
    int node = m_head;
    while (i-- > 0)
        node = m_ring[node].next;
    return m_ring[node].code;
}

void TCKoreanAutomaton::Append(uint16_t code)
{
    // A full ring gives up its oldest key, so the newest one is always taken.
    if (m_count == kRingSize)
        DropOldest(1);
    m_ring[m_tail].code = code;
    m_tail = m_ring[m_tail].next;
    ++m_count;
}

void TCKoreanAutomaton::PushFront(uint16_t code)
{
    // Here a full ring drops the new code instead, since making room would cost a key that was
    // really typed.
    if (m_count == kRingSize)
        return;
    m_head = m_ring[m_head].prev;
    m_ring[m_head].code = code;
    ++m_count;
}

void TCKoreanAutomaton::DropNewest()
{
    if (m_count == 0)
        return;
    m_tail = m_ring[m_tail].prev;
    --m_count;
}

void TCKoreanAutomaton::DropOldest(int n)
{
    for (; n > 0 && m_count > 0; --n) {
        m_head = m_ring[m_head].next;
        --m_count;
    }
}

void TCKoreanAutomaton::ShowComposing(TCAutomatonTarget& target, uint32_t packed)
{
    uint16_t ch = 0;
    const bool plain = PackedJamoToCode(packed, ch);
    // The first showing inserts a character and sets the bit; later ones replace that same
    // character, so a syllable grows in place.
    if (!(target.Status() & 2)) {
        target.SetStatus(uint8_t(target.Status() | 2));
        if (plain)
            target.InsertTypedChar(ch);
        else
            target.InsertPackedSyllable(packed);
    } else if (plain) {
        target.ReplaceCharBeforeCaret(ch);
    } else {
        target.ReplacePackedBeforeCaret(packed);
    }
}

// A packed syllable replaces the composing character, which must therefore already stand before
// the caret; a plain code is inserted as a new character. Setting the status to 1 clears the
// composing bit, so the next syllable is inserted and does not overwrite this one.
void TCKoreanAutomaton::Commit(TCAutomatonTarget& target, uint32_t code)
{
    if (code & kPackedJamoBit) {
        uint16_t ch = 0;
        if (PackedJamoToCode(code, ch))
            target.ReplaceCharBeforeCaret(ch);
        else
            target.ReplacePackedBeforeCaret(code);
    } else {
        target.InsertTypedChar(uint16_t(code));
    }
    target.SetStatus(1);
}

void TCKoreanAutomaton::StartWith(TCAutomatonTarget& target, int key)
{
    if (KindOf(key) == kVowel) {
        // The filler takes the place of the initial, so the next round finds an initial group as
        // with any other syllable. The ring then holds two codes for one typed key, which
        // backspace has to allow for.
        PushFront(kConsonantFiller);
        ShowComposing(target, PackSyllable(kConsonantFiller, key, kConsonantFiller));
    } else {
        ShowComposing(target, PackSyllable(key, kVowelFiller, kConsonantFiller));
    }
}

// Returns how many keys left the ring because their syllable was finished, or 0 while the syllable
// can still grow. Nothing about the syllable is kept between calls except the ring, which is why
// backspace can simply drop a key and call this again.
int TCKoreanAutomaton::ComposeKeys(TCAutomatonTarget& target)
{
    const int n = m_count;
    if (n == 0)
        return 0;
    std::vector<int> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = KeyAt(i);
    const int k = keys.back();
    // The keys before the newest form the syllable being composed: initial, medial, final keys.
    std::vector<int> in, med, fin;
    // Consonants before the first vowel belong to the initial, those after it to the final.
    for (int i = 0; i + 1 < n; ++i) {
        const int key = keys[size_t(i)];
        if (KindOf(key) == kVowel)
            med.push_back(key);
        else if (med.empty())
            in.push_back(key);
        else
            fin.push_back(key);
    }
    const auto group = [this](const std::vector<int>& g, int filler) {
        if (g.empty())
            return filler;
        if (g.size() == 1)
            return g[0];
        return FindCluster(g[0], g[1], g.size() > 2 ? g[2] : filler);
    };
    // The cluster of a group and one more key (0 when it takes no more).
    const auto extend = [](const std::vector<int>& g, int key, int filler, auto find) {
        // Three keys are the limit for a group. With one key so far the new key goes second and a
        // filler third; with two it goes third.
        if (g.size() >= 3)
            return 0;
        return find(g[0], g.size() > 1 ? g[1] : key, g.size() > 1 ? key : filler);
    };
    const int kind = KindOf(k);
    const int i = group(in, kConsonantFiller);
    const int m = group(med, kVowelFiller);
    const int f = group(fin, kConsonantFiller);
    int committed = 0;
    // A key that is no jamo ends the syllable and is then inserted itself, except for the end code
    // and 0, which just end it. The ring is left empty.
    if (kind == 0) {
        if (!in.empty())
            Commit(target, PackSyllable(i, m, f));
        if (k != kEndCode && k != 0)
            Commit(target, uint32_t(k));
        committed = n;
        DropOldest(committed);
        return committed;
    }
    if (in.empty()) {
        StartWith(target, k);
        return 0;
    }
    if (med.empty()) {
        if (kind == kVowel) {
            ShowComposing(target, PackSyllable(i, k, kConsonantFiller));
            return 0;
        }
        const int c = extend(in, k, kConsonantFiller, [this](int a, int b, int d) { return FindInitialCluster(a, b, d); });
        if (c) {
            ShowComposing(target, PackSyllable(c, kVowelFiller, kConsonantFiller));
            return 0;
        }
        // The two consonants form no initial cluster, so the first stays as a lone jamo and the
        // new key begins the next syllable.
        Commit(target, PackSyllable(i, kVowelFiller, kConsonantFiller));
        committed = n - 1;
    } else if (fin.empty()) {
        if (kind == kConsonant) {
            // A consonant with no place in the final list, or the filler, cannot close this
            // syllable and starts the next one.
            if (TailIndex(k) >= 0 && k != kConsonantFiller) {
                ShowComposing(target, PackSyllable(i, m, k));
                return 0;
            }
        } else {
            // A second vowel may join the first: h then k give the components 5,1.
            const int c = extend(med, k, kVowelFiller, [this](int a, int b, int d) { return FindCluster(a, b, d); });
            if (c && LeadIndex(i) >= 0) {
                ShowComposing(target, PackSyllable(i, c, kConsonantFiller));
                return 0;
            }
        }
        Commit(target, PackSyllable(i, m, kConsonantFiller));
        committed = n - 1;
    } else if (kind == kConsonant) {
        // A consonant after a final tries to make a final cluster, as r and t do; if there is
        // none, it starts the next syllable.
        const int c = extend(fin, k, kConsonantFiller, [this](int a, int b, int d) { return FindFinalCluster(a, b, d); });
        if (c && LeadIndex(i) >= 0) {
            ShowComposing(target, PackSyllable(i, m, c));
            return 0;
        }
        Commit(target, PackSyllable(i, m, f));
        committed = n - 1;
    } else {
        // A vowel takes the last final consonant with it. For r, k, s, k the ring first shows 간;
        // now 가 is committed, two keys are dropped and 나 is shown from s and k. With a final
        // cluster just its last key moves.
        const int last = fin.back();
        if (LeadIndex(last) >= 0 && last != kConsonantFiller) {
            std::vector<int> rest(fin.begin(), fin.end() - 1);
            Commit(target, PackSyllable(i, m, group(rest, kConsonantFiller)));
            DropOldest(n - 2);
            ShowComposing(target, PackSyllable(last, k, kConsonantFiller));
            return n - 2;
        }
        // The last final cannot begin a syllable, so the whole syllable is kept and the vowel
        // starts alone.
        Commit(target, PackSyllable(i, m, f));
        committed = n - 1;
    }
    // The finished keys must go first, because StartWith puts its filler directly in front of the
    // new vowel.
    DropOldest(committed);
    StartWith(target, k);
    return committed;
}

int TCKoreanAutomaton::InputKey(TCCaret* caret, int key)
{
    // Without a caret the key is dropped and the ring stays as it is.
    if (!caret)
        return 0;
    CaretTarget target(*caret);
    return InputKey(target, key);
}

int TCKoreanAutomaton::InputKey(TCAutomatonTarget& target, int key)
{
    // -1 becomes 0 and Tab the end code; both finish the syllable without inserting a character.
    if (key == -1)
        key = 0;
    if (key == 9)
        key = kEndCode;
    bool fillerKey = false;
    if (key == kFillerKey) {
        fillerKey = true;
        // The filler key fills the place that is open: the vowel after a consonant, otherwise the
        // consonant.
        key = m_count > 0 && KindOf(KeyAt(m_count - 1)) == kConsonant ? kVowelFiller : kConsonantFiller;
    }
    // Caps Lock swaps the case of letters before the lookup, so R composes as r. The two J keys
    // trade places as well: J types the vowel of j, and j types the filler.
    if (target.CapsLockOn()) {
        if (fillerKey) {
            key = 'j';
            g_capsFiller = 0;
        } else if (key == 'j') {
            // Repeated j alternates between the two fillers, beginning with the consonant one; any
            // other key starts the alternation over.
            key = g_capsFiller == kConsonantFiller ? kVowelFiller : kConsonantFiller;
            g_capsFiller = key;
        } else {
            if (key >= 'A' && key <= 'Z')
                key += 'a' - 'A';
            else if (key >= 'a' && key <= 'z')
                key -= 'a' - 'A';
            g_capsFiller = 0;
        }
    } else {
        g_capsFiller = 0;
    }
    if (key == ' ') {
        // The syllable being composed is already in the text as shown, so it needs no commit;
        // emptying the ring and clearing the status bit leave it finished.
        target.InsertTypedChar(' ');
        Reset();
        target.SetStatus(1);
        return 0;
    }
    if (key == 8) {
        // A lone vowel keeps the filler it was given in front: it counts as no key of its own.
        const bool lone = m_count <= 1 || (m_count == 2 && KeyAt(0) == kConsonantFiller && KindOf(KeyAt(1)) == kVowel);
        // With one key or none buffered there is nothing to recompose, so the character before the
        // caret is deleted.
        if (lone) {
            Reset();
            target.DeleteBeforeCaret();
            target.SetStatus(1);
            return 0;
        }
        // Dropping s from r, k, s leaves r and k, and composing again turns 간 back into 가.
        DropNewest();
        return ComposeKeys(target);
    }
    // The ring stores 16-bit codes, so anything outside that range is ignored.
    if (key < 0 || key > 0xFFFF)
        return 0;
    // Nothing buffered means nothing is composing, whatever moved the caret since.
    if (m_count == 0)
        target.SetStatus(uint8_t(target.Status() & ~2));
    Append(uint16_t(key));
    return ComposeKeys(target);
}

// ---- Hangul helpers ------------------------------------------------------------------------------

bool PackedJamoToCode(uint32_t packed, uint16_t& out)
{
    // A value without the packed bit is already a character code. When the function returns false,
    // out is left unchanged and the caller has to use the packed form.
    if (!(packed & kPackedJamoBit)) {
        out = uint16_t(packed);
        return true;
    }
    const int initial = int(packed >> 16 & 0xFF);
    const int medial = int(packed >> 8 & 0xFF);
    const int final = int(packed & 0xFF);
    if (final == 0 && initial == 0 && medial == 0) {
        out = 0x3164;
        return true;
    }
    if (final == 0 && initial == 0) {
        // A zero in the table means that the jamo has no compatibility character of its own.
        if (medial <= 66 && kMedialCompat[medial - 1]) {
            out = kMedialCompat[medial - 1];
            return true;
        }
        return false;
    }
    if (final == 0 && medial == 0) {
        if (initial <= 90 && kInitialCompat[initial - 1]) {
            out = kInitialCompat[initial - 1];
            return true;
        }
        return false;
    }
    // Just modern syllables have a code here. 588 is 21 medials times 28 finals, so positions 1, 1
    // and 4 give 0xAC00 + 4, which is 간. A syllable lacking its initial or medial fails the test.
    if (initial >= 1 && initial <= 19 && medial >= 1 && medial <= 21 && final <= 27) {
        out = uint16_t(0xAC00 + (initial - 1) * 588 + (medial - 1) * 28 + final);
        return true;
    }
    return false;
}

bool IsCompatibilityJamo(uint16_t ch) { return ch >= 0x3131 && ch <= 0x3163; }

bool IsAsciiLetter(uint16_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

std::string KeysForChar(uint16_t ch)
{
    if (ch >= 0xAC00 && ch <= 0xD7A3) {
        // For 한, 0xD55C, s is 10588: 10588 / 588 = 18 gives g, the rest 4 gives medial 0, k, and
        // final 4, s, so the keys are gks.
        const int s = ch - 0xAC00;
        return std::string(kInitialKeys[s / 588]) + kMedialKeys[s % 588 / 28] + kFinalKeys[s % 28];
    }
    if (IsCompatibilityJamo(ch)) {
        // The jamo's keys: as an initial, a medial or a final of the modern lists.
        for (int i = 0; i < 19; ++i)
            if (kInitialCompat[i] == ch)
                return kInitialKeys[i];
        for (int m = 0; m < 21; ++m)
            if (kMedialCompat[m] == ch)
                return kMedialKeys[m];
        // Looks for a jamo beyond the 19 modern initials by its components, in case the same
        // cluster is a modern final.
        const uint8_t* comps = nullptr;
        for (int c = 0; c < 90 && !comps; ++c)
            if (kInitialCompat[c] == ch)
                comps = kInitialJamo[c];
        for (int f = 0; f < 27; ++f)
            if (comps && SameComps(kFinalJamo[f], comps))
                return kFinalKeys[f + 1];
        // Clusters that only stand as finals (ㄳ ㄵ …) have no initial form.
        static const std::array<std::pair<uint16_t, const char*>, 11> finalsOnly = {{
            {0x3133, "rt"}, {0x3135, "sw"}, {0x3136, "sg"}, {0x313A, "fr"}, {0x313B, "fa"}, {0x313C, "fq"},
            {0x313D, "ft"}, {0x313E, "fx"}, {0x313F, "fv"}, {0x3140, "fg"}, {0x3144, "qt"},
        }};
        for (const auto& [jamo, keys] : finalsOnly)
            if (jamo == ch)
                return keys;
    }
    // An empty string means no Hangul keys were found. ASCII letters end here too, and
    // KeystrokesForChar counts them separately.
    return {};
}

int KeystrokesForChar(uint16_t ch)
{
    // Counts keys, not components: ㄲ is one shifted key and counts 1, while ㄳ is typed as r and t
    // and counts 2.
    if (IsCompatibilityJamo(ch))
        return kJamoKeyCounts[ch - 0x3131];
    if (ch >= 0xAC00 && ch <= 0xD7A3)
        return int(KeysForChar(ch).size());
    return IsAsciiLetter(ch) ? 1 : 0;
}

bool HasNoJamoOrLetter(const uint16_t* codes, int n)
{
    for (int i = 0; i < n; ++i)
        if (IsCompatibilityJamo(codes[i]) || IsAsciiLetter(codes[i]))
            return false;
    // Also true for an empty run, where n is 0.
    return true;
}

void SetHangulCapsLockSource(std::function<bool()> source) { CapsSource() = std::move(source); }

// The source is asked at each call; while none is set, Caps Lock counts as off.
bool IsHangulCapsLockOn() { return CapsSource() ? CapsSource()() : false; }
