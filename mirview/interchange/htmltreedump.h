// Canonical text forms of an HTML element tree: one line per element, indented by depth, with
// the kind and the values that tell elements apart; and the tree's running text. For tests and
// diagnostics, so a difference reads as a diff. Any thread.
#pragma once

#include <QString>

class CHtmlElement;

// "kind key=value ..." per line; text as a quoted string with \n, \v, \t escaped.
QString HtmlTreeDump(const CHtmlElement& root);
// The text of the tree in document order; `blockBlanks` puts a blank around the elements that
// end a line of their own (paragraphs, items, cells, rows, tables, headings, breaks, layers).
QString HtmlTreeText(const CHtmlElement& root, bool blockBlanks);
