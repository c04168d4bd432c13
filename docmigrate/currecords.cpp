/*
 * Loads and stores a document's tree of records through an archive, with the same Serialize
 * methods serving both directions. A page leads to its header and footer records and two frame
 * lists; a frame may hold text lines, a drawing, a table or another frame list, so the calls
 * recurse. Record order is fixed by the code, and counts, flags and type numbers in a parent
 * record tell the reader which records follow. Any change to what is written therefore needs the
 * same change in the loading branch. Embedded objects also use storages beside the stream, reached
 * through the published root storage.
 */
#include "currecords.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "xpdocument.h"
#include "xprecords.h"

namespace dcmg {

namespace {

// Byte sizes of the records' fixed parts. The same constant goes to the read and the write of a
// record, so changing one changes the stored layout, and the literal offsets used on that record
// must still fit inside it.
constexpr uint32_t kGrapAttSize = 4, kDrawObjSize = 76, kArrowSize = 28, kLinkerSize = 40, kLineListSize = 4,
                   kLineSize = 28, kOleItemSize = 64, kTableSize = 16, kRowSize = 4, kCellExtraSize = 44,
                   kFormulaSize = 1024, kPresentFrameSize = 24, kAnimationSize = 8, kAnimationFrameSize = 28,
                   kFrameListSize = 4, kHeaderFooterSize = 20, kRunAroundSize = 4, kImageStackSize = 4,
                   kAttachArraySize = 4, kAttachItemSize = 12, kHtmlContentSize = 10, kPresentPageSize = 70;

// Writes a count record: the held record (or a fresh one) with its count set from the items.
template <typename Set>
void WriteCount(fw::Archive& ar, const Element& held, uint32_t tag, uint32_t size, Set set)
{
    // Starting from the held record keeps its bytes other than the count. The work is done on a
    // copy, so the count in the member itself stays as loaded and can differ from the number of
    // items held; use the container's size for the current number.
    Element e = held.present ? held : FreshCur(tag, size);
    e.tag = tag;
    set(e);
    WriteCur(ar, e, size);
}

} // namespace

Element ReadCur(fw::Archive& ar, uint32_t tag, uint32_t size) { return ReadXpElement(ar, tag, size); }

// The tail length is taken from the element, so a caller changes what is stored just by changing
// e.tail.
void WriteCur(fw::Archive& ar, const Element& e, uint32_t size) { WriteXpElement(ar, e, size, uint32_t(e.tail.size())); }

// Builds a zero-filled record, so callers set only the fields that differ from zero. It is marked
// present because WriteCount and the optional-record checks below go by that mark.
Element FreshCur(uint32_t tag, uint32_t size)
{
    Element e;
    e.tag = tag;
    e.fixed.assign(size, 0);
    e.present = true;
    return e;
}

// ---- drawing-object common part

void TC2005GrapAtt::Serialize(fw::Archive& ar)
{
    // These four records have no presence flags, so they are read and written unconditionally.
    // Their order is part of the format, and the records of derived classes come after them.
    if (ar.IsLoading()) {
        m_grapAtt = ReadCur(ar, kCurGrapAtt, kGrapAttSize);
        m_pen = ReadCur(ar, kCurPen, kCurPenSize);
        m_brush = ReadCur(ar, kCurBrush, kCurBrushSize);
        m_shade = ReadCur(ar, kCurShade, kCurShadeSize);
    } else {
        WriteCur(ar, m_grapAtt, kGrapAttSize);
        WriteCur(ar, m_pen, kCurPenSize);
        WriteCur(ar, m_brush, kCurBrushSize);
        WriteCur(ar, m_shade, kCurShadeSize);
    }
}

// Replaces the four records with defaults, so an object that was never loaded has full-size
// records to write. Bytes not set here stay zero from FreshCur.
void TC2005GrapAtt::Reset()
{
    m_grapAtt = FreshCur(kCurGrapAtt, kGrapAttSize);
    m_grapAtt.SetU32(0, 200);
    m_pen = FreshCur(kCurPen, kCurPenSize);
    m_pen.SetU32(0, 5);
    m_pen.SetU32(8, 0xFFFFFF);
    m_pen.SetU16(14, 1);
    m_pen.fixed[18] = 2;
    m_brush = FreshCur(kCurBrush, kCurBrushSize);
    m_brush.SetU32(4, 50);
    m_brush.SetU32(8, 50);
    m_brush.SetU32(20, 0xFFFFFF);
    m_brush.fixed[32] = 2;
    m_shade = FreshCur(kCurShade, kCurShadeSize);
    m_shade.SetU32(0, 0x808080);
    m_shade.fixed[10] = 2;
}

void TC2005DrawObj::Serialize(fw::Archive& ar)
{
    TC2005GrapAtt::Serialize(ar);
    if (ar.IsLoading()) {
        m_drawObj = ReadCur(ar, kCurDrawObj, kDrawObjSize);
        for (Element& a : m_arrows)
            a = ReadCur(ar, kCurArrow, kArrowSize);
    } else {
        WriteCur(ar, m_drawObj, kDrawObjSize);
        for (const Element& a : m_arrows)
            WriteCur(ar, a, kArrowSize);
    }
}

void TC2005DrawObj::Reset()
{
    TC2005GrapAtt::Reset();
    m_drawObj = FreshCur(kCurDrawObj, kDrawObjSize);
    // Each arrow slot gets its own record with the same two defaults. All slots are stored whether
    // or not an arrow is in use, since Serialize walks the whole array.
    for (Element& a : m_arrows) {
        a = FreshCur(kCurArrow, kArrowSize);
        a.SetU32(16, 50);
        a.SetU32(20, 40);
    }
}

// The base call handles its own direction and must come first: the linker record follows the pen,
// brush, drawing and arrow records in the stream.
void TC2005Linker::Serialize(fw::Archive& ar)
{
    TC2005DrawObj::Serialize(ar);
    if (ar.IsLoading())
        m_linker = ReadCur(ar, kCurLinker, kLinkerSize);
    else
        WriteCur(ar, m_linker, kLinkerSize);
}

void TC2005Texture::Serialize(fw::Archive& ar)
{
    TC2005DrawObj::Serialize(ar);
    if (ar.IsLoading())
        m_textArt = ReadCur(ar, kCurTextArt, kCurTextArtSize);
    else
        WriteCur(ar, m_textArt, kCurTextArtSize);
}

// Gives the tag of the extra record that follows a shape's template record, or 0 when the family
// has none. Families kCurStar and kCurPlacard share one tag, so the tag alone doesn't tell them
// apart; the family has to come from elsewhere.
uint32_t TC2005Template::FamilyRecordTag(uint32_t family)
{
    switch (family) {
    case kCurBorderShape: case kCurPlacard: case kCurTagShape: case kCurBlockArrow: return family;
    case kCurStar: return kCurPlacard;
    default: return 0;
    }
}

// Must cover the same families as FamilyRecordTag. kCurStar uses the kCurPlacard tag but has a
// 16-byte fixed part instead of 20, which is why the size is looked up by family and not by tag.
uint32_t TC2005Template::FamilyRecordSize(uint32_t family)
{
    switch (family) {
    case kCurBorderShape: return 32;
    case kCurPlacard: case kCurTagShape: return 20;
    case kCurStar: return 16;
    case kCurBlockArrow: return 56;
    default: return 0;
    }
}

// m_family must be set before loading, because it decides whether a family record is expected and
// how long it is. A frame takes it from offset 116 of its own record and passes it to the
// constructor.
void TC2005Template::Serialize(fw::Archive& ar)
{
    TC2005DrawObj::Serialize(ar);
    const uint32_t familyTag = FamilyRecordTag(m_family);
    if (ar.IsLoading()) {
        m_template = ReadCur(ar, kCurTemplate, kCurTemplateSize);
        m_familyRecord = {};
        if (familyTag)
            m_familyRecord = ReadCur(ar, familyTag, FamilyRecordSize(m_family));
    } else {
        WriteCur(ar, m_template, kCurTemplateSize);
        if (familyTag) {
            // The reader expects a family record whenever the family has a tag, so a shape that
            // holds none gets a zero-filled one. Leaving it out would make the reader take the
            // next record in its place.
            Element r = m_familyRecord.present ? m_familyRecord : FreshCur(familyTag, FamilyRecordSize(m_family));
            r.tag = familyTag;
            WriteCur(ar, r, FamilyRecordSize(m_family));
        }
    }
}

// ---- text

void TC2005Line::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_line = ReadCur(ar, kCurLine, kLineSize);
        m_nodes = {};
        if (HasNodes())
            m_nodes = ReadCur(ar, kCurCharNodes, 0);
    } else {
        WriteCur(ar, m_line, kLineSize);
        if (HasNodes()) {
            Element nodes = m_nodes;
            nodes.tag = kCurCharNodes;
            // The size passed is rounded down to whole 8-byte units: 20 bytes held give 20 / 8 * 8
            // = 16.
            WriteCur(ar, nodes, uint32_t(m_nodes.fixed.size() / 8 * 8));
        }
    }
}

void TC2005LineList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurLineList, kLineListSize);
        m_lines.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_lines.emplace_back();
            m_lines.back().Serialize(ar);
        }
    } else {
        // The count comes from m_lines, so lines can be added or removed without touching
        // m_record.
        WriteCount(ar, m_record, kCurLineList, kLineListSize,
                   [this](Element& e) { e.SetU32(0, uint32_t(m_lines.size())); });
        for (TC2005Line& line : m_lines)
            line.Serialize(ar);
    }
}

// ---- HTML placeholder

namespace {

// Forward-only cursor over a record's tail. It keeps a reference, so the vector must outlive it.
// Both read methods check the remaining length before touching the bytes and throw
// fw::UserException when the tail is too short.
class TailReader {
public:
    explicit TailReader(const std::vector<uint8_t>& t) : m_t(t) {}
    uint16_t U16()
    {
        if (m_at + 2 > m_t.size())
            throw fw::UserException();
        const uint16_t v = fw::GetU16(m_t.data() + m_at);
        m_at += 2;
        return v;
    }
    // Length is in UTF-16 units, not bytes: 3 units consume 6 bytes.
    QString Text(size_t units)
    {
        if (m_at + 2 * units > m_t.size())
            throw fw::UserException();
        QString s = fw::RecordView(m_t.data() + m_at, 2 * units).Utf16(0, units);
        m_at += 2 * units;
        return s;
    }
    size_t At() const { return m_at; }

private:
    const std::vector<uint8_t>& m_t;
    size_t m_at = 0;
};

// Writes each UTF-16 unit low byte first, with no length or terminator. The caller must store the
// unit count, since the reader has no other way to find the end.
void PutText(std::vector<uint8_t>& t, const QString& s)
{
    for (QChar c : s) {
        t.push_back(uint8_t(c.unicode()));
        t.push_back(uint8_t(c.unicode() >> 8));
    }
}

void PutU16(std::vector<uint8_t>& t, uint16_t v)
{
    t.push_back(uint8_t(v));
    t.push_back(uint8_t(v >> 8));
}

} // namespace

// The tail holds the first text, the second text, then the pairs, each pair as a length-prefixed
// name and a length-prefixed value. The fixed part holds the carried value at 0, the pair count at
// 2, the two text lengths in units at 4 and 6, and the byte size of all pairs at 8.
void TC2005HtmlContent::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        const Element e = ReadCur(ar, kCurHtmlContent, kHtmlContentSize);
        m_carried = e.U16(0);
        TailReader r(e.tail);
        m_first = r.Text(e.U16(4));
        m_second = r.Text(e.U16(6));
        const size_t attributesAt = r.At();
        m_pairs.clear();
        for (uint16_t i = 0, n = e.U16(2); i < n; ++i) {
            // Each length must be consumed before its text, and name before value. Keep these as
            // two statements: as arguments of one call, their evaluation order would be
            // unspecified.
            QString name = r.Text(r.U16());
            QString value = r.Text(r.U16());
            m_pairs.emplace_back(std::move(name), std::move(value));
        }
        // The pairs must use up exactly the stored byte count. A pair "id" and "ab" takes 2 + 4 +
        // 2 + 4 = 12 bytes, so with that one pair any other value at offset 8 rejects the record.
        if (r.At() - attributesAt != e.U16(8))
            throw fw::UserException();
        return;
    }
    Element e = FreshCur(kCurHtmlContent, kHtmlContentSize);
    // Lengths are stored in 16 bits, so they are capped at 65535, and each text is cut to the same
    // limit. Length and text must stay in step or the reader would lose its place in the tail.
    const auto units = [](const QString& s) { return uint16_t(std::min<qsizetype>(s.size(), 0xFFFF)); };
    const QString first = m_first.left(0xFFFF), second = m_second.left(0xFFFF);
    PutText(e.tail, first);
    PutText(e.tail, second);
    const size_t attributesAt = e.tail.size();
    for (const auto& [name, value] : m_pairs) {
        PutU16(e.tail, units(name));
        PutText(e.tail, name.left(0xFFFF));
        PutU16(e.tail, units(value));
        PutText(e.tail, value.left(0xFFFF));
    }
    const size_t attributeBytes = e.tail.size() - attributesAt;
    // The pair block's size has only 16 bits. A single value of 40000 units already takes 80000
    // bytes, so the check throws before this record is written rather than store a wrapped size.
    if (attributeBytes > 0xFFFF || m_pairs.size() > 0xFFFF)
        throw fw::UserException();
    e.SetU16(0, m_carried);
    e.SetU16(2, uint16_t(m_pairs.size()));
    e.SetU16(4, units(first));
    e.SetU16(6, units(second));
    e.SetU16(8, uint16_t(attributeBytes));
    WriteCur(ar, e, kHtmlContentSize);
}

// ---- embedded objects

TC2005OleItem::TC2005OleItem() = default;
TC2005OleItem::~TC2005OleItem() = default;

// An item is stored in two places: its record, whose tail carries kind, size and data, and a
// storage named after ItemNumber() under the published root. Without a published root, only the
// record is read or written.
void TC2005OleItem::Serialize(fw::Archive& ar)
{
    const QString storageName = QStringLiteral("Embedding %1");
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurOleItem, kOleItemSize);
        m_kind = 0;
        m_data.clear();
        const std::vector<uint8_t>& t = m_record.tail;
        // The tail starts with two 32-bit values, kind and data size. A shorter tail or a kind
        // outside 1 to 4 leaves kind 0 and no data. The size is limited to the bytes present: a
        // size of 100 in a 30-byte tail yields 22 bytes.
        if (t.size() >= 8) {
            const uint32_t kind = fw::GetU32(t.data());
            const uint32_t size = fw::GetU32(t.data() + 4);
            if (kind >= 1 && kind <= 4) {
                m_kind = kind;
                m_data.assign(t.begin() + 8, t.begin() + 8 + std::min<size_t>(size, t.size() - 8));
            }
        }
        // From here m_kind and m_data hold the tail's content, and the writing branch builds a new
        // tail from them. Changes made to m_record.tail are not stored.
        m_record.tail.clear();
        if (fw::Storage* root = PublishedRootStorage()) {
            const QString name = storageName.arg(ItemNumber());
            if (!root->Exists(name))
                throw fw::FileException(fw::FileException::Cause::FileNotFound, name);
            // The item takes its own in-memory copy, so it can be written later to a root other
            // than the one it was loaded from.
            m_storage = fw::CompoundFile::CreateInMemory();
            CopyStorage(*root->OpenStorage(name), *m_storage->Root());
        }
        return;
    }
    Element e = m_record;
    e.tag = kCurOleItem;
    e.tail.clear();
    auto put32 = [&e](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            e.tail.push_back(uint8_t(v >> (8 * i)));
    };
    // Kinds 1 and 3 store their data after the 8-byte header, and 2 and 4 store the header with
    // size 0. Kind 0 leaves the tail empty, which reads back as kind 0.
    if (m_kind == 1 || m_kind == 3) {
        put32(m_kind);
        put32(uint32_t(m_data.size()));
        e.tail.insert(e.tail.end(), m_data.begin(), m_data.end());
    } else if (m_kind == 2 || m_kind == 4) {
        // Their data is made again by the object's own program.
        put32(m_kind);
        put32(0);
    }
    WriteCur(ar, e, kOleItemSize);
    if (fw::Storage* root = PublishedRootStorage(); root && m_storage) {
        const QString name = storageName.arg(ItemNumber());
        // An element of the same name is removed first, so the new storage holds nothing but the
        // copied content.
        if (root->Exists(name))
            root->DestroyElement(name);
        CopyStorage(*m_storage->Root(), *root->CreateStorage(name));
    }
}

// ---- tables

TC2005TableCell::TC2005TableCell() = default;
TC2005TableCell::~TC2005TableCell() = default;
TC2005TableCell::TC2005TableCell(TC2005TableCell&&) noexcept = default;
TC2005TableCell& TC2005TableCell::operator=(TC2005TableCell&&) noexcept = default;

// Bytes 88 and 92 of the cell record say whether the extra and formula records follow. On writing
// they are used as held, not derived from m_extra and m_formula, so code that adds or drops one of
// those records must also set its byte.
void TC2005TableCell::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_cell = ReadCur(ar, kCurCell, kCurCellSize);
        m_extra = {};
        m_formula = {};
        if (m_cell.U8(88))
            m_extra = ReadCur(ar, kCurCellExtra, kCellExtraSize);
        if (m_cell.U8(92))
            m_formula = ReadCur(ar, kCurFormula, kFormulaSize);
        // ReadAny is needed because only the frame's own record tells which class to create.
        m_frame = TC2005Frame::ReadAny(ar);
        return;
    }
    WriteCur(ar, m_cell, kCurCellSize);
    if (m_cell.U8(88))
        WriteCur(ar, m_extra, kCellExtraSize);
    if (m_cell.U8(92))
        WriteCur(ar, m_formula, kFormulaSize);
    if (!m_frame)
        throw fw::UserException(); // every stored cell has its frame
    m_frame->Serialize(ar);
}

void TC2005TableRow::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurRow, kRowSize);
        m_cells.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_cells.emplace_back();
            m_cells.back().Serialize(ar);
        }
    } else {
        WriteCount(ar, m_record, kCurRow, kRowSize, [this](Element& e) { e.SetU32(0, uint32_t(m_cells.size())); });
        for (TC2005TableCell& c : m_cells)
            c.Serialize(ar);
    }
}

// The row count lies at offset 12, not at 0 as in the row record. Loading nests from table to row
// to cell to frame, and that frame may hold a table again.
void TC2005Table::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurTable, kTableSize);
        m_rows.clear();
        for (uint32_t i = 0, n = m_record.U32(12); i < n; ++i) {
            m_rows.emplace_back();
            m_rows.back().Serialize(ar);
        }
    } else {
        WriteCount(ar, m_record, kCurTable, kTableSize, [this](Element& e) { e.SetU32(12, uint32_t(m_rows.size())); });
        for (TC2005TableRow& r : m_rows)
            r.Serialize(ar);
    }
}

// ---- frames

TC2005Frame::~TC2005Frame() = default;

bool TC2005Frame::HasContent() const { return m_group || m_lines || m_drawObj || m_oleItem || m_table || m_html; }

// The frame's class depends on bit 0x80 of byte 113, so the record is read before the object
// exists and then moved into it. Calling Serialize on the new frame instead would read a second
// record from the stream.
std::unique_ptr<TC2005Frame> TC2005Frame::ReadAny(fw::Archive& ar)
{
    Element record = ReadCur(ar, 0, kCurFrameSize);
    std::unique_ptr<TC2005Frame> frame;
    if (record.U8(113) & 0x80)
        frame = std::make_unique<TC2005ImgObj>();
    else
        frame = std::make_unique<TC2005Frame>();
    frame->m_record = std::move(record);
    frame->SerializeAfterRecord(ar);
    // A picture's own records follow everything a plain frame stores, so this must come after
    // SerializeAfterRecord.
    if (auto* picture = dynamic_cast<TC2005ImgObj*>(frame.get()))
        picture->SerializePicture(ar);
    return frame;
}

void TC2005Frame::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = ReadCur(ar, 0, kCurFrameSize);
    else
        WriteRecord(ar);
    SerializeAfterRecord(ar);
}

// Derives the shape family and the three presence flags from the members, in a copy of the record.
// They have to match what SerializeAfterRecord writes next, because the reader relies on them
// alone. The resize ensures that offsets 116 to 122 exist.
void TC2005Frame::WriteRecord(fw::Archive& ar)
{
    Element r = m_record;
    r.tag = kCurFrame;
    r.fixed.resize(kCurFrameSize, 0);
    r.SetU32(116, m_shape ? m_shape->m_family : 0);
    r.fixed[120] = m_presentFrame.present ? 1 : 0;
    r.fixed[121] = m_recInfo.present ? 1 : 0;
    r.fixed[122] = HasContent() ? 1 : 0;
    WriteCur(ar, r, kCurFrameSize);
}

// Handles everything after the frame record: shape, the two optional records, then content.
// Serialize and ReadAny share it, and m_record must already be filled when loading. Old members
// are dropped first, so a reload keeps nothing from before.
void TC2005Frame::SerializeAfterRecord(fw::Archive& ar)
{
    const bool loading = ar.IsLoading();
    if (loading) {
        m_shape.reset();
        m_presentFrame = {};
        m_recInfo = {};
        m_group.reset();
        m_lines.reset();
        m_drawObj.reset();
        m_oleItem.reset();
        m_table.reset();
        m_html.reset();
        const uint32_t family = m_record.U32(116);
        if (family) {
            // The shape's elements follow; a family nothing here knows leaves the stream unreadable.
            if (!TC2005Template::IsShapeFamily(family))
                throw fw::UserException();
            m_shape = std::make_unique<TC2005Template>(family);
        }
    }
    if (m_shape)
        m_shape->Serialize(ar);
    if (loading) {
        if (m_record.U8(120))
            m_presentFrame = ReadCur(ar, kCurPresentFrame, kPresentFrameSize);
        if (m_record.U8(121))
            m_recInfo = ReadCur(ar, kCurFrameRecInfo, kCurRecInfoSize);
    } else {
        if (m_presentFrame.present)
            WriteCur(ar, m_presentFrame, kPresentFrameSize);
        if (m_recInfo.present)
            WriteCur(ar, m_recInfo, kCurRecInfoSize);
    }
    if (!loading) {
        // One content member at most is written, the first one set in this order. The reader picks
        // the class from Type(), so code that replaces a frame's content must keep its type in
        // line with the member it sets.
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
        else if (m_html)
            m_html->Serialize(ar);
        return;
    }
    if (!m_record.U8(122))
        return;
    // Frames nest through frame lists and tables, so a content error is caught by the innermost
    // frame whose content was being read, and the frames around it keep theirs. An error in a
    // frame's own shape is thrown outside this block and passes to the enclosing frame.
    try {
        switch (Type()) {
        case 1: m_group = std::make_unique<TC2005FrameList>(); m_group->Serialize(ar); break;
        case 2: case 3: case 16: case 18: case 19: case 20:
            m_lines = std::make_unique<TC2005LineList>();
            m_lines->Serialize(ar);
            break;
        case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            m_drawObj = std::make_unique<TC2005DrawObj>();
            m_drawObj->Serialize(ar);
            break;
        case 14: m_oleItem = std::make_unique<TC2005OleItem>(); m_oleItem->Serialize(ar); break;
        case 15: m_table = std::make_unique<TC2005Table>(); m_table->Serialize(ar); break;
        case 21: m_drawObj = std::make_unique<TC2005Linker>(); m_drawObj->Serialize(ar); break;
        case 22: m_drawObj = std::make_unique<TC2005Texture>(); m_drawObj->Serialize(ar); break;
        case 23: m_html = std::make_unique<TC2005HtmlContent>(); m_html->Serialize(ar); break;
        default: break;
        }
    } catch (const fw::UserException&) {
        // The frame stays, without its content; reading goes on with the next element.
        m_group.reset();
        m_lines.reset();
        m_drawObj.reset();
        m_oleItem.reset();
        m_table.reset();
        m_html.reset();
        // Brings the loaded record in line with HasContent(), which is now false.
        m_record.fixed[122] = 0;
    }
}

void TC2005ImgObj::Serialize(fw::Archive& ar)
{
    TC2005Frame::Serialize(ar);
    SerializePicture(ar);
}

// Bit 0x40 of the value at offset 524 says whether animation records follow. The writer tests the
// bit as held, so filling m_animationFrames has no effect on the stream until the bit is set in
// m_picture.
void TC2005ImgObj::SerializePicture(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_picture = ReadCur(ar, kCurPicture, kCurPictureSize);
        m_animation = {};
        m_animationFrames.clear();
        if (m_picture.U16(524) & 0x40) {
            m_animation = ReadCur(ar, kCurAnimation, kAnimationSize);
            for (uint32_t i = 0, n = m_animation.U32(4); i < n; ++i)
                m_animationFrames.push_back(ReadCur(ar, kCurAnimationFrame, kAnimationFrameSize));
        }
        return;
    }
    WriteCur(ar, m_picture, kCurPictureSize);
    if (m_picture.U16(524) & 0x40) {
        WriteCount(ar, m_animation, kCurAnimation, kAnimationSize,
                   [this](Element& e) { e.SetU32(4, uint32_t(m_animationFrames.size())); });
        for (const Element& f : m_animationFrames)
            WriteCur(ar, f, kAnimationFrameSize);
    }
}

TC2005FrameList::TC2005FrameList() = default;
TC2005FrameList::~TC2005FrameList() = default;

void TC2005FrameList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurFrameList, kFrameListSize);
        m_frames.clear();
        m_numbers.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_frames.push_back(TC2005Frame::ReadAny(ar));
            // m_numbers runs parallel to m_frames, one entry per frame in the same order. It is
            // filled on loading only and is not written, as each number comes from the frame
            // itself.
            m_numbers.push_back(m_frames.back()->Number());
        }
        return;
    }
    WriteCount(ar, m_record, kCurFrameList, kFrameListSize,
               [this](Element& e) { e.SetU32(0, uint32_t(m_frames.size())); });
    // Entries are used without a null check, so the list must hold real frames only.
    for (auto& f : m_frames)
        f->Serialize(ar);
}

// ---- pages

TC2005HeaderFooter::TC2005HeaderFooter() : m_record(FreshCur(kCurHeaderFooter, kHeaderFooterSize)) { m_graphic.Reset(); }

void TC2005HeaderFooter::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = ReadCur(ar, kCurHeaderFooter, kHeaderFooterSize);
    else
        WriteCur(ar, m_record, kHeaderFooterSize);
    m_graphic.Serialize(ar);
}

// The stroke count lies at offset 36, and that many 24-byte stroke records follow. The count is
// set from m_strokes on writing.
void TC2005PresentPage::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurPresentPage, kPresentPageSize);
        m_strokes.clear();
        for (uint32_t i = 0, n = m_record.U32(36); i < n; ++i)
            m_strokes.push_back(ReadCur(ar, kCurMouseStroke, 24));
        return;
    }
    // The record's text makes it longer than its settings: written as held.
    Element e = m_record;
    e.tag = kCurPresentPage;
    e.SetU32(36, uint32_t(m_strokes.size()));
    // A fixed part of 100 bytes is passed as 100, while one shorter than kPresentPageSize is
    // passed as 70.
    WriteCur(ar, e, uint32_t(std::max<size_t>(e.fixed.size(), kPresentPageSize)));
    for (const Element& s : m_strokes)
        WriteCur(ar, s, 24);
}

namespace {

// Computes a * b / c rounded to the nearest integer, halves away from zero; c must be positive.
// The 64-bit product keeps large operands from overflowing. With c = 2 and b = 1, 5 gives (5 + 1)
// / 2 = 3 and -5 gives -3.
int32_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    return int32_t(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

} // namespace

TC2005Page::TC2005Page() : m_record(FreshCur(kCurPage, kCurPageSize))
{
    // A4 in millimetres, converted to 1440ths of an inch: 210 * 14400 / 254 is 11905.5 and rounds
    // to 11906, and 297 gives 16838.
    const int32_t width = MulDiv(210, 14400, 254), height = MulDiv(297, 14400, 254);
    m_record.SetU32(0, uint32_t(width));
    m_record.SetU32(4, uint32_t(height));
    m_record.SetU16(28, 1);
    m_record.SetU16(30, 1);
    m_record.SetU32(32, 1);
    constexpr size_t L = 132; // the page layout
    const uint16_t topBottom = uint16_t(MulDiv(25, 14400, 254)), leftRight = uint16_t(MulDiv(20, 14400, 254));
    m_record.SetU16(L + 0, topBottom);
    m_record.SetU16(L + 2, topBottom);
    m_record.SetU16(L + 4, leftRight);
    m_record.SetU16(L + 6, leftRight);
    m_record.fixed[L + 8] = 1;
    // The body is what the margins leave. Margins of 25 and 20 mm become 1417 and 1134, so the
    // height is 16838 - 2834 = 14004 and the width 11906 - 2268 = 9638. Changing page size or
    // margins means recomputing both.
    m_record.SetU32(L + 16, uint32_t(height - 2 * topBottom));
    m_record.SetU32(L + 64, uint32_t(width - 2 * leftRight));
    m_record.fixed[L + 448] = m_record.fixed[L + 496] = m_record.fixed[L + 497] = 1;
    m_frames.Bind(this);
    m_secondFrames.Bind(this);
}

// Bytes 648 and 649 of the page record announce the run-around and presentation records. On
// writing they are set from the members in a copy, so adding or dropping either record needs no
// change to m_record.
void TC2005Page::Serialize(fw::Archive& ar)
{
    const bool loading = ar.IsLoading();
    if (loading) {
        m_record = ReadCur(ar, kCurPage, kCurPageSize);
        m_runAround = {};
        m_presentPage.reset();
        if (m_record.U8(648))
            m_runAround = ReadCur(ar, kCurRunAround, kRunAroundSize);
        if (m_record.U8(649)) {
            m_presentPage = std::make_unique<TC2005PresentPage>();
            m_presentPage->Serialize(ar);
        }
    } else {
        Element r = m_record;
        r.tag = kCurPage;
        r.fixed.resize(kCurPageSize, 0);
        r.fixed[648] = m_runAround.present ? 1 : 0;
        r.fixed[649] = m_presentPage ? 1 : 0;
        WriteCur(ar, r, kCurPageSize);
        if (m_runAround.present)
            WriteCur(ar, m_runAround, kRunAroundSize);
        if (m_presentPage)
            m_presentPage->Serialize(ar);
    }
    // These parts are stored for every page without flags, and each call picks its own direction.
    // An empty frame list still writes its count record, which the reader expects.
    for (TC2005HeaderFooter& hf : m_headerFooter)
        hf.Serialize(ar);
    m_frames.Serialize(ar);
    m_secondFrames.Serialize(ar);
}

// ---- image store and attachments

void TC2005ImgStack::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, kCurImageStack, kImageStackSize);
        m_items.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i)
            m_items.push_back(ReadCur(ar, kCurImageItem, kCurImageItemSize));
        return;
    }
    WriteCount(ar, m_record, kCurImageStack, kImageStackSize,
               [this](Element& e) { e.SetU32(0, uint32_t(m_items.size())); });
    for (const Element& item : m_items)
        WriteCur(ar, item, kCurImageItemSize);
}

// The count is a 16-bit value at offset 0 of a 4-byte record; the other two bytes are written back
// as held, or as zero in a fresh record.
void TC2005AttachArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011100, kAttachArraySize);
        m_items.clear();
        for (uint32_t i = 0, n = m_record.U16(0); i < n; ++i)
            m_items.push_back(ReadCur(ar, 0x11011101, kAttachItemSize));
        return;
    }
    WriteCount(ar, m_record, 0x11011100, kAttachArraySize,
               [this](Element& e) { e.SetU16(0, uint16_t(m_items.size())); });
    for (const Element& item : m_items)
        WriteCur(ar, item, kAttachItemSize);
}

} // namespace dcmg
