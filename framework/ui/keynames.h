// Accelerator keys in text: "Ctrl+Shift+Left", "Esc", "F5", "Alt+X". One table of key names
// shared by the satellite generator (which checks the accelerator tables of the language
// resources when it builds them) and the program (which reads them back). Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::ui {

// Flags of an accelerator entry, as the stored table layout has them.
inline constexpr uint8_t FVIRTKEY = 0x01;
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

struct KeyName {
    std::string_view name;
    uint16_t vk;
};

inline constexpr KeyName kKeyNames[] = {
    {"Backspace", 0x08}, {"Tab", 0x09},      {"Enter", 0x0D},   {"Pause", 0x13},  {"Esc", 0x1B},
    {"Space", 0x20},     {"PgUp", 0x21},     {"PgDn", 0x22},    {"End", 0x23},    {"Home", 0x24},
    {"Left", 0x25},      {"Up", 0x26},       {"Right", 0x27},   {"Down", 0x28},   {"Ins", 0x2D},
    {"Del", 0x2E},       {"Num*", 0x6A},     {"Num+", 0x6B},    {"Num-", 0x6D},   {"Num/", 0x6F},
};

// The virtual key of one key name: a letter A-Z, a digit 0-9, F1-F24 or a name of the table.
// 0 when the name is none of them.
inline constexpr uint16_t VirtualKeyFromName(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z')
            return uint16_t(c);
        if (c >= '0' && c <= '9')
            return uint16_t(c);
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9')
                return 0;
            n = n * 10 + (name[i] - '0');
        }
        return n >= 1 && n <= 24 ? uint16_t(0x70 + n - 1) : 0;
    }
    for (const KeyName& k : kKeyNames)
        if (k.name == name)
            return k.vk;
    return 0;
}

// Parses "Mod+Mod+Key" (modifiers Ctrl, Shift, Alt, in any order) into entry flags (with
// FVIRTKEY) and a virtual key; false when the text names no key or repeats a modifier.
inline constexpr bool ParseAccelKey(std::string_view text, uint8_t& flags, uint16_t& vk)
{
    flags = FVIRTKEY;
    vk = 0;
    // Modifiers come first, each with its '+'; what follows is the key ("Num+" keeps its '+').
    constexpr struct {
        std::string_view prefix;
        uint8_t bit;
    } kModifiers[] = {{"Ctrl+", FCONTROL}, {"Shift+", FSHIFT}, {"Alt+", FALT}};
    for (bool more = true; more;) {
        more = false;
        for (const auto& m : kModifiers) {
            if (text.size() > m.prefix.size() && text.substr(0, m.prefix.size()) == m.prefix) {
                if (flags & m.bit)
                    return false;
                flags = uint8_t(flags | m.bit);
                text = text.substr(m.prefix.size());
                more = true;
            }
        }
    }
    vk = VirtualKeyFromName(text);
    return vk != 0;
}

// The text of a key with entry flags, in the form ParseAccelKey reads ("Ctrl+Shift+Left"); empty
// for a key without a name (or a table entry that is no virtual key).
inline std::string AccelKeyText(uint8_t flags, uint16_t vk)
{
    if (!(flags & FVIRTKEY))
        return {};
    std::string key;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = std::string(1, char(vk));
    else if (vk >= 0x70 && vk < 0x70 + 24)
        key = "F" + std::to_string(vk - 0x70 + 1);
    else
        for (const KeyName& k : kKeyNames)
            if (k.vk == vk)
                key = std::string(k.name);
    if (key.empty())
        return {};
    std::string text;
    if (flags & FCONTROL)
        text += "Ctrl+";
    if (flags & FSHIFT)
        text += "Shift+";
    if (flags & FALT)
        text += "Alt+";
    return text + key;
}

} // namespace fw::ui
