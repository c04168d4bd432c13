// Object references inside an archive: a part of a larger structure written as null, or as the
// name of its class (spelled out on first use, with its schema, and referred back to by number
// afterwards) followed by the object's own serialised bytes. Reading checks every tag, length,
// schema and class against what the reader expects and against the bytes that are present, so
// an archive from another process cannot make it read or allocate past the data.
//
// One ObjectArchive belongs to one Archive for the span of one write or read; it keeps the table
// of classes met so far.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw {

class Archive;

class ObjectArchive {
public:
    static constexpr uint16_t kNullTag = 0x0000;
    static constexpr uint16_t kNewClassTag = 0xFFFF;
    static constexpr uint16_t kClassRefBit = 0x8000;
    static constexpr uint32_t kVersionableSchema = 0x80000000u;
    static constexpr size_t kMaxClassName = 64;
    static constexpr size_t kMaxClasses = 0x7FFE;

    explicit ObjectArchive(Archive& ar) : m_ar(ar) {}

    Archive& GetArchive() const { return m_ar; }

    // Storing: a null reference when present is false, else the class reference followed by
    // what body writes.
    void WriteObject(const char* className, bool present, const std::function<void(Archive&)>& body);
    // Loading: false for a null reference; true after body read the object. An object of
    // another class, an unknown class number, a bad schema or a short archive throw
    // ArchiveException (BadClass, BadIndex, BadSchema, EndOfFile).
    bool ReadObject(const char* expectedClass, const std::function<void(Archive&)>& body);

private:
    Archive& m_ar;
    std::vector<std::string> m_classes;
};

} // namespace fw
