// The faces Hanja are drawn in. No Hanja fonts come with the library and nothing is installed:
// KS X 1001 Hanja are drawn in 바탕 (the program's face substitution finds an installed Korean
// serif face), extended Hanja in an installed CJK face that covers them. Extended Hanja are
// offered only while such a face is installed. User-interface thread.
#pragma once

#include <QString>

#include <cstdint>

namespace fw {
class DC;
}

namespace sino {

class HanjaCode;

inline constexpr char16_t kPlane0Face[] = u"바탕";

// The installed face that covers the extended Hanja, or empty (also without a GUI application).
QString ExtendedHanjaFace();
// The face of a plane: plane 0 바탕, planes 1 to 3 ExtendedHanjaFace() (바탕 when none).
QString HanjaFaceForPlane(int plane);
// Draws the code's character at the context's current position (the callers set current-position
// alignment) in the face of its plane, at font height size + 1, in plane0Colour or
// extendedColour (0x00BBGGRR); 0 for a null context or a code outside the range, else 1.
int DrawHanja(const HanjaCode& code, fw::DC* dc, int size, uint32_t plane0Colour, uint32_t extendedColour);

// Test support: 1 or 0 forces the answer of ExtendedHanjaAvailable, -1 detects again; returns
// the setting before.
int ForceExtendedHanja(int forced);

} // namespace sino
