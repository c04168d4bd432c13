// Decoder entry of pcdfilter, shared by the module and its fuzzer.
#pragma once

#include "framework/globalmem.h"

// Decodes the Photo CD image named by the UTF-16 path; null when it cannot.
HGLOBALMEM DecodePcd(const char16_t* path);
