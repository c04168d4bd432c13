/*
 * Stores and searches the quick correction table, finds postpositions at the end of a key string,
 * and turns Hangul text into the English letters of its keys or back. The table's bytes come in
 * through Reader and go out through the Put functions, so a format change on one side needs the
 * same change on the other. Words and replacements are held in reading order and are reversed only
 * in the stored bytes. Conversion to Hangul feeds a local TCKoreanAutomaton that writes into a
 * StringTarget, so the shared automaton and the caret stay out of it.
 */
#include "hangul/qcorrect.h"

#include <algorithm>

#include <QFile>

#include "framework/codepage.h"
#include "hangul/koreanautomaton.h"

namespace {

// A byte reader over the table's bytes: every read checks what is left.
class Reader {
public:
    // Borrows the bytes without copying them, so the array must outlive the reader and stay
    // unchanged. m_pos never passes m_size, which keeps the subtraction in Left() from wrapping.
    explicit Reader(const QByteArray& bytes) : m_data(reinterpret_cast<const uint8_t*>(bytes.constData())), m_size(size_t(bytes.size())) {}
    size_t Left() const { return m_size - m_pos; }
    bool U8(uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = uint16_t(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
        // shifted into the sign bit.
        v = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 | uint32_t(m_data[m_pos + 2]) << 16
            | uint32_t(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    const uint8_t* Take(size_t n)
    {
        if (Left() < n)
            return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    // A list count: u16, or 0xFFFF and a u32.
    bool Count(uint32_t& n)
    {
        uint16_t small = 0;
        if (!U16(small))
            return false;
        if (small != 0xFFFF) {
            n = small;
            return true;
        }
        return U32(n);
    }
    // A string: an optional Unicode mark (FF FE FF), a length (u8; FF u16; FF FFFF u32) and the
    // characters (UTF-16 after the mark, code page 949 bytes without it).
    bool String(QString& out)
    {
        bool unicode = false;
        uint32_t length = 0;
        // Runs at most twice, since a second mark fails. AB is stored as FF FE FF 02 41 00 42 00:
        // FF leads to the word 0xFFFE, which sets the mark, and the next round takes 02 as the
        // length. Without a mark, FF 2C 01 means 300 bytes.
        for (;;) {
            uint8_t b = 0;
            if (!U8(b))
                return false;
            if (b < 0xFF) {
                length = b;
                break;
            }
            uint16_t w = 0;
            if (!U16(w))
                return false;
            if (w == 0xFFFE) {
                if (unicode)
                    return false; // a second mark
                unicode = true;
                continue;
            }
            if (w < 0xFFFF) {
                length = w;
                break;
            }
            if (!U32(length))
                return false;
            break;
        }
        const size_t bytes = unicode ? size_t(length) * 2 : size_t(length);
        // Checked before the resize below, so a damaged length fails here instead of asking for a
        // huge string. It also means Take cannot return null.
        if (bytes > Left())
            return false;
        const uint8_t* p = Take(bytes);
        if (unicode) {
            out.resize(qsizetype(length));
            for (uint32_t i = 0; i < length; ++i)
                out[qsizetype(i)] = QChar(char16_t(p[2 * i] | p[2 * i + 1] << 8));
        } else {
            out = fw::AnsiToUnicode(QByteArrayView(reinterpret_cast<const char*>(p), qsizetype(bytes)));
        }
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Low byte first, as Reader::U16 expects.
void Put16(QByteArray& out, uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

// 0xFFFF itself needs the long form because it is the escape word: it goes out as FF FF FF FF 00
// 00.
void PutCount(QByteArray& out, uint32_t n)
{
    if (n < 0xFFFF) {
        Put16(out, uint16_t(n));
    } else {
        Put16(out, 0xFFFF);
        Put32(out, n);
    }
}

// Always writes the mark, so characters outside the code page survive. A length of 0xFFFE takes
// the 32-bit form too, since String() would read that word as a second mark.
void PutString(QByteArray& out, const QString& s)
{
    out.append(char(0xFF));
    Put16(out, 0xFFFE);
    const auto n = uint32_t(s.size());
    if (n < 0xFF) {
        out.append(char(n));
    } else if (n < 0xFFFE) {
        out.append(char(0xFF));
        Put16(out, uint16_t(n));
    } else {
        out.append(char(0xFF));
        Put16(out, 0xFFFF);
        Put32(out, n);
    }
    for (QChar c : s)
        Put16(out, c.unicode());
}

bool IsBreakOrBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(11); }

bool StartsWithHangul(const QString& s)
{
    if (s.isEmpty())
        return false;
    const char16_t c = s.at(0).unicode();
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F);
}

// The automaton's output as a string; archaic syllables have no character.
class StringTarget final : public TCAutomatonTarget {
public:
    std::vector<uint32_t> text;
    // The native bit is on and the composing bit off.
    uint8_t status = 1;
    uint8_t Status() const override { return status; }
    void SetStatus(uint8_t s) override { status = s; }
    void InsertTypedChar(uint16_t ch) override { text.push_back(ch); }
    void ReplaceCharBeforeCaret(uint16_t ch) override
    {
        if (!text.empty())
            text.back() = ch;
    }
    void InsertPackedSyllable(uint32_t packed) override { text.push_back(packed); }
    void ReplacePackedBeforeCaret(uint32_t packed) override
    {
        if (!text.empty())
            text.back() = packed;
    }
    void DeleteBeforeCaret() override
    {
        if (!text.empty())
            text.pop_back();
    }
    // The caller has already undone Caps Lock from each letter's record; the live key state must
    // not change the result.
    bool CapsLockOn() const override { return false; }
};

char SwapCase(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c;
}

} // namespace

// Reverses UTF-16 units in place. A second call restores the text, so Read and Write can share it.
void ReverseString(QString& text) { std::reverse(text.begin(), text.end()); }

// Parses into locals and assigns the members only once every check has passed, so a false return
// leaves the table as it was.
bool TCQCRT::Read(const QByteArray& bytes)
{
    Reader r(bytes);
    uint32_t count = 0;
    uint8_t options[4] = {0, 0, 0, 0};
    if (!r.U32(count))
        return false;
    for (uint8_t& o : options)
        if (!r.U8(o))
            return false;
    std::vector<QString> lists[2];
    for (auto& list : lists) {
        uint32_t n = 0;
        // Each string takes at least one byte.
        if (!r.Count(n) || n > r.Left())
            return false;
        list.resize(n);
        for (QString& s : list) {
            if (!r.String(s))
                return false;
            ReverseString(s);
        }
    }
    uint32_t flags = 0;
    // Four bytes must be left for each flag, which bounds the allocation and means the U32 calls
    // in the loop below cannot fail.
    if (!r.Count(flags) || size_t(flags) * 4 > r.Left())
        return false;
    // Words, replacements and flags are paired by index, so all the counts must agree.
    if (lists[0].size() != lists[1].size() || lists[0].size() != flags || count != flags)
        return false;
    std::vector<Entry> read(flags);
    for (uint32_t i = 0; i < flags; ++i) {
        read[i].word = std::move(lists[0][i]);
        read[i].replacement = std::move(lists[1][i]);
        r.U32(read[i].flag);
    }
    quickCorrection = options[0];
    beep = options[1];
    autoConvert = options[2];
    backgroundSpelling = options[3];
    entries = std::move(read);
    changed = false;
    return true;
}

// Lays the parts out in the order Read takes them: entry count, four options, words, replacements,
// flags. It leaves the changed mark alone.
QByteArray TCQCRT::Write() const
{
    QByteArray out;
    Put32(out, uint32_t(entries.size()));
    for (uint8_t o : {quickCorrection, beep, autoConvert, backgroundSpelling})
        out.append(char(o));
    for (int list = 0; list < 2; ++list) {
        PutCount(out, uint32_t(entries.size()));
        for (const Entry& e : entries) {
            QString s = list == 0 ? e.word : e.replacement;
            ReverseString(s);
            PutString(out, s);
        }
    }
    PutCount(out, uint32_t(entries.size()));
    for (const Entry& e : entries)
        Put32(out, e.flag);
    return out;
}

// Fills match only on success. Its range covers the entry's word alone, so any text after the word
// stays outside it.
bool TCQCRT::FindEntry(const QString& text, Match& match) const
{
    qsizetype wordStart = 0;
    for (qsizetype i = text.size(); i > 0; --i)
        if (text.at(i - 1) == u' ' || text.at(i - 1) == u'\t') {
            wordStart = i;
            break;
        }
    // Goes from the back, so a later entry wins over an earlier one that also fits.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry& e = *it;
        // An empty word would be found in any text.
        if (e.word.isEmpty())
            continue;
        const qsizetype at = text.lastIndexOf(e.word);
        if (at < 0)
            continue;
        const qsizetype after = text.size() - (at + e.word.size());
        bool accept = false;
        if (e.word.size() == text.size()) {
            accept = true;
        } else if (e.flag) {
            // A flagged entry matches only as the tail of a longer word: teh fits abteh, but not
            // "ab teh", where a blank precedes it.
            accept = after == 0 && at > 0 && !IsBreakOrBlank(text.at(at - 1));
        } else if (StartsWithHangul(e.word)) {
            // A Hangul entry need only begin the last word, so 가 fits "x 가나" with at and wordStart
            // both 2 and one character left over.
            accept = at == wordStart;
        } else {
            // Other entries must be the whole last word.
            accept = at == wordStart && after == 0;
        }
        if (!accept)
            continue;
        // Avoids two blanks in a row when the replacement brings its own.
        if (!e.replacement.isEmpty() && IsBreakOrBlank(e.replacement.at(0)) && at > 0 && IsBreakOrBlank(text.at(at - 1)))
            continue;
        match.start = int(at);
        match.length = int(e.word.size());
        match.replacement = e.replacement;
        return true;
    }
    return false;
}

// Each line is a text, a blank, then one group of keys per syllable, separated by blanks. The old
// list is dropped first.
void TCJosaArray::Parse(const QByteArray& bytes)
{
    // A postposition list is short; a file far beyond any real one is not read further.
    constexpr size_t kMaxEntries = 4096;
    m_entries.clear();
    for (QByteArray line : bytes.split('\n')) {
        if (m_entries.size() >= kMaxEntries)
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        TCJosa josa;
        josa.text = line.left(blank);
        // Counts two bytes to a syllable. For a four-byte text followed by "rk sk", keys becomes
        // rksk and syllableKeys 2, 2.
        josa.syllables = int(josa.text.size() / 2);
        QByteArray rest = line.mid(blank + 1);
        bool dropped = false;
        for (int s = 0; s < josa.syllables; ++s) {
            const qsizetype next = rest.indexOf(' ');
            if (next < 0) {
                if (!rest.isEmpty()) {
                    josa.keys += rest.toStdString();
                    josa.syllableKeys.push_back(uint16_t(std::min<qsizetype>(rest.size(), 0xFFFF)));
                }
                break;
            }
            const QByteArray piece = rest.left(next);
            rest = rest.mid(next + 1);
            if (piece.isEmpty()) {
                if (josa.syllableKeys.empty()) {
                    dropped = true;
                    break;
                }
                continue;
            }
            josa.keys += piece.toStdString();
            josa.syllableKeys.push_back(uint16_t(std::min<qsizetype>(piece.size(), 0xFFFF)));
        }
        // Without keys the entry would end every word.
        if (dropped || josa.keys.empty())
            continue;
        m_entries.push_back(std::move(josa));
    }
}

// On failure the list already loaded is kept.
bool TCJosaArray::Load(const QString& path)
{
    QFile file(path);
    // The list is a few hundred bytes; anything past a megabyte is no postposition list.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return false;
    Parse(file.readAll());
    return true;
}

// Cuts the matching keys off word and gives the entry's position among those kept by Parse. The
// first match wins even if a later one is longer: with k listed before rk, skrk becomes skr.
// Without a match word is unchanged and index is -1.
bool TCJosaArray::FindSuffix(std::string& word, int& index) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const std::string& keys = m_entries[i].keys;
        if (keys.size() <= word.size() && word.compare(word.size() - keys.size(), keys.size(), keys) == 0) {
            word.resize(word.size() - keys.size());
            index = int(i);
            return true;
        }
    }
    index = -1;
    return false;
}

// One Hangul character anywhere selects the Hangul to English direction for the whole text.
// records may be null; otherwise it needs one element per character.
QString ConvertHangulEnglish(const QString& text, const uint16_t* records)
{
    bool hangul = false, letters = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        hangul = hangul || (u >= 0xAC00 && u <= 0xD7A3) || IsCompatibilityJamo(u);
        letters = letters || IsAsciiLetter(u);
    }
    QString out;
    if (hangul) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            std::string keys = KeysForChar(text.at(i).unicode());
            if (keys.empty()) {
                out += text.at(i);
                continue;
            }
            // Each key as the English keyboard gives it: upper case when Shift was held (or the
            // jamo needs it) unless Caps Lock turned it round.
            const uint16_t record = records ? records[i] : 0;
            const int n = int(keys.size());
            for (int j = 0; j < n; ++j) {
                const char key = keys[size_t(j)];
                // The newest key is in the lowest bit, so the first of n keys is at n - 1. For 가
                // (rk) with shift bits 10 and no caps the result is Rk; with caps bits 11 as well
                // it is rK.
                const bool caps = (record >> 6 & 0x3F) >> (n - 1 - j) & 1;
                const bool shift = (record & 0x3F) >> (n - 1 - j) & 1;
                const bool upper = (shift || (key >= 'A' && key <= 'Z')) != caps;
                const char lower = key >= 'A' && key <= 'Z' ? char(key - 'A' + 'a') : key;
                out += QChar(char16_t(upper ? lower - 'a' + 'A' : lower));
            }
        }
        return out;
    }
    if (!letters)
        return {};
    TCKoreanAutomaton automaton;
    StringTarget target;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text.at(i).unicode();
        // A letter is a single key, so only the lowest caps bit counts. R typed with Caps Lock on
        // and no Shift goes in as r.
        if (records && IsAsciiLetter(c) && (records[i] >> 6 & 1))
            c = char16_t(SwapCase(char(c)));
        if (c >= 0x80) {
            // Composition must end before the character is added directly, or a later key could
            // replace it as if it were the syllable being composed.
            automaton.InputKey(target, 9);
            target.InsertTypedChar(uint16_t(c));
        } else {
            automaton.InputKey(target, c);
        }
    }
    automaton.InputKey(target, 9);
    for (uint32_t code : target.text) {
        uint16_t ch = 0;
        // One syllable without a character gives up the whole conversion; the empty result is the
        // same as for text with nothing to convert.
        if (!PackedJamoToCode(code, ch))
            return {};
        out += QChar(char16_t(ch));
    }
    return out;
}
