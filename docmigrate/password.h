// The password prompts of protected older documents: the 7.0/8.0 prompt, judged by the stored
// check byte of the password digest and, through the caller's verifier, by the key itself; and
// the 4.50 prompt with its password transform. The typed text is wiped after use and never
// logged.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

namespace dcmg {

// Suspends the main window's screen updates while a password dialog is up (2 now, 3 when it
// goes).
class ScreenUpdateSuspension {
public:
    ScreenUpdateSuspension();
    ~ScreenUpdateSuspension();
    ScreenUpdateSuspension(const ScreenUpdateSuspension&) = delete;
    ScreenUpdateSuspension& operator=(const ScreenUpdateSuspension&) = delete;
};

// The password dialog (template 20944): its OK accepts 4 to 256 characters, else the length
// message and the dialog again. IDOK with the text, or IDCANCEL. The text stays between calls.
class CPasswordPromptDlg {
public:
    static constexpr int kTemplateId = 20944;
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 256;
    ~CPasswordPromptDlg() { Wipe(); }
    int DoModal();
    void Wipe();
    QString m_text;
};

// The password's bytes in the system ANSI code page.
QByteArray PasswordBytes(const QString& text);
// Zeroes the bytes of a password held in memory and empties it.
void WipeBytes(QByteArray& bytes);

class PasswordPrompt {
public:
    // Whether the password gives the stored check byte.
    static int CheckPassword(const uint8_t* password, int length, uint8_t storedCheck);
    // Up to three attempts. A password whose check byte matches is also handed to verify (when
    // given) as its 8-byte key: a key the document refuses is a wrong password, so a chance match
    // of the one-byte check never opens anything. 1 with key filled; 0 on cancel, a null key or
    // the third wrong password.
    int AskPassword(uint8_t* key, uint8_t storedCheck, const std::function<bool(const uint8_t*)>& verify = {});

private:
    CPasswordPromptDlg m_dlg;
};

// The 4.50 transform of a password: each byte inverted and shifted left by one, and the 8-bit sum
// of the bytes. 0 for a missing password, one beginning with a zero byte, fewer than 4 bytes or a
// null output.
int TransformOldFormatPassword(const uint8_t* password, int length, uint8_t* transform, uint8_t* sum);
// The 4.50 prompt against the stored transform (NUL-terminated): two attempts; 1 with the body
// key byte. A password of more than 10 bytes cannot match.
int AskOldFormatPassword(const uint8_t* stored, uint8_t* keyByte);

} // namespace dcmg
