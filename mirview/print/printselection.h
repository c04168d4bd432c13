// Printing a text selection: while a job runs, the selected text stands alone on its pages. In a
// text box the box shows only the selected lines; in body text page breaks are put before and
// after the selection. Everything goes back when the job is done. User-interface thread only.
#pragma once

#include <memory>

#include "editing/charnode.h"

class CZelDoc;
class TCFrame;
class TCFrameContent;

class TCSelectionPrint {
public:
    explicit TCSelectionPrint(CZelDoc* doc) : m_doc(doc) {}
    ~TCSelectionPrint() { Restore(); }
    TCSelectionPrint(const TCSelectionPrint&) = delete;
    TCSelectionPrint& operator=(const TCSelectionPrint&) = delete;

    // Prepares the caret's text block for printing; false when there is none to print (no block,
    // an empty one, or one outside body text and text boxes). firstPage and lastPage get the
    // physical body pages (1-based) that hold the selection then.
    bool Begin(int* firstPage, int* lastPage);
    // Only the selected frames are drawn (the text box with its selected lines).
    bool DrawsSelectedFrames() const { return m_box != nullptr; }
    // Puts the document back as it was; runs once (the destructor calls it too).
    void Restore();

private:
    bool BeginTextBox(TCFrame* box, int* firstPage, int* lastPage);
    bool BeginBodyText(int* firstPage, int* lastPage);

    CZelDoc* m_doc = nullptr;
    // Text box: the frame and its own lines while the selected ones stand in.
    TCFrame* m_box = nullptr;
    std::unique_ptr<TCFrameContent> m_boxLines;
    // Body text: where the two inserted page breaks stand, and the caret's block.
    bool m_breaks = false;
    bool m_wasModified = false;
    TCPositionKey m_startBreak, m_endBreak, m_anchor, m_caret;
};
