// The bullet and numbering dialogs of the editing engine: each fills its record from the caret's
// paragraph, runs the dialog by template id and applies the result on OK.
#include "editing/zelop.h"

#include "app/appenv.h"
#include "dialogs/bulletdialogs.h"
#include "editing/format_p.h"
#include "framework/ui/dialogrunner.h"

using namespace fmt_p;

namespace {

// The dialogs work only with a caret in text or a block; in other modes they return 0 without
// opening.
bool InCaretOrBlock(const TCZelOp& op)
{
    return op.m_document && op.m_caret && op.m_caret->m_line
           && (op.m_caret->m_mode == TCCaret::kText || op.m_caret->m_mode == TCCaret::kBlock);
}

} // namespace

int TCZelOp::RunBulletDialog(int /*flag*/)
{
    if (!InCaretOrBlock(*this))
        return 0;
    TCBulletDialogRecord record;
    int level = 0;
    // Without a bullet the record keeps its initial one. A level above 8 is shown as 0.
    if (const TCBullet* b = GetCurrentBullet(level, true))
        record.bullet.CopyFrom(*b);
    record.level = level > 8 ? 0 : level;
    // Stays alive until the function returns, so it also covers the apply call below.
    CommandDescription d(GetUndoManager(), 4327);
    if (fw::ui::RunDialog(bulletdlg::kSheet, record) != fw::IDOK)
        return 0;
    // The sheet serves both kinds, and the page chosen decides between numbering and a symbol
    // bullet.
    if (record.numberingPage)
        ApplyOutline(record.bullet, 0, 0, 0, 0, 0, 0, 1);
    else
        ApplyBullet(record.bullet, 1, 0);
    return 1;
}

int TCZelOp::RunOutlineDialog(int flag)
{
    if (!InCaretOrBlock(*this))
        return 0;
    TCBulletDialogRecord record;
    int level = 0;
    if (const TCBullet* b = GetCurrentBullet(level, true))
        record.bullet.CopyFrom(*b);
    record.level = level > 8 ? 0 : level;
    // A block is judged by the paragraph at its anchor, not at the caret.
    TCLine* line = m_caret->m_mode == TCCaret::kBlock && m_caret->m_anchorLine ? m_caret->m_anchorLine : m_caret->m_line;
    const uint16_t number = line->GetParagraphFirstLine()->GetNumberingValue();
    // Proposes the number the paragraph now has, or 1 if it has no bullet or its number is 0.
    record.startNumber = line->GetParagraphFirstLine()->GetBulletNumber() && number ? number : 1;
    record.startOptions = flag != 0;
    if (fw::ui::RunDialog(bulletdlg::kNumbering, record) != fw::IDOK)
        return 0;
    // A negative style leaves the application's current numbering as it is.
    if (TCAppEnv* env = GetAppEnv(); env && env->GetBulletArray() && record.chosenStyle >= 0)
        env->GetBulletArray()->currentNumbering = record.chosenStyle;
    // A start of 0 lets the numbers be worked out from the preceding paragraphs.
    ApplyOutline(record.bullet, record.useStart ? record.startNumber : 0, 0, 0, 0, 0, 0, 1);
    return 1;
}

int TCZelOp::RunNumberingStyleDialog()
{
    if (!InCaretOrBlock(*this))
        return 0;
    TCBulletDialogRecord record;
    record.startNumber = 1;
    if (fw::ui::RunDialog(bulletdlg::kNumberingStyle, record) != fw::IDOK)
        return 0;
    ApplyOutlineNumbering(record.startNumber);
    return 1;
}

int TCZelOp::RunBulletLevelDialog()
{
    if (!InCaretOrBlock(*this) || !m_document->GetBulletArray())
        return 0;
    int level = 0;
    const TCBullet* current = GetCurrentBullet(level, true);
    if (!current)
        return 0;
    TCBulletDialogRecord record;
    record.bullet.CopyFrom(*current);
    record.level = level > 8 ? 0 : level;
    // Lines store bullet numbers counted from one, while the table counts from zero.
    const int index = m_caret->m_line->GetParagraphFirstLine()->GetBulletNumber() - 1;
    if (fw::ui::RunDialog(bulletdlg::kLevel, record) != fw::IDOK)
        return 0;
    // Replaces the table entry itself, so other paragraphs pointing at it get the changed bullet
    // too.
    m_document->GetBulletArray()->ReplaceAt(index, &record.bullet);
    // Styles 11 to 23 map to entries 6 to 18 of the application's table.
    if (record.styleIndex >= 11 && record.styleIndex <= 23)
        if (TCAppEnv* env = GetAppEnv(); env && env->GetBulletArray())
            env->GetBulletArray()->ReplaceAt(record.styleIndex - 5, &record.bullet);
    // Changing the table does not touch the number text already in the paragraphs, so it is
    // generated again.
    ApplyOutline(record.bullet, 0, 0, 0, 0, 0, 0, 1);
    return 1;
}
