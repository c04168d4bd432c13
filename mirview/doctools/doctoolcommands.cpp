/*
 * Binds command numbers to handlers for one view. The lambdas keep a plain pointer to that view,
 * so it must outlive the map's use of them.
 */
#include "doctools/doctoolcommands.h"

#include "dialogs/docbrowserdlg.h"
#include "docfile/zeldoc.h"
#include "doctools/diclibrary.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

namespace {
constexpr uint32_t kMergeResult = 0x8000000;
}

void AddDocToolCommands(CZelView& view, fw::ui::CommandMap& m)
{
    CZelView* v = &view;
    m.On(4257, [v](int) { RearrangePages(*v); });
    // Without a document the command is greyed; otherwise one of the three flags is enough to
    // disable it.
    m.OnUpdate(4257, [v](fw::ui::CmdUI& ui) {
        const CZelDoc* doc = v->GetDocument();
        ui.Enable(doc && !(doc->m_flags & (CZelDoc::kReadOnly | CZelDoc::kWebLayout | kMergeResult))
                  && !doc->IsLabelDocument());
    });
    m.On(4609, [v](int) { OnDictionaryCommand(*v, CDicLibrary::kThesaurus, nullptr); });
    m.On(5122, [v](int) { InsertDictionaryText(*v); });
    m.On(5123, [](int) { DicLibrary().UnloadJapanese(); });
}
