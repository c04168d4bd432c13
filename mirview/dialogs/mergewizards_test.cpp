// The merge wizards as windows: what the user picks on their pages ends up in the run's settings.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWizard>

#include <gtest/gtest.h>

#include "app/satellite_testing.h"
#include "dialogs/mergewizards.h"
#include "fields/mergerun.h"
#include "framework/env_testing.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "mir_testdirs.h"
#include "model/labelsheet.h"
#include "outside/cnvttxt/cnvttxt.h"

namespace {

// Searches the whole wizard by type and object name, so controls on pages not yet shown are found
// too. A miss is recorded with the name looked for and null is returned, since EXPECT does not end
// the test.
template <class W>
W* Find(QWizard* w, const char* name)
{
    W* found = w->findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

// Walks the three pages in order: form, data, output. The wizard reaches the settings through
// r.info, so the checks read info once accept() has run.
TEST(MergeWizards, MailMergeTakesTheFormTheTickedRecordsAndTheOutput)
{
    fw::gditest::EnsureGuiApp();
    ScopedEnglishStrings strings;
    cnvttxt::ForgetSource();
    MergeRunInfo info;
    TCMailMergeWizardRecord r;
    r.info = &info;
    r.activeHasMergeFields = false;
    std::unique_ptr<QWizard> w(CreateMailMergeWizard(r));
    w->show();
    // With activeHasMergeFields false the active document cannot serve as the form, so Next stays
    // blocked until a path is typed.
    EXPECT_FALSE(Find<QCheckBox>(w.get(), "useActive")->isEnabled());
    EXPECT_FALSE(w->button(QWizard::NextButton)->isEnabled());
    // The test never creates this file; a typed path is enough to unlock Next.
    Find<QLineEdit>(w.get(), "formPath")->setText(QStringLiteral("/tmp/form.mrt"));
    EXPECT_TRUE(w->button(QWizard::NextButton)->isEnabled());
    w->next();
    auto* table = Find<QTableWidget>(w.get(), "records");
    // The table fills while setText runs: the row count is checked right after it, with no event
    // loop turned in between.
    Find<QLineEdit>(w.get(), "dataPath")->setText(QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/people_utf8.csv"));
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("NAME"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("홍길동"));
    // Rows count from 0 and records from 1, so unticking row 1 drops record 2. Rows 0, 2, 3 and 4
    // remain as records 1, 3, 4 and 5.
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(w->button(QWizard::NextButton)->isEnabled());
    w->next();
    Find<QRadioButton>(w.get(), "outputPrint")->setChecked(true);
    w->accept();
    EXPECT_EQ(info.formPath, QStringLiteral("/tmp/form.mrt"));
    EXPECT_EQ(info.useActive, 0);
    EXPECT_EQ(info.count, 4);
    // One entry more than count is compared, to see that a 0 follows the four chosen records.
    EXPECT_EQ(std::vector<uint16_t>(info.records.begin(), info.records.begin() + 5),
              (std::vector<uint16_t>{1, 3, 4, 5, 0}));
    EXPECT_EQ(info.output, int(MergeRunInfo::kPrint));
    EXPECT_EQ(info.deleteData, 0);

    // A file that is no data source shows why and cannot go on.
    MergeRunInfo second;
    // Pointing the same record at fresh settings keeps the first wizard's results out of the
    // checks below.
    r.info = &second;
    std::unique_ptr<QWizard> again(CreateMailMergeWizard(r));
    again->show();
    Find<QLineEdit>(again.get(), "formPath")->setText(QStringLiteral("/tmp/form.mrt"));
    again->next();
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.dbf"));
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A dBASE file opens with a 32-byte header, so three bytes cannot be read as one.
        f.write("\x03\x7c\x01", 3);
    }
    Find<QLineEdit>(again.get(), "dataPath")->setText(cut);
    EXPECT_EQ(Find<QTableWidget>(again.get(), "records")->rowCount(), 0);
    EXPECT_FALSE(again->findChildren<QLabel*>().isEmpty());
    // The message label is recognised by its text, not by an object name, so each label of the
    // wizard is compared with the string resource.
    bool told = false;
    for (QLabel* l : again->findChildren<QLabel*>())
        told = told || l->text() == fw::LoadResourceString(24577);
    EXPECT_TRUE(told);
    EXPECT_FALSE(again->button(QWizard::NextButton)->isEnabled());
}

// Covers two ways through the wizard: a run over all five records with a layout from the
// catalogue, then a bare template with typed measures.
TEST(MergeWizards, LabelMergeTakesTheCatalogueLayoutTheStartAndTheOrder)
{
    fw::gditest::EnsureGuiApp();
    cnvttxt::ForgetSource();
    // Makes the shared data come from the source tree, so the entry looked up below does not
    // depend on what the machine has installed.
    fw::ScopedEnv dirs("XDG_DATA_DIRS", MIR_SOURCE_DIR "/resources/share");
    MergeRunInfo info;
    CLabel label;
    int start = 0;
    TCLabelMergeWizardRecord r{&info, &label, &start, false};
    std::unique_ptr<QWizard> w(CreateLabelMergeWizard(r));
    w->show();
    Find<QLineEdit>(w.get(), "formPath")->setText(QStringLiteral("/tmp/labels.mrt"));
    w->next();
    Find<QLineEdit>(w.get(), "dataPath")->setText(QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/people_utf8.csv"));
    w->next();
    auto* catalogue = Find<QComboBox>(w.get(), "catalogue");
    const int index = catalogue->findText(QStringLiteral("Generic Letter / Letter 30 labels 2.625 x 1 in"));
    // findText gives -1 for a missing entry. Index 0 is refused as well, so the choice made next
    // is not simply the first entry.
    ASSERT_GT(index, 0);
    catalogue->setCurrentIndex(index);
    // Choosing an entry fills the measure fields. The 3 here arrives in m_byteC, and with the 10
    // in m_byteD it makes the 30 labels of the entry's name.
    EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(w.get(), "measure2")->value(), 3.0);
    Find<QSpinBox>(w.get(), "start")->setValue(4);
    Find<QSpinBox>(w.get(), "copies")->setValue(2);
    Find<QRadioButton>(w.get(), "orderTurns")->setChecked(true);
    w->accept();
    EXPECT_EQ(info.formPath, QStringLiteral("/tmp/labels.mrt"));
    EXPECT_EQ(info.count, 5);
    EXPECT_EQ(info.copies, 2);
    EXPECT_EQ(info.labelOrder, 1);
    // The spin's 4 arrives unchanged, as a count of positions to leave empty.
    EXPECT_EQ(start, 4);
    EXPECT_EQ(info.output, int(MergeRunInfo::kNewDocument));
    EXPECT_TRUE(label.IsLabelSheet());
    EXPECT_EQ(label.m_byteC, 3);
    EXPECT_EQ(label.m_byteD, 10);
    EXPECT_NEAR(label.m_values[4], 2.625f, 1e-4);
    // Only the part of the entry after "Generic Letter / " is kept as the label's name.
    EXPECT_EQ(label.m_name, QStringLiteral("Letter 30 labels 2.625 x 1 in"));

    // A template needs no document and no data: the layout page follows the first one.
    MergeRunInfo plain;
    CLabel typed;
    TCLabelMergeWizardRecord t{&plain, &typed, &start, false};
    std::unique_ptr<QWizard> tw(CreateLabelMergeWizard(t));
    tw->show();
    Find<QCheckBox>(tw.get(), "template")->setChecked(true);
    tw->next();
    EXPECT_TRUE(tw->findChild<QComboBox*>(QStringLiteral("catalogue"))->isVisible());
    // Fields 2 and 3 are counts and go to the byte members, so the later fields sit two places
    // lower in m_values: field 6 (2.0) lands in m_values[4], field 9 (1.1) in m_values[7], and
    // field 3 (5) in m_byteD.
    const double typedValues[10] = {8.5, 11, 2, 5, 0.5, 0.5, 2.0, 1.0, 2.1, 1.1};
    for (int i = 0; i < 10; ++i)
        tw->findChild<QDoubleSpinBox*>(QStringLiteral("measure%1").arg(i))->setValue(typedValues[i]);
    EXPECT_TRUE(tw->button(QWizard::FinishButton)->isEnabled());
    tw->accept();
    EXPECT_EQ(plain.output, int(MergeRunInfo::kLabelTemplate));
    EXPECT_FLOAT_EQ(typed.m_values[4], 2.0f);
    EXPECT_FLOAT_EQ(typed.m_values[7], 1.1f);
    EXPECT_EQ(typed.m_byteD, 5);
}

// For a look under a display (MIR_SHOT_DIR names the folder for the pictures).
TEST(MergeWizards, ScreenshotForALook)
{
    // Ordinary runs leave the variable unset and skip the test instead of failing it.
    if (qEnvironmentVariableIsEmpty("MIR_SHOT_DIR"))
        GTEST_SKIP() << "set MIR_SHOT_DIR to take the pictures";
    fw::gditest::EnsureGuiApp();
    ScopedEnglishStrings strings;
    fw::ScopedEnv dirs("XDG_DATA_DIRS", MIR_SOURCE_DIR "/resources/share");
    MergeRunInfo info;
    CLabel label;
    int start = 0;
    TCLabelMergeWizardRecord r{&info, &label, &start, false};
    std::unique_ptr<QWizard> w(CreateLabelMergeWizard(r));
    w->resize(640, 560);
    w->show();
    Find<QLineEdit>(w.get(), "formPath")->setText(QStringLiteral("/tmp/labels.mrt"));
    w->next();
    Find<QLineEdit>(w.get(), "dataPath")->setText(QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/people_utf8.csv"));
    // Lets pending layout and paint events run, so the picture shows the filled page.
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(qEnvironmentVariable("MIR_SHOT_DIR") + QStringLiteral("/labelwizard_data.png")));
    w->next();
    auto* catalogue = Find<QComboBox>(w.get(), "catalogue");
    // Whichever entry stands second will do; only the look of the filled fields matters here.
    catalogue->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(qEnvironmentVariable("MIR_SHOT_DIR") + QStringLiteral("/labelwizard_layout.png")));
}
