#include "app/services.h"

#include <mutex>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "editing/editinstall.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "layout/breakrules.h"
#include "layout/fieldtext.h"
#include "layout/fontlink.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framerecinfo.h"
#include "model/modelhooks.h"
#include "model/typeset.h"
#include "pictures/imageusers.h"
#include "present/presentpage.h"
#include "view/drawservices.h"

namespace {

// Lines read after the "Attribute" stream check their field and bookmark references against the
// tables it brought. A document of another kind keeps its references.
int FieldLoadFlags(fw::Document* doc, uint32_t fieldId)
{
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    if (!zel || !zel->GetFieldArray())
        return 0;
    return zel->GetFieldArray()->GetLoadFlags(fieldId);
}

bool BookmarkExists(fw::Document* doc, uint16_t id)
{
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    if (!zel || !zel->GetTypesetInfo())
        return true;
    return zel->GetTypesetInfo()->GetBookmarks().FindById(id) != nullptr;
}

} // namespace

void InstallDocumentServices()
{
    // Registration chains onto what was there, so it must run exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDrawingFactories();
        RegisterFrameRecInfoFactory();
        RegisterPresentationFactories();
        RegisterTypesetFactories();
        InstallBreakRuleHooks();
        RegisterTextWrapFactories();
        InstallFlowServices();
        InstallEditingServices();
        InstallFieldTextHooks();
        InstallFontLinkService();
        ModelHooks().fieldLoadFlags = FieldLoadFlags;
        ModelHooks().bookmarkExists = BookmarkExists;
        InstallApplicationDefaults();
        InstallDrawServices();
        CZelDoc::GetServices().collectImageUsers = CollectImageUsers;
    });
}
