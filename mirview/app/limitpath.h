// The save-path policy: which target folders of a save must be questioned (folders the system
// keeps for itself, the root folder, folders the deployment marks as temporary). Read once at
// start-up from "limitpath.xml" in the program's folder and kept for the run in one program-wide
// object. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <QString>

struct LimitPathRule {
    enum Kind : uint32_t { kInclude = 0, kRoot = 1, kMySingleTemp = 2, kUnknown = 0xFFFF };
    virtual ~LimitPathRule() = default;
    QString m_text;
    uint32_t m_kind = kUnknown;
};

class LimitPathPolicy {
public:
    static constexpr char kFileName[] = "limitpath.xml";

    // Reads "limitpath.xml" beside the program; false when it cannot be read as a policy.
    bool Load();
    // False when the file is unreadable, not well-formed, or has no "mirethglobal" root or no
    // "virtualstore" section. Rules read before a failure stay.
    bool Parse(const QString& path);

    // 1 when the file allows saving anywhere; callers match paths only when this is not 1.
    uint32_t IsSaveAllowed() const { return m_saveAllowed; }
    // True when a rule matches the path; `kind` gets the rule's kind, 0xFFFF without a match.
    bool MatchPath(const QString& path, uint32_t& kind) const;

    static uint32_t RuleKindFromType(const QString& type);
    // "$SYSTEM_DRIVE" and the "$CSIDL_…" folder names in a rule text, as this system's folders.
    static QString ExpandMacros(const QString& text);

    const std::vector<std::unique_ptr<LimitPathRule>>& Rules() const { return m_rules; }

    uint32_t m_platform = 7;

private:
    uint32_t m_saveAllowed = 0;
    std::vector<std::unique_ptr<LimitPathRule>> m_rules;
};

// The program-wide policy; null until start-up made it.
LimitPathPolicy* GetLimitPathPolicy();
// Makes the policy (once) and loads it. The result is the policy, loaded or not.
LimitPathPolicy* CreateLimitPathPolicy();
// Exit: deletes the policy.
void DeleteLimitPathPolicy();

// The drive (always empty here), folder (with leading and trailing "/"), file name and extension
// (with its dot) of a path.
void SplitPathParts(const QString& path, QString* drive, QString* folder, QString* name, QString* extension);
