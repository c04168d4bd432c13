#include "automation/automationinstall.h"

#include "automation/macrolog.h"
#include "automation/tcif.h"
#include "docfile/docnotices.h"

void InstallAutomation()
{
    InstallMacroRecorder();
    TCDocNotices& doc = DocNotices();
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
}
