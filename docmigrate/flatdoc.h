// A 4.50 flat document in memory: its header, the document sections, the pages with their
// objects (each with its payload), the anchored objects the text names and the frame
// information, read from and written to a CZel95File record by record.
//
// Records are kept as their bytes in the in-memory form: presence words, pointer slots and
// memory-only slots carry no meaning here (the structure says what exists) and are written as
// 1 where the thing exists and 0 elsewhere, so the output is deterministic. A file that breaks
// the layout fails the load with fw::UserException at the first violation; every count is
// checked against what the file can still hold before anything is allocated for it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>

class CZel95File;

namespace dcmg {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kFlatSignatureLength = 37;
inline constexpr size_t kFlatHeaderSize = 962;
inline constexpr size_t kFlatParaShapeSize = 39;
inline constexpr size_t kFlatCharShapeSize = 25;
inline constexpr size_t kFlatStyleSize = 125;
inline constexpr size_t kFlatFontSize = 64;
inline constexpr size_t kFlatPageSize = 567;
inline constexpr size_t kFlatObjectSize = 63;
inline constexpr size_t kFlatParagraphSize = 35;
inline constexpr size_t kFlatCharSize = 7;
inline constexpr size_t kFlatFrameInfoSize = 60;

// Byte access of records held as byte vectors (zero / ignored outside the record).
uint8_t B8(const Bytes& b, size_t off);
uint16_t B16(const Bytes& b, size_t off);
uint32_t B32(const Bytes& b, size_t off);
inline int16_t BI16(const Bytes& b, size_t off) { return int16_t(B16(b, off)); }
inline int32_t BI32(const Bytes& b, size_t off) { return int32_t(B32(b, off)); }
float BF32(const Bytes& b, size_t off);
void Set16(Bytes& b, size_t off, uint16_t v);
void Set32(Bytes& b, size_t off, uint32_t v);
// The 8-bit sum of the record with its checksum byte taken as 0.
uint8_t FlatChecksum(const uint8_t* bytes, size_t size, size_t checksumAt);

class TC45Object;
class TC45Page;

// Frame information of a text box, embedded bitmap or table-cell text: the 60-byte record form
// and its four texts.
struct TC45FrameInfo {
    Bytes record = Bytes(kFlatFrameInfoSize, 0);
    std::array<QByteArray, 4> texts;
};

struct TC45Note;

// A paragraph's or note's character cells (7 bytes each) and the records some kinds own.
struct TC45CellText {
    struct Extra {
        std::unique_ptr<TC45Note> note; // kind 3
        Bytes dataBlock;                // kind 8: the 6-byte record and its data
        Bytes hypertext;                // kind 10: 835 bytes; its object's id at 831
    };
    size_t Count() const { return cells.size() / kFlatCharSize; }
    uint8_t Kind(size_t i) const { return cells[i * kFlatCharSize]; }
    uint16_t Code(size_t i) const { return B16(cells, i * kFlatCharSize + 1); }
    uint32_t Word(size_t i) const { return B32(cells, i * kFlatCharSize + 1); }
    uint16_t Shape(size_t i) const { return B16(cells, i * kFlatCharSize + 5); }
    Bytes cells;
    std::vector<Extra> extras; // one per cell
};

struct TC45Note {
    Bytes record = Bytes(18, 0);
    TC45CellText text;
    QByteArray strings[2];
};

struct TC45Paragraph {
    Bytes record = Bytes(kFlatParagraphSize, 0);
    TC45CellText text;
};

struct TC45TableCell {
    Bytes record = Bytes(136, 0);
    Bytes extension; // 103 bytes when the cell has one
    std::unique_ptr<TC45Object> text;
};

class TC45Object {
public:
    TC45Object();
    ~TC45Object();
    uint8_t Type() const { return record[0]; }
    uint32_t Id() const { return B32(record, 59); }
    // In memory byte 58 is the attribute byte (the file keeps it at 59 beside the checksum).
    uint8_t Attribute() const { return record[58]; }
    bool HasFrameInfo() const { return record[57] != 0 && (Type() == 3 || Type() == 13 || Type() == 16); }
    // Whether the type's payload depends on the word at 42 (else it is always there).
    static bool PayloadOptional(uint8_t type);

    Bytes record = Bytes(kFlatObjectSize, 0);
    TC45Page* page = nullptr;
    bool hasPayload = false;
    std::vector<std::unique_ptr<TC45Object>> members; // group
    std::vector<TC45Paragraph> paragraphs;            // text kinds
    Bytes payload; // shape 32, polygon 21, picture 345, bitmap 44, OLE 37, table 76, chart 2836
    Bytes data;    // polygon points, picture or bitmap data, the OLE 1.0 stream, the chart picture
    bool metafile = false; // a picture's data is Windows metafile bits (its placeable header dropped)
    Bytes chartBlocks;     // the chart's records between its 2836 bytes and its picture, as read
    std::vector<TC45TableCell> cells; // table, row by row
    std::unique_ptr<TC45FrameInfo> frameInfo;
};

class TC45Page {
public:
    TC45Page();
    ~TC45Page();
    int16_t Number() const { return BI16(record, 0); }
    Bytes record = Bytes(kFlatPageSize, 0);
    Bytes presentPage; // 580 bytes when the page has one
    Bytes entries;     // 19 bytes each
    std::unique_ptr<TC45Object> attached;
    std::vector<std::unique_ptr<TC45Object>> chains[2]; // main list, page-anchored list
    std::array<TC45Object*, 3> headers{}, footers{};
    int slot = 0;
};

class TC45Document {
public:
    // The most objects, paragraphs and cells one document may hold nested; deeper is damage.
    static constexpr int kMaxDepth = 64;

    TC45Document();
    ~TC45Document();
    TC45Document(const TC45Document&) = delete;
    TC45Document& operator=(const TC45Document&) = delete;

    // The stream (opened by the caller) that Load reads and Save writes; stays the caller's.
    void SetFile(CZel95File* file) { m_file = file; }
    void SetProgressSink(std::function<void(int)> sink) { m_progress = std::move(sink); }
    // Asks for the password of a protected document: true with the key byte. Default: the
    // library's 4.50 password prompt.
    std::function<bool(const uint8_t* stored, uint8_t* key)> m_askPassword;

    // 1 loaded; 0 the password was refused (the header is then all zero). Raises
    // fw::UserException (or the file's exceptions) when the file breaks the layout.
    int Load();
    void Save();

    int PageIndexOf(const TC45Page* page) const;
    TC45Object* AnchoredObject(uint32_t id) const;
    // The number of page slots (N + 2, at least 0) of the header's page numbers.
    int SlotCount() const;

    uint16_t H16(size_t off) const { return B16(m_header, off); }
    Bytes m_header = Bytes(kFlatHeaderSize, 0);
    uint32_t m_skipBytes = 0;
    std::vector<uint32_t> m_pageTable;
    std::vector<Bytes> m_paraShapes, m_charShapes, m_styles;
    Bytes m_stringBlock;
    Bytes m_numbering;     // 17 bytes when present
    Bytes m_presentation;  // 344 bytes when present
    Bytes m_stringRecord;  // 260 bytes when present
    Bytes m_fontHead = Bytes(6, 0);
    std::vector<Bytes> m_fonts;
    std::vector<std::unique_ptr<TC45Page>> m_pages; // by slot; null for an absent slot 1
    std::vector<std::unique_ptr<TC45Object>> m_anchored;
    std::vector<TC45FrameInfo*> m_frameInfos;
    uint32_t m_lastId = 0;
    uint16_t m_footnotes = 0, m_endnotes = 0;
    std::array<uint8_t, 3> m_pageFrameColour{};
    uint8_t m_key = 0;

private:
    class Reader;
    class Writer;
    void Progress(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }
    CZel95File* m_file = nullptr;
    std::function<void(int)> m_progress;
};

} // namespace dcmg
