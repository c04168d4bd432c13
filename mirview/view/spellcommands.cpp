// The view's spelling commands: the interactive check with the ordinary (4600) and the extended
// (4635) checker, and the spelling and quick-correction options (4602).
#include "view/zelview.h"

#include "caret/findreplace.h"
#include "dialogs/finddialog.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "hangul/quickcorrector.h"
#include "spell/backgroundspell.h"
#include "spell/interactivespell.h"
#include "spell/spellsession.h"

namespace {

// Asked after a check that added words to the user dictionary: check the whole document again?
constexpr unsigned kRecheckAfterUserWordsMessage = 21538;
// The spelling and quick-correction options: a dialog that edits the correction table itself.
constexpr int kSpellingOptionsTemplate = 499;

} // namespace

void CZelView::RunSpellCheck(int mode)
{
    if (!m_engine)
        return;
    // An open Find window closes before the check moves the caret under it.
    if (TCFindReplace* find = ExistingProgramFindEngine(); find && find->m_dialog)
        ToggleFindDialog(this, *find);
    // The background session and the interactive check must not share the dictionaries' user
    // words half-way: it stops for the check and starts again after it.
    const bool restart = BackgroundSpellSession() != nullptr;
    if (restart)
        EnableBackgroundSpelling(false);
    {
        TCSpell spell;
        spell.CheckSelection(*m_engine, mode);
    }
    // Words the user added during the check change what is wrong elsewhere in the document.
    if (mode == 1 && TCSpell::RemoveUserDicTemp()
        && ShowResourceMessage(kRecheckAfterUserWordsMessage, 0, fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES)
        CheckAllFrames(*m_engine);
    if (restart)
        EnableBackgroundSpelling(true);
}

void CZelView::OnCheckSpelling() { RunSpellCheck(1); }

void CZelView::OnCheckSpellingExtended() { RunSpellCheck(3); }

void CZelView::OnSpellingOptions()
{
    TCQuickCorrector* corrector = QuickCorrector();
    if (!corrector)
        return;
    TCQCRT& table = corrector->Table();
    const uint8_t background = table.backgroundSpelling;
    // The dialog writes straight into the table; what it changed stays changed whatever it answers.
    fw::ui::RunDialog(kSpellingOptionsTemplate, table);
    if (table.changed)
        corrector->Save();
    if (bool(table.backgroundSpelling) != bool(background)) {
        if (!table.backgroundSpelling) {
            EnableBackgroundSpelling(false);
        } else if (EnableBackgroundSpelling(true)) {
            if (m_doc)
                CheckLineSpelling(m_doc->GetFirstBodyLine(), nullptr);
        } else {
            table.backgroundSpelling = 0;
        }
        InvalidateDocRect(nullptr, true);
        if (m_doc)
            m_doc->UpdateAllViews(this);
    }
}
