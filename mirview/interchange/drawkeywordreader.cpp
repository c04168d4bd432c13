/*
 * Reads a file of backslash keywords in brace groups and builds a drawing object, or a frame
 * holding one, from the values. The constructor loads the bytes, and Parse must run before either
 * Create method. Parse takes tokens from Next, finds their index in the keyword table and hands it
 * to Apply, which stores a value or reads a whole array or picture from the same stream. The read
 * position and the brace depth are shared by all these readers, so each one goes on where the last
 * stopped. MakeObject then picks the class and FillObject sets the common properties.
 */
#include "interchange/drawkeywordreader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "include/outlinetext.h"
#include "model/frame.h"
#include "shapes/blockarrow.h"
#include "shapes/placard.h"
#include "shapes/tag.h"
#include "shapes/template.h"

namespace {

// The keyword table; the index of a keyword says what it sets.
const char* const kKeywords[180] = {
    "\\tdarrowend", "\\tdarrowstart", "\\tdbasevectorcnt", "\\tdbasevectorvectorx", "\\tdbasevectorvectory",
    "\\tdbasevectorpointcnt", "\\tdbasevectorpointx", "\\tdbasevectorpointy", "\\tdblockarrowaheightx",
    "\\tdblockarrowaheighty", "\\tdblockarrowawidhtx", "\\tdblockarrowawidhty", "\\tdblockarrowbwidhtx",
    "\\tdblockarrowbwidhty", "\\tdboundarybottom", "\\tdboundaryleft", "\\tdboundaryright", "\\tdboundarytop",
    "\\tdbrushangle", "\\tdbrushbackcolor", "\\tdbrushdepth", "\\tdbrushforecolor", "\\tdbrushpattern",
    "\\tdbrushstyle", "\\tdbrushxratio", "\\tdbrushyratio", "\\tdcloseflag", "\\tdcurveflag", "\\tdendlineshape",
    "\\tdframealign", "\\tdframeanchored", "\\tdframeattatch", "\\tdframeautoresize", "\\tdframeautowidth",
    "\\tdframebottom", "\\tdframecolumnx", "\\tdframecolumny", "\\tdframedirection", "\\tdframeleft",
    "\\tdframemarginx", "\\tdframemarginy", "\\tdframepagex", "\\tdframepagey", "\\tdframeramarginbottom",
    "\\tdframeramarginleft", "\\tdframeramarginright", "\\tdframeramargintop", "\\tdframeratype",
    "\\tdframeright", "\\tdframerunarround", "\\tdframetop", "\\tdlinebackcolor", "\\tdlineforecolor",
    "\\tdlinepattern", "\\tdlinestyle", "\\tdlinewidth", "\\tdlinkeddststyle", "\\tdlinkeddstframeid",
    "\\tdlinkerfixedInfo", "\\tdlinkedsrcframeid", "\\tdlinkedsrcstyle", "\\tdlinkerpointoffsetcount",
    "\\tdlinkerpointoffsetx", "\\tdlinkerpointoffsety", "\\tdmarginbottom", "\\tdmarginleft", "\\tdmarginright",
    "\\tdmargintop", "\\tdmodifycoordflag", "\\tdplacardwingsize", "\\tdroundvalue", "\\tdshadeceil",
    "\\tdshadecolor", "\\tdshadepattern", "\\tdshadeside", "\\tdshadeview", "\\tdspectrumcolor",
    "\\tdspectrumcolorsize", "\\tdstylemain", "\\tdstylesub", "\\tdtagpos", "\\tdtemplateconnectinformationarray",
    "\\tdtemplateconnectinformationsize", "\\tdtemplateconnectpositionarrayx", "\\tdtemplateconnectpositionarrayy",
    "\\tdtemplateconnectpositionsize", "\\tdtemplatefacevectorarrayx", "\\tdtemplatefacevectorarrayy",
    "\\tdtemplatefacevectorsize", "\\tdtemplatefacevectortype", "\\tdtemplatelinevectorarrayx",
    "\\tdtemplatelinevectorarrayy", "\\tdtemplatelinevectorsize", "\\tdtemplatelinevectortype",
    "\\tdtemplatelinkerarrayfid", "\\tdtemplatelinkerarraypos", "\\tdtemplatelinkerarraysize",
    "\\tdtemplatepiecevectorarrayx", "\\tdtemplatepiecevectorarrayy", "\\tdtemplatepiecevectorsize",
    "\\tdtemplatepiecevectortype", "\\tdtemplatereshapevectorarrayx", "\\tdtemplatereshapevectorarrayy",
    "\\tdtemplatereshapevectorsize", "\\tdtemplatetextmarginbottom", "\\tdtemplatetextmarginleft",
    "\\tdtemplatetextmarginright", "\\tdtemplatetextmargintop", "\\tdtemplatetextposbottom",
    "\\tdtemplatetextposleft", "\\tdtemplatetextposright", "\\tdtemplatetextpostop", "\\tdttalign",
    "\\tdttbackcolor", "\\tdttcharspace", "\\tdttcolor", "\\tdttfcharset", "\\tdttfclipprecision",
    "\\tdttfescapement", "\\tdttfheight", "\\tdttfitalic", "\\tdttfoutprecision", "\\tdttfpitchandfamily",
    "\\tdttfquality", "\\tdttfstrikeout", "\\tdttfunderline", "\\tdttfweight", "\\tdttfwidth", "\\tdttinvert",
    "\\tdttlinespace", "\\tdttshape", "\\tdttstylesize", "\\tdtttextsize", "\\timg", "\\timgb", "\\timgbk",
    "\\timgbright", "\\timgbvector", "\\timgchigh", "\\timgclow", "\\timgcon", "\\timgdatasize", "\\timgdisp",
    "\\timgflag", "\\timgfog", "\\timgid", "\\timgimg", "\\timgl", "\\timgpath", "\\timgr", "\\timgsharp",
    "\\timgsf", "\\timgsize", "\\timgt", "\\timgviboxb", "\\timgviboxl", "\\timgviboxr", "\\timgviboxt",
    "\\timgvichecksum", "\\timgviemf", "\\timgvihmf", "\\timgviinch", "\\timgvikey", "\\timgvireserved",
    "\\timgvisize", "\\timgwhigh", "\\timgwlow", "\\tp", "\\zelguidelbx", "\\zelguidelby", "\\zelguideltx",
    "\\zelguidelty", "\\zelguiderbx", "\\zelguiderby", "\\zelguidertx", "\\zelguiderty", "\\zelrslt", "\\zeltxt",
    "\\v", "\\tdmirethtemplatestylesub",
};

// Message strings of the causes of a file that cannot be read.
int LoadMessage(QFileDevice::FileError error, bool exists)
{
    // Existence is tested first because a missing path has no error code of its own in the switch
    // and would end in the default.
    if (!exists)
        return 168;
    switch (error) {
    case QFileDevice::PermissionsError: return 9723;
    case QFileDevice::ResourceError: return 524;
    default: return 167;
    }
}

// Takes both cases of letter. A character that is no hexadecimal digit counts as 0, so callers get
// a value and no error.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Sub-style to shape code for a template read without a shape code.
int ShapeCodeOfSubStyle(int subStyle)
{
    // Sub-style on the left, shape code on the right. The map cannot be turned round, as 29 and
    // 402 both lead to 308. An unknown sub-style gives 0, which IsTemplateCode then refuses.
    static const int kMap[][2] = {
        {1, 200}, {2, 201}, {3, 202}, {4, 203}, {5, 204}, {6, 216}, {7, 215}, {8, 214}, {9, 212}, {10, 225},
        {11, 218}, {12, 237}, {13, 230}, {14, 239}, {15, 224}, {16, 236}, {17, 231}, {18, 233}, {19, 217},
        {20, 238}, {21, 226}, {22, 205}, {23, 235}, {24, 219}, {25, 227}, {26, 206}, {27, 220}, {28, 125},
        {29, 308}, {30, 207}, {31, 208}, {32, 209}, {33, 210}, {34, 211}, {35, 107}, {100, 300}, {101, 305},
        {102, 310}, {103, 315}, {104, 311}, {105, 316}, {106, 129}, {107, 307}, {108, 312}, {200, 407},
        {201, 400}, {202, 401}, {203, 406}, {204, 431}, {205, 424}, {206, 425}, {207, 430}, {208, 433},
        {209, 426}, {210, 427}, {211, 432}, {212, 409}, {213, 402}, {214, 403}, {215, 408}, {216, 411},
        {217, 404}, {218, 405}, {219, 410}, {301, 501}, {302, 507}, {303, 508}, {304, 500}, {305, 521},
        {306, 514}, {307, 522}, {308, 515}, {309, 529}, {310, 536}, {311, 528}, {312, 535}, {313, 509},
        {314, 502}, {315, 510}, {316, 503}, {317, 524}, {318, 517}, {319, 523}, {320, 516}, {321, 505},
        {322, 512}, {323, 504}, {324, 511}, {325, 526}, {326, 519}, {327, 525}, {328, 518}, {329, 600},
        {330, 604}, {331, 613}, {332, 609}, {333, 612}, {334, 608}, {335, 616}, {336, 620}, {337, 621},
        {338, 617}, {339, 606}, {340, 602}, {341, 603}, {342, 607}, {343, 614}, {344, 610}, {345, 611},
        {346, 615}, {347, 618}, {401, 303}, {402, 308}, {403, 317}, {404, 304}, {405, 309}, {406, 319},
    };
    for (const auto& [from, to] : kMap)
        if (from == subStyle)
            return to;
    return 0;
}

// Whether a shape code belongs to one of the template classes.
bool IsTemplateCode(int c)
{
    // The gaps between these ranges matter: codes such as 130 or 320 are refused before a shape is
    // asked for.
    return (c >= 100 && c <= 129) || (c >= 200 && c <= 241) || (c >= 300 && c <= 319) || (c >= 400 && c <= 436) ||
           (c >= 500 && c <= 571) || (c >= 600 && c <= 621);
}

} // namespace

CDrawKeywordReader::CDrawKeywordReader(const QString& path) : m_path(path) { Load(path); }

CDrawKeywordReader::~CDrawKeywordReader() = default;

// A failure shows a message and leaves the bytes empty, so a later Parse meets the end at its
// first token.
void CDrawKeywordReader::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int message = LoadMessage(file.error(), QFileInfo::exists(path));
        AppMessageBox(fw::LoadResourceString(message), fw::MB_OK | fw::MB_ICONSTOP);
        return;
    }
    m_bytes = file.readAll();
    // readAll can return part of a file when the read fails, so the error is tested afterwards and
    // the partial bytes are dropped.
    if (file.error() != QFileDevice::NoError) {
        m_bytes.clear();
        AppMessageBox(fw::LoadResourceString(167), fw::MB_OK | fw::MB_ICONSTOP);
    }
}

// Returns one token: a control word with its number, a brace, a run of plain text, or the end. A
// character that ends a token but belongs to the next one is left unread, so the position moves
// past it only on the next call. Plain text gathers until a control word, a brace or the end of
// the data.
CDrawKeywordReader::Token CDrawKeywordReader::Next()
{
    Token t;
    const qsizetype n = m_bytes.size();
    while (m_pos < n) {
        const char c = m_bytes[m_pos];
        // A line break ends a control word but is skipped inside plain text, so long hexadecimal
        // data may be wrapped over many lines.
        if (c == '\r' || c == '\n') {
            ++m_pos;
            if (t.controlWord)
                break;
            continue;
        }
        if (c == '\\') {
            // A lone backslash at the very end yields the end token, and text gathered before it
            // is dropped.
            if (m_pos + 1 >= n) {
                m_pos = n;
                return Token{{}, false, false, {}, 0, true};
            }
            const char d = m_bytes[m_pos + 1];
            // An escaped backslash or brace is a plain character and must not change the depth.
            // During a control word it ends the word and stays unread for the next call.
            if (d == '\\' || d == '{' || d == '}') {
                if (t.controlWord)
                    break;
                t.text += d;
                m_pos += 2;
                continue;
            }
            if (d == '\'') {
                if (t.controlWord)
                    break;
                // Two hexadecimal digits; past the end there is nothing to read.
                const int hi = m_pos + 2 < n ? HexDigit(m_bytes[m_pos + 2]) : 0;
                const int lo = m_pos + 3 < n ? HexDigit(m_bytes[m_pos + 3]) : 0;
                t.text += char(hi * 16 + lo);
                m_pos = std::min(n, m_pos + 4);
                continue;
            }
            // A backslash starts a control word only when nothing has been gathered; otherwise it
            // ends the current token and is met again by the next call.
            if (t.text.isEmpty()) {
                t.controlWord = true;
                t.text = "\\";
                ++m_pos;
                continue;
            }
            break;
        }
        if (c == '{' || c == '}') {
            // The brace waits until the gathered text has been returned, so the depth changes
            // exactly when the brace itself is handed out.
            if (!t.text.isEmpty())
                break;
            ++m_pos;
            m_depth += c == '{' ? 1 : -1;
            // A brace counts as a control word, but its word field stays empty. Lookup therefore
            // gives -1, and a brace in the middle of an array makes the array readers fail.
            t.text = QByteArray("\\") + c;
            t.controlWord = true;
            return t;
        }
        // Letters, digits, minus and star extend either kind of token, so data placed right behind
        // a keyword without a delimiter would join its name.
        if (std::isalnum(uint8_t(c)) || c == '-' || c == '*') {
            t.text += c;
            ++m_pos;
            continue;
        }
        // Any other character is a delimiter after a control word and is used up, but only one: a
        // second blank starts a text token. In plain text the character is kept.
        ++m_pos;
        if (t.controlWord) {
            if (c == ';')
                t.semicolon = true;
            break;
        }
        t.text += c;
    }
    // Nothing was gathered, so the data ran out.
    if (t.text.isEmpty() || (m_pos >= n && !t.controlWord && t.text.isEmpty())) {
        t.end = true;
        return t;
    }
    if (t.controlWord) {
        // Splits the word at its first digit or minus: \tdlinewidth-20 becomes \tdlinewidth and
        // -20. This works because no keyword in the table contains either. A word without a number
        // gets the value 0 and cannot be told from one with an explicit 0.
        const qsizetype split = [&] {
            for (qsizetype i = 1; i < t.text.size(); ++i)
                if (std::strchr("1234567890-", t.text[i]))
                    return i;
            return t.text.size();
        }();
        t.word = t.text.left(split);
        const QByteArray digits = t.text.mid(split);
        // Out-of-range numbers stop at the 32-bit limits (atol leaves them undefined).
        t.value = int32_t(std::clamp<long long>(std::strtoll(digits.constData(), nullptr, 10), INT32_MIN, INT32_MAX));
    }
    return t;
}

int CDrawKeywordReader::Lookup(const QByteArray& word) const
{
    // The match is exact and case-sensitive. The index found is what Apply, ReadPicture and the
    // array readers switch on, so a word inserted in the middle of the table would shift their
    // meaning; a new one belongs at the end, with the bound raised.
    for (int i = 0; i < 180; ++i)
        if (word == kKeywords[i])
            return i;
    return -1;
}

// Tells whether the announced elements could fit in the unread bytes, before memory is reserved
// for them. With 100 pairs at least 600 bytes must be left. The product is taken in 64 bits, so a
// huge count cannot wrap round to a small one.
bool CDrawKeywordReader::CountFits(int64_t count, int perElement) const
{
    // Every element takes at least its keyword's backslash, one letter and a delimiter.
    return count >= 0 && count * perElement * 3 <= int64_t(m_bytes.size() - m_pos);
}

// Keeps the code and shows it to the user. Reading is not stopped here; that is up to the caller.
void CDrawKeywordReader::Fail(int code)
{
    m_errors.push_back(code);
    AppMessageBox(QString::number(code), fw::MB_OK | fw::MB_ICONSTOP);
}

// Reads an array announced by a count: that many tokens in a row, each with the same keyword. On
// failure the output is empty, and the token that did not match has been used up, so Parse goes on
// behind it.
bool CDrawKeywordReader::ReadValues(int count, int keyword, int code, std::vector<int32_t>& out)
{
    out.clear();
    if (!CountFits(count, 1)) {
        Fail(code);
        return false;
    }
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Token t = Next();
        if (t.end || (t.controlWord && Lookup(t.word) != keyword)) {
            out.clear();
            Fail(code);
            return false;
        }
        // Plain text in an element's place counts as 0 instead of breaking the array. A stray
        // blank between elements is such text and takes up a place.
        out.push_back(t.controlWord ? t.value : 0);
    }
    return true;
}

// Like ReadValues, but each element is two tokens, x first and then y. One wrong token discards
// all the pairs, so callers get the full count or nothing.
bool CDrawKeywordReader::ReadPairs(int count, int kx, int ky, std::vector<TPoint>& out)
{
    out.clear();
    if (!CountFits(count, 2)) {
        Fail(kBadPair);
        return false;
    }
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TPoint p;
        for (int k = 0; k < 2; ++k) {
            const Token t = Next();
            if (t.end || (t.controlWord && Lookup(t.word) != (k == 0 ? kx : ky))) {
                out.clear();
                Fail(kBadPair);
                return false;
            }
            (k == 0 ? p.x : p.y) = t.controlWord ? t.value : 0;
        }
        out.push_back(p);
    }
    return true;
}

// Reads path points with their type byte, in the order x, y, type. Each position has its own error
// code, so the number shown tells which of the three words was missing.
bool CDrawKeywordReader::ReadTriples(int count, int kx, int ky, int kt, std::vector<Triple>& out)
{
    out.clear();
    if (!CountFits(count, 3)) {
        Fail(kBadTripleX);
        return false;
    }
    out.reserve(size_t(count));
    const int keywords[3] = {kx, ky, kt};
    const int codes[3] = {kBadTripleX, kBadTripleY, kBadTripleType};
    for (int i = 0; i < count; ++i) {
        Triple e;
        for (int k = 0; k < 3; ++k) {
            const Token t = Next();
            if (t.end || (t.controlWord && Lookup(t.word) != keywords[k])) {
                out.clear();
                Fail(codes[k]);
                return false;
            }
            const int32_t v = t.controlWord ? t.value : 0;
            if (k == 0)
                e.x = v;
            else if (k == 1)
                e.y = v;
            else
                e.type = uint8_t(v);
        }
        out.push_back(e);
    }
    return true;
}

// Reads the picture's words until its group closes or the data ends. The size given with the
// keyword sets the length of the data buffer, and the words inside fill the other fields.
void CDrawKeywordReader::ReadPicture(int32_t size)
{
    m_picture = std::make_unique<TCDrawPictureSettings>();
    TCDrawPictureSettings& p = *m_picture;
    // Never more room than the bytes left could fill (two hex digits a byte).
    const int64_t room = std::clamp<int64_t>(size, 0, (m_bytes.size() - m_pos) / 2);
    p.data.assign(size_t(room), 0);
    // The keyword stands inside its group, so falling below this depth means that the group has
    // closed. Nested groups raise the depth and come back without ending the loop.
    const int start = m_depth;
    for (;;) {
        const Token t = Next();
        if (t.end || m_depth < start)
            return;
        if (!t.controlWord)
            continue;
        const int32_t v = t.value;
        switch (Lookup(t.word)) {
        case 134: p.crop.bottom = v; break;
        // The fields cast to int16_t keep the low 16 bits, so 40000 becomes -25536.
        case 136: p.brightness = int16_t(v); break;
        case 137: p.vectorFlag = v; break;
        case 138: p.colourHigh = v; break;
        case 139: p.colourLow = v; break;
        case 140: p.contrast = int16_t(v); break;
        case 141: p.dataSize = v; break;
        case 142: p.dispersion = int16_t(v); break;
        case 143: p.displayFlag = int16_t(v); break;
        case 144: p.fog = int16_t(v); break;
        case 145: p.pictureId = v; break;
        case 146: {
            // The hexadecimal digits come as the next token: 0AFF gives the bytes 10 and 255. An
            // odd last digit is dropped, bytes beyond the buffer are ignored and a short run
            // leaves zeros at the end.
            const Token data = Next();
            if (data.end)
                return;
            for (qsizetype i = 0; i + 1 < data.text.size() && size_t(i / 2) < p.data.size(); i += 2)
                p.data[size_t(i / 2)] = uint8_t(HexDigit(data.text[i]) * 16 + HexDigit(data.text[i + 1]));
            break;
        }
        case 147: p.crop.left = v; break;
        // Takes the path's token out of the stream; no field keeps it.
        case 148:
            if (Next().end)
                return;
            break;
        case 149: p.crop.right = v; break;
        case 150: p.sharpness = int16_t(v); break;
        case 151: p.scaleFlag = v; break;
        case 152: p.size = v; break;
        case 153: p.crop.top = v; break;
        case 154: p.boxBottom = int16_t(v); break;
        case 155: p.boxLeft = int16_t(v); break;
        case 156: p.boxRight = int16_t(v); break;
        case 157: p.boxTop = int16_t(v); break;
        case 158: p.checksum = v; break;
        case 159: p.enhanced = v; break;
        case 160: p.handle = int16_t(v); break;
        case 161: p.unitsPerInch = int16_t(v); break;
        case 162: p.key = v; break;
        case 163: p.reserved = v; break;
        case 164: p.vectorSize = v; break;
        case 165: p.widthHigh = v; break;
        case 166: p.widthLow = v; break;
        default: break;
        }
    }
}

void CDrawKeywordReader::Parse()
{
    // The group the text opens with is the one read: what follows its closing brace is not.
    int start = m_depth;
    bool first = true;
    for (;;) {
        const Token t = Next();
        // With an opening brace the depth is now 1, and the matching close brings it to 0 and ends
        // the reading. Text without one starts at 0 and is read to the end or to an unmatched
        // closing brace.
        if (first && t.controlWord && t.text == "\\{")
            start = m_depth;
        first = false;
        // Tested before Apply, so a token beyond the closed group has no effect.
        if (t.end || m_depth < start)
            return;
        if (!t.controlWord)
            continue;
        const int index = Lookup(t.word);
        // Words not in the table are passed over without a message.
        if (index >= 0)
            Apply(index, t.value);
    }
}

// Stores the value under the keyword's index. Most words set one field, and a repeated word
// replaces the earlier value. Count words read their elements straight away, so the elements must
// follow directly. Element words met on their own, such as index 62, have no case and are ignored.
void CDrawKeywordReader::Apply(int index, int32_t v)
{
    std::vector<int32_t> values;
    switch (index) {
    case 0: m_endArrow = v; break;
    case 1: m_startArrow = v; break;
    case 2:
        m_cornerCount = v;
        // A count of 0 reads nothing, and a negative one is refused by ReadPairs. After a failure
        // the count is reset, because FillObject uses it to decide whether there are corners to
        // set.
        if (v != 0 && !ReadPairs(v, 3, 4, m_corners))
            m_cornerCount = 0;
        break;
    case 5:
        m_pointCount = v;
        if (v != 0 && !ReadPairs(v, 6, 7, m_points))
            m_pointCount = 0;
        break;
    // The six adjustment words stand side by side in the table, so their index gives the slot.
    case 8: case 9: case 10: case 11: case 12: case 13: m_blockArrow[index - 8] = v; break;
    case 14: m_boundary.bottom = v; break;
    case 15: m_boundary.left = v; break;
    case 16: m_boundary.right = v; break;
    case 17: m_boundary.top = v; break;
    case 18: m_brushAngle = v; break;
    // Colours are written as signed numbers; the cast keeps their bits.
    case 19: m_brushBack = uint32_t(v); break;
    case 20: m_brushDepth = v; break;
    case 21: m_brushFore = uint32_t(v); break;
    case 22: m_brushPattern = uint8_t(v); break;
    case 23: m_brushStyle = v; break;
    case 24: m_brushXRatio = v; break;
    case 25: m_brushYRatio = v; break;
    case 26: m_closeFlag = v; break;
    case 27: m_curveFlag = v; break;
    case 28: m_endLineShape = v; break;
    case 51: m_penBack = uint32_t(v); break;
    case 52: m_penFore = uint32_t(v); break;
    case 53: m_penPattern = uint8_t(v); break;
    case 54: m_penStyle = v; break;
    case 55: m_penWidth = v; break;
    case 30: m_anchored = v; break;
    case 31: m_attach = v; break;
    case 34: m_frameBottom = v; break;
    case 35: m_columnX = v; break;
    case 36: m_columnY = v; break;
    case 38: m_frameLeft = v; break;
    case 39: m_marginX = v; break;
    case 40: m_marginY = v; break;
    case 41: m_pageX = v; break;
    case 42: m_pageY = v; break;
    case 48: m_frameRight = v; break;
    case 49: m_runAround = v; break;
    case 50: m_frameTop = v; break;
    case 37: m_direction = v; break;
    case 56: m_dstStyle = v; break;
    case 57: m_dstFrameId = v; break;
    case 58: m_fixedInfo = v; break;
    case 59: m_srcFrameId = v; break;
    case 60: m_srcStyle = v; break;
    case 61:
        m_pointOffsetCount = v;
        if (!ReadPairs(v, 62, 63, m_pointOffsets))
            m_pointOffsetCount = 0;
        break;
    case 64: m_margin.bottom = v; break;
    case 65: m_margin.left = v; break;
    case 66: m_margin.right = v; break;
    case 67: m_margin.top = v; break;
    case 68: m_modifyFlag = v; break;
    case 69: m_wingSize = v; break;
    case 70: m_roundValue = v; break;
    case 71: m_shadeCeil = int16_t(v); break;
    case 72: m_shadeColour = uint32_t(v); break;
    case 73: m_shadePattern = uint8_t(v); break;
    case 74: m_shadeSide = int16_t(v); break;
    case 75: m_shadeView = v; break;
    case 77:
        // Read into a scratch list because the element types differ. A failed read leaves the
        // earlier spectrum as it was.
        if (ReadValues(v, 76, kBadValue, values))
            m_spectrum.assign(values.begin(), values.end());
        break;
    case 78: m_kind = v; break;
    case 79: m_subStyle = v; break;
    // This code takes precedence over the sub-style in MakeObject when it is not negative.
    case 179: m_shapeCode = v; break;
    case 80: m_tagPosition = v; break;
    case 82:
        if (!ReadValues(v, 81, kBadValue, m_connectInfo))
            m_connectInfo.clear();
        break;
    case 85: ReadPairs(v, 83, 84, m_connectPositions); break;
    // The type word is 89 because the size word, 88, stands between it and the coordinates in the
    // alphabetical table.
    case 88: ReadTriples(v, 86, 87, 89, m_facePath); break;
    case 92: ReadTriples(v, 90, 91, 93, m_linePath); break;
    case 94: case 95: case 96: ReadPairs(v, 94, 95, m_linkerPairs); break;
    case 99: ReadTriples(v, 97, 98, 100, m_piecePath); break;
    case 103: ReadPairs(v, 101, 102, m_reshapePath); break;
    case 104: m_textMargin.bottom = v; break;
    case 105: m_textMargin.left = v; break;
    case 106: m_textMargin.right = v; break;
    case 107: m_textMargin.top = v; break;
    // Any one side switches the text rectangle on; the sides not given keep the value they had.
    case 108: m_textPosition.bottom = v; m_hasTextPosition = true; break;
    case 109: m_textPosition.left = v; m_hasTextPosition = true; break;
    case 110: m_textPosition.right = v; m_hasTextPosition = true; break;
    case 111: m_textPosition.top = v; m_hasTextPosition = true; break;
    case 112: m_align = v; break;
    case 113: m_textBack = v; break;
    case 114: m_charSpace = v; break;
    case 115: m_textColour = v; break;
    case 116: m_font.charSet = uint8_t(v); break;
    case 117: m_font.clipPrecision = uint8_t(v); break;
    case 118: m_font.escapement = v; break;
    case 119: m_font.height = v; break;
    case 120: m_font.italic = uint8_t(v); break;
    case 121: m_font.outPrecision = uint8_t(v); break;
    case 122: m_font.pitchAndFamily = uint8_t(v); break;
    case 123: m_font.quality = uint8_t(v); break;
    case 124: m_font.strikeOut = uint8_t(v); break;
    case 125: m_font.underline = uint8_t(v); break;
    case 126: m_font.weight = v; break;
    case 127: m_font.width = v; break;
    case 128: m_invert = v; break;
    case 129: m_lineSpace = v; break;
    case 130: m_shape = v; break;
    case 131:
    case 132: {
        // Whole 16-bit values, one character each.
        QString& target = index == 131 ? m_styleText : m_text;
        // Emptied first, so a failed read leaves no text from an earlier keyword.
        target.clear();
        if (ReadValues(v, 178, kBadValue, values))
            for (int32_t c : values)
                target += QChar(char16_t(c));
        break;
    }
    case 133: ReadPicture(v); break;
    // The table lists the corners as lb, lt, rb, rt, while the slots run lt, rt, rb, lb, hence the
    // numbers out of order.
    case 168: m_guides[3].x = v; break;
    case 169: m_guides[3].y = v; break;
    case 170: m_guides[0].x = v; break;
    case 171: m_guides[0].y = v; break;
    case 172: m_guides[2].x = v; break;
    case 173: m_guides[2].y = v; break;
    case 174: m_guides[1].x = v; break;
    case 175: m_guides[1].y = v; break;
    default: break;
    }
}

// Creates the object for the kind read, with what is special to its class; FillObject adds the
// rest. Null means an unknown kind or shape code, a class that could not be made, or a connector
// for a frame with too few offsets. The caller owns the result.
std::unique_ptr<TCDrawObj> CDrawKeywordReader::MakeObject(bool forFrame)
{
    // Turns the kind into a frame type; kinds 1 and 2 share type 6. CreateFrame has the same
    // table, and the two must agree so that the frame matches its object.
    static const int kFrameTypes[10] = {4, 6, 6, 9, 10, 7, 8, 3, 21, 22};
    if (m_kind < 0 || m_kind > 9)
        return nullptr;
    if (m_kind == 7) {
        int code = m_shapeCode;
        // Without a shape code the sub-style decides. Sub-style 102 is family 1 and gives 310, a
        // template code; 512 is family 5 and is refused here.
        if (forFrame && code < 0) {
            // A frame is made by the sub-style's class: its hundreds give the family.
            if (m_subStyle < 0 || m_subStyle / 100 > 4)
                return nullptr;
            code = ShapeCodeOfSubStyle(m_subStyle);
        } else if (code < 0) {
            code = ShapeCodeOfSubStyle(m_subStyle);
        }
        // Also catches the 0 that an unknown sub-style maps to.
        if (!IsTemplateCode(code))
            return nullptr;
        std::unique_ptr<TCTemplate> shape = CreateAutoShapeForCode(code);
        if (!shape)
            return nullptr;
        // Must come before the paths are applied, since setting the code builds paths that would
        // otherwise replace those from the file.
        shape->SetShapeCode(code, 1);
        // The wing size, the tag position and the arrow adjustments exist only in their own
        // classes, so each is set behind a cast that passes other shapes by.
        if (auto* placard = dynamic_cast<TCPlacard*>(shape.get()))
            placard->m_wingSize = m_wingSize;
        if (auto* tag = dynamic_cast<TCTag*>(shape.get()))
            tag->m_tipIndex = m_tagPosition;
        if (auto* arrow = dynamic_cast<TCBlockArrow*>(shape.get()))
            std::copy(m_blockArrow, m_blockArrow + 6, arrow->m_adjust);
        // The paths and sites the file carries replace the ones the code built (those were built
        // for an empty rectangle); what the file leaves out stays as built.
        auto apply = [](const std::vector<Triple>& path, auto set) {
            if (path.empty())
                return;
            std::vector<TPoint> points;
            std::vector<uint8_t> types;
            for (const Triple& t : path) {
                points.push_back({t.x, t.y});
                types.push_back(t.type);
            }
            set(points, types);
        };
        // The names do not line up: the line path is the outline, the piece path the third and the
        // face path the second.
        apply(m_linePath, [&](const auto& p, const auto& t) { shape->SetOutlinePath(p, t); });
        apply(m_piecePath, [&](const auto& p, const auto& t) { shape->SetThirdPath(p, t); });
        apply(m_facePath, [&](const auto& p, const auto& t) { shape->SetSecondPath(p, t); });
        if (!m_reshapePath.empty())
            shape->SetHandleList(m_reshapePath);
        if (!m_connectPositions.empty())
            shape->SetSites(m_connectPositions.data(), int(m_connectPositions.size()));
        // The sides are taken only as a full set of four; with another number those built from the
        // code stay.
        if (m_connectInfo.size() == 4) {
            uint16_t sides[4];
            for (int i = 0; i < 4; ++i)
                sides[i] = uint16_t(m_connectInfo[size_t(i)]);
            shape->SetSiteSides(sides, 1);
        }
        // The linker pairs name connector frames of the document the text came from: a new shape
        // starts without attachments, as a connector read here starts without its frames.
        if (m_hasTextPosition)
            shape->SetTextRect(m_textPosition);
        return shape;
    }
    std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(kFrameTypes[m_kind]);
    if (!obj)
        return nullptr;
    // Offsets and sides are set only for a frame. CreateDrawObject gets a connector without them
    // instead of null.
    if (m_kind == 8 && forFrame) {
        auto* linker = dynamic_cast<TCLinker*>(obj.get());
        // A connector without its point offsets has nothing to be drawn from.
        if (!linker || m_pointOffsets.size() < 3)
            return nullptr;
        // The first three offsets are the start stub, the middle and the end stub; further ones
        // are ignored.
        linker->m_startSide = m_srcStyle;
        linker->m_endSide = m_dstStyle;
        linker->m_startFrameId = 0;
        linker->m_endFrameId = 0;
        linker->m_startStub = m_pointOffsets[0];
        linker->m_middleOffset = m_pointOffsets[1];
        linker->m_endStub = m_pointOffsets[2];
    }
    return obj;
}

// Puts the pen, brush, shade, geometry and flags on an object from MakeObject. It expects a fresh
// object, because the spectrum colours are added to the brush's list and a second call would
// double them.
void CDrawKeywordReader::FillObject(TCDrawObj& obj, bool forFrame)
{
    if (forFrame && m_kind == 9)
        if (auto* art = dynamic_cast<TCTexture*>(&obj)) {
            std::vector<uint8_t> types;
            for (QChar c : m_styleText)
                types.push_back(uint8_t(c.unicode()));
            // The style text gives one type byte for each character. Missing types become 0 and
            // surplus ones are cut, so the outline has as many types as points.
            types.resize(m_points.size(), 0);
            art->SetOutline(m_points, types, false);
            tagCharOption options;
            options.shape = m_shape;
            options.align = m_align;
            options.charGap = m_charSpace;
            options.lineGap = m_lineSpace;
            options.angle = m_invert;
            art->SetTextAndFont(m_text, &m_font, m_textColour, m_textBack, &options);
        }
    obj.SetPen(m_penStyle, m_penWidth, m_penFore, m_penBack, m_penPattern, m_endLineShape);
    obj.SetBrush(m_brushStyle, m_brushFore, m_brushBack, m_brushPattern);
    obj.m_brush.m_angle = m_brushAngle;
    obj.m_brush.m_centreX = m_brushXRatio;
    obj.m_brush.m_centreY = m_brushYRatio;
    obj.m_brush.m_steps = uint16_t(m_brushDepth);
    // Added behind the colours the brush already has, not in their place.
    obj.m_brush.m_colors.insert(obj.m_brush.m_colors.end(), m_spectrum.begin(), m_spectrum.end());
    obj.SetShade(m_shadeColour, m_shadePattern, m_shadeSide, m_shadeCeil, m_shadeView);
    obj.SetArrowStyles(m_startArrow, m_endArrow);
    obj.SetFlagB(m_curveFlag);
    obj.SetFlagA(m_closeFlag);
    obj.SetFrameRect(m_boundary);
    // Templates keep their margins through a call of their own that takes left, top, right,
    // bottom; other objects get the same rectangle as their second one.
    if (auto* shape = dynamic_cast<TCTemplate*>(&obj))
        shape->SetTextMargins(m_margin.left, m_margin.top, m_margin.right, m_margin.bottom);
    else
        obj.SetSecondRect(m_margin);
    obj.SetStateFlag(m_modifyFlag);
    // Refused corners end the filling: the points and the corner radius are then not set, but the
    // object is still returned by the callers.
    if (m_cornerCount > 0 && !obj.SetCorners(m_corners))
        return;
    // Kind 9 is left out because for a frame its points have already gone into the text outline.
    if (m_pointCount > 0 && m_kind != 9 && !obj.SetPoints(m_points))
        return;
    obj.SetCornerRadius(m_roundValue);
}

// Builds a frame of the document's making with the drawing inside and hands it to the caller. Null
// comes back for a missing document, an unknown kind or an object that cannot be made.
std::unique_ptr<TCFrame> CDrawKeywordReader::CreateFrame(CZelDoc* doc)
{
    static const int kFrameTypes[10] = {4, 6, 6, 9, 10, 7, 8, 3, 21, 22};
    if (!doc || m_kind < 0 || m_kind > 9)
        return nullptr;
    std::unique_ptr<TCDrawObj> obj = MakeObject(true);
    if (!obj)
        return nullptr;
    FillObject(*obj, true);
    // Asked for only after the object exists, so a file that gives no object creates no frame.
    std::unique_ptr<TCFrame> frame(doc->NewFrame(kFrameTypes[m_kind]));
    if (!frame)
        return nullptr;
    // Template shapes are attached through SetGrapAtt, other kinds become the frame's content.
    if (m_kind == 7)
        frame->SetGrapAtt(std::move(obj));
    else
        frame->SetContent(std::move(obj));
    return frame;
}

// Makes the object without a document or frame. The frame-only steps are skipped: the sub-style
// family test, the connector's offsets and the outline and text of kind 9.
std::unique_ptr<TCDrawObj> CDrawKeywordReader::CreateDrawObject()
{
    std::unique_ptr<TCDrawObj> obj = MakeObject(false);
    if (obj)
        FillObject(*obj, false);
    return obj;
}
