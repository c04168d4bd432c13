// One empty page added after a page (view command 4235 and the label merge's new sheets), and the
// undo step of the command. User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class CZelView;

namespace undo {
constexpr uint32_t kPageInserted = 8398;
}

// Adds a page after body page p (1-based). A page of a label document gets no body text, as its
// sheets hold only text boxes. True when the page was added; breakChange (when given) receives
// what was done to the end of the text before the page (0 nothing, 1 page-break flag set, 2 line
// break made a page-break paragraph end, 3 paragraph end appended).
bool InsertPageAfter(CZelDoc* doc, int p, int* breakChange = nullptr);
// View command 4235: a page after the caret's page, then the view goes to it, as one undo step.
// Refused on a read-only document.
void OnInsertPageAfterCurrent(CZelView& view);
