/*
 * Reads VML markup into elements while a page is parsed, and later turns those elements into
 * drawing frames at the caret. In the first phase MakeVmlElement turns a tag's attributes into an
 * element, with lengths in twips and the enclosing group's coordinate space already applied. In
 * the second, InsertVmlElement walks an element, works out a page point to count from, creates the
 * frame, applies the look given by child elements and anchors the frame in the caret's line.
 * Groups recurse through InsertElement, and their members are gathered and joined by
 * GroupFramesAtCaret. The phases share the group pointers stored in the elements; the insertion
 * also relies on the caret, on HtmlInsertion() and on the layer origin set for the length of one
 * call.
 */
#include "interchange/vmlreader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "editing/frameorder.h"
#include "editing/shapecreate.h"
#include "editing/charnode.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/records.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlinline.h"
#include "interchange/htmlinsert.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"

namespace {

using namespace html;
using htmlvalue::ParseHtmlColor;
using htmlvalue::ParseHtmlLength;
using htmlvalue::PixelsToTwips;

// Splits "a,b" (or "a b" when there is no comma) into its first two pieces.
QStringList TwoPieces(const QString& text)
{
    // A comma decides the split: "10,20" gives "10" and "20", while "10   20" is first collapsed
    // to single spaces. Pieces after the second may be present and are ignored by the callers.
    QStringList parts = text.contains(u',') ? text.split(u',') : text.simplified().split(u' ');
    // Callers index p[0] and p[1] without checking, so a single value such as "21600" is padded to
    // "21600" and an empty string.
    while (parts.size() < 2)
        parts << QString();
    return parts;
}

int Number(const QString& text) { return ParseHtmlLength(text.trimmed(), 0); }

// A missing attribute (null) is not false, so shapes are stroked and filled unless the markup says
// otherwise. The short form must be a lower-case "f"; the long form matches in either case.
bool IsFalse(const QString* v) { return v && (*v == u"f" || v->compare(u"false", Qt::CaseInsensitive) == 0); }

// Finds the group whose coordinate space applies to a tag being read now. The result is borrowed
// from the element tree, and null means that lengths are taken as page lengths.
CHtmlVmlGroup* CurrentGroup(CHtmlDocumentElement& root)
{
    CHtmlElement* top = root.GetOpenElement();
    if (!top)
        return nullptr;
    if (top->kind == HEK_VML_GROUP)
        return static_cast<CHtmlVmlGroup*>(top);
    // Something opened inside a shape belongs to the group of that shape, so a v:stroke within a
    // v:rect within a group gets the same group as the v:rect.
    if (top->kind == HEK_VML_SHAPE)
        return static_cast<CHtmlVmlShape*>(top)->group;
    return nullptr;
}

// The style's name:value pairs, names lower case.
std::vector<std::pair<QString, QString>> StylePairs(const QString& style)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QString& item : style.split(u';', Qt::SkipEmptyParts)) {
        // The split is at the first colon, so a value may hold further colons. An item without a
        // colon is dropped, and a repeated name stays in the list in order, which lets the later
        // one win when the callers assign.
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        out.emplace_back(item.left(colon).trimmed().toLower(), item.mid(colon + 1).trimmed());
    }
    return out;
}

// Turns a CSS position into three values: the mode (0 static or unknown, 1 absolute, 2 relative, 3
// fixed), whether the frame flows with the text, and a first wrap kind. MakeElementFrame floats a
// frame for modes 1 and 3.
void ReadPosition(const QString& value, int& mode, int& flow, int& wrap)
{
    const QString v = value.toLower();
    if (v == u"absolute") {
        flow = 0, wrap = 0, mode = 1;
    } else if (v == u"static") {
        flow = 1, wrap = 0, mode = 0;
    } else if (v == u"relative") {
        flow = 0, wrap = 2, mode = 2;
    } else {
        flow = 1, wrap = 0, mode = v == u"fixed" ? 3 : 0;
    }
}

// Builds the one element type shared by shapes, lines, pictures, strokes and text boxes; the
// stored tag tells them apart later. The group must already carry its finished space, because the
// lengths are mapped through it here and not again at insertion.
std::unique_ptr<CHtmlElement> MakeShape(CHtmlDocumentElement& root, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlVmlShape>();
    e->tag = tag;
    e->group = CurrentGroup(root);
    const VmlGroupSpace* space = e->group ? &e->group->space : nullptr;
    // Text 2 of the common values is used as the id and text 4 as the style, here and for the
    // other elements below.
    e->id = v.common.Text(2);
    const auto get = [&](const char* name) { return v.Get(tag, name); };
    if (auto* t = get("type"))
        e->typeRef = *t;
    if (auto* t = get("adj"))
        for (const QString& piece : t->split(u','))
            e->adjust.push_back(Number(piece));
    if (auto* t = get("coordsize")) {
        const QStringList p = TwoPieces(*t);
        e->cw = Number(p[0]);
        e->ch = Number(p[1]);
    }
    const auto point = [&](const QString& text, int& x, int& y) {
        const QStringList p = TwoPieces(text);
        x = ParseVmlLength(p[0], true, space, true, true, false);
        y = ParseVmlLength(p[1], true, space, false, true, false);
    };
    // Once from has been read, left and top in the style are ignored, so the starting point cannot
    // be overwritten by the style loop.
    if (auto* t = get("from")) {
        point(*t, e->rect.left, e->rect.top);
        e->hasFrom = true;
    }
    if (auto* t = get("to"))
        point(*t, e->rect.right, e->rect.bottom);
    if (auto* t = get("startarrow"))
        e->startArrow = ParseArrowName(*t);
    if (auto* t = get("endarrow"))
        e->endArrow = ParseArrowName(*t);
    if (auto* t = get("strokecolor"))
        e->stroke = ParseHtmlColor(*t);
    if (auto* t = get("fillcolor"))
        e->fill = ParseHtmlColor(*t);
    // Both flags start from "true when absent"; a colour alone does not switch them.
    e->stroked = !IsFalse(get("stroked"));
    e->filled = !IsFalse(get("filled"));
    if (auto* t = get("strokeweight")) {
        QString w = t->trimmed();
        if (w.startsWith(u'.'))
            w.prepend(u'0');
        // The weight is kept in whole pixels. A hairline of 1 to 14 twips is raised to 1 so that
        // it does not vanish in the division: 0.5pt is 10 twips and gives 1, while 3pt is 60 twips
        // and gives 4.
        const int twips = css::ParseLengthTwips(w);
        e->strokeWeight = twips >= 1 && twips <= 14 ? 1 : twips / 15;
    }
    if (auto* t = get("dashstyle")) {
        // The names are matched in lower case only. An unknown name gives -1, which makes
        // ApplyChildren leave the pen style as it is.
        const QString d = t->trimmed();
        e->dashKind = d == u"dash" || d == u"longdash" ? 3 : d == u"dot" || d == u"1 1" ? 2
                      : d == u"dashdot" || d == u"longdashdotdot"                       ? 4
                                                                                        : -1;
    }
    if (auto* t = get("linestyle")) {
        const QString d = t->trimmed();
        e->lineKind = d == u"thinthin" ? 6 : d == u"thickthin" ? 7 : d == u"thinthick" ? 8 : d == u"thickbetweenthin" ? 9 : -1;
    }
    if (auto* t = get("o:spt"))
        e->spt = Number(*t);
    if (auto* t = get("src"))
        e->source = *t;
    if (auto* t = get("path"))
        e->path += *t;
    // A line's rectangle is its two end points, so the width, height and margins of the style are
    // collected below but not applied to it.
    const bool line = tag == kTagVLine;
    int width = 0, height = 0;
    bool hasWidth = false, hasHeight = false;
    // Outside a group a bare number is pixels, as the markup's style lengths are written.
    const bool inGroup = space != nullptr;
    // Width and height are only remembered in this loop, since "width:100;left:50" may give the
    // width before the left edge it counts from. The edges are put together after the loop.
    for (const auto& [name, value] : StylePairs(v.common.Text(4))) {
        if (name == u"left" && !e->hasFrom) {
            e->rect.left = ParseVmlLength(value, inGroup, space, true, true, false);
            // The same value is read a second time without the group's mapping, so the element
            // keeps both the mapped place and the length as the style wrote it.
            e->styleLeft = ParseVmlLength(value, inGroup, nullptr, true, true, false);
            e->hasLeft = true;
        } else if (name == u"top" && !e->hasFrom) {
            e->rect.top = ParseVmlLength(value, inGroup, space, false, true, false);
            e->styleTop = ParseVmlLength(value, inGroup, nullptr, false, true, false);
            e->hasTop = true;
        } else if (name == u"width") {
            width = ParseVmlLength(value, inGroup, space, true, false, false);
            hasWidth = true;
        } else if (name == u"height") {
            height = ParseVmlLength(value, inGroup, space, false, false, false);
            hasHeight = true;
        } else if (name == u"margin-left") {
            e->marginLeft = ParseVmlLength(value, !space ? false : true, space, true, false, false);
        } else if (name == u"margin-top") {
            e->marginTop = ParseVmlLength(value, !space ? false : true, space, false, false, false);
        } else if (name == u"position") {
            ReadPosition(value, e->mode, e->flow, e->wrap);
        } else if (name == u"z-index") {
            e->zIndex = Number(value);
            e->hasZ = true;
        } else if (name == u"flip") {
            // The value is compared after its spaces are collapsed. The result is a bit set, 1 for
            // x and 2 for y, so "x y" gives 3; the line case of MakeShapeFrame tests the bits one
            // by one.
            const QString f = value.simplified();
            e->flip = f == u"x y" ? 3 : f == u"x" ? 1 : f == u"y" ? 2 : 0;
        } else if (name == u"underbasic") {
            e->underBasic = value.compare(u"off", Qt::CaseInsensitive) != 0;
        } else if (name == u"valign") {
            // The number must fit the two flag bits it is later shifted into, so a value outside 0
            // to 3 becomes -1, which leaves the frame's own alignment.
            const int v = Number(value);
            e->valign = v >= 0 && v <= 3 ? v : -1;
        }
    }
    // Right and bottom come from the size first and the margins then move both edges, so a margin
    // shifts the shape without resizing it. With left 100, width 500 and margin-left 20, the
    // rectangle runs from 120 to 620.
    if (!line) {
        if (hasWidth)
            e->rect.right = e->rect.left + width;
        if (hasHeight)
            e->rect.bottom = e->rect.top + height;
        e->rect.left += e->marginLeft;
        e->rect.right += e->marginLeft;
        e->rect.top += e->marginTop;
        e->rect.bottom += e->marginTop;
    } else if (!space) {
        // Outside a group, from and to are pixels.
        e->rect = {e->rect.left * 15, e->rect.top * 15, e->rect.right * 15, e->rect.bottom * 15};
    }
    return e;
}

} // namespace

// Makes the element for a VML tag from its attributes, or returns null when the tag yields no
// element of its own. It reads the tree's open element to find the enclosing group or shape, so it
// has to run while that parent is still open.
std::unique_ptr<CHtmlElement> MakeVmlElement(TCZelOp*, CHtmlDocumentElement& root, int tag, const CHtmlTagValues& v)
{
    const auto get = [&](const char* name) { return v.Get(tag, name); };
    switch (tag) {
    case kTagVShape: case kTagVLine: case kTagVRect: case kTagVRoundrect: case kTagVOval: case kTagVImage:
    case kTagVStroke: case kTagVTextbox:
        return MakeShape(root, tag, v);
    case kTagVShapetype: {
        // A shape type draws nothing itself. It holds the path, type number and coordinate size
        // that shapes refer to by id, looked up in FindShapeType.
        auto e = std::make_unique<CHtmlVmlShapeType>();
        e->typeId = v.common.Text(2);
        if (auto* t = get("path"))
            e->path = *t;
        if (auto* t = get("o:spt"))
            e->spt = Number(*t);
        if (auto* t = get("coordsize")) {
            const QStringList p = TwoPieces(*t);
            e->cw = Number(p[0]);
            e->ch = Number(p[1]);
        }
        return e;
    }
    case kTagVShadow: {
        auto e = std::make_unique<CHtmlVmlShadow>();
        // An unreadable colour comes back negative and is turned into 0, black, because the value
        // is later stored unsigned.
        if (auto* t = get("color"))
            e->colour = std::max(ParseHtmlColor(*t), 0);
        if (auto* t = get("offset")) {
            const QStringList p = TwoPieces(*t);
            e->x = css::ParseLengthTwips(p[0].trimmed());
            e->y = css::ParseLengthTwips(p[1].trimmed());
        }
        return e;
    }
    case kTagVFill: {
        auto e = std::make_unique<CHtmlVmlFill>();
        if (auto* t = get("src"))
            e->source = *t;
        if (auto* t = get("color2"))
            e->colour2 = ParseHtmlColor(*t);
        if (auto* t = get("type")) {
            const QString k = t->trimmed().toLower();
            // The kinds are 3 gradient, 2 pattern, 4 frame or tile, and 1 for other names. Frame
            // and tile share kind 4 and differ in the tile flag, which makes FillWithPicture
            // repeat the picture.
            e->type = k == u"gradient" ? 3 : k == u"pattern" ? 2 : k == u"frame" || k == u"tile" ? 4 : 1;
            e->tile = k == u"tile";
        }
        // Focus and angle are read for a plain gradient without a q:gradid. The sign and percent
        // sign of the focus are dropped, so "-50%" gives 50, and text that is no number gives 0.
        if (e->type == 3 && !get("q:gradid")) {
            if (auto* t = get("focus"))
                e->focus = std::abs(QString(*t).remove(u'%').trimmed().toInt());
            if (auto* t = get("angle"))
                e->angle = Number(*t);
        }
        return e;
    }
    case kTagVGroup: {
        auto e = std::make_unique<CHtmlVmlGroup>();
        // The outer group is fixed before the style is read, because the lengths of a nested group
        // are written in the space of the group around it.
        e->outer = CurrentGroup(root);
        e->id = v.common.Text(2);
        const VmlGroupSpace* outer = e->outer ? &e->outer->space : nullptr;
        if (auto* t = get("q:anchor"))
            e->flow = *t == u"on" ? 1 : 0;
        if (auto* t = get("q:ra"))
            e->wrap = *t == u"part" ? 1 : *t == u"full" ? 2 : 0;
        if (auto* t = get("coordorigin")) {
            const QStringList p = TwoPieces(*t);
            e->space.originX = Number(p[0]);
            e->space.originY = Number(p[1]);
        }
        // This sets the space in which the children's lengths are read, while left, top, width and
        // height below say where that space lies. Both halves are needed before the first child is
        // made.
        if (auto* t = get("coordsize")) {
            const QStringList p = TwoPieces(*t);
            e->space.coordWidth = Number(p[0]);
            e->space.coordHeight = Number(p[1]);
        }
        // A group's wrap kind is its q:ra; the position gives only the mode.
        int width = 0, height = 0, styleWrap = 0;
        for (const auto& [name, value] : StylePairs(v.common.Text(4))) {
            if (name == u"left")
                e->space.left = ParseVmlLength(value, outer != nullptr, outer, true, true, false), e->hasLeft = true;
            else if (name == u"top")
                e->space.top = ParseVmlLength(value, outer != nullptr, outer, false, true, false), e->hasTop = true;
            else if (name == u"width")
                width = ParseVmlLength(value, outer != nullptr, outer, true, false, false);
            else if (name == u"height")
                height = ParseVmlLength(value, outer != nullptr, outer, false, false, false);
            else if (name == u"margin-left")
                e->marginLeft = ParseVmlLength(value, outer != nullptr, outer, true, false, false);
            else if (name == u"margin-top")
                e->marginTop = ParseVmlLength(value, outer != nullptr, outer, false, false, false);
            else if (name == u"position")
                ReadPosition(value, e->mode, e->flow, styleWrap);
            else if (name == u"z-index")
                e->zIndex = Number(value), e->hasZ = true;
        }
        // The margins go into left and top before right and bottom are derived, so the group moves
        // as a whole. With left 300, margin-left 60 and width 1000, the space runs from 360 to
        // 1360.
        e->space.left += e->marginLeft;
        e->space.top += e->marginTop;
        e->space.right = e->space.left + width;
        e->space.bottom = e->space.top + height;
        return e;
    }
    case kTagVImagedata: {
        auto e = std::make_unique<CHtmlVmlImageData>();
        if (auto* t = get("src"))
            e->source = *t;
        // Crop values are 1/65536 of the picture ("f" suffix) or plain fractions.
        const auto crop = [&](const char* name) {
            // Gives the part cut from one side in 1/100000 of the picture. A missing or unreadable
            // value gives 0, which cuts nothing.
            const QString* t = get(name);
            if (!t)
                return 0;
            QString s = t->trimmed();
            // The product needs 64 bits, since 65536 × 100000 does not fit in an int. "32768f"
            // gives 50000.
            if (s.endsWith(u'f'))
                return int(qint64(std::clamp(s.chopped(1).toInt(), 0, 65536)) * 100000 / 65535);
            return int(std::clamp(s.toDouble(), 0.0, 1.0) * 100000);
        };
        // The rectangle holds the edges of the part that stays, so the right and bottom cuts are
        // taken from 100000. Cuts of 0.25 on the left and right give 25000 and 75000, and no cuts
        // give 0, 0, 100000, 100000, which InsertPicture treats as uncropped.
        e->crop = {crop("cropleft"), crop("croptop"), 100000 - crop("cropright"), 100000 - crop("cropbottom")};
        return e;
    }
    case kTagVPolyline: {
        auto e = std::make_unique<CHtmlVmlPolyline>();
        e->group = CurrentGroup(root);
        e->id = v.common.Text(2);
        if (auto* t = get("fillcolor"))
            e->fill = ParseHtmlColor(*t);
        if (auto* t = get("strokecolor"))
            e->stroke = ParseHtmlColor(*t);
        if (auto* t = get("points"))
            ParseVmlPoints(*t, e->points);
        // A polyline keeps the mode alone; flow and wrap are received here because ReadPosition
        // needs somewhere to write them.
        int flow = 0, wrap = 0;
        for (const auto& [name, value] : StylePairs(v.common.Text(4))) {
            if (name == u"left")
                e->left = css::ParseLengthTwips(value);
            else if (name == u"top")
                e->top = css::ParseLengthTwips(value);
            else if (name == u"margin-left")
                e->marginLeft = css::ParseLengthTwips(value);
            else if (name == u"margin-top")
                e->marginTop = css::ParseLengthTwips(value);
            else if (name == u"position")
                ReadPosition(value, e->mode, flow, wrap);
        }
        return e;
    }
    case kTagWWrap:
        // The wrap tag changes the shape it stands in and makes no element. It comes after the
        // shape's own style was read, so it replaces the wrap kind the position gave: an absolute
        // shape starts with 0 and a square wrap makes it 1.
        if (CHtmlElement* top = root.GetOpenElement(); top && top->kind == HEK_VML_SHAPE) {
            const QString* t = get("type");
            if (t && t->compare(u"square", Qt::CaseInsensitive) == 0)
                static_cast<CHtmlVmlShape*>(top)->wrap = 1;
            else if (t && t->compare(u"topAndBottom", Qt::CaseInsensitive) == 0)
                static_cast<CHtmlVmlShape*>(top)->wrap = 2;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// ---- insertion ----------------------------------------------------------------------------

namespace {

// What the functions below need to know about the caret: a null page means that nothing can be
// inserted, and MakeElementFrame then stops.
struct Placement {
    TCFrame* host = nullptr;
    TCPage* page = nullptr;
    TPoint origin{0, 0}; // page point of the caret frame's corner
};

// The page point a positioned layer holding the element being inserted puts its shapes at (our
// writer places floating drawings so); unset, shapes count from the caret frame's corner.
std::optional<TPoint>& LayerOrigin()
{
    // Held in a static so that the recursive calls need not pass it along. InsertVmlElement sets
    // it before inserting and clears it afterwards.
    static std::optional<TPoint> origin;
    return origin;
}

Placement PlacementAtCaret(TCZelOp& op)
{
    Placement p;
    TCCaret* caret = op.GetCaret();
    p.host = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    p.page = p.host ? p.host->GetPage() : nullptr;
    // Shapes count from the caret frame's left and the top of the caret's line in it (in a paste,
    // of the line the paste goes to), so that markup further down places its shapes further down.
    const HtmlInsertionState& state = HtmlInsertion();
    // The first origin that is known wins: the positioned layer, then the place set for the
    // insertion, then the caret's line. For the last, a frame top of 1000 with a line at 300 and
    // an ascent of 240 gives 1060; the clamp keeps the origin from rising above the frame.
    if (LayerOrigin())
        p.origin = *LayerOrigin();
    else if (state.hasShapeOrigin)
        p.origin = {state.shapeOriginX, state.shapeOriginY};
    else if (p.host)
        p.origin = {p.host->m_rect.left, p.host->m_rect.top + std::max(0, caret->m_line->GetY() - caret->m_line->GetAscent())};
    return p;
}

// The nearest absolutely placed layer around the element: its corner on the page.
std::optional<TPoint> PositionedLayerAround(const CHtmlElement& element)
{
    // The walk starts at the parent and stops at the first layer that is absolute or fixed; layers
    // with another position are passed over and add nothing.
    for (const CHtmlElement* e = element.parent; e; e = e->parent) {
        if (e->kind != HEK_LAYER)
            continue;
        const auto& layer = static_cast<const CHtmlLayerElement&>(*e);
        if (layer.position != CHtmlLayerElement::kAbsolute && layer.position != CHtmlLayerElement::kFixed)
            continue;
        // The value -999999 marks a left or top that was not given and counts as 0, so that the
        // margin alone places the layer.
        return TPoint{(layer.left != -999999 ? layer.left : 0) + layer.marginLeft,
                      (layer.top != -999999 ? layer.top : 0) + layer.marginTop};
    }
    return std::nullopt;
}

// Anchors a made frame at the caret: flowing as a character, or floating at its place.
// z is the page's z-index for the frame: frames of a higher one are drawn over it.
void Place(TCZelOp& op, TCFrame* frame, bool floating, int32_t z = TCFrame::kNoZOrder)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !caret->m_line)
        return;
    // The rectangle is saved before anchoring and put back for a floating frame once its placement
    // bits are cleared. A frame that flows keeps what the anchoring gave it.
    const TRect keep = frame->m_rect;
    const int index = caret->m_index;
    op.InsertFrameAnchor(caret->m_line, index, frame, false, 0, z);
    if (floating) {
        frame->m_flags &= ~TCFrame::kFlagPlacementMask;
        frame->SetFrameRect(keep, true);
    }
    // The anchor takes one character position, so the caret steps over it and the next insertion
    // lands behind this frame.
    caret->SetPosition(caret->m_line, index + 1, TCCaret::kText);
}

// The wrap kind the markup gave a frame outside a group (0 none, 1 square, 2 above and below).
// The frames are anchored in the caret's line, whose layout reads the kind from the flags.
void TakeWrapKind(TCFrame* frame, int wrap)
{
    if (frame)
        frame->m_flags = (frame->m_flags & ~frameflags::kWrapSide) | ((uint32_t(wrap) << frameflags::kWrapShift) & frameflags::kWrapSide);
}

// Fills the look from the element's own attributes before the frame exists. A negative colour
// means none was given and keeps the default. Child elements are applied later by ApplyChildren
// and can override what is set here.
void LookOf(const CHtmlVmlShape& e, TCGrapAtt& att)
{
    if (!e.stroked) {
        att.m_pen.m_style = 0;
    } else {
        if (e.stroke >= 0)
            att.m_pen.m_color = uint32_t(e.stroke);
        if (e.strokeWeight > 0)
            att.m_pen.m_width = PixelsToTwips(e.strokeWeight);
    }
    if (!e.filled) {
        att.m_brush.m_fillKind = 0;
    } else if (e.fill >= 0) {
        // Fill kind 1 with pattern 2 and a fore colour is how this code writes a fill of one
        // colour, for polylines and shadows too.
        att.m_brush.m_fillKind = 1;
        att.m_brush.m_pattern = 2;
        att.m_brush.m_foreColor = uint32_t(e.fill);
    }
}

// Pen style, arrows, fill and shadow of the element's child elements on the frame's look.
void ApplyChildren(CHtmlVmlShape& e, TCFrame& frame)
{
    // The look lives either on the frame itself or in its drawing object; the frame's own is
    // preferred. A frame with neither is left unchanged.
    TCGrapAtt* att = frame.GetGrapAtt();
    auto* draw = dynamic_cast<TCDrawObj*>(frame.PeekContent());
    TCGrapAtt* look = att ? att : draw;
    if (!look)
        return;
    for (auto& c : e.children) {
        if (c->kind == HEK_VML_SHAPE && static_cast<CHtmlVmlShape&>(*c).tag == kTagVStroke) {
            auto& s = static_cast<CHtmlVmlShape&>(*c);
            // Dash and line kinds share one pen field and the line kind is written second, so a
            // stroke with both "dash" (3) and "thinthin" (6) ends up with 6.
            if (s.dashKind >= 0)
                look->m_pen.m_style = s.dashKind;
            if (s.lineKind >= 0)
                look->m_pen.m_style = s.lineKind;
            if (draw && frame.m_type == TCFrame::kLine && (s.startArrow > 0 || s.endArrow > 0)) {
                // Translates the codes of ParseArrowName into the drawing object's arrow styles: 4
                // becomes 7, while 1, 3 and 5 keep their numbers. Both ends are set together, so
                // an end without an arrow gets 0.
                const auto map = [](int a) { return a == 1 ? 1 : a == 3 ? 3 : a == 4 ? 7 : a == 5 ? 5 : 0; };
                draw->SetArrowStyles(map(std::max(s.startArrow, 0)), map(std::max(s.endArrow, 0)));
            }
        } else if (c->kind == HEK_VML_SHADOW) {
            auto& s = static_cast<CHtmlVmlShadow&>(*c);
            look->m_shade.m_color = uint32_t(s.colour);
            // The offsets are stored in 16 bits; clamping keeps a huge value at the limit, where a
            // plain cast would wrap it to the other side.
            look->m_shade.m_offsetX = int16_t(std::clamp(s.x, -32768, 32767));
            look->m_shade.m_offsetY = int16_t(std::clamp(s.y, -32768, 32767));
            look->m_shade.m_kind = 2;
            look->m_shade.m_shown = 1;
            // An unfilled shape with a shadow gets a white fill. Children are applied in order, so
            // a gradient read before the shadow is kept, and one read after it replaces the fill
            // kind again.
            if (look->m_brush.m_fillKind == 0) {
                look->m_brush.m_fillKind = 1;
                look->m_brush.m_pattern = 2;
                look->m_brush.m_foreColor = 0xFFFFFF;
            }
        } else if (c->kind == HEK_VML_FILL) {
            auto& f = static_cast<CHtmlVmlFill&>(*c);
            if (f.type == 3) {
                // The focus picks the gradient kind: 100 gives 2, 50 gives 4 and other values give
                // 3. The fore colour set from fillcolor stays as the first colour, and a missing
                // second colour becomes white.
                look->m_brush.m_fillKind = f.focus == 100 ? 2 : f.focus == 50 ? 4 : 3;
                look->m_brush.m_backColor = f.colour2 >= 0 ? uint32_t(f.colour2) : 0xFFFFFF;
                look->m_brush.m_angle = std::max(f.angle, 0);
            }
        }
    }
}

// Returns the first direct child of the kind, or null; the child stays owned by its parent. A tag
// may be given only together with HEK_VML_SHAPE, because the test casts the child to that type.
CHtmlElement* ChildOfTag(CHtmlElement& e, int kind, int tag = -1)
{
    for (auto& c : e.children)
        if (c->kind == kind && (tag < 0 || static_cast<CHtmlVmlShape&>(*c).tag == tag))
            return c.get();
    return nullptr;
}

const CHtmlVmlShapeType* FindShapeType(const QString& ref)
{
    CHtmlDocumentElement* root = HtmlInsertion().currentTree;
    if (!root || ref.isEmpty())
        return nullptr;
    // References are written "#id" while the type stores the bare id. The comparison respects
    // case, and the first of two types with the same id is used.
    const QString id = ref.startsWith(u'#') ? ref.mid(1) : ref;
    for (CHtmlElement* t : root->shapeTypes)
        if (static_cast<CHtmlVmlShapeType*>(t)->typeId == id)
            return static_cast<CHtmlVmlShapeType*>(t);
    return nullptr;
}

// A picture of the imagedata (or the v:image source) through the reader's own picture path,
// so the download and local-file rules hold; the frame it made, or null.
TCFrame* InsertPicture(TCZelOp& op, const QString& source, const TRect& rect, const TRect* crop)
{
    TCCaret* caret = op.GetCaret();
    TCPage* page = caret && caret->m_line && caret->m_line->GetFrame() ? caret->m_line->GetFrame()->GetPage() : nullptr;
    TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
    // The picture path does not hand back what it made, so the page's frames are noted beforehand
    // and the first one that is new afterwards is taken as the result.
    std::vector<TCFrame*> before;
    if (list)
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            before.push_back(f);
    CHtmlElement holder(HEK_LAYER);
    auto image = std::make_unique<CHtmlImageElement>();
    image->source = source;
    // The rectangle is in twips and the image element takes pixels, so 1500 twips become 100. A
    // tiny or inverted rectangle still asks for 1 pixel.
    image->imageWidth = std::max(1, (rect.right - rect.left) / 15);
    image->imageHeight = std::max(1, (rect.bottom - rect.top) / 15);
    holder.children.push_back(std::move(image));
    // The conversion works at the caret, so the picture is already anchored in the text when it
    // returns. Callers must not anchor it again, and FillWithPicture has to take it out.
    ConvertChildren(&holder, &op, caret && caret->m_line ? caret->m_line->GetFrame() : nullptr);
    if (!list)
        return nullptr;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (std::find(before.begin(), before.end(), f) == before.end()) {
            // The new frame is returned even when it is not a picture object, so callers test the
            // type themselves. The crop is stored only when it cuts something.
            if (auto* picture = dynamic_cast<TCImgObj*>(f); picture && crop
                && (crop->left || crop->top || crop->right != 100000 || crop->bottom != 100000))
                picture->m_crop = *crop;
            return f;
        }
    return nullptr;
}

// A two-colour pattern picture takes the fill's colours: its first (black) palette entry the
// second colour, its second the brush's (the pattern pictures our writer makes have the
// background in their first entry). Pictures of more colours keep theirs.
void ColourPattern(TCImgObj& picture, uint32_t first, uint32_t second)
{
    TCImgStack* store = picture.GetImageStack();
    HGLOBALMEM image = store ? store->GetImage(picture.m_imageKey) : nullptr;
    if (!IsDibHandle(image) || image->size < 40)
        return;
    uint8_t* dib = image->data;
    const uint32_t headerSize = fw::GetU32(dib);
    const uint16_t bits = uint16_t(dib[14] | (dib[15] << 8));
    // The recolouring needs one bit per pixel and room for two palette entries of four bytes
    // behind the header. The header size is widened before 8 is added, so that on a 64-bit build a
    // huge value cannot wrap round and pass the test.
    if (bits != 1 || headerSize < 40 || image->size < size_t(headerSize) + 8)
        return;
    const auto put = [&](uint8_t* entry, uint32_t colour) {
        // Colours carry red in their lowest byte, while a palette entry starts with blue. Red,
        // 0x0000FF, is therefore written as 0, 0, 255.
        entry[0] = uint8_t(colour >> 16); // blue, green, red
        entry[1] = uint8_t(colour >> 8);
        entry[2] = uint8_t(colour);
        entry[3] = 0;
    };
    // The picture loader may have turned a black-first palette around: the file's first entry is
    // the darker one.
    uint8_t* entry0 = dib + headerSize;
    uint8_t* entry1 = entry0 + 4;
    const int light0 = entry0[0] + entry0[1] + entry0[2], light1 = entry1[0] + entry1[1] + entry1[2];
    // Brightness is compared by the sum of the three channels, so white (765) before black (0)
    // swaps the two pointers. The palette bytes stay in place, and the first colour then goes to
    // the darker entry; equal sums keep the stored order.
    if (light0 > light1)
        std::swap(entry0, entry1);
    put(entry0, first);
    put(entry1, second);
}

// A picture named by v:fill takes the shape's place, filled with it (tiled for a tile or pattern
// fill); the shape stays as it was when the picture cannot be had. The picture comes through the
// reader's own picture path, so the download and local-file rules hold for it too.
TCFrame* FillWithPicture(TCZelOp& op, TCFrame& frame, const CHtmlVmlFill& fill)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !caret->m_line || fill.source.isEmpty())
        return &frame;
    // The caret's line and index are kept because loading the picture moves the caret; they are
    // restored at the end, after the helper picture has gone.
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    TCFrame* loaded = InsertPicture(op, fill.source, frame.m_rect, nullptr);
    TCFrame* result = &frame;
    if (auto* picture = dynamic_cast<TCImgObj*>(loaded); picture && picture->m_imageKey) {
        if (fill.tile || fill.type == 2)
            picture->m_imgFlags |= TCImgObj::kPixelSize;
        // The look is borrowed from the frame and has to be used before the attributes are handed
        // over to the copy below.
        const TCGrapAtt* look = frame.GetGrapAtt() ? frame.GetGrapAtt() : dynamic_cast<TCGrapAtt*>(frame.PeekContent());
        if (fill.type == 2 && look)
            ColourPattern(*picture, fill.colour2 >= 0 ? uint32_t(fill.colour2) : 0xFFFFFFu, look->m_brush.m_foreColor);
        if (TCFrame* copy = SetFrameFillImage(&frame, picture, QString(), nullptr)) {
            // The copy has the frame's own fields only: the shape and a drawing's object go with it.
            if (!copy->GetGrapAtt() && frame.GetGrapAtt())
                copy->SetGrapAtt(frame.TakeGrapAtt());
            // Attributes and content are moved, not shared, and this happens before the old frame
            // is replaced. From here on the caller must work with the returned frame and not with
            // the one it passed in.
            if (TCFrame::IsDrawingType(frame.m_type) && !copy->PeekContent() && frame.PeekContent())
                copy->SetContent(frame.TakeContent());
            copy->SetImageFillFlag(true);
            ReplaceFrame(nullptr, &frame, copy, true);
            result = copy;
        }
    }
    if (loaded) {
        // The picture the reader placed in the line was only the way in.
        loaded->RemoveAnchor();
        loaded->Delete();
    }
    // The index is capped at the line's last position in case the line is shorter than before.
    caret->SetPosition(line, std::min(index, line->GetCharCount() - 1), TCCaret::kText);
    return result;
}

// Creates the frame for one shape without anchoring it, except for pictures, which come back
// already placed by the reader's picture path. Null means that the element gives no drawable
// frame. The base is the page point that the element's rectangle counts from.
TCFrame* MakeShapeFrame(TCZelOp& op, CHtmlVmlShape& e, const Placement& at, const TPoint& base)
{
    const TPoint p0{base.x + e.rect.left, base.y + e.rect.top};
    // Auto shapes need a box with some extent, so an empty or inverted rectangle is widened to one
    // twip. With left and right both 100, the right edge becomes 101.
    const TPoint p1{base.x + std::max(e.rect.right, e.rect.left + 1), base.y + std::max(e.rect.bottom, e.rect.top + 1)};
    std::vector<TPoint> two{p0, p1};
    TCGrapAtt att;
    LookOf(e, att);
    const std::array<int32_t, 8> noAdjust{-1, -1, -1, -1, -1, -1, -1, -1};
    const auto autoShape = [&](int code) {
        std::vector<TPoint> pts = two;
        return CreateAutoShape(op, at.page, pts, att, code, noAdjust);
    };
    const auto picture = [&]() -> TCFrame* {
        auto* data = static_cast<CHtmlVmlImageData*>(ChildOfTag(e, HEK_VML_IMAGEDATA));
        if (!data || data->source.isEmpty())
            return nullptr;
        return InsertPicture(op, data->source, e.rect, &data->crop);
    };
    switch (e.tag) {
    case kTagVImage: return e.source.isEmpty() ? nullptr : InsertPicture(op, e.source, e.rect, nullptr);
    case kTagVLine: {
        // A line uses its end points as written, because one that runs leftwards or upwards is
        // valid. Flipping swaps a single coordinate: (0,0) to (100,50) flipped in x runs from
        // (100,0) to (0,50).
        std::vector<TPoint> pts{{base.x + e.rect.left, base.y + e.rect.top}, {base.x + e.rect.right, base.y + e.rect.bottom}};
        if (e.flip & 1)
            std::swap(pts[0].x, pts[1].x);
        if (e.flip & 2)
            std::swap(pts[0].y, pts[1].y);
        return CreateLineShape(op, at.page, pts, att);
    }
    case kTagVOval: return autoShape(107);
    case kTagVRoundrect: return autoShape(207);
    case kTagVRect:
        // A rectangle with image data becomes the picture itself; when that cannot be had, the
        // plain rectangle is drawn.
        if (TCFrame* f = picture())
            return f;
        return autoShape(200);
    case kTagVShape: break;
    default: return nullptr;
    }
    const CHtmlVmlShapeType* type = FindShapeType(e.typeRef);
    // The number of the referenced type wins over the shape's own o:spt, and -1 means that neither
    // gives one. For the path it is the other way round: the shape's own path comes first.
    int spt = e.spt;
    if (type && type->spt >= 0)
        spt = type->spt;
    const QString path = !e.path.isEmpty() ? e.path : type ? type->path : QString();
    const int cw = type ? type->cw : e.cw, ch = type ? type->ch : e.ch;
    const auto pathPoints = [&](CVmlPathParser& parser) {
        parser.Parse(path);
        parser.ScaleToRect(e.rect.right - e.rect.left, e.rect.bottom - e.rect.top, base.x + e.rect.left,
                           base.y + e.rect.top, cw, ch);
    };
    // A known type number decides the shape, and the path is then ignored apart from the linker
    // types 34 and 100. A number without an auto-shape code makes no frame.
    if (spt >= 0) {
        switch (spt) {
        case 19: {
            std::vector<TPoint> pts = two;
            return CreateArcShape(op, at.page, pts, att);
        }
        case 34:
        case 100: {
            CVmlPathParser parser;
            pathPoints(parser);
            if (parser.points.size() < 2)
                return nullptr;
            // A linker keeps only the two ends of the path; the bends between them are dropped.
            std::vector<TPoint> pts{parser.points.front(), parser.points.back()};
            return CreateLinkerShape(op, at.page, pts, att);
        }
        case 75: return picture();
        case 202: return autoShape(200);
        default: {
            const int code = MapVmlShapeTypeToShapeCode(spt);
            return code ? autoShape(code) : nullptr;
        }
        }
    }
    // With neither a type number nor a path, what is left is the rectangle, drawn with code 200.
    if (path.isEmpty())
        return autoShape(200);
    CVmlPathParser parser;
    pathPoints(parser);
    if (parser.points.empty())
        return nullptr;
    if (parser.arc) {
        // The last two points define the arc. The minimum keeps the iterator inside the list when
        // the path gave a single point.
        std::vector<TPoint> pts(parser.points.end() - std::min<size_t>(2, parser.points.size()), parser.points.end());
        return CreateArcShape(op, at.page, pts, att);
    }
    if (parser.arcByBox && parser.points.size() >= 4) {
        // The first two points are opposite corners of a box and their midpoint is the centre of
        // the pie: (0,0) and (100,80) give (50,40). Points 2 and 3 go before and after it.
        const TPoint a = parser.points[0], b = parser.points[1];
        std::vector<TPoint> pts{parser.points[2], {(a.x + b.x) / 2, (a.y + b.y) / 2}, parser.points[3]};
        return CreatePieShape(op, at.page, pts, att);
    }
    // A shape that carries a text box is made as a rectangle instead of a polygon, whatever
    // outline its path draws.
    if (ChildOfTag(e, HEK_VML_SHAPE, kTagVTextbox))
        return autoShape(200);
    std::vector<TPoint> pts;
    if (parser.curved) {
        // A curve keeps each segment's end points; the control points go.
        for (size_t i = 0; i < parser.points.size(); i += 3)
            pts.push_back(parser.points[i]);
        // Seven points keep 0, 3 and 6 and need nothing more. Six points keep 0 and 3, so the last
        // one is added to let the curve reach its end. The list is not empty here, so size minus
        // one cannot wrap.
        if ((parser.points.size() - 1) % 3 != 0)
            pts.push_back(parser.points.back());
    } else {
        pts = parser.points;
    }
    if (pts.size() < 2)
        return nullptr;
    return CreatePolygonShape(op, at.page, pts, parser.closed, parser.curved, att);
}

// Whether an element holds only blank text in paragraphs and fonts, counting the paragraphs.
bool HoldsOnlyBlanks(const CHtmlElement& e, int& paragraphs, int depth = 0)
{
    // Beyond 32 levels the content counts as not blank, which makes the caller insert it.
    if (depth > 32)
        return false;
    for (const auto& c : e.children) {
        if (c->kind == HEK_TEXT) {
            for (const QChar ch : static_cast<const CHtmlTextElement&>(*c).text)
                if (!ch.isSpace())
                    return false;
        } else if (c->kind == HEK_PARAGRAPH || c->kind == HEK_FONT) {
            paragraphs += c->kind == HEK_PARAGRAPH ? 1 : 0;
            if (!HoldsOnlyBlanks(*c, paragraphs, depth + 1))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The text of a v:textbox child into the frame, the caret put back where it was. A text box of
// one blank paragraph is how our earlier pages wrote a shape's empty paragraph, which the shape
// has already.
void InsertShapeText(TCZelOp& op, CHtmlVmlShape& e, TCFrame& frame)
{
    auto* box = ChildOfTag(e, HEK_VML_SHAPE, kTagVTextbox);
    TCCaret* caret = op.GetCaret();
    if (!box || !caret || !frame.GetLineList() || !frame.GetLastLine())
        return;
    // The count covers nested paragraphs as well. Two blank paragraphs are therefore inserted as
    // text, while none or one is skipped.
    if (int paragraphs = 0; HoldsOnlyBlanks(*box, paragraphs) && paragraphs <= 1)
        return;
    TCLine* keepLine = caret->m_line;
    const int keepIndex = caret->m_index;
    TCLine* last = frame.GetLastLine();
    // The text goes to the end of the frame's last line, since the conversion writes where the
    // caret stands.
    caret->SetPosition(last, std::max(0, last->GetCharCount() - 1), TCCaret::kText);
    ConvertChildren(box, &op, &frame);
    // The caret goes back to its old line before the trailing paragraph is dropped, so it does not
    // stand in a line that may be removed.
    caret->SetPosition(keepLine, keepIndex, TCCaret::kText);
    DropTrailingEmptyParagraph(&frame);
}

// Declared ahead because the insertion is recursive: InsertElement calls MakeElementFrame, which
// calls InsertGroup for a group, which calls InsertElement for the members.
TCFrame* InsertElement(TCZelOp& op, CHtmlElement& element, const TPoint* groupBase, std::vector<TCFrame*>* members,
                       int depth);

TCFrame* InsertGroup(TCZelOp& op, CHtmlVmlGroup& g, const TPoint* groupBase, int depth)
{
    const Placement at = PlacementAtCaret(op);
    // The members' places count from the group's own left and top.
    const TPoint outer = groupBase ? *groupBase : at.origin;
    // The members were read relative to the group's corner, so the corner is added here once. With
    // an origin of (1000,2000) and a group at left 300, top 0, the members count from (1300,2000).
    const TPoint base{outer.x + g.space.left, outer.y + g.space.top};
    std::vector<TCFrame*> frames;
    for (auto& c : g.children)
        InsertElement(op, *c, &base, &frames, depth + 1);
    // Grouping takes at least two frames. A single member stays as it is, with its own anchor, and
    // stands for the whole group.
    if (frames.size() < 2)
        return frames.empty() ? nullptr : frames.front();
    TCFrame* group = GroupFramesAtCaret(op, frames, g.hasZ ? g.zIndex : TCFrame::kNoZOrder);
    if (!groupBase)
        TakeWrapKind(group, g.wrap);
    return group;
}

TCFrame* MakeElementFrame(TCZelOp& op, CHtmlElement& element, const TPoint* groupBase, std::vector<TCFrame*>* members,
                           int depth);

// The frame made for an element, noted under the element's id for the rest of the insertion.
TCFrame* InsertElement(TCZelOp& op, CHtmlElement& element, const TPoint* groupBase, std::vector<TCFrame*>* members,
                       int depth)
{
    TCFrame* frame = MakeElementFrame(op, element, groupBase, members, depth);
    // The id is noted after the frame is finished, so it names the frame that replaced the shape
    // if a picture fill was applied.
    if (frame && !element.id.isEmpty())
        HtmlInsertion().vmlFrameIds.emplace_back(element.id, frame->m_id);
    return frame;
}

// Makes, styles and anchors the frame of one element. A group base means that the element is a
// member: it floats at a fixed place on the page and its wrap kind is left alone. Null means that
// nothing was made for it.
TCFrame* MakeElementFrame(TCZelOp& op, CHtmlElement& element, const TPoint* groupBase, std::vector<TCFrame*>* members,
                          int depth)
{
    // Bounds the recursion, so deeply nested groups cannot exhaust the stack; what lies deeper
    // than 32 levels is left out.
    if (depth > 32)
        return nullptr;
    const Placement at = PlacementAtCaret(op);
    if (!at.page)
        return nullptr;
    TCFrame* frame = nullptr;
    bool floating = groupBase != nullptr;
    if (element.kind == HEK_VML_GROUP) {
        frame = InsertGroup(op, static_cast<CHtmlVmlGroup&>(element), groupBase, depth);
        return frame;
    }
    if (element.kind == HEK_VML_POLYLINE) {
        auto& p = static_cast<CHtmlVmlPolyline&>(element);
        if (p.points.size() < 2)
            return nullptr;
        const TPoint base = groupBase ? *groupBase : at.origin;
        std::vector<TPoint> pts;
        // The points count from the polyline's own left and top with its margins, which in turn
        // count from the group or the caret's origin.
        for (const TPoint& q : p.points)
            pts.push_back({base.x + p.left + p.marginLeft + q.x, base.y + p.top + p.marginTop + q.y});
        TCGrapAtt att;
        if (p.stroke >= 0)
            att.m_pen.m_color = uint32_t(p.stroke);
        if (p.fill >= 0) {
            att.m_brush.m_fillKind = 1;
            att.m_brush.m_pattern = 2;
            att.m_brush.m_foreColor = uint32_t(p.fill);
        }
        frame = CreatePolygonShape(op, at.page, pts, false, false, att);
        floating = floating || p.mode == 1 || p.mode == 3;
    } else if (element.kind == HEK_VML_SHAPE) {
        auto& e = static_cast<CHtmlVmlShape&>(element);
        // Strokes and text boxes share the shape type but describe their parent, which reads them
        // in ApplyChildren and InsertShapeText.
        if (e.tag == kTagVStroke || e.tag == kTagVTextbox)
            return nullptr;
        const bool pictureTag = e.tag == kTagVImage || (e.tag == kTagVRect && ChildOfTag(e, HEK_VML_IMAGEDATA))
                                || e.spt == 75;
        frame = MakeShapeFrame(op, e, at, groupBase ? *groupBase : at.origin);
        if (!frame)
            return nullptr;
        if (pictureTag && dynamic_cast<TCImgObj*>(frame)) {
            // The reader's picture path placed it in the line already.
            if (groupBase) {
                // A member of a group needs its real page rectangle, because the group is later
                // built from the frames where they lie.
                frame->m_flags &= ~TCFrame::kFlagPlacementMask;
                frame->SetFrameRect({groupBase->x + e.rect.left, groupBase->y + e.rect.top, groupBase->x + e.rect.right,
                                     groupBase->y + e.rect.bottom},
                                    true);
            }
            if (members)
                members->push_back(frame);
            else if (!e.flow)
                TakeWrapKind(frame, e.wrap);
            return frame;
        }
        // The children come before the picture fill, since a pattern picture takes its second
        // colour from the finished brush and the look then moves to the copy. Anchoring follows
        // the fill, as the fill may return another frame.
        ApplyChildren(e, *frame);
        if (auto* fill = static_cast<CHtmlVmlFill*>(ChildOfTag(e, HEK_VML_FILL)); fill && !fill->source.isEmpty())
            frame = FillWithPicture(op, *frame, *fill);
        floating = floating || e.mode == 1 || e.mode == 3;
        Place(op, frame, floating, e.hasZ ? e.zIndex : TCFrame::kNoZOrder);
        if (!groupBase)
            TakeWrapKind(frame, e.wrap);
        // Behind the text, and the text's vertical alignment, as our own pages write them.
        if (e.underBasic)
            frame->m_flags |= TCFrame::kFlagBehindText;
        // The alignment occupies bits 2 and 3 of the flags, so a value of 2 sets 0x8. The old bits
        // are cleared first.
        if (e.valign >= 0)
            frame->m_flags = (frame->m_flags & ~uint32_t(0xC)) | (uint32_t(e.valign) << 2);
        // The text comes last, when the frame is final and anchored, because the conversion writes
        // into that frame's own lines.
        InsertShapeText(op, e, *frame);
    } else {
        return nullptr;
    }
    if (!frame)
        return nullptr;
    // Shapes were anchored in their branch above, before their flags and text were set; a polyline
    // has neither and is anchored here.
    if (element.kind == HEK_VML_POLYLINE)
        Place(op, frame, floating);
    if (members)
        members->push_back(frame);
    return frame;
}

} // namespace

// Joins frames that are already anchored into one group frame at the caret. It needs two or more
// of them and returns null otherwise; after success the caret stands behind the group's anchor.
TCFrame* GroupFramesAtCaret(TCZelOp& op, const std::vector<TCFrame*>& frames, int32_t zOrder)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !caret->m_line || frames.size() < 2)
        return nullptr;
    // The members' own anchors go; the group is anchored where the caret is.
    int index = caret->m_index;
    for (TCFrame* f : frames) {
        // An anchor index other insertions moved: find the frame's node again.
        if (TCLine* line = f->m_anchorLine; line && line->GetNodes()) {
            const int n = line->GetNodes()->GetSize();
            // The stored index is trusted only if the node there is an object holding this frame's
            // id. Otherwise the line is searched, because removing the wrong node would take out
            // text or another frame.
            if (f->m_anchorIndex >= n || !(*line->GetNodes())[f->m_anchorIndex].IsObject()
                || int32_t((*line->GetNodes())[f->m_anchorIndex].value) != f->m_id)
                for (int i = 0; i < n; ++i)
                    if ((*line->GetNodes())[i].IsObject() && int32_t((*line->GetNodes())[i].value) == f->m_id)
                        f->m_anchorIndex = uint16_t(i);
        }
        // Removing an anchor in front of the caret in the same line shifts the caret's place back
        // by one. With the caret at 5 and three anchors directly before it, the group goes in at
        // 2.
        if (f->m_anchorLine == caret->m_line && f->m_anchorIndex < index && f->RemoveAnchor())
            --index;
        else
            f->RemoveAnchor();
    }
    TCFrame* group = MakeGroupFrame(op.GetDocument(), frames);
    if (!group)
        return nullptr;
    // The rectangle is read before the group leaves its list and is anchored, then set again so
    // that the group stays exactly where its members were drawn.
    const TRect at = group->m_rect;
    group->GetOwnerList()->RemoveFrame(group);
    op.InsertFrameAnchor(caret->m_line, index, group, false, 0, zOrder);
    group->m_flags &= ~TCFrame::kFlagPlacementMask;
    group->SetFrameRect(at, true);
    caret->SetPosition(caret->m_line, index + 1, TCCaret::kText);
    return group;
}

// Entry point for one top-level element, with no group base and no member list. Returns whether a
// frame came of it.
bool InsertVmlElement(TCZelOp& op, CHtmlElement& element)
{
    // The import places shapes where the page put them, not cut to the paper the document has
    // while it is being read.
    const bool keep = EditState().programEdit;
    EditState().programEdit = true;
    // Has to be set before the insertion starts, because PlacementAtCaret reads it for the origin.
    // Without a positioned layer it is empty and the other origins apply.
    LayerOrigin() = PositionedLayerAround(element);
    const bool made = InsertElement(op, element, nullptr, nullptr, 0) != nullptr;
    LayerOrigin().reset();
    // The previous value is restored instead of false, so a caller that had already switched the
    // flag on keeps it.
    EditState().programEdit = keep;
    return made;
}

// Connects this reader to the HTML import through its two hooks, one for building elements and one
// for inserting them. It has to run before a page is read for VML to be recognised.
void InstallVmlReader()
{
    HtmlReaderServices().makeVmlElement = MakeVmlElement;
    HtmlReaderServices().insertVmlElement = InsertVmlElement;
}
