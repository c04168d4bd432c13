/*
 * Turns one frame of the document, with any group members and text inside it, into VML markup plus
 * a GIF picture for readers without VML. Control enters at WriteVmlFrame, which InstallVmlWriter
 * puts in the writer's service slot, and goes to WriteFrame; groups recurse through WriteGroup,
 * while other frames fill a VmlShape and then write it. VmlShape works in two steps: Build or
 * Place collects geometry, colours and picture references, then Write turns those fields into
 * text. Pictures are written as files into the export picture folder while the fields are
 * gathered, and the markup refers to them. Sizes stay in twips until they are printed.
 */
#include "interchange/vmlwriter.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gif_lib.h>

#include "app/services.h"
#include "drawing/dbrushfill.h"
#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "drawing/geomhelpers.h"
#include "editing/frameorder.h"
#include "interchange/htmloutput.h"
#include "interchange/htmlwriter.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "shapes/template.h"

namespace {

// Marks "no colour" in the signed colour fields. Real colours are masked to 24 bits before they
// are stored, so they are never negative and cannot collide with it.
constexpr int32_t kNone = -1;
constexpr uint32_t kWhite = 0xFFFFFF;

// A picture reference that is a local path (a drive path, or an absolute one here) is written
// as a file address so that readers of the markup take it as a file, not a relative name.
QString SourceAddress(const QString& source)
{
    const bool drive = source.size() > 2 && source[1] == u':';
    const bool rooted = source.startsWith(u'/') && !source.startsWith(QStringLiteral("//"));
    return drive ? QStringLiteral("file:///") + source : rooted ? QStringLiteral("file://") + source : source;
}

// Twips to pixels at 96 dots per inch, 15 twips each, rounded towards zero: 29 gives 1 and 30
// gives 2. Lengths of 1 to 14 are raised to 1 so that a very thin shape does not vanish.
int Px(int64_t twips)
{
    if (twips >= 1 && twips <= 14)
        return 1;
    return int(twips / 15);
}

QString Num(int64_t v) { return QString::number(v); }

// #rrggbb from 0x00BBGGRR.
QString Colour(uint32_t c)
{
    return QString::asprintf("#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Kinds from 1000 up are the writer's own and leave spt at -1; lower ones are shape type numbers
// that are also written as o:spt. A kind may hold a number not listed here, since Build stores
// whatever type number an auto-shape reports.
enum Kind {
    kRectShape = 1, kRoundRectShape = 2, kOvalShape = 3, kConnectorKind = 34, kPictureKind = 75,
    kTextBoxKind = 1000, kLineKind = 1002, kRectKind = 1003, kRoundRectKind = 1004, kEllipseKind = 1005,
    kArcKind = 1006, kPolyKind = 1007, kPieKind = 1008,
};

// True for kinds drawn from a path, which need a v:shapetype ahead of them. Write, OpenTag and
// Fallback all ask this, so the type's id and the references to it appear together or not at all.
// The range test relies on line, rectangle, round rectangle and ellipse having consecutive values.
bool NeedsShapeType(int kind)
{
    return !(kind == kRectShape || kind == kRoundRectShape || kind == kOvalShape || kind == kTextBoxKind
             || (kind >= kLineKind && kind <= kEllipseKind));
}

// Used for both the opening and the closing tag, so the two match as long as kind does not change
// between them.
QString ElementName(int kind)
{
    switch (kind) {
    case kRectShape: case kRectKind: return QStringLiteral("rect");
    case kRoundRectShape: case kRoundRectKind: return QStringLiteral("roundrect");
    case kOvalShape: case kEllipseKind: return QStringLiteral("oval");
    case kTextBoxKind: return QStringLiteral("textbox");
    case kLineKind: return QStringLiteral("line");
    default: return QStringLiteral("shape");
    }
}

// Arrowheads here scale with the line, so only their length varies: a head's length against its
// width gives short, medium or long, and the width is always written as medium. Our usual head
// comes out medium. In the code, width counts fastest: 4 is medium width and medium length.
int ArrowSizeCode(int32_t length, int32_t width)
{
    // A head without a size gets medium by medium, which also keeps the division below from
    // dividing by zero.
    if (width <= 0 || length <= 0)
        return 4;
    const double ratio = double(length) / width;
    const int lengthClass = ratio < 1.2 ? 0 : ratio > 2.2 ? 2 : 1;
    // The 1 is the medium width; each length class adds 3. Ratio 1.0 gives 1 (short), 1.5 gives 4
    // (medium) and 3.0 gives 7 (long). Write takes the code apart again with % 3 for width and / 3
    // for length.
    return 1 + 3 * lengthClass;
}

// The VML form of one frame. Call Build, or Place and then set the fields by hand, before Write;
// the defaults alone describe no usable shape. The object keeps references to the export state and
// a pointer to the frame, so both must outlive it.
class VmlShape {
public:
    VmlShape(TCZelOp& op, CHtmlExportState& state) : m_op(op), m_state(state) {}
    // False when the frame makes no shape (nothing is written for it).
    bool Build(TCFrame& frame, const TPoint* groupOrigin);
    // Writes the shape, its children and, outside a group, its fallback picture. Needs the fields
    // already filled.
    void Write(HtmlOutputBuffer& out);
    // Sets the position, size, flags and number taken from the frame whatever its type. Build
    // calls it first; a plain text box is placed with it directly. A null groupOrigin means the
    // frame stands outside any group.
    void Place(TCFrame& frame, const TPoint* groupOrigin);

private:
    void AutoShapePath(TCTemplate& shape, const TCFrame& frame);
    void PatternImage(const TCDBrush& brush);
    QString FillPicture(const TCDBrush& brush);
    QString GifOf(const QImage& image);
    void PictureFill(TCImgObj& picture);
    QString OpenTag() const;
    QString CropText() const;
    QString Fallback();

    TCZelOp& m_op;
    CHtmlExportState& m_state;
public:
    // Borrowed, not owned. Null in the helper object that Write makes just to format a text box
    // tag.
    TCFrame* frame = nullptr;
    bool outlineSuppressed = false;
    int flow = 0;
    bool shadow = false;
    // 1 writes a square w:wrap element, 2 wraps above and below and adds a spacer paragraph after
    // the shape.
    int wrap = 0;
    int kind = -2;
    int spt = -1;
    int shapeNumber = 0;
    int z = 0;
    int strokeWeight = 1;
    int lineKind = -1;
    // 0 or less is no head; 1 to 5 pick an entry of the arrow names in Write.
    int startArrow = -1, endArrow = -1;
    int startArrowSize = -1, endArrowSize = -1;
    bool tile = false;
    // The coordinate space the path is written in. Auto-shapes, connectors and arcs keep 21600 by
    // 21600; pictures, polygons and pies use the frame's own size in twips, so their points need
    // no scaling.
    int cw = 21600, ch = 21600;
    // In twips. Outside a group left and top stay 0; inside one they are measured from the group's
    // corner.
    TRect rect{0, 0, 0, 0};
    TRect textBox{0, 0, 0, 0};
    QString pictureSource, patternSource, fillPicture;
    // In 1/100000 of the picture's size. All zero means that no crop values are written.
    TRect crop{0, 0, 0, 0};
    QString path;
    int32_t fill = kNone, fill2 = 0, stroke = kNone, shadowColour = kNone;
    TPoint lineStart{0, 0}, lineEnd{0, 0};
    int shadowX = 0, shadowY = 0;
    // Hundredths, printed as two digits after "0.", so 3 becomes "0.03". It must stay within 0 to
    // 99.
    int arcSize = 3;
    bool patternFlag = false;
    bool inGroup = false;
    bool underbasic = false;
    int valign = 0;
    int insetLeft = 0, insetTop = 0;
    bool textChild = false; // a text box follows as the shape's child
};

void VmlShape::Place(TCFrame& f, const TPoint* groupOrigin)
{
    frame = &f;
    underbasic = (f.m_flags & TCFrame::kFlagBehindText) != 0;
    // Bits 2 and 3 of the frame's flags hold the text's vertical alignment, 0 to 3; 0 is not
    // written.
    valign = int((f.m_flags >> 2) & 3);
    z = f.m_zOrder == TCFrame::kNoZOrder ? 0 : f.m_zOrder;
    shapeNumber = f.m_id;
    const int w = f.m_rect.right - f.m_rect.left, h = f.m_rect.bottom - f.m_rect.top;
    flow = f.GetPlacementMode() != 0 ? 1 : 0;
    wrap = int((f.m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift);
    // A frame at left 3000 in a group at 1000 gets left 2000. This stays in twips because the
    // group's coordsize is its size in twips too.
    if (groupOrigin) {
        inGroup = true;
        rect.left = f.m_rect.left - groupOrigin->x;
        rect.top = f.m_rect.top - groupOrigin->y;
    }
    // Outside a group a floating frame sits in the layer that places it, and an in-line one
    // flows with the text: both start at the corner.
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

// Appends the auto-shape's outline to path, scaled from the frame's size to 21600 units. Points of
// type 6 start a subpath, type 1 closes it after its point, and all others become line points. A
// closed square with corner types 6, 2, 2, 2 gives "m0,0l21600,0,21600,21600,0,21600xe".
void VmlShape::AutoShapePath(TCTemplate& shape, const TCFrame& f)
{
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    shape.GetOutlinePath(pts, types);
    // At least 2, so that a frame with no width or height does not divide by zero.
    const int64_t w = std::max(f.m_rect.right - f.m_rect.left, 2), h = std::max(f.m_rect.bottom - f.m_rect.top, 2);
    // Half the size is added to round to the nearest unit, and the product is taken in 64 bits
    // because a coordinate times 21600 can exceed 32. In a width of 4000, x 1000 gives 5400.
    const auto sx = [&](int32_t x) { return Num((int64_t(x) * 21600 + w / 2) / w); };
    const auto sy = [&](int32_t y) { return Num((int64_t(y) * 21600 + h / 2) / h); };
    QString text;
    int previous = -1;
    bool run = false, closedAtEnd = false;
    for (size_t i = 0; i < pts.size() && i < types.size(); ++i) {
        const int t = types[i];
        if (t == 6) {
            text += previous == 6 ? QStringLiteral(",") : QStringLiteral("m");
            run = false;
        } else {
            // The letter "l" is written only at the start of a run of line points; later pairs
            // follow with commas. A move or a close ends the run, so the next line point needs its
            // own letter.
            text += run ? QStringLiteral(",") : QStringLiteral("l");
            run = true;
        }
        text += sx(pts[i].x) + u',' + sy(pts[i].y);
        closedAtEnd = false;
        if (t == 1) {
            text += u'x';
            run = false;
            closedAtEnd = true;
        }
        previous = t;
    }
    // With no points path stays empty, and Write then leaves the path attribute out.
    if (text.isEmpty())
        return;
    // Closes an outline whose shape is closed but whose last point did not say so; closedAtEnd
    // prevents a second "x".
    if (shape.m_closed && !closedAtEnd)
        text += u'x';
    text += u'e';
    path += text;
}

// Writes the brush's pattern as a small BMP and notes its reference. When the folder or the file
// cannot be made, patternFlag stays false and the shape goes out filled with the plain foreground
// colour.
void VmlShape::PatternImage(const TCDBrush& brush)
{
    if (!EnsureExportPictureFolder(m_state))
        return;
    const QString file = m_state.pictureFolder + QLatin1Char('/') + NextExportPictureName(m_state.pictureFolder, QStringLiteral("bmp"));
    // Brush patterns from 3 on are the table's entries from 2 on (as the fills draw them); the
    // table's set bits are the background, so inverted the foreground is set and the
    // background is the BMP's first colour.
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(brush.m_pattern - 1), false);
    // Inverts each row and keeps its low eight bits: 0xF0 becomes 0x0F. The BMP's second colour,
    // white, then stands for the foreground.
    uint8_t rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = uint8_t(~bits[size_t(i)] & 0xFF);
    if (!WritePatternBitmap(rows, file))
        return;
    patternFlag = true;
    patternSource = ExportPictureReference(m_state, file);
}

// Returns an empty string for a null image, a missing folder or a failed write. Callers treat that
// as having no fill picture.
QString VmlShape::GifOf(const QImage& image)
{
    if (image.isNull() || !EnsureExportPictureFolder(m_state))
        return {};
    const QString file = m_state.pictureFolder + QLatin1Char('/') + NextExportPictureName(m_state.pictureFolder, QStringLiteral("gif"));
    return WriteGifFile(image, file) ? ExportPictureReference(m_state, file) : QString();
}

// The brush drawn over the shape's size as it shows at 96 dots per inch: readers of the markup
// know no gradients of ours.
QString VmlShape::FillPicture(const TCDBrush& brush)
{
    // Needs rect, so Place must have run. A side that comes to less than 1 pixel or more than
    // 16384 gives no picture, and the plain fill colour is used instead.
    const int w = Px(rect.right - rect.left), h = Px(rect.bottom - rect.top);
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return {};
    fw::ImageDC bitmap(w, h);
    TCDBrushFill fill(brush);
    fill.FillRect(bitmap, 0, 0, w, h);
    return GifOf(bitmap.image().copy());
}

// A shape filled with a picture: a tiled one gives its image once, to be repeated; otherwise
// the whole picture at the frame's size, with the crop values of the piece it shows.
void VmlShape::PictureFill(TCImgObj& picture)
{
    // This flag marks a tiled picture. Its stored image is written once at its own size, and tile
    // is set only if that worked, so Write never emits a tile without a source.
    if (picture.m_imgFlags & TCImgObj::kPixelSize) {
        TCImgStack* store = picture.GetImageStack();
        HGLOBALMEM image = store && picture.m_imageKey ? store->GetImage(picture.m_imageKey) : nullptr;
        fillPicture = image ? GifOf(ProgramImgFX().BitmapFromDIB(image, nullptr)) : QString();
        tile = !fillPicture.isEmpty();
        return;
    }
    const TRect keep = picture.m_crop;
    // Cropped means that the piece is not empty and is smaller than the whole. An empty rectangle,
    // or one covering everything, counts as uncropped.
    const bool cropped = keep.right > keep.left && keep.bottom > keep.top
                         && (keep.left || keep.top || keep.right != TCImgObj::kCropWhole || keep.bottom != TCImgObj::kCropWhole);
    // Readers take v:imagedata crop values only on a rectangle; any other outline would come back
    // without its picture, so it gets the shown piece as a plain frame fill.
    if (cropped && kind != kRectKind && kind != kRectShape) {
        // The picture's crop is left in place here, so the exported image is already the visible
        // piece. Crop values must then not be written as well, or the picture would be cropped
        // twice.
        fillPicture = ExportFrameAtItsSize(m_state, picture);
        crop = TRect{};
        return;
    }
    // The document's own picture is changed for the length of the export so that the whole image
    // is drawn. Its crop must be put back afterwards, even if the export failed.
    picture.m_crop = TRect{};
    fillPicture = ExportFrameAtItsSize(m_state, picture);
    picture.m_crop = keep;
    crop = cropped && !fillPicture.isEmpty() ? keep : TRect{};
}

// Whether a shape's text is more than the one empty paragraph every new shape is made with. That
// paragraph goes out as no text box: the reader's new shape has it again, where a written one
// would come back holding the no-break space an empty paragraph is written as.
bool HoldsText(const TCFrame& f)
{
    TCLine* first = f.GetLineList() ? f.GetFirstLine() : nullptr;
    if (!first)
        return false;
    // A second line, no nodes, or more or fewer than one character all count as text worth
    // writing.
    if (first != f.GetLastLine() || !first->GetNodes() || first->GetCharCount() != 1)
        return true;
    const TCCharNode* only = first->GetCharNode(0);
    // The one remaining character is the empty paragraph only if it is text with code 10. A single
    // letter, or an object in the line, still counts as content.
    return !only || !only->IsText() || only->TextCode() != 10;
}

// Fills the fields from the frame. Plain pictures are settled first and return early; then the
// kind and path are chosen from the auto-shape, the drawing object or the picture fill, and last
// come shadow, fill, pen and arrowheads. A false result means the caller must not call Write.
bool VmlShape::Build(TCFrame& f, const TPoint* groupOrigin)
{
    Place(f, groupOrigin);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    auto* draw = dynamic_cast<TCDrawObj*>(f.PeekContent());
    auto* shape = dynamic_cast<TCTemplate*>(f.GetGrapAtt());
    auto* picture = dynamic_cast<TCImgObj*>(&f);
    const bool pictureFilled = picture && IsPictureFilledShape(f);
    if (picture && !pictureFilled) {
        // A picture with an empty crop rectangle shows nothing, so no shape is made for it.
        const TRect& c = picture->m_crop;
        if (!(c.right > c.left && c.bottom > c.top))
            return false;
        crop = c;
        // The whole picture goes beside the page; the crop values say which piece the frame shows.
        const TRect keep = picture->m_crop;
        // Cleared only while the picture is exported and restored right after, before the failure
        // test, so that an early return cannot leave the document changed.
        picture->m_crop = TRect{};
        pictureSource = ExportFrameAsPicture(m_state, f);
        picture->m_crop = keep;
        if (pictureSource.isEmpty())
            return false;
        kind = spt = kPictureKind;
        // The outline is a rectangle in twips: 3000 by 1500 gives "m0,0l3000,0,3000,1500,0,1500xe"
        // in a coordsize of the same numbers.
        cw = w;
        ch = h;
        path = QStringLiteral("m0,0l%1,0,%1,%2,0,%2xe").arg(cw).arg(ch);
        return true;
    }
    // Auto-shapes take their brush, pen and shadow from the template, other drawings from the
    // drawing object. Null for a picture fill that has neither, which the code below must allow
    // for.
    const TCGrapAtt* att = shape ? static_cast<TCGrapAtt*>(shape) : static_cast<TCGrapAtt*>(draw);
    if (f.m_type == TCFrame::kConnector && draw) {
        kind = spt = kConnectorKind;
        const std::vector<TPoint>& p = draw->GetPoints();
        // A connector with two points is written as a plain v:line. One with more becomes an elbow
        // connector whose points are scaled to 21600 units: x 1000 in a width of 4000 is 5400.
        if (p.size() == 2) {
            kind = kLineKind;
            lineStart = p[0];
            lineEnd = p[1];
        } else if (p.size() > 2) {
            const int64_t fw = std::max(w, 1), fh = std::max(h, 1);
            for (size_t i = 0; i < p.size(); ++i) {
                path += i == 0 ? QStringLiteral("m") : i == 1 ? QStringLiteral("l") : QStringLiteral(",");
                path += Num(int64_t(p[i].x) * 21600 / fw) + u',' + Num(int64_t(p[i].y) * 21600 / fh);
            }
            path += u'e';
        } else {
            return false;
        }
    } else if (shape) {
        const int code = shape->GetShapeCode();
        // Shape codes 200 and 207 are written as a plain rectangle and a round rectangle; the
        // others use the number the template gives.
        const int office = code == 200 ? 1 : code == 207 ? 2 : shape->GetOfficeShapeType();
        kind = spt = office;
        // Without a usable type number the shape falls back to a rectangle with no o:spt. Its
        // outline is dropped only when the shape code itself is 0 or less.
        if (code <= 0 || office < 0) {
            kind = kRectShape;
            spt = -1;
            outlineSuppressed = code <= 0;
        }
        if (NeedsShapeType(kind))
            AutoShapePath(*shape, f);
        const int64_t bw = std::max(int64_t(f.m_rect.right) - f.m_rect.left, int64_t(2));
        const int64_t bh = std::max(int64_t(f.m_rect.bottom) - f.m_rect.top, int64_t(2));
        const TRect t = shape->GetTextRect(f.m_rect);
        // The text area in 21600 units: an edge at 200 in a width of 4000 gives 1080. Write puts
        // it in the shapetype as textboxrect.
        textBox = {int(t.left * 21600 / bw), int(t.top * 21600 / bh), int(t.right * 21600 / bw), int(t.bottom * 21600 / bh)};
        textChild = HoldsText(f);
        insetLeft = Px(f.m_insets.left);
        insetTop = Px(f.m_insets.top);
    } else if (draw) {
        const std::vector<TPoint>& p = draw->GetPoints();
        switch (f.m_type) {
        case TCFrame::kLine:
            kind = kLineKind;
            if (p.size() >= 2) {
                lineStart = p[0];
                lineEnd = p[1];
            }
            break;
        case TCFrame::kRectangle:
        case TCFrame::kRoundRect:
            if (f.m_type == TCFrame::kRoundRect || draw->m_rounding != 200) {
                kind = kRoundRectKind;
                // A rounding of 200 gives 10 and prints as "0.10"; the clamp keeps the value to
                // two digits.
                arcSize = std::clamp(draw->m_rounding / 20, 0, 99);
            } else {
                kind = kRectKind;
            }
            if (f.m_type == TCFrame::kRectangle)
                kind = kRectKind;
            break;
        case TCFrame::kEllipse: kind = kEllipseKind; break;
        case TCFrame::kPolygon:
            kind = kPolyKind;
            // With the coordinate space equal to the frame's size in twips, the points can be
            // written as they are. At least 1, to avoid an empty space.
            cw = std::max(w, 1);
            ch = std::max(h, 1);
            for (size_t i = 0; i < p.size(); ++i) {
                // The second point carries the letter for all that follow: "c" for curves when
                // flag B is set, "l" for straight lines otherwise.
                path += i == 0 ? QStringLiteral("m") : i == 1 ? (draw->GetFlagB() ? QStringLiteral("c") : QStringLiteral("l"))
                                                              : QStringLiteral(",");
                path += Num(p[i].x) + u',' + Num(p[i].y);
            }
            // Flag A closes the outline with "x"; otherwise the figure stays open.
            path += draw->GetFlagA() ? QStringLiteral("xe") : QStringLiteral("e");
            break;
        case TCFrame::kArc: {
            kind = kArcKind;
            // The quadrant the arc bows into, from where its two ends lie.
            int quadrant = 0;
            // 0 is a start at upper left, 1 upper right, 2 lower left, 3 lower right, relative to
            // the end. From (0,50) to (100,0) the start is lower left, so quadrant 2. Fewer than
            // two points leave 0.
            if (p.size() >= 2) {
                const bool startLeft = p[0].x <= p[1].x;
                const bool startTop = p[0].y <= p[1].y;
                quadrant = startLeft ? (startTop ? 0 : 2) : (startTop ? 1 : 3);
            }
            static const char* const kArcs[] = {"m0,0qx21600,21600e", "m21600,0qx0,21600e", "m0,0qy21600,21600e",
                                                "m21600,0qy0,21600e"};
            path = QLatin1String(kArcs[quadrant]);
            break;
        }
        case TCFrame::kPie:
            kind = kPieKind;
            cw = std::max(w, 1);
            ch = std::max(h, 1);
            if (p.size() >= 2) {
                // The arc runs from the first point to the last but one; the final point of the
                // list is not used. The path then draws a line to the middle of the frame and
                // closes: in 2000 by 1000 that is 1000,500.
                const TPoint a = p.front(), b = p[p.size() - 2];
                path = QStringLiteral("ar0,0,%1,%2,%3,%4,%5,%6l%7,%8xe")
                           .arg(cw).arg(ch).arg(a.x).arg(a.y).arg(b.x).arg(b.y).arg(cw / 2).arg(ch / 2);
            }
            break;
        case TCFrame::kTextArt: kind = kRectKind; break;
        // Other frame types have no VML form here, and nothing is written for them.
        default: return false;
        }
    } else if (pictureFilled) {
        // A drawing filled with a picture keeps no drawing object of its own: its rectangle.
        kind = kRectKind;
    } else {
        return false;
    }
    // Must follow the choice of kind, since PictureFill uses it to decide whether crop values may
    // be written or the piece has to be cut out first.
    if (pictureFilled)
        PictureFill(*picture);
    // With no attributes there is no brush, pen or shadow to read, so the picture stands alone
    // without an outline.
    if (!att) {
        if (pictureFilled)
            stroke = kNone;
        return true;
    }
    // Shadow, fill and outline.
    if (att->m_shade.m_shown && (att->m_shade.m_offsetX || att->m_shade.m_offsetY)) {
        shadow = true;
        // Twips to points, 20 to a point: an offset of 60 becomes 3.
        shadowX = att->m_shade.m_offsetX / 20;
        shadowY = att->m_shade.m_offsetY / 20;
        shadowColour = int32_t(att->m_shade.m_color & 0xFFFFFF);
    }
    const TCDBrush& b = att->m_brush;
    fill2 = int32_t(b.m_backColor & 0xFFFFFF);
    const int fk = b.m_fillKind;
    const bool gradient = (fk >= 2 && fk <= 5) || (fk >= 8 && fk <= 13);
    if (f.m_type == TCFrame::kTextArt) {
        // Text art goes out as a picture of itself over a clear rectangle.
        fill = fk == 0 ? kNone : int32_t(b.m_foreColor & 0xFFFFFF);
        fillPicture = fk == 21 ? GifOf(RenderFrameImage(f)) : FillPicture(b);
    } else if (pictureFilled) {
        // No colour behind the picture. OpenTag writes filled="f" for this only if the picture
        // file could not be made.
        fill = kNone;
    } else if (kind != kLineKind) {
        if (fk == 0) {
            fill = kNone;
        } else if (fk == 1) {
            fill = int32_t(b.m_foreColor & 0xFFFFFF);
            // Pattern 0 is clear and 2 is solid. For the others the foreground colour stays in
            // fill, and the pattern file adds the rest.
            if (b.m_pattern == 0)
                fill = kNone;
            else if (b.m_pattern != 2)
                PatternImage(b);
        } else {
            // The foreground colour is set even for gradients, so that it is used when the
            // gradient's picture cannot be made.
            fill = int32_t(b.m_foreColor & 0xFFFFFF);
            if (gradient)
                fillPicture = FillPicture(b);
        }
    }
    const TCDPen& pen = att->m_pen;
    stroke = int32_t(pen.m_color & 0xFFFFFF);
    const int style = pen.m_style;
    // Styles 6 to 9 ignore the pen's own width. Their 5 and 9 are both below 15 and so come out as
    // 1 pixel on the next line, while a pen width of 30 gives 2.
    const int width = style == 0 ? 0 : (style >= 6 && style <= 8) ? 5 : style == 9 ? 9 : pen.m_width;
    strokeWeight = width == 0 ? 0 : width < 15 ? 1 : Px(width);
    lineKind = style;
    if (outlineSuppressed || style == 0)
        stroke = kNone;
    if (kind == kLineKind && lineKind != 0 && draw) {
        // Reduces the drawing's head codes to the five names in Write. Codes 10 to 17 map as 1 to
        // 8 do, and anything else means no head.
        const auto map = [](int32_t a) {
            switch (a) {
            case 1: case 2: case 10: case 11: return 1;
            case 3: case 4: case 12: case 13: return 3;
            case 5: case 6: case 14: case 15: return 5;
            case 7: case 8: case 16: case 17: return 4;
            default: return 0;
            }
        };
        startArrow = map(draw->m_extra1);
        endArrow = map(draw->m_extra2);
        int32_t length = 0, width = 0;
        draw->GetStartArrowSize(length, width);
        startArrowSize = startArrow > 0 ? ArrowSizeCode(length, width) : -1;
        draw->GetEndArrowSize(length, width);
        endArrowSize = endArrow > 0 ? ArrowSizeCode(length, width) : -1;
    }
    return true;
}

// The tag's name and attributes without the angle brackets, which the caller adds. It reads only
// the fields, so a VmlShape that was never placed can format a text box tag.
QString VmlShape::OpenTag() const
{
    QString t = QStringLiteral("v:") + ElementName(kind);
    // Must match the id Write gives the v:shapetype, which is built from the same shapeNumber.
    if (NeedsShapeType(kind))
        t += QStringLiteral(" type=#_zel") + Num(shapeNumber);
    if (fillPicture.isEmpty() && fill == kNone)
        t += QStringLiteral(" filled=\"f\"");
    // White is the VML default fill and black the default stroke, so neither is written.
    if (fillPicture.isEmpty() && fill != kNone && uint32_t(fill) != kWhite)
        t += QStringLiteral(" fillcolor=") + Colour(uint32_t(fill));
    if (kind == kTextBoxKind)
        t += QStringLiteral(" inset=\"%1px,%2px,0,0\"").arg(insetLeft).arg(insetTop);
    if (stroke != 0 && stroke != kNone)
        t += QStringLiteral(" strokecolor=") + Colour(uint32_t(stroke));
    if (stroke == kNone || strokeWeight == 0)
        t += QStringLiteral(" stroked=\"f\"");
    else if (strokeWeight > 0)
        t += QStringLiteral(" strokeweight=\"%1px\"").arg(strokeWeight);
    const QString alignText = valign ? QStringLiteral(";valign:") + Num(valign) : QString();
    if (kind == kLineKind) {
        // The two ends are written as upper left and lower right corners, and flip restores the
        // direction. A line from (300,0) to (0,150) outside a group gives from="0,0" to="20,10"
        // with flip:x.
        int64_t x1 = std::min(lineStart.x, lineEnd.x) + int64_t(rect.left), y1 = std::min(lineStart.y, lineEnd.y) + int64_t(rect.top);
        int64_t x2 = std::max(lineStart.x, lineEnd.x) + int64_t(rect.left), y2 = std::max(lineStart.y, lineEnd.y) + int64_t(rect.top);
        // Inside a group the numbers stay in twips, the unit of the group's coordsize.
        if (!inGroup) {
            x1 = Px(x1), y1 = Px(y1), x2 = Px(x2), y2 = Px(y2);
        }
        t += QStringLiteral(" from=\"%1,%2\" to=\"%3,%4\"").arg(x1).arg(y1).arg(x2).arg(y2);
        QString flip;
        if (lineEnd.x < lineStart.x && lineEnd.y < lineStart.y)
            flip = QStringLiteral(";flip:x y");
        else if (lineEnd.x < lineStart.x)
            flip = QStringLiteral(";flip:x");
        else if (lineEnd.y < lineStart.y)
            flip = QStringLiteral(";flip:y");
        if (inGroup) {
            t += QStringLiteral(" style=\"position:absolute") + flip + u'"';
        } else {
            t += flow ? QStringLiteral(" style=\"position:static;left:0;z-index:")
                      : QStringLiteral(" style=\"position:absolute;margin-left:%1;z-index:").arg(Px(rect.left));
            t += Num(z);
            if (underbasic)
                t += QStringLiteral("; underbasic:on");
            t += alignText + flip + u'"';
        }
    } else if (kind != kTextBoxKind) {
        if (inGroup) {
            t += QStringLiteral(" style=\"position:absolute;left:%1;top:%2;width:%3;height:%4")
                     .arg(rect.left).arg(rect.top).arg(rect.right - rect.left).arg(rect.bottom - rect.top);
        } else {
            // An in-line shape is static, one that wraps above and below is relative, and any
            // other floats as absolute.
            t += flow ? QStringLiteral(" style=\"position:static;left:0;margin-left:")
                 : wrap == 2 ? QStringLiteral(" style=\"position:relative;left:0;margin-left:")
                             : QStringLiteral(" style=\"position:absolute;margin-left:");
            t += QStringLiteral("%1;margin-top:%2;\r\nwidth:%3;height:%4;z-index:%5")
                     .arg(Px(rect.left)).arg(Px(rect.top)).arg(Px(rect.right - rect.left)).arg(Px(rect.bottom - rect.top)).arg(z);
            if (underbasic)
                t += QStringLiteral(";underbasic:on");
        }
        t += alignText + u'"';
    }
    if (kind == kConnectorKind)
        t += QStringLiteral(" o:connectortype=\"elbow\"");
    if (kind == kRoundRectKind)
        t += QStringLiteral(" arcsize=\"0.%1\"").arg(arcSize, 2, 10, QLatin1Char('0'));
    return t;
}

// The written picture is the whole source: the crop values say which piece of it the frame shows.
QString VmlShape::CropText() const
{
    // All zero is the "no crop" value; without this test a bottom of 0 would be written as if
    // everything were cut away.
    if (!(crop.left || crop.top || crop.right || crop.bottom))
        return {};
    // Converts 1/100000 to the 65536ths that the "f" suffix stands for. The markup measures bottom
    // and right from the far edge, hence the subtraction: a top of 25000 gives 16383f and a bottom
    // of 75000 gives 65535 - 49151 = 16384f.
    const auto f = [](int v) { return int(v * 0.65535); };
    QString s;
    if (crop.top)
        s += QStringLiteral(" croptop=\"%1f\"").arg(f(crop.top));
    if (crop.bottom != 100000)
        s += QStringLiteral(" cropbottom=\"%1f\"").arg(65535 - f(crop.bottom));
    if (crop.left)
        s += QStringLiteral(" cropleft=\"%1f\"").arg(f(crop.left));
    if (crop.right != 100000)
        s += QStringLiteral(" cropright=\"%1f\"").arg(65535 - f(crop.right));
    return s;
}

// The image shown by readers without VML: the whole frame rendered to a GIF. If that fails, the
// span still goes out at the right size with an empty src.
QString VmlShape::Fallback()
{
    QString ref;
    if (frame && EnsureExportPictureFolder(m_state)) {
        const QString file = m_state.pictureFolder + QLatin1Char('/') + NextExportPictureName(m_state.pictureFolder, QStringLiteral("gif"));
        if (WriteGifFile(RenderFrameImage(*frame), file))
            ref = SourceAddress(ExportPictureReference(m_state, file));
    }
    const int w = (rect.right - rect.left) / 15, h = (rect.bottom - rect.top) / 15;
    // The picture's address is filled in last, so a percent sign followed by a digit in it cannot
    // be mistaken for a placeholder.
    QString s = QStringLiteral("<span style='mso-ignore:vglayout;\r\nposition:absolute;z-index:%1;left:0px;margin-left:%2px;"
                               "margin-top:%3px;\r\nwidth:%4px;height:%5px'><img width=%4 height=%5\r\nsrc=\"%6\"")
                    .arg(z).arg(rect.left / 15).arg(rect.top / 15).arg(w).arg(h).arg(EscapeHtmlAttribute(ref));
    if (NeedsShapeType(kind))
        s += QStringLiteral("\r\nv:shapes=\"_zel") + Num(shapeNumber) + u'"';
    return s + QStringLiteral("></span>");
}

// Text wraps above and below such a shape: readers that place it in the line get an empty
// paragraph as tall as the shape (bottom in twips), in 10-pixel lines and a top margin for the rest.
QString SpacerParagraph(int32_t bottom)
{
    // A bottom of 1000 twips gives 6 lines and a rest of 6 pixels: 6 lines of 10 plus a margin of
    // 6 is 66 pixels. Below 150 there is a single line as tall as the rest.
    int lines = bottom / 150;
    const int rest = (bottom % 150) / 15;
    const int lineHeight = lines == 0 ? rest : 10, marginTop = lines == 0 ? 0 : rest;
    lines = std::max(lines, 1);
    QString p = QStringLiteral("\r\n<p style=\"line-height:%1px;margin-top:%2px;margin-bottom:0px\">").arg(lineHeight).arg(marginTop);
    // One break fewer than the lines, because the closing no-break space makes the last line.
    for (int i = 1; i < lines; ++i)
        p += QStringLiteral("<br>");
    return p + QStringLiteral("&nbsp;</p>");
}

void VmlShape::Write(HtmlOutputBuffer& out)
{
    // Only a shape outside a group opens its own conditional comment. Members lie inside the one
    // their group opened, and these comments cannot be nested.
    const bool wrapped = kind != kTextBoxKind && !inGroup;
    QString s;
    if (wrapped)
        s += QStringLiteral("<!--[if gte vml 1]>");
    if (NeedsShapeType(kind)) {
        s += QStringLiteral("\r\n\t<v:shapetype id=\"_zel%1\" coordsize=\"%2,%3\"").arg(shapeNumber).arg(cw).arg(ch);
        if (spt != -1)
            s += QStringLiteral(" o:spt=\"%1\"").arg(spt);
        if (spt == kConnectorKind)
            s += QStringLiteral(" o:oned=\"t\"");
        if (!path.isEmpty())
            s += QStringLiteral(" path=\"") + path + u'"';
        if (spt == kPictureKind)
            s += QStringLiteral(" filled=\"f\" stroked=\"f\"");
        s += u'>';
        // Connectors, pictures and shapes without a type number have no text area to describe.
        if (spt != kConnectorKind && spt != kPictureKind && spt != -1)
            s += QStringLiteral("\r\n\t\t<v:path textboxrect=\"%1,%2,%3,%4\"/>")
                     .arg(textBox.left).arg(textBox.top).arg(textBox.right).arg(textBox.bottom);
        s += QStringLiteral("</v:shapetype>");
    }
    s += QStringLiteral("\r\n\t<") + OpenTag() + u'>';
    if (spt == kPictureKind && !pictureSource.isEmpty()) {
        s += QStringLiteral("\r\n\t\t<v:imagedata src=\"") + EscapeHtmlAttribute(SourceAddress(pictureSource)) + u'"' + CropText()
             + QStringLiteral("/>");
    }
    const auto ref = [](const QString& source) { return EscapeHtmlAttribute(SourceAddress(source)); };
    const bool cropValue = crop.left || crop.top || crop.right || crop.bottom;
    // Crop values belong to v:imagedata, so a cropped fill goes there; tiled and uncropped ones
    // use v:fill.
    if (!fillPicture.isEmpty() && cropValue && !tile) {
        s += QStringLiteral("\r\n\t\t<v:imagedata src=\"") + ref(fillPicture) + u'"' + CropText() + QStringLiteral("/>");
    } else if (!fillPicture.isEmpty()) {
        s += QStringLiteral("\r\n\t\t<v:fill src=\"") + ref(fillPicture) + QStringLiteral("\"\r\n\t\to:href=\"") + ref(fillPicture)
             + (tile ? QStringLiteral("\" type=\"tile\"/>") : QStringLiteral("\" type=\"frame\"/>"));
    }
    // Style 1 is an ordinary line and needs no element of its own, unless there are arrowheads to
    // name.
    if (lineKind > 1 || startArrow > 0 || endArrow > 0) {
        s += QStringLiteral("\r\n\t\t<v:stroke");
        static const char* const kArrows[] = {"block", "classic", "open", "diamond", "oval"};
        if (startArrow > 0 && startArrow <= 5)
            s += QStringLiteral(" startarrow=") + QLatin1String(kArrows[startArrow - 1]);
        if (endArrow > 0 && endArrow <= 5)
            s += QStringLiteral(" endarrow=") + QLatin1String(kArrows[endArrow - 1]);
        static const char* const kWidths[] = {"narrow", "medium", "wide"};
        static const char* const kLengths[] = {"short", "medium", "long"};
        if (startArrowSize > 0 && startArrowSize <= 8)
            s += QStringLiteral(" startarrowwidth=%1 startarrowlength=%2")
                     .arg(QLatin1String(kWidths[startArrowSize % 3]), QLatin1String(kLengths[startArrowSize / 3]));
        if (endArrowSize > 0 && endArrowSize <= 8)
            s += QStringLiteral(" endarrowwidth=%1 endarrowlength=%2")
                     .arg(QLatin1String(kWidths[endArrowSize % 3]), QLatin1String(kLengths[endArrowSize / 3]));
        if (startArrowSize > 0 || endArrowSize > 0)
            s += QStringLiteral(" q:arrowsize=") + Num(std::max(startArrowSize, 0));
        switch (lineKind) {
        case 2: s += QStringLiteral(" dashstyle=dot"); break;
        case 3: s += QStringLiteral(" dashstyle=dash"); break;
        case 4: case 5: s += QStringLiteral(" dashstyle=dashdot"); break;
        case 6: s += QStringLiteral(" linestyle=thinthin"); break;
        case 7: s += QStringLiteral(" linestyle=thickthin"); break;
        case 8: s += QStringLiteral(" linestyle=thinthick"); break;
        case 9: s += QStringLiteral(" linestyle=thickbetweenthin"); break;
        default: break;
        }
        s += QStringLiteral("></v:stroke>");
    }
    if (shadow)
        s += QStringLiteral("\r\n\t\t<v:shadow on=\"t\" color=\"%1\" offset=\"%2pt,%3pt\"/>")
                 .arg(Colour(uint32_t(shadowColour))).arg(shadowX).arg(shadowY);
    // The foreground went out as fillcolor; color2 carries the background and is omitted when
    // white. A fill picture takes precedence over the pattern.
    if (fillPicture.isEmpty() && patternFlag) {
        s += QStringLiteral("\r\n\t\t<v:fill type=pattern src=\"") + EscapeHtmlAttribute(patternSource) + u'"';
        if (uint32_t(fill2) != kWhite)
            s += QStringLiteral(" color2=\"") + Colour(uint32_t(fill2)) + u'"';
        s += QStringLiteral("/>");
    }
    // The text gathered so far must go out before the paragraphs, which are written straight to
    // the same buffer.
    out.Write(s);
    if (textChild && frame) {
        // Serves only to format the v:textbox tag. It has no frame and must not be written itself.
        VmlShape box(m_op, m_state);
        box.kind = kTextBoxKind;
        box.insetLeft = insetLeft;
        box.insetTop = insetTop;
        box.stroke = kNone;
        box.strokeWeight = 0;
        out.Write(QStringLiteral("\r\n<") + box.OpenTag() + u'>');
        WriteFrameParagraphsHtml(out, m_op, *frame, m_state);
        out.Write(QStringLiteral("</v:textbox>"));
    }
    s.clear();
    if (wrap == 1)
        s += QStringLiteral("<w:wrap type=\"square\"/>");
    s += QStringLiteral("</v:") + ElementName(kind) + u'>';
    // Ends the part meant for VML readers and adds the picture for the rest. The order matters:
    // the fallback has to lie outside the first conditional comment.
    if (wrapped)
        s += QStringLiteral("<![endif]--><![if !vml]>") + Fallback() + QStringLiteral("<![endif]>");
    // Outside a group the top is 0, so rect.bottom is the shape's height.
    if (wrap == 2 && !inGroup)
        s += SpacerParagraph(rect.bottom);
    out.Write(s);
}

// Declared ahead because WriteGroup and WriteFrame call each other.
void WriteFrame(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state, const TPoint* origin,
                int depth);

void WriteGroup(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state, const TPoint* origin,
                int depth)
{
    // An outermost group starts at 0,0; a nested one is placed relative to the corner of the group
    // around it, in twips.
    TRect r{0, 0, frame.m_rect.right - frame.m_rect.left, frame.m_rect.bottom - frame.m_rect.top};
    if (origin)
        r = {frame.m_rect.left - origin->x, frame.m_rect.top - origin->y, frame.m_rect.right - origin->x,
             frame.m_rect.bottom - origin->y};
    const int z = frame.m_zOrder == TCFrame::kNoZOrder ? 0 : frame.m_zOrder;
    const int valign = int((frame.m_flags >> 2) & 3);
    const bool flow = frame.GetPlacementMode() != 0;
    QString a;
    if (origin) {
        a = QStringLiteral("style=\"position:absolute; left:%1; top:%2; width:%3; height:%4; z-index:%5")
                .arg(r.left).arg(r.top).arg(r.right - r.left).arg(r.bottom - r.top).arg(z);
    } else {
        a = (flow ? QStringLiteral("style=\"position:static;left:0;margin-left:") : QStringLiteral("style=\"position:absolute;margin-left:"))
            + QStringLiteral("%1; margin-top:%2; width:%3; height:%4; z-index:%5")
                  .arg(Px(r.left)).arg(Px(r.top)).arg(Px(r.right - r.left)).arg(Px(r.bottom - r.top)).arg(z);
        if (frame.m_flags & TCFrame::kFlagBehindText)
            a += QStringLiteral("; underbasic:on");
    }
    if (valign)
        a += QStringLiteral("; valign:") + Num(valign);
    // Making the group's inner units its own twips lets members be written as plain offsets from
    // its corner, with no scaling.
    a += QStringLiteral("\" coordsize=\"%1,%2\"").arg(r.right - r.left).arg(r.bottom - r.top);
    if (!origin) {
        const uint32_t wrap = (frame.m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift;
        a += wrap == 1 ? QStringLiteral(" q:ra=part") : wrap == 2 ? QStringLiteral(" q:ra=full") : QStringLiteral(" q:ra=no");
    }
    if (!origin)
        output.Write(u"<!--[if gte vml 1]>");
    output.Write(QStringLiteral("<v:group ") + a + u'>');
    // The corner handed to the members as their origin. A non-null origin is also what tells them
    // they are inside a group.
    const TPoint here{frame.m_rect.left, frame.m_rect.top};
    if (TCFrameList* members = frame.GetGroupList())
        for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
            WriteFrame(output, op, *m, state, &here, depth + 1);
    output.Write(u"</v:group>");
    // A nested group ends here. Only the outermost one closes the conditional comment and adds a
    // fallback picture, which shows all its members together.
    if (origin)
        return;
    QString ref;
    if (EnsureExportPictureFolder(state)) {
        const QString file = state.pictureFolder + QLatin1Char('/') + NextExportPictureName(state.pictureFolder, QStringLiteral("gif"));
        if (WriteGifFile(RenderFrameImage(frame), file))
            ref = ExportPictureReference(state, file);
    }
    const int w = Px(r.right - r.left), h = Px(r.bottom - r.top);
    output.Write(QStringLiteral("<![endif]--><![if !vml]><span style='mso-ignore:vglayout;position:\r\nabsolute;z-index:%1;"
                                "left:0px;margin-left:%2px;margin-top:%3px;width:%4px;\r\nheight:%5px'><img width=%4 "
                                "height=%5\r\nsrc=\"%6\"></span><![endif]>")
                     .arg(z).arg(Px(r.left)).arg(Px(r.top)).arg(w).arg(h).arg(EscapeHtmlAttribute(ref)));
}

void WriteFrame(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state, const TPoint* origin,
                int depth)
{
    // Limits the recursion through nested groups. The outermost frame is depth 0, and members
    // deeper than 32 are left out without notice.
    if (depth > 32)
        return;
    if (frame.m_type == TCFrame::kGroup) {
        WriteGroup(output, op, frame, state, origin, depth);
        return;
    }
    VmlShape shape(op, state);
    const bool text = frame.m_type == TCFrame::kTextBox || frame.m_type == TCFrame::kBodyText;
    // A text box shaped by a template is not handled here but goes through Build as an auto-shape.
    if (text && !dynamic_cast<TCTemplate*>(frame.GetGrapAtt())) {
        // A plain text box: a clear rectangle holding the text.
        shape.Place(frame, origin);
        shape.kind = kRectKind;
        shape.strokeWeight = 0;
        shape.lineKind = 0;
        shape.stroke = kNone;
        // Set without asking HoldsText, so even an empty text box keeps its text element. The text
        // is what this frame is for.
        shape.textChild = true;
        shape.insetLeft = Px(frame.m_insets.left);
        shape.insetTop = Px(frame.m_insets.top);
        shape.Write(output);
        return;
    }
    if (shape.Build(frame, origin))
        shape.Write(output);
}

} // namespace

// Tells a shape filled with a picture from a plain picture frame; Build treats the two quite
// differently. With graphic attributes or a drawing object the answer is yes, and without them the
// frame's type decides.
bool IsPictureFilledShape(const TCFrame& frame)
{
    if (!(frame.m_flags & TCFrame::kFlagPicture) || !dynamic_cast<const TCImgObj*>(&frame))
        return false;
    if (frame.GetGrapAtt() || dynamic_cast<const TCDrawObj*>(frame.PeekContent()))
        return true;
    return frame.m_type != TCFrame::kRectangle && frame.m_type != TCFrame::kHtmlShape && frame.m_type != 13;
}

void WriteVmlFrame(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state)
{
    WriteFrame(output, op, frame, state, nullptr, 0);
}

// Writes the image as a GIF of at most 256 colours. The data goes to a ".part" file first, so a
// failed encoding leaves an existing file at path untouched. Returns false for a null image or any
// failure, after removing the partial file.
bool WriteGifFile(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    // The quantizer takes red, green and blue as separate planes and puts one palette index per
    // pixel in out. Lines are fetched by scan line since QImage pads each to a multiple of 4
    // bytes.
    std::vector<GifByteType> r(size_t(w) * h), g(r.size()), b(r.size()), out(r.size());
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            r[i] = line[3 * x];
            g[i] = line[3 * x + 1];
            b[i] = line[3 * x + 2];
        }
    }
    // Goes in as the most colours allowed and comes back as the number used.
    int colours = 256;
    GifColorType palette[256];
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, r.data(), g.data(), b.data(), out.data(), palette) == GIF_ERROR)
        return false;
    // A GIF colour table must have a power of two entries: 5 colours need 3 bits and so 8 entries.
    // The unused ones are set to black below.
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map)
        return false;
    for (int i = 0; i < (1 << bits); ++i)
        map->Colors[i] = i < colours ? palette[i] : GifColorType{0, 0, 0};
    const QString temp = path + QStringLiteral(".part");
    int error = 0;
    QFile file(temp);
    bool ok = false;
    if (file.open(QIODevice::WriteOnly)) {
        struct Sink {
            // Called by the GIF library for each block. It returns the bytes written, so that a
            // short or failed write is seen as an error.
            static int Write(GifFileType* f, const GifByteType* data, int n)
            {
                return int(static_cast<QFile*>(f->UserData)->write(reinterpret_cast<const char*>(data), n));
            }
        };
        GifFileType* g2 = EGifOpen(&file, &Sink::Write, &error);
        if (g2) {
            ok = EGifPutScreenDesc(g2, w, h, bits, 0, map) != GIF_ERROR
                 && EGifPutImageDesc(g2, 0, 0, w, h, false, nullptr) != GIF_ERROR;
            for (int y = 0; ok && y < h; ++y)
                ok = EGifPutLine(g2, out.data() + size_t(y) * w, w) != GIF_ERROR;
            // The close comes before "&& ok" so that it runs after an earlier failure too; it also
            // frees the encoder's memory.
            ok = EGifCloseFile(g2, &error) != GIF_ERROR && ok;
        }
        file.close();
    }
    GifFreeMapObject(map);
    if (ok) {
        // QFile::rename does not replace an existing file, so the old one has to go first.
        QFile::remove(path);
        ok = QFile::rename(temp, path);
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}

// Writes an 8 by 8 BMP with one bit per pixel. rows[0] is the top row, and a set bit picks the
// second palette entry, white.
bool WritePatternBitmap(const uint8_t rows[8], const QString& path)
{
    // 14-byte file header, 40-byte info header, two palette entries, eight rows of 4 bytes
    // (bottom row first).
    QByteArray bmp;
    // BMP fields are little-endian, so the bytes are added low one first whatever the machine's
    // own order.
    const auto u16 = [&](uint16_t v) { bmp.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)); u16(uint16_t(v >> 16)); };
    const uint32_t size = 14 + 40 + 8 + 32;
    bmp.append("BM");
    u32(size);
    u16(0);
    u16(0);
    // Where the pixels start: 62 bytes in, after both headers and the two palette entries. The
    // whole file is 94 bytes.
    u32(14 + 40 + 8);
    u32(40);
    u32(8);
    u32(8);
    u16(1);
    u16(1);
    u32(0);
    u32(32);
    u32(0);
    u32(0);
    u32(2);
    u32(0);
    u32(0x000000); // black
    u32(0xFFFFFF); // white
    for (int i = 7; i >= 0; --i) {
        bmp.append(char(rows[i]));
        // Each BMP row is padded to 4 bytes: one byte of pixels and three zeros.
        bmp.append(3, '\0');
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bmp) == bmp.size();
}

void InstallVmlWriter() { HtmlVmlServices().writeFrame = WriteVmlFrame; }
