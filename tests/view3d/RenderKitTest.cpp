/*
 * Checks how a render kit loads a plug-in library, answers info codes, hands out reference-counted
 * plug-in objects and shares one render lock. Tests that need a library get it from a CKitFolder
 * and load it into a CRenderKit, or let a CRenderKitList find and select it. Kits made with new
 * end with explicit releases, while the kit taken from the list is left to the list. Plug-in
 * objects are given back through the local Release before their kit goes away.
 */
#include "renderhost/RenderKit.h"

#include "tests/view3d/KitFolder.h"
#include "renderhost/RenderKitList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes one reference off and calls Destroy when the count reaches zero. A new object has count 1,
// so one call destroys it; null is ignored, so the result of a failed creation may be passed.
void Release(CPluginObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        object->Destroy();
}

} // namespace

TEST(RenderKitTest, GetInfoAnswersEveryCodeAndRespectsShortBuffers)
{
    CKitFolder folder;
    CRenderKit* kit = new CRenderKit;
    ASSERT_TRUE(kit->Load(folder.Add("good16", "sixteen.so").c_str()));
    char buffer[64];
    EXPECT_EQ(kit->GetInfo(1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "sixteen");
    EXPECT_EQ(kit->GetInfo(2, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Test kit good16");
    // Codes 3 to 5 answer through the return value alone, so a null buffer of size 0 is enough for
    // them.
    EXPECT_EQ(kit->GetInfo(3, nullptr, 0), 16);
    EXPECT_EQ(kit->GetInfo(4, nullptr, 0), 0);
    EXPECT_EQ(kit->GetInfo(5, nullptr, 0), 1);

    // Short buffers hold what fits and end with NUL; nothing is written past them.
    char small[6];
    std::memset(small, 'x', sizeof small);
    // Size 4 leaves room for "Tes" and the NUL, so the fill at index 4 must survive.
    kit->GetInfo(2, small, 4);
    EXPECT_STREQ(small, "Tes");
    EXPECT_EQ(small[4], 'x');
    kit->GetInfo(1, small, 1);
    EXPECT_EQ(small[0], '\0');
    std::memset(small, 'x', sizeof small);
    // Size 1 above had room for the NUL alone; size 0 has room for nothing, so the buffer keeps
    // its fill.
    kit->GetInfo(1, small, 0);
    EXPECT_EQ(small[0], 'x');
    // No result is compared here: a null buffer with a non-zero size only has to be survived.
    kit->GetInfo(2, nullptr, 10);
    // Unknown codes only terminate the buffer.
    std::memset(small, 'x', sizeof small);
    // The terminator goes into the last byte of the stated size, index 4 of 5, and not to the
    // front, so small[0] keeps its fill.
    EXPECT_EQ(kit->GetInfo(9, small, 5), 0);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(kit->GetInfo(-1, nullptr, 5), 0);
    kit->Release();
}

TEST(RenderKitTest, LoadFailsOnANullPathOrAMissingFile)
{
    CRenderKit* kit = new CRenderKit;
    EXPECT_FALSE(kit->Load(nullptr));
    EXPECT_FALSE(kit->Load("/nonexistent/kit.so"));
    EXPECT_FALSE(kit->IsLoaded());
    EXPECT_FALSE(kit->Acquire()); // no path was ever found
    // The count is 2 after these failed calls, so two releases are needed to balance it.
    EXPECT_EQ(kit->GetRefCount(), 2);
    kit->Release();
    kit->Release();
}

TEST(RenderKitTest, ObjectsThePlugInDoesNotMakeAreDoNothingStandIns)
{
    CKitFolder folder;
    CRenderKit* kit = new CRenderKit;
    ASSERT_TRUE(kit->Load(folder.Add("rendereronly").c_str()));
    CPluginObject* renderer = kit->CreateObject(kRenderInterfaceRenderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->id, 1);
    Release(renderer);

    const int ids[] = {kRenderInterfaceImageSource, kRenderInterfaceMaterial, kRenderInterfaceMaterialList,
                       kRenderInterfaceVertexSet,   kRenderInterfaceFaceSet,  kRenderInterfaceLight};
    for (int id : ids) {
        CPluginObject* object = kit->CreateObject(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->id, id);
        EXPECT_EQ(object->refCount, 1);
        Release(object);
    }
    EXPECT_EQ(kit->CreateObject(6), nullptr);

    // Their operations take their arguments and do nothing.
    auto* source = static_cast<CPluginImageSource*>(kit->CreateObject(kRenderInterfaceImageSource));
    // static_cast checks nothing at run time: each cast is right only because the id asked for
    // matches the interface.
    auto* material = static_cast<CPluginMaterial*>(kit->CreateObject(kRenderInterfaceMaterial));
    auto* list = static_cast<CPluginMaterialList*>(kit->CreateObject(kRenderInterfaceMaterialList));
    auto* vertices = static_cast<CPluginVertexSet*>(kit->CreateObject(kRenderInterfaceVertexSet));
    auto* faces = static_cast<CPluginFaceSet*>(kit->CreateObject(kRenderInterfaceFaceSet));
    auto* light = static_cast<CPluginLight*>(kit->CreateObject(kRenderInterfaceLight));
    const float rgb[3] = {1, 0, 0};
    const uint8_t mask[8] = {};
    const int32_t indexes[3] = {0, 1, 2};
    const float xyz[9] = {};
    const float uv[6] = {};
    // From here on the calls only have to return, with null pointers among their arguments;
    // nothing is read back.
    source->SetRequestCallback([](void*, int) {}, nullptr);
    source->SetImage(nullptr, 1, 1, 24, nullptr, 0);
    source->ShareImage(source);
    material->Setup(2);
    material->SetTexture(source);
    material->SetColor(rgb);
    material->SetHighlight1(16);
    material->SetHighlight2(0);
    material->SetHighlight3(0);
    material->SetSecondColor(rgb);
    material->SetSecondColorOn(1);
    material->SetMask(mask);
    material->SetMaskOn(1);
    material->SetOption(0);
    material->Update();
    list->SetCount(1);
    list->Append(material);
    vertices->SetVertices(xyz, 3);
    vertices->Prepare(nullptr);
    faces->SetCounts(1, 0, 3);
    faces->AddContour(indexes, 3);
    faces->AddHole(indexes, 3);
    faces->SetMapping(0, indexes, uv);
    faces->SetVertexSet(vertices);
    faces->SetMaterialList(list);
    faces->SetOption10(2);
    faces->SetOption12(1);
    faces->SetOption13(1);
    faces->Draw(nullptr);
    light->Setup(0);
    light->SetDirection(rgb);
    light->BeginFrame(nullptr);
    light->EndFrame(nullptr);
    for (CPluginObject* object : std::initializer_list<CPluginObject*>{source, material, list, vertices, faces, light})
        Release(object);
    kit->Release();
}

TEST(RenderKitTest, AKitWithoutARendererAnswersNullAndReportsItOnce)
{
    CKitFolder folder;
    folder.Add("nothing");
    CRenderKitList list;
    int reports = 0;
    list.SetNoRendererHandler([&] { ++reports; });
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    // The folder holds a single library, so index 0 is the kit without a renderer.
    ASSERT_TRUE(list.SelectRenderKit(0));
    CRenderKit* kit = list.GetCurrentKit();
    EXPECT_EQ(kit->CreateObject(kRenderInterfaceRenderer), nullptr);
    // Asking twice shows that the handler runs for the first failure only.
    EXPECT_EQ(kit->CreateObject(kRenderInterfaceRenderer), nullptr);
    EXPECT_EQ(reports, 1);
    // Every other id still gets its stand-in.
    CPluginObject* light = kit->CreateObject(kRenderInterfaceLight);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->id, kRenderInterfaceLight);
    Release(light);
}

TEST(RenderKitTest, TheRealPlugInMakesEveryObject)
{
    CKitFolder folder;
    CRenderKit* kit = new CRenderKit;
    ASSERT_TRUE(kit->Load(folder.Add("softrast").c_str()));
    for (int id : {1, 2, 3, 4, 5, 7, 15}) {
        CPluginObject* object = kit->GetKitObject()->Create(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->id, id);
        EXPECT_EQ(object->refCount, 1);
        Release(object);
    }
    EXPECT_EQ(kit->GetKitObject()->Create(6), nullptr);
    kit->Release();
}

TEST(RenderKitTest, TheRenderLockIsRecursive)
{
    CRenderKit* kit = new CRenderKit;
    {
        std::lock_guard outer(kit->GetRenderLock());
        // The same thread locks a second time while still holding the lock; a plain mutex could
        // hang here.
        std::lock_guard inner(kit->GetRenderLock());
    }
    kit->Release();
}
