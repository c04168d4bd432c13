// CDrawKeywordReader: reads a text file in the private drawing keyword vocabulary that the RTF
// writer puts into its drawing-object groups, and builds from it a drawing object, or a new frame
// of a document holding one. The file is outside input: every count is checked against the bytes
// left before anything is allocated for it.
//
// One reader per file, on the caller's stack; user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "framework/gdi/dc.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCDrawObj;
class TCFrame;

// The picture settings a "\timg" group carries (no picture bytes travel).
struct TCDrawPictureSettings {
    int32_t vectorFlag = 0;
    int16_t displayFlag = 0, fog = 0, brightness = 0, contrast = 0, sharpness = 0, dispersion = 0;
    int32_t background = -1;
    int32_t pictureId = 0;
    TRect crop;
    int32_t colourLow = 0, colourHigh = 0, widthLow = 0, widthHigh = 0, size = 0, scaleFlag = 0;
    int32_t key = 0;
    int16_t handle = 0;
    int16_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    int16_t unitsPerInch = 0;
    int32_t reserved = 0, checksum = 0, enhanced = 0, vectorSize = 0;
    int32_t dataSize = 0;
    std::vector<uint8_t> data;
};

class CDrawKeywordReader {
public:
    // Error codes of an array whose element keyword is wrong or whose count cannot be there.
    enum : int { kBadValue = 8003, kBadPair = 8004, kBadTripleX = 8005, kBadTripleY = 8006, kBadTripleType = 8007 };

    explicit CDrawKeywordReader(const QString& path);
    ~CDrawKeywordReader();
    CDrawKeywordReader(const CDrawKeywordReader&) = delete;
    CDrawKeywordReader& operator=(const CDrawKeywordReader&) = delete;

    // Reads the whole text into the values below.
    void Parse();
    // A new frame of the document holding the described object (not yet placed), or null.
    std::unique_ptr<TCFrame> CreateFrame(CZelDoc* doc);
    // The described object alone, or null.
    std::unique_ptr<TCDrawObj> CreateDrawObject();

    bool HasText() const { return !m_bytes.isEmpty(); }
    // The codes of the array errors met, in order (each was also shown).
    const std::vector<int>& Errors() const { return m_errors; }

    // ---- parsed values (defaults as a file without them gives) ----
    int32_t m_kind = -1, m_subStyle = -1, m_shapeCode = -1;
    int32_t m_frameLeft = -1, m_frameTop = -1, m_frameRight = -1, m_frameBottom = -1;
    int32_t m_pageX = -1, m_pageY = -1, m_columnX = -1, m_columnY = -1, m_marginX = -1, m_marginY = -1;
    int32_t m_runAround = -1, m_attach = -1, m_anchored = 1, m_direction = 1;
    uint8_t m_penPattern = 255;
    int32_t m_penStyle = -1, m_endLineShape = -1, m_penWidth = -1;
    uint32_t m_penFore = 0, m_penBack = 0;
    uint8_t m_brushPattern = 255;
    int32_t m_brushStyle = -1, m_brushAngle = -1, m_brushXRatio = -1, m_brushYRatio = -1, m_brushDepth = -1;
    uint32_t m_brushFore = 0, m_brushBack = 0;
    std::vector<uint32_t> m_spectrum;
    uint8_t m_shadePattern = 255;
    int16_t m_shadeSide = -1, m_shadeCeil = -1;
    int32_t m_shadeView = 0;
    uint32_t m_shadeColour = 0;
    int32_t m_startArrow = 0, m_endArrow = 0, m_roundValue = 0;
    int32_t m_cornerCount = -1;
    std::vector<TPoint> m_corners;
    int32_t m_pointCount = -1;
    std::vector<TPoint> m_points;
    struct Triple {
        int32_t x = 0, y = 0;
        uint8_t type = 0;
    };
    std::vector<Triple> m_linePath, m_piecePath, m_facePath;
    std::vector<TPoint> m_reshapePath, m_connectPositions, m_linkerPairs;
    std::vector<int32_t> m_connectInfo;
    int32_t m_curveFlag = 0, m_closeFlag = 0, m_modifyFlag = 0, m_wingSize = 0, m_tagPosition = 0;
    TRect m_boundary, m_margin, m_textMargin, m_textPosition;
    bool m_hasTextPosition = false;
    int32_t m_blockArrow[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_srcFrameId = 0, m_srcStyle = 0, m_dstFrameId = 0, m_dstStyle = 0, m_fixedInfo = 0;
    int32_t m_pointOffsetCount = 0;
    std::vector<TPoint> m_pointOffsets;
    fw::LogFont m_font;
    int32_t m_textColour = 0, m_textBack = 0;
    QString m_text;
    QString m_styleText;
    int32_t m_shape = 0, m_align = 0, m_charSpace = 0, m_lineSpace = 0, m_invert = 0;
    // Guide points: left-top, right-top, right-bottom, left-bottom.
    TPoint m_guides[4];
    std::unique_ptr<TCDrawPictureSettings> m_picture;

private:
    struct Token {
        QByteArray text;
        bool controlWord = false;
        bool semicolon = false;
        QByteArray word;  // a control word without its value
        int32_t value = 0;
        bool end = false; // no token: the text has ended
    };
    Token Next();
    int Lookup(const QByteArray& word) const;
    void Apply(int index, int32_t value);
    // Reads count elements; each of its keywords must match. False (and the code shown) otherwise.
    bool ReadValues(int count, int keyword, int code, std::vector<int32_t>& out);
    bool ReadPairs(int count, int kx, int ky, std::vector<TPoint>& out);
    bool ReadTriples(int count, int kx, int ky, int kt, std::vector<Triple>& out);
    bool CountFits(int64_t count, int perElement) const;
    void Fail(int code);
    void ReadPicture(int32_t size);
    void Load(const QString& path);
    std::unique_ptr<TCDrawObj> MakeObject(bool forFrame);
    void FillObject(TCDrawObj& obj, bool forFrame);

    QString m_path;
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    int m_depth = 0;
    std::vector<int> m_errors;
};
