/*
 * Joins the families' method lists to the dispatch table, so that a call arriving with a dispatch
 * id reaches the function listed under that entry's name. One table of families drives the id map,
 * the consistency check and the installation. Each family's slot receives the same entry point,
 * which finds the method by id alone and falls back to the entry's failure value.
 */
#include "automation/families.h"

#include <unordered_map>

#include "automation/dispatchtable.h"
#include "automation/tcif.h"

namespace {

struct Family {
    // Compared with the family text of the dispatch entry, so it must match that exactly: the
    // field methods go under "find", and a different spelling here would drop them all from the
    // map.
    std::string_view name;
    std::span<const TCFamilyMethod> (*methods)();
    TCMethodFamily TCAutomationFamilies::*slot;
};

const Family kFamilies[] = {
    {"document", &DocumentFamilyMethods, &TCAutomationFamilies::document},
    {"query", &QueryFamilyMethods, &TCAutomationFamilies::query},
    {"caret", &CaretFamilyMethods, &TCAutomationFamilies::caret},
    {"selection", &SelectionFamilyMethods, &TCAutomationFamilies::selection},
    {"attribute", &AttributeFamilyMethods, &TCAutomationFamilies::attribute},
    {"paragraph", &ParagraphFamilyMethods, &TCAutomationFamilies::paragraph},
    {"frameplace", &FramePlacementFamilyMethods, &TCAutomationFamilies::frameplace},
    {"frameattr", &FrameAttributeFamilyMethods, &TCAutomationFamilies::frameattr},
    {"drawing", &DrawingFamilyMethods, &TCAutomationFamilies::drawing},
    {"find", &FieldFamilyMethods, &TCAutomationFamilies::find},
    {"caption", &CaptionFamilyMethods, &TCAutomationFamilies::caption},
    {"tablestruct", &TableStructureFamilyMethods, &TCAutomationFamilies::tablestruct},
    {"celltext", &CellTextFamilyMethods, &TCAutomationFamilies::celltext},
    {"tablequery", &TableQueryFamilyMethods, &TCAutomationFamilies::tablequery},
    {"cellformat", &CellFormatFamilyMethods, &TCAutomationFamilies::cellformat},
    {"quicktable", &QuickTableFamilyMethods, &TCAutomationFamilies::quicktable},
    {"headernote", &HeaderNoteFamilyMethods, &TCAutomationFamilies::headernote},
    {"extraction", &ExtractionFamilyMethods, &TCAutomationFamilies::extraction},
    {"approval", &ApprovalFamilyMethods, &TCAutomationFamilies::approval},
    {"seal", &SealFamilyMethods, &TCAutomationFamilies::seal},
};

// Dispatch id to method, over every family built here.
const std::unordered_map<int, TCMethodRun>& Runs()
{
    // Built on the first call and kept for the life of the program. A name without an entry, or
    // with one of another family, is left out silently; if two methods share an id, emplace keeps
    // the first.
    static const std::unordered_map<int, TCMethodRun> runs = [] {
        std::unordered_map<int, TCMethodRun> m;
        for (const Family& f : kFamilies)
            for (const TCFamilyMethod& method : f.methods())
                if (const TCDispatchEntry* e = DispatchEntryByName(method.name); e && e->family == f.name)
                    m.emplace(e->dispid, method.run);
        return m;
    }();
    return runs;
}

QVariant RunFamilyMethod(TC_IF& object, int dispid, QVariantList& args)
{
    const auto& runs = Runs();
    if (auto it = runs.find(dispid); it != runs.end())
        return it->second(object, args);
    // An entry no family lists still gets its failure value; an id outside the table gives an
    // invalid QVariant.
    const TCDispatchEntry* e = DispatchEntry(dispid);
    return e ? TC_IF::FailureValue(*e) : QVariant();
}

} // namespace

bool IsFamilyMethod(int dispid) { return Runs().count(dispid) > 0; }

std::vector<std::string> CheckFamilyMethods()
{
    std::vector<std::string> problems;
    for (const Family& f : kFamilies)
        for (const TCFamilyMethod& method : f.methods()) {
            const TCDispatchEntry* e = DispatchEntryByName(method.name);
            // The same test as in Runs(), reversed, so what is reported here is exactly what the
            // map leaves out.
            if (!e || e->family != f.name)
                problems.push_back(std::string(method.name) + ": no entry of the family " + std::string(f.name));
        }
    return problems;
}

void InstallAutomationFamilies()
{
    for (const Family& f : kFamilies)
        AutomationFamilies().*f.slot = &RunFamilyMethod;
}
