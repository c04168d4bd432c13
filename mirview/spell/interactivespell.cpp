#include "spell/interactivespell.h"

#include <vector>

#include <QFile>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "spell/backgroundspell.h"
#include "spell/spellsession.h"
#include "undo/undomanager.h"

namespace {

constexpr int kWalkGuard = 10000000;

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// A paragraph's text from a position to its end, line breaks as CR LF, with the place of every
// UTF-16 unit: only characters go to the checker (frames, fields and marks stay out of it).
struct ParagraphText {
    QString text;
    std::vector<TCPosition> at; // one per unit of text
    TCLine* endLine = nullptr;  // the paragraph's last line
    TCPosition end;             // after its last character (before the paragraph mark)
};

ParagraphText ReadParagraph(TCLine* line, int index)
{
    ParagraphText p;
    for (int guard = 0; line && guard < kWalkGuard; ++guard, line = NextLine(line), index = 0) {
        const int n = NodeCount(line);
        for (int i = index; i < n; ++i) {
            const TCCharNode* node = line->GetCharNode(uint16_t(i));
            if (node->kind != 0)
                continue;
            const char16_t c = char16_t(node->value & 0xFFFF);
            if (c == 10 || c == 13) {
                p.endLine = line;
                p.end = TCPosition(line, i);
                return p;
            }
            if (c == 11) {
                p.text += QStringLiteral("\r\n");
                p.at.push_back(TCPosition(line, i));
                p.at.push_back(TCPosition(line, i));
                continue;
            }
            p.text += QChar(c);
            p.at.push_back(TCPosition(line, i));
        }
        p.endLine = line;
        p.end = TCPosition(line, n);
        if (line->IsParagraphLast())
            return p;
    }
    return p;
}

// The place after a unit of the text: the next unit's place, or the paragraph's end.
TCPosition After(const ParagraphText& p, int unit)
{
    return unit + 1 < int(p.at.size()) ? p.at[size_t(unit) + 1] : p.end;
}

} // namespace

TCSpell::~TCSpell()
{
    if (m_checker && m_started == 1)
        m_checker->Close();
}

bool TCSpell::CreateChecker(bool report, int mode)
{
    if (!m_checker) {
        m_checker = std::make_unique<SpellCheckerDriver>();
        m_started = m_checker->CreateDispatch() && m_checker->Open(0, int16_t(mode), 0) ? 1 : 0;
        if (!m_started)
            m_checker.reset();
    }
    if (!m_checker && report)
        ShowResourceMessage(kSpellNoCheckerMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return m_checker != nullptr;
}

bool TCSpell::HasCheckableLetters(const QString& text)
{
    const bool korean = SpellUiIsKorean();
    for (QChar c : text)
        if (IsLatinSpellLetter(c.unicode()) || (korean && IsHangulSpellLetter(c.unicode())))
            return true;
    return false;
}

bool TCSpell::RemoveUserDicTemp()
{
    const QString path = SpellDictionaries::UserDictionaryPath();
    if (!QFile::exists(path) || !QFile::remove(path))
        return false;
    SpellDictionaries::Get().ForgetUserWords();
    return true;
}

bool TCSpell::CheckSelection(TCZelOp& op, int mode)
{
    if (!CreateChecker(true, mode))
        return false;
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret)
        return false;
    TCLine* line = nullptr;
    int index = 0;
    if (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock) {
        line = caret->m_line;
        index = caret->m_index;
        if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine) {
            line = caret->m_anchorLine;
            index = caret->m_anchorIndex;
            caret->ToggleSelectionHighlight();
            caret->SetPosition(line, index, TCCaret::kText);
        }
    } else {
        TCPosition start;
        if (!start.SetPositionToStartOfDoc(doc))
            return false;
        line = start.GetLine();
        index = start.GetIndex();
    }
    caret->HideCaret();
    for (int guard = 0; line && guard < kWalkGuard; ++guard) {
        ParagraphText p = ReadParagraph(line, index);
        if (!p.text.isEmpty() && p.text != QStringLiteral("\r\n") && HasCheckableLetters(p.text)) {
            caret->SetSelection(p.at.front().GetLine(), p.at.front().GetIndex(), p.end.GetLine(), p.end.GetIndex());
            const int32_t result = m_checker->CheckText(p.text);
            if (result == SpellCheckerDriver::kCancelled) {
                caret->SetPosition(p.at.front().GetLine(), p.at.front().GetIndex(), TCCaret::kText);
                caret->ShowCaret();
                return false;
            }
            if (result == SpellCheckerDriver::kCorrectionWaiting && !(m_checker->GetStatus() & 0x8000)) {
                QString replacement;
                int16_t start = 0, length = 0;
                if (m_checker->GetCorrection(replacement, start, length) && start >= 0 && length > 0
                    && start + length <= p.text.size()) {
                    TCUndoManager* undo = doc->m_undoManager;
                    const int previous = undo ? undo->SetGroupMode(1, kSpellCorrectionAction) : 0;
                    TCRange range;
                    range.SetPositions(After(p, start + length - 1), p.at[size_t(start)]);
                    const std::u16string text = replacement.toStdU16String();
                    if (!range.ReplaceText(text.c_str(), int(text.size()), true, false))
                        ShowResourceMessage(kSpellReplaceFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
                    range.RelayoutAndShow(&op, false);
                    if (undo)
                        undo->SetGroupMode(previous, kSpellCorrectionAction);
                    // The same paragraph again, from its start.
                    line = p.at.front().GetLine();
                    index = p.at.front().GetIndex();
                    continue;
                }
            }
        }
        // The next paragraph.
        line = NextLine(p.endLine);
        index = 0;
    }
    caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    ShowResourceMessage(mode == 3 ? kSpellExtendedDoneMessage : kSpellDoneMessage, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
    caret->ShowCaret();
    return true;
}
