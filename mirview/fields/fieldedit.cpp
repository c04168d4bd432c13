// Fields in the text: the marks and the result going in, a result replaced by a fresh one, and
// inserting a new field as one undo group whose undo also takes the field out of the array.
#include <algorithm>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/markedtext.h"
#include "model/textatt.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"

namespace {

constexpr uint32_t kIdsInsertField = 8635;

// Bit 0x20 must be clear in both tests, because a link's picture anchor is also a kind 4 node,
// with a frame id as its value. Flags 0x41 make a start mark, while 0xE4 is neither a start nor an
// end mark.
bool IsStartMark(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20); }
bool IsEndMark(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x02) && !(n->flags & 0x20); }

// Null for a null line, for a line without an owner and after the last line, so loops can simply
// test the line they get back.
TCLine* NextLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

CZelDoc* DocOf(TCLine* line) { return line ? TCPosition(line, 0).GetDocument() : nullptr; }

// An index equal to the character count is accepted, since inserting behind the last character is
// a valid request.
bool IndexFits(TCLine* line, int index) { return line && index >= 0 && index <= line->GetCharCount(); }

// From just after the start mark at (line, index - 1) to just before its own end mark; nested
// fields are counted, the walk follows the line list.
bool ResultRange(TCLine* line, int index, TCRange& range)
{
    // At index 0 there is no node in front of the position, so the check comes before index - 1 is
    // formed and cast to an unsigned type.
    if (!line || index <= 0 || !IsStartMark(line->GetCharNode(uint16_t(index - 1))))
        return false;
    int nesting = 0;
    TCLine* l = line;
    int i = index;
    // The guard counts both character steps and line changes, so the walk ends after 2^24 steps
    // even if the line list never does.
    for (int guard = 0; l && guard < (1 << 24); ++guard) {
        // An empty line, or an index already behind the last node, moves on to the next line here
        // before a node is read.
        if (i >= l->GetCharCount()) {
            l = NextLine(l);
            i = 0;
            continue;
        }
        const TCCharNode* n = l->GetCharNode(uint16_t(i));
        if (IsStartMark(n)) {
            ++nesting;
        } else if (IsEndMark(n)) {
            // With "[a[in]b]" the inner start raises nesting to 1 and the inner end lowers it to
            // 0, so only the last end mark arrives with 0 and closes the range.
            if (nesting == 0) {
                range.m_start = TCPosition(line, index);
                range.m_end = TCPosition(l, i);
                return true;
            }
            --nesting;
        }
        ++i;
    }
    // An unclosed field ends up here with the caller's range unchanged.
    return false;
}

// The undo side of an insertion: the field leaves the array (kept here) and comes back.
class TCUndoFieldInsertRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoFieldInsertRecord(CZelDoc* doc, uint32_t id) : m_doc(doc), m_id(id) {}
    int Undo(TCZelOp*) override
    {
        // The field is looked up by id on each undo, because its index may have moved since the
        // insertion. If it is not found, the answer is 0 and nothing is kept.
        TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
        uint16_t index = 0;
        if (!fields || !fields->FindById(m_id, &index))
            return 0;
        // Ownership moves from the array to the record, so the same object, with the same address
        // and id, can return on redo.
        m_kept = fields->RemoveAt(index);
        return 1;
    }
    int Redo(TCZelOp*) override
    {
        TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
        if (!fields || !m_kept)
            return 0;
        // The move leaves m_kept null, so a second Redo without an Undo in between answers 0
        // instead of adding the field twice.
        fields->PutBack(std::move(m_kept));
        return 1;
    }

private:
    CZelDoc* m_doc; // not owned; the record dies with the document's undo history
    uint32_t m_id;
    std::unique_ptr<TCField> m_kept;
};

} // namespace

// Index is the position just after the start mark. When no field is found there the caller's text
// keeps its old content, since it is cleared only once the range is known.
bool TCField::ShownText(TCLine* line, int index, QString& text)
{
    TCRange range;
    if (!ResultRange(line, index, range))
        return false;
    text.clear();
    TCLine* l = range.m_start.GetLine();
    int i = range.m_start.GetIndex();
    while (l && !(l == range.m_end.GetLine() && i >= range.m_end.GetIndex())) {
        if (i >= l->GetCharCount()) {
            l = NextLine(l);
            i = 0;
            continue;
        }
        // The index advances before the node is examined, so skipping a node further down cannot
        // stall the loop.
        const TCCharNode* n = l->GetCharNode(uint16_t(i++));
        // Result and plain text nodes carry characters; marks and anchors do not.
        if ((n->kind == 4 && (n->flags & 0x07) == 0x04) || n->kind == 0 || n->kind == 5 || n->kind == 7 ||
            n->kind == 8 || n->kind == 9) {
            if (n->kind == 0 && (n->value == 10 || n->value == 13))
                continue;
            text += QChar(char16_t(n->value & 0xFFFF));
        }
    }
    return true;
}

int TCField::InsertAt(TCLine* line, int index, bool relayout, int attr, int undo)
{
    CZelDoc* doc = DocOf(line);
    if (!doc || !IndexFits(line, index))
        return 0;
    // The marks copy the node in front of the insertion point, or the line's first node at index
    // 0. Without such a node a zeroed template is used.
    const TCCharNode* at = line->GetCharNode(uint16_t(index > 0 ? index - 1 : 0));
    TCCharNode templ = at ? *at : TCCharNode{0, 0, 0, 0};
    bool attrTaken = false;
    if (at && at->IsMarked(doc)) {
        // Marked text (a ruby or an emphasis run) would swallow the field: the marks take the
        // run's end attribute without its two mark fields.
        TCPosition p(line, index);
        FindMarkBoundary(doc, p);
        if (const TCCharNode* there = p.GetNode(2)) {
            TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(there->attr);
            uint8_t bytes[TCTextAtt::kSize];
            std::copy(att.data(), att.data() + TCTextAtt::kSize, bytes);
            bytes[10] = bytes[11] = bytes[26] = bytes[27] = 0;
            templ = *there;
            templ.attr = doc->GetTextAttArray()->FindOrAdd(TCTextAtt(bytes));
            attrTaken = true;
        }
    }
    // An attr of -1 means keep the attribute taken from the neighbouring node. An explicit one is
    // also passed over when the attribute of a marked run was taken.
    if (!attrTaken && attr != -1)
        templ.attr = uint16_t(attr);
    TCCharNode start = templ, end = templ;
    start.kind = end.kind = 4;
    // Each field kind adds its own bits to the mark flags: with 0x40 the pair becomes 0x41 and
    // 0x42.
    start.flags = uint8_t(0x01 | MarkFlagBits());
    end.flags = uint8_t(0x02 | MarkFlagBits());
    // Both marks carry the field's id, so the field must have received it from the array before it
    // goes into the text.
    start.value = end.value = GetId();
    return InsertMarks(line, index, start, end, relayout, attrTaken ? -1 : attr, undo);
}

int TCField::InsertMarks(TCLine* line, int index, const TCCharNode& start, const TCCharNode& end, bool relayout,
                         int attr, int undo)
{
    CZelDoc* doc = DocOf(line);
    auto* nodes = new TCCharNodeArray(10);
    nodes->Add(start);
    nodes->Add(end);
    if (!InsertCharNodes(doc, line, index, nodes, undo))
        return 0;
    // The result belongs between the marks, and index + 1 is the place just after the start mark.
    // No layout is asked for here, because the one below covers marks and result together.
    ReplaceResult(line, index + 1, false, attr, undo);
    if (relayout) {
        TCPositionKey key;
        key.Set(doc, line->GetFrame(), line, index);
        ComposeFromLine(doc, line, line, 0, 2, nullptr, 0);
    }
    doc->SetModifiedFlag(true);
    return 1;
}

// This only inserts the current result at index and removes nothing. Update deletes the old result
// first, and InsertMarks calls it on a fresh, empty pair of marks.
int TCField::ReplaceResult(TCLine* line, int index, bool relayout, int attr, int undo)
{
    CZelDoc* doc = DocOf(line);
    if (!doc || !IndexFits(line, index))
        return 0;
    TCRange range(line, index, line, index);
    // The local string has to live until the insertion returns, since the call receives a pointer
    // into its buffer.
    const QString text = GetResultText();
    const bool ok = range.InsertTextAtEnd(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 4,
                                          uint8_t(0x04 | MarkFlagBits()), attr, undo);
    MarkLineRelayout(line);
    if (relayout) {
        TCZelOp* op = doc->GetZelOp();
        if (!op)
            return 0;
        range.RelayoutAndShow(op, true);
    }
    doc->SetModifiedFlag(true);
    return ok ? 1 : 0;
}

int TCField::Update(TCZelOp*, TCLine* line, int index, int undo)
{
    CZelDoc* doc = DocOf(line);
    if (!doc || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    TCRange range;
    // The end mark is searched before anything is changed, so a position that is not just after a
    // start mark returns 0 with the text untouched.
    if (!ResultRange(line, index, range))
        return 0;
    if (range.GetState() == 2) {
        // The caret-free path keeps to one line, where the result of nearly every field stays.
        if (range.m_start.GetLine() == range.m_end.GetLine() && !doc->m_caret) {
            // Both ends are on one line here, so the index difference is the length: a date
            // between index 3 and 13 gives 10 characters.
            if (!DeleteChars(doc, line, index, range.m_end.GetIndex() - index, 0, undo))
                return 0;
        } else if (!range.DeleteText(0, undo)) {
            return 0;
        }
    }
    return ReplaceResult(line, index, !doc->m_pictureRendering, -1, undo);
}

void TCFieldArray::PutBack(std::unique_ptr<TCField> field)
{
    if (!field)
        return;
    // The field goes in front of the first one with a larger id: 3 returns to 1, 2, 4 just before
    // 4. With no larger id it goes to the end, and empty slots are passed over.
    auto at = std::find_if(m_fields.begin(), m_fields.end(),
                           [&](const std::unique_ptr<TCField>& f) { return f && f->GetId() > field->GetId(); });
    m_fields.insert(at, std::move(field));
}

uint16_t TCFieldArray::InsertField(std::unique_ptr<TCField>& field, const TCPosition& position, bool relayout,
                                   int attr, uint32_t undoMark)
{
    CZelDoc* doc = position.GetDocument();
    TCLine* line = position.GetLine();
    if (!field || !line || !doc)
        return 0;
    if (field->GetName().isEmpty())
        field->SetName(QStringLiteral("FIELD") + QString::number(GetSize()));
    const QString base = field->GetName();
    // AddField receives the owning pointer by reference, so the plain pointer is what still
    // reaches the field after the array has taken it.
    TCField* raw = field.get();
    uint16_t id = AddField(field);
    // An id of 0 means the name was refused. Further names count up from the array size, so "Dup"
    // with two entries tries "Dup2", then "Dup3", for at most 65536 tries.
    for (int n = GetSize(); !id && n < GetSize() + 0x10000; ++n) {
        raw->SetName(base + QString::number(n));
        id = AddField(field);
    }
    if (!id)
        return 0;
    TCUndoManager* undo = doc->m_undoManager;
    // The previous group mode is remembered and set again at the end, so an insertion inside a
    // caller's own group does not close that group.
    const int previous = undo ? undo->SetGroupMode(1, kIdsInsertField) : 0;
    (void)undoMark; // the group carries no command mark here: nothing reads it yet
    if (undo) {
        // The record is pushed before the marks are inserted. Undo runs backwards, so the text
        // goes first and the field after it, and redo has the field in the array before its marks
        // return.
        std::unique_ptr<TCUndoRecord> record = std::make_unique<TCUndoFieldInsertRecord>(doc, id);
        undo->PushAction(undo::kFieldInserted, record);
    }
    raw->InsertAt(line, position.GetIndex(), relayout, attr, kUndoRecord);
    if (undo)
        undo->SetGroupMode(previous, kIdsInsertField);
    return id;
}

// Position must be just after a start mark, and the id must be that of the field standing there,
// as the two are not compared. The answer 1 says that a field stands here, even when Update itself
// declined.
int TCFieldArray::UpdateFieldAt(const TCPosition& position, uint32_t id, int undo)
{
    TCLine* line = position.GetLine();
    TCRange range;
    if (!ResultRange(line, position.GetIndex(), range))
        return 0;
    if (TCField* f = FindById(id)) {
        CZelDoc* doc = position.GetDocument();
        f->Update(doc ? doc->GetZelOp() : nullptr, line, position.GetIndex(), undo);
    }
    return 1;
}
