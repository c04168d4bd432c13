#include "model/frame.h"

void TCFrame::CopyFrom(const TCFrame& other)
{
    if (&other == this)
        return;
    m_page = other.m_page;
    m_id = other.m_id;
    m_ownerFrameId = other.m_ownerFrameId;
    m_type = other.m_type;
    m_textDirection = other.m_textDirection;
    m_basis = other.m_basis;
    m_reserved = other.m_reserved;
    m_flags = other.m_flags;
    m_offsetX = other.m_offsetX;
    m_offsetY = other.m_offsetY;
    m_rect = other.m_rect;
    m_margins = other.m_margins;
    m_insets = other.m_insets;
    for (int i = 0; i < 4; ++i)
        m_corners[i] = other.m_corners[i];
    m_refPoint = other.m_refPoint;
    m_tableCell = other.m_tableCell;
    m_anchorLine = other.m_anchorLine;
    m_anchorIndex = other.m_anchorIndex;
    m_zOrder = other.m_zOrder;
    m_anchorOffsetX = other.m_anchorOffsetX;
    m_anchorOffsetY = other.m_anchorOffsetY;
    m_work[2] = other.m_work[2];
    m_pagePtr = other.m_pagePtr;
}

TCFrame* TCFrame::CopyTo(TCFrame* target)
{
    if (!target)
        target = new TCFrame;
    if (m_anchorLine)
        StoreAnchorOffset();
    target->CopyFrom(*this);
    return target;
}

void TCFrame::SetImageFillFlag(bool on)
{
    if (on)
        m_flags |= kFlagPicture;
    else
        m_flags &= ~kFlagPicture;
}
