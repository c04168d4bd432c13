// Whole body pages: deleting a range of them (one undo step), and the tests that say whether a
// range may be deleted or copied and whether the text may be cut at a page boundary. Each test
// has a twin that answers a code instead of showing a message. User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;

namespace undo {
constexpr uint32_t kPagesDeleted = 8399;
}

// Deletes body pages first..last (1-based); with undo the deletion is one undo step (else the
// history is emptied). 1 on success, 0 when refused (nothing changed then).
int DeletePageRange(CZelDoc* doc, int first, int last, bool withUndo);

// 1 when the pages may go; else 0, with the first failing test's message when showMessage.
int CanDeletePageRange(CZelDoc* doc, int first, int last, bool showMessage);
// The same tests: 0 free, 1 a note area or footnote reference, 2 a table crosses an end, 3 a
// field crosses the start, 4 a field crosses the end, 5 a note line or endnote reference, -1 a
// page outside the array.
int CheckPageRangeContent(CZelDoc* doc, int first, int last);
// 1 when the pages may be copied; else 0 (message 22099 when showMessage).
int CanCopyPageRange(CZelDoc* doc, int first, int last, bool showMessage);
// 1 when the text may be cut at the start (atStart) or end of the page; else 0 with its message.
int CanSplitAtPage(CZelDoc* doc, int page, bool atStart, bool showMessage);
// The codes of the boundary tests: 0 or 1 allowed (1: notes continue across the start), 1 a note
// line at the end, 2 a table continues onto the page, 3 a field spans the start, 4 a table
// continues after the page, 5 a field spans the end, 6/7 a footnote whose reference is on another
// page (start/end), -1 a page outside the array.
int CheckPageBoundary(CZelDoc* doc, int page, bool atStart);

// Points the layout's page-deletion hook here (start-up).
void InstallPageRangeServices();
