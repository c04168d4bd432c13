/*
 * Moves a page between an archive and a tree of record holders. A holder's Serialize serves both
 * directions, chosen by ar.IsLoading(), and control descends from the page through its frame lists
 * to frames, their shapes and their contents, which can hold further lists. The fixed bytes read
 * first decide what follows: flags announce optional records, counts drive loops and give tail
 * sizes. On writing, the list counts come from the containers, while the flags are taken from the
 * kept records, so both must agree with the holders. Damage found on reading is raised as
 * fw::UserException.
 */
#include "xprecords.h"

#include <algorithm>
#include <cmath>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
#include "xpdocument.h"

namespace dcmg {

namespace {

// XP fixed sizes.
constexpr uint32_t kGrapAttSize = 4, kPenSize = 20, kBrushSize = 32, kShadeSize = 12, kDrawObjSize = 76,
                   kArrowSize = 28, kLinkerSize = 40, kTemplateSize = 72, kTextArtSize = 92, kLineListSize = 4,
                   kLineSize = 28, kOleItemSize = 64, kTableSize = 68, kCellSize = 136, kFormulaSize = 512,
                   kXpCellRecordSize = 12, kFrameSize = 124, kPresentFrameSize = 24, kRecInfoSize = 48,
                   kPictureSize = 308, kAnimationSize = 8, kAnimationFrameSize = 28, kFrameListSize = 4,
                   kHeaderFooterSize = 20, kRunAroundSize = 4, kRunAroundEntry = 24, kPageSize = 436,
                   kPresentSettings = 68;

// Tag 0 is passed for a frame's record, which is read whatever its tag. Size 0 is passed where the
// fixed part varies in length: character nodes, presentation pages and mouse strokes.
XpElement Read(fw::Archive& ar, uint32_t tag, uint32_t size) { return ReadXpElement(ar, tag, size); }

// A count from the file drives a loop of element reads, each of which fails at the stream's end,
// so nothing is reserved from it.
void Write(fw::Archive& ar, const XpElement& e, uint32_t size, uint32_t tail = 0) { WriteXpElement(ar, e, size, tail); }

// Makes a record that did not come from a stream. Its counts are all zero and it has no tail, so a
// tail size computed from it is 0 until a caller sets a count.
XpElement Fresh(uint32_t tag, uint32_t size)
{
    XpElement e;
    e.tag = tag;
    e.fixed.assign(size, 0);
    e.present = true;
    return e;
}

// The multiplication must be done in 64 bits. A damaged count of 0x20000000 points times 8 is
// 0x100000000; in 32 bits that would wrap to 0 and pass RequireTail.
uint64_t Product(uint64_t a, uint64_t b) { return a * b; }

// A tail size computed from fields; the largest any record can have still fits in 32 bits.
uint32_t TailSize(uint64_t n)
{
    // Throwing stops the write; a plain cast would drop the high bits and write a tail shorter
    // than the count promises.
    if (n > 0xFFFFFFFFu)
        throw fw::UserException();
    return uint32_t(n);
}

// The tail sizes the records' counts give: the brush's colour list, the drawing object's points
// and the run-around's entries. The reader checks them and the writer writes them.
uint64_t BrushTail(const XpElement& brush) { return Product(brush.U32(16), 4); }
uint64_t PointsTail(const XpElement& drawObj) { return Product(drawObj.U32(68), 8); }
uint64_t RunAroundTail(const XpElement& runAround) { return Product(runAround.U32(0), kRunAroundEntry); }

// A record whose counts ask for more tail bytes than it holds is damaged: the writer sizes the
// tail from the counts, so keeping it would write what was never there (up to gigabytes).
void RequireTail(const XpElement& e, uint64_t n)
{
    // A tail longer than the counts need is accepted. Only a shorter one is refused, before
    // anything relies on the missing bytes.
    if (n > e.tail.size())
        throw fw::UserException();
}

} // namespace

// ---- drawing-object common part

void TCXpGrapAtt::Serialize(fw::Archive& ar)
{
    // The four records carry no index, so their order here is their order in the stream and must
    // be the same in both branches. The brush is checked right after it is read, since the write
    // branch sizes its tail from the same count.
    if (ar.IsLoading()) {
        m_grapAtt = Read(ar, kTagGrapAtt, kGrapAttSize);
        m_pen = Read(ar, kTagPen, kPenSize);
        m_brush = Read(ar, kTagBrush, kBrushSize);
        RequireTail(m_brush, BrushTail(m_brush));
        m_shade = Read(ar, kTagShade, kShadeSize);
    } else {
        Write(ar, m_grapAtt, kGrapAttSize);
        Write(ar, m_pen, kPenSize);
        Write(ar, m_brush, kBrushSize, TailSize(BrushTail(m_brush)));
        Write(ar, m_shade, kShadeSize);
    }
}

// All fields not set here stay zero. That includes the brush's count at 16, so the default brush
// is written without a tail.
void TCXpGrapAtt::Reset()
{
    m_grapAtt = Fresh(kTagGrapAtt, kGrapAttSize);
    m_grapAtt.SetU32(0, 200);
    m_pen = Fresh(kTagPen, kPenSize);
    m_pen.SetU32(0, 5);
    m_pen.SetU32(8, 0xFFFFFF);
    m_pen.SetU16(12, 1);
    m_pen.fixed[16] = 2;
    m_brush = Fresh(kTagBrush, kBrushSize);
    m_brush.SetU32(4, 50);
    m_brush.SetU32(8, 50);
    m_brush.SetU32(20, 0xFFFFFF);
    m_brush.fixed[30] = 2;
    m_shade = Fresh(kTagShade, kShadeSize);
    m_shade.SetU32(0, 0x808080);
    m_shade.fixed[8] = 2;
}

// The base part comes first in the stream, then the drawing object with 8 tail bytes for each
// point counted at 68 (3 points take 24 bytes), then the two arrowheads.
void TCXpDrawObj::Serialize(fw::Archive& ar)
{
    TCXpGrapAtt::Serialize(ar);
    if (ar.IsLoading()) {
        m_drawObj = Read(ar, kTagDrawObj, kDrawObjSize);
        RequireTail(m_drawObj, PointsTail(m_drawObj));
        for (XpElement& a : m_arrows)
            a = Read(ar, kTagArrow, kArrowSize);
    } else {
        Write(ar, m_drawObj, kDrawObjSize, TailSize(PointsTail(m_drawObj)));
        for (const XpElement& a : m_arrows)
            Write(ar, a, kArrowSize);
    }
}

// The drawing-object record stays all zero, so it counts no points and has no tail when written.
void TCXpDrawObj::Reset()
{
    TCXpGrapAtt::Reset();
    m_drawObj = Fresh(kTagDrawObj, kDrawObjSize);
    for (XpElement& a : m_arrows) {
        a = Fresh(kTagArrow, kArrowSize);
        a.SetU32(16, 50);
        a.SetU32(20, 40);
    }
}

// A linker is a whole drawing object followed by one more record; the base call must stay first.
void TCXpLinker::Serialize(fw::Archive& ar)
{
    TCXpDrawObj::Serialize(ar);
    if (ar.IsLoading())
        m_linker = Read(ar, kTagLinker, kLinkerSize);
    else
        Write(ar, m_linker, kLinkerSize);
}

void TCXpTexture::Serialize(fw::Archive& ar)
{
    TCXpDrawObj::Serialize(ar);
    // Read only after the base call, because on loading the count at 68 has just arrived with it.
    // The text art's tail holds the text followed by one outline byte for each point.
    const uint32_t outline = m_drawObj.U32(68);
    if (ar.IsLoading()) {
        m_textArt = Read(ar, kTagTextArt, kTextArtSize);
        // The text's length is what the tail leaves before the outline bytes; a tail shorter
        // than the outline is a damaged record.
        if (m_textArt.tail.size() < outline)
            throw fw::UserException();
        // Sets the length from the tail, whatever was stored. A tail of 9 bytes with 4 points
        // gives a text of 5; the write branch adds the same two numbers again.
        m_textArt.SetU16(84, uint16_t(m_textArt.tail.size() - outline));
    } else {
        // Bytes 90 and 91 are not used.
        XpElement textArt = m_textArt;
        // The resize guarantees that bytes 90 and 91 exist, even when the held record is shorter.
        // The work is done on a copy, so the holder keeps its own bytes.
        textArt.fixed.resize(kTextArtSize);
        textArt.fixed[90] = textArt.fixed[91] = 0;
        Write(ar, textArt, kTextArtSize, TailSize(uint64_t(m_textArt.U16(84)) + outline));
    }
}

// Only three families have a record of their own after the template. For the others the 0 makes
// Serialize neither read nor write one.
uint32_t TCXpTemplate::FamilyRecordTag(uint32_t family)
{
    return family == kTagPlacard || family == kTagTagShape || family == kTagBlockArrow ? family : 0;
}

// Has a meaning only for families to which FamilyRecordTag gives a tag: 24 bytes for the block
// arrow, 4 for the other two.
uint32_t TCXpTemplate::FamilyRecordSize(uint32_t family) { return family == kTagBlockArrow ? 24 : 4; }

void TCXpTemplate::Serialize(fw::Archive& ar)
{
    TCXpDrawObj::Serialize(ar);
    const uint32_t familyTag = FamilyRecordTag(m_family);
    // The tail size the template's six counts ask for: 9 bytes for each item of the first three, 8
    // for each of the last three. Counts 1, 0, 1, 0, 1, 2 give 2 * 9 + 3 * 8 = 42. It is a lambda
    // because it must look at m_template when called, which on loading is after the record has
    // been read.
    const auto points = [this] {
        return (uint64_t(m_template.U32(4)) + m_template.U32(8) + m_template.U32(12)) * 9
               + (uint64_t(m_template.U32(16)) + m_template.U32(20) + m_template.U32(24)) * 8;
    };
    if (ar.IsLoading()) {
        m_template = Read(ar, kTagTemplate, kTemplateSize);
        RequireTail(m_template, points());
        if (familyTag)
            m_familyRecord = Read(ar, familyTag, FamilyRecordSize(m_family));
    } else {
        Write(ar, m_template, kTemplateSize, TailSize(points()));
        if (familyTag)
            Write(ar, m_familyRecord, FamilyRecordSize(m_family));
    }
}

// ---- text

void TCXpLine::Serialize(fw::Archive& ar)
{
    // Byte 24 of the line tells whether a node record follows. The nodes are cleared first, so a
    // line without them does not keep those of an earlier read.
    if (ar.IsLoading()) {
        m_line = Read(ar, kTagLine, kLineSize);
        m_nodes = {};
        if (m_line.U8(24))
            m_nodes = Read(ar, kTagCharNodes, 0);
    } else {
        Write(ar, m_line, kLineSize);
        // The flag decides, not whether m_nodes holds anything; code that adds or removes nodes
        // must change byte 24 too. The size is cut to whole nodes of 8 bytes, so 27 held bytes are
        // written as 24.
        if (m_line.U8(24))
            Write(ar, m_nodes, uint32_t(m_nodes.fixed.size() / 8 * 8));
    }
}

// The stored count is used for reading only. Writing puts the number of held lines in a copy of
// the record, so lines may be added or removed without touching m_record.
void TCXpLineList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagLineList, kLineListSize);
        m_lines.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_lines.emplace_back();
            m_lines.back().Serialize(ar);
        }
    } else {
        XpElement record = m_record;
        record.SetU32(0, uint32_t(m_lines.size()));
        Write(ar, record, kLineListSize);
        for (TCXpLine& line : m_lines)
            line.Serialize(ar);
    }
}

// ---- embedded objects

fw::Storage*& PublishedRootStorage()
{
    // One pointer for the whole process, returned by reference so that callers set and clear it
    // through the call. Nothing here deletes the storage.
    static fw::Storage* root = nullptr;
    return root;
}

// Constructor and destructor are defined here because m_storage points to fw::CompoundFile, which
// the header only declares; destroying it needs the full type.
TCXpOleItem::TCXpOleItem() = default;
TCXpOleItem::~TCXpOleItem() = default;

// The record's tail is unpacked on reading into m_kind and m_data and built again from them on
// writing. The object's storage is copied only while a root storage is published; without one,
// just the record is handled.
void TCXpOleItem::Serialize(fw::Archive& ar)
{
    const QString storageName = QStringLiteral("Embedding %1");
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagOleItem, kOleItemSize);
        m_kind = 0;
        m_data.clear();
        const std::vector<uint8_t>& t = m_record.tail;
        if (t.size() >= 8) {
            // The tail begins with two little-endian 32-bit values, kind and data size. The top
            // byte is widened to uint32_t before its shift, since as an int a value of 0x80 or
            // more would run into the sign bit.
            const uint32_t kind = uint32_t(t[0] | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24);
            const uint32_t size = uint32_t(t[4] | t[5] << 8 | t[6] << 16 | uint32_t(t[7]) << 24);
            if (kind >= 1 && kind <= 3) {
                m_kind = kind;
                // The stated size is limited to the bytes really there: a size of 100 in a tail of
                // 14 bytes takes 6. A kind outside 1 to 3 leaves m_kind 0 and the data empty.
                m_data.assign(t.begin() + 8, t.begin() + 8 + std::min<size_t>(size, t.size() - 8));
            }
        }
        // From here m_kind and m_data are the only copy of the tail's content.
        m_record.tail.clear();
        if (fw::Storage* root = PublishedRootStorage()) {
            const QString name = storageName.arg(ItemNumber());
            // A record that names a storage the document does not have fails the read, so no item
            // is made that lacks its object.
            if (!root->Exists(name))
                throw fw::FileException(fw::FileException::Cause::FileNotFound, name);
            m_storage = fw::CompoundFile::CreateInMemory();
            CopyStorage(*root->OpenStorage(name), *m_storage->Root());
        }
    } else {
        XpElement e = m_record;
        e.tail.clear();
        auto put32 = [&e](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                e.tail.push_back(uint8_t(v >> (8 * i)));
        };
        // Kinds 1 and 3 write the 8-byte header and their data, kind 2 the header with size 0, and
        // kind 0 no tail at all.
        if (m_kind == 1 || m_kind == 3) {
            put32(m_kind);
            put32(uint32_t(m_data.size()));
            e.tail.insert(e.tail.end(), m_data.begin(), m_data.end());
        } else if (m_kind == 2) {
            // A 3D object's data is never kept.
            put32(2);
            put32(0);
        }
        WriteXpElement(ar, e, kOleItemSize, uint32_t(e.tail.size()));
        if (fw::Storage* root = PublishedRootStorage(); root && m_storage) {
            const QString name = storageName.arg(ItemNumber());
            // An element of the same name is removed first, so that nothing of its old content is
            // left among the new. Item numbers must therefore differ within a document: of two
            // equal ones, the later replaces the earlier.
            if (root->Exists(name))
                root->DestroyElement(name);
            CopyStorage(*m_storage->Root(), *root->CreateStorage(name));
        }
    }
}

// ---- tables

void TCXpCell::Serialize(fw::Archive& ar)
{
    // Byte 128 announces a formula and the count at 132 the records after it. On writing, the flag
    // is used as held but the count comes from m_xpRecords.
    if (ar.IsLoading()) {
        m_cell = Read(ar, kTagCell, kCellSize);
        m_formula = {};
        if (m_cell.U8(128))
            m_formula = Read(ar, kTagFormula, kFormulaSize);
        m_xpRecords.clear();
        for (uint32_t i = 0, n = m_cell.U32(132); i < n; ++i)
            m_xpRecords.push_back(Read(ar, kTagXpCellRecord, kXpCellRecordSize));
    } else {
        XpElement cell = m_cell;
        cell.SetU32(132, uint32_t(m_xpRecords.size()));
        Write(ar, cell, kCellSize);
        if (m_cell.U8(128))
            Write(ar, m_formula, kFormulaSize);
        for (const XpElement& r : m_xpRecords)
            Write(ar, r, kXpCellRecordSize);
    }
}

// Defined here, where TCXpFrame is a complete type, because destroying m_frames deletes the
// frames.
TCXpTable::~TCXpTable() = default;

void TCXpTable::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagTable, kTableSize);
        m_cells.clear();
        m_frames.clear();
        // With a negative row or column count the stream holds no cells after the table record, so
        // both directions stop here. TCXpFrameList drops such a table afterwards.
        if (HasNegativeCount())
            return;
        // Cells come one after the other; a grid larger than the stream runs out of elements and
        // fails there, before anything of its size is allocated.
        const uint64_t cells = uint64_t(uint32_t(Rows())) * uint32_t(Columns());
        // A cell is followed directly by its frame, and both go to the same index of m_cells and
        // m_frames. The 64-bit product cannot overflow, as both factors are below 2^31.
        for (uint64_t i = 0; i < cells; ++i) {
            m_cells.emplace_back();
            m_cells.back().Serialize(ar);
            m_frames.push_back(TCXpFrame::ReadAny(ar));
        }
    } else {
        Write(ar, m_record, kTableSize);
        if (HasNegativeCount())
            return;
        // Goes by the cells held, not by rows times columns. Code that changes the grid must keep
        // the counts in m_record, m_cells and m_frames in step, and no frame may be null.
        for (size_t i = 0; i < m_cells.size(); ++i) {
            m_cells[i].Serialize(ar);
            m_frames[i]->Serialize(ar);
        }
    }
}

// ---- frames

TCXpFrame::~TCXpFrame() = default;

// Turns the rectangle's corners back by the angle, takes the box around them, turns that box
// forward and scales the result so that it fits the unchanged rectangle. For 0, 0, 100, 100 at 45
// degrees the box runs from -20 to 120, turned forward it spans -48 to 148, and scaling by 100 /
// 196 leaves (50, 0), (100, 50), (50, 100), (0, 50).
void TCXpFrame::Rotate(double degrees)
{
    // An unread or short record has no corner fields to fill, so it is left as it is.
    if (m_record.fixed.size() < kFrameSize)
        return;
    const int64_t l = m_record.I32(24), t = m_record.I32(28), r = m_record.I32(32), b = m_record.I32(36);
    const int64_t cx = (l + r) / 2, cy = (t + b) / 2;
    const auto turn = [cx, cy](int64_t x, int64_t y, double a) {
        const double rad = a * 3.141592653589793 / 180, dx = double(x - cx), dy = double(y - cy);
        return std::pair<int64_t, int64_t>{cx + int64_t(dx * std::cos(rad) - dy * std::sin(rad)),
                                           cy + int64_t(dx * std::sin(rad) + dy * std::cos(rad))};
    };
    // The box starts at the centre, so it holds the centre even when the rectangle is empty.
    int64_t bl = cx, bt = cy, br = cx, bb = cy;
    for (auto [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{r, b}, std::pair{l, b}}) {
        const auto [px, py] = turn(x, y, 360 - degrees);
        bl = std::min(bl, px), bt = std::min(bt, py), br = std::max(br, px), bb = std::max(bb, py);
    }
    std::pair<int64_t, int64_t> points[4] = {turn(bl, bt, degrees), turn(br, bt, degrees), turn(br, bb, degrees), turn(bl, bb, degrees)};
    int64_t pl = cx, pt = cy, pr = cx, pb = cy;
    for (const auto& [x, y] : points)
        pl = std::min(pl, x), pt = std::min(pt, y), pr = std::max(pr, x), pb = std::max(pb, y);
    for (int i = 0; i < 4; ++i) {
        auto [x, y] = points[i];
        // A figure without width or height is not scaled on that axis, which avoids dividing by
        // zero.
        if (pr > pl)
            x = cx + (x - cx) * (r - l) / (pr - pl);
        if (pb > pt)
            y = cy + (y - cy) * (b - t) / (pb - pt);
        // The four x, y pairs lie from byte 72 on, 8 bytes apart. Values beyond 32 bits are held
        // at the limit so that they do not wrap to the other side.
        m_record.SetU32(72 + 8 * size_t(i), uint32_t(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX))));
        m_record.SetU32(76 + 8 * size_t(i), uint32_t(int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))));
    }
}

// Returns 1 when the corners were changed and 0 when there was nothing to do.
int TCXpFrame::FlipHorizontal(bool flag)
{
    if (!flag || m_record.fixed.size() < kFrameSize)
        return 0;
    const int64_t l = m_record.I32(24), r = m_record.I32(32);
    const int64_t sum = ((r - l) % 2 == 0) ? l + r + 1 : l + r - 1;
    // Bytes 72, 80, 88 and 96 are the x values of the four corners. Each is subtracted from the
    // same sum, and the edges it is made from are not changed, so a second call brings the points
    // back unless one was clamped.
    for (size_t off = 72; off <= 96; off += 8)
        m_record.SetU32(off, uint32_t(int32_t(std::clamp<int64_t>(sum - m_record.I32(off), INT32_MIN, INT32_MAX))));
    return 1;
}

// The same mirroring for the y values, which lie 4 bytes after the x values.
int TCXpFrame::FlipVertical(bool flag)
{
    if (!flag || m_record.fixed.size() < kFrameSize)
        return 0;
    const int64_t t = m_record.I32(28), b = m_record.I32(36);
    const int64_t sum = ((b - t) % 2 == 0) ? t + b + 1 : t + b - 1;
    for (size_t off = 76; off <= 100; off += 8)
        m_record.SetU32(off, uint32_t(int32_t(std::clamp<int64_t>(sum - m_record.I32(off), INT32_MIN, INT32_MAX))));
    return 1;
}

std::unique_ptr<TCXpFrame> TCXpFrame::ReadAny(fw::Archive& ar)
{
    // The record has to be read before the class is known, because the bit that tells a picture
    // frame is inside it. The finished record is then moved into the new frame.
    XpElement record = Read(ar, 0, kFrameSize);
    std::unique_ptr<TCXpFrame> frame;
    if (record.U8(113) & 0x80)
        frame = std::make_unique<TCXpImgObj>();
    else
        frame = std::make_unique<TCXpFrame>();
    frame->m_record = std::move(record);
    frame->SerializeAfterRecord(ar);
    // The virtual Serialize cannot be used here, as it would read a second frame record. The
    // picture part is therefore called directly, in the order TCXpImgObj::Serialize uses for
    // writing.
    if (auto* picture = dynamic_cast<TCXpImgObj*>(frame.get()))
        picture->SerializePicture(ar);
    return frame;
}

void TCXpFrame::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = Read(ar, 0, kFrameSize);
    else
        Write(ar, m_record, kFrameSize);
    SerializeAfterRecord(ar);
}

// Handles what follows the frame record in stream order: shape, presentation frame, record info,
// content. Bytes 120, 121 and 122 announce the last three, and the family at 116 the shape.
void TCXpFrame::SerializeAfterRecord(fw::Archive& ar)
{
    const bool loading = ar.IsLoading();
    const uint32_t family = m_record.U32(116);
    if (loading) {
        m_shape.reset();
        if (TCXpTemplate::IsShapeFamily(family))
            m_shape = std::make_unique<TCXpTemplate>(family);
    }
    // On writing, it is the held shape that counts, not the family, so the field at 116 must be
    // changed together with m_shape.
    if (m_shape)
        m_shape->Serialize(ar);
    if (m_record.U8(120)) {
        if (loading) {
            // A presentation frame that does not read is left empty, the stream is not failed.
            try {
                m_presentFrame = Read(ar, kTagPresentFrame, kPresentFrameSize);
            } catch (const fw::UserException&) {
                m_presentFrame = Fresh(kTagPresentFrame, kPresentFrameSize);
            }
        } else {
            Write(ar, m_presentFrame, kPresentFrameSize);
        }
    }
    // The tail's length is the sum of the four 16-bit sizes at 40 to 46: 2, 3, 0 and 1 make 6
    // bytes.
    if (m_record.U8(121)) {
        if (loading)
            m_recInfo = Read(ar, kTagFrameRecInfo, kRecInfoSize);
        else
            Write(ar, m_recInfo, kRecInfoSize,
                  uint32_t(m_recInfo.U16(40)) + m_recInfo.U16(42) + m_recInfo.U16(44) + m_recInfo.U16(46));
    }
    if (!m_record.U8(122))
        return;
    const uint8_t type = Type();
    if (loading) {
        // Makes the empty holder for the type, which the calls below then fill. A type not listed
        // gets none, and nothing more is read for it here.
        switch (type) {
        case 1: m_group = std::make_unique<TCXpFrameList>(); break;
        case 2: case 3: case 16: case 18: case 19: case 20: m_lines = std::make_unique<TCXpLineList>(); break;
        case 4: case 5: case 6: case 7: case 8: case 9: case 10: m_drawObj = std::make_unique<TCXpDrawObj>(); break;
        case 14: m_oleItem = std::make_unique<TCXpOleItem>(); break;
        case 15: m_table = std::make_unique<TCXpTable>(); break;
        case 21: m_drawObj = std::make_unique<TCXpLinker>(); break;
        case 22: m_drawObj = std::make_unique<TCXpTexture>(); break;
        default: break;
        }
    }
    // On writing, the holder that is set decides, not the type, so a change of type needs a change
    // of holder. For m_drawObj the virtual call picks the linker or text art form.
    if (m_group)
        m_group->Serialize(ar);
    else if (m_lines)
        m_lines->Serialize(ar);
    else if (m_drawObj)
        m_drawObj->Serialize(ar);
    else if (m_oleItem)
        m_oleItem->Serialize(ar);
    else if (m_table)
        m_table->Serialize(ar);
}

void TCXpImgObj::Serialize(fw::Archive& ar)
{
    TCXpFrame::Serialize(ar);
    SerializePicture(ar);
}

void TCXpImgObj::SerializePicture(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_picture = Read(ar, kTagPicture, kPictureSize);
        m_animation = {};
        m_animationFrames.clear();
        // Bit 0x40 of the flags at 264 announces an animation record, whose count at 4 tells how
        // many animation frames follow.
        if (m_picture.U16(264) & 0x40) {
            m_animation = Read(ar, kTagAnimation, kAnimationSize);
            for (uint32_t i = 0, n = m_animation.U32(4); i < n; ++i)
                m_animationFrames.push_back(Read(ar, kTagAnimationFrame, kAnimationFrameSize));
        }
    } else {
        // Bytes 300-307 are written as zero.
        XpElement picture = m_picture;
        // Gives the copy its full 308 bytes, so that the fill from byte 300 on has a valid start
        // even for a short record.
        picture.fixed.resize(kPictureSize);
        std::fill(picture.fixed.begin() + 300, picture.fixed.end(), uint8_t(0));
        Write(ar, picture, kPictureSize);
        if (m_picture.U16(264) & 0x40) {
            XpElement animation = m_animation;
            animation.SetU32(4, uint32_t(m_animationFrames.size()));
            Write(ar, animation, kAnimationSize);
            for (const XpElement& f : m_animationFrames)
                Write(ar, f, kAnimationFrameSize);
        }
    }
}

// Frames are read through ReadAny, which chooses their class, and written through their virtual
// Serialize. A group frame holds such a list itself, so this can nest.
void TCXpFrameList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagFrameList, kFrameListSize);
        m_frames.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i)
            m_frames.push_back(TCXpFrame::ReadAny(ar));
        // Tables whose grid has a negative count are dropped with their frames.
        std::erase_if(m_frames, [](const std::unique_ptr<TCXpFrame>& f) {
            return f->Type() == 15 && f->m_table && f->m_table->HasNegativeCount();
        });
        // The count is set again after the removal, so that the record agrees with the frames that
        // are left.
        m_record.SetU32(0, uint32_t(m_frames.size()));
    } else {
        // A list that was never read has no record, as when TCXpPage replaces a damaged second
        // list; a fresh one is written for it.
        XpElement record = m_record.present ? m_record : Fresh(kTagFrameList, kFrameListSize);
        record.SetU32(0, uint32_t(m_frames.size()));
        Write(ar, record, kFrameListSize);
        for (auto& f : m_frames)
            f->Serialize(ar);
    }
}

// ---- pages

void TCXpHeaderFooter::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = Read(ar, kTagHeaderFooter, kHeaderFooterSize);
    else
        Write(ar, m_record, kHeaderFooterSize);
    // The graphic's records follow in both directions, so one must exist. Reset gives it
    // full-sized records with the defaults, and a load then overwrites them.
    if (!m_graphic) {
        m_graphic = std::make_unique<TCXpDrawObj>();
        m_graphic->Reset();
    }
    m_graphic->Serialize(ar);
}

void TCXpPresentPage::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        XpElement e = Read(ar, kTagPresentPage, 0);
        // The stored length tells the two forms apart. From 68 bytes on, the text follows the
        // settings if the field at 40 is not zero; the shorter form has it at 44.
        const size_t stored = e.fixed.size();
        size_t textAt = 0;
        if (stored >= kPresentSettings && e.U32(40))
            textAt = kPresentSettings;
        else if (stored > 40 && stored < kPresentSettings)
            textAt = 44; // the older, shorter form
        m_text.clear();
        if (textAt) {
            const auto begin = e.fixed.begin() + ptrdiff_t(textAt);
            // The text ends at the first zero byte or, without one, at the end of the fixed part.
            m_text = QByteArray(reinterpret_cast<const char*>(&*begin), qsizetype(std::find(begin, e.fixed.end(), uint8_t(0)) - begin));
        }
        // Brings both forms to 68 bytes: a longer part loses the text already taken out, a shorter
        // one is padded with zeros.
        e.fixed.resize(kPresentSettings, 0);
        m_record = std::move(e);
        m_strokes.clear();
        for (uint32_t i = 0, n = m_record.U32(36); i < n; ++i)
            m_strokes.push_back(Read(ar, kTagMouseStroke, 0));
    } else {
        XpElement e = m_record;
        e.fixed.resize(kPresentSettings, 0);
        // The text and its terminator go back behind the settings, so the size differs by text:
        // "Old" gives 68 + 3 + 1 = 72 bytes.
        e.fixed.insert(e.fixed.end(), m_text.begin(), m_text.end());
        e.fixed.push_back(0);
        e.SetU32(36, uint32_t(m_strokes.size()));
        WriteXpElement(ar, e, uint32_t(e.fixed.size()), 0);
        // Strokes are read without a set size, so they are written with the sizes they have.
        for (const XpElement& s : m_strokes)
            WriteXpElementAsHeld(ar, s);
    }
}

void TCXpPage::Serialize(fw::Archive& ar)
{
    const bool loading = ar.IsLoading();
    if (loading) {
        m_record = Read(ar, kTagPage, kPageSize);
        // The optional parts are cleared before a load, so a page without them does not keep those
        // of an earlier one.
        m_runAround = {};
        m_presentPage.reset();
    } else {
        Write(ar, m_record, kPageSize);
    }
    // Byte 432 announces the run-around and byte 433 the presentation page; on writing the same
    // held bytes decide.
    if (m_record.U8(432)) {
        if (loading) {
            m_runAround = Read(ar, kTagRunAround, kRunAroundSize);
            RequireTail(m_runAround, RunAroundTail(m_runAround));
        } else
            Write(ar, m_runAround, kRunAroundSize, TailSize(RunAroundTail(m_runAround)));
    }
    if (m_record.U8(433)) {
        if (!m_presentPage)
            m_presentPage = std::make_unique<TCXpPresentPage>();
        m_presentPage->Serialize(ar);
    }
    for (TCXpHeaderFooter& hf : m_headerFooter)
        hf.Serialize(ar);
    m_anchored.Serialize(ar);
    m_main.Serialize(ar);
    // Only a failed read of the second list leads to a question. Write errors, and read errors in
    // anything before it, go on to the caller.
    if (!loading) {
        m_second.Serialize(ar);
        return;
    }
    try {
        // On OK the list becomes empty and the page counts as whole. Otherwise m_damaged is set,
        // and the caller must look at it, because no exception leaves this method then.
        m_second.Serialize(ar);
    } catch (const fw::UserException&) {
        // Everything before the second list is whole: the user may keep the page without it.
        if (ShowMessage(String(kIdsDocumentDamaged), QString(), fw::MB_OKCANCEL) == fw::IDOK)
            m_second = TCXpFrameList();
        else
            m_damaged = true;
    }
}

} // namespace dcmg
