/*
 * Holds one set of recorders for the whole program, swapped as a unit so that a caller can restore
 * the earlier set.
 */
#include "doc/DocumentHooks.h"

#include <utility>

namespace {

CDocumentHookRecorders& Recorders()
{
    static CDocumentHookRecorders recorders;
    return recorders;
}

} // namespace

const CDocumentHookRecorders& GetDocumentHookRecorders()
{
    return Recorders();
}

CDocumentHookRecorders SetDocumentHookRecorders(CDocumentHookRecorders recorders)
{
    std::swap(Recorders(), recorders);
    return recorders;
}

