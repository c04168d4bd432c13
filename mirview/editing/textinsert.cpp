// Text insertion at the caret: strings from automation and macros, imported strings, dropped and
// pasted plain text, all turned into lines of character nodes (a line feed ends a paragraph,
// carriage returns are dropped, no new line holds more than 2048 characters) and spliced in at the
// caret; and the direction bits of typed or selected text.
#include "editing/zelop.h"

#include <algorithm>
#include <memory>

#include <QMimeData>
#include <QStringDecoder>

#include "caret/caret.h"
#include "caret/fieldbounds.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/linesplice.h"
#include "framework/prompt.h"
#include "layout/reflow.h"
#include "layout/scripttests.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/linelist.h"
#include "model/textatt.h"
#include "undo/undomanager.h"

namespace {

// Turns plain text into character nodes and puts it at the caret by one of two routes.
// InsertPlainTextInLine adds codes straight to the caret's line, and InsertString and
// InsertImportedString try it first when no undo is wanted. Otherwise BuildLines makes a list of
// new lines, the undo manager records it, and SpliceLines joins it to the document before the
// touched lines are marked and composed. Recording has to come before splicing, since it needs
// both the untouched position and the complete list. SetVerticalInput inserts nothing; it changes
// attribute bits of the selection or of the text typed next.
constexpr int kMaxLineCodes = 2048;
constexpr int kMaxFastPathCodes = 30000;
constexpr unsigned kNoCaretMessage = 9059;

// Goes through the line's owner, and gives null for a line without one, so loops over the chain
// simply end there.
TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// Lines of kind 0 nodes with one attribute: a line feed is stored and ends its line, a carriage
// return is dropped, a line also closes at 2048 codes. Reading stops at a NUL, whatever the
// length says.
std::unique_ptr<TCLineList> BuildLines(const char16_t* text, int length, uint16_t attr)
{
    // "ab\r\ncd" gives two lines, one of a, b and the line feed and one of c and d. 5000 codes
    // without a line feed give lines of 2048, 2048 and 904. Text of carriage returns alone gives
    // an empty list, which is why callers test GetFirst().
    auto lines = std::make_unique<TCLineList>();
    std::unique_ptr<TCCharNodeArray> nodes;
    auto close = [&] {
        // Also covers the final call when the text ended exactly at a line feed or a full line, so
        // no empty line is added.
        if (!nodes || nodes->GetSize() == 0)
            return;
        auto* line = new TCLine;
        line->SetNodes(std::move(nodes));
        lines->AddTail(line);
    };
    for (int i = 0; i < length && text[i] != 0; ++i) {
        const char16_t c = text[i];
        // Skipped before a node array is made, so carriage returns neither count towards the limit
        // nor start a line.
        if (c == 13)
            continue;
        if (!nodes)
            nodes = std::make_unique<TCCharNodeArray>(10);
        nodes->Add(MakeCharNode(c, attr, 0, 0));
        // The line feed is added before this test and so stays in the line it ends. After exactly
        // 2048 other codes the line is already closed, and a following line feed gets a line of
        // its own.
        if (c == 10 || nodes->GetSize() >= kMaxLineCodes)
            close();
    }
    // Text that does not end in a line feed still has its last line open here.
    close();
    return lines;
}

} // namespace

// Edits the caret's line in place without building new lines or recording undo. False means
// nothing was inserted, and InsertString and InsertImportedString then carry on with the
// line-building route.
bool TCZelOp::InsertPlainTextInLine(const char16_t* text, int length, int reflow)
{
    TCCaret* caret = m_caret;
    if (!caret || caret->m_mode != TCCaret::kText || !caret->m_line || !text || !m_document)
        return false;
    QString s;
    for (int i = 0; i < length && text[i] != 0; ++i)
        s += QChar(text[i]);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.remove(QChar(13));
    s.truncate(kMaxFastPathCodes);
    if (s.isEmpty())
        return false;
    uint16_t attr = m_document->GetTextAttArray()->FindOrAdd(caret->GetInputAttr());
    TCLine* line = caret->m_line;
    // An index beyond the line's end is pulled back to it, so the nodes below go in at a valid
    // place.
    const int index = std::min<int>(caret->m_index, line->GetCharCount());
    // A lone line feed takes the attributes of the plain character before it rather than the
    // caret's input attributes, so the paragraph's end matches the text it follows.
    if (s == QStringLiteral("\n") && index > 0) {
        const TCCharNode* before = line->GetCharNode(uint16_t(index - 1));
        if (before && before->kind == 0 && before->flags == 0)
            attr = before->attr;
    }
    TCCharNodeArray* nodes = line->EnsureNodes();
    // The target index moves along with i to keep the text in order: "abc" at index 3 lands at 3,
    // 4 and 5, and the caret goes to 6.
    for (qsizetype i = 0; i < s.size(); ++i)
        nodes->InsertAt(index + int(i), MakeCharNode(s[i].unicode(), attr, 0, 0));
    MarkLineRelayout(line);
    caret->m_index = uint16_t(index + int(s.size()));
    if (reflow)
        ReflowParagraph(m_document, line);
    return true;
}

// Splices ready-made lines in at the caret. It records nothing itself: a nonzero undo means the
// caller has already recorded these lines, at this same position.
bool TCZelOp::InsertLines(TCLineList* lines, int reflow, int undo, int composeMode, int /*ignored*/, int keepParagraph)
{
    CZelDoc* doc = m_document;
    TCCaret* caret = m_caret;
    if (!doc || !lines)
        return false;
    // An insertion without a record would leave older steps that no longer fit the text, so the
    // history is emptied.
    if ((!undo || TCUndoManager::IsReplaying()) && doc->m_undoManager)
        doc->m_undoManager->Clear();
    if (!caret || caret->m_mode != TCCaret::kText || !caret->m_line || !lines->GetFirst())
        return false;
    caret->HideCaret();
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    // Fetched before the splice, because the owner test below asks whether this line has since
    // joined the caret line's list.
    TCLine* const firstNew = lines->GetFirst();
    TCLine* endLine = nullptr;
    int endIndex = 0;
    if (!SpliceLines(doc, line, index, lines, keepParagraph != 0, endLine, endIndex))
        return false;
    caret->SetPosition(endLine, endIndex);
    // With reflow 0 the lines are neither marked nor composed here, and the caret hidden above is
    // not shown again.
    if (reflow) {
        // Lines that went in front of the caret's line are laid out from the first of them.
        TCLine* first = line;
        if (index == 0 && endLine != line && firstNew && firstNew->GetOwner() == line->GetOwner())
            first = firstNew;
        // Marks every line from the first through endLine inclusive, so that composing sees them
        // as changed.
        for (TCLine* l = first; l; l = NextInChain(l)) {
            MarkLineRelayout(l);
            if (l == endLine)
                break;
        }
        ComposeFromLine(doc, first, endLine, 1, composeMode, nullptr, 0);
        caret->ShowCaret();
    }
    caret->SetDocumentModified(true);
    return true;
}

// Returns 1 when text went in and 0 otherwise. The order matters: the caret is brought into text
// or block mode, the lines are built, a selected block is deleted, and only then is the insertion
// recorded and spliced.
int TCZelOp::InsertString(const char16_t* text, int length, int undo, int composeMode, int direct, uint8_t charset,
    int override, const TCTextAtt* overrides)
{
    CZelDoc* doc = m_document;
    TCCaret* caret = m_caret;
    if (!doc || !caret || !text || length <= 0 || text[0] == 0)
        return 0;
    // A read-only document refuses the text except while the web layout is being switched.
    if ((doc->m_flags & CZelDoc::kReadOnly) && !EditState().webLayoutSwitching)
        return 0;
    if (caret->m_mode == TCCaret::kText && !undo && !direct && InsertPlainTextInLine(text, length, 1))
        return 1;
    // With something other than text selected, the selection is dropped and the caret goes to the
    // last line of the first frame on the last body page. It lands before that line's last
    // character: index 11 for 12 characters, 0 for an empty line.
    if (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) {
        m_mouseMode = 1;
        DeselectAll();
        m_previousObjectState = m_objectState;
        m_objectState = 0;
        TCFrame* body = doc->GetBodyPages() && doc->GetBodyPages()->GetSize() > 0
                            ? doc->GetBodyPages()->GetAt(doc->GetBodyPages()->GetSize() - 1)->GetFirstFrame()
                            : nullptr;
        if (TCLine* last = body ? body->GetLastLine() : nullptr)
            caret->SetPosition(last, std::max(0, last->GetCharCount() - 1), TCCaret::kText);
        if (caret->m_mode != TCCaret::kText) {
            ShowResourceMessage(kNoCaretMessage, 0, 0);
            return 0;
        }
    }
    if (TCUndoManager::IsReplaying())
        undo = 0;
    TCTextAtt att = caret->GetInputAttr();
    if (charset != att.GetLanguage())
        att.data()[39] = charset;
    // Needs both the switch and the pointer. It replaces the whole attribute set, including the
    // charset byte just written.
    if (override && overrides)
        att = *overrides;
    const uint16_t attr = doc->GetTextAttArray()->FindOrAdd(att);
    std::unique_ptr<TCLineList> lines = BuildLines(text, length, attr);
    // Leaves before the selection is touched, so text that yields no lines does not delete a
    // selected block.
    if (!lines->GetFirst())
        return 0;
    if (caret->m_mode == TCCaret::kBlock) {
        caret->ToggleSelectionHighlight();
        if (!caret->DeleteSelectionContent(undo, 1))
            return 0;
    } else {
        caret->HideCaret();
    }
    // Comes after the deletion because the record needs the line and index where the caret was
    // left.
    if (undo && doc->m_undoManager
        && !doc->m_undoManager->RecordTextBlock(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index, lines.get()))
        undo = 0; // the history no longer matches the text: InsertLines clears it
    // composeMode is passed as the reflow switch of InsertLines, so here it only decides whether
    // layout runs; the mode used for composing is always 4.
    return InsertLines(lines.get(), composeMode, undo, 4, 0, 0) ? 1 : 0;
}

// Unlike InsertString, this does not move the caret out of a frame or cell selection but returns
// 0. It also has no read-only test of its own.
int TCZelOp::InsertImportedString(const char16_t* text, int length, int undo, int composeMode, int keyboardLanguage)
{
    CZelDoc* doc = m_document;
    TCCaret* caret = m_caret;
    if (!doc || !caret || !text || length <= 0 || text[0] == 0)
        return 0;
    if (caret->m_mode == TCCaret::kText && !undo && InsertPlainTextInLine(text, length, 1))
        return 1;
    if (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock)
        return 0;
    TCTextAtt att = caret->GetInputAttr();
    if (keyboardLanguage)
        att.data()[39] = CharsetFromKeyboardLayout();
    std::unique_ptr<TCLineList> lines = BuildLines(text, length, doc->GetTextAttArray()->FindOrAdd(att));
    if (!lines->GetFirst())
        return 0;
    if (caret->m_mode == TCCaret::kBlock && !caret->DeleteSelectionContent(undo, 1))
        return 0;
    // During a replay nothing is recorded, and InsertLines clears the history through its own
    // replay test.
    if (undo && !TCUndoManager::IsReplaying() && doc->m_undoManager
        && !doc->m_undoManager->RecordTextBlock(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index, lines.get()))
        undo = 0;
    return InsertLines(lines.get(), composeMode, undo, 4, 0, 0) ? 1 : 0;
}

// Works only with a plain text caret; a selected block gives 0 and is not replaced.
int TCZelOp::PasteTextFromDataObject(const QMimeData* data, int format)
{
    CZelDoc* doc = m_document;
    TCCaret* caret = m_caret;
    if (!doc || !caret || !data || caret->m_mode != TCCaret::kText || !caret->m_line)
        return 0;
    QString text;
    if (format == 1) {
        // Format 1 reads the raw text/plain bytes as windows-949. If Qt offers no such decoder the
        // text stays empty and nothing is pasted.
        QStringDecoder decode("windows-949");
        text = decode.isValid() ? decode(data->data(QStringLiteral("text/plain"))) : QString();
    } else {
        text = data->text();
    }
    if (text.isEmpty())
        return 0;
    std::unique_ptr<TCLineList> lines = BuildLines(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()),
        doc->GetTextAttArray()->FindOrAdd(caret->GetInputAttr()));
    if (!lines->GetFirst())
        return 0;
    // The text goes in beside a field's marks, never between them.
    TCPosition at(caret->m_line, caret->m_index);
    MovePositionOutOfField(at);
    TCLine* line = at.GetLine();
    const int index = at.GetIndex();
    if (!line)
        return 0;
    // The history must match the text: without a record of what goes in, nothing older replays.
    if (TCUndoManager* undo = doc->m_undoManager)
        if (!undo->RecordTextBlock(doc, line->GetFrame(), line, index, lines.get()))
            undo->Clear();
    // Each new line takes the upper four bits of this byte from the line at the insertion point
    // and keeps its own lower four: 0x03 pasted at a line with 0x52 becomes 0x53. It is done while
    // the lines can still be walked through their own list.
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        l->SetFlagByte(2, uint8_t((l->GetFlagByte(2) & 0x0F) | (line->GetFlagByte(2) & 0xF0)));
    TCLine* const firstNew = lines->GetFirst();
    TCLine* endLine = nullptr;
    int endIndex = 0;
    if (!SpliceLines(doc, line, index, lines.get(), false, endLine, endIndex))
        return 0;
    caret->SetPosition(endLine, endIndex);
    caret->HideCaret();
    // Lines that went in front of the position's line are laid out from the first of them.
    TCLine* from = line;
    if (index == 0 && endLine != line && firstNew && firstNew->GetOwner() == line->GetOwner())
        from = firstNew;
    for (TCLine* l = from; l; l = NextInChain(l)) {
        MarkLineRelayout(l);
        if (l == endLine)
            break;
    }
    ComposeFromLine(doc, from, endLine, 0, 2, nullptr, 0);
    // Scrolling into view waits until composing is done, since layout can move the line.
    if (caret->m_line)
        EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    caret->ShowCaret();
    caret->SetDocumentModified(true);
    return 1;
}

// In text mode only the caret's input attributes change, so existing text stays as it is. In block
// mode each selected character is changed and the lines are composed again.
void TCZelOp::SetVerticalInput(int commandId)
{
    TCCaret* caret = m_caret;
    if (commandId < 4335 || commandId > 4338 || !caret || !m_document)
        return;
    if (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock)
        return;
    // Commands 4335 and 4336 set and clear bit 0x40, and 4338 and 4337 set and clear 0x80, each
    // leaving the other bit alone. From 0x80, 4335 gives 0xC0 and 4337 then gives 0x40. The range
    // test above means the default case is only ever 4338.
    auto change = [commandId](uint8_t b) {
        switch (commandId) {
        case 4335: return uint8_t(b | 0x40);
        case 4336: return uint8_t(b & ~0x40);
        case 4337: return uint8_t(b & ~0x80);
        default: return uint8_t(b | 0x80);
        }
    };
    if (caret->m_mode == TCCaret::kText) {
        TCTextAtt att = caret->GetInputAttr();
        att.data()[17] = change(att.data()[17]);
        caret->SetInputAttr(att);
        return;
    }
    caret->ToggleSelectionHighlight();
    TCLine* a = caret->m_anchorLine;
    TCLine* c = caret->m_line;
    int ai = caret->m_anchorIndex, ci = caret->m_index;
    // The selection may have been made backwards; the loop below only walks forwards, so the
    // earlier end must be in a.
    if (!caret->IsAnchorFirst()) {
        std::swap(a, c);
        std::swap(ai, ci);
    }
    TCTextAttArray* atts = m_document->GetTextAttArray();
    for (TCLine* l = a; l; l = NextInChain(l)) {
        // A block from index 5 of the first line to index 3 of the last covers 5 to the end, then
        // whole lines, then 0 up to but not including 3.
        int from = l == a ? ai : 0, to = l == c ? ci : l->GetCharCount();
        if (caret->m_column) {
            uint16_t f = 0, t = 0;
            // A line that the column block does not reach gets an empty range, so none of its
            // characters change.
            if (!caret->GetColumnBlockRange(l, f, t))
                f = t = 0;
            from = f;
            to = t;
        }
        for (int i = from; i < to && i < l->GetCharCount(); ++i) {
            TCCharNode* n = l->GetCharNode(uint16_t(i));
            // Nodes hold only an index into the shared attribute table. The entry is therefore
            // copied, changed and looked up again, because editing it in place would alter other
            // text that uses the same index.
            TCTextAtt att = atts->GetAtOrDefault(n->attr);
            const uint8_t changed = change(att.data()[17]);
            if (changed == att.data()[17])
                continue;
            att.data()[17] = changed;
            n->attr = atts->FindOrAdd(att);
        }
        MarkLineRelayout(l);
        if (l == c)
            break;
    }
    ComposeFromLine(m_document, a, c, 0, 2, nullptr, 0);
    caret->ToggleSelectionHighlight();
}
