// TCAppState: what the whole program needs to know about the machine and the run (screen
// resolution, system kinds, program and temporary folders, the chosen printer name) and the
// outside libraries it binds for everyone: packmem, which packs the memory blocks of stored
// pictures, and hanconv, the Hangul/English conversion (our own, on the built-in keyboard's tables).
// One static instance; start-up starts it, exit releases it. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class TCAppState {
public:
    static TCAppState& Instance();

    // Program and temporary folders, hanconv's system type. Idempotent.
    void Start();
    // Unbinds packmem, forgets the printer name; the state can be started again.
    void Release();
    bool IsInitialized() const { return m_initialized; }

    // Both kinds are 6 on this system (the newest family the tables know).
    static int GetOsKindA() { return 6; }
    static int GetOsKindB() { return 6; }

    const QString& ProgramFolder() const { return m_programFolder; }
    // The system's temporary folder with a trailing "/".
    const QString& TempFolder() const { return m_tempFolder; }
    // hanconv's system type: 2, the two-set keyboard.
    uint8_t HangulSystemType() const { return m_hangulSystemType; }
    // hanconv's conversion: the other keyboard mode's reading of a text (keystroke records may be
    // null); empty when nothing converts. Korean input installs it; unset, nothing converts.
    using HangulConverter = QString (*)(const QString& text, const uint16_t* records);
    HangulConverter GetHangulConverter() const { return m_hangulConverter; }
    void SetHangulConverter(HangulConverter converter) { m_hangulConverter = converter; }

    const QString& ChosenPrinterName() const { return m_printerName; }
    // A null name changes nothing.
    void SetChosenPrinterName(const QString& name);
    void ClearChosenPrinterName() { m_printerName.clear(); }
    // The quick-correction switch of the program's corrector, marked changed so that it is saved;
    // nothing while there is no corrector.
    void SetQuickCorrectionSwitch(uint8_t value);

private:
    bool m_initialized = false;
    QString m_programFolder;
    QString m_tempFolder;
    uint8_t m_hangulSystemType = 2;
    HangulConverter m_hangulConverter = nullptr;
    QString m_printerName;
};

// packmem: loads it (from the program's folder) on first use; false when it is missing. With
// `load` false, unbinds and unloads it.
bool BindPackingLibrary(bool load);
// A packed block (12-byte header, payload length at offset 4) of the bytes; empty when there is
// nothing to pack or packmem is missing. An empty input never loads packmem.
std::vector<uint8_t> PackMemoryBlock(const std::vector<uint8_t>& data);
// The unpacked bytes of a packed block; false when packmem is missing or the block is damaged
// (its header's lengths are checked against the bytes there are).
bool UnpackMemoryBlock(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out);

// Creates every folder of the path's folder part in turn (the file name part is not created); a
// folder that exists is no failure. False when the path has no folder part or a folder cannot be
// made.
bool CreateFolderPath(const QString& path);

// A window placement as the profile keeps it: value "ResizingWindowPos" of a section, the text
// "flags,show,minX,minY,maxX,maxY,left,top,right,bottom".
struct TCWindowPlacement {
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};
// False unless all ten numbers are there.
bool ReadWindowPlacement(TCWindowPlacement& placement, const QString& section);
void WriteWindowPlacement(const TCWindowPlacement& placement, const QString& section);

// The system's text for an error number (0: the last one, errno) in an information box.
void ShowSystemErrorMessage(const QString& caption, int error);
