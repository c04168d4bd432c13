// The undo records of page-level settings: a page setup (8552, also a page appended while text
// overflowed), page layouts (8641) and the page-number formats of the document (8554). Each keeps copies, never
// pointers into the document, and one replay routine exchanges them with the document's state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/page.h"
#include "model/pagenumbering.h"
#include "print/forminfo.h"
#include "print/pagelayout.h"
#include "undo/undorecord.h"

// 8552. The sets hold a page's paper, the document's page numbering and the page's two layouts:
// the first replay applies the before set, the next the after set.
class TCUndoPageSetupRecord : public TCUndoRecord {
public:
    struct Set {
        TCPaperSize paper;
        TCPagination pagination;
        TCPageLayout layoutA;
        TCPageLayout layoutB;
    };
    Set m_before;
    Set m_after;
    int32_t m_scope = 0; // 0 the current page, else all pages
    // The page the set belongs to (the appended one, for an overflow).
    int32_t m_pageNumber = 0;
    // A page appended while text overflowed: the sets are the page's own, nothing to apply.
    bool m_overflow = false;
    // All pages: every body page's paper and layout, the state the next replay applies; and
    // the master pages' (an all-pages setup changes them too, and may add the second one).
    std::vector<TCPaperSize> m_papers;
    std::vector<TCPageLayout> m_layouts;
    std::vector<TCPaperSize> m_masterPapers;
    std::vector<TCPageLayout> m_masterLayouts;
    // The ids of each page's body frames (body pages, then master pages): pages the layout makes
    // again number their frames afresh, and the undo gives them their own ids back.
    std::vector<std::vector<int32_t>> m_frameIds;
    // The document's frame-id counter with that state.
    int32_t m_frameCounter = -1;
};

// 8641: layouts applied to the current page or to every page of one paper size. The next replay
// applies the first pair, then the pairs change places.
class TCUndoPageNumberingRecord : public TCUndoRecord {
public:
    int32_t m_allPages = 0;
    int32_t m_pageNumber = 0;
    int32_t m_paperWidth = 0;
    int32_t m_paperHeight = 0;
    TCPageLayout m_firstA;
    TCPageLayout m_firstB;
    TCPageLayout m_secondA;
    TCPageLayout m_secondB;
};

// 8554: the document's page-number formats, held while the document has the others.
class TCUndoPaginationRecord : public TCUndoRecord {
public:
    uint16_t m_count = 0;
    uint16_t m_size = uint16_t(TCPageNumberFormat::kSize);
    std::vector<TCPageNumberFormat> m_entries;
};

// 8556: the document's form-grid state before a form-grid command (4619-4621, 0 removes the grid),
// with the paper, numbering and layout of the first body page.
class TCUndoFormGridRecord : public TCUndoRecord {
public:
    int32_t m_applied = 0;
    int32_t m_previous = 0;
    TCPagination m_pagination;
    TCPaperSize m_paper;
    TCPageLayout m_layout;
    std::unique_ptr<TCFormInfo> m_formInfo;
};
