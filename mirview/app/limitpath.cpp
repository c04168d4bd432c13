/*
 * Reads path rules and a save switch from an XML file in the program's folder and tells which kind
 * of rule, if any, a file path falls under. CreateLimitPathPolicy makes the single policy and
 * loads it; Parse collects the rules and then replaces folder macros in their texts with this
 * system's folders. MatchPath compares a normalised path with the rules in their stored order, and
 * the first match decides. Rules are matched without regard to case, but macros are replaced by
 * exact case, so expansion has to come before the lower-casing in MatchPath.
 */
#include "app/limitpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/appservices.h"
#include "app/xmlreader.h"

namespace {

// Owns the policy; null before CreateLimitPathPolicy and after DeleteLimitPathPolicy. Pointers
// handed out earlier dangle once it is deleted.
std::unique_ptr<LimitPathPolicy> g_policy;

// Where the system keeps what the folder names meant on the platform the file format comes from:
// its own files, its libraries, installed programs and the user's configuration and data.
struct Macro {
    const char* name;
    // A function, so the folder is looked up when a macro is expanded and not during static
    // initialisation.
    QString (*folder)();
};

QString ConfigFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString DataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

// Apart from the root, these folders have no slash at their end; MatchPath adds one where it
// compares whole folders.
const Macro kMacros[] = {
    {"$SYSTEM_DRIVE", [] { return QStringLiteral("/"); }},
    {"$CSIDL_WINDOWS", [] { return QStringLiteral("/usr"); }},
    {"$CSIDL_SYSTEM", [] { return QStringLiteral("/usr/lib"); }},
    {"$CSIDL_PROGRAM_FILES", [] { return QStringLiteral("/opt"); }},
    // Longer names first where one begins with another.
    {"$CSIDL_LOCAL_APPDATA", DataFolder},
    {"$CSIDL_APPDATA", ConfigFolder},
};

} // namespace

// "/home/a/notes.tar.mrt" gives "/home/a/", "notes.tar" and ".mrt": the folder keeps its slash and
// the extension its dot. A path without a slash has an empty folder. Null skips a part, and the
// drive is always emptied.
void SplitPathParts(const QString& path, QString* drive, QString* folder, QString* name, QString* extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (drive)
        drive->clear();
    if (folder)
        *folder = slash >= 0 ? path.left(slash + 1) : QString();
    if (name)
        *name = dot >= 0 ? file.left(dot) : file;
    if (extension)
        *extension = dot >= 0 ? file.mid(dot) : QString();
}

bool LimitPathPolicy::Load()
{
    const QString folder = ProgramFolder();
    if (folder.isEmpty())
        return false;
    return Parse(folder + QLatin1String(kFileName));
}

// Fails when the file does not load, has another root element or lacks the virtualstore section.
// The save and limitpath elements are optional. Rules are added to those already held, so a second
// call extends the list.
bool LimitPathPolicy::Parse(const QString& path)
{
    XmlDocument xml;
    if (!xml.Load(path))
        return false;
    XmlNode* root = xml.Root();
    if (root->m_name != QLatin1String("mirethglobal"))
        return false;
    XmlNode* section = XmlDocument::FindChild(root, QStringLiteral("virtualstore"));
    if (!section)
        return false;
    // Without this element m_saveAllowed keeps the value it had.
    if (XmlNode* save = XmlDocument::FindChild(section, QStringLiteral("save"))) {
        // Exactly one of the words (or nothing) allows saving; "tr" or "no" do not.
        const QString value = save->m_text.toLower();
        m_saveAllowed = value.isEmpty() || value == QLatin1String("true") || value == QLatin1String("on")
                                || value == QLatin1String("ok")
                            ? 1
                            : 0;
    }
    if (XmlNode* list = XmlDocument::FindChild(section, QStringLiteral("limitpath"))) {
        for (XmlNode* child = XmlDocument::FirstChild(list); child; child = XmlDocument::NextSibling(child)) {
            if (child->m_name.compare(QLatin1String("path"), Qt::CaseInsensitive) != 0)
                continue;
            auto rule = std::make_unique<LimitPathRule>();
            // A rule of unknown type is stored as well, but MatchPath never matches it.
            rule->m_kind = RuleKindFromType(child->GetAttribute(QStringLiteral("type")));
            rule->m_text = child->m_text;
            m_rules.push_back(std::move(rule));
        }
    }
    for (auto& rule : m_rules)
        rule->m_text = ExpandMacros(rule->m_text);
    return true;
}

uint32_t LimitPathPolicy::RuleKindFromType(const QString& type)
{
    if (type.compare(QLatin1String("root"), Qt::CaseInsensitive) == 0)
        return LimitPathRule::kRoot;
    if (type.compare(QLatin1String("include"), Qt::CaseInsensitive) == 0)
        return LimitPathRule::kInclude;
    if (type.compare(QLatin1String("mysingletemp"), Qt::CaseInsensitive) == 0)
        return LimitPathRule::kMySingleTemp;
    return LimitPathRule::kUnknown;
}

QString LimitPathPolicy::ExpandMacros(const QString& text)
{
    QString out = text;
    // The folder function is called only for a macro that occurs in the text.
    for (const Macro& m : kMacros)
        if (out.contains(QLatin1String(m.name)))
            out.replace(QLatin1String(m.name), m.folder());
    return out;
}

bool LimitPathPolicy::MatchPath(const QString& path, uint32_t& kind) const
{
    // Set before the search, so the caller gets kUnknown whenever the result is false.
    kind = LimitPathRule::kUnknown;
    // A relative path is taken from the current directory, and "." and ".." are resolved in the
    // text; symbolic links are not followed.
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
    QString folder;
    SplitPathParts(p, nullptr, &folder, nullptr, nullptr);
    for (const auto& rule : m_rules) {
        const QString r = rule->m_text.toLower();
        bool match = false;
        switch (rule->m_kind) {
        case LimitPathRule::kInclude:
        case LimitPathRule::kMySingleTemp:
            // The rule's text may stand anywhere in the path. An empty text is left out because
            // every string contains it, so it would match every file.
            match = !r.isEmpty() && p.contains(r);
            break;
        // Rule "/opt" is compared as "/opt/", which equals the folder of "/opt/a.mrt" but not that
        // of "/opt/sub/a.mrt".
        case LimitPathRule::kRoot:
            // The file lies directly in the rule's folder (the root for "$SYSTEM_DRIVE").
            match = !r.isEmpty() && folder == (r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
            break;
        default:
            break;
        }
        if (match) {
            kind = rule->m_kind;
            return true;
        }
    }
    return false;
}

LimitPathPolicy* GetLimitPathPolicy() { return g_policy.get(); }

// Load's result is not passed on: if it fails before any rule is read, the caller still gets a
// policy, one that matches nothing. Later calls return the same object without reading the file
// again until it is deleted.
LimitPathPolicy* CreateLimitPathPolicy()
{
    if (!g_policy) {
        g_policy = std::make_unique<LimitPathPolicy>();
        g_policy->Load();
    }
    return g_policy.get();
}

void DeleteLimitPathPolicy() { g_policy.reset(); }
