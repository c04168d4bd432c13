// The bytes of an HTML file as UTF-16 text: a byte-order mark decides UTF-8 or UTF-16, else the
// character set the page's own meta tags name, else UTF-8 when the bytes are valid UTF-8, else the
// system language's code page. Code pages go through ICU by name; EUC-JP has a table of its own.
// Stateless; any thread.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace html {

// Every pair of bytes, low byte first (or high byte first), as one character; an odd last byte
// is dropped. The caller passes the bytes after the mark.
QString DecodeUtf16Le(QByteArrayView bytes);
QString DecodeUtf16Be(QByteArrayView bytes);
// Bytes without a mark: see the file comment.
QString DecodeByCharset(QByteArrayView bytes);
// The code page the meta tags after "<head" name; 0 when they name none (or name one the table
// does not know).
int CharsetFromMetaTags(QByteArrayView bytes);
// The charset name of a content-type value such as "text/html; charset=euc-kr"; empty without.
QString CharsetFromContent(const QString& content);
// EUC-JP's JIS X 0208 pairs; any other high byte starts a pair that decodes to U+3013 (as do
// empty cells and a lone byte at the end).
QString DecodeEucJp(QByteArrayView bytes);
// Bytes of a Windows code page; a page ICU cannot read decodes as the system code page (949).
QString DecodeCodePage(QByteArrayView bytes, int codePage);
// The code page of the system language: Korean 949, Japanese 932, Chinese of the People's
// Republic 936, else 0 (the system code page).
int CodePageOfSystemLanguage();
// A whole file's bytes: a mark (EF BB BF, FF FE, FE FF) first, else DecodeByCharset.
QString DecodeHtmlBytes(QByteArrayView bytes);

} // namespace html
