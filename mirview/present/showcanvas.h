// The slide show's off-screen canvas: the picture of the current page, a copy of what the screen
// shows of it, the current animated item and the effects to play next. Page transitions, item
// effects and the metafile draw-in are its operations; they draw onto a target device context
// and end every step with one "present" call, through which the show window repaints that
// rectangle at once (tests capture frames there).
//
// Bitmaps are QImages (32 bits per pixel); the target is any fw::DC. The base page stays the
// caller's (the canvas keeps a shared copy); the shown-page copy and the item work bitmap are the
// canvas's own. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QRect>

#include "framework/gdi/dc.h"
#include "model/modeltypes.h"
#include "present/presentpage.h"

class CShowPageSet;
struct MetafileColorContext;

class CShowCanvas {
public:
    static constexpr int kRandomTransition = 59;

    CShowCanvas();
    ~CShowCanvas();
    CShowCanvas(const CShowCanvas&) = delete;
    CShowCanvas& operator=(const CShowCanvas&) = delete;

    // Drops every bitmap; the show calls it before it sets up a page.
    void Reset();
    void ReleaseObjects();
    // 0 for a null page; 1 at once when the index is the current one and a page is attached;
    // else takes the page, its size and a fresh shown-page copy.
    int SetPage(const QImage& page, int index);
    void SetTransition(int n);
    int Transition() const { return m_transition; }
    bool SetOwner(void* owner)
    {
        m_owner = owner;
        return true;
    }
    // The item to play next and its rectangle in screen pixels.
    void SetItem(CPresentFrame* frame, const TRect& rect);
    // The item work bitmap, at least cx by cy.
    QImage& EnsureItemBitmap(int cx, int cy);
    // Copies the base page's r to (0, 0) of dc, or dc's area of r's size at (0, 0) into the page at r.
    void CopyPageRect(fw::DC& dc, const QRect& r);
    void PastePageRect(fw::DC& dc, const QRect& r);
    // Paints r of the shown-page copy (or of bitmap) from (r.left + dx, r.top + dy); black when no
    // page was set.
    void PaintShown(fw::DC& dc, const QRect& r, const QImage* bitmap = nullptr, int dx = 0, int dy = 0);

    // Brings the base page onto dc with the transition number (Part of the page transitions).
    void PlayPageTransition(fw::DC* dc, bool showBottom);
    void FinishTransition(bool showBottom);
    // Plays the current item's effect onto target (may be null: the item only joins the
    // shown-page copy) and adds the item to the shown-page copy. Returns 1.
    int PlayItemEffect(fw::DC* target, CShowPageSet& pages, int page);
    // Plays the item's metafile into the work DC at (10, 10), colours mapped.
    void PlayItemMetafile(fw::DC& work, MetafileColorContext& ctx);
    // The draw-in effects 32..41 (42: one of them).
    void PlayMetafileDrawIn(fw::DC& work, const TRect& outer, MetafileColorContext& ctx, int effect);

    // The show window's synchronous repaint of a rectangle of the target.
    void SetPresenter(std::function<void(const QRect&)> present) { m_present = std::move(present); }
    void Present(const QRect& r)
    {
        if (m_present)
            m_present(r);
    }

    const QImage& BasePage() const { return m_basePage; }
    const QImage& ShownPage() const { return m_shown; }
    QImage& ShownPage() { return m_shown; }
    const QImage& ItemBitmap() const { return m_itemWork; }
    int PageIndex() const { return m_pageIndex; }
    const TRect& ItemRect() const { return m_itemRect; }
    int ItemEffect() const { return m_itemEffect; }
    // The effect the last PlayItemEffect played (after the random choice).
    int m_playedEffect = -1;
    // The transition the last PlayPageTransition played (after the random choice).
    int m_playedTransition = -1;

    int m_screenWidth = 0;
    int m_screenHeight = 0;

private:
    void PlayTransitionPattern(int n);

    CPresentFrame* m_item = nullptr;
    fw::DC* m_target = nullptr;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_transition = kRandomTransition;
    void* m_owner = nullptr;
    QImage m_basePage;
    bool m_hasPage = false;
    QImage m_shown;
    const PresentMetafile* m_itemMetafile = nullptr;
    TRect m_itemRect;
    int m_itemEffect = CPresentFrame::kRandomEffect;
    QImage m_itemWork;
    int m_pageIndex = -1;
    std::function<void(const QRect&)> m_present;
};

// Copies w by h pixels of src at (sx, sy) into dst at (x, y), both cut to their pictures.
void BlitImage(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h);
