// CCssBorderSet: what CSS says about the four borders of a box (colour, style and width per
// side, each with a code telling whether it was given), with its parsers and getters; and
// CCssBorderSetList, the style rules' sets looked up by selector. Single thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringView>

class CCssBorderSet {
public:
    enum Side : int { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
    static constexpr int16_t kColorGiven = 25;

    CCssBorderSet() = default;
    virtual ~CCssBorderSet() = default;

    // border: "none" first gives every side none (colour -1, style none, width 0); else each word
    // in turn is a colour, a style or a width for all four sides, until a word is none of them.
    bool ParseBorder(QStringView value);
    bool ParseBorderTop(QStringView value) { return ParseSide(kTop, value); }
    bool ParseBorderRight(QStringView value) { return ParseSide(kRight, value); }
    bool ParseBorderBottom(QStringView value) { return ParseSide(kBottom, value); }
    bool ParseBorderLeft(QStringView value) { return ParseSide(kLeft, value); }
    bool SetTopColor(QStringView v) { return SetColor(kTop, v); }
    bool SetRightColor(QStringView v) { return SetColor(kRight, v); }
    bool SetBottomColor(QStringView v) { return SetColor(kBottom, v); }
    bool SetLeftColor(QStringView v) { return SetColor(kLeft, v); }
    bool SetTopStyle(QStringView v) { return SetStyle(kTop, v); }
    bool SetRightStyle(QStringView v) { return SetStyle(kRight, v); }
    bool SetBottomStyle(QStringView v) { return SetStyle(kBottom, v); }
    bool SetLeftStyle(QStringView v) { return SetStyle(kLeft, v); }
    // One side's width: a CSS length (the keywords thin, medium and thick are refused).
    bool SetTopWidth(QStringView v) { return SetWidth(kTop, v); }
    bool SetRightWidth(QStringView v) { return SetWidth(kRight, v); }
    bool SetBottomWidth(QStringView v) { return SetWidth(kBottom, v); }
    bool SetLeftWidth(QStringView v) { return SetWidth(kLeft, v); }
    // border-color, border-style, border-width: up to four values in the CSS box order.
    bool ParseColors(QStringView value);
    bool ParseStyles(QStringView value);
    bool ParseWidths(QStringView value);

    // The document's border line type of a side's style; -1 when not given.
    int GetLineType(Side side) const;
    int GetTopLineType() const { return GetLineType(kTop); }
    int GetRightLineType() const { return GetLineType(kRight); }
    int GetBottomLineType() const { return GetLineType(kBottom); }
    int GetLeftLineType() const { return GetLineType(kLeft); }
    // The colour when given, else -1.
    int32_t GetColor(Side side) const;
    int32_t GetTopColor() const { return GetColor(kTop); }
    int32_t GetRightColor() const { return GetColor(kRight); }
    int32_t GetBottomColor() const { return GetColor(kBottom); }
    int32_t GetLeftColor() const { return GetColor(kLeft); }
    // Twips: 0 for a side styled none or hidden, thin 15, medium 20, thick 40, a length as CSS
    // converts it; -1 for a percentage or nothing given.
    int GetWidth(Side side) const;
    int GetTopWidth() const { return GetWidth(kTop); }
    int GetRightWidth() const { return GetWidth(kRight); }
    int GetBottomWidth() const { return GetWidth(kBottom); }
    int GetLeftWidth() const { return GetWidth(kLeft); }

    // Copies the other set's given slots: all of them with overwrite, else those not given here.
    void MergeFrom(const CCssBorderSet& other, bool overwrite);
    bool IsEmpty() const;

    uint32_t color[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    double width[4] = {-1.0, -1.0, -1.0, -1.0};
    QString name;
    // A background picture's address (url(...) of background or background-image); empty for none.
    QString picture;
    int16_t colorCode[4] = {-1, -1, -1, -1};
    int16_t styleCode[4] = {-1, -1, -1, -1};
    int16_t widthCode[4] = {-1, -1, -1, -1};

private:
    bool ParseSide(int side, QStringView value);
    bool SetColor(int side, QStringView value);
    bool SetStyle(int side, QStringView value);
    bool SetWidth(int side, QStringView value);
    // One word as a colour, a style or a width for the given sides; false when it is none.
    bool ApplyWord(QStringView word, const int* sides, int count);
};

class CCssBorderSetList {
public:
    // A named set joins the list (its index) unless one of that name exists: then its given slots
    // go over that one and -1 comes back (the caller keeps and deletes `set`). Unnamed: -1.
    int AddRule(std::unique_ptr<CCssBorderSet>& set);
    // The index of the first set of that name (case ignored); -1 for none or a blank name.
    int FindByName(QStringView name) const;
    CCssBorderSet* GetAt(int index) const;
    int GetCount() const { return int(m_sets.size()); }

private:
    std::vector<std::unique_ptr<CCssBorderSet>> m_sets;
};
