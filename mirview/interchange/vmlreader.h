// VML in imported HTML: the elements the reader makes of VML tags, and how they become drawing
// objects, auto-shapes, pictures and groups of the document through the ordinary creators.
#pragma once

#include <vector>

#include <QString>

#include "interchange/htmlelement.h"
#include "interchange/vmlpath.h"

class CHtmlDocumentElement;
class TCFrame;
class TCZelOp;
struct CHtmlTagValues;

class CHtmlVmlGroup;

// v:shape and its kin (v:rect, v:roundrect, v:oval, v:line, v:image), v:stroke and v:textbox.
class CHtmlVmlShape : public CHtmlElement {
public:
    CHtmlVmlShape() : CHtmlElement(HEK_VML_SHAPE) {}
    int tag = 0;
    CHtmlVmlGroup* group = nullptr;
    QString typeRef, source, path;
    int spt = -1;
    int cw = 21600, ch = 21600;
    TRect rect{0, 0, 0, 0};
    bool hasLeft = false, hasTop = false, hasFrom = false;
    int marginLeft = 0, marginTop = 0;
    int styleLeft = -999999, styleTop = -999999;
    int mode = 0; // 0 static, 1 absolute, 2 relative, 3 fixed
    int flow = 0, wrap = 0;
    int flip = 0;
    int32_t fill = -1, stroke = -1;
    bool filled = true, stroked = true;
    int strokeWeight = -1; // pixels
    int dashKind = -1, lineKind = -1;
    int startArrow = -1, endArrow = -1;
    int zIndex = 0;
    bool hasZ = false;
    std::vector<int> adjust;
    bool underBasic = false; // drawn behind the text
    int valign = -1;         // the text's vertical alignment, 0 to 3; -1 not given
};

class CHtmlVmlShapeType : public CHtmlElement {
public:
    CHtmlVmlShapeType() : CHtmlElement(HEK_VML_SHAPETYPE) {}
    QString typeId, path;
    int spt = -1;
    int cw = 21600, ch = 21600;
};

class CHtmlVmlShadow : public CHtmlElement {
public:
    CHtmlVmlShadow() : CHtmlElement(HEK_VML_SHADOW) {}
    int32_t colour = 0;
    int x = 0, y = 0;
};

class CHtmlVmlFill : public CHtmlElement {
public:
    CHtmlVmlFill() : CHtmlElement(HEK_VML_FILL) {}
    bool tile = false;
    int type = 1; // 1 solid, 2 pattern, 3 gradient, 4 picture
    int focus = -1, angle = -1;
    int32_t colour2 = -1;
    QString source;
};

class CHtmlVmlGroup : public CHtmlElement {
public:
    CHtmlVmlGroup() : CHtmlElement(HEK_VML_GROUP) {}
    CHtmlVmlGroup* outer = nullptr;
    VmlGroupSpace space;
    int flow = 0, wrap = 0, mode = 0;
    int marginLeft = 0, marginTop = 0;
    bool hasLeft = false, hasTop = false;
    int zIndex = 0;
    bool hasZ = false;
};

class CHtmlVmlImageData : public CHtmlElement {
public:
    CHtmlVmlImageData() : CHtmlElement(HEK_VML_IMAGEDATA) {}
    QString source;
    TRect crop{0, 0, 100000, 100000}; // 1/100000 of the picture
};

class CHtmlVmlPolyline : public CHtmlElement {
public:
    CHtmlVmlPolyline() : CHtmlElement(HEK_VML_POLYLINE) {}
    CHtmlVmlGroup* group = nullptr;
    int32_t fill = -1, stroke = 0;
    int mode = 0;
    int marginLeft = 0, marginTop = 0, left = 0, top = 0;
    std::vector<TPoint> points;
};

// The element of a VML tag (w:wrap changes the shape it follows and makes none).
std::unique_ptr<CHtmlElement> MakeVmlElement(TCZelOp* op, CHtmlDocumentElement& root, int tag, const CHtmlTagValues& values);

// The frames of a VML element at the caret; true when something was made.
bool InsertVmlElement(TCZelOp& op, CHtmlElement& element);

// Two or more frames of the caret's page, each anchored, made one floating group anchored at the
// caret; null when they cannot be grouped.
// zOrder places the group among the page's frames in drawing order (kNoZOrder: on top).
TCFrame* GroupFramesAtCaret(TCZelOp& op, const std::vector<TCFrame*>& frames, int32_t zOrder = -99999);

// Start-up: the reader's VML slots.
void InstallVmlReader();
