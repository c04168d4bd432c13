/*
 * Classifies character codes, faces and attributes for text layout, mostly as 0 or 1 answers. The
 * per-node tests fetch a text node from a line and hand its low 16 bits to the plain code tests,
 * and the cluster test combines two of those. The keyboard lookup turns a Qt language into a
 * primary language id and passes it to the id table. The byte-to-UTF-16 conversion goes through a
 * model hook when one is set and through iconv otherwise.
 */
#include "layout/scripttests.h"

#include <iconv.h>

#include <QChar>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

const TCCharNode* TextNodeAt(const TCLine* line, int index)
{
    if (!line || !line->GetNodes())
        return nullptr;
    const TCCharNode* n = line->GetNodes()->At(index);
    return n && n->IsText() ? n : nullptr;
}

// Code page 949 two-byte code to UTF-16 through the program's converter, else through iconv.
uint16_t Cp949ToUnicode(uint16_t code)
{
    if (ModelHooks().cp949CodeToUnicode)
        return uint16_t(ModelHooks().cp949CodeToUnicode(code));
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd == iconv_t(-1))
        return 0xFFFD;
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // One UTF-16 unit must come out, so outLeft has to fall from 8 to 6; anything else gives
    // U+FFFD.
    if (r == size_t(-1) || sizeof out - outLeft != 2)
        return 0xFFFD;
    // Low byte first: 00 AC becomes 0xAC00. The uint8_t casts keep a byte of 0x80 or more from
    // being sign-extended where char is signed.
    return uint16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
}

bool IsCp949LeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

} // namespace

// A letter with its tone built in, such as U+00E1, gives 0; the cluster test looks for a separate
// mark after the vowel.
int IsVietnameseVowel(uint32_t code)
{
    switch (code) {
    case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y':
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
    case 194: case 202: case 212: case 226: case 234: case 244:
    case 258: case 259: case 416: case 417: case 431: case 432:
        return 1;
    default:
        return 0;
    }
}

int IsVietnameseToneMark(uint32_t code)
{
    return code == 0x0300 || code == 0x0301 || code == 0x0303 || code == 0x0309 || code == 0x0323 ? 1 : 0;
}

int IsVietnameseVowelAt(const TCLine* line, int index)
{
    const TCCharNode* n = TextNodeAt(line, index);
    // The mask is needed because the upper half of value carries other data, such as the spelling
    // mark in bit 31.
    return n ? IsVietnameseVowel(n->value & 0xFFFF) : 0;
}

int IsToneMarkAt(const TCLine* line, int index)
{
    const TCCharNode* n = TextNodeAt(line, index);
    return n ? IsVietnameseToneMark(n->value & 0xFFFF) : 0;
}

int IsInsideVietnameseCluster(const TCLine* line, int index)
{
    // The index names the second node of the pair: for 'a', U+0301, 'n' index 1 gives 1 and index
    // 2 gives 0.
    return index > 0 && IsVietnameseVowelAt(line, index - 1) && IsToneMarkAt(line, index) ? 1 : 0;
}

int IsHangulOrLatinLetter(uint32_t code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= 0xAC00 && code <= 0xD7A3)
            || (code >= 0x3130 && code <= 0x318F)
        ? 1
        : 0;
}

bool IsBidiNeutral(uint32_t code)
{
    switch (QChar::direction(char32_t(code))) {
    case QChar::DirL:
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirNSM:
        return false;
    default:
        // ASCII digits have a number direction in Qt, not one of those above, so they land here
        // and are taken out by hand: a space gives true, '5' false.
        return !IsAsciiDigit(code);
    }
}

int IsTurnedInVertical(uint32_t code, uint8_t attrByte, bool faceFlag)
{
    // The order sets the priority. The face flag beats attribute bit 7 for the ASCII punctuation,
    // 183, 0x3001 and 0x3002 stay upright whatever the attribute says, and bit 7 decides only what
    // is left.
    switch (code) {
    case 34: case 39: case 40: case 41: case 45: case 60: case 61: case 62:
    case 91: case 93: case 95: case 96: case 123: case 125: case 126:
        return faceFlag ? 0 : 1;
    case 168: case 176: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2025: case 0x2026:
    case 0x2032: case 0x2033: case 0x2103: case 0x212B: case 0x223C: case 0x3014: case 0x3015:
    case 0x30FC: case 0xA2D0: case 0xA2D1: case 0xFF08: case 0xFF09: case 0xFFE0: case 0xFFE1: case 0xFFE5:
        return 1;
    case 183: case 0x3001: case 0x3002:
        return 0;
    default:
        if (code >= 0x3008 && code <= 0x3011)
            return 1;
        return (attrByte & 0x80) ? 1 : 0;
    }
}

uint32_t ToVerticalPunctuation(uint32_t neighbour, uint32_t code)
{
    if (code == ',')
        return 0x3001;
    if (code == '.')
        return neighbour >= '0' && neighbour <= '9' ? 183 : 0x3002;
    return code;
}

int IsUprightAlnum(uint32_t code, uint8_t flagsByte)
{
    if (!(flagsByte & 0x40) || (flagsByte & 0x80))
        return 0;
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ? 1 : 0;
}

int HasOwnVerticalPunctuation(const CZelDoc* doc, int faceIndex)
{
    if (!doc)
        return 1;
    const QString face = doc->GetFontName(faceIndex);
    for (const char16_t* own : {u"HY해서M", u"견명조", u"견고딕", u"옛체"}) {
        // The match is exact, case included. A null document or an unlisted face gives 1.
        if (face == QStringView(own))
            return 0;
    }
    return 1;
}

int IsUnicodeCompleteFace(const QString& face)
{
    for (const char16_t* full : {u"새굴림", u"Mireth바탕", u"Mireth돋움", u"한컴바탕", u"한컴돋움", u"Lucida Sans Unicode"}) {
        if (face.compare(QStringView(full), Qt::CaseInsensitive) == 0)
            return 1;
    }
    return 0;
}

int SameRunFont(const CZelDoc* doc, uint32_t a, uint32_t b, bool compareColour)
{
    // Equal indexes answer before the table is needed, so they match even with a null document;
    // different indexes without a table give 0.
    if (a == b)
        return 1;
    const TCTextAttArray* table = doc ? doc->GetTextAttArray() : nullptr;
    if (!table)
        return 0;
    const TCTextAtt& x = table->GetAtOrDefault(a);
    const TCTextAtt& y = table->GetAtOrDefault(b);
    // Style is left out of the comparison, so text that differs only in its underline still counts
    // as one font.
    const bool same = x.GetHangulFace() == y.GetHangulFace() && x.GetLatinFace() == y.GetLatinFace()
        && x.GetThirdFace() == y.GetThirdFace() && x.GetHangulSize() == y.GetHangulSize()
        && x.GetLatinSize() == y.GetLatinSize() && x.GetHangulRatio() == y.GetHangulRatio()
        && x.GetLatinRatio() == y.GetLatinRatio() && x.GetLanguage() == y.GetLanguage()
        && (!compareColour || x.GetTextColor() == y.GetTextColor());
    return same ? 1 : 0;
}

uint8_t CharsetFromLanguageId(uint16_t langId)
{
    // The mask drops the sublanguage bits: 0x0804 & 0x3FF is 0x04, which gives 2.
    switch (langId & 0x3FF) {
    case 0x12: return 1;   // Korean
    case 0x04: return 2;   // Chinese
    case 0x11: return 3;   // Japanese
    case 0x09: return 4;   // English
    case 0x01: case 0x29: return 178; // Arabic, Farsi
    case 0x0D: return 177; // Hebrew
    case 0x1E: return 222; // Thai
    case 0x2A: return 163; // Vietnamese
    case 0x2B: case 0x37: return 204; // Armenian, Georgian
    default: return 0;
    }
}

uint8_t CharsetFromKeyboardLayout()
{
    QLocale locale = QLocale::system();
    // QGuiApplication::inputMethod() needs a GUI application, so the type of the instance is
    // tested first; without one the system locale stands.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::inputMethod())
        locale = QGuiApplication::inputMethod()->locale();
    switch (locale.language()) {
    case QLocale::Korean: return CharsetFromLanguageId(0x12);
    case QLocale::Chinese: return CharsetFromLanguageId(0x04);
    case QLocale::Japanese: return CharsetFromLanguageId(0x11);
    case QLocale::English: return CharsetFromLanguageId(0x09);
    case QLocale::Arabic: return CharsetFromLanguageId(0x01);
    case QLocale::Persian: return CharsetFromLanguageId(0x29);
    case QLocale::Hebrew: return CharsetFromLanguageId(0x0D);
    case QLocale::Thai: return CharsetFromLanguageId(0x1E);
    case QLocale::Vietnamese: return CharsetFromLanguageId(0x2A);
    case QLocale::Armenian: return CharsetFromLanguageId(0x2B);
    case QLocale::Georgian: return CharsetFromLanguageId(0x37);
    default: return 0;
    }
}

void ConvertByteUnitsToUnicode(QString& text)
{
    if (text.isEmpty())
        return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = uint8_t(text[i].unicode() & 0xFF);
        // A lead byte in the last unit has no trail byte, so it falls through and is copied as it
        // is: a final 0xB0 becomes U+00B0.
        if (IsCp949LeadByte(b) && i + 1 < n) {
            const auto trail = uint8_t(text[i + 1].unicode() & 0xFF);
            out += QChar(Cp949ToUnicode(uint16_t((b << 8) | trail)));
            ++i;
        } else if (b == '\r' && i + 1 < n && (text[i + 1].unicode() & 0xFF) == '\n') {
            // Just the CR of a CR LF pair is dropped; the next pass adds the LF, and a lone CR is
            // kept.
            continue;
        } else {
            out += QChar(b);
        }
    }
    text = out;
}
