// The view's filter of input-method messages and the key-state functions that typing and the
// input-method composition read. Qt hands the input method's work to the view as input-method
// events; the view turns each into the composition messages (start, composition, end) and passes
// them through the filter, so the routing stays one table. The other messages of the table have
// no Qt counterpart (Qt reports no language change to a widget, no context or candidate
// notices, and the input method keeps the keys it takes); the filter still answers them as the
// table says. User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

class QInputMethodEvent;
class CZelView;

namespace imemsg {
inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_IME_KEYDOWN = 0x0290;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uintptr_t IMN_OPENCANDIDATE = 5;
inline constexpr uintptr_t IMN_SETCONVERSIONMODE = 6;
inline constexpr uintptr_t IMN_SETSENTENCEMODE = 7;
inline constexpr uintptr_t IMN_SETOPENSTATUS = 8;
inline constexpr uintptr_t VK_HANJA = 0x19;
inline constexpr intptr_t GCS_COMPSTR = 0x0008;
inline constexpr intptr_t GCS_RESULTSTR = 0x0800;
// The composition window bit and the four candidate window bits of WM_IME_SETCONTEXT.
inline constexpr intptr_t kShowUiBits = intptr_t(0x8000000F);
inline constexpr uint16_t kJapanese = 1041, kKorean = 1042, kSimplifiedChinese = 2052;
} // namespace imemsg

// What the filter needs of the view.
class TCImeFilterView {
public:
    virtual ~TCImeFilterView() = default;
    virtual bool HasFocus() const = 0;
    // The input-method mode bit: the view composes the text itself.
    virtual bool ComposesItself() const = 0;
    virtual uint16_t InputLanguage() const = 0;
    // The view takes the keyboard's new language.
    virtual void TakeInputLanguage() = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void StartComposition() = 0;
    virtual void EndComposition() = 0;
    // The composition step; true when it took the message.
    virtual bool Compose(uintptr_t wParam, intptr_t lParam) = 0;
    virtual bool HasBlockSelection() const = 0;
    // The options' Hanja-list bit: the input method shows its own candidates.
    virtual bool UsesImeHanjaList() const = 0;
    virtual void PrepareHanjaConversion() = 0;
    virtual void CandidateListHook() = 0;
    // The program-wide system version value.
    virtual int SystemVersion() const = 0;
};

// Non-zero when the message is handled; 0 when the default handling follows, with lParam as the
// filter left it.
int FilterImeMessage(TCImeFilterView& view, uint32_t message, uintptr_t wParam, intptr_t& lParam);

// The view's input-method event: the messages it stands for, through the filter; the committed
// text is typed through the view's character dispatch.
void RouteInputMethodEvent(CZelView& view, QInputMethodEvent& event);

// Key states: Shift is IsShiftDown (keystrokerecord.h), Caps Lock IsHangulCapsLockOn
// (koreanautomaton.h). Backspace has no state to be read while an input method composes (it keeps
// the key): the composition infers it from a composition that now takes fewer keys.
