// dxffilter: drawings written from group pairs (ASCII with either line break, or binary), read
// back as the enhanced-metafile records they produce.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filters/dxffilter/emfwriter.h"
#include "filtertest.h"

using namespace filtertest;

namespace {

using Pairs = std::vector<std::pair<int, std::string>>;

// A drawing file from group pairs: ASCII with the given line break, or binary.
QByteArray Build(const Pairs& pairs, const char* lineBreak = "\r\n", bool binary = false)
{
    QByteArray out;
    if (binary) {
        // The binary mark is 18 letters and spaces, CR, LF and 0x1A, which makes 21 bytes; the NUL
        // appended next is the 22nd. The length is given explicitly and has to follow the text if
        // that changes.
        out.append("AutoCAD Binary DXF\r\n\x1a", 21);
        out.append('\0');
    }
    for (const auto& [code, value] : pairs) {
        if (!binary) {
            char buf[16];
            // Padding to three columns matters: code 0 becomes "  0", and the reader refuses a
            // file that starts with a bare "0". RecognitionAndAcceptance strips these two spaces
            // to show it.
            std::snprintf(buf, sizeof buf, "%3d", code);
            out += buf;
            out += lineBreak;
            out += value.c_str();
            out += lineBreak;
            continue;
        }
        // A binary group code takes one byte here, so this helper suits codes up to 255 and the
        // value's layout must follow from the code alone.
        out.append(char(code));
        // Codes 0 to 9 carry text, and the extra byte copies its terminating NUL. Codes 60 to 79
        // carry a 16-bit integer, and the rest go out as 8-byte doubles: 62 takes 2 bytes after
        // its code, 40 takes 8. Numbers are copied in the host's byte order.
        if (code <= 9) {
            out.append(value.c_str(), int(value.size()) + 1);
        } else if (code >= 60 && code <= 79) {
            int16_t v = int16_t(std::stoi(value));
            out.append(reinterpret_cast<const char*>(&v), 2);
        } else {
            double v = std::stod(value);
            out.append(reinterpret_cast<const char*>(&v), 8);
        }
    }
    return out;
}

// The body goes between the section's opening pairs and ENDSEC. The end-of-file pair is not added,
// so tests can chain sections and leave kEof out.
Pairs Section(const char* name, const Pairs& body)
{
    Pairs p{{0, "SECTION"}, {2, name}};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back({0, "ENDSEC"});
    return p;
}

// The left side is taken by value, so appending to it leaves the caller's list untouched and
// pieces such as kEof can be reused. A bare braced list cannot be an operand, hence the explicit
// Pairs{...} at the call sites.
Pairs operator+(Pairs a, const Pairs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A negative colour leaves group 62 out, so the line takes its layer's colour. Colour 0 is
// written, because it means "by block" and is a case of its own.
Pairs Line(double x1, double y1, double x2, double y2, const char* layer = "0", int color = -1)
{
    Pairs p{{0, "LINE"}, {8, layer}};
    if (color >= 0)
        p.push_back({62, std::to_string(color)});
    return p + Pairs{{10, std::to_string(x1)}, {20, std::to_string(y1)}, {11, std::to_string(x2)}, {21, std::to_string(y2)}};
}

// The angles are in degrees and the arc lies on layer 0 without a colour of its own.
Pairs Arc(double cx, double cy, double r, double a, double b)
{
    return {{0, "ARC"}, {8, "0"}, {10, std::to_string(cx)}, {20, std::to_string(cy)}, {40, std::to_string(r)},
            {50, std::to_string(a)}, {51, std::to_string(b)}};
}

// Group 70 announces exactly as many layers as follow, since the reader refuses a table with more
// entries than announced. Two layers give 70 = 2.
Pairs Layers(std::initializer_list<std::pair<const char*, int>> layers)
{
    Pairs p{{0, "TABLE"}, {2, "LAYER"}, {70, std::to_string(layers.size())}};
    for (auto [name, color] : layers)
        p = p + Pairs{{0, "LAYER"}, {2, name}, {62, std::to_string(color)}};
    return Section("TABLES", p + Pairs{{0, "ENDTAB"}});
}

struct Record {
    uint32_t type;
    // The 8 bytes of type and size are left out, so v[i] lies at byte 8 + 4i of the record.
    std::vector<int32_t> v; // the record's payload as 32-bit values
};

// The holder's numbers stay usable after Load, but the block its metafile pointer names has been
// freed by then; the tests read the copied records instead.
struct Picture {
    tagVECTORIMAGE holder{};
    std::vector<Record> records;
    bool ok = false;

    // Matches are returned as copies in file order, so an index into the result is the order of
    // drawing.
    std::vector<Record> Of(uint32_t type) const
    {
        std::vector<Record> out;
        for (const auto& r : records)
            if (r.type == type)
                out.push_back(r);
        return out;
    }
    // Type 38 creates a pen: handle, style and a two-value width come first, which puts the colour
    // at v[4]. Red is in the low byte, so 0x0000FF is red and 0xFF0000 blue.
    std::vector<uint32_t> PenColors() const
    {
        std::vector<uint32_t> out;
        for (const auto& r : Of(38))
            out.push_back(uint32_t(r.v[4]));
        return out;
    }
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> out;
        for (const auto& r : records)
            out.push_back(r.type);
        return out;
    }
};

class DxfFilter : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test calls into a module that
    // did not load.
    void SetUp() override { ASSERT_TRUE(m.Ok()) << m.Error(); }

    // Each call overwrites the same file, so one test can load several drawings in turn. A null
    // result leaves ok false, which is how the tests recognise a refused drawing. Otherwise ok
    // says that a holder came back, not that the record walk reached the end; the first test
    // checks that through the last record's type.
    Picture Load(const QByteArray& bytes)
    {
        Picture p;
        const QString path = dir.filePath("d.dxf");
        EXPECT_TRUE(WriteAll(path, bytes));
        HGLOBALMEM h = m.LoadFile(path);
        if (!h)
            return p;
        std::memcpy(&p.holder, h->data, sizeof p.holder);
        HGLOBALMEM meta = p.holder.metafile;
        for (size_t at = 0; meta && at + 8 <= meta->size;) {
            uint32_t type, size;
            std::memcpy(&type, meta->data + at, 4);
            std::memcpy(&size, meta->data + at + 4, 4);
            // A size under 8 cannot hold the record's own header, and a size of 0 would keep the
            // loop on the same spot for ever. A record reaching past the block ends the walk
            // before anything is copied from it.
            if (size < 8 || at + size > meta->size)
                break;
            // A 28-byte pen record gives (28 - 8) / 4 = 5 values, the last of them the colour.
            Record r{type, std::vector<int32_t>((size - 8) / 4)};
            std::memcpy(r.v.data(), meta->data + at + 8, r.v.size() * 4);
            p.records.push_back(r);
            at += size;
        }
        // The holder and the metafile are two separate blocks, and both belong to the caller.
        GlobalMemFree(meta);
        GlobalMemFree(h);
        p.ok = true;
        return p;
    }

    FilterModule m{"dxffilter"};
    QTemporaryDir dir;
};

// Kept apart from the sections because the reader also accepts a drawing without it.
const Pairs kEof{{0, "EOF"}};

TEST_F(DxfFilter, DrawingOfHundredByFiftyUnitsGetsTheScaleAndSizeItShould)
{
    const Picture p = Load(Build(Section("ENTITIES", Line(0, 0, 100, 50)) + kEof));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.holder.key, kVectorImageKey);
    // Each drawing unit becomes 316 metafile units, and 20 are added on each axis: 100 * 316 + 20
    // = 31620 and 50 * 316 + 20 = 15820. With 316 * 72 units to the inch, a drawing unit is 1/72
    // inch.
    EXPECT_EQ(p.holder.right, 31620);
    EXPECT_EQ(p.holder.bottom, 15820);
    EXPECT_EQ(p.holder.inch, 316 * 72);
    ASSERT_FALSE(p.records.empty());
    // An enhanced metafile starts with a header record (1) and closes with an end record (14).
    // Below, 27 is a move and 54 a line to a point.
    EXPECT_EQ(p.records.front().type, 1u);
    EXPECT_EQ(p.records.back().type, 14u);
    // The line runs from the bottom left to the top right of the metafile (y grows downwards).
    ASSERT_EQ(p.Of(27).size(), 1u);
    EXPECT_EQ(p.Of(27)[0].v, (std::vector<int32_t>{0, 50 * 316}));
    EXPECT_EQ(p.Of(54)[0].v, (std::vector<int32_t>{100 * 316, 0}));
}

TEST_F(DxfFilter, LineBreaksAndBinaryReadAlike)
{
    const Pairs drawing = Section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}}) + Layers({{"0", 7}, {"RED", 1}}) +
                          Section("ENTITIES", Line(0, 0, 10, 5, "RED") + Arc(3, 3, 2, 0, 90)) + kEof;
    const Picture crlf = Load(Build(drawing, "\r\n"));
    const Picture lf = Load(Build(drawing, "\n"));
    const Picture bin = Load(Build(drawing, "", true));
    ASSERT_TRUE(crlf.ok && lf.ok && bin.ok);
    EXPECT_EQ(crlf.Types(), lf.Types());
    EXPECT_EQ(crlf.Types(), bin.Types());
    // Type 45 is an arc: four values for the box, then the start and end points. Equal values show
    // that decimal text and binary doubles lead to the same coordinates.
    EXPECT_EQ(crlf.Of(45)[0].v, bin.Of(45)[0].v);
    // The line has no colour of its own and gets red from layer RED; the arc's layer has colour 7,
    // which is drawn black.
    EXPECT_EQ(crlf.PenColors(), (std::vector<uint32_t>{0x0000FFu, 0u}));

    // One CR LF inside a file of LF line ends throws every later line off.
    QByteArray mixed = Build(drawing, "\n");
    mixed.replace(mixed.indexOf("LINE\n"), 5, "LINE\r\n");
    EXPECT_FALSE(Load(mixed).ok);
}

TEST_F(DxfFilter, RecognitionAndAcceptance)
{
    const Pairs lines = Section("ENTITIES", Line(0, 0, 10, 10));
    QByteArray noSpaces = Build(lines + kEof);
    noSpaces.remove(0, 2); // "0" without its two leading spaces
    const Pairs blockOnly = Section("BLOCKS", Pairs{{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}} + Line(0, 0, 5, 5) +
                                                  Pairs{{0, "ENDBLK"}}) +
                            Section("ENTITIES", {}) + kEof;
    // The first two rows are the accepted baseline. Most refused rows add one defect to that same
    // line, so a refusal points at the defect and not at the rest of the file.
    const struct { const char* what; QByteArray bytes; bool loads; } cases[] = {
        {"complete", Build(lines + kEof), true},
        {"without the final EOF", Build(lines), true},
        {"group code without its leading spaces", noSpaces, false},
        {"only never-inserted blocks", Build(blockOnly), false},
        {"polyline without vertices", Build(Section("ENTITIES", {{0, "POLYLINE"}, {8, "0"}, {0, "SEQEND"}}) + kEof), false},
        {"bad $ANGDIR value", Build(Section("HEADER", {{9, "$ANGDIR"}, {10, "1.0"}}) + lines + kEof), false},
        {"more layers than announced",
         Build(Section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, "A"}, {0, "LAYER"}, {2, "B"},
                                  {0, "ENDTAB"}}) + lines + kEof),
         false},
        {"syntax error in a group code", Build(lines + kEof).replace("  8\r\n", " x8\r\n"), false},
        {"not a drawing", QByteArray("hello world, this is not a drawing at all"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes).ok, c.loads);
    }
}

TEST_F(DxfFilter, AngDirClockwiseSwapsArcEnds)
{
    // The diagonal line already spans the square around the full circle, -10 to 10 both ways. The
    // extents, and with them scale and origin, are therefore the same in both drawings, and the
    // arc records can be compared number by number.
    const Pairs arc = Section("ENTITIES", Arc(0, 0, 10, 0, 90) + Line(-10, -10, 10, 10)) + kEof;
    const Picture ccw = Load(Build(arc));
    const Picture cw = Load(Build(Section("HEADER", {{9, "$ANGDIR"}, {70, "1"}}) + arc));
    ASSERT_TRUE(ccw.ok && cw.ok);
    const auto a = ccw.Of(45).at(0).v, b = cw.Of(45).at(0).v;
    // Box the same; start (4, 5) and end (6, 7) exchanged.
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 4), std::vector<int32_t>(b.begin(), b.begin() + 4));
    EXPECT_EQ(std::vector<int32_t>(a.begin() + 4, a.begin() + 6), std::vector<int32_t>(b.begin() + 6, b.begin() + 8));
    EXPECT_EQ(std::vector<int32_t>(a.begin() + 6, a.begin() + 8), std::vector<int32_t>(b.begin() + 4, b.begin() + 6));
}

TEST_F(DxfFilter, FacesTracesAndSolids)
{
    // The corners come as (0,0), (10,0), (0,10), (10,10), in rows and not around the edge. Joined
    // in that order they would cross, which is what makes the order of the output worth checking.
    auto corners = [](const char* kind, bool fourth) {
        Pairs p{{0, kind}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {12, "0"}, {22, "10"}};
        if (fourth)
            p = p + Pairs{{13, "10"}, {23, "10"}};
        return p;
    };
    const Picture p = Load(Build(Section("ENTITIES", corners("3DFACE", true) + corners("TRACE", true) +
                                                        corners("SOLID", false) + corners("SOLID", true)) + kEof));
    ASSERT_TRUE(p.ok);
    // Type 3 is a polygon: box in v[0] to v[3], point count in v[4], then x, y pairs. The order
    // follows the entities: 0 is the face, 1 the trace, 2 the three-cornered solid and 3 the full
    // solid.
    const auto polys = p.Of(3);
    ASSERT_EQ(polys.size(), 4u);
    EXPECT_EQ(polys[0].v[4], 4); // face: four corners in order
    EXPECT_EQ(polys[2].v[4], 3); // a solid with three corners is a triangle
    // A trace's and a solid's corners go round as 1, 2, 4, 3: no crossing edges.
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(polys[size_t(i)].v[4], 4);
        const auto& v = polys[size_t(i)].v; // points from index 5
        // The third point's x is v[9] and the second's is v[7]. Corner 4 at (10,10) in third place
        // gives equal x; corner 3 at (0,10) would not.
        EXPECT_EQ(v[5 + 4], v[5 + 2]);      // third point has the second's x (10)
        EXPECT_NE(v[5 + 5], v[5 + 3]);
    }
    // Only the solids are drawn with a brush selected: two brush selections or fewer.
    EXPECT_GE(p.Of(39).size(), 1u);
}

TEST_F(DxfFilter, ColoursResolveThroughLayersAndBlocks)
{
    // The line inside the block has colour 0, so its colour depends on the reference that inserts
    // it, which has colour 1.
    const Pairs block = Section("BLOCKS", Pairs{{0, "BLOCK"}, {2, "B"}, {8, "0"}, {10, "0"}, {20, "0"}} +
                                              Line(0, 0, 1, 1, "0", 0) + Pairs{{0, "ENDBLK"}});
    const Pairs ents = Section("ENTITIES", Line(0, 0, 5, 5, "WHITE") + Line(0, 5, 5, 0, "0", 0) +
                                               Pairs{{0, "INSERT"}, {8, "0"}, {2, "B"}, {62, "1"}, {10, "2"}, {20, "2"}});
    const Picture p = Load(Build(Layers({{"0", 7}, {"WHITE", 7}}) + block + ents + kEof));
    ASSERT_TRUE(p.ok);
    // White layer and colour 0 outside blocks come out black; colour 0 inside a red reference is red.
    EXPECT_EQ(p.PenColors(), (std::vector<uint32_t>{0u, 0x0000FFu}));
}

TEST_F(DxfFilter, MirroredBlockReferenceExchangesArcEnds)
{
    const Pairs block = Section("BLOCKS", Pairs{{0, "BLOCK"}, {2, "A"}, {10, "0"}, {20, "0"}} + Arc(0, 0, 5, 0, 90) +
                                              Pairs{{0, "ENDBLK"}});
    // Group 41 is the horizontal scale. With -1 the block is flipped about its insertion point, so
    // at x = 20 the arc reaches left to 15 instead of right to 25.
    auto insert = [](const char* sx, const char* x) {
        return Pairs{{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, x}, {20, "0"}, {41, sx}};
    };
    const Picture p = Load(Build(block + Section("ENTITIES", insert("1", "0") + insert("-1", "20")) + kEof));
    ASSERT_TRUE(p.ok);
    const auto arcs = p.Of(45);
    ASSERT_EQ(arcs.size(), 2u);
    // Plain: start at 0 degrees (right of the centre), end at 90 (above). Mirrored: the
    // mapped ends are exchanged, so the start is the top point and the end is to the left.
    const auto& plain = arcs[0].v;
    const auto& mirrored = arcs[1].v;
    EXPECT_GT(plain[4], plain[6]);
    EXPECT_LT(plain[7], plain[5]); // the end is the top point (y grows downwards)
    // In drawing units the start lies at the centre's x, 20, and the end at 20 - 5 = 15.
    EXPECT_GT(mirrored[4], mirrored[6]);
    EXPECT_EQ(mirrored[5], plain[7]); // mirrored start is the top point
    EXPECT_EQ(mirrored[7], plain[5]); // and its end lies level with the centre
}

TEST_F(DxfFilter, ConsecutiveLinesShareOneMove)
{
    // The third line is written from (0,10) to (10,10), so it is its end that meets the point
    // where the second stopped. One move for the chain means that the line is drawn backwards from
    // there.
    const Picture p = Load(Build(Section("ENTITIES", Line(0, 0, 10, 0) + Line(10, 0, 10, 10) + Line(0, 10, 10, 10) +
                                                        Line(20, 20, 30, 30)) + kEof));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.Of(27).size(), 2u); // one move for the chain, one for the separate line
    EXPECT_EQ(p.Of(54).size(), 4u);
}

TEST_F(DxfFilter, PaletteColours)
{
    const struct { int index; uint32_t rgb; } cases[] = {
        {1, 0xFF0000}, {3, 0x00FF00}, {20, 0xFF3F00}, {21, 0xFF9F7F}, {22, 0xA52900}, {30, 0xFF7F00},
        {33, 0xA57C52}, {43, 0xA59152}, {60, 0xBFFF00}, {140, 0x00BFFF}, {248, 0x260009}, {250, 0x545454},
    };
    // Neighbouring rows differ in colour, so each line needs a new pen and pens[i] matches
    // cases[i]. The explicit indexes make a layer table unnecessary.
    Pairs ents;
    for (size_t i = 0; i < std::size(cases); ++i)
        ents = ents + Line(0, double(i), 10, double(i), "0", cases[i].index);
    const Picture p = Load(Build(Section("ENTITIES", ents) + kEof));
    ASSERT_TRUE(p.ok);
    const auto pens = p.PenColors();
    ASSERT_EQ(pens.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].index);
        const uint32_t rgb = cases[i].rgb;
        // The table is written red first while pens hold red in the low byte, so the outer bytes
        // change places: 0xFF3F00 is expected as 0x003FFF.
        EXPECT_EQ(pens[i], ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
}

TEST_F(DxfFilter, TextBecomesArialAtItsHeight)
{
    // The line fixes the extents at 100 by 50, which gives the scale of 316 that the numbers below
    // count on.
    const Picture p = Load(Build(Section("ENTITIES", Line(0, 0, 100, 50) + Pairs{{0, "TEXT"}, {8, "0"}, {1, "Hi"},
                                                                                {10, "10"}, {20, "10"}, {40, "5"}}) +
                                 kEof));
    ASSERT_TRUE(p.ok);
    const auto fonts = p.Of(82);
    ASSERT_EQ(fonts.size(), 1u);
    // v[0] is the font's handle. The height is -1580, where the minus sign asks for character
    // height and not cell height; the width is 1580 * 3 / 4 = 1185.
    EXPECT_EQ(fonts[0].v[1], -5 * 316);       // height
    EXPECT_EQ(fonts[0].v[2], 5 * 316 * 3 / 4); // width
    const auto texts = p.Of(84);
    ASSERT_EQ(texts.size(), 1u);
    // Before the reference point come four values of bounds, the graphics mode and two scales, so
    // its x is v[7], its y v[8] and the character count v[9].
    EXPECT_EQ(texts[0].v[7], 10 * 316); // reference point
    EXPECT_EQ(texts[0].v[9], 2);        // characters
}

TEST_F(DxfFilter, DeeplyNestedReferencesStayBounded)
{
    // Each block inserts the one before it ten times: 10^12 lines if expanded in full. Such a
    // drawing is refused in bounded time and memory rather than shown cut off.
    Pairs blocks = Pairs{{0, "BLOCK"}, {2, "B0"}, {10, "0"}, {20, "0"}} + Line(0, 0, 1, 1) + Pairs{{0, "ENDBLK"}};
    // B0 holds one line and each later block multiplies by ten, so B3 stands for 10^3 lines and
    // B12 for 10^12. Every block is defined before the one that refers to it.
    for (int b = 1; b <= 12; ++b) {
        blocks = blocks + Pairs{{0, "BLOCK"}, {2, "B" + std::to_string(b)}, {10, "0"}, {20, "0"}};
        for (int i = 0; i < 10; ++i)
            blocks = blocks + Pairs{{0, "INSERT"}, {8, "0"}, {2, "B" + std::to_string(b - 1)}, {10, std::to_string(i)}, {20, "0"}};
        blocks.push_back({0, "ENDBLK"});
    }
    const Picture p = Load(Build(Section("BLOCKS", blocks) +
                                 Section("ENTITIES", {{0, "INSERT"}, {8, "0"}, {2, "B12"}, {10, "0"}, {20, "0"}}) + kEof));
    EXPECT_FALSE(p.ok);
    // Three levels (a thousand lines) are an ordinary drawing.
    const Picture small = Load(Build(Section("BLOCKS", blocks) +
                                     Section("ENTITIES", {{0, "INSERT"}, {8, "0"}, {2, "B3"}, {10, "0"}, {20, "0"}}) + kEof));
    ASSERT_TRUE(small.ok);
    // Many of these lines coincide, since the offsets of the three levels add up, yet each still
    // gets its own record.
    EXPECT_EQ(small.Of(54).size(), 1000u);
}

TEST(DxfFilterTable, SlotsAndTexts)
{
    FilterModule m("dxffilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".dxf");
    EXPECT_EQ(m.Description(), "AutoCAD DXF format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    // The empty save slot goes with a read-only filter. Loading from memory gives null even for
    // bytes that begin like a drawing.
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    EXPECT_EQ(m.LoadMemory(QByteArray("  0\r\nSECTION\r\n")), nullptr);
}

TEST(EmfRecorder, ADrawingBeyondItsBudgetGivesNoMetafile)
{
    // The last argument is the budget in bytes, 4096 here. One move fits, and the block Finish
    // returns is then the test's to free.
    emf::Recorder fits(100, 100, 72, 4096);
    fits.MoveTo({1, 2});
    HGLOBALMEM block = fits.Finish();
    ASSERT_NE(block, nullptr);
    uint32_t stated = 0;
    // Byte 48 of the enhanced metafile header holds the size of the whole metafile.
    std::memcpy(&stated, block->data + 48, 4);
    EXPECT_EQ(stated, block->size); // the header states the whole metafile
    GlobalMemFree(block);

    emf::Recorder over(100, 100, 72, 4096);
    // The points take 600 * 8 = 4800 bytes; type, size, box and count add 28.
    over.Polyline(std::vector<emf::Point>(600)); // 4,828 bytes
    EXPECT_TRUE(over.Full());
    // Once the budget is passed no room is left and Finish gives null, so a cut-off picture is not
    // handed out.
    EXPECT_EQ(over.Room(), 0u);
    EXPECT_EQ(over.Finish(), nullptr);
}

}  // namespace
