// Test support for the slide-show tests: show records on the pages of a page-images test
// document, and items on its first page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentpage.h"

namespace showtest {

struct Item {
    int effect;
    int delay;
    uint32_t colour;
};

// Every page gets a show record (page n's transition from the list, 0 past it; a delay of 2
// seconds; no background) and, unless portrait, landscape A4 paper; page 1 gets the items as
// pictures of their colours in a row, in play order.
inline void AddShowRecords(pagetest::PageDoc& maker, const std::vector<int>& transitions, const std::vector<Item>& items,
                           bool portrait)
{
    CZelDoc& doc = maker.Doc();
    const int pages = doc.GetBodyPages()->GetSize();
    for (int n = 1; n <= pages; ++n) {
        TCPage* page = doc.GetBodyPages()->GetAt(n - 1);
        if (!portrait)
            page->m_paper.SetPaperSize(pagetest::kA4Height, pagetest::kA4Width);
        auto record = std::make_unique<CPresentPage>();
        record->m_transition = n - 1 < int(transitions.size()) ? transitions[size_t(n - 1)] : 0;
        record->m_delay = 2;
        record->m_backgroundKind = 0;
        page->m_showSettings = std::move(record);
    }
    int order = 0;
    for (const Item& item : items) {
        const int x = 1440 + order * 3000;
        maker.AddPicture(1, {x, 6000, x + 2000, 8000}, item.colour);
        TCFrame* frame = doc.GetBodyPages()->GetAt(0)->GetBodyFrames().GetLast();
        auto record = std::make_unique<CPresentFrameInfo>();
        record->m_effect = item.effect;
        record->m_delay = item.delay;
        record->m_order = order++;
        frame->SetPresentation(std::move(record));
    }
}

} // namespace showtest
