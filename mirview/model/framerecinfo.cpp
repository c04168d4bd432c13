/*
 * Stores, loads, edits and draws the small record a frame can carry. Storing packs the scalar
 * fields and four lengths into a 72-byte fixed part, then writes text, picture and two strings end
 * to end in a tail; loading walks the same order, so each part's position depends on the lengths
 * before it. Lengths and buffers are separate fields and may disagree, which is why the code that
 * reads a buffer takes the smaller of the two. The free functions are the editing side: they
 * return 0 without touching the record when an argument is refused, and the setters mark it
 * changed on success.
 */
#include "model/framerecinfo.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/dib.h"
#include "framework/records.h"
#include "model/elementio.h"

namespace {

// A part of the tail written at its stored length: what the buffer holds, zeros past it.
template <typename T>
void PutPart(fw::RecordBuffer& tail, size_t& off, const std::vector<T>& buf, size_t units)
{
    // The buffer may be shorter than the length or missing: an empty text set by SetRecInfoText
    // has length 1 and no buffer, and is written as a single zero unit.
    const size_t have = std::min(units, buf.size());
    for (size_t i = 0; i < have; ++i) {
        if constexpr (sizeof(T) == 2)
            tail.U16(off + 2 * i, buf[i]);
        else
            tail.U8(off + i, buf[i]);
    }
    // The offset moves by the stored length, not by what was copied, so the next part starts where
    // a reader will look for it.
    off += units * sizeof(T);
}

// A part read into a zero-filled buffer one unit longer than the part; false when it does not fit.
template <typename T>
bool TakePart(const std::vector<uint8_t>& tail, size_t& off, uint16_t units, std::vector<T>& out)
{
    out.clear();
    const size_t bytes = size_t(units) * sizeof(T);
    // The offset never passes the end, since it only grows by parts that fitted, so the
    // subtraction cannot wrap. A part that fails leaves the offset where it was.
    if (bytes > tail.size() - off)
        return false;
    if (units) {
        // The extra unit stays zero and is not counted in the length, so a 3-byte picture gets a
        // 4-byte buffer. A length of 0 leaves the buffer empty.
        out.assign(size_t(units) + 1, 0);
        for (size_t i = 0; i < units; ++i) {
            if constexpr (sizeof(T) == 2)
                out[i] = fw::GetU16(tail.data() + off + 2 * i);
            else
                out[i] = tail[off + i];
        }
    }
    off += bytes;
    return true;
}

// The setters use the document for nothing but this null test.
bool Missing(CZelDoc* doc, TCFrameRecInfo* rec)
{
    return !doc || !rec;
}

} // namespace

void TCFrameRecInfo::Reset()
{
    m_recordSize = kRecordSize;
    m_number = 0;
    m_name.fill(0);
    m_contentFlags = kHasText;
    m_keptValue = 0;
    m_dialogValue = 0;
    m_optionBits = kDialogSwitch;
    m_changed = 0;
    m_keptByte = 0;
    m_textColour = 0;
    m_fontSize = 0;
    m_alignment = 0;
    m_keptByte2 = 0;
    m_textLength = m_pictureSize = m_secondLength = m_thirdLength = 0;
    m_text.clear();
    m_picture.clear();
    m_second.clear();
    m_third.clear();
}

void TCFrameRecInfo::SetName(const QString& name)
{
    m_name.fill(0);
    // The array has one unit more than the limit, so a name set here always ends in a zero.
    const qsizetype n = std::min<qsizetype>(name.size(), kNameUnits);
    for (qsizetype i = 0; i < n; ++i)
        m_name[size_t(i)] = name[i].unicode();
}

QString TCFrameRecInfo::GetName() const
{
    QString s;
    // A loaded name may fill all 21 units without a zero; the end of the array then ends it.
    for (uint16_t u : m_name) {
        if (!u)
            break;
        s.append(QChar(u));
    }
    return s;
}

QString TCFrameRecInfo::GetText() const
{
    QString s;
    // Stops at the stored length, the end of the buffer or the first zero, whichever comes first.
    for (size_t i = 0; i < std::min<size_t>(m_textLength, m_text.size()) && m_text[i]; ++i)
        s.append(QChar(m_text[i]));
    return s;
}

void TCFrameRecInfo::DrawPicture(fw::DC& dc, const TRect& rect) const
{
    // The stored size can exceed the buffer, as after SetRecInfoPicture with size 0, which leaves
    // size 1 and no bytes.
    const size_t size = std::min<size_t>(m_pictureSize, m_picture.size());
    if (!size)
        return;
    // The DIB reader sizes the colour table from the header's used count, or 2^bits up to 8 bits.
    const QImage image = fw::DibToImage(std::span<const uint8_t>(m_picture.data(), size));
    if (image.isNull())
        return;
    dc.StretchDIBits(rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, image.width(), image.height(), image,
                     fw::SRCCOPY);
}

void TCFrameRecInfo::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Drops the picture from the record in memory as well, and does so before the lengths are
        // written, so that the fixed part and the tail agree.
        if (m_optionBits & kPictureNotStored) {
            m_pictureSize = 0;
            m_picture.clear();
        }
        fw::RecordBuffer r(kFixedSize);
        // This is the value the record carries, normally 88, and not the 72 bytes of the fixed
        // part.
        r.U16(0, m_recordSize);
        r.I16(2, m_number);
        for (size_t i = 0; i < m_name.size(); ++i)
            r.U16(4 + 2 * i, m_name[i]);
        r.U8(46, m_contentFlags);
        r.I16(48, m_keptValue);
        r.U8(50, m_dialogValue);
        r.U8(51, m_optionBits);
        r.U8(52, m_changed);
        r.U8(53, m_keptByte);
        r.U32(56, m_textColour);
        r.I16(60, m_fontSize);
        r.U8(62, m_alignment);
        r.U8(63, m_keptByte2);
        r.U16(64, m_textLength);
        r.U16(66, m_pictureSize);
        r.U16(68, m_secondLength);
        r.U16(70, m_thirdLength);
        // With 4 text units, a 3-byte picture and strings of 2 and 1 units, this is 3 + 2 * (4 + 2
        // + 1) = 17 bytes.
        fw::RecordBuffer tail(size_t(m_pictureSize) + 2 * (size_t(m_textLength) + m_secondLength + m_thirdLength));
        size_t off = 0;
        PutPart(tail, off, m_text, m_textLength);
        PutPart(tail, off, m_picture, m_pictureSize);
        PutPart(tail, off, m_second, m_secondLength);
        PutPart(tail, off, m_third, m_thirdLength);
        WriteModelElement(ar, kTag, r, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    // Runs only once the element has been read, so a failed read leaves the old contents in place.
    // It also empties the buffers, so parts dropped below hold nothing from before.
    Reset();
    m_recordSize = v.U16(0);
    m_number = v.I16(2);
    for (size_t i = 0; i < m_name.size(); ++i)
        m_name[i] = v.U16(4 + 2 * i);
    m_contentFlags = v.U8(46);
    m_keptValue = v.I16(48);
    m_dialogValue = v.U8(50);
    m_optionBits = v.U8(51);
    m_changed = v.U8(52);
    m_keptByte = v.U8(53);
    m_textColour = v.U32(56);
    m_fontSize = v.I16(60);
    m_alignment = v.U8(62);
    m_keptByte2 = v.U8(63);
    m_textLength = v.U16(64);
    m_pictureSize = v.U16(66);
    m_secondLength = v.U16(68);
    m_thirdLength = v.U16(70);

    // A part that does not fit drops itself and every part after it.
    size_t off = 0;
    // The lengths already taken from the fixed part must go back to zero with their parts. In a
    // tail of 10 bytes, a text of 4 units takes 8; a 3-byte picture then fails against the 2 left,
    // and both strings go with it.
    if (!TakePart(e.tail, off, m_textLength, m_text)) {
        m_textLength = m_pictureSize = m_secondLength = m_thirdLength = 0;
        return;
    }
    if (!TakePart(e.tail, off, m_pictureSize, m_picture)) {
        m_pictureSize = m_secondLength = m_thirdLength = 0;
        return;
    }
    if (!TakePart(e.tail, off, m_secondLength, m_second)) {
        m_secondLength = m_thirdLength = 0;
        return;
    }
    if (!TakePart(e.tail, off, m_thirdLength, m_third))
        m_thirdLength = 0;
}

int SetRecInfoAttributes(CZelDoc* doc, TCFrameRecInfo* rec, int16_t fontSize, uint32_t colour, uint8_t alignment)
{
    if (Missing(doc, rec))
        return 0;
    rec->m_fontSize = fontSize;
    rec->m_textColour = colour;
    rec->m_alignment = alignment;
    rec->m_changed = 1;
    return 1;
}

int SetRecInfoText(CZelDoc* doc, TCFrameRecInfo* rec, int length, const char16_t* text)
{
    // The stored length counts the terminator and must fit its 16 bits.
    if (Missing(doc, rec) || length < 0 || length >= 0xFFFF || (length && !text))
        return 0;
    rec->m_changed = 1;
    rec->m_optionBits &= uint8_t(~TCFrameRecInfo::kContentSetMark);
    rec->m_text.clear();
    rec->m_textLength = uint16_t(length + 1);
    if (length == 0)
        return 1;
    // One unit more than the text, already zero, serves as the terminator: "abc" gives length 4
    // and a buffer of 4.
    rec->m_text.assign(size_t(length) + 1, 0);
    std::copy(text, text + length, rec->m_text.begin());
    rec->m_contentFlags |= TCFrameRecInfo::kHasText;
    return 1;
}

int SetRecInfoPicture(CZelDoc* doc, TCFrameRecInfo* rec, int size, const uint8_t* bytes)
{
    if (Missing(doc, rec) || size < 0 || size >= 0xFFFF || (size && !bytes))
        return 0;
    rec->m_changed = 1;
    rec->m_optionBits &= uint8_t(~TCFrameRecInfo::kContentSetMark);
    rec->m_picture.clear();
    // The size counts an added zero byte, so an empty picture has size 1, no buffer and its flag
    // cleared.
    rec->m_pictureSize = uint16_t(size + 1);
    if (size) {
        rec->m_picture.assign(size_t(size) + 1, 0);
        std::copy(bytes, bytes + size, rec->m_picture.begin());
        rec->m_contentFlags |= TCFrameRecInfo::kHasPicture;
    } else {
        rec->m_contentFlags &= uint8_t(~TCFrameRecInfo::kHasPicture);
    }
    return 1;
}

int SetRecInfoTextRaw(CZelDoc* doc, TCFrameRecInfo* rec, int count, const char16_t* text)
{
    // The count is stored as given with no terminator added, so the full 0xFFFF is allowed here.
    if (Missing(doc, rec) || count < 0 || count > 0xFFFF || (count && !text))
        return 0;
    rec->m_changed = 1;
    rec->m_text.clear();
    rec->m_textLength = uint16_t(count);
    if (count)
        rec->m_text.assign(text, text + count);
    else
        rec->m_contentFlags &= uint8_t(~TCFrameRecInfo::kHasText);
    return 1;
}

int SetRecInfoPictureRaw(CZelDoc* doc, TCFrameRecInfo* rec, int size, const uint8_t* bytes)
{
    if (Missing(doc, rec) || size < 0 || size > 0xFFFF || (size && !bytes))
        return 0;
    rec->m_changed = 1;
    rec->m_picture.clear();
    rec->m_pictureSize = uint16_t(size);
    // The buffer holds exactly the given bytes, with no zero after them. This suits a complete
    // DIB, whose size is then its true size.
    if (size)
        rec->m_picture.assign(bytes, bytes + size);
    else
        rec->m_contentFlags &= uint8_t(~TCFrameRecInfo::kHasPicture);
    return 1;
}

// The number, the font size, colour and alignment, and the kept values of the destination stay as
// they are, besides its two strings.
int CopyRecInfoContent(TCFrameRecInfo* dest, const TCFrameRecInfo* src)
{
    if (!dest || !src)
        return 0;
    if (dest == src)
        return 1;
    dest->m_name = src->m_name;
    dest->m_contentFlags = src->m_contentFlags;
    dest->m_dialogValue = src->m_dialogValue;
    dest->m_optionBits = src->m_optionBits;
    dest->m_changed = src->m_changed;
    // A length without a buffer counts as no text, so a source with length 1 and nothing behind it
    // arrives as length 0. The picture is treated the same way.
    const bool text = src->m_textLength && !src->m_text.empty();
    dest->m_textLength = text ? src->m_textLength : 0;
    dest->m_text = text ? src->m_text : std::vector<uint16_t>();
    const bool picture = src->m_pictureSize && !src->m_picture.empty();
    dest->m_pictureSize = picture ? src->m_pictureSize : 0;
    dest->m_picture = picture ? src->m_picture : std::vector<uint8_t>();
    return 1;
}

int AssignRecInfo(TCFrameRecInfo* dest, const TCFrameRecInfo* src)
{
    if (!dest || !src)
        return 0;
    if (dest != src)
        *dest = *src;
    return 1;
}

void RegisterFrameRecInfoFactory()
{
    // Fills the slot from which a new, reset record is made when one is needed.
    FrameFactories().recordInfo = [] { return std::make_unique<TCFrameRecInfo>(); };
}
