#include "shapes/tag.h"

#include <algorithm>

TCTag::TCTag()
{
    m_familyTag = kTagTag;
}

void TCTag::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    int32_t values[5] = {m_tipIndex, m_adjustValues[0], m_adjustValues[1], m_adjustValues[2], m_adjustValues[3]};
    SerializeFamilyValues(ar, kTagTag, values, 5, kFamilyReadFailedMessage);
    m_tipIndex = values[0];
    std::copy(values + 1, values + 5, m_adjustValues);
}

std::unique_ptr<TCDrawObj> TCTag::Clone() const
{
    auto copy = std::make_unique<TCTag>();
    copy->CopyFrom(*this);
    return copy;
}

void TCTag::CopyFrom(const TCTag& o)
{
    TCTemplate::CopyFrom(o);
    m_tipIndex = o.m_tipIndex;
}

void TCTag::CopyShapeFrom(const TCTemplate& other)
{
    if (auto* tag = dynamic_cast<const TCTag*>(&other))
        CopyFrom(*tag);
    else
        TCTemplate::CopyFrom(other);
}

void TCTag::ResetAdjustValues()
{
    std::fill(m_adjustValues, m_adjustValues + 4, -1);
}

namespace {
enum class PointerSide { None, Left, Right, Top, LeftBottom, Bottom };

PointerSide SideOf(int code)
{
    switch (code) {
    case 407: case 409: case 411: case 412: case 413: case 414: case 415: case 416: case 417: case 418:
    case 420: case 422: case 428: case 429: case 431: case 433: case 434:
        return PointerSide::Left;
    case 401: case 403: case 405: case 425: case 427:
        return PointerSide::Right;
    case 406: case 408: case 410: case 430: case 432:
        return PointerSide::Top;
    case 419: case 421: case 423: case 435:
        return PointerSide::LeftBottom;
    case 400: case 402: case 404: case 424: case 426: case 436:
        return PointerSide::Bottom;
    default:
        return PointerSide::None;
    }
}

// Default tip in the 900-unit grid of the body box; false for codes of no tag.
bool DefaultTip(int code, TPoint& tip)
{
    switch (code) {
    case 400: case 424: case 426: case 436: tip = {400, 1200}; return true;
    case 401: case 425: case 427: tip = {1200, 500}; return true;
    case 406: case 430: case 432: tip = {500, -300}; return true;
    case 407: case 431: case 433: tip = {-300, 400}; return true;
    case 402: case 404: tip = {450, 1200}; return true;
    case 403: case 405: tip = {1200, 450}; return true;
    case 408: case 410: tip = {450, -300}; return true;
    case 409: case 411: tip = {-300, 450}; return true;
    case 419: case 421: case 423: case 435: tip = {0, 1200}; return true;
    default:
        if ((code >= 412 && code <= 418) || code == 420 || code == 422 || code == 428 || code == 429 || code == 434) {
            tip = {-300, 900};
            return true;
        }
        return false;
    }
}
} // namespace

void TCTag::InitAdjustHandles()
{
    m_handlePoints.clear();
    m_textRect = GetFrameRect();
    const int32_t dw = int32_t(0.25 * FrameWidth());
    const int32_t dh = int32_t(0.25 * FrameHeight());
    switch (SideOf(m_shapeCode)) {
    case PointerSide::Left: m_textRect.left += dw; break;
    case PointerSide::Right: m_textRect.right -= dw; break;
    case PointerSide::Top: m_textRect.top += dh; break;
    case PointerSide::LeftBottom: m_textRect.left += dw; m_textRect.bottom -= dh; break;
    case PointerSide::Bottom: m_textRect.bottom -= dh; break;
    case PointerSide::None: break;
    }
    TPoint tip;
    if (!DefaultTip(m_shapeCode, tip))
        return;
    // The quarter shrink puts grid coordinates -300 and 1200 on the frame's edge.
    const double unit = 1.0 / 900;
    const double w = m_textRect.Width(), h = m_textRect.Height();
    m_handlePoints.push_back({int32_t(tip.x * w * unit) + m_textRect.left, int32_t(tip.y * h * unit) + m_textRect.top});
}
