// thumbsvc: thumbnails of picture files for the presentation's background list, loaded by file
// name from the program's folder ("thumbsvc.so"). A context remembers the folder that relative
// names are taken in. Thumbnails fit 80 x 80 on white and come back as 32-bit pixels (0xffRRGGBB,
// rows top down, no padding) that the caller frees with free(); the out value holds the width in
// its low half and the height in its high half.
#pragma once

#include <cstdint>

extern "C" {
void* InitThumbnail(const char16_t* folder);
void ChangeThumbDir(void* context, const char16_t* folder);
void* GetThumbNailImage(void* context, const char16_t* path, uint64_t* size);
void FreeThumbnail(void* context);
}
