// TCStar: the auto-shape family of regular stars (codes 303, 304, 308, 309, 314, 317, 319). Its one
// adjust handle sets the depth of the points. It stores four adjust values in an element that
// carries the placard family's tag; the frame record's family tag tells the two apart.
#pragma once

#include "shapes/template.h"

class TCStar : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 16;
    static constexpr int kFamilyReadFailedMessage = 467;

    TCStar();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base only; the adjust values are not copied.
    void CopyFrom(const TCStar& other) { TCTemplate::CopyFrom(other); }

    void InitAdjustHandles() override;
    void ResetAdjustValues() override;
    int HasAdjustHandles() const override { return 1; }
    void BuildOutline() override;
    void BuildSecondPath() override;
    std::vector<uint16_t> GetSiteSides() const override { return {}; }
    // The handle slides on the vertical centre line of the upper half.
    void ConstrainHandlePoint(TPoint& point, int index) override;
    void MoveAdjustHandle(TPoint& point, int index) override;
    void DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index) override;
    int GetHandleCursor(int) const override { return 31; }

    // The number of points of a star code, 0 for others.
    static int PointCount(int code);
    // 2n points from the top outer point counter-clockwise, one closed figure.
    static void AppendStarPoints(TCShapePath& path, int cx, int cy, double outer, double inner, double sx, double sy,
                                 int n);

    int32_t m_adjustValues[4] = {-1, -1, -1, -1};
};
