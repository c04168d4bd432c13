// The framework's document role: what archives and view-update hints need of a document.
// CZelDoc derives from it; the framework knows nothing more about documents.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace fw {

class Document {
public:
    virtual ~Document() = default;

    // A view's share of the document: it receives the update hints.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnUpdate(Listener* sender, intptr_t hint, void* hintObject) = 0;
    };

    void AddListener(Listener* l) { m_listeners.push_back(l); }
    void RemoveListener(Listener* l) { std::erase(m_listeners, l); }
    // Tells every listener but the sender what changed.
    void UpdateAllViews(Listener* sender, intptr_t hint = 0, void* hintObject = nullptr)
    {
        for (Listener* l : std::vector<Listener*>(m_listeners))
            if (l != sender)
                l->OnUpdate(sender, hint, hintObject);
    }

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
