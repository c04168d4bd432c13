/*
 * Moves the records of the attribute stream between an archive and holders in memory, with one
 * Serialize per holder for both directions. Loading reads a head record, takes from it the count
 * or flag that tells what follows, and reads that. When storing, the counted holders work on a
 * copy of the head record whose count is taken from the items held. Nothing in the stream gives
 * positions, so a record read or written out of order throws off what comes after it.
 */
#include "curattributes.h"

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"

namespace dcmg {

namespace {

// Reads count elements of one kind; a count beyond the stream fails at its end.
std::vector<Element> ReadMany(fw::Archive& ar, uint32_t count, uint32_t tag, uint32_t size)
{
    std::vector<Element> v;
    for (uint32_t i = 0; i < count; ++i)
        v.push_back(ReadCur(ar, tag, size));
    return v;
}

void WriteMany(fw::Archive& ar, const std::vector<Element>& items, uint32_t size)
{
    for (const Element& e : items)
        WriteCur(ar, e, size);
}

// An element that was never loaded is replaced by a fresh one, so a holder built in memory can be
// stored too. The result is a copy: callers set the count in it and the held record stays as it
// was.
Element Counted(const Element& held, uint32_t tag, uint32_t size)
{
    Element e = held.present ? held : FreshCur(tag, size);
    e.tag = tag;
    return e;
}

// Loading replaces the element whole; storing writes a copy carrying the expected tag, whatever
// tag the held one has.
void Single(fw::Archive& ar, Element& e, uint32_t tag, uint32_t size)
{
    if (ar.IsLoading())
        e = ReadCur(ar, tag, size);
    else
        WriteCur(ar, Counted(e, tag, size), size);
}

} // namespace

void TC2005FormInfo::Serialize(fw::Archive& ar) { Single(ar, m_record, 0x13000000, 68); }

void TC2005Pagination::Serialize(fw::Archive& ar) { Single(ar, m_record, 0x11012100, 8); }

void TC2005BkMkArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11010d00, 4);
        m_bookmarks = ReadMany(ar, m_record.U16(2), 0x11010d01, 4);
        return;
    }
    Element record = Counted(m_record, 0x11010d00, 4);
    record.SetU16(2, uint16_t(m_bookmarks.size()));
    WriteCur(ar, record, 4);
    WriteMany(ar, m_bookmarks, 4);
}

void TC2005Note::Serialize(fw::Archive& ar)
{
    Single(ar, m_record, 0x11010d02, 20);
    m_separator.Serialize(ar);
}

void TC2005CapEnvArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11010e00, 8);
        m_items = ReadMany(ar, m_record.U16(4), 0x11010d03, 16);
        return;
    }
    Element record = Counted(m_record, 0x11010e00, 8);
    record.SetU16(4, uint16_t(m_items.size()));
    WriteCur(ar, record, 8);
    WriteMany(ar, m_items, 16);
}

void TC2005TypesetInfo::Serialize(fw::Archive& ar)
{
    m_bookmarks.Serialize(ar);
    for (TC2005Note& n : m_notes)
        n.Serialize(ar);
    m_captions.Serialize(ar);
    Single(ar, m_bookBinding, 0x11010f00, 4);
}

void TC2005AttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, m_tableTag, m_tableSize);
        // The count is checked as a signed number: 0xFFFFFFFF reads as -1 and is refused here,
        // before the unsigned read below would turn it into a loop of over four billion steps.
        if (m_record.I32(0) < 0)
            throw fw::UserException();
        m_items = ReadMany(ar, m_record.U32(0), m_itemTag, m_itemSize);
        return;
    }
    Element record = Counted(m_record, m_tableTag, m_tableSize);
    record.SetU32(0, uint32_t(m_items.size()));
    WriteCur(ar, record, m_tableSize);
    WriteMany(ar, m_items, m_itemSize);
}

void TC2005Bullet::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011001, 8);
        m_levels = ReadMany(ar, m_record.U8(1), 0x11011002, 72);
        return;
    }
    Element record = Counted(m_record, 0x11011001, 8);
    record.fixed[1] = uint8_t(m_levels.size());
    WriteCur(ar, record, 8);
    WriteMany(ar, m_levels, 72);
}

void TC2005StyleAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011a01, 164);
        // A holder may be loaded again, so the bullet of an earlier load has to go when this
        // record has none.
        m_bullet.reset();
        if (m_record.U8(158)) {
            m_bullet = std::make_unique<TC2005Bullet>();
            m_bullet->Serialize(ar);
        }
        return;
    }
    Element record = Counted(m_record, 0x11011a01, 164);
    // The flag follows the pointer, so giving or taking away a bullet in memory is enough; a
    // loaded flag of another nonzero value is stored as 1.
    record.fixed[158] = m_bullet ? 1 : 0;
    WriteCur(ar, record, 164);
    if (m_bullet)
        m_bullet->Serialize(ar);
}

void TC2005StyleAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011a00, 4);
        m_styles.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_styles.emplace_back();
            m_styles.back().Serialize(ar);
        }
        return;
    }
    Element record = Counted(m_record, 0x11011a00, 4);
    record.SetU32(0, uint32_t(m_styles.size()));
    WriteCur(ar, record, 4);
    for (TC2005StyleAtt& s : m_styles)
        s.Serialize(ar);
}

namespace {

// The kind record's stored tag and fixed size; size 0 for kinds with only the base record.
struct FieldKind {
    uint32_t tag = 0, size = 0;
};

// Maps a field's kind to the record behind its base record. Kind 0x11010302 is the one stored
// under a different tag, 0x11010102; the other kinds listed use their own.
FieldKind KindOf(uint32_t kindTag)
{
    switch (kindTag) {
    case 0x11010302: return {0x11010102, 8};
    case 0x11010306: case 0x1101030e: case 0x11010308: return {kindTag, 8};
    case 0x11010307: return {kindTag, 16};
    case 0x1101030a: case 0x1101030b: case 0x1101030d: case 0x1101030f: return {kindTag, 4};
    default: return {};
    }
}

} // namespace

void TC2005Field::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11010301, 24);
        // Past a kind nothing here knows the stream cannot be followed. A plain field names the
        // base tag itself and has only the base record.
        const uint32_t kind = KindTag();
        // Both bounds are accepted. A kind within them that KindOf does not list, such as
        // 0x11010309, is read as a base record alone.
        if (kind < 0x11010301 || kind > 0x11010311)
            throw fw::UserException();
        // Cleared because a kind without these records would otherwise keep those of an earlier
        // load.
        m_kind = {};
        m_nodes = {};
        if (const FieldKind k = KindOf(kind); k.size) {
            m_kind = ReadCur(ar, k.tag, k.size);
            if (kind == 0x11010302 && m_kind.U8(6))
                m_nodes = ReadCur(ar, kCurCharNodes, 0);
        }
        return;
    }
    WriteCur(ar, m_record, 24);
    const uint32_t kind = KindTag();
    if (const FieldKind k = KindOf(kind); k.size) {
        WriteCur(ar, Counted(m_kind, k.tag, k.size), k.size);
        if (kind == 0x11010302 && m_kind.U8(6)) {
            Element nodes = m_nodes;
            nodes.tag = kCurCharNodes;
            // Nodes take 8 bytes each, so the size is rounded down to whole ones: 20 bytes held
            // give 20 / 8 * 8 = 16.
            WriteCur(ar, nodes, uint32_t(m_nodes.fixed.size() / 8 * 8));
        }
    }
}

void TC2005FieldArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11010300, 4);
        m_fields.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_fields.emplace_back();
            m_fields.back().Serialize(ar);
        }
        return;
    }
    Element record = Counted(m_record, 0x11010300, 4);
    record.SetU32(0, uint32_t(m_fields.size()));
    WriteCur(ar, record, 4);
    for (TC2005Field& f : m_fields)
        f.Serialize(ar);
}

void TC2005BulletArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011000, 4);
        m_bullets.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_bullets.emplace_back();
            m_bullets.back().Serialize(ar);
        }
        return;
    }
    Element record = Counted(m_record, 0x11011000, 4);
    record.SetU32(0, uint32_t(m_bullets.size()));
    WriteCur(ar, record, 4);
    for (TC2005Bullet& b : m_bullets)
        b.Serialize(ar);
}

void TC2005ZelOp::Serialize(fw::Archive& ar)
{
    Single(ar, m_record, 0x14000000, 48);
    Single(ar, m_vectors, 0x11011b00, 4);
}

void TC2005Single::Serialize(fw::Archive& ar) { Single(ar, m_record, m_tag, m_size); }

void TC2005NamedItemList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x11011f00, 4);
        // The items are read only to move past them; without this the presentation record would be
        // looked for in the middle of the list. The count in memory then goes to zero to match.
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i)
            ReadCur(ar, 0x11011f01, 0);
        m_record.SetU32(0, 0);
        return;
    }
    Element record = Counted(m_record, 0x11011f00, 4);
    record.SetU32(0, 0);
    WriteCur(ar, record, 4);
}

void TC2005PresentObj::Serialize(fw::Archive& ar)
{
    constexpr uint32_t kSoundList = 0x11012000;
    if (ar.IsLoading()) {
        m_record = ReadCur(ar, 0x20000000, 76);
        const Element list = ReadCur(ar, kSoundList, 8);
        m_sounds.clear();
        try {
            const fw::RecordView v(list.fixed);
            // Offset 4 is the first entry, behind the count. A sound named "AB" with 3 data bytes
            // starts there: its name is at 12, the closing zero at 16, the data size at 18 and the
            // data at 22, and the next entry would start at 25.
            size_t off = 4;
            for (uint32_t i = 0, n = v.U32(0); i < n; ++i) {
                Sound s;
                s.a = v.U32(off);
                s.b = v.U32(off + 4);
                off += 8;
                size_t units = 0;
                // A name lacking its closing zero sends this search on to the end of the record,
                // where the view's RecordError is turned into the exception used for damaged
                // input.
                while (v.U16(off + 2 * units) != 0)
                    ++units;
                s.name = v.Utf16(off, units);
                off += 2 * units + 2;
                const uint32_t size = v.U32(off);
                off += 4;
                const auto data = v.Sub(off, size);
                s.data.assign(data.begin(), data.end());
                off += size;
                m_sounds.push_back(std::move(s));
            }
        } catch (const fw::RecordError&) {
            throw fw::UserException();
        }
        return;
    }
    WriteCur(ar, Counted(m_record, 0x20000000, 76), 76);
    uint64_t total = 4;
    // Each entry has 14 bytes besides name and data: two numbers, the name's closing zero and the
    // data size, 4 + 4 + 2 + 4. The sum is kept in 64 bits so that it cannot wrap before the check
    // against the 32-bit limit.
    for (const Sound& s : m_sounds)
        total += 14 + 2 * uint64_t(s.name.size()) + s.data.size();
    if (total > 0xFFFFFFFFu)
        throw fw::UserException();
    fw::RecordBuffer r{size_t(total)};
    r.U32(0, uint32_t(m_sounds.size()));
    size_t off = 4;
    for (const Sound& s : m_sounds) {
        r.U32(off, s.a);
        r.U32(off + 4, s.b);
        r.Utf16(off + 8, s.name);
        off += 8 + 2 * size_t(s.name.size()) + 2;
        r.U32(off, uint32_t(s.data.size()));
        r.Bytes(off + 4, s.data.data(), s.data.size());
        off += 4 + s.data.size();
    }
    Element e = FreshCur(kSoundList, 0);
    // The whole list travels as the element's fixed part, so the size passed on is its full
    // length.
    e.fixed = r.bytes();
    WriteCur(ar, e, uint32_t(e.fixed.size()));
}

void TC2005Attributes::Serialize(fw::Archive& ar)
{
    // This order is the stream's layout for loading and storing alike; moving a call makes
    // existing documents unreadable.
    m_pagination.Serialize(ar);
    m_typeset.Serialize(ar);
    Single(ar, m_fonts, 0x11011600, 4);
    m_paraAtts.Serialize(ar);
    m_textAtts.Serialize(ar);
    m_styles.Serialize(ar);
    m_fields.Serialize(ar);
    m_grapAtt.Serialize(ar);
    m_bullets.Serialize(ar);
    m_zelOp.Serialize(ar);
    m_tableManager.Serialize(ar);
    m_label.Serialize(ar);
    m_namedItems.Serialize(ar);
    m_present.Serialize(ar);
}

} // namespace dcmg
