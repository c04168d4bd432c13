// The framework's document role: what archives and view-update hints need of a document.
// CZelDoc derives from it; the framework knows nothing more about documents.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace fw {

// What the object of a view-update hint is; views dispatch on it.
enum class HintKind : uint8_t { None, Frame, Page, PageArray, EmbeddedItem };
struct UpdateHint {
    HintKind kind = HintKind::None;
    void* object = nullptr;
};

class Document {
public:
    virtual ~Document() = default;

    // A view's share of the document: it receives the update hints.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnUpdate(Listener* sender, intptr_t hint, const UpdateHint& object) = 0;
    };

    void AddListener(Listener* l) { m_listeners.push_back(l); }
    void RemoveListener(Listener* l) { std::erase(m_listeners, l); }
    // Tells every listener but the sender what changed.
    void UpdateAllViews(Listener* sender, intptr_t hint = 0, UpdateHint object = {})
    {
        for (Listener* l : std::vector<Listener*>(m_listeners))
            if (l != sender)
                l->OnUpdate(sender, hint, object);
    }
    const std::vector<Listener*>& GetListeners() const { return m_listeners; }

    bool IsModified() const { return m_modified; }
    // The framework's own modified mark (documents may override their SetModifiedFlag).
    void SetModifiedMark(bool modified = true) { m_modified = modified; }

    const QString& GetPathName() const { return m_pathName; }
    void SetPathNameOnly(const QString& path) { m_pathName = path; }
    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

private:
    std::vector<Listener*> m_listeners;
    bool m_modified = false;
    QString m_pathName;
    QString m_title;
};

} // namespace fw
