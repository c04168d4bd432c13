// TCZelOp: the operation object that binds one document to one way of looking at it. This is the
// part the document stores (resolution, options, zoom, pages on screen, scroll, extent, mouse mode
// and the page-position table); the editing members come later with the editing engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class CZelDoc;
class TCFrame;
class TCPage;
class TCPageArray;
struct TCDrawContext;

// Where each page of the array being edited lies on the screen surface, in document units: entry
// n belongs to page number n (1-based).
class TCVectorArray {
public:
    static constexpr uint32_t kTag = 0x11011b00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9626;
    static constexpr int32_t kOneMm = 57; // MulDiv(1, 14400, 254)

    // A new table holds one entry, (1 mm, 1 mm).
    TCVectorArray() : m_entries{{kOneMm, kOneMm}} {}

    size_t GetCount() const { return m_entries.size(); }
    // The position of a page; (0, 0) for a page number without an entry.
    TPoint GetPagePosition(int pageNumber) const;
    void SetPagePosition(int pageNumber, TPoint position);
    // Appends (0, 0) entries or drops those past the count.
    void SetCount(size_t count) { m_entries.resize(count); }
    void RemoveAll() { m_entries.clear(); }
    // Takes the other table's pairs.
    void CopyPairs(const TCVectorArray& other) { m_entries = other.m_entries; }

    // The count in the fixed part, the pairs in the tail. A read that fails or whose tail does
    // not hold exactly the counted pairs shows message 9626 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

private:
    std::vector<TPoint> m_entries;
};

class TCZelOp {
public:
    static constexpr uint32_t kTag = 0x14000000;
    static constexpr uint32_t kFixedSize = 48;
    static constexpr int kReadFailedMessage = 9627;
    // The editing defaults of the option word (bytes 0xDA, 0x02, 0x20, 0x13 from the lowest up).
    static constexpr uint32_t kEditingDefaultOptions = 0x132002DA;
    // A4 plus a 1 mm margin on each side: MulDiv(210, 14400, 254) + 114 by MulDiv(297, 14400, 254) + 114.
    static constexpr int32_t kDefaultExtentWidth = 11906 + 2 * TCVectorArray::kOneMm;
    static constexpr int32_t kDefaultExtentHeight = 16838 + 2 * TCVectorArray::kOneMm;

    // Applies the user's current options to the fields of a read option word that follow them;
    // the options object installs it once it has loaded the options. Unset, the stored word stays.
    // Returns the previous filter.
    using UserOptionsFilter = uint32_t (*)(uint32_t storedOptions);
    static UserOptionsFilter SetUserOptionsFilter(UserOptionsFilter filter);

    TCZelOp() = default;
    virtual ~TCZelOp() = default;
    TCZelOp(const TCZelOp&) = delete;
    TCZelOp& operator=(const TCZelOp&) = delete;

    // Record 0x14000000, then the page-position table. A failed read shows message 9627 and
    // throws fw::UserException.
    virtual void Serialize(fw::Archive& ar);

    CZelDoc* GetDocument() const { return m_document; }

    // Deferred layout (defined with the typesetter): finishes pending layout while idle, forces it
    // up to a page (0 or the page count: the end), and lays one changed frame out again.
    void LayoutInBackground();
    void LayoutUpToPage(int target, int frameOnly = 0);
    int RelayoutFrame(TCFrame* frame, int spare = 0);

    // Mapping and page placement (editing/zelopview.cpp).
    // Resolutions, zoom, origin (0, 0), the document, the option bits as draw flags and pass 0.
    void GetDrawContext(TCDrawContext* ctx) const;
    // A document length in device pixels: MulDiv(n, zoom × dpi, 144000).
    int DocToDeviceX(int n) const;
    int DocToDeviceY(int n) const;
    // A rectangle on a page to device pixels of the scrolled surface: the page's screen position
    // added, the mapping origin taken off, then scaled.
    void PageToDeviceRect(const TCPage* page, TRect* rect) const;
    // The mapping origin follows the scroll position, never below 0.
    void SyncMappingOrigin();
    // Gives the pages of the array from `start` on their screen positions (one or two columns).
    // The result is unused by every caller.
    int16_t PlacePages(TCPageArray* pages, int16_t start);
    // The extent of the placed pages: the largest right and bottom edges plus 1 mm.
    void ComputeLayoutExtent();

    CZelDoc* m_document = nullptr; // not owned
    int32_t m_resolutionX = 96;
    int32_t m_resolutionY = 96;
    uint32_t m_optionBits = kEditingDefaultOptions;
    int16_t m_zoom = 100;
    int16_t m_firstPageOnScreen = 1;
    int16_t m_lastPageOnScreen = 1;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_extentWidth = kDefaultExtentWidth;
    int32_t m_extentHeight = kDefaultExtentHeight;
    TCVectorArray m_pagePositions;
    int16_t m_mouseMode = 0;
    // The document point that device (0, 0) shows; not stored.
    int32_t m_mappingOriginX = 0;
    int32_t m_mappingOriginY = 0;
};
