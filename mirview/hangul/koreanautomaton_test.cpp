#include "hangul/koreanautomaton.h"

#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <hangul.h>

#include "caret/caretedit_testdoc.h"

namespace {

// The text as a list of codes (packed syllables as they are), with the caret at the end.
class TextTarget final : public TCAutomatonTarget {
public:
    std::vector<uint32_t> text;
    uint8_t status = 1;
    bool caps = false;
    uint8_t Status() const override { return status; }
    void SetStatus(uint8_t s) override { status = s; }
    void InsertTypedChar(uint16_t ch) override { text.push_back(ch); }
    void ReplaceCharBeforeCaret(uint16_t ch) override
    {
        ASSERT_FALSE(text.empty());
        text.back() = ch;
    }
    void InsertPackedSyllable(uint32_t packed) override { text.push_back(packed); }
    void ReplacePackedBeforeCaret(uint32_t packed) override
    {
        ASSERT_FALSE(text.empty());
        text.back() = packed;
    }
    void DeleteBeforeCaret() override
    {
        if (!text.empty())
            text.pop_back();
    }
    bool CapsLockOn() const override { return caps; }

    std::u16string Plain() const
    {
        std::u16string out;
        for (uint32_t c : text)
            out += c & kPackedJamoBit ? u'\uFFFD' : char16_t(c);
        return out;
    }
};

std::u16string Type(TCKoreanAutomaton& a, TextTarget& t, const std::string& keys)
{
    for (char k : keys)
        a.InputKey(t, uint8_t(k));
    return t.Plain();
}

uint32_t Packed(int initial, int medial, int final)
{
    return kPackedJamoBit | uint32_t(initial) << 16 | uint32_t(medial) << 8 | uint32_t(final);
}

QStringList PythonLines(const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What libhangul's "2" keyboard gives for the keys (a blank passes through as itself).
std::u16string LibHangul(const std::string& keys)
{
    HangulInputContext* ic = hangul_ic_new("2");
    std::u16string out;
    const auto take = [&out](const ucschar* s) {
        for (; s && *s; ++s)
            out += char16_t(*s);
    };
    for (char k : keys) {
        const bool used = hangul_ic_process(ic, k);
        take(hangul_ic_get_commit_string(ic));
        if (!used) {
            take(hangul_ic_flush(ic));
            out += char16_t(k);
        }
    }
    take(hangul_ic_flush(ic));
    hangul_ic_delete(ic);
    return out;
}

TEST(KoreanAutomatonTables, ClusterTableHasTheListedRows)
{
    TCKoreanAutomaton a;
    // Row 0, two fillers, 134 consonant and 66 vowel clusters, the terminator.
    EXPECT_EQ(a.RowCount(), 204);
    EXPECT_EQ(a.LeadIndex('r'), 1);
    EXPECT_EQ(a.TailIndex('r'), 1);
    EXPECT_EQ(a.LeadIndex('E'), 5);  // ㄸ as an initial
    EXPECT_EQ(a.TailIndex('E'), -1); // … but never a final
    EXPECT_EQ(a.LeadIndex('o'), 2);  // ㅐ
    EXPECT_NE(a.FindInitialCluster('r', 'r', 513), 0);
    EXPECT_EQ(a.FindInitialCluster('r', 't', 513), 0);
    EXPECT_NE(a.FindFinalCluster('r', 't', 513), 0);
    EXPECT_EQ(a.FindCluster(-1, 'r', 513), 0);
    EXPECT_EQ(a.FindCluster(2000, 'r', 513), 0);
}

// Every modern syllable: its packed form against the NFC of its jamo, and its key string typed.
TEST(KoreanAutomatonOracle, ModernSyllablesMatchUnicodedataAndTheirKeys)
{
    const QStringList lines = PythonLines(QStringLiteral(
        "import unicodedata as u\n"
        "for l in range(19):\n"
        " for v in range(21):\n"
        "  for t in range(28):\n"
        "   s=chr(0x1100+l)+chr(0x1161+v)+(chr(0x11A7+t) if t else '')\n"
        "   print(l,v,t,ord(u.normalize('NFC',s)))\n"));
    ASSERT_EQ(lines.size(), 11172);
    TCKoreanAutomaton a;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        const int l = f[0].toInt(), v = f[1].toInt(), t = f[2].toInt();
        const auto nfc = char16_t(f[3].toInt());
        uint16_t ch = 0;
        ASSERT_TRUE(PackedJamoToCode(Packed(l + 1, v + 1, t), ch)) << line.toStdString();
        ASSERT_EQ(ch, nfc) << line.toStdString();
        const std::string keys = KeysForChar(nfc);
        ASSERT_EQ(KeystrokesForChar(nfc), int(keys.size()));
        TextTarget target;
        a.Reset();
        ASSERT_EQ(Type(a, target, keys + ' '), std::u16string({nfc, u' '})) << keys;
    }
}

TEST(KoreanAutomatonOracle, DictionaryWordsTypeAsLibhangulGivesThem)
{
    // Every twentieth word of the Korean dictionary made only of modern syllables.
    const QStringList words = PythonLines(QStringLiteral(
        "import unicodedata as u\n"
        "ws=[u.normalize('NFC',l.split('/')[0]) for l in open('/usr/share/hunspell/ko_KR.dic',encoding='utf-8')][1:]\n"
        "ws=[w for w in ws if len(w)>1 and all(0xAC00<=ord(c)<=0xD7A3 for c in w)]\n"
        "print('\\n'.join(ws[::20]))\n"));
    if (words.isEmpty())
        GTEST_SKIP() << "hunspell-ko is not installed";
    ASSERT_GT(words.size(), 3000);
    TCKoreanAutomaton a;
    TextTarget target;
    std::string keys;
    std::u16string expected;
    for (const QString& w : words) {
        for (QChar c : w)
            keys += KeysForChar(c.unicode());
        keys += ' ';
        expected += w.toStdU16String() + u' ';
    }
    EXPECT_EQ(Type(a, target, keys), expected);
    EXPECT_EQ(LibHangul(keys), expected);
}

struct EdgeCase {
    const char* name;
    std::string keys;
    std::vector<uint32_t> text;
    bool composing;
    bool caps = false;
};

TEST(KoreanAutomaton, EdgeCases)
{
    const EdgeCase cases[] = {
        {"final moves on", "rksk", {u'가', u'나'}, true},
        {"syllable grows", "rks", {u'간'}, true},
        {"last final key moves on", "rkfrk", {u'갈', u'가'}, true},
        {"cluster final", "rkfr", {u'갉'}, true},
        {"double initial", "rr", {u'ㄲ'}, true},
        {"no initial cluster", "rt", {u'ㄱ', u'ㅅ'}, true},
        {"compound vowel", "hk", {u'ㅘ'}, true},
        {"three-jamo vowel", "hkl", {u'ㅙ'}, true},
        {"vowel that cannot join", "hkk", {u'ㅘ', u'ㅏ'}, true},
        {"lone vowel", "k", {u'ㅏ'}, true},
        {"lone consonant", "r", {u'ㄱ'}, true},
        {"vowel then final is packed", "ks", {Packed(0, 1, 4)}, true},
        {"archaic syllable", "AK", {Packed(0x40 + 1, 0x3D + 1, 0)}, true},
        {"backspace recomposes", "rks\b", {u'가'}, true},
        {"backspace of a lone key", "ar\b", {u'ㅁ'}, false},
        {"backspace of a lone vowel", "k\b", {}, false},
        {"space ends the syllable", "rks ", {u'간', u' '}, false},
        {"other key commits", "rks1", {u'간', u'1'}, false},
        {"end of composition", "rks\t", {u'간'}, false},
        {"caps: R types ㄱ", "R", {u'ㄱ'}, true, true},
        {"caps: r types ㄲ", "r", {u'ㄲ'}, true, true},
        // ᄢ ㅙ ᇑ is nine keys; a tenth consonant starts anew, a vowel takes the last final.
        {"tenth consonant", "qtrhklfarr", {Packed(0x22 + 1, 11, 0x29 + 1), u'ㄱ'}, true},
        {"tenth vowel", "qtrhklfark", {Packed(0x22 + 1, 11, 0x09 + 1), u'가'}, true},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCKoreanAutomaton a;
        TextTarget t;
        t.caps = c.caps;
        Type(a, t, c.keys);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ((t.status & 2) != 0, c.composing);
    }
}

TEST(KoreanAutomaton, ResetLeavesTheSyllableAndStartsAnew)
{
    TCKoreanAutomaton a;
    TextTarget t;
    Type(a, t, "rk");
    a.Reset();
    Type(a, t, "s");
    EXPECT_EQ(t.Plain(), u"가ㄴ");
}

TEST(KeystrokeRecord, PacksAndHandsOverKeystrokes)
{
    TCKeystrokeRecord r;
    r.Append(true, false);
    r.Append(false, true);
    r.Append(true, true);
    EXPECT_EQ(uint16_t(r.Pack()), 3 << 12 | (0b011 << 6) | 0b101);
    // Two keystrokes for this character: the newest one stays for the next.
    EXPECT_EQ(uint16_t(r.TakeForChar(2)), 2 << 12 | (0b01 << 6) | 0b10);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(uint16_t(r.TakeForChar(1)), 1 << 12 | (1 << 6) | 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.TakeForChar(2), 0);
    for (int i = 0; i < 7; ++i)
        r.Append(false, false);
    EXPECT_EQ(r.count, 5);
    r.hold = 1;
    EXPECT_EQ(uint16_t(r.TakeForChar(1)), 5 << 12);
}

TEST(HangulKeys, KeystrokesForChar)
{
    struct {
        char16_t ch;
        int keys;
    } cases[] = {{u'가', 2}, {u'ㄳ', 2}, {u'ㅘ', 2}, {u'ㄲ', 1}, {u'ㅐ', 1}, {u'똠', 3}, {u'a', 1}, {u'1', 0}, {u'\u3130', 0}};
    for (auto c : cases)
        EXPECT_EQ(KeystrokesForChar(c.ch), c.keys) << int(c.ch);
    EXPECT_FALSE(IsCompatibilityJamo(0x3130));
    EXPECT_TRUE(IsCompatibilityJamo(0x3131));
    EXPECT_TRUE(IsCompatibilityJamo(0x3163));
    const uint16_t none[] = {u'1', u'가'}, some[] = {u'1', u'ㄱ'};
    EXPECT_TRUE(HasNoJamoOrLetter(none, 2));
    EXPECT_FALSE(HasNoJamoOrLetter(some, 2));
}

// Through the real caret: the composing syllable is replaced in place, an archaic one is a
// packed node, and Backspace with one key deletes it.
using KoreanAutomatonCaret = CaretEditTest;

TEST_F(KoreanAutomatonCaret, ComposesInTheDocument)
{
    SetText(QStringLiteral("x"));
    PlaceAt(1);
    Caret().m_nativeInput = 1;
    TCKoreanAutomaton a;
    for (char k : std::string("dkssud"))
        a.InputKey(&Caret(), k);
    EXPECT_EQ(Text(), QString::fromUtf8("x안녕\n"));
    a.InputKey(&Caret(), ' ');
    EXPECT_EQ(Text(), QString::fromUtf8("x안녕 \n"));
    a.InputKey(&Caret(), 'A');
    a.InputKey(&Caret(), 'K');
    const TCCharNode* packed = Caret().m_line->GetCharNode(uint16_t(Caret().m_index - 1));
    EXPECT_EQ(packed->kind, 7);
    EXPECT_EQ(packed->value & 0x1FFFFFF, Packed(0x41, 0x3E, 0));
    a.InputKey(&Caret(), 'r');
    a.InputKey(&Caret(), 'k');
    EXPECT_EQ(Text().right(2), QString::fromUtf8("가\n"));
    EXPECT_EQ(Caret().m_line->GetCharNode(uint16_t(Caret().m_index - 2))->kind, 7);
    a.InputKey(&Caret(), 8);
    a.InputKey(&Caret(), 8);
    EXPECT_EQ(Offset(), 5);
    EXPECT_EQ(Caret().m_nativeInput & 2, 0);
}

// Caps Lock as a test sets it; the program's source comes back on exit.
class ScopedCapsLock {
public:
    explicit ScopedCapsLock(const bool& on) { SetHangulCapsLockSource([&on] { return on; }); }
    ~ScopedCapsLock() { SetHangulCapsLockSource({}); }
};

uint16_t RecordOf(const TCCharNode* node) { return uint16_t(node->value >> 16); }

// Letters typed outside the automaton carry their keys in the node; a character replaced before
// the caret takes the keys that type it; a packed syllable keeps its 25 bits and the text's marks.
TEST_F(KoreanAutomatonCaret, TypedNodesCarryTheirKeystrokes)
{
    bool caps = true;
    ScopedCapsLock guard(caps);
    KeystrokeRecord() = {};
    SetText(QStringLiteral("x"));
    PlaceAt(1);
    Caret().OnChar('A', 1, 1);
    caps = false;
    Caret().OnChar('b', 1, 1);
    Caret().OnChar('1', 1, 1);
    TCLine* line = Caret().m_line;
    EXPECT_EQ(RecordOf(line->GetCharNode(1)), 1 << 12 | 1 << 6);
    EXPECT_EQ(RecordOf(line->GetCharNode(2)), 1 << 12);
    EXPECT_EQ(RecordOf(line->GetCharNode(3)), 0);
    EXPECT_EQ(KeystrokeRecord().count, 0);

    // 가 typed by the automaton (no keys recorded there), then replaced by a three-key syllable
    // while three keys are recorded: the node takes all three, the record is emptied.
    Caret().m_nativeInput = 1;
    TCKoreanAutomaton a;
    a.InputKey(&Caret(), 'r');
    a.InputKey(&Caret(), 'k');
    TCCharNode* syllable = line->GetCharNode(uint16_t(Caret().m_index - 1));
    EXPECT_EQ(RecordOf(syllable), 0);
    syllable->value |= 0x80000000u; // the background spelling mark
    KeystrokeRecord().Append(false, true);
    KeystrokeRecord().Append(false, false);
    KeystrokeRecord().Append(false, true);
    ASSERT_TRUE(Caret().ReplaceCharBeforeCaret(u'간', 0, 1));
    EXPECT_EQ(syllable->value & 0xFFFF, u'간');
    EXPECT_EQ(syllable->value >> 31, 1u);
    EXPECT_EQ(RecordOf(syllable) & 0x7FFF, 3 << 12 | 0b101 << 6);
    EXPECT_EQ(KeystrokeRecord().count, 0);
    // An archaic syllable replaces it: the packed code stands whole beside the mark.
    KeystrokeRecord().Append(true, true);
    ASSERT_TRUE(Caret().ReplacePackedBeforeCaret(Packed(0x41, 0x3E, 0), 0, 1));
    EXPECT_EQ(syllable->kind, 7);
    EXPECT_EQ(syllable->value, 0x80000000u | Packed(0x41, 0x3E, 0));
    // An inserted packed syllable takes its key off the record without storing it.
    EXPECT_EQ(KeystrokeRecord().count, 1);
    ASSERT_TRUE(Caret().InsertPackedSyllable(Packed(0x41, 0x3E, 0), 7, 0, 1));
    EXPECT_EQ(line->GetCharNode(uint16_t(Caret().m_index - 1))->value, Packed(0x41, 0x3E, 0));
    EXPECT_EQ(KeystrokeRecord().count, 0);
}

} // namespace
