#pragma once

#include <functional>
#include <utility>

// A part of a window made the first time it is used rather than with the
// window, so that the window appears sooner. Owned by its Qt parent.
template <class T>
class OnFirstUse {
public:
    void setMaker(std::function<T*()> make) { m_make = std::move(make); }

    T* get()
    {
        if (!m_made)
            m_made = m_make();
        return m_made;
    }
    T* operator->() { return get(); }
    operator T*() { return get(); }

private:
    std::function<T*()> m_make;
    T* m_made = nullptr;
};
