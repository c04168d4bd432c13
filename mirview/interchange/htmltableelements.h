// The table, row and cell elements of the HTML tree and the halves that take their tags'
// attributes and inline style. Turning them into document tables (and writing them) comes with
// the table import and the writer. Single thread.
#pragma once

#include <vector>

#include "interchange/cssborderset.h"
#include "interchange/htmlelement.h"

class CHtmlDocumentElement;

class CHtmlTableElement : public CHtmlElement {
public:
    // Also resets the reader's count of nested table conversions.
    CHtmlTableElement();
    ~CHtmlTableElement() override;

    // Rows only; a FORM kept as a raw element first lends the table its direction (then refused).
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    bool GetSizeSpec(int& w, int& h) const override;
    TCFrame* InsertedTableFrame() const override { return documentFrame; }

    // The TABLE tag's attributes (absent ones null). frame, style and cols are not used.
    void SetTagAttributes(const QString* align, const QString* background, const QString* bgcolor,
                          const QString* bordercolor, const QString* bordercolordark, const QString* bordercolorlight,
                          const QString* cellspacing, const QString* cellpadding, const QString* frame,
                          const QString* heightText, const QString* styleText, const QString* widthText,
                          const QString* cols, const QString* borderText);

    int frameMargins[4] = {0, 0, 0, 0}; // left, top, right, bottom, twips
    int attrWidth = -999999;            // pixels; negative per cent
    int attrHeight = -999999;
    int alignment = -1;
    int32_t bgColor = -1;
    int32_t borderColor = -1;
    int32_t borderColorDark = -1;
    int32_t borderColorLight = -1;
    int border = 0;       // pixels
    int cellSpacing = 0;  // pixels
    int cellPadding = 0;  // pixels
    bool cellPaddingGiven = false; // the tag gave cellpadding (else the cells keep their margins)
    bool cellSpacingGiven = false;
    QString background;
    QString secondText;
    int secondBorderWidth = -1; // quarter points
    std::vector<int> columnWidths; // from col tags, pixels (-1 for "*" and per cent)
    CCssBorderSet borderSet;
    TCFrame* documentFrame = nullptr; // the table frame the insertion made, not owned
};

class CHtmlRowElement : public CHtmlElement {
public:
    CHtmlRowElement() : CHtmlElement(HEK_ROW) {}
    // Cells only.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    void SetAttributes(const QString* align, const QString* bgcolor, const QString* bordercolor,
                       const QString* valign, const QString* heightText);
    // Each cell child inherits the row's alignment, vertical alignment and colours.
    void PassAttributesToCells();

    QString alignText, valignText, bgColorText, borderColorText;
    int attrHeight = -999999; // pixels
    CCssBorderSet borderSet;
};

class CHtmlCellElement : public CHtmlElement {
public:
    // Spans below 1 become 1; border colours and pixel widths start from the root's cell defaults.
    CHtmlCellElement(int colspan, int rowspan, const CHtmlDocumentElement* root);
    explicit CHtmlCellElement(const CHtmlDocumentElement* root) : CHtmlCellElement(1, 1, root) {}

    // Anything but cells, rows and roots.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;
    bool GetSizeSpec(int& w, int& h) const override;

    void SetAttributes(const QString* align, const QString* backgroundText, const QString* bgcolor,
                       const QString* bordercolor, const QString* valignText, const QString* widthText,
                       const QString* heightText, bool hasNowrap);
    // A row's texts fill in where the cell has none of its own: alignment, vertical alignment and
    // colours.
    void InheritRowAttributes(const QString& rowAlign, const QString& rowValign, const QString& rowBgColor,
                              const QString& rowBorderColor);

    int column = 0;
    int row = 0;
    int insertPosA = 0;
    int insertPosB = 0;
    CCssBorderSet box; // what CSS rules and the style attribute say of the borders
    TCFrame* documentFrame = nullptr;
    int colspan = 1;
    int rowspan = 1;
    int attrWidth = -999999; // pixels; negative per cent
    int widthAlt = -999999;
    int attrHeight = -999999;
    int align = -1;
    int valign = 1;
    uint8_t valignGiven = 0; // 1 the valign attribute gave it, 2 the style attribute
    QString background;
    int32_t borderColor = -1;
    // Per side: colour; width in pixels (the root's defaults); width (twips as the inline style
    // reads it, quarter points where the writer fills it); padding (likewise); style code.
    int32_t leftColor = -1, rightColor = -1, bottomColor = -1, topColor = -1;
    int leftWidthPx = -1, rightWidthPx = -1, bottomWidthPx = -1, topWidthPx = -1;
    int leftWidth = -1, rightWidth = -1, bottomWidth = -1, topWidth = -1;
    int padLeft = -1, padRight = -1, padBottom = -1, padTop = -1;
    uint8_t paddingGiven = 0;
    int leftStyle = -1, rightStyle = -1, topStyle = -1, bottomStyle = -1;
    int innerLeft = 0, innerRight = 0, innerTop = 0, innerBottom = 0;
    int32_t bgColor = -1;
    uint8_t nowrap = 0;
    uint8_t gapColumn = 0;
    uint8_t gapRow = 0;
    QString pictureFile;
    CHtmlElement* paragraph = nullptr;
};
