// Wiring of the document subsystems into the model's factories and hooks.
//
// The model reads frames, pages and their attachments through factories that the subsystems
// owning those objects fill in; this is the one place that fills them, before any document is
// read. Safe to call more than once.
#pragma once

void InstallDocumentServices();

class CImgFX;
// The program's one image engine object.
CImgFX& ProgramImgFX();
