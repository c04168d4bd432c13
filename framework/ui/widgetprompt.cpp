/*
 * Shows prompts as message boxes and job progress as a small dialog. InstallWidgetPrompts
 * registers both forms; a request then reaches Respond, which turns its type into icon and
 * buttons, runs the box and maps the pressed button back to an answer code. The progress window
 * keeps one flag, m_cancelPressed: reject sets it, and the job reads it by polling CancelPressed
 * once OfferCancel has shown the button.
 */
#include "framework/ui/widgetprompt.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace fw::ui {

namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Standard buttons bring Qt's own text and role. Try Again and Continue have no standard button,
// so they are made by hand; a code not listed also becomes Continue.
QAbstractButton* AddButton(QMessageBox& box, int answer)
{
    switch (answer) {
    case IDOK: return box.addButton(QMessageBox::Ok);
    case IDCANCEL: return box.addButton(QMessageBox::Cancel);
    case IDABORT: return box.addButton(QMessageBox::Abort);
    case IDRETRY: return box.addButton(QMessageBox::Retry);
    case IDIGNORE: return box.addButton(QMessageBox::Ignore);
    case IDYES: return box.addButton(QMessageBox::Yes);
    case IDNO: return box.addButton(QMessageBox::No);
    case IDTRYAGAIN: return box.addButton(QObject::tr("&Try Again"), QMessageBox::AcceptRole);
    default: return box.addButton(QObject::tr("&Continue"), QMessageBox::AcceptRole);
    }
}

// An open modal dialog goes first, so that the box belongs to the window that holds the input. The
// result is null when no window is active.
QWidget* ActiveOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

std::unique_ptr<ProgressView> MakeProgressWindow(QObject* parent)
{
    // A parent that is not a widget casts to null, and the window then has no owner.
    return std::make_unique<PercentProgressWindow>(qobject_cast<QWidget*>(parent));
}

} // namespace

void WidgetResponder::Beep()
{
    QApplication::beep();
}

int WidgetResponder::Respond(const PromptRequest& request)
{
    QMessageBox box(IconOf(request.type), request.caption, request.text, QMessageBox::NoButton, ActiveOwner());
    const std::vector<int> answers = PromptButtons(request.type);
    std::map<QAbstractButton*, int> byButton;
    QAbstractButton* cancel = nullptr;
    for (int answer : answers) {
        QAbstractButton* b = AddButton(box, answer);
        byButton[b] = answer;
        if (answer == IDCANCEL)
            cancel = b;
    }
    const int defaultAnswer = DefaultAnswer(request.type);
    for (auto& [button, answer] : byButton) {
        if (answer == defaultAnswer)
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    // Closing the box counts as Cancel where there is one, else as the last button (OK, No, Ignore).
    QAbstractButton* escape = cancel;
    if (!escape) {
        for (auto& [button, answer] : byButton) {
            if (answer == answers.back())
                escape = button;
        }
    }
    box.setEscapeButton(escape);
    box.exec();
    // A box that ended without one of the mapped buttons answers as its escape button does.
    const auto it = byButton.find(box.clickedButton());
    return it != byButton.end() ? it->second : byButton[escape];
}

PercentProgressWindow::PercentProgressWindow(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_bar(new QProgressBar(this)), m_cancel(new QPushButton(this))
{
    m_text->setObjectName(QStringLiteral("1002"));
    m_bar->setObjectName(QStringLiteral("1001"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setText(QObject::tr("Cancel"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &PercentProgressWindow::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    setModal(false);
    resize(320, sizeHint().height());
    show();
    // Centres by the middle points: a parent centred at (500, 400) and a 320 by 80 window, whose
    // own centre is (159, 39), give the corner (341, 361).
    if (parent) {
        const QRect area = parent->frameGeometry();
        move(area.center() - rect().center());
    }
}

void PercentProgressWindow::SetPercent(int percent) { m_bar->setValue(percent); }

void PercentProgressWindow::SetTitle(const QString& title) { setWindowTitle(title); }

void PercentProgressWindow::SetText(const QString& text) { m_text->setText(text); }

void PercentProgressWindow::OfferCancel()
{
    // Modal from here on: the events the job lets through reach this window only.
    hide();
    // Qt applies a new modality only when a window is shown, hence the hide before and the show
    // after.
    setWindowModality(Qt::ApplicationModal);
    m_cancel->show();
    if (!m_cancelPressed)
        show();
}

bool PercentProgressWindow::CancelPressed()
{
    // Events run only while Cancel is on offer and not yet pressed. The click is delivered inside
    // this call, so the job must keep polling.
    if (!m_cancelPressed && !m_cancel->isHidden())
        QCoreApplication::processEvents();
    return m_cancelPressed;
}

void PercentProgressWindow::reject()
{
    // Escape and the close box count as Cancel only where Cancel is offered.
    if (m_cancel->isHidden())
        return;
    m_cancelPressed = true;
    hide();
}

void InstallWidgetPrompts()
{
    // Static because only its address is handed over, and it must outlive this call.
    static WidgetResponder responder;
    InstallPromptResponder(&responder);
    InstallProgressViewFactory(&MakeProgressWindow);
}

} // namespace fw::ui
