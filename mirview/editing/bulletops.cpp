// Bullets and outline numbering of the editing engine: putting a symbol bullet or numbering on
// the paragraphs of the caret or block (the paragraph's bullet index, level and indents, and the
// generated text at its start), taking them off, renumbering the paragraphs that follow, and
// moving paragraphs one outline level deeper or higher.
#include "editing/zelop.h"

#include <algorithm>

#include "app/appenv.h"
#include "dialogs/bullet.h"
#include "editing/charedit.h"
#include "editing/format_p.h"
#include "editing/formatservices.h"
#include "framework/prompt.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/style.h"
#include "model/fonttable.h"
#include "model/paraatt.h"
#include "model/textatt.h"

using namespace fmt_p;

namespace {

constexpr int kCallerRecords = 2; // the edit primitives leave the undo to us
// Distance by which ChangeDepth moves the left indent for one level when it works without
// numbering.
constexpr int kDepthStep = 340;
constexpr uint8_t kRestartMark = 0x08; // flag byte 3
constexpr int kMissingSymbolFontMessage = 21543;

// True for what is neither a symbol bullet nor of the outline bullet style; a null bullet gives
// false.
bool IsNumbering(const TCBullet* b) { return b && !b->IsSymbolBullet() && !b->IsOutlineBulletStyle(); }

// Levels of 9 and above read as 0, which keeps the result inside the nine-entry number array in
// MakeBulletText.
int StoredLevel(const TCLine* line)
{
    const int level = line->GetOutlineLevel();
    return level >= 9 ? 0 : level;
}

bool HasRestartMark(const TCLine* line) { return line->GetFlagByte(3) & kRestartMark; }

// The first line of the paragraph before the one that starts at first (across frames).
TCLine* PreviousParagraph(const TCLine* first)
{
    TCLine* p = PrevLine(first);
    return p ? p->GetParagraphFirstLine() : nullptr;
}

// Expects a paragraph's first line and gives the next paragraph's, or null at the end.
TCLine* NextParagraph(TCLine* first)
{
    TCLine* last = first->GetParagraphLastLine();
    return last ? NextLine(last) : nullptr;
}

// Index of the first generated node after the prefix, and the count of generated nodes there.
int NumberingRun(const TCLine* line, int& count)
{
    const int start = CountBulletPrefixNodes(line);
    count = 0;
    // A line without a node array counts as having no generated text.
    const TCCharNodeArray* nodes = line->GetNodes();
    while (nodes && start + count < nodes->GetSize() && IsNumberingNode(nodes->At(start + count)))
        ++count;
    return start;
}

// The attribute of a paragraph's first text node that is not generated; the first node's
// otherwise.
uint16_t FirstTextAttrIndex(const TCLine* line)
{
    const TCCharNodeArray* nodes = line->GetNodes();
    for (int i = 0; nodes && i < nodes->GetSize(); ++i)
        if ((*nodes)[i].IsText() && !IsNumberingNode(nodes->At(i)))
            return (*nodes)[i].attr;
    return nodes && nodes->GetSize() ? (*nodes)[0].attr : 0;
}

// The attribute of the generated text at a line's start; null without it.
const TCCharNode* FirstNumberingNode(const TCLine* line)
{
    int count = 0;
    const int start = NumberingRun(line, count);
    return count ? line->GetNodes()->At(start) : nullptr;
}

// Full-width symbols take no space after them.
bool FullWidthSymbol(uint32_t c)
{
    if ((c >= 916 && c <= 937) || (c >= 945 && c <= 969) || (c >= 8544 && c <= 8569) || (c >= 12896 && c <= 12918)
        || (c >= 9424 && c <= 9449) || (c >= 9312 && c <= 9326) || (c >= 9670 && c <= 9672))
        return true;
    static constexpr uint32_t kSingles[] = {173, 252, 8213, 8251, 8594, 8658, 8730, 8857, 9632, 9633, 9635, 9650,
                                            9651, 9654, 9655, 9675, 9679, 9733, 9734, 9758};
    return std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles);
}

// The paragraphs the operations act on: the caret's, or every paragraph start of the block.
std::vector<TCLine*> TargetParagraphs(const TCCaret& caret)
{
    // Other caret modes give an empty list. The block's end is recognised by comparing first
    // lines, so a block that ends in the middle of a paragraph still includes that paragraph.
    std::vector<TCLine*> out;
    if (!caret.m_line)
        return out;
    if (caret.m_mode == TCCaret::kText) {
        out.push_back(caret.m_line->GetParagraphFirstLine());
    } else if (caret.m_mode == TCCaret::kBlock) {
        const Span s = BlockSpan(caret);
        TCLine* last = s.last->GetParagraphFirstLine();
        for (TCLine* p = s.first->GetParagraphFirstLine(); p; p = NextParagraph(p)) {
            out.push_back(p);
            if (p == last)
                break;
        }
    }
    return out;
}

} // namespace

bool IsFullWidthSymbol(uint32_t code) { return FullWidthSymbol(code); }

// ---- queries ----

TCBullet* TCZelOp::GetCurrentBullet(int& level, bool any)
{
    level = 0;
    if (!m_document || !m_document->GetBulletArray() || !m_caret)
        return nullptr;
    for (TCLine* p : TargetParagraphs(*m_caret))
        if (TCBullet* b = GetLineBullet(m_document, p, any)) {
            level = p->GetOutlineLevel();
            return b;
        }
    return nullptr;
}

namespace {
// Looks only at the paragraph holding the caret line, also in a block. GetCurrentBullet, in
// contrast, searches the whole block.
TCBullet* CaretParagraphBullet(TCZelOp& op)
{
    int level = 0;
    if (!op.m_caret || !op.m_caret->m_line || !op.m_document)
        return nullptr;
    if (op.m_caret->m_mode != TCCaret::kText && op.m_caret->m_mode != TCCaret::kBlock)
        return nullptr;
    (void)level;
    return GetLineBullet(op.m_document, op.m_caret->m_line->GetParagraphFirstLine(), true);
}
} // namespace

// The outline bullet style counts as a symbol here, so HasOutlineBullet can be true at the same
// time.
bool TCZelOp::HasSymbolBullet()
{
    const TCBullet* b = CaretParagraphBullet(*this);
    return b && (b->IsSymbolBullet() || b->IsOutlineBulletStyle());
}

bool TCZelOp::HasNumbering() { return IsNumbering(CaretParagraphBullet(*this)); }

bool TCZelOp::HasOutlineBullet()
{
    const TCBullet* b = CaretParagraphBullet(*this);
    return b && b->IsOutlineBulletStyle();
}

bool TCZelOp::HasDefaultBullet(int type)
{
    const TCBullet* b = CaretParagraphBullet(*this);
    return b && b->IsSymbolBullet() && b->type == type;
}

// Symbol types are counted from one and buttons from zero, so type 1 gives 0. The outline style
// gives 6. Numbering gives -1, the same as no bullet.
int TCZelOp::GetBulletButtonIndex()
{
    const TCBullet* b = CaretParagraphBullet(*this);
    if (!b)
        return -1;
    if (b->IsOutlineBulletStyle())
        return 6;
    return b->IsSymbolBullet() ? b->type - 1 : -1;
}

// ---- one paragraph ----

int TCZelOp::SetParagraphBullet(TCLine* line, const TCBullet& bullet, int level, int force)
{
    CZelDoc* doc = m_document;
    TCBulletArray* bullets = doc->GetBulletArray();
    TCParaAttArray* paras = doc->GetParaAttArray();
    TCLine* first = line->GetParagraphFirstLine();
    level = std::clamp(level, 0, 8);
    const int index = bullets->FindOrAdd(bullet);
    TCParaAtt a = paras->GetAt(first->GetParaAttIndex());
    // A level the bullet does not define borrows the positions of level 0; without that one
    // either, both positions are 0.
    const TCBulletLevel* lv = bullet.GetLevel(level);
    if (!lv)
        lv = bullet.GetLevel(0);
    const int n = lv ? lv->numberPos : 0, t = lv ? lv->textPos : 0;
    int left = a.GetLeftIndent(), firstIndent = a.GetFirstIndent();
    // Forced, or with no indents yet, the paragraph takes the level's positions. A number at 300
    // and text at 700 give a left indent of 700 and a first-line indent of -400.
    if (force || (left == 0 && firstIndent == 0)) {
        left = t;
        firstIndent = n - t;
    } else if (n != t) {
        // Otherwise the number goes where the first line began and only the hanging distance comes
        // from the level. With left 1000, first 0 and positions 300 and 700, the result is left
        // 1400 and first -400, so the line still starts at 1000.
        left = left + firstIndent + (t - n);
        firstIndent = n - t;
    }
    left = std::max(0, left);
    // The first line may not start left of 0: left 200 with first -400 becomes first -200.
    if (left + firstIndent < 0)
        firstIndent = -left;
    a.SetLeftIndent(int16_t(std::clamp(left, -32768, 32767)));
    a.SetFirstIndent(int16_t(std::clamp(firstIndent, -32768, 32767)));
    // Puts a tab stop on the left indent, so that a tab after the number leads to where the
    // following lines begin.
    a.SetFirstTabStop(uint16_t(std::clamp(left, 0, 0xFFFF)));
    const uint16_t paraIndex = paras->FindOrAdd(a);
    for (TCLine* l = first; l; l = NextLine(l)) {
        // Stored plus one, because 0 on a line means no bullet.
        l->SetBulletNumber(uint16_t(index + 1));
        l->SetParaAttIndex(paraIndex);
        l->SetOutlineLevel(level);
        MarkLineRelayout(l);
        if (l->IsParagraphLast())
            break;
    }
    return left;
}

// Takes the bullet off the paragraph's lines and undoes the hanging indent. The generated text is
// not removed here; DeleteBullets calls RemoveBulletText first.
void TCZelOp::ClearParagraphBullet(TCLine* line, int level)
{
    CZelDoc* doc = m_document;
    TCParaAttArray* paras = doc->GetParaAttArray();
    TCLine* first = line->GetParagraphFirstLine();
    TCParaAtt a = paras->GetAt(first->GetParaAttIndex());
    // The text moves back to where the number started: left 700 with first -400 becomes left 300
    // with first 0. A positive first-line indent is left alone.
    if (a.GetFirstIndent() < 1) {
        a.SetLeftIndent(int16_t(std::max(0, a.GetLeftIndent() + a.GetFirstIndent())));
        a.SetFirstIndent(0);
    }
    first->SetNumberingValue(0);
    const uint16_t index = paras->FindOrAdd(a);
    for (TCLine* l = first; l; l = NextLine(l)) {
        l->SetBulletNumber(0);
        if (index != first->GetParaAttIndex() || l != first) {
            l->SetParaAttIndex(index);
            l->SetOutlineLevel(level);
        }
        MarkLineRelayout(l);
        if (l->IsParagraphLast())
            break;
    }
    first->SetParaAttIndex(index);
    first->SetOutlineLevel(level);
}

// Deletes the run of generated nodes after the prefix and returns how many there were, 0 if none.
// The bullet number on the lines stays, so the paragraph still belongs to its list.
int TCZelOp::RemoveBulletText(TCLine* line, int undo)
{
    if (!line)
        return 0;
    TCLine* first = line->GetParagraphFirstLine();
    int count = 0;
    const int start = NumberingRun(first, count);
    if (!count)
        return 0;
    // With undo 0 the deletion is not recorded, because the calling operation records the change
    // as a whole.
    DeleteChars(m_document, first, start, count, 0, undo ? kUndoRecord : kCallerRecords);
    MarkLineRelayout(first);
    // A caret behind the number moves back with its text, and one inside the number lands at its
    // start. With start 0 and 3 nodes removed, index 5 becomes 2 and index 2 becomes 0. The
    // block's anchor is treated alike below.
    if (m_caret && m_caret->m_line == first && m_caret->m_index > start)
        m_caret->m_index = uint16_t(std::max(start, m_caret->m_index - count));
    if (m_caret && m_caret->m_anchorLine == first && m_caret->m_anchorIndex > start)
        m_caret->m_anchorIndex = uint16_t(std::max(start, m_caret->m_anchorIndex - count));
    return count;
}

namespace {

// Paragraphs of one style that brings its own numbering make one list, whichever entry of the
// bullet table each of them points at.
bool SameNumberingStyle(CZelDoc* doc, const TCLine* p, const TCLine* line)
{
    const TCStyleAttArray* styles = doc ? doc->GetStyleAttArray() : nullptr;
    if (!styles || p->GetStyleNumber() != line->GetStyleNumber())
        return false;
    // The shared style must carry a bullet itself; an ordinary style shared by two paragraphs does
    // not join them into one list.
    const TCStyleAtt* style = styles->FindById(p->GetStyleNumber());
    return style && style->GetBullet();
}

} // namespace

// Walks back to the nearest paragraph that settles the number for one level. After "2" at level 0,
// a paragraph at level 1 gets 2 for level 0 and 1 for level 1. The next one gets 2 and 2. The
// result relies on earlier paragraphs having their numbering values stored already.
int TCZelOp::ComputeLevelNumber(TCLine* line, int level, int paragraphLevel, int /*continueFlag*/)
{
    CZelDoc* doc = m_document;
    const uint16_t own = line->GetBulletNumber();
    for (TCLine* p = PreviousParagraph(line); p; p = PreviousParagraph(p)) {
        TCBullet* b = GetLineBullet(doc, p, true);
        // Paragraphs without a bullet or with a symbol do not interrupt the count.
        if (!b || b->IsSymbolBullet())
            continue;
        const int pl = StoredLevel(p);
        if (p->GetBulletNumber() == own || SameNumberingStyle(doc, p, line)) {
            // A shallower paragraph of the same list starts this level again at 1. Deeper ones
            // match neither test and are passed over.
            if (pl < level)
                return 1;
            // Only the paragraph's own level counts on; an enclosing level repeats the number
            // already in force.
            if (pl == level)
                return p->GetNumberingValue() + (level == paragraphLevel ? 1 : 0);
        } else if (pl < level) {
            // A shallower paragraph of another list also ends the search, while one at the same or
            // a deeper level is passed over.
            return 1;
        }
    }
    // A literal number text of a deeper paragraph names the number of this level.
    for (TCLine* p = PreviousParagraph(line); p; p = PreviousParagraph(p)) {
        if (p->GetBulletNumber() != own || StoredLevel(p) <= level)
            continue;
        TCBullet* b = GetLineBullet(doc, p, true);
        const TCBulletLevel* lv = b ? b->GetLevel(level) : nullptr;
        if (!lv || lv->kind != 0)
            continue;
        QString text;
        // Only the first 20 nodes at most are read, enough for the number at the paragraph's
        // start.
        if (const TCCharNodeArray* nodes = p->GetNodes())
            nodes->GetText(doc, text, 0, std::min(20, nodes->GetSize()), true, true, true, true);
        // Splits at the full stop: from "3.2.1" level 1 takes "2". Parts that are not positive
        // numbers are ignored.
        const QStringList parts = text.split(QChar(46));
        if (level < parts.size()) {
            bool ok = false;
            const int v = parts[level].trimmed().toInt(&ok);
            if (ok && v > 0)
                return v;
        }
        // Only the nearest paragraph that qualifies is read, even when its text gives no number.
        break;
    }
    return 1;
}

// Works out a number for each level the bullet shows, stores the paragraph's own one on its first
// line and composes the text. The stored value is what ComputeLevelNumber reads for later
// paragraphs, so paragraphs have to be handled from top to bottom.
bool TCZelOp::MakeBulletText(TCLine* line, TCBullet& bullet, int forcedNumber, QString& text, int /*option1*/,
    int /*option2*/, int continueFlag, int* numbersOut)
{
    const int level = StoredLevel(line);
    // Levels outside the shown chain keep the value 1.
    int numbers[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int firstShown = bullet.GetChainStart(level);
    // A forced number replaces only the paragraph's own level; enclosing levels are still looked
    // up.
    for (int lv = std::max(0, firstShown); lv <= level; ++lv)
        numbers[lv] = lv == level && forcedNumber > 0 ? forcedNumber
                                                      : ComputeLevelNumber(line, lv, level, continueFlag);
    if (numbersOut)
        std::copy(std::begin(numbers), std::end(numbers), numbersOut);
    // A number of 0 gives no text and leaves the stored value unchanged. Callers then insert
    // nothing.
    if (numbers[level] == 0)
        return false;
    line->GetParagraphFirstLine()->SetNumberingValue(uint16_t(numbers[level]));
    bullet.ComposeNumberText(text, level, numbers, true, true);
    return true;
}

// Makes the following lines begin exactly below the first character after the number. The callers
// use it when the separator is a space, whose end depends on the width of the number.
void TCZelOp::AlignTextAfterNumber(TCLine* line)
{
    CZelDoc* doc = m_document;
    TCLine* first = line->GetParagraphFirstLine();
    int count = 0;
    const int start = NumberingRun(first, count);
    if (!count)
        return;
    // The new text has to be laid out before its positions can be read.
    ReflowParagraph(doc, first);
    const std::vector<int32_t>& x = first->XPositions();
    // Without a position for the node after the number there is nothing to align to.
    if (size_t(start + count) >= x.size())
        return;
    TCParaAttArray* paras = doc->GetParaAttArray();
    TCParaAtt a = paras->GetAt(first->GetParaAttIndex());
    int textX = x[size_t(start + count)];
    TCFrame* frame = first->GetFrame();
    // In frames other than body text the frame's left edge is taken off, since indents are
    // compared without it.
    if (frame && frame->m_type != TCFrame::kBodyText)
        textX -= frame->m_rect.left;
    // The start of the line stays put while the left indent moves to the text. With a start of 300
    // and text at 720, left becomes 720 and first -420.
    const int lineStart = a.GetLeftIndent() + a.GetFirstIndent();
    if (textX <= lineStart)
        return;
    a.SetLeftIndent(int16_t(std::min(textX, 32767)));
    a.SetFirstIndent(int16_t(lineStart - textX));
    const uint16_t index = paras->FindOrAdd(a);
    for (TCLine* l = first; l; l = NextLine(l)) {
        l->SetParaAttIndex(index);
        MarkLineRelayout(l);
        if (l->IsParagraphLast())
            break;
    }
}

namespace {

// Inserts the generated text and its separator at a paragraph's start; the number of nodes
// inserted, -1 when the special symbol font is missing (nothing inserted then).
int InsertGeneratedText(TCZelOp& op, TCLine* first, const QString& text, const TCTextAtt& att, bool usesSymbolFont,
    int separator)
{
    CZelDoc* doc = op.m_document;
    TCTextAttArray* atts = doc->GetTextAttArray();
    TCTextAtt symbolAtt = att;
    if (usesSymbolFont) {
        TCFontEntry font;
        if (!FormatServices().specialSymbolFont || !FormatServices().specialSymbolFont(font)) {
            ShowResourceMessage(kMissingSymbolFontMessage, 0, 0);
            return -1;
        }
        const uint16_t face = uint16_t(doc->GetFontArray()->FindOrAddFont(font));
        symbolAtt.SetHangulFace(face);
        symbolAtt.SetLatinFace(face);
    }
    const uint16_t plain = atts->FindOrAdd(att);
    const uint16_t symbol = usesSymbolFont ? atts->FindOrAdd(symbolAtt) : plain;
    int at = CountBulletPrefixNodes(first);
    int inserted = 0;
    // At most 256 characters of the text are inserted.
    for (int i = 0; i < text.size() && i < 256; ++i) {
        const uint16_t c = text[i].unicode();
        // Only codes above 48 take the symbol font, so characters such as a full stop, code 46,
        // stay in the ordinary one.
        const uint16_t a = usesSymbolFont && c > 48 ? symbol : plain;
        // The flag marks the node as generated. NumberingRun relies on it to find the text again
        // for removal or replacement.
        InsertCharNode(doc, first, at + inserted, MakeCharNode(c, a, 0, kNumberingTextFlag), kCallerRecords);
        ++inserted;
    }
    // The separator carries the same flag, so it disappears together with the number.
    if (separator) {
        InsertCharNode(doc, first, at + inserted, MakeCharNode(uint32_t(separator), plain, 0, kNumberingTextFlag),
            kCallerRecords);
        ++inserted;
    }
    // A caret exactly at the insertion point moves too, so that it ends up behind the number.
    if (op.m_caret && op.m_caret->m_line == first && op.m_caret->m_index >= at)
        op.m_caret->m_index = uint16_t(op.m_caret->m_index + inserted);
    if (op.m_caret && op.m_caret->m_anchorLine == first && op.m_caret->m_anchorIndex >= at)
        op.m_caret->m_anchorIndex = uint16_t(op.m_caret->m_anchorIndex + inserted);
    return inserted;
}

// The separator after generated text: a space, a tab or none.
int SeparatorFor(const TCBulletLevel* level, int leftIndent, bool fullWidth)
{
    if (!level)
        return 9;
    const bool spaceFlag = level->extraFlag != 0;
    if (!spaceFlag && level->textPos == 0)
        return 0;
    if (fullWidth)
        return 9;
    return spaceFlag || leftIndent < 1 ? 32 : 9;
}

// The text can contain the numbers of enclosing levels, so one shown level of kind 8 is enough to
// need the font.
bool ShownLevelsUseSymbolFont(const TCBullet& bullet, int level)
{
    for (int lv = std::max(0, bullet.GetChainStart(level)); lv <= level; ++lv)
        if (const TCBulletLevel* l = bullet.GetLevel(lv); l && l->kind == 8)
            return true;
    return false;
}

bool NumberingSizeOption() { return FormatServices().numberingSizeOption && FormatServices().numberingSizeOption(); }

// Compose the changed paragraphs, reflowing everything after them.
void ComposeParagraphs(CZelDoc* doc, TCLine* from, TCLine* to)
{
    // Without a start line nothing is done; without an end line only the start line is given as
    // the range.
    if (!from)
        return;
    SetFullRelayout(true);
    ComposeFromLine(doc, from, to ? to : from, 0, 0, nullptr, 0);
    SetFullRelayout(false);
}

} // namespace

// Goes through the paragraphs after the given one and replaces their number text, returning the
// last one rebuilt or null. It runs forward because each number is derived from values stored on
// earlier paragraphs. The paragraph passed in is not changed.
TCLine* TCZelOp::RenumberBullets(TCLine* line)
{
    CZelDoc* doc = m_document;
    if (!doc || !line || !doc->GetBulletArray())
        return nullptr;
    TCLine* lastRebuilt = nullptr;
    for (TCLine* p = NextParagraph(line->GetParagraphFirstLine()); p; p = NextParagraph(p)) {
        TCBullet* shown = GetLineBullet(doc, p, false);
        // Plain paragraphs and symbol bullets are skipped, so numbering further down is still
        // reached.
        if (!IsNumbering(shown))
            continue;
        // A restart mark, or a paragraph without a text node, ends the run; everything from there
        // on keeps its numbers.
        if (HasRestartMark(p) || !p->GetFirstTextNode())
            break;
        // The colouring and composing work on a copy, not on the bullet the paragraph points at.
        TCBullet bullet;
        bullet.CopyFrom(*shown);
        const int level = StoredLevel(p);
        // Read before the removal below, which deletes this node; its attribute gives the new
        // number the old look.
        const TCCharNode* present = FirstNumberingNode(p);
        TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(present ? present->attr : FirstTextAttrIndex(p));
        bullet.ApplyLevelTextAtt(doc->GetFontArray(), att, level, true, false, NumberingSizeOption());
        // The font goes first: a missing one must not strip the numbers the paragraphs show.
        if (ShownLevelsUseSymbolFont(bullet, level)) {
            TCFontEntry font;
            if (!FormatServices().specialSymbolFont || !FormatServices().specialSymbolFont(font)) {
                ShowResourceMessage(kMissingSymbolFontMessage, 0, 0);
                break;
            }
        }
        QString text;
        RemoveBulletText(p, 0);
        // No text is inserted for a number of 0, so such a paragraph stays without one.
        if (!MakeBulletText(p, bullet, 0, text, 0, 0, 1))
            continue;
        const TCBulletLevel* lv = bullet.GetLevel(level);
        // Rebuilt numbers get a space or a tab by the level's flag alone; SeparatorFor's other
        // cases are not used here.
        const int separator = lv && lv->extraFlag ? 32 : 9;
        InsertGeneratedText(*this, p, text, att, ShownLevelsUseSymbolFont(bullet, level), separator);
        if (separator == 32)
            AlignTextAfterNumber(p);
        lastRebuilt = p;
    }
    return lastRebuilt;
}

// ---- applying and removing ----

namespace {

// Frame of the apply and remove operations: undo record, caret hidden, composing afterwards.
// Records the paragraphs' bullets over the span for undo; a record that cannot be made or kept
// clears the history (it could no longer be undone in order).
bool PushBulletRecord(TCZelOp& op, TCUndoManager& undo, const Span& s)
{
    std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateBulletRecord(op.m_document, s.first, s.firstIndex, s.last, s.lastIndex));
    if (r && undo.PushAction(undo::kBullets, r))
        return true;
    undo.Clear();
    return false;
}

// Brackets one operation: the constructor hides block highlight and caret and records undo, the
// destructor lays out the changed range and shows both again. Since the work is in the destructor,
// early returns in the operation get it as well. It needs a caret with a line, which CanApply
// checks beforehand.
class BulletScope {
public:
    BulletScope(TCZelOp& op, bool recordUndo) : m_op(op)
    {
        TCCaret& caret = *op.m_caret;
        m_block = caret.m_mode == TCCaret::kBlock;
        if (m_block)
            caret.ToggleSelectionHighlight();
        caret.HideCaret();
        // First and last line are widened to whole paragraphs for composing, while the undo record
        // gets the exact span.
        const Span s = CaretSpan(caret);
        m_first = s.first->GetParagraphFirstLine();
        m_last = s.last->GetParagraphLastLine();
        TCUndoManager* undo = op.GetUndoManager();
        // Has to come before the first change, since the record takes the paragraphs' state from
        // the document.
        if (recordUndo && UndoOn(undo))
            PushBulletRecord(op, *undo, s);
    }
    ~BulletScope()
    {
        // Renumbering may reach beyond the block, so composing then runs to the last paragraph it
        // rebuilt.
        TCLine* to = m_renumbered ? m_renumbered->GetParagraphLastLine() : m_last;
        ComposeParagraphs(m_op.m_document, m_first, to);
        if (m_block)
            m_op.m_caret->ToggleSelectionHighlight();
        m_op.m_caret->ShowCaret();
    }
    // A copy would compose a second time and toggle the highlight once too often.
    BulletScope(const BulletScope&) = delete;
    BulletScope& operator=(const BulletScope&) = delete;
    void Renumbered(TCLine* last)
    {
        // RenumberBullets returns null if it rebuilt nothing; the range then stays as it was.
        if (last)
            m_renumbered = last;
    }

private:
    TCZelOp& m_op;
    bool m_block = false;
    TCLine* m_first = nullptr;
    TCLine* m_last = nullptr;
    TCLine* m_renumbered = nullptr;
};

// Shared precondition of applying and deleting: a bullet table, a caret in text or block mode, and
// a document that accepts changes.
bool CanApply(TCZelOp& op)
{
    return op.m_document && op.m_document->GetBulletArray() && op.m_caret && op.m_caret->m_line
           && (op.m_caret->m_mode == TCCaret::kText || op.m_caret->m_mode == TCCaret::kBlock)
           && !RefusesChanges(op.m_document);
}

// Only in a block with the option on; a lone caret in an empty paragraph still gets its bullet.
// Empty means no text node, or a first one with code 10.
bool SkipsEmpty(const TCCaret& caret, const TCLine* p)
{
    if (caret.m_mode != TCCaret::kBlock || !FormatServices().skipEmptyParagraphsOption
        || !FormatServices().skipEmptyParagraphsOption())
        return false;
    const TCCharNode* n = p->GetFirstTextNode();
    return !n || (n->IsText() && n->TextCode() == 10);
}

// The look the previous paragraph's number text lends: its attribute, when its bullet's first
// level equals this one's and it starts with numbering text.
const TCTextAtt* PreviousNumberLook(CZelDoc* doc, TCLine* p, const TCBullet& bullet)
{
    TCLine* prev = PreviousParagraph(p);
    if (!prev)
        return nullptr;
    TCBullet* pb = GetLineBullet(doc, prev, false);
    if (!pb || !pb->GetLevel(0) || !bullet.GetLevel(0) || !pb->GetLevel(0)->IsEqual(*bullet.GetLevel(0)))
        return nullptr;
    const TCCharNode* n = FirstNumberingNode(prev);
    return n ? &doc->GetTextAttArray()->GetAtOrDefault(n->attr) : nullptr;
}

// Despite the name the result can be smaller: the larger of the look's two sizes replaces both
// sizes unless it equals the larger present one. A look of 1000 and 900 turns 1200 and 1200 into
// 1000 and 1000, but leaves 1000 and 800 alone.
void TakeLargerSize(TCTextAtt& att, const TCTextAtt& look)
{
    const uint16_t theirs = std::max(look.GetHangulSize(), look.GetLatinSize());
    if (theirs != std::max(att.GetHangulSize(), att.GetLatinSize())) {
        att.SetHangulSize(theirs);
        att.SetLatinSize(theirs);
    }
}

// A stored level without any indent is treated as level 0 unless the caller asks to keep it.
int LevelFor(CZelDoc* doc, TCLine* p, bool keepNonZero)
{
    int level = StoredLevel(p);
    const TCParaAtt& a = doc->GetParaAttArray()->GetAt(p->GetParaAttIndex());
    if (level >= 1 && a.GetFirstIndent() == 0 && a.GetLeftIndent() == 0 && !keepNonZero)
        level = 0;
    return level;
}

} // namespace

// Puts the bullet's level 0 text on each target paragraph. While typing, only the bullet number is
// stored: indents and level stay, existing generated text is not removed and later paragraphs are
// not renumbered.
void TCZelOp::ApplyBullet(const TCBullet& bulletIn, int forceIndent, int typing)
{
    if (!CanApply(*this) || !bulletIn.GetLevel(0))
        return;
    CZelDoc* doc = m_document;
    TCBullet bullet;
    bullet.CopyFrom(bulletIn);
    // The list is fixed before anything changes, so inserting text cannot affect which paragraphs
    // are handled.
    const std::vector<TCLine*> paragraphs = TargetParagraphs(*m_caret);
    BulletScope scope(*this, true);
    TCLine* last = nullptr;
    for (TCLine* p : paragraphs) {
        if (SkipsEmpty(*m_caret, p))
            continue;
        TCTextAtt att = typing ? m_caret->GetInputAttr() : doc->GetTextAttArray()->GetAtOrDefault(FirstTextAttrIndex(p));
        // Following a paragraph with the same bullet, the new one takes over its size, colours and
        // style, so the list looks uniform.
        if (const TCTextAtt* look = PreviousNumberLook(doc, p, bullet)) {
            TakeLargerSize(att, *look);
            att.SetTextColor(look->GetTextColor());
            att.SetStyle(look->GetStyle());
            att.SetBackColor(look->GetBackColor());
            att.SetBackShown(look->GetBackShown());
        }
        bullet.ApplyLevelTextAtt(doc->GetFontArray(), att, 0, typing != 0, false, NumberingSizeOption());
        const int level = LevelFor(doc, p, false);
        int left = doc->GetParaAttArray()->GetAt(p->GetParaAttIndex()).GetLeftIndent();
        if (!typing) {
            // The old text goes before the new is inserted; otherwise the paragraph would show
            // both.
            RemoveBulletText(p, 0);
            left = SetParagraphBullet(p, bullet, level, forceIndent);
        } else {
            const uint16_t index = uint16_t(doc->GetBulletArray()->FindOrAdd(bullet) + 1);
            for (TCLine* l = p; l; l = NextLine(l)) {
                l->SetBulletNumber(index);
                if (l->IsParagraphLast())
                    break;
            }
        }
        QString text;
        bullet.GetLevel(0)->ComposeText(text, 0, true, true, true);
        const bool fullWidth = !text.isEmpty() && FullWidthSymbol(text[0].unicode());
        // Uses the left indent as it is after SetParagraphBullet, not the one before.
        const int separator = SeparatorFor(bullet.GetLevel(0), left, fullWidth);
        InsertGeneratedText(*this, p, text, att, false, separator);
        if (separator == 32)
            AlignTextAfterNumber(p);
        last = p;
    }
    // Paragraphs that gave up their numbers change the count for the numbering below them.
    if (!typing && last)
        scope.Renumbered(RenumberBullets(last));
}

// Numbers the target paragraphs from top to bottom and then renumbers those after them, also while
// typing. ChangeDepth passes recordUndo 0 because it has made its own record, and levelChanged 1
// because the levels are already stored.
void TCZelOp::ApplyOutline(const TCBullet& bulletIn, int start, int typing, int /*option1*/, int option2, int /*unused*/,
    int levelChanged, int recordUndo)
{
    if (!CanApply(*this) || !bulletIn.GetLevel(0))
        return;
    CZelDoc* doc = m_document;
    TCBullet bullet;
    bullet.CopyFrom(bulletIn);
    const std::vector<TCLine*> paragraphs = TargetParagraphs(*m_caret);
    BulletScope scope(*this, recordUndo != 0);
    TCLine* last = nullptr;
    for (TCLine* p : paragraphs) {
        if (SkipsEmpty(*m_caret, p))
            continue;
        const int level = LevelFor(doc, p, option2 != 0);
        // The number text keeps its present colouring while typing, and when the paragraph shows
        // numbering of the same family already.
        bool keepColouring = typing != 0;
        const TCBullet* presentBullet = GetLineBullet(doc, p, false);
        const TCCharNode* presentNode = FirstNumberingNode(p);
        if (!keepColouring && presentNode && presentBullet && !presentBullet->IsSymbolBullet()
            && presentBullet->IsOutlineBulletStyle() == bullet.IsOutlineBulletStyle()) {
            keepColouring = true;
            // If the present number has the colour of the neighbouring level, that colour is taken
            // as the level's and not as the user's, so it is not kept. After a level change the
            // neighbour is the level above, otherwise the one below.
            const int neighbour = levelChanged ? level - 1 : level + 1;
            const TCBulletLevel* next = bullet.GetLevel(neighbour);
            if (next
                && next->charAtt.GetTextColor() == doc->GetTextAttArray()->GetAtOrDefault(presentNode->attr).GetTextColor())
                keepColouring = false;
        }
        TCTextAtt att = typing ? m_caret->GetInputAttr()
                               : doc->GetTextAttArray()->GetAtOrDefault(presentNode && keepColouring ? presentNode->attr
                                                                                                     : FirstTextAttrIndex(p));
        if (const TCTextAtt* look = PreviousNumberLook(doc, p, bullet)) {
            // While typing the neighbour's attribute is taken whole; otherwise only its size, and
            // only if the colouring is not being kept.
            if (typing)
                att = *look;
            else if (!keepColouring)
                TakeLargerSize(att, *look);
        }
        bullet.ApplyLevelTextAtt(doc->GetFontArray(), att, level, keepColouring, option2 != 0, NumberingSizeOption());
        int left = 0;
        if (!typing) {
            // The font is checked before the text is built. If it is missing, the paragraph still
            // gets its bullet and indents but no number, and the remaining paragraphs are left
            // alone.
            if (ShownLevelsUseSymbolFont(bullet, level)) {
                TCFontEntry font;
                if (!FormatServices().specialSymbolFont || !FormatServices().specialSymbolFont(font)) {
                    RemoveBulletText(p, 0);
                    SetParagraphBullet(p, bullet, level, 1);
                    ShowResourceMessage(kMissingSymbolFontMessage, 0, 0);
                    return;
                }
            }
            RemoveBulletText(p, 0);
            left = SetParagraphBullet(p, bullet, level, 1);
        } else {
            const uint16_t index = uint16_t(doc->GetBulletArray()->FindOrAdd(bullet) + 1);
            for (TCLine* l = p; l; l = NextLine(l)) {
                l->SetBulletNumber(index);
                if (l->IsParagraphLast())
                    break;
            }
            left = doc->GetParaAttArray()->GetAt(p->GetParaAttIndex()).GetLeftIndent();
        }
        QString text;
        // The start value goes to the first target paragraph only; the others count on from it, so
        // a start of 5 gives 5, 6, 7 at one level.
        if (!MakeBulletText(p, bullet, p == paragraphs.front() ? start : 0, text, 0, option2, 0))
            continue;
        const bool fullWidth = !text.isEmpty() && FullWidthSymbol(text[0].unicode());
        const int separator = SeparatorFor(bullet.GetLevel(level), left, fullWidth);
        // A negative result means nothing was inserted, and the operation ends; the scope still
        // composes the range.
        if (InsertGeneratedText(*this, p, text, att, ShownLevelsUseSymbolFont(bullet, level), separator) < 0)
            return;
        if (separator == 32)
            AlignTextAfterNumber(p);
        last = p;
    }
    if (last)
        scope.Renumbered(RenumberBullets(last));
}

void TCZelOp::ApplyDefaultBullet(int n, int forceIndent)
{
    TCBulletArray* defaults = GetAppEnv() ? GetAppEnv()->GetBulletArray() : nullptr;
    if (!defaults)
        return;
    // Kept for the whole run of the program and shared by all documents, so n = 0 repeats the
    // bullet used last.
    static int s_lastBullet = 1;
    if (n == 0)
        n = s_lastBullet;
    // Anything outside 1 to 6 falls back to 1; entry n - 1 of the application's table is then
    // applied.
    if (n < 1 || n > 6)
        n = 1;
    s_lastBullet = n;
    if (const TCBullet* b = defaults->GetAt(n - 1)) {
        defaults->current = n - 1;
        ApplyBullet(*b, forceIndent, 0);
    }
}

void TCZelOp::ApplyDefaultNumbering(int n)
{
    TCBulletArray* defaults = GetAppEnv() ? GetAppEnv()->GetBulletArray() : nullptr;
    if (!defaults)
        return;
    // Numbering follows in the same table with an offset of 5, so n = 1 takes entry 6.
    if (const TCBullet* b = defaults->GetAt(n + 5)) {
        defaults->currentNumbering = n + 5;
        ApplyOutline(*b, 0, 0, 0, 0, 0, 0, 1);
    }
}

void TCZelOp::ApplyOutlineNumbering(int start)
{
    int level = 0;
    const TCBullet* own = GetCurrentBullet(level, true);
    // Numbering already in use is applied again with the new start; only without it does the
    // application's current numbering step in.
    if (own && IsNumbering(own)) {
        TCBullet copy;
        copy.CopyFrom(*own);
        ApplyOutline(copy, start, 0, 0, 0, 0, 0, 1);
        return;
    }
    TCBulletArray* defaults = GetAppEnv() ? GetAppEnv()->GetBulletArray() : nullptr;
    if (const TCBullet* b = defaults ? defaults->GetCurrentNumbering() : nullptr) {
        TCBullet copy;
        copy.CopyFrom(*b);
        ApplyOutline(copy, start, 0, 0, 0, 0, 0, 1);
    }
}

// Switches by the caret's paragraph alone: if it has the outline bullet style, the whole selection
// loses its outline, otherwise the selection gets entry 19 of the application's table.
void TCZelOp::ToggleOutline()
{
    if (HasOutlineBullet()) {
        CommandDescription d(GetUndoManager(), 4328);
        DeleteOutline();
        return;
    }
    TCBulletArray* defaults = GetAppEnv() ? GetAppEnv()->GetBulletArray() : nullptr;
    if (const TCBullet* b = defaults ? defaults->GetAt(19) : nullptr) {
        TCBullet copy;
        copy.CopyFrom(*b);
        CommandDescription d(GetUndoManager(), 4327);
        ApplyOutline(copy, 0, 0, 0, 0, 0, 0, 1);
    }
}

namespace {

// Shared by both delete commands. With outlineOnly, symbol bullets stay and the numbering after
// the last changed paragraph is rebuilt; without it, every kind of bullet goes and later
// paragraphs are not renumbered.
void DeleteBullets(TCZelOp& op, bool outlineOnly)
{
    if (!CanApply(op))
        return;
    CZelDoc* doc = op.m_document;
    const bool block = op.m_caret->m_mode == TCCaret::kBlock;
    const std::vector<TCLine*> paragraphs = TargetParagraphs(*op.m_caret);
    BulletScope scope(op, true);
    TCLine* last = nullptr;
    for (TCLine* p : paragraphs) {
        TCBullet* b = GetLineBullet(doc, p, !block);
        if (!b || (outlineOnly && b->IsSymbolBullet()))
            continue;
        int level = p->GetOutlineLevel();
        // A level above 8 is replaced before being stored: by 0 for a lone caret deleting every
        // kind of bullet, by 1 in the other cases.
        if (level > 8)
            level = outlineOnly ? 1 : (block ? 1 : 0);
        op.RemoveBulletText(p, 0);
        op.ClearParagraphBullet(p, level);
        last = p;
    }
    if (outlineOnly && last)
        scope.Renumbered(op.RenumberBullets(last));
}

} // namespace

void TCZelOp::DeleteBullet() { DeleteBullets(*this, false); }

void TCZelOp::DeleteOutline() { DeleteBullets(*this, true); }

// ---- outline depth ----

namespace {

// Moves the paragraphs one level, or to the levels listed, and returns whether anything changed.
// Numbered text gets new levels and is then numbered again as a whole; other text, or any text
// with force, has its left indent shifted directly.
bool ChangeDepth(TCZelOp& op, bool deeper, int force, int recordUndo, const std::vector<uint16_t>* levels)
{
    if (!op.m_document || !op.m_caret || !op.m_caret->m_line
        || (op.m_caret->m_mode != TCCaret::kText && op.m_caret->m_mode != TCCaret::kBlock)
        || RefusesChanges(op.m_document))
        return false;
    CZelDoc* doc = op.m_document;
    TCCaret& caret = *op.m_caret;
    int currentLevel = 0;
    TCBullet* current = op.GetCurrentBullet(currentLevel, true);
    const bool numbered = !force && current && !current->IsSymbolBullet();
    const std::vector<TCLine*> paragraphs = TargetParagraphs(caret);
    if (paragraphs.empty())
        return false;
    TCUndoManager* undo = op.GetUndoManager();
    bool pushed = false;
    TCLine* lastLine = paragraphs.back()->GetParagraphLastLine();
    // Called just before a paragraph may change, so an operation that touches nothing leaves no
    // record. Once a record is in place, further calls do nothing.
    auto pushRecord = [&] {
        if (pushed || !recordUndo || !UndoOn(undo))
            return;
        CommandDescription d(undo, deeper ? 5133 : 5134);
        TCUndoRecord* r = deeper ? TCUndoManager::CreateDeeperLevelRecord(doc, paragraphs.front(), lastLine, 0,
                                       lastLine->GetCharCount())
                                 : TCUndoManager::CreateHigherLevelRecord(doc, paragraphs.front(), lastLine, 0,
                                       lastLine->GetCharCount());
        std::unique_ptr<TCUndoRecord> owned(r);
        pushed = owned && undo->PushAction(deeper ? undo::kDeeperLevel : undo::kHigherLevel, owned);
    };
    bool changed = false;
    size_t at = 0;
    if (numbered) {
        // Numbering goes again over the whole block, so paragraphs of it that show none take
        // it up; a level record's replay could not take that text off again. Such a block is
        // recorded as a bullet change, whose undo restores the paragraphs' heads as they were.
        const bool takesUpNumbering = std::any_of(paragraphs.begin(), paragraphs.end(), [&](TCLine* p) {
            const TCBullet* b = GetLineBullet(doc, p, false);
            return !b || b->IsSymbolBullet();
        });
        if (!takesUpNumbering) {
            pushRecord();
        } else if (recordUndo && UndoOn(undo)) {
            CommandDescription d(undo, deeper ? 5133 : 5134);
            pushed = PushBulletRecord(op, *undo, CaretSpan(caret));
        }
        // The list of levels runs parallel to the paragraphs and takes precedence over the single
        // step. Without it, levels stop at 0 and 8.
        for (TCLine* p : paragraphs) {
            const int level = p->GetOutlineLevel() > 8 ? 0 : p->GetOutlineLevel();
            int next = level;
            if (levels && at < levels->size())
                next = (*levels)[at];
            else if (deeper && level < 8)
                next = level + 1;
            else if (!deeper && level >= 1)
                next = level - 1;
            ++at;
            if (next != level) {
                for (TCLine* l = p; l; l = NextLine(l)) {
                    l->SetOutlineLevel(next);
                    if (l->IsParagraphLast())
                        break;
                }
                changed = true;
            }
        }
        if (changed) {
            TCBullet copy;
            // Applied from a copy, with undo recording off because the change was recorded above.
            copy.CopyFrom(*current);
            op.ApplyOutline(copy, 0, 0, 0, 0, 0, 1, 0);
        }
    } else {
        TCParaAttArray* paras = doc->GetParaAttArray();
        TCLine* firstChanged = nullptr;
        TCLine* lastChanged = nullptr;
        for (TCLine* p : paragraphs) {
            const int level = p->GetOutlineLevel() > 8 ? 0 : p->GetOutlineLevel();
            const int given = levels && at < levels->size() ? (*levels)[at] : -1;
            ++at;
            TCParaAtt a = paras->GetAt(p->GetParaAttIndex());
            int next = level;
            if (deeper) {
                // Level 8 is the deepest, so such a paragraph is skipped unless a level is given
                // for it.
                if (level >= 8 && given < 0)
                    continue;
                pushRecord();
                TCFrame* frame = p->GetFrame();
                const TRect r = frame ? frame->m_rect : TRect{};
                // The room available is the frame's height when its text direction is set,
                // otherwise its width.
                const int inner = frame ? (frame->m_textDirection ? r.bottom - r.top : r.right - r.left) : 0;
                // Skips a paragraph whose first line would reach the far edge: with no first-line
                // indent, left 9000 and room 9300, 9000 + 340 is too much.
                if (frame && a.GetFirstIndent() + a.GetLeftIndent() + kDepthStep >= inner)
                    continue;
                next = given >= 0 ? given : level + 1;
                a.SetLeftIndent(int16_t(std::min(32767, a.GetLeftIndent() + kDepthStep)));
                // Keeps the tab after the number in line with the moved text.
                if (p->GetBulletNumber())
                    a.SetFirstTabStop(uint16_t(std::max(0, int(a.GetLeftIndent()))));
            } else {
                // Without any indent there is nothing to take back.
                if (a.GetLeftIndent() == 0 && a.GetFirstIndent() == 0)
                    continue;
                pushRecord();
                // Above level 0 the indent shrinks by one step. At level 0 a positive left indent
                // is dropped entirely, whatever its size.
                if (level >= 1) {
                    next = given >= 0 ? given : level - 1;
                    a.SetLeftIndent(int16_t(std::max(-32768, a.GetLeftIndent() - kDepthStep)));
                } else {
                    if (a.GetLeftIndent() <= 0)
                        continue;
                    a.SetLeftIndent(0);
                }
            }
            const uint16_t index = paras->FindOrAdd(a);
            for (TCLine* l = p; l; l = NextLine(l)) {
                l->SetParaAttIndex(index);
                l->SetOutlineLevel(next);
                MarkLineRelayout(l);
                if (l->IsParagraphLast())
                    break;
            }
            changed = true;
            if (!firstChanged)
                firstChanged = p;
            lastChanged = p->GetParagraphLastLine();
        }
        if (changed) {
            // The caret is hidden while the lines under it are laid out and painted again.
            caret.HideCaret();
            ReflowAndRepaint(doc, firstChanged, lastChanged, 0, nullptr);
            caret.ShowCaret();
        }
    }
    // A decrease that moved nothing beeps and takes its own record off again, so undo has no empty
    // step.
    if (!changed && !deeper) {
        fw::Beep();
        if (pushed)
            undo->DropTopAction();
    }
    return changed;
}

} // namespace

bool TCZelOp::IncreaseBulletDepth(int force, int recordUndo, const std::vector<uint16_t>* levels)
{
    return ChangeDepth(*this, true, force, recordUndo, levels);
}

bool TCZelOp::DecreaseBulletDepth(int force, int recordUndo, const std::vector<uint16_t>* levels)
{
    return ChangeDepth(*this, false, force, recordUndo, levels);
}
