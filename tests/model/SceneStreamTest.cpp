/*
 * Checks the binary form of scene nodes, both the bytes a node is written as and the tree that
 * reading them gives. A record starts with a two-byte type code, and children are nested in place
 * after their count. Textures appear in the bytes only as identifiers into a table kept by the
 * stream, so a stream filled from raw bytes also needs that table copied in. Truncated input,
 * unknown codes and counts too large for the data must end in a CUserException.
 */
#include "model/SceneStream.h"

#include <cstring>

#include <gtest/gtest.h>

#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "platform/base/UserException.h"
#include "tests/support/SampleScene.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using namespace vireon::test;

class SceneStreamTest : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
};

// Puts the low byte first whatever the machine's own byte order, so bytes 6, 0 give 6. The caller
// must keep at + 1 inside the buffer.
uint16_t U16At(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would run into the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(SceneStreamTest, PositRecordPutsItsFrameAfterItsChildren)
{
    CPositNode posit;
    posit.SetFrame({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    auto* faces = new CFacesetNode;
    faces->GetFaces().AddTail(MakeFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    LinkChild(posit, faces);
    const std::vector<uint8_t> b = DumpNode(posit);
    // One triangle takes 4 bytes for the vertex count, 3 times 24 for the vertices and 4 + 32 + 1
    // for the rest, 113 in all.
    const size_t face = 4 + 24 * 3 + 4 + 32 + 1;
    // The posit's code and child count take 6 bytes, the face set's code and face count another 6,
    // then come the face with 113 and twelve doubles with 96: 221 in total.
    ASSERT_EQ(b.size(), 2 + 4 + 2 + 4 + face + 96);
    EXPECT_EQ(U16At(b, 0), 4);
    EXPECT_EQ(U32At(b, 2), 1u);
    EXPECT_EQ(U16At(b, 6), 6);
    EXPECT_EQ(U32At(b, 8), 1u);
    EXPECT_EQ(U32At(b, 12), 3u) << "the face's vertex count";
    // The face begins at offset 12, so the posit's frame begins at 125, behind the last byte of
    // its child.
    const size_t frame = 12 + face;
    for (int i = 0; i < 12; ++i) {
        double d;
        // Offset 125 is not a multiple of 8, so the double is copied out instead of being read
        // through a misaligned pointer.
        std::memcpy(&d, b.data() + frame + 8 * i, 8);
        EXPECT_EQ(d, i + 1.0) << i;
    }
    // Call and camera records are the type code alone.
    EXPECT_EQ(DumpNode(CCameraNode()), (std::vector<uint8_t>{7, 0}));
    EXPECT_EQ(DumpNode(CCallNode()), (std::vector<uint8_t>{3, 0}));
}

TEST_F(SceneStreamTest, RootReadsBackAsAGroupWithoutParentLinks)
{
    CSampleScene s = BuildSampleScene();
    s.root->SetLive(1);
    CSceneStream stream;
    WriteNode(stream, *s.root);
    std::unique_ptr<CSceneNode> read = ReadNode(stream);
    EXPECT_EQ(stream.GetBytesLeft(), 0u);
    ASSERT_EQ(read->GetType(), kNodeGroup);
    auto& group = static_cast<CGroupNode&>(*read);
    ASSERT_EQ(group.GetChildren().GetCount(), 3);
    for (const CSceneNode* child : group.GetChildren()) {
        EXPECT_EQ(child->GetParent(), nullptr);
        EXPECT_EQ(child->GetLive(), 0);
    }
    const auto* room = static_cast<const CPositNode*>(group.GetChildren().GetHead());
    EXPECT_EQ(room->GetTransform(), s.room->GetTransform());
    EXPECT_EQ(room->GetName(), std::nullopt) << "names are not streamed";
    // The sample picture has frames, but the one read back has none: like names, they do not
    // survive the round trip.
    EXPECT_EQ(static_cast<const CPictureNode*>(group.GetChildren().GetAt(1))->GetFrameCount(), 0);
    const auto* faces = static_cast<const CFacesetNode*>(room->GetChildren().GetHead());
    ASSERT_EQ(faces->GetFaces().GetCount(), 2);
    EXPECT_EQ(faces->GetFaces().GetHead()->m_appearance.GetTexture(), s.brick);
    EXPECT_EQ(globals.Cache().GetCount(s.brick), 3) << "the face, the stream and the face read";
}

TEST_F(SceneStreamTest, WriteReadWriteGivesIdenticalBytes)
{
    CSampleScene s = BuildSampleScene();
    const std::vector<uint8_t> first = DumpNode(*s.root);
    CSceneStream stream;
    WriteNode(stream, *s.root);
    std::unique_ptr<CSceneNode> read = ReadNode(stream);
    std::vector<uint8_t> again = DumpNode(*read);
    // The root's code reads back as a group's; everything after it is the same.
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(U16At(again, 0), kNodeGroup);
    // Patching the low byte is enough, because the root's code 1 and the group's code 2 both have
    // a high byte of 0.
    again[0] = first[0];
    EXPECT_EQ(again, first);
    // From a group onwards the bytes are identical as they stand.
    CSceneStream second;
    WriteNode(second, *read);
    std::unique_ptr<CSceneNode> readAgain = ReadNode(second);
    EXPECT_EQ(DumpNode(*readAgain), DumpNode(*read));
}

TEST_F(SceneStreamTest, TextureIdentifiersAreStablePerStreamAndTellTexturesApart)
{
    CSampleScene a = BuildSampleScene();
    CSampleScene b = BuildSampleScene();
    EXPECT_EQ(TakeSnapshot(*a.root), TakeSnapshot(*b.root)) << "same textures on the same faces";
    EXPECT_EQ(a.brick, b.brick);

    // Another texture on the same face: the same identifier in its stream, another name.
    TextureHandle other = GetTextureCache().Acquire("marble", std::nullopt);
    b.face0->m_appearance.ExchangeTexture(other);
    ReleaseTexture(other);  // the brick reference the face held
    // The bytes hold only the identifier, which is the same for the first texture of either
    // stream, so brick and marble look alike here. The snapshot does tell them apart.
    EXPECT_EQ(DumpNode(*a.root), DumpNode(*b.root));
    EXPECT_NE(TakeSnapshot(*a.root), TakeSnapshot(*b.root));

    // Two textures in one stream get two identifiers, in write order.
    TextureHandle second = GetTextureCache().Acquire("second", std::nullopt);
    b.face1->m_appearance.ExchangeTexture(second);
    CSceneStream stream;
    WriteNode(stream, *b.root);
    ASSERT_EQ(stream.GetTextureTable().size(), 2u);
    EXPECT_EQ(GetTextureCache().GetName(stream.GetTextureTable()[0]), "marble");
    EXPECT_EQ(GetTextureCache().GetName(stream.GetTextureTable()[1]), "second");
}

TEST_F(SceneStreamTest, EveryProperPrefixAndUnknownTypeCodesThrow)
{
    CSampleScene s = BuildSampleScene();
    CSceneStream full;
    WriteNode(full, *s.root);
    const std::vector<uint8_t> bytes = TakeStreamBytes(full);
    for (size_t n = 0; n < bytes.size(); ++n) {
        CSceneStream prefix;
        // With the table in place, a failure comes from the missing bytes and not from a texture
        // identifier that cannot be resolved.
        prefix.CopyTextureTable(full);
        prefix.Write(bytes.data(), n);
        EXPECT_THROW(ReadNode(prefix), CUserException) << "prefix of " << n << " bytes";
    }
    for (uint16_t code : {0, 8, 9, 0xFFFF}) {
        // Offset 6 lies behind the root's two-byte code and four-byte child count.
        for (size_t at : {size_t(0), size_t(6)}) {  // the root's code, then its first child's
            std::vector<uint8_t> bad = bytes;
            bad[at] = static_cast<uint8_t>(code);
            bad[at + 1] = static_cast<uint8_t>(code >> 8);
            CSceneStream stream;
            stream.CopyTextureTable(full);
            stream.Write(bad.data(), bad.size());
            EXPECT_THROW(ReadNode(stream), CUserException) << code << " at " << at;
        }
    }
    EXPECT_EQ(globals.Cache().GetCount(s.brick), 2) << "the face and the first stream: no reference leaked";
}

TEST_F(SceneStreamTest, ChildCountLargerThanTheBytesLeftThrows)
{
    CSceneStream stream;
    // Announces 1000 children but supplies the bytes of a single call record, which is a type code
    // alone.
    stream.WriteValue(uint16_t(kNodeGroup)).WriteValue(uint32_t(1000));
    stream.WriteValue(uint16_t(kNodeCall));
    EXPECT_THROW(ReadNode(stream), CUserException);
    CSceneStream faces;
    faces.WriteValue(uint16_t(kNodeFaceset)).WriteValue(uint32_t(2));
    // Leaves room for one face of the smallest size while the count says two, so the count cannot
    // be met even if the first record is readable.
    for (size_t i = 0; i < kMinFaceRecordSize; ++i)
        faces.PutByte(0);
    EXPECT_THROW(ReadNode(faces), CUserException);
}

} // namespace
