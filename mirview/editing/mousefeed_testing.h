// Test helper: feeds a gesture's input to the engine's modal mouse loops one event at a time. The
// loops' input pump takes the first input event it sees and ends its wait; input that the same
// round of posted events delivers after it would reach its receiver instead of the pump. So each
// input is posted only once the one before has been taken, with the probes written between them
// run when the loop has handled the input before them and waits for the next one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

class TCMouseFeed : public QObject {
public:
    // Mouse events with the left button held (a release lets it go); keys as Qt modifiers.
    void Mouse(QEvent::Type type, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const bool release = type == QEvent::MouseButtonRelease;
        Add(std::make_unique<QMouseEvent>(type, QPointF(p), QPointF(p), release ? Qt::LeftButton : Qt::NoButton,
                                          release ? Qt::NoButton : Qt::LeftButton, keys));
    }
    void Key(int key) { Add(std::make_unique<QKeyEvent>(QEvent::KeyPress, key, Qt::NoModifier)); }
    void Probe(std::function<void()> probe) { m_steps.push_back({nullptr, std::move(probe)}); }
    // Starts the feed; the loop that pulls input runs after.
    void Start() { PostNext(); }
    // Delivers what is still queued to nobody, so that no input outlives its test.
    void Drain()
    {
        for (int i = 0; i < 1000 && Left(); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Input left unfed (a gesture that ended early).
    size_t Left() const
    {
        size_t n = 0;
        for (size_t i = m_next; i < m_steps.size(); ++i)
            n += m_steps[i].input ? 1 : 0;
        return n;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kChain)
            return QObject::event(e);
        for (auto& probe : m_probes)
            probe();
        m_probes.clear();
        PostNext();
        return true;
    }

private:
    static constexpr QEvent::Type kChain = QEvent::Type(QEvent::User + 175);
    struct Step {
        std::unique_ptr<QEvent> input;
        std::function<void()> probe;
    };
    void Add(std::unique_ptr<QEvent> e) { m_steps.push_back({std::move(e), nullptr}); }
    void PostNext()
    {
        std::vector<std::function<void()>> probes;
        while (m_next < m_steps.size() && !m_steps[m_next].input)
            probes.push_back(m_steps[m_next++].probe);
        if (m_next >= m_steps.size()) {
            for (auto& probe : probes)
                probe();
            return;
        }
        QCoreApplication::postEvent(this, m_steps[m_next++].input.release());
        m_probes = std::move(probes);
        QCoreApplication::postEvent(this, new QEvent(kChain));
    }
    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::vector<std::function<void()>> m_probes;
};
