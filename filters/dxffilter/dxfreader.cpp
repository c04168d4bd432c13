// Reading a drawing exchange file into a dxf::Drawing: ASCII or binary group pairs, the
// header's arc direction, linetype and layer tables, blocks and entities with their extents.
#include "dxfdrawing.h"

#include "filterkit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace dxf {

// Turns DXF group pairs into a Drawing, along with the transform arithmetic used to place blocks
// and text. ReadDrawing builds a Parser, whose Run detects the ASCII or binary form and passes
// each section to its reader; all of them pull pairs through Next. The readers share one
// pushed-back pair, so whoever meets the 0 group that starts the next item can leave it for its
// caller, and one m_error that holds the reason for a failed read. Names become integer serials,
// and layers, linetypes and blocks are looked up the moment a reference is read, so a definition
// has to come before its use.
Transform Transform::Then(const Transform& o) const
{
    Transform t;
    t.m11 = m11 * o.m11 + m12 * o.m21;
    t.m12 = m11 * o.m12 + m12 * o.m22;
    t.m21 = m21 * o.m11 + m22 * o.m21;
    t.m22 = m21 * o.m12 + m22 * o.m22;
    t.tx = tx * o.m11 + ty * o.m21 + o.tx;
    t.ty = tx * o.m12 + ty * o.m22 + o.ty;
    // Recomputed from the product, so two rotations that cancel out exactly leave the flag false.
    t.rotated = t.m12 != 0 || t.m21 != 0;
    return t;
}

// Scales first, then rotates counterclockwise (y upwards), then moves. With sx = 2 and 90 degrees
// the unit x vector lands on about (0, 2) before the move.
Transform Transform::Placement(double sx, double sy, double degrees, double x, double y)
{
    Transform t;
    // Without rotation the off-diagonal terms are left untouched, so no sine or cosine rounding
    // gets into a plain scale and move.
    if (degrees != 0) {
        const double r = degrees * M_PI / 180.0;
        t.rotated = true;
        t.m11 = sx * std::cos(r);
        t.m12 = sx * std::sin(r);
        t.m21 = -sy * std::sin(r);
        t.m22 = sy * std::cos(r);
    } else {
        t.m11 = sx;
        t.m22 = sy;
    }
    t.tx = x;
    t.ty = y;
    return t;
}

void Extents::Add(double x, double y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

namespace {

// What a 0, 2 or 9 group says, as a number. kName and kVariable stand for strings outside the
// keyword table; the values from 7 up belong to keywords.
enum Token {
    kName = 5, kVariable = 6, kSection = 7, kEndSec, kHeader, kTables, kBlocks, kEntities, kAngDir, kTable, kEndTab,
    kAppId, kLtype, kByBlock, kLayer, kStyle, kUcs, kView, kVport, kBlock, kEndBlk, kLine, kPoint, kCircle, kArc,
    kTrace, kSolid, kPolyline, kVertex, kSeqEnd, kInsert, kText, kEof
};

enum Error { kOk = 0, kEndOfData = 1, kSyntax = 2, kBadAngDir = 3, kNoMemory = 4, kTooManyEntries = 6, kNoVertices = 7 };

// Tells which value field of a Pair is filled. Ignored pairs are still consumed from the input, so
// the reader stays in step.
enum class Kind { Ignored, Integer, Real, Text, Name };

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
// 18 letters and spaces, CR, LF and 0x1A make 21 bytes; the 22nd is the terminating zero, which is
// part of the signature in the file.
constexpr size_t kSentinelLength = 22;
// No line of a sound file comes near this; longer ones are cut (the rest is skipped).
constexpr size_t kMaxLine = 4096;

// One group code with its value. Token and serial are set for Name pairs; elsewhere they keep 0
// and -1, which match no keyword.
struct Pair {
    int code = -1;
    Kind kind = Kind::Ignored;
    int32_t integer = 0;
    double real = 0;
    std::string text;
    int token = 0;
    int32_t serial = -1;
};

class Parser {
public:
    Parser(int fd, uint64_t offset, Drawing& d) : m_s(fd), m_offset(offset), m_d(d) {}
    int Run();

private:
    // Pairs.
    bool Next(Pair& p);
    bool NextAscii(Pair& p);
    bool NextBinary(Pair& p);
    bool ReadLine(std::string& line);
    void Intern(Pair& p);
    // Makes the next call of Next return the last pair again. There is one slot, so two calls in a
    // row do not step back two pairs.
    void PushBack() { m_pushed = true; }

    // Sections.
    bool Header();
    bool Tables();
    bool Blocks();
    bool Entities(std::vector<Entity>& list, Extents& full, Extents& own);
    bool SkipTo(int endToken);
    bool SkipEntity();
    bool ReadEntity(int token, int32_t nameSerial, std::vector<Entity>& list, Extents& full, Extents& own);

    int32_t LayerIndex(int32_t serial) const;
    int32_t LinetypeIndex(int32_t serial) const;
    int32_t BlockIndex(int32_t serial) const;

    filterkit::FdReader m_s;
    uint64_t m_offset;
    Drawing& m_d;
    bool m_binary = false;
    // Control characters per line end, measured by Run on the first line: 1 for LF, 2 for CR LF.
    size_t m_breakLength = 1;
    Pair m_pair;
    bool m_pushed = false;
    // Set before a failed Next returns and not reset afterwards. Loops that stop on "no pair or a
    // 0 group" test it to learn which of the two happened.
    int m_error = kOk;
    // Text to token and serial. Two names are equal exactly when their serials are, so the tables
    // and entities store and compare integers.
    std::unordered_map<std::string, std::pair<int, int32_t>> m_names;
    int32_t m_nextSerial = 0;
    int32_t m_byBlockSerial = -1;
    // 3DFACE shares the token of TRACE, so this serial is what tells them apart.
    int32_t m_3dFaceSerial = -1;
};

// Looks the text up and registers it with the next free serial if it is new. The 32 keywords take
// serials 0 to 31, so the first unknown name gets 32. The comparison is exact, including case and
// spaces.
void Parser::Intern(Pair& p)
{
    auto it = m_names.find(p.text);
    if (it == m_names.end()) {
        const int token = p.code == 9 ? kVariable : kName;
        it = m_names.emplace(p.text, std::make_pair(token, m_nextSerial++)).first;
    }
    p.token = it->second.first;
    p.serial = it->second.second;
}

// Collects bytes up to the first one of 13 or below. Fails only if there is no byte at all: a last
// line without a line end still counts, and an empty line succeeds with an empty string.
bool Parser::ReadLine(std::string& line)
{
    line.clear();
    int c = m_s.Byte();
    if (c < 0)
        return false;
    // The end of the data is negative, so this test stops there as well as at a control character.
    while (c > 13) {
        if (line.size() < kMaxLine)
            line += char(c);
        c = m_s.Byte();
    }
    // Every line is taken to end in as many control characters as the first one did.
    if (c >= 0)
        for (size_t i = 1; i < m_breakLength; ++i)
            m_s.Byte();
    return true;
}

// Reads two lines, the group code and its value. The code range decides how the value is parsed:
// up to 9 string, 10 to 59 real, 60 to 79 integer, and anything higher is read but ignored.
bool Parser::NextAscii(Pair& p)
{
    std::string line;
    if (!ReadLine(line)) {
        m_error = kEndOfData;
        return false;
    }
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i == line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) {
        m_error = kSyntax;
        return false;
    }
    int code = 0;
    for (; i < line.size(); ++i) {
        // The limit is tested before the multiplication, so the code reaches at most 1000009 and
        // cannot overflow an int.
        if (!std::isdigit(static_cast<unsigned char>(line[i])) || code > 100000) {
            m_error = kSyntax;
            return false;
        }
        code = code * 10 + (line[i] - '0');
    }
    p = Pair();
    p.code = code;
    // The value line is read before the code is judged, because skipping it for an ignored group
    // would make the next code line come from a value.
    if (!ReadLine(line)) {
        m_error = kEndOfData;
        return false;
    }
    if (code <= 9) {
        if (code == 3 || code == 4 || code == 5)
            return true;
        p.kind = code == 1 ? Kind::Text : Kind::Name;
        p.text = line;
        if (p.kind == Kind::Name)
            Intern(p);
    } else if (code <= 59) {
        p.kind = Kind::Real;
        // Single precision, matching the binary reader. Text that is no number gives 0, and an
        // overflow gives an infinity that Next replaces with 0.
        p.real = double(std::strtof(line.c_str(), nullptr));
    } else if (code <= 79) {
        p.kind = Kind::Integer;
        size_t k = 0;
        while (k < line.size() && line[k] == ' ')
            ++k;
        bool negative = k < line.size() && line[k] == '-';
        if (negative)
            ++k;
        if (k == line.size()) {
            m_error = kSyntax;
            return false;
        }
        int64_t v = 0;
        for (; k < line.size(); ++k) {
            if (!std::isdigit(static_cast<unsigned char>(line[k]))) {
                m_error = kSyntax;
                return false;
            }
            // Capped at every digit, so a long run of digits can overflow neither the 64-bit sum
            // nor the 32-bit result, even when negated.
            v = std::min<int64_t>(v * 10 + (line[k] - '0'), INT32_MAX);
        }
        p.integer = int32_t(negative ? -v : v);
    }
    return true;
}

// Reads a one-byte group code and a value whose size follows from it. Nothing in the stream marks
// where a pair ends, so each branch must consume exactly its value or all later pairs are misread.
bool Parser::NextBinary(Pair& p)
{
    int code = m_s.Byte();
    if (code < 0) {
        m_error = kEndOfData;
        return false;
    }
    // Reads a zero-terminated string. Bytes beyond kMaxLine are dropped but still consumed, up to
    // the terminator.
    auto text = [&](std::string& out) {
        out.clear();
        for (;;) {
            int c = m_s.Byte();
            if (c < 0)
                return false;
            if (c == 0)
                return true;
            if (out.size() < kMaxLine)
                out += char(c);
        }
    };
    p = Pair();
    p.code = code;
    uint8_t b[8];
    if (code <= 9) {
        std::string s;
        if (!text(s)) {
            m_error = kEndOfData;
            return false;
        }
        if (code == 3 || code == 4 || code == 5)
            return true;
        p.kind = code == 1 ? Kind::Text : Kind::Name;
        p.text = std::move(s);
        if (p.kind == Kind::Name)
            Intern(p);
        return true;
    }
    if ((code >= 60 && code <= 79) || (code >= 148 && code <= 175)) {
        if (!m_s.Read(b, 2)) {
            m_error = kEndOfData;
            return false;
        }
        p.kind = Kind::Integer;
        // The cast through int16_t restores the sign: bytes FF FF give -1, not 65535.
        p.integer = int16_t(filterkit::Le16(b));
        return true;
    }
    if (code == 255) { // extended data: a 16-bit code and its value, skipped
        if (!m_s.Read(b, 2)) {
            m_error = kEndOfData;
            return false;
        }
        const int ext = filterkit::Le16(b);
        bool ok;
        std::string s;
        if (ext >= 1010 && ext <= 1059)
            ok = m_s.Skip(8);
        else if (ext >= 1060 && ext <= 1070)
            ok = m_s.Skip(2);
        else if (ext == 1071)
            ok = m_s.Skip(4);
        else if (ext == 1004) {
            // A length byte followed by that many bytes; a length of 0 is valid.
            int n = m_s.Byte();
            ok = n >= 0 && m_s.Skip(uint64_t(n));
        } else
            ok = text(s);
        if (!ok) {
            m_error = kEndOfData;
            return false;
        }
        return true;
    }
    if (code >= 240)
        return true;
    if (!m_s.Read(b, 8)) {
        m_error = kEndOfData;
        return false;
    }
    double v;
    // Put together from two little-endian halves, so the result does not depend on the byte order
    // of the machine.
    uint64_t u = uint64_t(filterkit::Le32(b)) | (uint64_t(filterkit::Le32(b + 4)) << 32);
    std::memcpy(&v, &u, 8);
    p.kind = Kind::Real;
    // Narrowed to float so both forms of a file give the same precision. A finite value such as
    // 1e300 may turn infinite here; Next sets that to 0.
    p.real = std::isfinite(v) ? double(float(v)) : 0.0;
    return true;
}

// The one source of pairs for all section readers. It returns the pushed-back pair if there is
// one, else reads a new one and remembers it in m_pair for PushBack. Reals handed out are finite,
// so the geometry code need not test for that.
bool Parser::Next(Pair& p)
{
    if (m_pushed) {
        m_pushed = false;
        p = m_pair;
        return true;
    }
    if (!(m_binary ? NextBinary(p) : NextAscii(p)))
        return false;
    if (p.kind == Kind::Real && !std::isfinite(p.real))
        p.real = 0;
    m_pair = p;
    return true;
}

// Consumes the end token too, so the caller goes on with what follows it.
bool Parser::SkipTo(int endToken)
{
    Pair p;
    while (Next(p))
        if (p.code == 0 && p.token == endToken)
            return true;
    return false;
}

// Skips the groups of an entity type that is not handled and pushes back the 0 group of the next
// one. Running out of data counts as success here; a syntax error does not.
bool Parser::SkipEntity()
{
    Pair p;
    while (Next(p)) {
        if (p.code == 0) {
            PushBack();
            return true;
        }
    }
    return m_error == kEndOfData;
}

// Returns the position in the layer table, or -1 for a name not read so far. With duplicate names
// the first entry wins.
int32_t Parser::LayerIndex(int32_t serial) const
{
    for (size_t i = 0; i < m_d.layers.size(); ++i)
        if (m_d.layers[i].name == serial)
            return int32_t(i);
    return -1;
}

// Returns a table position, -1 for BYBLOCK, which the renderer resolves through the enclosing
// block references, or -3 for an unknown name, which it draws solid.
int32_t Parser::LinetypeIndex(int32_t serial) const
{
    if (serial == m_byBlockSerial)
        return -1;
    for (size_t i = 0; i < m_d.linetypes.size(); ++i)
        if (m_d.linetypes[i].name == serial)
            return int32_t(i);
    return -3;
}

// The positions stay valid because blocks are only appended while reading. A block that was
// dropped for being empty gives -1, like an unknown one.
int32_t Parser::BlockIndex(int32_t serial) const
{
    for (size_t i = 0; i < m_d.blocks.size(); ++i)
        if (m_d.blocks[i].name == serial)
            return int32_t(i);
    return -1;
}

bool Parser::Header()
{
    Pair p;
    while (Next(p)) {
        if (p.code == 0 && p.token == kEndSec)
            return true;
        // The variable's value is the pair that follows its name. A value of 1 means clockwise
        // angles; any other integer leaves the setting as it is.
        if (p.code == 9 && p.token == kAngDir) {
            if (!Next(p))
                return false;
            if (p.kind != Kind::Integer) {
                m_error = kBadAngDir;
                return false;
            }
            if (p.integer == 1)
                m_d.counterClockwise = false;
        }
    }
    return false;
}

// Keeps the linetype and layer tables and skips the others. Linetypes have to be read first, since
// a layer looks up its linetype while it is being read.
bool Parser::Tables()
{
    Pair p;
    while (Next(p)) {
        if (p.code != 0)
            continue;
        if (p.token == kEndSec)
            return true;
        if (p.token != kTable)
            continue;
        // The table's own pairs: its name and the announced entry count.
        int table = 0;
        int32_t count = 0;
        while (Next(p) && p.code != 0) {
            if (p.code == 2)
                table = p.token;
            else if (p.code == 70)
                count = std::max(p.integer, 0);
        }
        if (m_error)
            return false;
        // The 0 group that ended the table's own pairs is its first entry or, in an empty table,
        // ENDTAB; the loops below need to see it.
        PushBack();
        if (table != kLtype && table != kLayer) {
            if (!SkipTo(kEndTab))
                return false;
            continue;
        }
        int32_t entries = 0;
        while (Next(p)) {
            if (p.code != 0)
                continue;
            if (p.token == kEndTab)
                break;
            if (p.token != table)
                continue;
            // The announced count is an upper limit: with a count of 2 a third entry is an error,
            // while a single entry is accepted. Without a 70 group the count is 0 and the first
            // entry already fails.
            if (++entries > count) {
                m_error = kTooManyEntries;
                return false;
            }
            if (table == kLtype) {
                Linetype lt;
                int dash = 0;
                // Runs to the next 0 group. At most four dash lengths are stored, while the dash
                // count keeps the number given in group 73.
                while (Next(p) && p.code != 0) {
                    if (p.code == 2)
                        lt.name = p.serial;
                    else if (p.code == 73)
                        lt.dashes = p.integer;
                    else if (p.code == 40)
                        lt.length = p.real;
                    else if (p.code == 49 && dash < 4)
                        lt.dash[dash++] = p.real;
                }
                m_d.linetypes.push_back(lt);
            } else {
                Layer layer;
                while (Next(p) && p.code != 0) {
                    if (p.code == 2)
                        layer.name = p.serial;
                    else if (p.code == 62)
                        layer.color = p.integer;
                    else if (p.code == 6)
                        layer.linetype = LinetypeIndex(p.serial);
                }
                m_d.layers.push_back(layer);
            }
            if (m_error)
                return false;
            // The 0 group that closed this entry opens the next one or is ENDTAB.
            PushBack();
        }
        if (m_error)
            return false;
    }
    return false;
}

// Reads each BLOCK's own pairs, then its entities with extents in the block's coordinates. A block
// cut off by the end of the data is not kept.
bool Parser::Blocks()
{
    Pair p;
    while (Next(p)) {
        if (p.code != 0)
            continue;
        if (p.token == kEndSec)
            return true;
        if (p.token != kBlock)
            continue;
        Block b;
        while (Next(p) && p.code != 0) {
            if (p.code == 2)
                b.name = p.serial;
            else if (p.code == 8)
                b.layer = LayerIndex(p.serial);
            else if (p.code == 10)
                b.baseX = p.real;
            else if (p.code == 20)
                b.baseY = p.real;
        }
        if (m_error)
            return false;
        if (p.token == kEndBlk)
            continue; // nothing in it: not kept
        // This 0 group is the block's first entity, which Entities must get.
        PushBack();
        if (!Entities(b.entities, b.full, b.own))
            return false;
        // Added only now, so a block cannot insert itself or one defined after it.
        if (!b.entities.empty())
            m_d.blocks.push_back(std::move(b));
    }
    return false;
}

// Reads entities until ENDSEC or ENDBLK, so it serves the ENTITIES section and block bodies alike.
// Of the two extents, "full" counts the whole circle of an arc and "own" just the part drawn; the
// renderer takes its scale from the first and the picture size from the second.
bool Parser::Entities(std::vector<Entity>& list, Extents& full, Extents& own)
{
    Pair p;
    while (Next(p)) {
        if (p.code != 0)
            continue;
        if (p.token == kEndSec || p.token == kEndBlk)
            return true;
        if (!ReadEntity(p.token, p.serial, list, full, own))
            return false;
    }
    return false; // the data ended inside the list; m_error says how
}

// Gathers all groups of the entity first and builds the geometry afterwards, so the order of the
// groups does not matter. True means reading can go on, also when the entity was skipped or
// dropped; false is an error that ends the list.
bool Parser::ReadEntity(int token, int32_t nameSerial, std::vector<Entity>& list, Extents& full, Extents& own)
{
    Entity e;
    switch (token) {
    case kPoint: e.type = EntityType::Point; break;
    case kLine: e.type = EntityType::Line; break;
    case kPolyline: e.type = EntityType::Polyline; break;
    case kCircle: e.type = EntityType::Circle; break;
    case kArc: e.type = EntityType::Arc; break;
    case kTrace: e.type = nameSerial == m_3dFaceSerial ? EntityType::Face : EntityType::Trace; break;
    case kSolid: e.type = EntityType::Solid; break;
    case kInsert: e.type = EntityType::Insert; break;
    case kText: e.type = EntityType::Text; break;
    default:
        return SkipEntity();
    }
    // Group 10 + i goes to v[i] and group 20 + i to v[5 + i], so corner 2 is v[2], v[7]. Missing
    // coordinates stay 0.
    double v[10] = {}; // groups 10-13 and 20-23
    bool has23 = false, hasText = false;
    double radius = 0, a50 = 0, a51 = 0, s41 = 1, s42 = 1, h40 = 1;
    bool has40 = false;
    int32_t blockName = -1;
    Pair p;
    while (Next(p) && p.code != 0) {
        switch (p.code) {
        case 8: e.layer = LayerIndex(p.serial); break;
        case 6: e.linetype = LinetypeIndex(p.serial); break;
        case 62: e.color = p.integer; break;
        case 10: case 11: case 12: case 13: v[p.code - 10] = p.real; break;
        case 20: case 21: case 22: case 23:
            v[5 + p.code - 20] = p.real;
            has23 = has23 || p.code == 23;
            break;
        // Group 40 is the radius of circles and arcs but the height of text, so it is stored for
        // both.
        case 40: radius = h40 = p.real; has40 = true; break;
        case 41: s41 = p.real; break;
        case 42: s42 = p.real; break;
        case 50: a50 = p.real; break;
        case 51: a51 = p.real; break;
        case 1: e.text = p.text; hasText = true; break;
        case 2: blockName = p.serial; break;
        default: break;
        }
    }
    // If the data ends inside the last entity, that entity is still built from the groups that
    // were read.
    if (m_error && m_error != kEndOfData)
        return false;
    if (!m_error)
        PushBack();

    const double x0 = v[0], y0 = v[5];
    auto both = [&](double x, double y) {
        full.Add(x, y);
        own.Add(x, y);
    };
    switch (e.type) {
    case EntityType::Point:
        e.v = {x0, y0};
        both(x0, y0);
        break;
    case EntityType::Line:
        e.v = {x0, y0, v[1], v[6]};
        both(x0, y0);
        both(v[1], v[6]);
        break;
    case EntityType::Circle:
        e.v = {x0, y0, radius};
        both(x0 - radius, y0 - radius);
        both(x0 + radius, y0 + radius);
        break;
    case EntityType::Arc: {
        // With clockwise angles the two ends are swapped, so from here on an arc runs
        // counterclockwise from start to end.
        double start = m_d.counterClockwise ? a50 : a51, end = m_d.counterClockwise ? a51 : a50;
        auto at = [&](double deg, double& x, double& y) {
            double r = std::fmod(deg, 360.0);
            if (r < 0)
                r += 360.0;
            // Quarter turns are set exactly, since the cosine of 90 degrees computes to about
            // 6e-17 and would shift the point slightly off the axis.
            if (r == 0) { x = x0 + radius; y = y0; }
            else if (r == 90) { x = x0; y = y0 + radius; }
            else if (r == 180) { x = x0 - radius; y = y0; }
            else if (r == 270) { x = x0; y = y0 - radius; }
            else { x = x0 + radius * std::cos(r * M_PI / 180); y = y0 + radius * std::sin(r * M_PI / 180); }
        };
        double sx, sy, ex, ey;
        at(start, sx, sy);
        at(end, ex, ey);
        e.v = {x0, y0, radius, start, end, sx, sy, ex};
        // The renderer takes the arc's end points from here.
        e.vertices = {{sx, sy}, {ex, ey}};
        full.Add(x0 - radius, y0 - radius);
        full.Add(x0 + radius, y0 + radius);
        own.Add(sx, sy);
        own.Add(ex, ey);
        double s = std::fmod(start, 360.0), en = std::fmod(end, 360.0);
        if (s < 0) s += 360;
        if (en < 0) en += 360;
        // Puts the end past the start, so an arc across 0 degrees is one rising range. From 270 to
        // 90 becomes 270 to 450, and the loop below adds the points at 270, 360 and 450: bottom,
        // right and top of the circle.
        if (en < s)
            en += 360;
        // The circle's extreme points that the arc passes, over one turn past its start too.
        for (int k = 90; k <= 720; k += 90) {
            if (k < s || k > en)
                continue;
            double px, py;
            at(k, px, py);
            own.Add(px, py);
        }
        break;
    }
    case EntityType::Trace: case EntityType::Solid: case EntityType::Face: {
        // Three corners given: the third is repeated as the fourth. The renderer recognises the
        // equal pair and draws a triangle.
        if (!has23) {
            v[3] = v[2];
            v[8] = v[7];
        }
        e.v = {v[0], v[5], v[1], v[6], v[2], v[7], v[3], v[8]};
        for (int i = 0; i < 4; ++i)
            both(e.v[2 * i], e.v[2 * i + 1]);
        break;
    }
    case EntityType::Polyline: {
        // Vertices follow as VERTEX entities up to SEQEND.
        while (Next(p)) {
            if (p.code != 0)
                continue;
            if (p.token == kSeqEnd)
                break;
            // Another entity in place of SEQEND also closes the polyline; it is pushed back so
            // that it is read as an entity of its own.
            if (p.token != kVertex) {
                PushBack();
                break;
            }
            double vx = 0, vy = 0;
            while (Next(p) && p.code != 0) {
                if (p.code == 10)
                    vx = p.real;
                else if (p.code == 20)
                    vy = p.real;
            }
            if (m_error && m_error != kEndOfData)
                return false;
            if (!m_error)
                PushBack();
            e.vertices.push_back({vx, vy});
            both(vx, vy);
            // The vertex was added before this test, so a polyline cut off by the end of the data
            // keeps what it has.
            if (m_error)
                break;
        }
        if (m_error && m_error != kEndOfData)
            return false;
        // Also replaces an end-of-data error, so a polyline cut off before its first vertex
        // rejects the drawing instead of passing as a short file.
        if (e.vertices.empty()) {
            m_error = kNoVertices;
            return false;
        }
        break;
    }
    case EntityType::Text: {
        if (!hasText)
            return true; // dropped
        const double h = has40 ? h40 : 1;
        // One unit in x is a character and one in y the text height, with a character taken as
        // 0.75 of the height wide. Ten characters of height 2 with a width factor of 1 thus cover
        // an estimated box of 15 by 2.
        e.placement = Transform::Placement(h * 0.75 * s41, h, a50, x0, y0);
        const double len = double(e.text.size());
        for (auto [cx, cy] : {std::pair{0.0, 0.0}, {len, 0.0}, {0.0, 1.0}, {len, 1.0}}) {
            double tx, ty;
            e.placement.Apply(cx, cy, tx, ty);
            both(tx, ty);
        }
        break;
    }
    case EntityType::Insert: {
        // Blocks are stored once complete, so this finds only blocks that ended before this
        // reference.
        e.block = BlockIndex(blockName);
        if (e.block < 0)
            return true; // dropped
        const Block& b = m_d.blocks[size_t(e.block)];
        // The block's base point lands on the insertion point.
        Transform base;
        base.tx = -b.baseX;
        base.ty = -b.baseY;
        // Shift, then scale, rotate and move. With base (1, 0), scale 2, no rotation and insertion
        // at (10, 5), block point (1, 0) lands on (10, 5) and (2, 0) on (12, 5).
        e.placement = base.Then(Transform::Placement(s41, s42, a50, x0, y0));
        auto addBox = [&](const Extents& x, Extents& into) {
            if (x.Empty())
                return;
            // All four corners are mapped, because under rotation or negative scale any of them
            // can become an extreme. The resulting box may be larger than the rotated contents.
            for (auto [cx, cy] : {std::pair{x.minX, x.minY}, {x.maxX, x.minY}, {x.minX, x.maxY}, {x.maxX, x.maxY}}) {
                double tx, ty;
                e.placement.Apply(cx, cy, tx, ty);
                into.Add(tx, ty);
            }
        };
        addBox(b.full, full);
        addBox(b.own, own);
        break;
    }
    }
    list.push_back(std::move(e));
    return true;
}

// Registers the keywords, detects the form of the file, then walks the sections in file order.
// Returns kOk or the error that rejects the drawing.
int Parser::Run()
{
    static const std::pair<const char*, int> kKeywords[] = {
        {"SECTION", kSection}, {"ENDSEC", kEndSec}, {"HEADER", kHeader}, {"TABLES", kTables}, {"BLOCKS", kBlocks},
        {"ENTITIES", kEntities}, {"$ANGDIR", kAngDir}, {"TABLE", kTable}, {"ENDTAB", kEndTab}, {"APPID", kAppId},
        {"LTYPE", kLtype}, {"BYBLOCK", kByBlock}, {"LAYER", kLayer}, {"STYLE", kStyle}, {"UCS", kUcs},
        {"VIEW", kView}, {"VPORT", kVport}, {"BLOCK", kBlock}, {"ENDBLK", kEndBlk}, {"LINE", kLine},
        {"POINT", kPoint}, {"CIRCLE", kCircle}, {"ARC", kArc}, {"TRACE", kTrace}, {"3DFACE", kTrace},
        {"SOLID", kSolid}, {"POLYLINE", kPolyline}, {"VERTEX", kVertex}, {"SEQEND", kSeqEnd}, {"INSERT", kInsert},
        {"TEXT", kText}, {"EOF", kEof}};
    // Must run before the first pair is read; otherwise Intern would register "SECTION" and the
    // rest as ordinary names.
    for (const auto& [name, token] : kKeywords)
        m_names.emplace(name, std::make_pair(token, m_nextSerial++));
    m_byBlockSerial = m_names.at("BYBLOCK").second;
    m_3dFaceSerial = m_names.at("3DFACE").second;

    // Recognise the file: the binary sentinel, or "  0", control characters and "SECTION".
    uint8_t head[32] = {};
    if (!m_s.Seek(m_offset) || !m_s.Read(head, sizeof head))
        return kEndOfData;
    if (std::memcmp(head, kBinarySentinel, kSentinelLength) == 0) {
        m_binary = true;
        m_s.Seek(m_offset + kSentinelLength);
    } else {
        if (std::memcmp(head, "  0", 3) != 0)
            return kSyntax;
        // Measures the first line end. In "  0", CR, LF, "SECTION" the index stops at 5, which
        // gives a break length of 2.
        size_t i = 3;
        while (i < sizeof head && head[i] <= 13)
            ++i;
        if (i == 3 || i + 7 > sizeof head || std::memcmp(head + i, "SECTION", 7) != 0)
            return kSyntax;
        m_breakLength = i - 3;
        // Back to the start, so the first SECTION comes through Next like any other pair.
        m_s.Seek(m_offset);
    }

    Pair p;
    bool sawEof = false;
    while (!sawEof && Next(p)) {
        if (p.code != 0)
            continue;
        if (p.token == kEof) {
            sawEof = true;
            break;
        }
        if (p.token != kSection)
            continue;
        // The pair after SECTION carries the section's name, whose token picks the reader below.
        if (!Next(p))
            break;
        bool ok = true;
        switch (p.token) {
        case kHeader: ok = Header(); break;
        case kTables: ok = Tables(); break;
        case kBlocks: ok = Blocks(); break;
        case kEntities: ok = Entities(m_d.entities, m_d.full, m_d.own); break;
        default: ok = SkipTo(kEndSec); break;
        }
        if (!ok)
            break;
    }
    // Data that simply ends (no "EOF") is accepted; any other error rejects the drawing.
    if (!sawEof && m_error != kEndOfData && m_error != kOk)
        return m_error;
    return kOk;
}

}  // namespace

// Fills "out" directly, so after a failure it may hold part of a drawing. The error pointer may be
// null.
bool ReadDrawing(int fd, uint64_t offset, Drawing& out, int* error)
{
    Parser parser(fd, offset, out);
    int e = parser.Run();
    // A file that parses but leaves nothing to draw is reported as kEndOfData, the code that Run
    // itself forgives for a file without EOF.
    if (e == kOk && (out.entities.empty() || out.own.Empty()))
        e = kEndOfData;
    if (error)
        *error = e;
    return e == kOk;
}

}  // namespace dxf
