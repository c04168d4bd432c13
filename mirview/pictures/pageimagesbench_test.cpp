// Benchmark: pages per second of the batch TIFF export (200 dpi) and of the multi-page TIFF export
// (24-bit, 200 dpi) of a 100-page document with Korean and Latin text and a picture on every
// fifth page. Runs only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "pictures/pageimages.h"
#include "pictures/pageimages_testdoc.h"

namespace {

class PageImagesBench : public ::testing::Test, public pagetest::PageDoc {};

template <class F>
double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(PageImagesBench, BatchTiffAndMultiPageTiffOfAHundredPages)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    constexpr int kPages = 100;
    Make(kPages, false, 5);
    QTemporaryDir dir;
    int written = 0;
    const double batch = Seconds([&] { written = ExportPagesAsImages(Doc(), dir.filePath("bench.mrt"), 200, kExportTiff); });
    EXPECT_EQ(written, kPages);
    int result = 0;
    const double tiff = Seconds([&] { result = SaveAsMultiPageTiff(Doc(), dir.filePath("all.tif"), 5, 200.0f); });
    EXPECT_EQ(result, 1);
    std::printf("batch /T export: %d pages in %.2f s, %.2f pages/s\n", kPages, batch, kPages / batch);
    std::printf("multi-page TIFF (mode 5, 200 dpi): %d pages in %.2f s, %.2f pages/s\n", kPages, tiff, kPages / tiff);
}

} // namespace
