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
    void BuildOutline() override;
    void BuildSecondPath() override;
    void BuildSites() override;
    // Rounded boxes are rebuilt (their corner radius stays in twips); the others scale.
    int ScaleToRect(const TRect& rect) override;
    using TCTemplate::ScaleToRect;
    // The copy of an undo snapshot: with the flag the attachments too; returns their count.
    int CopyFromWithAttachments(const TCBorder& other, int withAttachments);
    // Corner radius of the rounded boxes for the current frame.
    int32_t CornerRadius() const;
    // An adjust value held to the builders' range.
    int32_t AV(int i) const;

    // Set only by the border page preview: rounded boxes get a small fixed corner radius.
    int32_t m_previewMode = 0;
    int32_t m_adjustValues[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The point at an angle (radians) on a circle; y grows downward, so angles turn counter-clockwise.
TPoint PointAtAngle(const TPoint& centre, int radius, double angle);
// A ray of the sun about the origin (y not negated): the tip at r2, the two base points at
// r1 + r3 turned by plus and minus delta.
void RayTrianglePoints(double theta, double delta, double r1, double r2, double r3, TPoint& firstBase, TPoint& tip,
                       TPoint& secondBase);
// Whole degrees to radians on the builders' scale (a full turn of 6.283185307).
double DegreesToRadians(int degrees);
