/*
 * Renders body pages and their item frames into bitmaps, metafiles and animation lists for the
 * show. PreparePageBitmap and OnPresentationViewerRequest look up the page's show record, draw,
 * and store the result there or in the records of the item frames. During the drawing a
 * ShowRenderScope holds the rendering switches and one shared set of colour rules, which
 * MapShowColor and ShowTextShadows read. Fitted output takes its zoom from FitPage.
 */
#include "present/pagepictures.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "pictures/pageimages.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "view/pagedraw.h"

using fw::MulDiv;

namespace {

// The colour rules of the show whose page is being rendered.
struct ShowColourRules {
    bool active = false;
    bool invertAll = false;
    bool invertBlack = false;
    bool textShadow = false;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};
// One set for the whole process, without locking, so the scope and the drawing that reads it must
// stay on one thread.
ShowColourRules& Rules()
{
    static ShowColourRules rules;
    return rules;
}

// The switches of one page-picture rendering; with the show's rules when asked.
class ShowRenderScope {
public:
    // Scopes nest: each saves the rules and the rendering flag it finds and starts from inactive
    // rules. With a null rulesFor, or a document without a show, they stay inactive, so colours
    // pass unchanged even inside an outer scope that maps them.
    ShowRenderScope(CZelDoc& doc, const CPresentPage* rulesFor)
        : m_doc(doc), m_wasRendering(doc.m_pictureRendering), m_savedRules(Rules())
    {
        RunDrawFlags().slideShowRendering = true;
        doc.m_pictureRendering = true;
        Rules() = ShowColourRules{};
        const CPresentObj* show = doc.GetPresentObj();
        if (!rulesFor || !show)
            return;
        ShowColourRules& r = Rules();
        r.active = true;
        r.invertAll = (show->m_flags & CPresentObj::kInvertAll) != 0;
        r.invertBlack = !r.invertAll && (show->m_flags & CPresentObj::kInvertBlack) != 0;
        // The shorter list sets the count: three from colours and two to colours give two pairs.
        for (size_t i = 0; i < std::min(show->m_fromColours.size(), show->m_toColours.size()); ++i)
            r.pairs.emplace_back(show->m_fromColours[i], show->m_toColours[i]);
        // With a common background the show's flag decides the text shadow, otherwise the page's
        // own option.
        const bool common = (show->m_flags & CPresentObj::kShowBackground) != 0;
        r.textShadow = common ? (show->m_flags & CPresentObj::kShowTextShadow) != 0
                              : (rulesFor->m_optionFlags & CPresentPage::kTextShadow) != 0;
    }
    ~ShowRenderScope()
    {
        m_doc.m_pictureRendering = m_wasRendering;
        Rules() = m_savedRules;
    }
    ShowRenderScope(const ShowRenderScope&) = delete;
    ShowRenderScope& operator=(const ShowRenderScope&) = delete;

private:
    // Declared first, so it is built before the constructor body changes the run's draw flags and
    // destroyed after the destructor body has run.
    ScopedDrawState m_state;
    CZelDoc& m_doc;
    bool m_wasRendering;
    ShowColourRules m_savedRules;
};

TCDrawContext ShowContext(CZelDoc& doc, int dpi, int zoom)
{
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = dpi;
    ctx.zoom = zoom;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    return ctx;
}

TCPage* BodyPage(CZelDoc& doc, int page)
{
    TCPageArray* pages = doc.GetBodyPages();
    // Pages count from 1 here and from 0 in the array; a number outside the range gives null.
    return pages && page >= 1 && page <= pages->GetSize() ? pages->GetAt(page - 1) : nullptr;
}

// The fitting of a page into a box: zoom percent and centring offsets at 96 dpi.
struct Fit {
    float scale = 0;
    int zoom = 0;
    int x = 0, y = 0;
    int drawnW = 0, drawnH = 0;
};
// Paper sizes are in 1440ths of an inch. 14400 x 10800 becomes 960 x 720 pixels; in a 480 x 480
// box the scales are 0.5 and 0.667, the smaller wins, and 480 x 360 is drawn at x 0, y 60 with
// zoom 50. The zoom is cut to a whole percent. Paper without width or height gives an all-zero
// Fit.
Fit FitPage(const TCPage& page, int width, int height)
{
    Fit f;
    const int w = MulDiv(page.m_paper.m_width, 96, 1440), h = MulDiv(page.m_paper.m_height, 96, 1440);
    if (w <= 0 || h <= 0)
        return f;
    f.scale = std::min(float(width) / float(w), float(height) / float(h));
    f.drawnW = int(float(w) * f.scale);
    f.drawnH = int(float(h) * f.scale);
    f.x = (width - f.drawnW) / 2;
    f.y = (height - f.drawnH) / 2;
    f.zoom = int(f.scale * 100);
    return f;
}

// Id 0 stands for no sound and gives null, as does a document without a show.
const std::vector<uint8_t>* SoundData(CZelDoc& doc, int32_t id)
{
    const CPresentObj* show = doc.GetPresentObj();
    return show && id ? show->m_sounds.GetData(uint32_t(id)) : nullptr;
}

// The frames of a page: its own frames, then the anchored ones that lie on it.
std::vector<TCFrame*> FramesOfPage(TCPage& page)
{
    std::vector<TCFrame*> frames;
    CollectPageFrames(frames, &page.GetBodyFrames(), page.m_pageNumber, false);
    // The anchored list can be the body list itself; a second pass would then enter its frames
    // twice.
    if (page.GetAnchoredFrameList() != &page.GetBodyFrames())
        CollectPageFrames(frames, page.GetAnchoredFrameList(), page.m_pageNumber, false);
    return frames;
}

CPresentFrame* ItemRecord(TCFrame* frame) { return dynamic_cast<CPresentFrame*>(frame->GetPresentation()); }

// Renders the item metafiles of a page: at 96 dpi and zoom 100, or fitted into size.
void RenderItemMetafiles(CZelDoc& doc, TCPage& page, const QSize* size)
{
    ShowRenderScope scope(doc, nullptr);
    TCDrawContext ctx = ShowContext(doc, 96, 100);
    if (size) {
        const Fit f = FitPage(page, size->width(), size->height());
        ctx.zoom = f.zoom;
        ctx.originX = f.x;
        ctx.originY = f.y;
    }
    for (TCFrame* frame : FramesOfPage(page)) {
        CPresentFrame* item = ItemRecord(frame);
        if (!item)
            continue;
        item->SetMetafile(size ? page.RenderFrameMetafileAt(&ctx, frame) : page.RenderFrameMetafile(&ctx, frame));
        item->m_soundData = SoundData(doc, item->m_soundId);
    }
}

} // namespace

// Inversion comes before the pairs: 0x0000FF becomes 0xFFFF00, and with invertBlack alone 0
// becomes 0xFFFFFF while other colours go on to the pairs. A pair's result is not mapped again, so
// with A to B and B to C, A ends as B.
uint32_t MapShowColor(uint32_t colour)
{
    const ShowColourRules& r = Rules();
    if (!r.active)
        return colour;
    if (r.invertAll || (r.invertBlack && colour == 0))
        return ~colour & 0xFFFFFF;
    for (const auto& [from, to] : r.pairs)
        if (from == colour)
            return to;
    return colour;
}

bool ShowTextShadows() { return Rules().active && Rules().textShadow; }

void CollectPageFrames(std::vector<TCFrame*>& out, TCFrameList* list, int page, bool recurse)
{
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        const TCPage* p = f->GetPage();
        if (page != -1 && (!p || p->m_pageNumber != page))
            continue;
        if (recurse && f->m_type == TCFrame::kGroup) {
            // Members are taken with -1 because the group itself has passed the page test; their
            // own pages are not looked at.
            CollectPageFrames(out, f->GetGroupList(), -1, true);
            continue;
        }
        out.push_back(f);
    }
}

CPresentPage* ShowPageRecord(CZelDoc& doc, int page)
{
    TCPage* p = BodyPage(doc, page);
    return p ? dynamic_cast<CPresentPage*>(p->m_showSettings.get()) : nullptr;
}

// Opens no ShowRenderScope itself, so a caller who wants the show's switches or colour rules must
// hold one, as PreparePageBitmap does. The background is copied at its own size, not scaled to the
// box.
QImage RenderPageFittedBitmap(CZelDoc& doc, int page, int width, int height, const QImage* background, int pass)
{
    TCPage* p = BodyPage(doc, page);
    if (!p || width <= 0 || height <= 0)
        return QImage();
    const Fit f = FitPage(*p, width, height);
    fw::ImageDC dc(width, height);
    if (background && !background->isNull())
        dc.BitBlt(0, 0, background->width(), background->height(), *background, 0, 0, fw::SRCCOPY);
    TCDrawContext ctx = ShowContext(doc, 96, f.zoom);
    ctx.originX = f.x;
    ctx.originY = f.y;
    ctx.pass = pass;
    RunDrawFlags().currentPageNumber = p->m_pageNumber;
    p->Draw(&dc, &ctx, (p->m_pageFlags & TCPage::kShowMaster) != 0, false);
    return dc.TargetImage()->convertToFormat(QImage::Format_RGB32);
}

std::vector<std::vector<uint8_t>> RenderPagesFittedMetafiles(CZelDoc& doc, int first, int last, int width, int height)
{
    std::vector<std::vector<uint8_t>> out;
    TCPageArray* pages = doc.GetBodyPages();
    if (!pages)
        return out;
    if (first == -1) {
        first = 1;
        last = pages->GetSize();
    }
    ShowRenderScope scope(doc, nullptr);
    // The range is cut to the pages that exist. Null pages and pages that fit to nothing are
    // skipped, so an entry's index need not follow the page numbers.
    for (int n = std::max(1, first); n <= last && n <= pages->GetSize(); ++n) {
        TCPage* p = pages->GetAt(n - 1);
        if (!p)
            continue;
        const Fit f = FitPage(*p, width, height);
        if (f.drawnW <= 0 || f.drawnH <= 0)
            continue;
        TCDrawContext ctx = ShowContext(doc, 96, f.zoom);
        ctx.dcKind = 4;
        RunDrawFlags().currentPageNumber = p->m_pageNumber;
        fw::WmfRecorder wmf(fw::WmfRecorder::Units::Logical, 96);
        // The window is exactly the drawn page, so the centring offsets of the Fit are not used
        // and the player's viewport decides the final size.
        wmf.SetMapMode(fw::MM_ANISOTROPIC);
        wmf.SetWindowOrg(0, 0);
        wmf.SetWindowExt(f.drawnW, f.drawnH);
        p->Draw(&wmf, &ctx, (p->m_pageFlags & TCPage::kShowMaster) != 0, false);
        out.push_back(wmf.Finish());
    }
    return out;
}

bool PreparePageBitmap(CZelDoc& doc, int page, int width, int height, const QImage* background)
{
    CPresentPage* record = ShowPageRecord(doc, page);
    if (!record)
        return false;
    QImage bitmap;
    {
        // The inner block ends the scope before the record is touched, so the show's rules cover
        // the drawing alone.
        ShowRenderScope scope(doc, record);
        bitmap = RenderPageFittedBitmap(doc, page, width, height, background, 1);
    }
    if (bitmap.isNull())
        return false;
    record->SetBitmap(bitmap);
    record->m_soundData = SoundData(doc, record->m_soundId);
    CollectAnimatedItems(&doc, page);
    return true;
}

int OnPresentationViewerRequest(CZelDoc& doc, const QSize* size, int page, int kind)
{
    CPresentPage* record = ShowPageRecord(doc, page);
    TCPage* p = BodyPage(doc, page);
    // Kinds 4 and 5 use size without a further test, so this check must stay ahead of the switch.
    if (!record || !p || kind < 1 || kind > 5 || ((kind == 4 || kind == 5) && !size))
        return 0;
    switch (kind) {
    case 1:
        RenderItemMetafiles(doc, *p, nullptr);
        break;
    case 2: {
        // CollectAnimatedItems appends, so without this the entries of earlier requests would pile
        // up.
        record->ClearAnimations();
        std::vector<PagePicture> pictures;
        {
            ShowRenderScope scope(doc, nullptr);
            pictures = RenderPagesToPictures(doc, doc.GetBodyPages(), page, page, 2, -1, false);
        }
        // When no picture results, an empty metafile replaces the old one, whereas kind 3 keeps
        // the old thumbnail.
        record->SetMetafile(pictures.empty() ? PresentMetafile{} : std::move(pictures.front().metafile));
        record->m_soundData = SoundData(doc, record->m_soundId);
        CollectAnimatedItems(&doc, page);
        break;
    }
    case 3: {
        std::vector<PagePicture> pictures = RenderPagesToPictures(doc, doc.GetBodyPages(), page, page, 7, 5, false);
        if (!pictures.empty())
            record->SetThumbnail(pictures.front().bitmap);
        break;
    }
    case 4: {
        record->ClearAnimations();
        std::vector<std::vector<uint8_t>> pictures =
            RenderPagesFittedMetafiles(doc, page, page, size->width(), size->height());
        record->SetMetafile(pictures.empty() ? PresentMetafile{} : std::move(pictures.front()));
        record->m_soundData = SoundData(doc, record->m_soundId);
        CollectAnimatedItems(&doc, page);
        break;
    }
    default:
        RenderItemMetafiles(doc, *p, size);
        break;
    }
    return 1;
}

// Frames with an item record are passed over, as RenderItemMetafiles gives them metafiles of their
// own. True means the page was searched, even when nothing animated was found.
bool CollectAnimatedItems(CZelDoc* doc, int page)
{
    CPresentPage* record = doc ? ShowPageRecord(*doc, page) : nullptr;
    TCPage* p = doc ? BodyPage(*doc, page) : nullptr;
    if (!record || !p)
        return false;
    TCDrawContext ctx = ShowContext(*doc, 96, 100);
    for (TCFrame* frame : FramesOfPage(*p)) {
        if (ItemRecord(frame))
            continue;
        // Embedded objects do not animate themselves here; animated pictures do.
        auto* picture = dynamic_cast<TCImgObj*>(frame);
        if (!picture || !picture->IsAnimated())
            continue;
        std::vector<std::vector<uint8_t>> metafiles;
        std::vector<uint32_t> delays;
        p->RenderAnimatedPicture(metafiles, delays, &ctx, frame);
        if (metafiles.empty())
            continue;
        // In page units, as the show maps its links and objects.
        record->AddAnimation(std::move(metafiles), std::move(delays), frame->m_rect, 1);
    }
    return true;
}
