/*
 * Asks whether a document of a newer format should still be opened, and remembers whether to ask
 * again. RunNewerVersionNotice looks at a flag in the options, runs the notice through the dialog
 * runner and writes the flag back. The runner reaches the real Qt dialog once
 * RegisterNewerVersionNotice has tied it to the template id. The user's choice travels in
 * m_choice, as a radio index, apart from the OK or Cancel result.
 */
#include "dialogs/newerversiondlg.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/startup.h"
#include "dialogs/infonotices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr size_t kNoticeFlagsOption = 1901;
constexpr unsigned kNotAgainString = 24400;
constexpr unsigned kAgainString = 24401;
constexpr unsigned kLinkString = 8362;

int ShowNewerVersionDialog(CNewerVersionDlg& notice)
{
    // Without a screen the notice answers Cancel, which lets the open go on, and m_choice stays as
    // it came in.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(CNewerVersionDlg::kTemplateId));
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(fw::LoadResourceString(kIdsNewerVersionNotice), &dialog);
    text->setObjectName(QString::number(CNewerVersionDlg::kMessage));
    text->setWordWrap(true);
    layout->addWidget(text);
    if (!notice.m_linkUrl.isEmpty()) {
        // Both arguments go into one arg() call, so a percent sign followed by digits in the
        // address is not taken for a place marker, as it could be with chained calls.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(notice.m_linkUrl.toHtmlEscaped(),
                                         fw::LoadResourceString(kLinkString).toHtmlEscaped()),
                                &dialog);
        link->setObjectName(QString::number(CNewerVersionDlg::kLink));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        QObject::connect(link, &QLabel::linkActivated, &dialog,
                         [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
        layout->addWidget(link);
    }
    // The group ids 0 and 1 are the values of m_choice; the control ids serve only as object
    // names.
    auto* group = new QButtonGroup(&dialog);
    const unsigned labels[] = {kNotAgainString, kAgainString};
    const int ids[] = {CNewerVersionDlg::kFirstRadio, CNewerVersionDlg::kSecondRadio};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(fw::LoadResourceString(labels[i]), &dialog);
        radio->setObjectName(QString::number(ids[i]));
        radio->setChecked(notice.m_choice == i);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // The choice is read back however the dialog closes.
    const auto keepChoice = [&] { notice.m_choice = group->checkedId() < 0 ? notice.m_choice : group->checkedId(); };
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        keepChoice();
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] {
        keepChoice();
        dialog.reject();
    });
    const int result = dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
    // Escape or the window's close box ends exec() without a signal from the button box, so the
    // choice is read once more here. After a button it just gives the same value again.
    keepChoice();
    return result;
}

} // namespace

void CNewerVersionDlg::OnInitDialog() { m_linkUrl = NoticePageUrl(UiLanguage()); }

// The link is set before the runner takes over, so a scripted answer sees it as well as the real
// dialog.
int CNewerVersionDlg::DoModal()
{
    OnInitDialog();
    return fw::ui::RunDialog<CNewerVersionDlg>(kTemplateId, *this);
}

bool RunNewerVersionNotice()
{
    TCAppEnv* env = GetAppEnv();
    if (env && (env->GetOptionU8(kNoticeFlagsOption) & kNewerVersionNoticeOff))
        return false;
    CNewerVersionDlg notice;
    // Starts on "again", so closing the dialog without touching the radio buttons never silences
    // it.
    notice.m_choice = 1;
    const int result = notice.DoModal();
    if (env) {
        // The byte is read afresh and only the one bit is changed, so the other flags in it
        // survive. Without an environment the choice is dropped and the next call asks again.
        const uint8_t flags = env->GetOptionU8(kNoticeFlagsOption);
        env->SetOptionU8(kNoticeFlagsOption, notice.m_choice == 0 ? uint8_t(flags | kNewerVersionNoticeOff)
                                                                  : uint8_t(flags & ~kNewerVersionNoticeOff));
    }
    return result == fw::IDOK;
}

void RegisterNewerVersionNotice()
{
    fw::ui::RegisterDialog<CNewerVersionDlg>(CNewerVersionDlg::kTemplateId, ShowNewerVersionDialog);
}
