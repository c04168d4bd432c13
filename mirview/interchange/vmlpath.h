// The small text languages of VML markup: path texts, points lists, arrow names, lengths of
// shapes inside groups, and the table between drawing shape types and our auto-shape codes.
// Pure functions over text; any input is safe to hand them.
#pragma once

#include <vector>

#include <QString>
#include <QStringView>

#include "model/modeltypes.h"

// Reads a VML path: the points it moves and draws through, and whether it closes, curves or is
// an arc (the arcs keep their defining points; the frames are made from them later).
class CVmlPathParser {
public:
    void Parse(QStringView path);
    // Maps every point from a coordinate space of cw by ch into the rectangle; a size of 0 (or
    // less) counts as 1.
    void ScaleToRect(int width, int height, int left, int top, int cw, int ch);

    std::vector<TPoint> points;
    bool closed = false;
    bool curved = false;
    bool arc = false;
    bool arcByBox = false;

private:
    void Apply(const QString& command, const std::vector<int>& numbers);
};

// The coordinate pairs of a points attribute ("10pt,20pt 30,40"), each read as a length in
// twips, appended to the list. Tokens may be of any length.
void ParseVmlPoints(QStringView text, std::vector<TPoint>& points);

// 1 block, 2 classic, 3 open, 4 diamond, 5 oval; 0 for anything else (case counts).
int ParseArrowName(QStringView text);

// The auto-shape code of a drawing shape-type number; 0 when it has none.
int MapVmlShapeTypeToShapeCode(int shapeType);

// A group's coordinate space, as a child's lengths are read in it.
struct VmlGroupSpace {
    int originX = 0, originY = 0;
    int coordWidth = 1000, coordHeight = 1000;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A VML length in twips: px × 15, pt × 20, pc × 240, mm/cm/in; a bare number is twips when
// there is an element to read it for (inShape) and pixels otherwise. Inside a group the number
// as written is mapped through the group's space instead (a coordinate size of 0 counts as 1):
// a position from the origin, a size by itself; addOrigin adds the group's left or top.
int ParseVmlLength(QStringView text, bool inShape, const VmlGroupSpace* group, bool horizontal, bool position,
                   bool addOrigin);
