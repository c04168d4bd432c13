#include "editing/formatservices.h"

#include "editing/editservices.h"

TCFormatServices& FormatServices()
{
    static TCFormatServices services;
    return services;
}

void RecordFormatMacro(int action, const std::vector<int>& values, const QString& text)
{
    const TCFormatServices& svc = FormatServices();
    if (!svc.recordMacroAction)
        return;
    // Without the recording switch the recorder itself decides: tests install only a recorder.
    if (EditingServices().macroRecording && !EditingServices().macroRecording())
        return;
    svc.recordMacroAction(action, values, text);
}
