// Two elements of the HTML tree that serve reader and writer alike: the rule (hr), which the
// document keeps as the character 12, and the raw element, which keeps a tag the document does
// not model (applet, embed, iframe, object, map, script, and the start and end marks of container
// tags such as form, span or tbody) with its attributes, inner text and size. Single thread.
#pragma once

#include <QStringList>

#include "interchange/htmlelement.h"

class CHtmlRuleElement : public CHtmlElement {
public:
    CHtmlRuleElement() : CHtmlElement(HEK_RULE) {}
    // Alignment (default left), colour, size (default 2) and width (default 100 %).
    void Set(const QString* alignText, const QString* colourText, bool noShadeGiven, const QString* sizeText,
             const QString* widthText);

    int alignment = 0;
    int mode = 0;
    int ruleWidth = 0;  // negative: per cent
    int ruleSize = 0;
    int32_t colour = -1;
    uint8_t noShade = 0;
    int modeHeight = 0;
};

class CHtmlRawElement : public CHtmlElement {
public:
    // A raw element for a tag; the container tags (form, marquee, menu, samp, span, tbody, tfoot,
    // thead, tt, var) make marks, and `closing` marks the end of one.
    CHtmlRawElement(int tag, bool closing);

    // Splits a tag's raw attribute text into pairs; object, embed, iframe and applet take their
    // width and height from it.
    void SetAttributeText(const QString& text);
    // The first attribute of that name (case ignored); empty when none.
    QString GetAttribute(const QString& name) const;

    QStringList names;
    QStringList values;
    int tag;
    QString tagName;
    QString innerText;
    int rawWidth = 0;  // negative: per cent
    int rawHeight = 0;
    int marker = 0;        // a container tag's start or end mark
    int closingMarker = 0; // the mark of an end tag
};
