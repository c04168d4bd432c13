// The view's clipboard half: the copy, cut, paste, delete and select-all commands, the import of
// clipboard and dropped data in the program's order of formats, the view as a drop target (Qt's
// drag events), and the text selection dragged out of the view as a QDrag. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QtCore/qnamespace.h>
#include <QPoint>
#include <QString>
#include <QSize>

class CZelView;
class QDrag;
class QMimeData;
class TCZelOp;
namespace fw::ui {
class CommandMap;
}

// The commands 57632, 57634, 57635, 57637-57639, 57642, 4731-4733, the option buttons' 9983,
// 9984, 9987, 9988 and the re-paste forms 9990-9993 and 4727-4730.
void AddClipCommands(CZelView& view, fw::ui::CommandMap& commands);

// Imports data (null: the clipboard) at a drop point in client pixels (null: at the caret),
// trying the preferred format first (0: the program's order). Nonzero when something went in.
int ImportDataObject(CZelView& view, bool asLink, const QMimeData* data, const QPoint* dropPoint, unsigned preferred);
// The program's own clip from the data (null: this program's clip on the clipboard).
int PastePrivateClip(CZelView& view, const QMimeData* data, const QPoint* dropPoint);
// Whether dropped files name a document: a path holding ".mrt", ".MRT", ".frm" or ".FRM" in its
// file name (the folders do not count).
bool DataHasDocumentFiles(const QMimeData* data);

// The importers of foreign formats that live outside the view: each inserts the bytes at the
// caret (with undo recording off; the view records the inserted range) and answers nonzero on
// success. Unset, the format is passed over and the import tries the next one.
struct TCClipImportServices {
    // The outside RTF importer; plainForm when the last paste form is 1.
    std::function<int(TCZelOp& op, const QByteArray& rtf, bool plainForm)> pasteRtf;
    // The HTML reader's clipboard import of "HTML Format" text.
    std::function<int(TCZelOp& op, const QByteArray& html)> pasteHtml;
};
TCClipImportServices& ClipImportServices();

// The object descriptor of dragged objects (our own MIME type): their extent and the point they
// were grabbed at, in HIMETRIC. False (and 0, 0) when the data carries none.
QString ObjectDescriptorMime();
void SetObjectDescriptor(QMimeData& data, QSize extent, QPoint grab);
bool GetObjectInfo(const QMimeData& data, QSize* extent, QPoint* grab);

// Runs a drag out of a view (unset: QDrag::exec, the platform's drag loop); tests hand the drag's
// data to a drop target with real drag events instead. Answers the action the drop took.
using TCDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)>;
TCDragRunner& DragRunner();

// The paste-special dialog's record: the offered formats with their names, the chosen row.
struct TCPasteSpecialRecord {
    std::vector<std::pair<unsigned, QString>> formats;
    int chosen = -1;
};
constexpr int kPasteSpecialDialog = 57639;

class CZelDoc;

// The document's paste state the paste commands and the option buttons share, and the last
// change point of the document (kept by the document's serial: no two documents share one).
struct TCPasteState {
    int inProgress = 0;
    int lastForm = 0;
    int optionKind = 0;
    unsigned format = 0;
    int changeX = 0, changeY = 0;
    // Where the paste-options button belongs: a point of a page (page number, 0 none).
    int anchorPage = 0;
    int anchorX = 0, anchorY = 0;
    // The frame of a table pasted whole past the paper's edge (kind 2), by id; 0 none.
    int32_t pastedTableFrame = 0;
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

// The action buttons' pop-up menu (menu 2013) in a variant (1 re-paste forms, 2 a pasted table,
// 4 picture files, 5 edge markers, 6 cell-paste modes, 7 cell-paste forms) for a subject (the
// paste format, or the last paste form), at a screen point. Each item takes its enabled and
// checked state from the view's update handlers; the chosen one runs on the view. 0 for another
// menu id.
int ShowPasteOptionsMenu(CZelView& view, int menuId, int type, unsigned subject, QPoint screenPoint);
// The menu's items (command, text id) for a variant and subject, in order.
std::vector<std::pair<int, int>> PasteOptionsMenuItems(int type, unsigned subject);
// Runs the pop-up menu (unset: QMenu::exec at the point); tests pick an action instead. Answers
// the chosen action, null when none.
class QAction;
class QMenu;
using TCPasteMenuRunner = std::function<QAction*(QMenu& menu, QPoint at)>;
TCPasteMenuRunner& PasteMenuRunner();

// Fills the view's slots (children, drag out, paste caret) at start-up.
void InstallViewClipServices();
