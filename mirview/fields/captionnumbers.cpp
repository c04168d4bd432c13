// Caption numbers: the renumbering of one label's captions in page order and the chapter text
// taken from the numbered heading before a caption; and the sequence field's update.
#include <algorithm>

#include "caret/position.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "fields/captions.h"
#include "fields/fieldarray.h"
#include "fields/sequencefield.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/captionset.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/style.h"

namespace {

// The comparisons are strict, so rectangles that merely share an edge do not overlap: a right edge
// of 3000 against a left edge of 3000 gives false.
bool Intersects(const TRect& a, const TRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The line above the caption at which the chapter search starts.
TCLine* SearchStart(CZelDoc* doc, const TCFrame* caption)
{
    TCPage* page = caption->GetPage();
    TCPageArray* pages = doc->GetPageArray();
    if (!page || !pages)
        return nullptr;
    // With columns in the page's layout the search starts in one of its body frames, otherwise at
    // the end of an earlier page. A null result leaves GetChapterNumber with its fallback.
    if (page->m_layout.m_columnCount[0] != 0) {
        TCFrameList& bodies = page->GetBodyFrames();
        TCFrame* chosen = nullptr;
        for (TCFrame* f = bodies.GetFirst(); f && !chosen; f = bodies.GetNext(f))
            if (Intersects(f->m_rect, caption->m_rect))
                chosen = f;
        // No body frame overlaps the caption, so the nearest is taken, by top edge and then by
        // left edge. For a caption at left 6000, top 5000 and columns at top 1500, left 1000 and
        // 6200, the first pass picks column one (3500 is below 5000) and the second moves on to
        // column two (distance 5000, then 200).
        if (!chosen) {
            int32_t best = caption->m_rect.top;
            TCFrame* lastNear = nullptr;
            for (TCFrame* f = bodies.GetFirst(); f; f = bodies.GetNext(f)) {
                const int32_t d = std::abs(f->m_rect.top - caption->m_rect.top);
                if (d < best) {
                    best = d;
                    chosen = f;
                }
                // Ties count here, unlike above: lastNear ends up as the last of several columns
                // with the same top, so the left-edge pass does not stop before it has compared
                // them.
                if (d <= best)
                    lastNear = f;
            }
            int32_t bestLeft = caption->m_rect.left;
            for (TCFrame* f = bodies.GetFirst(); f; f = bodies.GetNext(f)) {
                const int32_t d = std::abs(f->m_rect.left - caption->m_rect.left);
                if (d < bestLeft) {
                    bestLeft = d;
                    chosen = f;
                }
                if (f == lastNear)
                    break;
            }
        }
        if (!chosen || !chosen->GetLineList())
            return nullptr;
        if (chosen->m_type == TCFrame::kBodyText && chosen->GetLineList() && !chosen->GetLastLine())
            return nullptr;
        TCLine* l = chosen->GetLastLine();
        // A line stands above the caption when its top, the frame's top plus the line's offset, is
        // smaller than the caption's; a line starting at the same height is passed over.
        while (l && chosen->m_rect.top + l->GetY() >= caption->m_rect.top)
            l = chosen->GetLineList()->GetPrev(l);
        if (l)
            return l;
        // Nothing of that frame stands above the caption: the text before it does.
        TCLine* first = chosen->GetFirstLine();
        return first && first->GetOwner() ? first->GetOwner()->GetPrevLine(first) : nullptr;
    }
    // Page numbers count from 1 and array indexes from 0: for page 5 the loop begins at index 3,
    // which is page 4. Pages without a last line are skipped.
    for (int n = page->m_pageNumber - 1; n >= 1; --n)
        if (TCPage* p = pages->GetAt(n - 1))
            if (TCLine* last = p->GetLastLine())
                return last;
    return nullptr;
}

bool Numbers(const TCBullet* b)
{
    if (!b)
        return false;
    // Only a single-level bullet is judged by its kind; one with several levels counts as
    // numbering whatever they hold.
    if (b->levelCount == 1)
        if (const TCBulletLevel* level = b->GetLevel(0);
            level && (level->kind == TCBulletLevel::kKindNothing || level->kind == TCBulletLevel::kKindSymbol))
            return false;
    return true;
}

} // namespace

QString TCCapEnv::GetChapterNumber(CZelDoc* doc, const TCFrame* caption) const
{
    const QString fallback = QStringLiteral("0") + GetChapterSeparator();
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    TCLine* l = doc && caption && op ? SearchStart(doc, caption) : nullptr;
    // The walk goes back one paragraph at a time and the nearest one passing all the tests wins.
    // The bound of 4194304 steps ends the loop even if the chain of lines does not.
    for (int guard = 0; l && l->GetOwner() && guard < (1 << 22); ++guard) {
        TCLine* p = FindParagraphStart(l);
        if (!p)
            break;
        TCBullet* bullet = GetLineBullet(doc, p, true);
        QString text;
        if (doc->GetStyleAttArray()->FindById(p->GetStyleNumber()) && Numbers(bullet) &&
            p->GetOutlineLevel() == m_chapterLevel && op->MakeBulletText(p, *bullet, 0, text, 0, 0, 0) &&
            !text.isEmpty())
            return text + GetChapterSeparator();
        l = p->GetOwner() ? p->GetOwner()->GetPrevLine(p) : nullptr;
    }
    return fallback;
}

void TCCapEnv::RenumberCaptions(CZelDoc* doc, int updateFlag) const
{
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    TCFrameList* anchored = doc ? doc->GetAnchoredFrameList() : nullptr;
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    if (!pages || !anchored || !fields)
        return;
    std::vector<TCFrame*> frames;
    for (int p = 0; p < pages->GetSize(); ++p) {
        // Sorting is confined to the frames from this index on, so captions of earlier pages keep
        // their place in front.
        const size_t start = frames.size();
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
            if (f->GetPage() != pages->GetAt(p) || GetCaptionState(f) != 1)
                continue;
            // The new frame goes before the first one that is lower, or equally high and further
            // right. Frames with equal corners keep their list order.
            auto at = std::find_if(frames.begin() + ptrdiff_t(start), frames.end(), [&](const TCFrame* g) {
                return g->m_rect.top > f->m_rect.top || (g->m_rect.top == f->m_rect.top && g->m_rect.left > f->m_rect.left);
            });
            frames.insert(at, f);
        }
    }
    int counter = 0;
    QString remembered;
    bool first = true;
    for (TCFrame* f : frames) {
        for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (!(n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20)))
                    continue;
                auto* seq = dynamic_cast<TCField_Sequence*>(fields->FindById(n->value));
                if (!seq || seq->GetLabel() != m_label)
                    continue;
                int value = 0;
                QString chapter;
                // Values count from 0. With chapter numbering a changed chapter text restarts
                // them: chapters "1-", "1-", "2-" give 0, 1, 0, while without it the same three
                // captions get 0, 1, 2.
                if (m_chapterNumbering) {
                    chapter = GetChapterNumber(doc, f);
                    if (first || chapter != remembered) {
                        remembered = chapter;
                        value = 0;
                        counter = 1;
                    } else {
                        value = counter++;
                    }
                } else {
                    value = counter++;
                }
                first = false;
                seq->SetSequenceIndex(value);
                seq->SetResultText(FormatCaptionText(value, chapter));
                // The position lies one past the start mark at i. A zero updateFlag, as
                // RunCaptionSheet passes, keeps the change out of the undo history.
                fields->UpdateFieldAt(TCPosition(l, i + 1), seq->GetId(), updateFlag ? kUndoRecord : kUndoNone);
            }
        }
    }
}

// The document is found through the line, not through op, so a null line returns 0 just as a
// read-only document does.
int TCField_Sequence::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    if (!doc || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    return TCField::Update(op, line, index, undo);
}
