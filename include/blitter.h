// blitter: a bitmap drawn onto any device context with one colour treated as transparent, or
// with a separate mask, optionally stretched. The context keeps its own packed DIB copies of the
// image and of a one-bit mask (bit 1 opaque, 0 transparent), reduces the image to the screen's
// colours by error diffusion when the screen shows 256 colours or fewer, and brackets every
// drawing with two metafile comment records so that a metafile reader can find the picture.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

#include "framework/gdi/dc.h"

class CZelDC : public fw::DC {
public:
    CZelDC();
    ~CZelDC() override;

    // Takes a copy of the image and makes the mask: from the mask bitmap when given (its black
    // pixels are transparent; same size as the image), else from the transparent colour.
    // Returns 1, or 0 when there is no image or the image or mask cannot be made (then nothing is
    // kept and drawing does nothing).
    int SetBitmap(const QImage* image, const QImage* mask = nullptr);
    // A new transparent colour rebuilds the mask (and the image's transparent pixels).
    void SetColor(fw::COLORREF color);
    fw::COLORREF GetColor() const { return m_color; }

    // Draws the source rectangle (sx, sy as StretchDIBits takes them: rows counted from the
    // bottom of the picture) at the same size, or stretched to the destination. Returns the
    // result of drawing the image, 0 without image or mask.
    int Draw(fw::DC* target, int x, int y, int width, int height, int sx, int sy);
    int DrawStretch(fw::DC* target, int x, int y, int width, int height, int sx, int sy, int sw, int sh);

    // The packed DIBs kept (empty when none).
    const std::vector<uint8_t>& ImageDib() const { return m_image; }
    const std::vector<uint8_t>& MaskDib() const { return m_mask; }

    // The fixed colour tables (RGBQUAD order: blue, green, red, 0).
    static const std::vector<uint32_t>& Palette16();
    static const std::vector<uint32_t>& Palette256();

protected:
    // Planes × bits per pixel of the screen context.
    virtual int ScreenDepth() const;

private:
    bool MakeImage(const QImage& source);
    bool MakeMaskFromColour();
    bool MakeMaskFromBitmap(const QImage& mask);

    fw::COLORREF m_color = 0;
    std::vector<uint8_t> m_source; // the image as read, before transparent pixels turn white
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_mask;
};
