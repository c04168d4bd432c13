/*
 * Pins down the exact text of fields and note references, spaces and leading zeros included. The
 * fixture replaces two process-wide inputs, the string resources and the clock, so the results
 * depend neither on installed resources nor on the time of the run. Dates and times are checked by
 * two routes, format codes with stored or clock values and patterns found by string id. Page
 * numbers and notes are checked on a bare CZelDoc whose settings the test changes between calls.
 */
#include "layout/fieldtext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/strings.h"
#include "model/typeset.h"

namespace {

const char* TestStrings(unsigned id)
{
    // The table is static because the function hands out pointers into its strings, which must
    // stay valid after it returns.
    static const std::map<unsigned, std::string> table = {
        {21834, "년"}, {21835, "월"}, {21836, "일"}, {21847, "오전"}, {21848, "오후"},
        {21849, "%p %I:%M"}, {21867, "%I:%M %q"}, {21869, "%I:%M %Q"}, {21855, "%Y-%m-%d"},
        {21850, "%H:%M 100%"},
    };
    const auto it = table.find(id);
    // An id outside the table yields null, so a new test that uses another pattern type has to add
    // its string here.
    return it == table.end() ? nullptr : it->second.c_str();
}

class FieldTextTest : public ::testing::Test {
protected:
    FieldTextTest() { fw::SetResourceLookup(&TestStrings); }
    // Lookup and clock outlive a test, so both go back to their defaults here; otherwise a fixed
    // time would leak into the tests that follow.
    ~FieldTextTest() override
    {
        fw::SetResourceLookup(nullptr);
        SetFieldClock(nullptr);
    }
    static void FixClock(int y, int mo, int d, int h, int mi, int s)
    {
        // The values are captured by copy because the clock is called after FixClock has returned.
        SetFieldClock([=] { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); });
    }
};

// One row for FormatDateTimeField: the meaning of the three numbers depends on the code, as in the
// function itself.
struct DateCase {
    int code;
    int first, second, third;  // day, month, year-1900 or seconds, minutes, hours
    const char* text;
};

TEST_F(FieldTextTest, StoredDatesAndTimesInEveryFormat)
{
    // The year 105 in the row for 140 is 2005 and checks that the leading zero of 05 survives. The
    // year 99 in the row for 145 has only two digits and is shown whole.
    const DateCase cases[] = {
        {135, 2, 3, 125, "2025년 3월 2일 "},
        {136, 2, 3, 125, "25년 3월 2일 "},
        {137, 2, 3, 125, "2025. 3. 2. "},
        {138, 2, 3, 125, "25/3/2 "},
        {139, 2, 3, 125, "3/2/25 "},
        {140, 2, 3, 105, "05-3-2 "},
        {141, 2, 3, 125, "March 2, 2025 "},
        {142, 2, 3, 125, "2 March, 2025 "},
        {143, 2, 3, 125, "2-Mar-25 "},
        {144, 2, 12, 125, "December, 25 "},
        {145, 2, 12, 99, "Dec-99 "},
        {160, 2, 3, 125, "2025년 3월 2일 "},  // unknown codes take the long date
        // Seconds, minutes, hours.
        {146, 0, 5, 9, "오전 09:05 "},
        {146, 0, 30, 15, "오후 03:30 "},
        {147, 0, 30, 15, "15:30 P.M. "},
        {147, 0, 59, 11, "11:59 A.M. "},
        {148, 7, 30, 15, "15:30:07 PM "},
        {149, 0, 0, 0, "00:00 AM "},
        {150, 0, 30, 15, "15:30 "},
        {151, 7, 30, 15, "15:30:07 "},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.code);
        QString text;
        // With fixed set to true the row's own numbers are used, so no clock needs to be set here.
        FormatDateTimeField(c.code, true, c.first, c.second, c.third, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

// Noon and the minutes after it are afternoon in every form, the 12-hour forms showing 12.
TEST_F(FieldTextTest, NoonIsAfternoon)
{
    QString text;
    FormatDateTimeField(146, true, 0, 5, 12, text);
    EXPECT_EQ(text, QStringLiteral("오후 12:05 "));
    FormatDateTimeField(147, true, 0, 5, 12, text);
    EXPECT_EQ(text, QStringLiteral("12:05 P.M. "));
    FormatDateTimeField(149, true, 0, 5, 12, text);
    EXPECT_EQ(text, QStringLiteral("12:05 PM "));
    // Type 20 loads "%p %I:%M", so strftime supplies the 12 here, while the word comes from the
    // same noon rule as in the coded formats. No space follows, unlike the texts above.
    FixClock(2025, 3, 2, 12, 5, 0);
    ShowFormattedMessage(20, text, 0);
    EXPECT_EQ(text, QStringLiteral("오후 12:05"));
}

TEST_F(FieldTextTest, UnfixedFieldsReadTheClock)
{
    FixClock(2025, 3, 2, 15, 30, 7);
    int a = 0, b = 0, c = 0;
    GetCurrentDateParts(143, &a, &b, &c);
    // The year counts from 1900, so 2025 is expected as 125.
    EXPECT_EQ((std::tuple{a, b, c}), (std::tuple{2, 3, 125}));
    GetCurrentDateParts(151, &a, &b, &c);
    EXPECT_EQ((std::tuple{a, b, c}), (std::tuple{7, 30, 15}));

    QString text;
    // Zeros are passed as stored values: had they been used, the month name would be empty and the
    // day 0.
    FormatDateTimeField(143, false, 0, 0, 0, text);  // stored values are ignored
    EXPECT_EQ(text, QStringLiteral("2-Mar-25 "));
    FormatDateTimeField(151, false, 0, 0, 0, text);
    EXPECT_EQ(text, QStringLiteral("15:30:07 "));
}

TEST_F(FieldTextTest, TimePatterns)
{
    const QDateTime morning(QDate(2025, 3, 2), QTime(9, 5, 0));
    const QDateTime afternoon(QDate(2025, 3, 2), QTime(15, 30, 0));
    EXPECT_EQ(ExpandTimePattern(morning, QStringLiteral("%q/%Q/%p")), QStringLiteral("AM/A.M./오전"));
    EXPECT_EQ(ExpandTimePattern(afternoon, QStringLiteral("%q/%Q/%p")), QStringLiteral("PM/P.M./오후"));
    EXPECT_EQ(ExpandTimePattern(afternoon, QStringLiteral("%Y-%m-%d %H:%M")), QStringLiteral("2025-03-02 15:30"));
    // A trailing % stays as it is.
    EXPECT_EQ(ExpandTimePattern(afternoon, QStringLiteral("%H%")), QStringLiteral("15%"));

    FixClock(2025, 3, 2, 15, 30, 0);
    // The starting text shows whether an unknown type leaves its argument alone or clears it.
    QString text = QStringLiteral("unchanged");
    ShowFormattedMessage(15, text, 0);  // types 13-19 have no pattern
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // A time of 0 stands for the present, so this call and those below read the fixed clock.
    ShowFormattedMessage(0, text, 0);
    EXPECT_EQ(text, QStringLiteral("2025-03-02"));
    ShowFormattedMessage(21, text, 0);
    EXPECT_EQ(text, QStringLiteral("15:30 100%"));
    ShowFormattedMessage(23, text, 0);
    EXPECT_EQ(text, QStringLiteral("03:30 PM"));
    // Type 25 leads to id 21867 + 2 = 21869, the pattern with %Q, hence the dots in P.M.
    ShowFormattedMessage(25, text, 0);
    EXPECT_EQ(text, QStringLiteral("03:30 P.M."));
}

TEST_F(FieldTextTest, PageNumbersInTheirStyles)
{
    QString text;
    // Without a document the page number is used as it is, so these checks see the style alone.
    FormatPageNumber(nullptr, 14, 133, text);
    EXPECT_EQ(text, QStringLiteral("XIV"));
    FormatPageNumber(nullptr, 14, 134, text);
    EXPECT_EQ(text, QStringLiteral("xiv"));
    FormatPageNumber(nullptr, 14, 0, text);
    EXPECT_EQ(text, QStringLiteral("14"));
    // Zero has no Roman numeral and comes out as a plain digit.
    FormatPageNumber(nullptr, 0, 134, text);
    EXPECT_EQ(text, QStringLiteral("0"));

    CZelDoc doc;
    doc.m_flags |= CZelDoc::kMasterPageMode;
    FormatPageNumber(&doc, 3, 0, text);
    EXPECT_EQ(text, QStringLiteral("#"));
}

TEST_F(FieldTextTest, NoteReferences)
{
    CZelDoc doc;
    TCNote& foot = doc.GetTypesetInfo()->GetFootnote();
    TCNote& end = doc.GetTypesetInfo()->GetEndnote();
    foot.m_format = QStringLiteral("(#)");
    foot.m_numberStyle = 0;
    foot.m_startNumber = 1;
    foot.m_scope = 1;
    QString text;
    // With a start number of 1 the value is shown unchanged: 3 + 1 - 1 = 3.
    FormatNoteReference(&doc, 3, text, 1);
    EXPECT_EQ(text, QStringLiteral("(3)"));

    // Numbering per page takes the footnote's second number.
    foot.m_scope = 0;
    // The two halves differ, so a result of 7 proves that the upper one was read.
    FormatNoteReference(&doc, (7u << 16) | 3u, text, 2);
    EXPECT_EQ(text, QStringLiteral("(7)"));

    end.m_format = QStringLiteral("#)");
    end.m_numberStyle = 1;  // upper-case Roman
    end.m_startNumber = 10;
    // 2 + 10 - 1 = 11, which is XI; the closing bracket is the part of the format after the #.
    FormatNoteReference(&doc, 2, text, 4);
    EXPECT_EQ(text, QStringLiteral("XI)"));

    // A format without # is shown as it stands, whatever the number.
    end.m_format = QStringLiteral("note");
    FormatNoteReference(&doc, 2, text, 8);
    EXPECT_EQ(text, QStringLiteral("note"));
    end.m_format.clear();
    FormatNoteReference(&doc, 2, text, 8);
    EXPECT_TRUE(text.isEmpty());
    FormatNoteReference(&doc, 2, text, 16);  // no such note kind
    EXPECT_TRUE(text.isEmpty());

    foot.m_format = QStringLiteral("a long prefix before #");
    foot.m_scope = 1;
    // The # stands beyond the fifteenth unit, so the result is "a long prefix b" and the 12 is cut
    // off.
    FormatNoteReference(&doc, 12, text, 1);
    EXPECT_EQ(text.size(), 15);

    // This node starts with flags 2, where the result follows the footnote setting switched below.
    TCCharNode node = MakeCharNode(1, 0, 2, 2);
    foot.m_superscript = 0;
    EXPECT_EQ(IsNoteReferenceRaised(&doc, &node), 0);
    foot.m_superscript = 1;
    EXPECT_EQ(IsNoteReferenceRaised(&doc, &node), 1);
    node.flags = 4;
    EXPECT_EQ(IsNoteReferenceRaised(&doc, &node), 1);
    node.flags = 8;
    // The footnote setting is still 1 here, so a result of 0 shows that flags 8 reads the endnote
    // setting.
    end.m_superscript = 0;
    EXPECT_EQ(IsNoteReferenceRaised(&doc, &node), 0);
}

} // namespace
