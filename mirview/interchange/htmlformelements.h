// The form controls of the HTML tree (input, select, option, textarea) and the halves that take
// their tags' attributes. They become fields and control rectangles with the insertion, and tags
// again with the writer. Single thread.
#pragma once

#include <QStringList>

#include "interchange/htmlelement.h"

// Control kinds shared with the control rectangles of the document.
enum HtmlControlKind : int {
    kControlUnknown = 0, kControlCheckedBox = 1, kControlCheckBox = 2, kControlCheckedRadio = 3,
    kControlRadio = 4, kControlButton = 5, kControlText = 6, kControlTextArea = 7, kControlList = 8,
    kControlHidden = 9,
};

class CHtmlInputElement : public CHtmlElement {
public:
    CHtmlInputElement() : CHtmlElement(HEK_INPUT) {}
    // Reader: checked when the checked text is "1" (the tag handler passes "1" for its presence);
    // the kind from the type (none: text); the value; the size as a length, default 10.
    void SetFromAttributes(const QString* type, const QString* value, const QString* checked, const QString* size);
    // Writer.
    void Set(int kind, const QString& name, const QString& value, bool checked, int size);

    uint8_t checked = 0;
    int controlKind = kControlUnknown;
    QString name;
    QString value;
    int inputSize = 0;
    // Face, size, colour, weight and one more style value from a class style; -1 unset.
    int fontValues[5] = {-1, -1, -1, -1, -1};
};

class CHtmlSelectElement : public CHtmlElement {
public:
    CHtmlSelectElement() : CHtmlElement(HEK_SELECT) {}
    // Options only.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    void SetSize(const QString* text);

    int visibleRows = 1;
    int longestOption = 0;
    QStringList optionTexts;
    QString displayText;
    QString secondText;
};

class CHtmlOptionElement : public CHtmlElement {
public:
    CHtmlOptionElement() : CHtmlElement(HEK_OPTION) {}
    // Text only.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    void SetSelected(const QString* text) { selected = text ? 1 : 0; }

    uint8_t selected = 0;
};

class CHtmlTextAreaElement : public CHtmlElement {
public:
    CHtmlTextAreaElement() : CHtmlElement(HEK_TEXTAREA) {}
    // Text only.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    // Columns (default 20) and rows (default 1); a style declaring display none hides the element
    // and gives false.
    bool Set(const QString* cols, const QString* rows, const QString& styleText);

    int columns = 20;
    int rows = 1;
};
