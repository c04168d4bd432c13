/*
 * Copies element bytes between the callers' vectors and the storage elements that TWriteElement
 * and TReadElement handle. A read fills the caller's ModelElement only after every check has
 * passed.
 */
#include "model/elementio.h"

#include <cstring>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "model/modelprompt.h"
#include "outside/docstore/docstore.h"

void WriteModelElement(fw::Archive& ar, uint32_t tag, const fw::RecordBuffer& fixed, std::span<const uint8_t> tail)
{
    ElementPtr e = NewElement(tag, uint32_t(fixed.size()), uint32_t(tail.size()));
    AllocElementParts(e.get());
    if (fixed.size())
        std::memcpy(e->fixed, fixed.data(), fixed.size());
    if (!tail.empty())
        std::memcpy(e->tail, tail.data(), tail.size());
    TWriteElement(ar, e.get());
}

bool ReadModelElement(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, ModelElement& out)
{
    ElementPtr e = NewElement(tag, fixedSize);
    try {
        if (!TReadElement(ar, e.get()))
            return false;
    } catch (const fw::UserException&) {
        // This handler must stand before the broader one, which would otherwise turn a
        // UserException into a plain false.
        throw;
    } catch (const fw::Exception&) {
        // A stream that breaks off inside an element is a damaged record like any other.
        return false;
    }
    // Checking the sizes against the pointers here keeps the copies below from reading through
    // null, and out stays untouched on failure.
    if (e->tag != tag || e->fixedSize != fixedSize || (fixedSize && !e->fixed) || (e->tailSize && !e->tail))
        return false;
    out.fixed.assign(e->fixed, e->fixed + fixedSize);
    if (e->tailSize)
        out.tail.assign(e->tail, e->tail + e->tailSize);
    else
        out.tail.clear();
    return true;
}

void FailModelRead(int stringId, std::initializer_list<int> args)
{
    ShowModelMessage(stringId, args);
    throw fw::UserException();
}
