/*
 * Works on the border and fill settings that describe one or more table cells. The six lines and
 * their states, indexed by the same slots, feed both halves: one matches them to a border preset
 * number, the other builds a sample frame and loads a pen from one outer line. The sample frame is
 * owned here and outlives single calls.
 */
#include "table/tableformat.h"

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "pictures/imgobj.h"

TCTableFormat::TCTableFormat() = default;

// The frame is released first so that Delete() alone disposes of it, not the smart pointer's
// deleter as well.
TCTableFormat::~TCTableFormat()
{
    if (m_sampleFrame)
        m_sampleFrame.release()->Delete();
}

// Any slot not listed, not just the right one, yields the right line.
const TCCellLine& TCTableFormat::LineOf(int slot) const
{
    switch (slot) {
    case kInnerVertical:
        return m_innerVertical;
    case kInnerHorizontal:
        return m_innerHorizontal;
    case kTop:
        return m_top;
    case kBottom:
        return m_bottom;
    case kLeft:
        return m_left;
    default:
        return m_right;
    }
}

// Returns 0 to 3, or -1 for no match. States 1,1,0,0,0,0 with equal inner lines give 3; the same
// states with differing ones give -1.
int TCTableFormat::ClassifyBorderPreset() const
{
    auto same = [](const TCCellLine& a, const TCCellLine& b) { return a.EqualsGeometry(b); };
    const int* s = m_lineStates;
    if (m_hasDiagonals)
        return -1;
    if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0 && s[4] == 0 && s[5] == 0)
        return 0;
    const bool outerEqual = same(m_left, m_top) && same(m_left, m_right) && same(m_left, m_bottom);
    if (m_singleCell)
        return outerEqual ? 1 : -1;
    const bool innerEqual = same(m_innerVertical, m_innerHorizontal);
    if (s[0] == 1 && s[1] == 1 && s[2] == 0 && s[3] == 0 && s[4] == 0 && s[5] == 0)
        return innerEqual ? 3 : -1;
    if (s[0] == 0 && s[1] == 0 && s[2] == 1 && s[3] == 1 && s[4] == 1 && s[5] == 1)
        return outerEqual ? 2 : -1;
    if (s[0] == 1 && s[1] == 1 && s[2] == 1 && s[3] == 1 && s[4] == 1 && s[5] == 1)
        return outerEqual && innerEqual && same(m_left, m_innerVertical) ? 1 : -1;
    return -1;
}

// A later call keeps the existing sample, whatever cellFrame is, and refreshes only the pen and
// fill kind.
void TCTableFormat::PrepareSample(CZelDoc* doc, TCFrame* cellFrame)
{
    if (!doc)
        return;
    if (!m_sampleFrame) {
        if (cellFrame && (cellFrame->m_flags & TCFrame::kFlagPicture)) {
            // A copy of the picture-filled cell frame without its text or graphic attributes.
            m_sampleFrame.reset(cellFrame->CopyTo(nullptr));
            m_sampleFrame->TakeContent().reset();
            m_sampleFrame->SetGrapAtt(nullptr);
        } else {
            auto picture = std::make_unique<TCImgObj>();
            picture->SetImageStack(doc->GetImgStack());
            m_sampleFrame = std::move(picture);
        }
    }
    // The display pen: the first outer line the described cells agree on.
    TCCellLine display;
    // If all four are mixed, the default-constructed line is used.
    for (int slot : {kLeft, kTop, kRight, kBottom})
        if (m_lineStates[slot] != kMixed) {
            display = LineOf(slot);
            break;
        }
    TCDPen& pen = m_fill.m_pen;
    pen.m_style = display.m_kind;
    pen.m_width = display.m_width;
    pen.m_color = display.m_colour;
    pen.m_backColor = display.m_secondColour;
    pen.m_pattern = uint8_t(display.m_style);
    pen.UpdateWidthMetrics();
    m_fillKind = m_fill.GetFillCategory();
}
