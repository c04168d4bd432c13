// The dictionary tables: the base DictTable over one xBase data file with its index, and the
// character, word, user word and abbreviation tables with their fields, tags and record images.
// Text fields hold code page 949 (abbreviations: the interface language's code page); every text
// read is trimmed of trailing blanks. A table that could only be opened read-only refuses every
// edit. One thread.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/file.h"
#include "framework/xbase/xbase.h"

namespace sino {

// The file names, each joined to the shared dictionary folder.
inline constexpr char kCharData[] = "HJHNJD.DAT";
inline constexpr char kCharIndex[] = "HJHNJI.DAT";
inline constexpr char kWordData[] = "HJKORD.DAT";
inline constexpr char kWordIndex[] = "HJKORI.DAT";
inline constexpr char kWordMeanings[] = "HJKORM.DAT";
inline constexpr char kUserData[] = "HJUSRD.DAT";
inline constexpr char kUserIndex[] = "HJUSRI.DAT";

// The meaning file's bytes are rotated left by this many bits.
inline constexpr int kMeaningRotation = 3;
inline uint8_t ScrambleMeaningByte(uint8_t b) { return uint8_t(b << kMeaningRotation | b >> (8 - kMeaningRotation)); }
inline uint8_t UnscrambleMeaningByte(uint8_t b) { return uint8_t(b >> kMeaningRotation | b << (8 - kMeaningRotation)); }

// The abbreviation files of a user-interface language, and the code page of their text (0: the
// text fields are neither read nor written).
struct AbbrFiles {
    const char* data;
    const char* index;
    int codePage;
};
AbbrFiles AbbrFilesOf(unsigned short language);

class DictTable {
public:
    DictTable(QString folder, unsigned short language) : m_folder(std::move(folder)), m_language(language) {}
    virtual ~DictTable();
    DictTable(const DictTable&) = delete;
    DictTable& operator=(const DictTable&) = delete;

    // Opens the data file (and the index, rebuilt when it cannot be opened) and binds the fields.
    virtual bool Open() = 0;
    virtual bool Close();
    // Only the table's own tag names (any case); false, the selection unchanged, for another.
    virtual bool SelectTag(const char* name) = 0;
    // Reads the current record into the members; with edit set it may then be written.
    virtual bool ReadRecord(bool edit) = 0;
    virtual bool WriteRecord() { return EndEdit(); }
    virtual bool CancelEdit() { return EndEdit(); }

    bool OpenData(const QString& path);
    bool CloseData();
    bool IsOpen() const { return m_opened; }
    bool IsReadOnly() const { return m_readOnly; }
    QString DataPath() const;

    // The key in code page 949 (byLanguage false) or the interface language's; 1 when the
    // selected tag holds a key beginning with it. The record found (or the one after) is read.
    bool Seek(const QString& key, bool byLanguage);
    bool SeekNext(const QString& key, bool byLanguage);
    bool IsBof() const { return m_table.Bof(); }
    bool IsEof() const { return m_table.Eof(); }
    bool GoBof();
    bool Skip();
    bool AppendBlank();
    bool DeleteRecord();
    bool Pack();
    bool BeginEdit(bool request);
    bool EndEdit();
    bool IsEmpty() const { return m_table.RecordCount() == 0; }

    fw::xbase::Table& Table() { return m_table; }

protected:
    // Opens data and index from the folder and binds the named fields.
    bool OpenFiles(const char* data, const char* index, const std::vector<fw::xbase::TagSpec>& tags,
                   std::initializer_list<const char*> fields);
    bool SelectOwnTag(const char* name, std::initializer_list<const char*> own);
    QString Text(int field, int codePage) const;
    void SetText(int field, const QString& text, int codePage);
    long Number(int field) const { return m_table.FieldLong(m_fields[size_t(field)]); }
    void SetNumber(int field, long value) { m_table.SetFieldLong(m_fields[size_t(field)], value); }
    int KeyCodePage(bool byLanguage) const;

    QString m_folder;
    unsigned short m_language;
    fw::xbase::Table m_table;
    std::vector<int> m_fields;  // bound field numbers, in the table's binding order
    QString m_indexFile;
    bool m_opened = false;
    bool m_editing = false;
    bool m_readOnly = false;
};

// The character table: one row per KS X 1001 Hanja.
class HanjaCharTable : public DictTable {
public:
    using DictTable::DictTable;
    bool Open() override;
    bool SelectTag(const char* name) override;
    bool ReadRecord(bool edit) override;
    bool WriteRecord() override;

    QString hanja;
    QString reading;  // "KSC5601"
    QString meaning;
    int frequency = 0;
};

// The word table, with its meaning file.
class HanjaWordTable : public DictTable {
public:
    // missingMeaning stands for every meaning while the meaning file is not available.
    HanjaWordTable(QString folder, unsigned short language, QString missingMeaning)
        : DictTable(std::move(folder), language), m_missingMeaning(std::move(missingMeaning))
    {
    }
    bool Open() override;
    bool Close() override;
    bool SelectTag(const char* name) override;
    bool ReadRecord(bool edit) override;
    bool WriteRecord() override;
    bool MeaningFileAvailable() const { return m_meaningsOpen; }

    QString key;
    QString hanja;
    QString meaning;
    int frequency = 0;
    long offset = 0;
    long length = 0;

private:
    QString m_missingMeaning;
    fw::DiskFile m_meanings;
    bool m_meaningsOpen = false;
};

// The user's own words: their Hanja as four-digit hexadecimal codes per syllable.
class UserWordTable : public DictTable {
public:
    using DictTable::DictTable;
    bool Open() override;
    bool SelectTag(const char* name) override;
    bool ReadRecord(bool edit) override;
    bool WriteRecord() override;

    QString key;
    QString hanja;
    QString meaning;
    int frequency = 0;
};

// Short keys of the interface language.
class AbbrTable : public DictTable {
public:
    using DictTable::DictTable;
    bool Open() override;
    bool SelectTag(const char* name) override;
    bool ReadRecord(bool edit) override;
    bool WriteRecord() override;

    QString shortKey;
    QString expansion;
    QString property;
    int frequency = 0;
};

// Text with trailing blanks removed.
QString TrimRight(const QString& text);

} // namespace sino
