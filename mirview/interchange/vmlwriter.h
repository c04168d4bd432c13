// Drawing objects, auto-shapes, connectors, cropped pictures, groups and text boxes holding text
// written into exported HTML as VML, each with a GIF of the frame for readers without VML (and
// an 8 × 8 BMP for hatched fills), in the export's pictures folder.
#pragma once

#include <cstdint>

#include <QImage>
#include <QString>

#include "model/modeltypes.h"

class CHtmlExportState;
class HtmlOutputBuffer;
class TCFrame;
class TCZelOp;

// A shape filled with a picture: a picture frame that carries the auto-shape or drawing object
// it fills, or keeps another type than a plain picture's.
bool IsPictureFilledShape(const TCFrame& frame);

// The markup of one frame; groups hold their members with twips relative to the group.
void WriteVmlFrame(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state);

// A picture as a GIF with a palette of at most 256 colours; false when it cannot be written.
bool WriteGifFile(const QImage& image, const QString& path);
// Rows of an 8 × 8 one-bit pattern (most significant bit leftmost) as a BMP file, rows given
// top to bottom.
bool WritePatternBitmap(const uint8_t rows[8], const QString& path);

// Start-up: the HTML writer gets its VML branch.
void InstallVmlWriter();
