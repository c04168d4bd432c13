#include "editing/zelop.h"

#include <utility>

#include "framework/archive.h"
#include "framework/records.h"
#include "model/elementio.h"

namespace {
TCZelOp::UserOptionsFilter g_userOptions = nullptr;
}

// ---- TCVectorArray ----

TPoint TCVectorArray::GetPagePosition(int pageNumber) const
{
    if (pageNumber < 1 || size_t(pageNumber) > m_entries.size())
        return {};
    return m_entries[size_t(pageNumber) - 1];
}

void TCVectorArray::SetPagePosition(int pageNumber, TPoint position)
{
    if (pageNumber >= 1 && size_t(pageNumber) <= m_entries.size())
        m_entries[size_t(pageNumber) - 1] = position;
}

void TCVectorArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.U32(0, uint32_t(m_entries.size()));
        fw::RecordBuffer tail(8 * m_entries.size());
        for (size_t i = 0; i < m_entries.size(); ++i) {
            tail.I32(8 * i, m_entries[i].x);
            tail.I32(8 * i + 4, m_entries[i].y);
        }
        WriteModelElement(ar, kTag, r, tail.bytes());
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const uint32_t count = e.View().U32(0);
    if (uint64_t(count) * 8 != e.tail.size())
        FailModelRead(kReadFailedMessage);
    const fw::RecordView t(e.tail);
    m_entries.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_entries[i] = {t.I32(8 * i), t.I32(8 * i + 4)};
}

// ---- TCZelOp ----

TCZelOp::UserOptionsFilter TCZelOp::SetUserOptionsFilter(UserOptionsFilter filter)
{
    return std::exchange(g_userOptions, filter);
}

void TCZelOp::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_resolutionX);
        r.I32(4, m_resolutionY);
        r.U32(8, m_optionBits);
        r.I16(14, m_zoom);
        r.I16(16, m_firstPageOnScreen);
        r.I16(18, m_lastPageOnScreen);
        r.I32(20, m_scrollX);
        r.I32(24, m_scrollY);
        r.I32(28, m_extentWidth);
        r.I32(32, m_extentHeight);
        r.I16(44, m_mouseMode);
        WriteModelElement(ar, kTag, r);
        m_pagePositions.Serialize(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_resolutionX = v.I32(0);
    m_resolutionY = v.I32(4);
    m_optionBits = v.U32(8);
    m_zoom = v.I16(14);
    m_firstPageOnScreen = v.I16(16);
    m_lastPageOnScreen = v.I16(18);
    m_scrollX = v.I32(20);
    m_scrollY = v.I32(24);
    m_extentWidth = v.I32(28);
    m_extentHeight = v.I32(32);
    m_mouseMode = v.I16(44);
    if (g_userOptions)
        m_optionBits = g_userOptions(m_optionBits);
    m_pagePositions.Serialize(ar);
}
