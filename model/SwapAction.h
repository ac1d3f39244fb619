#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/UndoManager.h"

// The undo action of a plain setter: it holds a value for each of one or more live variables
// and every Exchange swaps each held value with its variable, so one call both performs and
// undoes the change. The variables must outlive the action's use (they belong to the object
// the action edits, whose removal is recorded after it); held values are freed with the action.
template <class... Values>
class CSwapAction final : public CUndoAction {
public:
    // With skipFirst the first Exchange changes nothing: the variables already hold the new
    // values and the action holds those from before (an edit performed live and recorded when
    // it ends).
    CSwapAction(std::tuple<Values&...> targets, std::tuple<Values...> held, bool skipFirst = false)
        : m_targets(targets), m_held(std::move(held)), m_skipFirst(skipFirst) {}

    void Exchange(bool) override
    {
        if (m_skipFirst) {
            m_skipFirst = false;
            return;
        }
        SwapAll(std::index_sequence_for<Values...>{});
    }

private:
    template <size_t... I>
    void SwapAll(std::index_sequence<I...>)
    {
        using std::swap;
        (swap(std::get<I>(m_targets), std::get<I>(m_held)), ...);
    }

    std::tuple<Values&...> m_targets;
    std::tuple<Values...> m_held;
    bool m_skipFirst;
};

// A swap action over the variables tied in targets (std::tie(a, b)), holding held for them.
template <class... Values>
std::unique_ptr<CUndoAction> MakeSwapAction(std::tuple<Values&...> targets,
                                            std::type_identity_t<std::tuple<Values...>> held, bool skipFirst = false)
{
    return std::make_unique<CSwapAction<Values...>>(targets, std::move(held), skipFirst);
}
