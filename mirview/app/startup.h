// The program's start as far as it is built: the command line (--version, --help and the
// switches), the user-interface language and the satellite resources.
#pragma once

// Runs the program; the process exit code.
int RunMirview(int argc, char** argv);

// What the program sets up before its first window, in a running QApplication: the screen forms of
// the prompts (with a display), the user-interface language, the satellite resources, the options
// object loaded from the settings file, and every service slot whose owner is built. False when the
// satellite cannot be loaded: the caller tells the user and ends.
bool StartUpServices();

// The user-interface language: "ID" of the profile section "Resource Language", detected from the
// session when it is missing, 0x0800 or 0.
unsigned short ChooseUiLanguage();
// The language the running program chose (0 before start-up).
unsigned short UiLanguage();
// Loads the toolkit's own texts for the interface language (none for English); false when there are
// none to load.
bool InstallToolkitTexts(unsigned short language);
