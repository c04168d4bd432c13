// Elements of the HTML tree that the reader makes for lists, list items, the title, the
// background sound, style sheets (STYLE and LINK), frames and framesets. They write nothing;
// insertion turns lists into bullets and numbering and framesets into frames. Single thread.
#pragma once

#include "interchange/htmlelement.h"

class CHtmlListElement : public CHtmlElement {
public:
    explicit CHtmlListElement(int ordered) : CHtmlElement(HEK_LIST), ordered(ordered) {}
    int ordered; // 0 ul and dl, 1 ol
    int startNumber = 0; // an ol's start; 0 when it gives none
};

class CHtmlListItemElement : public CHtmlElement {
public:
    explicit CHtmlListItemElement(int bulletCode) : CHtmlElement(HEK_LIST_ITEM), bulletCode(bulletCode) {}
    // A li's type: 1 "disc", 2 "square", 6 "circle", 12 "1", 13 "a", 14 "A", 15 "i", 16 "I" (exact
    // case); 0 for anything else. dt is 40, dd 41.
    static int BulletCodeOfType(const QString* type);
    int bulletCode;
    int valueNumber = 0; // a li's value in an ordered list; 0 when it gives none
};

class CHtmlTitleElement : public CHtmlElement {
public:
    CHtmlTitleElement() : CHtmlElement(HEK_TITLE) {}
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
};

class CHtmlSoundElement : public CHtmlElement {
public:
    CHtmlSoundElement(const QString* src, const QString* loop);
    QString fileName;
    int loopCount = -1;
};

// A STYLE element: its text child is the style sheet.
class CHtmlStyleElement : public CHtmlElement {
public:
    CHtmlStyleElement() : CHtmlElement(HEK_STYLE) {}
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    // The text of the style sheet (its text children joined).
    QString SheetText() const;
};

// A LINK element: a linked style sheet's relation and address.
class CHtmlStyleLinkElement : public CHtmlElement {
public:
    CHtmlStyleLinkElement(const QString* href, const QString* rel);
    QString relation;
    QString address;
};

class CHtmlFrameElement : public CHtmlElement {
public:
    CHtmlFrameElement(const QString* name, const QString* src);
    QString name;
    QString source;
};

class CHtmlFramesetElement : public CHtmlElement {
public:
    // cols (unless "*") give columns, else rows give rows, else no sizes.
    CHtmlFramesetElement(const QString* cols, const QString* rows);
    // Comma-separated sizes: "n*" 0, "n%" -n, else n; at most 10; an empty piece ends the list.
    void ParseSizes(const QString& text);
    // The current child's rectangle (left, top, right, bottom) inside the frameset's rectangle.
    void GetChildRect(int out[4]) const;

    uint8_t columns = 0; // 1 columns, 0 rows
    int sizes[10] = {}; // pixels; 0 a star; negative per cent
    int sizeCount = 0;
    int rect[4] = {0, 0, 0, 0}; // twips
    int currentChild = 0;
};
