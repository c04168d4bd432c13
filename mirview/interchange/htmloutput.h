// The output layer of the HTML writer: the growable markup buffer, the tag writers that keep one
// line-break discipline (tags on a new line, except inside a paragraph, whose text flows on one
// line), the escaping of text and attribute values, and the file step: UTF-8 with a byte-order
// mark, written beside the target and put in its place only when complete.
// User-interface thread only; the in-paragraph flag and the export base name are process-wide.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "interchange/htmltextbuffer.h"

class HtmlOutputBuffer {
public:
    explicit HtmlOutputBuffer(qsizetype capacity) : m_text(capacity) {}
    void Write(QStringView text) { m_text.Append(text); }
    const QString& Text() const { return m_text.Text(); }

private:
    CHtmlTextBuffer m_text;
};

// The start tag text: a line break in front unless inside a paragraph (a table always gets one
// and ends the paragraph state; p starts it); VML tags ("v:...") always start a line. With
// isEnd, "</tag" is written with the start tag's line rules.
QString StartTagText(QStringView tag, QStringView attributeText, bool isEnd);
// "</tag>", with a line break in front unless inside a paragraph or the tag is script, td or tr.
QString EndTagText(QStringView tag);
void WriteStartTag(HtmlOutputBuffer& output, QStringView tag, QStringView attributeText = {});
void WriteEndMarkTag(HtmlOutputBuffer& output, QStringView tag, QStringView attributeText = {});
void WriteEndTag(HtmlOutputBuffer& output, QStringView tag);
// The in-paragraph flag of the tag writers (0 at start; not reset between exports).
bool HtmlInParagraph();
void SetHtmlInParagraph(bool on);

// Text for an attribute value in double quotes: & < > and " as entities.
QString EscapeHtmlAttribute(QStringView text);
// ` name="value"` with the value escaped.
QString HtmlAttribute(QStringView name, QStringView value);

// The file's base name without folder and extension; names the pictures folder of an export.
QString GetExportBaseName();
void SetExportBaseName(const QString& name);

// UTF-8 with the mark EF BB BF: a surrogate pair as one 4-byte sequence, a lone surrogate as
// U+FFFD (EF BF BD).
QByteArray EncodeHtmlUtf8(QStringView text);

// Writes the bytes to a temporary file beside the target and renames it over the target; on any
// failure the target is untouched and the temporary file is gone. The failure hook lets tests
// stop the write after n bytes (a full disk).
bool WriteFileReplacing(const QString& path, const QByteArray& bytes);
struct ScopedHtmlWriteFailure {
    explicit ScopedHtmlWriteFailure(qint64 failAfterBytes);
    ~ScopedHtmlWriteFailure();
    ScopedHtmlWriteFailure(const ScopedHtmlWriteFailure&) = delete;
    ScopedHtmlWriteFailure& operator=(const ScopedHtmlWriteFailure&) = delete;
    qint64 m_before;
};
