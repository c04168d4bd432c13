/*
 * Fills the form control elements from attribute texts and limits which children they accept.
 * SetFromAttributes, SetSize and the text area's Set treat a null pointer as a missing attribute,
 * while the input's Set stores ready values unchanged. The AddChild overrides check the child's
 * kind and pass an accepted one to the base class, which takes ownership.
 */
#include "interchange/htmlformelements.h"

#include <QList>
#include <QStringList>

#include "interchange/htmlvalues.h"

void CHtmlInputElement::SetFromAttributes(const QString* type, const QString* valueText, const QString* checkedText,
                                          const QString* size)
{
    // Settled first, because the kind of a checkbox or radio below depends on it.
    checked = checkedText && *checkedText == QLatin1String("1") ? 1 : 0;
    if (!type) {
        controlKind = kControlText;
    } else {
        // A type that matches no branch, such as file, leaves controlKind as it was.
        const QString t = type->toLower();
        if (t == QLatin1String("checkbox"))
            controlKind = checked ? kControlCheckedBox : kControlCheckBox;
        else if (t == QLatin1String("radio"))
            controlKind = checked ? kControlCheckedRadio : kControlRadio;
        else if (t == QLatin1String("button") || t == QLatin1String("submit") || t == QLatin1String("reset"))
            controlKind = kControlButton;
        else if (t == QLatin1String("hidden"))
            controlKind = kControlHidden;
        else if (t == QLatin1String("text") || t.isEmpty())
            controlKind = kControlText;
    }
    value = valueText ? *valueText : QString();
    if (size)
        inputSize = htmlvalue::ParseHtmlLength(*size, 10);
}

void CHtmlInputElement::Set(int kind, const QString& nameText, const QString& valueText, bool isChecked, int size)
{
    controlKind = kind;
    name = nameText;
    value = valueText;
    checked = isChecked ? 1 : 0;
    inputSize = size;
}

bool CHtmlSelectElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    // A refused child never reaches the base class, so the caller still owns it.
    return child->kind == HEK_OPTION && CHtmlElement::AddChild(child);
}

void CHtmlSelectElement::SetSize(const QString* text)
{
    if (text)
        visibleRows = htmlvalue::ParseHtmlLength(*text, 1);
}

bool CHtmlOptionElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    return child->kind == HEK_TEXT && CHtmlElement::AddChild(child);
}

bool CHtmlTextAreaElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    return child->kind == HEK_TEXT && CHtmlElement::AddChild(child);
}

bool CHtmlTextAreaElement::Set(const QString* cols, const QString* rowsText, const QString& styleText)
{
    columns = cols ? htmlvalue::ParseHtmlLength(*cols, 20) : 20;
    rows = rowsText ? htmlvalue::ParseHtmlLength(*rowsText, 1) : 1;
    // For color:red; display : None the first part fails the name test and the second matches
    // after trimming, whatever its case.
    for (const QString& declaration : styleText.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        if (declaration.left(colon).trimmed().compare(QLatin1String("display"), Qt::CaseInsensitive) == 0
            && declaration.mid(colon + 1).trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            hidden = 1;
            return false;
        }
    }
    return true;
}
