/*
 * Builds HTML markup one tag at a time and turns finished text into bytes on disk. The Write
 * functions format through StartTagText or EndTagText and append the result to the caller's
 * buffer. Both formatters read and change one process-wide paragraph flag, so tags have to be
 * produced in document order for the line breaks to fall where they belong. Encoding and file
 * writing are separate steps that share nothing with that flag, and neither calls the other.
 */
#include "interchange/htmloutput.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool g_inParagraph = false;
// A negative value means no limit; otherwise WriteFileReplacing gives up after this many bytes.
qint64 g_failAfter = -1;

QString& ExportBaseName()
{
    // A function-local static is built on first use, so it does not depend on the initialisation
    // order of other files.
    static QString name;
    return name;
}

} // namespace

bool HtmlInParagraph() { return g_inParagraph; }
void SetHtmlInParagraph(bool on) { g_inParagraph = on; }

QString StartTagText(QStringView tag, QStringView attributeText, bool isEnd)
{
    QString text;
    if (tag == u"table") {
        // A table ends the paragraph state even without an end tag for p, so the tags after it
        // start on new lines again.
        g_inParagraph = false;
        text += QLatin1String("\r\n");
    } else if (!g_inParagraph && tag != u"html") {
        text += QLatin1String("\r\n");
    }
    // Set only after the break was decided: p itself still gets its line break, while a b that
    // follows stays on the same line.
    if (tag == u"p")
        g_inParagraph = true;
    if (isEnd) {
        text += QLatin1String("</");
    } else {
        // Outside a paragraph the text already ends with a break here, so the check prevents a
        // blank line.
        if (tag.startsWith(u"v:") && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1String("\r\n");
        text += QLatin1Char('<');
    }
    text += tag;
    if (!attributeText.isEmpty()) {
        // Accepts attribute text with or without its leading space; HtmlAttribute returns it with
        // one.
        if (attributeText.front() != QLatin1Char(' '))
            text += QLatin1Char(' ');
        text += attributeText;
    }
    text += QLatin1Char('>');
    return text;
}

QString EndTagText(QStringView tag)
{
    QString text;
    // The flag is read before p clears it, so the end tag of p stays on the line of its text and
    // the next tag starts a new one.
    if (!g_inParagraph && tag != u"script" && tag != u"td" && tag != u"tr")
        text += QLatin1String("\r\n");
    if (tag == u"p")
        g_inParagraph = false;
    text += QLatin1String("</");
    text += tag;
    text += QLatin1Char('>');
    return text;
}

void WriteStartTag(HtmlOutputBuffer& output, QStringView tag, QStringView attributeText)
{
    output.Write(StartTagText(tag, attributeText, false));
}

void WriteEndMarkTag(HtmlOutputBuffer& output, QStringView tag, QStringView attributeText)
{
    output.Write(StartTagText(tag, attributeText, true));
}

void WriteEndTag(HtmlOutputBuffer& output, QStringView tag) { output.Write(EndTagText(tag)); }

QString EscapeHtmlAttribute(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString HtmlAttribute(QStringView name, QStringView value)
{
    return QLatin1Char(' ') + name.toString() + QLatin1String("=\"") + EscapeHtmlAttribute(value) + QLatin1Char('"');
}

QString GetExportBaseName() { return ExportBaseName(); }
void SetExportBaseName(const QString& name) { ExportBaseName() = name; }

QByteArray EncodeHtmlUtf8(QStringView text)
{
    QByteArray out;
    // Three bytes per UTF-16 unit is the upper bound, since a surrogate pair spends two units on
    // four bytes.
    out.reserve(3 + text.size() * 3);
    out.append("\xEF\xBB\xBF", 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // For example D83D DE00 becomes U+1F600 and is written as F0 9F 98 80; the extra
            // increment skips the low half.
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    // QSaveFile writes beside the target and renames only on commit; a failed write is
    // cancelled, so the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    qint64 limit = bytes.size();
    // With a limit of 10 and 100 bytes to write, 10 go out and the size check below then cancels
    // the file. A limit at or above the size changes nothing.
    if (g_failAfter >= 0 && g_failAfter < limit)
        limit = g_failAfter;
    if (file.write(bytes.constData(), limit) != limit || limit != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Keeps the earlier limit, so nested scopes unwind to the value each of them found.
ScopedHtmlWriteFailure::ScopedHtmlWriteFailure(qint64 failAfterBytes) : m_before(g_failAfter)
{
    g_failAfter = failAfterBytes;
}

ScopedHtmlWriteFailure::~ScopedHtmlWriteFailure() { g_failAfter = m_before; }
