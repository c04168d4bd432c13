// TCPrintOptions: the print settings record, a typed view over the 584 bytes the options object
// keeps and writes to the settings file as one block. The print sheet writes the choices, the
// print job and its page loops read them and write the printer's device values back. The view
// owns nothing: it reads and writes the block it was given, so there is one copy of the settings.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

#include "framework/records.h"

class TCPrintOptions {
public:
    static constexpr size_t kSize = 584;
    static constexpr size_t kPathUnits = 256;
    static constexpr int kMaxPagesPerSheet = 25;

    // Offsets of the fields in the block (little-endian).
    enum Offset : size_t {
        kCopies = 0, kScalePercent = 2, kPreviewFirstPage = 4, kPreviewLastPage = 6, kFirstPageNumber = 8,
        kOddEvenPages = 10, kFitToPaper = 11, kReverseOrder = 13, kGridLayout = 14, kPagesPerSheet = 15,
        kPrintBoundDocuments = 16, kUseBanding = 17, kUseFirstPageNumber = 19, kHandoutLayout = 22,
        kSelectionOnly = 23, kDocumentPath = 24, kHeaderAlign = 536, kDpiX = 540, kDpiY = 544, kOffsetX = 548,
        kOffsetY = 552, kPrintableWidth = 556, kPrintableHeight = 560, kHeaderFlags = 564, kFixedResolution = 565,
        kFixedDpi = 566, kUpdateFields = 568, kCollate = 569, kTilePages = 570,
    };
    // Bits of headerFlags.
    enum : uint8_t { kHeaderFileName = 1, kHeaderFullPath = 2, kHeaderPageNumber = 4 };

    explicit TCPrintOptions(uint8_t* block) : m_p(block) {}
    // The program's own settings (those of the options object); a view on nothing before start-up.
    static TCPrintOptions Current();
    bool IsValid() const { return m_p != nullptr; }
    uint8_t* Data() const { return m_p; }

    // Every field at its default; reserved byte 12 is 1 as the options object has always written.
    void SetDefaults();
    // A block read from a settings file: the path is cut to 255 units and terminated, copies and
    // scale are at least 1, oddEvenPages 0 to 2 and pagesPerSheet 1 to 25 (damaged or foreign
    // values would otherwise reach the page loops as counts and divisors).
    void ClampLoaded();

    uint16_t copies() const { return U16(kCopies); }
    void setCopies(uint16_t v) { PutU16(kCopies, v); }
    uint16_t scalePercent() const { return U16(kScalePercent); }
    void setScalePercent(uint16_t v) { PutU16(kScalePercent, v); }
    int16_t previewFirstPage() const { return int16_t(U16(kPreviewFirstPage)); }
    void setPreviewFirstPage(int16_t v) { PutU16(kPreviewFirstPage, uint16_t(v)); }
    int16_t previewLastPage() const { return int16_t(U16(kPreviewLastPage)); }
    void setPreviewLastPage(int16_t v) { PutU16(kPreviewLastPage, uint16_t(v)); }
    int16_t firstPageNumber() const { return int16_t(U16(kFirstPageNumber)); }
    void setFirstPageNumber(int16_t v) { PutU16(kFirstPageNumber, uint16_t(v)); }
    uint8_t oddEvenPages() const { return m_p[kOddEvenPages]; }
    void setOddEvenPages(uint8_t v) { m_p[kOddEvenPages] = v; }
    uint8_t fitToPaper() const { return m_p[kFitToPaper]; }
    void setFitToPaper(uint8_t v) { m_p[kFitToPaper] = v; }
    bool reverseOrder() const { return m_p[kReverseOrder] != 0; }
    void setReverseOrder(bool v) { m_p[kReverseOrder] = v; }
    bool gridLayout() const { return m_p[kGridLayout] != 0; }
    void setGridLayout(bool v) { m_p[kGridLayout] = v; }
    int8_t pagesPerSheet() const { return int8_t(m_p[kPagesPerSheet]); }
    void setPagesPerSheet(int8_t v) { m_p[kPagesPerSheet] = uint8_t(v); }
    bool printBoundDocuments() const { return m_p[kPrintBoundDocuments] != 0; }
    void setPrintBoundDocuments(bool v) { m_p[kPrintBoundDocuments] = v; }
    bool useBanding() const { return m_p[kUseBanding] != 0; }
    void setUseBanding(bool v) { m_p[kUseBanding] = v; }
    bool useFirstPageNumber() const { return m_p[kUseFirstPageNumber] != 0; }
    void setUseFirstPageNumber(bool v) { m_p[kUseFirstPageNumber] = v; }
    bool handoutLayout() const { return m_p[kHandoutLayout] != 0; }
    void setHandoutLayout(bool v) { m_p[kHandoutLayout] = v; }
    bool selectionOnly() const { return m_p[kSelectionOnly] != 0; }
    void setSelectionOnly(bool v) { m_p[kSelectionOnly] = v; }
    QString documentPath() const;
    // Cut to 255 units, always terminated.
    void setDocumentPath(const QString& path);
    int32_t headerAlign() const { return I32(kHeaderAlign); }
    void setHeaderAlign(int32_t v) { PutI32(kHeaderAlign, v); }
    int32_t dpiX() const { return I32(kDpiX); }
    int32_t dpiY() const { return I32(kDpiY); }
    int32_t offsetX() const { return I32(kOffsetX); }
    int32_t offsetY() const { return I32(kOffsetY); }
    int32_t printableWidth() const { return I32(kPrintableWidth); }
    int32_t printableHeight() const { return I32(kPrintableHeight); }
    void setDpi(int32_t x, int32_t y)
    {
        PutI32(kDpiX, x);
        PutI32(kDpiY, y);
    }
    void setOffsets(int32_t x, int32_t y)
    {
        PutI32(kOffsetX, x);
        PutI32(kOffsetY, y);
    }
    void setPrintableSize(int32_t w, int32_t h)
    {
        PutI32(kPrintableWidth, w);
        PutI32(kPrintableHeight, h);
    }
    uint8_t headerFlags() const { return m_p[kHeaderFlags]; }
    void setHeaderFlags(uint8_t v) { m_p[kHeaderFlags] = v; }
    bool fixedResolution() const { return m_p[kFixedResolution] != 0; }
    void setFixedResolution(bool v) { m_p[kFixedResolution] = v; }
    uint16_t fixedDpi() const { return U16(kFixedDpi); }
    void setFixedDpi(uint16_t v) { PutU16(kFixedDpi, v); }
    bool updateFields() const { return m_p[kUpdateFields] != 0; }
    void setUpdateFields(bool v) { m_p[kUpdateFields] = v; }
    bool collate() const { return m_p[kCollate] != 0; }
    void setCollate(bool v) { m_p[kCollate] = v; }
    bool tilePages() const { return m_p[kTilePages] != 0; }
    void setTilePages(bool v) { m_p[kTilePages] = v; }

    // headerAlign for a position index of the sheet: 0..2 top left/centre/right, 3..5 bottom.
    static int32_t HeaderAlignForPosition(int position);

private:
    uint16_t U16(size_t off) const { return fw::GetU16(m_p + off); }
    void PutU16(size_t off, uint16_t v) { fw::PutU16(m_p + off, v); }
    int32_t I32(size_t off) const { return int32_t(fw::GetU32(m_p + off)); }
    void PutI32(size_t off, int32_t v) { fw::PutU32(m_p + off, uint32_t(v)); }

    uint8_t* m_p;
};
