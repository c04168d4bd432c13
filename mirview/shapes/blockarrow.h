// TCBlockArrow: the auto-shape family of block arrows and arrow callouts (codes 500-571 and
// 600-621). It adds fourteen adjust values A0 to A13 (head lengths and widths, shaft widths and
// callout box sizes), stored in their own element. Handle defaults, outlines and handle drags are
// built on it.
#pragma once

#include "shapes/template.h"

class TCBlockArrow : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 56;
    static constexpr int kFamilyReadFailedMessage = 468;

    TCBlockArrow();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base and all fourteen adjust values.
    void CopyFrom(const TCBlockArrow& other);
    void CopyShapeFrom(const TCTemplate& other) override;

    // A6 to A13 back to unset; the head and shaft values stay.
    void ResetAdjustValues() override;
    int HasAdjustHandles() const override { return 1; }

    int32_t m_adjust[14] = {0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
};
