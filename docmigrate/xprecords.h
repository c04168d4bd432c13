// Record holders of the XP (7.0/8.0) page streams and the "Anchored Frame" stream: pages,
// header/footers, frame lists, frames with their shapes and contents (drawing objects, text art,
// connectors, text lines, tables, embedded objects, pictures). Each holder keeps its elements as
// stored and reads or writes its sub-records in stream order; writing uses the XP fixed sizes and
// tail sizes computed from the fixed part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>

#include "xpelement.h"

namespace fw {
class Archive;
class CompoundFile;
class Storage;
} // namespace fw

namespace dcmg {

// Tags of the XP records.
enum XpTag : uint32_t {
    kTagPage = 0x11000000,
    kTagFrame = 0x11010000,
    kTagLine = 0x11010100,
    kTagCharNodes = 0x11010101,
    kTagLineList = 0x11010200,
    kTagGrapAtt = 0x11010400,
    kTagPen = 0x11010500,
    kTagBrush = 0x11010600,
    kTagShade = 0x11010700,
    kTagArrow = 0x11010800,
    kTagDrawObj = 0x11010900,
    kTagLinker = 0x11010a00,
    kTagTemplate = 0x11010b00,
    kTagBorderShape = 0x11010b01,
    kTagPlacard = 0x11010b02,
    kTagTagShape = 0x11010b03,
    kTagStar = 0x11010b04,
    kTagBlockArrow = 0x11010b05,
    kTagTextArt = 0x11010c00,
    kTagHeaderFooter = 0x11011300,
    kTagOleItem = 0x11011400,
    kTagRunAround = 0x11011700,
    kTagMouseStroke = 0x11011802,
    kTagTable = 0x11011900,
    kTagCell = 0x11011901,
    kTagFormula = 0x11011902,
    kTagXpCellRecord = 0x11011903,
    kTagFrameRecInfo = 0x11012200,
    kTagFrameList = 0x11020000,
    kTagPicture = 0x11030000,
    kTagAnimation = 0x11040000,
    kTagAnimationFrame = 0x11050000,
    kTagPresentFrame = 0x11060000,
    kTagPresentPage = 0x16000000,
};

class TCXpFrameList;

// The drawing-object common part's first four records: graphic attributes, pen, brush, shade.
class TCXpGrapAtt {
public:
    virtual ~TCXpGrapAtt() = default;
    virtual void Serialize(fw::Archive& ar);
    // Installs the defaults of a new drawing object.
    virtual void Reset();
    XpElement m_grapAtt, m_pen, m_brush, m_shade;
};

// The whole common part: the above, the drawing-object record and the two arrowheads.
class TCXpDrawObj : public TCXpGrapAtt {
public:
    void Serialize(fw::Archive& ar) override;
    void Reset() override;
    XpElement m_drawObj, m_arrows[2];
};

// Frame type 21.
class TCXpLinker : public TCXpDrawObj {
public:
    void Serialize(fw::Archive& ar) override;
    XpElement m_linker;
};

// Frame type 22: the text's length is taken from the tail, never from the stored field.
class TCXpTexture : public TCXpDrawObj {
public:
    void Serialize(fw::Archive& ar) override;
    XpElement m_textArt;
};

// A frame's auto-shape, of the family its frame names (u32 at 116).
class TCXpTemplate : public TCXpDrawObj {
public:
    explicit TCXpTemplate(uint32_t family) : m_family(family) {}
    void Serialize(fw::Archive& ar) override;
    // The family's own record after the template, 0 when it has none.
    static uint32_t FamilyRecordTag(uint32_t family);
    static uint32_t FamilyRecordSize(uint32_t family);
    static bool IsShapeFamily(uint32_t family) { return family >= kTagTemplate && family <= kTagBlockArrow; }
    uint32_t m_family;
    XpElement m_template, m_familyRecord;
};

class TCXpLine {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_line;
    XpElement m_nodes; // 8 bytes per node, present when the line's byte 24 is set
};

class TCXpLineList {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<TCXpLine> m_lines;
};

// The storage in which embedded objects find and make their "Embedding %lu" storages while a
// document is read or written (null otherwise).
fw::Storage*& PublishedRootStorage();

// An embedded object's record and its object storage "Embedding %lu", which it keeps as a
// private in-memory compound file between reading and writing (nothing of it touches the disk).
class TCXpOleItem {
public:
    TCXpOleItem();
    ~TCXpOleItem();
    void Serialize(fw::Archive& ar);
    std::unique_ptr<fw::CompoundFile> m_storage;
    uint32_t ItemNumber() const { return m_record.U32(4); }
    XpElement m_record;
    uint32_t m_kind = 0; // 1 to 3, 0 for none
    std::vector<uint8_t> m_data;
};

class TCXpFrame;

class TCXpCell {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_cell, m_formula;
    std::vector<XpElement> m_xpRecords;
};

// Frame type 15: a regular grid of rows × columns cells, each with its frame.
class TCXpTable {
public:
    ~TCXpTable();
    void Serialize(fw::Archive& ar);
    int32_t Rows() const { return m_record.I32(36); }
    int32_t Columns() const { return m_record.I32(40); }
    bool HasNegativeCount() const { return Rows() < 0 || Columns() < 0; }
    XpElement m_record;
    std::vector<TCXpCell> m_cells;
    std::vector<std::unique_ptr<TCXpFrame>> m_frames;
};

class TCXpFrame {
public:
    virtual ~TCXpFrame();
    virtual void Serialize(fw::Archive& ar);
    // Reads the frame's record whatever its tag and makes the holder it asks for: a picture frame
    // when byte 113 has bit 7, else a plain frame, which then reads the rest of its elements.
    static std::unique_ptr<TCXpFrame> ReadAny(fw::Archive& ar);
    uint8_t Type() const { return m_record.U8(12); }
    // The corner points of a rotated or mirrored frame (the rectangle itself stays).
    void Rotate(double degrees);
    int FlipHorizontal(bool flag);
    int FlipVertical(bool flag);
    bool IsPictureFrame() const { return (m_record.U8(113) & 0x80) != 0; }
    XpElement m_record;
    std::unique_ptr<TCXpTemplate> m_shape;
    XpElement m_presentFrame, m_recInfo;
    // The content its type asks for (at most one is set).
    std::unique_ptr<TCXpFrameList> m_group;
    std::unique_ptr<TCXpLineList> m_lines;
    std::unique_ptr<TCXpDrawObj> m_drawObj; // also a TCXpLinker or TCXpTexture
    std::unique_ptr<TCXpOleItem> m_oleItem;
    std::unique_ptr<TCXpTable> m_table;

protected:
    void SerializeAfterRecord(fw::Archive& ar);
};

class TCXpImgObj : public TCXpFrame {
public:
    void Serialize(fw::Archive& ar) override;
    XpElement m_picture, m_animation;
    std::vector<XpElement> m_animationFrames;

private:
    friend class TCXpFrame;
    void SerializePicture(fw::Archive& ar);
};

class TCXpFrameList {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<std::unique_ptr<TCXpFrame>> m_frames;
};

class TCXpHeaderFooter {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::unique_ptr<TCXpDrawObj> m_graphic;
};

class TCXpPresentPage {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;  // the 68 setting bytes
    QByteArray m_text;   // 8-bit, without its terminator
    std::vector<XpElement> m_strokes;
};

class TCXpPage {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    XpElement m_runAround;
    std::unique_ptr<TCXpPresentPage> m_presentPage;
    TCXpHeaderFooter m_headerFooter[2];
    TCXpFrameList m_anchored, m_main, m_second;
    bool m_damaged = false;
};

} // namespace dcmg
