// Installs what the automation and macro subsystem provides to the rest of the program: the
// macro recorder's slots and the document's open, new and save notices.
#pragma once

void InstallAutomation();
