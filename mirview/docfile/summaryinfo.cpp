/*
 * Keeps a document's summary properties (texts, times, counts, thumbnail) in one property section,
 * stores them as a stream of the document's storage, and carries them to and from the summary
 * dialog. The accessors go through m_section, which the constructor fills with defaults and
 * ReadFromStorage looks up again, so they allow for it being null. Times are 64-bit counts of 100
 * ns taken from one replaceable clock. For the dialog, the values are copied into a plain record,
 * edited there, and written back only after OK and only if the document is not locked.
 */
#include "docfile/summaryinfo.h"

#include <algorithm>

#include <QLocale>

#include "framework/exceptions.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "docfile/zeldoc.h"
#include "profilebook/userreginfo.h"

namespace {

// FILETIME of the Unix epoch.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;
constexpr uint64_t kFileTimePerMinute = 600000000ull;

// Milliseconds times 10000 give 100 ns units; adding the epoch offset moves the start from 1970 to
// that of FILETIME.
uint64_t SystemFileTime() { return uint64_t(QDateTime::currentMSecsSinceEpoch()) * 10000 + kUnixEpochFileTime; }

TCSummaryInfo::Clock g_clock = SystemFileTime;

} // namespace

QString GetUserInfoName()
{
    // Value 0 of the user information store: one store for the author and the options page.
    CUserRegInfo info;
    QString name;
    if (!info.OpenRead() || !info.GetValue(0, name))
        return {};
    return name;
}

// The clock is shared by every summary object. Null brings back the system clock, and the returned
// previous clock lets a caller restore what was set before.
TCSummaryInfo::Clock TCSummaryInfo::SetClock(Clock clock)
{
    Clock previous = g_clock;
    g_clock = clock ? clock : SystemFileTime;
    return previous;
}

uint64_t TCSummaryInfo::FileTimeNow() { return g_clock(); }

TCSummaryInfo::TCSummaryInfo(const QString& author)
{
    SetFormatVersion(0);
    SetClassId(FMTID_SummaryInformation);
    m_section = AddSection(FMTID_SummaryInformation);
    m_section->SetI2(kPidCodePage, int16_t(fw::kAnsiCodePage));
    for (uint32_t id : {kPidTitle, kPidSubject})
        m_section->SetText(id, {});
    m_section->SetText(kPidAuthor, author);
    for (uint32_t id : {kPidKeywords, kPidComments, kPidTemplate, kPidLastAuthor})
        m_section->SetText(id, {});
    m_section->SetText(kPidRevision, QStringLiteral("0"));
    // Zero stands for "no time yet": TimeValue turns it into an invalid QDateTime and TimeText
    // into an empty string.
    for (uint32_t id : {kPidEditTime, kPidLastPrinted, kPidLastSaved, kPidCreated})
        m_section->SetFileTime(id, 0);
    for (uint32_t id : {kPidPageCount, kPidWordCount, kPidCharCount})
        m_section->SetI4(id, 0);
    m_section->SetText(kPidAppName, {});
    m_section->SetI4(kPidSecurity, 0);
}

bool TCSummaryInfo::SetTextProperty(uint32_t id, const QString& s) { return m_section && m_section->SetText(id, s); }

QString TCSummaryInfo::GetTextProperty(uint32_t id) const
{
    const TCProperty* p = m_section ? m_section->Get(id) : nullptr;
    if (!p)
        return {};
    auto v = p->GetValue();
    const uint32_t type = p->GetType();
    // Strings that are UTF-16 in memory: our own and the converted string types.
    if (type == VT_LPWSTR || type == VT_BSTR || (type >= VT_STREAM && type <= VT_STORED_OBJECT))
        return fw::RecordView(v).Utf16z(0, v.size() / 2);
    // Other programs may store 8-bit text.
    return fw::Utf16FromAnsi(reinterpret_cast<const char*>(v.data()), v.size());
}

// Counts on from the leading digits of the stored text: "12" becomes "13", "7b" becomes "8", and
// empty or non-numeric text becomes "1".
bool TCSummaryInfo::IncrementRevision()
{
    const QString text = GetRevisionNumber().trimmed();
    uint32_t n = 0;
    for (QChar c : text) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value, so those end the number too.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        n = n * 10 + uint32_t(c.unicode() - '0');
    }
    return SetTextProperty(kPidRevision, QString::number(n + 1));
}

void TCSummaryInfo::StartEditTimer() { m_editStart = FileTimeNow(); }

// Adds the time since StartEditTimer to the stored total. The start is not moved, so
// StartEditTimer must run again before the next AddEditTime or GetEditTime, or the same span
// counts twice.
bool TCSummaryInfo::AddEditTime()
{
    if (!m_section)
        return false;
    return m_section->SetFileTime(kPidEditTime, Time(kPidEditTime) + (FileTimeNow() - m_editStart));
}

QString TCSummaryInfo::GetEditTime() const
{
    // The running session is included without being stored. The division drops part minutes: a
    // total of 900000000 (90 seconds) shows as 1.
    const uint64_t total = Time(kPidEditTime) + (FileTimeNow() - m_editStart);
    return fw::FormatWithArgument(fw::LoadResourceString(kIdsEditTime), int(total / kFileTimePerMinute));
}

bool TCSummaryInfo::SetTimeNow(uint32_t id) { return m_section && m_section->SetFileTime(id, FileTimeNow()); }

uint64_t TCSummaryInfo::Time(uint32_t id) const
{
    const TCProperty* p = m_section ? m_section->Get(id) : nullptr;
    // A missing or too short value reads as 0, so GetU64 never runs past the end of the data.
    if (!p || p->GetValue().size() < 8)
        return 0;
    return fw::GetU64(p->GetValue().data());
}

QDateTime TCSummaryInfo::TimeValue(uint32_t id) const
{
    const uint64_t t = Time(id);
    if (!t)
        return {};
    // Both sides are brought to milliseconds and made signed before subtracting, so a time before
    // 1970 comes out negative instead of wrapping. A value one second (10000000) past the epoch
    // constant gives 1000.
    const int64_t ms = int64_t(t / 10000) - int64_t(kUnixEpochFileTime / 10000);
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QString TCSummaryInfo::TimeText(uint32_t id) const
{
    const QDateTime dt = TimeValue(id);
    return dt.isValid() ? QLocale().toString(dt, QLocale::ShortFormat) : QString();
}

bool TCSummaryInfo::SetNumber(uint32_t id, uint32_t n) { return m_section && m_section->SetI4(id, int32_t(n)); }

// An absent property gives nullopt, which NumberText shows as empty text, while a value under two
// bytes counts as 0. Two-byte values are read unsigned, so a stored -1 comes back as 65535.
std::optional<uint32_t> TCSummaryInfo::Number(uint32_t id) const
{
    const TCProperty* p = m_section ? m_section->Get(id) : nullptr;
    if (!p)
        return std::nullopt;
    // A count stored with another type is taken as its 32-bit value.
    auto v = p->GetStoredForm();
    if (v.size() >= 4)
        return fw::GetU32(v.data());
    if (v.size() >= 2)
        return fw::GetU16(v.data());
    return 0;
}

QString TCSummaryInfo::NumberText(uint32_t id) const
{
    auto n = Number(id);
    return n ? QString::number(*n) : QString();
}

// Null removes the thumbnail and succeeds. A picture without metafile bits also clears it, but
// answers false.
bool TCSummaryInfo::SetThumbnail(const TCThumbnailPicture* picture)
{
    if (!m_section)
        return false;
    if (!picture || picture->metafileBits.empty()) {
        m_section->SetEmpty(kPidThumbnail);
        return !picture;
    }
    const size_t bits = picture->metafileBits.size();
    // The layout is a 4-byte length, four 32-bit header values, then the bits from offset 20. The
    // length leaves itself out: 100 bits bytes make a 120-byte buffer with 116 in front.
    fw::RecordBuffer b(4 + 16 + bits);
    b.U32(0, uint32_t(bits + 16));
    for (int i = 0; i < 4; ++i)
        b.I32(4 + 4 * size_t(i), picture->header[i]);
    b.Bytes(20, picture->metafileBits.data(), bits);
    return m_section->Set(kPidThumbnail, b.bytes(), VT_CF);
}

std::optional<std::vector<uint8_t>> TCSummaryInfo::GetThumbnail() const
{
    const TCProperty* p = m_section ? m_section->Get(kPidThumbnail) : nullptr;
    if (!p || p->GetType() != VT_CF)
        return std::nullopt;
    auto v = p->GetStoredForm();
    // The first 20 bytes are the length and header that SetThumbnail writes; with nothing after
    // them there is no picture to return.
    if (v.size() <= 20)
        return std::nullopt;
    return std::vector<uint8_t>(v.begin() + 20, v.end());
}

bool TCSummaryInfo::SetPaperInfo(int width, int height, int orientation)
{
    return SetTextProperty(kPidPaper, QStringLiteral("%1,%2,%3").arg(width).arg(height).arg(orientation));
}

bool TCSummaryInfo::SetPasswordFlag(bool hasPassword) { return SetNumber(kPidPassword, hasPassword ? 1 : 0); }

bool TCSummaryInfo::WriteToStorage(fw::Storage& storage)
{
    try {
        auto stream = storage.CreateStream(kStreamName);
        if (!Write(*stream))
            return false;
        // The stream is released before the commit, so it is no longer open when the storage
        // commits. A failed Write returns earlier, without committing.
        stream.reset();
        storage.Commit();
        return true;
    } catch (const fw::FileException&) {
        return false;
    }
}

bool TCSummaryInfo::ReadFromStorage(fw::Storage& storage)
{
    std::unique_ptr<fw::Stream> stream;
    try {
        stream = storage.OpenStream(kStreamName);
    } catch (const fw::FileException&) {
        return false;
    }
    Read(*stream);
    // Reading can change the set's sections, so the pointer from the constructor is not relied on.
    // Success means that the summary section was found.
    m_section = FindSection(FMTID_SummaryInformation);
    return m_section != nullptr;
}

QString GetSecurityLevelText(uint32_t level)
{
    const int highest = fw::GetProfileInt(QStringLiteral("Security"), QStringLiteral("Max Level"), 3);
    // Levels from the profile's maximum up have no name and show as their number: with the default
    // 3, level 5 gives "5". Widening to 64 bits keeps a huge level from turning negative.
    if (int64_t(level) >= highest)
        return QString::number(level);
    unsigned id = level == 0 ? 20501 : level == 1 ? 21828 : level == 2 ? 21829 : 21674;
    return fw::GetProfileString(QStringLiteral("Security"), QString::number(level), fw::LoadResourceString(id));
}

std::vector<QString> GetSecurityLevelTexts(uint32_t current)
{
    const int highest = fw::GetProfileInt(QStringLiteral("Security"), QStringLiteral("Max Level"), 3);
    // The list reaches at least the current level, so a text's index equals its level and the
    // current one can be selected. With maximum 3 and current 5 there are six texts, the last
    // three plain numbers. The loop's bound keeps a huge stored level from filling memory.
    const int64_t last = std::max<int64_t>(int64_t(highest) - 1, current);
    std::vector<QString> texts;
    for (int64_t level = 0; level <= last && level < 0x10000; ++level)
        texts.push_back(GetSecurityLevelText(uint32_t(level)));
    return texts;
}

TCSummarySheetValues FillSummarySheet(const TCSummaryInfo& info, uint32_t flags, uint32_t flags2)
{
    TCSummarySheetValues v;
    v.author = info.GetAuthor();
    v.keywords = info.GetKeywords();
    v.subject = info.GetSubject();
    v.comments = info.GetComments();
    v.templateName = info.GetTemplate();
    v.title = info.GetTitle();
    v.appName = info.GetAppName();
    v.lastAuthor = info.GetLastAuthor();
    v.revision = info.GetRevisionNumber();
    v.editTime = info.GetEditTime();
    v.lastPrinted = info.GetLastPrinted();
    v.created = info.GetCreateTime();
    v.lastSaved = info.GetLastSaveTime();
    v.pages = info.GetPageCount();
    v.words = info.GetWordCount();
    v.chars = info.GetCharCount();
    v.readOnly = (flags2 & kDocFlag2OwnReadOnly) != 0;
    v.noPrinting = (flags2 & kDocFlag2NoPrinting) != 0;
    v.level = info.GetSecurity();
    // Locked means read-only for a reason other than the document's own setting, which the user
    // could switch off in the sheet. ApplySummarySheet tests the same condition and must stay in
    // step.
    v.locked = (flags & kDocFlagReadOnly) && !(flags2 & kDocFlag2OwnReadOnly);
    return v;
}

bool ApplySummarySheet(TCSummaryInfo& info, uint32_t& flags, uint32_t& flags2, const TCSummarySheetValues& v)
{
    // Tested before anything is written, so a locked document keeps its properties and flags
    // untouched.
    if ((flags & kDocFlagReadOnly) && !(flags2 & kDocFlag2OwnReadOnly))
        return false;
    info.SetAuthor(v.author);
    info.SetKeywords(v.keywords);
    info.SetSubject(v.subject);
    info.SetComments(v.comments);
    info.SetTemplate(v.templateName);
    info.SetTitle(v.title);
    // The two read-only flags change together; setting only the general one would make the
    // document count as locked the next time, and the sheet could not undo it.
    flags = v.readOnly ? flags | kDocFlagReadOnly : flags & ~kDocFlagReadOnly;
    flags2 = v.readOnly ? flags2 | kDocFlag2OwnReadOnly : flags2 & ~kDocFlag2OwnReadOnly;
    flags2 = v.noPrinting ? flags2 | kDocFlag2NoPrinting : flags2 & ~kDocFlag2NoPrinting;
    info.SetSecurity(v.level);
    return true;
}

void CZelDoc::ShowSummarySheet(int firstPage)
{
    if (!m_summaryInfo)
        NewSummaryInformation();
    // Runs before the values are copied, so that the sheet shows the updated statistics; this
    // happens even if the user then cancels.
    UpdateDocumentStatistics();
    TCSummarySheetRecord record;
    record.values = FillSummarySheet(*m_summaryInfo, m_flags, m_flags2);
    record.firstPage = firstPage;
    if (fw::ui::RunDialog(TCSummarySheetRecord::kTemplate, record) != fw::IDOK)
        return;
    // OK marks the document modified even when no value was changed; Cancel or a locked document
    // does not.
    if (ApplySummarySheet(*m_summaryInfo, m_flags, m_flags2, record.values))
        SetModifiedMark(true);
}
