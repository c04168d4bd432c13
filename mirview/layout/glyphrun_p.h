// Internals shared by the glyph-run and run-output code.
#pragma once

#include "docfile/zeldoc.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

// A document's character attribute table as the node tests read it.
class TCDocTextAtts : public TCTextAttSource {
public:
    explicit TCDocTextAtts(CZelDoc* doc) : m_doc(doc) {}
    const uint8_t* GetTextAttRecord(uint16_t index) const override
    {
        const TCTextAttArray* atts = m_doc ? m_doc->GetTextAttArray() : nullptr;
        return atts ? atts->GetAtOrDefault(index).data() : nullptr;
    }
    QString GetHangulFaceName(uint16_t index) const override
    {
        const uint8_t* rec = GetTextAttRecord(index);
        return rec && m_doc ? m_doc->GetFontName(fw::GetU16(rec)) : QString();
    }

private:
    CZelDoc* m_doc;
};
