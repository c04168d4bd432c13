// Page setup: the helpers of the operation object's page-setup members (declared in zelop.h,
// defined in pagesetup.cpp) that work on a document or a page without an operation object: the
// master pages' setup, whether one page's layout may change alone, and the heights that a
// region's or a frame's text needs. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

class CZelDoc;
class TCFrame;
class TCPage;
class TCPageLayout;
class TCPagination;
class TCPaperSize;

// Message strings of a refused layout change of one page.
inline constexpr int kPageHasMarkedLinesMessage = 20213;
inline constexpr int kPageTextGoesOnMessage = 20214;
inline constexpr int kPageTextComesFromMessage = 20215;
inline constexpr int kPageHasNotesMessage = 20243;
// Asked before a setup without body regions takes a document's text away.
inline constexpr int kRemoveBodyTextQuestion = 20059;
// The internal error of a page-setup call without a page.
inline constexpr int kNoPageErrorCode = 2099;
// The least height a region's text is given.
inline constexpr int32_t kLeastRegionHeight = 200;

// With facing pages a page takes the first of the two layouts when the first-page-side flag is set
// for an odd page number or clear for an even one; otherwise, and without facing pages, the second.
bool TakesFirstLayout(const TCPagination& pagination, int pageNumber);

// Paper and layout for the master pages (a second one is added for facing pages), their body
// frames rebuilt and their text laid out again.
void ApplyPageSetupToMasterPages(CZelDoc* doc, const TCPaperSize& paper, const TCPagination& pagination,
                                 const TCPageLayout& layoutA, const TCPageLayout& layoutB);
// The master pages' papers and layouts in page order, and the way back: the master pages take
// them (pages added or removed to match the count), their body frames rebuilt. Undo keeps what an
// all-pages setup did to the master pages so.
void CollectMasterPageSetups(CZelDoc* doc, std::vector<TCPaperSize>& papers, std::vector<TCPageLayout>& layouts);
void SetMasterPageSetups(CZelDoc* doc, const std::vector<TCPaperSize>& papers, const std::vector<TCPageLayout>& layouts);
// True when the layout of this page alone may change; otherwise tells the user why and answers
// false.
bool CanChangePageLayout(TCPage* page);
// The height that the text of a region (0-5) needs, at least 200 twips; 0 when a column of the
// region ends with a page break or the arguments are out of range.
int32_t ComputeRegionHeight(CZelDoc* doc, TCPage* page, int region, int column);
// Height of a frame's laid-out text, from its first line's top.
int32_t GetFrameContentHeight(CZelDoc* doc, TCFrame* frame);
// Height of a frame's text from the frame top (or its first line) to the bottom of its last
// laid-out line; 0 without text, and without laid-out text unless allowUnlaid.
int32_t GetFrameTextHeight(CZelDoc* doc, TCFrame* frame, bool allowUnlaid, bool includeSpacing);
