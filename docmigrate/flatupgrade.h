// The 4.50-to-XP upgrade: a loaded flat document becomes an XP document record by record (the
// document record, the attribute tables, the anchored frames, the master and body pages with their
// frames and frame contents), which the XP road then makes current; and the shared conversion
// routines and geometry the upgrade uses.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QString>

#include "flatdoc.h"

namespace dcmg {

class TCXpDocument;
class TCXpFrame;
class TCXpDrawObj;
class TCXpLineList;
class TCXpLine;

// a × b / c through 64 bits, rounded to the nearest integer, halves away from zero.
int32_t MulDiv45(int64_t a, int64_t b, int64_t c);
// Degrees in [0, 360) of the line from (x1, y1) to (x2, y2), y growing downwards.
double LineAngle(double x1, double y1, double x2, double y2);
// The 2 × steps-gon (12 when 0) around (0, 0) whose sides touch the ellipse.
std::vector<QPoint> EllipsePoints(int rx, int ry, int steps = 0);
// Points of the arc of radius r from start to end (radians), ending with (0, 0).
std::vector<QPoint> ArcPoints(int r, double start, double end, int steps = 0);
// The colour-table index nearest to a colour with red in the low byte.
int NearestTableColour(uint32_t colour);
// The colour (red in the low byte) of a 16-colour table index; an index outside gives 1.
uint32_t TableColour(int index);
// Changes the path's extension (the text after the last dot of the whole path); 0 for an empty
// path.
int ReplaceExtension(QString& path, const QString& extension);
QString GetExtension(const QString& path);
// Code page 949 text up to its zero byte as 16-bit codes (lead byte high); CR LF gives one 10.
std::vector<uint16_t> Cp949ToCodes(const QByteArray& text);
// The two installed default faces (Korean serif, Korean sans) as XP font entries (64 bytes:
// metrics, face in code page 949 at 28); an entry stays zero when none of its faces is installed.
void FindInstalledFonts(Bytes& first, Bytes& second);
// The line-width conversions of the 4.50 pen width (millimetres).
int MillimetresToLineWidth(float millimetres);
float LineWidthToMillimetres(int width);
// The class 0-10 of a 4.50 cell border width.
int CellLineWidthClass(int32_t width);
// The code tables of the slide-show settings.
int GradientTo45Xp(int code);
int TransitionToXp(int code);
int DisplayCode(int code);

// A 4.50 paragraph shape (39 bytes) as an XP paragraph attribute (96 bytes), a character shape
// (25 bytes) as an XP text attribute (40 bytes).
struct XpElement;
XpElement ConvertParagraphShape45(const Bytes& shape);
XpElement ConvertCharShape45(const Bytes& shape);

// Fills xp from the loaded flat document (its images, pages and attribute tables).
void Build45ToXp(TC45Document& doc, TCXpDocument& xp);

} // namespace dcmg
