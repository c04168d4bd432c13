// Glyph runs: one character node and its character attribute turned into the face, device size,
// style, colours and units to put on a device, and drawn with its marks, shadow, outline and
// metafile text tags. The font, colours and background mode are selected only when they differ
// from the last run selected (the run cache). User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "app/dispoptions.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCField;
class TCPage;
class TCTextAtt;
struct TCCharNode;

// Special face codes: the face is resolved by the font service, not the document's font table.
enum : uint16_t {
    kFaceJisExternal = 30100,
    kFaceTwoByteCode = 30200,
    kFaceComposedSyllable = 30400,
    kFaceComposedSyllableAlt = 30401,
    kFaceKind8Code = 30500,
    kFaceKind9Code = 30600,
};

// Run flags.
enum : uint8_t {
    kRunSpecialFace = 0x01,
    kRunTwoByteUnits = 0x02,
};

// One run as it is built and as it was last selected into a device.
struct GlyphRun {
    static constexpr int kMaxUnits = 256;

    uint16_t face = 0;
    uint16_t size = 0;        // twips while built, device pixels after BuildGlyphRun
    int16_t style = 0;        // attribute style without underline and strike-out
    int16_t escapement = 0;   // 0, or 2700 for a glyph turned in vertical writing
    int16_t ratio = 0;        // width ratio in percent; 0 and 100 natural
    uint8_t flags = 0;        // kRunSpecialFace, kRunTwoByteUnits
    std::array<uint16_t, kMaxUnits> text{};
    int32_t length = 0;
    int32_t bkMode = 1;
    uint32_t textColor = 0;
    uint32_t secondColor = 0; // shade colour, or the text colour when colours are reversed
    const fw::LogFont* font = nullptr;
    uint32_t codePages = 0;

    QString Text() const { return QString(reinterpret_cast<const QChar*>(text.data()), length); }
    void SetText(const QString& s);
};

// Where and how a page is drawn: device resolution, zoom, the device position of the page's
// top-left corner, the document and what the output shows. A document length v becomes
// MulDiv(v, dpi x zoom, 144000) device units, a position also gets the origin.
struct TCDrawContext {
    int dpiX = 96;
    int dpiY = 96;
    int zoom = 100;
    int originX = 0;
    int originY = 0;
    CZelDoc* doc = nullptr;
    DisplayOptionBits options;
    int pass = 0;         // 0 all frames, 1 first pass, 2 second pass
    int tagging = 0;      // 1 asks for metafile tagging
    int dcKind = 0;       // 4 metafile, 12 enhanced metafile, other values screen or printer
    int cleanOutput = 0;  // 1 leaves editing aids out
    int dcObjectType = 0; // the target's object type, stored by TCFrame::Draw (4, 12 or other)

    int ToDeviceX(int x, bool addOrigin = true) const
    {
        return fw::MulDiv(x, dpiX * zoom, 144000) + (addOrigin ? originX : 0);
    }
    int ToDeviceY(int y, bool addOrigin = true) const
    {
        return fw::MulDiv(y, dpiY * zoom, 144000) + (addOrigin ? originY : 0);
    }
    // A rectangle in page twips to device units (origin added).
    TRect ToDevice(const TRect& r) const
    {
        return TRect{ToDeviceX(r.left), ToDeviceY(r.top), ToDeviceX(r.right), ToDeviceY(r.bottom)};
    }
};

// The last run whose font, colours and background mode went into the device; shared by all
// drawing, reset by InitGlyphRun whenever drawing starts on a device.
GlyphRun& GlyphRunCache();

// Program-wide switches of glyph drawing, set by the page-to-picture rendering around one job.
struct TCRunDrawFlags {
    bool slideShowRendering = false; // pages drawn for the slide show or into pictures
    bool enhancedExport = false;     // pages written as pictures or metafiles
    int currentPageNumber = 1;       // the page being drawn (page-number fields)
};
TCRunDrawFlags& RunDrawFlags();

// What glyph runs ask of outside libraries and other subsystems; a null entry is "not available".
struct TCGlyphRunServices {
    // The external-character library: the unit that stands for a mapped external character.
    uint16_t (*jisUnit)(uint16_t code) = nullptr;
    // Version conversion: whether c is an extended Hanja, and its plane code.
    bool (*extendedHanjaCode)(uint16_t c, uint16_t* planeCode) = nullptr;
    // The glyph codes of an old composed syllable (one byte per unit).
    QByteArray (*composeOldHangulGlyphs)(uint32_t value, bool alternative) = nullptr;
    // The slide show's colour mapping of the active document, and whether it asks for text shadows.
    uint32_t (*mapShowColor)(uint32_t color) = nullptr;
    bool (*showTextShadows)() = nullptr;
    // The display colour of the field being drawn; kNoFieldColor (-1) for none.
    uint32_t (*fieldDisplayColor)(const TCField* field) = nullptr;
};
TCGlyphRunServices& GlyphRunServices();

// All ones in face, size, style, escapement, ratio and both colours: the next run reselects.
void InitGlyphRun(GlyphRun* run);
int GlyphRunFontDiffers(const GlyphRun* a, const GlyphRun* b);
int GlyphRunColoursDiffer(const GlyphRun* a, const GlyphRun* b);
int GlyphRunModeDiffers(const GlyphRun* a, const GlyphRun* b);

// 1 when the run holds something to draw. Orientation 0 horizontal, 1 vertical writing, other
// values vertical scaling without turned glyphs. The node's flags may change (composed syllables).
int BuildGlyphRun(TCDrawContext* ctx, TCCharNode* node, const TCTextAtt* att, GlyphRun* run, int orientation);

// Draw one node's run. Placement: 0 the size box stands on y, 1 baseline at y, 2 centred, 3 top.
void DrawGlyphRun(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset, TCCharNode* node,
                  const TCTextAtt* att, int placement);
void DrawGlyphRunMapped(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                        TCCharNode* node, const TCTextAtt* att, int placement);
// In vertical writing the placement's second byte pairs two characters on one position: 1 moves
// the glyph left, 2 right, by half its width + 1 pixel.
void DrawGlyphRunVertical(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                          TCCharNode* node, const TCTextAtt* att, int placement);
void DrawGlyphRunVerticalMapped(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                                TCCharNode* node, const TCTextAtt* att, int placement);
// The same, returning the width of the run's text in its font (twips).
int DrawGlyphRunMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                         TCCharNode* node, const TCTextAtt* att, int placement);
int DrawGlyphRunMappedMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                               TCCharNode* node, const TCTextAtt* att, int placement);
int DrawGlyphRunVerticalMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                                 TCCharNode* node, const TCTextAtt* att, int placement);
int DrawGlyphRunVerticalMappedMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent,
                                       int baselineOffset, TCCharNode* node, const TCTextAtt* att, int placement);

// Width in twips of an automatic-text node's formatted text (page number, date or time) as it is
// drawn on the current page; 0 for other nodes.
int MeasureAutoText(CZelDoc* doc, TCPage* page, const TCTextAtt* att, const TCCharNode* node);

// Puts a run's units on the device at (x, y), the text's top edge.
void DrawTextAt(fw::DC& dc, TCDrawContext* ctx, int x, int y, const uint16_t* text, int n, const TCTextAtt* att,
                int size, bool twoByte);
// One unit as code-page text.
void DrawAnsiTextAt(fw::DC& dc, uint16_t code, int x, int y);
int GetFontCodePage(const fw::DC& dc, int defaultCodePage, uint16_t code);
// Paragraph-end (10) and line-break (11) marks.
void DrawMarkSymbol(fw::DC& dc, uint16_t code, int x, int y, bool vertical, uint32_t color);
// The engraved rule of a page break (form feed) in a line.
void DrawPageBreakRule(fw::DC& dc, int x, int y, int length, int height, bool vertical);
// Gap in device pixels between the largest size of nodes [0, count) and its font's ascent.
int GetRunTopGap(fw::DC& dc, TCDrawContext* ctx, const TCCharNode* nodes, int count);

