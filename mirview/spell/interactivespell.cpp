#include "spell/interactivespell.h"

#include <vector>

#include <QFile>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "spell/backgroundspell.h"
#include "spell/spellsession.h"
#include "undo/undomanager.h"

namespace {

constexpr int kWalkGuard = 10000000;
// Nodes that are not text stand in the checked text as this character, which the checker never
// sees (it is taken out with its place remembered).
constexpr char16_t kSkipChar = 7;

// A table the walk went into: the table, the cell it is in, and the anchor it came from.
struct TableVisit {
    void* table = nullptr;
    int row = 0;
    int column = -1;
    TCPosition anchor;
};

// The table frame anchored by the node after the run, if any.
TCFrame* TableAfter(const TCRange& run, CZelDoc* doc)
{
    const TCCharNode* n = run.m_end.GetNode(2);
    if (!n || !(n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))))
        return nullptr;
    TCFrame* frame = TCCharNode::GetAnchoredFrame(n, doc);
    return frame && frame->m_type == TCFrame::kTable ? frame : nullptr;
}

// The run ends at the first table anchored inside it, so the table's cells are visited in their
// place in the text.
void CutAtTable(TCRange& run, CZelDoc* doc)
{
    if (run.GetState() != 2)
        return;
    TCRange probe = run;
    for (int guard = 0; guard < kWalkGuard && !probe.m_start.IsSame(run.m_end); ++guard) {
        probe.m_end = probe.m_start;
        if (TableAfter(probe, doc)) {
            run.m_end = probe.m_start;
            return;
        }
        if (probe.m_start.MoveToNextCharacter(false) == kStepNone)
            return;
    }
}

// The first text line of the next cell after the visit's current one that has one; the visit
// moves to that cell.
TCLine* NextCellLine(TableVisit& visit)
{
    const TCWalkerTableHooks& h = WalkerTableHooks();
    if (!visit.table || !h.rowCount || !h.cellCount || !h.cell || !h.cellFrame)
        return nullptr;
    const int rows = h.rowCount(visit.table);
    for (int r = visit.row, c = visit.column + 1; r < rows; ++r, c = 0)
        for (const int n = h.cellCount(visit.table, r); c < n; ++c) {
            void* cell = h.cell(visit.table, r, c);
            TCFrame* frame = cell ? h.cellFrame(cell) : nullptr;
            if (TCLine* line = frame ? frame->GetFirstLine() : nullptr) {
                visit.row = r;
                visit.column = c;
                return line;
            }
        }
    return nullptr;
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
    // The words stay for this session: the check of the whole document that may follow must not
    // mark them again.
    return QFile::exists(path) && QFile::remove(path);
}

bool TCSpell::CheckSelection(TCZelOp& op, int mode)
{
    if (!CreateChecker(true, mode))
        return false;
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret)
        return false;
    // From the caret (a block's anchor end, the block dropped), else from the start of the text.
    m_text = TCRangeText();
    m_text.m_skipChar = kSkipChar;
    if (!m_text.SetFromCaret(&op))
        return false;
    std::vector<TableVisit> tables;
    // Where the walk goes on after a place it cannot pass: the next cell, or after the table.
    const auto leaveCell = [&](TCPosition& next) {
        while (!tables.empty()) {
            if (TCLine* line = NextCellLine(tables.back()))
                return next.Set(line, 0);
            next = tables.back().anchor;
            tables.pop_back();
            if (next.MoveToNext(1, true, false))
                return true;
        }
        return false;
    };
    const auto collapseAt = [this](const TCPosition& p) {
        m_text.m_range.m_start = p;
        m_text.m_range.m_end = p;
    };
    for (int guard = 0; guard < kWalkGuard; ++guard) {
        TCRange& run = m_text.m_range;
        TCPosition end = run.m_start;
        end.MoveToEndOfPara();
        run.m_end = end;
        NarrowToTextRun(run, doc);
        CutAtTable(run, doc);
        TCFrame* table = TableAfter(run, doc);
        if (table && run.GetState() == 1) {
            TableVisit visit {table->GetContent(), 0, -1, run.m_end};
            TCPosition next = run.m_end;
            if (TCLine* line = NextCellLine(visit)) {
                tables.push_back(visit);
                next.Set(line, 0);
            } else if (!next.MoveToNext(1, true, false) && !leaveCell(next)) {
                break; // a table without text at the end of the text
            }
            collapseAt(next);
            continue;
        }
        if (!m_text.Extract()) {
            TCPosition next = run.m_end;
            if (!next.MoveToNextPara() && !leaveCell(next))
                break;
            collapseAt(next);
            continue;
        }
        if (m_text.m_text != QStringLiteral("\r\n") && HasCheckableLetters(m_text.m_text)) {
            caret->SetSelection(run.m_start.GetLine(), run.m_start.GetIndex(), run.m_end.GetLine(), run.m_end.GetIndex());
            const int32_t result = m_checker->CheckText(m_text.m_text);
            if (result == SpellCheckerDriver::kCancelled) {
                caret->SetPosition(run.m_start.GetLine(), run.m_start.GetIndex(), TCCaret::kText);
                caret->ShowCaret();
                return false;
            }
            if (result == SpellCheckerDriver::kCorrectionWaiting) {
                TCUndoManager* undo = doc->m_undoManager;
                const int previous = undo ? undo->SetGroupMode(1, kSpellCorrectionAction) : 0;
                const bool applied = ApplyCorrection(mode);
                if (applied)
                    run.RelayoutAndShow(&op, false);
                if (undo)
                    undo->SetGroupMode(previous, kSpellCorrectionAction);
                caret->ShowCaret();
                if (!applied)
                    break;
                // The same run again, with the correction in it.
                continue;
            }
        }
        // On past the run; a table after it is visited next.
        TCPosition next = run.m_end;
        if (!table && (!next.MoveToNext(1, true, false) || next.IsSame(run.m_end))) {
            if (!leaveCell(next))
                break;
        }
        collapseAt(next);
    }
    caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    ShowResourceMessage(mode == 3 ? kSpellExtendedDoneMessage : kSpellDoneMessage, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
    caret->ShowCaret();
    return true;
}

bool TCSpell::ApplyCorrection(int mode)
{
    if (!m_checker || m_started != 1 || (m_checker->GetStatus() & 0x8000))
        return false;
    QString replacement;
    int16_t start = 0, length = 0;
    if (!m_checker->GetCorrection(replacement, start, length) || start < 0 || length < 0
        || start + length > m_text.m_text.size())
        return false;
    if (!m_text.ReplaceWithString(replacement, start, start + length))
        return true; // message shown; the check goes on
    if (mode != 3)
        m_text.m_range.CollapseToStart();
    else if (!TCRangeText::IsLatin1Only(replacement))
        m_text.m_range.CollapseToEnd();
    return true;
}
