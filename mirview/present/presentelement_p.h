// Reading the presentation elements whose fixed part has no single size: a memo, a point list
// or the sound files lie inside it, so the reader learns the size from the stream.
#pragma once

#include <cstdint>

#include "model/elementio.h"

namespace fw {
class Archive;
}

// Reads the next element with this tag whatever its fixed size, up to maxFixed bytes. False when
// the next element carries another tag, claims more bytes than the stream still holds or than
// maxFixed, or is damaged; an element refused for its tag or size is left unread.
bool ReadAnySizeElement(fw::Archive& ar, uint32_t tag, uint32_t maxFixed, ModelElement& out);
