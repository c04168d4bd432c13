#include "present/presentelement_p.h"

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "outside/docstore/docstore.h"

bool ReadAnySizeElement(fw::Archive& ar, uint32_t tag, uint32_t maxFixed, ModelElement& out)
{
    ElementPtr e = NewElement(tag, 0);
    try {
        if (!TReadElementAnySize(ar, e.get(), maxFixed))
            return false;
    } catch (const fw::Exception&) {
        // A stream that breaks off inside an element is a damaged record like any other.
        return false;
    }
    out.fixed.assign(e->fixed, e->fixed + e->fixedSize);
    if (e->tailSize)
        out.tail.assign(e->tail, e->tail + e->tailSize);
    else
        out.tail.clear();
    return true;
}
