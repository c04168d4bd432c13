/*
 * Holds the program's single service table, input state and candidate list, each created at its
 * first use, and packs and reads the candidate strings.
 */
#include "editing/inputservices.h"

TCInputServices& InputServices()
{
    static TCInputServices services;
    return services;
}

TCInputState& InputState()
{
    static TCInputState state;
    return state;
}

TCCandidateList& CandidateList()
{
    static TCCandidateList list;
    return list;
}

bool TCCandidateList::SetStrings(const QStringList& strings)
{
    // Packed aside, so strings that do not fit leave the old list untouched.
    std::array<char16_t, kUnits> packed{};
    size_t at = 0;
    for (const QString& s : strings) {
        // The 1 is the terminator: a single string of 249 units fits, one of 250 does not.
        if (at + size_t(s.size()) + 1 > packed.size())
            return false;
        for (QChar c : s)
            packed[at++] = c.unicode();
        packed[at++] = 0;
    }
    text = packed;
    return true;
}

bool TCCandidateList::GetString(int n, QString& out) const
{
    // Skips n strings, never past the list's units: a list without enough terminators has no
    // such entry.
    size_t at = 0;
    for (int skipped = 0; skipped < n; ++skipped) {
        while (at < text.size() && text[at] != 0)
            ++at;
        if (at >= text.size())
            return false;
        ++at;
    }
    if (at >= text.size())
        return false;
    size_t end = at;
    while (end < text.size() && text[end] != 0)
        ++end;
    // An empty entry answers false like a missing one. With "a" and "bc" stored, n = 1 gives at 2
    // and end 4.
    if (end >= text.size() || end == at)
        return false;
    out = QString(reinterpret_cast<const QChar*>(text.data() + at), qsizetype(end - at));
    return true;
}
