// The inline elements of the HTML tree: text runs, breaks, character-style spans (font, headings,
// big and small, sub and sup, strike), links and anchors, centred blocks and phrase marks, with the
// halves that take a tag's attributes. Their writing and insertion come with the writer and the
// insertion. Single thread.
#pragma once

#include "interchange/htmlelement.h"

class TCField_Hyper;

class CHtmlTextElement : public CHtmlElement {
public:
    explicit CHtmlTextElement(const QString& text = QString(), bool latin1 = false)
        : CHtmlElement(HEK_TEXT), text(text), latin1(latin1 ? 1 : 0)
    {
    }
    QString text;
    uint8_t latin1; // the text is one character of U+0080 to U+00FF from a reference
};

class CHtmlBreakElement : public CHtmlElement {
public:
    explicit CHtmlBreakElement(bool pageBreak = false) : CHtmlElement(HEK_BREAK), pageBreak(pageBreak ? 1 : 0) {}
    uint8_t pageBreak;
};

// An HTML font size text: "+n" and "-n" from 3, else the number; clamped to 1..7 (empty: 3).
int ParseHtmlFontSize(const QString& text);

class CHtmlFontElement : public CHtmlElement {
public:
    CHtmlFontElement() : CHtmlElement(HEK_FONT) {}
    // From a font or basefont tag: colour, face (the reader's fallback face when none), size.
    void SetFromAttributes(const QString* colorText, const QString* face, const QString* sizeText, int keepFlag);
    // A heading's size (-1 to -6, -7 for the mark after a heading) and alignment.
    void SetHeading(int level, int alignment);
    // big (+1) and small (-1) step the base size.
    void CountNesting(bool up) { sizeStep += up ? 1 : -1; }

    QString family;
    QString asciiFamily;
    int32_t textColor = -1;
    int32_t bgColor = -1;
    int htmlSize = 3; // 1..7, a heading -1..-7, or twips with explicitSize
    int sizeStep = 0;
    int bold = 0;
    int underline = 0;
    int keepAttributes = 0;
    int italic = 0;
    int strike = 0;
    uint8_t explicitSize = 0;
    uint8_t isAddress = 0; // the inner part of an address
    int subscriptOn = 0;
    int superscriptOn = 0;
    uint8_t alignment = 255;
    int letterSpacing = 0; // per cent of the font size as the inline style gives it
    uint8_t isBase = 0;    // basefont
};

class CHtmlLinkElement : public CHtmlElement {
public:
    enum LinkKind : int { kBookmark = 1, kAddress = 2, kTitle = 3, kMail = 4, kTop = 5 };
    CHtmlLinkElement() : CHtmlElement(HEK_LINK) {}
    // Kind, address, name and target text; a target naming one of the four frame targets (case
    // ignored) gives its index.
    void Set(int kind, const QString& address, const QString& name, const QString& rel, const QString& rev,
             const QString& target);

    QString anchorName;
    QString address;
    int targetIndex = 0;
    QString targetText;
    TCField_Hyper* field = nullptr; // made by insertion, owned by the document's fields
    int linkKind = kAddress;
    QString rel, rev;
};

class CHtmlCenterElement : public CHtmlElement {
public:
    CHtmlCenterElement() : CHtmlElement(HEK_CENTER) {}
};

class CHtmlPhraseElement : public CHtmlElement {
public:
    CHtmlPhraseElement(int tag, bool on) : CHtmlElement(HEK_PHRASE), tag(tag), on(on ? 1 : 0) {}
    int tag;
    uint8_t on;
};
