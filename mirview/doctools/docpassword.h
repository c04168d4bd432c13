// Document passwords: the 8-byte digest and one-byte check value that stand for a password (the
// password itself is never kept), the password dialog and the three conversations around it:
// asking for the open password while a document loads, setting or removing the open password,
// and asking for or setting the security password.
//
// The digest keys the document's enciphered streams, so it is never logged or shown. It is
// computed from the password's bytes in the Korean code page, so a document opens the same on
// every machine. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

using TCPasswordDigest = std::array<uint8_t, 8>;

// The password dialog's state and its OK rule. The dialog itself is shown by the installed
// runner (the widget form, or a script in tests).
class CDocPasswordDlg {
public:
    static constexpr int kTemplateId = 9501;
    static constexpr int kIdcPassword = 1000;
    static constexpr int kIdcPrompt = 1001;
    static constexpr int kIdcIcon = 1004;

    CDocPasswordDlg();

    // Caption and prompt, an empty entry and the icon of that id.
    void SetTexts(const QString& caption, const QString& prompt, int iconId);
    // Shows the dialog; IDOK with the accepted entry in m_entered, or IDCANCEL.
    int DoModal();
    // OK was pressed with m_entered as typed: true when the dialog ends with IDOK, false when it
    // stays open (its message was shown).
    bool OnOK();

    QString m_caption;
    QString m_prompt;
    int m_iconId = 0;
    int m_maxLength = 256;
    int m_hasPassword = 0;
    int m_newPasswordMode = 0;
    QString m_entered;
};

// Shows the password dialog. A runner calls dlg.OnOK() with the entry whenever the user presses
// OK, ends with IDOK when that accepts, and returns IDCANCEL when the user cancels.
class PasswordDialogRunner {
public:
    virtual ~PasswordDialogRunner() = default;
    virtual int Run(CDocPasswordDlg& dlg) = 0;
};
// Installs a runner (not owned); null restores the default, which shows a widget dialog when the
// program has a screen and cancels otherwise. Returns the previous one.
PasswordDialogRunner* InstallPasswordDialogRunner(PasswordDialogRunner* runner);

class CDocPassword {
public:
    // Message and icon ids of the conversations.
    enum : unsigned {
        kIdsDialogCaption = 146,
        kIdsDialogPrompt = 147,
        kIdsRemoveQuestion = 148,
        kIdsPasswordCaption = 149,
        kIdsTooShort = 150,
        kIdsWrongCaption = 151,
        kIdsWrongPassword = 152,
        kIdsOldCaption = 153,
        kIdsOldPrompt = 154,
        kIdsNewCaption = 155,
        kIdsNewPrompt = 156,
        kIdsConfirmCaption = 157,
        kIdsConfirmPrompt = 158,
        kIdsOpenPrompt = 159,
        kIdsSecurityCaption = 22095,
    };
    enum : int { kIconAsk = 132, kIconNew = 133, kIconConfirm = 134 };

    CDocPassword();
    ~CDocPassword();
    CDocPassword(const CDocPassword&) = delete;
    CDocPassword& operator=(const CDocPassword&) = delete;

    // The password's bytes in the Korean code page, as they are digested.
    static QByteArray PasswordBytes(const QString& password);

    // The digest and check byte of at least four bytes that do not start with a zero byte.
    static bool MakeDigest(const uint8_t* bytes, int length, uint8_t* digest, uint8_t* check);
    // Whether the bytes digest to a password whose check byte is the expected one.
    static bool CheckOnOpen(const uint8_t* bytes, int length, uint8_t expected);
    // Whether the bytes digest to exactly this digest.
    static bool CheckEntered(const uint8_t* bytes, int length, const uint8_t* digest);
    static bool DigestEquals(const uint8_t* a, const uint8_t* b);
    static uint8_t CheckByte(const uint8_t* digest);

    // The current digest (null for none) and the maximum password length.
    void SetStoredDigest(const uint8_t* digest, int maxLength);
    bool IsEmptyDigest() const;

    // The wrong-password notice: always with force, otherwise only in silent mode.
    void ShowMessage(bool force);

    // The open password: 1 with the accepted password's digest, 0 after three wrong entries
    // (or without an out digest), -1 when cancelled.
    int AskOnOpen(uint8_t* digest, uint8_t expected);
    // Sets, changes or removes the open password (the current one given to SetStoredDigest):
    // 1 with the new digest (all zero when removed) and its check byte; 0 when cancelled.
    int OnSetPassword(uint8_t* digest, uint8_t* check);
    // The security password. digest is the known security digest (zero when only the check byte
    // is known, or to set a new one with check 0 and expected 0). 1 when the right password was
    // given or a new one set, with digest and check updated; 0 on cancel or after three wrong
    // entries, with both left as they were.
    int AskSecurityPassword(uint8_t* digest, uint8_t* check, uint8_t expected, int variant);

    // Whether the program runs silently (automation opening documents); the automation side
    // installs its flag here. Returns the previous query.
    using SilentModeQuery = bool (*)();
    static SilentModeQuery SetSilentModeQuery(SilentModeQuery query);
    // While set, opening a protected document without a password given fails at once instead of
    // asking (a client's extraction that has no user to ask).
    static bool& NeverAskOnOpen();

private:
    // Runs the dialog with these texts; false when cancelled, else the entry in bytes.
    bool Ask(unsigned captionId, unsigned promptId, int iconId, QByteArray& bytes);
    static bool MakeDigest(const QByteArray& bytes, uint8_t* digest, uint8_t* check);
    // A new password and its confirmation; an empty one (the removal agreed to) gives a zero digest.
    int AskNewPassword(unsigned captionId, unsigned promptId, uint8_t* digest, uint8_t* check);

    std::unique_ptr<CDocPasswordDlg> m_dlg;
    TCPasswordDigest m_work{};
    TCPasswordDigest m_stored{};
    int m_maxLength = 256;
};
