/*
 * Gives access to the Hanja character, word, user word and abbreviation tables, each a data file
 * with an index, through fw::xbase::Table. Each table's Open hands its files, tags and columns to
 * OpenFiles, which stores the column numbers in m_fields in the order listed; ReadRecord and
 * WriteRecord use positions in that list. Seek, a successful SeekNext and AppendBlank load the
 * current record into the members, while GoBof and Skip merely move, so ReadRecord must follow
 * them. WriteRecord works only while an edit is open, begun by ReadRecord(true) or AppendBlank,
 * and closes it.
 */
#include "sinoconv/dicttable.h"

#include <algorithm>

#include <QDir>

#include "framework/exceptions.h"
#include "sinoconv/codesets.h"

namespace sino {

namespace {

using fw::xbase::TagSpec;

// Each pair is a tag's name and the column it is keyed on, used when OpenFiles has to build the
// index again.
const std::vector<TagSpec> kCharTags = {{"T_Hanja", "HANJA"}, {"T_KSC5601", "KSC5601"}};
const std::vector<TagSpec> kWordTags = {{"T_Hanja", "HANJA"}, {"T_WordKey", "WORDKEY"}};
const std::vector<TagSpec> kAbbrTags = {{"T_ShortKey", "SHORTKEY"}};

} // namespace

// Fields are padded with blanks to their full width. Only trailing U+0020 goes: leading blanks and
// tabs stay, and a field of nothing but blanks becomes empty.
QString TrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

AbbrFiles AbbrFilesOf(unsigned short language)
{
    switch (language) {
    case 1042: return {"ABBRD.DAT", "ABBRI.DAT", 949};
    case 1041: return {"ABBRDJ.DAT", "ABBRIJ.DAT", 932};
    case 2052: return {"ABBRDC.DAT", "ABBRIC.DAT", 936};
    case 1033: return {"ABBRDE.DAT", "ABBRIE.DAT", 949};
    // Any other language shares the files of 1033 but gets code page 0, for which Text returns an
    // empty string and SetText writes nothing.
    default: return {"ABBRDE.DAT", "ABBRIE.DAT", 0};
    }
}

DictTable::~DictTable() = default;

QString DictTable::DataPath() const { return m_table.Path(); }

bool DictTable::OpenData(const QString& path)
{
    // A second open is refused, not treated as a reopen; close the table first.
    if (m_opened)
        return false;
    // The file is never made writable here: one that refuses writing opens read-only.
    if (!m_table.Open(path))
        return false;
    m_opened = true;
    m_readOnly = m_table.IsReadOnly();
    return true;
}

bool DictTable::CloseData()
{
    if (!m_opened)
        return false;
    // An edit still open is dropped here without being written.
    m_opened = false;
    m_editing = false;
    m_table.Close();
    return true;
}

bool DictTable::Close()
{
    if (!m_opened)
        return false;
    m_table.CloseIndex();
    return CloseData();
}

bool DictTable::OpenFiles(const char* data, const char* index, const std::vector<TagSpec>& tags,
                          std::initializer_list<const char*> fields)
{
    const QString folder = m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
    if (!OpenData(folder + QLatin1String(data)))
        return false;
    // Kept as a member with its full path, built the same way as the data file's.
    m_indexFile = folder + QLatin1String(index);
    // A missing or damaged index is built again from the data; a table that cannot write it
    // keeps the rebuilt tags in memory.
    if (!m_table.OpenIndex(m_indexFile) && !m_table.CreateIndex(m_indexFile, tags) && !m_table.HasIndex())
        return false;
    // The position in this list, not the column's place in the file, is what Text and SetText
    // take. A column the file lacks gets a negative number, which both of them check for.
    m_fields.clear();
    for (const char* f : fields)
        m_fields.push_back(m_table.FieldNumber(f));
    return true;
}

// Accepts just the tags the calling class lists, in any letter case. A null or unknown name gives
// false and leaves the selected tag as it was.
bool DictTable::SelectOwnTag(const char* name, std::initializer_list<const char*> own)
{
    if (!name)
        return false;
    for (const char* tag : own) {
        if (qstricmp(name, tag) == 0) {
            m_table.SelectTag(m_table.TagNumber(tag));
            return true;
        }
    }
    return false;
}

// 949 unless the key is to follow the table's language; 0 means that no key can be encoded, and
// the seeks then fail.
int DictTable::KeyCodePage(bool byLanguage) const
{
    if (!byLanguage)
        return 949;
    return CodePageOfLanguage(m_language);
}

// The record is read even when the key is not found, so the members then hold whatever record the
// table stands on. Check the result before using them.
bool DictTable::Seek(const QString& key, bool byLanguage)
{
    const int codePage = KeyCodePage(byLanguage);
    if (!codePage) {
        ReadRecord(false);
        return false;
    }
    const int result = m_table.Seek(EncodeText(key, codePage));
    ReadRecord(false);
    return result == fw::xbase::kSuccess;
}

// Unlike Seek, a failure leaves the members as they were.
bool DictTable::SeekNext(const QString& key, bool byLanguage)
{
    const int codePage = KeyCodePage(byLanguage);
    if (!codePage)
        return false;
    if (m_table.SeekNext(EncodeText(key, codePage)) != fw::xbase::kSuccess)
        return false;
    ReadRecord(false);
    return true;
}

bool DictTable::GoBof() { return m_table.Top() == fw::xbase::kSuccess; }

bool DictTable::Skip() { return m_table.Skip(1) == fw::xbase::kSuccess; }

bool DictTable::AppendBlank()
{
    if (m_readOnly || m_table.AppendBlank() != fw::xbase::kSuccess)
        return false;
    // Reads the blank record with an edit opened, so the caller can set the members and call
    // WriteRecord at once.
    ReadRecord(true);
    return true;
}

// Marks the record as deleted; it is Pack that takes it out of the file.
bool DictTable::DeleteRecord()
{
    return m_table.Delete() == fw::xbase::kSuccess;
}

bool DictTable::Pack() { return m_table.Pack() == fw::xbase::kSuccess; }

bool DictTable::BeginEdit(bool request)
{
    // Without a request this succeeds and changes nothing, so a plain ReadRecord does not end an
    // edit already open.
    if (!request)
        return true;
    if (m_readOnly) {
        m_editing = false;
        return false;
    }
    m_editing = true;
    return true;
}

bool DictTable::EndEdit()
{
    if (!m_editing)
        return false;
    m_editing = false;
    return true;
}

QString DictTable::Text(int field, int codePage) const
{
    if (!codePage || m_fields[size_t(field)] < 0)
        return {};
    return TrimRight(DecodeText(m_table.FieldBytes(m_fields[size_t(field)]), codePage));
}

void DictTable::SetText(int field, const QString& text, int codePage)
{
    const int number = m_fields[size_t(field)];
    if (!codePage || number < 0)
        return;
    QByteArray bytes = EncodeText(text, codePage);
    // Cut at a character boundary of the code page.
    const int width = m_table.Field(number).length;
    // For a width of 5, 가나다 is 6 bytes in code page 949. The loop steps to 2 and 4, the third
    // character would end at 6, and the text is cut to 4 bytes, 가나. A plain cut at 5 would leave
    // half a character.
    if (bytes.size() > width) {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const uint8_t b = uint8_t(bytes[at]);
            // In code page 932 the bytes 0xA0 to 0xDF between the two lead ranges stand alone; the
            // other code pages use one unbroken lead range.
            const bool lead = codePage == 932 ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0x81 && b <= 0xFE;
            const qsizetype n = lead ? 2 : 1;
            if (at + n > width)
                break;
            at += n;
        }
        bytes.truncate(at);
    }
    m_table.SetFieldBytes(number, bytes);
}

// ---- Character table

bool HanjaCharTable::Open()
{
    return OpenFiles(kCharData, kCharIndex, kCharTags, {"HANJA", "KSC5601", "MEAN", "FREQUENCY"});
}

bool HanjaCharTable::SelectTag(const char* name) { return SelectOwnTag(name, {"T_Hanja", "T_KSC5601"}); }

bool HanjaCharTable::ReadRecord(bool edit)
{
    hanja = Text(0, 949);
    reading = Text(1, 949);
    meaning = Text(2, 949);
    frequency = int(Number(3));
    BeginEdit(edit);
    // True even if the edit was refused on a read-only table; WriteRecord then returns false.
    return true;
}

bool HanjaCharTable::WriteRecord()
{
    if (!m_editing)
        return false;
    SetText(0, hanja, 949);
    SetText(1, reading, 949);
    SetText(2, meaning, 949);
    SetNumber(3, frequency);
    const bool written = m_table.Flush();
    // The edit ends even when the flush failed, so another attempt has to begin a new one.
    EndEdit();
    return written;
}

// ---- Word table

bool HanjaWordTable::Open()
{
    if (!OpenFiles(kWordData, kWordIndex, kWordTags, {"WORDKEY", "HANJA", "FREQUENCY", "OFFSET", "LEN"}))
        return false;
    const QString folder = m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
    // The meanings file is optional: without it the table still opens, and ReadRecord gives
    // m_missingMeaning instead.
    try {
        m_meanings.Open(folder + QLatin1String(kWordMeanings), fw::DiskFile::ModeRead);
        m_meaningsOpen = true;
    } catch (const fw::FileException&) {
        m_meaningsOpen = false;
    }
    return true;
}

bool HanjaWordTable::Close()
{
    if (!m_opened)
        return false;
    if (m_meaningsOpen) {
        // An error while closing the meanings is swallowed so that the table and its index are
        // still closed.
        try {
            m_meanings.Close();
        } catch (const fw::FileException&) {
        }
        m_meaningsOpen = false;
    }
    return DictTable::Close();
}

bool HanjaWordTable::SelectTag(const char* name) { return SelectOwnTag(name, {"T_Hanja", "T_WordKey"}); }

bool HanjaWordTable::ReadRecord(bool edit)
{
    key = Text(0, 949);
    hanja = Text(1, 949);
    frequency = int(Number(2));
    offset = Number(3);
    length = Number(4);
    meaning = m_missingMeaning;
    if (m_meaningsOpen && m_table.RecordNumber() < m_table.RecordCount()) {
        // The length comes from the record, so it is held to 0 to 255: -1 reads nothing and 300
        // reads 255 bytes.
        QByteArray bytes(qsizetype(std::clamp(length, 0L, 255L)), '\0');
        try {
            m_meanings.Seek(offset, fw::SeekFrom::Begin);
            // Near the end of the file fewer bytes may arrive; the rest of the buffer is cut off.
            bytes.truncate(qsizetype(m_meanings.Read(bytes.data(), size_t(bytes.size()))));
        } catch (const fw::FileException&) {
            // A failed seek or read gives an empty meaning, not m_missingMeaning.
            bytes.clear();
        }
        // The meanings are stored scrambled byte by byte, so this has to be undone before the
        // bytes are decoded as text.
        for (char& b : bytes)
            b = char(UnscrambleMeaningByte(uint8_t(b)));
        meaning = DecodeText(bytes, 949);
    }
    key = TrimRight(key);
    hanja = TrimRight(hanja);
    meaning = TrimRight(meaning);
    BeginEdit(edit);
    return true;
}

bool HanjaWordTable::WriteRecord()
{
    if (!m_editing)
        return false;
    // Only the frequency of a word row ever changes.
    SetNumber(2, frequency);
    const bool written = m_table.Flush();
    EndEdit();
    return written;
}

// ---- User word table

bool UserWordTable::Open()
{
    // Has the tags of the word table, but the meaning is a column of its own here, which puts the
    // frequency at position 3 instead of 2.
    return OpenFiles(kUserData, kUserIndex, kWordTags, {"WORDKEY", "HANJA", "MEAN", "FREQUENCY"});
}

bool UserWordTable::SelectTag(const char* name) { return SelectOwnTag(name, {"T_Hanja", "T_WordKey"}); }

bool UserWordTable::ReadRecord(bool edit)
{
    key = Text(0, 949);
    hanja = Text(1, 949);
    meaning = Text(2, 949);
    frequency = int(Number(3));
    BeginEdit(edit);
    return true;
}

bool UserWordTable::WriteRecord()
{
    if (!m_editing)
        return false;
    SetText(1, hanja, 949);
    SetText(0, key, 949);
    SetText(2, meaning, 949);
    SetNumber(3, frequency);
    const bool written = m_table.Flush();
    EndEdit();
    return written;
}

// ---- Abbreviation table

bool AbbrTable::Open()
{
    // The language picks the files, so it must be set before Open.
    const AbbrFiles files = AbbrFilesOf(m_language);
    return OpenFiles(files.data, files.index, kAbbrTags, {"SHORTKEY", "DESCRIPTIO", "PROPERTY", "FREQUENCY"});
}

bool AbbrTable::SelectTag(const char* name) { return SelectOwnTag(name, {"T_ShortKey"}); }

bool AbbrTable::ReadRecord(bool edit)
{
    const int codePage = AbbrFilesOf(m_language).codePage;
    if (codePage) {
        shortKey = Text(0, codePage);
        property = Text(2, codePage);
        // Paths of pictures and scripts are kept in the system's code page.
        const QByteArrayView raw = m_fields[2] >= 0 ? m_table.FieldBytes(m_fields[2]) : QByteArrayView();
        const bool isPath = raw == QByteArrayView("I ") || raw == QByteArrayView("S ");
        expansion = Text(1, isPath ? 949 : codePage);
    }
    BeginEdit(edit);
    return true;
}

bool AbbrTable::WriteRecord()
{
    if (!m_editing)
        return false;
    if (const int codePage = AbbrFilesOf(m_language).codePage) {
        // Trimmed so that "I" and "I " count alike; the choice of code page must match the one in
        // ReadRecord, or paths would come back garbled.
        const QString kind = property.trimmed();
        SetText(0, shortKey, codePage);
        SetText(1, expansion, kind == u"I" || kind == u"S" ? 949 : codePage);
        SetText(2, property, codePage);
    }
    SetNumber(3, frequency);
    const bool written = m_table.Flush();
    EndEdit();
    return written;
}

} // namespace sino
