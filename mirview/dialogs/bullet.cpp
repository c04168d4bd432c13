/*
 * Composes bullet and number texts and moves the definitions behind them to and from the model
 * archive. A table owns its definitions, and a definition owns up to nine levels. Each level
 * builds its own piece of text, and the definition joins the pieces of levels that continue their
 * parents. In the archive a table record is followed by its definitions, each directly followed by
 * its levels, and reading depends on that order. Reading fills temporaries first and replaces the
 * old contents last. Composing also updates a text cache in the level, which copying, comparing
 * and storing leave out.
 */
#include "dialogs/bullet.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include <QByteArray>

#include "framework/archive.h"
#include "framework/profile.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/fonttable.h"
#include "model/numberstyle.h"

namespace {

constexpr int kKorean = 1042;

} // namespace

// ---- TCBulletLevel ----

TCBulletLevel::TCBulletLevel(int16_t numberPos_, int16_t textPos_, int16_t extraPos_, uint16_t symbol_, uint8_t kind_,
                             uint8_t continuesParent_, uint8_t textPosFlag_, uint8_t extraFlag_,
                             const QString& prefix_, const QString& suffix_, const QString& extraText_,
                             uint32_t attrMask_, const QString& hangulFace_, const QString& latinFace_)
    : numberPos(numberPos_), textPos(textPos_), extraPos(extraPos_), symbol(symbol_), kind(kind_),
      continuesParent(continuesParent_), textPosFlag(textPosFlag_), extraFlag(extraFlag_), prefix(prefix_),
      suffix(suffix_), extraText(extraText_), attrMask(attrMask_),
      hangulFace(hangulFace_), latinFace(latinFace_)
{
}

// The full constructor is needed here: the default one calls Clear itself and would recurse
// without end. The assignment also resets charAtt and the number-text cache. The 1 is textPosFlag.
void TCBulletLevel::Clear()
{
    *this = TCBulletLevel(0, 0, 0, 0, 0, 0, 1, 0, {}, {}, {}, 0, {}, {});
}

void TCBulletLevel::CopyFrom(const TCBulletLevel& o)
{
    // The whole object is assigned, so a new field is copied without a change here; only the cache
    // has to be put back.
    QString cache = numberText;
    *this = o;
    numberText = cache;
}

bool TCBulletLevel::IsEqual(const TCBulletLevel& o) const
{
    // numberText is left out, so composing a number never makes equal levels differ. A new field
    // has to be added here and in Serialize by hand.
    return numberPos == o.numberPos && textPos == o.textPos && extraPos == o.extraPos && symbol == o.symbol &&
           kind == o.kind && continuesParent == o.continuesParent && textPosFlag == o.textPosFlag &&
           extraFlag == o.extraFlag && prefix == o.prefix && suffix == o.suffix && extraText == o.extraText &&
           attrMask == o.attrMask && charAtt == o.charAtt && hangulFace == o.hangulFace && latinFace == o.latinFace;
}

// Kind 126 adds no number part and leaves the cache alone, while 128 goes through the formatter
// like a numbering style. Prefix "(", suffix "*)", kind 0 and number 7 give "(7*)" and the result
// 4. A result of 0 ends the chain in ComposeNumberText.
int TCBulletLevel::ComposeText(QString& out, int number, bool withPrefix, bool withSuffix, bool withNumber)
{
    out.clear();
    if (withPrefix)
        out += prefix;
    if (withNumber) {
        if (kind == kKindSymbol) {
            out += QChar(symbol);
        } else if (kind != kKindNothing) {
            numberText = FormatNumberInStyle(number, kind);
            out += numberText;
        }
    }
    if (withSuffix)
        out += suffix;
    return int(out.size());
}

QString TCBulletLevel::GetNumberText()
{
    // A symbol needs no number, so it is derived on the spot. Other kinds return what the last
    // ComposeText left, which is empty on a new level.
    if (kind == kKindSymbol)
        numberText = QString(QChar(symbol));
    return numberText;
}

void TCBulletLevel::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Face lengths have 16 bits in the record, so a longer name is cut to 65535 units before
        // its length and text are written; the two must agree or the reader rejects the record.
        constexpr qsizetype kFace = std::numeric_limits<uint16_t>::max();
        const QString hangul = hangulFace.left(kFace), latin = latinFace.left(kFace);
        fw::RecordBuffer f(kFixedSize);
        f.I16(0, numberPos);
        f.I16(2, textPos);
        f.I16(4, extraPos);
        f.U16(6, symbol);
        f.U8(8, kind);
        f.U8(9, continuesParent);
        f.U8(10, textPosFlag);
        f.U8(11, extraFlag);
        f.U32(12, uint32_t(prefix.size()));
        f.U32(16, uint32_t(suffix.size()));
        f.U32(20, uint32_t(extraText.size()));
        f.U32(24, attrMask);
        f.Bytes(28, charAtt.data(), TCTextAtt::kSize);
        f.U16(68, uint16_t(hangul.size()));
        f.U16(70, uint16_t(latin.size()));
        fw::RecordBuffer tail;
        size_t at = 0;
        // The reader cuts the tail by lengths alone, so this order must match the lengths and
        // texts arrays below. For "ab", "c", "", "한" and "Sym" the texts start at bytes 0, 4, 6, 6
        // and 8, and the tail ends at 14.
        for (const QString* s : std::initializer_list<const QString*>{&prefix, &suffix, &extraText, &hangul, &latin}) {
            tail.Utf16(at, *s);
            at += 2 * size_t(s->size());
        }
        WriteModelElement(ar, kTag, f, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView f = e.View(), t(e.tail);
    // The sum is 64-bit so that a damaged length cannot wrap. A length of 0x80000001 needs
    // 0x100000002 bytes, which 32 bits would reduce to 2, matching a two-byte tail.
    const uint64_t lengths[5] = {f.U32(12), f.U32(16), f.U32(20), f.U16(68), f.U16(70)};
    uint64_t total = 0;
    for (uint64_t n : lengths)
        total += n;
    // The five texts must fill the tail exactly.
    if (2 * total != e.tail.size())
        FailModelRead(kIdsReadFailed);
    QString texts[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        texts[i] = t.Utf16(at, size_t(lengths[i]));
        at += 2 * size_t(lengths[i]);
    }
    // Members change only after the checks above, so a rejected record leaves the level as it was.
    numberPos = f.I16(0);
    textPos = f.I16(2);
    extraPos = f.I16(4);
    symbol = f.U16(6);
    kind = f.U8(8);
    continuesParent = f.U8(9);
    textPosFlag = f.U8(10);
    extraFlag = f.U8(11);
    attrMask = f.U32(24);
    charAtt = TCTextAtt(f.Sub(28, TCTextAtt::kSize).data());
    prefix = texts[0];
    suffix = texts[1];
    extraText = texts[2];
    hangulFace = texts[3];
    latinFace = texts[4];
}

// ---- TCBullet ----

void TCBullet::FreeLevels()
{
    // All nine slots are cleared, whatever levelCount says, because both are public and can be set
    // apart from each other.
    for (auto& l : levels)
        l.reset();
    extraByte = levelCount = type = modified = 0;
    extraValue = 0;
}

int TCBullet::AddLevel(std::unique_ptr<TCBulletLevel> level)
{
    // When nine levels are in use, the level passed in is destroyed with the parameter and the
    // result stays 9.
    if (levelCount < kMaxLevels)
        levels[levelCount++] = std::move(level);
    return levelCount;
}

void TCBullet::CopyFrom(const TCBullet& o)
{
    // Without this, FreeLevels would delete the very levels about to be copied.
    if (&o == this)
        return;
    FreeLevels();
    extraByte = o.extraByte;
    levelCount = o.levelCount;
    type = o.type;
    modified = o.modified;
    extraValue = o.extraValue;
    // Copying ends at the first empty slot, as AddLevel fills the slots from 0 without gaps.
    for (size_t i = 0; i < levels.size() && o.levels[i]; ++i) {
        levels[i] = std::make_unique<TCBulletLevel>();
        levels[i]->CopyFrom(*o.levels[i]);
    }
}

bool TCBullet::IsEqual(const TCBullet& o) const
{
    // modified is not compared, so a difference in that field alone does not make FindOrAdd store
    // another entry.
    if (extraByte != o.extraByte || levelCount != o.levelCount || type != o.type || extraValue != o.extraValue)
        return false;
    for (int i = 0; i < levelCount && i < kMaxLevels; ++i) {
        const TCBulletLevel* a = levels[size_t(i)].get();
        const TCBulletLevel* b = o.levels[size_t(i)].get();
        // A level missing within the count makes the definitions unequal, even when it is missing
        // on both sides.
        if (!a || !b || !a->IsEqual(*b))
            return false;
    }
    return true;
}

int TCBullet::GetChainStart(int level) const
{
    if (level <= 0 || level >= levelCount || level >= kMaxLevels)
        return level;
    int i = level;
    // With continuesParent 0, 1, 1, 0, level 2 walks back to 0, while level 3 starts a chain of
    // its own.
    while (i > 0 && levels[size_t(i)] && levels[size_t(i)]->continuesParent)
        --i;
    return i;
}

int TCBullet::ComposeNumberText(QString& out, int level, const int numbers[9], bool withPrefix, bool withSuffix)
{
    out.clear();
    if (level < 0 || level >= levelCount || level >= kMaxLevels)
        return 0;
    const int start = GetChainStart(level);
    for (int i = start; i <= level; ++i) {
        TCBulletLevel* l = levels[size_t(i)].get();
        if (!l)
            break;
        QString piece;
        // The two flags affect only the outer ends of the chain; prefixes and suffixes between
        // levels are always kept. Three levels with suffix "." and numbers 3, 1, 2 give "3.1.2.",
        // or "3.1.2" without withSuffix. An empty piece ends the text, so deeper levels are
        // dropped.
        if (!l->ComposeText(piece, numbers[i], i != start || withPrefix, i != level || withSuffix, true))
            break;
        out += piece;
    }
    return int(out.size());
}

int TCBullet::ComposeAllLevelsText(QString& out, int number)
{
    out.clear();
    // The same number serves every level, and each level ends with a space, the last one too.
    // Three chained digit levels with suffix "." and number 1 give "1. 1.1. 1.1.1. ". Unlike in
    // ComposeNumberText, an empty piece does not stop the rest.
    for (int i = 0; i < levelCount && i < kMaxLevels; ++i) {
        TCBulletLevel* l = levels[size_t(i)].get();
        if (!l)
            continue;
        QString piece;
        if (l->continuesParent) {
            for (int j = GetChainStart(i); j < i; ++j) {
                if (TCBulletLevel* above = levels[size_t(j)].get()) {
                    QString part;
                    above->ComposeText(part, number, true, true, true);
                    piece += part;
                }
            }
        }
        QString own;
        l->ComposeText(own, number, true, true, true);
        out += piece + own + u' ';
    }
    return int(out.size());
}

void TCBullet::ApplyLevelTextAtt(TCFontArray* fontTable, TCTextAtt& target, int level, bool preferTarget,
                                 bool withSizes, bool sizesOption) const
{
    const TCBulletLevel* l = level >= 0 && level < levelCount ? GetLevel(level) : nullptr;
    if (!fontTable || !l)
        return;
    constexpr uint32_t kHangulFace = 0x1, kLatinFace = 0x2, kSizes = 0xC, kNormal = 0x10;
    constexpr uint32_t kTextColour = 0x20000, kBackColour = 0x40000, kBackShown = 0x80000;
    uint32_t m = l->attrMask;
    // Faces are resolved by name in the table passed in. Their bits are then cleared so that the
    // merge below does not replace the new indexes with those held in charAtt.
    if (m & kHangulFace) {
        target.SetHangulFace(uint16_t(fontTable->FindOrAddFontByName(l->hangulFace)));
        m &= ~kHangulFace;
    }
    if (m & kLatinFace) {
        target.SetLatinFace(uint16_t(fontTable->FindOrAddFontByName(l->latinFace)));
        m &= ~kLatinFace;
    }
    if (!m)
        return;
    if (!withSizes && !sizesOption)
        m &= ~kSizes;
    if (preferTarget) {
        // Colour 0 in the level counts as having none, so a non-zero target colour survives. The
        // background goes by its shown flag, and colour and flag are masked together so the target
        // keeps a matching pair.
        if (l->charAtt.GetTextColor() == 0 && target.GetTextColor() != 0)
            m &= ~kTextColour;
        if (l->charAtt.GetBackShown() == 0 && target.GetBackShown() == 1)
            m &= ~(kBackColour | kBackShown);
        m &= ~kNormal;
    }
    MergeTextAttribute(target, l->charAtt, m, 0, 0);
}

void TCBullet::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Never more levels than a reader takes, so the count always matches the records.
        const int count = std::min<int>(levelCount, kMaxLevels);
        fw::RecordBuffer f(kFixedSize);
        f.U8(0, extraByte);
        f.U8(1, uint8_t(count));
        f.U8(2, type);
        f.U8(3, modified);
        f.U32(4, extraValue);
        WriteModelElement(ar, kTag, f);
        for (int i = 0; i < count; ++i) {
            // A missing level is written as a new one, so the count still matches the records.
            TCBulletLevel blank;
            (levels[size_t(i)] ? *levels[size_t(i)] : blank).Serialize(ar);
        }
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView f = e.View();
    const uint8_t count = f.U8(1);
    // A definition has nine level slots; more cannot be a definition of ours.
    if (count > kMaxLevels)
        FailModelRead(kIdsReadFailed);
    // Reading a level can throw, so the levels gather here and the definition changes only once
    // all have arrived. Slots from count upwards stay null.
    std::array<std::unique_ptr<TCBulletLevel>, kMaxLevels> read;
    for (size_t i = 0; i < count; ++i) {
        read[i] = std::make_unique<TCBulletLevel>();
        read[i]->Serialize(ar);
    }
    extraByte = f.U8(0);
    levelCount = count;
    type = f.U8(2);
    modified = f.U8(3);
    extraValue = f.U32(4);
    levels = std::move(read);
}

// ---- TCBulletArray ----

int TCBulletArray::FindOrAdd(const TCBullet& bullet)
{
    // current is a hint tried before the search, so with equal entries the result can be a later
    // index than the search would find. RemoveAll does not reset it, hence the range check.
    if (!m_entries.empty() && current >= 0 && current < GetSize() && m_entries[size_t(current)]->IsEqual(bullet))
        return current;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->IsEqual(bullet)) {
            current = int(i);
            return current;
        }
    }
    auto copy = std::make_unique<TCBullet>();
    copy->CopyFrom(bullet);
    m_entries.push_back(std::move(copy));
    current = GetSize() - 1;
    return current;
}

void TCBulletArray::ReplaceAt(int index, const TCBullet* bullet)
{
    if (!bullet || index < 0 || index >= GetSize() || !m_entries[size_t(index)])
        return;
    // The copy is finished before the old entry is destroyed, so bullet may point to that very
    // entry. Pointers to the old entry are invalid afterwards.
    auto copy = std::make_unique<TCBullet>();
    copy->CopyFrom(*bullet);
    m_entries[size_t(index)] = std::move(copy);
}

TCBullet* TCBulletArray::GetCurrentNumbering()
{
    auto isBulletOnly = [](const TCBullet& b) {
        const TCBulletLevel* l = b.GetLevel(0);
        return b.levelCount == 1 && l &&
               (l->kind == TCBulletLevel::kKindNothing || l->kind == TCBulletLevel::kKindSymbol);
    };
    TCBullet* b = GetAt(currentNumbering);
    if (!b)
        return nullptr;
    if (b->levelCount > 1 || (b->levelCount == 1 && !isBulletOnly(*b)))
        return b;
    // Index 6 holds the first numbering when the six built-in bullets were added before the
    // numberings. The index moves there even if the result is then null.
    currentNumbering = 6;
    TCBullet* first = GetAt(6);
    if (!first || isBulletOnly(*first))
        return nullptr;
    return first;
}

void TCBulletArray::AddBuiltInBullets(int language)
{
    for (int t = 1; t <= 6; ++t) {
        auto b = std::make_unique<TCBullet>();
        b->BuildBuiltIn(t, language);
        m_entries.push_back(std::move(b));
    }
}

void TCBulletArray::AddBuiltInNumberings(int language)
{
    // Added after the six bullets, type t lands at index t - 5: 11 at 6, 24 at 19.
    for (int t = 11; t <= 24; ++t) {
        auto b = std::make_unique<TCBullet>();
        b->BuildBuiltIn(t, language);
        m_entries.push_back(std::move(b));
    }
}

void TCBulletArray::SaveRecentSymbols(int uiLanguage, int systemLanguage) const
{
    const QString section = QStringLiteral("Edit config");
    fw::WriteProfileInt(section, QStringLiteral("Bullet_Input"), recentSelection);
    // Room for six 16-bit symbols. An entry without a first level leaves its two bytes zero and
    // its font key unwritten.
    QByteArray symbols(12, '\0');
    for (int i = 0; i < 6; ++i) {
        const TCBullet* b = GetAt(i);
        const TCBulletLevel* l = b ? b->GetLevel(0) : nullptr;
        if (!l)
            continue;
        // Symbols below 256 belong to the Latin face, the others to the Hangul face. The Korean
        // spelling of the fallback needs both languages to be Korean.
        QString face = l->symbol < 256 ? l->latinFace : l->hangulFace;
        if (face.isEmpty())
            face = uiLanguage == kKorean && systemLanguage == kKorean ? QStringLiteral("바탕") : QStringLiteral("Batang");
        fw::WriteProfileString(section, QStringLiteral("BulletFont%1").arg(i + 1), face);
        fw::PutU16(reinterpret_cast<uint8_t*>(symbols.data()) + 2 * i, l->symbol);
    }
    fw::WriteProfileBinary(section, QStringLiteral("Bullet_data"), symbols);
}

void TCBulletArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer f(kFixedSize);
        f.U32(0, uint32_t(m_entries.size()));
        WriteModelElement(ar, kTag, f);
        for (const auto& b : m_entries)
            b->Serialize(ar);
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const uint32_t count = e.View().U32(0);
    // Grown as definitions arrive: a damaged count runs out of records long before memory.
    std::vector<std::unique_ptr<TCBullet>> entries;
    for (uint32_t i = 0; i < count; ++i) {
        auto b = std::make_unique<TCBullet>();
        b->Serialize(ar);
        entries.push_back(std::move(b));
    }
    // The three public indexes are not stored and keep their values; the range checks in FindOrAdd
    // and GetAt handle one that lies beyond the new size.
    m_entries = std::move(entries);
}

bool TCBullet::IsSymbolBullet() const
{
    const TCBulletLevel* first = levels[0].get();
    // Exactly one level is required, so a style of several levels that opens with a symbol, such
    // as built-in type 24, does not count.
    return levelCount == 1 && first && (first->kind == TCBulletLevel::kKindSymbol || first->kind == TCBulletLevel::kKindNothing);
}

bool TCBullet::IsOutlineBulletStyle() const
{
    const TCBulletLevel* first = levels[0].get();
    return first && first->kind == TCBulletLevel::kKindSymbol && type == 24;
}
