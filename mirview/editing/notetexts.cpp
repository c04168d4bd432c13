/*
 * Keeps the stored texts of footnotes and endnotes in step with the references in the document's
 * text. Taking out runs through TakeText, which unlinks a text's lines and closes the gap in the
 * numbers; putting in raises the later numbers instead and links the new lines in front of them.
 * The note count in the document's typeset settings is shared state that must follow each change,
 * and TakeText leaves that to its callers. Removal handles one text at a time, because each one
 * taken changes the numbers of those after it.
 */
#include "editing/notetexts.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undoframecopy.h"

namespace {

// Returns the document's own settings by reference, so a change to m_noteCount through it changes
// the document.
TCNote& Settings(CZelDoc* doc, int kind)
{
    return kind == kNoteKindFootnote ? doc->GetTypesetInfo()->GetFootnote() : doc->GetTypesetInfo()->GetEndnote();
}

// Takes the lines of note `number`'s text out (into the list, or destroyed) and lowers the
// numbers of the texts after it by one. The area it leaves empty goes.
void TakeText(CZelDoc* doc, int kind, int number, TCLineList* keep)
{
    TCLine* line = FindNoteText(doc, kind, number);
    TCFrame* area = line ? line->GetFrame() : nullptr;
    while (line && line->GetNoteNumber() == number) {
        // Fetched first: after RemoveLine this line no longer leads on through the chain.
        TCLine* next = NextChainLine(line);
        line->GetOwner()->RemoveLine(line);
        if (keep) {
            keep->AddTail(line);
        } else {
            line->SetOwner(nullptr);
            delete line;
        }
        line = next;
    }
    // line now stands at the first line of the following note, or is null at the chain's end, so
    // the shift starts just past the gap. With notes 1 to 4 and number 2 taken, 3 and 4 become 2
    // and 3.
    ShiftNoteNumbers(line, -1);
    if (kind == kNoteKindFootnote && area && area->m_type == TCFrame::kFootnoteArea && !area->GetFirstLine())
        RemoveFootnoteArea(doc, area);
}

// The lines of a list numbered `number`, cut out in order.
std::unique_ptr<TCLineList> CutNumber(TCLineList* list, int number)
{
    auto out = std::make_unique<TCLineList>();
    for (TCLine* l = list->GetFirst(); l;) {
        TCLine* next = list->GetNext(l);
        if (l->GetNoteNumber() == number) {
            list->RemoveLine(l);
            out->AddTail(l);
        }
        l = next;
    }
    return out;
}

// Lists the note numbers that occur, ascending and without repeats: lines numbered 4, 4, 2, 2 give
// 2, 4. A null list gives none, so callers need no test of their own.
std::vector<int> NumbersOf(TCLineList* list)
{
    std::vector<int> numbers;
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
        if (numbers.empty() || numbers.back() != l->GetNoteNumber())
            numbers.push_back(l->GetNoteNumber());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// A result below 1 is raised to 1, so the narrowing to uint16_t cannot turn a negative number into
// a large one.
void Renumber(TCLineList* list, int delta)
{
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
        l->SetNoteNumber(uint16_t(std::max(1, l->GetNoteNumber() + delta)));
}

// The area of the body frame that holds the line (made when missing).
TCFrame* AreaFor(CZelDoc* doc, TCLine* line)
{
    TCFrame* body = line ? FindBodyAnchor(doc, line->GetFrame(), nullptr, nullptr) : nullptr;
    if (!body)
        return nullptr;
    if (TCFrame* area = NoteAreaOf(body))
        return area;
    TRect r;
    GetFootnoteAreaRect(doc, body, r, true);
    TCFrame* area = CreateFootnoteFrame(doc, body, r);
    if (area)
        LinkFootnoteArea(body->GetPage(), area, body);
    return area;
}

// Puts one footnote text (its lines numbered k) in as note k: before the current text of k (whose
// numbers and all after go up by one), else after the last footnote line, else into the area of
// the line's body frame.
void PutFootnoteText(CZelDoc* doc, TCLine* at, int k, TCLineList* text)
{
    TCNote& settings = Settings(doc, kNoteKindFootnote);
    // With three notes and k 2, the old texts 2 and 3 become 3 and 4, the new one goes in before
    // them as 2 and the count becomes 4. The shift starts at current, so the new lines keep k.
    if (settings.m_noteCount >= k) {
        if (TCLine* current = FindNoteText(doc, kNoteKindFootnote, k)) {
            ShiftNoteNumbers(current, 1);
            current->GetOwner()->InsertListBefore(current, text);
            ++settings.m_noteCount;
            return;
        }
    }
    TCLine* last = nullptr;
    for (TCLine* l = GetFirstFootnoteLine(doc); l; l = NextChainLine(l))
        last = l;
    TCFrame* own = AreaFor(doc, at);
    // The last line's list takes the text if there is no area for at, if that area holds the last
    // line, or if the area is still empty. An area with lines of its own but without the last one
    // gets the text at its own end.
    if (last && (!own || last->GetFrame() == own || !own->GetFirstLine()))
        last->GetOwner()->InsertListAfter(last, text);
    else if (own)
        own->EnsureLineList()->AppendList(text);
    else
        return;
    ++settings.m_noteCount;
}

void PutEndnoteText(CZelDoc* doc, int k, TCLineList* text)
{
    TCNote& settings = Settings(doc, kNoteKindEndnote);
    if (settings.m_noteCount >= k)
        if (TCLine* current = FindNoteText(doc, kNoteKindEndnote, k)) {
            ShiftNoteNumbers(current, 1);
            current->GetOwner()->InsertListBefore(current, text);
            ++settings.m_noteCount;
            return;
        }
    // Endnote texts have no area: a number beyond the present ones goes after the document's last
    // line.
    TCLine* last = GetDocumentLastLine(doc);
    if (!last)
        return;
    last->GetOwner()->InsertListAfter(last, text);
    ++settings.m_noteCount;
}

void RebuildAreaPages(CZelDoc* doc)
{
    // Goes from area to area by way of each area's last line, so a page is not rebuilt again for
    // every line.
    for (TCLine* l = GetFirstFootnoteLine(doc); l;) {
        TCFrame* area = l->GetFrame();
        RebuildRunAroundArray(area->GetPage());
        TCLine* last = area->GetLastLine();
        l = NextChainLine(last);
    }
}

} // namespace

void ExtractNotesOfNodes(CZelDoc* doc, TCCharNodeArray* nodes, uint32_t& firstFootnote, uint32_t& lastFootnote,
                         int& firstEndnote, TCLineList* footnotes, TCLineList* endnotes)
{
    if (!doc || !nodes)
        return;
    std::vector<TCCharNode> refs(nodes->GetData(), nodes->GetData() + nodes->GetSize());
    // The numbers on entry. When notes 3 and 4 are taken, the old 4 has become 3 once 3 is out, so
    // TakeText is called with 3 twice, while the kept lines get 3 and 4 back from here.
    std::vector<int> entry;
    for (const TCCharNode& n : refs)
        entry.push_back(int(n.value & 0xFFFF));
    for (size_t i = 0; i < refs.size(); ++i) {
        const TCCharNode& n = refs[i];
        const bool foot = IsFootnoteRef(n);
        if (!foot && !IsEndnoteRef(n))
            continue;
        const int kind = foot ? kNoteKindFootnote : kNoteKindEndnote;
        const int a = int(n.value & 0xFFFF);
        TCLineList* keep = foot ? footnotes : endnotes;
        TCLine* before = keep ? keep->GetLast() : nullptr;
        TakeText(doc, kind, a, keep);
        // The kept lines carry the number the note had on entry.
        if (keep)
            for (TCLine* l = before ? keep->GetNext(before) : keep->GetFirst(); l; l = keep->GetNext(l))
                l->SetNoteNumber(uint16_t(entry[i]));
        if (foot) {
            if (firstFootnote == 0)
                firstFootnote = n.value;
            // The page number in the upper half stays; the number on entry goes into the lower
            // half, since n's own number may have been lowered by now.
            if (footnotes)
                lastFootnote = (n.value & 0xFFFF0000u) | uint32_t(entry[i]);
        } else if (firstEndnote == 0) {
            firstEndnote = a;
        }
        // Follows the shift TakeText made in the texts. Later references of the same kind are
        // taken to have higher numbers, so each goes down by one.
        for (size_t j = i + 1; j < refs.size(); ++j)
            if (refs[j].kind == 2 && refs[j].flags == n.flags)
                refs[j].value = (refs[j].value & 0xFFFF0000u) | uint32_t(std::max(1, int(refs[j].value & 0xFFFF) - 1));
        TCNote& settings = Settings(doc, kind);
        if (settings.m_noteCount > 0)
            --settings.m_noteCount;
    }
    nodes->RemoveAll();
}

void ExtractNotesOfRemovedFrames(TCZelOp& op, TCPage* page, TCCharNodeArray* refs, TCLineList* footnotes,
                                 TCLineList* endnotes)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !refs)
        return;
    for (int kind : {kNoteKindFootnote, kNoteKindEndnote}) {
        std::vector<int> numbers;
        for (int i = 0; i < refs->GetSize(); ++i)
            if ((*refs)[i].kind == 2 && (*refs)[i].flags == kind)
                numbers.push_back(int((*refs)[i].value & 0xFFFF));
        // Sorting through reverse iterators gives descending order. From the highest down, taking
        // one text leaves the numbers of those still to be taken unchanged, so no correction is
        // needed as in ExtractNotesOfNodes.
        std::sort(numbers.rbegin(), numbers.rend());
        TCLineList* keep = kind == kNoteKindFootnote ? footnotes : endnotes;
        for (size_t i = 0; i < numbers.size(); ++i) {
            auto taken = std::make_unique<TCLineList>();
            TakeText(doc, kind, numbers[i], taken.get());
            for (TCLine* l = taken->GetFirst(); l; l = taken->GetNext(l))
                l->SetNoteNumber(uint16_t(numbers[i]));
            // The texts come out highest first, so putting each at the head leaves the list
            // ascending.
            if (keep)
                keep->PrependList(taken.get());
            else
                taken->DeleteAll();
            TCNote& settings = Settings(doc, kind);
            if (settings.m_noteCount > 0)
                --settings.m_noteCount;
            // At the end of a run of consecutive numbers, the references after it are renumbered.
            const bool runEnds = i + 1 == numbers.size() || numbers[i + 1] < numbers[i] - 1;
            // Take 7, 5 and 4 removed from nine notes. 7 is a run by itself, so reference 8 is
            // looked up and numbering goes on from 7. At 5 the run continues; at 4 it ends,
            // highest climbs back to 5, reference 6 is looked up and numbering goes on from 4.
            if (runEnds && settings.m_noteCount >= numbers[i]) {
                TCLine* line = nullptr;
                int index = 0;
                TCLine* start = page ? page->GetFirstLine() : nullptr;
                // The reference after the run still carries the run's highest number plus one.
                int highest = numbers[i];
                for (size_t j = i; j > 0 && numbers[j - 1] == highest + 1; --j)
                    highest = numbers[j - 1];
                if (FindNotePosition(op, kind, highest + 1, &line, &index, start) ||
                    FindNotePosition(op, kind, highest + 1, &line, &index, nullptr)) {
                    int next = numbers[i];
                    int pageNumber = int((*line->GetCharNode(uint16_t(index))).value >> 16);
                    if (kind == kNoteKindFootnote)
                        RenumberFootnotes(doc, line, nullptr, index, next, pageNumber, 1);
                    else
                        RenumberEndnotes(doc, line, nullptr, index, next, 1);
                }
            }
        }
    }
    refs->RemoveAll();
}

uint32_t InsertPastedFootnoteTexts(CZelDoc* doc, TCLine* line, int index, TCLineList* texts)
{
    TCFrame* body = doc && line ? FindBodyAnchor(doc, line->GetFrame(), nullptr, nullptr) : nullptr;
    if (!body || !texts)
        return 0;
    const std::vector<int> numbers = NumbersOf(texts);
    const int k = int(numbers.size());
    TCNote& settings = Settings(doc, kNoteKindFootnote);
    int page = 1;
    TCLine* previous = nullptr;
    const int m = FindNewFootnoteNumber(doc, line, index, &page, &previous);
    if (settings.m_noteCount > 0) {
        // The texts arrive numbered from 1. With m 3 and two texts they become 3 and 4, and the
        // old text 3 moves up by k to 5.
        Renumber(texts, m - 1);
        if (settings.m_noteCount >= m) {
            if (TCLine* current = FindNoteText(doc, kNoteKindFootnote, m)) {
                // References in frames find their texts by the numbers they carry: those that
                // name the texts moving up move up with them.
                ShiftFramedNoteRefs(doc, kNoteKindFootnote, m, k, {});
                ShiftNoteNumbers(current, k);
                current->GetOwner()->InsertListBefore(current, texts);
                settings.m_noteCount = uint16_t(settings.m_noteCount + k);
                return (uint32_t(page) << 16) | uint32_t(m);
            }
        } else if (NoteAreaOf(body) && previous) {
            // m is above the count here, so nothing has to be shifted; the texts go in behind the
            // last line of the preceding note, which keeps that note's lines together.
            TCLine* last = GetLastNoteLine(previous);
            last->GetOwner()->InsertListAfter(last, texts);
            settings.m_noteCount = uint16_t(settings.m_noteCount + k);
            return (uint32_t(page) << 16) | uint32_t(m);
        }
    }
    // Reached for the document's first notes, for a body frame without an area, and when no line
    // carries m although the count says so.
    TCFrame* area = NoteAreaOf(body);
    if (!area) {
        TRect r;
        GetFootnoteAreaRect(doc, body, r, true);
        area = CreateFootnoteFrame(doc, body, r);
        if (!area)
            return 0;
        LinkFootnoteArea(body->GetPage(), area, body);
    }
    area->EnsureLineList()->AppendList(texts);
    RebuildRunAroundArray(body->GetPage());
    settings.m_noteCount = uint16_t(settings.m_noteCount + k);
    return (uint32_t(page) << 16) | uint32_t(m);
}

int InsertPastedEndnoteTexts(CZelDoc* doc, TCLine* line, int index, TCLineList* texts)
{
    TCFrame* body = doc && line ? FindBodyAnchor(doc, line->GetFrame(), nullptr, nullptr) : nullptr;
    if (!body || !texts)
        return 0;
    const int k = int(NumbersOf(texts).size());
    TCNote& settings = Settings(doc, kNoteKindEndnote);
    TCLine* after = nullptr;
    const int m = FindNewEndnoteNumber(doc, line, index, &after);
    if (!after)
        return 0;
    if (m > 1)
        Renumber(texts, m - 1);
    // Read before the insertion: the shift must start at the old texts, not at the pasted ones
    // that come to stand behind after.
    TCLine* next = NextChainLine(after);
    // With three notes, m 2 and two pasted texts, the old 2 and 3 become 4 and 5 and the count
    // becomes 5. Framed references move by the same k so that they still name their texts.
    if (settings.m_noteCount > 0 && m <= settings.m_noteCount) {
        ShiftFramedNoteRefs(doc, kNoteKindEndnote, m, k, {});
        ShiftNoteNumbers(next, k);
        after->GetOwner()->InsertListAfter(after, texts);
    } else {
        TCLine* end = after->GetOwner()->GetLast();
        after->GetOwner()->InsertListAfter(end, texts);
    }
    settings.m_noteCount = uint16_t(settings.m_noteCount + k);
    if (LayoutState().fullRelayout && next)
        ReflowParagraph(doc, NextChainLine(after));
    return m;
}

void RestoreNoteTexts(CZelDoc* doc, TCLine* at, TCLineList* footnotes, TCLineList* endnotes)
{
    if (!doc)
        return;
    // The ascending order matters. If 2 and 4 were taken from five notes, 2 goes back first and
    // turns the present 2 and 3 into 3 and 4; only then does 4 find its place before the last
    // text.
    for (int k : NumbersOf(footnotes)) {
        std::unique_ptr<TCLineList> text = CutNumber(footnotes, k);
        PutFootnoteText(doc, at, k, text.get());
    }
    for (int k : NumbersOf(endnotes)) {
        std::unique_ptr<TCLineList> text = CutNumber(endnotes, k);
        PutEndnoteText(doc, k, text.get());
    }
    RebuildAreaPages(doc);
}

void RenumberAllFootnotes(CZelDoc* doc)
{
    TCLine* first = doc ? doc->GetFirstBodyLine() : nullptr;
    if (!first)
        return;
    int next = 1, page = 1;
    RenumberFootnotes(doc, first, nullptr, 0, next, page, 1);
}

void RenumberAllEndnotes(CZelDoc* doc)
{
    TCLine* first = doc ? doc->GetFirstBodyLine() : nullptr;
    if (!first)
        return;
    int next = 1;
    RenumberEndnotes(doc, first, nullptr, 0, next, 1);
}

void LayOutRenumberedBoxes(CZelDoc* doc)
{
    if (!doc)
        return;
    for (TCFrameList* list : {doc->GetBodyAnchoredFrames(), doc->GetMasterAnchoredFrames()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            const TCFrame* holder = f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr;
            // Frames without an anchor line are passed over, and so is a box held by another box.
            if (f->m_type != TCFrame::kTextBox || !holder || holder->m_type != TCFrame::kBodyText)
                continue;
            bool waiting = false;
            for (TCLine* l = f->GetFirstLine(); l && !waiting; l = f->GetLineList()->GetNext(l))
                waiting = l->IsRelayoutPending();
            if (waiting)
                ReflowFrame(doc, f);
        }
}
