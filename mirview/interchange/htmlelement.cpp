/*
 * Implements the tree that HTML elements form: each element owns its children, and walks over a
 * subtree run on a local work list instead of recursion. AddChild, TakeChild and DeleteTree change
 * ownership, while SetParentLinks, MarkContext, ResolveSizes and PruneHidden write into the
 * elements or drop some of them. FindSingleFrame and ContainsFrame only look, and do not count
 * tables that MarkContext has flagged. Parent links are plain pointers set by one walk, so a child
 * added later has none until it runs again.
 */
#include "interchange/htmlelement.h"

#include <utility>

#include "framework/gdi/muldiv.h"
#include "interchange/htmlreaderstate.h"

void CHtmlCommonAttributes::Clear()
{
    for (int i = 0; i < 6; ++i) {
        present[i] = false;
        values[i].clear();
    }
}

CHtmlElement::~CHtmlElement() { DeleteTree(); }

bool CHtmlElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    // The group is read before the move below, which leaves child null.
    if (child->kind == HEK_VML_GROUP)
        HtmlReaderState().currentGroup = child->EnclosingGroup();
    children.push_back(std::move(child));
    return true;
}

void CHtmlElement::WriteHtml(CHtmlTextBuffer&, TCZelOp*, CHtmlElement*, int) {}

bool CHtmlElement::GetSizeSpec(int&, int&) const { return false; }

std::unique_ptr<CHtmlElement> CHtmlElement::TakeChild(int index)
{
    // The pointer is moved out first, because erase destroys whatever the slot still holds; index
    // must lie within the count.
    std::unique_ptr<CHtmlElement> child = std::move(children[size_t(index)]);
    children.erase(children.begin() + index);
    return child;
}

void CHtmlElement::DeleteTree()
{
    // Children are detached before they go, so each destructor meets an empty array and the
    // depth of the tree never reaches the call stack.
    std::vector<std::unique_ptr<CHtmlElement>> work = std::move(children);
    children.clear();
    children.shrink_to_fit();
    while (!work.empty()) {
        std::unique_ptr<CHtmlElement> e = std::move(work.back());
        work.pop_back();
        // The children join the work list before e is destroyed at the end of this pass, so its
        // destructor has nothing to descend into.
        for (auto& c : e->children)
            work.push_back(std::move(c));
        e->children.clear();
    }
}

void CHtmlElement::SetCommonAttributes(const CHtmlCommonAttributes* attrs)
{
    if (!attrs)
        return;
    // Text gives a null string for a missing attribute, so a given record also wipes values set
    // earlier.
    className = attrs->Text(0);
    dir = attrs->Text(1);
    id = attrs->Text(2);
    lang = attrs->Text(3);
    style = attrs->Text(4);
    title = attrs->Text(5);
    direction = dir.compare(QLatin1String("RTL"), Qt::CaseInsensitive) == 0   ? 5
                : dir.compare(QLatin1String("LTR"), Qt::CaseInsensitive) == 0 ? 1
                                                                                : 0;
}

void CHtmlElement::PassLink(const CHtmlElement* enclosingLink)
{
    inLink = 1;
    link = enclosingLink;
}

void CHtmlElement::SetParentLinks()
{
    std::vector<CHtmlElement*> work{this};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        for (auto& c : e->children) {
            c->parent = e;
            work.push_back(c.get());
        }
    }
}

void CHtmlElement::MarkContext()
{
    std::vector<CHtmlElement*> work{this};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        e->context = 1;
        for (auto& c : e->children)
            work.push_back(c.get());
    }
}

void CHtmlElement::ResolveSizes(int givenWidth, int givenHeight)
{
    struct Step {
        CHtmlElement* e;
        int w, h;
    };
    std::vector<Step> work{{this, givenWidth, givenHeight}};
    while (!work.empty()) {
        // Copied, since the push_back calls below may move the vector's storage.
        const Step s = work.back();
        work.pop_back();
        for (auto& child : s.e->children) {
            int sw = 0, sh = 0;
            // An element without a size of its own keeps its width and height fields and hands the
            // enclosing size on to its children.
            if (!child->GetSizeSpec(sw, sh)) {
                work.push_back({child.get(), s.w, s.h});
                continue;
            }
            int w;
            // Zero, -999999 and -1 take over the enclosing width; another negative value is a
            // percentage, so -50 inside 9638 gives 9638 * -50 / -100 = 4819.
            if (sw == 0 || sw == -999999 || sw == -1)
                w = s.w;
            else if (sw < 0)
                w = fw::MulDiv(s.w, sw, -100);
            else
                w = sw;
            int h;
            // Directly under the root an unspecified height becomes 240 twips rather than the
            // height given to the walk; deeper down the enclosing height is used.
            if (sh == 0 || sh == -999999)
                h = s.e->kind == HEK_ROOT ? 240 : s.h;
            else if (sh < 0)
                h = fw::MulDiv(s.h, sh, -100);
            else
                h = sh;
            child->width = w;
            child->height = h;
            work.push_back({child.get(), w, h});
        }
    }
}

void CHtmlElement::PruneHidden()
{
    std::vector<CHtmlElement*> work{this};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        // The index moves on only when a child stays, because erase shifts the next child into the
        // same slot. The starting element itself is not tested.
        for (size_t i = 0; i < e->children.size();) {
            if (e->children[i]->hidden) {
                std::unique_ptr<CHtmlElement> gone = std::move(e->children[i]);
                e->children.erase(e->children.begin() + qsizetype(i));
                continue;
            }
            work.push_back(e->children[i].get());
            ++i;
        }
    }
}

CHtmlElement* CHtmlElement::UnwrapNestedTable()
{
    CHtmlElement* table = this;
    for (;;) {
        // Each step needs exactly one row with exactly one cell whose only child is a table; at
        // the first mismatch the last table reached is the answer, which may be the starting
        // element.
        if (table->children.size() != 1)
            return table;
        CHtmlElement* row = table->children.front().get();
        if (row->kind != HEK_ROW || row->children.size() != 1)
            return table;
        CHtmlElement* cell = row->children.front().get();
        if (cell->kind != HEK_CELL || cell->children.size() != 1)
            return table;
        CHtmlElement* inner = cell->children.front().get();
        if (inner->kind != HEK_TABLE)
            return table;
        table = inner;
    }
}

TCFrame* CHtmlElement::FindSingleFrame()
{
    const auto own = [](CHtmlElement* e) -> TCFrame* {
        // A flagged table, or one that reports no frame, gives null here and is searched like any
        // other element.
        return e->kind == HEK_TABLE && !e->context ? e->InsertedTableFrame() : nullptr;
    };
    if (TCFrame* f = own(this))
        return f;
    // Each level remembers the next child and the result of the last child searched; a frame
    // followed by any further child makes the level's answer null.
    struct Level {
        CHtmlElement* e;
        size_t next;
        TCFrame* last;
    };
    std::vector<Level> work{{this, 0, nullptr}};
    TCFrame* result = nullptr;
    while (!work.empty()) {
        Level& top = work.back();
        if (top.next == top.e->children.size()) {
            result = top.last;
            work.pop_back();
            if (work.empty())
                break;
            Level& up = work.back();
            up.last = result;
            // A frame found deeper counts only if it came from the last child here; moving next to
            // the end skips the remaining children and leaves null.
            if (result && up.next < up.e->children.size()) {
                up.next = up.e->children.size();
                up.last = nullptr;
            }
            continue;
        }
        CHtmlElement* child = top.e->children[top.next++].get();
        if (TCFrame* f = own(child)) {
            top.last = f;
            // For the children table, text the table's frame is dropped and the level gives null;
            // for text, table it stands.
            if (top.next < top.e->children.size()) {
                top.next = top.e->children.size();
                top.last = nullptr;
            }
            continue;
        }
        work.push_back({child, 0, nullptr});
    }
    return result;
}

bool CHtmlElement::ContainsFrame()
{
    std::vector<CHtmlElement*> work{this};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        if (e->kind == HEK_TABLE && !e->context)
            return true;
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            work.push_back(it->get());
    }
    return false;
}
