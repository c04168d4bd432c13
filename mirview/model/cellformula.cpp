/*
 * Keeps the two texts of a cell formula in one byte block that has the same layout as its stored
 * record. Setting, copying and reading all rewrite whole fields with zeros after the text, so
 * records with equal texts have equal bytes.
 */
#include "model/cellformula.h"

#include "framework/archive.h"
#include "framework/prompt.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/modelhooks.h"

void TCCellFormula::SetField(size_t off, const QString& text)
{
    // One unit is kept for the terminator: 255 units fit, 256 are refused.
    if (size_t(text.size()) > kFieldUnits - 1)
        return;
    for (size_t i = 0; i < kFieldUnits; ++i)
        fw::PutU16(m_b.data() + off + 2 * i, i < size_t(text.size()) ? text[qsizetype(i)].unicode() : 0);
}

QString TCCellFormula::GetField(size_t off) const
{
    return fw::RecordView(m_b.data(), kSize).Utf16z(off, kFieldUnits);
}

void TCCellFormula::CopyFromBuffer(const uint8_t* buffer)
{
    const fw::RecordView v(buffer, kSize);
    // The formula starts at byte 0, the format at byte 512.
    for (size_t off : {size_t(0), kFieldUnits * 2}) {
        // A field without a terminator keeps all 256 units; the rest of a shorter one is zero.
        const QString text = v.Utf16z(off, kFieldUnits);
        for (size_t i = 0; i < kFieldUnits; ++i)
            fw::PutU16(m_b.data() + off + 2 * i, i < size_t(text.size()) ? text[qsizetype(i)].unicode() : 0);
    }
}

void TCCellFormula::Assign(const TCCellFormula* other)
{
    if (!other)
        Clear();
    else
        CopyFromBuffer(other->m_b.data());
}

void TCCellFormula::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(kSize);
        b.Bytes(0, m_b.data(), kSize);
        WriteModelElement(ar, kTag, b);
        return;
    }
    ModelElement e;
    // The caption is passed along with the message here, and the exception is thrown before the
    // old texts are touched.
    if (!ReadModelElement(ar, kTag, kSize, e)) {
        ModelShowMessage(kReadFailedMessage, kReadFailedCaption, fw::MB_OK);
        throw fw::UserException();
    }
    CopyFromBuffer(e.fixed.data());
}
