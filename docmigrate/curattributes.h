// Record holders of the current format's "Attribute" stream (page numbering, typesetting
// settings, fonts, paragraph and character attributes, styles with their bullets, fields, default
// graphic attributes, bullets, operation and table-manager records, label sheet, named items,
// presentation settings with their sounds) and of the form grid in "Contents".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "currecords.h"

namespace dcmg {

class TC2005FormInfo {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
};

class TC2005Pagination {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
};

class TC2005BkMkArray {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_bookmarks;
};

// Footnote or endnote settings and their separator line.
class TC2005Note {
public:
    TC2005Note() { m_separator.Reset(); }
    void Serialize(fw::Archive& ar);
    Element m_record;
    TC2005DrawObj m_separator;
};

class TC2005CapEnvArray {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_items;
};

class TC2005TypesetInfo {
public:
    void Serialize(fw::Archive& ar);
    TC2005BkMkArray m_bookmarks;
    TC2005Note m_notes[2];
    TC2005CapEnvArray m_captions;
    Element m_bookBinding;
};

// A table record followed by its count (i32 at 0) of fixed-size items.
class TC2005AttArray {
public:
    TC2005AttArray(uint32_t tableTag, uint32_t tableSize, uint32_t itemTag, uint32_t itemSize)
        : m_tableTag(tableTag), m_tableSize(tableSize), m_itemTag(itemTag), m_itemSize(itemSize)
    {
    }
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_items;

private:
    uint32_t m_tableTag, m_tableSize, m_itemTag, m_itemSize;
};

class TC2005Bullet {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<Element> m_levels;
};

class TC2005StyleAtt {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::unique_ptr<TC2005Bullet> m_bullet; // when byte 158 is set
};

class TC2005StyleAttArray {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005StyleAtt> m_styles;
};

class TC2005Field {
public:
    void Serialize(fw::Archive& ar);
    uint32_t KindTag() const { return m_record.U32(0); }
    Element m_record;
    Element m_kind;  // the kind's record, when the kind has one
    Element m_nodes; // an index's character nodes (byte 6 of its record)
};

class TC2005FieldArray {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005Field> m_fields;
};

class TC2005BulletArray {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
    std::vector<TC2005Bullet> m_bullets;
};

class TC2005ZelOp {
public:
    void Serialize(fw::Archive& ar);
    Element m_record, m_vectors;
};

// Records of one element each: table manager, label sheet.
class TC2005Single {
public:
    TC2005Single(uint32_t tag, uint32_t size) : m_tag(tag), m_size(size) {}
    void Serialize(fw::Archive& ar);
    Element m_record;

private:
    uint32_t m_tag, m_size;
};

// Stored named items are read and dropped; the list is written empty.
class TC2005NamedItemList {
public:
    void Serialize(fw::Archive& ar);
    Element m_record;
};

// Presentation settings and their sound list (entries: two numbers, a name, the sound's bytes).
class TC2005PresentObj {
public:
    void Serialize(fw::Archive& ar);
    struct Sound {
        uint32_t a = 0, b = 0;
        QString name;
        std::vector<uint8_t> data;
    };
    Element m_record;
    std::vector<Sound> m_sounds;
};

// The "Attribute" stream in its stream order.
class TC2005Attributes {
public:
    void Serialize(fw::Archive& ar);
    TC2005Pagination m_pagination;
    TC2005TypesetInfo m_typeset;
    Element m_fonts;
    TC2005AttArray m_paraAtts{0x11011500, 100, 0x11011501, 96};
    TC2005AttArray m_textAtts{0x11011200, 44, 0x11011201, 40};
    TC2005StyleAttArray m_styles;
    TC2005FieldArray m_fields;
    TC2005GrapAtt m_grapAtt;
    TC2005BulletArray m_bullets;
    TC2005ZelOp m_zelOp;
    TC2005Single m_tableManager{0x15000000, 4};
    TC2005Single m_label{0x11011e00, 52};
    TC2005NamedItemList m_namedItems;
    TC2005PresentObj m_present;
};

} // namespace dcmg
