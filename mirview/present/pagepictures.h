// Pictures of pages and items for the slide show and the viewer export: the page over its
// background fitted to the screen, the items' metafiles, page metafiles, thumbnails and the
// animated pictures of a page. Document functions: everything draws through the pages' and
// frames' own drawing. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QSize>

class CZelDoc;
class CPresentPage;
class TCFrame;
class TCFrameList;

// Appends the frames of list that lie on page (every frame for -1), in list order; with recurse a
// group is replaced by its members, recursively.
void CollectPageFrames(std::vector<TCFrame*>& out, TCFrameList* list, int page, bool recurse);

// The show page record of body page n, or null.
CPresentPage* ShowPageRecord(CZelDoc& doc, int page);

// Body page n scaled to fit width x height and centred, over a copy of the background (at 0, 0)
// or white. pass 1 leaves the frames with item effects out. Null when there is no such page.
QImage RenderPageFittedBitmap(CZelDoc& doc, int page, int width, int height, const QImage* background, int pass = 0);
// Pages first..last (-1: all) each scaled to fit a width x height box, as classic metafiles.
std::vector<std::vector<uint8_t>> RenderPagesFittedMetafiles(CZelDoc& doc, int first, int last, int width, int height);
// The show's page bitmap: the page without its items over the background, with the show's colour
// rules and text shadows; stored as the page's bitmap with the sound and animations. False when
// no bitmap results.
bool PreparePageBitmap(CZelDoc& doc, int page, int width, int height, const QImage* background);
// The page-picture requests of the show and the viewer export: kinds 1 item metafiles, 2 page
// metafile, 3 thumbnail, 4 fitted page metafile, 5 fitted item metafiles (4 and 5 need a size).
// 1 when handled.
int OnPresentationViewerRequest(CZelDoc& doc, const QSize* size, int page, int kind);
// Appends the page's animated pictures to its record; false without document or page.
bool CollectAnimatedItems(CZelDoc* doc, int page);

// While the show renders a page picture: its colour rules and text shadow for the glyph runs'
// slots. Outside such a rendering the slots map nothing and draw no shadows.
uint32_t MapShowColor(uint32_t colour);
bool ShowTextShadows();
