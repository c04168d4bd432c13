// Whether Caps Lock and Num Lock are on, for the status bar. Read from the X keyboard extension
// of the display the program runs on; without an X display (offscreen, Wayland) neither is known
// and both read as off. User-interface thread only.
#pragma once

#include <functional>
#include <utility>

enum class KeyLock { Caps, Num };

bool KeyLockOn(KeyLock lock);

// A function looked up when it is first needed. A lookup that finds nothing is made again at the
// next use (the library may not be loaded yet); one that finds it is kept.
template <typename Function>
class TCLateSymbol {
public:
    explicit TCLateSymbol(std::function<void*()> lookup) : m_lookup(std::move(lookup)) {}
    Function Get()
    {
        if (!m_function && m_lookup)
            m_function = reinterpret_cast<Function>(m_lookup());
        return m_function;
    }

private:
    std::function<void*()> m_lookup;
    Function m_function = nullptr;
};
