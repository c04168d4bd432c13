// The view's character, paragraph, bullet and indent commands: each turns a command id into one
// operation of the view's engine, bracketed by the undo-description override, with its macro
// action; the update handlers enable and check them from the current selection. Also the two
// view helpers that the paste and indent commands share.
#include "view/zelview.h"

#include <algorithm>
#include <cstdlib>

#include "app/appenv.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/posorder.h"
#include "caret/selectionset.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/formatservices.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undomanager.h"
#include "view/formatdialogs.h"

namespace {

using fw::ui::CmdUI;

// The handlers index these tables by command id minus the first id of their range, and the spacing
// update handlers compare against the same entries. Each table must keep one entry per id: 4300 to
// 4307 needs eight, and 4304 reads slot 4, which is 40. A new entry means widening the range in
// the command and update registrations alike.
constexpr int kCharSpacingPresets[] = {0, 10, 20, 30, 40, 50, 80, 100};
constexpr int kPercentPresets[] = {50, 80, 100, 120, 150, 160, 180, 200};
constexpr int kValuePresets[] = {0, 20, 60, 100, 120, 160, 200, 240, 320, 480};
constexpr int kSpaceAfterPresets[] = {0, 20, 60, 100, 120, 240, 320, 480};
// Slots 0 to 5 serve 4217 to 4222 and are recorded as compress, slots 6 to 10 serve 4223 to 4227
// and are recorded as expand. The order matters, because the handler splits them by id and not by
// value.
constexpr int kWidthRatios[] = {0, 90, 80, 70, 60, 50, 110, 120, 130, 140, 150};
// Tested against the engine's spacing getters before a value dialog opens, so that the dialog
// starts at 0 instead of -100.
constexpr int kMixed = -100;

// Macro actions the view records itself.
constexpr int kMacroVerticalInput = 8232;

// Returns null for a null line or one without an owner, so the loops below also stop at the end of
// the list if they never meet their last line.
TCLine* Next(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// Tab, space and the ideographic space.
bool IsBlank(uint32_t c) { return c == 9 || c == 32 || c == 0x3000; }

// The document's undo manager describes what is pushed in this scope by a command's prompt.
class Override {
public:
    // Takes effect only while the manager is recording. Otherwise the pointer is dropped, and the
    // destructor then leaves the manager's fields alone.
    Override(CZelDoc* doc, int id) : m_undo(doc ? doc->m_undoManager : nullptr)
    {
        if (m_undo && m_undo->m_recording) {
            m_undo->m_commandOverride = 1;
            m_undo->m_commandOverrideId = id;
        } else {
            m_undo = nullptr;
        }
    }
    // Sets both fields to 0 and does not put back earlier values, so these scopes must not be
    // nested: the end of an inner one would also end the outer one's override.
    ~Override()
    {
        if (m_undo) {
            m_undo->m_commandOverride = 0;
            m_undo->m_commandOverrideId = 0;
        }
    }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    TCUndoManager* m_undo;
};

// A missing document counts as read-only, so code that has passed this test may use the pointer.
bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }

int CaretMode(const TCZelOp* op) { return op && op->GetCaret() ? op->GetCaret()->m_mode : 0; }

} // namespace

// ---- helpers ----

bool CZelView::BlockHasOnlySymbolOrOutlineBullets() const
{
    CZelDoc* doc = m_doc;
    const TCCaret* caret = m_engine ? m_engine->GetCaret() : nullptr;
    // The block must span at least two lines; a block inside one line answers false, whatever
    // bullet the line has.
    if (!doc || !doc->GetBulletArray() || !caret || caret->m_mode != TCCaret::kBlock || !caret->m_anchorLine
        || !caret->m_line || caret->m_anchorLine == caret->m_line)
        return false;
    TCLine* first = caret->m_anchorLine;
    TCLine* last = caret->m_line;
    // The anchor may lie below the caret when the block was selected upwards. The walk only goes
    // forward, so it needs the two ends in document order.
    OrderRange(first, last);
    bool passed = false;
    for (TCLine* l = first; l; l = Next(l)) {
        // Bullet numbers count from 1 and 0 means none, so number 3 reads slot 2 of the array.
        // Lines without a bullet, or whose number has no stored entry, are passed over and do not
        // spoil the answer.
        const int index = l->GetBulletNumber();
        if (index && GetLineBullet(doc, l, false)) {
            if (const TCBullet* stored = doc->GetBulletArray()->GetAt(index - 1)) {
                TCBullet copy;
                copy.CopyFrom(*stored);
                const TCBulletLevel* level = copy.GetLevel(0);
                // Two shapes are accepted: a single level of symbol or nothing kind, or several
                // levels of type 24 whose first level is a symbol. One bullet of another shape
                // makes the whole block fail.
                const bool symbol = copy.levelCount == 1 && level
                                    && (level->kind == TCBulletLevel::kKindSymbol || level->kind == TCBulletLevel::kKindNothing);
                const bool outline = copy.levelCount > 1 && level && level->kind == TCBulletLevel::kKindSymbol && copy.type == 24;
                if (!symbol && !outline)
                    return false;
                // Set only by an accepted bullet, so a block with no bullets at all returns false.
                passed = true;
            }
        }
        if (l == last)
            break;
    }
    return passed;
}

int32_t CZelView::SetPasteAnchorAtTable(TCFrame* frame)
{
    // For anything but a table the anchor's coordinates go to 0 and its page is left unchanged; a
    // caller can't tell that result from a table whose bottom is 0.
    PasteAnchor& anchor = m_pasteAnchor;
    if (!frame || frame->m_type != TCFrame::kTable) {
        anchor.x = 0;
        anchor.y = 0;
        return 0;
    }
    // Without the table model's chain the table's own frame is its last piece.
    anchor.page = frame->GetPage();
    // A table that sticks out to the left is anchored at the edge: a left of -30 gives 0, a left
    // of 400 stays 400.
    anchor.x = std::max(0, frame->m_rect.left);
    anchor.y = frame->m_rect.bottom;
    return anchor.y;
}

// ---- indents from visible positions, numbered-text alignment ----

void CZelView::IndentAtPosition(int id)
{
    TCZelOp* op = m_engine.get();
    CZelDoc* doc = m_doc;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || !caret->m_line || ReadOnly(doc))
        return;
    // Outside a block there may be no anchor line, and the caret's own line then stands in for it.
    TCLine* anchorLine = caret->m_anchorLine ? caret->m_anchorLine : caret->m_line;
    // Visible positions include the left edge of the frame, but an indent counts from inside it.
    // In a frame whose left is 1200, a position of 1500 becomes an indent of 300; body text
    // subtracts nothing.
    auto frameLeft = [](const TCLine* line) {
        const TCFrame* f = line->GetFrame();
        return f && f->m_type != TCFrame::kBodyText ? f->m_rect.left : 0;
    };
    int position = 0;
    // 4374 takes the caret's own position. The other two ids need a block and take the start of
    // the text in its first line (4375) or its last line (4376).
    if (id == 4374) {
        const std::vector<int32_t>& x = caret->m_line->XPositions();
        // The index is checked against the positions the line has now; returning here is harmless,
        // as nothing has been changed yet.
        if (caret->m_index >= x.size())
            return;
        position = x[caret->m_index] - frameLeft(anchorLine);
    } else {
        if (caret->m_mode != TCCaret::kBlock || !caret->m_anchorLine)
            return;
        TCLine* first = caret->m_anchorLine;
        TCLine* last = caret->m_line;
        OrderRange(first, last);
        TCLine* line = id == 4375 ? first : last;
        const TCCharNodeArray* nodes = line->GetNodes();
        const std::vector<int32_t>& x = line->XPositions();
        // Skips objects, numbers, bullet prefixes and blanks to find where the real text begins.
        // If the line holds nothing else, position stays 0 and the indents are set to 0.
        for (int i = 0; nodes && i < nodes->GetSize() && size_t(i) < x.size(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.IsObject() || IsNumberingNode(&n) || IsBulletPrefixNode(&n) || (n.IsText() && IsBlank(n.TextCode())))
                continue;
            position = x[size_t(i)] - frameLeft(line);
            break;
        }
    }
    TCUndoManager* undo = doc->m_undoManager;
    // Groups the bullet, deletion and paragraph records that follow. The old mode is put back on
    // the last line of the method, so no return may be added between here and there.
    const int previous = undo ? undo->SetGroupMode(1, undo::kParagraphAttrAlt) : 0;
    // Symbol bullets lose their level; their texts are aligned again afterwards.
    bool realign = false;
    if (caret->m_mode == TCCaret::kBlock && BlockHasOnlySymbolOrOutlineBullets()) {
        TCLine* first = caret->m_anchorLine;
        TCLine* last = caret->m_line;
        OrderRange(first, last);
        for (TCLine* l = first; l; l = Next(l)) {
            if (l->IsParagraphFirst() && l->GetBulletNumber()) {
                if (undo && undo->m_recording) {
                    // The record has to be made before the level is changed, since it is built
                    // from the line as it stands. If it can't be made, the history is emptied,
                    // because older steps could not be replayed over a change that was not
                    // recorded.
                    std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateBulletRecord(doc, l, 0, l, l->GetCharCount()));
                    if (!r)
                        undo->Clear();
                    else
                        undo->PushAction(undo::kBullets, r);
                }
                if (l->GetOutlineLevel()) {
                    l->SetOutlineLevel(0);
                    // Only a line that really lost a level asks for a new alignment; lines already
                    // at level 0 do not.
                    realign = true;
                }
            }
            if (l == last)
                break;
        }
    }
    // The blanks typed after the numbers go.
    {
        TCLine* first = caret->m_mode == TCCaret::kBlock && caret->m_anchorLine ? caret->m_anchorLine : caret->m_line;
        TCLine* last = caret->m_line;
        OrderRange(first, last);
        // Starts at the first line of the paragraph, even if the selection begins further down,
        // because that is where the number stands.
        for (TCLine* l = first->GetParagraphFirstLine(); l; l = Next(l)) {
            int count = 0;
            // Counts past the bullet prefix, then past the number, then over the blanks that
            // follow. With 2 prefix nodes, 3 numbering nodes and 2 typed blanks, start is 2, i is
            // 5 and count is 2. Without numbering nodes i stays at start and nothing is deleted,
            // so the leading blanks of plain paragraphs survive.
            const int start = CountBulletPrefixNodes(l);
            const TCCharNodeArray* nodes = l->GetNodes();
            int i = start;
            while (nodes && i < nodes->GetSize() && IsNumberingNode(nodes->At(i)))
                ++i;
            if (i > start)
                while (nodes && i + count < nodes->GetSize() && (*nodes)[i + count].IsText()
                       && !IsNumberingNode(nodes->At(i + count)) && IsBlank((*nodes)[i + count].TextCode()))
                    ++count;
            if (count) {
                DeleteChars(doc, l, i, count, 1, undo && undo->m_recording ? kUndoRecord : 2);
                // The caret moves back with the text but never before the deletion. With i at 5
                // and count at 2, index 9 becomes 7, and index 6, inside the deleted blanks,
                // becomes 5. The anchor below follows the same rule.
                if (caret->m_line == l && caret->m_index > i)
                    caret->m_index = uint16_t(std::max(i, caret->m_index - count));
                if (caret->m_anchorLine == l && caret->m_anchorIndex > i)
                    caret->m_anchorIndex = uint16_t(std::max(i, caret->m_anchorIndex - count));
            }
            if (l == last)
                break;
        }
    }
    TCParaAttChange edit;
    // The mask limits the change to the two indents, so the other defaults set here are not
    // applied. The position was measured before the blanks were deleted, which puts the left
    // indent where the text was seen, and a first indent of 0 lines up the first line with the
    // rest.
    edit.att.SetDefault();
    edit.att.SetLeftIndent(int16_t(std::clamp(position, -32768, 32767)));
    edit.att.SetFirstIndent(0);
    edit.mask = kParaMaskFirstIndent | kParaMaskLeftIndent;
    op->ApplyParagraphAttribute(edit, 1, 0, 0, false);
    if (realign) {
        // Turns off the undo grouping and bullet records of AlignNumberedText, because this method
        // has its own group open and has already recorded these lines. The flag must go back to
        // true, or later alignment commands would not be recorded.
        m_alignBracketing = false;
        AlignNumberedText(4378);
        m_alignBracketing = true;
    }
    if (undo)
        undo->SetGroupMode(previous, 0);
}

void CZelView::AlignNumberedText(int id)
{
    TCZelOp* op = m_engine.get();
    CZelDoc* doc = m_doc;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || caret->m_mode != TCCaret::kBlock || !caret->m_anchorLine || caret->m_anchorLine == caret->m_line
        || ReadOnly(doc))
        return;
    // Works level by level. 4378 aims at the rightmost text start among the lines of a level, 4377
    // at the leftmost one, moved right where a number would reach it. The lines then get a tab
    // after the number, a tab stop at the target and the margins of the line that supplied it.
    TCLine* first = caret->m_anchorLine;
    TCLine* last = caret->m_line;
    OrderRange(first, last);
    // Only the first line of a paragraph carries the number, so its other lines and empty lines
    // are left out of each pass.
    auto numbered = [&](TCLine* l) { return l->IsParagraphFirst() && l->GetCharCount() > 0 && GetLineBullet(doc, l, false); };
    // 1. The levels in the block.
    m_alignLevelCount = 0;
    std::fill(std::begin(m_alignLevels), std::end(m_alignLevels), -1);
    for (TCLine* l = first; l; l = Next(l)) {
        if (numbered(l)) {
            // Keeps each level once, in order of first appearance. Levels 0, 1, 0, 2 give 0, 1, 2;
            // a tenth distinct level would be ignored.
            const int level = l->GetOutlineLevel();
            if (std::find(m_alignLevels, m_alignLevels + m_alignLevelCount, level) == m_alignLevels + m_alignLevelCount
                && m_alignLevelCount < 9)
                m_alignLevels[m_alignLevelCount++] = level;
        }
        if (l == last)
            break;
    }
    if (!m_alignLevelCount)
        return;
    // 2-3. Bullet records for the block's numbered lines.
    TCUndoManager* undo = doc->m_undoManager;
    int previous = 0;
    if (m_alignBracketing && undo)
        previous = undo->SetGroupMode(1, undo::kBullets);
    // A pass of its own, so that the bullet records are pushed before any paragraph attribute
    // changes.
    for (TCLine* l = first; l; l = Next(l)) {
        if (numbered(l) && m_alignBracketing && undo && undo->m_recording) {
            std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateBulletRecord(doc, l, 0, l, l->GetCharCount()));
            if (!r)
                undo->Clear();
            else
                undo->PushAction(undo::kBullets, r);
        }
        if (l == last)
            break;
    }
    if (m_alignBracketing && undo)
        undo->SetGroupMode(previous, 0);
    TCParaAttArray* paras = doc->GetParaAttArray();
    // 4-6. Per level: the target and the margins to copy.
    for (int k = 0; k < m_alignLevelCount; ++k) {
        const int level = m_alignLevels[k];
        std::vector<TCLine*> lines;
        for (TCLine* l = first; l; l = Next(l)) {
            if (numbered(l) && l->GetOutlineLevel() == level)
                lines.push_back(l);
            if (l == last)
                break;
        }
        // Starts from the far end of the range so that the first measured line always wins. If no
        // line has a third position, the value is still there after the loop and the level is
        // skipped.
        int target = id == 4378 ? INT32_MIN : INT32_MAX;
        int left = 0, indent = 0;
        for (TCLine* l : lines) {
            const std::vector<int32_t>& x = l->XPositions();
            if (x.size() <= 2)
                continue;
            // The margins come from the same line as the target. With third positions of 500, 620
            // and 560, 4378 picks 620 and 4377 picks 500; between equals the earlier line is kept.
            if ((id == 4378 && x[2] > target) || (id == 4377 && x[2] < target)) {
                target = x[2];
                const TCParaAtt& a = paras->GetAt(l->GetParaAttIndex());
                left = a.GetLeftIndent();
                indent = a.GetFirstIndent();
            }
        }
        if (target == INT32_MIN || target == INT32_MAX)
            continue;
        if (id == 4377) {
            // The leftmost target can lie inside a longer number. Each line whose second position
            // is at or beyond it pushes it right, leaving a gap of 20. With a target of 500,
            // chosen 0 and a line at 540 with the same margin difference, the target becomes 560.
            // A line at 600 with a difference of 100 then offers 520, which is less, so 560 stays.
            const int chosen = std::abs(left) - std::abs(indent);
            for (TCLine* l : lines) {
                const std::vector<int32_t>& x = l->XPositions();
                if (x.size() < 2 || x[1] < target)
                    continue;
                const TCParaAtt& a = paras->GetAt(l->GetParaAttIndex());
                const int diff = std::abs(a.GetLeftIndent()) - std::abs(a.GetFirstIndent());
                if (diff == chosen) {
                    target = x[1] + 20;
                } else {
                    const int candidate = x[1] - diff + 20;
                    if (candidate > 0 && candidate > target)
                        target = candidate;
                }
            }
        }
        // A level that already lines up is left alone, which avoids needless new attributes and
        // relayout. A line too short to have a third position counts as not aligned.
        const bool aligned = std::all_of(lines.begin(), lines.end(), [&](TCLine* l) {
            return l->XPositions().size() > 2 && l->XPositions()[2] == target;
        });
        if (aligned)
            continue;
        for (TCLine* l : lines) {
            TCCharNodeArray* nodes = l->GetNodes();
            int blank = -1;
            for (int i = 0; nodes && i < nodes->GetSize(); ++i)
                if (IsNumberingNode(nodes->At(i)) && IsBlank((*nodes)[i].TextCode()) && (*nodes)[i].TextCode() != 0x3000) {
                    blank = i;
                    break;
                }
            if (blank < 0)
                continue;
            (*nodes)[blank].value = 9;
            // Changes a copy and looks up its index, because other paragraphs may share the stored
            // entry. The tab stop is held within 0 to 65535 before the cast.
            TCParaAtt a = paras->GetAt(l->GetParaAttIndex());
            a.SetFirstTabStop(uint16_t(std::clamp(target, 0, 0xFFFF)));
            a.SetLeftIndent(int16_t(left));
            a.SetFirstIndent(int16_t(indent));
            const uint16_t index = paras->FindOrAdd(a);
            // Every line of the paragraph carries its own attribute index, so all of them are
            // updated together. This can run past the last line of the block when the selection
            // ends inside the paragraph.
            for (TCLine* p = l; p; p = Next(p)) {
                p->SetParaAttIndex(index);
                MarkLineRelayout(p);
                if (p->IsParagraphLast())
                    break;
            }
        }
    }
    // 7. Lay out and draw the block again.
    ComposeFromLine(doc, first, last, 0, 0, nullptr, 0);
    InvalidateLines(doc, first, last, 0, nullptr);
}

// ---- the command map ----

void CZelView::BuildFormatCommands()
{
    fw::ui::CommandMap& m = m_commands;
    // Looks the engine up when a command runs, not when the map is built, so a handler that finds
    // no engine simply returns.
    auto op = [this] { return m_engine.get(); };
    auto formatAllowed = [this] { return m_engine && !ReadOnly(m_doc); };
    auto caretOrBlock = [this] { return CaretMode(m_engine.get()) == TCCaret::kText || CaretMode(m_engine.get()) == TCCaret::kBlock; };

    // ---- characters ----
    m.On(4200, [this, op](int) {
        TCZelOp* e = op();
        if (!e || !m_doc)
            return;
        TCCharDialogRecord record;
        TCTextAttChange change;
        change.att = *m_doc->GetDefaultTextAtt();
        // Asks for every attribute, starting from the document's default, so the dialog has a
        // value to show for each field.
        change.mask = 0xFFFFFF;
        e->GetCharAttribute(change, true);
        record.att = change.att;
        record.mask = 0xFFFFFF;
        const TCFontArray* fonts = m_doc->GetFontArray();
        // Face numbers mean something only within the document's font array, so the dialog gets
        // the entries themselves. A face that can't be found drops its mask bit, which keeps a
        // blank font entry from being applied by default.
        const TCFontEntry* h = fonts ? fonts->GetAt(record.att.GetHangulFace()) : nullptr;
        const TCFontEntry* l = fonts ? fonts->GetAt(record.att.GetLatinFace()) : nullptr;
        if (h)
            record.hangulFont = *h;
        else
            record.mask &= ~kTextMaskHangulFace;
        if (l)
            record.latinFont = *l;
        else
            record.mask &= ~kTextMaskLatinFace;
        if (fw::ui::RunDialog(TCCharDialogRecord::kTemplate, record) != fw::IDOK)
            return;
        UpdateWindowNow();
        // Turns the chosen fonts back into face numbers, adding them to the array if needed. This
        // comes after the cancel test, so a cancelled dialog adds no fonts.
        if ((record.mask & kTextMaskHangulFace) && m_doc->GetFontArray())
            record.att.SetHangulFace(uint16_t(m_doc->GetFontArray()->FindOrAddFont(record.hangulFont)));
        if ((record.mask & kTextMaskLatinFace) && m_doc->GetFontArray())
            record.att.SetLatinFace(uint16_t(m_doc->GetFontArray()->FindOrAddFont(record.latinFont)));
        e->ApplyCharAttribute({record.att, record.mask}, 1, 0);
    });
    m.OnRange(4201, 4207, [this, op](int id) {
        TCZelOp* e = op();
        if (!e)
            return;
        static constexpr uint16_t kBits[] = {0, 0x8000, 0x4000, 0x2000, 0x1000, 0x40, 0x80};
        const uint16_t bit = kBits[id - 4201];
        const uint16_t style = e->GetCurrentCharStyle();
        uint16_t value = bit;
        // A style that is already on is sent with its two low bits set, so 0x8000 goes out as
        // 0x8003; one that is off is sent bare. 0x2000 also sets the underline form to 4, but only
        // on the way on.
        if (bit && (style & bit))
            value = uint16_t(bit | 3);
        else if (bit == 0x2000)
            e->m_underlineForm = 4;
        Override o(m_doc, id);
        e->ToggleCharStyle(value);
    });
    m.On(4208, [op](int) {
        TCZelOp* e = op();
        // Uses the same form as an active style above: 0x800 with the low bits set. Without 0x800
        // in the current style there is nothing to do.
        if (e && (e->GetCurrentCharStyle() & 0x800))
            e->ToggleCharStyle(0x803);
    });
    m.OnRange(4209, 4216, [op](int id) {
        if (TCZelOp* e = op())
            e->ToggleCharStyle(uint16_t(0x800 | ((id - 4209) << 8)));
    });
    m.OnRange(4217, 4229, [op](int id) {
        TCZelOp* e = op();
        if (!e)
            return;
        int value = 0;
        if (id <= 4227) {
            value = kWidthRatios[id - 4217];
            if (id <= 4222)
                MacroRecordCompress(int16_t(value));
            else
                MacroRecordExpand(int16_t(value));
        } else {
            // 4228 and 4229 use the two ratios kept in the engine. These can be any size, so the
            // macro action is chosen by value: 100 and above is recorded as expand, 99 and below
            // as compress.
            value = e->m_userWidthRatios[id - 4228];
            if (value > 99)
                MacroRecordExpand(int16_t(value));
            else
                MacroRecordCompress(int16_t(value));
        }
        e->SetCharWidthRatio(value, 0);
    });
    m.On(4230, [op](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        TCWidthRatioRecord record;
        record.ratios[0] = e->m_userWidthRatios[0];
        record.ratios[1] = e->m_userWidthRatios[1];
        if (fw::ui::RunDialog(TCWidthRatioRecord::kTemplate, record) == fw::IDOK) {
            // The dialog only stores the two ratios; text changes when 4228 or 4229 is used.
            e->m_userWidthRatios[0] = record.ratios[0];
            e->m_userWidthRatios[1] = record.ratios[1];
        }
    });
    m.OnRange(4231, 4233, [op](int id) {
        if (TCZelOp* e = op())
            e->SetScriptPosition(uint16_t(id - 4231));
    });
    // The result tells the caller whether a check mark may be worked out. The handlers below use
    // m_engine without a test of their own, so they must stop when this returns false.
    auto charUpdate = [formatAllowed](CmdUI& ui) {
        ui.Enable(true);
        if (!formatAllowed()) {
            ui.Enable(false);
            return false;
        }
        return true;
    };
    m.OnUpdateRange(4201, 4207, [this, charUpdate](CmdUI& ui) {
        if (!charUpdate(ui))
            return;
        static constexpr uint16_t kBits[] = {0, 0x8000, 0x4000, 0x2000, 0x1000, 0x40, 0x80};
        const uint16_t style = m_engine->GetCurrentCharStyle();
        const int id = ui.GetID();
        // 4201 has no bit of its own. It is checked when the style is below 0x40, the smallest bit
        // in the table, so that none of the other styles can be on.
        ui.SetCheck(id == 4201 ? style < 0x40 : (style & kBits[id - 4201]) != 0);
    });
    m.OnUpdateRange(4208, 4216, [this, charUpdate](CmdUI& ui) {
        if (charUpdate(ui))
            ui.SetCheck(ui.GetID() == 4208 + m_engine->GetShadowKind());
    });
    m.OnUpdateRange(4217, 4229, [this, charUpdate](CmdUI& ui) {
        if (charUpdate(ui))
            ui.SetCheck(ui.GetID() == 4217 + m_engine->GetCharWidthIndex());
    });
    m.OnUpdateRange(4231, 4233, [this, charUpdate](CmdUI& ui) {
        if (charUpdate(ui))
            ui.SetCheck(ui.GetID() == 4231 + m_engine->GetCurrentScriptPosition());
    });

    // ---- spacing ----
    m.OnRange(4300, 4307, [this, op](int id) {
        TCZelOp* e = op();
        if (!e)
            return;
        UpdateWindowNow();
        const int value = kCharSpacingPresets[id - 4300];
        e->SetCharacterSpacing(value, 0);
        MacroRecordCharSpace(int16_t(value));
    });
    m.On(4308, [](int) {});
    m.On(4309, [this, op](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        TCValueRecord record;
        const int current = e->GetCharacterSpacing();
        record.value = current == kMixed ? 0 : current;
        if (fw::ui::RunDialog(4309, record) != fw::IDOK)
            return;
        UpdateWindowNow();
        e->SetCharacterSpacing(record.value, 0);
        MacroRecordCharSpace(int16_t(record.value));
    });
    m.OnRange(4310, 4317, [this, op](int id) {
        if (TCZelOp* e = op()) {
            UpdateWindowNow();
            // The second argument is the spacing mode: 1 here for percentages, 0 for the fixed
            // values of 4350 to 4359. So 4315 sets 160 in mode 1, and 4356 sets 200 in mode 0.
            e->SetLineSpacing(kPercentPresets[id - 4310], 1, 0);
            MacroRecordLineSpace(int16_t(kPercentPresets[id - 4310]));
        }
    });
    m.OnRange(4350, 4359, [this, op](int id) {
        if (TCZelOp* e = op()) {
            UpdateWindowNow();
            e->SetLineSpacing(kValuePresets[id - 4350], 0, 0);
            MacroRecordLineSpace(int16_t(kValuePresets[id - 4350]));
        }
    });
    // Shared by 4320, 4360 and 4361, and described in the undo list by the prompt of 6035
    // whichever of them was used.
    auto lineSpacingDialog = [this, op](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        TCLineSpacingRecord record;
        record.edit.mask = kParaMaskLineSpacing | kParaMaskLineSpacingMode;
        e->GetParagraphAttribute(record.edit, true);
        // The mask is set again because the query gets the same record and may have changed it;
        // both fields have to reach the dialog.
        record.edit.mask = kParaMaskLineSpacing | kParaMaskLineSpacingMode;
        if (fw::ui::RunDialog(TCLineSpacingRecord::kTemplate, record) != fw::IDOK)
            return;
        UpdateWindowNow();
        Override o(m_doc, 6035);
        e->ApplyParagraphAttribute(record.edit, 1, 0, 0, false);
    };
    m.On(4320, lineSpacingDialog);
    m.On(4360, lineSpacingDialog);
    m.On(4361, lineSpacingDialog);
    m.OnRange(4365, 4372, [this, op](int id) {
        if (TCZelOp* e = op()) {
            UpdateWindowNow();
            e->SetParagraphSpaceAfter(kSpaceAfterPresets[id - 4365], 0);
        }
    });
    m.On(4373, [this, op](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        TCValueRecord record;
        const int current = e->GetSpaceAfter();
        // The dialog works in twentieths of the stored unit, that is in points for twips: 120 is
        // shown as 6, and 6 is stored as 120.
        record.value = current == kMixed ? 0 : fw::MulDiv(current, 1, 20);
        if (fw::ui::RunDialog(4373, record) != fw::IDOK)
            return;
        UpdateWindowNow();
        e->SetParagraphSpaceAfter(record.value * 20, 0);
    });
    m.OnUpdateRange(4300, 4309, [this, formatAllowed](CmdUI& ui) {
        ui.Enable(formatAllowed());
        // 4308 and 4309 share the enabling but have no entry in the table, so the id is tested
        // before it is used as an index.
        if (formatAllowed() && ui.GetID() <= 4307)
            ui.SetCheck(m_engine->GetCharacterSpacing() == kCharSpacingPresets[ui.GetID() - 4300]);
    });
    m.OnUpdateRange(4310, 4320, [this, formatAllowed](CmdUI& ui) {
        ui.Enable(formatAllowed());
        if (formatAllowed() && ui.GetID() <= 4317)
            ui.SetCheck(m_engine->GetLineSpacingValue(1) == kPercentPresets[ui.GetID() - 4310]
                        && m_engine->GetLineSpacingMode() == 1);
    });
    m.OnUpdateRange(4350, 4360, [this, formatAllowed](CmdUI& ui) {
        ui.Enable(formatAllowed());
        if (formatAllowed() && ui.GetID() <= 4359)
            ui.SetCheck(m_engine->GetLineSpacingValue(0) == kValuePresets[ui.GetID() - 4350]
                        && m_engine->GetLineSpacingMode() == 0);
    });
    m.OnUpdate(4361, [formatAllowed](CmdUI& ui) { ui.Enable(formatAllowed()); });
    m.OnUpdateRange(4365, 4373, [this, formatAllowed](CmdUI& ui) {
        ui.Enable(formatAllowed());
        if (formatAllowed() && ui.GetID() <= 4372)
            ui.SetCheck(m_engine->GetSpaceAfter() == kSpaceAfterPresets[ui.GetID() - 4365]);
    });

    // ---- paragraph sheet, initial letter, vertical alignment ----
    m.On(4321, [this, op](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        TCParaSheetRecord record;
        record.edit.mask = 0xFFFF;
        e->GetParagraphAttribute(record.edit, true);
        record.edit.mask = 0xFFFF;
        // The values from before the dialog are kept to tell afterwards which spacings the user
        // changed.
        const int16_t charSpacing = record.edit.charSpacing, wordSpacing = record.edit.wordSpacing;
        const TCParaAtt twips = record.edit.att;
        record.edit.att.ToPoints();
        const TCParaAtt points = record.edit.att;
        if (fw::ui::RunDialog(TCParaSheetRecord::kTemplate, record) != fw::IDOK)
            return;
        UpdateWindowNow();
        // Gets both the original twips and the points made from them, so that a field left alone
        // need not lose precision on its way through points.
        record.edit.att.ToTwips(twips, points);
        // A spacing that was not changed leaves the mask, so pressing OK does not spread one value
        // over a selection that had several.
        if (record.edit.charSpacing == charSpacing)
            record.edit.mask &= ~kParaMaskCharSpacing;
        if (record.edit.wordSpacing == wordSpacing)
            record.edit.mask &= ~kParaMaskWordSpacing;
        e->ApplyParagraphAttribute(record.edit, 1, 0, 0, false);
    });
    m.On(4323, [caretOrBlock](int) {
        // The initial-letter settings come from the drop-cap operations, not built yet.
        if (caretOrBlock())
            fw::Beep();
    });
    m.OnRange(4324, 4326, [op](int id) {
        if (TCZelOp* e = op())
            e->SetFrameVerticalAlignment(id);
    });
    m.OnUpdateRange(4324, 4326, [this, formatAllowed](CmdUI& ui) {
        // Stays false when formatting is not allowed, and the item is then neither enabled nor
        // checked.
        bool applies = false;
        const int v = formatAllowed() ? m_engine->GetCurrentVerticalAlignment(applies) : 0;
        ui.Enable(formatAllowed() && applies);
        ui.SetCheck(applies && v == ui.GetID() - 4324);
    });

    // ---- bullets and numbering ----
    auto withOverride = [this](int id, auto&& f) {
        Override o(m_doc, id);
        f();
    };
    m.On(4327, [op, withOverride](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        // The button works as a switch. Removing goes under the prompt of 4328, the delete
        // command, so undo names what really happened.
        if (e->HasSymbolBullet())
            withOverride(4328, [e] { e->DeleteBullet(); });
        else
            withOverride(4327, [e] { e->ApplyDefaultBullet(0, 0); });
    });
    m.OnRange(4392, 4397, [op, withOverride](int id) {
        TCZelOp* e = op();
        if (!e)
            return;
        // Default bullets count from 1 here: 4392 is 1 and 4397 is 6. The plain command above
        // passes 0.
        const int n = id - 4391;
        if (e->HasDefaultBullet(n))
            withOverride(4328, [e] { e->DeleteBullet(); });
        else
            withOverride(4327, [e, n] { e->ApplyDefaultBullet(n, 0); });
    });
    m.On(4328, [op, withOverride](int) {
        if (TCZelOp* e = op())
            withOverride(4328, [e] { e->DeleteBullet(); });
    });
    m.On(4329, [op](int) {
        if (TCZelOp* e = op())
            e->RunBulletDialog(0);
    });
    m.On(4330, [op, withOverride](int) {
        TCZelOp* e = op();
        if (!e)
            return;
        if (e->HasNumbering())
            withOverride(4331, [e] { e->DeleteOutline(); });
        else
            withOverride(4330, [e] { e->ApplyOutlineNumbering(0); });
    });
    m.On(4331, [op, withOverride](int) {
        if (TCZelOp* e = op())
            withOverride(4331, [e] { e->DeleteOutline(); });
    });
    m.On(4332, [op](int) {
        if (TCZelOp* e = op())
            e->RunNumberingStyleDialog();
    });
    m.On(4333, [op, withOverride](int) {
        // The outline dialogs share the prompt of 4330, as their result is described as outline
        // numbering.
        if (TCZelOp* e = op())
            withOverride(4330, [e] { e->RunOutlineDialog(0); });
    });
    m.On(4346, [op, withOverride](int) {
        if (TCZelOp* e = op())
            withOverride(4330, [e] { e->RunOutlineDialog(1); });
    });
    m.On(4347, [op, withOverride](int) {
        if (TCZelOp* e = op())
            withOverride(4330, [e] { e->RunBulletLevelDialog(); });
    });
    auto bulletUpdate = [formatAllowed, caretOrBlock](CmdUI& ui) { ui.Enable(formatAllowed() && caretOrBlock()); };
    m.OnUpdate(4323, bulletUpdate);
    m.OnUpdate(4327, bulletUpdate);
    m.OnUpdate(4328, bulletUpdate);
    m.OnUpdate(4331, bulletUpdate);
    m.OnUpdate(4332, bulletUpdate);
    m.OnUpdateRange(4392, 4397, bulletUpdate);
    m.OnUpdate(4330, [this, formatAllowed, caretOrBlock](CmdUI& ui) {
        ui.Enable(formatAllowed() && caretOrBlock());
        ui.SetCheck(formatAllowed() && caretOrBlock() && m_engine->HasNumbering());
    });

    // ---- direction and document options ----
    m.On(4334, [this, op](int) {
        TCZelOp* e = op();
        TCCaret* caret = e ? e->GetCaret() : nullptr;
        if (!e || !m_doc)
            return;
        // Only a caret or block in body text asks first. Cancelling returns before the history is
        // cleared, so it costs the user nothing.
        if (caret && caret->m_line && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock)
            && caret->m_line->GetFrame() && caret->m_line->GetFrame()->m_type == TCFrame::kBodyText
            && ShowResourceMessage(20053, 20006, fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK)
            return;
        // Its own undo record comes later: older records must not replay over turned frames.
        if (m_doc->m_undoManager)
            m_doc->m_undoManager->Clear();
        e->SetTextDirection(e->IsVerticalText() ? 0 : 1);
        MacroAddAction(kMacroVerticalInput);
    });
    m.OnUpdate(4334, [this, formatAllowed](CmdUI& ui) {
        // Formatting is tested first, which also makes sure there is a document whose flags can be
        // read. Bit 31 of the flags blocks this command and 4343.
        ui.Enable(formatAllowed() && !(m_doc->m_flags & 0x80000000u));
        if (formatAllowed())
            ui.SetCheck(m_engine->IsVerticalText() == 1);
    });
    m.On(4339, [op](int) {
        if (TCZelOp* e = op(); e && e->GetCaret())
            e->GetCaret()->ToggleSkipMarkBeforeCaret();
    });
    m.On(4342, [this](int) {
        if (!ReadOnly(m_doc))
            m_doc->m_flags ^= 0x4;
    });
    m.On(4343, [this](int) {
        if (!ReadOnly(m_doc))
            m_doc->m_flags ^= 0x8;
    });
    m.OnUpdate(4342, [this](CmdUI& ui) {
        ui.Enable(!ReadOnly(m_doc));
        ui.SetCheck((m_doc->m_flags & 0x4) != 0);
    });
    m.OnUpdate(4343, [this](CmdUI& ui) {
        ui.Enable(!ReadOnly(m_doc) && !(m_doc->m_flags & 0x80000000u));
        ui.SetCheck((m_doc->m_flags & 0x8) != 0);
    });

    // ---- case conversion and the caret's breaks ----
    m.OnRange(4104, 4108, [op, caretOrBlock](int id) {
        TCZelOp* e = op();
        if (!e || !caretOrBlock())
            return;
        TCRange range;
        range.ChangeCase(e->GetCaret(), id);
    });
    m.OnUpdateRange(4104, 4108, [formatAllowed, caretOrBlock](CmdUI& ui) { ui.Enable(formatAllowed() && caretOrBlock()); });
    m.On(4340, [this, op, withOverride](int) {
        TCZelOp* e = op();
        // The scope lets the undo list name the break instead of a general insertion; the
        // read-only test comes first because the caret is called directly.
        if (e && e->GetCaret() && !ReadOnly(m_doc))
            withOverride(4340, [e] { e->GetCaret()->InsertColumnBreak(); });
    });
    m.On(4341, [this, op, withOverride](int) {
        TCZelOp* e = op();
        if (e && e->GetCaret() && !ReadOnly(m_doc))
            withOverride(4341, [e] { e->GetCaret()->InsertPageBreak(); });
    });

    // ---- the step value ----
    m.On(8003, [this, op](int) {
        if (TCZelOp* e = op()) {
            Override o(m_doc, 8003);
            // 8003 and 8004 run the same step and differ only in the flag that gives the
            // direction.
            e->StepCharacterPercent(false);
        }
    });
    m.On(8004, [this, op](int) {
        if (TCZelOp* e = op()) {
            Override o(m_doc, 8004);
            e->StepCharacterPercent(true);
        }
    });
    m.OnUpdateRange(8003, 8004, [this, formatAllowed](CmdUI& ui) { ui.Enable(formatAllowed() && m_engine->HasTextSelection()); });
    m.OnUpdateRange(8006, 8007, [this, formatAllowed](CmdUI& ui) {
        ui.Enable(formatAllowed() && m_engine->HasCaretOrSelectedFrames());
    });

    // ---- indents and numbered text ----
    m.OnRange(4374, 4376, [this](int id) { IndentAtPosition(id); });
    m.OnRange(4377, 4378, [this](int id) { AlignNumberedText(id); });
}
