// The paragraph element of the HTML tree (p, and the outer part of address): alignment, spacing,
// indents, borders and background, and the program's own b: attributes that carry its paragraph
// values through HTML. Here the reader's half: the tag's attributes and the inline style's
// values. Writing and insertion come with the writer and the insertion. Single thread.
#pragma once

#include "interchange/htmlelement.h"

class CHtmlParagraphElement : public CHtmlElement {
public:
    // The font size starts at the reader's default paragraph size.
    CHtmlParagraphElement();

    // "left", "right", "justify"/"adjust", "center"/"middle" (case ignored); others keep it.
    void SetAlignment(const QString& keyword);
    // The private b: values, each read as a length over its current value; a given ls marks the
    // private line spacing as given.
    void SetPrivateSpacing(const QString* ls, const QString* lsu, const QString* sa, const QString* sb,
                           const QString* oo, const QString* bi, const QString* bd, const QString* bc);

    int alignment = -1;      // 0 left, 1 right, 2 centre, 3 justify
    int lineHeight = -120;   // negative per cent; positive a length (points when read, by unit)
    int lineHeightUnit = 9;  // the CSS number unit of a read line height (7-9 font-relative)
    int textIndent = 0;      // first-line indent: pixels when read
    int leftMargin = 0;      // pixels when read
    int rightMargin = 0;     // pixels when read
    int topMargin = 0;       // pixels
    int bottomMargin = 0;    // pixels
    int fontSize = 240;      // twips when read
    int privateLineSpacing = 150;
    int privateLineSpacingUnit = 1;
    int privateSa = 0; // pixels
    int privateSb = 0; // pixels
    int privateOo = 0; // 16 bits
    int privateBi = 0; // 16 bits
    int privateBd = 0; // 4 bits
    int privateBc = 0;
    int32_t bgColor = -1;
    uint8_t borderSides = 0; // bit 0 top, 1 bottom, 2 left, 3 right
    uint8_t borderStyle = 1;
    int borderWidth = 0; // twips
    int32_t borderColor = -1;
    int wordSpacing = 0; // per cent of the normal space
    uint8_t paragraphEnded = 0;
    uint8_t spanOpen = 0;
    uint16_t spanAttribute = 0xFFFF;
    uint8_t keepLineHeight = 0;
    uint8_t lineHeightFromCss = 0;
    uint8_t privateLineSpacingGiven = 0;
};
