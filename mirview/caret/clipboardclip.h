// The clip on the system clipboard: a TCClipData offered in the private format and, rendered on
// request, as plain text; reading the private format back from any process; and the copy of a
// selection (AddSelectionData) that puts a new clip there. User-interface thread only.
#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class CZelDoc;
class TCCaret;
struct TCClipData;

// The private format's number ("Mireth format").
unsigned PrivateClipFormat();
// The private format of a clip: one object archive.
QByteArray WriteClipBytes(TCClipData& clip);
// A clip read from the private format for a target document (null: none). A bad archive gives
// null and the archive message in error.
std::unique_ptr<TCClipData> ReadClipBytes(const QByteArray& bytes, CZelDoc* target, QString* error);
// The archive message for a clip that cannot be read.
QString BadClipMessage();

// Builds a clip of the caret's selection and puts it on the clipboard; renderNow renders every
// format at once (drags), else they are rendered when asked for. False when nothing was copied.
bool AddSelectionData(TCCaret& caret, bool renderNow);
// The clip this program has on the clipboard; null once another owner took it.
TCClipData* CurrentClipboardClipData();
// The clip on the clipboard, read through its private format, whichever process put it there.
std::unique_ptr<TCClipData> ReadClipboardClip(CZelDoc* target, QString* error);

// Fills the clip slots at start-up.
void InstallClipServices();
