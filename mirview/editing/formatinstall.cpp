#include "editing/formatinstall.h"

#include "dialogs/bullet.h"
#include "editing/editservices.h"
#include "editing/formatservices.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"
#include "model/textatt.h"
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
    // An undo replay lays out only its own lines: the numbers changed after them are laid out
    // here, or those lines would stay marked for a layout nothing schedules.
    undo.renumberBullets = [](TCZelOp& op, TCLine* from) {
        TCLine* last = op.RenumberBullets(from);
        if (last && from)
            ComposeFromLine(op.m_document, from, last->GetParagraphLastLine(), 0, 0, nullptr, 0);
        return last;
    };
    undo.increaseBulletDepth = [](TCZelOp& op, const std::vector<uint16_t>& levels) {
        return op.IncreaseBulletDepth(0, 0, &levels) ? 1 : 0;
    };
    undo.decreaseBulletDepth = [](TCZelOp& op, const std::vector<uint16_t>& levels) {
        return op.DecreaseBulletDepth(0, 0, &levels) ? 1 : 0;
    };

    // Editing at the caret: Enter and Tab in numbered paragraphs, faces of a block.
    TCEditingServices& edit = EditingServices();
    edit.applyBullet = [](TCZelOp& op, TCBullet* bullet, int forceIndent, int typing) {
        if (!bullet)
            return 0;
        op.ApplyBullet(*bullet, forceIndent, typing);
        return 1;
    };
    edit.applyOutline = [](TCZelOp& op, TCBullet* bullet, int start, int typing, int a, int b, int unread,
                            int levelChanged, int recordUndo) {
        if (!bullet)
            return 0;
        op.ApplyOutline(*bullet, start, typing, a, b, unread, levelChanged, recordUndo);
        return 1;
    };
    edit.deleteBullet = [](TCZelOp& op) {
        op.DeleteBullet();
        return 1;
    };
    edit.deleteOutline = [](TCZelOp& op) {
        op.DeleteOutline();
        return 1;
    };
    edit.renumberBullets = [](TCZelOp& op, TCLine* from) { return op.RenumberBullets(from); };
    edit.increaseBulletDepth = [](TCZelOp& op, int force, int recordUndo, int) {
        return op.IncreaseBulletDepth(force, recordUndo, nullptr) ? 1 : 0;
    };
    edit.decreaseBulletDepth = [](TCZelOp& op, int force, int recordUndo, int) {
        return op.DecreaseBulletDepth(force, recordUndo, nullptr) ? 1 : 0;
    };
    edit.getCurrentBullet = [](TCZelOp& op) {
        int level = 0;
        return op.GetCurrentBullet(level, true);
    };
    edit.setFontFace = [](TCZelOp& op, const TCFontEntry& entry, int which) { op.SetFontFace(entry, which); };
    edit.applyCharAttribute = [](TCZelOp& op, const TCTextAtt& att, uint32_t mask, int macroFlag, int step) {
        return op.ApplyCharAttribute({att, mask}, macroFlag, step);
    };
    edit.applyParagraphAttribute = [](TCZelOp& op, const TCParaAtt& att, uint32_t mask, int macroFlag, int styleId) {
        TCParaAttChange change;
        change.att = att;
        change.mask = mask;
        return op.ApplyParagraphAttribute(change, macroFlag, 0, uint16_t(styleId), styleId != 0);
    };

    // A change of the keyboard's language sets the input faces.
    InputServices().setInputLanguage = [](TCZelOp& op, int language, int hangulOnly) {
        op.SetInputLanguage(language, hangulOnly != 0);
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
