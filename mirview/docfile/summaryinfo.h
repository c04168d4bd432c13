// The document's summary information: title, author, times, counts, thumbnail and security level
// in the standard summary property set of the compound file, plus the paper and password
// properties of our own. Owned by the document and used on its thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "framework/storage/propertyset.h"

namespace fw {
class Storage;
}

// The picture a saved document shows as its preview: the four values of its header (the save
// code passes 1440, the first body page's width and height, and the metafile's handle value)
// and the metafile's bits.
struct TCThumbnailPicture {
    int32_t header[4] = {1440, 0, 0, 0};
    std::vector<uint8_t> metafileBits;
};

class TCSummaryInfo : public TCPropertySet {
public:
    // Property ids of the summary section.
    enum : uint32_t {
        kPidCodePage = 1,
        kPidTitle = 2,
        kPidSubject = 3,
        kPidAuthor = 4,
        kPidKeywords = 5,
        kPidComments = 6,
        kPidTemplate = 7,
        kPidLastAuthor = 8,
        kPidRevision = 9,
        kPidEditTime = 10,
        kPidLastPrinted = 11,
        kPidCreated = 12,
        kPidLastSaved = 13,
        kPidPageCount = 14,
        kPidWordCount = 15,
        kPidCharCount = 16,
        kPidThumbnail = 17,
        kPidAppName = 18,
        kPidSecurity = 19,
        kPidPaper = 20,
        kPidPassword = 21,
    };
    static constexpr unsigned kIdsEditTime = 21827;
    static inline const QString kStreamName = QChar(5) + QStringLiteral("SummaryInformation");

    // The current time as a FILETIME (100 ns since 1601, UTC); tests install their own clock.
    using Clock = uint64_t (*)();
    static Clock SetClock(Clock clock);
    static uint64_t FileTimeNow();

    // A new document's summary; author is the user's name from the per-user information store
    // (empty when it cannot be read).
    explicit TCSummaryInfo(const QString& author = {});

    bool SetTitle(const QString& s) { return SetTextProperty(kPidTitle, s); }
    bool SetSubject(const QString& s) { return SetTextProperty(kPidSubject, s); }
    bool SetAuthor(const QString& s) { return SetTextProperty(kPidAuthor, s); }
    bool SetKeywords(const QString& s) { return SetTextProperty(kPidKeywords, s); }
    bool SetComments(const QString& s) { return SetTextProperty(kPidComments, s); }
    bool SetTemplate(const QString& s) { return SetTextProperty(kPidTemplate, s); }
    bool SetLastAuthor(const QString& s) { return SetTextProperty(kPidLastAuthor, s); }
    bool SetAppName(const QString& s) { return SetTextProperty(kPidAppName, s); }
    QString GetTitle() const { return GetTextProperty(kPidTitle); }
    QString GetSubject() const { return GetTextProperty(kPidSubject); }
    QString GetAuthor() const { return GetTextProperty(kPidAuthor); }
    QString GetKeywords() const { return GetTextProperty(kPidKeywords); }
    QString GetComments() const { return GetTextProperty(kPidComments); }
    QString GetTemplate() const { return GetTextProperty(kPidTemplate); }
    QString GetLastAuthor() const { return GetTextProperty(kPidLastAuthor); }
    QString GetRevisionNumber() const { return GetTextProperty(kPidRevision); }
    QString GetAppName() const { return GetTextProperty(kPidAppName); }

    // Revision text + 1 (a text that is no number counts as 0).
    bool IncrementRevision();

    // The editing period starts when the object is made (a summary read from a file included) and
    // again at each StartEditTimer.
    void StartEditTimer();
    // Adds the time since StartEditTimer to the total editing time.
    bool AddEditTime();
    // Whole minutes of editing, stored total and the current period, in string 21827.
    QString GetEditTime() const;

    bool SetLastPrinted() { return SetTimeNow(kPidLastPrinted); }
    bool SetCreateTime() { return SetTimeNow(kPidCreated); }
    bool SetLastSaveTime() { return SetTimeNow(kPidLastSaved); }
    // The user's locale's date-and-time text; empty when the time is zero.
    QString GetLastPrinted() const { return TimeText(kPidLastPrinted); }
    QString GetCreateTime() const { return TimeText(kPidCreated); }
    QString GetLastSaveTime() const { return TimeText(kPidLastSaved); }
    // Local date and time; invalid when the time is zero.
    QDateTime GetLastPrintedDate() const { return TimeValue(kPidLastPrinted); }
    QDateTime GetCreateDate() const { return TimeValue(kPidCreated); }
    QDateTime GetLastSaveDate() const { return TimeValue(kPidLastSaved); }

    bool SetPageCount(uint32_t n) { return SetNumber(kPidPageCount, n); }
    bool SetWordCount(uint32_t n) { return SetNumber(kPidWordCount, n); }
    bool SetCharCount(uint32_t n) { return SetNumber(kPidCharCount, n); }
    // Decimal text, empty when absent.
    QString GetPageCount() const { return NumberText(kPidPageCount); }
    QString GetWordCount() const { return NumberText(kPidWordCount); }
    QString GetCharCount() const { return NumberText(kPidCharCount); }

    bool SetSecurity(uint32_t level) { return SetNumber(kPidSecurity, level); }
    uint32_t GetSecurity() const { return Number(kPidSecurity).value_or(0); }
    QString GetSecurityText() const { return QString::number(GetSecurity()); }

    // With a picture stores it (false, and an empty value, when it has no bits); without one
    // stores an empty value and succeeds.
    bool SetThumbnail(const TCThumbnailPicture* picture);
    // The stored metafile bits; none when there is no thumbnail.
    std::optional<std::vector<uint8_t>> GetThumbnail() const;

    // "width,height,orientation" of the first body page.
    bool SetPaperInfo(int width, int height, int orientation);
    bool SetPasswordFlag(bool hasPassword);

    // Replaces the summary stream of the storage with this set and commits the storage.
    bool WriteToStorage(fw::Storage& storage);
    // Replaces this set with the storage's summary stream; whether it holds the summary section.
    // A storage without the stream leaves the set as it was.
    bool ReadFromStorage(fw::Storage& storage);

    TCPropertySection* GetSummarySection() const { return m_section; }

private:
    bool SetTextProperty(uint32_t id, const QString& s);
    QString GetTextProperty(uint32_t id) const;
    bool SetNumber(uint32_t id, uint32_t n);
    std::optional<uint32_t> Number(uint32_t id) const;
    QString NumberText(uint32_t id) const;
    bool SetTimeNow(uint32_t id);
    uint64_t Time(uint32_t id) const;
    QDateTime TimeValue(uint32_t id) const;
    QString TimeText(uint32_t id) const;

    TCPropertySection* m_section = nullptr;
    uint64_t m_editStart = FileTimeNow();
};

// The user's name (value "Name" of the per-user information key of the profile); empty when it
// is not there or is no text. It stands in for the user-information store for authors.
QString GetUserInfoName();

// The text of a security level: the profile's name for it below the highest level, else its number.
QString GetSecurityLevelText(uint32_t level);
// The security page's list: levels 0 to the larger of the highest level - 1 and the current one.
std::vector<QString> GetSecurityLevelTexts(uint32_t current);

// What the summary sheet's three pages show and edit, apart from their widgets.
struct TCSummarySheetValues {
    // Summary page.
    QString author, keywords, subject, comments, templateName, title, appName;
    // Statistics page (shown only).
    QString lastAuthor, revision, editTime, lastPrinted, created, lastSaved, pages, words, chars;
    // Security page.
    bool readOnly = false;
    bool noPrinting = false;
    uint32_t level = 0;
    // Read-only by the file rather than by the document's own mark: the page cannot be changed.
    bool locked = false;
};

// Document flag bits the sheet reads and sets.
inline constexpr uint32_t kDocFlagReadOnly = 0x800;  // first flags word
inline constexpr uint32_t kDocFlag2OwnReadOnly = 0x20; // second flags word
inline constexpr uint32_t kDocFlag2NoPrinting = 0x10;

TCSummarySheetValues FillSummarySheet(const TCSummaryInfo& info, uint32_t flags, uint32_t flags2);

// What the summary sheet's dialog runs on: its values and the page shown first. The sheet has no
// template of its own; it runs under its caption's number.
struct TCSummarySheetRecord {
    static constexpr int kTemplate = 9642;
    TCSummarySheetValues values;
    int firstPage = 0;
};
// The sheet's OK: stores the six summary texts, the read-only and no-printing marks and the level,
// unless the document is read-only without its own mark. Whether anything was stored (the caller
// then marks the document modified).
bool ApplySummarySheet(TCSummaryInfo& info, uint32_t& flags, uint32_t& flags2, const TCSummarySheetValues& values);
