// Objects clips: the selected frames copied into a clip, and the clip's pictures of them (a
// bitmap at 96 dots per inch, a BMP of it, a PNG and an enhanced metafile), drawn from the clip's
// own frames with the document's drawing.
#include "caret/clipdata.h"

#include <algorithm>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/globalmem.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "imgfx.h"
#include "layout/framecopies.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/linelist.h"
#include "model/page.h"
#include "pictures/imgstack.h"

namespace {

constexpr unsigned kApplicationTitle = 57344;
constexpr unsigned kMetafileDescription = 9527;

// The union of the frames' rectangles with their margins (page twips); empty for none.
TRect BoundingRect(const TCFrameList& list)
{
    TRect out {0, 0, 0, 0};
    bool any = false;
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        const TRect r {f->m_rect.left - f->m_margins.left, f->m_rect.top - f->m_margins.top, f->m_rect.right + f->m_margins.right,
                       f->m_rect.bottom + f->m_margins.bottom};
        if (!any) {
            out = r;
            any = true;
        } else {
            out = {std::min(out.left, r.left), std::min(out.top, r.top), std::max(out.right, r.right), std::max(out.bottom, r.bottom)};
        }
    }
    return out;
}

TCDrawContext OutputContext(CZelDoc& doc)
{
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    return ctx;
}

// Draws the objects with the page number of their page and the document in its output state.
void DrawObjects(CZelDoc& doc, TCFrameList& objects, fw::DC* dc, TCDrawContext& ctx, int pageNumber)
{
    const int pageBefore = RunDrawFlags().currentPageNumber;
    const bool renderingBefore = doc.m_pictureRendering;
    RunDrawFlags().currentPageNumber = pageNumber > 0 ? pageNumber : 1;
    doc.m_pictureRendering = true;
    objects.DrawAll(dc, &ctx, -1);
    doc.m_pictureRendering = renderingBefore;
    RunDrawFlags().currentPageNumber = pageBefore;
}

} // namespace

QImage TCClipData::RenderBitmap(CZelDoc& doc)
{
    if (!HoldsObjects())
        return QImage();
    TCDrawContext ctx = OutputContext(doc);
    const TRect area = BoundingRect(*m_objects);
    // Grown by 2 pixels left, 3 at the top, 2 right and 2 at the bottom.
    const int left = ctx.ToDeviceX(area.left, false) - 2, top = ctx.ToDeviceY(area.top, false) - 3;
    const int width = ctx.ToDeviceX(area.right, false) + 2 - left, height = ctx.ToDeviceY(area.bottom, false) + 2 - top;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return QImage();
    fw::ImageDC bitmap(width, height, 0xFFFFFF, 96);
    ctx.originX = -left;
    ctx.originY = -top;
    DrawObjects(doc, *m_objects, &bitmap, ctx, m_objectPage);
    return bitmap.image().copy();
}

QByteArray TCClipData::RenderDib(CZelDoc& doc)
{
    const QImage bitmap = RenderBitmap(doc);
    if (bitmap.isNull())
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 24;
    HGLOBALMEM dib = CImgFX::DIBFromBitmap(bitmap, uint16_t(std::clamp(depth, 1, 32)), false, 96);
    if (!dib)
        return {};
    // Other programs read a BMP file: the packed DIB behind its 14-byte file header.
    const uint32_t headerSize = dib->size >= 4 ? fw::GetU32(dib->data) : 0;
    const uint16_t bits = dib->size >= 16 ? fw::GetU16(dib->data + 14) : 0;
    const uint32_t colours = dib->size >= 36 ? fw::GetU32(dib->data + 32) : 0;
    const uint32_t table = bits <= 8 ? (colours ? colours : (1u << bits)) * 4 : (dib->size >= 20 && fw::GetU32(dib->data + 16) == 3 ? 12 : 0);
    QByteArray out(14, '\0');
    out[0] = 'B';
    out[1] = 'M';
    fw::PutU32(reinterpret_cast<uint8_t*>(out.data()) + 2, uint32_t(14 + dib->size));
    fw::PutU32(reinterpret_cast<uint8_t*>(out.data()) + 10, 14 + headerSize + table);
    out.append(reinterpret_cast<const char*>(dib->data), qsizetype(dib->size));
    GlobalMemFree(dib);
    return out;
}

QByteArray TCClipData::RenderPng(CZelDoc& doc)
{
    const QImage bitmap = RenderBitmap(doc);
    if (bitmap.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImage image = bitmap;
    // 96 dots per inch in the PNG's physical size too.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.save(&buffer, "PNG");
    return out;
}

QByteArray TCClipData::RenderEnhMetafile(CZelDoc& doc)
{
    if (!HoldsObjects())
        return {};
    TCDrawContext ctx = OutputContext(doc);
    const TRect area = BoundingRect(*m_objects);
    const int left = ctx.ToDeviceX(area.left, false), top = ctx.ToDeviceY(area.top, false);
    const int width = ctx.ToDeviceX(area.right, false) - left, height = ctx.ToDeviceY(area.bottom, false) - top;
    if (width <= 0 || height <= 0)
        return {};
    // The frame in 0.01 mm of a 96 dots per inch screen.
    const QRect frame(0, 0, fw::MulDiv(width, 2540, 96), fw::MulDiv(height, 2540, 96));
    const QString description = fw::LoadResourceString(kApplicationTitle) + QChar(0) + fw::LoadResourceString(kMetafileDescription);
    fw::EmfRecorder recorder(frame, 96, description);
    recorder.SetWindowOrg(0, 0);
    recorder.SetWindowExt(width, height);
    ctx.originX = -left;
    ctx.originY = -top;
    ctx.dcKind = 12;
    DrawObjects(doc, *m_objects, &recorder, ctx, m_objectPage);
    const std::vector<uint8_t> bytes = recorder.Finish();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::unique_ptr<TCFrameList> TCClipData::CopySelectedFrames(CZelDoc& doc)
{
    if (!doc.m_selection || doc.m_selection->IsEmpty())
        return nullptr;
    auto list = std::make_unique<TCFrameList>();
    TCIdPairArray ids;
    std::vector<TCFrame*> frames = doc.m_selection->GetFrames();
    // Ascending by z value.
    std::stable_sort(frames.begin(), frames.end(), [](const TCFrame* a, const TCFrame* b) { return a->m_zOrder < b->m_zOrder; });
    for (TCFrame* f : frames)
        if (TCFrame* copy = CopyFrameObject(&doc, f, this, &ids, nullptr)) {
            copy->m_flags &= ~0x10000u; // not selected in the clip
            list->AddFrame(copy, f->m_zOrder);
        }
    if (list->GetCount() == 1) {
        // A single frame stands on its own: no longer anchored in text.
        TCFrame* only = list->GetFirst();
        only->m_flags &= ~TCFrame::kFlagPlacementMask;
        only->m_anchorLine = nullptr;
    }
    return list;
}

bool TCClipData::CopyObjectSelection(CZelDoc& doc)
{
    m_clipKind = kObjects;
    m_mode = kClipboard;
    m_sourceDoc = &doc;
    m_imageStore = std::make_unique<TCImgStack>();
    m_fields = std::make_unique<TCFieldArray>(&doc);
    // The texts of notes referred to in the frames' and cells' text come along, numbered from 1
    // across all of them in the order the copies are made.
    m_footnoteLines = std::make_unique<TCLineList>();
    m_endnoteLines = std::make_unique<TCLineList>();
    m_nextFootnote = 1;
    m_nextEndnote = 1;
    m_objects = CopySelectedFrames(doc);
    if (!m_objects || m_objects->IsEmpty())
        return false;
    if (!m_footnoteLines->GetFirst())
        m_footnoteLines.reset();
    if (!m_endnoteLines->GetFirst())
        m_endnoteLines.reset();
    if (TCFrame* first = doc.m_selection->GetFirstFrame(); first && first->GetPage())
        m_objectPage = first->GetPage()->m_pageNumber;
    // The copies belong to no page of the document (which may close before the clip goes).
    m_objects->SetPage(nullptr, nullptr, 0);
    if (m_fields->GetSize() <= 1)
        m_fields.reset();
    CopyDocumentAttributes(doc);
    m_sourceSerial = doc.GetSerial();
    m_sourceOption6 = (doc.m_flags2 >> 6) & 1;
    m_sourceOption0 = doc.m_flags2 & 1;
    return true;
}
