// The tips dialog (template 105, command 4801): one line of the user-interface language's tips
// file at a time, stepping on request and remembering its place (and whether to show at start)
// in the profile between runs. The record holds the logic and runs through the dialog runner, so
// tests script it and a program without a display gets Cancel. User-interface thread only.
#pragma once

#include <QString>

struct TipDialog {
    static constexpr int kTemplateId = 105;
    static constexpr int kStartUpBox = 1001;
    static constexpr int kNextButton = 1002;
    static constexpr int kTipText = 1004;
    static constexpr int kHeading = 1620;

    // Reads the profile's place and the tips file of the language (0: the running program's).
    explicit TipDialog(unsigned short language = 0);
    // Stores the place when there are tips.
    ~TipDialog();
    TipDialog(const TipDialog&) = delete;
    TipDialog& operator=(const TipDialog&) = delete;

    // The tips file of a language: its own for 1042, 1041, 1033 and 2052, else the system's
    // language's when that is 1041, 1042 or 2052, else English.
    static QString TipsFilePath(unsigned short language);

    // The next non-empty line from the place on, as "\r\n " + line; string 110 when there is none.
    void NextTip(QString& out);
    // Dialog start: the heading and the first tip.
    void OnInitDialog();
    // Next tip (1002): with tips, the next one.
    void OnNextTip();
    // OK: "StartUp" from the box.
    int OnOK();
    // Runs the dialog: IDOK or IDCANCEL.
    int DoModal();

    bool m_bStartUp = true;
    QString m_tipText;
    QString m_heading;
    QString m_text;
    int m_position = 0;
};

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterTipDialog();
