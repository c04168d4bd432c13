// CFPropertySheet: the base of the program's property sheets, a tabbed dialog with OK and
// Cancel (no Apply, no Help). On a Simplified-Chinese system showing a Korean or English
// interface it gives itself and every page the first page's font (a tenth larger for English)
// and rescales them to it, since the system's own dialog font would not fit the pages' texts;
// everywhere else it is a plain tabbed dialog. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>
#include <QFont>
#include <QString>

class QDialogButtonBox;
class QTabWidget;

namespace fw::ui {

// The system's interface language as a Windows language id (2052 for Simplified Chinese).
uint16_t SystemUiLanguage();
// Where the sheet reads the program's interface language (1042, 1033, …) at each test; start-up
// sets it. Unset: 1033. Returns the previous provider.
using ProgramLanguageProvider = std::function<uint16_t()>;
ProgramLanguageProvider SetProgramLanguageProvider(ProgramLanguageProvider provider);
// Test support: the system language a sheet sees from now on (0: the real one).
void SetSystemLanguageForTesting(uint16_t language);

// Gives a window and its direct children a font and rescales them by the change of average
// character width and line height. Mode 0 keeps the window's centre, 1 its top-left corner, 2
// changes the font without resizing the window itself.
void ApplyDialogFont(QWidget* window, const QFont& font, int mode);

class CFPropertySheet : public QDialog {
public:
    CFPropertySheet(unsigned captionId, QWidget* parent = nullptr, int startPage = 0);
    CFPropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);
    ~CFPropertySheet() override;

    void AddPage(QWidget* page, const QString& title);
    int GetPageCount() const;
    QWidget* GetPage(int index) const;
    int GetActiveIndex() const;
    void SetActivePage(int index);
    QTabWidget* GetTabControl() const { return m_tabs; }

    // Runs the sheet modally: IDOK or IDCANCEL.
    int DoModal();
    // Font-adjusted mode: system language 2052 and program language 1042 or 1033.
    bool IsFontAdjusted() const;
    // Builds the dialog font from the first page (font-adjusted mode only; once per build).
    void BuildPropPageArray();
    // Applies the font to the sheet and every page; the result of the plain start otherwise.
    bool OnInitDialog();
    // The font made by BuildPropPageArray; a default font outside font-adjusted mode.
    const QFont& DialogFont() const { return m_font; }
    bool HasDialogFont() const { return m_fontMade; }

private:
    void Init(const QString& caption, int startPage);

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QFont m_font;
    bool m_fontMade = false;
    int m_startPage = 0;
    uint16_t m_systemLanguage = 0;
};

} // namespace fw::ui
