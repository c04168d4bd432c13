// Page thumbnails: the exact palette of a thumbnail of few colours, the octree quantizer for the
// others, and the nearest entry of a palette for solid colours.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "dibref.h"
#include "framework/gdi/muldiv.h"
#include "kernels.h"

namespace {

// Turns RGB888 pictures into palette DIBs and matches solid colours to table entries.
// CountThumbnailColors gives the depth to choose by: up to 256 colours, MakeExactPaletteDIB can
// number them in order of first occurrence. For more, OctreeQuantize reads the picture twice,
// first to grow and fold an Octree and then, once the palette is built, to look the pixels up in
// it. Both write their rows bottom-up behind a 40-byte header and the table, and give an empty
// vector on failure.
uint32_t PixelAt(const uint8_t* row, int x)
{
    // RGB888 scan lines: red, green, blue; the table keeps blue | green << 8 | red << 16.
    return StdQuad(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
}

} // namespace

// Gives a bit depth, not a count: 1 for up to 2 colours, 4 for up to 16, 8 for up to 256 and 24 as
// soon as a 257th turns up. 0 means a null picture or another pixel format.
int CountThumbnailColors(const QImage& rgb)
{
    if (rgb.isNull() || rgb.format() != QImage::Format_RGB888)
        return 0;
    std::unordered_set<uint32_t> seen;
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            if (seen.insert(PixelAt(row, x)).second && seen.size() > 256)
                return 24;
    }
    return seen.size() < 3 ? 1 : seen.size() < 17 ? 4 : 8;
}

// lastUsed is the highest index in use, -1 for an empty table; the caller has to raise it when a
// new entry comes back.
int FindOrAddPaletteColor(uint32_t* table, int tableSize, int lastUsed, uint32_t color)
{
    for (int i = 0; i <= lastUsed && i < tableSize; ++i)
        if ((table[i] & 0xFFFFFF) == (color & 0xFFFFFF))
            return i;
    // A full table gives up its last entry: with 2 entries and lastUsed 1, min(2, 1) is 1, and
    // earlier pixels of index 1 change colour with it.
    const int at = std::min(lastUsed + 1, tableSize - 1);
    table[at] = color & 0xFFFFFF;
    return at;
}

// Exact only when bits leaves room for the picture's colours, as the depth from
// CountThumbnailColors does.
std::vector<uint8_t> MakeExactPaletteDIB(const QImage& rgb, int bits)
{
    if (rgb.isNull() || rgb.format() != QImage::Format_RGB888 || (bits != 1 && bits != 4 && bits != 8))
        return {};
    const int w = rgb.width(), h = rgb.height(), entries = 1 << bits;
    std::vector<uint32_t> zero(size_t(entries), 0);
    std::vector<uint8_t> dib = pic::MakeDib(w, h, bits, zero);
    if (dib.empty())
        return {};
    fw::PutU32(dib.data() + 32, uint32_t(entries));
    auto* table = reinterpret_cast<uint32_t*>(dib.data() + 40);
    std::vector<uint32_t> colours(size_t(entries), 0);
    int lastUsed = -1;
    const size_t stride = fw::DibStride(w, bits);
    uint8_t* pixels = dib.data() + 40 + 4 * size_t(entries);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        uint8_t* out = pixels + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const int index = FindOrAddPaletteColor(colours.data(), entries, lastUsed, PixelAt(row, x));
            // A colour seen before can return a smaller index; without max the mark would sink and
            // hide later entries from the search.
            lastUsed = std::max(lastUsed, index);
            // At 4 bits the even x takes the high half of the byte, and at 1 bit the leftmost
            // pixel is the high bit: x 10 sets 0x80 >> 2 in byte 1. Both only OR bits in, so the
            // rows must start as zeros.
            if (bits == 8)
                out[x] = uint8_t(index);
            else if (bits == 4)
                out[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
            else if (index)
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    for (int i = 0; i < entries; ++i)
        fw::PutU32(reinterpret_cast<uint8_t*>(table + i), colours[size_t(i)]);
    return dib;
}

// ---- Octree quantizer ----

namespace {

// A leaf holds the sums of its pixels; an inner node holds children, and its own sums stay zero
// until Reduce folds it.
struct OctreeNode {
    int level = 0;
    bool leaf = false;
    uint8_t paletteIndex = 0;
    uint32_t pixelCount = 0;
    // At most 63 is added per pixel, so 32 bits last for about 68 million pixels in one leaf.
    uint32_t red = 0, green = 0, blue = 0;
    std::array<std::unique_ptr<OctreeNode>, 8> children;
    // Chains the inner nodes of one level without owning them; ownership runs down children.
    OctreeNode* nextReducible = nullptr;
};

class Octree {
public:
    void Insert(int r, int g, int b)
    {
        std::unique_ptr<OctreeNode>* slot = &m_root;
        for (int level = 0;; ++level) {
            if (!*slot)
                *slot = NewNode(level);
            OctreeNode& n = **slot;
            if (n.leaf) {
                ++n.pixelCount;
                n.red += uint32_t(r);
                n.green += uint32_t(g);
                n.blue += uint32_t(b);
                return;
            }
            slot = &n.children[size_t(ChildIndex(level, r, g, b))];
        }
    }
    int LeafCount() const { return m_leaves; }
    // Folds the newest inner node of the deepest level that still has one. Its children are leaves
    // by then, because m_leafLevel goes down only when the level above it has no inner node left.
    void Reduce()
    {
        while (m_leafLevel > 1 && !m_reducible[size_t(m_leafLevel - 1)])
            --m_leafLevel;
        OctreeNode* n = m_reducible[size_t(m_leafLevel - 1)];
        if (!n)
            return;
        // Unlinked before it becomes a leaf, so it cannot be folded twice. The children freed
        // below are leaves and stand in no chain.
        m_reducible[size_t(m_leafLevel - 1)] = n->nextReducible;
        int children = 0;
        for (auto& c : n->children) {
            if (!c)
                continue;
            n->pixelCount += c->pixelCount;
            n->red += c->red;
            n->green += c->green;
            n->blue += c->blue;
            c.reset();
            ++children;
        }
        n->leaf = true;
        // One leaf replaces the children: three of them lower the count by 2, a lone child leaves
        // it unchanged.
        m_leaves += 1 - children;
    }
    // Depth first, children in index order; returns the number of entries filled.
    int BuildPalette(std::array<uint32_t, 256>& palette)
    {
        int next = 0;
        Walk(m_root.get(), palette, next);
        return next;
    }
    int Index(int r, int g, int b) const
    {
        // Folding only shortens paths, so a pixel that was inserted still reaches a leaf. Another
        // colour may run into a missing child and gets 0.
        const OctreeNode* n = m_root.get();
        for (int level = 0; n && !n->leaf; ++level)
            n = n->children[size_t(ChildIndex(level, r, g, b))].get();
        return n ? n->paletteIndex : 0;
    }

private:
    static int ChildIndex(int level, int r, int g, int b)
    {
        // Values stay below 64, so the root's 0x40 is never set and the root has child 0 alone.
        // Level 5 tests bit 1 and level 6 is a leaf, so bit 0 does not count: 0 and 1 share a
        // leaf.
        const int mask = level == 0 ? 0x40 : (1 << (6 - level));
        return ((r & mask) ? 4 : 0) | ((g & mask) ? 2 : 0) | ((b & mask) ? 1 : 0);
    }
    std::unique_ptr<OctreeNode> NewNode(int level)
    {
        auto n = std::make_unique<OctreeNode>();
        n->level = level;
        if (level == m_leafLevel) {
            n->leaf = true;
            ++m_leaves;
        } else {
            n->nextReducible = m_reducible[size_t(level)];
            m_reducible[size_t(level)] = n.get();
        }
        return n;
    }
    void Walk(OctreeNode* n, std::array<uint32_t, 256>& palette, int& next)
    {
        if (!n)
            return;
        if (n->leaf) {
            // The entry is the mean of the leaf's pixels, scaled from six bits to eight: 63
            // becomes 252.
            if (next < 256 && n->pixelCount) {
                n->paletteIndex = uint8_t(next);
                palette[size_t(next++)] = StdQuad(int(n->red / n->pixelCount) * 4, int(n->green / n->pixelCount) * 4,
                                                  int(n->blue / n->pixelCount) * 4);
            }
            return;
        }
        for (auto& c : n->children)
            Walk(c.get(), palette, next);
    }

    std::unique_ptr<OctreeNode> m_root;
    std::array<OctreeNode*, 6> m_reducible{};
    // New nodes on this level are made leaves. Reduce lowers it and nothing raises it.
    int m_leafLevel = 6;
    int m_leaves = 0;
};

int SixBits(int v)
{
    // Rounds to the nearest step: 255 gives 63, and 4 gives 0.99, hence 1.
    return fw::MulDiv(v, 63, 255);
}

} // namespace

std::vector<uint8_t> OctreeQuantize(const QImage& rgb)
{
    if (rgb.isNull() || rgb.format() != QImage::Format_RGB888)
        return {};
    const int w = rgb.width(), h = rgb.height();
    Octree tree;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            tree.Insert(SixBits(row[3 * x]), SixBits(row[3 * x + 1]), SixBits(row[3 * x + 2]));
            // A loop, because folding a node with one child frees no leaf. The limit of 256 lets
            // the indices fit a byte.
            while (tree.LeafCount() > 256)
                tree.Reduce();
        }
    }
    std::array<uint32_t, 256> palette{};
    const int used = tree.BuildPalette(palette);
    // A table of the entries filled: readers find the rows right after the colours biClrUsed
    // counts, so no unused room may lie between them.
    const size_t entries = used > 0 && used < 256 ? size_t(used) : 256;
    std::vector<uint8_t> dib = pic::MakeDib(w, h, 8, std::span<const uint32_t>(palette.data(), entries));
    if (dib.empty())
        return {};
    if (entries < 256)
        fw::PutU32(dib.data() + 32, uint32_t(entries));
    const size_t stride = fw::DibStride(w, 8);
    // The lookup must use the same SixBits values as the inserting pass, or a walk could end at a
    // missing child.
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        uint8_t* out = dib.data() + 40 + 4 * entries + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t(tree.Index(SixBits(row[3 * x]), SixBits(row[3 * x + 1]), SixBits(row[3 * x + 2])));
    }
    return dib;
}

// ---- Nearest palette entry ----

int NearestPaletteIndex(const uint32_t* table, uint32_t colorref, int count)
{
    if (!table || count <= 0)
        return -1;
    // A colorref has red in its low byte, while the table entries have blue there.
    const int r = int(colorref & 0xFF), g = int((colorref >> 8) & 0xFF), b = int((colorref >> 16) & 0xFF);
    int best = -1, least = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const int d = std::abs(QuadRed(table[i]) - r) + std::abs(QuadGreen(table[i]) - g) + std::abs(QuadBlue(table[i]) - b);
        if (d < least) {
            least = d;
            best = i;
        }
    }
    // The distance is summed over the channels: 10 off in each makes 30 and passes, 31 is refused.
    if (best < 0 || least > 30)
        return -1;
    // With 16 entries the index fills both halves of the byte, 5 becoming 0x55, so that one byte
    // covers two 4-bit pixels. Callers wanting the plain index mask it with 15.
    return count == 16 ? (best | best * 16) & 0xFF : best & 0xFF;
}

// -1 stands for an unreadable DIB, one without a colour table, or no entry near enough. A
// 16-colour table gives the doubled index here too.
int NearestDIBColorIndex(std::span<const uint8_t> dib, uint32_t colorref)
{
    const auto ref = pic::DibRef::Of(dib);
    if (!ref || ref->ColorCount() == 0)
        return -1;
    std::vector<uint32_t> table(static_cast<size_t>(ref->ColorCount()));
    for (int i = 0; i < ref->ColorCount(); ++i)
        table[size_t(i)] = ref->Color(i);
    return NearestPaletteIndex(table.data(), colorref, int(table.size()));
}
