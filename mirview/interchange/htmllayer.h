// The layer element of the HTML tree (div, and a span given a position): its position, size,
// paddings, border and background as its style gives them. Placing it as a floating text frame,
// and writing a frame as a div, come with the insertion and the writer. Single thread.
#pragma once

#include "interchange/htmlelement.h"

class CHtmlLayerElement : public CHtmlElement {
public:
    enum Position : int { kStatic = 0, kAbsolute = 1, kRelative = 2, kFixed = 3 };
    explicit CHtmlLayerElement(int tag) : CHtmlElement(HEK_LAYER), tag(tag) {}

    // The align text and the style text; lengths in twips, a width or height ending in "%" gives
    // minus the percentage. A bullet layer (mso-special-format: bullet) ignores left, top and
    // position.
    void ParseStyle(const QString* alignText, const QString& styleText);
    bool GetSizeSpec(int& w, int& h) const override;

    int alignment = -1;
    int layerNumber = -1;
    int x = -1;
    int marginLeft = 0;
    int y = -1;
    int marginTop = 0;
    int left = -999999;
    int top = -999999;
    int layerWidth = -1;
    int layerHeight = -1;
    int zOrder = -1;
    uint8_t zOrderGiven = 0; // a z-index was given (-1 is one too)
    int borderStyle = -1; // 0 none, 1 solid, 2 dashed, 3 dotted
    int borderWidth = -1;
    int32_t borderColor = -1;
    int32_t backgroundColor = -1;
    uint8_t box = 0;
    int runAround = 0;
    int charPlacement = 1;
    int underBasic = 0;
    int verticalAlign = -1;
    int paddingLeft = -1, paddingRight = -1, paddingTop = -1, paddingBottom = -1;
    int tag;
    int position = kStatic;
    int positionAgain = kStatic;
    uint8_t spaceRun = 0;
    uint8_t numberedBullet = 0;
    QString nameText;
};
