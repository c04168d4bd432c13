/*
 * Builds text that a field generates, such as a table of contents, and puts it into the document.
 * TCGeneratedText gathers lines in a list of its own: Begin finds the place, the lines are filled,
 * converted to result nodes and given the field's marks, then Insert links them into the chain,
 * UpdatePageRefs fills in page numbers and Finish refreshes the views. Convert must come before
 * the marks, since it drops marks of fields other than page references. A TCFieldsAddedWatch made
 * before the build later tells which fields and pages are new, so that they can be undone.
 */
#include "fields/generatedtext.h"

#include <QCursor>
#include <QGuiApplication>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "framework/strings.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"

namespace {

TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// Bit 0x01 is a start mark and 0x02 an end mark; 0x20 makes the node an object inside a field,
// which is no mark whatever its other bits.
bool IsMark(const TCCharNode& n) { return n.kind == 4 && (n.flags & 0x03) && !(n.flags & 0x20); }

// Result texts are set without laying each field's line out: the caller lays the lines out once.
class TCQuietResults {
public:
    // The former value is kept and put back, so a scope opened while the flag is already set does
    // not clear it.
    explicit TCQuietResults(CZelDoc* doc) : m_doc(doc), m_was(doc->m_pictureRendering) { doc->m_pictureRendering = true; }
    ~TCQuietResults() { m_doc->m_pictureRendering = m_was; }

private:
    CZelDoc* m_doc;
    bool m_was;
};

// Takes the listed fields out of the array on undo and puts them back on redo.
class TCUndoFieldsAddedRecord : public TCUndoSelfReplayRecord {
public:
    struct Marked {
        TCPositionKey key;
        // Whether the line had flag 2 before the build; undo clears the flag only where the build
        // brought it.
        bool hadFlag;
    };
    TCUndoFieldsAddedRecord(CZelDoc* doc, std::vector<uint32_t> ids, const TCPositionKey& at, std::vector<Marked> marked)
        : m_doc(doc), m_ids(std::move(ids)), m_at(at), m_marked(std::move(marked))
    {
    }
    int Undo(TCZelOp*) override
    {
        TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
        if (!fields)
            return 0;
        for (uint32_t id : m_ids) {
            uint16_t index = 0;
            // Removed fields are kept by the record, not destroyed, so redo can put back the same
            // objects with the ids that the text's marks refer to.
            if (fields->FindById(id, &index))
                m_kept.push_back(fields->RemoveAt(index));
        }
        // The text that followed the generated lines moves back up to the end of the text, so
        // pages its overflow made go again.
        TCLine* line = nullptr;
        int index = 0;
        if (m_at.Resolve(m_doc, line, index, true) && line) {
            // Starts one line earlier where there is one, so that text can also flow back into the
            // line before the place.
            TCLine* from = PrevInChain(line) ? PrevInChain(line) : line;
            ReflowLines(m_doc, from, line->GetChainLastLine(), 0);
        }
        // Lines that lost the build's bookmark marks lose the flag with them.
        for (const Marked& m : m_marked) {
            if (m.key.Resolve(m_doc, line, index, true) && line && !m.hadFlag) {
                line->SetLineFlag(2, 0);
                ComposeFromLine(m_doc, line, line, 0, 2, nullptr, 0);
            }
        }
        return 1;
    }
    int Redo(TCZelOp*) override
    {
        TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
        if (!fields)
            return 0;
        for (auto& f : m_kept)
            fields->PutBack(std::move(f));
        // The pointers have been moved out; without clearing, the next redo would put back empty
        // ones ahead of the real fields.
        m_kept.clear();
        TCLine* line = nullptr;
        int index = 0;
        // The flag is set on every marked line that is still found; for one that had it before the
        // build this changes nothing.
        for (const Marked& m : m_marked)
            if (m.key.Resolve(m_doc, line, index, true) && line)
                line->SetLineFlag(2, 1);
        return 1;
    }

private:
    CZelDoc* m_doc; // the record dies with the document's history
    std::vector<uint32_t> m_ids;
    TCPositionKey m_at;
    std::vector<Marked> m_marked;
    std::vector<std::unique_ptr<TCField>> m_kept;
};

} // namespace

bool IsGeneratedTextSource(const TCCharNode& n)
{
    // The mask 0x27 demands the result bit 0x04 and rules out the start, end and object bits:
    // flags 0x44 pass, 0x05 and 0x24 do not.
    return n.kind == 0 || n.kind == 5 || n.kind == 7 || n.kind == 8 || n.kind == 9 ||
           (n.kind == 4 && (n.flags & 0x27) == 0x04);
}

char16_t GeneratedNodeChar(const TCCharNode& n)
{
    // Kind 5 carries its character in the upper half: a value of 0x00410007 gives 0x0041, while
    // another kind with that value gives 0x0007.
    return char16_t(n.kind == 5 ? (n.value >> 16) : (n.value & 0xFFFF));
}

bool IsGeneratedParagraphEnd(const TCCharNode* n)
{
    return n && (n->value & 0xFFFF) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x27) == 0x04));
}

// Returns the new second line, or null when either part would be empty, so an index of 0 or at the
// line's end has to be handled by the caller.
TCLine* SplitLineAt(TCLine* line, int index, bool addParagraphEnd)
{
    if (!line || index <= 0 || index >= line->GetCharCount())
        return nullptr;
    // Read before the split, because the second part must end the paragraph if the whole line did.
    const bool wasLast = line->IsParagraphLast();
    TCLine* second = SplitLine(line, index, nullptr, nullptr);
    if (!second)
        return nullptr;
    // The second part takes over the flags and measures of the first as starting values; both are
    // marked for layout below.
    second->SetFlagWord(line->GetFlagWord());
    second->SetY(line->GetY());
    second->SetAscent(line->GetAscent());
    second->SetDescent(line->GetDescent());
    second->SetBulletNumber(line->GetBulletNumber());
    if (addParagraphEnd) {
        line->GetNodes()->Add(TCCharNode{0, 0, 0, 10});
        line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | kLineParaLast));
        // With a paragraph end added, the first part closes its paragraph and the second opens a
        // new one. Without it the second part continues the same paragraph and must not carry the
        // first-line flag.
        second->SetFlagByte(0, uint8_t((second->GetFlagByte(0) | kLineParaFirst) | (wasLast ? kLineParaLast : 0)));
    } else {
        second->SetFlagByte(0, uint8_t(second->GetFlagByte(0) & ~kLineParaFirst));
    }
    MarkLineRelayout(line);
    MarkLineRelayout(second);
    return second;
}

// Turns copied source nodes into nodes of a field result, in place and line by line. Tabs in plain
// text become spaces, bookmark nodes go, and objects are either copied or dropped. A first line
// without an owner list is converted alone.
void MakeFieldResultNodes(CZelDoc* doc, TCLine* first, uint8_t resultFlags, bool setLineAttributes,
                          uint16_t paraAtt, uint16_t style)
{
    TCLineList* list = first ? first->GetOwner() : nullptr;
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    for (TCLine* l = first; l; l = list ? list->GetNext(l) : nullptr) {
        if (setLineAttributes) {
            l->SetParaAttIndex(paraAtt);
            l->SetStyleNumber(style);
        }
        TCCharNodeArray* nodes = l->GetNodes();
        // The index moves on only when the node stays; after a removal the next node has slid into
        // the same place.
        for (int i = 0; nodes && i < nodes->GetSize();) {
            TCCharNode& n = (*nodes)[i];
            bool drop = false;
            switch (n.kind) {
            case 0:
                if ((n.value & 0xFFFF) == 9)
                    n.value = 32;
                n.kind = 4;
                n.flags = resultFlags;
                break;
            case 1:
            case 2: drop = true; break;
            case 3: {
                // A frame is looked for with the line as a hint first, then in the whole document.
                TCFrame* frame = doc ? doc->FindFrameById(int32_t(n.value), l) : nullptr;
                if (!frame) {
                    if (doc)
                        frame = doc->FindFrameById(int32_t(n.value));
                }
                if (!frame)
                    break; // a node whose frame is gone stays as it is
                const uint8_t placement = uint8_t(frame->m_flags >> 8);
                // Only some placements are copied: frame flags 0x0100 give placement 1, which
                // passes both tests, while 0x0900 gives 9, whose bits 2 and 3 hold 2, and 0x0000
                // gives 0, so both of these are dropped. The generated line gets a frame of its
                // own and does not share the source's.
                if (((placement >> 2) & 3) != 2 && (placement & 3) != 0) {
                    if (TCFrame* copy = CopyFrameObject(doc, frame, nullptr, nullptr, nullptr))
                        TCCharNode::AttachFrame(&n, doc, copy);
                    else
                        drop = true;
                } else {
                    drop = true;
                }
                break;
            }
            case 4:
                if (n.flags & 0x20) {
                    // An object inside a field keeps what makes it one.
                } else if (IsMark(n)) {
                    const TCField* f = fields ? fields->FindById(n.value) : nullptr;
                    // Marks of page references stay because UpdatePageRefFields finds the fields
                    // by them later. Marks of other fields, or of ids no longer in the array,
                    // would leave stray bounds in the result.
                    drop = !f || !f->GetName().contains(QStringLiteral("PageRef"));
                } else if (n.flags && (n.value & 0xFFFF) == 9) {
                    // Only the lower half is the character; the upper half is kept.
                    n.value = (n.value & 0xFFFF0000u) | 32;
                } else {
                    n.flags = resultFlags;
                }
                break;
            default: break;
            }
            if (drop)
                nodes->RemoveAt(i);
            else
                ++i;
        }
        MarkLineRelayout(l);
    }
}

void UpdatePageRefFields(CZelDoc* doc, TCLine* first, int index, TCLine* last)
{
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    if (!fields || !first)
        return;
    {
        // Both helpers live just for this block. The targets are gathered in one walk of the
        // document, so a reference need not search it again, and they hold line pointers, which is
        // why no line is laid out until the block has ended.
        TCQuietResults quiet(doc);
        TCRefTargets targets(doc);
        for (TCLine* l = first; l; l = NextInChain(l)) {
            // The start index counts for the first line only; later lines are read from node 0.
            for (int i = l == first ? index : 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (!(n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20)))
                    continue;
                const TCField* f = fields->FindById(n->value);
                // The position passed is the one just after the start mark, where the field's
                // result begins.
                if (f && f->GetName().contains(QStringLiteral("PageRef")))
                    fields->UpdateFieldAt(TCPosition(l, i + 1), n->value, kUndoNone);
            }
            if (l == last)
                break;
        }
    }
    // Runs after the quiet scope has put the flag back, and lays the lines out once for all the
    // changed results.
    ComposeFromLine(doc, first, last ? last : first, 0, 2, nullptr, 0);
}

namespace {
// The targets made last and still alive. Each object restores the one before it, so they must be
// destroyed in the reverse order of their making.
const TCRefTargets* g_targets = nullptr;
}

TCRefTargets::TCRefTargets(CZelDoc* doc) : m_doc(doc), m_previous(g_targets)
{
    TCPosition p;
    if (doc && p.SetPositionToStartOfDoc(doc)) {
        // The guard caps the walk at 67,108,864 steps, so it ends even if the position never
        // reports the end.
        for (int guard = 0; guard < (1 << 26); ++guard) {
            if (const TCCharNode* n = p.GetNode(2)) {
                if (n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20))
                    m_fields.emplace(n->value, std::pair{p.GetLine(), p.GetIndex()});
                else if (n->kind == 1 && (n->flags & 0x01))
                    m_bookmarks.emplace(n->value & 0xFFFF, std::pair{p.GetLine(), p.GetIndex()});
            }
            if (p.MoveToNextCharacter(true) == kStepNone)
                break;
        }
    }
    // Set only after the walk, so an earlier object stays current while this one is being filled.
    g_targets = this;
}

TCRefTargets::~TCRefTargets() { g_targets = m_previous; }

const TCRefTargets* TCRefTargets::Current() { return g_targets; }

// Gives the position of the field's start mark itself. On false, line and index are left
// untouched.
bool TCRefTargets::Field(uint32_t id, TCLine*& line, int& index) const
{
    auto it = m_fields.find(id);
    if (it == m_fields.end())
        return false;
    line = it->second.first;
    index = it->second.second;
    return true;
}

bool TCRefTargets::Bookmark(uint16_t id, TCLine*& line, int& index) const
{
    auto it = m_bookmarks.find(id);
    if (it == m_bookmarks.end())
        return false;
    line = it->second.first;
    index = it->second.second;
    return true;
}

// Keeps anchor indexes in step when nodes are added to or taken from a line: with index 3 and
// amount 1 a frame anchored at 5 moves to 6, and one at 2 stays. A negative amount moves them
// back.
void ShiftAnchoredFramesAfter(CZelDoc* doc, TCLine* line, int index, int amount)
{
    if (!doc || !line)
        return;
    for (int i = std::max(index, 0); i < line->GetCharCount(); ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        if (!(n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))))
            continue;
        TCFrame* frame = doc->FindFrameById(int32_t(n->value), line);
        // The frame found may be anchored in another line, and then its index says nothing about
        // this one.
        if (frame && frame->m_anchorLine == line && frame->m_anchorIndex >= index)
            frame->m_anchorIndex = uint16_t(frame->m_anchorIndex + amount);
    }
}

// ---- one build ----

TCGeneratedText::TCGeneratedText(CZelDoc* doc) : m_doc(doc), m_lines(std::make_unique<TCLineList>()) {}

TCGeneratedText::~TCGeneratedText()
{
    // Covers a build given up before Finish. Qt stacks override cursors, so each one set must be
    // taken off exactly once; m_cursor tells whether that is still due.
    if (m_cursor && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

// Settles where the lines will go: before m_at, or after m_after when the place is the end of the
// chain. Text inside notes is refused. On false the build must not go on, as the place is not set.
bool TCGeneratedText::Begin(TCLine* line, int index)
{
    if (!m_doc || !line || line->GetNoteNumber() != 0)
        return false;
    if (QGuiApplication::instance()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    TCCaret* caret = m_doc->m_caret;
    if (caret && caret->m_mode == TCCaret::kBlock) {
        caret->ToggleSelectionHighlight();
        caret->DeleteSelectionContent(kUndoNone, 0);
        line = caret->m_line;
        index = caret->m_index;
        if (!line)
            return false;
        ComposeFromLine(m_doc, line, NextInChain(line) ? NextInChain(line) : line, 0, 2, nullptr, 0);
        // Laying out can move the caret to another line, so the place is read from it a second
        // time.
        line = caret->m_line;
        index = caret->m_index;
    }
    m_at = line;
    if (index > 0) {
        // At a line's end the text goes before the next line. Inside a line it is split: for index
        // 4 of 10 nodes the first four get a paragraph end and the generated lines go before the
        // other six.
        if (index >= line->GetCharCount()) {
            m_at = NextInChain(line);
            if (!m_at)
                m_after = line;
        } else {
            m_at = SplitLineAt(line, index, true);
            if (!m_at)
                return false;
        }
    }
    // One of the two is set here: m_after is filled exactly when there is no line to insert
    // before.
    m_frame = (m_at ? m_at : m_after)->GetFrame();
    m_lines->SetOwnerFrame(m_frame);
    if (caret && m_at)
        caret->SetPosition(m_at, 0, TCCaret::kText);
    return true;
}

// The line joins m_lines at once; the pointer is returned so that the caller can fill its nodes.
TCLine* TCGeneratedText::AppendLine(uint16_t paraAtt, uint16_t style)
{
    auto* line = new TCLine;
    line->SetNodes(std::make_unique<TCCharNodeArray>(10));
    line->SetParaAttIndex(paraAtt);
    line->SetStyleNumber(style);
    m_lines->AddTail(line);
    return line;
}

void TCGeneratedText::AddMessageLine(unsigned stringId, uint16_t attr, uint16_t paraAtt, uint16_t style)
{
    TCLine* line = AppendLine(paraAtt, style);
    for (QChar c : fw::LoadResourceString(stringId))
        line->GetNodes()->Add(TCCharNode{0, 0, attr, c.unicode()});
    // The closing 10 makes the message a paragraph of its own when Insert works out the bounds.
    line->GetNodes()->Add(TCCharNode{0, 0, attr, 10});
}

void TCGeneratedText::Convert(uint8_t resultFlags, bool setLineAttributes, uint16_t paraAtt, uint16_t style)
{
    MakeFieldResultNodes(m_doc, m_lines->GetFirst(), resultFlags, setLineAttributes, paraAtt, style);
}

void TCGeneratedText::PutStartMark(const TCField& field, uint8_t flags, uint16_t attr)
{
    if (TCLine* first = m_lines->GetFirst())
        first->EnsureNodes()->InsertAt(0, TCCharNode{4, flags, attr, field.GetId()});
}

void TCGeneratedText::PutEndMark(const TCField& field, uint8_t flags, uint16_t attr, int index)
{
    TCLine* last = m_lines->GetLast();
    if (!last)
        return;
    TCCharNodeArray* nodes = last->EnsureNodes();
    // A negative index appends. After a closing paragraph end the mark would then be the last
    // node, and Insert would not flag the line as the last of its paragraph; an index before that
    // node avoids this.
    nodes->InsertAt(index < 0 ? nodes->GetSize() : index, TCCharNode{4, flags, attr, field.GetId()});
}

bool TCGeneratedText::Insert()
{
    m_first = m_lines->GetFirst();
    m_last = m_lines->GetLast();
    if (!m_first)
        return false;
    // Paragraph bounds of the new lines: a line after a paragraph end starts one.
    bool starts = true;
    // Three lines of which the first and third end in a paragraph end become first and last, first
    // only, and last only. This runs before the lines are handed over, while m_lines can still be
    // walked.
    for (TCLine* l = m_first; l; l = m_lines->GetNext(l)) {
        const bool ends = IsGeneratedParagraphEnd(l->GetLastNode());
        uint8_t b = uint8_t(l->GetFlagByte(0) & ~(kLineParaFirst | kLineParaLast));
        b |= (starts ? kLineParaFirst : 0) | (ends ? kLineParaLast : 0);
        l->SetFlagByte(0, b);
        MarkLineRelayout(l);
        starts = ends;
    }
    m_lines->SetOwnerFrame(nullptr);
    if (m_at)
        m_at->GetOwner()->InsertLinesAt(m_at, 0, m_lines.get());
    else
        m_after->GetOwner()->InsertListAfter(m_after, m_lines.get());
    TCCaret* caret = m_doc->m_caret;
    // The caret goes to the end of the new text before layout and serves as a marker: if layout
    // breaks the last line up, the caret's line is the new end and is read back into m_last.
    if (caret)
        caret->SetPosition(m_last, m_last->GetCharCount(), TCCaret::kText);
    // Layout starts at the line before the new text, or at the first new line when nothing
    // precedes it.
    TCLine* from = PrevInChain(m_first);
    ComposeFromLine(m_doc, from ? from : m_first, m_last, 0, 2, nullptr, 0);
    if (caret && caret->m_line)
        m_last = caret->m_line;
    return true;
}

void TCGeneratedText::UpdatePageRefs(bool refs)
{
    TCCaret* caret = m_doc->m_caret;
    TCPositionKey key;
    // A key is used because the update lays lines out again, after which the caret's line and
    // index may no longer fit. If it cannot be resolved, the caret and m_last stay as they are.
    const bool keyed = caret && caret->m_line && key.Set(m_doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index);
    if (refs)
        UpdatePageRefFields(m_doc, m_first, 0, caret && caret->m_line ? caret->m_line : m_last);
    TCLine* line = nullptr;
    int index = 0;
    if (keyed && key.Resolve(m_doc, line, index, true) && line) {
        caret->SetPosition(line, index, TCCaret::kText);
        m_last = line;
    }
}

// Ends the build on screen. The area to redraw reaches to the caret's line when there is one,
// since that marks the end of the generated text.
int TCGeneratedText::Finish()
{
    TCCaret* caret = m_doc->m_caret;
    TCLine* to = caret && caret->m_line ? caret->m_line : m_last;
    if (FlowServices().invalidateLineSpan && m_first)
        FlowServices().invalidateLineSpan(m_doc, m_first, to, 0, nullptr);
    if (caret) {
        if (TCZelOp* op = m_doc->GetZelOp(); op && caret->m_line)
            op->EnsureCaretVisible(caret->m_line, caret->m_index, 0, 0);
        caret->ShowCaret();
    }
    m_doc->SetModifiedMark(true);
    m_doc->UpdateAllViews(nullptr);
    if (m_cursor && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
    // Cleared so that the destructor does not take off a second cursor.
    m_cursor = false;
    return 1;
}

// ---- fields added by a build ----

TCFieldsAddedWatch::TCFieldsAddedWatch(CZelDoc* doc) : m_doc(doc), m_frameIds(doc ? doc->m_nextFrameId : -1)
{
    // Pages are remembered by pointer and fields by id; what is there later and not in these sets
    // was added. The watch must therefore be made before the build.
    if (TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr)
        for (int i = 0; i < pages->GetSize(); ++i)
            m_pagesBefore.insert(pages->GetAt(i));
    if (TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr)
        for (int i = 0; i < fields->GetSize(); ++i)
            if (const TCField* f = fields->GetAt(i))
                m_before.insert(f->GetId());
}

// Compares with the present array, so a field added and removed again during the build is not
// listed.
std::vector<uint32_t> TCFieldsAddedWatch::AddedIds() const
{
    std::vector<uint32_t> ids;
    if (TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr)
        for (int i = 0; i < fields->GetSize(); ++i)
            if (const TCField* f = fields->GetAt(i); f && !m_before.count(f->GetId()))
                ids.push_back(f->GetId());
    return ids;
}

namespace {
TCFieldsAddedWatch* g_currentWatch = nullptr;
}

TCFieldsAddedWatch* TCFieldsAddedWatch::Current() { return g_currentWatch; }

// Turning it off clears the pointer whichever watch had set it; unlike TCRefTargets, these do not
// nest.
void TCFieldsAddedWatch::SetCurrent(bool on) { g_currentWatch = on ? this : nullptr; }

void TCFieldsAddedWatch::NoteMarkedLine(TCLine* line)
{
    MarkedLine m;
    if (line && m.key.Set(m_doc, line->GetFrame(), line, 0)) {
        // Reads the flag as it is now, so the call has to come before the build sets it. The line
        // is kept as a key, because layout may replace the line itself.
        m.hadFlag = line->GetLineFlag(2) != 0;
        m_marked.push_back(m);
    }
}

void TCFieldsAddedWatch::ComposeMarkedLines() const
{
    TCLine* line = nullptr;
    int index = 0;
    // Lines whose key no longer resolves are passed over; the others are laid out one at a time.
    for (const MarkedLine& m : m_marked)
        if (m.key.Resolve(m_doc, line, index, true) && line)
            ComposeFromLine(m_doc, line, line, 0, 2, nullptr, 0);
}

void TCFieldsAddedWatch::PushAddedPages() const
{
    TCUndoManager* undo = m_doc ? m_doc->m_undoManager : nullptr;
    TCPageArray* pages = m_doc ? m_doc->GetBodyPages() : nullptr;
    for (int i = 0; undo && pages && i < pages->GetSize(); ++i)
        if (!m_pagesBefore.count(pages->GetAt(i)))
            undo->RecordPageInsertion(m_doc, pages->GetAt(i));
}

void TCFieldsAddedWatch::PushRecord(const TCPositionKey& at) const
{
    TCUndoManager* undo = m_doc ? m_doc->m_undoManager : nullptr;
    std::vector<uint32_t> ids = AddedIds();
    // Without new fields nothing is pushed, and the noted lines are not recorded either.
    if (!undo || ids.empty())
        return;
    std::vector<TCUndoFieldsAddedRecord::Marked> marked;
    for (const MarkedLine& m : m_marked)
        marked.push_back({m.key, m.hadFlag});
    std::unique_ptr<TCUndoRecord> record =
        std::make_unique<TCUndoFieldsAddedRecord>(m_doc, std::move(ids), at, std::move(marked));
    undo->PushAction(undo::kFieldInserted, record);
}
