// Record holders of the XP "Attribute" stream (page numbering, typesetting settings, fonts,
// paragraph and character attributes, styles, fields, default graphic attributes, bullets, the
// operation and table-manager records, label sheet, named items, presentation settings with
// their sounds) and of the records of "Contents" beside the pages (attachment list, form grid).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "xpelement.h"
#include "xprecords.h"

namespace fw {
class Archive;
}

namespace dcmg {

enum XpAttributeTag : uint32_t {
    kTagIndexSettings = 0x11010102,
    kTagFieldArray = 0x11010300,
    kTagField = 0x11010301,
    kTagBookmarkArray = 0x11010d00,
    kTagBookmark = 0x11010d01,
    kTagNote = 0x11010d02,
    kTagCaption = 0x11010d03,
    kTagCaptionArray = 0x11010e00,
    kTagBookBinding = 0x11010f00,
    kTagBulletArray = 0x11011000,
    kTagBullet = 0x11011001,
    kTagBulletLevel = 0x11011002,
    kTagAttachArray = 0x11011100,
    kTagAttachFile = 0x11011101,
    kTagTextAttArray = 0x11011200,
    kTagTextAtt = 0x11011201,
    kTagParaAttArray = 0x11011500,
    kTagParaAtt = 0x11011501,
    kTagFontArray = 0x11011600,
    kTagStyleArray = 0x11011a00,
    kTagStyle = 0x11011a01,
    kTagVectorArray = 0x11011b00,
    kTagLabel = 0x11011e00,
    kTagNamedItemList = 0x11011f00,
    kTagNamedItem = 0x11011f01,
    kTagSoundList = 0x11012000,
    kTagPagination = 0x11012100,
    kTagFormGrid = 0x13000000,
    kTagZelOp = 0x14000000,
    kTagTableManager = 0x15000000,
    kTagPresentObj = 0x20000000,
};

class TCXpPagination {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
};

class TCXpBookmarkArray {
public:
    void Serialize(fw::Archive& ar);
    // Appends a bookmark with the next id; its id, or 0 when the array has no record.
    uint16_t Append(const QByteArray& name);
    XpElement m_record;
    std::vector<XpElement> m_bookmarks;
};

// Bookmarks, footnote and endnote settings with their separator lines, captions, book binding.
class TCXpTypesetInfo {
public:
    void Serialize(fw::Archive& ar);
    TCXpBookmarkArray m_bookmarks;
    XpElement m_notes[2];
    TCXpDrawObj m_separators[2];
    XpElement m_captionArray;
    std::vector<XpElement> m_captions;
    XpElement m_bookBinding;
};

class TCXpFontArray {
public:
    void Serialize(fw::Archive& ar);
    uint32_t Count() const { return m_record.U32(0); }
    // The index of the face (8-bit, compared byte for byte); the old Korean face is added as a
    // copy of entry 0 when missing; 0 for any other missing face.
    uint16_t FindOrAddOldKoreanFont(const QByteArray& face);
    uint16_t AddOldKoreanFont();
    XpElement m_record;
};

// A table record followed by its items (paragraph and character attributes).
class TCXpAttArray {
public:
    TCXpAttArray(uint32_t tableTag, uint32_t tableSize, uint32_t itemTag, uint32_t itemSize)
        : m_tableTag(tableTag), m_tableSize(tableSize), m_itemTag(itemTag), m_itemSize(itemSize)
    {
    }
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<XpElement> m_items;

private:
    uint32_t m_tableTag, m_tableSize, m_itemTag, m_itemSize;
};

class TCXpParaAttArray : public TCXpAttArray {
public:
    TCXpParaAttArray() : TCXpAttArray(kTagParaAttArray, 100, kTagParaAtt, 96) {}
};

class TCXpTextAttArray : public TCXpAttArray {
public:
    TCXpTextAttArray() : TCXpAttArray(kTagTextAttArray, 44, kTagTextAtt, 40) {}
};

class TCXpBullet {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<XpElement> m_levels;
};

class TCXpStyleAtt {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::unique_ptr<TCXpBullet> m_bullet; // when byte 158 is set
};

class TCXpStyleAttArray {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<TCXpStyleAtt> m_styles;
};

class TCXpField {
public:
    void Serialize(fw::Archive& ar);
    uint32_t KindTag() const { return m_record.U32(0); }
    XpElement m_record;
    XpElement m_kind;  // the kind's record, when the kind has one
    XpElement m_nodes; // an index's character nodes (byte 6 of its settings)
};

class TCXpFieldArray {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<TCXpField> m_fields;
};

class TCXpBulletArray {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<TCXpBullet> m_bullets;
};

class TCXpZelOp {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record, m_vectors;
};

class TCXpTableManager {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
};

class TCXpLabel {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
};

// Stored named items are read and dropped: an XP document holds none.
class TCXpNamedItemList {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
};

class TCXpPresentSound {
public:
    void Serialize(fw::Archive& ar);
    // Appends the file's bytes as a new entry under name (8-bit text); the new entry count, or 0
    // when the file cannot be read or the list would outgrow what a reader takes.
    int AppendFile(const QString& path, const QByteArray& name);
    XpElement m_record; // the whole list is the fixed part
};

class TCXpPresentObj {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    TCXpPresentSound m_sounds;
};

class TCXpAttachArray {
public:
    void Serialize(fw::Archive& ar);
    int Count() const { return int(m_items.size()); }
    XpElement m_record;
    std::vector<XpElement> m_items;
};

class TCXpFormInfo {
public:
    void Serialize(fw::Archive& ar);
    // Recomputes the column and row positions from the grid's sizes and counts.
    void ComputeGrid();
    std::vector<int32_t> Positions() const;
    XpElement m_record;
};

// The "Attribute" stream: its fifteen items in stream order.
class TCXpAttributes {
public:
    void Serialize(fw::Archive& ar);
    TCXpPagination m_pagination;
    TCXpTypesetInfo m_typeset;
    TCXpFontArray m_fonts;
    TCXpParaAttArray m_paraAtts;
    TCXpTextAttArray m_textAtts;
    TCXpStyleAttArray m_styles;
    TCXpFieldArray m_fields;
    TCXpGrapAtt m_grapAtt;
    TCXpBulletArray m_bullets;
    TCXpZelOp m_zelOp;
    TCXpTableManager m_tableManager;
    TCXpLabel m_label;
    TCXpNamedItemList m_namedItems;
    TCXpPresentObj m_present;
};

} // namespace dcmg
