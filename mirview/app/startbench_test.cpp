// Benchmarks of the application shell (only with MIR_BENCH=1, in the optimised tree): the start-up
// to the first painted page of the sample document, and /A writing a document of 500 pages.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "framework/profile_testing.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

// Only the exact value "1" switches the benchmarks on; unset, "0" or "true" leaves them skipped.
bool BenchEnabled()
{
    const char* v = std::getenv("MIR_BENCH");
    return v && std::string(v) == "1";
}

const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

} // namespace

// The clock covers installing the services, the core start-up, the frame, opening the document and
// one paint. The temporary profile is made before it starts.
TEST(StartBench, BenchFirstPaintedPage)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "MIR_BENCH=1 measures";
    fw::TempProfile profile;
    QElapsedTimer clock;
    clock.start();
    InstallDocumentServices();
    CZelApp app;
    app.InitCore({"mirview", kWelcome});
    {
        // The frame lives in an inner block so that it is destroyed before ExitInstance() runs.
        CMainFrame frame;
        frame.resize(1280, 1024);
        app.SetMainFrame(&frame);
        // Must be set before the files are opened: it gives the document its window, from which
        // GetActiveView() gets the view measured below.
        app.m_onDocumentOpened = [&frame](CZelDoc* doc) { frame.AddDocumentWindow(doc); };
        frame.show();
        ASSERT_FALSE(app.OpenCommandLineFiles().empty());
        CZelView* view = frame.GetActiveView();
        ASSERT_NE(view, nullptr);
        // The test starts no event loop, so the paint is forced here and the time read straight
        // after it, ahead of the checks and the output.
        view->UpdateWindowNow();
        const double ms = clock.nsecsElapsed() / 1e6;
        ASSERT_FALSE(view->Surface().isNull());
        std::printf("BenchFirstPaintedPage: start-up to the first painted page of welcome.mrt %.1f ms\n", ms);
        // The hook holds a reference to the local frame, so it is cleared before the frame goes.
        app.m_onDocumentOpened = nullptr;
        frame.CloseAllChildren();
        app.SetMainFrame(nullptr);
    }
    app.ExitInstance();
}

// Only the child process is timed; building and saving the long source document happens before the
// clock starts.
TEST(StartBench, BenchWriteSwitch500Pages)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "MIR_BENCH=1 measures";
    fw::TempProfile profile;
    InstallDocumentServices();
    InstallFlowServices();
    QTemporaryDir dir;
    const QString source = dir.filePath("long.mrt"), out = dir.filePath("copy.mrt");
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        TCFrame* body = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
        const QString korean = QString::fromUtf8("나랏말싸미 듕귁에 달아 문자와로 서르 사맛디 아니할쎄 이런 전차로 어린 百姓이 "
                                                 "니르고져 홇 배 이셔도 마참내 제 뜨들 시러 펴디 몯핧 노미 하니라 ");
        for (int i = 0; i < 5600; ++i) {
            auto* line = new TCLine;
            line->EnsureNodes()->InsertText(korean + QStringLiteral("The quick brown fox jumps over the lazy dog. ") + korean
                                                + QChar(10),
                                            0, 0);
            line->SetLineFlag(6, 3);
            body->GetLineList()->AddTail(line);
        }
        // The lines are appended without layout and flowed in one pass here, which spreads them
        // over the pages.
        ReflowFrame(&doc, body);
        // The page count comes out of the layout, so it is checked: 500 pages from 5600 added
        // lines means about 11 of them a page at most.
        ASSERT_GE(doc.GetBodyPages()->GetSize(), 500);
        std::printf("BenchWriteSwitch500Pages: source of %d pages\n", doc.GetBodyPages()->GetSize());
        ASSERT_TRUE(doc.SaveToCompoundFile(source));
    }
    QProcess p;
    // The environment set on a QProcess replaces the inherited one, so it starts as a copy and
    // only the platform is changed, which spares the child a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), {"/A", source, out});
    // Waits up to 600000 ms, ten minutes; a program that could not be started fails here too. The
    // time therefore includes process start, loading, writing and exit.
    ASSERT_TRUE(p.waitForFinished(600000));
    const double s = clock.nsecsElapsed() / 1e9;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(out));
    // The size printed is that of the source, not of the copy.
    std::printf("BenchWriteSwitch500Pages: mirview /A of the document (%lld bytes) %.2f s\n",
                static_cast<long long>(QFile(source).size()), s);
}
