// datebook's two window classes in the framework's by-name widget factory: "KamrelCalCtrl" (the
// date edit control in its dialog form) and "KamrelDaySelCtrl" (the day-of-month selector).
#pragma once

namespace datebook {

inline constexpr char kCalCtrlClass[] = "KamrelCalCtrl";
inline constexpr char kDaySelCtrlClass[] = "KamrelDaySelCtrl";

// Registers both; the results are kept in CDayDlgCtrl/CDaySelCtrl's registered flags.
void RegisterWindowClasses();
void UnregisterWindowClasses();
bool CalCtrlRegistered();
bool DaySelCtrlRegistered();

} // namespace datebook
