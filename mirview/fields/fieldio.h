// Shared pieces of the field and bookmark record readers: the failure path (message by string id,
// then the framework's user exception) and UTF-16 texts laid end to end in an element's tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QString>

namespace fw {
class Archive;
class RecordView;
}
struct tagELEMENTHEADER;

// Shows the record's message through the prompt interface and ends the read with
// fw::UserException.
[[noreturn]] void FailFieldRead(int stringId);

// Reads the next element with that tag and fixed size into the header; on failure shows the
// message and throws. The header's previous parts are freed.
void ReadFieldElementInto(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t tag, uint32_t fixedSize, int messageId);

// Fills an empty header with the fixed part and tail given and writes it.
void WriteFieldElement(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t tag, const std::vector<uint8_t>& fixed,
                       const std::vector<uint8_t>& tail);
// The same with a header of its own.
void WriteFieldElement(fw::Archive& ar, uint32_t tag, const std::vector<uint8_t>& fixed,
                       const std::vector<uint8_t>& tail);

// A kind's own element whose fixed part starts with a text length (lengthWidth 2 or 4 bytes,
// the rest zero) and whose tail is that text.
QString ReadTextRecord(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, int lengthWidth, int messageId);
void WriteTextRecord(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, int lengthWidth, const QString& text);

// Bytes left in a loading archive's file, for checking counts before anything is sized by them.
uint64_t BytesLeft(fw::Archive& ar);

// Texts read one after another from a tail whose total size the caller has checked.
class TailReader {
public:
    TailReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next n code units; an empty text for 0.
    QString Text(size_t units);
    // The next n bytes.
    std::vector<uint8_t> Bytes(size_t n);
    uint16_t U16();
    size_t Remaining() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Appends texts and values to a tail being built.
class TailWriter {
public:
    void Text(const QString& s);
    void Bytes(const uint8_t* p, size_t n);
    void U16(uint16_t v);
    std::vector<uint8_t>& Result() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Sum of 2 × units over the lengths, computed wide so file values cannot overflow it.
uint64_t Utf16Bytes(std::initializer_list<uint64_t> units);
