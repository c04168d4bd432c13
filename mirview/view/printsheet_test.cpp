// The print sheet against the private CUPS scheduler (the cupsd fixture): its printer list is the
// scheduler's, and its choices reach the print settings and the job.
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSpinBox>

#include "app/appenv.h"
#include "dialogs/printsheet.h"
#include "framework/print/jobattributes_testing.h"
#include "framework/print/printerdc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "pictures/pageimages_testdoc.h"
#include "print/printjob.h"

namespace {

// Answers message boxes and keeps the texts shown.
class RecordingResponder : public fw::PromptResponder {
public:
    // Each message box is answered with OK at once, so the code under test runs on without a user.
    // The texts stay in order of appearance, for a test to search afterwards.
    int Respond(const fw::PromptRequest& request) override
    {
        shown << request.text;
        return fw::IDOK;
    }
    QStringList shown;
};

// Gives each test its own environment, document and view. The application environment and the
// cache of printer modes are process-wide, so SetUp swaps them out and TearDown puts them back.
class PrintSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to a
        // scheduler other than the fixture's.
        ASSERT_FALSE(qEnvironmentVariable("CUPS_SERVER").isEmpty()) << "runs with the cupsd fixture";
        m_env.SetDefaults();
        m_previous = GetAppEnv();
        SetAppEnv(&m_env);
        // Printers' confirmed properties are the process's: each test starts with none kept.
        m_devModes = std::exchange(PrintState().devModeCache, {});
        m_doc.Make(7, false);
        // The view is built on the address of m_doc's document and after the environment is
        // installed, so both must stay in place until TearDown has reset it.
        m_view = std::make_unique<CZelView>(&m_doc.Doc());
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        // The view goes first, while the environment it was created under is still the installed
        // one.
        m_view.reset();
        SetAppEnv(m_previous);
        PrintState().devModeCache = std::move(m_devModes);
    }
    // Makes a fresh wrapper on each call over the same settings that the tests pass as userData,
    // so a read after RunPrintSheet sees what the sheet stored.
    TCPrintOptions Opt() { return TCPrintOptions(m_env.PrintSettings()); }

    TCAppEnv m_env;
    TCAppEnv* m_previous = nullptr;
    // The cache that was in force before the test. A slot belongs to the printer at the same index
    // in the sheet's list and is empty while no properties are confirmed for it.
    std::vector<std::optional<fw::DevMode>> m_devModes;
    pagetest::PageDoc m_doc;
    std::unique_ptr<CZelView> m_view;
};

} // namespace

TEST_F(PrintSheetTest, PrinterListRangeScaleAndPositionReachTheJob)
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p")});
    lpstat.waitForFinished(30000);
    QStringList expected;
    // The name is the second space-separated field: "printer Office is idle." gives "Office".
    // Lines that do not start with "printer " are dropped.
    for (const QString& line : QString::fromUtf8(lpstat.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("printer ")))
            expected << line.section(QLatin1Char(' '), 1, 1);
    // Stops here when lpstat gave no names, because expected.front() below needs at least one.
    ASSERT_FALSE(expected.isEmpty());

    RecordingResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    fw::ui::ScopedDialogScript script;
    QStringList listed;
    bool scaleRefused = false, exclusive = false;
    // Runs in place of the modal sheet when RunPrintSheet opens it. The script must therefore be
    // registered first, and the captured locals are checked only after that call returns.
    script.Answer<TCPrintSheetRecord>(TCPrintSheet::kTemplate, [&](TCPrintSheetRecord& r) {
        TCPrintSheet sheet;
        sheet.Init(r);
        for (int i = 0; i < sheet.m_page->m_printer->count(); ++i)
            listed << sheet.m_page->m_printer->itemText(i);
        sheet.m_page->m_from->setValue(5);
        sheet.m_page->m_to->setValue(3);
        // A scale of 450 keeps the sheet on its first page with message 22174.
        sheet.m_page->m_sizeMode->setCurrentIndex(2);
        sheet.m_page->m_scale->setValue(450);
        // The second page is made active first, so that finding index 0 after accept() proves the
        // refusal switched pages.
        sheet.SetActivePage(1);
        sheet.accept();
        scaleRefused = sheet.result() != QDialog::Accepted && sheet.GetActiveIndex() == 0;
        // Puts a valid scale back, so the refused 450 is not what Read stores.
        sheet.m_page->m_scale->setValue(100);
        // Several pages per sheet and tiles exclude each other.
        sheet.m_exPage->m_tiles->setChecked(true);
        // The exclusion is tried in both directions: checking this box must clear the tiles, and
        // checking the tiles again must clear this box.
        sheet.m_exPage->m_perSheetOn->setChecked(true);
        exclusive = !sheet.m_exPage->m_tiles->isChecked();
        sheet.m_exPage->m_tiles->setChecked(true);
        exclusive = exclusive && !sheet.m_exPage->m_perSheetOn->isChecked();
        // Checking the tiles has already cleared the other box, so now both are off for the job.
        sheet.m_exPage->m_tiles->setChecked(false);
        sheet.m_exPage->m_fileName->setChecked(true);
        sheet.m_exPage->m_position->setCurrentIndex(4);
        // The sheet was never accepted, so its choices are copied into the record by hand before
        // the local sheet is destroyed.
        sheet.Read(r);
        return fw::IDOK;
    });
    TCPrintInfo info;
    info.userData = m_env.PrintSettings();
    // 1 is the result of a confirmed sheet; the cancelled one below gives 2.
    ASSERT_EQ(m_view->RunPrintSheet(&info), 1);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(scaleRefused);
    EXPECT_TRUE(responder.shown.contains(fw::LoadResourceString(22174)));
    EXPECT_TRUE(exclusive);
    // From 5 to 3 prints 3 to 5.
    EXPECT_EQ(info.minPage, 3);
    EXPECT_EQ(info.maxPage, 5);
    EXPECT_EQ(Opt().headerAlign(), 41);
    EXPECT_EQ(Opt().headerFlags(), TCPrintOptions::kHeaderFileName);
    ASSERT_TRUE(info.dc);
    // The script never touches the printer box, so this checks the initial selection against the
    // first name lpstat gave.
    EXPECT_EQ(info.dc->Destination(), expected.front());

    // A cancelled sheet starts no job and resets what does not outlive one.
    Opt().setCopies(3);
    // This inner script holds no answer for the sheet, so the sheet ends as cancelled.
    fw::ui::ScopedDialogScript cancel;
    TCPrintInfo none;
    none.userData = m_env.PrintSettings();
    EXPECT_EQ(m_view->RunPrintSheet(&none), 2);
    EXPECT_EQ(Opt().copies(), 1);
}

// 10001: the printer's properties; confirmed choices stay with the printer for the job, the copies
// come back into 10013 and the preview takes the turned paper. Cancel on a fresh mode keeps none.
TEST_F(PrintSheetTest, PropertiesTurnThePaperForThePreviewAndTheJob)
{
    fw::ui::ScopedDialogScript script;
    bool cancelledLeftNone = false, landscapeValues = false;
    int copiesShown = 0;
    script.Answer<TCPrintSheetRecord>(TCPrintSheet::kTemplate, [&](TCPrintSheetRecord& r) {
        TCPrintSheet sheet;
        sheet.Init(r);
        const int i = sheet.m_page->m_printer->currentIndex();
        {
            fw::ui::ScopedDialogScript cancel;
            sheet.m_page->OnProperties();
            // The index must already have a slot, since at() throws otherwise; the slot must exist
            // and still be empty.
            cancelledLeftNone = !PrintState().devModeCache.at(size_t(i)).has_value();
        }
        // The cancelling script ended with its block, so this one answers the second OnProperties
        // call.
        fw::ui::ScopedDialogScript properties;
        properties.Answer<TCPrinterPropertiesRecord>(TCPrinterPropertiesRecord::kTemplate,
                                                     [](TCPrinterPropertiesRecord& p) {
                                                         p.mode.orientation = fw::DMORIENT_LANDSCAPE;
                                                         p.mode.copies = 3;
                                                         return fw::IDOK;
                                                     });
        sheet.m_page->OnProperties();
        copiesShown = sheet.m_page->m_copies->value();
        landscapeValues = sheet.m_printableWidth > sheet.m_printableHeight && sheet.m_dpiX == 600;
        sheet.Read(r);
        return fw::IDOK;
    });
    TCPrintInfo info;
    info.userData = m_env.PrintSettings();
    ASSERT_EQ(m_view->RunPrintSheet(&info), 1);
    EXPECT_TRUE(cancelledLeftNone);
    EXPECT_EQ(copiesShown, 3);
    EXPECT_TRUE(landscapeValues);
    ASSERT_TRUE(info.devMode);
    EXPECT_EQ(info.devMode->orientation, fw::DMORIENT_LANDSCAPE);
    ASSERT_TRUE(info.dc);
    // Checks the device context itself and not only the mode stored beside it: the turned paper
    // must be wider than high in device pixels.
    EXPECT_GT(info.dc->GetDeviceCaps(fw::HORZRES), info.dc->GetDeviceCaps(fw::VERTRES));
    PrintState().devModeCache.clear();
}

// The properties dialog offers what the printer reports (this queue prints in colour or grey,
// one-sided, and names no paper sources) and its grey choice reaches the job as the standard
// option.
TEST_F(PrintSheetTest, TheGreyChoiceOfThePropertiesReachesTheJob)
{
    fw::ui::ScopedDialogScript script;
    QStringList colours, sides;
    bool sourceFixed = false;
    script.Answer<TCPrintSheetRecord>(TCPrintSheet::kTemplate, [&](TCPrintSheetRecord& r) {
        TCPrintSheet sheet;
        sheet.Init(r);
        fw::ui::ScopedDialogScript properties;
        properties.Answer<TCPrinterPropertiesRecord>(TCPrinterPropertiesRecord::kTemplate, [&](TCPrinterPropertiesRecord& p) {
            // Builds the real dialog without running it, so its boxes can be inspected as filled
            // from the printer and the mode.
            TCPrinterPropertiesDialog dialog(p.printer, p.mode, nullptr);
            auto* colour = dialog.findChild<QComboBox*>(QStringLiteral("10014"));
            auto* side = dialog.findChild<QComboBox*>(QStringLiteral("10015"));
            auto* source = dialog.findChild<QComboBox*>(QStringLiteral("10016"));
            // A missing box cancels, which leaves the lists empty, and the expectations below then
            // fail without a null pointer being used.
            if (!colour || !side || !source)
                return fw::IDCANCEL;
            for (int i = 0; i < colour->count(); ++i)
                colours << colour->itemText(i);
            for (int i = 0; i < side->count(); ++i)
                sides << side->itemText(i);
            sourceFixed = !source->isEnabled();
            // The entry is found by its stored value, so its position and its translated text do
            // not matter.
            colour->setCurrentIndex(colour->findData(int(fw::DMCOLOR_MONOCHROME)));
            p.mode = dialog.Mode();
            return fw::IDOK;
        });
        sheet.m_page->OnProperties();
        sheet.Read(r);
        return fw::IDOK;
    });
    TCPrintInfo info;
    info.userData = m_env.PrintSettings();
    ASSERT_EQ(m_view->RunPrintSheet(&info), 1);
    // Emptied before the job runs, so the grey choice can reach it only through info.
    PrintState().devModeCache.clear();
    EXPECT_EQ(colours, (QStringList{fw::LoadResourceString(40589), fw::LoadResourceString(40590)}));
    EXPECT_EQ(sides, QStringList{fw::LoadResourceString(40592)});
    EXPECT_TRUE(sourceFixed);
    ASSERT_TRUE(info.devMode);
    EXPECT_EQ(info.devMode->color, fw::DMCOLOR_MONOCHROME);
    const int job = m_view->RunPrintJob(info);
    ASSERT_GT(job, 0);
    // Read back from the scheduler by job number, so this tests what was submitted and not what
    // the program holds.
    EXPECT_EQ(fw::printtest::JobAttributes(job)["print-color-mode"], QStringLiteral("monochrome"));
}

