/*
 * Gives callers the program's version text, the value of MIRVIEW_VERSION.
 */
#include "app/version.h"

const char* MirviewVersion() { return MIRVIEW_VERSION; }
