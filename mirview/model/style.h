// Styles: named sets of character and paragraph attributes with change masks, a parent from which
// unset fields are inherited, a next style and an optional bullet; the document's table of them
// with the thirty built-in styles, and the style-sheet file that carries a table between
// documents. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "model/paraatt.h"
#include "model/textatt.h"

namespace fw {
class Archive;
}
class TCBullet;
class TCStyleAttArray;
class TCFontArray;

// Message strings of the style names.
enum : int {
    kStyleNameFirstBuiltIn = 21597, // 30 built-in names, 21597 to 21626
    kStyleNameNewPattern = 21627,   // "new style n"
    kStyleNameDefault = 21628,
    kStyleSheetDefaultFile = 21916,
};

class TCStyleAtt {
public:
    static constexpr uint32_t kTag = 0x11011a01;
    static constexpr uint32_t kFixedSize = 164;
    static constexpr int kReadFailedMessage = 9706;

    // Flag bits.
    static constexpr uint8_t kFlagSheet = 0x1;   // saved into style sheets
    static constexpr uint8_t kFlagUsed = 0x2;    // shown and saved with the document
    static constexpr uint8_t kFlagUserRead = 0x4; // read from storage under a name not built in

    TCStyleAtt();
    ~TCStyleAtt();
    TCStyleAtt(const TCStyleAtt&) = delete;
    TCStyleAtt& operator=(const TCStyleAtt&) = delete;

    void SetDefault();
    // Every member; the bullet is copied into one of our own (or dropped). A parent that would be
    // the style itself becomes 0.
    void CopyFrom(const TCStyleAtt& other);
    // Copies the bullet, or drops ours for null.
    void SetBullet(const TCBullet* bullet);
    TCBullet* GetBullet() const { return m_bullet.get(); }
    bool HasSameName(const TCStyleAtt& other) const { return m_name == other.m_name; }
    // The parent style in the table; null for none or when it is missing.
    TCStyleAtt* GetParent(const TCStyleAttArray& table) const;
    // 0 for id 0, 1 for the style's own id; otherwise marks the next style and the parent chain
    // used and answers whether the chain reaches id.
    int MarkChainUsed(TCStyleAttArray& table, uint16_t id);

    // Element 0x11011a01 and the bullet when there is one. A record that cannot be read shows
    // message 9706 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    uint8_t m_flags = 3;
    uint16_t m_id = 1;
    QString m_name;
    uint8_t m_option = 0;
    QString m_hangulFace;
    QString m_latinFace;
    TCTextAtt m_textAtt;
    uint32_t m_textMask = 0;
    TCParaAttChange m_para; // the attribute and its mask are stored, the two spacings are not
    uint16_t m_parent = 0;
    uint16_t m_next = 0;
    uint16_t m_extra16 = 0;
    uint8_t m_extra8 = 0;

private:
    std::unique_ptr<TCBullet> m_bullet;
};

// 1 when a non-empty name equals a built-in style name (case-sensitive).
int IsBuiltInStyleName(const QString& name);
// The thirty built-in names; filled from the satellite strings the first time they are there.
const QStringList& BuiltInStyleNames();

class TCStyleAttArray {
public:
    static constexpr uint32_t kTag = 0x11011a00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9702;
    static constexpr int kSheetHeaderMismatchMessage = 9703;
    static constexpr int kSheetWriteFailedMessage = 9704;
    static constexpr size_t kSheetHeaderSize = 40;
    static const char kSheetSignature[]; // 31 characters

    // Save modes: which flag bits make a style travel.
    static constexpr uint8_t kSaveDocument = 6;
    static constexpr uint8_t kSaveSheet = 5;
    static constexpr uint8_t kLoadSheet = 1;

    TCStyleAttArray();
    ~TCStyleAttArray();
    TCStyleAttArray(const TCStyleAttArray&) = delete;
    TCStyleAttArray& operator=(const TCStyleAttArray&) = delete;

    // A new table: copies of the user's default styles when there are any (the first and those
    // named like the first three built-ins marked used), else one style with all change-mask bits
    // set; then the missing built-ins.
    void Build(const TCStyleAttArray* userDefaults);

    int GetSize() const { return int(m_styles.size()); }
    TCStyleAtt* GetAt(int index) const;
    uint8_t GetSaveMode() const { return m_saveMode; }
    void SetSaveMode(uint8_t mode) { m_saveMode = mode; }

    // 0 when the name exists; else the copy takes the first free id and its slot. Returns the id.
    uint16_t AddStyle(const TCStyleAtt& style);
    // A style of the same name takes the copy but keeps its id; else as AddStyle. The result has
    // the given style's flags. Returns the id.
    uint16_t AddOrUpdateStyle(const TCStyleAtt& style);
    int DeleteStyle(uint16_t id);
    void ClearParentRefs(uint16_t id);
    void RemoveAll();

    TCStyleAtt* FindById(uint16_t id) const;
    TCStyleAtt* FindByName(const QString& name) const;
    // Index of the style, or 0 when absent.
    int IndexOfId(uint16_t id) const;
    QString MakeNewStyleName() const;

    // The style's fields with the unset ones inherited along the parent chain; the out mask is
    // the union of the masks applied. Both walks end on parent chains that form a circle.
    void ResolveCharAttribute(const TCStyleAtt& style, TCTextAtt& out, uint32_t& mask) const;
    void ResolveParaAttribute(const TCStyleAtt& style, TCParaAttChange& out) const;

    // Styles of another table: by id (copied over, or added and given their old id) or by name
    // (new names only); then the faces are bound to the document's font table.
    void MergeTable(TCFontArray* fonts, const TCStyleAttArray& other, bool byId);
    // Face names to face indexes of the document's font table (empty names keep the index).
    void RebindFonts(TCFontArray* fonts);
    // Sorted names of the styles marked used or read from storage, handed to the combo updater.
    void UpdateStyleCombos() const;
    void AddMissingBuiltInStyles();

    // The table element and the styles that share a bit with the save mode. Reading replaces the
    // table; a record that cannot be read shows 9702 (table) or 9706 (style) and throws
    // fw::UserException.
    void Serialize(fw::Archive& ar);

    // The style-sheet file: folder (or the user's data folder) plus file name (or the default
    // name). Loading replaces the styles only when the whole sheet was read; either way no style
    // stays marked used afterwards. Both return true on success.
    bool LoadStyleSheet(const QString& fileName, const QString& folder);
    bool SaveStyleSheet(const QString& fileName, const QString& folder);
    static QString StyleSheetPath(const QString& fileName, const QString& folder);

private:
    void Insert(int index, std::unique_ptr<TCStyleAtt> style);
    std::vector<std::unique_ptr<TCStyleAtt>> m_styles;
    uint8_t m_saveMode = kSaveDocument;
};

// What the style table asks of the application shell: the per-user style file (whose folder
// holds the style sheets), the program's folder, and the toolbar style combos to refill.
struct TCStyleServices {
    QString (*userDataPath)() = nullptr;
    QString (*programFolder)() = nullptr;
    void (*refillStyleCombos)(const QStringList& sortedNames) = nullptr;
};
TCStyleServices& StyleServices();
