// The outside PDF converter's three entry points (C linkage, fetched by name). Paths are the file
// system's bytes. The caller owns a zero-filled 100-byte state block that it hands to every call;
// what the block holds is the converter's. Each call answers non-zero on success.
#pragma once

#include <cstdint>

constexpr int kEmf2PdfStateSize = 100;

extern "C" {
// Starts a PDF file at pdfPath.
int ZEL_Emf2PDF_Start(const char* pdfPath, void* state);
// Adds the enhanced metafile at emfPath as page pageIndex (0-based, in order) of the file.
int ZEL_Emf2PDF(const char* emfPath, const char* pdfPath, void* state, int pageIndex);
// Ends the file; a file whose pages did not all go in is removed.
int ZEL_Emf2PDF_Close(const char* pdfPath, void* state);
}

using Emf2PdfStartFn = int (*)(const char*, void*);
using Emf2PdfPageFn = int (*)(const char*, const char*, void*, int);
using Emf2PdfCloseFn = int (*)(const char*, void*);
