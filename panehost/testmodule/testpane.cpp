// A pane module the tests build in several variants (compile definitions): its title and
// description, its answer to "DockFromMain", its settings and second function, its icon. It keeps
// counts of what the host did with it, read through TestPaneCounts.
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <QLabel>
#include <QVariant>

#include "panehost.h"

#define PANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_counts[8] = {}; // created, told, last code, releases, applications, second calls, settings calls, last id

intptr_t OnDockFromMain(QWidget*, unsigned code, intptr_t)
{
    ++g_counts[1];
    g_counts[2] = int(code);
    return PANE_ANSWER;
}

void Create(tagDLVAPP* app, QWidget*, QWidget* parent, const tagDLVRECT* r, unsigned id)
{
    auto* pane = new QLabel(QStringLiteral(PANE_TITLE), parent);
    pane->setGeometry(r->left, r->top, r->right - r->left + 1, r->bottom - r->top + 1);
    pane->setProperty(kDockFromMain, QVariant::fromValue(quintptr(&OnDockFromMain)));
    app->pane = pane;
    ++g_counts[0];
    g_counts[7] = int(id);
}

void Release(tagDLVAPP*) { ++g_counts[3]; }
unsigned BitmapId() { return 1; }
unsigned DescriptionId() { return 2; }
unsigned TitleId() { return 3; }

int Settings(QWidget*)
{
    ++g_counts[6];
    if (PANE_SETTINGS == 3)
        throw std::runtime_error("settings failed");
    return PANE_SETTINGS == 1 ? 1 : 0;
}

void Second(QWidget*)
{
    ++g_counts[5];
    if (PANE_SECOND == 2)
        throw std::runtime_error("second function failed");
}

tagDLVAPP g_app = {nullptr,        nullptr, &Create, &Release, &BitmapId, &DescriptionId, &TitleId,
                   PANE_SETTINGS ? &Settings : nullptr, PANE_SECOND ? &Second : nullptr, nullptr};

// A 16 × 16 24-bit BMP file: a square of the module's colour on white.
const unsigned char* Icon(unsigned* size)
{
    static unsigned char bmp[14 + 40 + 16 * 48];
    if (!bmp[0]) {
        auto put32 = [](unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(bmp + 2, sizeof bmp);
        put32(bmp + 10, 54);
        put32(bmp + 14, 40);
        put32(bmp + 18, 16);
        put32(bmp + 22, 16);
        bmp[26] = 1;
        bmp[28] = 24;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                unsigned char* px = bmp + 54 + y * 48 + x * 3;
                const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
                const uint32_t rgb = inside ? uint32_t(PANE_ICON) : 0xFFFFFFu;
                px[0] = uint8_t(rgb);
                px[1] = uint8_t(rgb >> 8);
                px[2] = uint8_t(rgb >> 16);
            }
    }
    *size = sizeof bmp;
    return bmp;
}

} // namespace

#ifndef PANE_NO_ENTRY
PANE_EXPORT tagDLVAPP* GetApplication()
{
    ++g_counts[4];
    return &g_app;
}
#endif

PANE_EXPORT const char* MirSatelliteString(unsigned id)
{
    return id == 2 ? PANE_DESCRIPTION : id == 3 ? PANE_TITLE : nullptr;
}

PANE_EXPORT const unsigned char* MirSatelliteBitmap(unsigned id, unsigned* size)
{
    *size = 0;
    return id == 1 && PANE_ICON != 0 ? Icon(size) : nullptr;
}

PANE_EXPORT void TestPaneCounts(int* out) { std::memcpy(out, g_counts, sizeof g_counts); }

// Calls "DockFromDLV" of the tab page the pane lives in, as a module reaching the program does.
PANE_EXPORT intptr_t TestPaneAskHost(unsigned code, intptr_t data)
{
    QWidget* page = g_app.pane ? g_app.pane->parentWidget() : nullptr;
    const auto call = page ? reinterpret_cast<DockFromDLVFn>(page->property(kDockFromDLV).value<quintptr>()) : nullptr;
    return call ? call(page, code, data) : -1;
}
