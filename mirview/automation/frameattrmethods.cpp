// The frame attribute methods: the line, fill, shadow and arrowheads of the selected frames, their
// border shapes, text margins, auto-size bits and wrap side. A text-bearing frame is changed
// through its border shape (when it has one), a drawing frame through its drawing object. No undo
// record is kept: the methods that change something empty the history instead.
#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "shapes/border.h"
#include "table/cellrange.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// The two bits are used only as a pair: TextFrameAutoSize sets or clears 0x3000 in the frame's
// flags in one go.
constexpr uint32_t kAutoResize = 0x1000; // option bit 4
constexpr uint32_t kAutoWidth = 0x2000;  // option bit 5

// Red sits in the lowest byte: 255, 128, 0 gives 0x0080FF. Each part is cut to its low 8 bits, so
// -1 counts as 255.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16; }
// Reads three arguments in a row starting at `first`. A -1 is not special here; a caller that
// gives it a meaning has to test for it before.
uint32_t RgbArgs(const QVariantList& a, int first) { return Rgb(I2(a, first), I2(a, first + 1), I2(a, first + 2)); }

// Null when the frame has no attribute object and also when it has one of another class; callers
// treat both as a frame without a border shape.
TCTemplate* BorderShape(TCFrame* f) { return dynamic_cast<TCTemplate*>(f->GetGrapAtt()); }
TCDrawObj* DrawObject(TCFrame* f) { return dynamic_cast<TCDrawObj*>(f->GetContent()); }

// What an attribute changes on a frame: its border shape or its drawing object.
struct Target {
    // Borrowed from the frame. Both pointers lead to the same object, seen through two of its
    // classes, and become stale once the frame gets another shape.
    TCGrapAtt* att = nullptr;
    TCDrawObj* draw = nullptr; // the drawing object (also for a border shape)
    // Kept apart from `att` because a drawing frame counts even when its content is no drawing
    // object and there is nothing to set.
    bool counts = false;       // the frame counts as a change
};

// A text-bearing frame without a border shape yields no target and does not count; neither does a
// frame that is neither text-bearing nor a drawing. Code that gives a frame a new shape has to
// call this afterwards, or it would miss that shape.
Target TargetOf(TCFrame* f)
{
    Target t;
    if (f->IsTextBearing()) {
        TCTemplate* shape = BorderShape(f);
        t.att = shape;
        t.draw = shape;
        t.counts = shape != nullptr;
    } else if (TCFrame::IsDrawingType(f->m_type)) {
        t.draw = DrawObject(f);
        t.att = t.draw;
        t.counts = true;
    }
    return t;
}

// The selection redrawn, the document marked modified and its history emptied.
void AfterChange(const Resolved& r)
{
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    r.doc->SetModifiedMark(true);
    // The changes were made without a record, so an older step left in the history would run on
    // frames that no longer look as it expects.
    ClearUndoHistory(r.doc, r.op);
}

// The attribute pattern: `set` on the target of every selected frame.
template <typename Set>
QVariant ForTargets(const QVariantList& a, Set set)
{
    // Works on the selection of the document named by argument 0. The caller converts its other
    // arguments beforehand and captures them in `set`, which runs once for each frame that has a
    // target.
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc || !r.op->GetSelection())
        return Bool(false);
    bool changed = false;
    for (TCFrame* f : r.op->GetSelection()->GetFrames()) {
        Target t = TargetOf(f);
        if (t.att)
            set(*t.att, t.draw);
        changed = changed || t.counts;
    }
    // With no frame counted, the document is neither marked modified nor loses its history.
    if (!changed)
        return Bool(false);
    AfterChange(r);
    return Bool(true);
}

// Arrowheads: drawing frames only.
template <typename Set>
QVariant ForDrawings(const QVariantList& a, Set set)
{
    // Text-bearing frames are passed over even if they have a border shape, although that shape is
    // a drawing object as well.
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc || !r.op->GetSelection())
        return Bool(false);
    bool changed = false;
    for (TCFrame* f : r.op->GetSelection()->GetFrames())
        if (TCFrame::IsDrawingType(f->m_type)) {
            if (TCDrawObj* d = DrawObject(f))
                set(*d);
            // Set outside the inner test, to match TargetOf: a drawing frame counts even if it has
            // no object to change.
            changed = true;
        }
    if (!changed)
        return Bool(false);
    AfterChange(r);
    return Bool(true);
}

// The metrics are worked out from the width, so both have to change together; setting m_width
// alone would leave them at the old width.
void SetPenWidth(TCDPen& pen, int width)
{
    pen.m_width = width;
    pen.UpdateWidthMetrics();
}

// A pattern of 0 turns a solid fill into none.
void SetFillPattern(TCGrapAtt& g, int pattern)
{
    g.m_brush.m_pattern = uint8_t(pattern);
    // Only kind 1 falls back to 0; the gradient kinds keep theirs. The reverse is not done: a
    // pattern other than 0 leaves kind 0 as it is, and FrameBorderFillAllColour raises it itself.
    if (pattern == 0 && g.m_brush.m_fillKind == 1)
        g.m_brush.m_fillKind = 0;
}

// A new border shape for a text-bearing frame, fitted to its rectangle with the code; its adjust
// values stay unset unless reset is asked for.
TCTemplate* GiveBorderShape(TCFrame* f, int code, bool resetAdjustValues = false)
{
    auto shape = std::make_unique<TCBorder>();
    if (resetAdjustValues)
        shape->ResetAdjustValues();
    shape->CreateShape(f->m_rect, code);
    // Taken before the move, which leaves `shape` empty. The frame owns the object from then on,
    // and the pointer is good only as long as the frame keeps it.
    TCTemplate* raw = shape.get();
    f->SetGrapAtt(std::move(shape));
    return raw;
}

// The shape of a text-bearing frame changed to a code; another family's object replaces it.
void ChangeShapeCode(TCFrame* f, int code)
{
    // ConvertForCode either returns a replacement, which the frame then takes over, or null, and
    // the present object stays. `shape` must not be used after the replacement is set, since the
    // frame has let go of the old object.
    TCTemplate* shape = BorderShape(f);
    if (!shape)
        shape = GiveBorderShape(f, code);
    if (std::unique_ptr<TCTemplate> other = shape->ConvertForCode(f->m_rect, code))
        f->SetGrapAtt(std::move(other));
}

QVariant FrameBorderType(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.op->GetSelection())
        return Bool(false);
    int code = I2(a, 1);
    // Codes 1 to 99 are a short form for 201 to 299, so 5 becomes 205. All other values, 0 and 100
    // among them, go through unchanged.
    if (code >= 1 && code <= 99)
        code += 200;
    bool met = false;
    for (TCFrame* f : r.op->GetSelection()->GetFrames())
        if (f->IsTextBearing()) {
            ChangeShapeCode(f, code);
            met = true;
        }
    if (!met)
        return Bool(false);
    AfterChange(r);
    return Bool(true);
}

// Margins of one frame: the border shape's text margins (then the shape's effective insets as
// the frame's own), or the frame's inner margins; -1 keeps a value.
void ApplyMargins(TCFrame* f, const int32_t given[4])
{
    // Takes the four values in the order left, top, right, bottom: {10, -1, -1, 20} changes left
    // and bottom only. Zero is a real margin and is stored.
    auto merge = [&](TRect& m) {
        int32_t* v[4] = {&m.left, &m.top, &m.right, &m.bottom};
        for (int i = 0; i < 4; ++i)
            if (given[i] != -1)
                *v[i] = given[i];
    };
    TCTemplate* shape = f->IsTextBearing() ? BorderShape(f) : nullptr;
    if (shape) {
        // The margins are merged in a copy and handed back through the setter. The insets are read
        // only after that, because they come from the shape and can differ from the margins given.
        TRect m = shape->m_textMargins;
        merge(m);
        shape->SetTextMargins(m.left, m.top, m.right, m.bottom);
        f->m_insets = shape->GetTextInsets();
    } else {
        merge(f->m_insets);
    }
}

// A change of margins alters the room for the text, so this has to run after ApplyMargins. Frames
// that hold no text or have no first line are left out.
void ReflowText(CZelDoc* doc, TCFrame* f)
{
    if (f->IsTextBearing() && f->GetFirstLine())
        ReflowLines(doc, f->GetFirstLine(), nullptr, 0);
}

QVariant FrameBorderMargin(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.op->GetSelection())
        return Bool(false);
    const int32_t given[4] = {I2(a, 1), I2(a, 2), I2(a, 3), I2(a, 4)};
    // A copy of its own, so the loop does not depend on the selection's list while lines are being
    // reflowed.
    const std::vector<TCFrame*> frames = r.op->GetSelection()->GetFrames();
    // No frame is left out by type: ApplyMargins handles those without a border shape through
    // their own insets. Only an empty selection makes the method answer false.
    for (TCFrame* f : frames) {
        ApplyMargins(f, given);
        ReflowText(r.doc, f);
    }
    if (frames.empty())
        return Bool(false);
    AfterChange(r);
    return Bool(true);
}

QVariant FrameBorderFillAtt(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.op->GetSelection())
        return Bool(false);
    const int preset = I2(a, 1), pattern = I2(a, 2);
    const uint32_t color = RgbArgs(a, 3);
    bool met = false;
    for (TCFrame* f : r.op->GetSelection()->GetFrames()) {
        // A text-bearing frame without a shape gets one first, so that TargetOf below finds
        // something to fill.
        if (f->IsTextBearing() && !BorderShape(f))
            GiveBorderShape(f, preset);
        Target t = TargetOf(f);
        if (t.att) {
            t.att->SetGradientPreset(preset);
            // Comes after the preset, because SetFillPattern looks at the fill kind as it stands
            // at that moment.
            SetFillPattern(*t.att, pattern);
            t.att->SetFillForeColor(color);
        }
        met = met || f->IsTextBearing() || TCFrame::IsDrawingType(f->m_type);
    }
    if (!met)
        return Bool(false);
    AfterChange(r);
    return Bool(true);
}

QVariant TextFrameAutoSize(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.op->GetSelection())
        return Bool(false);
    const bool on = a.at(1).toInt() != 0;
    // Applies to each selected frame without looking at its type and touches only these two bits.
    // Any argument other than 0 switches both on.
    for (TCFrame* f : r.op->GetSelection()->GetFrames())
        f->m_flags = on ? f->m_flags | kAutoResize | kAutoWidth : f->m_flags & ~(kAutoResize | kAutoWidth);
    AfterChange(r);
    return Bool(true);
}

QVariant RunAround(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.op->GetSelection())
        return Bool(false);
    // Only the two lowest bits of the argument count, so 5 works as 1. This method marks the
    // document and empties the history itself and does not go through AfterChange.
    SetWrapSideOfFrames(r.doc, r.op->GetSelection()->GetFrames(), I2(a, 1) & 3);
    r.doc->SetModifiedMark(true);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Shadow (no document id): the active view's selection; offsets set and the shadow shown.
QVariant Shadow(TC_IF&, QVariantList& a)
{
    // The -1 takes the place of the document id, so that ForTargets can be used as it is. The two
    // offsets move from positions 0 and 1 to 1 and 2.
    QVariantList withId{-1, a.at(0), a.at(1)};
    return ForTargets(withId, [&](TCGrapAtt& g, TCDrawObj*) {
        g.m_shade.m_offsetX = I2(withId, 1);
        g.m_shade.m_offsetY = I2(withId, 2);
        // Shown even when both offsets are 0, where FrameShadeSize would hide the shadow.
        g.m_shade.m_shown = 1;
    });
}

// The frame the single-frame methods work on: the first selected, which must have the id.
TCFrame* FirstSelectedWithId(const Resolved& r, int32_t id)
{
    // A result other than null also proves that the operation object and its selection exist,
    // which is why the callers use both afterwards without testing them.
    TCFrame* f = r.op && r.op->GetSelection() ? r.op->GetSelection()->GetFirstFrame() : nullptr;
    return f && f->m_id == id ? f : nullptr;
}

QVariant FrameAtt(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = FirstSelectedWithId(r, I4(a, 1));
    if (!f)
        return Bool(false);
    // Tests the whole number before I2 shortens it, so 65535 is not mistaken for -1. Zero counts
    // as given, which lets black and a pattern of 0 be set.
    auto given = [&](int n) { return a.at(n).toInt() != -1; }; // n: the argument's number (id = 0)
    const int32_t margins[4] = {I2(a, 3), I2(a, 4), I2(a, 5), I2(a, 6)};
    // Only a fill colour (17) makes a new shape. Without it a frame that has no shape gets no
    // target, and the line, fill, shadow and arrow arguments have no effect on it.
    if (f->IsTextBearing() && !BorderShape(f) && given(17))
        GiveBorderShape(f, 0, true);
    Target t = TargetOf(f);
    if (TCGrapAtt* g = t.att) {
        TCDPen& pen = g->m_pen;
        if (given(11))
            pen.m_style = I2(a, 11);
        if (given(12))
            pen.m_color = uint32_t(I4(a, 12));
        if (given(13))
            pen.m_backColor = uint32_t(I4(a, 13));
        if (given(14))
            pen.m_pattern = uint8_t(I2(a, 14));
        if (given(15))
            SetPenWidth(pen, I2(a, 15));
        if (t.draw) {
            int32_t dx = 0, dy = 0, zoom = 0;
            t.draw->GetZoom(dx, dy, zoom);
            t.draw->SetZoom(dx, dy, zoom);
        }
        // The preset goes first, so that colours and a pattern given in the same call are applied
        // on top of it.
        if (given(16))
            g->SetGradientPreset(I2(a, 16));
        if (given(17))
            g->SetFillForeColor(uint32_t(I4(a, 17)));
        if (given(18))
            g->SetFillBackColor(uint32_t(I4(a, 18)));
        if (given(19))
            SetFillPattern(*g, I2(a, 19));
        if (given(10))
            g->m_shade.m_color = uint32_t(I4(a, 10));
        // A kind or a horizontal offset also switches the shadow on; the colour above is stored
        // without showing it.
        if (given(7) || given(8)) {
            if (given(7))
                g->m_shade.m_kind = uint8_t(I2(a, 7));
            g->m_shade.m_offsetX = I2(a, 8);
            g->m_shade.m_offsetY = I2(a, 9);
            g->m_shade.m_shown = 1;
        }
        // The styles are set as a pair, so both must be given. Unlike the two arrow methods, this
        // also reaches the border shape of a text-bearing frame.
        if (t.draw && given(20) && given(21))
            t.draw->SetArrowStyles(I2(a, 20), I2(a, 21));
    }
    // Outside the target block, so the margins apply to a frame without a shape too. It follows
    // the creation of the shape, so a new shape receives them as its text margins.
    ApplyMargins(f, margins);
    ReflowText(r.doc, f);
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    // Tells whether there was an object to take the attributes. A frame without one answers false
    // even though its margins were changed.
    return Bool(t.att != nullptr);
}

QVariant FrameGradientFromHwp(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = FirstSelectedWithId(r, I4(a, 1));
    // A text-bearing frame without a border shape is refused here; this method does not create
    // one.
    TCGrapAtt* g = f ? TargetOf(f).att : nullptr;
    if (!g)
        return Bool(false);
    const int32_t fore = I4(a, 2), back = I4(a, 3), type = I4(a, 4);
    int32_t angle = I4(a, 5), cx = I4(a, 6), cy = I4(a, 7);
    const int32_t blend = I4(a, 8);
    if (fore != -1)
        g->SetFillForeColor(uint32_t(fore));
    if (back != -1)
        g->SetFillBackColor(uint32_t(back));
    // An angle outside 0 to 360 counts as 0, and this has to be settled before the switch uses it.
    if (angle < 0 || angle > 360)
        angle = 0;
    TCDBrush& b = g->m_brush;
    // Type 1 and the default turn the angle round, the others keep it: 90 becomes 270 for type 1
    // and stays 90 for type 2. The default takes 0 and every unknown type.
    switch (type) {
    case 1: b.m_fillKind = 5; b.m_angle = 360 - angle; break;
    case 2: b.m_fillKind = 10; b.m_angle = angle; break;
    case 3: b.m_fillKind = 12; b.m_angle = angle; break;
    case 4: b.m_fillKind = 8; b.m_angle = angle; break;
    default: b.m_fillKind = 4; b.m_angle = 360 - angle; break;
    }
    b.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
    // The centre is limited to 0 to 100 on each axis, both ends included; a value such as -1 or
    // 101 gives the middle, 50.
    b.m_centreX = cx < 0 || cx > 100 ? 50 : cx;
    b.m_centreY = cy < 0 || cy > 100 ? 50 : cy;
    // A negative blend asks for the fixed count of 36 steps and sets the flag. Otherwise the flag
    // is cleared, so that none is left from an earlier call, and the value itself is the count.
    if (blend < 0) {
        b.m_flags |= TCDBrush::kFixedStepFlag;
        b.m_steps = 36;
    } else {
        b.m_flags &= uint8_t(~TCDBrush::kFixedStepFlag);
        b.m_steps = uint16_t(blend);
    }
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    return Bool(true);
}

// Pairs each method name with its function. The short methods convert their arguments once, before
// the frames are walked, and pass on a small setter; those that need more than one setter are
// functions of their own above.
const TCFamilyMethod kMethods[] = {
    {"FrameShadeColour", [](TC_IF&, QVariantList& a) {
         const uint32_t c = RgbArgs(a, 1);
         return ForTargets(a, [c](TCGrapAtt& g, TCDrawObj*) { g.m_shade.m_color = c; });
     }},
    {"FrameShadePattern", [](TC_IF&, QVariantList& a) {
         // Cut to 8 bits before the walk, so each frame receives the same value.
         const auto kind = uint8_t(I2(a, 1));
         return ForTargets(a, [kind](TCGrapAtt& g, TCDrawObj*) { g.m_shade.m_kind = kind; });
     }},
    {"FrameShadeSize", [](TC_IF&, QVariantList& a) {
         const int16_t x = I2(a, 1), y = I2(a, 2);
         return ForTargets(a, [x, y](TCGrapAtt& g, TCDrawObj*) {
             g.m_shade.m_offsetX = x;
             g.m_shade.m_offsetY = y;
             // Offsets of 0 and 0 hide the shadow; any other pair shows it.
             g.m_shade.m_shown = x != 0 || y != 0;
         });
     }},
    {"FrameBorderLineType", [](TC_IF&, QVariantList& a) {
         const int32_t kind = I2(a, 1);
         return ForTargets(a, [kind](TCGrapAtt& g, TCDrawObj*) { g.m_pen.m_style = kind; });
     }},
    {"FrameBorderLineColour", [](TC_IF&, QVariantList& a) {
         const uint32_t c = RgbArgs(a, 1);
         return ForTargets(a, [c](TCGrapAtt& g, TCDrawObj*) { g.m_pen.m_color = c; });
     }},
    {"FrameBorderLineWidth", [](TC_IF&, QVariantList& a) {
         const int w = I2(a, 1);
         return ForTargets(a, [w](TCGrapAtt& g, TCDrawObj*) { SetPenWidth(g.m_pen, w); });
     }},
    {"FrameBorderLinePattern", [](TC_IF&, QVariantList& a) {
         const auto p = uint8_t(I2(a, 1));
         return ForTargets(a, [p](TCGrapAtt& g, TCDrawObj*) { g.m_pen.m_pattern = p; });
     }},
    {"FrameBorderFillType", [](TC_IF&, QVariantList& a) {
         const int preset = I2(a, 1);
         return ForTargets(a, [preset](TCGrapAtt& g, TCDrawObj*) { g.SetGradientPreset(preset); });
     }},
    {"FrameBorderFillPattern", [](TC_IF&, QVariantList& a) {
         const int p = I2(a, 1);
         return ForTargets(a, [p](TCGrapAtt& g, TCDrawObj*) { SetFillPattern(g, p); });
     }},
    {"FrameBorderFillColour", [](TC_IF&, QVariantList& a) {
         // Three times -1 means no fill. This has to be tested on the arguments, because RgbArgs
         // turns -1, -1, -1 into 0xFFFFFF, the same as real white. A single -1 among other values
         // counts as 255.
         const bool none = I2(a, 1) == -1 && I2(a, 2) == -1 && I2(a, 3) == -1;
         const uint32_t c = none ? 0xFFFFFF : RgbArgs(a, 1);
         return ForTargets(a, [c, none](TCGrapAtt& g, TCDrawObj*) {
             g.SetFillForeColor(c);
             g.SetFillBackColor(c);
             if (none) {
                 // Without this the frame would be filled white, since both colours have just been
                 // set to that.
                 g.m_brush.m_fillKind = 0;
                 g.m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
             }
         });
     }},
    {"FrameBorderBackFillColour", [](TC_IF&, QVariantList& a) {
         // Sets both colours as FrameBorderFillColour does, but three times -1 is plain white here
         // and leaves the fill kind alone.
         const uint32_t c = RgbArgs(a, 1);
         return ForTargets(a, [c](TCGrapAtt& g, TCDrawObj*) {
             g.SetFillForeColor(c);
             g.SetFillBackColor(c);
         });
     }},
    {"FrameGradientEndColour", [](TC_IF&, QVariantList& a) {
         const uint32_t c = RgbArgs(a, 1);
         return ForTargets(a, [c](TCGrapAtt& g, TCDrawObj*) { g.SetFillBackColor(c); });
     }},
    {"FrameGradientSlope", [](TC_IF&, QVariantList& a) {
         // Stored as passed, without the turning round or the range test that FrameGradientFromHwp
         // applies.
         const int32_t angle = I2(a, 1);
         return ForTargets(a, [angle](TCGrapAtt& g, TCDrawObj*) { g.m_brush.m_angle = angle; });
     }},
    {"FrameGradientAxis", [](TC_IF&, QVariantList& a) {
         const int32_t x = I2(a, 1), y = I2(a, 2);
         return ForTargets(a, [x, y](TCGrapAtt& g, TCDrawObj*) {
             g.m_brush.m_centreX = x;
             g.m_brush.m_centreY = y;
         });
     }},
    {"FrameBorderFillAllColour", [](TC_IF&, QVariantList& a) {
         // Arguments 1 to 3 are the fore colour, 4 to 6 the back colour and 7 the pattern.
         const uint32_t fore = RgbArgs(a, 1), back = RgbArgs(a, 4);
         const int pattern = I2(a, 7);
         return ForTargets(a, [=](TCGrapAtt& g, TCDrawObj*) {
             g.SetFillForeColor(fore);
             g.SetFillBackColor(back);
             SetFillPattern(g, pattern);
             // Must follow SetFillPattern. With pattern 0 a solid fill first drops from kind 1 to
             // 0 and is raised to 1 again here, so the frame always ends up with a fill; gradient
             // kinds pass through untouched.
             if (g.m_brush.m_fillKind == 0) {
                 g.m_brush.m_fillKind = 1;
                 g.m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
             }
         });
     }},
    {"FrameLeftArrowShape", [](TC_IF&, QVariantList& a) {
         const int32_t style = I2(a, 1);
         // The object takes both ends at once, so the present pair is read first and the other end
         // is written back unchanged.
         return ForDrawings(a, [style](TCDrawObj& d) {
             int32_t start = 0, end = 0;
             d.GetArrowStyles(start, end);
             d.SetArrowStyles(style, end);
         });
     }},
    {"FrameRightArrowShape", [](TC_IF&, QVariantList& a) {
         const int32_t style = I2(a, 1);
         // The mirror of the method above: the start style is kept and the end replaced.
         return ForDrawings(a, [style](TCDrawObj& d) {
             int32_t start = 0, end = 0;
             d.GetArrowStyles(start, end);
             d.SetArrowStyles(start, style);
         });
     }},
    {"FrameBorderFillAtt", &FrameBorderFillAtt},
    {"FrameBorderType", &FrameBorderType},
    {"FrameBorderMargin", &FrameBorderMargin},
    {"TextFrameAutoSize", &TextFrameAutoSize},
    {"RunAround", &RunAround},
    {"Shadow", &Shadow},
    {"FrameAtt", &FrameAtt},
    {"FrameGradientFromHwp", &FrameGradientFromHwp},
};

} // namespace

// The span refers to the static table and copies nothing, so it stays valid as long as the program
// runs.
std::span<const TCFamilyMethod> FrameAttributeFamilyMethods() { return kMethods; }
