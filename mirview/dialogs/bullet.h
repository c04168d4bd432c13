// Bullet and numbering definitions: the table a document stores in its attribute stream and the
// options keep as the default list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/textatt.h"

namespace fw {
class Archive;
}
class TCFontArray;

// TCBulletLevel: one level of a definition: its number style or symbol, positions, the texts
// around the number and the character attributes of the bullet text.
class TCBulletLevel {
public:
    static constexpr uint32_t kTag = 0x11011002;
    static constexpr uint32_t kFixedSize = 72;
    static constexpr int kIdsReadFailed = 9615;

    // Level kinds besides the numbering styles 0 to 16.
    static constexpr uint8_t kKindNothing = 126;
    static constexpr uint8_t kKindSymbol = 127;
    static constexpr uint8_t kKindNoNumber = 128;

    TCBulletLevel() { Clear(); }
    TCBulletLevel(int16_t numberPos, int16_t textPos, int16_t extraPos, uint16_t symbol, uint8_t kind,
                  uint8_t continuesParent, uint8_t textPosFlag, uint8_t extraFlag, const QString& prefix,
                  const QString& suffix, const QString& extraText, uint32_t attrMask, const QString& hangulFace,
                  const QString& latinFace);

    void Clear();
    // Every field but the number-text cache.
    void CopyFrom(const TCBulletLevel& other);
    bool IsEqual(const TCBulletLevel& other) const;
    // Prefix, number part and suffix as asked; returns the length written.
    int ComposeText(QString& out, int number, bool withPrefix, bool withSuffix, bool withNumber);
    QString GetNumberText();
    // Writes or reads element 0x11011002. A record that cannot be read shows its message and
    // throws fw::UserException.
    void Serialize(fw::Archive& ar);

    int16_t numberPos = 0;
    int16_t textPos = 0;
    int16_t extraPos = 0;
    uint16_t symbol = 0;
    uint8_t kind = 0;
    uint8_t continuesParent = 0;
    uint8_t textPosFlag = 1;
    uint8_t extraFlag = 0;
    QString prefix;
    QString suffix;
    QString extraText;
    QString numberText; // cache of the last composed number; not stored, copied or compared
    uint32_t attrMask = 0;
    TCTextAtt charAtt;
    QString hangulFace;
    QString latinFace;
};

// TCBullet: one definition of up to nine levels, which it owns. Drawing its samples belongs to the
// bullet previews.
class TCBullet {
public:
    static constexpr uint32_t kTag = 0x11011001;
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kIdsReadFailed = 9616;
    static constexpr int kMaxLevels = 9;

    TCBullet() = default;
    ~TCBullet() = default;
    TCBullet(const TCBullet&) = delete;
    TCBullet& operator=(const TCBullet&) = delete;

    // Deletes the levels and zeroes the fixed fields.
    void FreeLevels();
    void Reset() { FreeLevels(); }
    // Takes the level when fewer than nine are in use; returns the level count.
    int AddLevel(std::unique_ptr<TCBulletLevel> level);
    TCBulletLevel* GetLevel(int i) const { return i >= 0 && i < kMaxLevels ? levels[size_t(i)].get() : nullptr; }
    void CopyFrom(const TCBullet& other);
    bool IsEqual(const TCBullet& other) const;
    // One level whose format is a symbol (127) or the second symbol form (126).
    bool IsSymbolBullet() const;
    // The outline bullet style: first level a symbol (127), style type 24.
    bool IsOutlineBulletStyle() const;
    int GetChainStart(int level) const;
    int ComposeNumberText(QString& out, int level, const int numbers[9], bool withPrefix, bool withSuffix);
    int ComposeAllLevelsText(QString& out, int number);
    // One of the built-in definitions (types 1 to 6 and 11 to 24) for the user-interface language
    // (1042 Korean, 1041 Japanese, 2052 Chinese, else other); any other type leaves it empty.
    void BuildBuiltIn(int builtInType, int language);
    // Gives the bullet text the attributes the level imposes: its faces (found or added in the
    // font table), then the members its mask selects. Sizes are imposed only with withSizes or
    // the options' bullet-size flag; preferTarget keeps the target's colour and background where
    // the level has none.
    void ApplyLevelTextAtt(TCFontArray* fontTable, TCTextAtt& target, int level, bool preferTarget, bool withSizes,
                           bool sizesOption) const;
    // Writes or reads element 0x11011001 and its levels. A record that cannot be read shows its
    // message and throws fw::UserException; the definition is then unchanged.
    void Serialize(fw::Archive& ar);

    uint8_t extraByte = 0;
    uint8_t levelCount = 0;
    uint8_t type = 0;
    uint8_t modified = 0;
    uint32_t extraValue = 0;
    std::array<std::unique_ptr<TCBulletLevel>, kMaxLevels> levels;
};

// TCBulletArray: the table of definitions (it owns them). Paragraphs store 1-based indexes into
// it; FindOrAdd returns 0-based ones.
class TCBulletArray {
public:
    static constexpr uint32_t kTag = 0x11011000;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kIdsReadFailed = 9617;

    TCBulletArray() = default;
    TCBulletArray(const TCBulletArray&) = delete;
    TCBulletArray& operator=(const TCBulletArray&) = delete;

    int GetSize() const { return int(m_entries.size()); }
    TCBullet* GetAt(int i) const { return i >= 0 && i < GetSize() ? m_entries[size_t(i)].get() : nullptr; }
    void RemoveAll() { m_entries.clear(); }
    int FindOrAdd(const TCBullet& bullet);
    void ReplaceAt(int index, const TCBullet* bullet);
    TCBullet* GetCurrentNumbering();
    void AddBuiltInBullets(int language);
    void AddBuiltInNumberings(int language);
    // "Edit config": "Bullet_Input", "BulletFont1".."BulletFont6", "Bullet_data".
    void SaveRecentSymbols(int uiLanguage, int systemLanguage) const;
    // Writes or reads the table; a table that cannot be read shows its message and throws
    // fw::UserException, leaving the table unchanged.
    void Serialize(fw::Archive& ar);

    int current = -1;
    int recentSelection = 0;
    int currentNumbering = 6;

private:
    std::vector<std::unique_ptr<TCBullet>> m_entries;
};
