// The in-memory drawing that dxffilter reads from a drawing exchange file (ASCII or binary):
// linetypes, layers, blocks and entity lists with their extents, and the renderer that plays
// it into an enhanced metafile in the engine's vector holder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/globalmem.h"

namespace dxf {

// A 2-D affine map: a point goes to (x m11 + y m21 + tx, x m12 + y m22 + ty).
struct Transform {
    bool rotated = false; // off-diagonal terms are nonzero
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, tx = 0, ty = 0;

    void Apply(double x, double y, double& ox, double& oy) const
    {
        ox = x * m11 + y * m21 + tx;
        oy = x * m12 + y * m22 + ty;
    }
    // This map followed by `outer`.
    Transform Then(const Transform& outer) const;
    static Transform Placement(double sx, double sy, double degrees, double x, double y);
};

struct Extents {
    double minX = 32000, minY = 32000, maxX = -32000, maxY = -32000;
    void Add(double x, double y);
    bool Empty() const { return minX > maxX || minY > maxY; }
};

enum class EntityType { Point, Line, Polyline, Circle, Arc, Trace, Solid, Insert, Text, Face };

struct Entity {
    EntityType type = EntityType::Point;
    int32_t layer = -1;
    int32_t linetype = -2; // -1 by block, -2 by layer, -3 not found, else an index
    int32_t color = -257;  // -257 / 256 by layer, 0 by block
    std::array<double, 8> v{}; // points, centre, radius, angles as the type needs
    std::vector<std::array<double, 2>> vertices;
    int32_t block = -1;
    Transform placement;
    std::string text;
};

struct Linetype {
    int32_t name = -1;
    int32_t dashes = 0;
    double length = 0;
    double dash[4] = {};
};

struct Layer {
    int32_t name = -1;
    int32_t color = 7;
    int32_t linetype = -1;
};

struct Block {
    int32_t name = -1;
    int32_t layer = -1;
    double baseX = 0, baseY = 0;
    Extents full, own;
    std::vector<Entity> entities;
};

struct Drawing {
    std::vector<Linetype> linetypes;
    std::vector<Layer> layers;
    std::vector<Block> blocks;
    std::vector<Entity> entities;
    Extents full; // arcs count as full circles
    Extents own;  // arcs by their own extent
    bool counterClockwise = true;
};

// Parses the file at offset; false (with the parser's error code) when it is not a drawing
// this reader accepts.
bool ReadDrawing(int fd, uint64_t offset, Drawing& out, int* error = nullptr);
// Plays the drawing into an enhanced metafile and wraps it in the vector holder; null on failure.
HGLOBALMEM RenderDrawing(const Drawing& d);
// The colour of a colour index (0-255) as red, green, blue.
std::array<uint8_t, 3> PaletteColor(int index);

}  // namespace dxf
