// The picture element of the HTML tree (img, image) and the half that takes the tag's attributes.
// Inserting the picture and writing the tag come with the insertion and the writer. Single thread.
#pragma once

#include "interchange/htmlelement.h"

class CHtmlImageElement : public CHtmlElement {
public:
    CHtmlImageElement() : CHtmlElement(HEK_IMAGE) {}
    // align (default 255), border, height, hspace, vspace, width (lengths, default 0), src.
    void SetFromAttributes(const QString* align, const QString* border, const QString* heightText,
                           const QString* hspace, const QString* vspace, const QString* widthText,
                           const QString* src);

    QString source;
    int borderWidth = 0;   // pixels
    uint8_t borderStyle = 1;
    int32_t borderColor = 0;
    int imageWidth = 0;    // positive a length, negative per cent, 0 not given
    int imageHeight = 0;
    int hspace = 0;
    int vspace = 0;
    int sourceKind = 0;
    TCFrame* frame = nullptr; // the picture frame the writer describes
    uint8_t alignment = 255;
    int anchor = 0;
    uint8_t runAround = 255;
    uint8_t origin = 255;
    int shapeId = -1;
    int32_t fillColor = -1;
    int extra1 = -1;
    int extra2 = -1;
};
