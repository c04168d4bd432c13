// TCPlacard: the auto-shape family of ribbons, scrolls, waves and the folded-corner note (codes
// 129, 300-302, 305-307, 310-312, 315, 316). It adds the wing size and four adjust values, stored
// in their own element, and places the default adjust handles of each code. Handle dragging and
// the outlines are built on it.
#pragma once

#include "shapes/template.h"

class TCPlacard : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 20;
    static constexpr int kFamilyReadFailedMessage = 472;

    TCPlacard();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base and the wing size; the adjust values are not copied.
    void CopyFrom(const TCPlacard& other);
    void CopyShapeFrom(const TCTemplate& other) override;

    void InitAdjustHandles() override;
    void ResetAdjustValues() override;
    int HasAdjustHandles() const override { return 1; }
    void BuildOutline() override;
    void BuildSecondPath() override;
    std::vector<uint16_t> GetSiteSides() const override { return {}; }
    void ConstrainHandlePoint(TPoint& point, int index) override;
    void MoveAdjustHandle(TPoint& point, int index) override;
    void DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index) override;
    int GetHandleCursor(int index) const override;
    // The wave step follows the width; then the base rescale.
    int ScaleToRect(const TRect& rect) override;
    using TCTemplate::ScaleToRect;
    // The figure of the waves (outline and second path alike).
    static void WaveFigure(TCShapePath& path, int code, int32_t W, int32_t H, int32_t Y0, int32_t V);

    // Notch depth of ribbons, wave step of waves; codes that never set it keep 0.
    int32_t m_wingSize = 0;
    int32_t m_adjustValues[4] = {-1, -1, -1, -1};
};
