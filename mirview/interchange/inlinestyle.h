// The style attribute of an imported element: its declarations read onto the element by kind
// (pictures, tables, cells, rows, character spans, paragraphs, layers and the common part of
// every element). User-interface thread (font names go through the document's font table).
#pragma once

#include <QString>

class CHtmlElement;
class TCZelOp;

// Applies every declaration of `styleText` the reader understands; `op` gives the document whose
// font table resolves face names (none: faces are left alone).
void ApplyInlineStyle(TCZelOp* op, CHtmlElement& element, const QString& styleText);
