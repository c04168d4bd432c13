/*
 * Builds two notices: one shows the first bytes of a file as text and hexadecimal, the other asks
 * about a lock with two or three buttons. DoModal passes the struct to the dialog runner under its
 * template id, and the functions registered at the end put it on the screen. The structs carry all
 * the data, so a test's script can answer in place of a window.
 */
#include "app/noticedialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/codepage.h"
#include "app/appservices.h"
#include "framework/prompt.h"
#include "framework/shownmessages.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

// Limits both the bytes read and the characters of the text view. The hexadecimal view covers half
// of the bytes read, so 25 at most.
constexpr int kBytesShown = 50;

int ShowContentNotice(CFileContentDialog& d)
{
    // The notice names the file it is about.
    const QString message = QDir::toNativeSeparators(d.m_path) + QStringLiteral("\n\n")
                            + d.MessageLines().join(QLatin1Char('\n'));
    const QString data = fw::LoadResourceString(22155) + QStringLiteral("\n[TEXT]  ") + d.m_textView
                         + QStringLiteral("\n[HEX]  ") + d.m_hexView;
    if (!ScreenAvailable()) {
        // Without a screen the message goes where every prompt goes (standard error), once.
        fw::Prompt(message + QStringLiteral("\n\n") + data, fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONSTOP);
        return fw::IDOK;
    }
    fw::NoteMessageShown();
    QDialog dialog;
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(message, &dialog));
    layout->addWidget(new QLabel(data, &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
}

// The question cannot be put without a screen, so the answer is then Cancel.
int ShowLockOwner(CLockOwnerDialog& d)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(d.m_message, &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Starts as Cancel, so the Cancel button, Escape and closing the window need no code of their
    // own to set it.
    int result = fw::IDCANCEL;
    if (d.m_thirdButton) {
        QPushButton* third = buttons->addButton(fw::LoadResourceString(22203), QDialogButtonBox::ActionRole);
        // A button with the action role emits neither accepted nor rejected, so its handler has to
        // close the dialog itself.
        QObject::connect(third, &QPushButton::clicked, &dialog, [&] {
            result = CLockOwnerDialog::kThirdButton;
            dialog.done(CLockOwnerDialog::kThirdButton);
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        result = fw::IDOK;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return result;
}

} // namespace

// The bytes 41 00 42 00 43 00 have a half of 3: the hexadecimal view is "41 00 42", the zero at
// index 1 becomes a blank, the one at index 3 ends the text, and the text view is "A B". Both
// views are cleared first, so a file that cannot be opened leaves nothing from an earlier call.
void CFileContentDialog::OnInitDialog()
{
    m_textView.clear();
    m_hexView.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kBytesShown);
    const qsizetype half = bytes.size() / 2;
    QByteArray text = bytes;
    for (qsizetype i = 0; i < half; ++i) {
        // Two digits a byte, apart: without leading zeros 6f 00 01 would read "6f01".
        if (i > 0)
            m_hexView += QLatin1Char(' ');
        // The cast keeps a byte from 0x80 up from turning negative where char is signed. The
        // digits come from bytes, not from text, so a zero still reads 00 here.
        m_hexView += QStringLiteral("%1").arg(uint8_t(bytes[i]), 2, 16, QLatin1Char('0'));
        if (text[i] == '\0')
            text[i] = ' ';
    }
    // Up to the first zero that is left (in the second half).
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // A one-byte file shows nothing: the views cover the first half of what was read.
    m_textView = half == 0 ? QString() : fw::AnsiToUnicode(text).left(kBytesShown);
}

// An empty line follows the strings 22147, 22149 and 22152 of the content notice. Kind 2 puts
// 22202 first and leaves out 22196 and 22197.
QStringList CFileContentDialog::MessageLines() const
{
    QStringList lines;
    if (m_kind == 0) {
        for (int id = 22145; id <= 22154; ++id) {
            lines << fw::LoadResourceString(unsigned(id));
            if (id == 22147 || id == 22149 || id == 22152)
                lines << QString();
        }
        return lines;
    }
    if (m_kind == 2)
        lines << fw::LoadResourceString(22202);
    for (int id = m_kind == 2 ? 22198 : 22196; id <= 22201; ++id)
        lines << fw::LoadResourceString(unsigned(id));
    return lines;
}

// The views are filled before the runner is entered, so a scripted answer finds them ready too.
int CFileContentDialog::DoModal()
{
    OnInitDialog();
    return fw::ui::RunDialog(kTemplateId, *this);
}

int CLockOwnerDialog::DoModal()
{
    return fw::ui::RunDialog(kTemplateId, *this);
}

// A mode other than 1 or 2 falls back to the content notice, and the answer is dropped.
void ShowFileViewer(const QString& path, int mode)
{
    CFileContentDialog dialog;
    dialog.m_path = path;
    dialog.m_kind = mode == 1 || mode == 2 ? mode : 0;
    dialog.DoModal();
}

void RegisterNoticeDialogs()
{
    fw::ui::RegisterDialog<CFileContentDialog>(CFileContentDialog::kTemplateId, ShowContentNotice);
    fw::ui::RegisterDialog<CLockOwnerDialog>(CLockOwnerDialog::kTemplateId, ShowLockOwner);
}
