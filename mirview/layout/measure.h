// Fonts and character measurement of the typesetter. Widths are twips: a character is measured
// on the program's screen context with a font whose pixel height is its size in twips, so the
// pixel width is the width in twips. Fonts come from the document's font table and are shared
// through its font cache; a font-linking service, when one is installed, supplies a face for
// characters the chosen face lacks. User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "model/fontcache.h"

namespace fw {
class DC;
}
class CZelDoc;
struct TCCharNode;
class TCCharNodeArray;
class TCLine;
class TCPage;
class TCTextAtt;

// The system's font linking: which code pages a character needs and a font covers, and a font
// mapped for code pages the chosen one lacks. Absent, no linking takes place.
class TCFontLinkService {
public:
    virtual ~TCFontLinkService() = default;
    virtual uint32_t GetCharCodePages(uint16_t ch) = 0;
    virtual uint32_t GetFontCodePages(fw::DC& dc, const fw::LogFont& font) = 0;
    // The mapped font's record; the service keeps nothing for the caller to release.
    virtual std::optional<fw::LogFont> MapFont(fw::DC& dc, uint32_t codePages, uint16_t ch) = 0;
};

// What measurement asks of subsystems built elsewhere; a null hook measures 0.
struct TCMeasureHooks {
    // While slide shows are drawn, fonts are made antialiased.
    bool (*slideShowRendering)() = nullptr;
    // The width (or with `height` the height) with margins of the frame with that id, in twips.
    // Null: the frame found by id gives its outer extent.
    bool (*objectExtent)(CZelDoc* doc, int32_t frameId, bool height, int32_t* out) = nullptr;
    // The text of a page-number field node showing a page number, and of a date/time field node.
    QString (*formatPageNumber)(CZelDoc* doc, const TCCharNode& node, int number) = nullptr;
    QString (*formatDateTimeField)(CZelDoc* doc, const TCCharNode& node, const TCTextAtt& att) = nullptr;
    // The number of the page the renderer is drawing.
    int (*renderedPageNumber)() = nullptr;
    // The text of a note reference node and whether it is drawn raised.
    QString (*noteReferenceText)(CZelDoc* doc, const TCCharNode& node, bool* raised) = nullptr;
    // Lays the line's paragraph out again (the composer).
    void (*composeParagraph)(CZelDoc* doc, TCLine* line) = nullptr;
};

TCFontLinkService* GetFontLinkService();
void SetFontLinkService(TCFontLinkService* service);
TCMeasureHooks& MeasureHooks();

// The font of face `face` (in/out: a linked face replaces it when a node is given) at a size with
// style bits, width ratio and escapement; codePages asks for font linking. Null when none can be
// made; internal errors 1202 and 1203 without a document or font table.
TCFontHandle GetRunFont(CZelDoc* doc, TCCharNode* node, uint16_t& face, uint16_t size, uint16_t style,
                        uint16_t ratio, uint16_t escapement, uint32_t codePages);
// The font of a special face code; internal errors 1204 and 1205 without a document or font table.
TCFontHandle GetSpecialRunFont(CZelDoc* doc, int code, uint16_t size, uint16_t style, uint16_t ratio,
                               uint16_t escapement);
// Advance of the code in the device's current font minus its overhang; 0 when it cannot be read.
int GetCharWidthOnDevice(fw::DC& dc, uint32_t code, bool ansi);

// Width in twips of one character of attribute `att`; node and nodes may be null.
int MeasureCharsWithAttr(CZelDoc* doc, const TCTextAtt& att, uint32_t code, const TCCharNode* node,
                         const TCCharNodeArray* nodes, int index);
// Width in twips of one node (or with heightFlag the height of an object); internal error 1200
// without a document or node.
int GetCharNodeWidth(CZelDoc* doc, TCPage* page, const TCCharNode* node, const TCCharNodeArray* nodes, int index,
                     bool heightFlag);
// Width of a string: spaces half the size, other units measured.
int MeasureFieldText(CZelDoc* doc, const QString& text, uint16_t face, uint16_t size, uint16_t style, uint16_t ratio);
// Width of a page-number (flag 0x10) or date/time (flag 0x20) field node's text; page is the page
// it stands on, null or a master page for the page being drawn.
int MeasureFieldNode(CZelDoc* doc, TCPage* page, const TCTextAtt& att, const TCCharNode& node);
// Total width of the first `count` units of text in the attribute's Latin font, with each unit's
// advance in `advances` (all 0 when the text cannot be measured).
int MeasureStringAdvances(CZelDoc* doc, const TCTextAtt& att, int count, const QString& text,
                          std::vector<int>& advances);

// Width of the node at an index of a line: characters as GetCharNodeWidth, in-text objects by
// their width, floating objects 0.
int GetCharNodeAdvance(CZelDoc* doc, const TCLine* line, int index);
// Size of the node at an index: an object's frame height, else the Hangul size for codes above
// 0xFF and the Latin size for the others.
int GetCharNodeSize(CZelDoc* doc, const TCLine* line, int index);
// The x position of a node of a laid-out line, composing its paragraph first when the line's
// positions are not current; 0 when the line is not laid out.
int GetCharOffsetInLine(CZelDoc* doc, TCLine* line, int index);
// The line's extra spacing under its paragraph attribute, with the paragraph's space after on its
// last line unless noAfter; 0 for body text on the form grid.
int GetLineSpacingExtra(CZelDoc* doc, const TCLine* line, bool noAfter);
