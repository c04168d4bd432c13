/*
 * Looks up one value of a merge source by loading the whole source once and then answering from
 * the kept copy. ConvertTxtFile checks the file with stat, compares it with the kept identity and,
 * when they differ, builds a TableSource or a TextSource; both fill the column list and answer by
 * zero-based record and column. DescribeSource goes through the same call to load the source and
 * then reads the kept object. That one static Kept is shared by all three public functions and has
 * no lock, so calls must not overlap.
 */
#include "outside/cnvttxt/cnvttxt.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "framework/codepage.h"
#include "framework/xbase/xbase.h"

namespace cnvttxt {

namespace {

// A value longer than the merge state's work buffer is cut there.
constexpr qsizetype kMaxValueChars = 10000;

// A subclass fills m_columns with trimmed names when it opens, since Column trims only the name it
// is asked for.
class Source {
public:
    virtual ~Source() = default;
    // -1 when there is no such column.
    int Column(const QString& name) const
    {
        const QString wanted = name.trimmed();
        // With duplicate names the leftmost column wins, and an empty name matches a column whose
        // header is blank.
        for (int i = 0; i < int(m_columns.size()); ++i)
            if (QString::compare(m_columns[size_t(i)], wanted, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    const std::vector<QString>& Columns() const { return m_columns; }
    virtual uint32_t RecordCount() const = 0;
    // record counts from 0.
    virtual QString Value(uint32_t record, int column) = 0;

protected:
    std::vector<QString> m_columns;
};

// Windows code pages by the language-driver byte of a table.
const char* CodecForDriver(uint8_t driver)
{
    // A null result makes TableSource::Open judge the encoding from the bytes of the records
    // instead.
    switch (driver) {
    case 0x01: return "IBM437";
    case 0x02: return "IBM850";
    case 0x03:
    case 0x57: return "windows-1252";
    case 0x64: return "IBM852";
    case 0x65: return "IBM866";
    case 0x78: return "Big5";
    case fw::xbase::kDriverKorean: return "windows-949";
    case fw::xbase::kDriverChinese: return "GBK";
    case fw::xbase::kDriverJapanese: return "Shift_JIS";
    case 0x7C: return "windows-874";
    case 0x7D: return "windows-1255";
    case 0x7E: return "windows-1256";
    case 0xC8: return "windows-1250";
    case 0xC9: return "windows-1251";
    case 0xCA: return "windows-1254";
    case 0xCB: return "windows-1253";
    default: return nullptr;
    }
}

bool IsUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; a decoder with state would
    // hold it back and wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when its result becomes a QString, so this unused text is needed before
    // hasError means anything.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool HasNonAscii(QByteArrayView bytes)
{
    // The cast matters where char is signed: there a byte such as 0xB0 is negative and would never
    // compare as 0x80 or more.
    for (char c : bytes)
        if (uint8_t(c) >= 0x80)
            return true;
    return false;
}

class TableSource : public Source {
public:
    // False (with the table closed) when it does not open as a dBASE table.
    bool Open(const QString& path)
    {
        if (!m_table.Open(path, true))
            return false;
        const char* codec = CodecForDriver(m_table.LanguageDriver());
        // Every record is visited once, so one that cannot be reached fails the open and not a
        // later lookup. m_live maps merge records to table records: with record 1 of 0..2 deleted
        // it holds 0 and 2, and Value(1, ...) reads record 2.
        for (uint32_t r = 0; r < m_table.RecordCount(); ++r) {
            if (m_table.Go(r) != fw::xbase::kSuccess)
                return false;
            if (m_table.Deleted())
                continue;
            m_live.push_back(r);
            // The scan runs only while the encoding is still open: not when the driver byte named
            // a codec, and no further once one field has failed as UTF-8.
            if (!codec && m_utf8Possible) {
                for (int f = 0; f < m_table.FieldCount(); ++f) {
                    const QByteArrayView bytes = m_table.FieldBytes(f);
                    if (!HasNonAscii(bytes))
                        continue;
                    m_sawNonAscii = true;
                    // A field may end inside a multi-byte sequence only when the writer cut it;
                    // trailing blanks are padding.
                    if (!IsUtf8(Trimmed(bytes))) {
                        m_utf8Possible = false;
                        break;
                    }
                }
            }
        }
        if (codec)
            m_decoder = QStringDecoder(codec);
        // A codec that Qt cannot supply also ends here. The scan was skipped in that case, so
        // m_sawNonAscii is still false and the choice falls to windows-949.
        if (!codec || !m_decoder.isValid())
            m_decoder = m_utf8Possible && m_sawNonAscii ? QStringDecoder(QStringDecoder::Utf8)
                                                        : QStringDecoder("windows-949");
        // Column names go through the same decoder as the values, so this has to follow the choice
        // above.
        for (int f = 0; f < m_table.FieldCount(); ++f)
            m_columns.push_back(Decode(m_table.Field(f).name).trimmed());
        return true;
    }

    uint32_t RecordCount() const override { return uint32_t(m_live.size()); }

    QString Value(uint32_t record, int column) override
    {
        // Go moves the table's current record and FieldBytes then reads from it, so the two must
        // stay paired.
        if (record >= m_live.size() || m_table.Go(m_live[record]) != fw::xbase::kSuccess)
            return {};
        const QByteArrayView bytes = m_table.FieldBytes(column);
        // Numbers are padded on the left, so both sides are trimmed; other fields keep their
        // leading blanks, which may be part of the text.
        if (m_table.Field(column).type == fw::xbase::FieldType::Numeric)
            return Decode(bytes).trimmed();
        return Decode(Trimmed(bytes));
    }

private:
    // Character fields are padded with blanks (some writers pad with zeros).
    static QByteArrayView Trimmed(QByteArrayView bytes)
    {
        qsizetype n = bytes.size();
        while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0'))
            --n;
        return bytes.first(n);
    }

    QString Decode(QByteArrayView bytes)
    {
        QString text = m_decoder.decode(bytes);
        // A field cut inside a multi-byte character leaves a partial sequence in the decoder;
        // without the reset it would spoil the start of the next field.
        m_decoder.resetState();
        return text;
    }

    fw::xbase::Table m_table;
    std::vector<uint32_t> m_live;
    QStringDecoder m_decoder;
    bool m_utf8Possible = true;
    bool m_sawNonAscii = false;
};

QString DecodeText(const QByteArray& bytes)
{
    // Byte-order marks are tested first and sliced off; left in, the mark would become part of the
    // first column's name and that column would not be found.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (IsUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fw::AnsiToUnicode(bytes);
}

// Delimited text read as the common CSV dialect does: a field that starts with a quote runs to
// the closing quote ("" stands for one quote, line ends are kept); after the closing quote the
// rest up to the delimiter is taken as it is. Records end at CR LF, LF or CR. Blank lines are
// no records.
std::vector<std::vector<QString>> SplitRecords(const QString& text, QChar delimiter)
{
    std::vector<std::vector<QString>> records;
    std::vector<QString> fields;
    QString field;
    bool atStart = true;       // nothing of the current field read yet
    bool fieldExists = false;  // a delimiter or a character opened the current field
    const qsizetype n = text.size();
    // The text a,"b ""c""", followed by a line end gives three fields: a, then b "c", then an
    // empty one, because the last delimiter has already opened it.
    auto endField = [&] {
        fields.push_back(std::move(field));
        // A moved-from string has no guaranteed content, so it is cleared before it is used again.
        field.clear();
        atStart = true;
        fieldExists = false;
    };
    auto endRecord = [&] {
        // On a blank line no field is open and none is stored, so neither condition holds and no
        // record is added.
        if (fieldExists || !fields.empty())
            endField();
        if (!fields.empty())
            records.push_back(std::move(fields));
        fields.clear();
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        // A quote opens a quoted field only as its first character; in 5" disk it is ordinary
        // text.
        if (atStart && c == u'"') {
            atStart = false;
            fieldExists = true;
            ++i;
            // A quote that is never closed takes in the rest of the text, delimiters and line ends
            // included, as one field.
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // atStart stays false after the closing quote, so "a"b reads as ab.
            continue;
        }
        if (c == delimiter) {
            endField();
            fieldExists = true; // the field after a delimiter exists, even when empty
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRecord();
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        atStart = false;
        fieldExists = true;
        field += c;
        ++i;
    }
    // Stores a last record that has no line end; after a final line end it adds nothing.
    endRecord();
    return records;
}

class TextSource : public Source {
public:
    bool Open(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // One byte more than the limit is asked for, so a file that has grown since the stat check
        // is refused and not cut.
        const QByteArray bytes = file.read(kMaxTextSourceBytes + 1);
        if (bytes.size() > kMaxTextSourceBytes)
            return false;
        const QString text = DecodeText(bytes);
        const QString suffix = QFileInfo(path).suffix().toLower();
        QChar delimiter = u',';
        if (suffix == u"tsv" || suffix == u"tab")
            delimiter = u'\t';
        else if (suffix != u"csv") {
            // Anything else: tabs when the header row holds one.
            const qsizetype end = text.indexOf(u'\n');
            // A text whose lines end in CR alone has no line feed, so there a tab anywhere in it
            // selects tabs.
            if (text.left(end < 0 ? text.size() : end).contains(u'\t'))
                delimiter = u'\t';
        }
        m_rows = SplitRecords(text, delimiter);
        if (m_rows.empty())
            return false;
        for (const QString& name : m_rows.front())
            m_columns.push_back(name.trimmed());
        // With the header gone, index 0 is the first data record. A text with only a header is
        // still a source, with no records.
        m_rows.erase(m_rows.begin());
        return true;
    }

    uint32_t RecordCount() const override { return uint32_t(m_rows.size()); }

    QString Value(uint32_t record, int column) override
    {
        if (record >= m_rows.size())
            return {};
        const std::vector<QString>& row = m_rows[record];
        // Rows may be shorter than the header; a missing cell reads as empty and still counts as
        // found.
        return size_t(column) < row.size() ? row[size_t(column)] : QString();
    }

private:
    std::vector<std::vector<QString>> m_rows;
};

struct Kept {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::unique_ptr<Source> source;
};

Kept& KeptSource()
{
    static Kept kept;
    return kept;
}

bool SameFile(const Kept& k, const QString& path, const struct stat& st)
{
    // The null check comes first, so an empty Kept matches no file.
    return k.source && k.path == path && k.device == st.st_dev && k.inode == st.st_ino && k.size == st.st_size &&
           k.modified.tv_sec == st.st_mtim.tv_sec && k.modified.tv_nsec == st.st_mtim.tv_nsec;
}

bool LooksLikeTable(const QString& path)
{
    // The suffix decides before the content does: a .dbf file is opened as a table whatever its
    // first byte, and a failure there is not retried as text.
    if (QFileInfo(path).suffix().compare(u"dbf", Qt::CaseInsensitive) == 0)
        return true;
    QFile file(path);
    char first = 0;
    // dBASE III data files start with 0x03, or 0x83 with a memo file.
    return file.open(QIODevice::ReadOnly) && file.getChar(&first) && (uint8_t(first) == 0x03 || uint8_t(first) == 0x83);
}

} // namespace

void ForgetSource()
{
    KeptSource() = Kept{};
}

uint8_t ConvertTxtFile(uint32_t record, const QString& path, const QString& column, QString& value)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return kResultCannotOpen;
    // The size limit holds for text only, as a table is read record by record.
    if (!LooksLikeTable(path) && st.st_size > kMaxTextSourceBytes)
        return kResultCannotOpen;
    Kept& kept = KeptSource();
    if (!SameFile(kept, path, st)) {
        // The old source goes before the new one is tried, so a failed open leaves nothing kept
        // and the next call tries again.
        kept = Kept{};
        if (!QFileInfo(path).isReadable())
            return kResultCannotOpen;
        std::unique_ptr<Source> source;
        if (LooksLikeTable(path)) {
            auto table = std::make_unique<TableSource>();
            if (!table->Open(path))
                return kResultNotASource;
            source = std::move(table);
        } else {
            auto text = std::make_unique<TextSource>();
            if (!text->Open(path))
                return kResultNotASource;
            source = std::move(text);
        }
        // The stat was taken before the file was read, so a change made during the read differs
        // from these values and causes a new read on the next call.
        kept.path = path;
        kept.device = st.st_dev;
        kept.inode = st.st_ino;
        kept.size = st.st_size;
        kept.modified = st.st_mtim;
        kept.source = std::move(source);
    }
    if (record == 0 || record > kept.source->RecordCount())
        return kResultUnchanged;
    const int col = kept.source->Column(column);
    if (col < 0)
        return kResultUnchanged;
    // Callers count from 1, sources from 0. This is the only write to value, which keeps it as it
    // came in for every other result.
    value = kept.source->Value(record - 1, col).left(kMaxValueChars);
    return kResultConverted;
}

bool DescribeSource(const QString& path, QStringList& columns, uint32_t& records)
{
    QString unused;
    // The call serves only to load the source. Record 1 or a column with a blank name may not
    // exist, so kResultUnchanged counts as success here.
    const uint8_t result = ConvertTxtFile(1, path, QString(), unused);
    columns.clear();
    records = 0;
    if (result == kResultCannotOpen || result == kResultNotASource || !KeptSource().source)
        return false;
    for (const QString& c : KeptSource().source->Columns())
        columns << c;
    records = KeptSource().source->RecordCount();
    return true;
}

} // namespace cnvttxt
