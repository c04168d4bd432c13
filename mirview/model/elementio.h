// Reading and writing one storage element of a model record, so every record checks its size
// and reports failure the same way.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "framework/records.h"

namespace fw {
class Archive;
}

// One element read from a stream: its fixed part and its tail (empty when none).
struct ModelElement {
    std::vector<uint8_t> fixed;
    std::vector<uint8_t> tail;
    fw::RecordView View() const { return fw::RecordView(fixed); }
};

// Writes an element whose fixed part is the buffer's bytes.
void WriteModelElement(fw::Archive& ar, uint32_t tag, const fw::RecordBuffer& fixed,
                       std::span<const uint8_t> tail = {});

// Reads the next element, which must carry the tag and exactly fixedSize bytes. Returns false when
// the stream ends, the tag or size differ or the element is damaged.
bool ReadModelElement(fw::Archive& ar, uint32_t tag, uint32_t fixedSize, ModelElement& out);

// Shows the record's message and ends the read of the stream with fw::UserException.
[[noreturn]] void FailModelRead(int stringId, std::initializer_list<int> args = {});
