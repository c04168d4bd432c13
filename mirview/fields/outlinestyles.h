// Automatic outline styles: a document without outline headings gets the outline styles of its
// levels on its numbered paragraphs (by their outline level) or, when none is numbered, on its
// paragraphs of larger type (the larger the type, the higher the level); each style then takes
// the fonts and size its paragraphs had. User-interface thread only.
#pragma once

class CZelDoc;
class TCCharNodeArray;
class TCTextAttArray;

// The outline style of level n is the style named by string 21025 followed by n; only styles that
// exist are used.
void AssignOutlineStyles(CZelDoc* doc, int maxLevel);
// The type size in points of a paragraph whose first line's text is all of one size larger than
// the base (character attribute 0's first size); 0 otherwise.
int UniformParagraphSize(CZelDoc* doc, const TCTextAttArray& atts, const TCCharNodeArray* nodes);
