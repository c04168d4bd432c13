// The date controls under QTest's keys and clicks (offscreen): typing and committing fields, the
// drop-down's opening, grid and placement, the commands to the parent, the dialog form by its
// class name, the day-of-month selector; and the library loaded as a program loads it.
#include "datebook/dayctrl.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "datebook.h"
#include "datebook/daycal.h"
#include "datebook/dayselctrl.h"
#include "datebook/satellite_testing.h"
#include "datebook/windowclasses.h"
#include "framework/ui/widgetfactory.h"
#include "mir_testdirs.h"

namespace {

// The satellite is declared first, so it is loaded before the controls are built and released
// after they are gone. The parent comes before ctrl and other because both are built with its
// address, and it deletes them as their Qt parent.
struct Fixture {
    datebook::ScopedSatellite satellite;
    QWidget parent;
    CDayCtrl* ctrl;
    QLineEdit* other;
    Fixture() : ctrl(new CDayCtrl(&parent, 77)), other(new QLineEdit(&parent))
    {
        auto* layout = new QVBoxLayout(&parent);
        layout->addWidget(ctrl);
        layout->addWidget(other);
        ctrl->setFixedSize(200, 22);
        parent.show();
        // The typing and leaving tests depend on real focus changes, so the window is activated
        // and the control focused before the events are run.
        QApplication::setActiveWindow(&parent);
        ctrl->setFocus();
        QCoreApplication::processEvents();
    }
    // Lunar defaults to 0, so a plain call also brings a control left in lunar mode back to a
    // solar date.
    void Set(int y, int m, int d, int lunar = 0)
    {
        ctrl->SetDateValue(COleDateTime(y, m, d), lunar);
        QCoreApplication::processEvents();
    }
    // Picks a field by clicking the middle of its rectangle. A failed ASSERT returns only from
    // this helper, and the calling test goes on.
    void Focus(CDayCtrl::Field field)
    {
        QTest::mouseClick(ctrl, Qt::LeftButton, {}, ctrl->FieldRect(field).center());
        ASSERT_EQ(ctrl->FocusedField(), field);
    }
};

TEST(DayCtrl, TypingDigitsShiftsThemInAndLeavingTheFieldCommits)
{
    Fixture f;
    f.Set(2024, 3, 15);
    f.Focus(CDayCtrl::Year);
    std::vector<int> shown;
    for (char c : {'1', '9', '9', '9'}) {
        QTest::keyClick(f.ctrl, c);
        shown.push_back(f.ctrl->ShownValue(CDayCtrl::Year));
    }
    // Each digit is appended and the value is cut to four digits: 2024 and 1 give 20241, shown as
    // 241; then 2419, 4199 and 1999.
    EXPECT_EQ(shown, (std::vector<int>{241, 2419, 4199, 1999}));
    // Four digits do not end the typing by themselves; the Right key commits the year and moves on
    // to the month.
    EXPECT_TRUE(f.ctrl->IsTyping());
    QTest::keyClick(f.ctrl, Qt::Key_Right);
    EXPECT_FALSE(f.ctrl->IsTyping());
    EXPECT_EQ(f.ctrl->Calendar().Solar().Date(), QDate(1999, 3, 15));

    // Month 3: 4 then 5 shows 34, 45 and commits 12; 0 then 5 shows 30, then 5.
    ASSERT_EQ(f.ctrl->FocusedField(), CDayCtrl::Month);
    QTest::keyClick(f.ctrl, '4');
    EXPECT_EQ(f.ctrl->ShownValue(CDayCtrl::Month), 34);
    // A two-digit field keeps the last two digits: 3 and 4 give 34, then 345 is cut to 45. The
    // field shows the impossible 45 as typed.
    QTest::keyClick(f.ctrl, '5');
    EXPECT_EQ(f.ctrl->ShownValue(CDayCtrl::Month), 45);
    int y = 0, m = 0, d = 0;
    // Reading the date while a field is being typed gives a valid one: month 45 comes out as 12.
    f.ctrl->GetDay(y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(1999, 12, 15));
    // Two digits push out whatever the month held before, so 0 and 5 leave 5.
    QTest::keyClick(f.ctrl, '0');
    QTest::keyClick(f.ctrl, '5');
    EXPECT_EQ(f.ctrl->ShownValue(CDayCtrl::Month), 5);
    // Leaving the control commits too.
    f.other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ctrl->Calendar().Solar().Date(), QDate(1999, 5, 15));
    // A typed day beyond the month is clamped, never refused.
    f.ctrl->setFocus();
    f.Focus(CDayCtrl::Day);
    // Day 15 becomes 59 and then 99, which GetDay returns as 31, the length of May.
    QTest::keyClick(f.ctrl, '9');
    QTest::keyClick(f.ctrl, '9');
    f.ctrl->GetDay(y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(1999, 5, 31));
}

TEST(DayCtrl, KeysPostTheirCommandsAndMoveBetweenFields)
{
    Fixture f;
    f.Set(2024, 3, 15);
    QSignalSpy commands(f.ctrl, &CDayCtrl::command);
    // Returns the command codes sent since the last call and empties the spy. Commands are posted,
    // so the events must run first. Code 2907 is filtered out because these checks are about the
    // navigation keys.
    auto codes = [&] {
        QCoreApplication::processEvents();
        std::vector<int> out;
        for (const QList<QVariant>& c : commands)
            if (c.at(0).toInt() != 2907)
                out.push_back(c.at(0).toInt());
        commands.clear();
        return out;
    };
    f.Focus(CDayCtrl::Day);
    // Throws away what the click and the focus change may have sent, so the next check sees the
    // Tab key alone.
    codes();
    QTest::keyClick(f.ctrl, Qt::Key_Tab);
    EXPECT_EQ(codes(), std::vector<int>{2902});
    QTest::keyClick(f.ctrl, Qt::Key_Up);
    QTest::keyClick(f.ctrl, Qt::Key_Down);
    QTest::keyClick(f.ctrl, Qt::Key_PageUp);
    QTest::keyClick(f.ctrl, Qt::Key_PageDown);
    QTest::keyClick(f.ctrl, Qt::Key_Home);
    QTest::keyClick(f.ctrl, Qt::Key_End);
    QTest::keyClick(f.ctrl, Qt::Key_Return);
    // The codes follow the order of the keys: Up 2901, Down 2902, PageUp 2903, PageDown 2904, Home
    // 2905, End 2906. Return gives 2902 again, as Tab did.
    EXPECT_EQ(codes(), (std::vector<int>{2901, 2902, 2903, 2904, 2905, 2906, 2902}));
    // Left walks to the mark, then leaves.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.ctrl, Qt::Key_Left);
    // Three steps lead from the day over month and year to the mark. Moving inside the control
    // sends no command; only a Left pressed on the mark sends 2901.
    EXPECT_EQ(f.ctrl->FocusedField(), CDayCtrl::Mark);
    EXPECT_TRUE(codes().empty());
    QTest::keyClick(f.ctrl, Qt::Key_Left);
    EXPECT_EQ(codes(), std::vector<int>{2901});
    // With lunar disabled Left stays on the year.
    f.ctrl->EnableLunar(0);
    f.Focus(CDayCtrl::Year);
    QTest::keyClick(f.ctrl, Qt::Key_Left);
    EXPECT_EQ(f.ctrl->FocusedField(), CDayCtrl::Year);
    EXPECT_TRUE(codes().empty());
    // A click right of the day field moves on from the day: to the year without lunar, to the
    // mark with it.
    const QPoint beyond(f.ctrl->FieldRect(CDayCtrl::Day).right() + 5, 5);
    f.Focus(CDayCtrl::Day);
    QTest::mouseClick(f.ctrl, Qt::LeftButton, {}, beyond);
    EXPECT_EQ(f.ctrl->FocusedField(), CDayCtrl::Year);
    f.ctrl->EnableLunar(1);
    f.Focus(CDayCtrl::Day);
    // The rectangle is asked for again because lunar was switched on after beyond was computed.
    QTest::mouseClick(f.ctrl, Qt::LeftButton, {}, QPoint(f.ctrl->FieldRect(CDayCtrl::Day).right() + 5, 5));
    EXPECT_EQ(f.ctrl->FocusedField(), CDayCtrl::Mark);
    // The focus going outside the parent sends 2908; to a sibling it does not.
    f.other->setFocus();
    EXPECT_TRUE(codes().empty());
    f.ctrl->setFocus();
    // A separate top-level window, so the focus really leaves the parent and does not just go to a
    // sibling such as other.
    QWidget outside;
    outside.show();
    QApplication::setActiveWindow(&outside);
    outside.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(codes(), std::vector<int>{2908});
}

TEST(DayCtrl, SpaceStepsSwitchesAndDeleteEmpties)
{
    Fixture f;
    f.Set(2001, 5, 23);
    f.Focus(CDayCtrl::Mark);
    // Space on the mark converts the date: solar 23 May 2001 is day 1 of the leap fourth lunar
    // month, so both lunar and leap become 1.
    QTest::keyClick(f.ctrl, Qt::Key_Space);
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    f.ctrl->GetDay(y, m, d, lunar, leap);
    EXPECT_EQ(std::vector<int>({y, m, d, lunar, leap}), std::vector<int>({2001, 4, 1, 1, 1}));
    EXPECT_EQ(f.ctrl->FieldText(CDayCtrl::Month), QString::fromUtf8("윤4월"));
    // GetDateValue of a lunar control: the solar date and lunar 1.
    COleDateTime date;
    f.ctrl->GetDateValue(date, lunar, leap);
    EXPECT_EQ(date.Date(), QDate(2001, 5, 23));
    EXPECT_EQ(lunar, 1);
    EXPECT_EQ(leap, 1);
    // The 20-character text of a leap month, and back.
    QString text;
    f.ctrl->GetDateText(text);
    EXPECT_EQ(text.size(), 20);
    // Moves the control to another solar date first, so the next check can pass only if
    // SetDateText restores date, lunar and leap from the text.
    f.Set(2024, 3, 5);
    f.ctrl->SetDateText(text);
    f.ctrl->GetDay(y, m, d, lunar, leap);
    EXPECT_EQ(std::vector<int>({y, m, d, lunar, leap}), std::vector<int>({2001, 4, 1, 1, 1}));
    f.Set(2024, 3, 5);
    f.ctrl->GetDateText(text);
    EXPECT_EQ(text, QString::fromUtf8("양력2024 년 03 월 05 일"));
    // Starting from status 0 shows that even a text too short to hold a date sets the status to 1,
    // while the date stays as it was.
    f.ctrl->SetStatus(0);
    f.ctrl->SetDateText(QStringLiteral("short"));
    EXPECT_EQ(f.ctrl->GetStatus(), 1);
    f.ctrl->GetDay(y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 5));
    // '+' and '-' step the focused field.
    f.Focus(CDayCtrl::Month);
    QTest::keyClick(f.ctrl, '+');
    QTest::keyClick(f.ctrl, '+');
    QTest::keyClick(f.ctrl, '-');
    f.ctrl->GetDay(y, m, d);
    // Two steps up and one down take the month from 3 to 5 and back to 4; the day stays 5.
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 4, 5));
    // Delete: no day with the context menu enabled; only the drop-down closes without it.
    f.ctrl->SetContextMenu(0);
    QTest::keyClick(f.ctrl, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(f.ctrl->IsDropped());
    QTest::keyClick(f.ctrl, Qt::Key_Delete);
    EXPECT_FALSE(f.ctrl->IsDropped());
    // With the menu disabled, Delete used up its effect on the drop-down, so the control still has
    // a date.
    EXPECT_EQ(f.ctrl->GetStatus(), 1);
    f.ctrl->SetContextMenu(1);
    // The same key now empties the control: status 0 means no day is chosen.
    QTest::keyClick(f.ctrl, Qt::Key_Delete);
    EXPECT_EQ(f.ctrl->GetStatus(), 0);
}

TEST(DayCtrlCal, OpensWithCtrlDownKeepsTheFocusAndFollowsClicks)
{
    Fixture f;
    f.Set(2025, 3, 10);
    QTest::keyClick(f.ctrl, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(f.ctrl->IsDropped());
    // This pointer is used again after the drop-down has been closed and reopened, so the test
    // relies on the control keeping one calendar object.
    CDayCtrlCal* cal = f.ctrl->DropDown();
    EXPECT_TRUE(cal->isVisible());
    EXPECT_TRUE(cal->windowFlags() & Qt::Popup);
    // The popup must not take the focus, or the control would see a focus loss and keys would no
    // longer reach it directly.
    EXPECT_EQ(QApplication::focusWidget(), f.ctrl);
    // March 2025: 31 days from a Saturday fill rows 2 to 7.
    EXPECT_EQ(cal->CellAt(2, 6).value, 1);
    EXPECT_EQ(cal->CellAt(2, 5).kind, CDayCtrlCal::Empty);
    EXPECT_EQ(cal->CellAt(7, 0).value, 30);
    EXPECT_EQ(cal->CellAt(7, 1).value, 31);
    EXPECT_EQ(cal->CellAt(7, 2).kind, CDayCtrlCal::Empty);
    // Keys the popup receives go to the control: Ctrl+Down there closes it.
    QTest::keyClick(cal, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_FALSE(f.ctrl->IsDropped());
    EXPECT_FALSE(cal->isVisible());

    // The previous-month button keeps it open and changes the owner's date at once.
    QTest::keyClick(f.ctrl, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(f.ctrl->IsDropped());
    // Row 8 holds the buttons, and column 1 is the previous month. The click works on the
    // calendar's own date, and its message brings the change to the control.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CellAt(8, 1).rect.center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.ctrl->IsDropped());
    EXPECT_EQ(f.ctrl->Calendar().Solar().Date(), QDate(2025, 2, 10));
    // February 2015 begins on a Sunday and fills exactly rows 2 to 5.
    f.ctrl->CloseDropDown();
    // The date is set while the calendar is closed; reopening has to load it into the grid afresh.
    f.Set(2015, 2, 1);
    QTest::keyClick(f.ctrl, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(cal->CellAt(2, 0).value, 1);
    EXPECT_EQ(cal->CellAt(5, 6).value, 28);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(cal->CellAt(6, c).kind, CDayCtrlCal::Empty);
    // A day click chooses it and closes.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CellAt(3, 3).rect.center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.ctrl->IsDropped());
    EXPECT_EQ(f.ctrl->Calendar().Solar().Date(), QDate(2015, 2, 11));
}

TEST(DayCtrlCal, CellSizesAndPlacement)
{
    datebook::ScopedSatellite satellite;
    // 100 / 7 is 14 and 100 / 9 is 11, both raised to the minimum of 16 by 15. A width of 300
    // gives 42 and 33, both cut to 22.
    EXPECT_EQ(CDayCtrlCal::CellSizeFor(100), QSize(16, 15));
    EXPECT_EQ(CDayCtrlCal::CellSizeFor(300), QSize(22, 22));
    EXPECT_EQ(CDayCtrlCal::CellSizeFor(50), QSize(16, 15));
    QWidget owner;
    owner.resize(100, 20);
    // The calendar is not a Qt child of its owner, so it can live on the stack; declared later, it
    // is also destroyed first.
    CDayCtrlCal cal(&owner);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    cal.DropCalendar(QRect(10, 10, 100, 20), 2024, 3, 5, 0, 0);
    // The owner's rectangle covers y 10 to 29, so the calendar begins at 30, directly under it and
    // at the same left edge.
    EXPECT_EQ(cal.geometry().topLeft(), QPoint(10, 30));
    EXPECT_EQ(cal.size(), QSize(7 * cal.CellSize().width() + 2, 9 * cal.CellSize().height() + 2));
    cal.HideCalendar();
    // Near the bottom right it opens above its owner and inside the screen.
    const QRect low(screen.right() - 20, screen.bottom() - 25, 100, 20);
    cal.DropCalendar(low, 2024, 3, 5, 0, 0);
    // The owner's rectangle ends six pixels above the screen's last row, so there is no room
    // below. The calendar ends one pixel above its owner and is pushed left until its right edge
    // meets the screen's.
    EXPECT_EQ(cal.geometry().bottom(), low.top() - 1);
    EXPECT_EQ(cal.geometry().right(), screen.right());
    cal.HideCalendar();
}

TEST(DaySelCtrl, MaskCellsAndClicks)
{
    QWidget parent;
    auto* sel = new CDaySelCtrl(&parent);
    // Seven columns and five rows over 70 by 50 pixels give cells of exactly 10 by 10.
    sel->resize(70, 50);
    parent.show();
    sel->SetData(0);
    EXPECT_EQ(sel->GetData(), 0);
    sel->SetData(0x7FFFFFFF);
    EXPECT_EQ(sel->GetData(), 0x7FFFFFFF);
    // Only bits 0 to 30 stand for days 1 to 31; bit 31 is dropped when the value is stored.
    sel->SetData(long(0xFFFFFFFFu));
    EXPECT_EQ(sel->GetData(), 0x7FFFFFFF);
    sel->SetData(0);
    EXPECT_EQ(sel->CellRect(0), QRect(0, 0, 10, 10));
    // Day 31: row 4, column 2.
    EXPECT_EQ(sel->CellRect(30), QRect(20, 40, 10, 10));
    // The point lies in row 4, column 2, index 4 * 7 + 2 = 30. A click toggles its bit, so the
    // second one clears it again.
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(25, 45));
    EXPECT_EQ(sel->GetData(), 1L << 30);
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(25, 45));
    EXPECT_EQ(sel->GetData(), 0);
    // An empty cell and the margin change nothing.
    sel->resize(76, 53);
    // 76 / 7 and 53 / 5 both round down to 10, so the cells stay the same and the extra pixels
    // become a margin.
    EXPECT_EQ(sel->CellRect(30), QRect(20, 40, 10, 10));
    // Row 4, column 4 would be index 32, past the last day; the next point lies outside the 70 by
    // 50 pixels of cells.
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(45, 45));
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(73, 51));
    EXPECT_EQ(sel->GetData(), 0);
}

TEST(DatebookLibrary, LoadsItsSatelliteRegistersItsClassesAndConverts)
{
    // The class must be unknown before the load, or the later lookups would not prove that the
    // library registered it.
    ASSERT_FALSE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelCalCtrl")));
    // With RTLD_LOCAL the library's symbols do not join the global ones, so each function is
    // fetched through its handle.
    void* lib = dlopen(MIR_BINARY_DIR "/bin/libdatebook.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto ready = reinterpret_cast<int (*)()>(dlsym(lib, "CdtReady"));
    auto lunarOf = reinterpret_cast<int (*)(int&, int&, int&, int&)>(dlsym(lib, "CdtGetLunarDate"));
    auto solarOf = reinterpret_cast<int (*)(int&, int&, int&, int&)>(dlsym(lib, "CdtGetSolarDate"));
    ASSERT_TRUE(ready && lunarOf && solarOf);
    EXPECT_EQ(ready(), 1);
    int y = 2001, m = 5, d = 23, leap = 0;
    EXPECT_EQ(lunarOf(y, m, d, leap), 1);
    // The conversions overwrite their arguments, so the lunar result, with its leap flag, is fed
    // straight back into the opposite conversion.
    EXPECT_EQ(std::vector<int>({y, m, d, leap}), std::vector<int>({2001, 4, 1, 1}));
    EXPECT_EQ(solarOf(y, m, d, leap), 1);
    EXPECT_EQ(QDate(y, m, d), QDate(2001, 5, 23));
    // The dialog classes, by name, from the library's own code.
    QWidget dialog;
    // The lower-case name shows that class names are matched without regard to case.
    QWidget* cal = fw::ui::CreateWidgetByName(QStringLiteral("kamrelcalctrl"), &dialog);
    QWidget* days = fw::ui::CreateWidgetByName(QStringLiteral("KamrelDaySelCtrl"), &dialog);
    ASSERT_NE(cal, nullptr);
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(cal->parentWidget(), &dialog);
    EXPECT_EQ(fw::ui::CreateWidgetByName(QStringLiteral("NoSuchClass"), &dialog), nullptr);
    // The widgets' code lives in the library, so they must be destroyed before dlclose unloads it.
    delete cal;
    delete days;
    // Registering again (InitCalendar) keeps both classes.
    auto* init = reinterpret_cast<void (*)(void*)>(dlsym(lib, "CdtInitCalendar"));
    ASSERT_NE(init, nullptr);
    init(nullptr);
    EXPECT_TRUE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelCalCtrl")));
    EXPECT_TRUE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelDaySelCtrl")));
    dlclose(lib);
    // Unloading must take the classes out of the registry too, since it would otherwise keep
    // creators that point into unmapped code.
    EXPECT_FALSE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelCalCtrl")));
    EXPECT_FALSE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelDaySelCtrl")));
}

TEST(DatebookLibrary, WithoutItsSatelliteItSaysSoOnceAndStaysInert)
{
    // A copy of the library in a folder without satellites.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("libdatebook.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_BINARY_DIR "/bin/libdatebook.so"), copy));
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    // Text still buffered would otherwise land in the file once descriptor 2 points there.
    fflush(stderr);
    // The message is caught at descriptor level: saved keeps the real stderr while descriptor 2
    // leads to the temporary file during the load.
    const int saved = dup(2);
    dup2(err.handle(), 2);
    void* lib = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    // Flushed before descriptor 2 is put back, so that buffered output of the load goes into the
    // file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Checked only after stderr is restored, because a failing ASSERT leaves the test at once.
    ASSERT_NE(lib, nullptr) << dlerror();
    // The duplicated descriptor shares its position with the file, which now stands at the end of
    // the message; reading has to start from the beginning.
    err.seek(0);
    const QString said = QString::fromUtf8(err.readAll());
    EXPECT_EQ(said.count(QStringLiteral("Cannot find resource DLLs for datebook.DLL")), 1) << said.toStdString();
    auto ready = reinterpret_cast<int (*)()>(dlsym(lib, "CdtReady"));
    auto lunarOf = reinterpret_cast<int (*)(int&, int&, int&, int&)>(dlsym(lib, "CdtGetLunarDate"));
    ASSERT_TRUE(ready && lunarOf);
    EXPECT_EQ(ready(), 0);
    int y = 2001, m = 5, d = 23, leap = 0;
    // The library loads without its texts, but conversions return 0 and leave the arguments as
    // they were.
    EXPECT_EQ(lunarOf(y, m, d, leap), 0);
    EXPECT_EQ(y, 2001);
    EXPECT_FALSE(fw::ui::IsWidgetClassRegistered(QStringLiteral("KamrelCalCtrl")));
    dlclose(lib);
}

TEST(DayDlgCtrl, ArrowsStepAndEnterDrops)
{
    datebook::ScopedSatellite satellite;
    QWidget parent;
    auto* ctrl = new CDayDlgCtrl(&parent, 5);
    ctrl->resize(200, 22);
    parent.show();
    ctrl->setFocus();
    ctrl->SetDateValue(COleDateTime(2024, 1, 31), 0);
    QSignalSpy commands(ctrl, &CDayCtrl::command);
    QTest::keyClick(ctrl, Qt::Key_Left);
    QTest::keyClick(ctrl, Qt::Key_Up);
    int y = 0, m = 0, d = 0;
    ctrl->GetDay(y, m, d);
    // The date is clamped to 29, the length of February 2024.
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 2, 29));
    QTest::keyClick(ctrl, Qt::Key_Down);
    QTest::keyClick(ctrl, Qt::Key_Down);
    ctrl->GetDay(y, m, d);
    // The two Down steps keep day 29 and do not go back to 31: first 29 January 2024, then 29
    // December 2023 across the year's end.
    EXPECT_EQ(QDate(y, m, d), QDate(2023, 12, 29));
    QCoreApplication::processEvents();
    // The arrows are used up inside this control; none of the navigation codes reaches the parent.
    for (const QList<QVariant>& c : commands)
        EXPECT_EQ(c.at(0).toInt(), 2907);
    // Return opens the calendar here, where the plain control sends 2902.
    QTest::keyClick(ctrl, Qt::Key_Return);
    EXPECT_TRUE(ctrl->IsDropped());
    QTest::keyClick(ctrl, Qt::Key_Escape);
    EXPECT_FALSE(ctrl->IsDropped());
}

} // namespace
