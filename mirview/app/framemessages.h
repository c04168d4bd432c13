// What reaches the main frame from outside its own window: the text a second start hands over
// (switches and a path), the four program-wide screen-update switches, and the docking-template
// notifications, which go nowhere since this program keeps no docking template.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// A hand-over text taken apart: "/v /g12 "/home/u/a.mrt"" gives view-only, start option 12 and
// the path.
struct THandOverRequest {
    QString path;
    bool viewOnly = false;
    bool hasStartOption = false;
    int startOption = 0;
};

// Longest start option a "G" switch may carry; a longer number is ignored.
inline constexpr int kMaxStartOptionDigits = 9;

// Switches first ("-" or "/" then a letter, up to the next blank; a "/" token holding a second
// slash is an absolute path, not a switch), then the path: a leading double
// quote is dropped and the text is cut at its last double quote. The path is not made absolute
// here (the caller does, against its own folder).
THandOverRequest ParseHandOverText(const QString& text);

// The four screen-update switches that painting reads; the opening roads save, clear and restore
// them around their message boxes.
struct TCScreenUpdateSwitches {
    std::array<uint8_t, 4> current{};
    std::array<uint8_t, 4> backup{};
};
TCScreenUpdateSwitches& ScreenUpdateSwitches();
// 1 sets all four, 0 clears them, 2 saves them and clears them, 3 restores the saved ones; any
// other code changes nothing.
void ApplyScreenUpdate(int code);
