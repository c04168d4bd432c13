// Reads drawing objects and auto-shapes from arbitrary bytes: a damaged record must end in a clean
// failure, never a crash, a leak or an unbounded allocation, and whatever reads must store and
// read again to the same bytes. What reads is then outlined for a device, given its typed path
// and hit-tested, which must leave its stored bytes as they were; auto-shapes are also drawn,
// laid out again, rescaled and flipped. The first byte picks the class.
//
// With DRAWREC_WRITE_SEEDS=<folder> the target writes one stored object of each class there and
// exits, which is how the committed seeds were made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "editing/zelop.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/modelprompt.h"
#include "shapes/blockarrow.h"
#include "shapes/template.h"

namespace {

constexpr int kClasses = 15;

std::unique_ptr<TCDrawObj> Make(int which)
{
    switch (which) {
    case 0: return std::make_unique<TCDrawLine>();
    case 1: return std::make_unique<TCDrawRectangle>();
    case 2: return std::make_unique<TCDrawRoundRect>();
    case 3: return std::make_unique<TCDrawArc>();
    case 4: return std::make_unique<TCDrawPie>();
    case 5: return std::make_unique<TCDrawEllipse>();
    case 6: return std::make_unique<TCDrawPoly>();
    case 7: return std::make_unique<TCLinker>();
    case 8: return std::make_unique<TCTexture>();
    default: return CreateAutoShapeByFamily(TCTemplate::kBaseTag + uint32_t(which - 9));
    }
}

std::vector<uint8_t> Store(TCDrawObj& o)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, nullptr);
    o.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

bool Load(const std::vector<uint8_t>& bytes, TCDrawObj& o)
{
    try {
        fw::MemFile file(bytes);
        fw::Archive ar(&file, fw::Archive::Load, 4096, nullptr);
        o.Serialize(ar);
        return true;
    } catch (const fw::Exception&) {
        return false;
    }
}

void WriteSeeds(const char* folder)
{
    for (int i = 0; i < kClasses; ++i) {
        std::unique_ptr<TCDrawObj> o = Make(i);
        o->SetPoints({{0, 0}, {400, 300}, {800, 0}});
        o->SetArrowStyles(i % 3, 1);
        if (auto* t = dynamic_cast<TCTexture*>(o.get()))
            t->SetOutline(o->GetPoints(), {6, 2, 3}, false), t->SetTextAndFont(QStringLiteral("ab"), nullptr, 1, 2, nullptr);
        if (auto* s = dynamic_cast<TCTemplate*>(o.get())) {
            s->CreateShape({0, 0, 800, 600}, i == 9 ? 0 : i == 10 ? 200 : i == 11 ? 300 : i == 12 ? 400 : i == 13 ? 308 : 500);
            s->m_outline = {{{0, 0}, {800, 600}}, {6, 1}};
            s->m_sitePoints = {{400, 0}};
            s->AddAttachment(3, 1);
        }
        std::vector<uint8_t> bytes = Store(*o);
        bytes.insert(bytes.begin(), uint8_t(i));
        std::ofstream(std::string(folder) + "/class" + std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Block arrows whose values divide by zero: a ribbon without shaft, a four-way arrow with
    // its heads as wide as its shafts, a callout box of no size.
    const std::pair<int, std::vector<int32_t>> arrows[] = {
        {530, {125, 75, 250, 150, 0, 75}}, {619, {100, 100, 100, 100, 100, 100}}, {601, {50, 50, 80, 80, 40, 40, 0, 0, 0, 0}}};
    for (const auto& [code, values] : arrows) {
        TCBlockArrow a;
        a.CreateShape({0, 0, 1000, 600}, code);
        std::copy(values.begin(), values.end(), a.m_adjust);
        std::vector<uint8_t> bytes = Store(a);
        bytes.insert(bytes.begin(), uint8_t(9 + 5));
        std::ofstream(std::string(folder) + "/blockarrow" + std::to_string(code), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// Outlines the object as a draw would, at two zooms, in both outline forms, and its typed path.
void Outline(TCDrawObj& o)
{
    fw::DC dc;
    for (int zoom : {100, 250}) {
        TCDrawContext ctx;
        ctx.zoom = zoom;
        TCPathFlattener first, second;
        TCDPen pen;
        TCDBrush fill;
        TCDShade shade;
        TCDArrow start, end;
        o.PrepareDeviceOutline(dc, ctx, 100, 200, first, second, pen, fill, shade, start, end);
        std::vector<TPoint> points;
        std::vector<int32_t> counts;
        int figures = 0;
        for (int32_t form : {0, 1, 0x100})
            o.TransformForOutput(points, counts, figures, ctx, 100, 200, 5000, 5000, &form);
        TRect extent;
        o.ZoomCorners(extent, nullptr, ctx, 100, 200);
    }
    TCTypedPath path;
    o.GetPath(path);
    (void)o.GetLineExtent();
}

// An auto-shape is drawn on a screen and into a metafile, hit-tested, then laid out again,
// rescaled and flipped: drawing and hit tests give every device conversion back (once a drawing
// has laid the shape out for its rectangle, drawing again stores the same bytes), and nothing
// may crash or run away.
void ShapeWork(TCTemplate& s)
{
    static fw::ImageDC* screen = new fw::ImageDC(64, 64);
    TCDrawContext ctx;
    ctx.zoom = 10;
    const TRect rect{100, 200, 100 + TCTemplate::WidthOf(s.GetFrameRect()) / 2, 200 + TCTemplate::HeightOf(s.GetFrameRect()) / 2};
    // The first drawing may lay the shape out for the rectangle, the second may drop the
    // connectors of a shape that still has no paths; from then on drawing changes nothing.
    s.DrawWithMode(*screen, rect, ctx, 0);
    s.DrawWithMode(*screen, rect, ctx, 0);
    const std::vector<uint8_t> drawn = Store(s);
    s.DrawWithMode(*screen, rect, ctx, 0);
    fw::EmfRecorder emf(QRect(), 96);
    s.DrawWithMode(emf, rect, ctx, 1);
    (void)emf.Finish();
    for (TPoint p : {TPoint{0, 0}, TPoint{400, 300}})
        (void)s.HitTestShapeAt(96, 96, 100, p, 0);
    if (Store(s) != drawn) {
        std::fprintf(stderr, "drawing or a hit test changed the stored shape\n");
        std::abort();
    }
    std::vector<int32_t> counts;
    (void)s.GetFlatSecondPathCounted(counts);
    (void)s.TakeDevicePoints();
    TRect bounds;
    s.GetDrawBounds(bounds, 3);
    s.FlipHorizontal();
    s.FlipVertical();
    const TRect frame = s.GetFrameRect();
    s.OffsetPoints({0, 0, frame.right / 2 + 7, frame.bottom / 3 + 5}, 0);
    s.OffsetPoints({0, 0, 700, 500}, 1);
    for (int i = 0; i < 3; ++i) {
        TPoint p{350 - 100 * i, 250};
        s.ConstrainHandlePoint(p, i);
        s.MoveAdjustHandle(p, i);
    }
    s.DrawWithMode(*screen, {0, 0, 700, 500}, ctx, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetModelMessageHook([](int, const std::vector<int>&) {});
    if (const char* folder = std::getenv("DRAWREC_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

// A block arrow as loaded (any code, handles and adjust values): its paths rebuilt, every handle
// constrained, dragged to the end and fed back, and its frame rescaled; nothing may crash, overflow
// or run away.
void BlockArrowWork(TCBlockArrow& a)
{
    static fw::ImageDC* screen = new fw::ImageDC(64, 64);
    a.BuildOutline();
    a.BuildSecondPath();
    TRect bounds;
    a.GetShapeBounds(bounds);
    for (int i = 0; i < 7; ++i) {
        TPoint p{350 - 90 * i, 250 + 40 * i};
        a.ConstrainHandlePoint(p, i);
        a.DrawHandleDragFeedback(*screen, {3, 4, 60, 60}, {30, 20}, i);
        TPoint shift;
        a.DragHandle(p, i, shift);
        (void)a.GetHandleCursor(i);
    }
    (void)a.ScaleToRect({0, 0, 1, 900});
    (void)a.ScaleToRect({0, 0, 900, 0});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % kClasses;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    std::unique_ptr<TCDrawObj> first = Make(which);
    if (!Load(bytes, *first))
        return 0;
    (void)first->GetRecordSize();
    (void)first->Clone();
    const std::vector<uint8_t> stored = Store(*first);
    std::unique_ptr<TCDrawObj> second = Make(which);
    if (!Load(stored, *second) || Store(*second) != stored) {
        std::fprintf(stderr, "a stored object did not read back to the same bytes\n");
        std::abort();
    }
    // Hit tests through a view at 96 dpi: a test must leave the object as it was.
    static TCZelOp* op = new TCZelOp;
    TCFrame frame;
    frame.m_type = TCFrame::kRectangle;
    frame.m_rect = {1000, 1000, 6000, 5000};
    for (TPoint p : {TPoint{0, 0}, TPoint{400, 300}, TPoint{-20, 7000}})
        second->HitTest(op, nullptr, p, &frame);
    if (Store(*second) != stored) {
        std::fprintf(stderr, "a hit test changed the stored object\n");
        std::abort();
    }
    Outline(*second);
    if (auto* shape = dynamic_cast<TCTemplate*>(second.get()))
        ShapeWork(*shape);
    if (auto* arrow = dynamic_cast<TCBlockArrow*>(second.get()))
        BlockArrowWork(*arrow);
    return 0;
}
