/*
 * Gives paragraphs the outline styles and then reshapes those styles to look like the text they
 * were given to. Paragraphs are first chosen by their numbering bullet and outline level; only
 * when none qualifies are they ranked by character size, the largest becoming level 1. Both ways
 * feed one tally of style and character attribute pairs, and the last pass copies the most used
 * attribute's faces and sizes into each style. The tally must therefore be complete before any
 * style is changed.
 */
#include "fields/outlinestyles.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "fields/generatedtext.h"
#include "framework/gdi/muldiv.h"
#include "framework/strings.h"
#include "model/bulletquery.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/style.h"
#include "model/textatt.h"

namespace {

constexpr unsigned kIdsOutlineStem = 21025;

TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

struct TCParagraph {
    TCLine* first;
    TCLine* last;
};

// Groups the chain of body lines into first and last line pairs. The very first line opens a
// paragraph even if it is not marked as a paragraph start, so out.back() is never called on an
// empty vector.
std::vector<TCParagraph> Paragraphs(CZelDoc* doc)
{
    std::vector<TCParagraph> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextInChain(l)) {
        if (l->IsParagraphFirst() || out.empty())
            out.push_back({l, l});
        else
            out.back().last = l;
    }
    return out;
}

// Counts of (style id, character attribute) pairs, in the order they were first met.
class TCTally {
public:
    void Count(uint16_t style, uint16_t attr)
    {
        // The style fills the high 16 bits and the attribute the low ones: style 2 with attribute
        // 5 gives 0x00020005. The cast widens the style before the shift.
        const uint32_t key = (uint32_t(style) << 16) | attr;
        auto it = m_index.find(key);
        if (it == m_index.end()) {
            m_index.emplace(key, m_pairs.size());
            m_pairs.push_back({style, attr, 1});
        } else {
            ++m_pairs[it->second].count;
        }
    }
    // The most frequent attribute of the style (the later pair on equal counts); -1 for none.
    int MostUsed(uint16_t style) const
    {
        int best = -1, count = 0;
        for (const auto& p : m_pairs)
            if (p.style == style && p.count >= count) {
                best = p.attr;
                count = p.count;
            }
        return best;
    }

private:
    struct Pair {
        uint16_t style, attr;
        int count;
    };
    std::vector<Pair> m_pairs;
    std::map<uint32_t, size_t> m_index;
};

TCStyleAtt* OutlineStyle(CZelDoc* doc, int level)
{
    const QString stem = fw::LoadResourceString(kIdsOutlineStem);
    return stem.isEmpty() ? nullptr : doc->GetStyleAttArray()->FindByName(stem + QString::number(level));
}

// Styles the lines from first through last inclusive; the test after the assignment keeps the walk
// out of the next paragraph.
void GiveStyle(const TCParagraph& p, uint16_t id)
{
    for (TCLine* l = p.first; l; l = NextInChain(l)) {
        l->SetStyleNumber(id);
        if (l == p.last)
            break;
    }
}

// A bullet definition that numbers: not a one-item definition of the nothing or symbol kinds.
bool Numbers(const TCBullet* b)
{
    if (!b)
        return false;
    if (b->levelCount == 1)
        if (const TCBulletLevel* level = b->GetLevel(0);
            level && (level->kind == TCBulletLevel::kKindNothing || level->kind == TCBulletLevel::kKindSymbol))
            return false;
    return true;
}

} // namespace

// Returns the paragraph's size divided by 20 if its counted characters share one Hangul and Latin
// size pair and the first is larger than attribute 0's Hangul size; otherwise 0, which callers
// read as "not a heading candidate".
int UniformParagraphSize(CZelDoc* doc, const TCTextAttArray& atts, const TCCharNodeArray* nodes)
{
    if (!nodes)
        return 0;
    const uint16_t base = atts.GetAtOrDefault(0).GetHangulSize();
    int firstAttr = -1;
    uint16_t size = 0;
    for (int i = 0; i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (n.IsMarkContinuation(static_cast<fw::Document*>(doc)) || !IsGeneratedTextSource(n) ||
            IsGeneratedParagraphEnd(&n))
            continue;
        const TCTextAtt& att = atts.GetAtOrDefault(n.attr);
        if (firstAttr < 0) {
            firstAttr = n.attr;
            // A code above 0xFF takes the Hangul size, others the Latin one: 0xAC00 >> 8 is 0xAC,
            // while 'A' (0x41) gives 0.
            size = (GeneratedNodeChar(n) >> 8) ? att.GetHangulSize() : att.GetLatinSize();
            if (size <= base)
                return 0;
            continue;
        }
        // Different attributes are accepted as long as both sizes agree, so a change of face alone
        // does not disqualify the paragraph.
        if (n.attr != firstAttr) {
            const TCTextAtt& first = atts.GetAtOrDefault(uint32_t(firstAttr));
            if (att.GetHangulSize() != first.GetHangulSize() || att.GetLatinSize() != first.GetLatinSize())
                return 0;
        }
    }
    return firstAttr < 0 ? 0 : fw::MulDiv(size, 1, 20);
}

void AssignOutlineStyles(CZelDoc* doc, int maxLevel)
{
    if (!doc || !doc->GetStyleAttArray())
        return;
    const std::vector<TCParagraph> paragraphs = Paragraphs(doc);
    TCTally tally;
    int levelsUsed = 0;
    bool numbered = false;
    for (const TCParagraph& p : paragraphs) {
        // Outline levels count from 0, while style names and maxLevel count from 1.
        const int level = p.first->GetOutlineLevel() + 1;
        if (!Numbers(GetLineBullet(doc, p.first, true)) || level > maxLevel)
            continue;
        // Set before the style lookup, so a numbered paragraph whose style is absent still rules
        // out the ranking by size.
        numbered = true;
        levelsUsed = std::max(levelsUsed, level);
        TCStyleAtt* style = OutlineStyle(doc, level);
        if (!style)
            continue;
        GiveStyle(p, style->m_id);
        // The sample is the first node of the last line that is not numbering, so the number's own
        // look is not tallied. If there is none, attribute 0 is counted.
        const TCCharNode* pick = nullptr;
        for (int i = 0; i < p.last->GetCharCount() && !pick; ++i)
            if (!IsNumberingNode(p.last->GetCharNode(uint16_t(i))))
                pick = p.last->GetCharNode(uint16_t(i));
        tally.Count(style->m_id, pick ? pick->attr : 0);
    }
    if (!numbered) {
        std::vector<int> sizes(paragraphs.size(), 0);
        std::set<int, std::greater<int>> distinct;
        int candidates = 0;
        for (size_t k = 0; k < paragraphs.size(); ++k) {
            // Only the first line's nodes are measured.
            sizes[k] = UniformParagraphSize(doc, *doc->GetTextAttArray(), paragraphs[k].first->GetNodes());
            if (sizes[k]) {
                ++candidates;
                distinct.insert(sizes[k]);
            }
        }
        // Too many large paragraphs mean size does not mark headings: 3 of 4 is 75 percent and
        // stops here, 7 of 10 is 70 and goes on. Testing for zero candidates first also avoids
        // dividing by zero in an empty list. Nothing has been changed yet, so the modified mark
        // stays untouched.
        if (candidates == 0 || fw::MulDiv(candidates * 100, 1, int(paragraphs.size())) > 70)
            return;
        levelsUsed = std::min(maxLevel, int(distinct.size()));
        const std::vector<int> order(distinct.begin(), distinct.end());
        for (size_t k = 0; k < paragraphs.size(); ++k) {
            if (!sizes[k])
                continue;
            // The set is sorted in descending order, so the position is the level: sizes 15, 20,
            // 15 give order {20, 15} and ranks 2, 1, 2. Ranks beyond levelsUsed get no style.
            const int rank = int(std::find(order.begin(), order.end(), sizes[k]) - order.begin()) + 1;
            TCStyleAtt* style = rank <= levelsUsed ? OutlineStyle(doc, rank) : nullptr;
            if (!style)
                continue;
            GiveStyle(paragraphs[k], style->m_id);
            const TCCharNode* first = paragraphs[k].first->GetCharNode(0);
            tally.Count(style->m_id, first ? first->attr : 0);
        }
    }
    for (int n = 1; n <= levelsUsed; ++n) {
        TCStyleAtt* style = OutlineStyle(doc, n);
        if (!style)
            break;
        // A level below the deepest may have no paragraphs. With only levels 1 and 3 in use, level
        // 2 yields -1, which is raised to attribute 0.
        const int attr = tally.MostUsed(style->m_id);
        const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(uint32_t(std::max(attr, 0)));
        style->m_textAtt.SetHangulFace(att.GetHangulFace());
        style->m_textAtt.SetLatinFace(att.GetLatinFace());
        style->m_textAtt.SetHangulSize(att.GetHangulSize());
        style->m_textAtt.SetLatinSize(att.GetHangulSize());
        style->m_flags |= TCStyleAtt::kFlagUsed;
    }
    doc->SetModifiedMark(true);
}
