// DisplayOptionBits: the packed 32-bit word saying what a view or an output context shows
// (rulers, marks, header and footer frames, pictures, grid and guides, page arrangement, zoom fit).
// Every editing engine and draw context holds one; it is read and written field by field, field
// numbers 1 to 21 being the vocabulary all subsystems share. The four bytes are also the stored
// form, byte 0 first.
#pragma once

#include <array>
#include <cstdint>

class TCAppEnv;

class DisplayOptionBits {
public:
    static constexpr uint16_t kFieldCount = 21;

    // 0 or 1 for one-bit fields, 0 to 15 for four-bit fields; 0 outside 1..21.
    uint8_t Get(uint16_t field) const;
    // Stores the value's low bit (or low four bits); a field outside 1..21 changes nothing.
    void Set(uint16_t field, uint8_t value);
    void SetEditorDefaults();
    void SetOutputDefaults();
    // Editor defaults, then, once the options are loaded, every field that has an option.
    void InitFromOptions();
    // Once the options are loaded: rulers, paragraph marks, headers, footers, grid and corner
    // marks follow the options again (after a stored state was read from a document).
    void RefreshFromOptions();

    uint32_t GetWord() const;
    void SetWord(uint32_t word);
    bool operator==(const DisplayOptionBits&) const = default;

    // Set by start-up once the program-wide options are loaded; until then nothing is taken from them.
    static void SetOptionsLoaded(bool loaded);
    static bool OptionsLoaded();

private:
    void TakeFromOptions(const TCAppEnv& env, uint16_t field);
    std::array<uint8_t, 4> m_bytes{};
};
