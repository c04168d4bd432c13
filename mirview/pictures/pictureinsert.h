// Bringing pictures into a document: the one insertion every path ends in (files, several files
// at once, the clipboard), in the text at the caret or floating on the current page. The
// operations are TCZelOp's and CZelDoc's (declared with them); this header holds what they need
// of other subsystems and the clipboard's picture formats. User-interface thread only.
#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCImgObj;
struct tagIMAGECALLBACK;
class TCLine;
class TCPage;
class TCZelOp;

// What picture insertion asks of the undo subsystem: one undo step (action 8493) for a frame just
// inserted, in text or floating; false when no record can be made (the undo stacks are then
// cleared by the undo subsystem). Unset, insertions record nothing.
struct TCPictureInsertServices {
    bool (*recordInsertedFrame)(TCZelOp& op, TCFrame& frame, bool inText) = nullptr;
    // What it asks of the view: the part of the page the view shows (its client area in page
    // coordinates, clipped to the paper); false without a view or when none of the page is shown.
    // Unset, the whole page counts as visible.
    bool (*visiblePageArea)(TCZelOp& op, const TCPage& page, TRect& area) = nullptr;
    // Starts the view's picture-animation timer once an animated picture came in.
    void (*armRefreshTimer)(TCZelOp& op) = nullptr;
    // The view's mouse modes: text mode for a picture put in the text, arrow mode for a floating
    // one (both empty the selection and end the caret's mode). Unset, or without a view, the mode
    // stays.
    void (*setTextMode)(TCZelOp& op) = nullptr;
    void (*setArrowMode)(TCZelOp& op) = nullptr;
};
TCPictureInsertServices& PictureInsertServices();

// The callback record every picture load passes (transparent colour back, animation frames
// wanted), and the taking of what it delivered into the new picture (the frame list freed).
tagIMAGECALLBACK PictureLoadCallback();
void TakePictureLoadResults(TCImgObj& picture, tagIMAGECALLBACK& cb);

// A text position another command leaves for the next picture insertion, one for the program.
// It is kept as a key into the document's text, so a line deleted meanwhile only makes it
// invalid; an insertion into another document, or one it no longer resolves in, forgets it.
void RememberPictureInsertPosition(CZelDoc* doc, TCLine* line, int index);
void ForgetPictureInsertPosition();
bool HasPictureInsertPosition();

// The picture file dialog asked for several files to open (its custom template's number): the
// chosen paths come back. Run through the dialog runner; until the dialog registers, Cancel.
struct TCImgFileDialogRecord {
    static constexpr int kTemplate = 519;
    static constexpr int kOpenSeveral = 1;
    int mode = kOpenSeveral;
    QStringList paths;
};

// The profile section and entries of the size given to pictures inserted several at a time, and
// the options of the distances between them (signed millimetres).
inline const QString kImageProfileSection = QStringLiteral("image import/export");
constexpr size_t kCascadeXOption = 623;
constexpr size_t kCascadeYOption = 624;
constexpr int kDefaultLoadSize = 567;

// Clipboard picture formats, as mime types of the data object: a packed DIB (with or without the
// 14-byte bitmap file header), enhanced and classic metafiles (a classic one with or without its
// placeable header), and Qt's own image.
inline const QString kMimeDib = QStringLiteral("image/bmp");
inline const QString kMimeEmf = QStringLiteral("image/x-emf");
inline const QString kMimeWmf = QStringLiteral("image/x-wmf");
inline const QString kMimeQtImage = QStringLiteral("application/x-qt-image");

// One millimetre in document units.
constexpr int kTwipsPerMm100 = 14400;
