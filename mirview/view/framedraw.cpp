#include "view/framedraw.h"

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "view/frametext.h"
#include "view/pagedraw.h"

namespace {

constexpr uint32_t kFlagTextBoxColour = 0x1000; // second flag byte bit 4
constexpr uint32_t kOptBodyBoundary = 1300;
constexpr uint32_t kOptTextBoxBoundary = 1304;
constexpr uint32_t kOptTextBoxBoundaryAlt = 1308;

bool IsDrawingObjectType(int type)
{
    return (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector ||
           type == TCFrame::kTextArt;
}

bool IsTextBearingForClip(int type)
{
    switch (type) {
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kOtherText: case TCFrame::kCellText:
    case TCFrame::kFootnoteArea: case TCFrame::kHeader: case TCFrame::kFooter:
        return true;
    default:
        return false;
    }
}

bool OnScreen(const CZelDoc* doc)
{
    return !doc->m_printing && !IsPictureRendering() && !doc->m_inViewPreview;
}

// Display option field 20 of the document's operation object (corner marks off).
int CornerMarksOff(const CZelDoc* doc, const TCDrawContext* ctx)
{
    (void)doc;
    return ctx->options.Get(20);
}

} // namespace

TCFrameBoundaryColours GetFrameBoundaryColours()
{
    TCFrameBoundaryColours colours;
    if (const TCAppEnv* env = GetAppEnv()) {
        colours.body = env->GetOptionU32(kOptBodyBoundary);
        colours.textBox = env->GetOptionU32(kOptTextBoxBoundary);
        colours.textBoxAlt = env->GetOptionU32(kOptTextBoxBoundaryAlt);
    }
    return colours;
}

bool IsTextDrawnFrame(const TCFrame* frame)
{
    switch (frame->m_type) {
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kCellText: case TCFrame::kFootnoteArea:
    case TCFrame::kHeader: case TCFrame::kFooter:
        return true;
    default:
        return false;
    }
}

void TCFrameList::DrawAll(fw::DC* dc, TCDrawContext* ctx, int layer)
{
    for (TCFrame* f = GetFirst(); f; f = GetNext(f)) {
        const int bit = (f->m_flags & TCFrame::kFlagBehindText) ? 1 : 0;
        if (layer == -1 || layer == bit)
            f->Draw(dc, ctx);
    }
}

void TCFrameList::DrawAnchoredFrames(fw::DC* dc, TCPage* page, TCDrawContext* ctx, int layer)
{
    for (TCFrame* f = GetFirst(); f; f = GetNext(f)) {
        if (f->GetPage() != page || f->GetPlacementMode() != 0)
            continue;
        if (f->m_anchorLine && f->m_anchorLine->GetY() == -1)
            continue;
        const int bit = (f->m_flags & TCFrame::kFlagBehindText) ? 1 : 0;
        if (layer != -1 && layer != bit)
            continue;
        f->Draw(dc, ctx);
    }
}

void TCFrame::DrawGraphic(fw::DC* dc, TCDrawContext* ctx, int extra)
{
    if (!dc || !ctx)
        return;
    if (auto* obj = dynamic_cast<TCDrawObj*>(GetGrapAtt()))
        obj->DrawWithMode(*dc, m_rect, 2, extra);
    if (IsDrawingObjectType(m_type))
        if (auto* obj = dynamic_cast<TCDrawObj*>(PeekContent()))
            obj->DrawWithMode(*dc, m_rect, 2, extra);
}

void TCFrame::DrawAttributes(fw::DC* dc, TCDrawContext* ctx, const TRect* deviceRect)
{
    if (!dc || !ctx || !ctx->doc || !deviceRect || deviceRect->right == 0 || deviceRect->bottom == 0)
        return;
    CZelDoc* doc = ctx->doc;
    if (auto* obj = dynamic_cast<TCDrawObj*>(GetGrapAtt()))
        obj->DrawWithMode(*dc, m_rect, (m_flags & kFlagPicture) ? 1 : 0, 0);

    if (!(ctx->options.Get(16) || m_type == kBodyText) || !OnScreen(doc))
        return;
    const TCFrameBoundaryColours colours = GetFrameBoundaryColours();
    uint32_t colour = 0xFFFFFFFF;
    switch (m_type) {
    case kTextBox:
        colour = (m_flags & kFlagTextBoxColour) ? colours.textBoxAlt : colours.textBox;
        break;
    case kFootnoteArea: case kHeader: case kFooter: case kOtherText:
        colour = colours.body;
        break;
    case kBodyText:
        if (!(doc->m_flags & CZelDoc::kWebLayout) && CornerMarksOff(doc, ctx) == 1 && ctx->cleanOutput != 1)
            colour = colours.body;
        break;
    default:
        break;
    }
    if (colour != 0xFFFFFFFF)
        DrawRectFrameBand(*dc, *deviceRect, 1, 4, colour);
}

void TCFrame::Draw(fw::DC* dc, TCDrawContext* ctx)
{
    if (!dc || !ctx || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    TCDrawState& state = DrawState();
    ctx->dcObjectType = dc->IsMetafile() ? 12 : 0;

    // Captioned frames go in the second pass, the others in the first; group members follow
    // their top-level group.
    if (state.groupDepth == 0) {
        const bool hasCaption = false; // captions are not built: every frame is a first-pass frame
        state.drawEnabled = !((ctx->pass == 1 && hasCaption) || (ctx->pass == 2 && !hasCaption));
    }
    if (!state.drawEnabled)
        return;

    if (m_type == kHeader && !ctx->options.Get(7))
        return;
    if (m_type == kFooter && !ctx->options.Get(8))
        return;

    if (!doc->m_renderAll && !doc->m_printing && !IsPictureRendering() && m_type != kBodyText) {
        const TRect outer{m_rect.left - m_margins.left, m_rect.top - m_margins.top, m_rect.right + m_margins.right,
                          m_rect.bottom + m_margins.bottom};
        const TRect grown{outer.left - 40, outer.top - 40, outer.right + 40, outer.bottom + 40};
        const TRect d = ctx->ToDevice(grown);
        if (!dc->RectVisible(QRect(d.left, d.top, d.Width(), d.Height())) && !IsTextBearingForClip(m_type))
            return;
    }

    TRect docRect = m_rect;
    if (m_type == kBodyText && !(doc->m_flags & CZelDoc::kFormGrid) && OnScreen(doc))
        TrimRectToBodyArea(this, &docRect);
    const TRect deviceRect = ctx->ToDevice(docRect);

    DrawAttributes(dc, ctx, &deviceRect);

    switch (m_type) {
    case kGroup:
        if (TCFrameList* members = GetGroupList()) {
            ++state.groupDepth;
            members->DrawAll(dc, ctx, -1);
            --state.groupDepth;
        }
        break;
    case kBodyText: case kTextBox: case kCellText: case kFootnoteArea: case kHeader: case kFooter: {
        DrawFrameText(dc, ctx, this);
        const TCLine* last = GetLastLine();
        if (ctx->options.Get(16) && OnScreen(doc) && last && last->GetY() == -1) {
            if (m_textDirection)
                DrawCornerMarkBitmap(*dc, deviceRect.left, deviceRect.bottom - 12);
            else
                DrawCornerMarkBitmap(*dc, deviceRect.right - 12, deviceRect.bottom - 12);
        }
        if (m_type == kFootnoteArea || m_type == kHeader || m_type == kFooter)
            DrawSeparatorRule(dc, ctx, this, 0, 0);
        if (m_type == kCellText && state.quickDrawing)
            dc->FrameRect(QRect(deviceRect.left, deviceRect.top, deviceRect.Width(), deviceRect.Height()),
                          fw::StockBrush(fw::LTGRAY_BRUSH));
        break;
    }
    case kLine: case kRectangle: case kRoundRect: case kEllipse: case kPolygon: case kArc: case kPie:
    case kConnector: case kTextArt:
        if (auto* obj = dynamic_cast<TCDrawObj*>(GetContent()))
            obj->DrawWithMode(*dc, m_rect, (m_flags & kFlagPicture) ? 1 : 0, 0);
        break;
    case kOleItem: case kTable: case kHtmlPlaceholder:
        // Contents whose subsystems draw them; a missing content draws nothing.
        if (TCFrameContent* content = GetContent())
            content->DrawContent(*dc, *ctx, *this);
        break;
    default:
        break;
    }
}
