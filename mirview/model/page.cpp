/*
 * Keeps one page's paper size, column layout, frame lists and guide lines, and stores them as a
 * fixed record followed by the attached objects. CopySettingsFrom settles paper and layout first;
 * CreateBodyFrames then turns that layout into frames chained by flow number, an order
 * GetNthBodyFrame relies on later. Work built elsewhere is reached through two shared tables,
 * PageFactories for the attached settings and PageServices for gaps and reflow, so the factories
 * have to be registered before a page is made or loaded. Guide changes end in a rectangle sent to
 * the document's views, which a page without a document skips.
 */
#include "model/page.h"

#include <algorithm>
#include <utility>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/gdi/muldiv.h"
#include "layout/navigation.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "editing/charnode.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"
#include "model/pagearray.h"

namespace {

// The row number is the paper code kept in m_code, so rows cannot be reordered. Row 6 is the user
// size and has no measurements. Some rows list the longer side first, which is why the lookup
// ignores orientation.
constexpr int32_t kPaperMm[TCPaperSize::kStandardCount][2] = {
    {210, 297}, {297, 420}, {182, 257}, {257, 364}, {216, 279}, {216, 355}, {0, 0},     {148, 210}, {105, 148},
    {152, 224}, {128, 182}, {124, 176}, {103, 182}, {203, 279}, {335, 279}, {270, 210}, {254, 190},
};

// An inch is 1440 twips or 25.4 mm; both are scaled by ten to stay in integers, so 254 mm gives
// 14400 twips.
int32_t MmToTwips(int32_t mm) { return fw::MulDiv(mm, 14400, 254); }
int32_t TwipsToMm(int32_t t) { return fw::MulDiv(t, 254, 14400); }
// Without a language hook the answer is false, which leads to A4 defaults.
bool UiIsEnglish() { return ModelHooks().uiLanguage && ModelHooks().uiLanguage() == 1033; }

// The hint of a changed strip: a document rectangle, with its page as the hint object.
void InvalidateRect(const TCPage& page, TRect r)
{
    // The hint carries the address of the by-value parameter r, so a view has to use the rectangle
    // during the call and must not keep the pointer.
    if (CZelDoc* doc = page.GetDocument())
        doc->UpdateAllViews(nullptr, reinterpret_cast<intptr_t>(&r), {fw::HintKind::Page, const_cast<TCPage*>(&page)});
}

} // namespace

TCPageFactories& PageFactories()
{
    // Built on the first call, so a subsystem can register its factory during static
    // initialisation whatever the order of the source files.
    static TCPageFactories factories;
    return factories;
}

TCPageServices& PageServices()
{
    static TCPageServices services;
    return services;
}

// ---- paper -------------------------------------------------------------------------------

void TCPaperSize::SetDefault()
{
    // Codes 4 and 0 are the rows of kPaperMm for 216 x 279 and 210 x 297, so code and measurements
    // must change together.
    const bool letter = UiIsEnglish();
    m_width = MmToTwips(letter ? 216 : 210);
    m_height = MmToTwips(letter ? 279 : 297);
    m_code = letter ? 4 : 0;
    m_landscape = 0;
    std::fill(std::begin(m_edges), std::end(m_edges), 0);
}

// Converts in place, and nothing records which unit the fields are in: calling it twice scales
// twice. The same holds for ToMillimetres, which also loses fractions of a millimetre.
void TCPaperSize::ToTwips()
{
    m_width = MmToTwips(m_width);
    m_height = MmToTwips(m_height);
    for (int32_t& e : m_edges)
        e = MmToTwips(e);
}

void TCPaperSize::ToMillimetres()
{
    m_width = TwipsToMm(m_width);
    m_height = TwipsToMm(m_height);
    for (int32_t& e : m_edges)
        e = TwipsToMm(e);
}

void TCPaperSize::SetPaperSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    // A square paper counts as portrait.
    m_landscape = height < width ? 1 : 0;
    // The comparison is made in whole millimetres, so a twip size that converts to a standard
    // size's millimetres gets its code even if it is a few twips off.
    m_code = uint8_t(FindStandardPaper(TwipsToMm(width), TwipsToMm(height)));
}

int TCPaperSize::FindStandardPaper(int32_t widthMm, int32_t heightMm)
{
    // Ordering both pairs by size makes the match independent of orientation: 297 x 210 finds row
    // 0 just as 210 x 297 does.
    const auto [a, b] = std::minmax(widthMm, heightMm);
    for (int i = 0; i < kStandardCount; ++i) {
        const auto [c, d] = std::minmax(kPaperMm[i][0], kPaperMm[i][1]);
        if (a == c && b == d)
            return i;
    }
    return kUserSize;
}

TPoint TCPaperSize::GetStandardPaperSize(int index)
{
    if (index < 0 || index >= kStandardCount)
        return {};
    return {MmToTwips(kPaperMm[index][0]), MmToTwips(kPaperMm[index][1])};
}

int TCPaperSize::GetPaperNameId(int index)
{
    if (index < 0 || index >= kStandardCount)
        return 0;
    // The ids run on from 21581 for rows 0 to 15, as row 4 gives 21585; row 16 has an id outside
    // that run.
    return index == 16 ? 21875 : 21581 + index;
}

// Both branches must keep the same fields in the same order, as nothing in the data marks them.
// m_further is not written, so it keeps its value on loading.
void TCPaperSize::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << m_width << m_height << m_code << m_landscape << m_extra;
        for (int32_t e : m_edges)
            ar << e;
    } else {
        ar >> m_width >> m_height >> m_code >> m_landscape >> m_extra;
        for (int32_t& e : m_edges)
            ar >> e;
    }
}

// ---- page --------------------------------------------------------------------------------

TCPage::TCPage(TCPageArray* owner)
    : m_bodyFrames(std::make_unique<TCFrameList>()), m_layoutFrames(std::make_unique<TCFrameList>()), m_owner(owner)
{
    // With no factory registered both records stay null, and such a page cannot be stored.
    if (PageFactories().headerFooter) {
        m_header = PageFactories().headerFooter();
        m_footer = PageFactories().headerFooter();
    }
}

TCPage::~TCPage() = default;

CZelDoc* TCPage::GetDocument() const
{
    return m_owner ? m_owner->GetDocument() : nullptr;
}

// Leaves the edges and m_extra of this page's paper as they were, unlike the whole-paper copy in
// CopySettingsFrom.
void TCPage::CopyPaperBasics(const TCPaperSize& other)
{
    m_paper.m_code = other.m_code;
    m_paper.m_landscape = other.m_landscape;
    m_paper.m_width = other.m_width;
    m_paper.m_height = other.m_height;
}

void TCPage::CopySettingsFrom(const TCPage* source)
{
    if (!source) {
        m_layout.SetDefaults();
        const bool letter = UiIsEnglish();
        m_paper.m_width = MmToTwips(letter ? 216 : 210);
        m_paper.m_height = MmToTwips(letter ? 279 : 297);
        m_paper.m_code = letter ? 4 : 0;
    } else {
        m_paper = source->m_paper;
        m_layout = source->m_layout;
    }
    // A layout without columns would give CreateBodyFrames nothing to build. It gets one column as
    // wide as the paper less its margins, with flow number 1: paper 11906 and margins of 1700 each
    // give 8506.
    if (m_layout.m_columnCount[0] == 0) {
        m_layout.m_columnCount[0] = 1;
        m_layout.m_regionSize[0] = m_paper.m_width - m_layout.m_left - m_layout.m_right;
        m_layout.m_columnWidth[0][0] = m_layout.m_regionSize[0];
        m_layout.m_flowNumber[0][0] = 1;
    }
}

// Builds a frame for each column of the layout, then hands those with a usable flow number to
// m_bodyFrames. The result is the list's first frame, which need not be a new one if the list
// already held frames. Null means the layout has no regions or the list ended up empty.
TCFrame* TCPage::CreateBodyFrames()
{
    const int groups = m_layout.GetRegionCount();
    if (groups == 0)
        return nullptr;
    TRect rects[TCPageLayout::kRegions * TCPageLayout::kColumns];
    m_layout.GetColumnRects(rects, m_paper.m_width);
    // A lone column that was never numbered would be dropped by the chaining below, so it becomes
    // number 1.
    if (groups == 1 && m_layout.m_columnCount[0] == 1 && m_layout.m_flowNumber[0][0] == 0)
        m_layout.m_flowNumber[0][0] = 1;
    std::vector<std::pair<int, std::unique_ptr<TCFrame>>> made; // (group * 8 + column, frame)
    for (int j = 0; j < groups; ++j)
        for (int k = 0; k < std::min<int>(m_layout.m_columnCount[j], TCPageLayout::kColumns); ++k) {
            auto f = std::make_unique<TCFrame>();
            f->m_type = TCFrame::kBodyText;
            f->m_textDirection = m_layout.m_vertical;
            f->SetFrameRect(rects[j * TCPageLayout::kColumns + k]);
            f->SetPage(this, 0);
            made.emplace_back(j * TCPageLayout::kColumns + k, std::move(f));
        }
    // Chain the columns in the order the layout's flow numbers give; a column without a
    // number is not part of the flow and is not kept.
    for (int number = 1; number <= int(made.size()); ++number)
        for (auto& [slot, frame] : made)
            if (frame && m_layout.m_flowNumber[slot / TCPageLayout::kColumns][slot % TCPageLayout::kColumns] == number) {
                // release() passes ownership to the list and leaves the entry null, which the test
                // above skips on later rounds.
                m_bodyFrames->AddFrame(frame.release(), TCFrame::kNoZOrder);
                break;
            }
    return m_bodyFrames->GetFirst();
}

// A null list becomes an empty one, because the other methods use m_bodyFrames without a null
// check. SetPage then ties the frames to this page.
void TCPage::AttachBodyFrames(std::unique_ptr<TCFrameList> list)
{
    m_bodyFrames = list ? std::move(list) : std::make_unique<TCFrameList>();
    m_bodyFrames->SetPage(this, nullptr, 5);
}

void TCPage::AttachLayoutFrames(std::unique_ptr<TCFrameList> list)
{
    m_layoutFrames = list ? std::move(list) : std::make_unique<TCFrameList>();
    m_layoutFrames->SetPage(this, nullptr, 5);
}

TCPage* TCPage::GetMasterPage(CZelDoc* doc) const
{
    if (!m_owner || !m_owner->GetDocument() || !doc || doc->IsMasterPageMode())
        return nullptr;
    TCPageArray* masters = doc->GetMasterPages();
    // Master page numbers start at 1 and 0 means none, so number 1 is entry 0. A number beyond the
    // array gives null.
    if (!masters || m_masterPageNumber == 0 || m_masterPageNumber > masters->GetSize())
        return nullptr;
    return masters->GetAt(m_masterPageNumber - 1);
}

TCFrame* TCPage::GetFirstFrame() const { return m_bodyFrames->GetFirst(); }
TCFrame* TCPage::GetLastFrame() const { return m_bodyFrames->GetLast(); }
TCFrame* TCPage::GetFirstLayoutFrame() const { return m_layoutFrames->GetFirst(); }

// Goes past body frames that hold no line, so a result can come from a later column than the
// first.
TCLine* TCPage::GetFirstLine() const
{
    for (TCFrame* f = m_bodyFrames->GetFirst(); f; f = m_bodyFrames->GetNext(f))
        if (TCLine* line = f->GetFirstLine())
            return line;
    return nullptr;
}

TCLine* TCPage::GetLastLine() const
{
    for (TCFrame* f = m_bodyFrames->GetLast(); f; f = m_bodyFrames->GetPrev(f))
        if (TCLine* line = f->GetLastLine())
            return line;
    return nullptr;
}

TCFrame* TCPage::FindFrameById(int32_t id) const
{
    // Searches the page's own two lists only; anchored frames are kept by the document and are not
    // found here.
    if (TCFrame* f = m_bodyFrames->FindFrameById(id))
        return f;
    return m_layoutFrames->FindFrameById(id);
}

namespace {
TCFrame* FirstOfType(const TCFrameList& list, int type, int32_t id = 0)
{
    // An id of 0 or less matches any frame of the type.
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == type && (id <= 0 || f->m_id == id))
            return f;
    return nullptr;
}
} // namespace

TCFrame* TCPage::GetFootnoteFrame() const { return FirstOfType(*m_layoutFrames, TCFrame::kFootnoteArea); }
TCFrame* TCPage::FindFootnoteFrame(int32_t id) const
{
    // The check on id is needed because FirstOfType would take 0 as any id and return the first
    // note area.
    return id > 0 ? FirstOfType(*m_layoutFrames, TCFrame::kFootnoteArea, id) : nullptr;
}
TCFrame* TCPage::GetHeaderFrame() const { return FirstOfType(*m_layoutFrames, TCFrame::kHeader); }
TCFrame* TCPage::GetFooterFrame() const { return FirstOfType(*m_layoutFrames, TCFrame::kFooter); }

TCFrame* TCPage::GetNthBodyFrame(int group, int column) const
{
    if (group < 0 || group >= TCPageLayout::kRegions || column < 0 || column >= TCPageLayout::kColumns)
        return nullptr;
    // The flow number doubles as the 1-based place in the body list, so this holds only while the
    // list stays in the order CreateBodyFrames gave it. A column numbered 0 matches no place and
    // gives null.
    const int order = m_layout.m_flowNumber[group][column];
    int position = 1;
    for (TCFrame* f = m_bodyFrames->GetFirst(); f; f = m_bodyFrames->GetNext(f), ++position)
        if (position == order)
            return f;
    return nullptr;
}

TCFrameList* TCPage::GetAnchoredFrameList() const
{
    CZelDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    // The owner decides which list applies: pages of the master array use the master's anchored
    // frames, all others the body's.
    return m_owner == doc->GetMasterPages() ? doc->GetMasterAnchoredFrames() : doc->GetBodyAnchoredFrames();
}

TCFrame* TCPage::GetFirstFloatingFrame() const
{
    TCFrameList* list = GetAnchoredFrameList();
    if (!list)
        return nullptr;
    // The list serves all pages of its array, so frames of other pages have to be filtered out.
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (f->GetPage() == this && f->IsFloating())
            return f;
    return nullptr;
}

bool TCPage::IsEmpty(bool strict) const
{
    for (TCFrame* f = m_layoutFrames->GetFirst(); f; f = m_layoutFrames->GetNext(f))
        if (f->m_type == TCFrame::kFootnoteArea && f->GetFirstLine())
            return false;
    if (TCLine* first = GetFirstLine()) {
        if (!strict)
            return false;
        const TCCharNodeArray* nodes = first->GetNodes();
        if (!nodes || nodes->GetSize() == 0)
            return true;
        // The first line must also be the last one: a lone paragraph end (code 10) followed by
        // another line is not an empty page.
        if (nodes->GetSize() == 1 && first == GetLastLine()) {
            const TCCharNode& n = (*nodes)[0];
            if ((n.kind == 0 || (n.kind == 4 && n.IsText())) && n.TextCode() == 10)
                return true;
        }
        return false;
    }
    return GetFirstFloatingFrame() == nullptr;
}

TRect TCPage::GetBodyArea(const TCFrame* frame, bool withNotes) const
{
    if (!frame)
        return {};
    TRect r = frame->m_rect;
    // Only body frames give up room; a frame from another list keeps its full rectangle.
    if (frame->GetOwnerList() != m_bodyFrames.get())
        return r;
    const TCPageServices& s = PageServices();
    auto gap = [&](const std::unique_ptr<TCModelAttachment>& settings) {
        return settings && s.headerFooterGap ? s.headerFooterGap(*settings) : 0;
    };
    // Each frame is compared with the rectangle as narrowed so far, so it can only shrink here for
    // headers and footers. With a top of 1000, a header ending at 1200 and a gap of 100, the new
    // top is 1300; a header ending at 900 changes nothing.
    for (TCFrame* f = m_layoutFrames->GetFirst(); f; f = m_layoutFrames->GetNext(f)) {
        if (f->m_type == TCFrame::kHeader && f->m_rect.bottom > r.top)
            r.top = f->m_rect.bottom + gap(m_header);
        else if (f->m_type == TCFrame::kFooter && f->m_rect.top < r.bottom)
            r.bottom = f->m_rect.top - gap(m_footer);
        else if (withNotes && f->m_type == TCFrame::kFootnoteArea && f->m_rect.top < r.bottom)
            r.bottom = f->m_rect.top + (s.footnoteSpacing ? s.footnoteSpacing(GetDocument()) : 0);
    }
    return r;
}

void TCPage::HandTextTo(TCPage& other)
{
    TCFrame* mine = m_bodyFrames->GetFirst();
    TCFrame* theirs = other.m_bodyFrames->GetFirst();
    if (!mine || !theirs || &other == this)
        return;
    // The first frame must have a line list even if it holds no text, since the text of the later
    // frames is gathered there.
    TCLineList* list = mine->EnsureLineList();
    if (!list)
        return;
    for (TCFrame* f = GetNextLinkedFrame(mine); f; f = GetNextLinkedFrame(f))
        if (TCLineList* more = f->GetLineList(); more && more != list)
            list->AppendList(more);
    // list is read again after this hand-over, so the receiving frame has to keep the same line
    // list alive for the reflow to start from its first line.
    theirs->SetContent(mine->TakeContent());
    if (PageServices().reflowFrom && list->GetFirst())
        PageServices().reflowFrom(list->GetFirst());
}

// ---- guides ------------------------------------------------------------------------------

void TCPage::InvalidateStrip(bool horizontal, int32_t from, int32_t to)
{
    // A horizontal guide lies at a height and spans the paper's width, so from and to are vertical
    // positions; for a vertical guide they are horizontal ones.
    if (horizontal)
        InvalidateRect(*this, {0, from, m_paper.m_width, to});
    else
        InvalidateRect(*this, {from, 0, to, m_paper.m_height});
}

void TCPage::InvalidatePage()
{
    InvalidateRect(*this, {0, 0, m_paper.m_width, m_paper.m_height});
}

// Returns true only when a guide was added. The limit is checked first, so with ten guides the
// message appears even for a position that already has one; a near duplicate is refused silently.
bool TCPage::AddGuide(bool horizontal, int32_t position, int32_t tolerance)
{
    int32_t& count = horizontal ? m_hGuideCount : m_vGuideCount;
    int32_t* guides = horizontal ? m_hGuides : m_vGuides;
    if (count >= kMaxGuides) {
        ShowModelMessage(kTooManyGuidesMessage);
        return false;
    }
    if (FindGuide(horizontal, position, tolerance))
        return false;
    guides[std::max(count, 0)] = position;
    count = std::max(count, 0) + 1;
    InvalidateStrip(horizontal, position - 1, position + 1);
    return true;
}

// Returns a 1-based index, or 0 for no match, with both ends of the range included: position 1000
// and tolerance 20 match 980 to 1020. Check for 0 before passing the result to DeleteGuide, where
// 0 removes every guide of that direction.
int TCPage::FindGuide(bool horizontal, int32_t position, int32_t tolerance) const
{
    const int32_t count = horizontal ? m_hGuideCount : m_vGuideCount;
    const int32_t* guides = horizontal ? m_hGuides : m_vGuides;
    if (count < 1 || count > kMaxGuides)
        return 0;
    for (int i = 0; i < count; ++i)
        if (guides[i] >= position - tolerance && guides[i] <= position + tolerance)
            return i + 1;
    return 0;
}

void TCPage::MoveGuide(bool horizontal, int index, int32_t position, int32_t tolerance)
{
    const int32_t count = std::clamp(horizontal ? m_hGuideCount : m_vGuideCount, 0, int32_t(kMaxGuides));
    int32_t* guides = horizontal ? m_hGuides : m_vGuides;
    if (index < 1 || index > std::min(count, int32_t(kMaxGuides)))
        return;
    // Dropping a guide within half the tolerance of another removes the moved one instead of
    // leaving two together. The half is an integer division, so tolerance 5 reaches 2 units. Later
    // guides then move down one index.
    for (int i = 0; i < count; ++i)
        if (i != index - 1 && guides[i] >= position - tolerance / 2 && guides[i] <= position + tolerance / 2) {
            DeleteGuide(horizontal, index);
            return;
        }
    // The old strip has to be invalidated before its position is overwritten, or the old line
    // would stay on screen.
    InvalidateStrip(horizontal, guides[index - 1] - 1, guides[index - 1] + 1);
    InvalidateStrip(horizontal, position - 1, position + 1);
    guides[index - 1] = position;
}

// Index 0 clears all guides of the direction and repaints the page; 1 and up removes one guide,
// and an index beyond the count does nothing.
void TCPage::DeleteGuide(bool horizontal, int index)
{
    int32_t& count = horizontal ? m_hGuideCount : m_vGuideCount;
    int32_t* guides = horizontal ? m_hGuides : m_vGuides;
    if (index == 0) {
        count = 0;
        InvalidatePage();
        return;
    }
    count = std::clamp(count, 0, int32_t(kMaxGuides));
    if (index < 1 || index > count)
        return;
    const int32_t at = guides[index - 1];
    // Closes the gap while keeping the order: with four guides and index 2, the third and fourth
    // move to slots 1 and 2, and slot 3 is zeroed.
    std::move(guides + index, guides + count, guides + index - 1);
    --count;
    guides[count] = 0;
    const int32_t margin = horizontal ? 20 : 1;
    InvalidateStrip(horizontal, at - margin, at + margin);
}

void TCPage::ClearGuides()
{
    // Returning early spares the views a repaint of the whole page when there is nothing to clear.
    if (m_hGuideCount == 0 && m_vGuideCount == 0)
        return;
    m_hGuideCount = m_vGuideCount = 0;
    InvalidatePage();
}

// ---- storage -----------------------------------------------------------------------------

void TCPage::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Storing changes the page: settings equal to the defaults are dropped, so the flag at 649
        // becomes 0 and no object is written for them.
        if (m_showSettings && m_showSettings->IsDefault())
            m_showSettings.reset();
        if (!m_header || !m_footer) // the settings records are part of every stored page
            throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_paper.m_width);
        r.I32(4, m_paper.m_height);
        r.U8(8, m_paper.m_code);
        r.U8(9, m_paper.m_landscape);
        r.U16(10, m_paper.m_extra);
        for (int i = 0; i < 4; ++i)
            r.I32(12 + 4 * i, m_paper.m_edges[i]);
        r.U16(28, m_pageNumber);
        r.U16(30, m_masterPageNumber);
        r.U32(32, m_pageFlags);
        r.I32(36, m_hGuideCount);
        r.I32(80, m_vGuideCount);
        // All ten slots are written whatever the count, which keeps the offsets fixed: horizontal
        // slots fill 40 to 79, the vertical count sits at 80 and its slots fill 84 to 123.
        for (int i = 0; i < kMaxGuides; ++i) {
            r.I32(40 + 4 * i, m_hGuides[i]);
            r.I32(84 + 4 * i, m_vGuides[i]);
        }
        r.U32(124, m_stored[0]);
        r.U32(128, m_stored[1]);
        m_layout.Write(r, 132);
        // These flags tell the reader which optional objects follow the record, so they must agree
        // with the two tests after WriteModelElement.
        r.U8(648, m_wrapArray ? 1 : 0);
        r.U8(649, m_showSettings ? 1 : 0);
        WriteModelElement(ar, kTag, r);
        if (m_wrapArray)
            m_wrapArray->Serialize(ar);
        if (m_showSettings)
            m_showSettings->Serialize(ar);
        m_header->Serialize(ar);
        m_footer->Serialize(ar);
        m_bodyFrames->Serialize(ar);
        m_layoutFrames->Serialize(ar);
        return;
    }

    // The load context has to be set before pages are read, since it selects both the expected
    // record size and the layout format.
    const bool old = CZelDoc::GetLoadContext().nineHundredSignature;
    ModelElement e;
    if (!ReadModelElement(ar, kTag, old ? kOldFixedSize : kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    m_paper.m_width = v.I32(0);
    m_paper.m_height = v.I32(4);
    m_paper.m_code = v.U8(8);
    m_paper.m_landscape = v.U8(9);
    m_paper.m_extra = v.U16(10);
    for (int i = 0; i < 4; ++i)
        m_paper.m_edges[i] = v.I32(12 + 4 * i);
    m_pageNumber = v.U16(28);
    m_masterPageNumber = v.U16(30);
    m_pageFlags = v.U32(32);
    // A page holds ten guides: a larger stored count would send the guide edits past the slots.
    m_hGuideCount = std::clamp(v.I32(36), 0, int32_t(kMaxGuides));
    m_vGuideCount = std::clamp(v.I32(80), 0, int32_t(kMaxGuides));
    for (int i = 0; i < kMaxGuides; ++i) {
        m_hGuides[i] = v.I32(40 + 4 * i);
        m_vGuides[i] = v.I32(84 + 4 * i);
    }
    m_stored[0] = v.U32(124);
    m_stored[1] = v.U32(128);
    bool hasWrap, hasShow;
    // Both formats agree up to offset 132. The old layout part is shorter, so the flags lie at 432
    // and 433 instead of 648 and 649.
    if (old) {
        m_layout.ConvertFromOldRecord(v, 132);
        hasWrap = v.U8(432) != 0;
        hasShow = v.U8(433) != 0;
    } else {
        m_layout.Read(v, 132);
        hasWrap = v.U8(648) != 0;
        hasShow = v.U8(649) != 0;
    }
    auto make = [](const TCPageFactories::Factory& f) {
        std::unique_ptr<TCModelAttachment> a = f ? f() : nullptr;
        if (!a) // its elements follow and nothing here can read them
            FailModelRead(kReadFailedMessage);
        return a;
    };
    // Objects are read in the order they were stored: wrap array, show settings, header, footer,
    // body frames, layout frames. A cleared flag leaves the member as it was, so loading expects a
    // fresh page.
    if (hasWrap) {
        m_wrapArray = make(PageFactories().wrapArray);
        m_wrapArray->Serialize(ar);
    }
    if (hasShow) {
        m_showSettings = make(PageFactories().showSettings);
        m_showSettings->Serialize(ar);
    }
    // Replaces the record the constructor may have made, so header and footer are read into new
    // objects.
    m_header = make(PageFactories().headerFooter);
    m_header->Serialize(ar);
    m_footer = make(PageFactories().headerFooter);
    m_footer->Serialize(ar);
    m_bodyFrames->Serialize(ar);
    m_layoutFrames->Serialize(ar);
    // Frames just read have to be tied to this page; GetFirstFloatingFrame and similar code
    // compare page pointers.
    m_bodyFrames->SetPage(this, nullptr, 0);
    m_layoutFrames->SetPage(this, nullptr, 0);
}
