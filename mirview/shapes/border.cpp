/*
 * Keeps the eight adjust values that border shapes add to their template: stores, copies, seeds
 * and resets them, and supplies the two angle helpers that turn stored degrees into points.
 * Serialize and CopyFrom handle the base part first, then the values. The path builders read these
 * slots, so seeding has to come before a build of code 127 or 128.
 */
#include "shapes/border.h"

#include <algorithm>
#include <cmath>

TCBorder::TCBorder()
{
    m_familyTag = kBorderTag;
}

void TCBorder::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    SerializeFamilyValues(ar, kBorderTag, m_adjustValues, 8, kFamilyReadFailedMessage);
}

std::unique_ptr<TCDrawObj> TCBorder::Clone() const
{
    auto copy = std::make_unique<TCBorder>();
    copy->CopyFrom(*this);
    return copy;
}

void TCBorder::CopyFrom(const TCBorder& o)
{
    TCTemplate::CopyFrom(o);
    std::copy(o.m_adjustValues, o.m_adjustValues + 8, m_adjustValues);
}

int TCBorder::CopyFromWithAttachments(const TCBorder& o, int withAttachments)
{
    CopyFrom(o);
    if (!withAttachments)
        return 0;
    m_attachments = o.m_attachments;
    return int(m_attachments.size());
}

void TCBorder::CopyShapeFrom(const TCTemplate& other)
{
    if (auto* border = dynamic_cast<const TCBorder*>(&other))
        CopyFrom(*border);
    else
        TCTemplate::CopyFrom(other);
}

void TCBorder::InitAdjustHandles()
{
    m_handlePoints.clear();
    // Tenths and fifths of the 4000-unit design grid of the two banded shapes.
    const int32_t tenth = 400, fifth = 800;
    // Fills slots 2 to 5 only; slots 0, 1, 6 and 7 keep what they held.
    if (m_shapeCode == 127) {
        const int32_t v[4] = {0, 180, tenth, tenth};
        std::copy(v, v + 4, m_adjustValues + 2);
    } else if (m_shapeCode == 128) {
        const int32_t v[8] = {0, 30, 0, 180, tenth, tenth, fifth, fifth};
        std::copy(v, v + 8, m_adjustValues);
    }
}

void TCBorder::ResetAdjustValues()
{
    // -1 means unset: CornerRadius then takes its default, while 0 is a real radius.
    std::fill(m_adjustValues, m_adjustValues + 8, -1);
}

TPoint PointAtAngle(const TPoint& centre, int radius, double angle)
{
    return {centre.x + int32_t(radius * std::cos(angle)), centre.y - int32_t(radius * std::sin(angle))};
}

double DegreesToRadians(int degrees)
{
    return degrees * 6.283185307 * 0.002777777777777778;
}
