/*
 * Translates a Qt input-method event into composition messages and answers each one through a
 * single message table. RouteInputMethodEvent wraps the view and the event in a ViewImeFilter and
 * sends start, composition and end as the event's strings require; FilterImeMessage calls back
 * into that wrapper. The composition step passes the strings to the shared ImeComposer, and
 * committed characters return through TypeCommitted as WM_CHAR. Whether a composition was under
 * way must be read before that step, because the step changes it.
 */
#include "hangul/imefilter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMetaObject>
#include <QPointer>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "hangul/imecompose.h"
#include "view/viewime.h"
#include "view/zelview.h"

using namespace imemsg;

int FilterImeMessage(TCImeFilterView& view, uint32_t message, uintptr_t wParam, intptr_t& lParam)
{
    switch (message) {
    case WM_INPUTLANGCHANGE:
        if (view.HasFocus()) {
            // Taking the new language is no edit of the document.
            const bool modified = view.IsModified();
            view.TakeInputLanguage();
            // Restored before the posted message runs, so a change its handler makes to the flag
            // later is not undone here.
            view.SetModified(modified);
            view.Post(WM_USER + 1, wParam, lParam);
        }
        return 1;
    case WM_IME_STARTCOMPOSITION:
        if (!view.ComposesItself())
            return 0;
        view.StartComposition();
        return 1;
    case WM_IME_ENDCOMPOSITION:
        if (!view.ComposesItself())
            return 0;
        view.EndComposition();
        return 1;
    case WM_IME_COMPOSITION:
        // A 0 here makes RouteInputMethodEvent type the committed text itself.
        return view.Compose(wParam, lParam) ? 1 : 0;
    case WM_IME_SETCONTEXT:
        if (view.InputLanguage() == kJapanese && view.SystemVersion() < 5)
            view.Post(WM_USER + 2, wParam, lParam);
        // The input method shows neither its composition window nor its candidate windows.
        lParam &= intptr_t(0x7FFFFFF0);
        // The default handling follows with the masked value: 0xC000000F, for example, goes on as
        // 0x40000000.
        return 0;
    case WM_IME_NOTIFY:
        switch (wParam) {
        case IMN_OPENCANDIDATE:
            if (view.InputLanguage() == kKorean && !view.HasBlockSelection() && !view.UsesImeHanjaList()) {
                // The program's own Hanja conversion runs instead of the input method's list.
                view.PrepareHanjaConversion();
                // Posted, not called, so the key arrives after this message is done and meets text
                // whose composition has already ended.
                view.Post(WM_KEYDOWN, VK_HANJA, 0);
                return 1;
            }
            // Korean also gets here when a block is selected or the input method shows its own
            // list.
            if (view.InputLanguage() != kSimplifiedChinese)
                view.CandidateListHook();
            return 0;
        case IMN_SETCONVERSIONMODE:
        case IMN_SETSENTENCEMODE:
            view.Post(WM_USER + 3, wParam, lParam);
            return 0;
        case IMN_SETOPENSTATUS:
            view.Post(WM_USER + 4, wParam, lParam);
            return 0;
        default:
            return 0;
        }
    case WM_IME_KEYDOWN:
        // The Hanja key goes on to the default handling; other keys stop here.
        return wParam == VK_HANJA ? 0 : 1;
    default:
        return 0;
    }
}

namespace {

// The view as the filter sees it, for one input-method event.
class ViewImeFilter final : public TCImeFilterView {
public:
    // The event is kept by reference, so the filter must not outlive it. Without a cursor
    // attribute m_cursor stays -1, which the composer takes as the end of the composition.
    ViewImeFilter(CZelView& view, const QInputMethodEvent& event) : m_view(view), m_event(event)
    {
        for (const QInputMethodEvent::Attribute& a : event.attributes())
            if (a.type == QInputMethodEvent::Cursor)
                m_cursor = a.start;
    }
    void TypeCommitted(const QString& text)
    {
        intptr_t result = 0;
        // One message per UTF-16 unit: a character outside the basic plane arrives as two.
        for (QChar c : text)
            m_view.OnWndMsg(winmsg::WM_CHAR, c.unicode(), 1, &result);
    }

    bool HasFocus() const override { return m_view.hasFocus(); }
    bool ComposesItself() const override { return (m_view.Ime().imeProperty & ime::kPropAtCaret) != 0; }
    uint16_t InputLanguage() const override { return uint16_t(m_view.Ime().keyboardLanguage); }
    void TakeInputLanguage() override
    {
        if (qGuiApp)
            m_view.Ime().OnInputLanguageChanged(TCViewIme::LanguageOfLocale(QGuiApplication::inputMethod()->locale()), 0);
    }
    bool IsModified() const override { return m_view.GetDocument() && m_view.GetDocument()->IsModified(); }
    void SetModified(bool modified) override
    {
        if (CZelDoc* doc = m_view.GetDocument())
            doc->SetModifiedFlag(modified);
    }
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // The call runs from the event loop, when the view may already be gone; the guarded
        // pointer is null by then.
        QPointer<CZelView> view(&m_view);
        QMetaObject::invokeMethod(
            &m_view,
            [view, message, wParam, lParam] {
                intptr_t result = 0;
                if (view)
                    view->OnWndMsg(message, wParam, lParam, &result);
            },
            Qt::QueuedConnection);
    }
    // The composition begins and ends with its first and last update (the composer's own).
    void StartComposition() override {}
    void EndComposition() override {}
    bool Compose(uintptr_t, intptr_t) override
    {
        TCZelOp* engine = m_view.GetZelOp();
        // Refusing leaves the composer untouched: the new composition text is not shown, and only
        // the commit string is typed, by the caller.
        if (!engine || InputState().mouseCaptured)
            return false;
        // Quick correction runs only while this flag is set, so committed characters must be
        // dispatched inside its scope.
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        ImeComposer().OnInputMethod(*engine, m_event.commitString(), m_event.preeditString(), m_cursor,
            [this](const QString& text) { TypeCommitted(text); });
        // True even if the composer refused, as in a locked frame; otherwise the caller would type
        // the committed text a second way.
        return true;
    }
    bool HasBlockSelection() const override
    {
        const TCCaret* caret = m_view.GetCaret();
        return caret && caret->m_mode == TCCaret::kBlock;
    }
    bool UsesImeHanjaList() const override { return ::UsesImeHanjaList(); }
    void PrepareHanjaConversion() override
    {
        if (TCZelOp* engine = m_view.GetZelOp())
            CompleteImeComposition(*engine);
    }
    // The candidate window's place is the view's answer to the input method's rectangle query.
    void CandidateListHook() override {}
    int SystemVersion() const override { return 10; }

private:
    CZelView& m_view;
    const QInputMethodEvent& m_event;
    int m_cursor = -1;
};

} // namespace

void RouteInputMethodEvent(CZelView& view, QInputMethodEvent& event)
{
    ViewImeFilter filter(view, event);
    const bool wasComposing = ImeComposer().Composing();
    const bool composes = !event.preeditString().isEmpty();
    intptr_t lParam = 0;
    if (composes && !wasComposing)
        FilterImeMessage(filter, WM_IME_STARTCOMPOSITION, 0, lParam);
    // A commit alone gives 0x0800, a composition alone 0x0008, both together 0x0808. With both
    // empty, a cancel, it is 0x0008: an empty composition string.
    lParam = (event.commitString().isEmpty() ? 0 : GCS_RESULTSTR) | (composes || event.commitString().isEmpty() ? GCS_COMPSTR : 0);
    // Unhandled, the input method's result arrives as characters.
    if (!FilterImeMessage(filter, WM_IME_COMPOSITION, 0, lParam))
        filter.TypeCommitted(event.commitString());
    // A commit that never had a composition still sends an end, without a start before it. When 가
    // is committed while 나 begins composing, no end is sent, since the composition goes on.
    if (!composes && (wasComposing || !event.commitString().isEmpty()))
        FilterImeMessage(filter, WM_IME_ENDCOMPOSITION, 0, lParam);
}
