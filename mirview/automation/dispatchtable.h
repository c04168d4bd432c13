// The automation interface's dispatch table: every method by dispatch id, name, parameter and
// result types, family, how it finds its document and what it answers on failure. The table is
// read at compile time from dispatch.tsv (one line per entry, in dispatch-id order); a line out
// of order, a missing or doubled entry or an unknown type fails the build. The methods whose
// engine operation is not built yet are listed in unbuilt.tsv, read the same way.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include <QString>

// Automation value types. A by-reference parameter is both read and written back.
enum class TCVarType : uint8_t {
    None,     // no result
    I2,       // 16-bit signed
    I4,       // 32-bit signed
    R4,       // 32-bit float
    Bool,     // 32-bit, nonzero true
    Str,      // string
    Unknown,  // a "ZelIF Data" block
    Dispatch, // an automation object (an object path)
};

// How a method finds what it acts on from its first argument.
enum class TCDocForm : uint8_t {
    None,     // the first argument is no document id
    View,     // the view of the document (-1 the active view)
    Document, // the open document (-1 the active document)
    Active,   // the active child window's document and its active view (-1), else the first view
};

struct TCDispParam {
    TCVarType type = TCVarType::None;
    bool byRef = false;
};

inline constexpr int kDispatchEntryCount = 470;
inline constexpr int kMaxDispParams = 25;

struct TCDispatchEntry {
    int dispid = 0;
    std::string_view name;
    std::array<TCDispParam, kMaxDispParams> params{};
    int paramCount = 0;
    TCVarType result = TCVarType::None;
    std::string_view family;
    TCDocForm form = TCDocForm::None;
    // The numeric failure value (0 or -1); string, object and empty results fail with "", "/"
    // and nothing.
    int failure = 0;
    bool isProperty = false; // entry 1 only
};

// All entries, index dispid - 1.
std::span<const TCDispatchEntry> DispatchEntries();
// The entry of a dispatch id or a name (exact); null when there is none.
const TCDispatchEntry* DispatchEntry(int dispid);
const TCDispatchEntry* DispatchEntryByName(std::string_view name);

// Methods whose engine operation is not built yet: dispatch id and the family that owns them.
struct TCUnbuiltMethod {
    int dispid = 0;
    std::string_view name;
    std::string_view owner;
};
std::span<const TCUnbuiltMethod> UnbuiltMethods();

// The D-Bus signature letter(s) of a type: n i d i s ay o.
const char* DBusSignatureOf(TCVarType type);
// Introspection of the interface: every entry in table order as a method (in-arguments: the
// parameters, by-reference ones included; out-arguments: the result, then the by-reference
// values), CallById and the object methods, the property, and the two signals.
QString DispatchIntrospection();
