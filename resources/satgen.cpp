// mir_satgen: turns a .strings table (id, tab, UTF-8 text per line), and the library's .accel
// accelerator tables when it has them, into the C++ source of a satellite library.
// Usage: mir_satgen <input.strings> <language hex> <output.cpp> [<input.accel>]
// Rejects malformed lines, duplicate ids, unknown escapes, invalid UTF-8, unknown keys and keys
// given twice in one table with the line number.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ui/keynames.h"

namespace {

bool ValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const unsigned minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Resolves \n, \t and \\; anything else after a backslash is an error.
bool Unescape(const std::string& in, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case '\\': *out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

int Fail(const std::string& file, int line, const std::string& what)
{
    std::cerr << file << ":" << line << ": " << what << "\n";
    return 1;
}

struct AccelLine {
    unsigned flags;
    unsigned key;
    unsigned command;
};

// "<table id><TAB><keys><TAB><command id>" per line into tables of entries.
int ReadAccelerators(const std::string& input, std::map<unsigned, std::vector<AccelLine>>& tables)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, 0, "cannot open");
    std::string line;
    int number = 0;
    const auto decimal = [](const std::string& t, unsigned long& v) {
        if (t.empty() || t.size() > 5 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        v = std::stoul(t);
        return v <= 0xFFFF;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            return Fail(input, number, "expected <table id><TAB><keys><TAB><command id>");
        unsigned long table = 0, command = 0;
        if (!decimal(line.substr(0, tab1), table) || !decimal(line.substr(tab2 + 1), command))
            return Fail(input, number, "the table or command id is not a number from 0 to 65535");
        uint8_t flags = 0;
        uint16_t key = 0;
        if (!fw::ui::ParseAccelKey(line.substr(tab1 + 1, tab2 - tab1 - 1), flags, key))
            return Fail(input, number, "unknown key (modifiers Ctrl+, Shift+, Alt+ and a key name)");
        std::vector<AccelLine>& entries = tables[unsigned(table)];
        for (const AccelLine& e : entries)
            if (e.flags == flags && e.key == key)
                return Fail(input, number, "the key appears twice in table " + std::to_string(table));
        entries.push_back({flags, key, unsigned(command)});
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: mir_satgen <input.strings> <language hex> <output.cpp> [<input.accel>]\n";
        return 2;
    }
    const std::string input = argv[1];
    const unsigned long language = std::stoul(argv[2], nullptr, 16);
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, 0, "cannot open");

    std::map<unsigned, std::string> table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 5)
            return Fail(input, number, "expected <id><TAB><text>");
        const std::string idText = line.substr(0, tab);
        if (!std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Fail(input, number, "the id is not a decimal number");
        const unsigned long id = std::stoul(idText);
        if (id > 0xFFFF)
            return Fail(input, number, "the id is above 65535");
        std::string text;
        if (!Unescape(line.substr(tab + 1), &text))
            return Fail(input, number, "unknown escape (use \\n, \\t or \\\\)");
        if (!ValidUtf8(text))
            return Fail(input, number, "the text is not valid UTF-8");
        if (!table.emplace(unsigned(id), text).second)
            return Fail(input, number, "id " + idText + " appears twice");
    }

    std::map<unsigned, std::vector<AccelLine>> accelerators;
    if (argc == 5)
        if (const int failed = ReadAccelerators(argv[4], accelerators))
            return failed;

    std::ostringstream out;
    out << "// Generated by mir_satgen from " << input << "; edit that file instead.\n"
        << "#include <algorithm>\n#include <array>\n\nnamespace {\n"
        << "struct Entry {\n    unsigned id;\n    const char* text;\n};\n"
        << "constexpr std::array<Entry, " << table.size() << "> kEntries{{\n";
    for (const auto& [id, text] : table) {
        out << "    {" << id << "u, \"";
        for (unsigned char c : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out << hex;
        }
        out << "\"},\n";
    }
    out << "}};\n} // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const char* MirSatelliteString(unsigned int id)\n{\n"
        << "    const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,\n"
        << "                                     [](const Entry& e, unsigned v) { return e.id < v; });\n"
        << "    return it != kEntries.end() && it->id == id ? it->text : nullptr;\n}\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) unsigned short MirSatelliteLanguage()\n{\n"
        << "    return 0x" << std::hex << language << ";\n}\n" << std::dec;

    // Accelerator tables: entries of 6 bytes (flags, pad, key, command; little-endian).
    if (!accelerators.empty()) {
        out << "\nnamespace {\nstruct Accel {\n    unsigned id;\n    unsigned count;\n    const unsigned char* bytes;\n};\n";
        for (const auto& [id, entries] : accelerators) {
            out << "constexpr unsigned char kAccel" << id << "[] = {";
            for (const AccelLine& e : entries)
                out << e.flags << ", 0, " << (e.key & 0xFF) << ", " << (e.key >> 8) << ", " << (e.command & 0xFF)
                    << ", " << (e.command >> 8) << ", ";
            out << "};\n";
        }
        out << "constexpr Accel kAccels[] = {\n";
        for (const auto& [id, entries] : accelerators)
            out << "    {" << id << "u, " << entries.size() << "u, kAccel" << id << "},\n";
        out << "};\n} // namespace\n\n"
            << "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* "
               "MirSatelliteAccelerators(unsigned int id, unsigned int* count)\n{\n"
            << "    for (const Accel& a : kAccels)\n        if (a.id == id) {\n"
            << "            if (count)\n                *count = a.count;\n            return a.bytes;\n        }\n"
            << "    return nullptr;\n}\n";
    }

    // Rewrite only on change, so an unchanged table does not relink the satellite.
    const std::string text = out.str();
    {
        std::ifstream old(argv[3], std::ios::binary);
        std::stringstream current;
        current << old.rdbuf();
        if (old && current.str() == text)
            return 0;
    }
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << text;
    return file ? 0 : Fail(argv[3], 0, "cannot write");
}
