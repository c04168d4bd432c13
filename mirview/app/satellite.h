// The program's satellite resource library: all its user-visible text, by number, in the
// user-interface language. Loaded once at start-up from the program's folder.
#pragma once

class QImage;

// Loads mirview_<language>.so (mirview_0409.so when that language has none; 0 means English)
// from the program's folder and makes it the source of strings, freeing the one held before.
// False, changing nothing, when neither loads.
bool LoadSatelliteResources(unsigned short language);
// The loaded satellite's handle, or null before a successful load.
void* SatelliteResourceHandle();
// A bitmap of the loaded satellite (a BMP file by number); a null image when it has none.
QImage SatelliteBitmap(unsigned id);
