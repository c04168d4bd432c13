// The program's start as far as it is built: the command line (--version, --help and the
// switches), the user-interface language and the satellite resources.
#pragma once

// Runs the program; the process exit code.
int RunMirview(int argc, char** argv);

// The user-interface language: "ID" of the profile section "Resource Language", detected from the
// session when it is missing, 0x0800 or 0.
unsigned short ChooseUiLanguage();
// The language the running program chose (0 before start-up).
unsigned short UiLanguage();
