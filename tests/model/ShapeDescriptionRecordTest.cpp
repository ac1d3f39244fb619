/*
 * Checks the binary record of a shape description in both directions: its byte layout, a full
 * round trip, and the response to damaged input. Apart from one record built by hand, the inputs
 * start as bytes that Serialize wrote itself, which a test then reads back, cuts or patches. The
 * patches use fixed offsets, so a change of the layout moves them too. Where a read must fail, the
 * tests expect a CUserException and a description left without parts.
 */
#include "model/ShapeDescription.h"

#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"
#include "tests/model/ShapeSamples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vireon::test;

namespace {

std::vector<uint8_t> RecordOf(const CShapeDescription& shape)
{
    CBinaryWriter out;
    shape.Serialize(out);
    return out.TakeBytes();
}

// Overwrites four bytes in place, lowest byte first, so 7 becomes 07 00 00 00. Nothing checks the
// range: at + 4 must not exceed the size of the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

TEST(ShapeDescriptionRecordTest, CubeRecordHasTheDocumentedFields)
{
    const std::vector<uint8_t> bytes = RecordOf(*CShapeDescription::GetCube());
    // The terms stand in record order and add up to 376 bytes. 192 is 8 vertices of three doubles,
    // 48 is 24 indices of two bytes, and 72 is 6 faces of 12 bytes.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 24 + 4 + 4 + 4 + 4 + 4 + 192 + 4 + 4 + 48 + 72);
    CBinaryReader in(bytes);
    EXPECT_EQ(in.ReadU32(), 4u);
    char name[4];
    in.ReadBytes(name, 4);
    EXPECT_EQ(std::string(name, 4), "Cube");
    EXPECT_EQ(in.ReadU32(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(in.ReadDouble(), 4.0);
    EXPECT_EQ(in.ReadU32(), 0u); // keep
    EXPECT_EQ(in.ReadU32(), 0u); // inverted
    EXPECT_EQ(in.ReadU32(), 0u); // texture name length
    EXPECT_EQ(in.ReadU32(), 0u); // texture coordinate count
    EXPECT_EQ(in.ReadU32(), 8u);
    in.Skip(192);
    EXPECT_EQ(in.ReadU32(), 6u);
    EXPECT_EQ(in.ReadU32(), 24u);
    EXPECT_EQ(in.ReadU16(), 0u);
    EXPECT_EQ(in.ReadU16(), 1u);
    // Two of the 24 indices have been read, which leaves 48 - 4 = 44 bytes of the pool.
    in.Skip(44);
    EXPECT_EQ(in.ReadU32(), 4u); // face 0: index count, the meaningless field, colour
    EXPECT_EQ(in.ReadU32(), 0u);
    EXPECT_EQ(in.ReadU32(), 0x0000FFu);
    // Face 0 took 12 of the 72 face bytes; the other five faces fill 60.
    in.Skip(60);
    EXPECT_TRUE(in.AtEnd());
}

TEST(ShapeDescriptionRecordTest, TexturedTwoPartShapeRoundTrips)
{
    ShapePtr source = MakeTwoPartShape();
    // Leave an unused stretch in the pool: the record carries only the faces' runs.
    CShapePart& part = source->m_parts[0];
    // The two extra entries push every run back, so each start must grow by 2 for the faces to
    // select the same indices as before.
    part.m_indexPool.insert(part.m_indexPool.begin(), {3, 3});
    for (CShapeFace& face : part.m_faces)
        face.m_firstIndex += 2;

    const std::vector<uint8_t> bytes = RecordOf(*source);
    ShapePtr back = MakeShape();
    CBinaryReader in(bytes);
    back->Serialize(in);
    EXPECT_TRUE(in.AtEnd());

    EXPECT_EQ(back->m_name, source->m_name);
    EXPECT_EQ(back->m_keep, 1);
    EXPECT_EQ(back->m_defaultScale.z, 0.125);
    ASSERT_EQ(back->GetPartCount(), 2);
    for (int p = 0; p < 2; ++p) {
        const CShapePart& a = source->m_parts[p];
        const CShapePart& b = back->m_parts[p];
        EXPECT_EQ(b.m_inverted, a.m_inverted);
        EXPECT_EQ(b.m_texture, a.m_texture);
        EXPECT_EQ(b.m_texCoords, a.m_texCoords);
        ASSERT_EQ(b.GetVertexCount(), a.GetVertexCount());
        for (int v = 0; v < a.GetVertexCount(); ++v) {
            EXPECT_EQ(b.m_vertices[v].x, a.m_vertices[v].x);
            EXPECT_EQ(b.m_vertices[v].y, a.m_vertices[v].y);
            EXPECT_EQ(b.m_vertices[v].z, a.m_vertices[v].z);
        }
        ASSERT_EQ(b.GetFaceCount(), a.GetFaceCount());
        // Reading lays the runs end to end in face order, so each face starts where the one before
        // it ended: 0, 3, 6 and 9 for four triangles.
        uint32_t expectedStart = 0;
        for (int f = 0; f < a.GetFaceCount(); ++f) {
            EXPECT_EQ(b.m_faces[f].m_firstIndex, expectedStart);
            expectedStart += static_cast<uint32_t>(b.m_faces[f].m_indexCount);
            const auto ra = a.GetFaceIndices(f);
            const auto rb = b.GetFaceIndices(f);
            EXPECT_TRUE(std::equal(ra.begin(), ra.end(), rb.begin(), rb.end()));
            EXPECT_EQ(b.m_faces[f].m_color, a.m_faces[f].m_color);
        }
        EXPECT_EQ(b.m_indexPool.size(), 12u);
        EXPECT_TRUE(b.HasValidIndices());
    }
    // Records are the same from run to run: nothing of the memory layout is written.
    EXPECT_EQ(RecordOf(*back), bytes);
}

TEST(ShapeDescriptionRecordTest, NameEndsAtItsFirstZeroByte)
{
    ShapePtr shape = MakeShape();
    shape->FromStaticData("Cube", nullptr, 0);
    // The explicit length keeps the zero byte and the letters behind it in the string; the bare
    // literal would already end at "Ab". The test passes whether writing or reading cuts the name.
    shape->m_name = std::string("Ab\0cd", 5);
    const std::vector<uint8_t> bytes = RecordOf(*shape);
    ShapePtr back = MakeShape();
    CBinaryReader in(bytes);
    back->Serialize(in);
    EXPECT_EQ(back->m_name, "Ab");
}

TEST(ShapeDescriptionRecordTest, CubeRecordCutAtEveryLengthRaisesAndLeavesNothing)
{
    const std::vector<uint8_t> bytes = RecordOf(*CShapeDescription::GetCube());
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Starting from a filled description shows that a failed read also clears what was there
        // before, the name included.
        ShapePtr shape = MakeTwoPartShape();
        CBinaryReader in(std::span<const uint8_t>(bytes.data(), length));
        EXPECT_THROW(shape->Serialize(in), CUserException) << length;
        EXPECT_EQ(shape->GetPartCount(), 0) << length;
        EXPECT_TRUE(shape->m_name.empty()) << length;
    }
}

TEST(ShapeDescriptionRecordTest, EveryInconsistencyRaises)
{
    // Offsets into the Cube's record.
    constexpr size_t kPartCount = 8;
    // The name takes bytes 0 to 7 and the part count 8 to 11. The scale's 24 bytes and two 4-byte
    // flags follow, so this field is at 12 + 24 + 4 + 4 = 44. A name of another length would shift
    // all these offsets.
    constexpr size_t kTexNameLength = 44;
    constexpr size_t kTexCoordCount = 48;
    constexpr size_t kVertexCount = 52;
    // Works out to 252, behind the vertex count, the vertices and the face count. The pool is then
    // at 256 and the faces at 304.
    constexpr size_t kIndexCount = 52 + 4 + 192 + 4;
    constexpr size_t kPool = kIndexCount + 4;
    constexpr size_t kFaces = kPool + 48;
    const std::vector<uint8_t> cube = RecordOf(*CShapeDescription::GetCube());

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"name length past the end", [](auto& b) { PutU32(b, 0, 0xFFFFFFF0u); }},
        {"negative part count", [](auto& b) { PutU32(b, kPartCount, 0xFFFFFFFFu); }},
        {"huge part count", [](auto& b) { PutU32(b, kPartCount, 0x7FFFFFFFu); }},
        {"texture name length past the end", [](auto& b) { PutU32(b, kTexNameLength, 0x40000000u); }},
        {"huge texture coordinate count", [](auto& b) { PutU32(b, kTexCoordCount, 0xFFFFFFFFu); }},
        {"texture coordinate count not face count + 2", [](auto& b) {
             // 7 pairs present, but the part has 6 faces.
             PutU32(b, kTexCoordCount, 7);
             // Seven pairs of 8 bytes keep the later fields readable, so the count is the only
             // contradiction: 6 faces call for 8 pairs.
             b.insert(b.begin() + kTexCoordCount + 4, 56, uint8_t{0});
         }},
        {"huge vertex count", [](auto& b) { PutU32(b, kVertexCount, 0x10000000u); }},
        {"index count above the faces' sum", [](auto& b) {
             // The two inserted bytes are a 25th index, so the face table still begins where the
             // reader looks for it, while its counts add up to 24.
             PutU32(b, kIndexCount, 25);
             b.insert(b.begin() + kFaces, {0, 0});
         }},
        {"index count below the faces' sum", [](auto& b) {
             // The last index goes as well, so the pool agrees with its count of 23 but not with
             // the faces' 24.
             PutU32(b, kIndexCount, 23);
             b.erase(b.begin() + kFaces - 2, b.begin() + kFaces);
         }},
        {"index out of range", [](auto& b) { b[kPool + 6] = 8; }},
        {"face with two indices", [](auto& b) {
             // Face 1 takes over the two indices that face 0 gives up. The sum stays 2 + 6 + 4 * 4
             // = 24, so only the minimum of three indices per face is broken.
             PutU32(b, kFaces, 2);
             PutU32(b, kFaces + 12, 6);
         }},
        {"face with a negative count", [](auto& b) { PutU32(b, kFaces, 0xFFFFFFFCu); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = cube;
        c.damage(bytes);
        ShapePtr shape = MakeShape();
        CBinaryReader in(bytes);
        EXPECT_THROW(shape->Serialize(in), CUserException) << c.name;
        EXPECT_EQ(shape->GetPartCount(), 0) << c.name;
        EXPECT_TRUE(shape->m_name.empty()) << c.name;
    }
}

TEST(ShapeDescriptionRecordTest, VertexCountOf32768Raises)
{
    // A part that announces 32768 vertices, with the bytes for them present.
    CBinaryWriter out;
    out.WriteString("big");
    out.WriteI32(1);
    for (int i = 0; i < 3; ++i)
        out.WriteDouble(1);
    out.WriteI32(0);
    out.WriteI32(0);
    out.WriteString("");
    out.WriteU32(0);
    out.WriteU32(32768);
    // Each vertex takes 24 bytes; the last 8 stand for a face count and an index count of zero.
    // With fewer bytes the read would raise for running out of data and prove nothing about the
    // vertex limit.
    const std::vector<uint8_t> zeros(32768 * 24 + 8, 0);
    out.WriteBytes(zeros.data(), zeros.size());
    const std::vector<uint8_t> bytes = out.TakeBytes();
    ShapePtr shape = MakeShape();
    CBinaryReader in(bytes);
    EXPECT_THROW(shape->Serialize(in), CUserException);
    EXPECT_EQ(shape->GetPartCount(), 0);
}
