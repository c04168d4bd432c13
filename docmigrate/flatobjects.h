// XP frames made 4.50 objects again: drawing objects and their attributes, frame borders,
// pictures (rendered into a bitmap where the 4.50 object needs one), embedded objects (their OLE
// 1.0 stream, else their presentation picture, else a grey placeholder; nothing is ever run),
// charts, and the slide-show settings and pages.
#pragma once

#include <cstdint>
#include <vector>

#include <QPoint>
#include <QRect>

#include "flatdoc.h"
#include "imagestore.h"

namespace dcmg {

class TCXpFrame;
class TCXpImgObj;
class TCXpImgStack;
class TCXpOleItem;
class TCXpPresentObj;
class TCXpPage;

// The 4.50 type byte and the payload of an XP drawing frame (types 4 to 10, 21, 22).
void DrawingTo45(const TCXpFrame& frame, TC45Object& object);
// The object's frame attributes (bytes 32, 33, 47 to 51) from the frame's border shape.
void FrameBorderTo45(const TCXpFrame& frame, TC45Object& object);
// An XP picture frame as a 4.50 picture (type 11) or, without a file name, a bitmap (type 13).
void XpPictureTo45(const TCXpImgStack& images, const TCXpImgObj& frame, TC45Object& object);
// An XP embedded object as a 4.50 OLE object (type 14), its presentation picture (type 11), or
// a grey rectangle (type 5).
void XpOleTo45(const TCXpImgStack& images, const TCXpFrame& frame, const TCXpOleItem& item, TC45Object& object);
void XpChartTo45(const TCXpOleItem& item, TC45Object& object);
void Make45PictureFromOleItem(const TCXpOleItem& item, TC45Object& object);

// A picture drawn at 96 dpi onto white into an 8-bit bitmap with the default palette, as a
// packed DIB; the rectangle's size in twips gives the bitmap's.
std::vector<uint8_t> RenderToBitmap(const ConverterPicture& picture, const QRect& twips);

// The 344-byte presentation settings and a page's 580-byte presentation record.
Bytes PresentSettingsTo45(const TCXpPresentObj& present);
void PresentPageTo45(TC45Page& page, const TCXpPage& xpPage);

// The backward code tables of the slide-show settings.
int GradientToXp45(int code);
int TransitionTo45(int code);

// Geometry of the backward conversions.
std::vector<QPoint> FlattenCurve(QPoint p0, QPoint p1, QPoint p2);
std::vector<QPoint> FlattenQuadratic(const std::vector<QPoint>& points);
QRect PointBounds(const std::vector<QPoint>& points);

} // namespace dcmg
