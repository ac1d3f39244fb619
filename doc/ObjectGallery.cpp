/*
 * Keeps bare pointers to the registered galleries without owning them, so a gallery must be
 * unregistered before it is destroyed.
 */
#include "doc/ObjectGallery.h"

#include <utility>

namespace {

IObjectGallery* g_pObjectGallery = nullptr;
IObjectGallery* g_pImageGalleries[2] = {nullptr, nullptr};

} // namespace

IObjectGallery* GetObjectGallery()
{
    return g_pObjectGallery;
}

IObjectGallery* SetObjectGallery(IObjectGallery* gallery)
{
    return std::exchange(g_pObjectGallery, gallery);
}

IObjectGallery* GetImageGallery(int nKind)
{
    return nKind == 0 || nKind == 1 ? g_pImageGalleries[nKind] : nullptr;
}

IObjectGallery* SetImageGallery(int nKind, IObjectGallery* gallery)
{
    // Kinds other than 0 and 1 would index outside the array; they are ignored and nothing is
    // registered.
    if (nKind != 0 && nKind != 1)
        return nullptr;
    return std::exchange(g_pImageGalleries[nKind], gallery);
}
