// Decoder entry of epsfilter.
#pragma once

#include "framework/globalmem.h"

// Renders the EPS file named by the UTF-16 path; null when it cannot.
HGLOBALMEM DecodeEps(const char16_t* path);
