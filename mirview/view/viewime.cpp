/*
 * Keeps a view's keyboard language, input-method conversion mode and input kind in step, feeds two
 * status panes from them and underlines the text being composed. A language change stores the
 * identifier and code page; the mode and open-status notifications compare it with the last
 * language they handled and reset the mode state when it differs. Mode commands store their number
 * and raise a flag before writing conversion bits, and the notifications read that flag to tell a
 * command's change from another. The input kind is shared by the views, while switching the input
 * method off is done view by view, so a view catches up when it gains focus. AddImeCommands binds
 * the command and update ids to these handlers.
 */
#include "view/viewime.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QWidget>

#include "app/appenv.h"

#include "app/keyboardlayouts.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/command.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "outside/fontsvc/fontsvc.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

// Decimal forms of identifiers LanguageOfLocale returns: 1042 is 0x412, 1041 is 0x411 and 2052 is
// 0x804. Comparing with kChinese therefore matches 0x804 alone; 0x404 or 0xC04 takes the path of
// the other languages unless the code masks out the primary language.
constexpr uint32_t kKorean = 1042;
constexpr uint32_t kJapanese = 1041;
constexpr uint32_t kChinese = 2052;
constexpr unsigned kNoComposedFontsMessage = 21534;

// Null until a provider is installed; Context() then returns null and its callers skip the
// input-method calls.
TCImeContextProvider g_provider = nullptr;
// Must not become null, because the 8551 command calls it without a test.
TCComposedFontCheck g_fontCheck = &FsHasComposedSyllableFont;

// XkbLockGroup(display, XkbUseCoreKbd, group) in the X library the platform plugin loaded.
bool LockXkbGroup(int group)
{
    using LockGroup = int (*)(void* display, unsigned device, unsigned group);
    // The native interface is null on a platform other than X11, which ends the function with
    // false.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the display
    // pointer is never handed to a freshly loaded copy.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    auto lock = library ? reinterpret_cast<LockGroup>(dlsym(library, "XkbLockGroup")) : nullptr;
    // 0x0100 is XkbUseCoreKbd. False covers a missing library, a missing symbol and a refused
    // request alike, so callers can simply try the next layout.
    return lock && lock(display, 0x0100, unsigned(group)) != 0;
}

// Turns a whole conversion value into the mode index 0-5 that ModePaneText uses for its names.
// Values are compared exactly, not bit by bit: 9 and 25 both give 0, 17 gives 5, and a value not
// listed, such as 1, gives 3.
int JapaneseStateOfValue(uint32_t value)
{
    switch (value) {
    case 9: case 25: return 0;
    case 11: case 27: return 1;
    case 3: case 19: return 2;
    case 8: case 24: return 4;
    case 0: case 16: case 17: return 5;
    default: return 3;
    }
}

} // namespace

// Hands back the previous provider so that the caller can restore it; null uninstalls.
TCImeContextProvider InstallImeContextProvider(TCImeContextProvider provider)
{
    TCImeContextProvider old = g_provider;
    g_provider = provider;
    return old;
}

// Null selects the built-in check again, which keeps the stored pointer callable.
TCComposedFontCheck InstallComposedFontCheck(TCComposedFontCheck check)
{
    TCComposedFontCheck old = g_fontCheck;
    g_fontCheck = check ? check : &FsHasComposedSyllableFont;
    return old;
}

// One state for the whole program, made at first use. Its refresh flag and alternate kind are
// therefore common to the views.
TCInputKindState& InputKindState()
{
    static TCInputKindState state;
    return state;
}

// The kind itself lives in the edit state. Setting the kind already in force leaves the refresh
// flag alone, so a caller that changes something else the pane shows must raise the flag itself.
void TCInputKindState::SetKind(int kind)
{
    if (kind == EditState().inputMethodChoice)
        return;
    refresh = true;
    EditState().inputMethodChoice = kind;
}

int TCInputKindState::Kind() const { return EditState().inputMethodChoice; }

TCImeContext* TCViewIme::Context() const { return g_provider ? g_provider(m_view) : nullptr; }

// ---- the keyboard language ---------------------------------------------------------------------

uint32_t TCViewIme::LanguageOfLocale(const QLocale& locale)
{
    // Only Chinese needs the territory to choose an identifier; an unlisted territory counts as
    // 0x804 and an unlisted language as 0x409.
    switch (locale.language()) {
    case QLocale::Korean: return 0x412;
    case QLocale::Japanese: return 0x411;
    case QLocale::Chinese:
        switch (locale.territory()) {
        case QLocale::Taiwan: return 0x404;
        case QLocale::HongKong: return 0xC04;
        case QLocale::Macao: return 0x1404;
        case QLocale::Singapore: return 0x1004;
        default: return 0x804;
        }
    case QLocale::Thai: return 0x41E;
    case QLocale::Hebrew: return 0x40D;
    case QLocale::Arabic: return 0x401;
    case QLocale::Persian: return 0x429;
    case QLocale::Vietnamese: return 0x42A;
    default: return 0x409;
    }
}

uint32_t TCViewIme::CodePageOf(uint32_t languageId)
{
    // The low ten bits are the primary language and the rest the sublanguage: 0x804 splits into 4
    // and 2, giving 936, while 0xC04 splits into 4 and 3, giving 950.
    const uint32_t primary = languageId & 0x3FF;
    const uint32_t sub = languageId >> 10;
    switch (primary) {
    case 4:
        if (sub == 2 || sub == 4)
            return 936;
        if (sub == 1 || sub == 3 || sub == 5)
            return 950;
        // A Chinese sublanguage outside 1-5 leaves the switch and gets the fallback below.
        break;
    case 13: return 1255;
    case 17: return 932;
    case 18: return 949;
    case 30: return 874;
    case 1:
    case 41: return 1256;
    default: break;
    }
    // The system's own code page: the Korean table.
    return 949;
}

// Leaves lastLanguage and lastLayout untouched on purpose of comparison: the next mode or
// open-status notification finds them different and starts the mode state afresh.
void TCViewIme::OnInputLanguageChanged(uint32_t languageId, int arg)
{
    currentLayout = languageId;
    keyboardLanguage = languageId;
    const uint32_t primary = languageId & 0x3FF;
    const uint32_t sub = languageId >> 10;
    // Primary languages 0 and 4 are not passed on to the editing service.
    if (TCZelOp* op = m_view.GetZelOp(); op && primary != 0 && primary != 4 && InputServices().setInputLanguage)
        InputServices().setInputLanguage(*op, int(languageId), arg);
    codePage = CodePageOf(languageId);
    imeProperty = ime::kPropAtCaret;
    // For sublanguages 2 and 4 the two lowest conversion bits are cleared before kNative is set,
    // so a value of 11 is first reduced to 8. The sentence mode goes back unchanged, and the
    // context is opened last, with the new mode already in place.
    if (primary == 4 && (sub == 2 || sub == 4))
        if (TCImeContext* ctx = Context()) {
            uint32_t conversion = 0, sentence = 0;
            ctx->GetConversionStatus(conversion, sentence);
            ctx->SetConversionStatus((conversion & ~3u) | ime::kNative, sentence);
            ctx->SetOpenStatus(true);
        }
}

// ---- conversion modes --------------------------------------------------------------------------

void TCViewIme::SetImeConversionBits(uint32_t conversion, uint32_t sentence, bool set)
{
    // Reads the current status, sets or clears only the given bits and writes it back, so the
    // other modes survive. Does nothing without a context.
    TCImeContext* ctx = Context();
    if (!ctx)
        return;
    uint32_t c = 0, s = 0;
    ctx->GetConversionStatus(c, s);
    if (set) {
        c |= conversion;
        s |= sentence;
    } else {
        c &= ~conversion;
        s &= ~sentence;
    }
    ctx->SetConversionStatus(c, s);
    // For Japanese the native bit and the open status go together: setting it opens the context
    // and clearing it closes it.
    if (keyboardLanguage == kJapanese && (conversion & ime::kNative))
        ctx->SetOpenStatus(set);
}

int TCViewIme::OnImeModeChanged()
{
    // -1 marks a mode not yet established for this language and layout.
    if (keyboardLanguage != lastLanguage || currentLayout != lastLayout) {
        lastLanguage = keyboardLanguage;
        lastLayout = currentLayout;
        imeModeState = -1;
    }
    // Kind 1 is left as soon as the keyboard is no longer Korean; command 8550 also gives the view
    // its input method back.
    if (keyboardLanguage != kKorean && InputKindState().Kind() == 1)
        OnInputKindCommand(8550);
    // First notification under Japanese: the bits of the last request are withdrawn, then those of
    // row 0 are requested. It returns before the status is read or the caret is told.
    if (keyboardLanguage == kJapanese && imeModeState == -1) {
        SetImeConversionBits(requestedConversion, 0, false);
        imeModeState = 0;
        requestedConversion = ime::kModeRows[0];
        SetImeConversionBits(requestedConversion, 0, true);
        return 0;
    }
    if (TCImeContext* ctx = Context())
        ReadConversionMode(*ctx);
    // The caret takes the new mode (and converts the word just typed in the wrong one).
    m_view.setFocus(Qt::OtherFocusReason);
    if (TCCaret* caret = m_view.GetCaret())
        caret->OnInputLanguageChanged(int(keyboardLanguage));
    return 0;
}

// Translates the context's conversion bits into the state fields the mode pane shows. Other
// languages than the two tested keep their states.
void TCViewIme::ReadConversionMode(TCImeContext& context)
{
    TCImeContext* ctx = &context;
    uint32_t c = 0, s = 0;
    ctx->GetConversionStatus(c, s);
    if (keyboardLanguage == kJapanese) {
        // After a command the tests run in order and a later match wins: native and full shape
        // give 0, katakana in addition gives 1, and native katakana without full shape gives 2.
        // With no match the state the command stored stands.
        if (modeSetByCommand) {
            const bool native = c & ime::kNative, full = c & ime::kFullShape, kana = c & ime::kKatakana;
            if (native && full)
                imeModeState = 0;
            if (native && full && kana)
                imeModeState = 1;
            if (native && kana && !full)
                imeModeState = 2;
        } else {
            imeModeState = JapaneseStateOfValue(c);
        }
    } else if (keyboardLanguage == kChinese) {
        if (c & ime::kNative)
            imeModeState = 1;
        // The state numbers equal the command numbers of OnImeModeCommand: 2 and 3 for shape, 4
        // and 5 for punctuation.
        imeShapeState = (c & ime::kFullShape) ? 2 : 3;
        imePunctState = (c & ime::kSymbol) ? 5 : 4;
    }
    // The flag holds for one reading only, so the next change counts as not made by a command.
    modeSetByCommand = false;
}

int TCViewIme::OnImeOpenStatusChanged()
{
    if (keyboardLanguage != kJapanese)
        return 0;
    if (keyboardLanguage != lastLanguage || currentLayout != lastLayout) {
        lastLanguage = kJapanese;
        lastLayout = currentLayout;
        imeModeState = -1;
    }
    if (InputKindState().Kind() == 1)
        OnInputKindCommand(8550);
    TCImeContext* ctx = Context();
    if (!ctx)
        return 0;
    // An open context tells its mode itself; only a closed one needs the decision below.
    if (ctx->GetOpenStatus()) {
        uint32_t c = 0, s = 0;
        ctx->GetConversionStatus(c, s);
        imeModeState = JapaneseStateOfValue(c);
        return 0;
    }
    // A closed context normally means state 3, direct input. State 0 survives only if command 0
    // was just given, and state 3 goes to 0 only if a command other than 3 was. For example, state
    // 1 becomes 3 whatever the command.
    switch (imeModeState) {
    case -1:
        SetImeConversionBits(requestedConversion, 0, false);
        imeModeState = 0;
        requestedConversion = ime::kModeRows[0];
        SetImeConversionBits(requestedConversion, 0, true);
        break;
    case 0:
        imeModeState = modeSetByCommand && lastModeCommand == 0 ? 0 : 3;
        break;
    case 3:
        imeModeState = modeSetByCommand && lastModeCommand != 3 ? 0 : 3;
        break;
    default:
        imeModeState = 3;
        break;
    }
    return 0;
}

void TCViewIme::OnImeModeCommand(int k)
{
    // Both fields are stored before the context is written, so a notification raised during the
    // write already sees them.
    lastModeCommand = k;
    modeSetByCommand = true;
    if (keyboardLanguage == kJapanese) {
        // Fetches the bits really in force, so that the next call clears all of them and not just
        // those last requested.
        if (TCImeContext* ctx = Context()) {
            uint32_t s = 0;
            ctx->GetConversionStatus(requestedConversion, s);
        }
        SetImeConversionBits(requestedConversion, 0, false);
        imeModeState = k;
        // The command range lets k reach 10; beyond 5 there is no Japanese row, and no bits are
        // requested.
        requestedConversion = k >= 0 && k < 6 ? ime::kModeRows[k] : 0;
        SetImeConversionBits(requestedConversion, 0, true);
    } else if (keyboardLanguage == kChinese) {
        requestedConversion = 0;
        // The numbers work in pairs, each pair switching one bit: 0 and 1 the native bit, 2 and 3
        // full shape, 4 and 5 symbols. Number 3 clears full shape where 2 sets it, but 4 clears
        // symbols and 5 sets them.
        switch (k) {
        case 0:
        case 1:
            imeModeState = k;
            requestedConversion = ime::kModeRows[4 + k];
            SetImeConversionBits(ime::kNative, 0, k == 1);
            break;
        case 2: SetImeConversionBits(ime::kFullShape, 0, true), requestedConversion = ime::kFullShape; break;
        case 3: SetImeConversionBits(ime::kFullShape, 0, false), requestedConversion = ime::kFullShape; break;
        case 4: SetImeConversionBits(ime::kSymbol, 0, false), requestedConversion = ime::kSymbol; break;
        case 5: SetImeConversionBits(ime::kSymbol, 0, true), requestedConversion = ime::kSymbol; break;
        default: break;
        }
    }
}

// ---- input kinds and layouts -------------------------------------------------------------------

void TCViewIme::OnInputKindCommand(int id)
{
    // Command 8550 returns to the input method, 8551 changes to the automaton with the input
    // method switched off, and 8552-8555 only store a kind. The remaining ids up to 8560 have no
    // effect.
    TCCaret* caret = m_view.GetCaret();
    CZelDoc* doc = m_view.GetDocument();
    if (id == 8550) {
        // Done ahead of the document and caret test, so a view without either still gets its input
        // method back.
        if (contextDetached) {
            m_view.setAttribute(Qt::WA_InputMethodEnabled, true);
            contextDetached = false;
        }
        if (!doc || !caret)
            return;
        caret->HideCaret();
        caret->SetImeMode(true);
        EditState().nativeMode = 1;
        // Raised here because SetKind(0) does not raise it when the kind is already 0, although
        // nativeMode may have changed the pane's text.
        InputKindState().refresh = true;
        caret->ShowCaret();
        InputKindState().SetKind(0);
        return;
    }
    if (id == 8551) {
        // Refuses only when both font checks fail; the kind and the attribute are then unchanged.
        if (!g_fontCheck(0) && !g_fontCheck(1)) {
            ShowResourceMessage(kNoComposedFontsMessage, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            return;
        }
        // Tries the Korean layouts in turn until one can be locked. Failing on all of them does
        // not stop the change of kind.
        if (keyboardLanguage != kKorean)
            for (const TCKeyboardLayout& layout : KeyboardLayouts())
                if (layout.m_languageId == kKorean && LockXkbGroup(layout.m_group))
                    break;
        // The input method must not take the keys while the automaton composes syllables. The flag
        // records that the attribute was cleared here and has to be set again later.
        if (!contextDetached) {
            m_view.setAttribute(Qt::WA_InputMethodEnabled, false);
            contextDetached = true;
        }
        // Drops a syllable begun earlier, so that the next key starts a new one.
        if (EditingServices().resetAutomaton)
            EditingServices().resetAutomaton();
        if (doc && caret) {
            caret->HideCaret();
            caret->m_nativeInput = 1;
            EditState().nativeMode = 1;
            InputKindState().refresh = true;
            caret->ShowCaret();
            InputKindState().SetKind(1);
        }
        return;
    }
    // Id 8552 stores kind 2 and 8555 kind 5.
    if (id >= 8552 && id <= 8555)
        InputKindState().SetKind(id - 8550);
}

void TCViewIme::OnFocusChanged(bool gained)
{
    const bool automaton = InputKindState().Kind() == 1;
    // On losing focus nothing half-composed may stay behind: the automaton is reset, and a running
    // composition is committed to the text.
    if (!gained) {
        if (automaton && EditingServices().resetAutomaton)
            EditingServices().resetAutomaton();
        // The cast proves that a graphical application exists, which the input method object
        // needs.
        if (composition.composing && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::inputMethod()->commit();
        return;
    }
    // Another view may have changed the shared kind while this one was without focus, so the
    // widget attribute is brought into line with it in either direction.
    if (automaton && !contextDetached) {
        m_view.setAttribute(Qt::WA_InputMethodEnabled, false);
        contextDetached = true;
        // Hiding and showing draws the caret again; only a caret in text mode is touched.
        if (TCCaret* caret = m_view.GetCaret(); caret && caret->m_mode == TCCaret::kText) {
            caret->HideCaret();
            caret->ShowCaret();
        }
    } else if (!automaton && contextDetached) {
        m_view.setAttribute(Qt::WA_InputMethodEnabled, true);
        contextDetached = false;
    }
}

void TCViewIme::OnToggleInputKind()
{
    // Switches between kind 0 and the alternate kind: with alternate 1, kind 0 sends 8551 and kind
    // 1 sends 8550. Going through OnCommand gives the same steps as choosing the command. A result
    // outside 1-5 falls back to 8550.
    const int alternate = InputKindState().alternateKind;
    const int k = InputKindState().Kind() == alternate ? 0 : alternate;
    m_view.OnCommand(k >= 1 && k <= 5 ? 8550 + k : 8550);
}

void TCViewIme::OnKeyboardLayoutCommand(int index)
{
    // The index comes from a range of 301 command ids, so it can exceed the list; such a command
    // is ignored.
    const std::vector<TCKeyboardLayout>& layouts = KeyboardLayouts();
    if (index < 0 || index >= int(layouts.size()))
        return;
    m_view.setFocus(Qt::OtherFocusReason);
    // Under X the layout is an XKB group of the session; the language change comes back through
    // the input method's locale.
    LockXkbGroup(layouts[size_t(index)].m_group);
}

// ---- status panes ------------------------------------------------------------------------------

void TCViewIme::UpdateKeyboardPane(fw::ui::CmdUI& ui)
{
    ui.Enable(true);
    // For languages other than Korean the pane shows the layout's name. If no layout has the
    // language, the text is left as it was.
    if ((keyboardLanguage & 0x3FF) != (kKorean & 0x3FF)) {
        for (const TCKeyboardLayout& layout : KeyboardLayouts())
            if (layout.m_languageId == keyboardLanguage) {
                ui.SetText(layout.m_displayName);
                return;
            }
        return;
    }
    // The Korean text is written only after a change. The flag is shared and cleared here, so
    // whoever changes the kind or nativeMode must raise it or the pane stays out of date.
    if (!InputKindState().refresh)
        return;
    InputKindState().refresh = false;
    const bool native = EditState().nativeMode != 0;
    // Kinds 0 and 1 use strings 534 and 535, or 541 when nativeMode is 0. Higher kinds ignore
    // nativeMode: kind 2 uses 536.
    switch (InputKindState().Kind()) {
    case 0: ui.SetText(fw::LoadResourceString(native ? 534 : 541)); break;
    case 1: ui.SetText(fw::LoadResourceString(native ? 535 : 541)); break;
    default: ui.SetText(fw::LoadResourceString(unsigned(534 + InputKindState().Kind()))); break;
    }
}

QString TCViewIme::ModePaneText() const
{
    if (keyboardLanguage == kJapanese && currentLayout != 0x04110411) {
        static const char* const kStates[] = {"Hiragana", "F-Katakana", "H-Katakana", "Direct INP", "F-Alphanum", "H-Alphanum"};
        // State -1, a mode not yet established, shows an empty pane.
        if (imeModeState >= 0 && imeModeState < 6)
            return QString::fromLatin1(kStates[imeModeState]);
        return QString();
    }
    // Joins mode, shape and punctuation: states 1, 3 and 5 give "CH-S-CP".
    if (keyboardLanguage == kChinese)
        return QString::fromLatin1(imeModeState == 1 ? "CH" : "EN") + QString::fromLatin1(imeShapeState == 2 ? "-D" : "-S")
               + QString::fromLatin1(imePunctState == 4 ? "-EP" : "-CP");
    return QStringLiteral("IME Input");
}

// ---- the composition's underlines --------------------------------------------------------------

int TCViewIme::GetCompositionCharRect(QRect& out, int first, int last) const
{
    // Puts the box of characters first to last into out, but only as far as they share a line, and
    // returns the first character not covered. With five characters wanted and room for three on
    // the line it returns 3, and the caller asks again from there. A return of last + 1 means
    // failure, with out unchanged.
    TCLine* line = composition.firstLine;
    TCZelOp* op = m_view.GetZelOp();
    if (!line || !op)
        return last + 1;
    CZelDoc* doc = m_view.GetDocument();
    // Walk the composition's lines: character k of the composition is node startIndex + k, going
    // on in the following lines.
    int index = composition.startIndex + first;
    TCLineList* lines = line->GetOwner();
    // With startIndex 8 and first 4 the index is 12; after a line of 10 characters it is 2 in the
    // next line.
    while (line && index >= line->GetCharCount()) {
        index -= line->GetCharCount();
        line = lines ? lines->GetNextLine(line) : nullptr;
    }
    if (!line)
        return last + 1;
    const int room = line->GetCharCount() - index;
    // Stops at the end of the line, since one rectangle cannot cover two lines.
    const int count = std::min(last - first, room);
    TCFrame* frame = line->GetFrame();
    const int32_t x1 = GetCharOffsetInLine(doc, line, index);
    const int32_t x2 = GetCharOffsetInLine(doc, line, index + count);
    const int32_t top = line->GetY() - line->GetAscent();
    const int32_t bottom = line->GetY() + GetLineSpacingExtra(doc, line, false);
    int ax = x1, ay = top, bx = x2, by = bottom;
    // In turned text the distance along the line becomes y, and x is measured back from the
    // frame's right edge. With a width of 1000, top 100 and bottom 130 the box runs from x 870 to
    // 900.
    if (frame && frame->m_textDirection == 1) {
        const int w = frame->m_rect.Width();
        ax = w - bottom, ay = x1, bx = w - top, by = x2;
    }
    op->FrameToDeviceXY(frame, ax, ay);
    op->FrameToDeviceXY(frame, bx, by);
    // Built from two corner points, so right() and bottom() return exactly bx and by, which the
    // underline relies on.
    out = QRect(QPoint(ax, ay), QPoint(bx, by));
    return first + count;
}

QRect TCViewIme::CandidateRect(QRect caret) const
{
    // Tests the primary language, so every Chinese variant gets the caret rectangle unchanged.
    if ((keyboardLanguage & 0x3FF) == 4)
        return caret;
    QRect box;
    // Uses the box of the character at the composition's cursor. Success must return exactly
    // cursor + 1; failure returns cursor + 2 and falls through to the caret.
    if (keyboardLanguage == kJapanese && composition.length >= composition.cursor
        && GetCompositionCharRect(box, composition.cursor, composition.cursor + 1) == composition.cursor + 1)
        return QRect(m_view.DocToClientPoint(box.topLeft()), m_view.DocToClientPoint(box.bottomRight() + QPoint(0, 2)));
    // A null rectangle is passed on as it is, because growing it by 2 would make it look like a
    // real position.
    return caret.isNull() ? caret : caret.adjusted(0, 0, 0, 2);
}

void TCViewIme::DrawCompositionRun(fw::DC* dc, int first, int last, int attribute) const
{
    if (!dc || first >= last || composition.length < last)
        return;
    fw::LogPen pen = fw::LogPen::Solid(0, attribute == 1 ? 2 : 1);
    if (attribute == 0)
        pen.style = fw::PS_DOT;
    const fw::LogPen old = dc->SelectPen(pen);
    int at = first;
    // Each pass underlines the part on one line and goes on from the character returned. The loop
    // ends when there is no progress, and the guard limits it to 1000 parts.
    for (int guard = 0; at < last && guard < 1000; ++guard) {
        QRect box;
        const int next = GetCompositionCharRect(box, at, last);
        if (next <= at)
            break;
        dc->MoveTo(box.left(), box.bottom());
        dc->LineTo(box.right(), box.bottom());
        at = next;
    }
    // The caller's pen is put back, as the device context is only borrowed.
    dc->SelectPen(old);
}

void TCViewIme::DrawCompositionUnderlines(fw::DC* dc) const
{
    // Nothing is drawn for Korean, nor unless the input method composes at the caret.
    if (!composition.composing || composition.length == 0 || !(imeProperty & ime::kPropAtCaret)
        || keyboardLanguage == kKorean)
        return;
    if (keyboardLanguage == kJapanese) {
        // One run per clause, with the attribute of its first character.
        const size_t clauses = std::min<size_t>(composition.clauses.size(), 257);
        // The entries are clause boundaries, so n entries make n - 1 runs: 0, 3, 5 underline
        // characters 0-3 and 3-5, the end not included. The cap of 257 entries allows 256 clauses.
        for (size_t i = 0; i + 1 < clauses; ++i) {
            const int from = composition.clauses[i], to = composition.clauses[i + 1];
            // A clause that starts beyond the attribute list counts as attribute 0 and is dotted.
            const int attribute = from < int(composition.attributes.size()) ? composition.attributes[size_t(from)] : 0;
            DrawCompositionRun(dc, from, to, attribute);
        }
        return;
    }
    DrawCompositionRun(dc, 0, composition.length, 0);
}

// ---- commands ----------------------------------------------------------------------------------

bool UsesImeHanjaList()
{
    // Without an application environment the answer is false.
    const TCAppEnv* env = GetAppEnv();
    return env && (env->GetOptionU8(kImeOptionByte) & kImeOwnHanjaList);
}

void TCViewIme::OnToggleHanjaCandidates()
{
    // The exclusive or flips the one option bit and keeps the others in the byte.
    if (TCAppEnv* env = GetAppEnv())
        env->SetOptionU8(kImeOptionByte, uint8_t(env->GetOptionU8(kImeOptionByte) ^ kImeOwnHanjaList));
}

// Kind 1 runs with the input method switched off, so the choice is disabled there.
void TCViewIme::OnUpdateHanjaCandidates(fw::ui::CmdUI& ui) { ui.Enable(InputKindState().Kind() != 1); }

void TCViewIme::OnAutoSaveRecovery()
{
    // The one open dialog; it is gone once the dialog is destroyed.
    static QPointer<QWidget> s_open;
    // The pointer is static, so one dialog serves all views, and a second command does nothing
    // while it exists.
    if (s_open || !ViewServices().createAutoSaveRecoveryDialog)
        return;
    s_open = ViewServices().createAutoSaveRecoveryDialog(m_view);
    // Showing the modeless dialog may take the focus; the view takes it back so that typing goes
    // on in the document.
    if (s_open)
        m_view.setFocus();
}

// The handlers hold the view by reference, so the map must not be used after the view is gone.
void AddImeCommands(CZelView& view, fw::ui::CommandMap& map)
{
    map.OnRange(8550, 8560, [&view](int id) { view.Ime().OnInputKindCommand(id); });
    // Ranges pass an offset to the handler: 8571 is layout index 1, and 8873 in the next range is
    // mode command 2.
    map.OnRange(8570, 8870, [&view](int id) { view.Ime().OnKeyboardLayoutCommand(id - 8570); });
    map.OnRange(8871, 8881, [&view](int id) { view.Ime().OnImeModeCommand(id - 8871); });
    map.On(7014, [&view](int) { view.Ime().OnToggleInputKind(); });
    map.On(725, [&view](int) { view.Ime().OnToggleHanjaCandidates(); });
    map.OnUpdate(725, [&view](fw::ui::CmdUI& ui) { view.Ime().OnUpdateHanjaCandidates(ui); });
    map.On(8562, [&view](int) { view.Ime().OnAutoSaveRecovery(); });
    map.OnUpdate(8508, [&view](fw::ui::CmdUI& ui) { view.Ime().UpdateKeyboardPane(ui); });
    // Unlike pane 8508, this text is worked out at each update and needs no refresh flag.
    map.OnUpdate(8512, [&view](fw::ui::CmdUI& ui) {
        ui.Enable(true);
        ui.SetText(view.Ime().ModePaneText());
    });
}
