// TCAppEnv: the program-wide options object and its per-user settings file.
//
// One instance lives from start-up to exit behind GetAppEnv(); further instances are working
// copies (the options sheet). Options are addressed by their offset in the settings file, so the
// option block's accessors take file offsets (80 to 1903). The object owns the defaults new
// documents start from: paper size, two page layouts, paragraph and character attribute images,
// graphic attributes and the bullet table. User-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

#include "print/pagelayout.h"

namespace fw {
class Archive;
}
class TCPaperSize;
class TCGrapAtt;
class TCBulletArray;
class TCPagination;
class TCStyleAttArray;

// The per-user data folder (created when missing) followed by the file of a type: 0 the
// style-sheet file, 1 the settings file, 2 and 3 the presentation's two files; any other type
// gives the folder with a trailing "/". Returns the path's length, 0 on failure.
int GetUserDataPath(QString& buffer, int type);

class TCAppEnv {
public:
    static constexpr size_t kSignatureUnits = 40;
    static constexpr size_t kOptionSize = 1824;
    static constexpr size_t kTableSize = 292;
    static constexpr size_t kPrintSize = 584;
    static constexpr size_t kParaAttSize = 92;
    static constexpr size_t kTextAttSize = 40;
    static constexpr size_t kFaceUnits = 32;
    // File offsets of the raw items; the serialised sub-objects follow kFixedFileSize.
    static constexpr size_t kOptionOffset = 80;
    static constexpr size_t kTableOffset = 1904;
    static constexpr size_t kPrintOffset = 2196;
    static constexpr size_t kFixedFileSize = 4072;
    // Within the table defaults block: the cell fill's 100 bytes. Its own offsets: 0 type word
    // (zero), 4 fill kind, 8 pattern, 9 opacity, 10 flags, 12 and 16 colours, 20 angle, 24 and 28
    // centre, 32 steps; the colour-list headers after them stay zero.
    static constexpr size_t kTableFillOffset = 148;
    // A settings file is small; anything far larger is not ours and is not read.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    TCAppEnv();
    ~TCAppEnv();
    TCAppEnv(const TCAppEnv&) = delete;
    TCAppEnv& operator=(const TCAppEnv&) = delete;

    void SetDefaults();
    void SetDefaultOptions();
    void SetDefaultLineBreakRules();
    void SetDefaultTableOptions();
    void SetDefaultPrintSettings();
    void CreateParts();
    void CopyFrom(const TCAppEnv& other);
    void SetDefaultPaperSize(const TCPaperSize* paper);
    // Copies a page numbering into the owned one; nothing without one.
    void SetDefaultPagination(const TCPagination* pagination);
    // Takes the table as the default styles (the old one is deleted).
    void ReplaceStyleTable(std::unique_ptr<TCStyleAttArray> table);
    void SetDefaultPageLayout1(const TCPageLayout& layout) { m_layout1 = layout; }
    void SetDefaultPageLayout2(const TCPageLayout& layout) { m_layout2 = layout; }
    // 0 to 3 for 1042, 1033, 1041, 2052; -1 otherwise.
    int GetUiLanguageIndex() const;
    void ConvertDefaultFaces();

    // The settings file named by GetUserDataPath(type 1). Loading never fails: a missing, foreign
    // or damaged file leaves the defaults. Saving replaces the file atomically, so a failed save
    // leaves the previous file whole; false when nothing was written.
    void LoadAppEnv();
    bool SaveAppEnv();
    void LoadFromFile(const QString& path);
    // The same from the file's bytes.
    void LoadFromBytes(const QByteArray& bytes);
    // The style sheet named by the style-sheet option, from the folder (the user data folder when
    // empty). A missing or unreadable sheet gives a fresh style table, written under that name
    // so that it is there next time.
    void LoadStyleSheet(const QString& folder = QString());
    bool SaveToFile(const QString& path);
    void Serialize(fw::Archive& ar);
    // Test support: the next saves fail with a file exception once this many bytes were written
    // (negative: never).
    static void SetSaveFaultForTesting(qint64 failAfterBytes);

    // Saving options (file offsets). The check of the target: before a document replaces a file,
    // the file is looked at, so a damaged compound file is not overwritten unasked. Field update:
    // every field is brought up to date before a document is written.
    static constexpr size_t kCheckTargetOption = 80;
    static constexpr size_t kUpdateFieldsOnSaveOption = 1368;
    bool ChecksTargetBeforeSaving() const { return GetOptionU8(kCheckTargetOption) != 0; }
    bool UpdatesFieldsOnSave() const { return GetOptionU32(kUpdateFieldsOnSaveOption) != 0; }
    // Saved documents carry a picture of their first page.
    static constexpr size_t kThumbnailOption = 1356;
    bool KeepsThumbnail() const { return GetOptionU32(kThumbnailOption) != 0; }

    // The option block by file offset.
    uint8_t GetOptionU8(size_t fileOffset) const;
    void SetOptionU8(size_t fileOffset, uint8_t v);
    uint16_t GetOptionU16(size_t fileOffset) const;
    void SetOptionU16(size_t fileOffset, uint16_t v);
    uint32_t GetOptionU32(size_t fileOffset) const;
    void SetOptionU32(size_t fileOffset, uint32_t v);
    QString GetOptionString(size_t fileOffset, size_t maxUnits) const;
    void SetOptionString(size_t fileOffset, const QString& s, size_t maxUnits);
    // The table defaults block and the print settings record by offset within them.
    uint8_t* TableDefaults() { return m_table.data(); }
    const uint8_t* TableDefaults() const { return m_table.data(); }
    uint8_t* PrintSettings() { return m_print.data(); }
    const uint8_t* PrintSettings() const { return m_print.data(); }
    // The current printer's printable area in printer pixels, kept in the print settings record at
    // kPrinterAreaOffset; the print set-up refreshes it. A dpi of 0 means no printer is known.
    static constexpr size_t kPrinterAreaOffset = 540;
    struct PrinterArea {
        int32_t dpiX = 0, dpiY = 0, offsetX = 0, offsetY = 0, width = 0, height = 0;
    };
    PrinterArea GetPrinterArea() const;
    void SetPrinterArea(const PrinterArea& area);

    QString GetSignature() const;
    const TCPaperSize* GetPaperSize() const { return m_paper.get(); }
    const TCPageLayout& GetPageLayout1() const { return m_layout1; }
    const TCPageLayout& GetPageLayout2() const { return m_layout2; }
    TCGrapAtt* GetGrapAtt() const { return m_grapAtt.get(); }
    TCPagination* GetPagination() const { return m_pagination.get(); }
    TCStyleAttArray* GetStyleAttArray() const { return m_styles.get(); }
    TCBulletArray* GetBulletArray() const { return m_bullets.get(); }
    std::array<uint8_t, kParaAttSize> m_paraAtt{};
    std::array<uint8_t, kTextAttSize> m_textAtt{};
    QString m_face1;
    QString m_face2;

private:
    void ClampAfterLoad();
    size_t OptionIndex(size_t fileOffset, size_t width) const;

    std::array<uint16_t, kSignatureUnits> m_signature{};
    std::array<uint8_t, kOptionSize> m_options{};
    std::array<uint8_t, kTableSize> m_table{};
    std::array<uint8_t, kPrintSize> m_print{};
    std::unique_ptr<TCPaperSize> m_paper;
    std::unique_ptr<TCPagination> m_pagination;
    std::unique_ptr<TCStyleAttArray> m_styles;
    TCPageLayout m_layout1;
    TCPageLayout m_layout2;
    std::unique_ptr<TCGrapAtt> m_grapAtt;
    std::unique_ptr<TCBulletArray> m_bullets;
};

// Lets every new or reset document take the program-wide options' page numbering, default
// paragraph and character attributes and typesetting switches (nothing before start-up made them).
void InstallApplicationDefaults();

// The program-wide instance (null before start-up creates it); the caller keeps ownership.
TCAppEnv* GetAppEnv();
void SetAppEnv(TCAppEnv* env);
