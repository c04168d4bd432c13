/*
 * Walks the document's text one place at a time, looking for the search text, and turns a hit into
 * a selection, a count or a list of highlighted characters. A caller sets the text, loads m_range
 * from the caret, calls FindNext and, on a match, SelectMatch, which widens the range where needed
 * and hands it to the caret. Between calls m_range and the bits in m_options remember the previous
 * match, so the next FindNext can move past it. Counting and highlighting repeat the same pair of
 * calls inside one outer search, which shares the clock, the step count and the stop window.
 */
#include "caret/findreplace.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <QScopeGuard>
#include <QWidget>

#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/opendocs.h"
#include "layout/scripttests.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/markedtext.h"
#include "model/textatt.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "view/frametext.h"

namespace {

const QString kSearchSection = QStringLiteral("SearchStr");
const QString kReplaceSection = QStringLiteral("ReplaceStr");
// Index of the attribute byte whose two lowest bits CompareNode turns into a mark class.
constexpr int kMarkByte = 26;

// Compared as characters: plain text, kind 7, and field result text.
bool IsComparedText(const TCCharNode* n)
{
    // Kind 4 qualifies only with flag 4 set and flag 0x20 clear. A node rejected here uses up no
    // search character, so a match can span it unless it is an object.
    return n && (n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 4) && !(n->flags & 0x20)));
}

// Objects end an attempt, whereas other nodes that are not compared are stepped over.
bool IsAnchor(const TCCharNode* n) { return n && n->IsObject(); }

// Equal entries are removed before the text is put in front, so a text used again moves up instead
// of appearing twice. Past kHistorySize entries the oldest, at the back, drop out.
void PutAtHead(QStringList& history, const QString& text)
{
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > TCFindReplace::kHistorySize)
        history.removeLast();
}

} // namespace

// A stored list longer than kHistorySize is cut at its old end, because the newest texts stand
// first.
TCFindReplace::TCFindReplace(TCZelOp* op) : m_op(op)
{
    LoadProfileList(m_searchHistory, kSearchSection);
    LoadProfileList(m_replaceHistory, kReplaceSection);
    while (m_searchHistory.size() > kHistorySize)
        m_searchHistory.removeLast();
    while (m_replaceHistory.size() > kHistorySize)
        m_replaceHistory.removeLast();
}

TCFindReplace::~TCFindReplace()
{
    // The dialog is let go first, while the engine's members still exist for the callback to use.
    if (m_releaseDialog)
        m_releaseDialog();
    // The setters change the lists only in memory; they reach the profile here, when the engine is
    // destroyed.
    SaveProfileList(m_searchHistory, kSearchSection);
    SaveProfileList(m_replaceHistory, kReplaceSection);
}

CZelDoc* TCFindReplace::Document() const { return m_op ? m_op->GetDocument() : nullptr; }

// Returns a reference to one static value, so assigning through it changes the delay for every
// engine.
int& TCFindReplace::StopOfferDelay()
{
    static int delay = 700;
    return delay;
}

// Searches nest: HighlightAll opens depth 1 and each FindNext inside it depth 2. Only the
// outermost call resets the step count and the clock, so the stop window is timed over the whole
// count and not over each match.
void TCFindReplace::BeginSearch()
{
    if (m_searchDepth++ > 0)
        return;
    m_steps = 0;
    m_stopped = false;
    m_searchClock.start();
}

void TCFindReplace::EndSearch()
{
    // An inner search leaves the stop bit and the window to the outer one.
    if (--m_searchDepth > 0)
        return;
    // The bit is copied before it is cleared: WasStopped can still report it, while the next
    // search does not start out stopped.
    m_stopped = (m_options & kStop) != 0;
    m_options &= ~kStop;
    m_stopWindow.reset();
}

void TCFindReplace::PollStop(const TCPosition& position)
{
    // Until the delay has passed the poll returns at once, so a short search shows no window. Once
    // made, the window stays until the outermost search ends.
    if (!m_stopWindow) {
        if (m_searchClock.elapsed() < StopOfferDelay())
            return;
        m_stopWindow = std::make_unique<PercentProgressDialog>(m_dialog);
        m_stopWindow->SetTitle(fw::ProgramCaption());
        m_stopWindow->SetText(m_search);
        m_stopWindow->OfferCancel();
    }
    // How far through the body pages the search has come.
    CZelDoc* doc = Document();
    // A place whose frame has no page leaves the percentage as it was; Cancel is still read below.
    const TCFrame* frame = position.GetLine() ? position.GetLine()->GetFrame() : nullptr;
    const TCPage* page = frame ? frame->GetPage() : nullptr;
    const int pages = doc && doc->GetBodyPages() ? doc->GetBodyPages()->GetSize() : 0;
    if (page && pages > 0) {
        // Upward the pages count from the end: on page 3 of 10 a downward search shows 30 percent,
        // an upward one (10 - 3 + 1) * 100 / 10 = 80.
        const int done = GetDirection() == kUp ? pages - page->m_pageNumber + 1 : page->m_pageNumber;
        m_stopWindow->SetPercent(done * 100 / pages);
    }
    if (m_stopWindow->CancelPressed())
        m_options |= kStop;
}

void TCFindReplace::SetSearchText(const QString& text)
{
    // An empty text clears the search but adds nothing to the history.
    if (text.isEmpty()) {
        m_search.clear();
        return;
    }
    // Cut before it enters the history, so that the history holds exactly what is searched for.
    const QString cut = text.left(kMaxText);
    PutAtHead(m_searchHistory, cut);
    m_search = cut;
}

void TCFindReplace::SetReplaceText(const QString& text)
{
    m_replace = text.left(kMaxText);
    if (!m_replace.isEmpty())
        PutAtHead(m_replaceHistory, m_replace);
}

// Loads m_range with the place a search starts from and returns its start; a null caret means the
// start of the document. Call it after SetSearchText: with no search text set, a selected range
// supplies one itself.
TCPosition TCFindReplace::InitRangeFromCaret(TCCaret* caret)
{
    if (!caret) {
        m_range.SetToStartOfDoc(Document());
        return m_range.m_start;
    }
    m_range.SetFromCaret(caret);
    // Without a selected range there is no match to move past, so the bit goes. When a range is
    // selected and a search text is already set, the bit keeps its value, which is how repeated
    // searches go on from the last match.
    if (m_range.GetState() != 2) {
        m_options &= ~kMatchSelected;
    } else if (m_search.isEmpty()) {
        char16_t buffer[131] = {};
        TCRange copy = m_range;
        // The buffer has one unit more than the 130 asked for, leaving room for a closing zero.
        // The count is clamped because it becomes the length of the string.
        const int n = copy.CopyText(buffer, 130, u' ', true, false, false, false, false);
        m_search = QString::fromUtf16(buffer, std::clamp(n, 0, 130));
        // The selection is itself an occurrence of the text just taken from it, so the search has
        // to start beyond it.
        m_options |= kMatchSelected;
    }
    return m_range.m_start;
}

// Compares one node with one character of the search text. With first set it also stores the
// node's mark class in m_options; the later characters must have the same class, so a match cannot
// mix classes. It therefore has to be called for the first character before the others.
bool TCFindReplace::CompareNode(CZelDoc* doc, const TCCharNode* node, int searchIndex, bool first)
{
    if (!IsComparedText(node) || searchIndex < 0 || searchIndex >= m_search.size())
        return false;
    uint32_t markClass = 0;
    if (TCTextAttArray* atts = doc ? doc->GetTextAttArray() : nullptr; atts && node->attr < atts->GetCount()) {
        const uint8_t mark = atts->GetAtOrDefault(node->attr).data()[kMarkByte];
        // Bit 0 wins over bit 1: a byte ending in binary 11 gives class 1, one ending in 10 gives
        // class 2.
        markClass = (mark & 1) ? 1 : (mark & 2) ? 2 : 0;
    }
    if (first)
        m_options = (m_options & ~kMarkClassMask) | (markClass << kMarkClassShift);
    else if (markClass != ((m_options & kMarkClassMask) >> kMarkClassShift))
        return false;
    const char16_t c = char16_t(node->value & 0xFFFF);
    const char16_t s = m_search.at(searchIndex).unicode();
    // Document characters above 255 are compared exactly even when case is ignored.
    if (c > 255 || (m_options & kMatchCase))
        return c == s;
    if (s > 255)
        return false;
    // Case folding covers codes 0-255 only.
    return std::tolower(c & 0xFF) == std::tolower(s & 0xFF);
}

// Takes the caret's block selection as the scope and stores its ends as character offsets from the
// first line of the anchor's paragraph. m_scope becomes true only when both ends can be measured
// from that line; otherwise the search runs unscoped.
void TCFindReplace::SetupSelectionScope()
{
    m_scope = false;
    m_scopeLine = nullptr;
    if (GetDirection() == kAll) {
        m_newSearch = false;
        return;
    }
    TCCaret* caret = m_op ? m_op->GetCaret() : nullptr;
    if (!caret || caret->m_mode != TCCaret::kBlock || !caret->m_anchorLine || !caret->m_line)
        return;
    TCLine* line = caret->m_anchorLine;
    // Goes back to the paragraph's first line, because ScopeOffset walks forward only and needs a
    // line at or before both ends.
    for (int guard = 0; line && !line->IsParagraphFirst() && guard < 100000; ++guard) {
        TCLine* prev = caretedit::PrevLine(line);
        if (!prev)
            break;
        line = prev;
    }
    m_scopeLine = line;
    const int32_t a = ScopeOffset(TCPosition(caret->m_anchorLine, caret->m_anchorIndex));
    const int32_t c = ScopeOffset(TCPosition(caret->m_line, caret->m_index));
    if (a < 0 || c < 0) {
        m_scopeLine = nullptr;
        return;
    }
    // The caret may stand before the anchor, so the ends are put in order.
    m_scopeStart = std::min(a, c);
    m_scopeEnd = std::max(a, c);
    m_scope = true;
}

int32_t TCFindReplace::ScopeOffset(const TCPosition& position) const
{
    TCLine* line = position.GetLine();
    int index = position.GetIndex();
    if (!m_scopeLine || !line)
        return -1;
    TCFrame* scopeFrame = m_scopeLine->GetFrame();
    // A place inside an anchored frame counts at its frame's anchor.
    for (int guard = 0; guard < 64; ++guard) {
        TCFrame* frame = line->GetFrame();
        // Two body text frames count as one flow even when they are different frames, so no climb
        // is needed between them.
        if (!frame || frame == scopeFrame || (frame->m_type == TCFrame::kBodyText && scopeFrame && scopeFrame->m_type == TCFrame::kBodyText))
            break;
        // A cell is left through its table: the table's frame, not the cell's, supplies the
        // anchor.
        if (frame->m_type == TCFrame::kCellText) {
            TCFrame* table = frame->m_tableCell ? static_cast<TCTableCell*>(frame->m_tableCell)->GetTableFrame() : nullptr;
            frame = table ? table : frame;
        }
        if (!frame->m_anchorLine)
            return -1;
        line = frame->m_anchorLine;
        index = frame->m_anchorIndex;
    }
    int32_t offset = 0;
    // Adds up whole lines until the wanted one: after lines of 10 and 12 characters, index 3 on
    // the third line gives 25. The cap below ends the walk before the sum can outgrow 32 bits.
    for (TCLine* l = m_scopeLine; l; l = caretedit::NextLine(l)) {
        if (l == line)
            return offset + index;
        offset += l->GetCharCount();
        if (offset > 0x3FFFFFFF)
            break;
    }
    return -1;
}

bool TCFindReplace::IsInScope(const TCPosition& position, int length) const
{
    const int32_t o = ScopeOffset(position);
    if (o < 0)
        return false;
    // A length of 0 lets the scope's end count as inside. For a scope from 1 to 6, offset 6 passes
    // with length 0 but not with length 1. An upward search needs this, as it starts at the end
    // and reads the character before it.
    return length ? (m_scopeStart <= o && o < m_scopeEnd) : (m_scopeStart <= o && o <= m_scopeEnd);
}

// Asks whether to go on outside the scope. Any answer but Yes gives kStayedInScope and selects the
// scope again; Yes gives kRestarted when the search is to begin again at the document's start, or
// 0 when it simply goes on.
int TCFindReplace::LeaveScope()
{
    CZelDoc* doc = Document();
    // HighlightAll updates the views only when it finishes, so they are brought up to date before
    // the question appears.
    if ((m_options & kAllRunning) && doc)
        doc->UpdateAllViews(nullptr);
    if (fw::Prompt(fw::LoadResourceString(kLeaveScopeQuestion), fw::ProgramCaption(), fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES) {
        m_options &= ~kMatchSelected;
        // The next FindNext will read the scope again from the selection restored below.
        m_newSearch = true;
        if (TCCaret* caret = m_op ? m_op->GetCaret() : nullptr) {
            // The scope again as the selection.
            TCLine* line = m_scopeLine;
            int32_t left = m_scopeStart;
            // Turns an offset back into line and index: 25 over lines of 10 and 12 characters
            // becomes index 3 on the third line. An offset equal to a line's length stays at that
            // line's end.
            while (line && left > line->GetCharCount() && caretedit::NextLine(line)) {
                left -= line->GetCharCount();
                line = caretedit::NextLine(line);
            }
            TCLine* endLine = m_scopeLine;
            int32_t right = m_scopeEnd;
            while (endLine && right > endLine->GetCharCount() && caretedit::NextLine(endLine)) {
                right -= endLine->GetCharCount();
                endLine = caretedit::NextLine(endLine);
            }
            if (line && endLine)
                caret->SetSelection(line, left, endLine, right);
        }
        return kStayedInScope;
    }
    // With the scope off, the question is not asked again during this search.
    m_scope = false;
    m_newSearch = false;
    if ((m_options & kRestartAtStart) && GetDirection() != kUp) {
        m_range.SetToStartOfDoc(doc);
        return kRestarted;
    }
    return 0;
}

// Tries to match the whole search text forwards from the anchor. m_range is written only on
// success, so a failed attempt leaves it alone.
bool TCFindReplace::AttemptDown(TCPosition anchor)
{
    CZelDoc* doc = Document();
    TCPosition q = anchor;
    const int length = int(m_search.size());
    int i = 0;
    for (int guard = 0; i < length && guard < 1000000; ++guard) {
        // GetNode(2) reads the node after the place and GetNode(1) the one before it.
        const TCCharNode* n = q.GetNode(2);
        if (!n || IsAnchor(n))
            return false;
        if (IsComparedText(n)) {
            if (!CompareNode(doc, n, i, i == 0))
                return false;
            ++i;
        }
        // Running out of text fails the attempt only while characters are still missing, so a
        // match on the last character of the text counts.
        if (q.MoveToNextCharacter(false) == kStepNone && i < length)
            return false;
    }
    if (i < length)
        return false;
    if (m_options & kWholeWords) {
        const TCCharNode* before = anchor.GetNode(1);
        const TCCharNode* after = q.GetNode(2);
        // A missing neighbour, at either end of the text, counts as a word break.
        if ((before && !TCCharNode::IsWordBreak(before, false)) || (after && !TCCharNode::IsWordBreak(after, false)))
            return false;
    }
    m_range.m_start = anchor;
    m_range.m_end = q;
    return true;
}

// The mirror of AttemptDown: the anchor is the end of the match, and the search text is compared
// from its last character back, so for \"cab\" the order is b, a, c.
bool TCFindReplace::AttemptUp(TCPosition anchor)
{
    CZelDoc* doc = Document();
    TCPosition q = anchor;
    const int length = int(m_search.size());
    int i = 0;
    for (int guard = 0; i < length && guard < 1000000; ++guard) {
        const TCCharNode* n = q.GetNode(1);
        if (!n || IsAnchor(n))
            return false;
        if (IsComparedText(n)) {
            if (!CompareNode(doc, n, length - i - 1, i == 0))
                return false;
            ++i;
        }
        if (q.MoveToPrevCharacter(false) == kStepNone && i < length)
            return false;
    }
    if (i < length)
        return false;
    if (m_options & kWholeWords) {
        const TCCharNode* before = q.GetNode(1);
        const TCCharNode* after = anchor.GetNode(2);
        if ((before && !TCCharNode::IsWordBreak(before, false)) || (after && !TCCharNode::IsWordBreak(after, false)))
            return false;
    }
    m_range.m_start = q;
    m_range.m_end = anchor;
    return true;
}

void TCFindReplace::PrepareLine(TCPosition& position)
{
    TCLine* line = position.GetLine();
    CZelDoc* doc = Document();
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    // A frame already composed in this search, or a line that is laid out and not pending, needs
    // no work; this keeps the call cheap at each step.
    if (!doc || !frame || frame == m_preparedFrame || (line->GetY() != -1 && !line->IsRelayoutPending()))
        return;
    // A frame is composed once per search: text that stays unlaid (a frame without a page) is
    // read as it stands rather than tried again at every character.
    m_preparedFrame = frame;
    // Composing may replace lines: the place and the scope's line are found again afterwards.
    TCPositionKey at, scope;
    // The key is taken before composing, while the line pointer is still good. When none can be
    // made, the frame is not composed.
    if (!at.Set(doc, frame, line, position.GetIndex()))
        return;
    // Only the line is looked up again. The scope's ends are counted from its beginning, so they
    // do not depend on where the lines break.
    const bool scoped = m_scopeLine && scope.Set(doc, m_scopeLine->GetFrame(), m_scopeLine, 0);
    EnsureFrameLaidOut(doc, frame);
    TCLine* l = nullptr;
    int index = 0;
    if (at.Resolve(doc, l, index, true) && l)
        position = TCPosition(l, uint16_t(index));
    if (scoped && scope.Resolve(doc, l, index, true) && l)
        m_scopeLine = l;
}

// Looks for the next match from m_range in the set direction. On kFound m_range holds the match
// and kMatchSelected is set. An empty search text returns before a search begins, so WasStopped
// still speaks of the previous one.
int TCFindReplace::FindNext()
{
    TCWaitCursorScope wait;
    CZelDoc* doc = Document();
    if (m_range.GetState() == 0)
        m_range.SetToStartOfDoc(doc);
    if (m_search.isEmpty())
        return kNoText;
    BeginSearch();
    // The guard closes the search on every return below, which keeps the depth count balanced.
    const auto endSearch = qScopeGuard([this] { EndSearch(); });
    if (m_newSearch)
        SetupSelectionScope();
    m_preparedFrame = nullptr;
    const bool up = GetDirection() == kUp;
    // Read before the bit is cleared further down; it tells whether m_range still holds the
    // previous match.
    const bool selected = m_options & kMatchSelected;
    // The starting point.
    if (!up) {
        if (!selected) {
            m_range.CollapseToStart();
        } else if (m_options & kWidened) {
            // A widened match begins before the text that was found, so one step from its start
            // could find the same text again. The search goes on from its far end instead.
            m_range.CollapseToEnd();
        } else {
            m_range.CollapseToStart();
            // One character past the old start, not past the old end, so overlapping matches are
            // found: \"aa\" in \"aaa\" matches at 0 and at 1. A new search begins at the
            // selection's own edge.
            if (!m_newSearch)
                m_range.m_start.MoveToNextCharacter(true), m_range.m_end = m_range.m_start;
        }
    } else {
        if (!selected) {
            m_range.CollapseToEnd();
        } else if (m_options & kWidened) {
            m_range.CollapseToStart();
        } else {
            m_range.CollapseToEnd();
            if (!m_newSearch)
                m_range.m_end.MoveToPrevCharacter(true), m_range.m_start = m_range.m_end;
        }
    }
    m_options &= ~kMatchSelected;
    TCPosition p = up ? m_range.m_end : m_range.m_start;
    // An upward search tests the last character of the text first.
    const int first = up ? int(m_search.size()) - 1 : 0;
    // The search runs until the text ends or the stop bit is set; a selection scope asks before
    // the search leaves it. Each step moves one place, so a long search never restarts its count.
    for (;;) {
        // HighlightAll's calls share this count, so many short searches between close matches
        // still reach a poll.
        if ((++m_steps & 4095) == 0)
            PollStop(p);
        if (m_options & kStop)
            break;
        // Only the place where an attempt begins is tested, so a match may run out over the edge
        // of the scope.
        if (m_scope && !IsInScope(p, up ? 0 : 1)) {
            const int r = LeaveScope();
            if (r == kStayedInScope || r == kRestarted)
                return r;
        }
        // Must come before GetNode, since composing may replace the line and with it the node.
        PrepareLine(p);
        const TCCharNode* n = p.GetNode(up ? 1 : 2);
        // The single-character test spares most places a full attempt.
        if (n && CompareNode(doc, n, first, true) && (up ? AttemptUp(p) : AttemptDown(p))) {
            m_newSearch = false;
            m_options |= kMatchSelected;
            return kFound;
        }
        if ((up ? p.MoveToPrevCharacter(true) : p.MoveToNextCharacter(true)) == kStepNone)
            break;
    }
    m_newSearch = false;
    m_options &= ~kMatchSelected;
    // The range collapses where the search ended. A cancelled search comes here too and returns
    // kNotFound; WasStopped tells the two apart.
    m_range.m_start = m_range.m_end = p;
    return kNotFound;
}

void TCFindReplace::SelectMatch(TCCaret* caret)
{
    if (!caret)
        return;
    CZelDoc* doc = Document();
    // A cell block gives way to the match: the table manager lets it go, the caret holds nothing
    // until the match is applied.
    if (TCTableManager* tables = doc ? doc->GetTableManager() : nullptr; tables && tables->m_selectionState) {
        tables->EndCellSelection(0);
        caret->ClearMode();
    }
    // Cleared for each match, because the next FindNext picks its starting point by this bit.
    m_options &= ~kWidened;
    // A match that starts or ends inside marked text takes in the whole marked runs.
    TCPosition& start = m_range.m_start;
    TCPosition& end = m_range.m_end;
    if (doc && start.GetLine() && IsInsideMarkedText(doc, start.GetLine(), start.GetIndex())) {
        FindMarkStart(doc, start);
        m_options |= kWidened;
    }
    // A cluster is kept whole: the start moves back and, below, the end moves forward by one
    // character. This does not set kWidened.
    if (start.GetLine() && IsInsideVietnameseCluster(start.GetLine(), start.GetIndex()))
        start.MoveToPrevCharacter(false);
    if (doc && end.GetLine() && IsInsideMarkedText(doc, end.GetLine(), end.GetIndex())) {
        SkipMarkedText(doc, end);
        m_options |= kWidened;
    }
    if (end.GetLine() && IsInsideVietnameseCluster(end.GetLine(), end.GetIndex()))
        end.MoveToNextCharacter(false);
    m_range.ApplyToCaret(caret);
    // While all matches are being gathered, the view does not scroll to each one.
    if (m_op && !m_op->m_allMatches && caret->m_line)
        m_op->EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
}

// Runs FindNext and SelectMatch until nothing more is found and returns the number of matches,
// restarts not included. With countOnly no highlights are kept; otherwise m_allMatches stays 1
// afterwards.
int TCFindReplace::HighlightAll(bool countOnly)
{
    CZelDoc* doc = Document();
    TCCaret* caret = m_op ? m_op->GetCaret() : nullptr;
    if (!doc)
        return 0;
    // Only a new search that is not over the whole document starts from the selection; others
    // start at the document's beginning.
    if (m_newSearch && caret && (caret->m_mode == TCCaret::kBlock || m_scope) && GetDirection() != kAll)
        m_range.SetFromCaret(caret);
    else
        m_range.SetToStartOfDoc(doc);
    BeginSearch();
    const auto endSearch = qScopeGuard([this] { EndSearch(); });
    m_options |= kAllRunning;
    m_options &= ~kMatchSelected;
    // A document implies an operation object, since Document() gets it from m_op.
    m_op->m_allMatches = 1;
    int count = 0;
    // Both kFound and kRestarted are positive and keep the loop going; not found, no text and
    // staying in the scope end it.
    for (int r = FindNext(); r > 0; r = FindNext()) {
        SelectMatch(caret);
        if (countOnly) {
            doc->m_highlights.clear();
        } else if (caret && caret->m_line) {
            // Counts back from the caret: index 5 and length 2 record places 3 and 4. Places that
            // would fall before the line's start are not recorded.
            const int len = int(m_search.size());
            for (int k = 0; k < len; ++k)
                if (caret->m_index - len + k >= 0)
                    doc->m_highlights.push_back({caret->m_line, uint16_t(caret->m_index - len + k)});
        }
        if (r != kRestarted)
            ++count;
    }
    if (countOnly)
        m_op->m_allMatches = 0;
    m_options &= ~kAllRunning;
    const bool scoped = m_scope;
    m_range.SetToWholeDocument(doc);
    // If the scope is still in force, the caret is left alone, as LeaveScope may just have
    // selected the scope again.
    if (!scoped) {
        m_range.CollapseToStart();
        if (caret)
            m_range.ApplyToCaret(caret);
    }
    doc->UpdateAllViews(nullptr);
    return count;
}

// Saves the caret, counts, and puts the caret back, because SelectMatch moves it to each match.
int TCFindReplace::CountMatches()
{
    TCCaret* caret = m_op ? m_op->GetCaret() : nullptr;
    const uint8_t mode = caret ? caret->m_mode : 0;
    TCLine* line = caret ? caret->m_line : nullptr;
    TCLine* anchorLine = caret ? caret->m_anchorLine : nullptr;
    const uint16_t index = caret ? caret->m_index : 0;
    const uint16_t anchorIndex = caret ? caret->m_anchorIndex : 0;
    const int count = HighlightAll(true);
    if (caret && line) {
        // Selecting from the anchor to the caret keeps the direction of the user's selection.
        if (mode == TCCaret::kBlock && anchorLine)
            caret->SetSelection(anchorLine, anchorIndex, line, index);
        else
            caret->SetPosition(line, index, mode ? mode : TCCaret::kText);
    }
    return count;
}

namespace {

std::unique_ptr<TCFindReplace>& ProgramEngine()
{
    static std::unique_ptr<TCFindReplace> engine;
    return engine;
}

} // namespace

// A null op leaves an existing engine bound as it was. After a release, the next call makes a new
// engine, which reads the histories from the profile again.
TCFindReplace& ProgramFindEngine(TCZelOp* op)
{
    std::unique_ptr<TCFindReplace>& engine = ProgramEngine();
    if (!engine)
        engine = std::make_unique<TCFindReplace>(op);
    if (op)
        engine->SetZelOp(op);
    return *engine;
}

// Destroying the engine explicitly saves its histories at a chosen moment instead of during static
// destruction.
void ReleaseProgramFindEngine() { ProgramEngine().reset(); }

TCFindReplace* ExistingProgramFindEngine() { return ProgramEngine().get(); }

void InstallFindServices()
{
    // A fresh engine has no options set and no new-search flag, so it counts from the document's
    // start, ignoring case.
    EditingServices().countMatches = [](TCZelOp& op, const QString& text) {
        TCFindReplace engine(&op);
        engine.SetSearchText(text);
        engine.CountMatches();
        // HighlightAll returns early without a document and then leaves the flag alone, so it is
        // cleared here as well.
        op.m_allMatches = 0;
    };
}
