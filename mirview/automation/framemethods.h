// The rectangle arithmetic of the frame sizing methods (integer, as the methods compute it).
#pragma once

#include <cstdint>

#include "model/modeltypes.h"

// A frame rectangle mapped linearly from one rectangle onto another (the products first); a side
// of no width or height maps to 1..2.
TRect MapFrameRect(const TRect& frame, const TRect& from, const TRect& to);
// A rectangle given a new width and height with the handle that stays in place: 0 the centre
// (halves toward minus infinity), 1-4 the corners, 5-8 the sides; other handles change nothing.
TRect ScaleAboutHandle(const TRect& r, int32_t w, int32_t h, int handle);
