// Every service slot of the program in one place.
//
// Lower subsystems reach higher ones through slots: members of the tables of hooks and services
// (ModelHooks(), FlowServices(), CZelDoc::GetServices() …), a few setters, and the settings the
// start-up must provide. Each slot is registered here with its table, its name, the subsystem that
// owns it and a test of whether it is filled. A slot whose owner is not built yet stays empty in the
// program and is listed on the unfilled-slot list with the work that will build it; a table member
// whose empty value already is its owner's full answer (a seam for tests) is listed as no slot.
// CheckSlotWiring() compares all this with the running program. User-interface thread only.
#pragma once

#include <span>
#include <string>
#include <vector>

struct TCServiceSlot {
    const char* table; // the table's accessor ("ModelHooks()"); empty for a setter or a setting
    const char* name;  // the member, or the setter or setting itself
    const char* owner; // the subsystem that fills it
    bool (*isFilled)();
};

// A slot the program leaves empty until its owner is built.
struct TCUnfilledSlot {
    const char* table;
    const char* name;
    const char* builtBy; // the issue that builds the owner, or what is not scheduled yet
};

// A table member that is not a slot: the caller's answer without it is the owner's own.
struct TCNotASlot {
    const char* table;
    const char* name;
    const char* why;
};

// A table of slots and where its members are declared, from the source folder.
struct TCSlotTable {
    const char* table;
    const char* header;
    const char* type; // the struct whose members are the slots
};

std::span<const TCServiceSlot> ServiceSlots();
std::span<const TCUnfilledSlot> UnfilledSlots();
std::span<const TCNotASlot> NotSlots();
std::span<const TCSlotTable> SlotTables();

// "ModelHooks().uiLanguage", or the setter's own name.
std::string SlotName(const char* table, const char* name);

// What does not hold in the running program: an empty slot that is not on the unfilled list, a
// listed slot that is filled, a listed name that is no registered slot, a name registered both as
// a slot and as no slot. Empty when the wiring is whole.
std::vector<std::string> CheckSlotWiring();
