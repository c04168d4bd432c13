// Benchmark: a 4000 × 3000 JPEG photograph decoded, made into an 80-pixel thumbnail and reduced
// to two levels by error diffusion. Runs only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "enginetest.h"
#include "imgfx.h"

using namespace enginetest;

namespace {

template <class F>
double Milliseconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(ImageEngineBench, PhotoDecodeThumbnailAndDiffusion)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    // A photograph's kind of picture: smooth light and colour with fine grain.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    uint32_t grain = 12345;
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            grain = grain * 1103515245u + 12345u;
            const int n = int((grain >> 16) & 15) - 8;
            row[x] = qRgb(std::clamp(x / 16 + n, 0, 255), std::clamp(y / 12 + n, 0, 255), std::clamp((x + y) / 28 + n, 0, 255));
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(photo.save(path, "JPEG", 90));

    CImgFX fx;
    fx.InitImageLibrary();
    HGLOBALMEM image = nullptr;
    PackedDib thumb;
    HGLOBALMEM mono = nullptr;
    const double decode = Milliseconds([&] { image = fx.GetImage(path); });
    ASSERT_NE(image, nullptr);
    const double thumbnail = Milliseconds([&] { thumb = fx.GetThumbnailImage(image); });
    const double diffusion = Milliseconds([&] { mono = CImgFX::DiffusionMono(image); });
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb.Header()->biWidth, 80);
    EXPECT_EQ(thumb.Header()->biHeight, 60);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(Field16(mono, 14), 1);
    std::printf("4000 x 3000 JPEG: decode %.0f ms, 80-pixel thumbnail %.0f ms, DiffusionMono %.0f ms\n", decode, thumbnail,
                diffusion);
    fx.DeleteImageHandle(image);
    fx.DeleteImageHandle(mono);
}
