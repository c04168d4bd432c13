// mir_satgen: turns a .strings table (id, tab, UTF-8 text per line), and the library's .accel
// accelerator tables, .menus menus and tool bars and .binary resources when it has them, into the
// C++ source of a satellite library.
// Usage: mir_satgen <input.strings> <language hex> <output.cpp> [<input.accel>] [<input.menus>]
//                   [<input.binary> [--generated=<folder>]]
// Rejects malformed lines, duplicate ids, unknown escapes, invalid UTF-8, unknown keys and keys
// given twice in one table, and binary resources that are missing, named twice or (bitmaps) no
// BMP file, with the line number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ui/keynames.h"

namespace {

// Decodes each sequence to its code point, because well-formed lead and continuation bytes are not
// enough: the value must also be one that UTF-8 allows in that length. For example ED 95 9C gives
// 0xD, then 0x355, then 0xD55C, which passes. An empty string is valid.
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
        // i + extra is the index of the last continuation byte, so it must lie inside the string
        // before the loop reads it. With ED 95 alone, i is 0, extra is 2 and the size is 2, and
        // the text is refused.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Indexed by the number of continuation bytes: the smallest code point that needs that
        // length. C0 80 decodes to 0, below 0x80, and is refused as overlong; ED A0 80 decodes to
        // 0xD800, a surrogate, and is refused too.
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
    // On failure the part resolved so far stays in out, so a caller must look at the result before
    // using the text.
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        // Steps onto the character after the backslash, and fails if the backslash was the last
        // one. Both characters are consumed together, so two backslashes followed by n give a
        // backslash and an n, not a line break.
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

// Calls visit(line, number) for each line that is neither empty nor a comment (a final CR
// dropped), stopping at the first nonzero result, which it returns.
template <class Visit>
int ForEachEntry(const std::string& input, Visit visit)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, 0, "cannot open");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before anything is skipped, so messages give the line as an editor shows it,
        // comments and empty lines included.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The # counts only in the first column; after a blank or inside a text it is ordinary
        // content.
        if (line.empty() || line[0] == '#')
            continue;
        if (const int failed = visit(line, number))
            return failed;
    }
    return 0;
}

// A decimal number from 0 to 65535.
bool Decimal(const std::string& t, unsigned long& v)
{
    // The length is checked before the conversion: five digits are at most 99999, so stoul can
    // neither overflow nor throw. Leading zeros are accepted within the five digits. A value such
    // as 70000 is still stored in v although the result is false.
    if (t.empty() || t.size() > 5 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    v = std::stoul(t);
    return v <= 0xFFFF;
}

// The fields are plain unsigned although the parser yields 8 and 16 bits, so that the output
// stream prints them as numbers; a uint8_t would be written as a character.
struct AccelLine {
    unsigned flags;
    unsigned key;
    unsigned command;
};

// "<table id><TAB><keys><TAB><command id>" per line into tables of entries.
int ReadAccelerators(const std::string& input, std::map<unsigned, std::vector<AccelLine>>& tables)
{
    return ForEachEntry(input, [&](const std::string& line, int number) {
        const size_t tab1 = line.find('\t');
        // A missing first tab is carried over into tab2, so the single test below covers both.
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            return Fail(input, number, "expected <table id><TAB><keys><TAB><command id>");
        unsigned long table = 0, command = 0;
        // The command is everything after the second tab, so a line with a third tab fails here as
        // not being a number.
        if (!Decimal(line.substr(0, tab1), table) || !Decimal(line.substr(tab2 + 1), command))
            return Fail(input, number, "the table or command id is not a number from 0 to 65535");
        uint8_t flags = 0;
        uint16_t key = 0;
        if (!fw::ui::ParseAccelKey(line.substr(tab1 + 1, tab2 - tab1 - 1), flags, key))
            return Fail(input, number, "unknown key (modifiers Ctrl+, Shift+, Alt+ and a key name)");
        std::vector<AccelLine>& entries = tables[unsigned(table)];
        // Two entries clash when modifiers and key are both equal, whatever their commands: Ctrl+Z
        // and Ctrl+Shift+Z can stand together, Ctrl+Z twice cannot. The entries of a table may be
        // spread over the list, since they are gathered by table id.
        for (const AccelLine& e : entries)
            if (e.flags == flags && e.key == key)
                return Fail(input, number, "the key appears twice in table " + std::to_string(table));
        entries.push_back({flags, key, unsigned(command)});
        return 0;
    });
}

// Menus and tool bars, one entry a line:
//   menu <TAB> <menu id> <TAB> <depth> <TAB> <command id, "popup" or "-"> <TAB> <string id>
//   bar <TAB> <bar id> <TAB> <command ids separated by blanks, 0 a separator>
// A menu entry is three numbers: depth, command (0 separator, 0xFFFFFFFF pop-up), string id.
int ReadMenus(const std::string& input, std::map<unsigned, std::vector<unsigned>>& menus,
              std::map<unsigned, std::vector<unsigned>>& bars)
{
    return ForEachEntry(input, [&](const std::string& line, int number) {
        std::vector<std::string> fields;
        // Splits at every tab and keeps empty fields, so the field count tells a complete line
        // from one with a missing or extra column. At the last field substr gets npos as its
        // length and takes the rest.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        unsigned long id = 0, value = 0;
        if (fields[0] == "bar" && fields.size() == 3) {
            if (!Decimal(fields[1], id))
                return Fail(input, number, "the bar id is not a number from 0 to 65535");
            std::vector<unsigned>& bar = bars[unsigned(id)];
            if (!bar.empty())
                return Fail(input, number, "bar " + fields[1] + " appears twice");
            std::istringstream commands(fields[2]);
            std::string command;
            // Extraction skips any run of blanks between the ids. Zero passes here, unlike in a
            // menu, because it is how a bar writes a separator.
            while (commands >> command) {
                if (!Decimal(command, value))
                    return Fail(input, number, "a command id is not a number from 0 to 65535");
                bar.push_back(unsigned(value));
            }
            return 0;
        }
        if (fields[0] != "menu" || fields.size() != 5)
            return Fail(input, number, "expected menu<TAB>id<TAB>depth<TAB>command<TAB>string or bar<TAB>id<TAB>commands");
        unsigned long depth = 0, text = 0;
        if (!Decimal(fields[1], id) || !Decimal(fields[2], depth) || depth > 8)
            return Fail(input, number, "the menu id or depth is not a number");
        std::vector<unsigned>& menu = menus[unsigned(id)];
        // Entries lie flat in threes, so the last entry's depth is three from the end and its
        // command two from the end. For the first entry of a menu both defaults apply, and it has
        // to be at depth 0.
        const unsigned previousDepth = menu.empty() ? 0 : menu[menu.size() - 3];
        const bool previousPopup = !menu.empty() && menu[menu.size() - 2] == 0xFFFFFFFFu;
        // An entry may go one level deeper only directly after a pop-up; going back up by several
        // levels is always allowed. After a pop-up at depth 1 the next entry may have depth 0, 1
        // or 2, after a plain command at depth 1 only 0 or 1.
        if (depth > previousDepth + (previousPopup ? 1 : 0))
            return Fail(input, number, "an entry is nested below something that is no pop-up");
        // Stays 0 for "-", the separator. That is why a written command id of 0 is refused below:
        // it could not be told apart from a separator.
        unsigned command = 0;
        if (fields[3] == "popup")
            command = 0xFFFFFFFFu;
        else if (fields[3] != "-") {
            if (!Decimal(fields[3], value) || value == 0)
                return Fail(input, number, "the command id is not a number from 1 to 65535");
            command = unsigned(value);
        }
        if (!Decimal(fields[4], text))
            return Fail(input, number, "the string id is not a number from 0 to 65535");
        menu.insert(menu.end(), {unsigned(depth), command, unsigned(text)});
        return 0;
    });
}

// Binary resources, one a line: "data" or "bitmap", TAB, a name (data) or a number (bitmap), TAB,
// a file. The file is relative to the list's folder; "${GENERATED}/" starts a path in the folder
// of files the build makes.
struct Binary {
    std::string name;  // data: the name; bitmap: empty
    // Stays 0 for data, which is looked up by name.
    unsigned id = 0;
    std::vector<unsigned char> bytes;
};

int ReadBinaries(const std::string& input, const std::string& generated, std::vector<Binary>& data,
                 std::vector<Binary>& bitmaps)
{
    // The list's own folder, so its relative paths do not depend on where the tool is started:
    // res/a.binary gives res, and a plain a.binary gives the current folder.
    const size_t slash = input.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : input.substr(0, slash);
    const std::string macro = "${GENERATED}/";
    return ForEachEntry(input, [&](const std::string& line, int number) {
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        // Exactly two tabs are required; a third would otherwise end up in the file name.
        if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
            return Fail(input, number, "expected data|bitmap<TAB>name or id<TAB>file");
        const std::string kind = line.substr(0, tab1), key = line.substr(tab1 + 1, tab2 - tab1 - 1);
        std::string file = line.substr(tab2 + 1);
        // rfind with position 0 only tests whether the path starts with the macro. With a
        // generated folder of out, ${GENERATED}/logo.bmp becomes out/logo.bmp.
        if (file.rfind(macro, 0) == 0) {
            if (generated.empty())
                return Fail(input, number, "a generated file, but no --generated folder was given");
            file = generated + "/" + file.substr(macro.size());
        } else if (file.empty() || file[0] != '/') {
            file = folder + "/" + file;
        }
        Binary b;
        if (kind == "data") {
            // The name is later written between quotes in the generated source without escaping,
            // so characters that could end or alter the literal must be kept out here. The cast is
            // needed because isalnum is undefined for negative char values.
            if (key.empty() || key.size() > 32
                || !std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
                return Fail(input, number, "a data name is 1 to 32 letters, digits or _");
            for (const Binary& other : data)
                if (other.name == key)
                    return Fail(input, number, "data " + key + " appears twice");
            b.name = key;
        } else if (kind == "bitmap") {
            // The order of the tests matters: stoul runs only once the key is known to be one to
            // five digits.
            if (key.empty() || key.size() > 5 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })
                || std::stoul(key) > 0xFFFF)
                return Fail(input, number, "a bitmap id is a number from 0 to 65535");
            b.id = unsigned(std::stoul(key));
            // Ids are compared as numbers, so 7 and 007 clash. They have to be unique because the
            // id is part of the name of the generated array.
            for (const Binary& other : bitmaps)
                if (other.id == b.id)
                    return Fail(input, number, "bitmap " + key + " appears twice");
        } else {
            return Fail(input, number, "the kind is data or bitmap");
        }
        std::ifstream bytes(file, std::ios::binary);
        if (!bytes)
            return Fail(input, number, "cannot read " + file);
        b.bytes.assign(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>());
        if (kind == "bitmap") {
            // A BMP file: its signature and the size its header claims.
            const auto& v = b.bytes;
            // Bytes 2 to 5 hold the file size, lowest byte first: 36 04 00 00 in hexadecimal is
            // 0x436, or 1078 bytes. A file too short to have them gets 0, and the length test
            // below refuses it.
            const size_t claimed = v.size() >= 6 ? size_t(v[2]) | size_t(v[3]) << 8 | size_t(v[4]) << 16 | size_t(v[5]) << 24 : 0;
            // Requiring the claimed size to equal the real one catches files that were cut short
            // or have something appended.
            if (v.size() < 54 || v[0] != 'B' || v[1] != 'M' || claimed != v.size())
                return Fail(input, number, file + " is not a BMP file");
            bitmaps.push_back(std::move(b));
        } else {
            data.push_back(std::move(b));
        }
        return 0;
    });
}

// Each byte is converted to unsigned so that it is printed as a number and not as a character. For
// an empty resource the array holds a single 0, while the size written by the caller's table
// remains 0.
void EmitBytes(std::ostringstream& out, const std::string& name, const std::vector<unsigned char>& bytes)
{
    out << "alignas(4) constexpr unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : "") << unsigned(bytes[i]) << ",";
    // A resource may be empty; the array may not.
    out << (bytes.empty() ? "0" : "") << "\n};\n";
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The length is compared first; otherwise the subtraction would wrap around for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Reads and checks every input before it opens the output, so a rejected table leaves the previous
// generated source in place. The source is put together in memory and written at the very end. The
// exit status is 0 for success, 1 for a rejected input and 2 for a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc < 4 || argc > 8) {
        std::cerr << "usage: mir_satgen <input.strings> <language hex> <output.cpp> [<input.accel>] [<input.menus>]"
                     " [<input.binary> [--generated=<folder>]]\n";
        return 2;
    }
    const std::string input = argv[1];
    const unsigned long language = std::stoul(argv[2], nullptr, 16);
    // The map keeps the ids in ascending order whatever the order of the lines, and the binary
    // search in the generated MirSatelliteString depends on that.
    std::map<unsigned, std::string> table;
    const int unreadable = ForEachEntry(input, [&](const std::string& line, int number) {
        const size_t tab = line.find('\t');
        // The position of the tab is also the length of the id, so this admits one to five
        // characters, which the conversion below can hold. Only the first tab separates; later
        // ones belong to the text.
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
        // emplace leaves an existing entry alone and reports it, so a repeated id is an error and
        // not a silent replacement.
        if (!table.emplace(unsigned(id), text).second)
            return Fail(input, number, "id " + idText + " appears twice");
        return 0;
    });
    if (unreadable)
        return unreadable;

    std::map<unsigned, std::vector<AccelLine>> accelerators;
    std::map<unsigned, std::vector<unsigned>> menus, bars;
    std::vector<Binary> data, bitmaps;
    std::string generated;
    // A pass of its own, so that --generated also works when it comes after the .binary list that
    // needs it. The prefix has 12 characters.
    for (int i = 4; i < argc; ++i)
        if (std::string(argv[i]).rfind("--generated=", 0) == 0)
            generated = std::string(argv[i]).substr(12);
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--generated=", 0) == 0)
            continue;
        // The ending selects the reader, and a file with neither ending is taken as an accelerator
        // list. Files of the same kind add to the same containers, so duplicates are found across
        // them as well.
        const int failed = EndsWith(arg, ".menus")    ? ReadMenus(arg, menus, bars)
                           : EndsWith(arg, ".binary") ? ReadBinaries(arg, generated, data, bitmaps)
                                                      : ReadAccelerators(arg, accelerators);
        if (failed)
            return failed;
    }

    std::ostringstream out;
    out << "// Generated by mir_satgen from " << input << "; edit that file instead.\n"
        << "#include <algorithm>\n#include <array>\n\nnamespace {\n"
        << "struct Entry {\n    unsigned id;\n    const char* text;\n};\n"
        << "constexpr std::array<Entry, " << table.size() << "> kEntries{{\n";
    for (const auto& [id, text] : table) {
        out << "    {" << id << "u, \"";
        // Read as unsigned char, because a negative char would be widened and printed with far
        // more than two digits. Every byte is escaped, even plain letters: a hex escape has no
        // fixed length and would swallow a following letter such as a or f.
        for (unsigned char c : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out << hex;
        }
        out << "\"},\n";
    }
    // The generated lookup finds the first id not below the wanted one and returns null if it is a
    // different id. The language is printed in hexadecimal, and std::dec at the end restores the
    // stream; without it a later count of 16 would come out as 10.
    out << "}};\n} // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const char* MirSatelliteString(unsigned int id)\n{\n"
        << "    const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,\n"
        << "                                     [](const Entry& e, unsigned v) { return e.id < v; });\n"
        << "    return it != kEntries.end() && it->id == id ? it->text : nullptr;\n}\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) unsigned short MirSatelliteLanguage()\n{\n"
        << "    return 0x" << std::hex << language << ";\n}\n" << std::dec;

    // Accelerator tables: entries of 6 bytes (flags, pad, key, command; little-endian).
    if (!accelerators.empty()) {
        // Written only when there are tables, since an array without elements is not valid C++. A
        // satellite without accelerators therefore does not export the function at all.
        out << "\nnamespace {\nstruct Accel {\n    unsigned id;\n    unsigned count;\n    const unsigned char* bytes;\n};\n";
        for (const auto& [id, entries] : accelerators) {
            out << "constexpr unsigned char kAccel" << id << "[] = {";
            // Esc without modifiers, key 0x1B and command 32768 (0x8000), becomes 0, 0, 27, 0, 0,
            // 128.
            for (const AccelLine& e : entries)
                out << e.flags << ", 0, " << (e.key & 0xFF) << ", " << (e.key >> 8) << ", " << (e.command & 0xFF)
                    << ", " << (e.command >> 8) << ", ";
            out << "};\n";
        }
        out << "constexpr Accel kAccels[] = {\n";
        // The count is in entries, not bytes: a table of two entries has 12 bytes and a count of
        // 2.
        for (const auto& [id, entries] : accelerators)
            out << "    {" << id << "u, " << entries.size() << "u, kAccel" << id << "},\n";
        out << "};\n} // namespace\n\n"
            << "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* "
               "MirSatelliteAccelerators(unsigned int id, unsigned int* count)\n{\n"
            << "    for (const Accel& a : kAccels)\n        if (a.id == id) {\n"
            << "            if (count)\n                *count = a.count;\n            return a.bytes;\n        }\n"
            << "    return nullptr;\n}\n";
    }

    // Menus and tool bars: arrays of unsigned numbers, looked up by id.
    const auto emitTables = [&out](const char* name, const std::map<unsigned, std::vector<unsigned>>& tables) {
        // The name is the stem of all identifiers: Menu with id 128 gives kMenu128, MenuTable,
        // kMenus and MirSatelliteMenu, so menus and tool bars can share one generated source
        // without clashing.
        out << "\nnamespace {\n";
        for (const auto& [id, values] : tables) {
            out << "constexpr unsigned k" << name << id << "[] = {";
            for (unsigned v : values)
                out << v << "u, ";
            // The closing 0u keeps the array from being empty when a bar has no commands. It is
            // not counted.
            out << "0u};\n";
        }
        out << "struct " << name << "Table {\n    unsigned id;\n    unsigned count;\n    const unsigned* values;\n};\n"
            << "constexpr " << name << "Table k" << name << "s[] = {\n";
        // The count is the number of values, so a menu of two entries, at three numbers each, has
        // a count of 6.
        for (const auto& [id, values] : tables)
            out << "    {" << id << "u, " << values.size() << "u, k" << name << id << "},\n";
        // The last row has a null pointer, and the generated loop tests for it, so a request for
        // id 0 cannot match that row by mistake.
        out << "    {0u, 0u, nullptr}};\n} // namespace\n\n"
            << "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned* MirSatellite" << name
            << "(unsigned int id, unsigned int* count)\n{\n"
            << "    for (const " << name << "Table& t : k" << name << "s)\n        if (t.values && t.id == id) {\n"
            << "            if (count)\n                *count = t.count;\n            return t.values;\n        }\n"
            << "    return nullptr;\n}\n";
    };
    if (!menus.empty())
        emitTables("Menu", menus);
    if (!bars.empty())
        emitTables("Toolbar", bars);

    // Named binary resources (bytes and size by name) and bitmaps (BMP files by number).
    if (!data.empty()) {
        out << "\nnamespace {\n";
        // The arrays are named by position, and the table below has to walk data in the same order
        // to pair each name with its bytes.
        for (size_t i = 0; i < data.size(); ++i)
            EmitBytes(out, "kData" + std::to_string(i), data[i].bytes);
        out << "struct Data {\n    const char* name;\n    unsigned size;\n    const unsigned char* bytes;\n};\n"
            << "constexpr Data kDatas[] = {\n";
        for (size_t i = 0; i < data.size(); ++i)
            out << "    {\"" << data[i].name << "\", " << data[i].bytes.size() << "u, kData" << i << "},\n";
        out << "};\n} // namespace\n\n"
            << "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* MirSatelliteData(const char* name, "
               "unsigned int* size)\n{\n"
            << "    for (const Data& d : kDatas)\n"
            << "        if (name && __builtin_strcmp(d.name, name) == 0) {\n"
            << "            if (size)\n                *size = d.size;\n            return d.bytes;\n        }\n"
            << "    return nullptr;\n}\n";
    }
    if (!bitmaps.empty()) {
        // The generated search is linear and does not need this order. It makes the output
        // independent of the order of the bitmap lines, so that moving them does not change the
        // file.
        std::sort(bitmaps.begin(), bitmaps.end(), [](const Binary& a, const Binary& b) { return a.id < b.id; });
        out << "\nnamespace {\n";
        for (const Binary& b : bitmaps)
            EmitBytes(out, "kBitmap" + std::to_string(b.id), b.bytes);
        out << "struct Bitmap {\n    unsigned id;\n    unsigned size;\n    const unsigned char* bytes;\n};\n"
            << "constexpr Bitmap kBitmaps[] = {\n";
        for (const Binary& b : bitmaps)
            out << "    {" << b.id << "u, " << b.bytes.size() << "u, kBitmap" << b.id << "},\n";
        out << "};\n} // namespace\n\n"
            << "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* MirSatelliteBitmap(unsigned int id, "
               "unsigned int* size)\n{\n"
            << "    for (const Bitmap& b : kBitmaps)\n"
            << "        if (b.id == id) {\n"
            << "            if (size)\n                *size = b.size;\n            return b.bytes;\n        }\n"
            << "    return nullptr;\n}\n";
    }

    // Rewrite only on change, so an unchanged table does not relink the satellite.
    const std::string text = out.str();
    {
        // Read in a block of its own, so the old file is closed again before it is opened for
        // writing. A file that does not exist leaves the stream failed, and the source is then
        // written.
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
