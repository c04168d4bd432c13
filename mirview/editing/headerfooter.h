// Header and footer frames: every page owns its own header (type 19) and footer (type 20) frame
// and their settings. Making and placing them from the settings, the paper and the margins,
// copying them to other pages by range and side, removing them, and fitting their extent to their
// text after edits (at most 60 mm). In vertical text the header lies at the right edge and the
// footer at the left, and a frame's extent is its width. User-interface thread only.
#pragma once

#include <cstdint>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCHeaderFooter;
class TCLine;
class TCPage;
class TCZelOp;

constexpr int kHeaderStyleString = 21619;
constexpr int kFooterStyleString = 21620;
constexpr int kHeaderFooterString = 34295;
// Headers and footers are never taller (or, in vertical text, wider) than 60 mm.
constexpr int32_t kHeaderFooterLimit = 3402;

// The page's header (kind 1) or footer (kind 2) settings, made when the page has none.
TCHeaderFooter* HeaderFooterSettings(TCPage* page, int kind);
// Gap between the frame and the body: the settings' gap plus the separator's width when shown.
int32_t HeaderFooterGap(const TCHeaderFooter& settings);

// The union of the page's body frames; without body frames the paper less the margins (0).
int GetBodyAreaRect(TCPage* page, TRect& out);
TCFrame* GetHeaderOrFooterFrame(TCPage* page, int kind);
TCFrame* CreateHeaderFooterFrame(CZelDoc* doc, TCPage* page, int kind);
TCFrame* NewHeaderFooterFrame(CZelDoc* doc, TCPage* page, const TRect& rect, int type, uint16_t style,
                              uint16_t paraAtt, uint16_t textAtt);

// Side of page n: 1 even, 0 odd, swapped by the pagination's swap flag.
int PageSide(CZelDoc* doc, int n);
// Whether a side selector (top bit: every page; 0 or 1 a side while sides are distinguished)
// takes page n.
bool SelectorTakes(CZelDoc* doc, int n, int selector);

// Places (or makes) the page's frames from its settings and enters the first with the caret.
int SyncHeaderFooter(TCZelOp& op, TCPage* page, int flags);
int ApplyHeaderFooterToPages(TCZelOp& op, int n, TCPage* source, int flags, int selector);
void RemoveHeaderFooterFromPages(CZelDoc* doc, int first, int last, int flags, int selector);
int CopyHeaderFooterToPage(CZelDoc* doc, int n, TCPage* source, int flags);
void RepositionHeaderFooterFrames(CZelDoc* doc, TCPage* page, int flags);
// The frame's extent after a probe layout of its text (-1 when no line is laid out), and how much
// more room the text needs (negative when it needs less).
int32_t GetHeaderFooterTextExtent(CZelDoc* doc, TCFrame* frame);
int32_t GetHeaderFooterOverflow(CZelDoc* doc, TCFrame* frame);
// Grows the frame to text that overflows it; shrinks it to text that needs less.
int FitHeaderFooterFrame(CZelDoc* doc, TCFrame* frame);
int ShrinkHeaderFooterFrame(CZelDoc* doc, TCFrame* frame);
// The body's lower edge a footer leaves (horizontal: its top less the gap; vertical: its right
// plus the gap).
int32_t FooterBodyEdge(TCPage* page, TCFrame* footer);
