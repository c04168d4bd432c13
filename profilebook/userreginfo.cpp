/*
 * Keeps 32 indexed values in one text file and turns the stored dates into Korean texts. An open
 * only sets a mode in m_key and holds no file: each read loads and parses the whole file, and each
 * write loads it, changes one entry and saves everything through a temporary file and a rename.
 * Values can be read only after an open and set only after a write open. The date getters go
 * through FormatDay, which reads a date with its lunar flag and passes both to a formatter.
 */
#include "profilebook/userreginfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <map>

#include "datebook/calendar.h"
#include "datebook/oledatetime.h"

namespace {

constexpr int kRegSz = 1;
constexpr int kRegBinary = 3;
constexpr int kRegDword = 4;
// Texts are read through a buffer of 255 characters (510 bytes with the null).
constexpr int kTextBytes = 510;

// The position is the value's index and the string its name in the file, so reordering or renaming
// entries detaches values already stored. A lunar flag must stay right after its date, since
// GetDayRaw reads index + 1.
const char* const kNames[CUserRegInfo::kValueCount] = {
    "Name", "SocialSecID", "Birth", "BirthLunar", "Anniversary", "AnniversaryLunar", "HomeAddress1", "HomeAddress2",
    "HomeZip", "HomePhone1", "HomePhone2", "HandPhone", "Pager", "Fax", "EMail", "Group", "Department", "OffPhone",
    "OffFax", "OffAddress1", "OffAddress2", "OffZip", "Ext01", "Ext02", "Ext03", "Ext04", "Ext05", "Ext06", "Ext07",
    "Ext08", "Ext09", "Ext10"};

struct Stored {
    int type = 0;
    QByteArray data;
};
using Values = std::map<QByteArray, Stored>;

// The store's text: a first line naming the key, then one value a line: name, TAB, type, TAB,
// the data in hexadecimal. Lines that do not parse are skipped.
bool Load(Values& values)
{
    QFile f(CUserRegInfo::StorePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3)
            continue;
        bool ok = false;
        const int type = parts[1].toInt(&ok);
        if (!ok)
            continue;
        // A name that appears twice keeps its last line.
        values[parts[0]] = Stored{type, QByteArray::fromHex(parts[2])};
    }
    return true;
}

// A private folder for the store: made 0700, and refused when it is not ours.
bool MakeFolder()
{
    const QByteArray folder = QFile::encodeName(CUserRegInfo::StoreFolder());
    // Only the parent comes from mkpath; the last folder is left to mkdir so that it never exists
    // with a wider mode than 0700.
    QDir().mkpath(QFileInfo(CUserRegInfo::StoreFolder()).absolutePath());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at this path fails the folder test even
    // when it points to a folder.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        return false;
    return true;
}

// Writes every value through a temporary file (0600 from its creation) renamed over the store.
bool Save(const Values& values)
{
    if (!MakeFolder())
        return false;
    QByteArray text = QByteArray("# ") + CUserRegInfo::kKey + '\n';
    // Hexadecimal keeps tabs and line breaks inside a text from splitting its line. On a
    // little-endian machine the name "x" is stored as Name, TAB, 1, TAB, 78000000, the last four
    // digits being the null.
    for (const auto& [name, v] : values)
        text += name + '\t' + QByteArray::number(v.type) + '\t' + v.data.toHex() + '\n';
    const QByteArray path = QFile::encodeName(CUserRegInfo::StorePath());
    QByteArray temp;
    int fd = -1;
    // O_EXCL refuses an existing file, so a leftover temporary file only moves the loop to the
    // next suffix; another error ends it.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + QByteArray::number(::getpid()) + "." + QByteArray::number(attempt);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Both names are in the same folder, so the rename replaces the store in one step and a reader
    // finds either the old text or the new one.
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

} // namespace

CUserRegInfo::CUserRegInfo(CUserRegInfo&& other) noexcept : m_key(other.m_key) { other.m_key = Key::None; }

CUserRegInfo& CUserRegInfo::operator=(CUserRegInfo&& other) noexcept
{
    if (this != &other) {
        Close();
        m_key = other.m_key;
        other.m_key = Key::None;
    }
    return *this;
}

QString CUserRegInfo::StoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mirview/userinfo");
}

QString CUserRegInfo::StorePath() { return StoreFolder() + QStringLiteral("/User Info 2005"); }

const char* CUserRegInfo::ValueName(int index) { return index >= 0 && index < kValueCount ? kNames[index] : nullptr; }

int CUserRegInfo::OpenRead()
{
    Close();
    if (!QFileInfo(StorePath()).isFile())
        return 0;
    m_key = Key::Read;
    return 1;
}

int CUserRegInfo::OpenWrite()
{
    Close();
    if (!QFileInfo(StorePath()).isFile()) {
        Values none;
        if (!Save(none))
            return 0;
    }
    m_key = Key::Write;
    return 1;
}

void CUserRegInfo::Close() { m_key = Key::None; }

std::optional<CUserRegInfo::Value> CUserRegInfo::Read(int index) const
{
    if (m_key == Key::None || index < 0 || index >= kValueCount)
        return std::nullopt;
    Values values;
    if (!Load(values))
        return std::nullopt;
    const auto it = values.find(QByteArray(kNames[index]));
    if (it == values.end())
        return std::nullopt;
    return Value{it->second.type, it->second.data};
}

int CUserRegInfo::Write(int index, int type, const QByteArray& data)
{
    if (m_key != Key::Write || index < 0 || index >= kValueCount)
        return 0;
    Values values;
    // The whole map is loaded because Save rewrites the file from it; entries under names not in
    // kNames are carried along.
    Load(values);
    values[QByteArray(kNames[index])] = Stored{type, data};
    return Save(values) ? 1 : 0;
}

int CUserRegInfo::GetValue(int index, QString& text) const
{
    if (index < 0 || index >= kValueCount)
        return 0;
    const std::optional<Value> v = Read(index);
    // The stored null counts towards the limit: 254 characters and the null make 510 bytes and
    // pass, 255 make 512 and fail. UTF-16 data cannot have an odd size.
    if (!v || v->type != kRegSz || v->data.size() > kTextBytes || v->data.size() % 2) {
        text.clear();
        return 0;
    }
    QString s(reinterpret_cast<const QChar*>(v->data.constData()), v->data.size() / 2);
    if (s.endsWith(QChar(0)))
        s.chop(1);
    text = s;
    return 1;
}

int CUserRegInfo::GetValue(int index, char16_t* buffer, int size) const
{
    if (index < 0 || index >= kValueCount || !buffer || size < 2)
        return 0;
    QString text;
    const int r = GetValue(index, text);
    // The null needs room too: five characters take (5 + 1) * 2 = 12 bytes, so a size of 8 empties
    // the buffer and returns 0.
    if (!r || (text.size() + 1) * 2 > size) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, text.utf16(), size_t(text.size()) * 2);
    buffer[text.size()] = 0;
    return 1;
}

template <typename T>
int CUserRegInfo::ReadFixed(int index, int type, T& out) const
{
    // A bad index leaves out untouched, while a missing value or a wrong type or size sets it to
    // zero.
    if (index < 0 || index >= kValueCount)
        return 0;
    const std::optional<Value> v = Read(index);
    // Only a value of the asked type and size reads: a text under a date's name is no date.
    if (!v || v->type != type || v->data.size() != qsizetype(sizeof(T))) {
        out = T();
        return 0;
    }
    std::memcpy(&out, v->data.constData(), sizeof(T));
    return 1;
}

int CUserRegInfo::GetValue(int index, double& date) const { return ReadFixed(index, kRegBinary, date); }

int CUserRegInfo::GetValue(int index, int& number) const { return ReadFixed(index, kRegDword, number); }

int CUserRegInfo::SetValue(int index, const char16_t* text)
{
    // A null pointer stores no bytes, an empty text its two-byte null; both read back as empty
    // with result 1.
    if (!text)
        return Write(index, kRegSz, QByteArray());
    size_t n = 0;
    while (text[n])
        ++n;
    return Write(index, kRegSz, QByteArray(reinterpret_cast<const char*>(text), qsizetype((n + 1) * 2)));
}

// The pointer overload counts up to the first null, so a text with a null inside is stored only up
// to there.
int CUserRegInfo::SetValue(int index, const QString& text) { return SetValue(index, reinterpret_cast<const char16_t*>(text.utf16())); }

int CUserRegInfo::SetValue(int index, double date)
{
    return Write(index, kRegBinary, QByteArray(reinterpret_cast<const char*>(&date), 8));
}

int CUserRegInfo::SetValue(int index, int number)
{
    return Write(index, kRegDword, QByteArray(reinterpret_cast<const char*>(&number), 4));
}

int CUserRegInfo::GetDayRaw(int selector, double& date, int& lunar) const
{
    const int index = selector ? 2 : 4;
    if (!GetValue(index, date))
        return 0;
    return GetValue(index + 1, lunar);
}

int CUserRegInfo::ReadDay(int selector, QString& text, double& date, int& lunar) const
{
    text.clear();
    date = 0;
    lunar = 0;
    if (!GetValue(selector ? 2 : 4, date))
        return -1;
    // A flag that cannot be read comes back as 0, so the date then counts as solar and the result
    // is not needed.
    GetDayRaw(selector, date, lunar);
    return date == 0.0 ? 0 : 1;
}

namespace {

// The four texts of a stored date (never 0.0); lunar dates in their lunar form where asked.
QString YearMonthDay(double date, int)
{
    const QDate d = COleDateTime(date).Date();
    return QString::asprintf("%04d년 %02d월 %02d일", d.year(), d.month(), d.day());
}

QString YearMonthDayEx(double date, int lunar)
{
    if (!lunar)
        return YearMonthDay(date, lunar);
    const QDate d = COleDateTime(date).Date();
    int y = d.year(), m = d.month(), day = d.day(), leap = 0;
    CCalendar().GetLunarDate(y, m, day, leap);
    // The leap form is the longest text: (음)2001년 윤04월 01일 has 17 characters, 18 with the null.
    return leap ? QString::asprintf("(음)%04d년 윤%02d월 %02d일", y, m, day) : QString::asprintf("(음)%04d년 %02d월 %02d일", y, m, day);
}

QString MonthDayNow(double date, int lunar) { return CUserRegInfo::MonthDayIn(date, lunar, QDate::currentDate().year()); }

QString MonthDayEx(double date, int lunar)
{
    const QDate d = COleDateTime(date).Date();
    int y = d.year(), m = d.month(), day = d.day(), leap = 0;
    if (!lunar)
        return QString::asprintf("%02d월 %02d일", m, day);
    CCalendar().GetLunarDate(y, m, day, leap);
    return leap ? QString::asprintf("(음)윤%02d월 %02d일", m, day) : QString::asprintf("(음)%02d월 %02d일", m, day);
}

} // namespace

// A lunar day falls on another solar day each year, so the stored date is turned into its lunar
// month and day, given currentYear and turned back. Solar 2001-05-23 is day 1 of leap month 4;
// 2024 has no such leap month, so lunar 2024-04-01 gives 05월 08일.
QString CUserRegInfo::MonthDayIn(double date, int lunar, int currentYear)
{
    const QDate d = COleDateTime(date).Date();
    int y = d.year(), m = d.month(), day = d.day(), leap = 0;
    if (lunar) {
        CCalendar cal;
        cal.GetLunarDate(y, m, day, leap);
        y = currentYear;
        // A leap-month day this year lacks falls in the normal month of that number; a 30th
        // day in a 29-day month on the month's last day.
        if (leap && !CCalendar::GetYoon(y, m))
            leap = 0;
        // leap must be settled before this, as it selects the month being measured. Solar
        // 2000-03-05 is day 30 of lunar month 1; in 2023 that month has 29 days, so day becomes 29
        // and the result is 02월 19일.
        const int length = CCalendar::GetLunarMaxDay(y, m, leap);
        if (length > 0 && day > length)
            day = length;
        cal.GetSolarDate(y, m, day, leap);
    }
    return QString::asprintf("%02d월 %02d일", m, day);
}

int CUserRegInfo::FormatDay(int selector, QString& text, QString (*format)(double date, int lunar)) const
{
    double date = 0;
    int lunar = 0;
    // Adding 1 maps -1, unreadable, to 0 for failure, and 0, no date, to 1 for success with the
    // empty text ReadDay left.
    if (const int r = ReadDay(selector, text, date, lunar); r <= 0)
        return r + 1;
    text = format(date, lunar);
    return 1;
}

int CUserRegInfo::GetYearMonthDay(int selector, QString& text) const { return FormatDay(selector, text, YearMonthDay); }
int CUserRegInfo::GetYearMonthDayEx(int selector, QString& text) const { return FormatDay(selector, text, YearMonthDayEx); }
int CUserRegInfo::GetMonthDay(int selector, QString& text) const { return FormatDay(selector, text, MonthDayNow); }
int CUserRegInfo::GetMonthDayEx(int selector, QString& text) const { return FormatDay(selector, text, MonthDayEx); }

int CUserRegInfo::ToBuffer(int (CUserRegInfo::*format)(int, QString&) const, int selector, char16_t* buffer) const
{
    QString text;
    // A failed format returns before the buffer is touched; a date of 0.0 succeeds and writes just
    // the null.
    if (!(this->*format)(selector, text) || !buffer)
        return 0;
    std::memcpy(buffer, text.utf16(), size_t(text.size()) * 2);
    buffer[text.size()] = 0;
    return 1;
}

int CUserRegInfo::GetYearMonthDay(int selector, char16_t* buffer) const
{
    // qOverload picks the QString form, since the name alone also matches this buffer form.
    return ToBuffer(qOverload<int, QString&>(&CUserRegInfo::GetYearMonthDay), selector, buffer);
}

int CUserRegInfo::GetYearMonthDayEx(int selector, char16_t* buffer) const
{
    return ToBuffer(qOverload<int, QString&>(&CUserRegInfo::GetYearMonthDayEx), selector, buffer);
}

int CUserRegInfo::GetMonthDay(int selector, char16_t* buffer) const
{
    return ToBuffer(qOverload<int, QString&>(&CUserRegInfo::GetMonthDay), selector, buffer);
}

int CUserRegInfo::GetMonthDayEx(int selector, char16_t* buffer) const
{
    return ToBuffer(qOverload<int, QString&>(&CUserRegInfo::GetMonthDayEx), selector, buffer);
}
