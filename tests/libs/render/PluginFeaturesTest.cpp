/*
 * Asks the plugin's single C entry point for features by name and checks each answer, then takes
 * the kit from that same entry point and creates one object per known id.
 */
#include "libs/render/RenderPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

extern "C" void* getDllFeature(const char* name);

namespace {

// A numeric feature comes back as the pointer's own value, so it is cast and must not be
// dereferenced.
intptr_t Number(const char* name)
{
    return reinterpret_cast<intptr_t>(getDllFeature(name));
}

} // namespace

TEST(PluginFeaturesTest, TheFeaturesAnswerAsTheHostRequires)
{
    const char* longName = static_cast<const char*>(getDllFeature(kFeatureLongName));
    ASSERT_NE(longName, nullptr);
    EXPECT_GT(std::strlen(longName), 0u);
    EXPECT_EQ(Number(kFeatureColorDepth), 32);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(Number(kFeatureMmxUsed), 1);
#else
    EXPECT_EQ(Number(kFeatureMmxUsed), 0);
#endif
    EXPECT_STREQ(static_cast<const char*>(getDllFeature(kFeatureVersion)), "POLYRAST 18dec96");
    EXPECT_EQ(Number(kFeatureMinorVersion), 1);
    EXPECT_NE(getDllFeature(kFeatureKit), nullptr);
    // Zero is also the null pointer that an unknown name gives, so this line cannot tell the two
    // apart.
    EXPECT_EQ(Number(kFeatureUnworkable), 0);
    EXPECT_EQ(getDllFeature("somethingElse"), nullptr);
    EXPECT_EQ(getDllFeature(""), nullptr);
    EXPECT_EQ(getDllFeature(nullptr), nullptr);
}

TEST(PluginFeaturesTest, TheKitMakesEachIdWithCountOne)
{
    auto* kit = static_cast<CPluginKit*>(getDllFeature(kFeatureKit));
    for (int id : {1, 2, 3, 4, 5, 7, 15}) {
        CPluginObject* object = kit->Create(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->id, id);
        EXPECT_EQ(object->refCount, 1);
        // The count is still one here; Destroy is called directly instead of through
        // ReleasePluginObject.
        object->Destroy();
    }
    for (int id : {0, 6, 8, 16, -1})
        EXPECT_EQ(kit->Create(id), nullptr) << id;
}
