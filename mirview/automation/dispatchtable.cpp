/*
 * Turns the tab-separated texts kDispatchTsv and kUnbuiltTsv into constant arrays while compiling,
 * then answers lookups from those arrays at run time. ForEachLine hands each data line to Split,
 * and the small parsers turn its cells into values. A fault in a line clears an ok flag, which a
 * static_assert turns into a failed build. The unbuilt list is compared with the finished dispatch
 * table, so kParsed has to be defined before kUnbuilt. Names and families are views into the
 * included texts, not copies, and the introspection XML is written by walking the same array in
 * order.
 */
#include "automation/dispatchtable.h"

#include "automation/dispatch_tsv.inc"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One line of a table file: its columns split at tabs.
struct Columns {
    // Eight cells, one more than the seven of a dispatch line, so a line with a column too many
    // ends with count 8 and is refused instead of passing for seven.
    std::array<std::string_view, 8> cells{};
    int count = 0;
};

// Keeps empty cells: "5", tab, tab, "x" gives three cells with an empty one in the middle, and a
// line without tabs gives one.
constexpr Columns Split(std::string_view line)
{
    Columns c;
    size_t start = 0;
    while (c.count < int(c.cells.size())) {
        const size_t tab = line.find('\t', start);
        c.cells[size_t(c.count++)] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos)
            break;
        // After a tab at the end of the line, start equals the line's length, which substr still
        // accepts, so the last cell comes out empty.
        start = tab + 1;
    }
    return c;
}

// Accepts digits alone, no sign or blanks, so -1 can stand for "no number" without clashing with a
// parsed value.
constexpr int ParseInt(std::string_view s)
{
    if (s.empty())
        return -1;
    int v = 0;
    for (char ch : s) {
        if (!IsDigit(ch))
            return -1;
        // "28" goes from 2 to 2 * 10 + 8 = 28. A number too large for int is no constant
        // expression, so it stops the build instead of wrapping.
        v = v * 10 + (ch - '0');
    }
    return v;
}

// -1: not a type name.
constexpr int ParseType(std::string_view s, bool& byRef)
{
    byRef = false;
    if (s == "-")
        return int(TCVarType::None);
    // "PBSTR" becomes BSTR with byRef set. The length test keeps a lone "P" whole, and since "-"
    // was compared before this point, "P-" ends as unknown.
    if (s.size() > 1 && s[0] == 'P') {
        byRef = true;
        s.remove_prefix(1);
    }
    if (s == "I2")
        return int(TCVarType::I2);
    if (s == "I4")
        return int(TCVarType::I4);
    if (s == "R4")
        return int(TCVarType::R4);
    if (s == "BOOL")
        return int(TCVarType::Bool);
    if (s == "BSTR")
        return int(TCVarType::Str);
    if (s == "UNKNOWN")
        return int(TCVarType::Unknown);
    if (s == "DISPATCH")
        return int(TCVarType::Dispatch);
    return -1;
}

constexpr int ParseForm(std::string_view s)
{
    if (s == "-")
        return int(TCDocForm::None);
    if (s == "view")
        return int(TCDocForm::View);
    if (s == "document")
        return int(TCDocForm::Document);
    if (s == "active")
        return int(TCDocForm::Active);
    return -1;
}

// Calls f on each non-comment, non-empty line.
template <class F>
constexpr void ForEachLine(std::string_view text, F&& f)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line needs no newline: its end is the text's size, and start then moves past it
        // and ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line[0] != '#')
            f(line);
        start = end + 1;
    }
}

struct ParsedTable {
    std::array<TCDispatchEntry, kDispatchEntryCount> entries{};
    int count = 0;
    // Once false it stays false; later lines are still parsed but cannot clear the fault.
    bool ok = true;
};

constexpr ParsedTable ParseDispatchTable()
{
    ParsedTable t;
    ForEachLine(kDispatchTsv, [&](std::string_view line) {
        const Columns c = Split(line);
        if (c.count != 7 || t.count >= kDispatchEntryCount) {
            t.ok = false;
            return;
        }
        TCDispatchEntry e;
        e.dispid = ParseInt(c.cells[0]);
        // Dispatch ids are positions: the table must be in order, without gaps.
        if (e.dispid != t.count + 1)
            t.ok = false;
        e.name = c.cells[1];
        if (c.cells[2] != "-") {
            std::string_view rest = c.cells[2];
            // "I4,PBSTR" takes "I4", drops it with its comma, then takes "PBSTR" and stops because
            // no comma is left.
            while (!rest.empty()) {
                const size_t comma = rest.find(',');
                const std::string_view one = rest.substr(0, comma);
                bool byRef = false;
                const int type = ParseType(one, byRef);
                // Refuses both an unknown type (-1) and "-" (0), as a parameter must have a type.
                if (type <= 0 || e.paramCount >= kMaxDispParams) {
                    t.ok = false;
                    break;
                }
                e.params[size_t(e.paramCount++)] = {TCVarType(type), byRef};
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
        }
        bool resultByRef = false;
        const int result = ParseType(c.cells[3], resultByRef);
        const int form = ParseForm(c.cells[5]);
        if (result < 0 || resultByRef || form < 0 || c.cells[4].empty() || e.name.empty())
            t.ok = false;
        // The fallback to 0 just keeps the value a valid enumerator; ok is already false then.
        e.result = TCVarType(result < 0 ? 0 : result);
        e.family = c.cells[4];
        e.form = TCDocForm(form < 0 ? 0 : form);
        e.isProperty = e.dispid == 1;
        // The failure value fits the result type.
        const std::string_view failure = c.cells[6];
        if (e.result == TCVarType::None)
            t.ok = t.ok && failure == "-";
        else if (e.result == TCVarType::Str)
            t.ok = t.ok && failure == "\"\"";
        else if (e.result == TCVarType::Dispatch)
            t.ok = t.ok && failure == "/";
        else if (failure == "-1")
            e.failure = -1;
        else
            t.ok = t.ok && failure == "0";
        t.entries[size_t(t.count++)] = e;
    });
    // Catches a table that is too short; one that is too long was refused in the loop.
    if (t.count != kDispatchEntryCount)
        t.ok = false;
    return t;
}

constexpr ParsedTable kParsed = ParseDispatchTable();
static_assert(kParsed.ok, "dispatch.tsv: 470 entries in dispatch-id order, each with known types and a family");

constexpr int CountLines(std::string_view text)
{
    int n = 0;
    ForEachLine(text, [&](std::string_view) { ++n; });
    return n;
}

// The array size must be known before parsing, so the text is read twice. Both passes use
// ForEachLine and skip the same lines, which keeps ParseUnbuilt's index inside the array.
constexpr int kUnbuiltCount = CountLines(kUnbuiltTsv);

struct ParsedUnbuilt {
    std::array<TCUnbuiltMethod, kUnbuiltCount> methods{};
    bool ok = true;
};

constexpr ParsedUnbuilt ParseUnbuilt()
{
    ParsedUnbuilt u;
    int n = 0;
    // Ids must rise strictly, so a repeated id equals last and is refused.
    int last = 0;
    ForEachLine(kUnbuiltTsv, [&](std::string_view line) {
        const Columns c = Split(line);
        TCUnbuiltMethod m;
        // A wrong column count gives -1, which fails the first test below. The range tests run
        // before the table is indexed, so dispid - 1 stays within 0 to 469.
        m.dispid = c.count == 3 ? ParseInt(c.cells[0]) : -1;
        m.name = c.cells[1];
        m.owner = c.cells[2];
        // Each listed method names its table entry by id and name, in id order.
        if (m.dispid <= last || m.dispid > kDispatchEntryCount
            || kParsed.entries[size_t(m.dispid - 1)].name != m.name)
            u.ok = false;
        else
            last = m.dispid;
        u.methods[size_t(n++)] = m;
    });
    return u;
}

constexpr ParsedUnbuilt kUnbuilt = ParseUnbuilt();
static_assert(kUnbuilt.ok, "unbuilt.tsv: dispatch ids in order, each with its entry's name");

} // namespace

std::span<const TCDispatchEntry> DispatchEntries() { return kParsed.entries; }

const TCDispatchEntry* DispatchEntry(int dispid)
{
    if (dispid < 1 || dispid > kDispatchEntryCount)
        return nullptr;
    // The parse guarantees the position: id 28 is at index 27.
    return &kParsed.entries[size_t(dispid - 1)];
}

// Scans in table order and compares letter case too. That names are unique is held by the unit
// test, not by the parse.
const TCDispatchEntry* DispatchEntryByName(std::string_view name)
{
    for (const TCDispatchEntry& e : kParsed.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

std::span<const TCUnbuiltMethod> UnbuiltMethods() { return kUnbuilt.methods; }

const char* DBusSignatureOf(TCVarType type)
{
    switch (type) {
    case TCVarType::None: return "";
    case TCVarType::I2: return "n";
    case TCVarType::I4: return "i";
    // D-Bus has no 32-bit float, so the value travels as a double.
    case TCVarType::R4: return "d";
    // Sent as a 32-bit integer, not as the D-Bus boolean "b".
    case TCVarType::Bool: return "i";
    case TCVarType::Str: return "s";
    case TCVarType::Unknown: return "ay";
    case TCVarType::Dispatch: return "o";
    }
    return "";
}

QString DispatchIntrospection()
{
    // The result is a single interface element; the caller puts it inside a node element.
    QString xml;
    xml += QStringLiteral("  <interface name=\"ZEL90.IF\">\n");
    const auto arg = [](const QString& name, const char* type, const char* direction) {
        return QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
            .arg(name, QLatin1String(type), QLatin1String(direction));
    };
    for (const TCDispatchEntry& e : kParsed.entries) {
        // Entry 1 is written below as a property, so the first method here is entry 2.
        if (e.isProperty)
            continue;
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(e.name.data(), int(e.name.size())));
        for (int i = 0; i < e.paramCount; ++i)
            xml += arg(QStringLiteral("p%1").arg(i + 1), DBusSignatureOf(e.params[size_t(i)].type), "in");
        if (e.result != TCVarType::None)
            xml += arg(QStringLiteral("result"), DBusSignatureOf(e.result), "out");
        // A by-reference parameter appears twice under the same name. GetDocPath, with I4 and
        // PBSTR giving BOOL, has p1 "i" and p2 "s" going in, then result "i" and p2 "s" coming
        // out.
        for (int i = 0; i < e.paramCount; ++i)
            if (e.params[size_t(i)].byRef)
                xml += arg(QStringLiteral("p%1").arg(i + 1), DBusSignatureOf(e.params[size_t(i)].type), "out");
        xml += QStringLiteral("    </method>\n");
    }
    // These methods have no table entry, and they follow the table's own so that the order of
    // those still matches the ids.
    xml += QStringLiteral("    <method name=\"CallById\">\n") + arg(QStringLiteral("dispid"), "i", "in")
           + arg(QStringLiteral("arguments"), "av", "in") + arg(QStringLiteral("results"), "av", "out")
           + QStringLiteral("    </method>\n");
    xml += QStringLiteral("    <method name=\"CreateObject\">\n") + arg(QStringLiteral("object"), "o", "out")
           + QStringLiteral("    </method>\n");
    xml += QStringLiteral("    <method name=\"Release\"/>\n");
    xml += QStringLiteral("    <method name=\"TakePicture\">\n") + arg(QStringLiteral("picture"), "i", "in") +
           arg(QStringLiteral("png"), "ay", "out") + QStringLiteral("    </method>\n");
    xml += QStringLiteral("    <property name=\"TableNameEx\" type=\"s\" access=\"readwrite\"/>\n");
    // Signal arguments carry no direction, since a signal can only send values out.
    xml += QStringLiteral("    <signal name=\"Event\">\n      <arg name=\"dispid\" type=\"i\"/>\n"
                          "      <arg name=\"text\" type=\"s\"/>\n    </signal>\n");
    xml += QStringLiteral("    <signal name=\"DataChange\">\n      <arg name=\"block\" type=\"ay\"/>\n    </signal>\n");
    xml += QStringLiteral("    <signal name=\"ClientMessage\">\n      <arg name=\"message\" type=\"i\"/>\n"
                          "      <arg name=\"documentId\" type=\"i\"/>\n    </signal>\n");
    xml += QStringLiteral("  </interface>\n");
    return xml;
}
