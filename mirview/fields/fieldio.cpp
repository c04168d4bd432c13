/*
 * Moves field records between an archive and memory as elements made of a tag, a fixed part and a
 * variable tail. Reads pass through ReadFieldElementInto, which turns a failed or incomplete
 * element into a message and an exception, so code after it can use both parts. TailWriter::Text
 * adds neither length nor terminator, so a reader takes the lengths from elsewhere in the record
 * and compares them with the tail size through Utf16Bytes before using TailReader.
 */
#include "fields/fieldio.h"

#include <cstring>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

void FailFieldRead(int stringId)
{
    ShowResourceMessage(unsigned(stringId), 0, fw::MB_OK);
    throw fw::UserException();
}

void ReadFieldElementInto(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t tag, uint32_t fixedSize, int messageId)
{
    e->tag = tag;
    e->fixedSize = fixedSize;
    e->tailSize = 0;
    if (!TReadElement(ar, e) || (fixedSize && !e->fixed) || (e->tailSize && !e->tail))
        FailFieldRead(messageId);
}

void WriteFieldElement(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t tag, const std::vector<uint8_t>& fixed,
                       const std::vector<uint8_t>& tail)
{
    e->tag = tag;
    e->fixedSize = uint32_t(fixed.size());
    e->tailSize = uint32_t(tail.size());
    // The sizes must be set first, as the parts are allocated from the header.
    AllocElementParts(e);
    if (!fixed.empty())
        std::memcpy(e->fixed, fixed.data(), fixed.size());
    if (!tail.empty())
        std::memcpy(e->tail, tail.data(), tail.size());
    TWriteElement(ar, e);
}

void WriteFieldElement(fw::Archive& ar, uint32_t tag, const std::vector<uint8_t>& fixed,
                       const std::vector<uint8_t>& tail)
{
    ElementPtr e(GetNewElement());
    WriteFieldElement(ar, e.get(), tag, fixed, tail);
}

QString ReadTextRecord(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, int lengthWidth, int messageId)
{
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), tag, fixedSize, messageId);
    fw::RecordView rec(own->fixed, own->fixedSize);
    uint32_t units = lengthWidth == 4 ? rec.U32(0) : rec.U16(0);
    // The tail must match exactly: 4 units need 8 bytes, and 6 or 10 both fail.
    if (Utf16Bytes({units}) != own->tailSize)
        FailFieldRead(messageId);
    return TailReader(own->tail, own->tailSize).Text(units);
}

void WriteTextRecord(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, int lengthWidth, const QString& text)
{
    // Cut before both length and tail are made, so they agree; 70000 units would otherwise be
    // stored with length 4464.
    QString s = lengthWidth == 4 ? text : text.left(0xFFFF);
    fw::RecordBuffer fixed(fixedSize);
    if (lengthWidth == 4)
        fixed.U32(0, uint32_t(s.size()));
    else
        fixed.U16(0, uint16_t(s.size()));
    TailWriter tail;
    tail.Text(s);
    WriteFieldElement(ar, tag, fixed.bytes(), tail.Result());
}

uint64_t BytesLeft(fw::Archive& ar)
{
    // Flushing a loading archive hands its read-ahead back, so the file position is exact.
    ar.Flush();
    fw::File* file = ar.GetFile();
    // Keeps the unsigned subtraction below from wrapping.
    if (!file || file->GetPosition() > file->GetLength())
        return 0;
    return file->GetLength() - file->GetPosition();
}

QString TailReader::Text(size_t units)
{
    fw::RecordView v(m_data, m_size);
    QString s = v.Utf16(m_pos, units);
    // Units are two bytes, the position counts bytes.
    m_pos += units * 2;
    return s;
}

std::vector<uint8_t> TailReader::Bytes(size_t n)
{
    fw::RecordView v(m_data, m_size);
    auto sub = v.Sub(m_pos, n);
    m_pos += n;
    return {sub.begin(), sub.end()};
}

uint16_t TailReader::U16()
{
    fw::RecordView v(m_data, m_size);
    uint16_t u = v.U16(m_pos);
    m_pos += 2;
    return u;
}

void TailWriter::Text(const QString& s)
{
    for (QChar c : s)
        U16(c.unicode());
}

void TailWriter::Bytes(const uint8_t* p, size_t n)
{
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void TailWriter::U16(uint16_t v)
{
    // Low byte first: 0x2026 is written as 0x26, 0x20.
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
}

uint64_t Utf16Bytes(std::initializer_list<uint64_t> units)
{
    uint64_t sum = 0;
    for (uint64_t u : units)
        sum += 2 * u;
    return sum;
}
