// The header, footer and note methods of the automation object, added to its table of built
// methods. User-interface thread only.
#pragma once

#include <string_view>
#include <unordered_map>

#include <QVariant>
#include <QVariantList>

class TC_IF;

using TCBuiltMethodTable = std::unordered_map<std::string_view, QVariant (*)(TC_IF&, QVariantList&)>;

void AddHeaderNoteMethods(TCBuiltMethodTable& methods);
