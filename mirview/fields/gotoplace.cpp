/*
 * Finds the next, previous or numbered place of a kind and moves the caret or the frame selection
 * to it. Go and Previous first turn a text block into a plain caret, then branch on the kind. Note
 * and field searches run on a separate TCPosition, so the caret moves only once a target is known.
 * Object kinds are gathered into a sorted list of frames, and the neighbour of the selection or
 * caret is picked from it. DescribePlace reads the same caret and selection state to say where the
 * user is and moves nothing.
 */
#include "fields/gotoplace.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "pictures/cntritem.h"

namespace {

// A null line, or a line that no list owns, gives null; PlaceCaret accepts that null, so callers
// can pass the result straight on.
TCLine* NextLineOf(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevLineOf(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// The kind is used as a bit mask on the node's flags, so 1 and 4 test separate bits of a kind 2
// node.
bool IsRefNode(const TCCharNode* n, int kind) { return n && n->kind == 2 && (n->flags & kind); }

// True guarantees both a caret and a line, which is why callers read m_line after it without a
// test of their own.
bool TextCaret(TCZelOp& op)
{
    TCCaret* c = op.GetCaret();
    return c && (c->m_mode == TCCaret::kText || c->m_mode == TCCaret::kBlock) && c->m_line;
}

// A text block becomes a caret at its caret end.
void ReduceBlock(TCZelOp& op)
{
    TCCaret* c = op.GetCaret();
    // The line and index are set to the values they already have; only the mode changes. Other
    // modes, such as none while a frame is selected, stay as they are.
    if (c && c->m_mode == TCCaret::kBlock)
        c->SetPosition(c->m_line, c->m_index, TCCaret::kText);
}

// A null line gives false and leaves the caret alone, so a failed lookup such as a line number
// past the end needs no extra test in the caller.
bool PlaceCaret(TCZelOp& op, TCLine* line, int index)
{
    TCCaret* c = op.GetCaret();
    if (!c || !line)
        return false;
    c->SetPosition(line, index, TCCaret::kText);
    op.EnsureCaretVisible(line, index, 0, 0);
    return true;
}

// Where a search of notes starts: the caret in body text, else the first (or last) line of the
// caret's or the current page.
TCPosition StartOfSearch(TCZelOp& op, bool forward)
{
    TCCaret* c = op.GetCaret();
    TCPage* page = nullptr;
    if (TextCaret(op)) {
        TCFrame* frame = c->m_line->GetFrame();
        // A caret in another frame, such as a footnote's text, is not a place in the run of
        // references, so only its page is used below.
        if (frame && frame->m_type == TCFrame::kBodyText)
            return TCPosition(c->m_line, c->m_index);
        page = c->m_line->GetPage();
    }
    // Also the way taken when a frame is selected, as there is no text caret then.
    if (!page)
        page = op.GetCurrentPage(false);
    TCLine* l = page ? (forward ? page->GetFirstLine() : page->GetLastLine()) : nullptr;
    // Going backward the search starts behind the last character, so that the last line is
    // searched too. Without a page or line the position has a null line, which callers must test.
    return TCPosition(l, forward || !l ? 0 : l->GetCharCount());
}

// Texts are reached through their references: text kind 2 belongs to reference kind 1, text kind 8
// to reference kind 4, and 1 and 4 stay themselves.
int RefKindOf(int noteKind) { return noteKind == 2 ? 1 : noteKind == 8 ? 4 : noteKind; }

// The references of the kind in the document, in order.
int CountNotes(TCZelOp& op, int refKind)
{
    TCPosition p;
    if (!p.SetPositionToStartOfDoc(op.GetDocument()))
        return 0;
    int n = 0;
    while (n < 0xFFFF && p.MoveToNextNodeBy(2, refKind, -1, false)) {
        ++n;
        // The search stops in front of the reference it finds. Without this step the next round
        // would find the same one again; no step means the end of the document.
        if (p.MoveToNextCharacter(true) == kStepNone)
            break;
    }
    return n;
}

// Takes one of three ways. From inside a footnote's or endnote's text it goes by number to the
// neighbouring text; otherwise it searches the body text for the next reference; and when a text
// was asked for, it goes on from that reference to its text. Returns 1 with the position filled
// in, else 0, and leaves moving the caret to the caller.
int StepNote(TCZelOp& op, int kind, TCPosition& position, bool forward)
{
    const int refKind = RefKindOf(kind);
    TCPosition p = StartOfSearch(op, forward);
    if (!p.GetLine())
        return 0;
    // The notes' own texts: from a note text line to the next or previous note's text. The
    // caret's own line tells, as a search from a note area starts on its page's body text.
    TCLine* own = TextCaret(op) ? op.GetCaret()->m_line : p.GetLine();
    TCFrame* frame = own->GetFrame();
    const int noteNumber = own->GetNoteNumber();
    // Footnote texts stand in frames of type 18. From the text of note 3, forward asks for note 4
    // and backward for note 2; from note 1 backward the target is 0, which is refused below.
    if (kind == 2 && frame && frame->m_type == 18 && noteNumber > 0) {
        const int target = forward ? noteNumber + 1 : noteNumber - 1;
        TCLine* line = nullptr;
        int index = 0;
        if (target < 1 || !FindNotePosition(op, 2, target, &line, &index, nullptr))
            return 0;
        return position.Set(line, index) ? 1 : 0;
    }
    // A note number on a body text line marks an endnote's text, as endnotes run in the body
    // frames.
    if (frame && frame->m_type == TCFrame::kBodyText && noteNumber > 0) {
        if (kind != 8)
            return 0; // an endnote's text stops a search of references
        const int target = forward ? noteNumber + 1 : noteNumber - 1;
        TCLine* line = nullptr;
        int index = 0;
        if (target < 1 || !FindNotePosition(op, 8, target, &line, &index, nullptr))
            return 0;
        return position.Set(line, index) ? 1 : 0;
    }
    // Step over the reference at the caret so that next finds the one after it.
    if (forward && IsRefNode(p.GetNode(2), refKind))
        p.MoveToNextCharacter(true);
    if (!forward && IsRefNode(p.GetNode(1), refKind))
        p.MoveToPrevCharacter(true);
    if (!(forward ? p.MoveToNextNodeBy(2, refKind, -1, false) : p.MoveToPrevNodeBy(2, refKind, -1, false)))
        return 0;
    // The reference itself was wanted. The position is in front of it after a forward search and
    // behind it after a backward one; Previous evens that out for its caret.
    if (kind == refKind) {
        position = p;
        return 1;
    }
    // The node found lies on the side the search was moving towards, so the direction decides
    // which neighbour of the position to read.
    const TCCharNode* ref = forward ? p.GetNode(2) : p.GetNode(1);
    TCLine* line = nullptr;
    int index = 0;
    // The low 16 bits of the reference's value are the note's number, the key by which its text is
    // looked up.
    if (!ref || !FindNotePosition(op, kind, int(ref->value & 0xFFFF), &line, &index, nullptr))
        return 0;
    return position.Set(line, index) ? 1 : 0;
}

// The n-th line from the first line of the first body page that has text.
TCLine* NthLine(CZelDoc* doc, int n)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    int seen = 0;
    for (int i = 0; pages && i < pages->GetSize(); ++i) {
        TCPage* page = pages->GetAt(i);
        TCLine* last = page ? page->GetLastLine() : nullptr;
        for (TCLine* l = page ? page->GetFirstLine() : nullptr; l; l = NextLineOf(l)) {
            if (++seen == n)
                return l;
            // The walk ends at the page's own last line even if the line's list goes on, so that
            // no line is counted again with the next page.
            if (l == last)
                break;
        }
    }
    return nullptr;
}

// Drawings come in several frame types. FrameTypeOf gives 4 for the whole group, and
// CollectFramesOfKind widens that to the types here.
bool IsDrawingType(int type) { return (type >= 4 && type <= 10) || type == 21 || type == 22; }

} // namespace

// Only works out the target position; the caller moves the caret.
int TCTypesetInfo::GoToNextNote(TCZelOp& op, int kind, TCPosition& position)
{
    return StepNote(op, kind, position, true);
}

int TCTypesetInfo::GoToPreviousNote(TCZelOp& op, int kind, TCPosition& position)
{
    return StepNote(op, kind, position, false);
}

namespace gotoplace {

// Apart from the page, the id is the first id plus the kind: kLine gives 21473, and the last kind,
// kEmbedded, gives 21486, just below the first field kind's id.
unsigned KindNameId(int kind) { return kind == kPage ? 24500 : kIdsFirstKindName + unsigned(kind); }

unsigned FieldKindNameId(int fieldKind) { return fieldKind == 3 ? 24501 : kIdsFirstFieldKind + unsigned(fieldKind); }

// The four values are single bits. The reference kinds 1 and 4 are also used as flag masks on the
// reference nodes, so they can't be renumbered freely.
int NoteKindOf(int kind)
{
    switch (kind) {
    case kFootnoteRef: return 1;
    case kEndnoteRef: return 4;
    case kFootnoteText: return 2;
    case kEndnoteText: return 8;
    default: return 0;
    }
}

int FrameTypeOf(int kind)
{
    switch (kind) {
    case kTable: return 15;
    case kFrame11: return 11;
    case kDrawing: return 4;
    case kTextBox: return 3;
    // Three kinds share type 14; SubkindOf tells them apart.
    case kChart: case kEquation: case kEmbedded: return 14;
    default: return 0;
    }
}

// Subkinds 2 and 3 are checked against the object's item. Subkind 1 is not, so a search for
// embedded objects also stops at charts and equations.
int SubkindOf(int kind) { return kind == kChart ? 2 : kind == kEquation ? 3 : kind == kEmbedded ? 1 : 0; }

// The result holds plain pointers to the document's frames and is built anew on each call, so it
// must not be kept across an edit.
std::vector<TCFrame*> CollectFramesOfKind(CZelDoc* doc, int frameType, int subkind)
{
    std::vector<TCFrame*> out;
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    for (int i = 0; pages && i < pages->GetSize(); ++i) {
        TCPage* page = pages->GetAt(i);
        std::vector<TCFrame*> onPage;
        for (TCFrameList* list : {page ? &page->GetBodyFrames() : nullptr, page ? page->GetAnchoredFrameList() : nullptr}) {
            for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
                // A frame is taken only on the page it says it is on, so one that also appears in
                // another page's list is not collected from there.
                if (f->GetPage() != page)
                    continue;
                bool match = f->m_type == frameType;
                if (frameType == 4)
                    match = IsDrawingType(f->m_type);
                // Frames of other types count as well when they carry the 0x80 flag.
                if (frameType == 11)
                    match = match || (f->m_flags & 0x80);
                // Charts and equations: embedded objects whose item says it is of that kind.
                if (match && frameType == 14 && subkind >= 2) {
                    const auto* item = dynamic_cast<const CZelCntrItem*>(f->GetContent());
                    match = item && item->IsObjectKind(subkind);
                }
                if (match)
                    onPage.push_back(f);
            }
        }
        // Pages are already in order, so sorting within the page is enough. Frames with the same
        // bottom and left edge keep their list order, body frames before anchored ones.
        std::stable_sort(onPage.begin(), onPage.end(), [](const TCFrame* a, const TCFrame* b) {
            return a->m_rect.bottom != b->m_rect.bottom ? a->m_rect.bottom < b->m_rect.bottom : a->m_rect.left < b->m_rect.left;
        });
        out.insert(out.end(), onPage.begin(), onPage.end());
    }
    return out;
}

// A number picks straight from the list. Without one, the starting place is a page, a bottom edge
// and a left edge, taken from the selected frame, else the caret, else the current page, and the
// nearest frame beyond it is returned.
TCFrame* FindObjectOfKind(TCZelOp& op, int frameType, int subkind, int number, bool forward)
{
    const std::vector<TCFrame*> all = CollectFramesOfKind(op.GetDocument(), frameType, subkind);
    if (all.empty())
        return nullptr;
    // A number that is too high means the last one: number 9 among 4 objects gives index 3.
    if (number >= 1)
        return all[size_t(std::min<int>(number, int(all.size())) - 1)];
    TCFrame* selected = op.GetSelection() ? op.GetSelection()->GetFirstFrame() : nullptr;
    // The lowest possible edges stand for the top of the page. When only the current page is
    // known, forward finds that page's first object and backward the last object of an earlier
    // page.
    int page = 0, bottom = INT32_MIN, left = INT32_MIN;
    if (selected) {
        page = selected->GetPage() ? selected->GetPage()->m_pageNumber : 0;
        bottom = selected->m_rect.bottom;
        left = selected->m_rect.left;
    } else if (TextCaret(op)) {
        TCCaret* c = op.GetCaret();
        page = c->m_line->GetPage() ? c->m_line->GetPage()->m_pageNumber : 0;
        // The line's place is kept inside its frame; objects are placed on the page.
        const TCFrame* frame = c->m_line->GetFrame();
        // A caret index without a stored x position, as can happen at the line's end, counts as x
        // = 0.
        const int x = c->m_index < int(c->m_line->XPositions().size()) ? c->m_line->XPositions()[size_t(c->m_index)] : 0;
        // With the frame's top at 1000 and the line at 300 the caret stands at 1300: an object on
        // that page ending at 1250 is before it, one ending at 1400 after it.
        bottom = (frame ? frame->m_rect.top : 0) + c->m_line->GetY();
        left = (frame ? frame->m_rect.left : 0) + x;
    } else if (TCPage* current = op.GetCurrentPage(false)) {
        page = current->m_pageNumber;
    }
    // Compares page, then bottom, then left, the order the list is sorted in. That is why the
    // first hit of the loops below is also the nearest one.
    const auto after = [&](const TCFrame* f) {
        const int p = f->GetPage() ? f->GetPage()->m_pageNumber : 0;
        return p > page || (p == page && (f->m_rect.bottom > bottom || (f->m_rect.bottom == bottom && f->m_rect.left > left)));
    };
    const auto before = [&](const TCFrame* f) {
        const int p = f->GetPage() ? f->GetPage()->m_pageNumber : 0;
        return p < page || (p == page && (f->m_rect.bottom < bottom || (f->m_rect.bottom == bottom && f->m_rect.left < left)));
    };
    TCFrame* found = nullptr;
    if (forward) {
        for (TCFrame* f : all)
            if (after(f) && f != selected) {
                found = f;
                break;
            }
    } else {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (before(*it) && *it != selected) {
                found = *it;
                break;
            }
    }
    return found;
}

// A null frame leaves the old selection as it is, so Go and Previous can pass on a failed search.
void SelectAndShowFrame(TCZelOp& op, TCFrame* frame)
{
    TCSelectionSet* selection = op.GetSelection();
    if (!frame || !selection)
        return;
    TCPage* page = frame->GetPage();
    // Going to the page moves the caret there, which empties the selection: the page first.
    if (page && (page->m_pageNumber < op.m_firstPageOnScreen || page->m_pageNumber > op.m_lastPageOnScreen))
        op.GoToPage(page->m_pageNumber);
    selection->RemoveAll(false);
    // The macro gets the same two steps in the same order: the emptying here, then the frame by
    // its id.
    MacroRecordSelectFrame(-1, 3);
    selection->AddTail(frame);
    // Being selected is kept both in the set and as a flag on the frame, and the two must change
    // together.
    frame->m_flags |= frameflags::kSelected;
    MacroRecordSelectFrame(frame->m_id, 1);
    // Without a text mode TextCaret is false, so the next search starts from the selected frame or
    // its page and not from the old caret line.
    if (TCCaret* c = op.GetCaret())
        c->m_mode = TCCaret::kNone;
    if (page && op.GetRectVisibility(page, frame->m_rect) != 0) {
        // The frame's rectangle is relative to its page, while scrolling wants a place in the
        // document: a page origin of 12000 and a top of 500 give 12500.
        const TPoint origin = op.m_pagePositions.GetPagePosition(page->m_pageNumber);
        op.ScrollToDocPoint(origin.x + frame->m_rect.left, origin.y + frame->m_rect.top);
    }
}

QString DescribePlace(TCZelOp& op, int kind)
{
    const auto with = [](unsigned id, int n) { return fw::FormatWithArgument(fw::LoadResourceString(id), n); };
    TCCaret* c = op.GetCaret();
    const bool text = TextCaret(op);
    switch (kind) {
    case kPage:
        return with(21016, op.GetCurrentPageNumber(false));
    case kLine: {
        TCLine* line = text ? c->m_line : nullptr;
        // Without a text caret the first line of the current page stands in, as it does in Go.
        if (!line)
            if (TCPage* page = op.GetCurrentPage(false))
                line = page->GetFirstLine();
        if (line)
            return with(21017, line->GetLineNumber());
        break;
    }
    case kFootnoteRef: case kEndnoteRef: {
        const int refKind = kind == kFootnoteRef ? 1 : 4;
        TCPosition p = text ? TCPosition(c->m_line, c->m_index) : TCPosition();
        // Looks at both sides of the caret. Between two references the one after the caret wins,
        // as it is tried first.
        for (const TCCharNode* n : {p.GetNode(2), p.GetNode(1)})
            if (text && IsRefNode(n, refKind))
                return with(kind == kFootnoteRef ? 21018 : 21019, int(n->value & 0xFFFF));
        break;
    }
    case kFootnoteText: case kEndnoteText: {
        TCFrame* frame = text ? c->m_line->GetFrame() : nullptr;
        const int number = text ? c->m_line->GetNoteNumber() : 0;
        // The same test as in StepNote: a footnote's text is in a type 18 frame, an endnote's in
        // body text, and both have a note number above 0.
        if (frame && number > 0 && frame->m_type == (kind == kFootnoteText ? 18 : int(TCFrame::kBodyText)))
            return with(kind == kFootnoteText ? 21020 : 21021, number);
        break;
    }
    default:
        if (kind >= kTable && kind < kKindCount) {
            TCFrame* selected = op.GetSelection() ? op.GetSelection()->GetFirstFrame() : nullptr;
            const std::vector<TCFrame*> all = CollectFramesOfKind(op.GetDocument(), FrameTypeOf(kind), SubkindOf(kind));
            const auto it = std::find(all.begin(), all.end(), selected);
            if (selected && it != all.end())
                return with(21022, int(it - all.begin()) + 1) + fw::LoadResourceString(KindNameId(kind)) +
                       fw::LoadResourceString(21023);
        }
        break;
    }
    // Reached when the caret or selection is at no place of the kind, and for bookmarks and
    // fields, which have no text of their own here.
    return fw::LoadResourceString(21024);
}

bool GoToField(TCZelOp& op, const QString& kindName, TCPosition& out, bool forward)
{
    CZelDoc* doc = op.GetDocument();
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    if (!fields || fields->GetSize() <= 1)
        return false;
    // The kind arrives as its displayed name and is matched against the loaded resource strings,
    // so the caller has to pass exactly that text.
    int kind = -1;
    for (int i = 0; i < 8; ++i)
        if (kindName == fw::LoadResourceString(FieldKindNameId(i)))
            kind = i;
    if (kind < 0)
        return false;
    TCPosition p = StartOfSearch(op, forward);
    if (!p.GetLine())
        return false;
    // The node search matches flag 1 alone, so marks that also carry 0x20 turn up too and have to
    // be sorted out here.
    const auto isStart = [](const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20); };
    // A start mark at the caret is the field the caret is at: the search goes past it.
    if (forward && isStart(p.GetNode(2)))
        p.MoveToNextCharacter(true);
    // The bound ends the search even if the position should stop making progress.
    for (int guard = 0; guard < 0x100000; ++guard) {
        if (!(forward ? p.MoveToNextNodeBy(4, 1, -1, false) : p.MoveToPrevNodeBy(4, 1, -1, false)))
            return false;
        const TCCharNode* mark = forward ? p.GetNode(2) : p.GetNode(1);
        if (!isStart(mark)) {
            // Steps past the rejected mark; otherwise the next search would stop at it again.
            if ((forward ? p.MoveToNextCharacter(true) : p.MoveToPrevCharacter(true)) == kStepNone)
                return false;
            continue;
        }
        const TCField* f = fields->FindById(mark->value);
        const QString name = f ? f->GetName() : QString();
        // Captions are named by their label, so the caption kind also takes the table label.
        // An empty text would match every name.
        const auto has = [&name](unsigned id) {
            const QString part = fw::LoadResourceString(id);
            return !part.isEmpty() && name.contains(part);
        };
        // Kind 0 takes any field. The others need their string in the field's name: kind 3 looks
        // for string 21551.
        const bool hit = kind == 0 || has(21548 + unsigned(kind)) || (kind == 7 && has(forward ? 21480 : 21014));
        // A mark whose id has no field in the array is passed over, even for kind 0.
        if (f && hit) {
            // A backward search ends behind the mark. One step back puts the caret in front of it,
            // where a forward search ends as well.
            if (!forward)
                p.MoveToPrevCharacter(true);
            out = p;
            return PlaceCaret(op, p.GetLine(), p.GetIndex());
        }
        if ((forward ? p.MoveToNextCharacter(true) : p.MoveToPrevCharacter(true)) == kStepNone)
            return false;
    }
    return false;
}

bool Go(TCZelOp& op, int kind, const QString& text)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc)
        return false;
    ReduceBlock(op);
    // Text that is not a number gives 0, just like an empty edit, and 0 means the next place from
    // here on.
    const int n = text.trimmed().toInt();
    TCCaret* c = op.GetCaret();
    switch (kind) {
    case kPage: {
        const int current = op.GetCurrentPageNumber(false);
        const int page = n != 0 ? n : current + 1;
        // A page number past the end is refused, so page 12 of 10 fails, whereas notes and objects
        // settle for the last one.
        if (page < 1 || !doc->GetBodyPages() || page > doc->GetBodyPages()->GetSize())
            return false;
        op.GoToPage(uint16_t(page));
        return true;
    }
    case kLine: {
        TCLine* line = nullptr;
        // A number counts lines from the start of the document, not from the caret.
        if (n > 0)
            line = NthLine(doc, n);
        else if (TextCaret(op))
            line = NextLineOf(c->m_line);
        else if (TCPage* page = op.GetCurrentPage(false))
            line = page->GetFirstLine();
        return PlaceCaret(op, line, 0);
    }
    case kBookmark: {
        TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
        if (!marks.GetSize() || text.isEmpty())
            return false;
        return marks.GoToBookmark(&op, text) != 0;
    }
    case kFootnoteRef: case kEndnoteRef: case kFootnoteText: case kEndnoteText: {
        const int noteKind = NoteKindOf(kind);
        if (n == 0) {
            TCPosition p;
            return TCTypesetInfo::GoToNextNote(op, noteKind, p) && PlaceCaret(op, p.GetLine(), p.GetIndex());
        }
        // Notes are counted by their references, for the text kinds too. With 4 notes, number 9
        // goes to note 4.
        const int count = CountNotes(op, RefKindOf(noteKind));
        return count > 0 && GoToNote(op, noteKind, std::min(n, count)) != 0;
    }
    case kField: {
        TCPosition p;
        return GoToField(op, text, p, true);
    }
    default: {
        TCFrame* f = FindObjectOfKind(op, FrameTypeOf(kind), SubkindOf(kind), n, true);
        SelectAndShowFrame(op, f);
        return f != nullptr;
    }
    }
}

bool Previous(TCZelOp& op, int kind, const QString& text)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc)
        return false;
    ReduceBlock(op);
    TCCaret* c = op.GetCaret();
    switch (kind) {
    case kPage: {
        const int current = op.GetCurrentPageNumber(false);
        if (current <= 1)
            return false;
        op.GoToPage(uint16_t(current - 1));
        return true;
    }
    case kLine:
        // Unlike Go, this needs a text caret; without one, or on the list's first line, it fails.
        return TextCaret(op) && PlaceCaret(op, PrevLineOf(c->m_line), 0);
    case kBookmark:
        return false;
    case kFootnoteRef: case kEndnoteRef: case kFootnoteText: case kEndnoteText: {
        const int noteKind = NoteKindOf(kind);
        TCPosition p;
        if (!TCTypesetInfo::GoToPreviousNote(op, noteKind, p))
            return false;
        // The backward search stops after the reference; the caret goes just before it.
        if (noteKind == RefKindOf(noteKind) && IsRefNode(p.GetNode(1), noteKind))
            p.MoveToPrevCharacter(true);
        return PlaceCaret(op, p.GetLine(), p.GetIndex());
    }
    case kField: {
        TCPosition p;
        return GoToField(op, text, p, false);
    }
    default: {
        // Number 0 asks for the neighbour before the selection or caret instead of the n-th
        // object.
        TCFrame* f = FindObjectOfKind(op, FrameTypeOf(kind), SubkindOf(kind), 0, false);
        SelectAndShowFrame(op, f);
        return f != nullptr;
    }
    }
}

} // namespace gotoplace
