/*
 * Prepares and shows notices that can be switched off, and stores the user's answer in the
 * profile. A derived constructor only fills in the template, message and profile names; DoModal()
 * then sets the link, clears the box and passes the object to the dialog runner. On screen,
 * ShowInfoNotice builds the widgets from those fields, the checkbox updates m_bOff, and OK calls
 * OnOK(), which does the writing. Cancelling leaves the profile as it was.
 */
#include "dialogs/infonotices.h"

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/startup.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

// The maker's site is a setting of the installation: the profile's, else the satellite's.
constexpr unsigned kSiteString = 8360;
constexpr unsigned kOffBoxString = 8361;
constexpr unsigned kLinkString = 8362;

// An empty profile value counts as missing and falls back to the string resource. All trailing
// slashes are cut, so "base//" becomes "base" and callers can add exactly one.
QString SiteRoot()
{
    QString site = fw::GetProfileString(QStringLiteral("Maker Pages"), QStringLiteral("Site"));
    if (site.isEmpty())
        site = fw::LoadResourceString(kSiteString);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

} // namespace

QString NoticePageUrl(unsigned short language)
{
    // These are Windows language ids, compared whole: 1033 is US English, while 2057, British
    // English, matches none and gets the site's root.
    const char* folder = language == 1042   ? "kr"
                         : language == 1041 ? "jp"
                         : language == 2052 ? "ch"
                         : language == 1033 ? "en"
                                            : nullptr;
    if (!folder)
        return SiteRoot() + QLatin1Char('/');
    // arg() applies to the literal alone, before the site is put in front, so a percent sequence
    // in the configured site is left untouched.
    return SiteRoot() + QStringLiteral("/%1/html/notice_line_align.html").arg(QLatin1String(folder));
}

// Shares its section with the older-format notice. The separate value names let each be switched
// off on its own.
PasteNoticeDialog::PasteNoticeDialog(unsigned messageId)
{
    m_templateId = kTemplateId;
    m_messageId = messageId;
    m_section = QStringLiteral("InfoMsg");
    m_showValue = QStringLiteral("ShowPasteMsg");
    m_dayValue = QStringLiteral("ShowPasteMsgDay");
    m_hasLink = true;
}

OldVersionNoticeDialog::OldVersionNoticeDialog(unsigned messageId)
{
    m_templateId = kTemplateId;
    m_messageId = messageId;
    m_section = QStringLiteral("InfoMsg");
    m_showValue = QStringLiteral("ShowOldZelOpenMsg");
    m_dayValue = QStringLiteral("ShowOldZelOpenMsgDay");
    m_hasLink = true;
}

// With no message id, day name or link set, Message() is empty, OnOK() writes only the on/off
// value, and the dialog shows just the box and the OK button.
LinkConnectNoticeDialog::LinkConnectNoticeDialog()
{
    m_templateId = kTemplateId;
    m_section = QStringLiteral("InfoMsgLinkConnect");
    m_showValue = QStringLiteral("ShowMsg");
}

void TCInfoNotice::OnInitDialog()
{
    if (m_hasLink)
        m_linkUrl = NoticePageUrl(UiLanguage());
    // Cleared on each run, so an object that is shown again does not carry over an earlier tick.
    m_bOff = false;
}

QString TCInfoNotice::Message() const { return m_messageId ? fw::LoadResourceString(m_messageId) : QString(); }

int TCInfoNotice::OnOK()
{
    // The stored value means "show", the reverse of the box: ticked writes 0, cleared writes 1.
    fw::WriteProfileInt(m_section, m_showValue, m_bOff ? 0 : 1);
    // Left on, the notice is held back for a while from today on (the document counts the days).
    if (!m_bOff && !m_dayValue.isEmpty()) {
        // Month and day are written without padding: the fifth of March ends in "/3/5". A reader
        // must not expect fixed widths. When the box is ticked, an earlier day value stays in
        // place.
        const QDate today = QDate::currentDate();
        fw::WriteProfileString(m_section, m_dayValue,
                               QStringLiteral("%1/%2/%3").arg(today.year()).arg(today.month()).arg(today.day()));
    }
    return fw::IDOK;
}

int TCInfoNotice::DoModal()
{
    OnInitDialog();
    // The base type is the key here, as it is in RegisterInfoNotices(); running with a derived
    // type would not match that registration.
    return fw::ui::RunDialog<TCInfoNotice>(m_templateId, *this);
}

namespace {

int ShowInfoNotice(TCInfoNotice& notice)
{
    // Returns before any widget is created, and without OnOK(), so the profile stays unchanged.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(notice.m_templateId));
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    if (const QString message = notice.Message(); !message.isEmpty()) {
        auto* text = new QLabel(message, &dialog);
        text->setObjectName(QString::number(TCInfoNotice::kMessage));
        text->setWordWrap(true);
        QFont font = text->font();
        font.setFamily(QStringLiteral("Gulim"));
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        text->setFont(font);
        layout->addWidget(text);
    }
    if (notice.m_hasLink && !notice.m_linkUrl.isEmpty()) {
        // Both texts are escaped because the label reads them as HTML. The two-argument arg()
        // fills both places in one pass, so a "%2" inside the address is not replaced.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(notice.m_linkUrl.toHtmlEscaped(),
                                         fw::LoadResourceString(kLinkString).toHtmlEscaped()),
                                &dialog);
        link->setObjectName(QString::number(TCInfoNotice::kLink));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        QObject::connect(link, &QLabel::linkActivated, &dialog, [](const QString& url) {
            QDesktopServices::openUrl(QUrl(url));
        });
        layout->addWidget(link);
    }
    auto* box = new QCheckBox(fw::LoadResourceString(kOffBoxString), &dialog);
    box->setObjectName(QString::number(TCInfoNotice::kOffBox));
    box->setChecked(notice.m_bOff);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    layout->addWidget(buttons);
    // The handlers capture by reference, which holds because exec() is modal and returns before
    // the notice or the dialog goes out of scope.
    QObject::connect(box, &QCheckBox::toggled, &dialog, [&notice](bool on) { notice.m_bOff = on; });
    // OnOK() runs before accept(), so the profile is already written when exec() returns. Closing
    // the window or pressing Escape skips it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        notice.OnOK();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
}

} // namespace

void RegisterInfoNotices()
{
    // One handler serves these ids, since the derived types add only constructor values. A new
    // notice type needs its id in this list to be shown on screen.
    for (int id : {PasteNoticeDialog::kTemplateId, OldVersionNoticeDialog::kTemplateId,
                   LinkConnectNoticeDialog::kTemplateId})
        fw::ui::RegisterDialog<TCInfoNotice>(id, ShowInfoNotice);
}
