#include "automation/automationinstall.h"

#include "app/zelapp.h"
#include "automation/clientdata.h"
#include "automation/families.h"
#include "automation/macrolog.h"
#include "automation/macros/scriptrun.h"
#include "automation/tcif.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "doctools/docpassword.h"

void InstallAutomation()
{
    InstallMacroRecorder();
    InstallAutomationFamilies();
    InstallMacroScripts();
    // The password conversations stay silent while a client's open runs.
    CDocPassword::SetSilentModeQuery(&AutomationOpenRunning);
    CZelDoc::Services& doc = CZelDoc::GetServices();
    doc.documentCreated = [](CZelDoc&) {
        if (MacroRecordingActive())
            CMacroLog::Instance().AddAction(8203, nullptr);
    };
    doc.documentOpened = [](CZelDoc&, const QString& path) {
        if (MacroRecordingActive())
            CMacroLog::Instance().Record(8204, {path});
        TC_IF::FireDocumentInit();
    };
    doc.savedUnderChosenName = [](CZelDoc&, const QString& previous, const QString& path, int format) {
        if (MacroRecordingActive())
            CMacroLog::Instance().Record(8216, {path, int16_t(format), int32_t(0), int16_t(0)});
        TC_IF::SendDataToClient(TC_IF::SavedAsNotice(previous, path));
    };
    // The client that asked to hear of it learns that the active document closes.
    doc.documentClosing = [](CZelDoc& closing) {
        const TCCloseNotice& notice = CloseNotice();
        // The windows of a document may go before the document itself: the template still knows
        // which document was the active one.
        const TCDocTemplate* docs = TheApp().GetDocTemplate();
        const bool active = TC_IF::DocumentFromDocId(-1) == &closing || (docs && docs->GetActiveDocument() == &closing);
        if (notice.message == 0 || notice.caller.isEmpty() || !active || !AutomationSignals().clientMessage)
            return;
        AutomationSignals().clientMessage(notice.caller, notice.message, closing.GetSerial());
    };
}
