/*
 * Shows a notice whose one content is a link to a page chosen by the interface language. DoModal
 * works out the address and hands the object to the dialog runner; RegisterTransNotice ties
 * ShowTransNotice to the same template id, and that function builds the window and turns its end
 * into IDOK or IDCANCEL.
 */
#include "dialogs/transnoticedlg.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/startup.h"
#include "dialogs/infonotices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr unsigned kLinkString = 8362;

int ShowTransNotice(CTransNoticeDlg& notice)
{
    // Without a screen the notice counts as cancelled and no widget is made.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(CTransNoticeDlg::kTemplateId));
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    // The label reads this as rich text, so both parts are escaped; a quote in the address would
    // otherwise end the attribute early.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(notice.m_linkUrl.toHtmlEscaped(), fw::LoadResourceString(kLinkString).toHtmlEscaped()),
                            &dialog);
    link->setObjectName(QString::number(CTransNoticeDlg::kLink));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(link, &QLabel::linkActivated, &dialog, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    // Closing the window or pressing Escape rejects the dialog and gives IDCANCEL.
    return dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
}

} // namespace

void CTransNoticeDlg::OnInitDialog() { m_linkUrl = NoticePageUrl(UiLanguage()); }

int CTransNoticeDlg::DoModal()
{
    OnInitDialog();
    return fw::ui::RunDialog<CTransNoticeDlg>(kTemplateId, *this);
}

void RegisterTransNotice() { fw::ui::RegisterDialog<CTransNoticeDlg>(CTransNoticeDlg::kTemplateId, ShowTransNotice); }
