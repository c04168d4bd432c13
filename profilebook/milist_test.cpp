// The user information list under QTest's keys (offscreen): values read from the store and written
// back, moving between rows, the date editor's empty date, the label column's limits, the plain
// table of other languages, and the postal-code search through a stand-in module.
#include "profilebook/milist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "datebook/dayctrl.h"
#include "datebook/satellite_testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "profilebook/kfx.h"
#include "profilebook/module.h"
#include "profilebook/userreginfo.h"
#include "mir_testdirs.h"

namespace {

struct ListFixture {
    fw::TempProfile profile;
    datebook::ScopedSatellite dates;
    datebook::ScopedSatellite labels;
    QWidget page;
    CMIList list;
    explicit ListFixture(const char* satellite = MIR_BINARY_DIR "/bin/profilebook_0412.so", unsigned short language = 0x0412,
                         std::function<void()> before = {})
        : labels(profilebook::Module(), satellite, language)
    {
        if (before)
            before();
        page.resize(400, 500);
        page.show();
        list.Create(QRect(5, 5, 390, 490), &page, 10046, nullptr);
        QApplication::setActiveWindow(&page);
        QCoreApplication::processEvents();
    }
    void Edit(int row)
    {
        list.Items()->setCurrentRow(row);
        QCoreApplication::processEvents();
    }
    QString Stored(int index)
    {
        CUserRegInfo info;
        QString text;
        if (info.OpenRead())
            info.GetValue(index, text);
        return text;
    }
};

void Seed()
{
    CUserRegInfo info;
    ASSERT_EQ(info.OpenWrite(), 1);
    info.SetValue(0, QStringLiteral("김민지"));
    info.SetValue(2, COleDateTime(1970, 3, 5).Value());
    info.SetValue(3, 1);
    info.SetValue(6, QStringLiteral("옛 주소"));
}

TEST(MIList, ReadsTheStoreEditsRowsAndWritesThemBack)
{
    ListFixture f(MIR_BINARY_DIR "/bin/profilebook_0412.so", 0x0412, Seed);
    const auto& rows = f.list.Rows();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0].text, QStringLiteral("김민지"));
    EXPECT_EQ(rows[2].kind, 2);
    EXPECT_EQ(rows[2].date, COleDateTime(1970, 3, 5).Value());
    EXPECT_EQ(rows[2].lunar, 1);
    EXPECT_EQ(rows[0].label, QString::fromUtf8("이름"));
    // The lunar birthday is shown in its lunar form.
    int lunar = 1, leap = 0, y = 0, m = 0, d = 0;
    CDayCtrl::GetRealDateValue(COleDateTime(1970, 3, 5), lunar, leap, y, m, d);
    EXPECT_EQ(f.list.Items()->ValueText(2), QString::fromUtf8("(음)%1년 %2월 %3일").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')));

    f.Edit(0);
    CMIEdit* edit = f.list.Items()->TextEditor();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("Lee"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.Items()->CurrentRow(), 1);
    QTest::keyClicks(edit, QStringLiteral("700305-1234567-too-long"));
    EXPECT_EQ(edit->text(), QStringLiteral("700305-1234567"));
    // Shift+Tab on the first row and Tab on the last keep the edit where it is.
    QTest::keyClick(edit, Qt::Key_Backtab);
    QCoreApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Backtab);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.Items()->CurrentRow(), 0);
    f.Edit(29);
    QTest::keyClick(f.list.Items()->TextEditor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.Items()->CurrentRow(), 29);
    EXPECT_TRUE(f.list.Items()->Editing());

    // The birthday row edits in the date editor; emptying it stores no date and lunar 0.
    f.Edit(2);
    CDayCtrl* date = f.list.Items()->DateEditor();
    ASSERT_TRUE(date->isVisible());
    QTest::keyClick(date, Qt::Key_Delete);
    EXPECT_EQ(f.Stored(0), QStringLiteral("김민지"));
    f.list.ApplyChanges();
    EXPECT_EQ(f.Stored(0), QStringLiteral("Lee"));
    EXPECT_EQ(f.Stored(1), QStringLiteral("700305-1234567"));
    CUserRegInfo info;
    ASSERT_EQ(info.OpenRead(), 1);
    double stored = 1;
    int storedLunar = 1;
    EXPECT_EQ(info.GetValue(2, stored), 1);
    EXPECT_EQ(info.GetValue(3, storedLunar), 1);
    EXPECT_EQ(stored, 0.0);
    EXPECT_EQ(storedLunar, 0);
}

TEST(MIList, LabelColumnKeepsBetween32And200)
{
    ListFixture f;
    f.Edit(0);
    QHeaderView* header = f.list.Header();
    header->resizeSection(0, 20);
    EXPECT_EQ(header->sectionSize(0), 32);
    EXPECT_EQ(f.list.Items()->LabelWidth(), 32);
    // The running edit moves with the column.
    EXPECT_EQ(f.list.Items()->TextEditor()->geometry().left(), 32);
    header->resizeSection(0, 300);
    EXPECT_EQ(header->sectionSize(0), 200);
    EXPECT_EQ(f.list.Items()->LabelWidth(), 200);
    header->resizeSection(0, 150);
    EXPECT_EQ(f.list.Items()->LabelWidth(), 150);
}

TEST(MIList, OtherLanguagesHaveThePlainTable)
{
    ListFixture f(MIR_BINARY_DIR "/bin/profilebook_0409.so", 0x0409);
    for (const tagMIDATA& r : f.list.Rows())
        EXPECT_EQ(r.kind, 1) << r.label.toStdString();
    EXPECT_EQ(f.list.Rows()[1].maxLength, 32);
    f.Edit(2);
    QTest::keyClicks(f.list.Items()->TextEditor(), QStringLiteral("March 5"));
    f.list.ApplyChanges();
    CUserRegInfo info;
    ASSERT_EQ(info.OpenRead(), 1);
    QString text;
    EXPECT_EQ(info.GetValue(2, text), 1);
    EXPECT_EQ(text, QStringLiteral("March 5"));
    double date = 1;
    EXPECT_EQ(info.GetValue(2, date), 0);
}

TEST(MIList, PostalCodeSearchThroughTheModule)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    struct Folder {
        QString old = KfxSetZipFolder(QStringLiteral(MIR_BINARY_DIR "/testdata/zipfake"));
        ~Folder() { KfxSetZipFolder(old); }
    } folder;
    ListFixture f;
    // From the first address line: the three rows are filled and the edit moves to the second line.
    f.Edit(4);
    f.list.Items()->TextEditor()->insert(QString::fromUtf8("세종"));
    ASSERT_TRUE(f.list.Items()->SearchButton()->isVisible());
    QTest::mouseClick(f.list.Items()->SearchButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.Rows()[4].text, QString::fromUtf8("서울특별시 중구 세종대로 110"));
    EXPECT_EQ(f.list.Rows()[5].text, QStringLiteral("direction 0"));
    EXPECT_EQ(f.list.Rows()[6].text, QStringLiteral("04524"));
    EXPECT_EQ(f.list.Items()->CurrentRow(), 5);
    // From the postal code, cancelled: nothing changes but the editor's text taken into its row.
    f.list.Items()->EndEdit(5);
    const_cast<tagMIDATA&>(f.list.Rows()[17]).text = QStringLiteral("cancel");
    f.Edit(19);
    QTest::keyClicks(f.list.Items()->TextEditor(), QStringLiteral("123"));
    QTest::mouseClick(f.list.Items()->SearchButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.Rows()[17].text, QStringLiteral("cancel"));
    EXPECT_EQ(f.list.Rows()[18].text, QString());
    EXPECT_EQ(f.list.Rows()[19].text, QStringLiteral("123"));
    EXPECT_EQ(f.list.Items()->CurrentRow(), 19);
    // From the postal code, found: direction 1, the editor shows the new code.
    const_cast<tagMIDATA&>(f.list.Rows()[17]).text = QStringLiteral("x");
    QTest::mouseClick(f.list.Items()->SearchButton(), Qt::LeftButton);
    EXPECT_EQ(f.list.Rows()[18].text, QStringLiteral("direction 1"));
    EXPECT_EQ(f.list.Items()->TextEditor()->text(), QStringLiteral("04524"));
    EXPECT_TRUE(prompts.Shown().empty());

    // Without a module: message 1001 once, nothing changes.
    KfxSetZipFolder(QStringLiteral(MIR_BINARY_DIR "/testdata/no-such-folder"));
    QTest::mouseClick(f.list.Items()->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, profilebook::SatString(1001));
    EXPECT_EQ(f.list.Rows()[19].text, QStringLiteral("04524"));
}

} // namespace
