/*
 * Draws frames on a screen, printer or metafile device: their attributes and outlines, then their
 * text, shapes or other contents. TCFrame::Draw decides whether a frame is drawn at all and
 * brackets it with records in a metafile; DrawBody then paints the attributes first and the
 * content by frame type. A group goes back through TCFrameList::DrawAll to Draw for its members.
 * The shared draw state carries the group depth and the pass decision down that recursion, so each
 * raise of the depth needs its matching drop.
 */
#include "view/framedraw.h"

#include <algorithm>
#include <optional>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "include/imgdraw.h"
#include "framework/gdi/dc.h"
#include "framework/strings.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "print/forminfo.h"
#include "view/frametext.h"
#include "view/pagedraw.h"

namespace {

constexpr uint32_t kFlagTextBoxColour = 0x1000; // second flag byte bit 4
constexpr uint32_t kOptBodyBoundary = 1300;
constexpr uint32_t kOptTextBoxBoundary = 1304;
constexpr uint32_t kOptTextBoxBoundaryAlt = 1308;
constexpr uint32_t kLightGrey = 0xC0C0C0;
constexpr uint32_t kButtonShadow = 0x808080;
constexpr uint32_t kRecordNameColour = 0xC00000;      // RGB(0, 0, 192)
constexpr uint32_t kRecordOutlineMarked = 0x000080;   // RGB(128, 0, 0)
constexpr uint32_t kRecordOutlinePlain = 0x808000;    // RGB(0, 128, 128)
constexpr unsigned kIdsNoObjectItem = 491;
// Our own placeholder symbol, drawn in place of a bitmap resource.
constexpr int kPlaceholderSymbolSize = 16;

// The first test is a range, so it relies on the order of the enum: any type placed between kLine
// and kPie counts as a drawing object. Connectors and text art are named separately.
bool IsDrawingObjectType(int type)
{
    return (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector ||
           type == TCFrame::kTextArt;
}

// Frames of these types are drawn even when their rectangle lies outside the visible region. The
// list is that of IsTextDrawnFrame plus kOtherText.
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

// Guards the editing aids, such as boundaries and corner marks: printing, rendering to a picture
// and the preview all count as not being on screen.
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

// Gives null both for a frame without record information and for one whose information is of
// another class, so callers must test the result.
const TCFrameRecInfo* RecordInfoOf(const TCFrame* frame)
{
    return dynamic_cast<const TCFrameRecInfo*>(frame->GetRecordInfo());
}

// The record's name centred on one line in the frame, in a fixed face and colour.
void DrawRecordName(fw::DC& dc, const TCFrameRecInfo& rec, const TRect& deviceRect)
{
    const QString name = rec.GetName();
    if (name.isEmpty())
        return;
    fw::LogFont lf;
    // A negative height asks for the character height without internal leading. At 144 dpi, 10
    // points give 10 * 144 / 72 = 20, hence -20.
    lf.height = -fw::MulDiv(10, int(dc.DpiY()), 72);
    lf.charSet = fw::HANGUL_CHARSET;
    lf.faceName = QStringLiteral("바탕");
    const fw::LogFont oldFont = dc.SelectFont(lf);
    const fw::COLORREF oldColour = dc.SetTextColor(kRecordNameColour);
    const int oldMode = dc.SetBkMode(fw::TRANSPARENT);
    QRect r(deviceRect.left, deviceRect.top, deviceRect.Width(), deviceRect.Height());
    dc.DrawText(name, &r, fw::DT_CENTER | fw::DT_VCENTER | fw::DT_SINGLELINE | fw::DT_NOPREFIX);
    // The caller goes on drawing the frame's text on this device, so mode, colour and font are put
    // back.
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectFont(oldFont);
}

// A small framed page with a folded corner, standing for an object that is not drawn.
void DrawPlaceholderSymbol(fw::DC& dc, int x, int y)
{
    constexpr int n = kPlaceholderSymbolSize;
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(kButtonShadow));
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(0xFFFFFF));
    // With n = 16 the page runs from x + 2 to x + 14 and from y + 1 to y + 15. Its top right
    // corner is cut from (x + 10, y + 1) to (x + 14, y + 5), and the two lines that follow draw
    // the fold inside the cut.
    const QPoint page[] = {{x + 2, y + 1}, {x + n - 6, y + 1}, {x + n - 2, y + 5}, {x + n - 2, y + n - 1},
                           {x + 2, y + n - 1}};
    dc.Polygon(page);
    dc.MoveTo(x + n - 6, y + 1);
    dc.LineTo(x + n - 6, y + 5);
    dc.LineTo(x + n - 2, y + 5);
    dc.SelectBrush(fw::LogBrush::Solid(kLightGrey));
    // The null pen leaves the grey block without an outline.
    dc.SelectPen(fw::LogPen::Null());
    dc.Rectangle(x + 5, y + 8, x + n - 4, y + n - 3);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

} // namespace

// The picture is painted first so that the text lies over it. Text needs both the kHasText flag
// and a string that is not empty. The rectangle is in device units, whereas the font size is in
// twips.
void TCFrameRecInfo::Draw(fw::DC* dc, const TRect* deviceRect) const
{
    if (!dc || !deviceRect || deviceRect->Width() <= 0 || deviceRect->Height() <= 0)
        return;
    if (m_contentFlags & kHasPicture)
        DrawPicture(*dc, *deviceRect);
    const QString text = GetText();
    if (!(m_contentFlags & kHasText) || text.isEmpty())
        return;
    fw::LogFont lf;
    const int size = m_fontSize > 0 ? m_fontSize : 200;
    // 1440 twips make an inch: the fallback of 200 is 10 points, and at 144 dpi it gives 200 * 144
    // / 1440 = 20. The minimum of 1 matters because a font height of 0 means a default size, not a
    // tiny one.
    lf.height = -std::max(1, fw::MulDiv(size, int(dc->DpiY()), 1440));
    lf.charSet = fw::HANGUL_CHARSET;
    lf.faceName = QStringLiteral("바탕");
    uint32_t format = fw::DT_WORDBREAK | fw::DT_NOPREFIX;
    // The low four bits hold the horizontal alignment, with left for any value but 2 and 4. Bits
    // 0x60 hold the vertical one, used further down.
    switch (m_alignment & 0x0F) {
    case 2: format |= fw::DT_CENTER; break;
    case 4: format |= fw::DT_RIGHT; break;
    default: break;
    }
    const fw::LogFont oldFont = dc->SelectFont(lf);
    // A text colour of 0xFFFFFFFF is drawn as black.
    const fw::COLORREF oldColour = dc->SetTextColor(m_textColour == 0xFFFFFFFF ? 0 : m_textColour);
    const int oldMode = dc->SetBkMode(fw::TRANSPARENT);
    QRect r(deviceRect->left, deviceRect->top, deviceRect->Width(), deviceRect->Height());
    // Word-wrapped text has no vertical centring of its own: measure it and move the box.
    if (m_alignment & 0x60) {
        QRect measured = r;
        dc->DrawText(text, &measured, format | fw::DT_CALCRECT);
        // In a box 100 high with text 40 high, 60 are spare: bit 0x40 moves the top down by 30,
        // bit 0x20 alone by 60, to the bottom. Text taller than the box has 0 spare and starts at
        // the top. Only the top edge moves; the bottom stays.
        const int spare = std::max(0, r.height() - measured.height());
        r.setTop(r.top() + ((m_alignment & 0x40) ? spare / 2 : spare));
    }
    dc->DrawText(text, &r, format);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectFont(oldFont);
}

TCFrameBoundaryColours GetFrameBoundaryColours()
{
    TCFrameBoundaryColours colours;
    // Without an application environment the colours keep the defaults of their struct.
    if (const TCAppEnv* env = GetAppEnv()) {
        colours.body = env->GetOptionU32(kOptBodyBoundary);
        colours.textBox = env->GetOptionU32(kOptTextBoxBoundary);
        colours.textBoxAlt = env->GetOptionU32(kOptTextBoxBoundaryAlt);
    }
    return colours;
}

// The same types reach DrawFrameText in DrawBody, so a type added to one list belongs in the
// other. The frame must not be null.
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

// Layer 1 takes the frames behind the text, 0 the others and -1 both. Frames are painted in list
// order, so a later one covers an earlier one.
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
        // A line with a Y of -1 gives its anchored frame no place to be drawn. A frame without an
        // anchor line passes this test.
        if (f->m_anchorLine && f->m_anchorLine->GetY() == -1)
            continue;
        const int bit = (f->m_flags & TCFrame::kFlagBehindText) ? 1 : 0;
        if (layer != -1 && layer != bit)
            continue;
        f->Draw(dc, ctx);
    }
}

// Draws the attached graphic and then, for drawing types, the content object. The result says
// whether either was there; the report may be null and stays untouched when nothing was drawn.
bool DrawFrameGraphic(TCFrame& frame, fw::DC* dc, TCDrawContext* ctx, tagDRAWSHAPE* report)
{
    if (!dc || !ctx)
        return false;
    tagSHAPEDESC desc;
    bool described = false;
    if (auto* obj = dynamic_cast<TCDrawObj*>(frame.GetGrapAtt())) {
        obj->DrawWithMode(*dc, frame.m_rect, *ctx, 2, &desc);
        described = true;
    }
    if (IsDrawingObjectType(frame.m_type))
        if (auto* obj = dynamic_cast<TCDrawObj*>(frame.PeekContent())) {
            // The descriptor is cleared so that nothing of the attached graphic mixes into it.
            // When both objects exist, the report describes the content.
            desc = tagSHAPEDESC{};
            obj->DrawWithMode(*dc, frame.m_rect, *ctx, 2, &desc);
            described = true;
        }
    if (described && report)
        *report = ToDrawShape(desc);
    return described;
}

void TCFrame::DrawGraphic(fw::DC* dc, TCDrawContext* ctx, int extra)
{
    (void)extra;
    DrawFrameGraphic(*this, dc, ctx, nullptr);
}

void TCFrame::DrawAttributes(fw::DC* dc, TCDrawContext* ctx, const TRect* deviceRect)
{
    if (!dc || !ctx || !ctx->doc || !deviceRect || deviceRect->right == 0 || deviceRect->bottom == 0)
        return;
    CZelDoc* doc = ctx->doc;
    const TCFrameRecInfo* rec = RecordInfoOf(this);
    if (rec && rec->m_textLength != 0 && !rec->GetText().isEmpty())
        rec->Draw(dc, deviceRect);
    if (auto* obj = dynamic_cast<TCDrawObj*>(GetGrapAtt()))
        obj->DrawWithMode(*dc, m_rect, *ctx, (m_flags & kFlagPicture) ? 1 : 0);

    // What follows are screen outlines only. Option 16 turns them on for other frames; body text
    // passes without it because its own conditions come in the switch.
    if (!(ctx->options.Get(16) || m_type == kBodyText) || !OnScreen(doc))
        return;
    if (rec) {
        TRect r = *deviceRect;
        // A cell's outline is drawn 5 device units inside its edges.
        if (m_type == kCellText)
            r = TRect{r.left + 5, r.top + 5, r.right - 5, r.bottom - 5};
        const uint32_t colour = (rec->m_contentFlags & TCFrameRecInfo::kHasPicture) ? kRecordOutlineMarked
                                                                                     : kRecordOutlinePlain;
        DrawRectOutline(*dc, r, colour, 1, fw::PS_SOLID);
        // A frame with record information gets this outline in place of the boundary for its type.
        return;
    }
    const TCFrameBoundaryColours colours = GetFrameBoundaryColours();
    // 0xFFFFFFFF means no boundary, and types that the switch does not set keep it.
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

void TCFrame::DrawPlaceholder(fw::DC* dc, const TRect* rect, const QString& text, uint32_t format)
{
    if (!dc || !rect)
        return;
    // When a picture is being recorded into a classic metafile, not even the grey frame is drawn.
    if (GetDcObjectType(*dc) == 4 && DrawState().metafilePicture)
        return;
    dc->FrameRect(QRect(rect->left, rect->top, rect->Width(), rect->Height()), fw::StockBrush(fw::LTGRAY_BRUSH));
    // A rectangle 6 units wide or high leaves nothing after 3 are taken from each side, so it gets
    // the grey frame alone.
    const TRect inset{rect->left + 3, rect->top + 3, rect->right - 3, rect->bottom - 3};
    if (inset.Width() <= 0 || inset.Height() <= 0)
        return;
    // RestoreDC brings back the clip region, font, colour and mode at once. No return may come
    // between the two calls, or the narrowed clip would stay on the device.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(inset.left, inset.top, inset.right, inset.bottom);
    DrawPlaceholderSymbol(*dc, inset.left, inset.top);
    if (!text.isEmpty()) {
        dc->SelectFont(fw::StockFont(fw::DEFAULT_GUI_FONT));
        dc->SetTextColor(kButtonShadow);
        dc->SetBkMode(fw::TRANSPARENT);
        QRect r(inset.left + kPlaceholderSymbolSize + 3, inset.top, 0, inset.Height());
        // The text starts 16 + 3 = 19 units right of the inset's edge. QRect counts its right edge
        // as inside, hence the -1; a box too narrow for that gives no positive width and shows the
        // symbol alone.
        r.setRight(inset.right - 1);
        if (r.width() > 0)
            dc->DrawText(text, &r,
                         (format ? format : fw::DT_END_ELLIPSIS) | fw::DT_WORDBREAK | fw::DT_NOPREFIX);
    }
    dc->RestoreDC(saved);
}

void TCFrame::Draw(fw::DC* dc, TCDrawContext* ctx)
{
    if (!dc || !ctx || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    TCDrawState& state = DrawState();
    ctx->dcObjectType = GetDcObjectType(*dc);

    // Frames with item effects of the slide show go in the second pass, the others in the
    // first; group members follow their top-level group.
    if (state.groupDepth == 0) {
        const bool showItem = GetPresentation() != nullptr;
        // Pass 1 leaves out frames with a presentation, pass 2 those without; any other value
        // draws both kinds.
        state.drawEnabled = !((ctx->pass == 1 && showItem) || (ctx->pass == 2 && !showItem));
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
        // The test area is the frame with its margins and 40 document units more on each side, so
        // a frame just outside the visible region is still drawn.
        const TRect grown{outer.left - 40, outer.top - 40, outer.right + 40, outer.bottom + 40};
        const TRect d = ctx->ToDevice(grown);
        if (!dc->RectVisible(QRect(d.left, d.top, d.Width(), d.Height())) && !IsTextBearingForClip(m_type))
            return;
    }

    // In a metafile the frame's drawing is bracketed by its begin and end records, so that a
    // player can tell the frames apart. The glyph-run cache is reset on each switch of device:
    // a font selected on one is not selected on the other.
    std::optional<TCMetaTagDC> tag;
    // On other devices the tag stays empty, and DrawBody draws straight on the caller's device.
    if (ctx->dcObjectType == 4 || ctx->dcObjectType == 12) {
        tag.emplace();
        tag->AttachFrom(*dc);
        // A classic metafile (the classic recorder, or a tagging context set to it) is tagged as one.
        if (ctx->dcObjectType == 4)
            tag->SetMetafileType(4);
        tag->SetOwner(doc);
        InitGlyphRun(&GlyphRunCache());
        tag->BeginFrame(this);
    }
    DrawBody(tag ? &*tag : dc, ctx);
    if (tag) {
        // A text run still open ends inside the frame, so that the records nest.
        if (tag->SetTextTagMode(0))
            tag->WriteValueRecord(kMetaTagText, 0);
        tag->EndFrame(this);
        InitGlyphRun(&GlyphRunCache());
    }
}

void TCFrame::DrawBody(fw::DC* dc, TCDrawContext* ctx)
{
    CZelDoc* doc = ctx->doc;
    TCDrawState& state = DrawState();
    // Only the device rectangle, used for outlines and marks, comes from the trimmed copy. Shapes
    // and other contents below still work from m_rect.
    TRect docRect = m_rect;
    if (m_type == kBodyText && !(doc->m_flags & CZelDoc::kFormGrid) && OnScreen(doc))
        TrimRectToBodyArea(this, &docRect);
    const TRect deviceRect = ctx->ToDevice(docRect);

    if (m_type == kBodyText && (doc->m_flags & CZelDoc::kFormGrid) && !doc->IsMasterPageMode()) {
        // The grid itself is not drawn yet; on screen its place is shown by the frame's outline.
        if (doc->GetFormInfo() && OnScreen(doc))
            DrawRectOutline(*dc, deviceRect, kLightGrey, 0, fw::PS_SOLID);
    } else {
        DrawAttributes(dc, ctx, &deviceRect);
    }

    if (state.recordInfoDisplay)
        if (const TCFrameRecInfo* rec = RecordInfoOf(this))
            DrawRecordName(*dc, *rec, deviceRect);

    switch (m_type) {
    case kGroup:
        if (TCFrameList* members = GetGroupList()) {
            // With the depth above 0, the members' Draw keeps the group's pass decision and does
            // not look at their own presentation. If the depth were not lowered again, the next
            // top-level frame would inherit that decision too.
            ++state.groupDepth;
            members->DrawAll(dc, ctx, -1);
            --state.groupDepth;
        }
        break;
    case kBodyText: case kTextBox: case kCellText: case kFootnoteArea: case kHeader: case kFooter: {
        DrawFrameText(dc, ctx, this);
        const TCLine* last = GetLastLine();
        // A last line with a Y of -1 was not placed in the frame, so the mark tells the user that
        // text is left over. It sits in the bottom left corner when m_textDirection is set,
        // otherwise in the bottom right.
        if (ctx->options.Get(16) && OnScreen(doc) && last && last->GetY() == -1) {
            if (m_textDirection)
                DrawCornerMarkBitmap(*dc, deviceRect.left, deviceRect.bottom - 12);
            else
                DrawCornerMarkBitmap(*dc, deviceRect.right - 12, deviceRect.bottom - 12);
        }
        if (m_type == kFootnoteArea || m_type == kHeader || m_type == kFooter)
            DrawSeparatorRule(dc, ctx, this, 0, 0);
        if (m_type == kCellText) {
            const QRect r(deviceRect.left, deviceRect.top, deviceRect.Width(), deviceRect.Height());
            if (state.quickDrawing)
                dc->FrameRect(r, fw::StockBrush(fw::LTGRAY_BRUSH));
            // An id of 0 means that no cell is marked, so a frame whose own id is 0 never matches.
            if (state.cursorCellFrameId != 0 && state.cursorCellFrameId == m_id && !doc->m_printing &&
                !IsPictureRendering())
                DrawRectFrameBand(*dc,
                                  TRect{deviceRect.left + 3, deviceRect.top + 3, deviceRect.right - 2,
                                        deviceRect.bottom - 2},
                                  4, 1, kLightGrey);
        }
        break;
    }
    case kLine: case kRectangle: case kRoundRect: case kEllipse: case kPolygon: case kArc: case kPie:
    case kConnector: case kTextArt:
        if (auto* obj = dynamic_cast<TCDrawObj*>(GetContent()))
            obj->DrawWithMode(*dc, m_rect, *ctx, (m_flags & kFlagPicture) ? 1 : 0);
        break;
    case kOleItem: {
        TCFrameContent* item = PeekContent();
        // Quick drawing is tested first, so even an item that is present shows only the empty
        // placeholder; the message appears only for a frame without an item.
        if (state.quickDrawing)
            DrawPlaceholder(dc, &deviceRect, QString(), 0);
        else if (!item)
            DrawPlaceholder(dc, &deviceRect, fw::LoadResourceString(kIdsNoObjectItem), 0);
        else
            item->DrawContent(*dc, *ctx, *this);
        break;
    }
    case kTable: case kHtmlPlaceholder:
        // Contents whose subsystems draw them; a missing content draws nothing.
        if (TCFrameContent* content = GetContent())
            content->DrawContent(*dc, *ctx, *this);
        break;
    // Other types, kOtherText among them, show no more than their attributes and record name.
    default:
        break;
    }
}
