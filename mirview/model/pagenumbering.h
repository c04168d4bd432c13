// Page numbering: the document's list of page-number formats, each covering a range of body
// pages (position, look, numbering style, prefix and suffix, the number its first page shows),
// the page-number text and drawing, and the merge of a new format into the list. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "model/modeltypes.h"

namespace fw {
class Archive;
}

// One 320-byte format, laid out as stored.
class TCPageNumberFormat {
public:
    static constexpr size_t kSize = 320;
    static constexpr uint16_t kRuleFlag = 0x0004;

    TCPageNumberFormat() { SetDefault(); }
    explicit TCPageNumberFormat(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_b.begin()); }
    void SetDefault();

    int16_t GetStart() const { return I16(0); }
    void SetStart(int v) { PutU16(0, uint16_t(v)); }
    int16_t GetLength() const { return I16(2); }
    void SetLength(int v) { PutU16(2, uint16_t(v)); }
    int16_t GetStartNumber() const { return I16(4); }
    void SetStartNumber(int v) { PutU16(4, uint16_t(v)); }
    uint8_t GetVerticalPos() const { return m_b[6]; }
    void SetVerticalPos(uint8_t v) { m_b[6] = v; }
    uint8_t GetAlignment() const { return m_b[7]; }
    void SetAlignment(uint8_t v) { m_b[7] = v; }
    uint16_t GetDistance() const { return U16(8); }
    void SetDistance(uint16_t v) { PutU16(8, v); }
    uint16_t GetFlags() const { return U16(10); }
    void SetFlags(uint16_t v) { PutU16(10, v); }
    uint16_t GetSize() const { return U16(12); }
    void SetSize(uint16_t v) { PutU16(12, v); }
    uint16_t GetStyle() const { return U16(14); }
    void SetStyle(uint16_t v) { PutU16(14, v); }
    uint8_t GetNumberStyle() const { return m_b[16]; }
    void SetNumberStyle(uint8_t v) { m_b[16] = v; }
    uint8_t GetRuleWidth() const { return m_b[18]; }
    void SetRuleWidth(uint8_t v) { m_b[18] = v; }
    uint32_t GetRuleColor() const { return U32(24); }
    void SetRuleColor(uint32_t v) { PutU32(24, v); }
    uint32_t GetTextColor() const { return U32(28); }
    void SetTextColor(uint32_t v) { PutU32(28, v); }
    QString GetPrefix() const { return Text(32, 40); }
    QString GetSuffix() const { return Text(112, 40); }
    QString GetFaceName() const { return Text(192, 32); }
    // Clears the field and writes the text when it fits with its terminator; a longer one is cut
    // to the field's length less two.
    void SetPrefix(const QString& t) { SetText(32, 40, t); }
    void SetSuffix(const QString& t) { SetText(112, 40, t); }
    void SetFaceName(const QString& t) { SetText(192, 32, t); }

    const uint8_t* data() const { return m_b.data(); }
    bool operator==(const TCPageNumberFormat& o) const { return m_b == o.m_b; }

private:
    uint16_t U16(size_t off) const;
    int16_t I16(size_t off) const { return int16_t(U16(off)); }
    uint32_t U32(size_t off) const;
    void PutU16(size_t off, uint16_t v);
    void PutU32(size_t off, uint32_t v);
    QString Text(size_t off, size_t units) const;
    void SetText(size_t off, size_t units, const QString& t);
    std::array<uint8_t, kSize> m_b{};
};

// What drawing a page number needs of the printing services: measuring and drawing a sample text
// and drawing a straight line, in device units.
class TCPageNumberTarget {
public:
    virtual ~TCPageNumberTarget() = default;
    virtual int MeasureSampleText(const QString& text, int height, uint16_t style, const QString& face) = 0;
    virtual void DrawStraightLine(int x1, int y1, int x2, int y2, int width, uint32_t color) = 0;
    // Centred on one line in the box, no width ratio, transparent background; an empty face means
    // the default face.
    virtual void DrawSampleText(const TRect& box, const QString& text, int height, uint16_t style, uint32_t color,
                                const QString& face) = 0;
};

class TCPagination {
public:
    static constexpr uint32_t kTag = 0x11012100;
    static constexpr int kReadFailedMessage = 9609;
    static constexpr int kRepairedMessage = 9608;

    // Options 0 and one default format.
    TCPagination() { Reset(); }
    TCPagination(const TCPagination&) = delete;
    TCPagination& operator=(const TCPagination&) = delete;

    void Reset();
    void SetFormatIndex(int i);
    int GetCount() const { return int(m_entries.size()); }
    TCPageNumberFormat* GetFormat(int i);
    const TCPageNumberFormat* GetFormat(int i) const;
    // The format whose range holds the page; the first format when none does.
    const TCPageNumberFormat* FindFormat(int page) const;
    // The number shown on a page (0 when none).
    int GetPageNumber(int page, int pageCount) const;
    static int GetRangeEnd(const TCPageNumberFormat& f, int defaultEnd);
    static void SetPrefix(TCPageNumberFormat& f, const QString& text) { f.SetPrefix(text); }
    static void SetSuffix(TCPageNumberFormat& f, const QString& text) { f.SetSuffix(text); }
    static void SetFaceName(TCPageNumberFormat& f, const QString& text) { f.SetFaceName(text); }

    // Prefix, number in the format's style and suffix; returns the text's length. For style 8
    // above 15 the number alone also goes to `alternate` (drawn with a special font).
    static int BuildPageNumberText(const TCPageNumberFormat& f, QString& out, QString* alternate, int number,
                                   bool withPrefix, bool withSuffix, int total);
    // Draws the number beside the reference rectangle; scale turns twips into device units.
    static void DrawPageNumber(const TCPageNumberFormat& f, TCPageNumberTarget* target, const TRect& ref, int number,
                               double scale, bool parity);

    // Puts a format over its range (or over the whole document), splitting, trimming and
    // renumbering the formats around it so the ranges stay contiguous.
    void SetFormat(const TCPageNumberFormat& f, bool wholeDocument);
    void CopyFrom(const TCPagination& other);
    int IsEqual(const TCPagination* other) const;
    // Raises unset starts to 1; the index of the first format starting at or after f's start.
    int FindInsertIndex(const TCPageNumberFormat& f);

    // Element 0x11012100 with the formats as its tail. A stored count of 0 or a size other than
    // 320 resets the list after message 9608; a record that cannot be read shows message 9609 and
    // throws fw::UserException.
    void Serialize(fw::Archive& ar);

    uint8_t m_optionA = 0;
    uint8_t m_optionB = 0;
    uint16_t m_optionC = 0;

    // Exchanges the formats with a list kept elsewhere (undo keeps the document's formats so).
    void SwapEntries(std::vector<TCPageNumberFormat>& other) { m_entries.swap(other); }

private:
    std::vector<TCPageNumberFormat> m_entries;
};
