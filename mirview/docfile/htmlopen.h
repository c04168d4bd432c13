// Opening an HTML file into a document.
#pragma once

#include <QString>

class CZelDoc;

// The file's HTML read into the document at the caret of its first view, shown in web layout.
// 1 when its tree was inserted, else 0 (no view, or the reader has told the user why).
int OpenHtmlDocument(CZelDoc& doc, const QString& path);
