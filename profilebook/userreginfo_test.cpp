// The user information store: values by index with their types, the private file and folder, the
// date texts, and what a fresh process reads back.
#include "profilebook/userreginfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstring>

#include "datebook/oledatetime.h"
#include "framework/profile_testing.h"
#include "mir_testdirs.h"

namespace {

QString RunHost(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral(MIR_BINARY_DIR "/bin/mir_profilebook_host"), {command});
    if (!p.waitForFinished(30000))
        return QStringLiteral("timeout");
    return QString::fromUtf8(p.readAllStandardOutput());
}

double Ole(int y, int m, int d) { return COleDateTime(y, m, d).Value(); }

TEST(UserRegInfo, FreshUserHasNoStore)
{
    fw::TempProfile profile;
    CUserRegInfo info;
    EXPECT_EQ(info.OpenRead(), 0);
    QString text = QStringLiteral("old");
    EXPECT_EQ(info.GetValue(0, text), 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(info.GetYearMonthDayEx(1, text), 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CUserRegInfo::StorePath()));
    // Writing needs a write open; a read open cannot create.
    EXPECT_EQ(info.SetValue(0, QStringLiteral("x")), 0);
}

TEST(UserRegInfo, AllValuesRoundTripInAFreshProcessAndTheFileStaysPrivate)
{
    fw::TempProfile profile;
    {
        CUserRegInfo info;
        ASSERT_EQ(info.OpenWrite(), 1);
        for (int i = 0; i < CUserRegInfo::kValueCount; ++i) {
            int written = 0;
            if (i == 2 || i == 4)
                written = info.SetValue(i, Ole(1970, 3, 5) + i);
            else if (i == 3 || i == 5)
                written = info.SetValue(i, i == 3 ? 1 : 0);
            else
                written = info.SetValue(i, QStringLiteral("값 %1 ✓").arg(i));
            ASSERT_EQ(written, 1) << i;
        }
    }
    QString expected;
    for (int i = 0; i < CUserRegInfo::kValueCount; ++i) {
        expected += QString::number(i) + u'\t';
        if (i == 2 || i == 4) {
            const double v = Ole(1970, 3, 5) + i;
            unsigned long long bits = 0;
            std::memcpy(&bits, &v, 8);
            expected += QStringLiteral("d:") + QString::number(bits, 16);
        } else if (i == 3 || i == 5) {
            expected += QStringLiteral("n:%1").arg(i == 3 ? 1 : 0);
        } else {
            expected += QStringLiteral("t:값 %1 ✓").arg(i);
        }
        expected += u'\n';
    }
    EXPECT_EQ(RunHost(QStringLiteral("dump")).toStdString(), expected.toStdString());

    struct stat file {}, folder {};
    ASSERT_EQ(::stat(QFile::encodeName(CUserRegInfo::StorePath()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(CUserRegInfo::StoreFolder()).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // No temporary file is left beside the store.
    EXPECT_EQ(QDir(CUserRegInfo::StoreFolder()).entryList(QDir::Files), QStringList{QStringLiteral("User Info 2005")});
}

TEST(UserRegInfo, IndexLimitsTextLengthsAndTypes)
{
    fw::TempProfile profile;
    CUserRegInfo info;
    ASSERT_EQ(info.OpenWrite(), 1);
    EXPECT_EQ(info.SetValue(31, QStringLiteral("ten")), 1);
    QString text;
    EXPECT_EQ(info.GetValue(31, text), 1);
    EXPECT_EQ(text, QStringLiteral("ten"));
    // Index 32 touches nothing, whatever the overload.
    QFile f(CUserRegInfo::StorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    text = QStringLiteral("kept");
    double date = 7;
    int number = 7;
    char16_t buffer[8] = {u'k', 0};
    EXPECT_EQ(info.SetValue(32, QStringLiteral("x")), 0);
    EXPECT_EQ(info.SetValue(32, 1.0), 0);
    EXPECT_EQ(info.SetValue(32, 1), 0);
    EXPECT_EQ(info.GetValue(32, text), 0);
    EXPECT_EQ(info.GetValue(32, buffer, int(sizeof buffer)), 0);
    EXPECT_EQ(info.GetValue(32, date), 0);
    EXPECT_EQ(info.GetValue(32, number), 0);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(buffer[0], u'k');
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // 254 characters read whole; 255 do not fit the reading buffer.
    EXPECT_EQ(info.SetValue(6, QString(254, u'가')), 1);
    EXPECT_EQ(info.GetValue(6, text), 1);
    EXPECT_EQ(text.size(), 254);
    EXPECT_EQ(info.SetValue(6, QString(255, u'가')), 1);
    EXPECT_EQ(info.GetValue(6, text), 0);
    EXPECT_TRUE(text.isEmpty());
    // A null text stores an empty value that reads as empty.
    EXPECT_EQ(info.SetValue(7, static_cast<const char16_t*>(nullptr)), 1);
    text = QStringLiteral("x");
    EXPECT_EQ(info.GetValue(7, text), 1);
    EXPECT_TRUE(text.isEmpty());
    // A buffer too small for the text is emptied.
    EXPECT_EQ(info.SetValue(8, QStringLiteral("12345")), 1);
    EXPECT_EQ(info.GetValue(8, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(info.GetValue(8, buffer, int(sizeof buffer)), 1);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("12345"));

    // Types are checked: a text under "Birth" is no date, a date is no text.
    EXPECT_EQ(info.SetValue(2, QStringLiteral("1970")), 1);
    EXPECT_EQ(info.GetValue(2, date), 0);
    EXPECT_EQ(date, 0.0);
    EXPECT_EQ(info.GetYearMonthDay(1, text), 0);
    EXPECT_EQ(info.SetValue(2, 25000.0), 1);
    EXPECT_EQ(info.GetValue(2, text), 0);
    EXPECT_EQ(info.GetValue(2, number), 0);
    EXPECT_EQ(info.GetValue(2, date), 1);
    EXPECT_EQ(date, 25000.0);
}

TEST(UserRegInfo, DateTexts)
{
    fw::TempProfile profile;
    CUserRegInfo info;
    ASSERT_EQ(info.OpenWrite(), 1);
    ASSERT_EQ(info.SetValue(2, Ole(1970, 3, 5)), 1);
    ASSERT_EQ(info.SetValue(3, 0), 1);
    // Anniversary: lunar, on day 1 of the leap fourth month of 2001 (solar 2001-05-23).
    ASSERT_EQ(info.SetValue(4, Ole(2001, 5, 23)), 1);
    ASSERT_EQ(info.SetValue(5, 1), 1);
    const QString birthday = QString::fromUtf8("1111|1970년 03월 05일|1970년 03월 05일|03월 05일|03월 05일");
    const QString thisYear = CUserRegInfo::MonthDayIn(Ole(2001, 5, 23), 1, QDate::currentDate().year());
    const QString anniversary = QString::fromUtf8("1111|2001년 05월 23일|(음)2001년 윤04월 01일|") + thisYear +
                                QString::fromUtf8("|(음)윤04월 01일");
    EXPECT_EQ(RunHost(QStringLiteral("texts")).toStdString(), (birthday + u'\n' + anniversary + u'\n').toStdString());

    // A leap-month day in a year without that leap month: the normal month's day of that year.
    EXPECT_EQ(CUserRegInfo::MonthDayIn(Ole(2001, 5, 23), 1, 2024), QString::fromUtf8("05월 08일"));  // lunar 2024-04-01
    // In a year with it, the leap month's day.
    EXPECT_EQ(CUserRegInfo::MonthDayIn(Ole(2001, 5, 23), 1, 2020), QString::fromUtf8("05월 23일"));  // leap 2020-04-01
    // A 30th day in a year whose month has 29 days: the month's last day.
    EXPECT_EQ(CUserRegInfo::MonthDayIn(Ole(2000, 2, 5) + 29, 1, 2000), QString::fromUtf8("03월 05일"));
    EXPECT_EQ(CUserRegInfo::MonthDayIn(Ole(2000, 2, 5) + 29, 1, 2023), QString::fromUtf8("02월 19일"));

    // A date of 0.0 is no date: result 1 and an empty text from every formatter.
    ASSERT_EQ(info.SetValue(2, 0.0), 1);
    QString text = QStringLiteral("x");
    char16_t buffer[20] = {u'k', 0};
    EXPECT_EQ(info.GetYearMonthDay(1, text), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(info.GetMonthDay(1, text), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(info.GetYearMonthDayEx(1, buffer), 1);
    EXPECT_EQ(buffer[0], 0);
    // Without a date value the buffer stays as it was.
    CUserRegInfo fresh;
    buffer[0] = u'k';
    EXPECT_EQ(fresh.GetMonthDayEx(1, buffer), 0);
    EXPECT_EQ(buffer[0], u'k');
}

TEST(UserRegInfo, MovingHandsTheKeyOverAndReopeningClosesIt)
{
    fw::TempProfile profile;
    CUserRegInfo a;
    ASSERT_EQ(a.OpenWrite(), 1);
    CUserRegInfo b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(b.IsOpen());
    EXPECT_EQ(a.SetValue(0, QStringLiteral("x")), 0);
    EXPECT_EQ(b.SetValue(0, QStringLiteral("x")), 1);
    // Reopening for reading drops the write access.
    EXPECT_EQ(b.OpenRead(), 1);
    EXPECT_EQ(b.SetValue(0, QStringLiteral("y")), 0);
    QString text;
    EXPECT_EQ(b.GetValue(0, text), 1);
    EXPECT_EQ(text, QStringLiteral("x"));
}

} // namespace
