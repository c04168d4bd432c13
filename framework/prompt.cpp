/*
 * Builds message texts and captions and sends each prompt to one shared responder, which returns
 * the button pressed. The message-box functions at the end load and format strings, then meet in
 * Prompt, which counts the message before handing it on. The responder pointer and the progress
 * factory are process-wide atomics; the pointer starts at the console responder and is never set
 * to null, so callers use it unchecked. A progress dialog takes its view from the factory once, at
 * construction, and keeps its own values with or without one.
 */
#include "framework/prompt.h"

#include "framework/shownmessages.h"

#include <atomic>
#include <cstdio>

#include "framework/strings.h"

namespace fw {

namespace {

ConsoleResponder g_console;
std::atomic<PromptResponder*> g_responder{&g_console};
std::atomic<ProgressViewFactory> g_progressFactory{nullptr};

// One conversion of FormatWithArgument, applied to the argument.
QString Convert(QChar type, int argument, bool left, bool alternate, bool zero, int width, int precision)
{
    QString body;
    QString prefix;
    switch (type.unicode()) {
    case 'd':
    case 'i':
        // Widened to 64 bits first, since the lowest int has no positive counterpart in 32. The
        // sign stays in prefix so that zeros can go between it and the digits.
        body = QString::number(qAbs(qint64(argument)));
        if (argument < 0)
            prefix = QStringLiteral("-");
        break;
    case 'u':
        body = QString::number(quint32(argument));
        break;
    case 'x':
    case 'X':
        body = QString::number(quint32(argument), 16);
        if (type == QLatin1Char('X'))
            body = body.toUpper();
        if (alternate && argument != 0)
            prefix = type == QLatin1Char('X') ? QStringLiteral("0X") : QStringLiteral("0x");
        break;
    case 'c':
    case 'C':
        return QString(QChar(char16_t(argument)));
    default:
        return {};
    }
    // An explicit precision sets the least number of digits and turns the zero flag off, so %.4d
    // of 7 gives 0007 and any remaining width is filled with spaces.
    if (precision >= 0) {
        zero = false;
        if (body.size() < precision)
            body = QString(precision - body.size(), QLatin1Char('0')) + body;
    }
    const int pad = width - int(prefix.size() + body.size());
    if (pad <= 0)
        return prefix + body;
    if (left)
        return prefix + body + QString(pad, QLatin1Char(' '));
    // Zeros go after the prefix: %05d of -42 has pad 5 - 3 = 2 and gives -0042. The left flag was
    // tested first and so wins over zero.
    if (zero)
        return prefix + QString(pad, QLatin1Char('0')) + body;
    return QString(pad, QLatin1Char(' ')) + prefix + body;
}

} // namespace

std::vector<int> PromptButtons(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int DefaultAnswer(unsigned type)
{
    const std::vector<int> buttons = PromptButtons(type);
    // MB_DEFBUTTON2 is 0x100, which shifts to index 1. MB_DEFBUTTON3 on a Yes/No prompt gives
    // index 2 of two buttons and falls back to Yes.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int ConsoleResponder::Respond(const PromptRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
    std::fflush(stderr);
    return DefaultAnswer(request.type);
}

int ScriptedResponder::Respond(const PromptRequest& request)
{
    m_shown.push_back(request);
    if (m_answers.empty())
        return DefaultAnswer(request.type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

PromptResponder* InstallPromptResponder(PromptResponder* responder)
{
    // The exchange never returns null, so the result can be passed back later to restore exactly
    // the responder that was in place, as ScopedPromptResponder does.
    return g_responder.exchange(responder ? responder : &g_console);
}

int Prompt(const QString& text, const QString& caption, unsigned type)
{
    NoteMessageShown();
    return g_responder.load()->Respond({text, caption, type});
}

void Beep()
{
    g_responder.load()->Beep();
}

QString ProgramCaption()
{
    const QString caption = LoadResourceString(kIdsMessageCaption);
    return caption.isEmpty() ? QStringLiteral("mirview") : caption;
}

QString FormatWithArgument(const QString& format, int argument)
{
    const int arguments[] = {argument};
    return FormatWithArguments(format, arguments);
}

QString FormatWithArguments(const QString& format, std::span<const int> arguments)
{
    QString out;
    size_t used = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // start keeps the position of the percent sign, so that an item that turns out not to be a
        // conversion can be copied as written.
        const qsizetype start = i++;
        if (i < n && format.at(i) == QLatin1Char('%')) {
            out += c;
            continue;
        }
        bool left = false, alternate = false, zero = false;
        for (; i < n; ++i) {
            const QChar f = format.at(i);
            if (f == QLatin1Char('-'))
                left = true;
            else if (f == QLatin1Char('#'))
                alternate = true;
            else if (f == QLatin1Char('0'))
                zero = true;
            else
                break;
        }
        int width = 0;
        // The bound keeps width from overflowing: it is tested before each digit, so the value
        // stays below 100000. In %1000000000d it stops at 10000, the next 0 is read as the type,
        // and the item is copied as text.
        for (; i < n && format.at(i).isDigit() && width < 10000; ++i)
            width = width * 10 + format.at(i).digitValue();
        int precision = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            precision = 0;
            for (++i; i < n && format.at(i).isDigit() && precision < 10000; ++i)
                precision = precision * 10 + format.at(i).digitValue();
        }
        while (i < n && (format.at(i) == QLatin1Char('l') || format.at(i) == QLatin1Char('h')))
            ++i;
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        const QChar type = format.at(i);
        static const QString kTypes = QStringLiteral("diuxXcCsS");
        // An unknown type is copied through and takes no argument, so %q%d with 3 gives %q3.
        if (!kTypes.contains(type)) {
            out += format.mid(start, i - start + 1);
            continue;
        }
        // %s takes its place in the argument order but prints nothing, as the arguments are
        // integers. used also advances past the end, where conversions print nothing, not even
        // their padding.
        if (used < arguments.size() && type != QLatin1Char('s') && type != QLatin1Char('S'))
            out += Convert(type, arguments[used], left, alternate, zero, width, precision);
        ++used;
    }
    return out;
}

void InstallProgressViewFactory(ProgressViewFactory factory) { g_progressFactory = factory; }

} // namespace fw

using namespace fw;

int AppMessageBox(const QString& text, unsigned type)
{
    return Prompt(text, ProgramCaption(), type);
}

int ShowResourceMessage(unsigned textId, unsigned captionId, unsigned type)
{
    QString caption;
    if (captionId != 0)
        caption = LoadResourceString(captionId);
    if (caption.isEmpty())
        caption = ProgramCaption();
    return Prompt(LoadResourceString(textId), caption, type);
}

void ShowErrorCode(int code)
{
    Prompt(FormatWithArgument(LoadResourceString(kIdsInternalError), code), ProgramCaption(), MB_OK);
}

int ShowFormattedResourceMessage(unsigned formatId, int argument, unsigned type)
{
    return ShowFormattedMessage(LoadResourceString(formatId), argument, type);
}

int ShowFormattedMessage(const QString& format, int argument, unsigned type)
{
    return Prompt(FormatWithArgument(format, argument), ProgramCaption(), type);
}

PercentProgressDialog::PercentProgressDialog(QObject* parent)
{
    if (const ProgressViewFactory factory = g_progressFactory.load())
        m_view = factory(parent);
}

PercentProgressDialog::~PercentProgressDialog() = default;

void PercentProgressDialog::SetPercent(int percent)
{
    // Stored even without a view, so Percent() gives the clamped value in headless runs.
    m_percent = qBound(0, percent, 100);
    if (m_view)
        m_view->SetPercent(m_percent);
}

void PercentProgressDialog::SetTitle(const QString& title)
{
    m_title = title;
    if (m_view)
        m_view->SetTitle(title);
}

void PercentProgressDialog::SetText(const QString& text)
{
    m_text = text;
    if (m_view)
        m_view->SetText(text);
}

void PercentProgressDialog::OfferCancel()
{
    if (m_view)
        m_view->OfferCancel();
}

bool PercentProgressDialog::CancelPressed()
{
    return m_view && m_view->CancelPressed();
}
