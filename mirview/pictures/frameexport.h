// One frame drawn into a picture file at 96 dpi on white, in the format of the path's extension
// (8 bits for GIF, 24 otherwise).
#pragma once

#include <QString>

class CZelDoc;
class TCFrame;

// The image engine's save result: 0 when nothing could be written.
int ExportFrameImage(TCFrame& frame, CZelDoc& doc, const QString& path);
