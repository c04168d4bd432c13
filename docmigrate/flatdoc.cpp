/*
 * Converts a flat binary document between its file form and a tree of pages, objects and text that
 * keeps most records as raw bytes. Load reads a plain header and a table of page offsets, then a
 * body that may be compressed or keyed, and hands each part to Reader in strict file order. Save
 * walks the same order through Writer, recomputing counts, presence flags and checksums instead of
 * trusting the stored ones. Slots that only say "a record follows" in the file hold object ids or
 * fixed values in memory. Both directions rebuild the shared frame-info list as objects pass, and
 * its order pairs the objects with the block at the end of the file. A file must be set on the
 * document before either call.
 */
#include "flatdoc.h"

#include <algorithm>
#include <cstring>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"
#include "password.h"
#include "version.h"
#include "xptext.h"

namespace dcmg {

// Offsets beyond the record read as zero, here and in the wider readers below, so an empty or
// short record behaves as if it were zero-filled.
uint8_t B8(const Bytes& b, size_t off) { return off < b.size() ? b[off] : 0; }
uint16_t B16(const Bytes& b, size_t off) { return off + 2 <= b.size() ? fw::GetU16(b.data() + off) : 0; }
uint32_t B32(const Bytes& b, size_t off) { return off + 4 <= b.size() ? fw::GetU32(b.data() + off) : 0; }
// The bits are copied rather than the pointer cast, which would break the aliasing rules of the
// language.
float BF32(const Bytes& b, size_t off)
{
    const uint32_t v = B32(b, off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// A write that does not fit whole is dropped: the setters never grow a record, so callers must
// size it first.
void Set16(Bytes& b, size_t off, uint16_t v)
{
    if (off + 2 <= b.size())
        fw::PutU16(b.data() + off, v);
}
void Set32(Bytes& b, size_t off, uint32_t v)
{
    if (off + 4 <= b.size())
        fw::PutU32(b.data() + off, v);
}

// Adds the bytes modulo 256 and leaves out the checksum's own place, so a stored record can be
// checked without clearing that byte first. Bytes 200, 100, 7 with checksumAt 2 give 300 - 256 =
// 44.
uint8_t FlatChecksum(const uint8_t* bytes, size_t size, size_t checksumAt)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        if (i != checksumAt)
            sum = uint8_t(sum + bytes[i]);
    return sum;
}

TC45Object::TC45Object() = default;
TC45Object::~TC45Object() = default;
TC45Page::TC45Page() = default;
TC45Page::~TC45Page() = default;

// For these types the slot at offset 42 of the record tells whether a payload follows. Types 1,
// 14, 15 and 17 have one whatever the slot says, and type 0 has none. Reader and Writer must apply
// the same rule or they lose step with each other.
bool TC45Object::PayloadOptional(uint8_t type)
{
    return (type >= 2 && type <= 13) || type == 16 || (type >= 18 && type <= 20);
}

namespace {

[[noreturn]] void Violation() { throw fw::UserException(); }

bool IsTextType(uint8_t t) { return t == 2 || t == 3 || t == 16 || (t >= 18 && t <= 20); }
// The payload of these types is one block of exactly 32 bytes.
bool IsShapeType(uint8_t t) { return t == 4 || t == 5 || t == 6 || t == 7 || t == 9 || t == 10; }

constexpr uint64_t kMaxBlock = 256ull << 20; // no single record of a document is larger

// The eight faces whose symbol characters move to their proportional twins.
const char* const kFixedFaces[4] = {"바탕체", "돋움체", "굴림체", "궁서체"};
// Entry k is the twin of entry k in kFixedFaces, so the two lists must keep the same order.
const char* const kPlainFaces[4] = {"바탕", "돋움", "굴림", "궁서"};

} // namespace

// ---- reading

class TC45Document::Reader {
public:
    // Only references are kept, and every read moves the one file position, so the methods must be
    // called in the order in which the records lie in the file.
    Reader(TC45Document& doc, CZel95File& file) : d(doc), f(file) {}

    // Called before memory is reserved or a counted loop starts, so that a count taken from the
    // file cannot ask for more than the file could still supply. Zero passes.
    void Need(uint64_t n) const
    {
        if (n > kMaxBlock || n > f.RemainingBound())
            Violation();
    }
    // A short read ends the load with an exception, so callers never go on with a half-filled
    // buffer. A zero length does not touch the file.
    void Read(uint8_t* p, size_t n)
    {
        if (n && f.Read(p, n) != n)
            Violation();
    }
    Bytes Read(uint64_t n)
    {
        Need(n);
        Bytes b(static_cast<size_t>(n));
        Read(b.data(), b.size());
        return b;
    }
    QByteArray ReadText(uint64_t n)
    {
        const Bytes b = Read(n);
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }

    // Reads the fixed record, then the payload its type calls for, then the inline frame info.
    // Groups, table cells, notes and anchored objects come back here with a greater depth.
    std::unique_ptr<TC45Object> ReadObject(TC45Page* page, int depth)
    {
        // Nesting is set by the file, so the recursion needs a limit to keep it from using up the
        // stack.
        if (depth > kMaxDepth)
            Violation();
        auto o = std::make_unique<TC45Object>();
        Read(o->record.data(), kFlatObjectSize);
        // This has to come before bytes 58 to 62 are rewritten below, as the sum covers the record
        // as it was stored.
        if (FlatChecksum(o->record.data(), kFlatObjectSize, 58) != o->record[58])
            Violation();
        const uint8_t type = o->Type();
        if (type == 12 || type > 20)
            Violation();
        // In the file byte 58 is the checksum and byte 59 the attribute. In memory the attribute
        // moves down to 58, which frees 59 to 62 for the object's id; the move must come first,
        // since the id overwrites byte 59. WriteObject turns this round.
        o->record[58] = o->record[59];
        o->page = page;
        fw::PutU32(o->record.data() + 59, ++d.m_lastId);
        o->hasPayload = TC45Object::PayloadOptional(type) ? B32(o->record, 42) != 0 : (type == 1 || type == 14 || type == 15 || type == 17);
        if (o->hasPayload) {
            if (type == 1) {
                // A group needs at least one member, because ReadChain reads an object before it
                // looks at any link.
                ReadChain(o->members, page, depth + 1);
            } else if (IsTextType(type)) {
                ReadParagraphs(*o, depth);
            } else if (IsShapeType(type)) {
                o->payload = Read(32);
            } else if (type == 8) {
                o->payload = Read(21);
                // The word at offset 4 counts items of 8 bytes: a count of 3 makes 24 bytes
                // follow.
                o->data = Read(uint64_t(B16(o->payload, 4)) * 8);
            } else if (type == 11) {
                ReadPicture(*o);
            } else if (type == 13) {
                ReadBitmap(*o);
            } else if (type == 14) {
                o->payload = Read(37);
                o->data = Read(B32(o->payload, 5));
            } else if (type == 15) {
                ReadTable(*o, page, depth);
            } else if (type == 17) {
                ReadChart(*o);
            }
        }
        // Of the 25 inline bytes the first 21 go to offsets 4 to 24 of the full record, the next
        // two to 28 and 29, and the last two are not kept. Load may later overwrite the whole
        // record from the block at the end of the file.
        if (o->HasFrameInfo()) {
            uint8_t inl[25];
            Read(inl, sizeof inl);
            auto info = std::make_unique<TC45FrameInfo>();
            Set16(info->record, 0, 60);
            std::memcpy(info->record.data() + 4, inl, 21);
            info->record[28] = inl[21];
            info->record[29] = inl[22];
            // The list borrows the pointer and the object owns the item. Moving the unique_ptr
            // afterwards does not move the item itself, so the pointer stays good until the object
            // is destroyed.
            d.m_frameInfos.push_back(info.get());
            o->frameInfo = std::move(info);
        }
        return o;
    }

    // A nonzero slot at offset 34 of an object says that another follows. The chain cannot be
    // empty, so callers test their own presence flag before coming here.
    void ReadChain(std::vector<std::unique_ptr<TC45Object>>& chain, TC45Page* page, int depth)
    {
        for (;;) {
            chain.push_back(ReadObject(page, depth));
            if (B32(chain.back()->record, 34) == 0)
                break;
        }
    }

    void ReadParagraphs(TC45Object& o, int depth)
    {
        for (;;) {
            TC45Paragraph p;
            Read(p.record.data(), kFlatParagraphSize);
            // Values 0 to 3 are accepted in this byte; anything higher is a layout violation.
            if (p.record[24] > 3)
                Violation();
            // Turns the file's number into one counted from 1: a stored 7 with a start of 5
            // becomes 7 - 5 + 1 = 3. Type 18 takes its start from the header, other types from the
            // numbering block, which must therefore be loaded before the pages. Zero stays zero,
            // and without a numbering block other types get zero.
            if (const uint16_t number = B16(p.record, 33)) {
                int rebased = 0;
                if (o.Type() == 18)
                    rebased = int(number) - int(d.H16(343)) + 1;
                else if (!d.m_numbering.empty())
                    rebased = int(number) - int(B16(d.m_numbering, 8)) + 1;
                Set16(p.record, 33, uint16_t(rebased));
            }
            ReadCells(p.text, B16(p.record, 22), o.page, depth);
            const bool more = B32(p.record, 4) != 0;
            o.paragraphs.push_back(std::move(p));
            if (!more)
                break;
        }
    }

    // All cells of a text lie together, and the records they own follow in cell order. For kinds
    // 0, 2, 3 that is three cells, then an object, then a note. The extras run parallel to the
    // cells, one entry for each, empty where a cell owns nothing there.
    void ReadCells(TC45CellText& t, uint16_t count, TC45Page* page, int depth)
    {
        if (depth > kMaxDepth)
            Violation();
        t.cells = Read(uint64_t(count) * kFlatCharSize);
        t.extras.resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint8_t* c = t.cells.data() + i * kFlatCharSize;
            // The pointer slot of a cell that owns a record says only that it has one.
            if (c[0] == 3 || c[0] == 8 || c[0] == 10)
                fw::PutU32(c + 1, 1);
            switch (c[0]) {
            case 2:
                // The slot now holds the id of the object, which AnchoredObject resolves;
                // WriteCells puts the plain marker back.
                fw::PutU32(c + 1, ReadAnchored(page, depth + 1));
                break;
            case 3: {
                // The note's record holds three lengths: the cell count of its text at offset 4,
                // and the byte lengths of its two strings at 10 and 16. The text comes first, then
                // the strings.
                auto note = std::make_unique<TC45Note>();
                Read(note->record.data(), 18);
                ReadCells(note->text, B16(note->record, 4), page, depth + 1);
                note->strings[0] = ReadText(B16(note->record, 10));
                note->strings[1] = ReadText(B16(note->record, 16));
                t.extras[i].note = std::move(note);
                break;
            }
            case 4:
                // Cells of kinds 4 and 5 are numbered afresh in reading order by two separate
                // counters; the value from the file is replaced.
                fw::PutU16(c + 1, ++d.m_footnotes);
                break;
            case 5:
                fw::PutU16(c + 1, ++d.m_endnotes);
                break;
            case 8: {
                // Head and body are kept as one buffer, so the body length is always the buffer
                // size less 6, which is how WriteCells gets it back.
                Bytes b = Read(6);
                const Bytes body = Read(B16(b, 0));
                b.insert(b.end(), body.begin(), body.end());
                t.extras[i].dataBlock = std::move(b);
                break;
            }
            case 10: {
                Bytes h = Read(835);
                // A nonzero byte 261 means an object follows the record. Its id goes into the last
                // four of the 835 bytes, and zero there means no object.
                Set32(h, 831, h[261] != 0 ? ReadAnchored(page, depth + 1) : 0);
                t.extras[i].hypertext = std::move(h);
                break;
            }
            default:
                // The shape is settled while the cell still has its own code and shape index. Only
                // then is a kind above 10 turned into a kind 0 cell with code 10 and shape 0.
                NormaliseShape(c);
                if (c[0] > 10) {
                    c[0] = 0;
                    fw::PutU16(c + 1, 10);
                    fw::PutU16(c + 5, 0);
                }
                break;
            }
        }
    }

    // Reads an object that a cell refers to, moves it into the document's list and returns its id
    // for the cell. The link slots are cleared because it stands alone. Objects nested inside it
    // enter the list before it does.
    uint32_t ReadAnchored(TC45Page* page, int depth)
    {
        auto o = ReadObject(page, depth);
        Set32(o->record, 34, 0);
        Set32(o->record, 38, 0);
        const uint32_t id = o->Id();
        d.m_anchored.push_back(std::move(o));
        return id;
    }

    // The shape the cell's character should have: a space keeps an even size, a symbol of a
    // fixed-pitch face takes the proportional face.
    void NormaliseShape(uint8_t* c)
    {
        // An index outside the table is left as it is. Otherwise the change is made on a copy of
        // the shape, because other cells may share the original.
        const uint16_t shapeIndex = fw::GetU16(c + 5);
        if (shapeIndex >= d.m_charShapes.size())
            return;
        const uint16_t code = fw::GetU16(c + 1);
        Bytes wanted = d.m_charShapes[shapeIndex];
        bool change = false;
        // An odd size is lowered by one for a space: 13 becomes 12, and an even size needs no
        // change.
        if (code == 0x20 && (B16(wanted, 4) & 1)) {
            Set16(wanted, 4, uint16_t(B16(wanted, 4) - 1));
            change = true;
        } else if (code >= 0xA1A2 && code <= 0xACF1) {
            // The lookup waits until a code in this range turns up. It relies on the font list
            // being complete, which holds because Load reads the fonts before any page.
            LookUpFaces();
            for (int k = 0; k < 4; ++k)
                if (m_fixedFont[k] >= 0 && B16(wanted, 0) == uint16_t(m_fixedFont[k])) {
                    // If the document lacks the proportional twin, its index is -1 and the cell
                    // falls back to font 0.
                    Set16(wanted, 0, uint16_t(std::max(0, m_plainFont[k])));
                    change = true;
                    break;
                }
        }
        if (!change)
            return;
        // An equal shape is reused if the table has one, so repeated changes of the same kind add
        // a single entry.
        size_t found = 0;
        while (found < d.m_charShapes.size() && d.m_charShapes[found] != wanted)
            ++found;
        if (found == d.m_charShapes.size()) {
            // Both the table's count and a cell's shape index are 16-bit. With 65535 shapes
            // present no more are added, and the cell keeps the shape it had.
            if (found >= 0xFFFF)
                return;
            d.m_charShapes.push_back(wanted);
            Set16(d.m_header, 653, uint16_t(d.m_charShapes.size()));
        }
        fw::PutU16(c + 5, uint16_t(found));
    }

    void LookUpFaces()
    {
        if (m_facesLooked)
            return;
        m_facesLooked = true;
        // Compares the 32-byte name at offset 32 of each font record, decoded with code page 949.
        // The first match wins, and -1 stands for a face the document does not have.
        const auto find = [this](const char* face) {
            const QString name = QString::fromUtf8(face);
            for (size_t i = 0; i < d.m_fonts.size(); ++i)
                if (DecodeBytes(d.m_fonts[i].data() + 32, 32, 949) == name)
                    return int(i);
            return -1;
        };
        for (int k = 0; k < 4; ++k) {
            m_fixedFont[k] = find(kFixedFaces[k]);
            m_plainFont[k] = find(kPlainFaces[k]);
        }
    }

    void ReadPicture(TC45Object& o)
    {
        o.payload = Read(345);
        Set32(o.payload, 292, 0);
        Set32(o.payload, 296, 0xFFFFFFFF);
        Set32(o.payload, 300, 0);
        const uint32_t length = B32(o.payload, 256);
        // The payload alone is a valid picture: with no length there is no data, and the kind of
        // the picture is not examined.
        if (!length)
            return;
        o.data = Read(length);
        const char* name = reinterpret_cast<const char*>(o.payload.data());
        // The name may fill all 256 bytes without a terminator, so its length is bounded.
        const QByteArray lower = QByteArray(name, int(qstrnlen(name, 256))).toLower();
        if (lower.contains(".wmf") || lower.contains(".eps") || B32(o.data, 0) == 0x9AC6CDD7u) {
            // A metafile: the placeable header is made again from the picture's size on writing.
            o.metafile = true;
            o.data.erase(o.data.begin(), o.data.begin() + std::min<size_t>(22, o.data.size()));
        } else if (B16(o.data, 0) == 0x4D42 && o.data.size() >= 14) {
            // 0x4D42 is the "BM" mark of a bitmap file. Its 14-byte file header is cut off, so the
            // data starts at the bitmap's info header.
            o.data.erase(o.data.begin(), o.data.begin() + 14);
        }
    }

    void ReadBitmap(TC45Object& o)
    {
        o.payload = Read(44);
        // The slot at offset 36 tells whether there is data. Its 16-bit "none" is widened to the
        // 32-bit one so that later code has a single value to test, and a zero length is turned
        // into "none" as well.
        if (B32(o.payload, 36) == 0xFFFF)
            Set32(o.payload, 36, 0xFFFFFFFF);
        Set32(o.payload, 40, 0);
        if (B32(o.payload, 36) != 0xFFFFFFFF && B32(o.payload, 0) != 0)
            o.data = Read(B32(o.payload, 0));
        else
            Set32(o.payload, 36, 0xFFFFFFFF);
    }

    void ReadTable(TC45Object& o, TC45Page* page, int depth)
    {
        o.payload = Read(76);
        const int32_t rows = BI32(o.payload, 40), columns = BI32(o.payload, 44);
        // Negative counts must be refused before the casts below, which would turn them into huge
        // unsigned numbers.
        if (rows < 0 || columns < 0)
            Violation();
        const uint64_t cells = uint64_t(rows) * uint64_t(columns);
        // Every cell takes at least its record and its text object.
        Need(cells * (136 + kFlatObjectSize));
        o.cells.reserve(size_t(cells));
        for (uint64_t i = 0; i < cells; ++i) {
            TC45TableCell cell;
            Read(cell.record.data(), 136);
            // The 103-byte extension lies between the cell's record and its text object, and only
            // when this slot is nonzero.
            if (B32(cell.record, 128) != 0)
                cell.extension = Read(103);
            cell.text = ReadObject(page, depth + 1);
            cell.text->record[0] = 16;
            o.cells.push_back(std::move(cell));
        }
    }

    // Reads n bytes onto the chart's blocks.
    void Chart(TC45Object& o, uint64_t n)
    {
        // The buffer may be reallocated on every call, so callers remember offsets into it and
        // never pointers.
        const Bytes b = Read(n);
        o.chartBlocks.insert(o.chartBlocks.end(), b.begin(), b.end());
    }
    int16_t ChartI16(const TC45Object& o, size_t blockOffset) const { return BI16(o.chartBlocks, blockOffset); }

    void ReadChart(TC45Object& o)
    {
        // The 2836-byte head decides which blocks follow and how long they are. They are gathered
        // undivided into chartBlocks, which Save writes back as they are; here they are read only
        // for the lengths they contain. One wrong length would shift everything after it.
        o.payload = Read(2836);
        const Bytes& r = o.payload;
        const int kind = BI16(r, 32);
        // The dimensions are widened to 64 bits so that the products below cannot overflow. A
        // negative one is refused just after, before any of them is used.
        const int64_t x = std::max<int16_t>(0, BI16(r, 380)), y = std::max<int16_t>(0, BI16(r, 382));
        const int64_t rowsA = std::max<int16_t>(0, BI16(r, 386)), rowsB = std::max<int16_t>(0, BI16(r, 384));
        if (BI16(r, 380) < 0 || BI16(r, 382) < 0 || BI16(r, 384) < 0 || BI16(r, 386) < 0)
            Violation();
        // With x = 3 and y = 2 this is 3 * 2 * 8 = 48 bytes.
        Chart(o, uint64_t(x * y * 8));
        switch (kind) {
        case 0: case 10: case 12: Chart(o, 12 + 132); break;
        case 1: case 11: Chart(o, 12); break;
        case 2: case 4: case 6: case 8: case 22: Chart(o, 132); break;
        case 13: Chart(o, 132 + 22); break;
        case 14: Chart(o, 22); break;
        case 15: Chart(o, 24); break;
        case 17: Chart(o, 6); break;
        case 18: Chart(o, 10); break;
        case 19: Chart(o, 4); break;
        default: break;
        }
        // Each switch that is on brings a 258-byte block whose first word gives the length of the
        // bytes after it; a negative length counts as zero.
        for (size_t sw : {size_t(416), size_t(426)})
            if (BI16(r, sw)) {
                const size_t at = o.chartBlocks.size();
                Chart(o, 258);
                Chart(o, uint64_t(std::max<int16_t>(0, ChartI16(o, at))));
            }
        // After 260 fixed bytes come y words, then as many bytes as those words add up to. Words
        // 4, 0, 6 mean 6 bytes of lengths and 10 bytes of content.
        if (BI16(r, 428)) {
            Chart(o, 260);
            const size_t at = o.chartBlocks.size();
            Chart(o, uint64_t(y) * 2);
            uint64_t sum = 0;
            for (int64_t i = 0; i < y; ++i)
                sum += B16(o.chartBlocks, at + size_t(2 * i));
            Chart(o, sum);
        }
        // Both label tables are checked together before either is read. Each label record is 240
        // bytes and starts with the length of its text.
        Need(uint64_t((rowsA * y + rowsB * x) * 240));
        const size_t labelsA = o.chartBlocks.size();
        Chart(o, uint64_t(rowsA * y * 240));
        const size_t labelsB = o.chartBlocks.size();
        Chart(o, uint64_t(rowsB * x * 240));
        // The texts come in the opposite order to the tables: those of the second table first,
        // then those of the first.
        for (int64_t i = 0; i < rowsB * x; ++i)
            Chart(o, uint64_t(std::max<int16_t>(0, ChartI16(o, labelsB + size_t(i * 240)))));
        for (int64_t i = 0; i < rowsA * y; ++i)
            Chart(o, uint64_t(std::max<int16_t>(0, ChartI16(o, labelsA + size_t(i * 240)))));
        const size_t titles[4] = {454, 1048, 1642, 2236};
        const size_t switches[4] = {418, 420, 422, 424};
        // For each title there may be a fixed block chosen by the chart kind, then text if its
        // switch is on, then a further part that is read whatever the switch says. Both lengths
        // sit in the head, at 104 and 588 from the title's offset.
        for (int t = 0; t < 4; ++t) {
            uint64_t extra = 0;
            if (t == 0 && !(kind >= 16 && kind <= 19))
                extra = 8;
            else if (t == 1)
                extra = (kind == 21 || kind == 22) ? 28 : 22;
            else if (t == 3 && (kind == 0 || kind == 1 || kind == 20))
                extra = 22;
            else if (t == 2 && kind == 0)
                extra = 8;
            Chart(o, extra);
            if (BI16(r, switches[t]))
                Chart(o, uint64_t(std::max<int16_t>(0, BI16(r, titles[t] + 104))));
            Chart(o, uint64_t(std::max<int16_t>(0, BI16(r, titles[t] + 588))));
        }
        Need(uint64_t(y) * 376);
        // A series is a 376-byte record, the bytes counted at its offset 86, x point records, the
        // texts of those points, x blocks of 146 bytes, and a tail for four of the series kinds.
        // The offset is noted before the record is appended so that its fields can be read back.
        for (int64_t s = 0; s < y; ++s) {
            const size_t at = o.chartBlocks.size();
            Chart(o, 376);
            const int16_t seriesKind = ChartI16(o, at);
            Chart(o, uint64_t(std::max<int16_t>(0, ChartI16(o, at + 86))));
            const size_t points = o.chartBlocks.size();
            Chart(o, uint64_t(x) * 268);
            for (int64_t p = 0; p < x; ++p) {
                // Each point holds three lengths, at 0, 248 and 250. Their bytes follow only after
                // all the point records, point by point.
                const size_t e = points + size_t(p * 268);
                for (size_t off : {size_t(0), size_t(248), size_t(250)})
                    Chart(o, uint64_t(std::max<int16_t>(0, ChartI16(o, e + off))));
            }
            Chart(o, uint64_t(x) * 146);
            if (seriesKind == 0 || seriesKind == 1)
                Chart(o, 6);
            else if (seriesKind == 27 || seriesKind == 28)
                Chart(o, 16);
        }
        o.data = Read(B32(r, 8));
    }

    TC45Document& d;
    CZel95File& f;
    bool m_facesLooked = false;
    int m_fixedFont[4] = {-1, -1, -1, -1}, m_plainFont[4] = {-1, -1, -1, -1};
};

// The page range is inclusive and two slots stand before it: pages 1 to 3 give 3 + 2 = 5 slots. A
// range that runs backwards, such as 5 to 1, would give -1 and is held at zero.
int TC45Document::SlotCount() const
{
    const int n = int(H16(272)) - int(H16(270)) + 1;
    return std::max(0, n + 2);
}

// Returns 1 when the document is read and 0 when no key is given; a broken layout throws. An
// exception can leave the document partly filled.
int TC45Document::Load()
{
    if (!m_file)
        throw fw::UserException();
    CZel95File& f = *m_file;
    Reader r(*this, f);
    // The header and the page table are read in plain mode; the body's own mode is known only once
    // the header is in.
    f.ReadInit(0, nullptr, 1);
    f.Seek(kFlatSignatureLength, fw::SeekFrom::Begin);
    r.Read(m_header.data(), kFlatHeaderSize);
    // Counts the bytes between the header and the page table. They are passed over and not kept,
    // and Save writes a zero count.
    m_skipBytes = B32(m_header, 953);
    if (m_skipBytes) {
        r.Need(m_skipBytes);
        f.Seek(m_skipBytes, fw::SeekFrom::Current);
    }
    if (m_header[492] != 0) {
        // The buffer is zero-filled and only 155 bytes are copied, offsets 492 to 646, so whoever
        // checks the password finds zeros after them.
        uint8_t stored[kFlatHeaderSize - 492 + 1] = {};
        std::memcpy(stored, m_header.data() + 492, 155); // up to the paragraph-shape count
        uint8_t key = 0;
        const bool ok = m_askPassword ? m_askPassword(stored, &key) : AskOldFormatPassword(stored, &key) == 1;
        if (!ok) {
            // A refusal is not an error: the header is wiped so that nothing of the document
            // remains in it, and the caller gets 0.
            std::fill(m_header.begin(), m_header.end(), uint8_t(0));
            return 0;
        }
        m_key = key;
    }
    const int slotCount = SlotCount();
    // Every slot takes at least its table entry, marker and page record; in a compressed body the
    // markers and records take what their compression leaves, so only the table is certain.
    // A document with one master page has no slot 1 (its table entry is still there).
    const int written = slotCount - (slotCount > 1 && m_header[281] == 1 ? 1 : 0);
    // With 5 slots and a single master page, 20 bytes of table are needed and, in an uncompressed
    // body, 4 markers and page records besides.
    r.Need(uint64_t(slotCount) * 4 + (m_header[958] ? 0 : uint64_t(written) * (4 + kFlatPageSize)));
    m_pageTable.resize(size_t(slotCount));
    for (auto& e : m_pageTable) {
        uint8_t b[4];
        r.Read(b, 4);
        e = fw::GetU32(b);
    }
    // Remembered so that the body can be started again from here if the key turns out not to
    // apply.
    const uint64_t afterTable = f.GetPosition();
    m_frameInfos.clear();

    for (;;) {
        // A key of zero counts as no key. The loop runs at most twice, since the retry below
        // clears the key and its own condition with it.
        f.ReadInit(m_header[958], m_key ? &m_key : nullptr, 1);
        const uint16_t count = H16(647);
        r.Need(uint64_t(count) * kFlatParaShapeSize);
        m_paraShapes.clear();
        for (uint16_t i = 0; i < count; ++i)
            m_paraShapes.push_back(r.Read(kFlatParaShapeSize));
        // A first byte above 6 in the first paragraph shape is taken as the sign that the key
        // garbled it. With no paragraph shapes there is nothing to judge by, and the key is kept.
        if (count && m_key && m_paraShapes[0][0] > 6) {
            // The body was written without the key.
            m_key = 0;
            Set32(m_header, 649, 0), Set32(m_header, 655, 0), Set32(m_header, 660, 0);
            // Plain mode is restored before the seek because the position was measured in that
            // mode. The next pass then sets up the body's mode afresh, without a key.
            f.ReadInit(0, nullptr, 1);
            f.Seek(int64_t(afterTable), fw::SeekFrom::Begin);
            continue;
        }
        break;
    }
    const uint16_t shapes = H16(653);
    r.Need(uint64_t(shapes) * kFlatCharShapeSize);
    m_charShapes.clear();
    for (uint16_t i = 0; i < shapes; ++i)
        m_charShapes.push_back(r.Read(kFlatCharShapeSize));
    const uint8_t styles = m_header[659];
    m_styles.clear();
    for (uint8_t i = 0; i < styles; ++i)
        m_styles.push_back(r.Read(kFlatStyleSize));
    m_stringBlock = r.Read(H16(666));
    // This and the two optional records after it are present only when their header fields are
    // nonzero; an absent one is left empty, which Save reads as "not there".
    m_numbering = H16(673) ? r.Read(17) : Bytes();
    m_presentation = B32(m_header, 945) ? r.Read(344) : Bytes();
    m_stringRecord = B32(m_header, 949) ? r.Read(260) : Bytes();
    r.Read(m_fontHead.data(), 6);
    const uint16_t fonts = B16(m_fontHead, 0);
    r.Need(uint64_t(fonts) * kFlatFontSize);
    m_fonts.clear();
    for (uint16_t i = 0; i < fonts; ++i)
        m_fonts.push_back(r.Read(kFlatFontSize));
    Progress(10);

    m_pages.clear();
    // Slots start out null, and slot 1 stays null in a document with one master page. Code that
    // walks the pages has to allow for that.
    m_pages.resize(size_t(slotCount));
    for (int i = 0; i < slotCount; ++i) {
        if (i == 1 && m_header[281] == 1)
            continue;
        // Save also holds compression while it notes the offset and writes the marker, so these
        // steps must stay matched on both sides.
        f.HoldCompress(1);
        // A zero table entry means the page follows directly at the current position.
        if (m_pageTable[size_t(i)])
            f.Seek(m_pageTable[size_t(i)], fw::SeekFrom::Begin);
        uint8_t marker[4];
        r.Read(marker, 4);
        // The marker is two 0xFF bytes and the slot number, low byte first: slot 258 is FF FF 02
        // 01. It shows that the offset really led to this page.
        if (marker[0] != 0xFF || marker[1] != 0xFF || fw::GetU16(marker + 2) != uint16_t(i))
            throw fw::UserException();
        f.HoldCompress(0);
        auto page = std::make_unique<TC45Page>();
        page->slot = i;
        r.Read(page->record.data(), kFlatPageSize);
        // The sum covers the stored bytes, so it is tested before offsets 457 to 480 are cleared.
        if (FlatChecksum(page->record.data(), kFlatPageSize, 562) != page->record[562])
            throw fw::UserException();
        std::fill(page->record.begin() + 457, page->record.begin() + 481, uint8_t(0));
        if (B32(page->record, 558))
            page->presentPage = r.Read(580);
        page->entries = r.Read(uint64_t(B16(page->record, 534)) * 19);
        if (B32(page->record, 450))
            page->attached = r.ReadObject(page.get(), 0);
        for (int c = 0; c < 2; ++c)
            if (B32(page->record, c == 0 ? 344 : 348))
                r.ReadChain(page->chains[c], page.get(), 0);
        // Collects the first three objects of type 19 and of type 20, looking through chain 0 and
        // then chain 1. The pointers are borrowed: the chains own the objects, and further ones
        // stay in their chain without being listed.
        size_t headers = 0, footers = 0;
        for (int c = 0; c < 2; ++c)
            for (auto& o : page->chains[c]) {
                if (o->Type() == 19 && headers < 3)
                    page->headers[headers++] = o.get();
                else if (o->Type() == 20 && footers < 3)
                    page->footers[footers++] = o.get();
            }
        m_pages[size_t(i)] = std::move(page);
        Progress(10 + 40 * (i + 1) / slotCount);
    }

    // One master page: the form layouts draw their page frame themselves.
    if (slotCount > 0 && m_header[281] == 1 && m_pages[0]) {
        auto& chain = m_pages[0]->chains[1];
        const uint8_t kind = m_header[959];
        const auto firstLine = std::find_if(chain.begin(), chain.end(), [](const auto& o) { return o->Type() == 4; });
        if (kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 9) {
            // The three colour bytes are taken from the first type 4 object before it is removed.
            // A present payload of that type is 32 bytes long, so offsets 26 to 28 lie inside it.
            if (firstLine != chain.end() && !(*firstLine)->payload.empty())
                std::memcpy(m_pageFrameColour.data(), (*firstLine)->payload.data() + 26, 3);
            if (kind == 4) {
                // Kind 4 loses only its type 4 objects; the other kinds listed lose the whole
                // chain.
                std::erase_if(chain, [](const auto& o) { return o->Type() == 4; });
            } else {
                chain.clear();
            }
            // The list may now hold pointers to freed items, so each is only compared by address
            // with what the remaining objects own, never followed. The search goes through group
            // members and table cells, on the pages and among the anchored objects.
            std::erase_if(m_frameInfos, [this](TC45FrameInfo* info) {
                // Items of objects just freed leave the list with them.
                const auto owned = [info](const TC45Object& o, auto&& self) -> bool {
                    if (o.frameInfo.get() == info)
                        return true;
                    for (const auto& m : o.members)
                        if (self(*m, self))
                            return true;
                    for (const auto& c : o.cells)
                        if (c.text && self(*c.text, self))
                            return true;
                    return false;
                };
                for (const auto& page : m_pages)
                    if (page) {
                        if (page->attached && owned(*page->attached, owned))
                            return false;
                        for (const auto& chain : page->chains)
                            for (const auto& o : chain)
                                if (owned(*o, owned))
                                    return false;
                    }
                for (const auto& o : m_anchored)
                    if (owned(*o, owned))
                        return false;
                return true;
            });
            auto& h = m_pages[0]->headers;
            auto& ft = m_pages[0]->footers;
            // Headers and footers can point into the chain just cut. They too are compared by
            // address only, and set to null when neither chain still holds the object.
            for (auto* slotsOf : {&h, &ft})
                for (auto*& p : *slotsOf)
                    if (p && std::none_of(chain.begin(), chain.end(), [p](const auto& o) { return o.get() == p; })
                        && std::none_of(m_pages[0]->chains[0].begin(), m_pages[0]->chains[0].end(),
                                        [p](const auto& o) { return o.get() == p; }))
                        p = nullptr;
        }
    }

    if (!m_frameInfos.empty()) {
        uint8_t b[2];
        // The file is read directly here rather than through Reader, because a document that ends
        // before this block is still accepted.
        const bool countRead = f.Read(b, 2) == 2;
        // The block is used only when its count equals the number of items gathered, since items
        // are paired by position alone. Otherwise the values read inline stand. Once the count
        // agrees, a short record or text is a violation.
        if (countRead && fw::GetU16(b) == m_frameInfos.size()) {
            for (TC45FrameInfo* info : m_frameInfos) {
                r.Read(info->record.data(), kFlatFrameInfoSize);
                // The lengths of the four texts are at offsets 36, 38, 48 and 50, and the texts
                // follow their own record at once.
                for (int s = 0; s < 4; ++s)
                    info->texts[size_t(s)] = r.ReadText(B16(info->record, s == 0 ? 36 : s == 1 ? 38 : s == 2 ? 48 : 50));
            }
        }
    }
    return 1;
}

// ---- writing

class TC45Document::Writer {
public:
    Writer(TC45Document& doc, CZel95File& file) : d(doc), f(file) {}

    void Write(const Bytes& b) { Write(b.data(), b.size()); }
    void Write(const uint8_t* p, size_t n)
    {
        if (n)
            f.Write(p, n);
    }

    // Every object but the last is marked as having a successor. An empty chain writes nothing, so
    // the flag of its owner must then be zero.
    void WriteChain(const std::vector<std::unique_ptr<TC45Object>>& chain, int depth)
    {
        for (size_t i = 0; i < chain.size(); ++i)
            WriteObject(*chain[i], i + 1 < chain.size(), depth);
    }

    void WriteObject(const TC45Object& o, bool more, int depth)
    {
        if (depth > kMaxDepth)
            throw fw::UserException();
        const uint8_t type = o.Type();
        // An empty group cannot be written, as the reader expects at least one member. The type
        // limits are those of ReadObject.
        if (type == 12 || type > 20 || (type == 1 && o.members.empty()))
            throw fw::UserException();
        // The slots are changed on a copy, so the object in memory keeps its id and can still be
        // found and saved again.
        Bytes r = o.record;
        r[59] = o.Attribute();
        r[60] = r[61] = r[62] = 0;
        Set32(r, 34, more ? 1 : 0);
        Set32(r, 38, 0);
        Set32(r, 52, 0);
        const bool payload = TC45Object::PayloadOptional(type) ? o.hasPayload : (type == 1 || type == 14 || type == 15 || type == 17);
        Set32(r, 42, payload ? 1 : 0);
        // Must come after every other change to the record, because it sums all the other bytes.
        r[58] = FlatChecksum(r.data(), kFlatObjectSize, 58);
        Write(r);
        if (payload) {
            if (type == 1)
                WriteChain(o.members, depth + 1);
            else if (IsTextType(type))
                WriteParagraphs(o, depth);
            else if (IsShapeType(type))
                Write(Sized(o.payload, 32));
            else if (type == 8) {
                Bytes p = Sized(o.payload, 21);
                Set32(p, 0, 0);
                // Only whole items of 8 bytes are written: 20 bytes of data give a count of 2 and
                // 16 bytes.
                Set16(p, 4, uint16_t(o.data.size() / 8));
                Write(p);
                Write(o.data.data(), (o.data.size() / 8) * 8);
            } else if (type == 11)
                WritePicture(o);
            else if (type == 13)
                WriteBitmap(o);
            else if (type == 14) {
                Bytes p = Sized(o.payload, 37);
                Set32(p, 0, 0);
                Set32(p, 5, uint32_t(o.data.size()));
                std::fill(p.begin() + 9, p.begin() + 21, uint8_t(0));
                Set32(p, 33, 0);
                Write(p);
                Write(o.data);
            } else if (type == 15)
                WriteTable(o, depth);
            else if (type == 17) {
                Bytes p = Sized(o.payload, 2836);
                std::fill(p.begin() + 430, p.begin() + 454, uint8_t(0));
                Set32(p, 2830, 0);
                Set32(p, 8, uint32_t(o.data.size()));
                Write(p);
                Write(o.chartBlocks);
                Write(o.data);
            }
        }
        if (o.HasFrameInfo()) {
            TC45FrameInfo* info = o.frameInfo.get();
            // The attribute promises 25 bytes here, so a missing item cannot be left out without
            // upsetting everything behind it.
            if (!info)
                throw fw::UserException();
            uint8_t inl[25] = {};
            std::memcpy(inl, info->record.data() + 4, 21);
            inl[21] = info->record[28];
            inl[22] = info->record[29];
            Write(inl, sizeof inl);
            // Items join the list as their objects are written, which gives the closing block the
            // order the reader will gather them in.
            d.m_frameInfos.push_back(info);
        }
    }

    // Cuts or zero-fills a copy to the exact length the layout fixes, so a record built shorter
    // elsewhere still takes its full room.
    static Bytes Sized(const Bytes& b, size_t n)
    {
        Bytes out = b;
        out.resize(n, 0);
        return out;
    }

    void WriteParagraphs(const TC45Object& o, int depth)
    {
        for (size_t i = 0; i < o.paragraphs.size(); ++i) {
            const TC45Paragraph& p = o.paragraphs[i];
            Bytes r = Sized(p.record, kFlatParagraphSize);
            Set32(r, 0, 0);
            Set32(r, 4, i + 1 < o.paragraphs.size() ? 1 : 0);
            Set32(r, 8, 0);
            Set32(r, 12, 0);
            Set16(r, 22, uint16_t(p.text.Count()));
            // Numbers are held counted from 1; the file counts them from its numbering start.
            if (const uint16_t number = B16(r, 33)) {
                // The reverse of the step in ReadParagraphs: 3 with a start of 5 is written as 3 +
                // 5 - 1 = 7.
                if (o.Type() == 18)
                    Set16(r, 33, uint16_t(number + d.H16(343) - 1));
                else if (!d.m_numbering.empty())
                    Set16(r, 33, uint16_t(number + B16(d.m_numbering, 8) - 1));
            }
            Write(r);
            WriteCells(p.text, depth);
        }
    }

    void WriteCells(const TC45CellText& t, int depth)
    {
        if (depth > kMaxDepth)
            throw fw::UserException();
        // The markers go into a copy because the slot of a kind 2 cell holds an object id in
        // memory, which is still needed when the objects are written below.
        Bytes cells = t.cells;
        for (size_t i = 0; i < t.Count(); ++i) {
            const uint8_t kind = cells[i * kFlatCharSize];
            if (kind == 2 || kind == 3 || kind == 8 || kind == 10)
                fw::PutU32(cells.data() + i * kFlatCharSize + 1, 1);
        }
        Write(cells);
        for (size_t i = 0; i < t.Count(); ++i) {
            // The extras may be fewer than the cells. A kind that needs one and has none ends the
            // save, since the reader would look for the record.
            const TC45CellText::Extra* e = i < t.extras.size() ? &t.extras[i] : nullptr;
            switch (t.Kind(i)) {
            case 2:
                WriteAnchored(t.Word(i), depth + 1);
                break;
            case 3: {
                if (!e || !e->note)
                    throw fw::UserException();
                Bytes r = Sized(e->note->record, 18);
                Set32(r, 0, 0), Set32(r, 6, 0), Set32(r, 12, 0);
                Set16(r, 4, uint16_t(e->note->text.Count()));
                Set16(r, 10, uint16_t(e->note->strings[0].size()));
                Set16(r, 16, uint16_t(e->note->strings[1].size()));
                Write(r);
                WriteCells(e->note->text, depth + 1);
                for (const QByteArray& s : e->note->strings)
                    Write(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()));
                break;
            }
            case 8: {
                if (!e || e->dataBlock.size() < 6)
                    throw fw::UserException();
                Bytes b = e->dataBlock;
                Set16(b, 0, uint16_t(b.size() - 6));
                Set32(b, 2, 0);
                Write(b);
                break;
            }
            case 10: {
                if (!e || e->hypertext.size() != 835)
                    throw fw::UserException();
                Bytes h = e->hypertext;
                const uint32_t id = B32(h, 831);
                Set32(h, 831, 0); // memory-only: the object follows when the second text exists
                Write(h);
                if (h[261] != 0)
                    WriteAnchored(id, depth + 1);
                break;
            }
            default:
                break;
            }
        }
    }

    void WriteAnchored(uint32_t id, int depth)
    {
        // An id without an object ends the save: the cell naming it has already been written and
        // promises a record.
        const TC45Object* o = d.AnchoredObject(id);
        if (!o)
            throw fw::UserException();
        WriteObject(*o, false, depth);
    }

    void WritePicture(const TC45Object& o)
    {
        Bytes p = Sized(o.payload, 345);
        // The length includes the 22-byte header that was cut off on reading: 1000 bytes of
        // metafile are written as 1022. Without data it is zero and the picture ends with its
        // payload.
        const uint32_t length = o.data.empty() ? 0 : uint32_t(o.data.size() + (o.metafile ? 22 : 0));
        Set32(p, 256, length);
        Set32(p, 288, 0);
        Set32(p, 292, 0);
        Set32(p, 296, 0xFFFFFFFF);
        Write(p);
        if (!length)
            return;
        if (o.metafile) {
            // Left and top stay zero, right and bottom come from offsets 284 and 286 of the
            // payload, and the scale is 1000 units to the inch.
            Bytes h(22, 0);
            Set32(h, 0, 0x9AC6CDD7u);
            Set16(h, 10, B16(p, 284));
            Set16(h, 12, B16(p, 286));
            Set16(h, 14, 1000);
            Write(h);
        }
        Write(o.data);
    }

    void WriteBitmap(const TC45Object& o)
    {
        Bytes p = Sized(o.payload, 44);
        Set32(p, 0, uint32_t(o.data.size()));
        Set32(p, 32, 0);
        Set32(p, 36, o.data.empty() ? 0xFFFFFFFFu : 1);
        Set32(p, 40, 0);
        Write(p);
        Write(o.data);
    }

    void WriteTable(const TC45Object& o, int depth)
    {
        Bytes p = Sized(o.payload, 76);
        // The reader works out the number of cells from these two counts, so they must agree with
        // the list. A negative count is taken as zero.
        if (uint64_t(std::max(0, BI32(p, 40))) * uint64_t(std::max(0, BI32(p, 44))) != o.cells.size())
            throw fw::UserException();
        Set32(p, 0, 0);
        Set32(p, 68, 0);
        Write(p);
        for (const TC45TableCell& c : o.cells) {
            Bytes r = Sized(c.record, 136);
            std::fill(r.begin() + 112, r.begin() + 128, uint8_t(0));
            Set32(r, 128, c.extension.empty() ? 0 : 1);
            Set32(r, 132, 0);
            Write(r);
            if (!c.extension.empty())
                Write(Sized(c.extension, 103));
            if (!c.text)
                throw fw::UserException();
            WriteObject(*c.text, false, depth + 1);
        }
    }

    TC45Document& d;
    CZel95File& f;
};

// Writes header, page table and body, then goes back to fill in the table, since the offsets are
// known only once the pages are out. The document's records stay as they are, but its frame-info
// list is rebuilt. It throws if the document cannot be laid out.
void TC45Document::Save()
{
    if (!m_file)
        throw fw::UserException();
    CZel95File& f = *m_file;
    Writer w(*this, f);
    f.WriteInit(0, nullptr, 1);
    uint8_t signature[kSignatureLength];
    std::memcpy(signature, Signature(6), kSignatureLength);
    w.Write(signature, kFlatSignatureLength);

    // The counts come from the lists themselves, on a copy, so changes to shapes, styles or fonts
    // need no upkeep in the header.
    Bytes h = m_header;
    Set16(h, 647, uint16_t(m_paraShapes.size()));
    Set16(h, 653, uint16_t(m_charShapes.size()));
    h[659] = uint8_t(m_styles.size());
    Set16(h, 666, uint16_t(m_stringBlock.size()));
    Set32(h, 945, m_presentation.empty() ? 0 : 1);
    Set32(h, 949, m_stringRecord.empty() ? 0 : 1);
    for (size_t off : {size_t(277), size_t(649), size_t(655), size_t(660), size_t(669), size_t(675), size_t(928), size_t(953)})
        Set32(h, off, 0);
    h[957] = 0;
    // Computed after the last change to the header, for it covers every other byte.
    h[957] = FlatChecksum(h.data(), kFlatHeaderSize, 957);
    w.Write(h);
    const uint64_t tableAt = f.GetPosition();
    const int slotCount = SlotCount();
    // The reader derives the number of slots from the header's page range, so a page list of
    // another length could not be read back.
    if (m_pages.size() != size_t(slotCount))
        throw fw::UserException();
    std::vector<uint32_t> table(size_t(slotCount), 0);
    const auto writeTable = [&] {
        for (uint32_t e : table) {
            uint8_t b[4];
            fw::PutU32(b, e);
            w.Write(b, 4);
        }
    };
    // Zeros hold the place of the table for now; the real offsets are written over them at the
    // end.
    writeTable();

    f.WriteInit(h[958], nullptr, 1); // our files are never keyed
    m_frameInfos.clear();
    for (const Bytes& s : m_paraShapes)
        w.Write(Writer::Sized(s, kFlatParaShapeSize));
    for (const Bytes& s : m_charShapes)
        w.Write(Writer::Sized(s, kFlatCharShapeSize));
    for (const Bytes& s : m_styles)
        w.Write(Writer::Sized(s, kFlatStyleSize));
    w.Write(m_stringBlock);
    if (B16(h, 673))
        w.Write(Writer::Sized(m_numbering, 17));
    if (!m_presentation.empty())
        w.Write(Writer::Sized(m_presentation, 344));
    if (!m_stringRecord.empty())
        w.Write(Writer::Sized(m_stringRecord, 260));
    Bytes head = Writer::Sized(m_fontHead, 6);
    Set16(head, 0, uint16_t(m_fonts.size()));
    w.Write(head);
    for (const Bytes& font : m_fonts)
        w.Write(Writer::Sized(font, kFlatFontSize));

    for (int i = 0; i < slotCount; ++i) {
        const TC45Page* page = m_pages[size_t(i)].get();
        if (!page) {
            // Only slot 1 may be empty, and only with a single master page, which is the one case
            // in which the reader skips a slot.
            if (i == 1 && m_header[281] == 1)
                continue;
            throw fw::UserException();
        }
        f.HoldCompress(1);
        table[size_t(i)] = uint32_t(f.GetPosition());
        const uint8_t marker[4] = {0xFF, 0xFF, uint8_t(i), uint8_t(i >> 8)};
        w.Write(marker, 4);
        f.HoldCompress(0);
        Bytes r = page->record;
        // These flags decide whether the reader goes into a chain at all, and it cannot read an
        // empty one.
        Set32(r, 344, page->chains[0].empty() ? 0 : 1);
        Set32(r, 348, page->chains[1].empty() ? 0 : 1);
        Set32(r, 450, page->attached ? 1 : 0);
        std::fill(r.begin() + 457, r.begin() + 481, uint8_t(0));
        // Entries are 19 bytes each; a remainder is neither counted nor written.
        Set16(r, 534, uint16_t(page->entries.size() / 19));
        Set32(r, 536, 0);
        Set32(r, 558, page->presentPage.empty() ? 0 : 1);
        r[562] = FlatChecksum(r.data(), kFlatPageSize, 562);
        w.Write(r);
        if (!page->presentPage.empty())
            w.Write(Writer::Sized(page->presentPage, 580));
        w.Write(page->entries.data(), (page->entries.size() / 19) * 19);
        if (page->attached)
            w.WriteObject(*page->attached, false, 0);
        w.WriteChain(page->chains[0], 0);
        w.WriteChain(page->chains[1], 0);
    }

    if (!m_frameInfos.empty()) {
        uint8_t b[2];
        fw::PutU16(b, uint16_t(m_frameInfos.size()));
        w.Write(b, 2);
        for (TC45FrameInfo* info : m_frameInfos) {
            Bytes r = info->record;
            // Lengths are taken from the texts as they are now, and each text follows its record
            // in the same order as the length fields.
            Set16(r, 0, 60);
            Set16(r, 36, uint16_t(info->texts[0].size()));
            Set16(r, 38, uint16_t(info->texts[1].size()));
            Set16(r, 48, uint16_t(info->texts[2].size()));
            Set16(r, 50, uint16_t(info->texts[3].size()));
            for (size_t off : {size_t(40), size_t(44), size_t(52), size_t(56)})
                Set32(r, off, 0);
            w.Write(r);
            for (const QByteArray& t : info->texts)
                w.Write(reinterpret_cast<const uint8_t*>(t.constData()), size_t(t.size()));
        }
    }

    // Buffered body output has to be out before the position moves back, or it would land in the
    // wrong place. The table is then rewritten with compression held, as it was first written
    // plain.
    f.ZC_Flush();
    f.HoldCompress(1);
    f.Seek(int64_t(tableAt), fw::SeekFrom::Begin);
    writeTable();
    f.Seek(0, fw::SeekFrom::End);
    f.HoldCompress(0);
}

// Gives a page's place counted from 1: number 7 in a range that starts at 5 is 3. No page gives 0,
// numbers 10000 and 10001 give -1, and anything higher gives -2.
int TC45Document::PageIndexOf(const TC45Page* page) const
{
    if (!page)
        return 0;
    const int number = page->Number();
    if (number == 10000 || number == 10001)
        return -1;
    if (number >= 10002)
        return -2;
    return number - int(H16(270)) + 1;
}

// Searches the list from the front and returns null for an unknown id. The document keeps
// ownership of the object.
TC45Object* TC45Document::AnchoredObject(uint32_t id) const
{
    for (const auto& o : m_anchored)
        if (o->Id() == id)
            return o.get();
    return nullptr;
}

TC45Document::TC45Document() = default;
TC45Document::~TC45Document() = default;

} // namespace dcmg
