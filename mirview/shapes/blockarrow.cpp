/*
 * Stores, copies and resets a block arrow's adjust values on top of the template's own state;
 * Clone and CopyShapeFrom go through CopyFrom, so that all fourteen values travel along.
 */
#include "shapes/blockarrow.h"

#include <algorithm>

TCBlockArrow::TCBlockArrow()
{
    m_familyTag = kBlockArrowTag;
}

void TCBlockArrow::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    SerializeFamilyValues(ar, kBlockArrowTag, m_adjust, 14, kFamilyReadFailedMessage);
}

std::unique_ptr<TCDrawObj> TCBlockArrow::Clone() const
{
    auto copy = std::make_unique<TCBlockArrow>();
    copy->CopyFrom(*this);
    return copy;
}

void TCBlockArrow::CopyFrom(const TCBlockArrow& o)
{
    TCTemplate::CopyFrom(o);
    std::copy(o.m_adjust, o.m_adjust + 14, m_adjust);
}

void TCBlockArrow::CopyShapeFrom(const TCTemplate& other)
{
    // Another family's shape lacks these values, so only its base part is copied.
    if (auto* arrow = dynamic_cast<const TCBlockArrow*>(&other))
        CopyFrom(*arrow);
    else
        TCTemplate::CopyFrom(other);
}

void TCBlockArrow::ResetAdjustValues()
{
    std::fill(m_adjust + 6, m_adjust + 14, -1);
}
