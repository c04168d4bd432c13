// Message boxes and the percent progress window on Qt Widgets: the screen forms of the prompt
// interface. The program installs them once when it runs with a display.
#pragma once

#include <QDialog>

#include "framework/prompt.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace fw::ui {

// Shows a QMessageBox owned by the active (modal) window, with the buttons, icon and default
// button of the message-box type, and answers the button pressed.
class WidgetResponder : public PromptResponder {
public:
    int Respond(const PromptRequest& request) override;
    void Beep() override;
};

// The modeless progress window: a bar (object name "1001") from 0 to 100 under a line of text
// ("1002"), centred over its parent. With Cancel offered ("2") the window is modal, so that while
// the job polls it only the window takes input; Cancel hides it.
class PercentProgressWindow : public QDialog, public ProgressView {
public:
    explicit PercentProgressWindow(QWidget* parent);
    void SetPercent(int percent) override;
    void SetTitle(const QString& title) override;
    void SetText(const QString& text) override;
    void OfferCancel() override;
    bool CancelPressed() override;
    QProgressBar* Bar() const { return m_bar; }

protected:
    void reject() override;

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelPressed = false;
};

// Installs the widget responder and the progress window factory.
void InstallWidgetPrompts();

} // namespace fw::ui
