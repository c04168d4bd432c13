// The method families built in this program: each family lists its methods by name, and its entry
// point answers those and gives every other entry of the family its failure value.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include <QString>
#include <QVariant>
#include <QVariantList>

class TC_IF;

// Runs with the arguments converted to the table's types; by-reference values are written back
// into args (only on success).
using TCMethodRun = QVariant (*)(TC_IF& object, QVariantList& args);
struct TCFamilyMethod {
    std::string_view name;
    TCMethodRun run;
};

std::span<const TCFamilyMethod> DocumentFamilyMethods();
std::span<const TCFamilyMethod> QueryFamilyMethods();
std::span<const TCFamilyMethod> CaretFamilyMethods();
std::span<const TCFamilyMethod> SelectionFamilyMethods();
std::span<const TCFamilyMethod> AttributeFamilyMethods();
std::span<const TCFamilyMethod> ParagraphFamilyMethods();
std::span<const TCFamilyMethod> FramePlacementFamilyMethods();
std::span<const TCFamilyMethod> FrameAttributeFamilyMethods();
std::span<const TCFamilyMethod> DrawingFamilyMethods();
std::span<const TCFamilyMethod> FieldFamilyMethods();
std::span<const TCFamilyMethod> CaptionFamilyMethods();
std::span<const TCFamilyMethod> TableStructureFamilyMethods();
std::span<const TCFamilyMethod> CellTextFamilyMethods();
std::span<const TCFamilyMethod> TableQueryFamilyMethods();
std::span<const TCFamilyMethod> CellFormatFamilyMethods();
std::span<const TCFamilyMethod> QuickTableFamilyMethods();
std::span<const TCFamilyMethod> HeaderNoteFamilyMethods();
std::span<const TCFamilyMethod> ExtractionFamilyMethods();
std::span<const TCFamilyMethod> ApprovalFamilyMethods();
std::span<const TCFamilyMethod> SealFamilyMethods();

// Whether a family built here answers the entry.
bool IsFamilyMethod(int dispid);
// Names a family lists that are no entry of that family in the table (empty when all are).
std::vector<std::string> CheckFamilyMethods();
// Whether an open that a client asked for runs (the password conversations stay silent then).
bool AutomationOpenRunning();
// Runs an open of a client's: with automationOpen the password conversations stay silent; the
// password serves that open only and is wiped afterwards.
int RunAutomationOpen(const QString& password, bool automationOpen, const std::function<int()>& run);
// Fills the entry points of the families built here.
void InstallAutomationFamilies();

// Argument and result helpers of the families.
namespace automation {
inline int32_t I4(const QVariantList& a, int i) { return a.at(i).toInt(); }
inline int16_t I2(const QVariantList& a, int i) { return int16_t(a.at(i).toInt()); }
inline QString Str(const QVariantList& a, int i) { return a.at(i).toString(); }
inline QVariant Bool(bool v) { return QVariant::fromValue<int>(v ? 1 : 0); }
inline QVariant Long(int32_t v) { return QVariant::fromValue<int>(v); }
inline QVariant Short(int v) { return QVariant::fromValue<short>(short(v)); }
// Writes a by-reference value back.
inline void Out(QVariantList& a, int i, int32_t v) { a[i] = QVariant::fromValue<int>(v); }
inline void OutShort(QVariantList& a, int i, int v) { a[i] = QVariant::fromValue<short>(short(v)); }
inline void Out(QVariantList& a, int i, const QString& v) { a[i] = v; }
} // namespace automation
