/*
 * Loads and stores the attribute records of an XP document, keeping each as raw bytes: a fixed
 * part and a variable tail. Every class has one Serialize for both directions, chosen by
 * IsLoading. On loading, counts and flags inside a record decide which records are read next; on
 * storing, counts come from the held vectors and tail sizes are worked out again from length
 * fields in the fixed part. TCXpAttributes runs the members in stream order. A few classes also
 * edit their records: bookmarks, fonts, sounds and the form grid.
 */
#include "xpattributes.h"

#include <algorithm>
#include <cstring>

#include <QFile>

#include "framework/archive.h"
#include "framework/codepage.h"
#include "framework/exceptions.h"
#include "framework/records.h"

namespace dcmg {

namespace {

XpElement Read(fw::Archive& ar, uint32_t tag, uint32_t size) { return ReadXpElement(ar, tag, size); }
// Callers add and multiply tail sizes in 64 bits, so an excessive size is refused here and does
// not wrap. A font count of 0x04000000 times 64 is 2^32, one more than fits.
void Write(fw::Archive& ar, const XpElement& e, uint32_t size, uint64_t tail = 0)
{
    if (tail > 0xFFFFFFFFu)
        throw fw::UserException();
    WriteXpElement(ar, e, size, uint32_t(tail));
}

// A tail of n u16 lengths followed by the texts they measure: its size as the held lengths say
// (lengths the held tail does not reach count as zero).
uint64_t LengthsAndTexts(const XpElement& e, uint32_t n)
{
    // Lengths 5, 0 and 7 give 6 bytes of lengths and 12 of text, 18 in all.
    uint64_t size = uint64_t(n) * 2;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = size_t(i) * 2;
        // Later entries lie beyond the tail too, so the loop can stop; this also bounds it by the
        // held data when n is huge.
        if (at + 2 > e.tail.size())
            break;
        size += fw::GetU16(e.tail.data() + at);
    }
    return size;
}

// Reads count elements of one kind; a count beyond the stream fails at its end.
std::vector<XpElement> ReadMany(fw::Archive& ar, uint32_t count, uint32_t tag, uint32_t size)
{
    // Grows as elements arrive. Reserving by count would let a damaged count demand a large
    // allocation before anything is read.
    std::vector<XpElement> v;
    for (uint32_t i = 0; i < count; ++i)
        v.push_back(Read(ar, tag, size));
    return v;
}

constexpr char kOldKoreanFace[] = "Zelmar고어명조";

} // namespace

void TCXpPagination::Serialize(fw::Archive& ar)
{
    // The tail is a table of U16(2) times U16(4) bytes; 3 by 16 gives 48. The cast makes the
    // product 64-bit.
    if (ar.IsLoading())
        m_record = Read(ar, kTagPagination, 8);
    else
        Write(ar, m_record, 8, uint64_t(m_record.U16(2)) * m_record.U16(4));
}

void TCXpBookmarkArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagBookmarkArray, 4);
        m_bookmarks = ReadMany(ar, m_record.U16(2), kTagBookmark, 4);
    } else {
        // The count is set in a copy, so storing leaves the held record unchanged and the number
        // written matches the bookmarks that follow.
        XpElement record = m_record;
        record.SetU16(2, uint16_t(m_bookmarks.size()));
        Write(ar, record, 4);
        for (const XpElement& b : m_bookmarks)
            Write(ar, b, 4, b.U16(2));
    }
}

// Word 0 of the array record is the next free id and word 2 the number of bookmarks. With a next
// id of 5, the new bookmark gets 5 and the record moves on to 6. Without an array record nothing
// is added and 0 is returned.
uint16_t TCXpBookmarkArray::Append(const QByteArray& name)
{
    if (!m_record.present)
        return 0;
    const uint16_t id = m_record.U16(0);
    m_record.SetU16(0, uint16_t(id + 1));
    m_record.SetU16(2, uint16_t(m_record.U16(2) + 1));
    XpElement b;
    b.tag = kTagBookmark;
    b.present = true;
    b.fixed.assign(4, 0);
    b.SetU16(0, id);
    // Serialize takes the tail size from this word, so it has to agree with the name stored in the
    // tail.
    b.SetU16(2, uint16_t(name.size()));
    b.tail.assign(name.begin(), name.end());
    m_bookmarks.push_back(std::move(b));
    return id;
}

void TCXpTypesetInfo::Serialize(fw::Archive& ar)
{
    m_bookmarks.Serialize(ar);
    // Each note is followed directly by its separator, so both are handled in one loop; two
    // separate loops would change the stream order.
    for (int i = 0; i < 2; ++i) {
        if (ar.IsLoading())
            m_notes[i] = Read(ar, kTagNote, 20);
        else
            Write(ar, m_notes[i], 20, m_notes[i].U16(14));
        m_separators[i].Serialize(ar);
    }
    if (ar.IsLoading()) {
        m_captionArray = Read(ar, kTagCaptionArray, 8);
        // The caption count is at offset 4 of the array record, and is written back there from the
        // held captions.
        m_captions = ReadMany(ar, m_captionArray.U16(4), kTagCaption, 16);
        m_bookBinding = Read(ar, kTagBookBinding, 4);
    } else {
        XpElement array = m_captionArray;
        array.SetU16(4, uint16_t(m_captions.size()));
        Write(ar, array, 8);
        for (const XpElement& c : m_captions)
            Write(ar, c, 16, c.U16(4));
        Write(ar, m_bookBinding, 4, LengthsAndTexts(m_bookBinding, m_bookBinding.U16(0)));
    }
}

void TCXpFontArray::Serialize(fw::Archive& ar)
{
    // Each font takes 64 bytes of the tail, and the first word holds their number.
    if (ar.IsLoading())
        m_record = Read(ar, kTagFontArray, 4);
    else
        Write(ar, m_record, 4, uint64_t(m_record.U32(0)) * 64);
}

// Returns the index of the font with this name. Only the old Korean face is added when missing;
// any other unknown or empty name gives 0, the index of the first font.
uint16_t TCXpFontArray::FindOrAddOldKoreanFont(const QByteArray& face)
{
    if (face.isEmpty())
        return 0;
    // The smaller of the declared count and the entries really held, so the loop stays inside the
    // tail.
    const uint32_t count = std::min<uint32_t>(Count(), uint32_t(m_record.tail.size() / 64));
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(m_record.tail.data() + i * 64 + 28);
        // The name field is 32 bytes from offset 28 and may fill them without a closing zero,
        // hence strnlen.
        if (face == QByteArray(name, qsizetype(strnlen(name, 32))))
            return uint16_t(i);
    }
    const QByteArray oldFace = fw::UnicodeToAnsi(QString::fromUtf8(kOldKoreanFace));
    // Adding needs a first entry to copy from, and the new index must fit the 16-bit result.
    if (face != oldFace || count == 0 || count >= 0xFFFF)
        return 0;
    // The new entry is a copy of the first font with its name cleared and replaced; bytes 0 to 27
    // and 60 to 63 are kept.
    std::vector<uint8_t> entry(m_record.tail.begin(), m_record.tail.begin() + 64);
    std::fill(entry.begin() + 28, entry.begin() + 60, uint8_t(0));
    // At most 31 bytes are copied, so the cleared field keeps a closing zero.
    std::copy_n(oldFace.begin(), std::min<qsizetype>(oldFace.size(), 31), entry.begin() + 28);
    // Drops bytes behind the last whole entry, so the new one starts at its own index. Three fonts
    // make 192 bytes; the fourth brings the tail to 256 and index 3 is returned.
    m_record.tail.resize(size_t(count) * 64);
    m_record.tail.insert(m_record.tail.end(), entry.begin(), entry.end());
    m_record.SetU32(0, count + 1);
    return uint16_t(count);
}

uint16_t TCXpFontArray::AddOldKoreanFont() { return FindOrAddOldKoreanFont(fw::UnicodeToAnsi(QString::fromUtf8(kOldKoreanFace))); }

// Tags and sizes are members, so one class serves tables with different kinds of items. The items
// are written without a tail.
void TCXpAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, m_tableTag, m_tableSize);
        m_items = ReadMany(ar, m_record.U32(0), m_itemTag, m_itemSize);
    } else {
        XpElement record = m_record;
        record.SetU32(0, uint32_t(m_items.size()));
        Write(ar, record, m_tableSize);
        for (const XpElement& item : m_items)
            Write(ar, item, m_itemSize);
    }
}

void TCXpBullet::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagBullet, 56);
        m_levels = ReadMany(ar, m_record.U8(1), kTagBulletLevel, 24);
    } else {
        XpElement record = m_record;
        // Makes sure byte 1, the number of levels, exists even in a record that was never loaded.
        record.fixed.resize(std::max<size_t>(record.fixed.size(), 2));
        record.fixed[1] = uint8_t(m_levels.size());
        Write(ar, record, 56, uint64_t(m_record.U16(52)) + m_record.U16(54));
        // Each level carries three variable parts, whose sizes are in its words at 12, 16 and 20.
        for (const XpElement& l : m_levels)
            Write(ar, l, 24, uint64_t(l.U32(12)) + l.U32(16) + l.U32(20));
    }
}

void TCXpStyleAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagStyle, 164);
        // A style loaded again must not keep its earlier bullet when the new record has none.
        m_bullet.reset();
        // Byte 158 tells whether a bullet follows in the stream. Ignoring it would leave the
        // bullet's records to be read as the next style.
        if (m_record.U8(158)) {
            m_bullet = std::make_unique<TCXpBullet>();
            m_bullet->Serialize(ar);
        }
    } else {
        Write(ar, m_record, 164, uint64_t(m_record.U16(2)) + m_record.U16(4) + m_record.U16(6));
        if (m_record.U8(158) && m_bullet)
            m_bullet->Serialize(ar);
    }
}

void TCXpStyleAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagStyleArray, 4);
        m_styles.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_styles.emplace_back();
            m_styles.back().Serialize(ar);
        }
    } else {
        // Written with the number of styles held, which is the number of Serialize calls that
        // follow.
        XpElement record = m_record;
        record.SetU32(0, uint32_t(m_styles.size()));
        Write(ar, record, 4);
        for (TCXpStyleAtt& s : m_styles)
            s.Serialize(ar);
    }
}

namespace {

// The kind record of a field: its tag, XP size and tail size; size 0 for kinds without one.
struct FieldKind {
    uint32_t tag = 0, size = 0;
};

// Maps a field's kind to the record stored behind it. All listed kinds use their own tag except
// 0x11010302, whose record has a separate one. Kinds without a case, such as 0x11010303, have no
// second record.
FieldKind KindOf(uint32_t kindTag)
{
    switch (kindTag) {
    case 0x11010302: return {kTagIndexSettings, 8};
    case 0x11010306: return {kindTag, 8};
    case 0x11010307: return {kindTag, 16};
    case 0x11010308: return {kindTag, 8};
    case 0x1101030a: case 0x1101030b: case 0x1101030d: case 0x1101030f: return {kindTag, 4};
    case 0x1101030e: return {kindTag, 8};
    default: return {};
    }
}

// Tail size of the kind record, from the length fields at the places each kind uses. A kind given
// a tail here needs a size in KindOf too, or its record is not written at all.
uint64_t KindTail(uint32_t kindTag, const XpElement& k)
{
    switch (kindTag) {
    case 0x11010302: return uint64_t(k.U16(0)) + k.U16(2) + k.U16(4);
    case 0x11010307: return uint64_t(k.U16(4)) + k.U16(6) + k.U16(8) + k.U16(10);
    case 0x11010308: return uint64_t(k.U16(2)) + k.U16(4);
    case 0x1101030b: case 0x1101030d: return k.U16(0);
    case 0x1101030e: return LengthsAndTexts(k, k.U32(0));
    case 0x1101030f: return k.U32(0);
    default: return 0;
    }
}

} // namespace

void TCXpField::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagField, 24);
        // A kind outside the known range may be followed by anything: the stream cannot be
        // followed past it.
        const uint32_t kind = KindTag();
        if (kind < 0x11010302 || kind > 0x11010311)
            throw fw::UserException();
        // Cleared first, so a field loaded again does not keep the kind record or nodes of its
        // former content.
        m_kind = {};
        m_nodes = {};
        if (const FieldKind k = KindOf(kind); k.size) {
            m_kind = Read(ar, k.tag, k.size);
            // For this kind, byte 6 of the record just read says whether a node record follows.
            if (kind == 0x11010302 && m_kind.U8(6))
                m_nodes = Read(ar, 0x11010101, 0);
        }
    } else {
        const uint64_t texts = uint64_t(m_record.U16(16)) + m_record.U16(18) + m_record.U16(20);
        // The lengths at 16, 18 and 20 count bytes, the two at 8 and 12 count two-byte units.
        // Lengths 10, 4 and 0 with counts 3 and 2 give 14 + 2 * 5 = 24.
        Write(ar, m_record, 24, texts + 2 * (uint64_t(m_record.U32(8)) + m_record.U32(12)));
        const uint32_t kind = KindTag();
        if (const FieldKind k = KindOf(kind); k.size) {
            Write(ar, m_kind, k.size, KindTail(kind, m_kind));
            if (kind == 0x11010302 && m_kind.U8(6))
                Write(ar, m_nodes, uint32_t(m_nodes.fixed.size() / 8 * 8));
        }
    }
}

void TCXpFieldArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagFieldArray, 4);
        m_fields.clear();
        // The count comes from the array record, while each field works out for itself how many
        // records it takes from the stream.
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_fields.emplace_back();
            m_fields.back().Serialize(ar);
        }
    } else {
        XpElement record = m_record;
        record.SetU32(0, uint32_t(m_fields.size()));
        Write(ar, record, 4);
        for (TCXpField& f : m_fields)
            f.Serialize(ar);
    }
}

// The same bullet class also serves inside a style; here the bullets stand in a list of their own
// behind a count.
void TCXpBulletArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagBulletArray, 4);
        m_bullets.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            m_bullets.emplace_back();
            m_bullets.back().Serialize(ar);
        }
    } else {
        XpElement record = m_record;
        record.SetU32(0, uint32_t(m_bullets.size()));
        Write(ar, record, 4);
        for (TCXpBullet& b : m_bullets)
            b.Serialize(ar);
    }
}

void TCXpZelOp::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagZelOp, 48);
        m_vectors = Read(ar, kTagVectorArray, 4);
    } else {
        Write(ar, m_record, 48);
        // The vectors take eight bytes each in the tail.
        Write(ar, m_vectors, 4, uint64_t(m_vectors.U32(0)) * 8);
    }
}

void TCXpTableManager::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = Read(ar, kTagTableManager, 4);
    else
        Write(ar, m_record, 4);
}

void TCXpLabel::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = Read(ar, kTagLabel, 52);
    else
        Write(ar, m_record, 52, m_record.U16(40));
}

// The items are read to move past them in the stream and then dropped. The count is set to zero to
// match, and storing writes an empty list.
void TCXpNamedItemList::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagNamedItemList, 4);
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i)
            Read(ar, kTagNamedItem, 0);
        m_record.SetU32(0, 0);
    } else {
        XpElement record = m_record;
        // The tag is set here, so writing does not depend on a list having been loaded.
        record.tag = kTagNamedItemList;
        record.SetU32(0, 0);
        Write(ar, record, 4);
    }
}

void TCXpPresentSound::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagSoundList, 0);
    } else {
        // The whole sound list lies in the fixed part, at whatever size it has. With no bytes
        // there is no valid record to write.
        if (m_record.fixed.empty())
            throw fw::UserException();
        WriteXpElement(ar, m_record, uint32_t(m_record.fixed.size()), 0);
    }
}

// Adds a sound file to the list and returns its sequence number, or 0 when it cannot be read or
// does not fit. The list is changed only after the bytes are in memory, apart from making sure its
// count word exists.
int TCXpPresentSound::AppendFile(const QString& path, const QByteArray& name)
{
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    std::vector<uint8_t>& list = m_record.fixed;
    if (list.size() < 4)
        list.resize(4, 0);
    // Sequence number, 1, the name and its zero, the byte count: 13 bytes beside the name.
    const uint64_t room = kMaxXpFixed - std::min<uint64_t>(kMaxXpFixed, list.size() + 13 + uint64_t(name.size()));
    if (uint64_t(file.size()) > room)
        return 0;
    // Asks for one byte more than fits, so a file that grew after the size check is noticed; a
    // shorter read is refused as well.
    const QByteArray bytes = file.read(qint64(room) + 1);
    if (uint64_t(bytes.size()) > room || (bytes.size() < file.size()))
        return 0;
    const uint32_t count = fw::GetU32(list.data()) + 1;
    uint8_t word[4];
    // Appends one 32-bit word to the list.
    const auto put = [&list, &word](uint32_t v) {
        fw::PutU32(word, v);
        list.insert(list.end(), word, word + 4);
    };
    // A five-byte name with 100 bytes of sound adds 4 + 4 + 5 + 1 + 4 + 100 = 118 bytes.
    put(count);
    put(1);
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
    put(uint32_t(bytes.size()));
    list.insert(list.end(), bytes.begin(), bytes.end());
    // The count at the start is updated once the entry is complete. data() is fetched anew, since
    // the inserts may have moved the buffer.
    fw::PutU32(list.data(), count);
    m_record.present = true;
    return int(count);
}

void TCXpPresentObj::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        // The one record read at its expected size: a stored record of another size is refused.
        m_record = Read(ar, kTagPresentObj, 76);
        if (m_record.fixed.size() != 76)
            throw fw::UserException();
    } else {
        Write(ar, m_record, 76, uint64_t(m_record.U32(40)) * 8);
    }
    // The sounds follow the object's record in both directions.
    m_sounds.Serialize(ar);
}

void TCXpAttachArray::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = Read(ar, kTagAttachArray, 4);
        m_items = ReadMany(ar, m_record.U16(0), kTagAttachFile, 12);
    } else {
        // Without a loaded record a zeroed four-byte one is made, so a document with no
        // attachments still gets its array.
        XpElement record = m_record.present ? m_record : XpElement{kTagAttachArray, std::vector<uint8_t>(4, 0), {}, true};
        record.SetU16(0, uint16_t(m_items.size()));
        Write(ar, record, 4);
        // The two 16-bit lengths at 8 and 10 measure the texts behind each entry.
        for (const XpElement& a : m_items)
            Write(ar, a, 12, uint64_t(a.U16(8)) + a.U16(10));
    }
}

// The tail holds four-byte positions, counted by the words at 64 and 66. ComputeGrid sets these to
// one more than the columns and rows: 3 columns and 2 rows give (4 + 3) * 4 = 28 bytes.
void TCXpFormInfo::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading())
        m_record = Read(ar, kTagFormGrid, 68);
    else
        Write(ar, m_record, 68, (uint64_t(m_record.U16(64)) + m_record.U16(66)) * 4);
}

// Column positions come first, then row positions, as ComputeGrid writes them; a remainder under
// four bytes is ignored.
std::vector<int32_t> TCXpFormInfo::Positions() const
{
    std::vector<int32_t> v;
    for (size_t at = 0; at + 4 <= m_record.tail.size(); at += 4)
        v.push_back(int32_t(fw::GetU32(m_record.tail.data() + at)));
    return v;
}

void TCXpFormInfo::ComputeGrid()
{
    XpElement& r = m_record;
    // Everything set below lies within the first 68 bytes, so a shorter record is extended first.
    r.fixed.resize(std::max<size_t>(r.fixed.size(), 68));
    const int c = r.U16(24), rows = r.U16(26);
    // A grid without columns or rows has no positions; both counts and the tail are cleared
    // together so that they agree.
    if (c == 0 || rows == 0) {
        r.SetU16(64, 0);
        r.SetU16(66, 0);
        r.tail.clear();
        return;
    }
    const int64_t width = r.I32(0), height = r.I32(4);
    int64_t w = width - r.I32(8) - r.I32(16);
    if (w < width / 3) {
        r.SetU32(8, uint32_t(width / 3));
        r.SetU32(16, uint32_t(width / 3));
    }
    int64_t h = height - r.I32(12) - r.I32(20);
    if (h < height / 3) {
        r.SetU32(12, uint32_t(height / 3));
        r.SetU32(20, uint32_t(height / 3));
    }
    const uint8_t flags = r.U8(30);
    if (flags & 0x02)
        h -= r.I32(60);
    // Keeps the lengths to be divided positive, whatever was subtracted above.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);

    std::vector<int64_t> columns{0};
    int64_t columnWidth = w;
    if (c == 1) {
        columns.push_back(w);
    } else {
        columnWidth = w / c;
        // The remainder goes to the first columns, one unit each, so the last position is exactly
        // w. A width of 100 in 3 columns gives 0, 34, 67 and 100.
        for (int k = 0; k < c; ++k)
            columns.push_back(columns.back() + columnWidth + (k < w % c ? 1 : 0));
    }
    std::vector<int64_t> rowPositions;
    int64_t gap = 0, rowHeight = h;
    const int g = r.U8(29);
    if (rows == 1) {
        rowPositions = {0, h};
    } else if ((flags & 0x08) && g) {
        // Here g is the gap as a percentage of the row height, with a gap before, between and
        // behind the rows. For h = 1000, g = 10 and 3 rows the height is 100000 / 340 = 294, the
        // gap 29 and the rest 1, so the positions are 29, 353, 676 and 999.
        rowHeight = h * 100 / (int64_t(g) * (rows + 1) + int64_t(rows) * 100);
        gap = g * rowHeight / 100;
        const int64_t rest = (h - rows * (gap + rowHeight)) % rows;
        rowPositions.push_back(gap);
        for (int k = 0; k < rows; ++k)
            rowPositions.push_back(rowPositions.back() + gap + rowHeight + (k < rest ? 1 : 0));
    } else {
        rowHeight = h / rows;
        rowPositions.push_back(0);
        for (int k = 0; k < rows; ++k)
            rowPositions.push_back(rowPositions.back() + rowHeight + (k < h % rows ? 1 : 0));
    }
    // The quotients are stored; single columns or rows may be one unit larger through the
    // remainder.
    r.SetU32(48, uint32_t(columnWidth));
    r.SetU32(52, uint32_t(rowHeight));
    r.SetU32(56, uint32_t(gap));
    r.SetU16(64, uint16_t(c + 1));
    r.SetU16(66, uint16_t(rows + 1));
    r.tail.clear();
    // Written low byte first, four bytes per position, in the order columns then rows.
    for (const auto& list : {columns, rowPositions})
        for (int64_t p : list)
            for (int i = 0; i < 4; ++i)
                r.tail.push_back(uint8_t(uint32_t(p) >> (8 * i)));
}

// The order of these calls is the order of the records in the stream. Moving one would misread
// existing documents and write ones that do not match the format.
void TCXpAttributes::Serialize(fw::Archive& ar)
{
    m_pagination.Serialize(ar);
    m_typeset.Serialize(ar);
    m_fonts.Serialize(ar);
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
