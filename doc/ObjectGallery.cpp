#include "doc/ObjectGallery.h"

#include <utility>

namespace {

IObjectGallery* g_pObjectGallery = nullptr;

} // namespace

IObjectGallery* GetObjectGallery()
{
    return g_pObjectGallery;
}

IObjectGallery* SetObjectGallery(IObjectGallery* gallery)
{
    return std::exchange(g_pObjectGallery, gallery);
}
