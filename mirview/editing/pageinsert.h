// One empty page added after a page (view command 4235 and the label merge's new sheets).
// User-interface thread only.
#pragma once

class CZelDoc;
class CZelView;

// Adds a page after body page p (1-based). A page of a label document gets no body text, as its
// sheets hold only text boxes. True when the page was added.
bool InsertPageAfter(CZelDoc* doc, int p);
// View command 4235: a page after the caret's page, then the view goes to it. Refused on a
// read-only document.
void OnInsertPageAfterCurrent(CZelView& view);
