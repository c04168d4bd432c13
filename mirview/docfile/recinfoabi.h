// The record as the outside record editor receives it: the stored fields in their order, then
// the four buffers, each as length and malloc'ed pointer. The editor edits it in place; a buffer it
// replaces must come from malloc and the old one go back to free. Plain C types only, so an
// editor library needs nothing else of ours.
#pragma once

#include <cstdint>

extern "C" {

struct TCRecInfoAbi {
    uint16_t recordSize; // 88, whatever the pointers' width
    int16_t number;
    uint16_t name[21];
    uint8_t contentFlags;
    uint8_t zero;
    int16_t keptValue;
    uint8_t dialogValue;
    uint8_t optionBits;
    uint8_t changed;
    uint8_t keptByte;
    uint8_t zero2[2];
    uint32_t textColour;
    int16_t fontSize;
    uint8_t alignment;
    uint8_t keptByte2;
    uint16_t textLength; // UTF-16 units
    uint16_t* text;
    uint16_t pictureSize; // bytes
    uint8_t* picture;
    uint16_t secondLength;
    uint16_t thirdLength;
    uint16_t* second;
    uint16_t* third;
};

// The entry point: 1 keep the edit, 5 remove the record, anything else cancel.
typedef int (*TCRecInfoEditorEntry)(TCRecInfoAbi* record);

} // extern "C"
