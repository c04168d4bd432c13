/*
 * Ties footnotes and endnotes together through two records: reference nodes in the text and the
 * note number kept on the lines of a note text, where 0 marks ordinary text. A new note takes its
 * number from the nearest earlier reference. Renumbering walks the following references in text
 * order, entering anchored frames and, when started inside a cell or text box, climbing out to the
 * text behind its anchor. Texts are looked up by their new number during that walk, so they must
 * already carry it, for instance through ShiftNoteNumbers, before the references are renumbered.
 * Jumps use the same lookups in both directions.
 */
#include "editing/notes.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/noterefs.h"
#include "editing/zelop.h"
#include "framework/strings.h"
#include "layout/invalidate.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "view/frameupkeep.h"

namespace {

// Frames anchored in each other's text could form a cycle in a damaged file.
constexpr int kMaxAnchorDepth = 32;

// The pages whose note areas hold the notes: a document in web layout keeps its text, and the
// notes written into it, on its web page.
TCPageArray* NotePages(CZelDoc* doc)
{
    // With the web flag set but no web page present, the body pages are used instead.
    TCPageArray* web = doc->GetWebPages();
    return (doc->m_flags & CZelDoc::kWebLayout) && web && web->GetSize() > 0 ? web : doc->GetBodyPages();
}

// Scans the pages in order until one has a note area with a line in it, then follows the line
// chain from there, so leading pages without footnotes are passed over. The first line met with
// the number is the start of that note's run.
TCLine* FindFootnoteText(CZelDoc* doc, int number)
{
    TCPageArray* pages = NotePages(doc);
    TCLine* line = nullptr;
    for (int i = 0; pages && i < pages->GetSize() && !line; ++i)
        if (TCPage* page = pages->GetAt(i))
            if (TCFrame* area = page->GetFootnoteFrame())
                line = area->GetFirstLine();
    for (; line; line = NextChainLine(line))
        if (line->GetNoteNumber() == number)
            return line;
    return nullptr;
}

// Searches backward from the last line of the last page that has one, since endnote texts stand at
// the end of the body chain. It meets a run at its last line and then steps back to the first:
// with line numbers 0, 1, 2, 2 a search for 2 stops at the fourth line and returns the third.
TCLine* FindEndnoteText(CZelDoc* doc, int number)
{
    TCPageArray* pages = NotePages(doc);
    TCLine* line = nullptr;
    for (int i = pages ? pages->GetSize() - 1 : -1; i >= 0 && !line; --i)
        if (TCPage* page = pages->GetAt(i))
            line = page->GetLastLine();
    while (line && line->GetNoteNumber() != number)
        line = PrevChainLine(line);
    if (!line)
        return nullptr;
    for (TCLine* prev = PrevChainLine(line); prev && prev->GetNoteNumber() == number; prev = PrevChainLine(prev))
        line = prev;
    return line;
}

// Widens low and high with the footnote references it meets. A low of 0 means nothing found yet,
// which works because note numbers start at 1, so both must enter as 0. References 5, 3, 9 give
// low 5, 3, 3 and high 5, 5, 9.
void CollectFootnoteNumbers(CZelDoc* doc, TCFrame* frame, int depth, int& low, int& high)
{
    if (!frame || depth > kMaxAnchorDepth)
        return;
    // Tables keep their cells apart from any line list; they are searched once the table model
    // can walk them.
    if (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kCellText)
        return;
    TCLineList* list = frame->GetLineList();
    for (TCLine* line = list ? list->GetFirst() : nullptr; line; line = list->GetNext(line)) {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.kind == 2 && n.flags == 1) {
                const int number = int(n.value & 0xFFFF);
                low = low ? std::min(low, number) : number;
                high = std::max(high, number);
            } else if (n.IsObject()) {
                // A frame anchored in its own text is skipped at once; longer cycles end at the
                // depth limit.
                TCFrame* anchored = TCCharNode::GetAnchoredFrame(&n, doc);
                if (anchored != frame)
                    CollectFootnoteNumbers(doc, anchored, depth + 1, low, high);
            }
        }
    }
}

// Every kind other than the footnote kind yields the endnote settings. The result is null without
// a document or typeset info, so callers have to check it.
TCNote* Settings(CZelDoc* doc, int kind)
{
    TCTypesetInfo* info = doc ? doc->GetTypesetInfo() : nullptr;
    if (!info)
        return nullptr;
    return kind == kNoteKindFootnote ? &info->GetFootnote() : &info->GetEndnote();
}

// Missing settings count as zero notes, which makes Renumber return early and new notes start at
// 1.
int NoteCount(CZelDoc* doc, int kind)
{
    const TCNote* n = Settings(doc, kind);
    return n ? n->m_noteCount : 0;
}

// A footnote reference packs two numbers into its value: 0x00020005 is note 5 of the document and
// the second on its page.
int Low(uint32_t v) { return int(v & 0xFFFF); }
int High(uint32_t v) { return int(v >> 16); }

// The value of such a node is the id of the anchored frame, which is what the callers hand to
// FindFrameById.
bool IsAnchorNode(const TCCharNode& n) { return n.kind == 3 || (n.kind == 4 && (n.flags & 0x20)); }

// Null for a line without a frame, so two such lines compare as being on the same page.
TCPage* PageOf(const TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    return f ? f->GetPage() : nullptr;
}

// The last reference of the kind at or before (line, index - 1) walking back along the chain,
// looking into anchored frames; its line goes out.
TCCharNode* FindPreviousRef(CZelDoc* doc, TCLine* line, int index, int flags, TCLine** refLine)
{
    // The node at index itself is left out: a reference standing right at the position comes after
    // a note inserted there.
    int i = index - 1;
    // Stepping back a line also puts i on that line's last node. The skip of note lines below
    // relies on this happening in the loop header.
    for (TCLine* l = line; l; l = PrevChainLine(l), i = l ? l->GetCharCount() - 1 : -1) {
        if (!l)
            break;
        if (l->GetNoteNumber() != 0)
            continue; // endnote texts at the chain's end hold no references
        TCCharNodeArray* nodes = l->GetNodes();
        // The clamp accepts an index beyond the last node and turns a line without nodes into -1,
        // which skips it.
        for (i = std::min(i, nodes ? nodes->GetSize() - 1 : -1); i >= 0; --i) {
            TCCharNode& n = (*nodes)[i];
            if (n.kind == 2 && n.flags == flags) {
                *refLine = l;
                return &n;
            }
            // The anchored frame is asked for any number (-1) in backward direction (0), so its
            // last reference wins. With the nodes a, reference 5, text box, table holding
            // reference 9, b, a search from index 4 gives 9 and one from index 2 gives 5.
            if (IsAnchorNode(n)) {
                TCFrame* anchored = doc->FindFrameById(int32_t(n.value));
                TCFrame* holder = nullptr;
                if (anchored && anchored != l->GetFrame())
                    if (TCCharNode* found = FrameFindNoteRef(doc, anchored, flags, -1, &holder, 0, 1)) {
                        // The reference's page is that of the line holding the object.
                        *refLine = l;
                        return found;
                    }
            }
        }
    }
    return nullptr;
}

// The previous reference for a position whose chain holds none: inside a cell the earlier cells
// of its table, then before the table's anchor; inside a text box before its anchor.
TCCharNode* FindPreviousRefInObject(CZelDoc* doc, TCLine* line, int flags, TCLine** refLine)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    // Each turn climbs one level outward and searches the text in front of the object just left. A
    // start in body text returns null at once, because the caller has already searched that chain.
    for (int depth = 0; frame && frame->m_type != TCFrame::kBodyText && depth < kMaxAnchorDepth; ++depth) {
        TCFrame* holder = frame;
        if (frame->m_type == TCFrame::kCellText) {
            const TCTableNavHooks& h = TableNavHooks();
            // Earlier cells are tried nearest first, each from its end; the character count as
            // index takes in the whole last line.
            for (TCFrame* cell = h.prevCellFrame ? h.prevCellFrame(frame) : nullptr; cell;
                 cell = h.prevCellFrame(cell))
                if (TCLine* last = cell->GetLastLine())
                    if (TCCharNode* found = FindPreviousRef(doc, last, last->GetCharCount(), flags, refLine))
                        return found;
            holder = h.tableFrameOfCell ? h.tableFrameOfCell(frame) : nullptr;
        }
        TCLine* anchorLine = nullptr;
        int anchorIndex = 0;
        // An object whose anchor can't be found has no place in the outer text, so nothing can be
        // said to precede it.
        if (!holder || !FindFrameAnchor(doc, holder, anchorLine, anchorIndex))
            return nullptr;
        if (TCCharNode* found = FindPreviousRef(doc, anchorLine, anchorIndex, flags, refLine))
            return found;
        frame = anchorLine->GetFrame();
    }
    return nullptr;
}

// The lines of the text that holds an object, after the object's anchor: the following cells of
// a table, then after the anchor in the text holding the table or text box.
template <typename Fn>
void ContinueAfterObject(CZelDoc* doc, TCLine* line, Fn&& fn)
{
    // Calls fn(line, index, stop) for each stretch of text that follows, innermost first. A false
    // from fn ends the whole climb, not just the current level.
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    for (int depth = 0; frame && frame->m_type != TCFrame::kBodyText && depth < kMaxAnchorDepth; ++depth) {
        TCFrame* holder = frame;
        if (frame->m_type == TCFrame::kCellText) {
            const TCTableNavHooks& h = TableNavHooks();
            // The cell's last line goes along as the stop line, which bounds the run to that cell.
            for (TCFrame* cell = h.nextCellFrame ? h.nextCellFrame(frame) : nullptr; cell; cell = h.nextCellFrame(cell))
                if (TCLine* first = cell->GetFirstLine())
                    if (!fn(first, 0, cell->GetLastLine()))
                        return;
            holder = h.tableFrameOfCell ? h.tableFrameOfCell(frame) : nullptr;
        }
        TCLine* anchorLine = nullptr;
        int anchorIndex = 0;
        if (!holder || !FindFrameAnchor(doc, holder, anchorLine, anchorIndex))
            return;
        // Starting one node past the anchor keeps the object just left from being numbered a
        // second time. The null stop lets the run go to the end of that chain.
        if (!fn(anchorLine, anchorIndex + 1, nullptr))
            return;
        frame = anchorLine->GetFrame();
    }
}

// Renumbers the references of one kind in the lines from (line, index) to endLine. False once
// the count was passed (the walk is over).
bool RenumberRun(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int flags, int& next, int& nextPage,
                 int relayout)
{
    const int count = NoteCount(doc, flags);
    // An index at or past the line's end stands for the start of the next line.
    if (line && index > 0 && index >= line->GetCharCount()) {
        line = NextChainLine(line);
        index = 0;
    }
    // The caller's nextPage holds for the page the run starts on; it goes back to 1 when the walk
    // reaches a line on another page.
    TCPage* page = PageOf(line);
    for (TCLine* l = line; l; l = NextChainLine(l), index = 0) {
        if (PageOf(l) != page) {
            page = PageOf(l);
            nextPage = 1;
        }
        if (l->GetNoteNumber() == 0) {
            TCCharNodeArray* nodes = l->GetNodes();
            bool changed = false;
            for (int i = index; nodes && i < nodes->GetSize(); ++i) {
                TCCharNode& n = (*nodes)[i];
                if (n.kind == 2 && n.flags == flags) {
                    // A next of 0 takes over the first reference's own number: if that is 3, the
                    // run goes on 3, 4, 5.
                    if (next == 0)
                        next = Low(n.value);
                    const uint32_t before = n.value;
                    if (flags == kNoteKindFootnote) {
                        // The text is looked up by the new number, not by the one the reference
                        // still holds, so the texts must have been shifted beforehand. Where no
                        // text has the number, the null result makes SetNoteTextNumber do nothing.
                        SetNoteTextNumber(kNoteMarkFootnote, next, nextPage, FindNoteText(doc, flags, next));
                        // With next 4 and nextPage 2 this writes 0x00020004; if the following
                        // reference is on a new page, it gets 0x00010005.
                        n.value = (uint32_t(nextPage) << 16) | uint32_t(next);
                    } else {
                        SetNoteTextNumber(kNoteMarkEndnote, next, 0, FindNoteText(doc, flags, next));
                        // Endnotes have no number on the page, so the high half stays as it was.
                        n.value = (n.value & 0xFFFF0000u) | uint32_t(next);
                    }
                    changed = changed || before != n.value;
                    ++next;
                    ++nextPage;
                    // Only a reference whose number changed needs its line laid out again.
                    if (relayout && flags == kNoteKindFootnote && before != n.value)
                        MarkLineRelayout(l);
                    // Once next exceeds the number of notes there is nothing left to number. The
                    // false also stops Renumber from climbing out of a cell or text box.
                    if (next > count) {
                        if (changed && flags == kNoteKindEndnote)
                            InvalidateLines(doc, l, l, 0, nullptr);
                        return false;
                    }
                } else if (IsAnchorNode(n)) {
                    TCFrame* anchored = doc->FindFrameById(int32_t(n.value), l);
                    if (anchored && anchored != l->GetFrame()) {
                        // Copies go in, so that a difference afterwards shows whether the object
                        // held references of this kind. The page counter is taken over for
                        // footnotes alone.
                        int running = next;
                        int second = nextPage;
                        FrameRenumberNoteRefs(doc, anchored, flags, running, second, relayout);
                        if (running != next) {
                            next = running;
                            nextPage = flags == kNoteKindFootnote ? second : nextPage;
                            changed = true;
                        }
                        if (next > count)
                            return false;
                    }
                }
            }
            if (changed && flags == kNoteKindEndnote)
                InvalidateLines(doc, l, l, 0, nullptr);
        }
        // Checked after the line has been handled, so endLine itself is renumbered. The true
        // result tells the caller that later text may still follow.
        if (l == endLine)
            return true;
    }
    return true;
}

// Does nothing when the document has no notes of the kind or when next already lies beyond their
// count.
void Renumber(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int flags, int& next, int& nextPage,
              int relayout)
{
    if (!doc || !line)
        return;
    const int count = NoteCount(doc, flags);
    if (count == 0 || count < next)
        return;
    if (!RenumberRun(doc, line, endLine, index, flags, next, nextPage, relayout))
        return;
    TCFrame* frame = line->GetFrame();
    // Only an open-ended run climbs out of a cell or text box; a given endLine confines the change
    // to the lines asked for.
    if (frame && frame->m_type != TCFrame::kBodyText && !endLine)
        ContinueAfterObject(doc, line, [&](TCLine* from, int at, TCLine* stop) {
            return RenumberRun(doc, from, stop, at, flags, next, nextPage, relayout);
        });
}

} // namespace

// The text mark kinds 2 and 8 give null here; FindNotePosition maps them to kinds 1 and 4 before
// it calls this.
TCLine* FindNoteText(CZelDoc* doc, int kind, int number)
{
    if (!doc)
        return nullptr;
    if (kind == kNoteKindFootnote)
        return FindFootnoteText(doc, number);
    if (kind == kNoteKindEndnote)
        return FindEndnoteText(doc, number);
    return nullptr;
}

bool FrameFootnoteRefRange(CZelDoc* doc, int frameId, int* first, int* last)
{
    if (!doc || !first || !last)
        return false;
    int low = 0, high = 0;
    CollectFootnoteNumbers(doc, doc->FindFrameById(frameId), 0, low, high);
    // An unknown frame id ends here too, because a null frame adds nothing to the range.
    if (!low)
        return false;
    *first = low;
    *last = high;
    return true;
}

// Without a loaded string, id 20240 becomes the name "#20240".
QString ReservedStyleName(int stringId)
{
    const QString name = fw::LoadResourceString(unsigned(stringId));
    return name.isEmpty() ? QStringLiteral("#%1").arg(stringId) : name;
}

// ---- nodes and lines ---------------------------------------------------------------------------

bool IsFootnoteRef(const TCCharNode& n) { return n.kind == 2 && n.flags == kNoteKindFootnote; }
bool IsEndnoteRef(const TCCharNode& n) { return n.kind == 2 && n.flags == kNoteKindEndnote; }

// A line that belongs to no list, such as one fresh from CreateNoteTextLine, has no neighbours, so
// walks along the chain end at once.
TCLine* NextChainLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevChainLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Given a line of number 0 this runs through the adjoining ordinary text, so it is meaningful for
// note lines. Null is accepted because FindNewEndnoteNumber passes the result of a lookup straight
// in.
TCLine* GetLastNoteLine(TCLine* line)
{
    if (!line)
        return nullptr;
    const uint16_t number = line->GetNoteNumber();
    for (TCLine* next = NextChainLine(line); next && next->GetNoteNumber() == number; next = NextChainLine(next))
        line = next;
    return line;
}

TCLine* GetFirstNoteLine(TCLine* line)
{
    if (!line)
        return nullptr;
    const uint16_t number = line->GetNoteNumber();
    for (TCLine* prev = PrevChainLine(line); prev && prev->GetNoteNumber() == number; prev = PrevChainLine(prev))
        line = prev;
    return line;
}

// Numbers are held at 1 or above, because 0 would turn a note line into ordinary text: with delta
// -1 a line of note 3 becomes 2, while a line of note 1 stays 1.
void ShiftNoteNumbers(TCLine* from, int delta)
{
    for (TCLine* l = from; l; l = NextChainLine(l))
        if (l->GetNoteNumber() != 0)
            l->SetNoteNumber(uint16_t(std::max(1, l->GetNoteNumber() + delta)));
}

// A gap of 300 with a shown separator 40 wide gives 340, and 300 when the separator is hidden.
// Without settings the gap is 0.
int32_t FootnoteGap(CZelDoc* doc)
{
    const TCNote* n = Settings(doc, kNoteKindFootnote);
    return n ? n->m_gap + (n->m_separatorShown ? n->m_separator.m_pen.m_width : 0) : 0;
}

int32_t EndnoteGap(CZelDoc* doc)
{
    const TCNote* n = Settings(doc, kNoteKindEndnote);
    return n ? n->m_gap + (n->m_separatorShown ? n->m_separator.m_pen.m_width : 0) : 0;
}

// The outputs are overwritten at each level, so the outermost anchor is what remains. They are
// left untouched when the frame is body text already, and may hold an inner anchor when the climb
// fails and null is returned.
TCFrame* FindBodyAnchor(CZelDoc* doc, TCFrame* frame, TCLine** anchorLine, int* anchorIndex)
{
    for (int depth = 0; doc && frame && depth < kMaxAnchorDepth; ++depth) {
        if (frame->m_type == TCFrame::kBodyText)
            return frame;
        TCFrame* holder = frame;
        if (frame->m_type == TCFrame::kCellText)
            holder = TableNavHooks().tableFrameOfCell ? TableNavHooks().tableFrameOfCell(frame) : nullptr;
        TCLine* line = nullptr;
        int index = 0;
        if (!holder || !FindFrameAnchor(doc, holder, line, index))
            return nullptr;
        if (anchorLine)
            *anchorLine = line;
        if (anchorIndex)
            *anchorIndex = index;
        frame = line->GetFrame();
    }
    return nullptr;
}

// ---- numbers of new notes ----------------------------------------------------------------------

int FindNewFootnoteNumber(CZelDoc* doc, TCLine* line, int index, int* pageNumber, TCLine** previousText)
{
    // These defaults stand for the first footnote: number 1, first on its page, with no text
    // before it.
    int page = 1;
    TCLine* previous = nullptr;
    int number = 1;
    if (doc && line && NoteCount(doc, kNoteKindFootnote) > 0) {
        TCLine* refLine = nullptr;
        TCCharNode* ref = FindPreviousRef(doc, line, index, kNoteKindFootnote, &refLine);
        TCLine* position = line;
        // With no earlier reference in its own chain, the position is judged by where its
        // outermost object is anchored in the body, so that the page comparison below uses the
        // page of that anchor line.
        if (!ref) {
            ref = FindPreviousRefInObject(doc, line, kNoteKindFootnote, &refLine);
            TCLine* anchor = nullptr;
            if (FindBodyAnchor(doc, line->GetFrame(), &anchor, nullptr) && anchor)
                position = anchor;
        }
        if (ref) {
            number = Low(ref->value) + 1;
            // After a reference worth 0x00020005 on the same page the new note is number 6 and
            // third on the page; on another page it is number 6 and first.
            page = PageOf(refLine) == PageOf(position) ? High(ref->value) + 1 : 1;
            previous = FindNoteText(doc, kNoteKindFootnote, Low(ref->value));
        }
    }
    if (pageNumber)
        *pageNumber = page;
    if (previousText)
        *previousText = previous;
    return number;
}

int FindNewEndnoteNumber(CZelDoc* doc, TCLine* line, int index, TCLine** after)
{
    int number = 1;
    TCLine* place = nullptr;
    if (doc && line && NoteCount(doc, kNoteKindEndnote) > 0) {
        TCLine* refLine = nullptr;
        TCCharNode* ref = FindPreviousRef(doc, line, index, kNoteKindEndnote, &refLine);
        if (!ref)
            ref = FindPreviousRefInObject(doc, line, kNoteKindEndnote, &refLine);
        if (ref) {
            number = Low(ref->value) + 1;
            // The new text goes behind the whole text of the previous endnote, which may run over
            // several lines.
            place = GetLastNoteLine(FindNoteText(doc, kNoteKindEndnote, Low(ref->value)));
        }
    }
    // With no previous endnote, or none whose text is found, the place is the last line of
    // ordinary text. Walking back over the existing endnote texts puts the new one in front of
    // them.
    if (!place && doc) {
        place = GetDocumentLastLine(doc);
        if (NoteCount(doc, kNoteKindEndnote) > 0)
            while (place && place->GetNoteNumber() != 0)
                place = PrevChainLine(place);
    }
    if (after)
        *after = place;
    return number;
}

// ---- renumbering ---------------------------------------------------------------------------------

void RenumberFootnotes(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int& next, int& nextPage, int relayout)
{
    Renumber(doc, line, endLine, index, kNoteKindFootnote, next, nextPage, relayout);
}

void RenumberEndnotes(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int& next, int relayout)
{
    // Endnotes aren't counted per page, yet the shared walk needs a counter to advance.
    int unused = 0;
    Renumber(doc, line, endLine, index, kNoteKindEndnote, next, unused, relayout);
}

void SetNoteTextNumber(int markKind, int number, int pageNumber, TCLine* first)
{
    if (!first)
        return;
    // The old number is saved first because the loop overwrites it line by line, and the run ends
    // at the first line that doesn't carry it.
    const uint16_t old = first->GetNoteNumber();
    const uint32_t value = markKind == kNoteMarkFootnote ? (uint32_t(pageNumber) << 16) | uint32_t(number) : uint32_t(number);
    for (TCLine* l = first; l && l->GetNoteNumber() == old;) {
        TCLine* next = NextChainLine(l);
        l->SetNoteNumber(uint16_t(number));
        // A mark that already has the right value is left alone, so that only lines whose mark
        // changes are laid out again.
        if (TCCharNodeArray* nodes = l->GetNodes())
            for (int i = 0; i < nodes->GetSize(); ++i)
                if ((*nodes)[i].kind == 2 && (*nodes)[i].flags == markKind && (*nodes)[i].value != value) {
                    (*nodes)[i].value = value;
                    MarkLineRelayout(l);
                }
        l = next;
    }
}

// ---- new note texts ------------------------------------------------------------------------------

uint16_t EndnoteParaAtt(CZelDoc* doc, bool first)
{
    // The document must not be null here. The style lookup fills in the indexes of its text and
    // paragraph attributes.
    uint16_t text = 0, para = 0;
    doc->FindOrAddStyle(ReservedStyleName(kEndnoteStyleString), &text, &para);
    if (!first)
        return para;
    // The space is set on a copy, which is then registered as an attribute of its own, so the
    // style's plain paragraph stays as it is for the later endnotes. The clamp fits the gap into
    // 16 bits.
    TCParaAtt att = doc->GetParaAttArray()->GetAt(para);
    att.SetSpaceBefore(uint16_t(std::clamp<int32_t>(EndnoteGap(doc), 0, 0xFFFF)));
    return doc->GetParaAttArray()->FindOrAdd(att);
}

// The line is handed back outside any list, and the caller takes it over. It is null only when
// there is no document.
TCLine* CreateNoteTextLine(CZelDoc* doc, int kind, int number, int pageNumber, bool endnoteFirst)
{
    if (!doc)
        return nullptr;
    uint16_t text = 0, para = 0;
    const uint16_t style = doc->FindOrAddStyle(
        ReservedStyleName(kind == kNoteKindFootnote ? kFootnoteStyleString : kEndnoteStyleString), &text, &para);
    if (kind == kNoteKindEndnote && endnoteFirst)
        para = EndnoteParaAtt(doc, true);
    auto* line = new TCLine;
    TCCharNodeArray* nodes = line->EnsureNodes();
    const uint32_t value = kind == kNoteKindFootnote ? (uint32_t(pageNumber) << 16) | uint32_t(number) : uint32_t(number);
    nodes->Add(MakeCharNode(value, text, 2, kind == kNoteKindFootnote ? kNoteMarkFootnote : kNoteMarkEndnote));
    // The paragraph end follows the mark, so the note text is complete with two nodes and a caret
    // at index 1 stands between them.
    nodes->Add(MakeCharNode(10, text, 0, 0));
    line->SetParaAttIndex(para);
    line->SetStyleNumber(style);
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(text);
    line->SetAscent(att.GetHangulSize());
    line->SetDescent(0);
    // This one line is the whole paragraph, hence both its first and its last line.
    line->SetFlagByte(0, uint8_t(kLineParaFirst | kLineParaLast));
    line->SetLineFlag(kind == kNoteKindFootnote ? 12 : 13, 1);
    line->SetNoteNumber(uint16_t(number));
    line->SetY(-1);
    MarkLineRelayout(line);
    return line;
}

// The index may equal the character count, which appends the reference; anything beyond that
// returns 0 and changes nothing.
int InsertFootnoteRefNode(CZelDoc* doc, TCLine* line, int index, int number, int pageNumber)
{
    if (!doc || !line || index < 0 || index > line->GetCharCount())
        return 0;
    TCCharNodeArray* nodes = line->EnsureNodes();
    // The attribute of the node before the reference, past marked continuations, never before
    // the line's first node.
    int at = std::max(0, index - 1);
    while (at > 0 && (*nodes)[at].IsMarkedPlain(doc->GetTextAttSource()))
        --at;
    uint16_t attr = 0;
    // An empty line has no node to copy from, and the reference keeps attribute 0.
    if (nodes->GetSize() > 0) {
        const TCCharNode& source = (*nodes)[std::min(at, nodes->GetSize() - 1)];
        TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(source.attr);
        const uint16_t code = source.TextCode();
        // Both sizes are set to the one that applies to the source character, so the reference
        // matches its neighbour: after the letter b with Latin size 900 and Hangul size 1000, both
        // become 900. A node of kind 7 counts as not Latin.
        const bool latin = source.kind != 7 && ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'));
        const uint16_t size = latin ? att.GetLatinSize() : att.GetHangulSize();
        att.SetHangulSize(size);
        att.SetLatinSize(size);
        attr = doc->GetTextAttArray()->FindOrAdd(att);
    }
    TCCharNode ref = MakeCharNode((uint32_t(pageNumber) << 16) | uint32_t(number), attr, 2, kNoteKindFootnote);
    // The line flag is set only after the insertion worked, so a failure leaves it unchanged.
    if (!InsertCharNode(doc, line, index, ref, 2, 0))
        return 0;
    line->SetLineFlag(3, 1);
    return 1;
}

// ---- finding and jumping ---------------------------------------------------------------------------

int FindNotePosition(TCZelOp& op, int kind, int number, TCLine** lineOut, int* indexOut, TCLine* startLine)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc)
        return 0;
    if (kind == kNoteMarkFootnote || kind == kNoteMarkEndnote) {
        TCLine* text = FindNoteText(doc, kind == kNoteMarkFootnote ? kNoteKindFootnote : kNoteKindEndnote, number);
        if (!text)
            return 0;
        *lineOut = text;
        *indexOut = 0;
        return 1;
    }
    if (kind != kNoteKindFootnote && kind != kNoteKindEndnote)
        return 0;
    // The outputs are written on success alone, and both pointers must be valid. Without a start
    // line the search covers the body text from its beginning.
    TCLine* from = startLine ? startLine : doc->GetFirstBodyLine();
    for (TCLine* l = from; l; l = NextChainLine(l)) {
        if (l->GetNoteNumber() != 0)
            continue;
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.kind == 2 && n.flags == kind && Low(n.value) == number) {
                *lineOut = l;
                *indexOut = i;
                return 1;
            }
            // Anchored frames are entered where their anchor stands, so a match inside one comes
            // before a later match in the same line.
            if (IsAnchorNode(n)) {
                TCFrame* anchored = doc->FindFrameById(int32_t(n.value), l);
                TCLine* found = nullptr;
                int at = 0;
                if (anchored && anchored != l->GetFrame() &&
                    FrameFindNoteRefPosition(doc, anchored, kind, number, &found, &at)) {
                    *lineOut = found;
                    *indexOut = at;
                    return 1;
                }
            }
        }
    }
    return 0;
}

int GoToNote(TCZelOp& op, int kind, int number)
{
    TCLine* line = nullptr;
    int index = 0;
    TCCaret* caret = op.GetCaret();
    // The target is found before the caret is touched, so a failed jump leaves it where it was.
    if (!caret || !FindNotePosition(op, kind, number, &line, &index, nullptr))
        return 0;
    caret->HideCaret();
    // A text caret stands after a text mark, before a reference.
    caret->SetPosition(line, (kind == kNoteMarkFootnote || kind == kNoteMarkEndnote) ? 1 : index, TCCaret::kText);
    op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    caret->ShowCaret();
    return 1;
}

// A reference leads to its text by the number in its value, while a text mark leads back by the
// note number of its line. Kinds pair up as 1 with 2 and 4 with 8.
int JumpFromNoteNode(TCZelOp& op, TCLine* line, int index)
{
    const TCCharNode* n = line ? line->GetCharNode(uint16_t(index)) : nullptr;
    if (!n || n->kind != 2)
        return 0;
    switch (n->flags) {
    case kNoteKindFootnote:
        return GoToNote(op, kNoteMarkFootnote, Low(n->value));
    case kNoteKindEndnote:
        return GoToNote(op, kNoteMarkEndnote, Low(n->value));
    case kNoteMarkFootnote:
        return GoToNote(op, kNoteKindFootnote, line->GetNoteNumber());
    case kNoteMarkEndnote:
        return GoToNote(op, kNoteKindEndnote, line->GetNoteNumber());
    default:
        return 0;
    }
}

int JumpNoteAndReference(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || !caret->m_line || doc->m_previewMagnifier)
        return 0;
    TCLine* line = caret->m_line;
    // Anywhere inside a note text the line's number is enough, and no mark need be near the caret.
    // The frame type tells the kinds apart: note areas hold footnotes, other frames endnotes.
    if (line->GetNoteNumber() != 0) {
        TCFrame* frame = line->GetFrame();
        const bool footnote = frame && frame->m_type == TCFrame::kFootnoteArea;
        return GoToNote(op, footnote ? kNoteKindFootnote : kNoteKindEndnote, line->GetNoteNumber());
    }
    const int index = caret->m_index;
    // The node after the caret is preferred to the one before it. At index 0 the second try is -1,
    // which has to be caught before the cast would turn it into 65535.
    for (int at : {index, index - 1}) {
        const TCCharNode* n = at >= 0 ? line->GetCharNode(uint16_t(at)) : nullptr;
        if (n && n->kind == 2)
            return JumpFromNoteNode(op, line, at);
    }
    return 0;
}
