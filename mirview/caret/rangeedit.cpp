// Range text edits: replacing characters while keeping their attributes, and the case commands.
#include "caret/position.h"

#include <cwctype>

#include <vector>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "layout/breakrules.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "undo/undomanager.h"

namespace {

// Passed both when the undo group is opened and when the previous mode is put back.
constexpr uint32_t kReplaceGroup = 34406;

int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }
TCLine* Next(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// One step forward in the text chain; false at its end.
bool Step(TCPosition& p)
{
    TCLine* line = p.GetLine();
    if (!line)
        return false;
    if (p.GetIndex() < Count(line))
        return p.Set(line, p.GetIndex() + 1);
    // The step from a line's end to the next line's start passes no character. In "ab" followed by
    // "cd", gap 2 goes to gap 0 of the second line, where MoveToNextCharacter would go to gap 1.
    // Callers therefore look for a node again after a step.
    TCLine* next = Next(line);
    return next && p.Set(next, 0);
}

// Looks within the position's own line, so at the line's end it gives null even if another line
// follows; GetNode(2) would give that line's first node.
TCCharNode* After(const TCPosition& p) { return p.GetLine() && p.GetIndex() < Count(p.GetLine()) ? p.GetLine()->GetCharNode(uint16_t(p.GetIndex())) : nullptr; }

// A style's kind lives in its option byte (1 character style, 0 paragraph style), its bullet
// choice (0 none, 1 bullet, 2 numbering, 3 neither) in the further byte and its numbering row
// (the outline level) in the further word.
bool IsCharacterStyle(const TCStyleAtt& style) { return style.m_option == 1; }
int NumberingKind(const TCStyleAtt& style) { return style.m_extra8; }
// Rows run from 0 to 8; a larger value such as 9 falls back to row 0.
int NumberingRow(const TCStyleAtt& style) { return style.m_extra16 > 8 ? 0 : style.m_extra16; }

// The style with this id is the base style or reaches it through its base chain (a chain that
// comes round again ends the walk).
bool IsBasedOn(const TCStyleAttArray& styles, uint16_t styleId, uint16_t base)
{
    const TCStyleAtt* s = styles.FindById(styleId);
    // A chain without repeats has no more members than the array, so the guard cuts off only one
    // that has come round.
    for (int guard = 0; s && guard <= styles.GetSize(); ++guard) {
        if (s->m_id == base)
            return true;
        s = s->GetParent(styles);
    }
    return false;
}

// Two keys name the same paragraph of the same text (body text is one text over its pages).
bool SameParagraph(const TCPositionKey& a, const TCPositionKey& b)
{
    // A frame type of 0 marks a key that was not filled and matches nothing, not even another such
    // key. The character index is left out of the comparison, so different places in one paragraph
    // match.
    return a.frameType != 0 && a.frameType == b.frameType && (a.frameType == 2 || a.frameId == b.frameId)
           && a.noteNumber == b.noteNumber && a.lineIndex == b.lineIndex;
}

bool KeyOf(CZelDoc* doc, const TCPosition& p, TCPositionKey& key)
{
    // Keys are taken before an edit that lays lines out again, since line pointers may not survive
    // it.
    return p.GetLine() && key.Set(doc, p.GetLine()->GetFrame(), p.GetLine(), p.GetIndex()) != 0;
}

void Resolve(CZelDoc* doc, const TCPositionKey& key, TCPosition& p)
{
    TCLine* line = nullptr;
    int index = 0;
    // If the key is empty or no longer leads to a line, the position keeps its present value.
    if (key.frameType && key.Resolve(doc, line, index, true) && line)
        p.Set(line, index);
}

// Selected objects stay out of the attribute applications of a style: their nodes are taken
// out of the set for the duration and linked back in their order afterwards.
class TCSelectionAside {
public:
    explicit TCSelectionAside(TCSelectionSet* set) : m_set(set)
    {
        // The head is fetched afresh each time because unlinking changes it. The nodes must stay
        // alive until the destructor links them back.
        for (TCSelectionNode* n = m_set ? m_set->GetHead() : nullptr; n; n = m_set->GetHead()) {
            m_set->Unlink(n);
            m_nodes.push_back(n);
        }
    }
    ~TCSelectionAside()
    {
        // With a null set the list is empty, so the pointer is not used here.
        for (TCSelectionNode* n : m_nodes)
            m_set->LinkTail(n);
    }
    TCSelectionAside(const TCSelectionAside&) = delete;
    TCSelectionAside& operator=(const TCSelectionAside&) = delete;

private:
    TCSelectionSet* m_set;
    std::vector<TCSelectionNode*> m_nodes;
};

// Fullwidth Latin letters are shifted by 32, so 0xFF41 becomes 0xFF21. Other characters follow the
// C locale in force.
uint16_t Upper(uint16_t c) { return c >= 0xFF41 && c <= 0xFF5A ? uint16_t(c - 32) : uint16_t(std::towupper(c)); }
uint16_t Lower(uint16_t c) { return c >= 0xFF21 && c <= 0xFF3A ? uint16_t(c + 32) : uint16_t(std::towlower(c)); }

} // namespace

// Writes the string over the existing text in three stages: text nodes already there are
// overwritten one for one, characters beyond them are inserted, and leftover old text is deleted.
// With replace 3 and a string of five, three nodes are overwritten and two inserted; with a string
// of one, two are deleted. The range ends up empty at its start.
bool TCRange::InsertWordString(const char16_t* str, int skip, int replace, int length, bool countAll, bool enterFrames)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !str || !m_start.GetLine())
        return false;
    TCPositionKey key;
    const bool keyed = key.Set(doc, m_start.GetLine()->GetFrame(), m_start.GetLine(), m_start.GetIndex()) != 0;
    TCLine* firstLine = m_start.GetLine();
    TCLine* lastLine = m_end.GetLine() ? m_end.GetLine() : firstLine;
    TCPosition at(m_start);
    // Skipping past the end of the range fails here, before anything has been edited.
    for (int i = 0; i < skip; ++i) {
        if (at.IsSame(m_end) || at.MoveToNextCharacter(enterFrames) == kStepNone)
            return false;
    }
    // The template is a copy because the node it comes from may be deleted below. At a line's end
    // the node before serves, and a line without nodes offers none, so the call fails.
    TCCharNode templ;
    if (const TCCharNode* n = After(at))
        templ = *n;
    else if (at.GetIndex() > 0)
        templ = *at.GetLine()->GetCharNode(uint16_t(at.GetIndex() - 1));
    else
        return false;
    TCUndoManager* undo = doc->m_undoManager;
    const int previousGroup = undo ? undo->SetGroupMode(1, kReplaceGroup) : 0;
    int remaining = replace - skip;
    bool ok = true;
    for (int k = 0; k < length && str[k] != 0 && ok; ++k) {
        const char16_t c = str[k];
        // Looks for the next text node to overwrite and steps over anchors and field marks. For a,
        // anchor, b and the string "xy", x replaces a, the anchor stays and y replaces b.
        for (int guard = 0; guard < 1 << 20 && ok; ++guard) {
            // The old text is used up, so the character is inserted with the template's
            // attributes.
            if (remaining < 1) {
                TCCharNode n = templ;
                n.value = c;
                ok = at.InsertNode(n, kUndoRecord) && Step(at);
                break;
            }
            TCCharNode* n = After(at);
            // At a line's end the step leads to the next line and uses up nothing.
            if (!n) {
                ok = Step(at);
                continue;
            }
            if (n->IsText()) {
                // A character that is already right is left alone and adds no undo record.
                if (n->TextCode() != c) {
                    TCCharNode copy = *n;
                    // The upper half of the value belongs to the old node and is carried over;
                    // only the character code changes.
                    copy.value = (copy.value & 0xFFFF0000u) | c;
                    ok = at.DeleteNode(kUndoRecord) && at.InsertNode(copy, kUndoRecord);
                }
                ok = ok && Step(at);
                --remaining;
                break;
            }
            // Must follow the same counting rule as ReplaceText. For a, anchor, b the count is 3
            // with countAll and 2 without, and both come to 0 at the end of the b.
            if (countAll)
                --remaining;
            ok = Step(at);
        }
    }
    // The surplus goes a run of text nodes at a time: one deletion per line keeps a long
    // replacement linear (node by node, each record would be keyed from the frame's start).
    for (int guard = 0; remaining > 0 && ok && guard < 1 << 22; ++guard) {
        TCLine* line = at.GetLine();
        const int from = at.GetIndex();
        int run = 0;
        // A run stops at the line's end, at a node that is not text, or when the surplus is
        // covered.
        while (run < remaining && from + run < Count(line) && line->GetCharNode(uint16_t(from + run))->IsText())
            ++run;
        if (run > 0) {
            ok = DeleteChars(doc, line, from, run, 1, kUndoRecord) != 0;
            remaining -= run;
            // The position stays put, since the text behind the deleted run has moved up to its
            // index.
            continue;
        }
        // Nodes that are not text survive the deletion and are stepped over.
        if (from < Count(line) && countAll)
            --remaining;
        ok = Step(at);
    }
    if (undo)
        undo->SetGroupMode(previousGroup, kReplaceGroup);
    // The lines are marked first so that the composition below lays them out again.
    for (TCLine* l = firstLine; l; l = Next(l)) {
        MarkLineRelayout(l);
        if (l == lastLine)
            break;
    }
    ComposeFromLine(doc, firstLine, lastLine, 2, 0, nullptr, 0);
    TCLine* line = nullptr;
    int index = 0;
    // The start is looked up by its key after the composition, which may have changed the lines.
    if (keyed && key.Resolve(doc, line, index, true) && line)
        m_start.Set(line, index);
    m_end = m_start;
    return true;
}

bool TCRange::ReplaceText(const char16_t* str, int length, bool countAll, bool enterFrames)
{
    // Every character of the range counts, however many (the counting service stops at 65,000).
    int count = 0;
    // An empty range leaves the count at 0, which turns the replacement into a plain insertion.
    if (GetState() == 2) {
        TCPosition p(m_start);
        while (!p.IsSame(m_end)) {
            // The node the step passes: at a line's end that is the next line's first.
            const TCCharNode* n = p.GetNode(2);
            if (n && (countAll || n->IsText()))
                ++count;
            if (p.MoveToNextCharacter(enterFrames) == kStepNone)
                break;
        }
    }
    return InsertWordString(str, 0, count, length, countAll, enterFrames);
}

// Command 4104 capitalises sentences, 4105 makes capitals, 4106 small letters, 4107 capitalises
// words and 4108 swaps the case. Values are written directly into the nodes, so the length of the
// text and its positions do not change.
bool TCRange::ChangeCase(TCCaret* caret, int command)
{
    if (!caret || caret->m_mode == TCCaret::kNone || command < 4104 || command > 4108)
        return false;
    SetFromCaret(caret);
    caret->HideCaret();
    // Without a selection the command works on the word at the caret.
    if (caret->m_mode == TCCaret::kText)
        ExpandToWords(false);
    // Sentence capitals need whole paragraphs, because a sentence start is recognised by what
    // comes before it.
    if (command == 4104)
        ExpandToParagraphs();
    if (command == 4107)
        ExpandToWords(true);
    CZelDoc* doc = GetDocument();
    if (!doc || GetState() != 2)
        return false;
    // The old values must be recorded before the loop overwrites them. If the record cannot be
    // stored, the history is cleared so that it does not lack this change.
    if (TCUndoManager* undo = doc->m_undoManager; undo && undo->m_recording) {
        std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateCharValuesRecord(doc, m_start.GetLine(), m_end.GetLine(),
            m_start.GetIndex(), m_end.GetIndex()));
        if (!record || undo->PushAction(undo::kCharValues, record) != 1)
            undo->Clear();
    }
    TCPosition p(m_start);
    // Starting from a space makes the first letter count as the start of a word.
    uint16_t previous = 32;
    bool capitalise = false;
    for (int guard = 0; !p.IsSame(m_end) && guard < 1 << 22; ++guard) {
        TCCharNode* n = After(p);
        // Nodes skipped here do not touch the previous character, so one in the middle of a word
        // does not start a new word.
        if (n && n->IsText() && !n->IsMarked(doc) && !(n->kind == 0 && (n->flags & 0x08))) {
            const uint16_t c = n->TextCode();
            uint16_t out = c;
            // Characters from 256 up keep their case, but they still count as the previous
            // character.
            if (c < 256) {
                switch (command) {
                case 4104:
                    if (p.GetIndex() == 0 && p.GetLine()->IsParagraphFirst())
                        capitalise = true;
                    // A period asks for a capital, spaces and tabs keep the request open, and any
                    // other character ends it. "ab. cd" becomes "Ab. Cd", while in "3.5x" the 5
                    // ends the request and the x stays small.
                    if (c == '.') {
                        capitalise = true;
                    } else if (capitalise) {
                        if (c >= 'a' && c <= 'z') {
                            out = Upper(c);
                            capitalise = false;
                        } else if (c != ' ' && c != '\t') {
                            capitalise = false;
                        }
                    }
                    break;
                case 4105: out = Upper(c); break;
                case 4106: out = Lower(c); break;
                case 4107:
                    // A letter is made small only after another letter from A to Z or a to z:
                    // "heLLO" becomes "Hello" and "a1b" becomes "A1B".
                    if (IsLineBreakChar(previous, n->flags, false))
                        out = Upper(c);
                    else if ((previous >= 'A' && previous <= 'Z') || (previous >= 'a' && previous <= 'z'))
                        out = Lower(c);
                    else
                        out = Upper(c);
                    break;
                default: out = std::iswupper(c) ? Lower(c) : Upper(c); break;
                }
                if (out != c)
                    n->value = (n->value & 0xFFFF0000u) | out;
            }
            previous = c;
        }
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    }
    ApplyToCaret(caret);
    RelayoutAndShow(caret->m_owner, false);
    return true;
}

// Deletes what the range holds, without an undo record, then inserts at the end and moves the end
// along behind each new character.
bool TCRange::InsertTextAtEnd(const char16_t* chars, int count, uint8_t kind, uint8_t flags, int attr, int undo)
{
    if (GetState() == 0)
        return false;
    if (GetState() == 2 && !DeleteText(0, kUndoNone))
        return false;
    // Nothing to insert still counts as success, and the old content is gone by then.
    if (count <= 0 || !chars)
        return true;
    TCLine* line = m_end.GetLine();
    // New characters copy the node in front of the end, or at a line's start the first node behind
    // it.
    const TCCharNode* before = m_end.GetIndex() > 0 ? After(TCPosition(line, m_end.GetIndex() - 1)) : After(TCPosition(line, 0));
    if (!before)
        return false;
    TCCharNode templ = *before;
    if (attr != -1)
        templ.attr = uint16_t(attr);
    // The template may be the line's sole node, whose kind and flags must not pass to ordinary
    // text.
    if (Count(line) == 1) {
        templ.kind = 0;
        templ.flags = 0;
    }
    // Zero means "keep the template's", for the kind as for the flags below, just as -1 does for
    // the attribute.
    if (kind)
        templ.kind = kind;
    if (flags)
        templ.flags = flags;
    for (int i = 0; i < count; ++i) {
        templ.value = (templ.value & 0xFFFF0000u) | chars[i];
        // On failure the characters inserted so far stay, with the end behind the last of them.
        if (!m_end.InsertNode(templ, undo ? kUndoRecord : kUndoNone))
            return false; // the line is full
        m_end.Set(m_end.GetLine(), m_end.GetIndex() + 1);
    }
    return true;
}

bool TCRange::UnlinkFields()
{
    if (GetState() != 2)
        return false;
    TCPosition p(m_start);
    for (int guard = 0; !p.IsSame(m_end) && guard < 1 << 24; ++guard) {
        // Kind 4 with flags set is a field mark. It is changed in place, so no index shifts and
        // the end of the range stays valid during the walk.
        if (TCCharNode* n = p.GetNode(2); n && n->kind == 4 && n->flags != 0) {
            n->kind = (n->flags & 0x20) ? 3 : 0;
            n->flags = 0;
            // At a line's end GetNode(2) gave the first node of the next line, so that is the line
            // to lay out again.
            MarkLineRelayout(p.GetIndex() < Count(p.GetLine()) ? p.GetLine() : Next(p.GetLine()));
        }
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    }
    if (CZelDoc* doc = GetDocument())
        doc->SetModifiedMark(true);
    return true;
}

void TCRange::SetLineStyle(TCZelOp* /*op*/, uint16_t id)
{
    if (GetState() == 0)
        return;
    // Works on whole lines: those of the start and the end are included even if the range covers
    // them partly or is empty.
    for (TCLine* l = m_start.GetLine(); l; l = Next(l)) {
        l->SetStyleNumber(id);
        if (l == m_end.GetLine())
            break;
    }
}

void TCRange::SetCharStyle(TCZelOp* op, uint16_t id)
{
    CZelDoc* doc = GetDocument();
    TCTextAttArray* atts = op && op->m_textAtts ? op->m_textAtts : doc ? doc->GetTextAttArray() : nullptr;
    if (!atts || GetState() == 0)
        return;
    TCPosition p(m_start);
    for (int guard = 0; !p.IsSame(m_end) && guard < 1 << 24; ++guard) {
        if (TCCharNode* n = p.GetNode(2)) {
            // The attribute is copied, changed and looked up again, because other nodes may share
            // the same entry. Bytes 24 and 25 hold the style id, low byte first: 0x0123 is stored
            // as 0x23, 0x01.
            TCTextAtt att = atts->GetAtOrDefault(n->attr);
            att.data()[24] = uint8_t(id & 0xFF);
            att.data()[25] = uint8_t(id >> 8);
            n->attr = atts->FindOrAdd(att);
        }
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    }
    if (doc)
        doc->SetModifiedMark(true);
}

// Walks the text paragraph by paragraph and hands the resolved attributes to the editing services,
// which work on the caret's selection. So a piece is selected in the caret before each application
// and read back from it afterwards. fromRange starts the walk at the range instead of the
// document's start, and rangeOnly ends it with the paragraph that holds the range's end.
bool TCRange::ApplyStyle(TCZelOp* op, uint16_t id, bool rangeOnly, bool fromRange)
{
    CZelDoc* doc = GetDocument();
    if (!op || !doc || !m_start.IsValid() || !m_end.IsValid())
        return false;
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    TCStyleAtt* style = styles ? styles->FindById(id) : nullptr;
    TCCaret* caret = op->m_caret ? op->m_caret : doc->m_caret;
    if (!style || !caret)
        return false;
    style->m_flags |= TCStyleAtt::kFlagUsed;
    // The walk moves this range and lays lines out again, so the original ends and the last
    // paragraph are kept as keys.
    TCPositionKey startKey, endKey, lastKey;
    KeyOf(doc, m_start, startKey);
    KeyOf(doc, m_end, endKey);
    TCPosition last(m_end);
    last.MoveToEndOfPara();
    KeyOf(doc, last, lastKey);
    TCSelectionAside aside(doc->m_selection);
    const TCEditingServices& s = EditingServices();
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const bool charStyle = IsCharacterStyle(*style);

    // Setting the id first lets the walk below find these characters as runs of this very style
    // and give them its attributes.
    if (rangeOnly && charStyle && GetState() == 2)
        SetCharStyle(op, id);
    if (fromRange)
        CollapseToStart();
    else
        SetToStartOfDoc(doc);
    m_end.MoveCaretHere(caret);
    bool numbered = false;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        // Paragraphs are found by their marks, value 10; when no further mark follows, the walk is
        // over.
        if (!m_end.MoveToNextNodeBy(-1, -1, 10, false))
            break;
        m_start = m_end;
        ExpandToParagraphs();
        if (charStyle) {
            // Runs of characters whose style derives from this one take its attributes, each run
            // keeping its own style id.
            TCPosition p(m_start);
            bool applied = false;
            for (int run = 0; !p.IsSame(m_end) && run < 1 << 20; ++run) {
                const TCCharNode* n = p.GetNode(2);
                const uint16_t own = n ? atts->GetAtOrDefault(n->attr).GetCharStyleId() : 0;
                TCPosition q(p);
                if (q.MoveToNextCharacter(false) == kStepNone)
                    break;
                // Characters without a style, or with one that does not derive from this style,
                // are passed one at a time.
                if (!own || !IsBasedOn(*styles, own, id)) {
                    p = q;
                    continue;
                }
                // Extends the run while the following nodes carry the same style id.
                for (const TCCharNode* m = q.GetNode(2); !q.IsSame(m_end) && m
                     && atts->GetAtOrDefault(m->attr).GetCharStyleId() == own;
                     m = q.GetNode(2)) {
                    if (q.MoveToNextCharacter(false) == kStepNone)
                        break;
                }
                TCTextAtt att;
                uint32_t mask = 0;
                styles->ResolveCharAttribute(*style, att, mask);
                // The run's own id goes back into the attribute, and the extra mask bit makes sure
                // it is applied with the rest.
                att.data()[24] = uint8_t(own & 0xFF);
                att.data()[25] = uint8_t(own >> 8);
                TCRange(q, p).ApplyToCaret(caret);
                if (s.applyCharAttribute)
                    s.applyCharAttribute(*op, att, mask | kTextMaskValue24, 0, 0);
                // The application lays lines out again: carry on from what the caret holds.
                applied = true;
                TCRange done(caret);
                p = done.m_end;
                // The paragraph's end is worked out anew from the current line, since the loop
                // compares against it.
                m_end = p;
                m_end.MoveToEndOfPara();
            }
            if (applied) {
                SetFromCaret(caret);
                m_start = m_end;
                ExpandToParagraphs();
            }
        } else {
            // With rangeOnly the paragraphs take the given style whatever they had. Otherwise each
            // keeps its own: if style 5 is based on 2 and 2 is applied, a paragraph in style 5
            // gets the resolved values of 5.
            const uint16_t current = rangeOnly ? id : m_start.GetLine()->GetStyleNumber();
            TCStyleAtt* target = current ? styles->FindById(current) : nullptr;
            if (target && IsBasedOn(*styles, target->m_id, id)) {
                TCTextAtt att;
                uint32_t mask = 0;
                styles->ResolveCharAttribute(*target, att, mask);
                TCParaAttChange para;
                styles->ResolveParaAttribute(*target, para);
                TCBullet* bullet = target->GetBullet();
                if (const TCBulletLevel* level = bullet ? bullet->GetLevel(0) : nullptr) {
                    // The attributes of bullet level 0 are lent to the operation until the reset
                    // below. Font faces are looked up by name in this document's font table, and a
                    // negative result becomes index 0.
                    auto paste = std::make_unique<TCTextAtt>(level->charAtt);
                    if (TCFontArray* fonts = doc->GetFontArray()) {
                        if (!level->hangulFace.isEmpty())
                            paste->SetHangulFace(uint16_t(std::max(0, fonts->FindOrAddFontByName(level->hangulFace))));
                        if (!level->latinFace.isEmpty())
                            paste->SetLatinFace(uint16_t(std::max(0, fonts->FindOrAddFontByName(level->latinFace))));
                    }
                    op->m_pasteAttribute = std::move(paste);
                }
                ApplyToCaret(caret);
                if (s.applyCharAttribute)
                    s.applyCharAttribute(*op, att, mask, 0, 0);
                if (s.applyParagraphAttribute)
                    s.applyParagraphAttribute(*op, para.att, para.mask, 0, target->m_id);
                switch (NumberingKind(*target)) {
                case 1:
                    if (bullet && s.applyBullet)
                        numbered = s.applyBullet(*op, bullet, 0, 0) != 0;
                    break;
                case 2:
                    // The range is read anew from the caret, because the applications above may
                    // have changed the lines. The level is set before the outline is applied.
                    if (TCRange now(caret); now.m_start.GetLine()) {
                        TCPosition head(now.m_start);
                        head.MoveToStartOfPara();
                        head.GetLine()->SetOutlineLevel(NumberingRow(*target));
                    }
                    if (bullet && s.applyOutline)
                        numbered = s.applyOutline(*op, bullet, 0, 0, 0, 0, 0, 0, 1) != 0;
                    break;
                // This kind removes a bullet as well as an outline; kind 0 leaves existing
                // numbering alone.
                case 3:
                    if (s.deleteBullet)
                        s.deleteBullet(*op);
                    if (s.deleteOutline)
                        s.deleteOutline(*op);
                    break;
                default: break;
                }
                op->m_pasteAttribute.reset();
                SetFromCaret(caret);
                CollapseToEnd();
                // The caret may have come back with other lines, so the paragraph is determined
                // again from the selection's end before its lines are invalidated.
                TCRange para2(*this);
                para2.ExpandToParagraphs();
                InvalidateLines(doc, para2.m_start.GetLine(), para2.m_end.GetLine(), 0, nullptr);
                m_start = para2.m_start;
                m_end = para2.m_end;
            }
        }
        if (rangeOnly) {
            TCPositionKey here;
            // Compared by key, as the line pointers from before the walk may no longer hold.
            if (KeyOf(doc, m_end, here) && SameParagraph(here, lastKey))
                break;
        }
        if (MoveNext(2, true) == kStepNone)
            break;
    }
    // The end is restored first and takes the caret; the start is needed only for selecting the
    // range again, which does not happen after numbering was applied or when the walk began at the
    // document's start.
    Resolve(doc, endKey, m_end);
    m_end.MoveCaretHere(caret);
    Resolve(doc, startKey, m_start);
    if (fromRange && !numbered)
        ApplyToCaret(caret);
    if (caret->m_mode == TCCaret::kBlock)
        caret->ToggleSelectionHighlight();
    else
        caret->ShowCaret();
    return true;
}

// Takes the style out of the whole document, using this range as the walking place, so its former
// ends are lost. Uses in the text are set to 0, then the parent references in the style array are
// cleared.
bool TCRange::RemoveStyleUses(TCZelOp* op, uint16_t id)
{
    CZelDoc* doc = GetDocument();
    if (!doc && op)
        doc = op->m_document;
    TCStyleAttArray* styles = doc ? doc->GetStyleAttArray() : nullptr;
    if (!styles)
        return false;
    const TCStyleAtt* style = styles->FindById(id);
    // An id not found in the array is treated as a paragraph style, so a character style must
    // still be in the array when this runs.
    const bool charStyle = style && IsCharacterStyle(*style);
    const TCTextAttArray* atts = doc->GetTextAttArray();
    if (!SetToStartOfDoc(doc))
        return false;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        if (!m_end.MoveToNextNodeBy(-1, -1, 10, false))
            break;
        m_start = m_end;
        ExpandToParagraphs();
        if (charStyle) {
            TCPosition p(m_start);
            for (int step = 0; !p.IsSame(m_end) && step < 1 << 24; ++step) {
                TCPosition q(p);
                // The two positions enclose one character, and SetCharStyle is applied to just
                // that piece.
                if (q.MoveToNextCharacter(false) == kStepNone)
                    break;
                if (const TCCharNode* n = p.GetNode(2); n && atts->GetAtOrDefault(n->attr).GetCharStyleId() == id)
                    TCRange(q, p).SetCharStyle(op, 0);
                p = q;
            }
        } else if (m_start.GetLine()->GetStyleNumber() == id) {
            SetLineStyle(op, 0);
        }
        // Moves on from the finished paragraph; when no step is possible the text is done.
        if (MoveNext(2, true) == kStepNone)
            break;
    }
    styles->ClearParentRefs(id);
    doc->SetModifiedMark(true);
    return true;
}
