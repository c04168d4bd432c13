// The text of a range as the spelling checker and the summary see it: the range's characters with
// every node that is not text dropped (its place remembered) and line breaks written CR LF, with
// the offsets of that text mapped back onto the range so that a replacement lands on the right
// characters. Also the narrowing of a range to its run of plain, checkable text.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "caret/position.h"

class CZelDoc;
class TCZelOp;

class TCRangeText {
public:
    TCRange m_range;
    // The character that stands for nodes that are not text (0: none).
    char16_t m_skipChar = 0;
    // The range's characters, LF for each line break, without the skip characters.
    std::vector<char16_t> m_raw;
    // The raw indexes from which a skip character was taken out (one entry per character).
    std::vector<uint16_t> m_skipPositions;
    // The raw characters with each LF written CR LF.
    QString m_text;
    // Offsets into m_text of what a replacement replaces.
    int m_start = 0;
    int m_end = 0;

    // Fills the raw characters, the skip positions and the text; false for an empty range or when
    // the range does not give all of its characters.
    bool Extract();
    // Replaces the text between two offsets of m_text with the first `length` characters of the
    // string, keeping the replaced characters' attributes; message 9700 on failure. The range
    // ends collapsed at its start.
    bool Replace(const char16_t* string, int length, int start, int end);
    bool ReplaceWithString(const QString& string, int start, int end);
    // m_start and m_end from offsets of m_text to offsets of the range (CR LF counts one, each
    // skipped node one more).
    void ToRawOffsets();
    // An index of the raw characters as an offset of the range.
    int ToRawIndex(int index) const;
    // The range collapsed at the caret (a text block's anchor end, the block cleared), or at the
    // start of the document without a text caret; the caret is hidden.
    bool SetFromCaret(TCZelOp* op);

    static bool IsLatin1Only(const QString& string);
    // Whether the text survives the Korean code page: as many question marks after the
    // conversion as before, or at most 5 % of the text lost.
    bool FitsCodePage949() const;
};

// Narrows the range to its first run of checkable positions: a position is checkable when the
// node after it is missing or is neither marked text nor a bookmark mark with flags. Without one
// the range collapses onto its end.
void NarrowToTextRun(TCRange& range, CZelDoc* doc);
