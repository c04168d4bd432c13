#include "shapes/star.h"

#include <algorithm>

TCStar::TCStar()
{
    m_familyTag = kStarTag;
}

void TCStar::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    // Stars have always written their element under the placard tag.
    SerializeFamilyValues(ar, kPlacardTag, m_adjustValues, 4, kFamilyReadFailedMessage);
}

std::unique_ptr<TCDrawObj> TCStar::Clone() const
{
    auto copy = std::make_unique<TCStar>();
    copy->CopyFrom(*this);
    return copy;
}

void TCStar::InitAdjustHandles()
{
    // Half way down the upper half: inner radius half the outer one.
    m_handlePoints = {{(m_frameRect.left + FrameWidth()) >> 1, (m_frameRect.top + FrameHeight()) >> 2}};
}

void TCStar::ResetAdjustValues()
{
    std::fill(m_adjustValues, m_adjustValues + 4, -1);
}
