// Index entries in the text and the generated index: marking an entry, recording where entries
// stand, collecting and sorting them, the group headings and the lines with their page references,
// and the insertion as one undo step.
#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/generatedtext.h"
#include "fields/indexdialogs.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/reflow.h"
#include "model/docwalker.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

namespace {

constexpr unsigned kIdsIndexStyle = 2144;
constexpr unsigned kIdsNoEntries = 21462;
constexpr unsigned kIdsInsertIndex = 22184;
constexpr unsigned kIdsEntryCaption = 20055;
constexpr unsigned kIdsEmptyMainHeading = 20056;

// A null line, or one without an owner, ends the chain, so the loops below can step on from
// whatever they hold without testing first.
TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// Only A to Z are folded. Accented Latin letters and Hangul keep their code units and sort by
// those.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// When one text is the start of the other, the shorter sorts first: "app" against "apple" gives
// -1. "apple" against "Apple" gives 0, so their order is left to the sort's stability.
int CompareFolded(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = FoldAscii(a[i].unicode()), y = FoldAscii(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sees each start mark and hands the field after it to the entry's update.
class TCEntryWalker : public TCDocWalker {
public:
    // m_current holds the id of a start mark whose following node has not come yet, 0 for none.
    // The field is therefore handled one node late, at the position after its mark, which may be
    // on the next line. Of two start marks in a row, the first is visited at the second one's
    // position.
    explicit TCEntryWalker(TCFieldArray* fields) : m_fields(fields) {}
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey*) override
    {
        if (node->kind == 4 && (node->flags & 0x01) && !(node->flags & 0x20)) {
            if (m_current)
                Visit(line, index);
            m_current = node->value;
            return 0;
        }
        if (m_current)
            Visit(line, index);
        return 0;
    }

private:
    void Visit(TCLine* line, int index)
    {
        // The pending id is cleared before the update, so a mark is handed on once. An id whose
        // field is gone, or whose name lacks "IndexItem", is passed over.
        const uint32_t id = m_current;
        m_current = 0;
        if (TCField* f = m_fields->FindById(id); f && f->GetName().contains(QStringLiteral("IndexItem")))
            m_fields->UpdateFieldAt(TCPosition(line, index), id, kUndoNone);
    }
    TCFieldArray* m_fields;
    uint32_t m_current = 0;
};

// What the entry lines are made of.
class TCIndexLines {
public:
    // r is the text attribute given to nodes by default; a and s go to each new line. The lines
    // belong to the generated text, and pointers to them are held here only while Build runs.
    TCIndexLines(TCGeneratedText& gen, TCField_Index& index, uint16_t r, uint16_t p, uint16_t a, uint16_t s)
        : m_gen(gen), m_index(index), m_r(r), m_p(p), m_a(a), m_s(s)
    {
    }

    TCLine* NewLine() { return m_gen.AppendLine(m_a, m_s); }
    void Add(TCLine* l, uint32_t ch, uint8_t kind = 0, uint8_t flags = 0, uint16_t attr = 0xFFFF)
    {
        // 0xFFFF stands for "no attribute given" and selects m_r, so callers name an attribute
        // only where a node must differ from the rest of the line.
        l->GetNodes()->Add(TCCharNode{kind, flags, attr == 0xFFFF ? m_r : attr, ch});
    }
    void AddText(TCLine* l, const QString& text)
    {
        for (QChar c : text)
            Add(l, c.unicode());
    }
    void AddEnd(TCLine* l) { Add(l, 10); }
    // Characters before the line's paragraph end.
    void InsertBeforeEnd(TCLine* l, uint32_t ch)
    {
        // Meant for a line that already has its paragraph end: with 8 nodes the new one goes in at
        // 7 and the end moves to 8. On an empty line the position is held at 0.
        TCCharNodeArray* n = l->GetNodes();
        n->InsertAt(std::max(n->GetSize() - 1, 0), TCCharNode{0, 0, m_r, ch});
    }
    // A page reference to the entry at the index (-1: the end, -2: before the paragraph end).
    void AddPageRef(TCLine* l, int at, uint32_t entryId)
    {
        // -1 suits a line still being written, before AddEnd; -2 suits a finished line that gets
        // another reference. The reference carries the entry's id and not a page, because the
        // pages are not settled while the lines are still outside the text.
        CZelDoc* doc = m_gen.GetDocument();
        if (at == -1)
            at = l->GetCharCount();
        else if (at == -2)
            at = std::max(l->GetCharCount() - 1, 0);
        std::unique_ptr<TCField> ref =
            std::make_unique<TCField_Ref>(doc, TCField_Ref::kSourceField, 0, int32_t(m_index.GetPageFormat()),
                                          int32_t(entryId));
        ref->SetName(QStringLiteral("PageRef"));
        doc->GetFieldArray()->InsertField(ref, TCPosition(l, at), false, m_r, 0);
    }
    void CopyDisplay(TCLine* l, const TCField_IndexItem& e)
    {
        // The entry's own nodes win over its heading text, which keeps pictures in the line. Each
        // node is copied and its attribute replaced, so the index shows its style's look and not
        // that of the text the word was taken from.
        const TCIndex& x = *e.GetEntry();
        if (const TCCharNodeArray* nodes = x.GetNodes(); nodes && nodes->GetSize() > 0) {
            for (int i = 0; i < nodes->GetSize(); ++i) {
                TCCharNode n = (*nodes)[i];
                n.attr = m_r;
                l->GetNodes()->Add(n);
            }
        } else {
            AddText(l, x.m_first);
        }
    }
    // A sub line: tab, the sub-heading, then the cross-reference text or the separator and a page
    // reference.
    TCLine* SubLine(const TCField_IndexItem& e)
    {
        // The separator packs two values in one node: the character in the low 16 bits and the
        // leader in the high 16. A tab (9) with leader 0x2026 gives 0x20260009. A line with
        // cross-reference text gets no page reference and is remembered in m_crossLine, where
        // Build may append later texts.
        const TCIndex& x = *e.GetEntry();
        TCLine* l = NewLine();
        Add(l, 9);
        AddText(l, x.m_second);
        if (!x.m_third.isEmpty()) {
            Add(l, 32);
            AddText(l, x.m_third);
            AddEnd(l);
            m_crossLine = l;
        } else {
            Add(l, uint32_t(m_index.GetSeparator()) | (uint32_t(m_index.GetLeader()) << 16), 0, 1);
            AddPageRef(l, -1, e.GetId());
            AddEnd(l);
        }
        return l;
    }
    // The paragraph end of a line becomes a space, and the text and a new paragraph end follow.
    void AppendCross(TCLine* l, const QString& text)
    {
        // The old paragraph end is reused as the space between the texts: "see fig" followed by
        // "see pie" becomes "see fig see pie" with one new end. Without this the line would hold a
        // paragraph end in its middle.
        TCCharNodeArray* n = l->GetNodes();
        if (TCCharNode* last = n->At(n->GetSize() - 1); last && IsGeneratedParagraphEnd(last))
            last->value = 32;
        AddText(l, text);
        AddEnd(l);
    }

    TCGeneratedText& m_gen;
    TCField_Index& m_index;
    uint16_t m_r, m_p, m_a, m_s;
    TCLine* m_crossLine = nullptr;
};

// Deletes the index field again when its build refused.
void DropField(CZelDoc* doc, uint32_t id)
{
    // InsertIndex adds the field to the array before the build, so a refused build would leave a
    // field with no text. An unknown id does nothing.
    uint16_t at = 0;
    if (doc->GetFieldArray()->FindById(id, &at))
        doc->GetFieldArray()->RemoveAt(at);
}

// A missing document counts as read-only, so one test covers both cases for the callers.
bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }

// The entry dialog on the caret's word or block: the nodes and texts on OK with a main heading;
// false otherwise (message 20056 for an empty main heading).
bool RunEntryDialog(CZelDoc* doc, TCCaret* caret, TCViewInterface* view, std::unique_ptr<TCCharNodeArray>& nodes,
                    TCIndexEntryDlg& r)
{
    // The nodes are read from the caret before the dialog opens, and their text is offered as the
    // main heading. On every false return they are reset, so a caller never stores nodes from a
    // refused entry.
    nodes = IndexEntryNodes(caret);
    QString text;
    nodes->GetText(doc, text, 0, nodes->GetSize(), false, true, false, true);
    r.fields = doc->GetFieldArray();
    r.view = view;
    r.main = text;
    if (fw::ui::RunDialog(TCIndexEntryDlg::kTemplateId, r) != fw::IDOK) {
        nodes.reset();
        return false;
    }
    if (r.main.isEmpty()) {
        ShowResourceMessage(kIdsEmptyMainHeading, kIdsEntryCaption, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        nodes.reset();
        return false;
    }
    // An untouched heading keeps the original nodes, pictures included. An edited one is rebuilt
    // as plain characters, so the index shows what was typed and not the word in the text.
    if (r.main != text) {
        nodes = std::make_unique<TCCharNodeArray>(10);
        for (QChar c : r.main)
            nodes->Add(TCCharNode{0, 0, 0, c.unicode()});
    }
    return true;
}

} // namespace

// ---- group letters and order ----

char16_t IndexGroupLetterOfChar(char16_t c)
{
    // Precomposed Hangul syllables run in blocks of 588 (21 vowels times 28 finals) for each
    // initial consonant. U+B098 lies 1176 after U+AC00, and 1176 / 588 = 2 gives U+1102. Other
    // characters above 0xFF share the number sign.
    if (c > 0xFF) {
        if (c >= 0xAC00 && c <= 0xD7A3)
            return char16_t(0x1100 + (c - 0xAC00) / 588);
        return u'#';
    }
    // Digits and signs come back unchanged, so each forms a group of its own; only a to z are
    // raised to capitals.
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

char16_t IndexGroupLetter(const TCCharNodeArray* nodes)
{
    // Entries with no nodes, or whose first node yields no text, such as a picture, go under the
    // fullwidth number sign.
    const TCCharNode* first = nodes ? nodes->At(0) : nullptr;
    if (!first || !IsGeneratedTextSource(*first))
        return 0xFF03;
    return IndexGroupLetterOfChar(GeneratedNodeChar(*first));
}

int CompareIndexKeys(const TCIndex& a, const TCIndex& b)
{
    // An empty text sorts before a filled one. Under one heading, plain entries therefore come
    // first, then those with only a cross-reference, then the sub-headings. Build counts on this
    // order when it adds to lines it has already written.
    if (int c = CompareFolded(a.m_first, b.m_first))
        return c;
    if (int c = CompareFolded(a.m_second, b.m_second))
        return c;
    return CompareFolded(a.m_third, b.m_third);
}

// ---- entries ----

void TCField_IndexItem::SetEntry(std::unique_ptr<TCCharNodeArray> nodes, const QString& main, const QString& sub,
                                 const QString& cross)
{
    // The entry takes over the nodes. Its position is not touched here; Update sets that.
    m_entry->SetNodes(std::move(nodes));
    m_entry->m_first = main;
    m_entry->m_second = sub;
    m_entry->m_third = cross;
}

int TCField_IndexItem::Update(TCZelOp*, TCLine* line, int index, int)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    if (!line || ReadOnly(doc))
        return 0;
    // The recorded place is the node after the mark, because a mark ending a line may be followed
    // by its word on the next line, even the next page. With the mark at index 5 of a 6-node line,
    // the place is index 0 of the next line; in the last line of the chain it is the line's end.
    int at = index + 1;
    TCLine* l = line;
    if (at >= line->GetCharCount()) {
        if (TCLine* next = NextInChain(line)) {
            l = next;
            at = 0;
        } else {
            at = line->GetCharCount();
        }
    }
    m_entry->m_position.Set(l, uint16_t(at));
    return 1;
}

int TCField_IndexItem::OnOption()
{
    CZelDoc* doc = GetDocument();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret || caret->m_mode == TCCaret::kNone)
        return 0;
    std::unique_ptr<TCCharNodeArray> nodes;
    TCIndexEntryDlg r;
    // The read-only test comes after the dialog, so the dialog can still be opened there, but its
    // answer is dropped.
    if (!RunEntryDialog(doc, caret, nullptr, nodes, r) || ReadOnly(doc))
        return 0;
    SetEntry(std::move(nodes), r.main, r.sub, r.cross);
    doc->SetModifiedMark(true);
    return 1;
}

std::unique_ptr<TCCharNodeArray> IndexEntryNodes(TCCaret* caret)
{
    // The result is never null; with no caret or line it is an empty array.
    auto out = std::make_unique<TCCharNodeArray>(10);
    if (!caret || !caret->m_line)
        return out;
    std::vector<TCCharNode> taken;
    if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine) {
        TCLine* a = caret->m_anchorLine;
        int ai = caret->m_anchorIndex;
        TCLine* c = caret->m_line;
        // On one line the indexes decide which end comes first. On different lines, a count of
        // zero or more from the caret's line to the anchor means the caret stands earlier, and the
        // ends are swapped.
        int ci = caret->m_index;
        // The block runs from the earlier end.
        if (a == c ? ci < ai : c->CountNodesTo(a, ai) >= 0)
            std::swap(a, c), std::swap(ai, ci);
        bool leading = true;
        for (TCLine* l = a; l; l = NextInChain(l)) {
            // The later end is exclusive. Word breaks are dropped only before the first kept node,
            // so "  red fox" yields "red fox", and the first paragraph end stops the whole scan.
            for (int i = l == a ? ai : 0; i < l->GetCharCount() && !(l == c && i >= ci); ++i) {
                const TCCharNode& n = *l->GetCharNode(uint16_t(i));
                if (IsGeneratedParagraphEnd(&n))
                    goto done;
                if (leading && TCCharNode::IsWordBreak(&n, false))
                    continue;
                leading = false;
                taken.push_back(n);
            }
            if (l == c)
                break;
        }
    done:;
    } else {
        // Without a block the word is read backwards from the caret and may run over line starts,
        // since a line can end inside a word. A caret right after a word break yields nothing. The
        // guard bounds the steps, moves between lines included.
        TCLine* l = caret->m_line;
        int i = std::min<int>(caret->m_index, l->GetCharCount()) - 1;
        for (int guard = 0; guard < 0x10000; ++guard) {
            if (i < 0) {
                l = PrevInChain(l);
                if (!l)
                    break;
                i = l->GetCharCount() - 1;
                continue;
            }
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (!n || TCCharNode::IsWordBreak(n, false))
                break;
            taken.insert(taken.begin(), *n);
            --i;
        }
    }
    // Kept are text nodes, kind 3 (pictures) and kind 4 nodes with flag 0x20. Other nodes, such as
    // the start marks of fields, stay out, so the copy in the index does not repeat them.
    for (const TCCharNode& n : taken)
        if (IsGeneratedTextSource(n) || n.kind == 3 || (n.kind == 4 && (n.flags & 0x20)))
            out->Add(n);
    return out;
}

uint32_t InsertIndexEntry(TCCaret* caret, std::unique_ptr<TCCharNodeArray> nodes, const QString& main,
                          const QString& sub, const QString& cross)
{
    CZelDoc* doc = caret ? caret->GetDocument() : nullptr;
    if (!doc || !caret->m_line || !doc->GetFieldArray())
        return 0;
    auto field = std::make_unique<TCField_IndexItem>(doc);
    field->SetName(QStringLiteral("IndexItem"));
    doc->GetFieldArray()->MakeUniqueName(*field);
    field->SetEntry(std::move(nodes), main, sub, cross);
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    std::unique_ptr<TCField> f = std::move(field);
    const uint16_t id = doc->GetFieldArray()->InsertField(f, TCPosition(line, index), true, -1, 0);
    if (!id)
        return 0;
    // The caret steps over the two nodes the field put in, for example from 5 to 7. It stays put
    // when the insertion already moved it to another line or the line is now too short.
    if (caret->m_mode != TCCaret::kNone && caret->m_line == line && index + 2 <= line->GetCharCount())
        caret->m_index = uint16_t(index + 2);
    return id;
}

uint32_t RunInsertIndexEntry(TCZelOp* op, TCViewInterface* view)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || caret->m_mode == TCCaret::kNone || ReadOnly(doc))
        return 0;
    std::unique_ptr<TCCharNodeArray> nodes;
    TCIndexEntryDlg r;
    if (!RunEntryDialog(doc, caret, view, nodes, r))
        return 0;
    return InsertIndexEntry(caret, std::move(nodes), r.main, r.sub, r.cross);
}

void UpdateIndexEntryFields(CZelDoc* doc)
{
    if (!doc || !doc->GetFieldArray())
        return;
    // Edits shift the text after an entry is marked, so this walk records the positions afresh.
    // InsertIndex runs it before Build, whose page references depend on the entries.
    TCEntryWalker walker(doc->GetFieldArray());
    if (walker.Init(doc, 1, TCDocWalker::kBodyLists | TCDocWalker::kAnchoredLists) == 1)
        walker.Run();
}

// ---- the index ----

std::vector<TCField_IndexItem*> TCField_Index::CollectEntries() const
{
    // The pointers stay owned by the field array and hold only while it keeps those fields.
    // Entries with an empty main heading are left out, which Build relies on. Equal keys keep
    // their field-array order.
    std::vector<TCField_IndexItem*> entries;
    TCFieldArray* fields = GetDocument() ? GetDocument()->GetFieldArray() : nullptr;
    for (int i = 0; fields && i < fields->GetSize(); ++i) {
        auto* e = dynamic_cast<TCField_IndexItem*>(fields->GetAt(i));
        if (e && e->GetName().contains(QStringLiteral("IndexItem")) && !e->GetEntry()->m_first.isEmpty())
            entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TCField_IndexItem* a, const TCField_IndexItem* b) {
        return CompareIndexKeys(*a->GetEntry(), *b->GetEntry()) < 0;
    });
    return entries;
}

int TCField_Index::Build(TCLine* line, int index)
{
    CZelDoc* doc = GetDocument();
    TCGeneratedText gen(doc);
    // Nothing has been written when this refuses, so the caller only has to remove the field.
    if (!doc || !gen.Begin(line, index))
        return 0;
    uint16_t r = 0, a = 0;
    const uint16_t s = doc->FindOrAddStyle(fw::LoadResourceString(kIdsIndexStyle), &r, &a);
    const std::vector<TCField_IndexItem*> entries = CollectEntries();
    uint16_t p = r;
    if (!entries.empty() && GetSeparator() == 9) {
        // A copy of the style's paragraph attribute takes the tab stop: the shared entry stays as
        // it is for every other paragraph that uses it.
        TCParaAtt att = doc->GetParaAttArray()->GetAt(a);
        const TCFrame* frame = gen.InsertionFrame();
        // The tab stop lies 20 inside the right margin, measured from the frame's left edge: width
        // 9000, right margin 500 and indent 0 give 9000 - 500 - 0 - 20 = 8480. Without a frame, or
        // in a very narrow one, the stop is held at 1.
        const int32_t pos = frame ? frame->m_rect.right - frame->m_rect.left - frame->m_margins.right -
                                        uint16_t(att.GetRightIndent()) - 20
                                  : 0;
        att.SetTab(0, uint16_t(std::max(pos, 1)), GetLeader(), 1);
        a = doc->GetParaAttArray()->FindOrAdd(att);
        // Only the separator of main lines uses p. If the font cannot be had, p stays equal to r.
        const int face = doc->GetFontArray()->FindOrAddFontByName(QStringLiteral("Times New Roman"));
        if (face >= 0) {
            TCTextAtt sep = doc->GetTextAttArray()->GetAtOrDefault(r);
            sep.SetHangulFace(uint16_t(face));
            sep.SetLatinFace(uint16_t(face));
            p = doc->GetTextAttArray()->FindOrAdd(sep);
        }
    }

    TCIndexLines out(gen, *this, r, p, a, s);
    // The empty previous entry differs from the first collected one, whose heading is never empty.
    // The first pass therefore always creates main before a later branch uses it.
    TCIndex previous;
    char16_t letter = 0;
    TCLine* main = nullptr;
    TCLine* sub = nullptr;
    for (TCField_IndexItem* e : entries) {
        const TCIndex& x = *e->GetEntry();
        // This comparison is exact while the sort folds case, so "apple" and "Apple" get a line
        // each under the one heading A.
        if (x.m_first != previous.m_first) {
            if (GroupsOn()) {
                const char16_t l = IndexGroupLetter(x.GetNodes());
                if (l != letter) {
                    TCLine* head = out.NewLine();
                    out.Add(head, 0x3010);
                    out.Add(head, l);
                    out.Add(head, 0x3011);
                    out.AddEnd(head);
                    letter = l;
                }
            }
            main = out.NewLine();
            out.CopyDisplay(main, *e);
            // Clearing sub keeps an equal sub-heading under the new main heading from being added
            // to the old heading's line.
            sub = nullptr;
            if (!x.m_second.isEmpty()) {
                out.AddEnd(main);
                sub = out.SubLine(*e);
            } else if (!x.m_third.isEmpty()) {
                out.AddEnd(main);
                TCLine* cross = out.NewLine();
                out.Add(cross, 9);
                out.AddText(cross, x.m_third);
                out.AddEnd(cross);
                out.m_crossLine = cross;
            } else {
                out.Add(main, GetSeparator(), 4, 0, p);
                out.AddPageRef(main, -1, e->GetId());
                out.AddEnd(main);
            }
        } else if (x.m_second.isEmpty() && x.m_third.isEmpty()) {
            // A further place for the same heading joins the finished line: "cherry {1}" gets a
            // comma and then a reference, both before the paragraph end, giving "cherry {1},{2}".
            out.InsertBeforeEnd(main, u',');
            out.AddPageRef(main, -2, e->GetId());
        } else if (x.m_second.isEmpty()) {
            // The text goes to the line that last held a cross-reference text, when there is one.
            if (x.m_third != previous.m_third && out.m_crossLine)
                out.AppendCross(out.m_crossLine, x.m_third);
        } else if (sub && x.m_second == previous.m_second) {
            if (!x.m_third.isEmpty()) {
                // Entries are sorted, so equal cross-reference texts follow each other and
                // comparing with the previous one is enough to write each once.
                if (x.m_third != previous.m_third) {
                    out.AppendCross(sub, x.m_third);
                    out.m_crossLine = sub;
                }
            } else {
                out.InsertBeforeEnd(sub, u',');
                out.AddPageRef(sub, -2, e->GetId());
            }
        } else {
            sub = out.SubLine(*e);
        }
        previous.m_first = x.m_first;
        previous.m_second = x.m_second;
        previous.m_third = x.m_third;
    }
    // The message line also gives the marks below a line to stand in when there are no entries.
    if (entries.empty())
        gen.AddMessageLine(kIdsNoEntries, r, a, s);
    gen.Convert(uint8_t(0x04 | MarkFlagBits()), true, a, s);
    gen.PutStartMark(*this, 0xC1, r);
    TCLine* last = gen.Lines().GetLast();
    // Before the last paragraph end also for the message line: at its very end the mark would join
    // the paragraph after it.
    gen.PutEndMark(*this, 0xC2, r, std::max(last->GetCharCount() - 1, 0));
    // The order matters: the marks must be in the lines before these enter the text, and the page
    // references are updated only afterwards, when the entries and the index stand where their
    // pages can be told.
    gen.Insert();
    gen.UpdatePageRefs(true);
    return gen.Finish();
}

int TCField_Index::OnOption()
{
    CZelDoc* doc = GetDocument();
    if (!doc || !doc->m_caret || doc->m_caret->m_mode == TCCaret::kNone)
        return 0;
    TCIndexDlg r;
    r.doc = doc;
    if (fw::ui::RunDialog(TCIndexDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    // The new options are stored but the index text is not rebuilt here.
    if (!ReadOnly(doc)) {
        SetOptions(r.tab != 0, r.leader, 0, r.group != 0);
        doc->SetModifiedMark(true);
    }
    return 1;
}

// ---- inserting ----

void PushGeneratedStep(CZelDoc* doc, TCCaret* caret, const TCPositionKey& before, bool beforeOk,
                       const TCFieldsAddedWatch& watch, unsigned description, const TCPositionKey* keptEnd)
{
    TCUndoManager* undo = doc->m_undoManager;
    if (!undo)
        return;
    TCPositionKey after;
    // The caret must stand at the end of the generated text, since its position closes the
    // recorded range. If either end has no key, the insertion cannot be undone, and the older
    // records would no longer fit the changed text, so the history is cleared.
    if (!beforeOk || !caret || !caret->m_line ||
        !after.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index)) {
        undo->Clear();
        return;
    }
    undo->m_descriptionOverride = 1;
    undo->m_descriptionOverrideId = description;
    // The added fields' record and the text range go into one group, so a single undo takes back
    // both. The former mode is put back at the end.
    const int previous = undo->SetGroupMode(1, description);
    const int count = undo->GetUndoCount();
    watch.PushRecord(before);
    // The step's frame ids (pages its overflow made) go back with it.
    if (undo->GetUndoCount() > count)
        undo->GetUndoTop()->m_frameIds = watch.FrameIdsBefore();
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    record->m_startKey = before;
    record->m_endKey = after;
    if (keptEnd)
        record->m_caretKey = std::make_unique<TCPositionKey>(*keptEnd);
    std::unique_ptr<TCUndoRecord> base = std::move(record);
    if (!undo->PushAction(undo::kInsertTextRange, base))
        undo->Clear();
    else
        watch.PushAddedPages();
    undo->SetGroupMode(previous, description);
    undo->m_descriptionOverride = 0;
    undo->m_descriptionOverrideId = 0;
}

int InsertIndex(TCCaret* caret, bool tab, int leaderStyle, bool groups)
{
    CZelDoc* doc = caret ? caret->GetDocument() : nullptr;
    if (!doc || !caret->m_line || !doc->GetFieldArray() || ReadOnly(doc))
        return 0;
    if (caret->m_mode == TCCaret::kBlock) {
        // The block is deleted while recording is still on, so its removal gets a record of its
        // own before the index step.
        if (!caret->DeleteSelectionContent(kUndoRecord, 0))
            return 0;
        if (caret->m_line)
            ComposeFromLine(doc, caret->m_line, caret->m_line, 0, 2, nullptr, 0);
    }
    TCUndoManager* undo = doc->m_undoManager;
    // Recording is off during the build, so its many small insertions leave no records;
    // PushGeneratedStep adds the combined step instead. Every way out from here must put the old
    // value back.
    const int recording = undo ? undo->m_recording : 0;
    if (undo)
        undo->m_recording = 0;
    // The watch has to exist before AddField so that it sees the index field itself as new.
    TCFieldsAddedWatch watch(doc);
    auto field = std::make_unique<TCField_Index>(doc);
    field->SetName(QStringLiteral("Index"));
    doc->GetFieldArray()->MakeUniqueName(*field);
    // Ownership passes on with AddField, so the plain pointer is kept to reach the field
    // afterwards.
    TCField_Index* raw = field.get();
    std::unique_ptr<TCField> f = std::move(field);
    const uint32_t id = doc->GetFieldArray()->AddField(f);
    if (!id) {
        if (undo)
            undo->m_recording = recording;
        return 0;
    }
    TCPositionKey before;
    // The start key is taken before the build, while the caret is still at the insertion point.
    const bool beforeOk = before.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index) != 0;
    raw->SetOptions(tab, leaderStyle, 0, groups);
    UpdateIndexEntryFields(doc);
    caret->HideCaret();
    const int built = raw->Build(caret->m_line, caret->m_index);
    // Recording must be back on before PushGeneratedStep, which pushes the records for the whole
    // insertion.
    if (undo)
        undo->m_recording = recording;
    if (!built) {
        DropField(doc, id);
        caret->ShowCaret();
        return 0;
    }
    PushGeneratedStep(doc, caret, before, beforeOk, watch, kIdsInsertIndex, nullptr);
    caret->ShowCaret();
    return 1;
}

int RunInsertIndex(TCZelOp* op)
{
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!caret || !doc || caret->m_mode == TCCaret::kNone)
        return 0;
    TCIndexDlg r;
    r.doc = doc;
    // Read-only documents are not turned away here; InsertIndex refuses them after the dialog.
    if (fw::ui::RunDialog(TCIndexDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    return InsertIndex(caret, r.tab != 0, r.leader, r.group != 0);
}
