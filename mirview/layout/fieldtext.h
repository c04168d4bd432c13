// Field and note text: the generated text that page-number, date/time and note-reference nodes
// show in place of their code, and the pattern-driven date and time texts of date fields. The
// clock is replaceable so the texts can be checked at a fixed time. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QString>

class CZelDoc;
struct TCCharNode;

// Localised words and patterns by string id.
enum : unsigned {
    kStrLongDateYear = 21834,
    kStrLongDateMonth = 21835,
    kStrLongDateDay = 21836,
    kStrMorning = 21847,
    kStrAfternoon = 21848,
};

// The clock date and time fields read; null restores the system's local time.
using TCFieldClock = std::function<QDateTime()>;
void SetFieldClock(TCFieldClock clock);
QDateTime FieldClockNow();

// The shown number of body page n in a numbering style ("#" in master-page mode).
void FormatPageNumber(CZelDoc* doc, int pageNumber, int style, QString& text);

// Date codes 135-145 give (day, month 1-12, year since 1900); the others (seconds, minutes, hours).
void GetCurrentDateParts(int code, int* first, int* second, int* third);
// The text of a date or time node of format code 135-151; fixed uses the stored values.
void FormatDateTimeField(int code, bool fixed, int first, int second, int third, QString& text);

// Note reference text (at most 15 units) of a kind-2 node's value under the note settings.
void FormatNoteReference(CZelDoc* doc, uint32_t value, QString& text, uint8_t flags);
// 1 when the reference is drawn raised.
int IsNoteReferenceRaised(CZelDoc* doc, const TCCharNode* node);

// The date or time text of pattern field format 0-29 (time 0: now); other types leave text as is.
void ShowFormattedMessage(int type, QString& text, time_t time);
// Expands a pattern string (by id): %p morning/afternoon word, %q AM/PM, %Q A.M./P.M., others as
// strftime's two-unit conversions.
void FormatTimePattern(time_t time, QString& text, unsigned patternId);
// The same over a pattern given as text.
QString ExpandTimePattern(const QDateTime& when, const QString& pattern);

class TCTextAtt;
// The texts of the three node kinds in the shape the measurement hooks take.
QString PageNumberNodeText(CZelDoc* doc, const TCCharNode& node, int pageNumber);
QString DateTimeNodeText(CZelDoc* doc, const TCCharNode& node, const TCTextAtt& att);
QString NoteReferenceNodeText(CZelDoc* doc, const TCCharNode& node, bool* raised);
// Points the typesetter's measurement hooks for these nodes here (start-up).
void InstallFieldTextHooks();
