// Opening an HTML file into a document.
#pragma once

#include <QString>

class CZelDoc;

// The file's HTML read into the document at the caret of its first view, shown in web layout.
// 1 when its tree was inserted, else 0 (no view, or the reader has told the user why).
// With a base address (a page fetched from the web into a temporary file) the document takes
// that address as its location and keeps no path name, so its pictures come from the web and
// the temporary file is never saved over.
int OpenHtmlDocument(CZelDoc& doc, const QString& path, const QString& base = QString());
