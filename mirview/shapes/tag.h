// TCTag: the auto-shape family of callouts made of a body and a pointer to a free tip (codes
// 400-436). The tip is its one adjust handle. It stores the tip's index in the outline and four
// adjust values in its own element, and places the body box and the default tip of each code.
// Outlines and tip dragging are built on it.
#pragma once

#include "shapes/template.h"

class TCTag : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 20;
    static constexpr int kFamilyReadFailedMessage = 474;

    TCTag();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base and the tip index; the adjust values are not copied.
    void CopyFrom(const TCTag& other);
    void CopyShapeFrom(const TCTemplate& other) override;

    void InitAdjustHandles() override;
    void ResetAdjustValues() override;
    int HasAdjustHandles() const override { return 1; }
    void BuildOutline() override;
    void BuildSecondPath() override;
    std::vector<uint16_t> GetSiteSides() const override { return {}; }
    // The tip goes where it is dragged; the frame grows to take it in and everything moves so
    // that the frame starts at (0, 0) again. The point is given back moved too.
    void MoveAdjustHandle(TPoint& point, int index) override;
    // The rubber band of a tip drag; the rectangle's top-left is the shape's device origin.
    void DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index) override;

    // Index of the tip in the outline; set by every outline build, 0 before the first.
    int32_t m_tipIndex = 0;
    int32_t m_adjustValues[4] = {-1, -1, -1, -1};
};
