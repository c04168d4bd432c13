// Benchmarks: a 4000 × 3000 JPEG photograph decoded, made into an 80-pixel thumbnail and reduced
// to two levels by error diffusion; and the same size of photograph given a frame's effects (tone,
// contrast, a transparent colour, an outline), its mask, and drawn on a 150 dpi page. Run only
// with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "enginetest.h"
#include "framework/gdi/dc.h"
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

// A photograph's kind of picture: smooth light and colour with fine grain.
QImage Photo()
{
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
    return photo;
}

bool Benching()
{
    return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1";
}

} // namespace

TEST(ImageEngineBench, PhotoEffectsMaskAndDrawing)
{
    if (!Benching())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    CImgFX fx;
    HGLOBALMEM photo = Handle24(Photo());
    ASSERT_NE(photo, nullptr);
    // An octagon in the frame's units (a 8 × 6 inch frame in twips).
    const QPoint octagon[8] = {{2880, 0}, {8640, 0}, {11520, 2160}, {11520, 6480}, {8640, 8640}, {2880, 8640}, {0, 6480}, {0, 2160}};
    tagIMGOUTLINE outline{8, octagon, {}};
    tagIMGEFFECTEX e;
    e.nBright = 12;
    e.nContrast = 25;
    e.crTransparent = 0x808080;
    e.pOutline = &outline;
    e.rcFrame = tagRECT32{0, 0, 11520, 8640};
    e.dwFlags = kEffectBezier | kEffectStraightOutline;
    HGLOBALMEM effect = nullptr, mask = nullptr;
    const double effectMs = Milliseconds([&] { effect = fx.GetEffectDIBEx(photo, &e); });
    ASSERT_NE(effect, nullptr);
    const double maskMs = Milliseconds([&] { mask = fx.GetMaskDIBEx(effect, photo, &e); });
    ASSERT_NE(mask, nullptr);
    // Drawn 8 × 6 inches at 150 dpi: with the mask, and clipped to the outline in page pixels.
    fw::ImageDC page(1200, 900, 0xFFFFFF, 150);
    const tagRECT32 dest{0, 0, 1200, 900};
    tagDRAWIMAGE draw{&e, &page, 1, effect, mask, &dest, nullptr};
    const double maskedMs = Milliseconds([&] { fx.DrawImageEx(&draw); });
    const QPoint pageOctagon[8] = {{300, 0}, {900, 0}, {1200, 225}, {1200, 675}, {900, 900}, {300, 900}, {0, 675}, {0, 225}};
    tagIMGOUTLINE pageOutline{8, pageOctagon, {}};
    tagIMGEFFECTEX clip = e;
    clip.pOutline = &pageOutline;
    tagDRAWIMAGE clipped{&clip, &page, 1, effect, nullptr, &dest, nullptr};
    const double clippedMs = Milliseconds([&] { fx.DrawImageEx(&clipped); });
    std::printf("4000 x 3000 photo (tone, contrast, transparent colour, outline): effect image %.0f ms, mask %.0f ms, "
                "DrawImageEx at 150 dpi with the mask %.0f ms, clipped to the outline %.0f ms\n",
                effectMs, maskMs, maskedMs, clippedMs);
    fx.DeleteImageHandle(mask);
    fx.DeleteImageHandle(effect);
    fx.DeleteImageHandle(photo);
}

TEST(ImageEngineBench, PhotoDecodeThumbnailAndDiffusion)
{
    if (!Benching())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    const QImage photo = Photo();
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
