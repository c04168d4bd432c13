// The prompt interface: every message box and modal question of the program goes through one
// responder. Headless, the console responder logs the prompt to stderr and gives the default
// answer; the program installs a widget responder (framework/ui) when it has a screen; tests
// install a scripted responder, so nothing ever blocks. Types and answers are the usual
// message-box numbers. The program's message-box functions and the percent progress dialog
// follow at the end.
#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <span>
#include <vector>

class QObject;

namespace fw {

// Buttons (low 4 bits of a type).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

struct PromptRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
};

// The buttons a type shows, in order; an unknown button set shows OK.
std::vector<int> PromptButtons(unsigned type);
// The answer of the default button (MB_DEFBUTTONn, the first when out of range).
int DefaultAnswer(unsigned type);

class PromptResponder {
public:
    virtual ~PromptResponder() = default;
    // Shows the prompt and returns the button pressed, one of PromptButtons(request.type).
    virtual int Respond(const PromptRequest& request) = 0;
    // The short warning sound of a refused key or edit.
    virtual void Beep() {}
};

// Logs "caption: text" to stderr and answers the default button.
class ConsoleResponder : public PromptResponder {
public:
    int Respond(const PromptRequest& request) override;
};

// For tests: answers from a queue (the default answer when it runs dry) and records every prompt.
class ScriptedResponder : public PromptResponder {
public:
    void Queue(int answer) { m_answers.push_back(answer); }
    int Respond(const PromptRequest& request) override;
    void Beep() override { ++m_beeps; }
    const std::vector<PromptRequest>& Shown() const { return m_shown; }
    int Beeps() const { return m_beeps; }

private:
    std::deque<int> m_answers;
    std::vector<PromptRequest> m_shown;
    int m_beeps = 0;
};

// Installs a responder (not owned); null restores the console responder. Returns the previous one.
PromptResponder* InstallPromptResponder(PromptResponder* responder);

// Installs a responder for a scope and puts the previous one back.
class ScopedPromptResponder {
public:
    explicit ScopedPromptResponder(PromptResponder* responder) : m_previous(InstallPromptResponder(responder)) {}
    ~ScopedPromptResponder() { InstallPromptResponder(m_previous); }
    ScopedPromptResponder(const ScopedPromptResponder&) = delete;
    ScopedPromptResponder& operator=(const ScopedPromptResponder&) = delete;

private:
    PromptResponder* m_previous;
};

// Shows a prompt through the installed responder.
int Prompt(const QString& text, const QString& caption, unsigned type);
// Sounds the refusal beep through the installed responder (silent headless).
void Beep();

// The caption of the program's message boxes: string 128, or the program's name without it.
QString ProgramCaption();

// Formats one integer argument by the platform's wsprintf rules (%d %i %u %x %X %c with flags,
// width and precision; %%). Conversions after the first get nothing, as there is one argument.
QString FormatWithArgument(const QString& format, int argument);
// The same with one argument per conversion, in order; conversions past the last get nothing.
QString FormatWithArguments(const QString& format, std::span<const int> arguments);

// What a progress window shows; the widget form lives in framework/ui.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void SetPercent(int percent) = 0;
    // The window's caption and its one line of text.
    virtual void SetTitle(const QString&) {}
    virtual void SetText(const QString&) {}
    // Shows a Cancel button from now on.
    virtual void OfferCancel() {}
    // True once Cancel was pressed. The window takes its pending input first, so a job that polls
    // this between steps can be stopped.
    virtual bool CancelPressed() { return false; }
};
using ProgressViewFactory = std::unique_ptr<ProgressView> (*)(QObject* parent);
// Null (the default) keeps progress windows invisible, for headless runs.
void InstallProgressViewFactory(ProgressViewFactory factory);

} // namespace fw

// String ids the message boxes use.
inline constexpr unsigned kIdsMessageCaption = 128;
inline constexpr unsigned kIdsInternalError = 130;

// A message box with the given text and type, caption string 128; the button pressed.
int AppMessageBox(const QString& text, unsigned type);
// Text = string textId; caption = string captionId when that id is not 0 and exists, else 128.
int ShowResourceMessage(unsigned textId, unsigned captionId, unsigned type);
// Internal error: string 130 formatted with the code, OK button.
void ShowErrorCode(int code);
// The string formatId formatted with the argument, as ShowFormattedMessage.
int ShowFormattedResourceMessage(unsigned formatId, int argument, unsigned type);
// The format with its one argument, caption string 128. Long texts are shown whole.
int ShowFormattedMessage(const QString& format, int argument, unsigned type);

// A modeless percent progress window (0 to 100) for long exports and conversions; invisible
// when no window factory is installed.
class PercentProgressDialog {
public:
    explicit PercentProgressDialog(QObject* parent = nullptr);
    ~PercentProgressDialog();
    PercentProgressDialog(const PercentProgressDialog&) = delete;
    PercentProgressDialog& operator=(const PercentProgressDialog&) = delete;

    // Clamped to 0..100.
    void SetPercent(int percent);
    int Percent() const { return m_percent; }
    void SetTitle(const QString& title);
    void SetText(const QString& text);
    const QString& Title() const { return m_title; }
    const QString& Text() const { return m_text; }
    // A Cancel button for jobs that can stop; CancelPressed polls it (never true headless).
    void OfferCancel();
    bool CancelPressed();

private:
    std::unique_ptr<fw::ProgressView> m_view;
    int m_percent = 0;
    QString m_title;
    QString m_text;
};
