/*
 * Computes two texts for the index and contents dialogs: a sample run of a leader style, and the
 * preview of an index entry under its group letter.
 */
#include "fields/indexdialogs.h"

#include "fields/indexfields.h"

QString LeaderSample(int style)
{
    switch (style) {
    case 1: return QStringLiteral("..........");
    case 2: return QStringLiteral("----------");
    case 3: return QStringLiteral("_ _ ");
    case 4: return QString(5, QChar(0x00B7));
    case 5: return QString(5, QChar(0x2025));
    case 6: return QString(5, QChar(0x2026));
    case 7: return QString(5, QChar(0x00A8));
    case 8: return QString(5, QChar(0x3002));
    case 9: return QString(5, QChar(0x2500));
    case 10: return QString(5, QChar(0x2501));
    default: return {};
    }
}

QString TCIndexEntryDlg::Preview(const QString& main, const QString& sub, const QString& cross)
{
    if (main.isEmpty())
        return {};
    const char16_t first = main[0].unicode();
    // Up to 0xFF only a to z are raised, so é stays é; higher characters go through
    // IndexGroupLetterOfChar.
    const QChar letter(first > 0xFF ? IndexGroupLetterOfChar(first) : (first >= u'a' && first <= u'z' ? char16_t(first - 32) : first));
    QString out = QStringLiteral("\n[") + letter + QStringLiteral("]\n") + main;
    // A cross-reference text takes the place of the sample page number: apple with sub-heading red
    // ends in "red 1", and with the cross text "see fruit" in "red see fruit".
    if (sub.isEmpty() && cross.isEmpty())
        out += QStringLiteral(" 1");
    else if (sub.isEmpty())
        out += QStringLiteral("\n   ") + cross;
    else if (!cross.isEmpty())
        out += QStringLiteral("\n   ") + sub + QLatin1Char(' ') + cross;
    else
        out += QStringLiteral("\n   ") + sub + QStringLiteral(" 1");
    return out;
}
