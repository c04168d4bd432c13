#include "app/services.h"

#include <mutex>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "framework/prompt.h"
#include "imgfx.h"
#include "layout/breakrules.h"
#include "layout/fieldtext.h"
#include "layout/fontlink.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framerecinfo.h"
#include "model/modelhooks.h"
#include "model/typeset.h"
#include "pictures/imgstack.h"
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

// The image store's pictures decoded by the image engine: bytes by their content (the name only
// hints at the type), files by name.
HGLOBALMEM DecodeImageBytes(const std::vector<uint8_t>& bytes, const QString& nameHint)
{
    HGLOBALMEM memory = GlobalMemAlloc(0, bytes.size());
    if (!memory)
        return nullptr;
    std::copy(bytes.begin(), bytes.end(), memory->data);
    HGLOBALMEM image = ProgramImgFX().GetImage(memory, nameHint.isEmpty() ? QStringLiteral("picture") : nameHint);
    GlobalMemFree(memory);
    return image;
}

HGLOBALMEM DecodeImageFile(const QString& path)
{
    return ProgramImgFX().GetImage(path);
}

int EngineMessageBox(const QString& text, const QString& caption, unsigned type)
{
    return fw::Prompt(text, caption.isEmpty() ? fw::ProgramCaption() : caption, type);
}

} // namespace

CImgFX& ProgramImgFX()
{
    static CImgFX fx;
    return fx;
}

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
        InstallFieldTextHooks();
        InstallFontLinkService();
        ModelHooks().fieldLoadFlags = FieldLoadFlags;
        ModelHooks().bookmarkExists = BookmarkExists;
        InstallApplicationDefaults();
        InstallDrawServices();
        ImgFXServices().messageBox = EngineMessageBox;
        ImgEngineHooks().decodeBytes = DecodeImageBytes;
        ImgEngineHooks().decodeFile = DecodeImageFile;
    });
}
