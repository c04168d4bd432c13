// Pasting HTML clipboard text at the caret: the text read in paste mode (bare HTML, or the
// "HTML Format" form with its header of offsets) and its tree inserted, the inserted range moved
// to the caret. User-interface thread.
#pragma once

#include <QByteArray>

class TCZelOp;

// 1 when the clip went in at the caret; 0 when it could not be read or inserted (the caller then
// tries the next format). Text that begins with a UTF-16 byte-order mark is taken as UTF-16.
int PasteHtmlClip(TCZelOp& op, const QByteArray& bytes);

// Fills the clipboard import's HTML entry at start-up.
void InstallHtmlPasteServices();
