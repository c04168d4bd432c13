#include "editing/formatinstall.h"

#include "editing/formatservices.h"
#include "editing/zelop.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "outside/fontsvc/fontsvc.h"
#include "undo/undorecord.h"

namespace {

// The entry the font service gives for a face name; false when it knows none.
bool EntryOfFace(const QString& face, TCFontEntry& out)
{
    const uint8_t* e = FsGetFontEntry(face.isEmpty() ? nullptr : reinterpret_cast<const char16_t*>(face.utf16()));
    if (!e)
        return false;
    out = TCFontEntry(e);
    return true;
}

} // namespace

void InstallFormatServices()
{
    TCUndoServices& undo = UndoServices();
    undo.removeBulletText = [](TCZelOp& op, TCLine* line) { op.RemoveBulletText(line, 0); };
    undo.renumberBullets = [](TCZelOp& op, TCLine* from) { return op.RenumberBullets(from); };
    undo.increaseBulletDepth = [](TCZelOp& op, const std::vector<uint16_t>& levels) {
        return op.IncreaseBulletDepth(0, 0, &levels) ? 1 : 0;
    };
    undo.decreaseBulletDepth = [](TCZelOp& op, const std::vector<uint16_t>& levels) {
        return op.DecreaseBulletDepth(0, 0, &levels) ? 1 : 0;
    };

    TCFormatServices& fmt = FormatServices();
    // Numbers of the kind-9 style are drawn in the service's special font, when it is installed.
    fmt.specialSymbolFont = [](TCFontEntry& out) {
        if (!FsHasKind9Font())
            return false;
        const std::optional<fw::LogFont> font = FsGetSpecialFaceFont(kSpecialFaceKind9);
        return font && EntryOfFace(font->faceName, out);
    };
    fmt.defaultLanguageFont = [](int language, TCFontEntry& out) {
        const int ui = ModelHooks().uiLanguage ? ModelHooks().uiLanguage() : 0;
        if (language == ui)
            return EntryOfFace(QString(), out);
        const uint8_t* e = FsGetDefaultHangulFontEntry(uint16_t(language));
        if (!e)
            return false;
        out = TCFontEntry(e);
        return true;
    };
}
