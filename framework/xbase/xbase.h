// The xBase layer: dBASE III data files (".DAT"/".DBF") and index files of our own format, with the
// record operations dictionary tables and merge data sources need: open (read-write, else
// read-only), fields by name, tags over single fields, partial-key seeks, skips, append, delete
// and pack. Deleted records stay visible until a pack, as in the classic kits.
//
// Data files are plain dBASE III: the 32-byte header, 32-byte field descriptors ended by 0x0D, the
// records (a deletion byte, then the fields blank-padded to their widths) and 0x1A. Counts,
// lengths and descriptors are checked against the bytes present before anything is read; a file
// that disagrees with itself does not open. Bytes 16 to 19 of the header (reserved in dBASE III)
// hold a change number that every key change raises, so an index written before the change is
// known to be stale.
//
// Index files (the layout is ours): "MIRXIDX" 0x01, the number of tags, the data file's record
// count and change number, then per tag a 32-byte entry (name, field name, key length) and its
// sorted keys, each followed by its record number. An index that is damaged or stale is refused
// by OpenIndex; the caller rebuilds it with CreateIndex.
//
// Changes are written through at once (Flush, AppendBlank, Delete); a pack writes a new file
// beside the old one and renames it over. Nothing here changes a file's permissions. One thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace fw::xbase {

enum class FieldType : char { Character = 'C', Numeric = 'N' };

struct FieldSpec {
    QByteArray name;      // 1 to 10 ASCII characters
    FieldType type = FieldType::Character;
    int length = 1;       // 1 to 254
    int decimals = 0;
};

struct TagSpec {
    QByteArray name;        // 1 to 11 characters; found without regard to case
    QByteArray expression;  // the name of the field the tag orders by
};

// Results of positioning, as the classic kits number them.
enum : int { kSuccess = 0, kAfter = 2, kEof = 3, kBof = 4, kError = -1 };

// Language driver bytes (header offset 29) of the Windows code pages.
inline constexpr uint8_t kDriverKorean = 0x79;
inline constexpr uint8_t kDriverChinese = 0x7A;
inline constexpr uint8_t kDriverJapanese = 0x7B;

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a new data file without records; fails when the path exists or a field is invalid.
    // date is the header's last-update date (today when null), so generated files can be
    // reproduced byte for byte.
    static bool Create(const QString& path, const std::vector<FieldSpec>& fields, uint8_t languageDriver,
                       QString* error = nullptr, QDate date = {});

    // Opens the file read-write, or read-only when writing is refused (or asked for). False when
    // the file cannot be read or its header, descriptors and counts disagree with its bytes.
    bool Open(const QString& path, bool readOnly = false);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsReadOnly() const { return m_readOnly; }
    const QString& Path() const { return m_path; }
    // Why the last open, create or write failed.
    const QString& Error() const { return m_error; }

    int FieldCount() const { return int(m_fields.size()); }
    // The field of that name (without regard to case), or -1.
    int FieldNumber(std::string_view name) const;
    const FieldSpec& Field(int field) const { return m_fields[size_t(field)]; }
    uint32_t RecordCount() const { return m_count; }
    uint8_t LanguageDriver() const { return m_driver; }

    // Index files. OpenIndex refuses a missing, damaged or stale index (the tags stay closed).
    // CreateIndex builds the tags from the data and writes them (beside the data, through a
    // temporary file); when the file cannot be written the tags still serve this table, and false
    // is returned with Error() set. A tag that names no field fails at once.
    bool OpenIndex(const QString& path);
    bool CreateIndex(const QString& path, const std::vector<TagSpec>& tags);
    void CloseIndex();
    bool HasIndex() const { return !m_tags.empty(); }
    int TagCount() const { return int(m_tags.size()); }
    QByteArray TagName(int tag) const;
    // The tag of that name (without regard to case), or -1.
    int TagNumber(std::string_view name) const;
    // -1 selects record order.
    void SelectTag(int tag);
    int SelectedTag() const { return m_tag; }

    // Positioning: each reads the record it lands on. Record numbers count from 0.
    int Go(uint32_t record);
    int Top();
    int Bottom();
    int Skip(long count = 1);
    // The first entry of the selected tag whose key begins with key (a shorter key matches as a
    // prefix); kAfter on the next larger key, kEof past the last. Record order: kError.
    int Seek(QByteArrayView key);
    // The next entry with that key after the current one (a fresh Seek when the current record's
    // key differs); kAfter or kEof without moving when there is none.
    int SeekNext(QByteArrayView key);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    uint32_t RecordNumber() const { return m_record; }

    // The current record. Field bytes are as stored (blank-padded); numbers are read as the
    // classic kits do (leading blanks, a sign, digits).
    bool Deleted() const;
    QByteArrayView FieldBytes(int field) const;
    long FieldLong(int field) const;
    void SetFieldBytes(int field, QByteArrayView bytes);
    void SetFieldLong(int field, long value);
    bool Changed() const { return m_changed; }
    // Writes the changed record and reorders the tags whose keys changed; false when nothing can
    // be written (read-only, no record) or the write failed.
    bool Flush();
    // Forgets changes not yet written.
    void Discard();

    // A blank record at the end, made current.
    int AppendBlank();
    // Records at the end in one write, each given as its fields' bytes in field order (numbers as
    // their text); the last one is made current. For building whole tables.
    int AppendRecords(const std::vector<std::vector<QByteArray>>& records);
    // Marks the current record deleted (written at once).
    int Delete();
    // Leaves out the deleted records: a new file beside the old one, renamed over it; the tags are
    // rebuilt. The position goes to the top.
    int Pack();

private:
    struct Tag;
    bool ReadHeader(QString* error);
    bool ReadRecord(uint32_t record);
    bool LoadIndexBytes(const QByteArray& bytes);
    bool WriteIndex();
    bool BumpChange();
    void BuildTag(Tag& tag) const;
    size_t FindInTag(const Tag& tag, uint32_t record) const;
    bool ReplaceFile(const QByteArray& bytes, const QString& path, QString* error) const;
    int Land(bool found);
    bool Fail(const QString& why);
    // Another process may have appended, changed keys or packed since the file was opened:
    // 0 nothing changed, 1 the same file grew or changed keys, 2 the file was replaced.
    int ChangedOnDisk() const;
    // Opens the file again with its tags (rebuilt when the index does not fit any more).
    bool Reload();

    int m_fd = -1;
    bool m_readOnly = false;
    QString m_path;
    QString m_indexPath;
    QString m_error;
    std::vector<FieldSpec> m_fields;
    std::vector<uint32_t> m_offsets;  // of each field inside a record
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    uint32_t m_count = 0;
    uint32_t m_change = 0;
    uint8_t m_driver = 0;

    std::vector<std::unique_ptr<Tag>> m_tags;
    int m_tag = -1;
    size_t m_position = 0;  // in the selected tag

    QByteArray m_buffer;  // the current record
    uint32_t m_record = 0;
    bool m_valid = false;
    bool m_changed = false;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace fw::xbase
