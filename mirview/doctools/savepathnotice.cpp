/*
 * Builds and runs a modal notice whose buttons each end it with their own code.
 * ShowSavePathNoticeForDocument consults the policy, picks picture and message by rule kind and
 * calls DoModal, which goes through the dialog runner to the handler that RegisterSavePathNotice
 * installs. That handler fills the notice with OnInitDialog, builds the window from it and
 * executes it. The notice object is the shared state: the window reads its texts and visibility
 * once while being built, and the buttons write m_result back into it.
 */
#include "doctools/savepathnotice.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/limitpath.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr int kMaxLoginName = 256;

// The window of template 850: the picture beside the message, the choice buttons and Cancel below.
int ShowNotice(CSavePathNoticeDlg& d)
{
    // Stops before any widget is made, since a modal window that nobody can see could not be
    // answered.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    // Must come before the window is built, which copies the message, the caption and the show
    // flags into its widgets; later changes to the notice would not reach them.
    d.OnInitDialog();
    std::unique_ptr<QDialog> dialog = MakeSavePathNoticeWindow(d);
    const int code = dialog->exec();
    // Both values must agree: a click on the personal button sets m_result to 22 and ends the
    // dialog with 22. A rejected dialog leaves m_result at -1 and so gives the cancel.
    return d.m_result >= 0 && code == d.m_result ? d.m_result : fw::IDCANCEL;
}

} // namespace

std::unique_ptr<QDialog> MakeSavePathNoticeWindow(CSavePathNoticeDlg& d)
{
    auto dialog = std::make_unique<QDialog>();
    QDialog* w = dialog.get();
    w->setObjectName(QStringLiteral("SavePathNotice850"));
    w->setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    // No bitmaps come with the satellites: the desktop's information and warning pictures stand in.
    auto* picture = new QLabel(w);
    picture->setObjectName(QString::number(CSavePathNoticeDlg::kIdcPicture));
    const QStyle::StandardPixmap icon = d.m_bitmapId == CSavePathNoticeDlg::kBitmapTemporary
                                            ? QStyle::SP_MessageBoxInformation
                                            : QStyle::SP_MessageBoxWarning;
    picture->setPixmap(w->style()->standardIcon(icon).pixmap(48, 48));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* message = new QLabel(d.m_message, w);
    message->setObjectName(QString::number(CSavePathNoticeDlg::kIdcMessage));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    row->addWidget(message, 1);
    layout->addLayout(row);
    // Plain buttons in a row (a button box would show hidden ones again when it lays them out);
    // Escape and the close box reject the dialog.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto add = [&](int id, const QString& caption, bool shown) {
        auto* b = new QPushButton(caption, w);
        b->setObjectName(QString::number(id));
        // With this off, no button becomes the default merely by having focus, so the one set
        // explicitly below keeps that role.
        b->setAutoDefault(false);
        // A button that isn't offered is still created and named, so a lookup by its number finds
        // it.
        b->setVisible(shown);
        buttons->addWidget(b);
        return b;
    };
    const auto choice = [&](int id, const QString& caption, bool shown) {
        QPushButton* b = add(id, caption, shown);
        // The notice is captured by reference and must outlive the window. OnButton runs first
        // because done() passes on the result it has just stored.
        QObject::connect(b, &QPushButton::clicked, w, [&d, w, id] {
            d.OnButton(id);
            w->done(d.m_result);
        });
        return b;
    };
    choice(CSavePathNoticeDlg::kIdcPersonal, d.m_personalCaption, d.m_showPersonal);
    choice(CSavePathNoticeDlg::kIdcHistory, fw::LoadResourceString(CSavePathNoticeDlg::kIdcHistory), d.m_showHistory);
    choice(CSavePathNoticeDlg::kIdcSaveAs, fw::LoadResourceString(CSavePathNoticeDlg::kIdcSaveAs), d.m_showSaveAs)
        ->setDefault(true);
    QPushButton* cancel = add(fw::IDCANCEL, QCoreApplication::translate("QPlatformTheme", "Cancel"), true);
    // Rejecting bypasses OnButton, so m_result keeps its -1.
    QObject::connect(cancel, &QPushButton::clicked, w, &QDialog::reject);
    layout->addLayout(buttons);
    return dialog;
}

QString CurrentLoginName()
{
    // getpwuid returns storage that a later call may overwrite; the name is copied into a QString
    // before returning. The entry is null when the user has no account record.
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_name)
        return QString();
    return QString::fromLocal8Bit(entry->pw_name).left(kMaxLoginName);
}

CSavePathNoticeDlg::CSavePathNoticeDlg(int flags, int bitmapId, int messageId, const QString& path)
    : m_flags(flags), m_bitmapId(bitmapId), m_messageId(messageId), m_path(path)
{
}

int CSavePathNoticeDlg::DoModal()
{
    // Clears the answer of an earlier run, so that the same notice can be shown again.
    m_result = -1;
    const int code = fw::ui::RunDialog(kTemplateId, *this);
    // Only a choice button gives a code of its own; everything else is the cancel.
    return code == kResultPersonal || code == kResultHistory || code == kResultSaveAs ? code : fw::IDCANCEL;
}

void CSavePathNoticeDlg::OnInitDialog()
{
    m_message = fw::LoadResourceString(unsigned(m_messageId));
    // The caption is a format that names the user.
    m_personalCaption = fw::FillStrings(fw::LoadResourceString(kIdcPersonal), {CurrentLoginName()});
    // The mask holds bits 2, 4 and 16. kFlagsFileDialog, 62, has all of them and shows the button;
    // kFlagsDocumentSave, 8, has none and hides it.
    m_showPersonal = (m_flags & 0x16) != 0;
    m_showHistory = false;
    m_showSaveAs = true;
}

void CSavePathNoticeDlg::OnButton(int controlId)
{
    switch (controlId) {
    case kIdcPersonal: m_result = kResultPersonal; break;
    case kIdcHistory: m_result = kResultHistory; break;
    case kIdcSaveAs: m_result = kResultSaveAs; break;
    // An unknown control leaves the result as it was.
    default: break;
    }
}

int ShowSavePathNoticeForDocument(const QString& path)
{
    const LimitPathPolicy* policy = GetLimitPathPolicy();
    uint32_t kind = LimitPathRule::kUnknown;
    // MatchPath comes last because it fills in kind, which is read below only after a match.
    if (!policy || policy->IsSaveAllowed() == 1 || !policy->MatchPath(path, kind))
        return -1;
    const bool temporary = kind == LimitPathRule::kMySingleTemp;
    CSavePathNoticeDlg notice(CSavePathNoticeDlg::kFlagsDocumentSave,
                              temporary ? CSavePathNoticeDlg::kBitmapTemporary : CSavePathNoticeDlg::kBitmapOther,
                              temporary ? CSavePathNoticeDlg::kMessageTemporary : CSavePathNoticeDlg::kMessageOther,
                              path);
    return notice.DoModal();
}

void RegisterSavePathNotice()
{
    // The number must be the one DoModal passes to the runner, or the runner would not find this
    // handler.
    fw::ui::RegisterDialog<CSavePathNoticeDlg>(CSavePathNoticeDlg::kTemplateId, ShowNotice);
}
