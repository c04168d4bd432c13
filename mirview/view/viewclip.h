// The view's clipboard half: the copy, cut, paste, delete and select-all commands, the import of
// clipboard and dropped data in the program's order of formats, the view as a drop target (Qt's
// drag events), and the text selection dragged out of the view as a QDrag. User-interface thread.
#pragma once

#include <QPoint>

class CZelView;
class QMimeData;
namespace fw::ui {
class CommandMap;
}

// The commands 57632, 57634, 57635, 57637, 57642, 4731-4733, the option buttons' 9983, 9984,
// 9987, 9988 and the re-paste forms 9990-9993 and 4727-4730.
void AddClipCommands(CZelView& view, fw::ui::CommandMap& commands);

// Imports data (null: the clipboard) at a drop point in client pixels (null: at the caret),
// trying the preferred format first (0: the program's order). Nonzero when something went in.
int ImportDataObject(CZelView& view, bool asLink, const QMimeData* data, const QPoint* dropPoint, unsigned preferred);
// The program's own clip from the data (null: this program's clip on the clipboard).
int PastePrivateClip(CZelView& view, const QMimeData* data, const QPoint* dropPoint);
// Whether dropped files name a document: a path holding ".mrt", ".MRT", ".frm" or ".FRM" in its
// file name (the folders do not count).
bool DataHasDocumentFiles(const QMimeData* data);

class CZelDoc;

// The document's paste state the paste commands and the option buttons share, and the last
// change point of the document (kept by the document's serial: no two documents share one).
struct TCPasteState {
    int inProgress = 0;
    int lastForm = 0;
    int optionKind = 0;
    unsigned format = 0;
    int changeX = 0, changeY = 0;
};
TCPasteState& PasteStateOf(const CZelDoc* document);
// The change note: unless flags has bit 7, (x, y) becomes the document's last change point.
void NoteDocumentChange(CZelDoc* document, int x, int y, int flags);

// The view watches the clipboard for the document while a paste's options are on offer (a paste
// left a paste-option kind); otherwise the watch ends. A changed clipboard then withdraws the
// offer (OnDrawClipboard).
void ToggleClipboardViewer(CZelView& view);
void StopClipboardViewer(CZelView& view);
// The clipboard changed under a watching view: the paste-option kind goes.
void OnClipboardChangedForView(CZelView& view);
// Whether the view's paste-options button is showing.
bool PasteOptionsButtonShowing(const CZelView& view);

// Fills the view's slots (children, drag out, paste caret) at start-up.
void InstallViewClipServices();
