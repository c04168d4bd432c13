#include "hangul/hangulinstall.h"

#include <utility>

#include <QGuiApplication>
#include <QInputMethod>

#include "app/appstate.h"
#include "caret/caret.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "hangul/imecompose.h"
#include "hangul/koreanautomaton.h"
#include "hangul/qcorrect.h"
#include "hangul/quickcorrector.h"
#include "layout/scripttests.h"
#include "spell/spellengine.h"
#include "undo/undorecord.h"
#include "view/keystate.h"

namespace {

// Characters that end a word for quick correction: any typed character but a letter (Latin,
// Hangul syllable or jamo) and the apostrophe. Backspace and the refused code 1 type nothing.
bool EndsWord(uint32_t code)
{
    return code != 8 && code != 1 && code != '\'' && !IsHangulOrLatinLetter(code);
}

// Quick correction's two passes before a word-ending character goes in, while typing.
void RunQuickCorrection(TCCaret& caret, uint32_t code)
{
    TCQuickCorrector* corrector = QuickCorrector();
    if (!corrector || !caret.m_owner || caret.m_mode != TCCaret::kText || !EditState().keyboardDispatch
        || !EndsWord(code))
        return;
    corrector->m_relayout = 0;
    if (corrector->Table().autoConvert)
        corrector->ConvertWordBeforeCaret(*caret.m_owner, true);
    if (corrector->Table().quickCorrection)
        corrector->CorrectWordBeforeCaret(*caret.m_owner);
    // The finished word is marked now, while typing, not only by the idle check.
    const TCEditingServices& svc = EditingServices();
    if (svc.spellWhileTyping && svc.spellWhileTyping() && svc.checkWordBeforeCaret)
        svc.checkWordBeforeCaret(caret);
}

// A composition under way goes into the text; the input method forgets what it was composing.
void CompleteCompositionAndReset(TCZelOp& op)
{
    const bool composing = ImeComposer().Composing();
    CompleteImeComposition(op);
    if (composing && qGuiApp)
        QGuiApplication::inputMethod()->reset();
}

} // namespace

void InstallKoreanInput()
{
    TCEditingServices& s = EditingServices();
    s.resetAutomaton = [] { KoreanAutomaton().Reset(); };
    EnglishWordCheck() = [](const QString& word) { return IsEnglishWordCorrect(word); };
    // The built-in keyboard stands before the caret's own character handler.
    auto caretChar = s.caretChar;
    s.caretChar = [caretChar](TCCaret& caret, uint32_t code, uint16_t count, int keyboardFlag) {
        const bool automaton = EditState().inputMethodChoice == 1 && (caret.m_nativeInput & 1)
                               && (caret.m_mode == TCCaret::kText || caret.m_mode == TCCaret::kBlock) && code < 0x80
                               && !EditState().bulkLoad;
        if (!automaton) {
            if (EditState().inputMethodChoice != 1)
                RunQuickCorrection(caret, code);
            if (caretChar)
                caretChar(caret, code, count, keyboardFlag);
            return;
        }
        if (code == 9 || code == 10 || code == 13) {
            // Tab and Enter end the syllable as shown and go in as the caret types them.
            KoreanAutomaton().InputKey(&caret, 9);
            if (caretChar)
                caretChar(caret, code, count, keyboardFlag);
            return;
        }
        for (int i = 0; i < std::max<int>(1, count); ++i)
            KoreanAutomaton().InputKey(&caret, int(code));
    };
    s.quickCorrectorActive = [] { return QuickCorrector() && QuickCorrector()->Table().autoConvert; };
    s.takeQuickCorrectorSkip = [] { return QuickCorrector() && std::exchange(QuickCorrector()->m_skipNextModeChange, false); };
    s.convertWordBeforeCaret = [](TCZelOp& op) {
        if (TCQuickCorrector* corrector = QuickCorrector()) {
            corrector->m_relayout = 1;
            corrector->ConvertWordBeforeCaret(op, false);
        }
    };
    TCAppState::Instance().SetHangulConverter(ConvertHangulEnglish);
    SetHangulCapsLockSource([] { return KeyLockOn(KeyLock::Caps); });
    UndoServices().completeImeComposition = CompleteCompositionAndReset;
    InputServices().completeImeComposition = CompleteCompositionAndReset;
}
