/*
 * Holds a single process-wide gallery pointer without owning it; setting one returns its
 * predecessor.
 */
#include "doc/ShapeGallery.h"

#include <utility>

namespace {

IShapeGallery* g_pShapeGallery = nullptr;

} // namespace

IShapeGallery* GetShapeGallery()
{
    return g_pShapeGallery;
}

IShapeGallery* SetShapeGallery(IShapeGallery* gallery)
{
    return std::exchange(g_pShapeGallery, gallery);
}
