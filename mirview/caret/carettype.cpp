// Typed-character insertion: the caret's character handler and the one insertion primitive of
// everything that types text, with its refusals, block replacement, keyboard faces, re-wrapping,
// undo grouping and the style and bullet carried over to a new paragraph.
#include "caret/caret.h"

#include <algorithm>

#include "caret/caretedit_p.h"
#include "caret/fieldbounds.h"
#include "caret/position.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/macrorecord.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "app/startup.h"
#include "framework/prompt.h"
#include "hangul/keystrokerecord.h"
#include "hangul/koreanautomaton.h"
#include "layout/breakrules.h"
#include "layout/invalidate.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/scripttests.h"
#include "dialogs/bullet.h"
#include "model/bulletquery.h"
#include "model/fonttable.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "undo/undomanager.h"

using namespace caretedit;

namespace {

constexpr uint32_t kTypingGroup = 8606;

bool IsKoreanFace(const QString& face)
{
    for (QChar c : face)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    static const char* const kKnown[] = {"Batang", "BatangChe", "Dotum", "DotumChe", "Gulim", "GulimChe", "Gungsuh",
        "GungsuhChe", "Malgun Gothic", "Nanum", "Baekmuk", "UnGungseo"};
    for (const char* k : kKnown)
        if (face.startsWith(QLatin1String(k), Qt::CaseInsensitive))
            return true;
    return false;
}

// Restores the undo group mode on every way out.
class GroupGuard {
public:
    explicit GroupGuard(TCUndoManager* undo) : m_undo(undo)
    {
        if (m_undo)
            m_previous = m_undo->SetGroupMode(1, kTypingGroup);
    }
    ~GroupGuard()
    {
        if (m_undo)
            m_undo->SetGroupMode(m_previous, kTypingGroup);
    }
    GroupGuard(const GroupGuard&) = delete;
    GroupGuard& operator=(const GroupGuard&) = delete;

private:
    TCUndoManager* m_undo;
    int m_previous = 0;
};

bool IsFieldMarkLine(const TCLine* line) { return line && line->GetLineFlag(5) != 0; }

} // namespace

void DefaultFontFace(TCCaret& caret, TCTextAtt& att, uint8_t script)
{
    CZelDoc* doc = caret.GetDocument();
    TCFontArray* fonts = doc ? doc->GetFontArray() : nullptr;
    if (!fonts)
        return;
    const uint16_t faceIndex = script <= 1 ? att.GetHangulFace() : att.GetLatinFace();
    const TCFontEntry* current = fonts->GetAt(faceIndex);
    TCFontEntry entry = current ? *current : TCFontEntry();
    att.data()[39] = script;
    bool hangulOnly = false;
    if (!(entry.GetFaceFlags2() & 0x20)) {
        TCLogFont lf = entry.GetLogFont();
        QString face;
        int charset = -1;
        switch (script) {
        case 0:
        case 1:
            if ((entry.GetFaceFlags2() & 0x01) || IsKoreanFace(entry.GetFaceName())) {
                hangulOnly = true;
            } else {
                face = QString::fromUtf8(UiLanguage() == 0x412 ? "바탕체" : "Batang");
            }
            charset = 129;
            break;
        case 2: face = QStringLiteral("SimSun"), charset = 134; break;
        case 3: face = QStringLiteral("MS Mincho"), charset = 128; break;
        case 4: face = QStringLiteral("Times New Roman"), charset = 0; break;
        case 163: face = QStringLiteral("Times New Roman"), charset = 163; break;
        case 177:
        case 178: face = QStringLiteral("Arial"), charset = script; break;
        case 204: face = QStringLiteral("Sylfaen"), charset = 204; break;
        case 222: face = QStringLiteral("Cordia New"), charset = 222; break;
        default: break;
        }
        if (!face.isEmpty())
            lf.SetFaceName(face);
        if (charset >= 0)
            lf.SetCharSet(uint8_t(charset));
        entry.SetLogFont(lf);
    }
    // The text caret's own case; a block's faces go through formatting.
    if (caret.m_mode == TCCaret::kBlock && caret.m_owner && EditingServices().setFontFace) {
        EditingServices().setFontFace(*caret.m_owner, entry, hangulOnly ? 1 : 0);
        return;
    }
    const auto index = uint16_t(fonts->FindOrAddFont(entry));
    att.SetHangulFace(index);
    if (!hangulOnly)
        att.SetLatinFace(index);
}

bool TCCaret::CanEditAtCaret(int showMessages)
{
    CZelDoc* doc = GetDocument();
    if (m_mode == kNone || m_mode == kObjects || !m_owner || !m_line)
        return false;
    if ((IsReadOnly(doc) && !EditState().programEdit) || EditState().quickFormula)
        return false;
    if (m_mode == kBlock && m_column && !SelectionHasWholeFields(*this)) {
        if (showMessages)
            ShowResourceMessage(21804, 0, 0);
        return false;
    }
    if (EditingServices().isAtTableBoundary && EditingServices().isAtTableBoundary(doc, m_line, m_index)) {
        ShowResourceMessage(21805, 0, 0);
        return false;
    }
    if (IsFieldMarkLine(m_line)) {
        const TCCharNode* before = m_index > 0 ? NodeAt(m_line, m_index - 1) : NodeAt(PrevLine(m_line), Count(PrevLine(m_line)) - 1);
        if (before && before->kind == 4 && before->flags != 0 && !(before->flags & 0x02) && !(before->flags & 0x80)) {
            ShowResourceMessage(21806, 0, 0);
            return false;
        }
    }
    return true;
}

bool TCCaret::IsAtBulletStart(int withSelection)
{
    TCFrame* frame = GetCurrentFrame();
    if (!EditState().keyboardDispatch || TypingOptions().autoOutline == 0
        || (frame && (frame->m_type == TCFrame::kHeader || frame->m_type == TCFrame::kFooter)) || !m_line)
        return false;
    if (withSelection) {
        if (m_mode == kText && m_index == 0 && m_line->IsParagraphFirst())
            return true;
        if (m_mode == kBlock && m_anchorLine != m_line)
            return true;
        if (m_mode == kBlock && m_anchorLine && m_anchorIndex == 0 && m_anchorLine->IsParagraphFirst())
            return true;
        if (!m_line->IsParagraphFirst())
            return false;
        TCPosition p(m_line, 0);
        SkipBulletPrefix(p);
        return p.GetLine() == m_line && p.GetIndex() >= (m_mode == kBlock ? m_anchorIndex : m_index);
    }
    return m_mode == kText && m_line->IsParagraphFirst() && (m_line->GetFlagByte(2) >> 4) != 0
           && m_index <= CountBulletPrefixNodes(m_line);
}

int TCCaret::ShiftBulletLevelByTab(int byKey)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !doc->m_undoManager || !m_owner)
        return 0;
    const TCEditingServices& s = EditingServices();
    int b = 1;
    if (TypingOptions().autoOutline != 2)
        b = s.getCurrentBullet && s.getCurrentBullet(*m_owner) ? 0 : 1;
    const bool deeper = byKey && !IsShiftDown();
    const auto& op = deeper ? s.increaseBulletDepth : s.decreaseBulletDepth;
    return op ? op(*m_owner, b, 1, 0) : 0;
}

bool TCCaret::ReplaceCharBeforeCaret(uint16_t ch, int overwrite, int undoMode)
{
    return ReplaceBeforeCaret(ch, false, overwrite, undoMode);
}

bool TCCaret::ReplacePackedBeforeCaret(uint32_t value, int overwrite, int undoMode)
{
    return ReplaceBeforeCaret(value & 0x1FFFFFFu, true, overwrite, undoMode);
}

bool TCCaret::ReplaceBeforeCaret(uint32_t ch, bool packed, int overwrite, int undoMode)
{
    CZelDoc* doc = GetDocument();
    if (EditState().bulkLoad)
        undoMode = 0;
    if (overwrite) {
        if (m_mode == kBlock || ch == 10 || ch == 9)
            return true;
        if (m_index >= Count(m_line)) {
            TCLine* next = NextLine(m_line);
            if (!next)
                return true;
            SetPosition(next, 0);
        }
        const TCCharNode* at = NodeAt(m_line, m_index);
        if (!at || IsParagraphEndNode(at) || !IsPlainText(at))
            return true;
        int count = 1;
        if (ch > 0xFF) {
            const TCCharNode* next = NodeAt(m_line, m_index + 1);
            if (Code(at) <= 0xFF && next && IsPlainText(next) && Code(next) <= 0xFF && !IsParagraphEndNode(next))
                count = 2;
        }
        return DeleteChars(doc, m_line, m_index, count, 1, undoMode == 1 ? kUndoRecord : undoMode) != 0;
    }
    if (m_mode != kText || !CanEditAtCaret(0))
        return false;
    if (m_index == 0) {
        TCLine* prev = PrevLine(m_line);
        if (!prev)
            return true;
        SetPosition(prev, LastIndex(prev));
    }
    TCCharNode* before = NodeAt(m_line, m_index - 1);
    if (before && IsPlainText(before) && ((Code(before) & 0xFF00) || before->kind == 7)) {
        // A 16-bit code keeps the node's upper bits and makes a packed node plain; a packed
        // syllable takes the whole value and stays packed.
        // The marks stay; a 16-bit code takes the record of the keys that type it, a packed
        // syllable has no room for one.
        const uint32_t marks = before->value & kNodeMarkBits;
        const bool wasPacked = before->kind == 7;
        before->value = marks | (packed ? ch : RecordNodeBits(KeystrokeRecord().TakeForChar(KeystrokesForChar(uint16_t(ch)))) | ch);
        if (packed && before->kind == 0)
            before->kind = 7;
        else if (!packed && before->kind == 7)
            before->kind = 0;
        MarkLineRelayout(m_line);
        ComposeAfterEdit(*this, m_line, m_line, 2, 4);
        SetDocumentModified(true);
        ShowCaret();
        // The macro log keeps only the final character of a composition. A packed syllable has no
        // character code a script could type, so it has no action: replacing one adds the new
        // character without dropping anything, and becoming one drops the replaced character.
        if (!wasPacked)
            MacroRemoveLastAction();
        if (!packed)
            MacroRecordInsertString(int16_t(ch));
    }
    return true;
}

int TCCaret::OnChar(uint32_t ch, uint16_t count, int keyboardFlag)
{
    if (EditState().bulkLoad)
        keyboardFlag = 0;
    if (m_mode == kNone || m_mode == kObjects)
        return 0; // deleting selected objects is the operation object's
    if (ch == 8) {
        // The view's dispatch sends Backspace only as a character: it deletes backwards here.
        for (int i = 0; i < std::max<int>(1, count); ++i)
            if (!ClearMarkText(0, 1, 1))
                break;
        return 0;
    }
    const int k = keyboardFlag;
    if (ch == 9) {
        InsertTypedChar(9, 0, 0, k, 4);
    } else if (ch == 10 || ch == 13) {
        InsertTypedChar(IsShiftDown() ? 11 : 10, 0, 0, k, 4);
    } else {
        // A letter's keys travel with it, so a word typed in the wrong mode can be converted back.
        TCKeystrokeRecord& record = KeystrokeRecord();
        record.hold = 0;
        const bool letter = ch < 128 && QChar::isLetter(char32_t(ch));
        if (letter)
            m_typing = 1;
        for (int i = 0; i < std::max<int>(1, count); ++i) {
            if (letter)
                record.Append(IsShiftDown(), IsHangulCapsLockOn());
            InsertTypedChar(uint16_t(ch), 0, 0, k, 4);
        }
    }
    ResetRememberedX();
    return 1;
}

int TCCaret::InsertTypedChar(uint16_t ch, uint8_t kind, uint8_t flags, int undoMode, int composeFlags)
{
    CZelDoc* doc = GetDocument();
    const uint8_t script = KeyboardScript();
    // Vietnamese tone marks replace a tone mark or follow a vowel.
    if (script == 163 && IsVietnameseToneMark(ch)) {
        if (m_mode != kText || m_index == 0)
            return 0;
        const TCCharNode* before = NodeAt(m_line, m_index - 1);
        if (before && IsVietnameseToneMark(Code(before)))
            return ReplaceCharBeforeCaret(ch, 0, undoMode) ? 1 : 0;
        if (before && !IsVietnameseVowel(Code(before)))
            return 0;
    }
    if (m_nativeInput & 1 && ch > 32 && ch < 144)
        ch = MapTypedQuote(ch);
    if (ch == 1 || !doc)
        return 0;
    if (m_owner && m_owner->m_mouseMode == 0 && m_owner->m_objectState == 12) {
        m_owner->m_mouseMode = 1;
        m_owner->m_previousObjectState = 12;
        m_owner->m_objectState = 0;
    }
    if (!CanEditAtCaret(1))
        return 0;
    if (EditState().bulkLoad)
        undoMode = 0;
    SetFrame(m_line->GetFrame());
    TCFrame* frame = GetCurrentFrame();
    if (frame && CharEditHooks().isFrameProtected && CharEditHooks().isFrameProtected(frame))
        return 0;
    if (EditingServices().deletePendingSelectionScope)
        EditingServices().deletePendingSelectionScope();
    if (m_owner)
        m_owner->m_caretKeyFlag = 0;
    if (ch == 9 && EditState().keyboardDispatch) {
        if (IsAtBulletStart(1) && ShiftBulletLevelByTab(1))
            return 1;
        if (IsShiftDown() && m_owner && m_owner->GetView()) {
            m_owner->GetView()->RunViewCommand(7100);
            return 1;
        }
    }
    // Inside an editable field the character becomes field text.
    if (IsFieldMarkLine(m_line) || (m_index == 0 && IsFieldMarkLine(PrevLine(m_line)))) {
        TCPosition pos(m_line, m_index);
        if (pos.IsFieldPos(1) || pos.IsFieldPos(0)) {
            const TCCharNode* before = pos.GetNode(1);
            if (before && before->kind == 4 && before->flags != 0 && !(before->flags & 0x02)) {
                if (!(before->flags & 0x80))
                    return 0;
                kind = 4;
                flags = uint8_t((before->flags & 0xD4) | 0x04 | (ch == 10 ? 0x40 : 0));
            }
        }
    }
    if (TypingOptions().overwrite && !ReplaceCharBeforeCaret(ch, 1, undoMode))
        return 0;

    TCUndoManager* undo = doc->m_undoManager;
    GroupGuard group(undo);
    bool replaced = false;
    if (m_mode == kBlock) {
        if (!CheckBlockDelete())
            return 0;
        ToggleSelectionHighlight();
        if (HasNonEmptySelection()) {
            InvalidateLineSpan(doc, m_anchorLine, m_line, 0, nullptr);
            replaced = true;
            composeFlags += 2;
            if (!DeleteSelectionContent(undoMode, 1))
                return 0;
            if (m_owner && EditingServices().renumberBullets)
                EditingServices().renumberBullets(*m_owner, m_line);
            m_column = 0;
        } else {
            SetPosition(m_anchorLine, m_anchorIndex);
            m_mode = kText;
            m_column = 0;
        }
    } else {
        if (m_line->GetY() != -1)
            HideCaret();
        if (ch == 10)
            composeFlags |= 2;
    }
    TCTextAtt& input = const_cast<TCTextAtt&>(GetInputAttr());
    if (input.GetLanguage() != script) {
        DefaultFontFace(*this, input, script);
        HideCaret();
    }

    // Re-wrap at the caret.
    TCLine* line = m_line;
    TCLine* prev = PrevLine(line);
    const bool continues = prev && !prev->IsParagraphLast() && !EndsInMark(prev);
    const TCParaAtt* para = GetParagraphAttr();
    const bool wordWrap = (doc->m_flags & (1u << 23)) || (para && (para->data()[0] & 0xC0));
    bool noWordBreakBefore = true;
    for (int i = 0; i < m_index && noWordBreakBefore; ++i)
        noWordBreakBefore = !TCCharNode::IsWordBreak(NodeAt(line, i), true);
    int nextStyle = -1;
    TCBullet* carriedBullet = nullptr;
    const bool rtlScript = script == 177 || script == 178;
    // How the character reads, for the index it goes in at in a right-to-left line.
    const TCCaret::TypedClass typedClass = ch >= '0' && ch <= '9'                              ? kTypedDigit
                                           : rtlScript || (ch >= 0x0590 && ch <= 0x06FF) ? kTypedRightToLeft
                                                                                           : kTypedLeftToRight;
    if (ch == 10) {
        if (line->IsRightToLeft())
            m_index = LogicalIndex(0);
        if (m_index == 0 && continues) {
            SetPosition(prev, Count(prev));
        } else if (EditState().keyboardDispatch) {
            if (m_mode == kText && m_index == LastIndex(line) && IsParagraphEndNode(NodeAt(line, m_index)))
                nextStyle = line->GetStyleNumber();
            const TCCharNode* at = NodeAt(line, m_index);
            TCLine* head = FindParagraphStart(line);
            TCBullet* bullet = head ? GetLineBullet(doc, head, false) : nullptr;
            if (TypingOptions().continueBullets && m_index >= 1 && at && !(at->kind == 0 && (at->flags & 0x08)) && bullet
                && IsParagraphEndNode(at)) {
                bool onlyNumbering = true;
                for (int i = CountBulletPrefixNodes(line); i < m_index && onlyNumbering; ++i)
                    onlyNumbering = NodeAt(line, i)->kind == 0 && (NodeAt(line, i)->flags & 0x08);
                if (onlyNumbering)
                    ClearMarkText(0, 1, 1);
                else
                    carriedBullet = bullet;
            }
            if (continues && wordWrap && noWordBreakBefore && m_index > 0) {
                // The word before the caret belongs on the line before.
                TCCharNodeArray moved;
                if (CopyCharNodes(line, 0, m_index, &moved, true)) {
                    prev->EnsureNodes();
                    const int at0 = Count(prev);
                    InsertCharNodeArray(doc, prev, at0, &moved);
                    SetPosition(prev, Count(prev));
                }
            }
        }
    } else if (ch != 9 && IsLineBreakChar(ch, flags, false) && !(ch == 32 && rtlScript)) {
        if (line->IsRightToLeft())
            m_index = InsertionIndex(typedClass);
        if (continues) {
            if (m_index == 0) {
                SetPosition(prev, Count(prev));
            } else if (wordWrap && noWordBreakBefore) {
                TCCharNodeArray moved;
                if (CopyCharNodes(line, 0, m_index, &moved, true)) {
                    InsertCharNodeArray(doc, prev, Count(prev), &moved);
                    SetPosition(prev, Count(prev));
                }
            }
        }
    } else if (ch != 9 && line->IsRightToLeft()) {
        m_index = InsertionIndex(typedClass);
        m_side = 1;
        if (m_index == 0 && continues && !IsPlainEnd(NodeAt(line, Count(line) - 1)))
            SetPosition(prev, Count(prev));
    }

    // The attribute for the keyboard's script.
    uint16_t attrIndex = 0;
    if (input.GetLanguage() == script && ch != '-') {
        attrIndex = doc->GetTextAttArray()->FindOrAdd(input);
    } else {
        TCTextAtt copy = input;
        copy.data()[39] = script;
        if (ch == '-') {
            const TCFontEntry* latin = doc->GetFontArray()->GetAt(copy.GetLatinFace());
            const QString batang = QString::fromUtf8("바탕체");
            if (latin && (latin->GetFaceFlags2() & 0x01) && latin->GetFaceName() != batang
                && !latin->GetFaceName().contains(QString::fromUtf8("견"))) {
                const int face = doc->GetFontArray()->FindOrAddFontByName(batang);
                if (face > 0)
                    copy.SetLatinFace(uint16_t(face));
            }
        }
        attrIndex = doc->GetTextAttArray()->FindOrAdd(copy);
    }

    TCLine* insertLine = m_line;
    const int insertIndex = m_index;
    const TCCharNode node = MakeCharNode(RecordNodeBits(KeystrokeRecord().TakeForChar(1)) | ch, attrIndex, kind, flags);
    if (!InsertCharNode(doc, insertLine, insertIndex, node, undoMode, flags))
        return 0;
    // The macro log gets the character once it is in the text.
    MacroRecordInsertString(int16_t(ch));

    const bool rtlNode = node.IsRightToLeft(TextAtts(doc));
    if (rtlNode) {
        if (ch >= '0' && ch <= '9') {
            m_side = 1;
        } else {
            m_side = 2;
            m_index = uint16_t(insertIndex);
        }
    } else if (m_index + 1 > Count(m_line) - 0 && NextLine(m_line) && m_index + 1 > Count(m_line)) {
        SetPosition(NextLine(m_line), 0);
    } else {
        ++m_index;
    }
    if (insertLine->GetY() == -1) {
        for (TCLine* l = insertLine; l; l = l->GetOwner() ? l->GetOwner()->GetNext(l) : nullptr)
            l->SetY(-1);
        return 1;
    }
    if (ch == 32 || ch == 0x3000)
        composeFlags |= 2;
    // When the paragraph runs on from the line before, that line is laid out again first: what
    // now opens the line may fit there (a syllable where the first word did not), and a replaced
    // block may have left it short (its tail went with the block). The lines are then those a
    // fresh layout of the paragraph gives, as after undo and redo or the next opening.
    // (The line typed into may then go into the one before; it is not looked at again.)
    const bool rtlPlace = rtlNode || insertLine->IsRightToLeft();
    TCLine* composeFrom = insertLine;
    if (!rtlPlace)
        if (TCLine* before = PrevLine(insertLine); before && !before->IsParagraphLast() && !EndsInMark(before))
            composeFrom = before;
    ComposeFromLine(doc, composeFrom, composeFrom, replaced ? 0 : 1, composeFlags, nullptr, 0);
    // In a right-to-left line the caret goes to the new character's trailing edge, whatever it
    // reads like: stepping an index on could put it beside another run.
    if (rtlPlace)
        SetLogicalIndex(insertLine, uint16_t(insertIndex + 1));
    m_chartUpdate = 1;
    ShowCaret();
    // A cut cell gives text back to its earlier pieces where they have room again.
    if (m_line && FlowServices().joinCellPieces)
        FlowServices().joinCellPieces(doc, m_line);

    if (nextStyle >= 0 && doc->GetStyleAttArray()) {
        TCStyleAtt* style = doc->GetStyleAttArray()->FindById(uint16_t(nextStyle));
        // A next style of 0 names none: the new paragraph keeps the style it was split with.
        if (style && style->m_next != 0 && style->m_next != style->m_id) {
            m_line->SetStyleNumber(style->m_next);
            if (doc->GetStyleAttArray()->FindById(style->m_next) && m_owner) {
                m_owner->ApplyStyle(doc->GetStyleAttArray()->IndexOfId(style->m_next), 0xFF);
                carriedBullet = nullptr; // the next style's numbering wins
            }
        }
    }
    if (carriedBullet && m_owner) {
        const TCEditingServices& s = EditingServices();
        if (const TCBulletLevel* first = carriedBullet->GetLevel(0);
            first && (first->kind == TCBulletLevel::kKindSymbol || first->kind == TCBulletLevel::kKindNothing)) {
            if (s.applyBullet)
                s.applyBullet(*m_owner, carriedBullet, 0, 1);
        } else if (s.applyOutline) {
            s.applyOutline(*m_owner, carriedBullet, 0, 1, 0, 0, 0, 0, 1);
        }
    }
    EnsureVisible(*this, 0);
    SetDocumentModified(true);
    m_typingWord = 1;
    if (m_owner)
        m_owner->SetCurrentLine(nullptr);
    return 1;
}
