// The presentation viewer file (".vod"): the show's settings, every page's settings, pictures,
// strokes, items, animations and links, then the pictures and the sounds, for a separate viewer
// that plays the show without the document. All integers are little-endian 32-bit.
#pragma once

#include <functional>

#include <QString>

namespace fw {
class Archive;
}
class CMouseStroke;
class CPresentAnimation;
class CPresentFrame;
class CPresentLink;
class CPresentObj;
class CPresentPage;
class CPresentSound;
class CZelDoc;
class CZelView;
class QObject;

// The records of the file; nothing is written to an archive that loads.
void WriteViewerData(fw::Archive& ar, const CPresentObj& show);
void WriteViewerData(fw::Archive& ar, const CPresentPage& page);
void WriteViewerData(fw::Archive& ar, const CMouseStroke& stroke);
void WriteViewerData(fw::Archive& ar, const CPresentFrame& item);
void WriteViewerData(fw::Archive& ar, const CPresentAnimation& animation);
void WriteViewerData(fw::Archive& ar, const CPresentLink& link);
void WriteViewerData(fw::Archive& ar, const CPresentSound& sounds);

// Writes the document's show to path. The file is written beside the target and moved over it
// when whole, so a cancelled or failed export leaves no partial file and an old one unchanged.
// step is told each page written (1..page count) and answers false to cancel. False when the
// file could not be written (message 482) or the export was cancelled.
bool WritePresentationViewerFile(CZelDoc& doc, const QString& path, const std::function<bool(int page, int count)>& step);

// The view's export: the file above with a progress window over progressParent (Cancel stops it).
bool ExportPresentationViewerFile(CZelView& view, QObject* progressParent, const QString& path);
