// TCBorder: the auto-shape family of the basic shapes, framed boxes and lines, flowchart symbols
// and explosions (codes 0-128, 200-241, 313, 318). It adds eight adjust values, stored in their
// own element, with the defaults of the block arc (127) and the circular arrow (128). Borders
// have no adjust handles.
#pragma once

#include "shapes/template.h"

class TCBorder : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 32;
    static constexpr int kFamilyReadFailedMessage = 467;

    TCBorder();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base and the eight adjust values; the preview mode is not copied.
    void CopyFrom(const TCBorder& other);
    void CopyShapeFrom(const TCTemplate& other) override;

    void InitAdjustHandles() override;
    void ResetAdjustValues() override;

    // Set only by the border page preview: rounded boxes get a small fixed corner radius.
    int32_t m_previewMode = 0;
    int32_t m_adjustValues[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The point at an angle (radians) on a circle; y grows downward, so angles turn counter-clockwise.
TPoint PointAtAngle(const TPoint& centre, int radius, double angle);
// Whole degrees to radians on the builders' scale (a full turn of 6.283185307).
double DegreesToRadians(int degrees);
