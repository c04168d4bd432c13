#include "view/viewgenerated.h"

#include "fields/captiondialogs.h"
#include "dialogs/gotodialog.h"
#include "dialogs/insertfielddialog.h"
#include "dialogs/mergewizards.h"
#include "editing/pageinsert.h"
#include "fields/indexfields.h"
#include "fields/mergeinsert.h"
#include "fields/tocfields.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

namespace {

// The dialogs that walk tables find the table manager tied to this view's operation object.
TCZelOp* WithTableManager(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    if (op)
        op->GetTableManager();
    return op;
}

} // namespace

void AddGeneratedTextCommands(CZelView& view, fw::ui::CommandMap& map)
{
    map.On(4252, [&view](int) { RunInsertTableOfContents(view.GetZelOp()); });
    map.On(4155, [&view](int) { UpdateTableOfContents(view.GetZelOp()); });
    map.On(4253, [&view](int) { RunInsertIndexEntry(view.GetZelOp(), &view); });
    map.On(4254, [&view](int) { RunInsertIndex(view.GetZelOp()); });
    map.On(4502, [&view](int) { RunCaptionSheet(view.GetZelOp()); });
    // The go-to dialog is modeless: a second 4103 activates the open one.
    map.On(4103, [&view](int) { GoToDialog::Open(WithTableManager(view)); });
    map.On(4125, [&view](int) { RunInsertFieldDialog(WithTableManager(view)); });
    // Merge fields; label sheets insert theirs with 4626.
    map.On(4624, [&view](int) { OnInsertMergeField(view.GetZelOp()); });
    map.On(4626, [&view](int) { OnInsertMergeField(view.GetZelOp()); });
    // Mail and label merge through their wizards.
    map.On(4625, [&view](int) { OnMailMerge(view); });
    map.On(4627, [&view](int) { OnLabelMerge(view); });
    // A page after the current one (label merges add their sheets so too).
    map.On(4235, [&view](int) { OnInsertPageAfterCurrent(view); });
}
