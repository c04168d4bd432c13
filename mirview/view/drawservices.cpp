/*
 * Fills the callback slots of FrameTextServices and LineQueryServices with captureless lambdas
 * that forward to the layout functions. The wrap-segment slot also copies the computed segments
 * into the caller's table, and the mark-run slot turns a measurement into two sizes and a next
 * index; the others pass their arguments on, some with fixed extra ones. A caller reaches the
 * layout code through a slot only after this has run.
 */
#include "view/drawservices.h"

#include <algorithm>

#include "layout/composer.h"
#include "layout/framefit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linequery.h"
#include "view/frametext.h"
#include "view/ruby.h"

void InstallDrawServices()
{
    TCFrameTextServices& s = FrameTextServices();
    s.composeParagraph = [](CZelDoc* doc, TCLine* line) { ComposeParagraph(doc, line, 1, 1); };
    s.reflowLines = [](CZelDoc* doc, TCLine* from, TCLine* stop) { ReflowLines(doc, from, stop, 1); };
    s.reflowParagraph = [](CZelDoc* doc, TCLine* line) { ReflowParagraph(doc, line); };
    s.fillWrapSegments = [](CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line, const TRect& lineRect,
                            TCWrapSegmentTable& table) {
        TCLineSegments segments;
        if (ComputeLineSegments(doc, frame, line, lineRect, page, segments) <= 0)
            return 0;
        // Cleared only once segments were found, so the early return of 0 leaves the caller's
        // table as it was.
        table.Clear();
        for (const TCLineSegment& seg : segments)
            if (!seg.IsEmpty())
                table.Add(seg.start, seg.end);
        return table.count;
    };
    s.alignFrameTextVertically = [](CZelDoc* doc, TCFrame* frame) { AlignFrameTextVertically(doc, frame, 1); };
    LineQueryServices().measureMarkRun = [](CZelDoc* doc, const TCLine* line, int index, int32_t& size,
                                            int32_t& lower) {
        const TCFrame* frame = line ? line->GetFrame() : nullptr;
        const bool vertical = frame && frame->m_textDirection != 0;
        int above = 0, below = 0, count = 0;
        if (!line || !MeasureMarkRun(doc, line->GetNodes(), index, vertical, nullptr, &above, &below, nullptr,
                                     nullptr, &count, nullptr, nullptr)) {
            // No run: the node counts like any other text.
            size = line ? GetCharNodeSize(doc, line, index) : 0;
            lower = 0;
            return index + 1;
        }
        size = above;
        lower = below;
        // Gives the index after the run: index 5 with a count of 3 returns 8. The fallback above
        // steps over one node.
        return index + count;
    };
}
