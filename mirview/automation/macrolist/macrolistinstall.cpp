#include "automation/macrolist/macrolistinstall.h"

#include "automation/macrolist/fieldcommands.h"
#include "automation/macrolist/macrolistdlg.h"
#include "automation/macrolist/macrorecorderdlg.h"
#include "fields/field.h"

void InstallMacroList()
{
    RegisterMacroListDialog();
    InstallMacroRecorderDialog();
    // A field's built-in procedure ("$Table" …, or a document script naming one) runs here.
    FieldScriptServices().runProcedure = [](CZelDoc* doc, const QString& procedure, const QString& argument, TCField*,
                                            uint32_t id, int32_t frameId) {
        RunFieldBuiltinCommand(doc, procedure, argument, id, frameId);
        return true;
    };
}
