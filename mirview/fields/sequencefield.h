// Sequence numbers of captions, and the small caption record kept for older archives. The
// renumbering that gives a sequence field its title belongs to the caption settings; inserting
// and removing captions come with the caption sheet.
#pragma once

#include "fields/field.h"

// Named after its caption label, "_" and its id; the parameter block is 12 bytes: reserved,
// caption setting id, 0-based sequence index (-1 until the first renumbering).
class TCField_Sequence : public TCField {
public:
    static constexpr uint32_t kParamSize = 12;

    explicit TCField_Sequence(CZelDoc* doc = nullptr);
    TCField_Sequence(CZelDoc* doc, uint32_t reserved, uint32_t captionSettingId);
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    bool IsAutoUpdate() const override { return true; }
    // Shows the stored title again (numbers come from the renumbering); 0 on a read-only document.
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;

    // The name up to its last "_" (empty without one), which is compared with label names.
    QString GetLabel() const;
    // 0 (or -1 for the index) when the block is short.
    uint32_t GetCaptionSettingId() const;
    int32_t GetSequenceIndex() const;
    void SetSequenceIndex(int32_t index);
};

// A caption record of archives: a byte (8 when made) and two ints; one further int is not stored.
class TCCaption {
public:
    void Serialize(fw::Archive& ar);

    uint8_t m_kind = 8;
    int32_t m_unstored = 200;
    int32_t m_first = 0;
    int32_t m_second = 0;
};
