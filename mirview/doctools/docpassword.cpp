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

namespace {

constexpr std::array<uint8_t, 256> kMixingTable = {
    0x13, 0xEE, 0xE1, 0x94, 0x33, 0x21, 0xFA, 0x6B, 0xDD, 0x73, 0x65, 0xB7, 0xC4, 0x4B, 0x70, 0x9F,
    0x0C, 0x44, 0x40, 0xC5, 0x96, 0xFB, 0x6D, 0xF5, 0xC7, 0xD4, 0xB3, 0x69, 0x5A, 0x9E, 0xE8, 0x7F,
    0x1B, 0x15, 0xED, 0xEF, 0x29, 0xE7, 0xA6, 0x05, 0xCA, 0x8E, 0xBB, 0x75, 0x85, 0x81, 0x61, 0x02,
    0x0B, 0x3F, 0x23, 0x52, 0x77, 0xCC, 0x1A, 0xF9, 0x57, 0xC8, 0x80, 0x89, 0x38, 0xA5, 0xBA, 0x66,
    0x6E, 0xB0, 0xD2, 0x37, 0x08, 0x0E, 0x82, 0x5B, 0x7D, 0x04, 0x90, 0x26, 0xD1, 0x8D, 0x62, 0x2E,
    0x84, 0xA3, 0x09, 0xB6, 0x18, 0x5D, 0x28, 0x7E, 0x83, 0x32, 0x12, 0x5E, 0xF7, 0x76, 0xE4, 0xC0,
    0x59, 0xEA, 0x07, 0xCD, 0xAC, 0xA7, 0xD5, 0xFD, 0x36, 0x43, 0xE0, 0x1F, 0xF8, 0x1E, 0xB8, 0x14,
    0x3C, 0x7B, 0xE9, 0x6F, 0x0A, 0xDA, 0x53, 0x00, 0x6C, 0x71, 0x22, 0x0F, 0xCF, 0xA9, 0xF4, 0xAF,
    0x86, 0xE6, 0xBF, 0x47, 0x49, 0xD0, 0xA2, 0x19, 0x2D, 0x25, 0x24, 0x0D, 0x55, 0x99, 0x4E, 0x4A,
    0xC3, 0x2C, 0x54, 0x51, 0x64, 0x7C, 0xF0, 0xA8, 0xB9, 0xFC, 0x16, 0xBD, 0x78, 0x35, 0xD8, 0x48,
    0xF6, 0x06, 0xC1, 0xE2, 0x46, 0x72, 0xAE, 0x42, 0x2B, 0x8A, 0xF2, 0x45, 0xA1, 0x01, 0xB2, 0x74,
    0x30, 0x10, 0x41, 0xD9, 0xAB, 0x50, 0xFF, 0xDE, 0x8B, 0xAD, 0xB4, 0x56, 0x3A, 0x9C, 0xD3, 0x11,
    0x93, 0x68, 0xD6, 0xCE, 0xB5, 0xF1, 0x5C, 0x39, 0x79, 0xB1, 0x20, 0xEB, 0x4D, 0x8F, 0x27, 0x03,
    0x88, 0x4C, 0xD7, 0x9A, 0xAA, 0x1C, 0xBC, 0xFE, 0x91, 0xF3, 0x8C, 0xEC, 0x2F, 0x67, 0xE3, 0x3B,
    0x9D, 0x95, 0x3D, 0x63, 0x7A, 0x34, 0x9B, 0xC9, 0xE5, 0x4F, 0xA0, 0x1D, 0xDB, 0x17, 0x31, 0xA4,
    0xDF, 0x6A, 0x3E, 0xC6, 0xC2, 0x87, 0x5F, 0xDC, 0x92, 0x98, 0xCB, 0x2A, 0x97, 0xBE, 0x58, 0x60,
};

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

const std::array<uint8_t, 256>& PasswordMixingTable() { return kMixingTable; }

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
    if (!s || n < 4 || s[0] == 0 || !out)
        return false;
    const auto& T = kMixingTable;
    std::array<uint8_t, 256> B;
    const int m = n % 63 + 1;
    for (int i = 0; i < 256; ++i)
        B[size_t(i)] = uint8_t(s[i % n] << ((i % m) % 8));
    const int step = n / 2;
    for (int p = 0; p < 256; p += step)
        B[size_t(p)] = uint8_t(~B[size_t(p)]);
    for (int i = 0; i < 256; ++i) {
        const uint8_t c = B[size_t(i)];
        B[size_t(i)] = uint8_t(c ^ T[(T[c] + i) % 256]);
    }
    for (int r = 0; r < 16; ++r)
        for (int j = 1; j < 16; ++j)
            B[size_t(r)] ^= uint8_t((B[size_t(16 * r + j)] >> (r / 4)) << (j / 4));
    // The first 16 bytes as one 128-bit number, first byte most significant, rotated left by one.
    const uint8_t top = B[0] >> 7;
    for (int i = 0; i < 15; ++i)
        B[size_t(i)] = uint8_t((B[size_t(i)] << 1) | (B[size_t(i + 1)] >> 7));
    B[15] = uint8_t((B[15] << 1) | top);
    for (int i = 0; i < 8; ++i)
        B[size_t(i)] ^= B[size_t(15 - i)];
    uint8_t digest[8] = {};
    bool t = false;
    for (int k = 0; k < 64; ++k) {
        const uint8_t d = B[size_t(k / 8)];
        const int b = k % 8;
        if (d & (0x80 >> b))
            t = !t;
        if (t)
            digest[k / 8] = uint8_t(((d << (7 - b)) ^ digest[k / 8]) | (1 << (7 - b)));
    }
    std::copy(digest, digest + 8, out);
    if (check)
        *check = CheckByte(digest);
    B.fill(0);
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

int CDocPassword::AskOnOpen(uint8_t* digest, uint8_t expected)
{
    if (!digest)
        return 0;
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
