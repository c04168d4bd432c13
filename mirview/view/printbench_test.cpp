// Benchmark: a 100-page document of Korean and Latin text with a picture on every fifth page,
// printed into a PDF file through the print job's standard loop. Runs only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "framework/print/printerdc.h"
#include "pictures/pageimages_testdoc.h"
#include "print/printjob.h"
#include "view/zelview.h"

TEST(PrintBench, HundredMixedPagesToPdf)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    constexpr int kPages = 100;
    pagetest::PageDoc doc;
    doc.Make(kPages, false, 5);
    TCAppEnv env;
    env.SetDefaults();
    TCAppEnv* previous = GetAppEnv();
    SetAppEnv(&env);
    CZelView view(&doc.Doc());
    view.OnInitialUpdate();
    QTemporaryDir dir;
    TCPrintInfo info;
    info.dc = fw::PrinterDC::Create(QString(), nullptr);
    info.direct = true;
    info.flags = PD_PRINTTOFILE;
    info.outputFile = dir.filePath(QStringLiteral("bench.pdf"));
    const auto start = std::chrono::steady_clock::now();
    const int result = view.RunPrintJob(info);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetAppEnv(previous);
    ASSERT_GT(result, 0);
    ASSERT_TRUE(QFile::exists(info.outputFile));
    std::printf("print to PDF: %d pages in %.2f s = %.1f pages per second (%lld bytes)\n", kPages, seconds,
                kPages / seconds, static_cast<long long>(QFile(info.outputFile).size()));
}
