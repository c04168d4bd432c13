#include "shapes/placard.h"

#include <algorithm>

TCPlacard::TCPlacard()
{
    m_familyTag = kPlacardTag;
}

void TCPlacard::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    int32_t values[5] = {m_wingSize, m_adjustValues[0], m_adjustValues[1], m_adjustValues[2], m_adjustValues[3]};
    SerializeFamilyValues(ar, kPlacardTag, values, 5, kFamilyReadFailedMessage);
    m_wingSize = values[0];
    std::copy(values + 1, values + 5, m_adjustValues);
}

std::unique_ptr<TCDrawObj> TCPlacard::Clone() const
{
    auto copy = std::make_unique<TCPlacard>();
    copy->CopyFrom(*this);
    return copy;
}

void TCPlacard::CopyFrom(const TCPlacard& o)
{
    TCTemplate::CopyFrom(o);
    m_wingSize = o.m_wingSize;
}

void TCPlacard::CopyShapeFrom(const TCTemplate& other)
{
    if (auto* placard = dynamic_cast<const TCPlacard*>(&other))
        CopyFrom(*placard);
    else
        TCTemplate::CopyFrom(other);
}

void TCPlacard::ResetAdjustValues()
{
    std::fill(m_adjustValues, m_adjustValues + 4, -1);
}

void TCPlacard::InitAdjustHandles()
{
    m_handlePoints.clear();
    const int32_t W = FrameWidth(), H = FrameHeight();
    const int32_t t = int32_t(H * 0.1);
    const int32_t g = int32_t(H - H * 0.1);
    const int32_t roll = std::min(int32_t(W * 0.1), t);
    auto& h = m_handlePoints;
    switch (m_shapeCode) {
    case 129:
        h = {{W - int32_t(W * 0.3), H - int32_t(H * 0.3)}};
        break;
    case 300: case 310:
        m_wingSize = W >> 3;
        h = {{int32_t(W * 0.25), 0}, {W >> 1, g}, {W >> 3, H - (g >> 1)}};
        break;
    case 305: case 315:
        m_wingSize = W >> 3;
        h = {{int32_t(W * 0.25), H}, {W >> 1, t}, {W >> 3, (H - t) >> 1}};
        break;
    case 301:
        m_wingSize = W >> 3;
        h = {{int32_t(W * 0.25), 0}, {W >> 1, H - 2 * t}, {W >> 3, H - ((H - 2 * t) >> 1) - t}};
        break;
    case 306:
        m_wingSize = W >> 3;
        h = {{int32_t(W * 0.25), H}, {W >> 1, 2 * t}, {W >> 3, H >> 1}};
        break;
    case 302:
        h = {{W >> 1, roll}};
        break;
    case 311:
        h = {{roll, H >> 1}};
        break;
    case 316:
        h = {{W - roll, H >> 1}};
        break;
    case 307:
        m_wingSize = int32_t(W * 0.1);
        h = {{0, int32_t(H * 0.05)}};
        break;
    case 312:
        m_wingSize = int32_t(W * 0.05);
        h = {{0, int32_t(H * 0.05)}};
        break;
    default:
        break;
    }
}
