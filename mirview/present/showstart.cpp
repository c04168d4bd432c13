// Starting, rebuilding and ending the slide show of a document: the show window gets the
// show-wide options and, for every body page, its items in play order, its live embedded objects
// and its hyperlink hot spots.
#include <algorithm>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "model/docwalker.h"
#include "model/typeset.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgstack.h"
#include "present/pagepictures.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/zelscreen.h"
#include "view/frameupkeep.h"
#include "view/zelview.h"

namespace {

// Collects the hot spot of every hyperlink of the body pages into its page's show record: the
// rectangle of the link's text and where a click on it leads.
class CShowLinkWalker : public TCDocWalker {
public:
    // A link is bracketed by two nodes that carry its field id: the one with flag 0x01 opens the
    // span, the one with 0x02 closes it and yields the rectangle. An end without a start is
    // ignored, and a second start replaces the first.
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey*) override
    {
        if (!node || node->kind != 4 || (node->flags & 0x20) || !m_document)
            return 0;
        TCFieldArray* fields = m_document->GetFieldArray();
        auto* link = fields ? dynamic_cast<TCField_Hyper*>(fields->FindById(node->value)) : nullptr;
        if (!link)
            return 0;
        if (node->flags & 0x01) {
            m_span.m_start = TCPosition(line, index);
            m_hasStart = true;
        } else if ((node->flags & 0x02) && m_hasStart) {
            m_span.m_end = TCPosition(line, index);
            m_span.m_doc = m_document;
            TRect rect;
            m_span.GetLinkRect(&rect);
            AddLink(*link, rect);
            m_hasStart = false;
            m_span.m_start = m_span.m_end = TCPosition();
        }
        return 0;
    }

private:
    // Picks the action from the link's kind. The page must already have its show record, or the
    // link is dropped.
    void AddLink(const TCField_Hyper& link, const TRect& rect)
    {
        auto* record = m_page ? dynamic_cast<CPresentPage*>(m_page->m_showSettings.get()) : nullptr;
        if (!record)
            return;
        switch (link.m_linkKind) {
        case TCField_Hyper::kDocument: {
            // An address naming another file opens that file. An empty address, or this document's
            // own path in any letter case, falls through to the bookmark search below.
            if (!link.m_address.isEmpty()
                && link.m_address.compare(m_document->GetPathName(), Qt::CaseInsensitive) != 0) {
                record->AddLink(rect, CPresentLink::kOpen, 1, link.m_address);
                return;
            }
            TCTypesetInfo* typeset = m_document->GetTypesetInfo();
            TCBookmark* mark = typeset ? typeset->GetBookmarks().FindByName(link.m_target) : nullptr;
            TCRange range;
            // A bookmark that cannot be found leaves the link without a hot spot.
            if (!mark || !FindBookmarkRange(m_document, mark->m_id, range))
                return;
            record->AddLink(rect, CPresentLink::kPage, range.m_start.GetPageNumber(false), link.m_target);
            return;
        }
        case TCField_Hyper::kWeb:
            record->AddLink(rect, CPresentLink::kOpenSecond, m_pageNumber, link.m_address);
            return;
        case TCField_Hyper::kNote:
            record->AddLink(rect, CPresentLink::kIgnoredPage, m_pageNumber, link.m_address);
            return;
        default:
            record->AddLink(rect, CPresentLink::kPage, 1, QString());
            return;
        }
    }

    TCShowLinkWalker m_span;
    // True between a link's start and end nodes; kept across calls because each node arrives in a
    // call of its own.
    bool m_hasStart = false;
};

} // namespace

// Gives -1 when the walker cannot be set up, otherwise the result of the walk. The page records
// must exist by then, since the links are stored in them.
int WalkDocumentForShow(CZelDoc* doc)
{
    CShowLinkWalker walker;
    if (walker.Init(doc, 1, 0x3F) != 1)
        return -1;
    return walker.Run();
}

CPresentObj::~CPresentObj() { DeleteShowWindow(); }

// One value for all presentation objects; callers can change it through the reference, and
// StartShow reads it when it creates the window.
int& CPresentObj::ShowMonitor()
{
    static int monitor = 0;
    return monitor;
}

bool CPresentObj::IsShowWindowVisible() const { return m_showWindow && m_showWindow->isVisible(); }

void CPresentObj::EndShow()
{
    if (m_showWindow)
        m_showWindow->OnEndShow();
}

void CPresentObj::DeleteShowWindow()
{
    // The member is cleared before anything else runs, so code reached from OnEndShow finds no
    // show window and a second call returns at once.
    CZelScreen* screen = std::exchange(m_showWindow, nullptr);
    if (!screen)
        return;
    // Deletion is deferred, so the screen can outlive this object, which may be in its destructor;
    // the back pointer has to go first.
    screen->m_owner = nullptr;
    if (!screen->IsEnded())
        screen->OnEndShow();
    // It may be on the call stack still (a key or timer ended the show).
    screen->deleteLater();
}

// Builds a new show window, replacing any earlier one: options go in first, then the window is
// created and shown, then the pages are filled, and only then is a page shown. The result is 0
// with or without a document.
int CPresentObj::StartShow(CZelView* view, bool rehearsal)
{
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return 0;
    // Set before the options and pages, because the common background and the page backgrounds are
    // both looked up in this store.
    m_imageStore = doc->GetImgStack();
    m_showDocument = doc;
    TCZelOp* op = view->GetZelOp();
    // Master page mode, or a view without an operation object, starts at page 1.
    const int start = doc->IsMasterPageMode() || !op ? 1 : op->GetCurrentPageNumber(false);
    ResetStartPage();
    DeleteShowWindow();
    auto* screen = new CZelScreen(this);
    m_showWindow = screen;
    CShowPageSet& set = screen->PageSet();
    if (m_flags & kAutoRun)
        screen->m_modeFlags |= CZelScreen::kAutoRun;
    if (m_flags & kRepeatRun)
        screen->m_modeFlags |= CZelScreen::kRepeatRun;
    // The colour changes exclude each other: with both invert flags set only m_invertAll is turned
    // on, and the colour pairs count only when neither is.
    if (m_flags & kInvertAll)
        set.m_invertAll = 1;
    else if (m_flags & kInvertBlack)
        set.m_invertBlack = 1;
    else if (!m_fromColours.empty())
        set.SetColourPairs(m_fromColours, m_toColours);
    screen->m_noActivation = (doc->m_flags & CZelDoc::kReadOnly) != 0;
    set.m_tableColours = (m_flags & kTableColourFromText) ? 1 : 0;
    screen->SetCursors(m_pointerKind, m_penKind);
    // A gradient takes precedence over a picture, and a missing store or a zero key gives a null
    // picture. Text shadow is read only in here, so its flag does nothing while the show
    // background is off.
    if (m_flags & kShowBackground) {
        if (m_flags & kGradientBackground)
            set.SetCommonGradient(int32_t(m_startColour), int32_t(m_endColour), m_gradientStyle);
        else
            set.SetCommonPicture(m_imageStore && m_backgroundKey ? m_imageStore->GetImage(int32_t(m_backgroundKey))
                                                                 : nullptr,
                                 (m_flags & kPictureLayout) ? 1 : 0);
        set.m_textShadow = (m_flags & kShowTextShadow) ? 1 : 0;
        set.m_backgroundOn = 1;
    }
    if (rehearsal)
        screen->m_modeFlags |= CZelScreen::kRehearsal;
    screen->Create(view, ShowMonitor());
    screen->SetCurrentPage(start);
    screen->show();
    screen->raise();
    screen->activateWindow();
    screen->setFocus();
    FillShowPages(doc);
    screen->m_strokeFlags |= CZelScreen::kStrokesVisible;
    screen->ShowPage(-1, false, false, true);
    return 0;
}

// Rebuilds the pages of a running show after the document changed. The current page is kept within
// the new count: page 9 of a document cut to 5 pages becomes 5, and with no pages left it is 1.
bool CPresentObj::UpdateShow(CZelView* view)
{
    if (!m_showWindow)
        return false;
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return false;
    m_imageStore = doc->GetImgStack();
    FillShowPages(doc);
    m_showWindow->m_strokeFlags |= CZelScreen::kStrokesVisible;
    m_showWindow->ResetCanvas();
    // Pages may have gone since the start.
    m_showWindow->SetCurrentPage(std::clamp(m_showWindow->CurrentPage(), 1, std::max(1, m_showWindow->PageSet().GetCount())));
    m_showWindow->ShowPage(-1, false, false, true);
    return true;
}

// Needs m_showWindow and uses m_imageStore, so both callers set them first. The page set gets
// plain pointers to records that the document's pages own.
void CPresentObj::FillShowPages(CZelDoc* doc)
{
    CShowPageSet& set = m_showWindow->PageSet();
    set.SetDocument(doc);
    set.RemoveAllPages();
    TCPageArray* pages = doc->GetBodyPages();
    const int count = doc->GetBodyPageCount();
    for (int i = 1; i <= count; ++i) {
        TCPage* page = pages->GetAt(i - 1);
        // A missing page is skipped, so the set can hold fewer pages than the document counts.
        if (!page)
            continue;
        auto* record = dynamic_cast<CPresentPage*>(page->m_showSettings.get());
        // Also taken when the page holds settings of another type, which are then replaced. The
        // new record stays with the page after the show.
        if (!record) {
            page->m_showSettings = std::make_unique<CPresentPageInfo>();
            record = static_cast<CPresentPage*>(page->m_showSettings.get());
        } else {
            // The frames are gathered anew below; without this a refill would add them to those of
            // the last one.
            record->ClearItems();
        }
        if (record->m_pictureKey && m_imageStore)
            record->m_backgroundPicture = m_imageStore->GetImage(record->m_pictureKey);
        std::vector<TCFrame*> frames;
        CollectPageFrames(frames, &page->GetBodyFrames(), page->m_pageNumber, false);
        // The anchored list can be the page's own list; comparing the addresses keeps its frames
        // from being collected twice.
        if (doc->GetAnchoredFrameList() != &page->GetBodyFrames())
            CollectPageFrames(frames, doc->GetAnchoredFrameList(), page->m_pageNumber, false);
        for (TCFrame* frame : frames) {
            // The anchored list belongs to the whole document, so frames of other pages are turned
            // away here.
            if (frame->GetPage() != page)
                continue;
            // The two tests are independent: an embedded object that also has a presentation
            // becomes both a live area and an item.
            if (frame->m_type == TCFrame::kOleItem)
                record->AddOleArea(frame, frame->m_rect, QString());
            if (auto* item = dynamic_cast<CPresentFrame*>(frame->GetPresentation())) {
                item->SetMetafile({});
                item->SetPlacement(frame->m_rect, frame->m_id, 0);
                record->m_frames.push_back(item);
            }
        }
        record->SortItems();
        set.AddPage(record, page->m_paper.m_width, page->m_paper.m_height);
    }
    // Show-wide delay and transition override the pages' own in the show only: the document
    // keeps what each page stores.
    set.m_commonDelay = (m_flags & kSamePageDelay) ? m_pageDelay : -1;
    set.m_transition = (m_flags & kSameTransition) ? m_transition : -1;
    // Comes last because the walk writes into the records made in the loop above.
    WalkDocumentForShow(doc);
}
