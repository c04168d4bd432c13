/*
 * Connects the version converter library and text drawing to the program by filling their service
 * tables with functions defined here. InstallVersionConversionServices has to run before either of
 * them needs these services. From then on their calls reach the program's prompt, password dialog,
 * progress window and main frame through the stored pointers.
 */
#include "app/migrationservices.h"

#include <memory>

#include "app/mainframe.h"
#include "app/zelapp.h"
#include "docmigrate.h"
#include "doctools/docpassword.h"
#include "framework/prompt.h"
#include "layout/glyphrun.h"

namespace {

int ConverterMessageBox(const QString& text, const QString& caption, unsigned type)
{
    return fw::Prompt(text, caption.isEmpty() ? fw::ProgramCaption() : caption, type);
}

// The converter's password dialog is the program's password dialog with the converter's texts.
int ConverterPasswordDialog(const QString& caption, const QString& prompt, QString* text)
{
    CDocPasswordDlg dlg;
    dlg.SetTexts(caption, prompt, CDocPassword::kIconAsk);
    dlg.m_entered = text ? *text : QString();
    const int result = dlg.DoModal();
    // After a cancel the caller's string keeps what it held. The copy has to come before the fill,
    // which overwrites the dialog's characters; QString detaches on write, so the caller's text
    // stays intact.
    if (result == fw::IDOK && text)
        *text = dlg.m_entered;
    dlg.m_entered.fill(QChar(0));
    return result;
}

std::unique_ptr<PercentProgressDialog>& ProgressWindow()
{
    static std::unique_ptr<PercentProgressDialog> window;
    return window;
}

void ConverterProgress(QObject* parent, int percent, const QString& text)
{
    auto& window = ProgressWindow();
    // A negative percent closes the window. The next call with zero or more builds a new one, and
    // parent is used just then.
    if (percent < 0) {
        window.reset();
        return;
    }
    if (!window)
        window = std::make_unique<PercentProgressDialog>(parent);
    window->SetText(text);
    window->SetPercent(percent);
}

void ConverterScreenUpdate(int code)
{
    if (CMainFrame* frame = TheApp().GetMainFrame())
        frame->OnScreenUpdate(code);
}

bool ExtendedHanjaPlaneCode(uint16_t c, uint16_t* planeCode)
{
    uint16_t index = 0;
    if (!IsExtendedHanja(c, &index))
        return false;
    int16_t plane = 0;
    if (GetExtendedHanjaCode(index, nullptr, &plane) < 0)
        return false;
    if (planeCode)
        *planeCode = uint16_t(plane);
    return true;
}

} // namespace

void InstallVersionConversionServices()
{
    TCDocMigrateServices& services = DocMigrateServices();
    services.messageBox = ConverterMessageBox;
    services.passwordDialog = ConverterPasswordDialog;
    services.progress = ConverterProgress;
    services.screenUpdate = ConverterScreenUpdate;
    GlyphRunServices().extendedHanjaCode = ExtendedHanjaPlaneCode;
}
