// Classic metafiles kept in the program's satellite as data named "METAFILE_<id>" (placeable
// files): the presentation's sample picture comes from here.
#pragma once

#include "present/presentpage.h"

// The metafile after the 22-byte placeable header, as long as its header says (twice its size
// in words); empty when the resource is missing or shorter than it claims.
PresentMetafile LoadMetafileResource(unsigned id);
