/*
 * Moves XP elements between docstore's allocated form and plain byte vectors. Reading copies both
 * parts out of a temporary docstore element, and writing builds a new one of the sizes asked for.
 * In between, callers get and set little-endian fields by offset: reads past the end give zeros,
 * while writes there grow the fixed part.
 */
#include "xpelement.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

namespace dcmg {

uint16_t XpElement::U16(size_t off) const
{
    // A field that straddles the end is built bytewise: with three bytes 1, 2, 3 held, U16(2) is
    // 3.
    return off + 2 <= fixed.size() ? fw::GetU16(fixed.data() + off) : uint16_t(U8(off) | U8(off + 1) << 8);
}

uint32_t XpElement::U32(size_t off) const
{
    return off + 4 <= fixed.size() ? fw::GetU32(fixed.data() + off) : uint32_t(U16(off) | U16(off + 2) << 16);
}

void XpElement::SetU16(size_t off, uint16_t v)
{
    if (fixed.size() < off + 2)
        fixed.resize(off + 2);
    fw::PutU16(fixed.data() + off, v);
}

void XpElement::SetU32(size_t off, uint32_t v)
{
    if (fixed.size() < off + 4)
        fixed.resize(off + 4);
    fw::PutU32(fixed.data() + off, v);
}

XpElement ReadXpElement(fw::Archive& ar, uint32_t tag, uint32_t xpSize)
{
    ElementPtr h = NewElement(tag, 0);
    // The fixed size is the stored one; docstore checks it and the tail's size against the
    // bytes left in the stream before allocating.
    if (!TReadElementAnySize(ar, h.get(), kMaxXpFixed))
        throw fw::UserException();
    XpElement e;
    // Taken from the element read, since the requested tag may be 0.
    e.tag = h->tag;
    e.present = true;
    if (h->fixedSize)
        e.fixed.assign(h->fixed, h->fixed + h->fixedSize);
    if (h->tailSize)
        e.tail.assign(h->tail, h->tail + h->tailSize);
    // Only ever lengthens: a stored part larger than xpSize is kept whole.
    if (e.fixed.size() < xpSize)
        e.fixed.resize(xpSize, 0);
    return e;
}

void WriteXpElement(fw::Archive& ar, const XpElement& e, uint32_t fixedSize, uint32_t tailSize)
{
    ElementPtr h = NewElement(e.tag, fixedSize, tailSize);
    AllocElementParts(h.get());
    if (fixedSize)
        std::copy_n(e.fixed.begin(), std::min<size_t>(fixedSize, e.fixed.size()), h->fixed);
    if (tailSize)
        std::copy_n(e.tail.begin(), std::min<size_t>(tailSize, e.tail.size()), h->tail);
    TWriteElement(ar, h.get());
}

} // namespace dcmg
