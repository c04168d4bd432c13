// The program's version, as --version and the about box show it.
#pragma once

const char* MirviewVersion();
