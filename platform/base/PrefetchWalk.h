#pragma once

// What each step of a walk repeated frame after frame read, kept so that the next walk can ask
// for a step's memory a few steps before it gets there: the nodes, meshes and arrays of a
// scene lie apart in memory, and without these requests each step waits on several loads one
// after another. Step i of a walk read the addresses noted for it. The addresses are only
// ever prefetched, never read, so data freed since costs nothing but a useless prefetch.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class CPrefetchWalk {
public:
    // A new walk: the one just ended is what this one prefetches from.
    void Begin()
    {
        std::swap(m_current, m_last);
        m_current.Clear();
        m_step = 0;
        m_recording = true;
    }

    // The next step: asks for what the last walk's step that many steps further on read.
    // True when this step's addresses are to be noted.
    bool Step(size_t ahead)
    {
        const size_t step = m_step + ahead;
        if (step + 1 < m_last.starts.size())
            for (uint32_t i = m_last.starts[step]; i < m_last.starts[step + 1]; ++i)
                __builtin_prefetch(m_last.addresses[i]);
        ++m_step;
        return m_recording;
    }

    // Notes the current step's addresses. Without room for them the walk stops noting, and
    // the next one prefetches nothing.
    void Note(const void* const* addresses, size_t count) noexcept
    {
        try {
            // Element by element: a block copy of so few pointers costs more to start than it
            // saves.
            for (size_t i = 0; i < count; ++i)
                m_current.addresses.push_back(addresses[i]);
            m_current.starts.push_back(static_cast<uint32_t>(m_current.addresses.size()));
        } catch (const std::bad_alloc&) {
            m_current.Clear();
            m_recording = false;
        }
    }

private:
    struct CRecord {
        // Step i read addresses[starts[i] .. starts[i + 1]).
        std::vector<const void*> addresses;
        std::vector<uint32_t> starts{0};
        void Clear()
        {
            addresses.clear();
            starts.assign(1, 0);
        }
    };
    CRecord m_current;
    CRecord m_last;
    size_t m_step = 0;
    bool m_recording = true;
};
