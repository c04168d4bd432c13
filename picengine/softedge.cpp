// Soft edges: a 24-bit picture fades to white towards its borders, or towards the edges of the
// effect's outline (everything outside the outline taking the effect's outside colour).
#include <algorithm>
#include <vector>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "outlinerec.h"

namespace {

struct Span {
    int start, end;
};

// Runs of inside pixels of one line; a run ends at the first pixel after it, or at the line's
// last pixel when it reaches the end.
void SpansOf(const std::vector<uint8_t>& inside, std::vector<Span>& spans)
{
    spans.clear();
    const int n = int(inside.size());
    for (int i = 0; i < n;) {
        if (!inside[size_t(i)]) {
            ++i;
            continue;
        }
        const int s = i;
        while (i < n && inside[size_t(i)])
            ++i;
        spans.push_back({s, i < n ? i : n - 1});
    }
}

// The feather rule for position p of a line: the pixel's new channels from its old ones, or false
// when it stays as it is.
bool Feather(int p, int w, const std::vector<Span>& spans, const uint8_t* old, uint8_t* out)
{
    for (const Span& sp : spans) {
        if (p < sp.start)
            return false;
        if (p > sp.end)
            continue;
        const int a = sp.start + w, b = sp.end - w;
        int d;
        if (a < p && p < b)
            return false;
        if (p < a)
            d = a - p;
        else if (p > b)
            d = p - b;
        else
            continue;
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(std::min(255, old[c] + fw::MulDiv(255 - old[c], d, w)));
        return true;
    }
    return false;
}

} // namespace

int SoftenImageEdges(HGLOBALMEM image, const tagIMGEFFECT* effect, int bezier)
{
    if (!image || !effect)
        return 0;
    pic::Locked lock(image);
    const auto ref = pic::DibRef::Of(lock.span());
    if (!ref || ref->Bits() != 24 || ref->Header().compression != fw::kBiRgb)
        return 0;
    const int w = ref->Width(), h = ref->Height();
    const int wx = fw::MulDiv(w, effect->nSoftEdge, 200), wy = fw::MulDiv(h, effect->nSoftEdge, 200);
    std::optional<pic::Figures> figures;
    if (effect->pOutline) {
        figures = pic::PixelFiguresOf(effect, w, h);
        if (!figures)
            return 1; // an outline in an empty frame: nothing to follow
    }
    if (wx <= 0 && wy <= 0)
        return 1;
    QImage inside;
    if (figures) {
        inside = OutlineCoverage(w, h, figures->View(), bezier != 0);
        if (inside.isNull())
            return 1;
    }
    const uint32_t outsideColour = effect->crTransparent == -1 ? 0xFFFFFF : uint32_t(effect->crTransparent);
    const uint8_t outsideBgr[3] = {uint8_t(fw::GetBValue(outsideColour)), uint8_t(fw::GetGValue(outsideColour)),
                                   uint8_t(fw::GetRValue(outsideColour))};
    uint8_t* base = lock.data();
    auto pixel = [&](int x, int y) { return base + ref->Layout().RowOffset(y) + 3 * size_t(x); };
    std::vector<uint8_t> work(3 * size_t(std::max(w, h)));
    std::vector<uint8_t> in;
    std::vector<Span> spans;

    for (int y = 0; y < h; ++y) {
        std::copy(pixel(0, y), pixel(0, y) + 3 * size_t(w), work.begin());
        if (figures) {
            in.assign(inside.constScanLine(y), inside.constScanLine(y) + w);
            for (int x = 0; x < w; ++x)
                if (!in[size_t(x)])
                    std::copy(outsideBgr, outsideBgr + 3, pixel(x, y));
            SpansOf(in, spans);
        } else {
            spans.assign(1, Span{0, w - 1});
        }
        if (wx > 0)
            for (int x = 0; x < w; ++x)
                Feather(x, wx, spans, work.data() + 3 * size_t(x), pixel(x, y));
    }
    if (wy > 0) {
        in.resize(size_t(h));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                std::copy(pixel(x, y), pixel(x, y) + 3, work.begin() + 3 * y);
                if (figures)
                    in[size_t(y)] = inside.constScanLine(y)[x];
            }
            if (figures)
                SpansOf(in, spans);
            else
                spans.assign(1, Span{0, h - 1});
            for (int y = 0; y < h; ++y)
                Feather(y, wy, spans, work.data() + 3 * size_t(y), pixel(x, y));
        }
    }
    return 1;
}
