// Playing a dxf::Drawing into an enhanced metafile: drawing units to metafile units, colour and
// line-style resolution through layers and block references, and one pen and brush per
// colour and style.
#include "dxfdrawing.h"

#include "emfwriter.h"

#include <cmath>
#include <map>

namespace dxf {

std::array<uint8_t, 3> PaletteColor(int n)
{
    static const std::array<uint8_t, 3> kFirst[10] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0},   {0, 255, 0},
                                                      {0, 255, 255}, {0, 0, 255},   {255, 0, 255},   {255, 255, 255},
                                                      {255, 255, 255}, {255, 255, 255}};
    if (n < 0 || n > 255)
        return {255, 255, 255};
    if (n < 10)
        return kFirst[n];
    if (n >= 250) {
        if (n == 255)
            return {255, 255, 255};
        const uint8_t g = uint8_t(84 + 34 * (n - 250));
        return {g, g, g};
    }
    static const int kLevel[5] = {255, 165, 127, 76, 38};
    const int hue = (n - 10) / 10, j = (n - 10) % 10;
    const int level = kLevel[j / 2];
    // The pure hue at the level: sectors of 60 degrees between primaries and secondaries.
    const double degrees = hue * 15.0;
    const int sector = int(degrees / 60.0);
    const double f = (degrees - sector * 60.0) / 60.0;
    const int rising = int(level * f), falling = int(level * (1.0 - f));
    int c[3] = {0, 0, 0};
    switch (sector) {
    case 0: c[0] = level; c[1] = rising; break;   // red to yellow
    case 1: c[0] = falling; c[1] = level; break;  // yellow to green
    case 2: c[1] = level; c[2] = rising; break;   // green to cyan
    case 3: c[1] = falling; c[2] = level; break;  // cyan to blue
    case 4: c[0] = rising; c[2] = level; break;   // blue to magenta
    default: c[0] = level; c[2] = falling; break; // magenta to red
    }
    if (j & 1)
        for (int& v : c)
            v = (v + level) / 2;
    if (level == 165)
        for (int& v : c)
            v = v == 123 ? 124 : v == 144 ? 145 : v;
    return {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
}

namespace {

constexpr uint32_t kSystemFont = 0x8000000Du;
// Block references nested deeper than this are not expanded (a block that references itself).
constexpr int kMaxDepth = 32;
// Drawing work in all, counting every entity drawn and every polyline vertex: block references
// can multiply a small file without bound, and a drawing that needs more than this (or more
// metafile than the recorder's budget) is not loaded at all rather than shown cut off.
constexpr uint64_t kMaxWork = 4000000;

struct Frame {
    const Entity* ref;
    Transform outer;
};

class Renderer {
public:
    Renderer(const Drawing& d, emf::Recorder& out, const Transform& base) : m_d(d), m_out(out), m_current(base) {}

    void DrawList(const std::vector<Entity>& list, int depth);
    void Finish();
    // The drawing did not fit the work or the metafile's budget.
    bool Overflowed() const { return m_work > kMaxWork || m_out.Full(); }

private:
    int ResolveColor(const Entity& e) const;
    bool Dotted(const Entity& e) const;
    void UsePen(const Entity& e, bool needBrush, bool forText);
    emf::Point Map(double x, double y) const
    {
        double ox, oy;
        m_current.Apply(x, y, ox, oy);
        auto clampi = [](double v) { return int32_t(std::clamp(v, -2e9, 2e9)); };
        return {clampi(ox), clampi(oy)};
    }
    void Draw(const Entity& e, int depth);

    struct Cached {
        uint32_t pen = 0, brush = 0;
        bool textColorSet = false;
    };

    const Drawing& m_d;
    emf::Recorder& m_out;
    Transform m_current;
    std::vector<Frame> m_stack;
    std::map<std::pair<int, bool>, Cached> m_cache;
    std::pair<int, bool> m_textKey{-1, false};
    uint32_t m_selectedPen = 0, m_selectedBrush = 0;
    emf::Point m_last{32767, 32767};
    uint64_t m_work = 0;
};

int Renderer::ResolveColor(const Entity& e) const
{
    int c = e.color;
    if (c == 0) { // by block: the innermost reference that says more
        c = 7;
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->ref->color != 0) {
                c = it->ref->color;
                if (c == -257 || c == 256)
                    c = it->ref->layer >= 0 ? std::abs(m_d.layers[size_t(it->ref->layer)].color) : 7;
                break;
            }
        }
    } else if (c == -257 || c == 256) {
        c = e.layer >= 0 ? std::abs(m_d.layers[size_t(e.layer)].color) : 7;
    } else if (c < 0) {
        c = -c;
    }
    if (c < 0 || c > 255)
        c = 7; // outside the palette
    const auto rgb = PaletteColor(c);
    if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255)
        c = 0; // white would vanish on a white page
    return c;
}

bool Renderer::Dotted(const Entity& e) const
{
    int lt = e.linetype;
    if (lt == -1) {
        lt = -3;
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
            if (it->ref->linetype != -1) {
                lt = it->ref->linetype;
                break;
            }
    }
    if (lt == -2)
        lt = e.layer >= 0 ? m_d.layers[size_t(e.layer)].linetype : -3;
    return lt >= 0 && size_t(lt) < m_d.linetypes.size() && m_d.linetypes[size_t(lt)].dashes >= 2;
}

void Renderer::UsePen(const Entity& e, bool needBrush, bool forText)
{
    const int color = ResolveColor(e);
    const bool dotted = Dotted(e);
    const auto key = std::make_pair(color, dotted);
    Cached& c = m_cache[key];
    const auto rgb = PaletteColor(color);
    const uint32_t ref = emf::Rgb(rgb[0], rgb[1], rgb[2]);
    if (!c.pen) {
        c.pen = m_out.CreatePen(dotted ? emf::kPenDot : emf::kPenSolid, 1, ref);
        c.brush = m_out.CreateSolidBrush(ref);
    }
    if (m_selectedPen != c.pen) {
        m_out.Select(c.pen);
        m_selectedPen = c.pen;
    }
    if (needBrush && m_selectedBrush != c.brush) {
        m_out.Select(c.brush);
        m_selectedBrush = c.brush;
    }
    if (forText && m_textKey != key) {
        m_out.SetTextColor(ref);
        m_textKey = key;
    }
}

void Renderer::DrawList(const std::vector<Entity>& list, int depth)
{
    for (const Entity& e : list) {
        m_work += 1 + e.vertices.size();
        if (Overflowed())
            return;
        Draw(e, depth);
    }
}

void Renderer::Draw(const Entity& e, int depth)
{
    auto nullBrush = [&]() {
        if (m_selectedBrush) {
            m_out.Select(emf::kStockNullBrush);
            m_selectedBrush = 0;
        }
    };
    switch (e.type) {
    case EntityType::Point: {
        UsePen(e, false, false);
        const int c = ResolveColor(e);
        const auto rgb = PaletteColor(c);
        m_out.SetPixel(Map(e.v[0], e.v[1]), emf::Rgb(rgb[0], rgb[1], rgb[2]));
        break;
    }
    case EntityType::Line: {
        UsePen(e, false, false);
        const emf::Point a = Map(e.v[0], e.v[1]), b = Map(e.v[2], e.v[3]);
        if (b.x == m_last.x && b.y == m_last.y) { // continue from the shared end back to the start
            m_out.LineTo(a);
            m_last = a;
        } else {
            if (a.x != m_last.x || a.y != m_last.y)
                m_out.MoveTo(a);
            m_out.LineTo(b);
            m_last = b;
        }
        break;
    }
    case EntityType::Polyline: {
        UsePen(e, false, false);
        std::vector<emf::Point> pts;
        pts.reserve(e.vertices.size());
        for (const auto& v : e.vertices)
            pts.push_back(Map(v[0], v[1]));
        m_out.Polyline(pts);
        break;
    }
    case EntityType::Circle: case EntityType::Arc: {
        UsePen(e, false, false);
        nullBrush();
        const emf::Point c = Map(e.v[0], e.v[1]);
        const double r = std::clamp(e.v[2] * std::hypot(m_current.m11, m_current.m12), 0.0, 1e9);
        const int32_t ri = int32_t(r);
        if (e.type == EntityType::Circle) {
            m_out.Ellipse(c.x - ri, c.y - ri, c.x + ri + 1, c.y + ri + 1);
        } else {
            emf::Point s = Map(e.vertices[0][0], e.vertices[0][1]), en = Map(e.vertices[1][0], e.vertices[1][1]);
            if (m_current.m11 * m_current.m22 - m_current.m12 * m_current.m21 > 0)
                std::swap(s, en);
            m_out.Arc(c.x - ri, c.y - ri, c.x + ri + 1, c.y + ri + 1, s, en);
        }
        break;
    }
    case EntityType::Trace: case EntityType::Solid: case EntityType::Face: {
        const bool filled = e.type == EntityType::Solid;
        UsePen(e, filled, false);
        if (!filled)
            nullBrush();
        // Solids and traces list their corners in zigzag order (1, 2, 4, 3 around the
        // outline); faces go round in order.
        const int order[4] = {0, 1, e.type == EntityType::Face ? 2 : 3, e.type == EntityType::Face ? 3 : 2};
        std::vector<emf::Point> pts;
        const bool triangle = e.v[6] == e.v[4] && e.v[7] == e.v[5];
        for (int i : order) {
            if (triangle && i == 3)
                continue;
            pts.push_back(Map(e.v[2 * i], e.v[2 * i + 1]));
        }
        m_out.Polygon(pts);
        break;
    }
    case EntityType::Insert: {
        if (depth >= kMaxDepth || e.block < 0 || size_t(e.block) >= m_d.blocks.size())
            break;
        m_stack.push_back({&e, m_current});
        m_current = e.placement.Then(m_current);
        DrawList(m_d.blocks[size_t(e.block)].entities, depth + 1);
        m_current = m_stack.back().outer;
        m_stack.pop_back();
        break;
    }
    case EntityType::Text: {
        UsePen(e, false, true);
        const Transform t = e.placement.Then(m_current);
        emf::Font f;
        f.height = -int32_t(std::clamp(std::hypot(t.m21, t.m22), 0.0, 1e6));
        f.width = int32_t(std::clamp(std::hypot(t.m11, t.m12), 0.0, 1e6));
        // Escapement counts counterclockwise on the page, whose y runs downwards.
        f.escapement = t.rotated ? int32_t(std::lround(std::atan2(-t.m12, t.m11) * 1800.0 / M_PI)) : 0;
        f.weight = 400;
        f.outPrecision = 4;
        f.clipPrecision = 48;
        f.quality = 1;
        f.pitchAndFamily = 32;
        f.face = u"Arial";
        const uint32_t font = m_out.CreateFont(f);
        m_out.Select(font);
        double x, y;
        t.Apply(0, 0, x, y);
        m_out.TextOut({int32_t(std::clamp(x, -2e9, 2e9)), int32_t(std::clamp(y, -2e9, 2e9))}, emf::AnsiToUtf16(e.text));
        m_out.Select(kSystemFont);
        m_out.Delete(font);
        break;
    }
    }
}

void Renderer::Finish()
{
    if (m_selectedPen)
        m_out.Select(emf::kStockBlackPen);
    if (m_selectedBrush)
        m_out.Select(emf::kStockBlackBrush);
    for (auto& [key, c] : m_cache) {
        m_out.Delete(c.pen);
        m_out.Delete(c.brush);
    }
}

}  // namespace

HGLOBALMEM RenderDrawing(const Drawing& d)
{
    if (d.full.Empty() || d.own.Empty())
        return nullptr;
    // Whole metafile units per drawing unit, so the larger side spans about 32000 units; drawings
    // too large for that get a fractional scale, and tiny ones stop where the units per inch
    // (scale × 72) still fit the holder.
    const double w = std::ceil(d.full.maxX - d.full.minX + 1), h = std::ceil(d.full.maxY - d.full.minY + 1);
    double scale = std::trunc(32000.0 / std::max(w, h));
    if (scale < 1)
        scale = 32000.0 / std::max(w, h);
    scale = std::min(scale, 910.0);
    const int32_t margin = int32_t((int64_t(scale) + 15) / 16);
    const int32_t width = margin + int32_t(std::trunc(scale * (d.own.maxX - d.own.minX)));
    const int32_t height = margin + int32_t(std::trunc(scale * (d.own.maxY - d.own.minY)));
    const uint32_t unitsPerInch = uint32_t(std::max(1.0, std::round(scale * 72)));

    Transform base;
    base.m11 = scale;
    base.m22 = -scale;
    base.tx = -d.own.minX * scale;
    base.ty = d.own.maxY * scale;

    emf::Recorder out(width, height, unitsPerInch);
    out.SetMapping(0, 0, width, height, width, height);
    out.SetTextAlign(emf::kTaBottom);
    out.SetBkMode(emf::kTransparent);
    out.Select(emf::kStockNullBrush);
    Renderer r(d, out, base);
    r.DrawList(d.entities, 0);
    if (r.Overflowed())
        return nullptr;
    r.Finish();
    return emf::MakeVectorImage(out.Finish(), width, height, unitsPerInch);
}

}  // namespace dxf
