// Jobs through a real print queue: a private CUPS scheduler with a cups-pdf queue (the cupsd
// fixture), whose PDF files are read back with poppler's tools. Slow: each job takes seconds.
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include "app/appenv.h"
#include "app/appstate.h"
#include "app/printsetup.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/print/devmode.h"
#include "framework/print/jobattributes_testing.h"
#include "framework/print/printerdc.h"
#include "framework/print/spooler.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "pictures/pageimages_testdoc.h"
#include "print/printjob.h"
#include "print/printrun.h"
#include "view/viewdialogs.h"
#include "mir_testdirs.h"

namespace {

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Waits until found() answers true: as long as the scheduler still has jobs to do (a loaded
// machine converts slowly) up to five minutes, and half a minute more once its queue is idle (for
// cups-pdf to finish writing). False when it never did.
template <class F>
bool WaitWhileTheQueueWorks(F found)
{
    const QString queue = fw::print::DefaultDestinationName();
    QElapsedTimer t;
    t.start();
    qint64 idleSince = -1;
    while (t.elapsed() < 300000) {
        if (found())
            return true;
        if (fw::print::ActiveJobCount(queue) > 0)
            idleSince = -1;
        else if (idleSince < 0)
            idleSince = t.elapsed();
        else if (t.elapsed() - idleSince > 30000)
            return false;
        QThread::msleep(200);
    }
    return false;
}

// The PDF the queue wrote for a job; empty when it did not come.
QString WaitForJobPdf(int job)
{
    const QDir dir(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QString suffix = QStringLiteral("-job_%1.pdf").arg(job);
    QString pdf;
    WaitWhileTheQueueWorks([&] {
        for (const QString& name : dir.entryList(QDir::Files))
            if (name.endsWith(suffix)) {
                const QString path = dir.filePath(name);
                // cups-pdf writes the file and then leaves it: wait until pdfinfo can read it.
                if (RunTool(QStringLiteral("pdfinfo"), {path}).contains(QLatin1String("Pages:"))) {
                    pdf = path;
                    return true;
                }
            }
        return false;
    });
    return pdf;
}

// The ids of the jobs whose PDF files are not among those listed before, oldest first.
std::vector<int> NewJobs(const QStringList& before)
{
    const QRegularExpression job(QStringLiteral("-job_(\\d+)\\.pdf$"));
    std::vector<int> ids;
    for (const QString& name : QDir(qEnvironmentVariable("MIR_CUPS_PDF_DIR")).entryList(QDir::Files))
        if (const QRegularExpressionMatch m = job.match(name); !before.contains(name) && m.hasMatch())
            ids.push_back(m.captured(1).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The PDF of the first job that wrote a file not among those listed before; empty when none came.
QString NewJobPdf(const QStringList& before)
{
    std::vector<int> jobs;
    if (!WaitWhileTheQueueWorks([&] { return !(jobs = NewJobs(before)).empty(); }))
        return QString();
    return WaitForJobPdf(jobs.front());
}

std::vector<int> PagesInPdf(const QString& path)
{
    std::vector<int> found;
    const QRegularExpression re(QStringLiteral("Page (\\d+)"));
    for (auto it = re.globalMatch(RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})); it.hasNext();)
        found.push_back(it.next().captured(1).toInt());
    return found;
}

class PrintQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("CUPS_SERVER").isEmpty()) << "runs with the cupsd fixture";
        m_queue = fw::print::DefaultDestinationName();
        ASSERT_FALSE(m_queue.isEmpty());
        m_env.SetDefaults();
        m_previous = GetAppEnv();
        SetAppEnv(&m_env);
        SetPrintLogFolderForTesting(m_dir.path());
        m_doc.Make(7, false);
        m_doc.Doc().SetTitle(QStringLiteral("queued"));
        m_view = std::make_unique<CZelView>(&m_doc.Doc());
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        m_view.reset();
        SetPrintLogFolderForTesting(QString());
        SetAppEnv(m_previous);
        for (const QString& f : m_outputs)
            QFile::remove(f);
    }

    QString m_queue;
    QTemporaryDir m_dir;
    TCAppEnv m_env;
    TCAppEnv* m_previous = nullptr;
    pagetest::PageDoc m_doc;
    std::unique_ptr<CZelView> m_view;
    QStringList m_outputs;
};

} // namespace

TEST_F(PrintQueueTest, DirectPrintCommandSendsEveryPageInOrder)
{
    const QDir dir(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QStringList before = dir.entryList(QDir::Files);
    m_view->OnCommand(57608);
    // The new job is the one whose PDF was not there before.
    const QString pdf = NewJobPdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+7\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))) << info.toStdString();
    EXPECT_EQ(PagesInPdf(pdf), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PrintQueueTest, PrintDirectAnswersTheJobIdAndLogsItsSteps)
{
    const int job = m_view->PrintDirect(m_queue, -1, -1, 0, -1);
    ASSERT_GT(job, 0);
    const QString pdf = WaitForJobPdf(job);
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;
    EXPECT_EQ(PagesInPdf(pdf).size(), 7u);
    QFile log(PrintLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    for (const char* step : {"<OpenPrinter>\n", "<CreateDC>\n", "<DC StartDoc>\n", "nCurPage = 7\n", "<DC EndDoc>\n",
                             "<DC Detach>\n"})
        EXPECT_TRUE(text.contains(QLatin1String(step))) << step;
    EXPECT_FALSE(text.contains(QLatin1String("AbortDoc")));
}

// Colour, duplex and paper source reach the queue as the job's standard options; -1 keeps the
// printer's own (no grey job from a colour default, nothing from a source it names no default of).
TEST_F(PrintQueueTest, PrintDirectSendsGreyDuplexAndThePaperSourceWithTheJob)
{
    const int job = m_view->PrintDirect(m_queue, fw::DMCOLOR_MONOCHROME, fw::DMDUP_VERTICAL, 1, fw::DMBIN_LOWER);
    ASSERT_GT(job, 0);
    std::map<QString, QString> attributes = fw::printtest::JobAttributes(job);
    EXPECT_EQ(attributes["print-color-mode"], QStringLiteral("monochrome"));
    EXPECT_EQ(attributes["sides"], QStringLiteral("two-sided-long-edge"));
    EXPECT_EQ(attributes["media-source"], QStringLiteral("bottom"));
    const QString pdf = WaitForJobPdf(job);
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;

    const int plain = m_view->PrintDirect(m_queue, -1, fw::DMDUP_HORIZONTAL, 0, -1);
    ASSERT_GT(plain, 0);
    attributes = fw::printtest::JobAttributes(plain);
    EXPECT_NE(attributes["print-color-mode"], QStringLiteral("monochrome"));
    EXPECT_EQ(attributes["sides"], QStringLiteral("two-sided-short-edge"));
    EXPECT_EQ(attributes.count("media-source"), 0u);
    const QString second = WaitForJobPdf(plain);
    ASSERT_FALSE(second.isEmpty());
    m_outputs << second;
}

// A paused queue of its own (the default one stays ready for the other tests): it reads paused with
// its waiting jobs; the default queue reads as the default and ready.
TEST_F(PrintQueueTest, APausedQueueShowsItsWaitingJobs)
{
    EXPECT_EQ(PrinterStateText(m_queue), fw::LoadResourceString(21672) + fw::LoadResourceString(21676));
    const QString paused = m_queue + QStringLiteral("_paused");
    ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"),
                                {QStringLiteral("-p"), paused, QStringLiteral("-E"), QStringLiteral("-v"),
                                 QStringLiteral("cups-pdf:/") + paused, QStringLiteral("-P"),
                                 QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd")}),
              0);
    // Removing the queue cancels its jobs too.
    const QScopeGuard remove([&] { QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), paused}); });
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsdisable"), {paused}), 0);
    for (int i = 0; i < 3; ++i) {
        const int job = fw::print::CreateJob(paused, QStringLiteral("held %1").arg(i), {});
        ASSERT_GT(job, 0);
        const QString file = m_dir.filePath(QStringLiteral("p%1.pdf").arg(i));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
        f.close();
        ASSERT_TRUE(fw::print::SendPdf(paused, job, file, QStringLiteral("held")));
    }
    EXPECT_EQ(PrinterStateText(paused),
              fw::LoadResourceString(21673) + QStringLiteral("3") + fw::LoadResourceString(21675));
}

// Bound documents the shell opened print one job each on the current printer; in mode 2 the first
// starts on the even number given, the next one on the even number after its pages.
TEST_F(PrintQueueTest, OpenedBoundDocumentsPrintOneJobEachNumberedOn)
{
    pagetest::PageDoc first, second;
    first.Make(3, false);
    second.Make(2, false);
    CZelView firstView(&first.Doc()), secondView(&second.Doc());
    firstView.OnInitialUpdate();
    secondView.OnInitialUpdate();
    const QScopeGuard restore([saved = PrintState().currentPrinter] { PrintState().currentPrinter = saved; });
    PrintState().currentPrinter = m_queue;
    const QDir dir(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QStringList before = dir.entryList(QDir::Files);
    int next = 8;
    PrintOpenedBoundDocuments({&first.Doc(), nullptr, &second.Doc()}, 2, next);
    EXPECT_EQ(next, 12 + 2);  // 8 + 3 = 11, raised to 12, + 2
    EXPECT_EQ(printrun::FirstPageNumberOf(&first.Doc()), 8);
    EXPECT_EQ(printrun::FirstPageNumberOf(&second.Doc()), 12);
    EXPECT_EQ(PrintState().shellCommand, 0);

    std::vector<int> jobs;
    ASSERT_TRUE(WaitWhileTheQueueWorks([&] { return (jobs = NewJobs(before)).size() >= 2; }));
    std::vector<int> pageCounts;
    for (int job : jobs) {
        const QString pdf = WaitForJobPdf(job);
        ASSERT_FALSE(pdf.isEmpty()) << job;
        m_outputs << pdf;
        pageCounts.push_back(int(PagesInPdf(pdf).size()));
    }
    std::sort(pageCounts.begin(), pageCounts.end());
    EXPECT_EQ(pageCounts, (std::vector<int>{2, 3}));
}

namespace {

// The program's opener of bound documents: each one opens, prints one job numbered on, and closes;
// a path that does not open is skipped.
TEST_F(PrintQueueTest, TheProgramOpensABoundDocumentPrintsItAndClosesIt)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bound.mrt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), path));
    InstallDocumentServices();
    ASSERT_TRUE(PrintServices().printBoundDocument);
    CZelApp& app = TheApp();
    app.InitCore({QStringLiteral("mirview")});
    const QScopeGuard exit([&app] { app.ExitInstance(); });
    const QScopeGuard restore([saved = PrintState().currentPrinter] { PrintState().currentPrinter = saved; });
    PrintState().currentPrinter = m_queue;
    const QDir out(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QStringList before = out.entryList(QDir::Files);

    int next = 8;
    EXPECT_TRUE(PrintServices().printBoundDocument(path, 2, next));
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
    int missing = next;
    EXPECT_FALSE(PrintServices().printBoundDocument(dir.filePath(QStringLiteral("gone.mrt")), 2, missing));
    EXPECT_EQ(missing, next);

    const QString pdf = NewJobPdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;
    // The sample's pages carry no page texts: pdfinfo counts them.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(m.hasMatch());
    const int pages = m.captured(1).toInt();
    EXPECT_GT(pages, 0);
    EXPECT_EQ(next, 8 + pages);
}

} // namespace

namespace {

// A print start: the file opens, prints on the named printer (or the current one) and closes; an
// unknown printer prints nothing and ends with an error.
TEST_F(PrintQueueTest, PrintStartsPrintOnTheirPrinterAndEndWithTheJobsOutcome)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.mrt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), path));
    InstallDocumentServices();
    const QDir out(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    QStringList before = out.entryList(QDir::Files);
    {
        CZelApp app;
        app.InitCore({QStringLiteral("mirview"), QStringLiteral("/pt"), path, QStringLiteral("no-such-printer"),
                      QStringLiteral("driver"), QStringLiteral("port")});
        ASSERT_TRUE(app.ProcessPrintSwitches());
        EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
        EXPECT_EQ(app.ExitInstance(), 5);
    }
    for (const QStringList& args : {QStringList{QStringLiteral("mirview"), QStringLiteral("/pt"), path, m_queue},
                                    QStringList{QStringLiteral("mirview"), QStringLiteral("/p"), path}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        before = out.entryList(QDir::Files);
        CZelApp app;
        app.InitCore(args);
        ASSERT_TRUE(app.ProcessPrintSwitches());
        // Printed and closed again.
        EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
        EXPECT_EQ(app.ExitInstance(), 0);
        const QString pdf = NewJobPdf(before);
        ASSERT_FALSE(pdf.isEmpty());
        m_outputs << pdf;
        EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QLatin1String("Pages:")));
    }
}

// Printing a list of files (7013): each path that opens prints one job of its own and closes
// again; a path that does not open is passed over.
TEST_F(PrintQueueTest, PrintingAListOfFilesPrintsThoseThatOpenAndPassesOverAMissingOne)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listed.mrt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), path));
    InstallDocumentServices();
    CZelApp& app = TheApp();
    app.InitCore({QStringLiteral("mirview")});
    const QScopeGuard exit([&app] { app.ExitInstance(); });
    TCPrintState& state = PrintState();
    const QScopeGuard restore([saved = state] { PrintState() = saved; });
    const QDir out(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QStringList before = out.entryList(QDir::Files);

    fw::ui::ScopedDialogScript script;
    script.Answer<TCPrintFilesRecord>(TCPrintFilesRecord::kTemplate, [&](TCPrintFilesRecord& r) {
        r.paths = {dir.filePath(QStringLiteral("missing.mrt")), path};
        return fw::IDOK;
    });
    fw::ScriptedResponder prompts;
    {
        const fw::ScopedPromptResponder answering(&prompts);
        m_view->OnCommand(7013);
    }
    EXPECT_TRUE(prompts.Shown().empty()) << "a path that does not open is passed over silently";
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0) << "each listed document closes again";

    std::vector<int> jobs;
    ASSERT_TRUE(WaitWhileTheQueueWorks([&] { return !(jobs = NewJobs(before)).empty(); }));
    const QString pdf = WaitForJobPdf(jobs.front());
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("This sample shows"))) << text.left(400).toStdString();
    // Only the one job: the missing path started none.
    QThread::msleep(2000);
    EXPECT_EQ(NewJobs(before).size(), 1u);
}

// The print set-up takes a printer the scheduler knows and forgets the print dialogs' choice.
TEST_F(PrintQueueTest, PrintSetupTakesOnlyAKnownPrinter)
{
    fw::TempProfile profile;
    InstallDocumentServices();
    CZelApp& app = TheApp();
    app.InitCore({QStringLiteral("mirview")});
    const QScopeGuard exit([&app] { app.ExitInstance(); });
    const QScopeGuard restore([saved = PrintState().currentPrinter] { PrintState().currentPrinter = saved; });
    PrintState().currentPrinter.clear();
    QString answer = QStringLiteral("made-up");
    QStringList offered;
    QString preselected;
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPrintSetupRecord>(TCPrintSetupRecord::kTemplateId, [&](TCPrintSetupRecord& r) {
        offered = r.printers;
        preselected = r.printer;
        r.printer = answer;
        return int(fw::IDOK);
    });
    TCAppState::Instance().SetChosenPrinterName(QStringLiteral("chosen before"));
    EXPECT_TRUE(app.OnCommand(57606));
    EXPECT_TRUE(offered.contains(m_queue));
    EXPECT_EQ(preselected, m_queue) << "the queue is the scheduler's default";
    EXPECT_TRUE(PrintState().currentPrinter.isEmpty());
    EXPECT_TRUE(TCAppState::Instance().ChosenPrinterName().isEmpty());
    answer = m_queue;
    EXPECT_TRUE(app.OnCommand(57606));
    EXPECT_EQ(PrintState().currentPrinter, m_queue);
}

// The print set-up's paper and orientation reach the jobs printed without the print sheet.
TEST_F(PrintQueueTest, PrintSetupsPaperAndOrientationReachADirectPrint)
{
    fw::TempProfile profile;
    InstallDocumentServices();
    CZelApp& app = TheApp();
    app.InitCore({QStringLiteral("mirview")});
    const QScopeGuard exit([&app] { app.ExitInstance(); });
    const QScopeGuard restore([saved = PrintState()] { PrintState() = saved; });
    PrintState().currentPrinter.clear();
    PrintState().devModeCache.clear();
    int16_t offeredPaper = 0;
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPrintSetupRecord>(TCPrintSetupRecord::kTemplateId, [&](TCPrintSetupRecord& r) {
        offeredPaper = r.paperSize;
        r.printer = m_queue;
        r.paperSize = fw::DMPAPER_A5;
        r.orientation = fw::DMORIENT_LANDSCAPE;
        return int(fw::IDOK);
    });
    EXPECT_TRUE(app.OnCommand(57606));
    EXPECT_EQ(offeredPaper, fw::DMPAPER_A4);
    const std::optional<fw::DevMode> mode = CachedDevMode(m_queue);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->paperSize, fw::DMPAPER_A5);
    EXPECT_EQ(mode->orientation, fw::DMORIENT_LANDSCAPE);
    // The set-up offers what was chosen the next time.
    EXPECT_TRUE(app.OnCommand(57606));
    EXPECT_EQ(offeredPaper, fw::DMPAPER_A5);

    const QDir dir(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    const QStringList before = dir.entryList(QDir::Files);
    m_view->OnCommand(57608);
    const QString pdf = NewJobPdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    m_outputs << pdf;
    // A5: 420 x 595 points (the tall pages of the document turn the paper back to portrait).
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(size.hasMatch());
    SCOPED_TRACE(size.captured(0).toStdString());
    EXPECT_NEAR(size.captured(1).toDouble(), 419.5, 2.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 595.3, 2.0);
}

// The sample printed by the real program under the C and the Korean locale: the same faces are
// embedded, each page shows its number centred at its foot, and nothing is written about windows
// a print without a screen does not have.
TEST_F(PrintQueueTest, ThePrintedSampleHasItsPageNumbersAndTheSameFacesUnderEveryLocale)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("welcome.mrt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), path));
    const QDir out(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    QStringList fonts[2];
    for (int i = 0; i < 2; ++i) {
        const QString locale = i == 0 ? QStringLiteral("C.UTF-8") : QStringLiteral("ko_KR.UTF-8");
        SCOPED_TRACE(locale.toStdString());
        const QStringList before = out.entryList(QDir::Files);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), {QStringLiteral("/pt"), path, m_queue});
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        ASSERT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("propagateSizeHints"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("QPainter"))) << err.toStdString();
        const QString pdf = NewJobPdf(before);
        ASSERT_FALSE(pdf.isEmpty());
        m_outputs << pdf;
        // Faces by name, without their subset tags.
        const QStringList lines = RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype k = 2; k < lines.size(); ++k)
            fonts[i] << lines[k].section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
        fonts[i].sort();
        EXPECT_TRUE(fonts[i].join(' ').contains(QStringLiteral("UnBatang"))) << fonts[i].join(' ').toStdString();
        // "- 1 -" and "- 2 -": the number of each page below its text, about the middle of the page.
        for (int page = 1; page <= 2; ++page) {
            const QString words = RunTool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                           QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
            bool found = false;
            // pdftotext may keep the dashes with the number ("-1-").
            const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">-? ?(\\d+) ?-?</word>"));
            for (auto it = word.globalMatch(words); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const double centre = (m.captured(1).toDouble() + m.captured(3).toDouble()) / 2;
                if (m.captured(4) == QString::number(page) && m.captured(2).toDouble() > 760 && std::abs(centre - 297.6) < 30)
                    found = true;
            }
            EXPECT_TRUE(found) << "page " << page << ": " << words.toStdString();
        }
    }
    EXPECT_EQ(fonts[0], fonts[1]);
}

} // namespace
