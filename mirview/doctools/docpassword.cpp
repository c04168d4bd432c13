#include "doctools/docpassword.h"

#include <utility>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "framework/prompt.h"
#include "framework/storage/propertyset.h"
#include "framework/strings.h"
#include "outside/docstore/passworddigest.h"

namespace {

bool (*g_silentMode)() = nullptr;

// The dialog on screen: edit box 1000, prompt 1001, icon 1004.
class WidgetPasswordRunner : public PasswordDialogRunner {
public:
    int Run(CDocPasswordDlg& dlg) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return fw::IDCANCEL;
        QDialog box(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow());
        box.setWindowTitle(dlg.m_caption);
        auto* layout = new QGridLayout(&box);
        auto* icon = new QLabel(&box);
        icon->setObjectName(QStringLiteral("1004"));
        const QStyle::StandardPixmap pixmap = dlg.m_iconId == CDocPassword::kIconNew       ? QStyle::SP_FileDialogNewFolder
                                              : dlg.m_iconId == CDocPassword::kIconConfirm ? QStyle::SP_DialogApplyButton
                                                                                           : QStyle::SP_MessageBoxQuestion;
        icon->setPixmap(box.style()->standardIcon(pixmap).pixmap(32, 32));
        auto* prompt = new QLabel(dlg.m_prompt, &box);
        prompt->setObjectName(QStringLiteral("1001"));
        auto* edit = new QLineEdit(&box);
        edit->setObjectName(QStringLiteral("1000"));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(dlg.m_maxLength);
        QFont font(QStringLiteral("Gulim"));
        font.setPixelSize(12);
        edit->setFont(font);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
        layout->addWidget(icon, 0, 0, 2, 1);
        layout->addWidget(prompt, 0, 1);
        layout->addWidget(edit, 1, 1);
        layout->addWidget(buttons, 2, 0, 1, 2);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &box, [&] {
            dlg.m_entered = edit->text();
            if (dlg.OnOK())
                box.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
        const int result = box.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
        edit->clear();
        return result;
    }
};

WidgetPasswordRunner g_widgetRunner;
PasswordDialogRunner* g_runner = &g_widgetRunner;

} // namespace

PasswordDialogRunner* InstallPasswordDialogRunner(PasswordDialogRunner* runner)
{
    PasswordDialogRunner* previous = g_runner;
    g_runner = runner ? runner : &g_widgetRunner;
    return previous;
}

CDocPasswordDlg::CDocPasswordDlg()
    : m_caption(fw::LoadResourceString(CDocPassword::kIdsDialogCaption)),
      m_prompt(fw::LoadResourceString(CDocPassword::kIdsDialogPrompt))
{
}

void CDocPasswordDlg::SetTexts(const QString& caption, const QString& prompt, int iconId)
{
    m_caption = caption;
    m_prompt = prompt;
    m_entered.clear();
    m_iconId = iconId;
}

int CDocPasswordDlg::DoModal() { return g_runner->Run(*this); }

bool CDocPasswordDlg::OnOK()
{
    if (m_hasPassword && m_entered.isEmpty() && m_newPasswordMode) {
        // An empty new password removes the password, once the user agrees.
        if (ShowResourceMessage(CDocPassword::kIdsRemoveQuestion, CDocPassword::kIdsPasswordCaption,
                                fw::MB_YESNO | fw::MB_ICONINFORMATION)
            == fw::IDYES)
            return true;
    }
    if (m_entered.size() > 3)
        return true;
    ShowResourceMessage(CDocPassword::kIdsTooShort, CDocPassword::kIdsWrongCaption, fw::MB_OK | fw::MB_ICONINFORMATION);
    return false;
}

CDocPassword::CDocPassword() : m_dlg(std::make_unique<CDocPasswordDlg>()) {}

CDocPassword::~CDocPassword()
{
    m_work.fill(0);
    m_stored.fill(0);
    m_dlg->m_entered.fill(QChar(0));
}

CDocPassword::SilentModeQuery CDocPassword::SetSilentModeQuery(SilentModeQuery query)
{
    return std::exchange(g_silentMode, query);
}

QByteArray CDocPassword::PasswordBytes(const QString& password) { return fw::AnsiFromUtf16(password); }

bool CDocPassword::MakeDigest(const uint8_t* s, int n, uint8_t* out, uint8_t* check)
{
    uint8_t mine = 0;
    if (!ComputePasswordDigest(s, n, out, &mine))
        return false;
    if (check)
        *check = mine;
    return true;
}

bool CDocPassword::MakeDigest(const QByteArray& bytes, uint8_t* digest, uint8_t* check)
{
    return MakeDigest(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), digest, check);
}

bool CDocPassword::CheckOnOpen(const uint8_t* bytes, int length, uint8_t expected)
{
    uint8_t digest[8];
    uint8_t check = 0;
    return MakeDigest(bytes, length, digest, &check) && check == expected;
}

bool CDocPassword::CheckEntered(const uint8_t* bytes, int length, const uint8_t* digest)
{
    uint8_t mine[8];
    return digest && MakeDigest(bytes, length, mine, nullptr) && DigestEquals(mine, digest);
}

bool CDocPassword::DigestEquals(const uint8_t* a, const uint8_t* b) { return std::equal(a, a + 8, b); }

uint8_t CDocPassword::CheckByte(const uint8_t* digest)
{
    uint8_t c = 0;
    for (int i = 0; i < 8; ++i)
        c ^= digest[i];
    return c;
}

void CDocPassword::SetStoredDigest(const uint8_t* digest, int maxLength)
{
    if (digest)
        std::copy(digest, digest + 8, m_stored.begin());
    else
        m_stored.fill(0);
    m_maxLength = maxLength;
    m_dlg->m_maxLength = maxLength;
    m_dlg->m_hasPassword = IsEmptyDigest() ? 0 : 1;
}

bool CDocPassword::IsEmptyDigest() const
{
    return std::all_of(m_stored.begin(), m_stored.end(), [](uint8_t b) { return b == 0; });
}

void CDocPassword::ShowMessage(bool force)
{
    if (force || (g_silentMode && g_silentMode()))
        ShowResourceMessage(kIdsWrongPassword, kIdsWrongCaption, fw::MB_OK | fw::MB_ICONEXCLAMATION);
}

bool CDocPassword::Ask(unsigned captionId, unsigned promptId, int iconId, QByteArray& bytes)
{
    m_dlg->SetTexts(fw::LoadResourceString(captionId), fw::LoadResourceString(promptId), iconId);
    const bool ok = m_dlg->DoModal() == fw::IDOK;
    bytes = ok ? PasswordBytes(m_dlg->m_entered) : QByteArray();
    m_dlg->m_entered.fill(QChar(0));
    m_dlg->m_entered.clear();
    return ok;
}

bool& CDocPassword::NeverAskOnOpen()
{
    static bool never = false;
    return never;
}

int CDocPassword::AskOnOpen(uint8_t* digest, uint8_t expected)
{
    if (!digest)
        return 0;
    if (NeverAskOnOpen())
        return -1;
    QByteArray bytes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!Ask(kIdsPasswordCaption, kIdsOpenPrompt, kIconAsk, bytes))
            return -1;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        if (CheckOnOpen(p, int(bytes.size()), expected)) {
            MakeDigest(bytes, digest, nullptr);
            bytes.fill(0);
            return 1;
        }
        bytes.fill(0);
        ShowMessage(false);
    }
    return 0;
}

int CDocPassword::OnSetPassword(uint8_t* digest, uint8_t* check)
{
    if (!digest)
        return 0;
    QByteArray bytes;
    const bool hadPassword = !IsEmptyDigest();
    if (hadPassword) {
        for (;;) {
            if (!Ask(kIdsOldCaption, kIdsOldPrompt, kIconAsk, bytes))
                return 0;
            const bool right = CheckEntered(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), m_stored.data());
            bytes.fill(0);
            if (right)
                break;
            ShowMessage(false);
        }
    }
    return AskNewPassword(kIdsNewCaption, hadPassword ? kIdsNewPrompt : kIdsDialogPrompt, digest, check);
}

int CDocPassword::AskNewPassword(unsigned captionId, unsigned promptId, uint8_t* digest, uint8_t* check)
{
    QByteArray bytes;
    for (;;) {
        m_dlg->m_newPasswordMode = 1;
        const bool ok = Ask(captionId, promptId, kIconNew, bytes);
        m_dlg->m_newPasswordMode = 0;
        if (!ok)
            return 0;
        if (bytes.isEmpty()) {
            std::fill(digest, digest + 8, 0);
            if (check)
                *check = 0;
            return 1;
        }
        const bool made = MakeDigest(bytes, m_stored.data(), nullptr);
        bytes.fill(0);
        if (!made)
            continue;
        if (!Ask(kIdsConfirmCaption, kIdsConfirmPrompt, kIconConfirm, bytes))
            return 0;
        uint8_t newCheck = 0;
        const bool confirmed = MakeDigest(bytes, m_work.data(), &newCheck);
        bytes.fill(0);
        if (!confirmed)
            continue;
        if (!DigestEquals(m_work.data(), m_stored.data())) {
            ShowMessage(false);
            continue;
        }
        std::copy(m_work.begin(), m_work.end(), digest);
        if (check)
            *check = newCheck;
        return 1;
    }
}

int CDocPassword::AskSecurityPassword(uint8_t* digest, uint8_t* check, uint8_t expected, int variant)
{
    if (!digest || !check)
        return 0;
    std::copy(digest, digest + 8, m_stored.begin());
    m_dlg->m_hasPassword = IsEmptyDigest() ? 0 : 1;
    QByteArray bytes;
    if (IsEmptyDigest() && expected == 0)
        return AskNewPassword(kIdsSecurityCaption, variant == 1 ? kIdsNewPrompt : kIdsDialogPrompt, digest, check);
    const bool fullDigest = !IsEmptyDigest();
    for (int wrong = 0;;) {
        if (!Ask(kIdsConfirmCaption, kIdsOldPrompt, kIconAsk, bytes))
            return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        if (fullDigest) {
            const bool right = CheckEntered(p, int(bytes.size()), m_stored.data());
            bytes.fill(0);
            if (right) {
                *check = expected;
                return 1;
            }
        } else {
            uint8_t entered = 0;
            const bool made = MakeDigest(bytes, m_work.data(), &entered);
            bytes.fill(0);
            if (made && entered == expected) {
                std::copy(m_work.begin(), m_work.end(), digest);
                *check = entered;
                return 1;
            }
        }
        if (++wrong >= 3) {
            ShowMessage(true);
            return 0;
        }
        ShowMessage(false);
    }
}
