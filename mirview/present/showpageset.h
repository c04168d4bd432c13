// The pages of a running slide show with the show-wide settings that override the pages' own
// (background, transition, delays, text shadow, colour mapping), and the link to the document
// through which page pictures are rendered. Answers the show window's questions per page and
// paints page backgrounds. Page numbers count from 1; numbers outside 1..count give the neutral
// answers. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>

#include "framework/gdi/dc.h"
#include "framework/globalmem.h"
#include "model/modeltypes.h"

class CPresentPage;
class CShowCanvas;
class CZelDoc;
struct MetafileColorContext;

class CShowPageSet {
public:
    void Reset();
    void SetColourPairs(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second);
    void SetCommonGradient(int32_t start, int32_t end, int32_t style);
    void SetCommonPicture(HGLOBALMEM picture, int32_t layout);
    void SetDocument(CZelDoc* doc) { m_doc = doc; }
    // Stores the page's size (1/1440 inch) into its record and appends it.
    void AddPage(CPresentPage* page, int32_t width, int32_t height);
    void RemoveAllPages() { m_pages.clear(); }
    int GetCount() const { return int(m_pages.size()); }
    CPresentPage* GetPage(int page) const;

    void SetDelay(int page, int32_t seconds);
    int32_t GetDelay(int page) const;
    int GetTransition(int page) const;
    void PlayPageSound(int page) const;
    bool IsPortrait(int page) const;
    uint32_t FitPortrait(int page, int windowWidth) const;
    void ResetItemStep(int page);
    int32_t GetNextItemDelay(int page) const;
    int32_t PrepareNextItem(CShowCanvas& canvas, int page, int zoom);
    void RecordDelay(int page, int elapsedMs);
    int32_t TextShadow(const CPresentPage& page) const;
    void FillPlayOptions(MetafileColorContext& options, fw::DC* dc, int32_t textShadow) const;
    static void FreePlayOptions(MetafileColorContext& options);
    QImage GetThumbnail(int page);
    // The page over its background at that size; null when nothing rendered it.
    QImage RenderPageBitmap(int page, int width, int height);
    bool ReleaseOtherPageImages(int page);
    QImage BuildBackgroundBitmap(const CPresentPage& page, int width, int height) const;
    void PaintPageBackground(fw::DC& dc, const CPresentPage& page, const QRect& rect) const;

    static QRect FitRect(int boxWidth, int boxHeight, int width, int height);
    static TRect MapPageRect(const TRect& rect, int displayWidth, int displayHeight, int pageWidth, int pageHeight,
                             int zoom);

    std::vector<uint32_t> m_pairSecond;
    std::vector<uint32_t> m_pairFirst;
    int32_t m_invertAll = 0;
    int32_t m_invertBlack = 0;
    int32_t m_pictureLayout = 0;
    int32_t m_textShadow = 1;
    int32_t m_backgroundOn = 0;
    int32_t m_tableColours = 1;
    int32_t m_startColour = -1;
    int32_t m_endColour = -1;
    int32_t m_gradientStyle = -1;
    int32_t m_transition = -1;
    // The show-wide page delay in seconds, -1 when each page keeps its own.
    int32_t m_commonDelay = -1;
    HGLOBALMEM m_picture = nullptr; // the image store's
    std::vector<CPresentPage*> m_pages;
    CZelDoc* m_doc = nullptr;

private:
    bool InRange(int page) const { return page >= 1 && page <= GetCount(); }
};
