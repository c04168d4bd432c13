// The engine's reading of a caller's outline record: its figures checked against the points the
// caller gave, and mapped from the frame's units to picture pixels where asked.
#pragma once

#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPoint>

#include "imgdraw.h"
#include "kernels.h"

namespace pic {

struct Figures {
    std::vector<int> counts;
    std::vector<QPoint> points;
    MaskOutline View() const { return MaskOutline{counts, points}; }
    bool empty() const { return counts.empty(); }
};

// The outline's figures: with figure counts, nCount figures (a count past the points given ends
// the list); without, one polygon of nCount points. None for a null or empty outline.
std::optional<Figures> FiguresOf(const tagIMGOUTLINE* outline);
// The same mapped from the effect's frame to a picture of width × height pixels, unless the
// effect says the points are pixels already. None when the frame is empty.
std::optional<Figures> PixelFiguresOf(const tagIMGEFFECT* effect, int width, int height);
// The figures as a path: Bézier chains (start point, then groups of three) or polygons.
QPainterPath PathOf(const Figures& figures, bool bezier);

} // namespace pic
