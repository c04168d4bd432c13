// Message boxes and the percent progress window on Qt Widgets: the screen forms of the prompt
// interface. The program installs them once when it runs with a display.
#pragma once

#include <QDialog>

#include "framework/prompt.h"

class QProgressBar;

namespace fw::ui {

// Shows a QMessageBox owned by the active (modal) window, with the buttons, icon and default
// button of the message-box type, and answers the button pressed.
class WidgetResponder : public PromptResponder {
public:
    int Respond(const PromptRequest& request) override;
    void Beep() override;
};

// The modeless progress window: a bar (object name "1001") from 0 to 100, centred over its parent.
class PercentProgressWindow : public QDialog, public ProgressView {
public:
    explicit PercentProgressWindow(QWidget* parent);
    void SetPercent(int percent) override;
    QProgressBar* Bar() const { return m_bar; }

private:
    QProgressBar* m_bar;
};

// Installs the widget responder and the progress window factory.
void InstallWidgetPrompts();

} // namespace fw::ui
