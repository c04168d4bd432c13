// The query, window, show and script methods: where the caret is and what it shows, the main
// window, the zoom, a running slide show, the scripts stored in a document and the program-wide
// switches.
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QMdiArea>
#include <QScrollBar>

#include "app/mainframe.h"
#include "app/zelapp.h"
#include "automation/clientdata.h"
#include "automation/families.h"
#include "automation/macros/scriptrun.h"
#include "automation/methodhelpers.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/outlinestyles.h"
#include "framework/strings.h"
#include "framework/prompt.h"
#include "layout/navigation.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagenumbering.h"
#include "print/pagelayout.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "model/linelist.h"
#include "model/scriptlist.h"
#include "model/style.h"
#include "model/typeset.h"
#include "present/presentobj.h"
#include "present/zelscreen.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// Answers queries about a document, the main window and a running show, in many cases by turning a
// document id into view, document, engine and caret with Resolve. Failures are told by value:
// several handlers give 0 or false for an unknown document and -1 for a caret in the wrong state.
// Further results are written back into the argument list. The script and chapter walks keep no
// position between calls: the client gets a number and must bring it back. The chapter walk also
// changes the document, as it sets bookmarks around the headings it reports.
constexpr int kScriptUnreadableMessage = 9611;

// The cast gives null when there is no host or it is not a CMainFrame, so callers test the result.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(GetMdiHost()); }


// A null caret gives false, so a true result also tells the callers that the caret may be
// dereferenced.
bool InMode(const TCCaret* caret, std::initializer_list<uint8_t> modes)
{
    if (!caret)
        return false;
    for (uint8_t m : modes)
        if (caret->m_mode == m)
            return true;
    return false;
}

TCFrame* CaretFrame(const TCCaret* caret) { return caret && caret->m_line ? caret->m_line->GetFrame() : nullptr; }

QVariant GetCurrentLineNumber(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    // 0 stands for no caret to ask, -1 for a caret that is in none of the accepted modes or has no
    // numbered line.
    if (!r.caret)
        return Long(0);
    if (!InMode(r.caret, {TCCaret::kText, TCCaret::kBlock, TCCaret::kObjects}) || !r.caret->m_line)
        return Long(-1);
    const int n = GetLineNumber(r.caret->m_line);
    return Long(n > 0 ? n : -1);
}

QVariant GetCurrentColumnNumber(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.caret)
        return Short(0);
    if (!InMode(r.caret, {TCCaret::kText, TCCaret::kBlock, TCCaret::kObjects}))
        return Short(-1);
    // m_index counts from 0, the answer from 1: before the first character it is 1.
    return Short(r.caret->m_index + 1);
}

QVariant GetFontName(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    // On false the two output arguments are left as they came; on true argument 1 gets the Latin
    // font and 2 the Hangul font.
    if (!InMode(r.caret, {TCCaret::kText}) || !r.doc)
        return Bool(false);
    const TCTextAtt& att = r.caret->GetInputAttr();
    Out(a, 1, r.doc->GetFontName(att.GetLatinFace()));
    Out(a, 2, r.doc->GetFontName(att.GetHangulFace()));
    return Bool(true);
}

QVariant FrameExtent(QVariantList& a, bool width)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.caret)
        return Long(0);
    // A caret in the objects mode gives -1 here, unlike in the line and column queries.
    const TCFrame* frame = InMode(r.caret, {TCCaret::kText, TCCaret::kBlock}) ? CaretFrame(r.caret) : nullptr;
    if (!frame)
        return Long(-1);
    return Long(width ? frame->m_rect.right - frame->m_rect.left : frame->m_rect.bottom - frame->m_rect.top);
}

QVariant IsAnchored(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    TCSelectionSet* set = r.op ? r.op->GetSelection() : nullptr;
    if (!set || set->GetCount() != 1)
        return Bool(false);
    // True needs exactly one selected frame with some bit of the float mode set; the count test
    // above keeps GetFirstFrame away from an empty selection.
    return Bool((set->GetFirstFrame()->m_flags & frameflags::kFloatModeMask) != 0);
}

QVariant GetCurParagraphPos(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!InMode(r.caret, {TCCaret::kText, TCCaret::kBlock}) || !r.caret->m_line)
        return Bool(false);
    TCLine* first = r.caret->m_line->GetParagraphFirstLine();
    TCFrame* frame = first ? first->GetFrame() : nullptr;
    if (!frame)
        return Bool(false);
    Out(a, 1, frame->m_rect.left);
    // The line's Y is moved up by its ascent and descent: frame top 1000, Y 500, ascent 200 and
    // descent 50 give 1250. The x written above is the frame's left edge, without any indent.
    Out(a, 2, frame->m_rect.top + first->GetY() - first->GetAscent() - first->GetDescent());
    return Bool(true);
}

QVariant GetCurrentParagraphNumber(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    // Each mode but kNone is accepted, wider than the queries above; building the key from line
    // and index may still fail.
    if (!caret || caret->m_mode == TCCaret::kNone || !caret->m_line)
        return Bool(false);
    TCPositionKey key;
    if (!key.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index))
        return Bool(false);
    OutShort(a, 1, key.frameType);
    OutShort(a, 2, key.anchorMode);
    OutShort(a, 3, key.pageNumber);
    Out(a, 4, key.frameId);
    Out(a, 5, key.noteNumber);
    Out(a, 6, key.lineIndex);
    Out(a, 7, key.charIndex);
    return Bool(true);
}

QVariant GetPaperSize(TC_IF&, QVariantList& a)
{
    const int page = I2(a, 1);
    TCPage* p = nullptr;
    // -1 asks the engine for its current page, other numbers go to GetBodyPage; a page not found
    // gives false with the outputs unwritten.
    if (page == -1) {
        const Resolved r = Resolve(I4(a, 0));
        p = r.op ? r.op->GetCurrentPage(false) : nullptr;
    } else {
        CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
        p = doc ? GetBodyPage(doc, page) : nullptr;
    }
    if (!p)
        return Bool(false);
    Out(a, 2, p->m_paper.m_width);
    Out(a, 3, p->m_paper.m_height);
    return Bool(true);
}

QVariant GetPaperMargins(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout first, second;
    if (r.op->GetPageSetup(&pagination, &paper, &first, &second) <= 0)
        return Bool(false);
    // Of the two layouts filled in, the second one's margins are reported, cut to 16 bits.
    Out(a, 1, int16_t(second.m_left));
    Out(a, 2, int16_t(second.m_top));
    Out(a, 3, int16_t(second.m_right));
    Out(a, 4, int16_t(second.m_bottom));
    return Bool(true);
}

QVariant IsCellMarked(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    TCTableManager* tables = r.op ? r.op->GetTableManager() : nullptr;
    // hasCellBlock is a hook that may be unset, so it is tested before it is called.
    return Bool(tables && InputServices().hasCellBlock && InputServices().hasCellBlock(*tables));
}

QVariant UpdateDisplay(TC_IF&, QVariantList& a)
{
    if (CZelView* view = TC_IF::ViewFromDocId(I4(a, 0))) {
        const bool on = I4(a, 1) != 0;
        // Qt holds back painting while updates are off; after switching them on, the view is
        // repainted at once rather than at the next paint event.
        view->setUpdatesEnabled(on);
        if (on)
            view->viewport()->repaint();
    }
    return Bool(true);
}

// The zoom that fits the client area: across the pages' width, down the first page's height, or
// across the current page's body.
QVariant FitZoom(int which)
{
    const Resolved r = Resolve(-1);
    if (!r.view || !r.op)
        return Bool(true);
    const QSize client = r.view->viewport()->size();
    // A view without area would be forced to the lowest zoom below, so it is left alone.
    if (client.isEmpty())
        return Bool(true);
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout first, second;
    r.op->GetPageSetup(&pagination, &paper, &first, &second);
    const int dpiX = std::max(1, r.view->logicalDpiX());
    const int dpiY = std::max(1, r.view->logicalDpiY());
    // Pixels to twips, 1440 to the inch: 960 pixels at 96 dpi are 14400 twips.
    const int widthTwips = client.width() * 1440 / dpiX;
    const int heightTwips = client.height() * 1440 / dpiY;
    // The present zoom stays when the width to fit is not positive.
    int zoom = r.view->ZoomX();
    // Integer division rounds down, so the page still fits: 14400 twips over a paper width of
    // 12000 give 120; a height of 14400 over paper 16086 high, plus 114, gives 88.
    if (which == 0 && paper.m_width > 0)
        zoom = widthTwips * 100 / paper.m_width;
    else if (which == 1)
        zoom = paper.m_height > 0 ? heightTwips * 100 / (paper.m_height + 2 * 57) : 100;
    else if (which == 2 && paper.m_width - second.m_left - second.m_right > 0)
        zoom = widthTwips * 100 / (paper.m_width - second.m_left - second.m_right);
    // The floor of 10 wins over fitting, so in a very small window the page may still reach past
    // the edge.
    zoom = std::max(10, zoom);
    if (zoom != r.view->ZoomX() || zoom != r.view->ZoomY()) {
        r.view->SetZoom(zoom, zoom, 100, 100);
        r.view->UpdateScrollBars(3);
    }
    return Bool(true);
}

// Whether a view has been shown since the program started (a minimise request then does nothing).
bool& ViewShown()
{
    static bool shown = false;
    return shown;
}

QVariant ShowWindow(TC_IF&, QVariantList& a)
{
    CMainFrame* frame = Frame();
    const int command = I4(a, 0);
    if (!frame)
        return Bool(true);
    if (command == -1) {
        if (!ViewShown() && frame->MdiArea()->subWindowList().isEmpty())
            frame->showMinimized();
        return Bool(true);
    }
    switch (command) {
    case 0: frame->hide(); break;
    case 2:
    case 6:
    case 7: frame->showMinimized(); break;
    case 3: frame->showMaximized(); break;
    case 1:
    case 9: frame->showNormal(); break;
    default: frame->show(); break;
    }
    if (CZelView* view = frame->GetActiveView() ? frame->GetActiveView() : TC_IF::ViewFromDocId(-1)) {
        // The subwindow is shown only when the view sits inside the main frame; a view with
        // another top-level window gives null here.
        if (QWidget* child = view->window() != frame ? nullptr : frame->MdiArea()->activeSubWindow())
            child->show();
        view->OnInitialUpdate();
        // From now on command -1 leaves the window as it is.
        ViewShown() = true;
    }
    return Bool(true);
}

QVariant GetWindowStatus(TC_IF&, QVariantList&)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return Short(0);
    // Visibility is asked first: a window that is not visible still reports 2 if minimised, else
    // 0. For a visible one, 1 is normal and 3 maximised.
    if (!frame->isVisible())
        return Short(frame->isMinimized() ? 2 : 0);
    if (frame->isMinimized())
        return Short(2);
    if (frame->isMaximized())
        return Short(3);
    return Short(1);
}

QVariant GetWinRect(TC_IF&, QVariantList& a)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return Long(0);
    const QRect r = frame->frameGeometry();
    switch (I2(a, 0)) {
    case 1: return Long(r.top());
    case 2: return Long(r.left());
    // QRect::right() is one less than left plus width, so the edge is added up: left 100 and width
    // 800 give 900, not 899. The bottom edge is treated the same way.
    case 3: return Long(r.left() + r.width());
    case 4: return Long(r.top() + r.height());
    case 5: return Long(r.width());
    case 6: return Long(r.height());
    default: return Long(65535);
    }
}

CZelScreen* RunningShow()
{
    // A missing document, presentation or show window each ends in null, and the presentation
    // methods then answer 0 or do nothing.
    CZelDoc* doc = TC_IF::DocumentFromDocId(-1);
    CPresentObj* present = doc ? doc->GetPresentObj() : nullptr;
    return present ? present->GetShowWindow() : nullptr;
}

QVariant PresentationMode(TC_IF&, QVariantList&)
{
    const Resolved r = Resolve(-1);
    CPresentObj* present = r.doc ? r.doc->GetPresentObj() : nullptr;
    if (!r.view || !present)
        return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    present->StartShow(r.view, false);
    // Whether a show window exists decides if the start worked. "/" stands for no object, since a
    // D-Bus path cannot be empty.
    if (!present->GetShowWindow())
        return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    // The show window is named by a path of its own; it answers no methods.
    return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/ZEL90/Show/%1").arg(r.doc->GetSerial())));
}

TCScriptList* ScriptListOf(const QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    return doc ? doc->GetScriptList() : nullptr;
}

QVariant AddScript(TC_IF&, QVariantList& a)
{
    TCScriptList* list = ScriptListOf(a);
    if (!list)
        return Bool(false);
    // The last letter picks the kind and is cut off: "abcE" becomes "abc" kept outside, "abcS" a
    // procedure of type "abc"; other endings leave the type whole and mean content. The match is
    // case-sensitive.
    QString type = Str(a, 4);
    int kind = TCScriptList::kContent;
    if (type.endsWith(QLatin1Char('E')) || type.endsWith(QLatin1Char('S'))) {
        kind = type.endsWith(QLatin1Char('E')) ? TCScriptList::kOutsideFile : TCScriptList::kProcedure;
        type.chop(1);
    }
    // A script kept in the document comes from a file that must be readable.
    if (kind == TCScriptList::kContent && !QFileInfo(Str(a, 3)).isReadable()) {
        ShowResourceMessage(kScriptUnreadableMessage, 0, fw::MB_OK | fw::MB_ICONSTOP);
        return Bool(false);
    }
    return Bool(list->AddScript(Str(a, 1), Str(a, 2), Str(a, 3), type, kind) > 0);
}

QVariant GetNextScript(TC_IF&, QVariantList& a)
{
    TCScriptList* list = ScriptListOf(a);
    // Positions count from 1 and the result is the next one, 0 at the end: with 3 scripts,
    // positions 1, 2 and 3 return 2, 3 and 0.
    int position = I4(a, 1);
    if (!list || position <= 0 || position > list->GetCount())
        return Long(0);
    int index = position - 1;
    TCScriptItem* item = list->GetNextItem(index);
    if (!item)
        return Long(0);
    Out(a, 2, item->m_name);
    Out(a, 3, item->m_freeText);
    Out(a, 4, item->m_typeText);
    return Long(position < list->GetCount() ? position + 1 : 0);
}

QVariant SetPauseTableArrange(TC_IF&, QVariantList& a)
{
    TCEditState& s = EditState();
    const bool pause = I4(a, 1) != 0;
    const Resolved r = Resolve(I4(a, 0));
    // Looks at the old hold, so it must run before the assignment below: the cells are fitted only
    // when a hold in force is lifted, and a second call with 0 does nothing more.
    if (s.tableHold && !pause && r.caret && r.caret->m_mode == TCCaret::kText) {
        TCFrame* frame = CaretFrame(r.caret);
        TCTableManager* tables = r.op->GetTableManager();
        if (frame && frame->m_type == TCFrame::kCellText && tables && tables->m_currentTable)
            tables->FitChainCells(tables->m_currentTable, 1);
    }
    s.tableHold = pause;
    return {};
}

// ---- the chapter walk ----
constexpr unsigned kHeadingStyleNames = 21597; // the styles of heading levels 1 to 9
constexpr int kHeadingTextLimit = 260;
// GetNextChapter appends the bookmark's id, so id 5 gives "_TocChView5".
const QString kChapterMark = QStringLiteral("_TocChView");

TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

CZelDoc* OpenDocumentOfSerial(int serial)
{
    TCDocTemplate* docs = TheApp().GetDocTemplate();
    for (int i = 0; docs && serial > 0 && i < docs->GetDocumentCount(); ++i)
        if (CZelDoc* d = docs->GetDocument(i); d && d->GetSerial() == serial)
            return d;
    return nullptr;
}

// Line handles number the lines of the body text from 1 in text order, so a handle the client
// brings back is checked by walking to it (0: none, or past the end).
TCLine* LineOfHandle(CZelDoc* doc, int handle)
{
    TCLine* l = handle > 0 && doc ? doc->GetFirstBodyLine() : nullptr;
    // Handle 1 takes no step, handle 3 two; each call starts again at the first line.
    for (int n = 1; l && n < handle; ++n)
        l = NextInChain(l);
    return l;
}

// The heading level (1-9) of the paragraph the line begins, 0 when its style is no heading style.
int HeadingLevel(CZelDoc* doc, const TCLine* line)
{
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    const TCStyleAtt* style = styles ? styles->GetAt(styles->IndexOfId(line->GetStyleNumber())) : nullptr;
    if (!style || style->m_name.isEmpty())
        return 0;
    // Levels are known by the style's name alone, matched with consecutive resource strings: 21597
    // is level 1, 21599 level 3. A style with another name counts as no heading.
    for (int k = 0; k < 9; ++k)
        if (style->m_name == fw::LoadResourceString(kHeadingStyleNames + unsigned(k)))
            return k + 1;
    return 0;
}

// A mark goes into a line: the caret and anchor behind it stay on their characters.
void InsertMark(CZelDoc* doc, TCLine* line, int index, uint8_t flags, uint16_t id)
{
    TCCharNode mark{1, flags, 0, id};
    // The mark takes the attribute of the character it is put before, or of the last one at the
    // line's end: in a line of 5, index 5 reads character 4. If there is no node to read, the
    // attribute stays 0.
    if (const TCCharNode* at = line->GetCharNode(uint16_t(index < line->GetCharCount() ? index : std::max(0, index - 1))))
        mark.attr = at->attr;
    InsertCharNode(doc, line, index, mark, 2);
    if (TCCaret* caret = doc->m_caret) {
        // A caret exactly at the index moves too: with a mark at 0, a caret at 3 goes to 4 and one
        // at 0 to 1. The anchor is checked by itself, as it may be in another line.
        if (caret->m_line == line && caret->m_index >= index)
            ++caret->m_index;
        if (caret->m_anchorLine == line && caret->m_anchorIndex >= index)
            ++caret->m_anchorIndex;
    }
}

QVariant GetFirstChapter(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = FindOpenDocumentByPath(Str(a, 2), false);
    if (!doc)
        return Bool(false);
    // Clears the bookmarks of an earlier walk before a new one begins.
    RemoveTocViewBookmarks(doc);
    int handle = 0, n = 1;
    // Stops after the first line, so the handle is 1, or 0 when the body has no line.
    for (TCLine* l = doc->GetFirstBodyLine(); l && !handle; l = NextInChain(l), ++n)
        handle = n;
    Out(a, 1, handle);
    Out(a, 3, doc->GetSerial());
    return Bool(true);
}

QVariant GetNextChapter(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = OpenDocumentOfSerial(I4(a, 2));
    if (!doc)
        return Bool(false);
    int handle = I4(a, 1);
    TCLine* line = LineOfHandle(doc, handle);
    QString text, name;
    int level = 0;
    // line and handle advance together, so handle stays the number of the current line.
    for (; line; line = NextInChain(line), ++handle) {
        if (!line->IsParagraphFirst() || !(level = HeadingLevel(doc, line)))
            continue;
        // A heading may run over several lines; the search also stops where the chain ends.
        TCLine* last = line;
        while (!last->IsParagraphLast() && NextInChain(last))
            last = NextInChain(last);
        int count = 0;
        for (TCLine* l = line;; l = NextInChain(l)) {
            ++count;
            // The limit of 260 stops the text, not the loop over the lines, so count still covers
            // the whole paragraph.
            for (int i = 0; i < l->GetCharCount() && text.size() < kHeadingTextLimit; ++i)
                if (const TCCharNode* node = l->GetCharNode(uint16_t(i)); node && node->IsText())
                    text += QChar(node->TextCode());
            if (l == last)
                break;
        }
        handle += count;
        while (text.endsWith(QChar(10)))
            text.chop(1);
        // A paragraph of nothing but its end ends the walk without a heading.
        if (text.isEmpty()) {
            level = 0;
            break;
        }
        TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
        // Read before the bookmark is added, as its name and both marks carry this id.
        const uint16_t id = marks.GetNextId();
        TCBookmark* bookmark = marks.AddBookmark(kChapterMark + QString::number(id));
        if (bookmark) {
            name = bookmark->m_name;
            // The start mark goes in first and the end is measured after it, since it shifts a
            // one-line heading by one: 5 letters and a paragraph end are 7 nodes by then, and the
            // end mark goes in at 6, before the paragraph end.
            InsertMark(doc, line, 0, 1, id);
            const int endCount = last->GetCharCount();
            const TCCharNode* end = endCount > 0 ? last->GetCharNode(uint16_t(endCount - 1)) : nullptr;
            const int endIndex = end && end->IsText() && end->TextCode() == 10 ? endCount - 1 : endCount;
            InsertMark(doc, last, endIndex, 2, id);
            bookmark->m_start.Set(line, 0);
            bookmark->m_end.Set(last, uint16_t(endIndex));
        } else if (doc->m_undoManager) {
            doc->m_undoManager->Clear();
        }
        break;
    }
    if (!line) {
        handle = 0;
        level = 0;
    }
    // The client gets the line to go on from, or 0 when no line follows, which ends the walk.
    Out(a, 1, line && LineOfHandle(doc, handle) ? handle : 0);
    Out(a, 3, text);
    Out(a, 4, level);
    Out(a, 5, name);
    return Bool(true);
}

const TCFamilyMethod kMethods[] = {
    {"GetCurrentLineNumber", GetCurrentLineNumber},
    {"GetCurrentColumnNumber", GetCurrentColumnNumber},
    {"GetCurrentPageNumber",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         return Short(r.op ? r.op->GetCurrentPageNumber(true) : -1);
     }},
    {"GetCaretStatus",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         return Short(r.caret ? r.caret->m_mode : -1);
     }},
    {"GetCurrentFontSize",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         if (!r.caret)
             return Short(0);
         return Short(InMode(r.caret, {TCCaret::kText}) ? r.caret->GetInputCharHeight() : -1);
     }},
    {"GetFontName", GetFontName},
    {"GetCurrentFrameWidth", [](TC_IF&, QVariantList& a) { return FrameExtent(a, true); }},
    {"GetCurrentFrameHeight", [](TC_IF&, QVariantList& a) { return FrameExtent(a, false); }},
    {"IsAnchored", IsAnchored},
    {"GetCurParagraphPos", GetCurParagraphPos},
    {"GetCurrentParagraphNumber", GetCurrentParagraphNumber},
    {"GetPaperSize", GetPaperSize},
    {"GetPaperMargins", GetPaperMargins},
    {"IsCellMarked", IsCellMarked},
    {"UpdateDisplay", UpdateDisplay},
    {"MaxHorizontalZoom", [](TC_IF&, QVariantList&) { return FitZoom(0); }},
    {"MaxVerticalZoom", [](TC_IF&, QVariantList&) { return FitZoom(1); }},
    {"MaxBodyZoom", [](TC_IF&, QVariantList&) { return FitZoom(2); }},
    {"ShowWindow", ShowWindow},
    {"CloseZel97",
     [](TC_IF&, QVariantList&) {
         CMainFrame* frame = Frame();
         if (!frame)
             return Bool(false);
         return Bool(!frame->close());
     }},
    {"GetWindowStatus", GetWindowStatus},
    {"MoveWindow",
     [](TC_IF&, QVariantList& a) -> QVariant {
         // Width and height are held at 1 or more.
         if (CMainFrame* frame = Frame())
             frame->setGeometry(I2(a, 0), I2(a, 1), std::max<int>(1, I2(a, 2)), std::max<int>(1, I2(a, 3)));
         return {};
     }},
    {"GetWinRect", GetWinRect},
    {"AppendClientWnd",
     [](TC_IF&, QVariantList& a) {
         TCCloseNotice& notice = CloseNotice();
         // A null window switches the notice off.
         notice.caller = I4(a, 0) != 0 ? CurrentCaller() : QString();
         notice.message = I4(a, 0) != 0 ? I4(a, 1) : 0;
         if (!notice.caller.isEmpty() && AutomationSignals().watchCaller)
             AutomationSignals().watchCaller(notice.caller);
         return Bool(true);
     }},
    {"PresentationMode", PresentationMode},
    {"GetPresentationDispatch",
     [](TC_IF&, QVariantList&) { return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))); }},
    {"PresentationNextPage",
     [](TC_IF&, QVariantList&) {
         CZelScreen* show = RunningShow();
         return Long(show ? show->NextPage() : 0);
     }},
    {"PresentationPrevPage",
     [](TC_IF&, QVariantList&) {
         CZelScreen* show = RunningShow();
         return Long(show ? show->PreviousPage() : 0);
     }},
    {"PresentationGotoPage",
     [](TC_IF&, QVariantList& a) {
         CZelScreen* show = RunningShow();
         return Long(show ? show->GotoPage(I4(a, 0)) : 0);
     }},
    {"PresentationUpScreen",
     [](TC_IF&, QVariantList&) -> QVariant {
         if (CZelScreen* show = RunningShow())
             show->ScrollUp();
         return {};
     }},
    {"PresentationDownScreen",
     [](TC_IF&, QVariantList&) -> QVariant {
         if (CZelScreen* show = RunningShow())
             show->ScrollDown();
         return {};
     }},
    {"SetProtectUndo",
     [](TC_IF&, QVariantList& a) -> QVariant {
         // The document argument is not read: the switch holds for the whole program.
         EditState().bulkLoad = I4(a, 1) != 0;
         return {};
     }},
    {"SetPauseTableArrange", SetPauseTableArrange},
    {"SetScriptProc", [](TC_IF&, QVariantList&) -> QVariant { return {}; }},
    {"SetArtificialTOCStyle",
     [](TC_IF&, QVariantList& a) {
         // Outline-numbered paragraphs take the heading style of their level, so that an outline
         // contents finds them.
         const Resolved r = Resolve(I4(a, 0));
         if (!r.view || !r.doc)
             return Bool(false);
         AssignOutlineStyles(r.doc, 9);
         return Bool(true);
     }},
    {"AddScript", AddScript},
    {"RemoveScript",
     [](TC_IF&, QVariantList& a) {
         TCScriptList* list = ScriptListOf(a);
         if (list)
             list->RemoveScript(Str(a, 1));
         // True says that the document has a script list, not that the script was in it.
         return Bool(list != nullptr);
     }},
    {"GetScriptCount",
     [](TC_IF&, QVariantList& a) {
         TCScriptList* list = ScriptListOf(a);
         // -1 means no list, 0 an empty one.
         return Short(list ? list->GetCount() : -1);
     }},
    {"GetFirstScript",
     [](TC_IF&, QVariantList& a) {
         TCScriptList* list = ScriptListOf(a);
         // 1 is the first position for GetNextScript; 0 says there is nothing to walk.
         return Long(list && list->GetCount() > 0 ? 1 : 0);
     }},
    {"GetNextScript", GetNextScript},
    {"ExecuteScript",
     [](TC_IF&, QVariantList& a) {
         CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
         return Bool(doc && ExecuteDocumentScript(doc, Str(a, 1)));
     }},
    {"GetFirstChapter", GetFirstChapter},
    {"IsCellGrouped",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         TCTableManager* tables = r.op ? r.op->GetTableManager() : nullptr;
         // Looks in the manager's current table, so without one the answer is -1, as it is where
         // no cell is found.
         TCTableCell* cell = tables && tables->m_currentTable ? tables->GetCellAtGridLines(I2(a, 1), I2(a, 2)) : nullptr;
         if (!cell)
             return Short(-1);
         int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
         tables->GetCellColumnSpan(cell, firstColumn, lastColumn);
         tables->GetCellRowSpan(cell, firstRow, lastRow);
         return Short(lastColumn - firstColumn > 1 || lastRow - firstRow > 1 ? 1 : 0);
     }},
    {"GetTableFrameID",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         if (!r.doc)
             return Long(0);
         TCFrame* frame = FindTableFrameById(r.doc, I4(a, 1));
         // 0 above means no document, -1 here no such table frame.
         return Long(frame ? frame->m_id : -1);
     }},
    {"GetNextChapter", GetNextChapter},
};

} // namespace

std::span<const TCFamilyMethod> QueryFamilyMethods() { return kMethods; }
