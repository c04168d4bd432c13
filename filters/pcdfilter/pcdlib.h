// Our stand-in for the outside Photo CD library the plug-in calls: it opens an image pack,
// reports the base image's size and decodes its pixels from luma and chroma into 24-bit
// bottom-up rows. Only the base resolution (768 × 512) is offered. Each call answers a 16-bit
// status, 0 for success.
#pragma once

#include <cstdint>

struct PcdImage;

// Opens the pack named by the UTF-16 path; *handle receives the image.
uint16_t PcdOpen(const char16_t* path, PcdImage** handle);
// Fills the information block: 16-bit height at byte 4, width at byte 6 (the block is 16 bytes).
uint16_t PcdGetInfo(PcdImage* handle, uint8_t* info);
// Decodes rows top to bottom of rect (top, left, bottom, right) into bottom-up 24-bit rows.
uint16_t PcdDecode(PcdImage* handle, const uint16_t rect[4], uint8_t* pixels, uint32_t stride);
// Closes the image; the handle is invalid afterwards.
void PcdClose(PcdImage* handle);
