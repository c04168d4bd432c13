// Record holders of the current compound format, as docmigrate reads and writes it without the
// program's document model: pages, header/footers, frame lists, frames with their shapes and
// contents (drawing objects, text art, connectors, text lines, tables, embedded objects, pictures,
// HTML placeholders), the image store and the attachment list. Each holder keeps its elements as
// stored (fixed part at the current size, tail as held) and reads or writes its sub-records in the
// stream order of the document file; counts are written from the items held.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "xpelement.h"

namespace fw {
class Archive;
class CompoundFile;
class Storage;
} // namespace fw

namespace dcmg {

// One stored element of either format: tag, fixed part and tail as kept by the holders.
using Element = XpElement;

enum CurTag : uint32_t {
    kCurPage = 0x11000000,
    kCurFrame = 0x11010000,
    kCurLine = 0x11010100,
    kCurCharNodes = 0x11010101,
    kCurLineList = 0x11010200,
    kCurGrapAtt = 0x11010400,
    kCurPen = 0x11010500,
    kCurBrush = 0x11010600,
    kCurShade = 0x11010700,
    kCurArrow = 0x11010800,
    kCurDrawObj = 0x11010900,
    kCurLinker = 0x11010a00,
    kCurTemplate = 0x11010b00,
    kCurBorderShape = 0x11010b01,
    kCurPlacard = 0x11010b02,
    kCurTagShape = 0x11010b03,
    kCurStar = 0x11010b04,
    kCurBlockArrow = 0x11010b05,
    kCurTextArt = 0x11010c00,
    kCurHeaderFooter = 0x11011300,
    kCurOleItem = 0x11011400,
    kCurRunAround = 0x11011700,
    kCurImageStack = 0x11011800,
    kCurImageItem = 0x11011801,
    kCurMouseStroke = 0x11011802,
    kCurTable = 0x11011900,
    kCurCell = 0x11011901,
    kCurFormula = 0x11011902,
    kCurRow = 0x11011904,
    kCurCellExtra = 0x11011905,
    kCurHtmlContent = 0x11012001,
    kCurFrameRecInfo = 0x11012200,
    kCurFrameList = 0x11020000,
    kCurPicture = 0x11030000,
    kCurAnimation = 0x11040000,
    kCurAnimationFrame = 0x11050000,
    kCurPresentFrame = 0x11060000,
    kCurPageCount = 0x12000000,
    kCurPresentPage = 0x16000000,
};

// Current fixed sizes.
inline constexpr uint32_t kCurPageSize = 652, kCurFrameSize = 124, kCurPictureSize = 568, kCurCellSize = 96,
                          kCurRecInfoSize = 72, kCurTextArtSize = 124, kCurTemplateSize = 76,
                          kCurImageItemSize = 56, kCurPenSize = 24, kCurBrushSize = 36, kCurShadeSize = 16;

// Reads the next element with the tag (0: any) at its stored size, padded with zeros to size;
// writes the element at the current size with its tail as held.
Element ReadCur(fw::Archive& ar, uint32_t tag, uint32_t size);
void WriteCur(fw::Archive& ar, const Element& e, uint32_t size);
// A fresh element of the size, all zero.
Element FreshCur(uint32_t tag, uint32_t size);

// Graphic attributes, pen, brush, shade.
class TC2005GrapAtt {
public:
    virtual ~TC2005GrapAtt() = default;
    virtual void Serialize(fw::Archive& ar);
    // The defaults of a new drawing object.
    virtual void Reset();
    Element m_grapAtt, m_pen, m_brush, m_shade;
};

// The drawing-object common part: the above, the drawing record and two arrowheads.
class TC2005DrawObj : public TC2005GrapAtt {
public:
    void Serialize(fw::Archive& ar) override;
    void Reset() override;
    Element m_drawObj, m_arrows[2];
};

class TC2005Linker : public TC2005DrawObj {
public:
    void Serialize(fw::Archive& ar) override;
    Element m_linker;
};

class TC2005Texture : public TC2005DrawObj {
public:
    void Serialize(fw::Archive& ar) override;
    Element m_textArt;
};

// An auto-shape of the family its frame names (u32 at 116); a star's 16-byte record is stored
// under the placard's tag.
class TC2005Template : public TC2005DrawObj {
public:
    explicit TC2005Template(uint32_t family) : m_family(family) {}
    void Serialize(fw::Archive& ar) override;
    static bool IsShapeFamily(uint32_t family) { return family >= kCurTemplate && family <= kCurBlockArrow; }
    // The stored tag and size of the family's own record (0 for the plain template).
    static uint32_t FamilyRecordTag(uint32_t family);
    static uint32_t FamilyRecordSize(uint32_t family);
    uint32_t m_family;
    Element m_template, m_familyRecord;
};

class TC2005Line {
public:
    void Serialize(fw::Archive& ar);
    bool HasNodes() const { return m_line.U8(24) != 0; }
    Element m_line;
    Element m_nodes; // 8 bytes a node
};

class TC2005LineList {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005Line> m_lines;
};

// Frame type 23: an HTML element kept in place. In memory its texts and attribute pairs are
// decoded; the fixed part's lengths are recomputed from them when written.
class TC2005HtmlContent {
public:
    void Serialize(fw::Archive& ar);
    uint16_t m_carried = 0;
    QString m_first, m_second;
    std::vector<std::pair<QString, QString>> m_pairs;
};

// An embedded object's record and its storage "Embedding %lu", kept in a private in-memory
// compound file between reading and writing.
class TC2005OleItem {
public:
    TC2005OleItem();
    ~TC2005OleItem();
    void Serialize(fw::Archive& ar);
    uint32_t ItemNumber() const { return m_record.U32(4); }
    Element m_record;
    uint32_t m_kind = 0; // 1 to 4, 0 for none
    std::vector<uint8_t> m_data;
    std::unique_ptr<fw::CompoundFile> m_storage;
};

class TC2005Frame;

class TC2005TableCell {
public:
    TC2005TableCell();
    ~TC2005TableCell();
    TC2005TableCell(TC2005TableCell&&) noexcept;
    TC2005TableCell& operator=(TC2005TableCell&&) noexcept;
    void Serialize(fw::Archive& ar);
    Element m_cell;
    Element m_extra;   // two diagonal lines and a kind, when byte 88
    Element m_formula; // 1024 bytes, when byte 92
    std::unique_ptr<TC2005Frame> m_frame;
    // While a conversion runs: the rows the cell's merged area spans over all parts (not stored).
    int32_t m_spanCounter = 0;
};

class TC2005TableRow {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005TableCell> m_cells;
};

class TC2005Table {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005TableRow> m_rows;
};

class TC2005FrameList;

class TC2005Frame {
public:
    virtual ~TC2005Frame();
    virtual void Serialize(fw::Archive& ar);
    // Reads a frame element whatever its tag and makes the holder its flags ask for (a picture
    // frame when byte 113 has bit 7), which then reads the rest of its elements.
    static std::unique_ptr<TC2005Frame> ReadAny(fw::Archive& ar);
    uint8_t Type() const { return m_record.U8(12); }
    uint32_t Number() const { return m_record.U32(4); }
    bool HasContent() const;
    Element m_record;
    std::unique_ptr<TC2005Template> m_shape;
    Element m_presentFrame, m_recInfo;
    // The content its type asks for (at most one is set).
    std::unique_ptr<TC2005FrameList> m_group;
    std::unique_ptr<TC2005LineList> m_lines;
    std::unique_ptr<TC2005DrawObj> m_drawObj; // also a linker or text art
    std::unique_ptr<TC2005OleItem> m_oleItem;
    std::unique_ptr<TC2005Table> m_table;
    std::unique_ptr<TC2005HtmlContent> m_html;

protected:
    void SerializeAfterRecord(fw::Archive& ar);
    void WriteRecord(fw::Archive& ar);
};

class TC2005ImgObj : public TC2005Frame {
public:
    void Serialize(fw::Archive& ar) override;
    void SerializePicture(fw::Archive& ar);
    Element m_picture, m_animation;
    std::vector<Element> m_animationFrames;
};

class TC2005Page;

class TC2005FrameList {
public:
    TC2005FrameList();
    ~TC2005FrameList();
    void Serialize(fw::Archive& ar);
    void Bind(TC2005Page* page) { m_page = page; }
    Element m_record;
    std::vector<std::unique_ptr<TC2005Frame>> m_frames;
    // The frames' numbers as read.
    std::vector<uint32_t> m_numbers;
    TC2005Page* m_page = nullptr;
};

class TC2005HeaderFooter {
public:
    TC2005HeaderFooter();
    void Serialize(fw::Archive& ar);
    Element m_record;
    TC2005DrawObj m_graphic;
};

class TC2005PresentPage {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_strokes;
};

class TC2005Page {
public:
    // A new page with the defaults (A4, numbered 1, empty lists and header/footers).
    TC2005Page();
    void Serialize(fw::Archive& ar);
    Element m_record;      // 652 bytes: paper, numbers, guides, layout (132-647)
    Element m_runAround;   // when byte 648
    std::unique_ptr<TC2005PresentPage> m_presentPage; // when byte 649
    TC2005HeaderFooter m_headerFooter[2];
    TC2005FrameList m_frames, m_secondFrames;
};

class TC2005ImgStack {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_items;
};

class TC2005AttachArray {
public:
    void Serialize(fw::Archive& ar);
    int Count() const { return int(m_items.size()); }
    Element m_record;
    std::vector<Element> m_items;
};

} // namespace dcmg
