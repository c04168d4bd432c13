// Single frames as classic metafiles, for the slide show's items and animated pictures.
#include <algorithm>

#include "framework/gdi/metafile.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/page.h"
#include "pictures/animate.h"
#include "pictures/imgobj.h"
#include "view/pagedraw.h"

namespace {

// Draws frame alone into a metafile whose window is w by h device units, the frame's top-left
// corner at (left, top) of the device.
std::vector<uint8_t> FrameMetafile(const TCPage& page, TCDrawContext ctx, TCFrame& frame, int left, int top, int w,
                                   int h)
{
    ScopedDrawState state;
    RunDrawFlags().currentPageNumber = page.m_pageNumber;
    fw::WmfRecorder wmf(fw::WmfRecorder::Units::Logical, ctx.dpiX);
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    wmf.SetWindowOrg(0, 0);
    wmf.SetWindowExt(std::max(1, w), std::max(1, h));
    ctx.originX -= left;
    ctx.originY -= top;
    ctx.dcKind = 4;
    ctx.pass = 0;
    frame.Draw(&wmf, &ctx);
    return wmf.Finish();
}

} // namespace

std::vector<uint8_t> TCPage::RenderFrameMetafile(TCDrawContext* ctx, TCFrame* frame)
{
    if (!frame || !ctx)
        return {};
    TCDrawContext c = *ctx;
    c.originX = c.originY = 0;
    const TRect d = c.ToDevice(frame->m_rect);
    return FrameMetafile(*this, c, *frame, d.left, d.top, d.Width(), d.Height());
}

std::vector<uint8_t> TCPage::RenderFrameMetafileAt(TCDrawContext* ctx, TCFrame* frame)
{
    if (!frame || !ctx)
        return {};
    const TRect d = ctx->ToDevice(frame->m_rect);
    return FrameMetafile(*this, *ctx, *frame, d.left, d.top, d.Width(), d.Height());
}

void TCPage::RenderAnimatedPicture(std::vector<std::vector<uint8_t>>& metafiles, std::vector<uint32_t>& delays,
                                   TCDrawContext* ctx, TCFrame* frame)
{
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    CAnimateImage* animation = picture ? picture->GetAnimation() : nullptr;
    if (!animation || !ctx)
        return;
    const int32_t position = animation->m_position;
    // Position 0 is the picture's own image, shown for the pause; position k is frame k - 1.
    for (int i = 0; i <= animation->GetFrameCount(); ++i) {
        animation->m_position = i;
        metafiles.push_back(RenderFrameMetafile(ctx, frame));
        // Frame delays are hundredths of a second; the show's animation clock adds 100 every
        // 200 ms.
        const int32_t delay = i == 0 ? animation->m_pause : animation->GetFrame(i - 1)->m_delay;
        delays.push_back(uint32_t(std::max(0, delay)) * 5);
    }
    animation->m_position = position;
}
