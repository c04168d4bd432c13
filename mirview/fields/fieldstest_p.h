// Test helpers of the field and bookmark tests: archive round trips over memory files and a
// prompt responder that records which message ids a failed read showed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/prompt.h"
#include "framework/strings.h"

namespace fieldstest {

// Stores through an archive over a memory file and answers the bytes.
inline std::vector<uint8_t> StoreWith(const std::function<void(fw::Archive&)>& store, fw::Document* doc = nullptr)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, doc);
    store(ar);
    ar.Close();
    return file.Bytes();
}

inline void LoadWith(std::vector<uint8_t> bytes, const std::function<void(fw::Archive&)>& load,
                     fw::Document* doc = nullptr)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    load(ar);
}

// Serves "msg <id>" for every string, and records the message ids shown while it lives.
class MessageLog {
public:
    MessageLog() : m_scope(&m_responder) { fw::SetResourceLookup(&Lookup); }
    ~MessageLog() { fw::SetResourceLookup(nullptr); }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const fw::PromptRequest& r : m_responder.Shown())
            if (r.text.startsWith(QStringLiteral("msg ")))
                ids.push_back(r.text.mid(4).toInt());
        return ids;
    }

private:
    static const char* Lookup(unsigned id)
    {
        static std::string text;
        text = "msg " + std::to_string(id);
        return text.c_str();
    }
    fw::ScriptedResponder m_responder;
    fw::ScopedPromptResponder m_scope;
};

} // namespace fieldstest
