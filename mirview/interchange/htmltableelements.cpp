#include "interchange/htmltableelements.h"

#include "interchange/htmlrawelement.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"

using htmlvalue::ParseHtmlColor;
using htmlvalue::ParseHtmlLength;

namespace {

// A positive pixel size in twips; per cent and unset pass through.
int SpecTwips(int pixels) { return pixels > 0 ? htmlvalue::PixelsToTwips(pixels) : pixels; }

} // namespace

CHtmlTableElement::CHtmlTableElement() : CHtmlElement(HEK_TABLE) { HtmlReaderState().tableNesting = 0; }

CHtmlTableElement::~CHtmlTableElement() = default;

bool CHtmlTableElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    if (child->kind == HEK_RAW) {
        const auto* raw = static_cast<const CHtmlRawElement*>(child.get());
        if (raw->tag == html::kTagForm && raw->innerText.isEmpty() && child->direction)
            direction = child->direction;
    }
    if (child->kind != HEK_ROW)
        return false;
    return CHtmlElement::AddChild(child);
}

bool CHtmlTableElement::GetSizeSpec(int& w, int& h) const
{
    w = SpecTwips(attrWidth);
    h = SpecTwips(attrHeight);
    return true;
}

void CHtmlTableElement::SetTagAttributes(const QString* align, const QString* backgroundText, const QString* bgcolor,
                                         const QString* bordercolor, const QString* bordercolordark,
                                         const QString* bordercolorlight, const QString* cellspacing,
                                         const QString* cellpadding, const QString*, const QString* heightText,
                                         const QString*, const QString* widthText, const QString*,
                                         const QString* borderText)
{
    const auto text = [](const QString* s) { return s ? QStringView(*s) : QStringView(); };
    if (align)
        alignment = htmlvalue::ParseHorzAlign(*align, 0);
    if (backgroundText)
        background = *backgroundText;
    bgColor = ParseHtmlColor(text(bgcolor));
    borderColor = ParseHtmlColor(text(bordercolor));
    borderColorDark = ParseHtmlColor(text(bordercolordark));
    borderColorLight = ParseHtmlColor(text(bordercolorlight));
    cellSpacing = ParseHtmlLength(text(cellspacing), 2);
    cellPadding = ParseHtmlLength(text(cellpadding), 3);
    cellPaddingGiven = cellpadding != nullptr;
    cellSpacingGiven = cellspacing != nullptr;
    attrHeight = ParseHtmlLength(text(heightText), -999999);
    attrWidth = ParseHtmlLength(text(widthText), -999999);
    border = ParseHtmlLength(text(borderText), 0);
    if (HtmlReaderState().tableBorder && border == 0)
        border = 1;
    if (border >= 1 && borderColor == -1 && borderColorDark == -1 && borderColorLight == -1)
        borderColor = 0;
}

bool CHtmlRowElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    return child->kind == HEK_CELL && CHtmlElement::AddChild(child);
}

void CHtmlRowElement::SetAttributes(const QString* align, const QString* bgcolor, const QString* bordercolor,
                                    const QString* valign, const QString* heightText)
{
    alignText = align ? *align : QString();
    bgColorText = bgcolor ? *bgcolor : QString();
    borderColorText = bordercolor ? *bordercolor : QString();
    valignText = valign ? *valign : QString();
    attrHeight = ParseHtmlLength(heightText ? QStringView(*heightText) : QStringView(), -999999);
}

void CHtmlRowElement::PassAttributesToCells()
{
    for (auto& c : children)
        if (c->kind == HEK_CELL)
            static_cast<CHtmlCellElement*>(c.get())->InheritRowAttributes(alignText, valignText, bgColorText,
                                                                          borderColorText);
}

CHtmlCellElement::CHtmlCellElement(int colspanValue, int rowspanValue, const CHtmlDocumentElement* root)
    : CHtmlElement(HEK_CELL), colspan(colspanValue < 1 ? 1 : colspanValue), rowspan(rowspanValue < 1 ? 1 : rowspanValue)
{
    if (!root)
        return;
    const int* d = root->cellDefaults;
    topColor = d[0];
    rightColor = d[1];
    bottomColor = d[2];
    leftColor = d[3];
    topWidthPx = d[4];
    rightWidthPx = d[5];
    bottomWidthPx = d[6];
    leftWidthPx = d[7];
}

bool CHtmlCellElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    if (child->kind == HEK_CELL || child->kind == HEK_ROW || child->kind == HEK_ROOT)
        return false;
    return CHtmlElement::AddChild(child);
}

bool CHtmlCellElement::GetSizeSpec(int& w, int& h) const
{
    w = SpecTwips(attrWidth);
    h = SpecTwips(attrHeight);
    return true;
}

void CHtmlCellElement::SetAttributes(const QString* alignText, const QString* backgroundText, const QString* bgcolor,
                                     const QString* bordercolor, const QString* valignText, const QString* widthText,
                                     const QString* heightText, bool hasNowrap)
{
    if (alignText)
        align = htmlvalue::ParseHorzAlign(*alignText, 0);
    if (valignText) {
        valign = htmlvalue::ParseVertAlign(*valignText);
        valignGiven = 1;
    }
    if (backgroundText)
        background = *backgroundText;
    bgColor = ParseHtmlColor(bgcolor ? QStringView(*bgcolor) : QStringView());
    borderColor = ParseHtmlColor(bordercolor ? QStringView(*bordercolor) : QStringView());
    attrWidth = ParseHtmlLength(widthText ? QStringView(*widthText) : QStringView(), -999999);
    attrHeight = ParseHtmlLength(heightText ? QStringView(*heightText) : QStringView(), -999999);
    nowrap = hasNowrap ? 1 : 0;
}

void CHtmlCellElement::InheritRowAttributes(const QString& rowAlign, const QString& rowValign,
                                            const QString& rowBgColor, const QString& rowBorderColor)
{
    if (!rowAlign.isEmpty() && align == -1)
        align = htmlvalue::ParseHorzAlign(rowAlign, 0);
    // The cell's own vertical alignment stays, as every browser shows it.
    if (!rowValign.isEmpty() && !valignGiven)
        valign = htmlvalue::ParseVertAlign(rowValign);
    if (!rowBgColor.isEmpty() && bgColor == -1)
        bgColor = ParseHtmlColor(rowBgColor);
    if (!rowBorderColor.isEmpty() && borderColor == -1)
        borderColor = ParseHtmlColor(rowBorderColor);
}
