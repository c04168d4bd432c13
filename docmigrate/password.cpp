/*
 * Asks for the password of a protected older document and turns a right one into key material.
 * Both prompts loop over the same dialog, convert the typed text to ANSI bytes and wipe those
 * bytes before reporting a wrong password. AskPassword judges by a digest check byte and an
 * optional verifier and yields 8 bytes; AskOldFormatPassword compares a transform of the password
 * and yields one byte.
 */
#include "password.h"

#include <algorithm>
#include <cstring>

#include "docmigrate.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "migrate.h"
#include "outside/docstore/passworddigest.h"

namespace dcmg {

ScreenUpdateSuspension::ScreenUpdateSuspension() { SendScreenUpdate(2); }
ScreenUpdateSuspension::~ScreenUpdateSuspension() { SendScreenUpdate(3); }

void CPasswordPromptDlg::Wipe()
{
    // Filling comes before clearing, since clearing alone would release the buffer with the
    // characters still in it.
    m_text.fill(QChar(0));
    m_text.clear();
}

int CPasswordPromptDlg::DoModal()
{
    const auto dialog = DocMigrateServices().passwordDialog;
    if (!dialog)
        return fw::IDCANCEL;
    for (;;) {
        if (dialog(String(kIdsPasswordDialogCaption), String(kIdsPasswordDialogPrompt), &m_text) != fw::IDOK)
            return fw::IDCANCEL;
        if (m_text.size() >= kMinLength && m_text.size() <= kMaxLength)
            return fw::IDOK;
        ShowMessage(String(kIdsPasswordLength), QString(), fw::MB_OK);
    }
}

QByteArray PasswordBytes(const QString& text) { return fw::UnicodeToAnsi(text); }

void WipeBytes(QByteArray& bytes)
{
    bytes.fill(0);
    bytes.clear();
}

int PasswordPrompt::CheckPassword(const uint8_t* password, int length, uint8_t storedCheck)
{
    uint8_t key[8];
    uint8_t check = 0;
    const bool ok = password && length >= 4 && ComputePasswordDigest(password, length, key, &check) && check == storedCheck;
    std::fill(std::begin(key), std::end(key), uint8_t(0));
    return ok ? 1 : 0;
}

int PasswordPrompt::AskPassword(uint8_t* key, uint8_t storedCheck, const std::function<bool(const uint8_t*)>& verify)
{
    if (!key)
        return 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_dlg.DoModal() != fw::IDOK)
            return 0;
        QByteArray bytes = PasswordBytes(m_dlg.m_text);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        // p points into bytes, so it is used only before the wipe; verify works on key alone.
        bool right = CheckPassword(p, int(bytes.size()), storedCheck) && ComputePasswordDigest(p, int(bytes.size()), key, nullptr);
        WipeBytes(bytes);
        if (right && verify && !verify(key)) {
            // The refused key must not stay in the caller's buffer when a later prompt is
            // cancelled.
            std::fill(key, key + 8, uint8_t(0));
            right = false;
        }
        if (right)
            return 1;
        ShowMessage(String(kIdsPasswordWrong), String(kIdsPasswordCaption), fw::MB_OK | fw::MB_ICONEXCLAMATION);
    }
    return 0;
}

int TransformOldFormatPassword(const uint8_t* s, int n, uint8_t* x, uint8_t* sum)
{
    if (!s || s[0] == 0 || n < 4 || !x)
        return 0;
    uint8_t total = 0;
    for (int i = 0; i < n; ++i) {
        // 'A' (0x41) inverts to 0xBE and shifts to 0x7C; four of them sum to 0x104, kept as 0x04.
        // The inner cast drops the high bits that integer promotion adds before the shift.
        x[i] = uint8_t(uint8_t(~s[i]) << 1);
        total = uint8_t(total + s[i]);
    }
    if (sum)
        *sum = total;
    return 1;
}

namespace {

constexpr int kOldFormatMaxBytes = 10;

// 1 matched, 0 wrong, -1 the transform failed.
int MatchOldFormat(const QString& text, const uint8_t* stored, uint8_t* keyByte)
{
    QByteArray bytes = PasswordBytes(text);
    // One zero byte beyond the longest password gives strcmp its terminator; the transform writes
    // none.
    uint8_t x[kOldFormatMaxBytes + 1] = {};
    uint8_t sum = 0;
    int result;
    if (bytes.size() > kOldFormatMaxBytes)
        result = 0; // longer than any stored transform can be
    else if (!TransformOldFormatPassword(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), x, &sum))
        result = -1;
    else
        result = std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(stored)) == 0 ? 1 : 0;
    if (result == 1 && keyByte)
        *keyByte = sum;
    WipeBytes(bytes);
    std::fill(std::begin(x), std::end(x), uint8_t(0));
    sum = 0;
    return result;
}

} // namespace

int AskOldFormatPassword(const uint8_t* stored, uint8_t* keyByte)
{
    if (!stored || stored[0] == 0)
        return 0;
    // Declared before dlg, so on return the typed text is wiped first and screen updates resume
    // last.
    ScreenUpdateSuspension suspended;
    CPasswordPromptDlg dlg;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (dlg.DoModal() != fw::IDOK)
            return 0;
        const int match = MatchOldFormat(dlg.m_text, stored, keyByte);
        if (match == 1)
            return 1;
        // The transform refuses a text of fewer than 4 bytes or one beginning with a zero byte,
        // and this ends the prompt without a second attempt.
        if (match < 0) {
            ShowMessage(String(kIdsPasswordCaption), QString(), fw::MB_OK);
            return 0;
        }
        if (attempt == 0) {
            ShowMessage(String(kIdsPasswordRetry), QString(), fw::MB_OK);
            // The second dialog starts empty, whereas AskPassword keeps the text between its
            // attempts.
            dlg.Wipe();
        }
    }
    ShowMessage(String(kIdsPasswordWrong), QString(), fw::MB_OK);
    return 0;
}

} // namespace dcmg
