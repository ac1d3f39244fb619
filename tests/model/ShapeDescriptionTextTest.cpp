/*
 * Checks the text form of shapes, written by FormatText or Write and parsed by ReadText or Read.
 * Writer output is compared byte for byte with golden files, and reader results with the sample
 * shapes field by field. A read returns 1, or 0 with the description emptied, even if it held
 * something before. The file tests run in a temporary folder and also check that a failed write
 * leaves the old file as it was, with no extra file beside it.
 */
#include "model/ShapeDescription.h"

#include "tests/model/ShapeSamples.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vireon::test;

namespace {

// A minimal valid file around the given lines: one tetrahedron part.
std::string Crlf(std::initializer_list<std::string_view> lines)
{
    // Every line gets its CRLF, the last one too, so results can be joined with + to form longer
    // files.
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A closed tetrahedron of 4 vertices and 4 triangles, with no version, name or scale line, so
// tests can put their own header lines in front. It must begin with "shape" and its line end, 7
// characters, because one test cuts off exactly those.
const std::string kTetraBody = Crlf({"shape", "vertex 0, 0, 0", "vertex 1, 0, 0", "vertex 0, 0, 1",
                                     "vertex 0, 1, 0", "face", "vertlist 0, 1, 2", "face", "vertlist 0, 2, 3",
                                     "face", "vertlist 0, 3, 1", "face", "vertlist 1, 3, 2"});

// The state that every failed read must leave behind.
void ExpectEmpty(const CShapeDescription& shape)
{
    EXPECT_EQ(shape.GetPartCount(), 0);
    EXPECT_TRUE(shape.m_parts.empty());
    EXPECT_TRUE(shape.m_name.empty());
}

// Numbers that passed through text are compared to a limited number of digits: 10 for the scale,
// 16 for vertices, 8 for texture coordinates. Counts, indices and colours must match exactly. Pass
// false for textures when the text was written without them. A failed ASSERT ends only this
// function; the calling test goes on.
void ExpectSameShape(const CShapeDescription& a, const CShapeDescription& b, bool textures)
{
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_keep, b.m_keep);
    EXPECT_TRUE(SameToDigits(a.m_defaultScale.x, b.m_defaultScale.x, 10));
    EXPECT_TRUE(SameToDigits(a.m_defaultScale.y, b.m_defaultScale.y, 10));
    EXPECT_TRUE(SameToDigits(a.m_defaultScale.z, b.m_defaultScale.z, 10));
    // This and the later size checks stop the comparison before a loop could index past the end of
    // the shorter vector.
    ASSERT_EQ(a.GetPartCount(), b.GetPartCount());
    for (int p = 0; p < a.GetPartCount(); ++p) {
        const CShapePart& pa = a.m_parts[p];
        const CShapePart& pb = b.m_parts[p];
        EXPECT_EQ(pa.m_inverted, pb.m_inverted);
        ASSERT_EQ(pa.GetVertexCount(), pb.GetVertexCount());
        for (int v = 0; v < pa.GetVertexCount(); ++v) {
            EXPECT_TRUE(SameToDigits(pa.m_vertices[v].x, pb.m_vertices[v].x, 16)) << p << "/" << v;
            EXPECT_TRUE(SameToDigits(pa.m_vertices[v].y, pb.m_vertices[v].y, 16)) << p << "/" << v;
            EXPECT_TRUE(SameToDigits(pa.m_vertices[v].z, pb.m_vertices[v].z, 16)) << p << "/" << v;
        }
        ASSERT_EQ(pa.GetFaceCount(), pb.GetFaceCount());
        for (int f = 0; f < pa.GetFaceCount(); ++f) {
            const auto ra = pa.GetFaceIndices(f);
            const auto rb = pb.GetFaceIndices(f);
            EXPECT_TRUE(std::equal(ra.begin(), ra.end(), rb.begin(), rb.end()));
            EXPECT_EQ(pa.m_faces[f].m_color, pb.m_faces[f].m_color);
        }
        if (!textures)
            continue;
        EXPECT_EQ(pa.m_texture, pb.m_texture);
        ASSERT_EQ(pa.m_texCoords.size(), pb.m_texCoords.size());
        for (size_t i = 0; i < pa.m_texCoords.size(); ++i) {
            EXPECT_TRUE(SameToDigits(pa.m_texCoords[i].u, pb.m_texCoords[i].u, 8));
            EXPECT_TRUE(SameToDigits(pa.m_texCoords[i].v, pb.m_texCoords[i].v, 8));
        }
    }
}

// Makes a folder refuse new files: by its permission bits, or, for a user whose rights ignore
// those (root), by the file system's immutable flag where the file system has one.
class CReadOnlyFolder {
public:
    // Tries the permission bits first and the immutable flag only if a file can still be created.
    // Active() tells whether either one worked, and a test must ask it before relying on the
    // folder.
    explicit CReadOnlyFolder(const std::filesystem::path& folder) : m_folder(folder)
    {
        namespace fs = std::filesystem;
        // Without owner_write no entry can be added or removed, while read and execute still let
        // the test open the files inside.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        m_chmod = true;
        if (!CanCreate()) {
            m_active = true;
            return;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The current flags are read first so that setting the immutable bit keeps the others. If
        // the file system does not support the call, m_immutable stays false.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        // A successful ioctl is not taken as proof; creating a file is tried once more.
        m_active = m_immutable && !CanCreate();
    }
    ~CReadOnlyFolder() { Restore(); }
    bool Active() const { return m_active; }
    // Can be called early and again from the destructor: each flag is cleared once its change has
    // been undone, so a second call does nothing.
    void Restore()
    {
        // The immutable flag has to go first, because Linux refuses to change the permissions of
        // an immutable folder.
        if (m_immutable) {
            const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
            m_immutable = false;
        }
        if (m_chmod) {
            std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all);
            m_chmod = false;
        }
    }

private:
    // Finds out by doing: permission bits alone say nothing about a user such as root, who
    // bypasses them.
    bool CanCreate() const
    {
        const std::filesystem::path probe = m_folder / "probe";
        // O_EXCL makes sure the file removed below is one created here. It also fails when the
        // name exists, so the folder must not already hold a file called "probe".
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    std::filesystem::path m_folder;
    // These two record what Restore has to undo; m_active records only whether the folder really
    // refused new files.
    bool m_chmod = false;
    bool m_immutable = false;
    bool m_active = false;
};

// Gives each file test a temporary folder. Path hides the base class's function of that name in
// order to return a string.
class ShapeDescriptionTextFiles : public ::testing::Test, protected vireon::test::CTempFolder {
protected:
    std::string Path(const char* name) const { return CTempFolder::Path(name).string(); }
};

} // namespace

TEST(ShapeDescriptionTextTest, CubeWithoutTexturesMatchesItsGoldenFile)
{
    std::string text;
    // The false leaves out texture data. The comparison covers every byte, so spacing, number
    // format and line ends are all fixed by the golden file.
    ASSERT_TRUE(CShapeDescription::GetCube()->FormatText(text, false));
    EXPECT_EQ(text, ReadFixtureBytes(ShapeFixture("cube.ctd")));
}

TEST(ShapeDescriptionTextTest, TwoPartShapeWithTexturesMatchesItsGoldenFile)
{
    std::string text;
    ASSERT_TRUE(MakeTwoPartShape()->FormatText(text, true));
    EXPECT_EQ(text, ReadFixtureBytes(ShapeFixture("two_parts.ctd")));
}

TEST(ShapeDescriptionTextTest, WriterOutputDoesNotDependOnTheLocale)
{
    // In such a locale 0.5 would print as 0,5, and the comma already separates numbers in this
    // format. Writing and reading both run under the guard, since either could pick up the locale.
    CLocaleGuard guard(CLocaleGuard::CommaDecimalNames());
    if (!guard.Active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    std::string text;
    ASSERT_TRUE(MakeTwoPartShape()->FormatText(text, true));
    EXPECT_EQ(text, ReadFixtureBytes(ShapeFixture("two_parts.ctd")));
    ShapePtr back = MakeShape();
    ASSERT_EQ(back->ReadText(text), 1);
    ExpectSameShape(*MakeTwoPartShape(), *back, true);
}

TEST(ShapeDescriptionTextTest, GoldenFilesReadBackToEveryField)
{
    ShapePtr cube = MakeShape();
    ASSERT_EQ(cube->Read(ShapeFixture("cube.ctd")), 1);
    // Textures can be compared here although the file was written without them, because the Cube
    // has none.
    ExpectSameShape(*CShapeDescription::GetCube(), *cube, true);

    ShapePtr two = MakeShape();
    ASSERT_EQ(two->Read(ShapeFixture("two_parts.ctd")), 1);
    ExpectSameShape(*MakeTwoPartShape(), *two, true);
    // Reading text fills the part's own counter with the sum over its faces, 4 triangles of 3
    // indices. In a part made by Copy it is 0.
    EXPECT_EQ(two->m_parts[1].m_indexCount, 12);
}

TEST(ShapeDescriptionTextTest, WritingWithoutTexturesLeavesThemOut)
{
    std::string text;
    ASSERT_TRUE(MakeTwoPartShape()->FormatText(text, false));
    // The search covers the whole text, so the sample's name must not contain these words either.
    EXPECT_EQ(text.find("texture"), std::string::npos);
    EXPECT_EQ(text.find("textmap"), std::string::npos);
    ShapePtr back = MakeShape();
    ASSERT_EQ(back->ReadText(text), 1);
    ExpectSameShape(*MakeTwoPartShape(), *back, false);
    EXPECT_FALSE(back->m_parts[1].HasTexCoords());
}

TEST(ShapeDescriptionTextTest, NameWithQuotesAndLineEndsIsWrittenReadably)
{
    ShapePtr shape = MakeTwoPartShape();
    // Double quotes become single ones, and CR and LF become one space each, hence the two spaces
    // expected below. A # inside quotes is part of the name and does not start a comment.
    shape->m_name = "My \"best\"\r\nshape #3";
    std::string text;
    ASSERT_TRUE(shape->FormatText(text, true));
    ShapePtr back = MakeShape();
    ASSERT_EQ(back->ReadText(text), 1);
    EXPECT_EQ(back->m_name, "My 'best'  shape #3");
}

TEST(ShapeDescriptionTextTest, TextureNameThatCannotBeStoredRefusesTheWrite)
{
    // Each of these characters would end the quoted text or the line early. The shape's name is
    // altered in such a case, but a texture name makes FormatText return false.
    for (const char* texture : {"a\"b.bmp", "a\rb.bmp", "a\nb.bmp"}) {
        ShapePtr shape = MakeTwoPartShape();
        shape->m_parts[1].m_texture = texture;
        std::string text;
        EXPECT_FALSE(shape->FormatText(text, true));
        // Without textures the name is not written, so nothing stands in the way.
        EXPECT_TRUE(shape->FormatText(text, false));
    }
    ShapePtr hash = MakeTwoPartShape();
    hash->m_parts[1].m_texture = "textures/wood #2.bmp";
    std::string text;
    ASSERT_TRUE(hash->FormatText(text, true));
    ShapePtr back = MakeShape();
    ASSERT_EQ(back->ReadText(text), 1);
    EXPECT_EQ(back->m_parts[1].m_texture, "textures/wood #2.bmp");
}

struct ReadCase {
    const char* name;
    std::string text;
    bool ok;
};

TEST(ShapeDescriptionTextTest, ReaderFailsEveryMalformedFileWithAnEmptyDescription)
{
    // The body is valid on its own, so the version line is the only reason for the read to fail.
    const std::string tetraV3 = Crlf({"version 3.0"}) + kTetraBody;
    // Apart from its number of vertices this part is well formed, with a face whose indices are in
    // range.
    std::string bigPart = "shape\r\n";
    for (int i = 0; i < 32768; ++i)
        bigPart += "vertex 0, 0, 0\r\n";
    bigPart += "face\r\nvertlist 0, 1, 2\r\n";
    // Rows that append the tetrahedron after a bad part show that a good part does not rescue the
    // file. Among the limits tested, three vertices allow indices 0 to 2, a colour value ends at
    // 255, and 1e999 is beyond the range of a double.
    const ReadCase cases[] = {
        {"version 3", tetraV3, false},
        {"version 3 with trailing words", Crlf({"version 3.0 beta"}) + kTetraBody, false},
        {"no shape", Crlf({"version 2.0", "name \"x\""}), false},
        {"defscale other word", Crlf({"defscale 1, 2, 3, other"}) + kTetraBody, false},
        {"defscale two numbers", Crlf({"defscale 1, 2"}) + kTetraBody, false},
        {"index equal to vertex count",
         Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, 1, 3"}), false},
        {"two indices", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, 1"}), false},
        {"vertlist with a sign", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, +1, 2"}), false},
        {"vertex with two numbers", Crlf({"shape", "vertex 0, 0", "face", "vertlist 0, 0, 0"}), false},
        {"vertex -inf", Crlf({"shape", "vertex -inf, 0, 0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, 1, 2"}), false},
        {"vertex -nan", Crlf({"shape", "vertex -nan, 0, 0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, 1, 2"}), false},
        {"vertex overflow", Crlf({"shape", "vertex 1e999, 0, 0", "vertex 1,0,0", "vertex 0,1,0", "face", "vertlist 0, 1, 2"}), false},
        {"color 256", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "color 256, 0, 0", "vertlist 0, 1, 2"}), false},
        {"color two values", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "color 1, 2", "vertlist 0, 1, 2"}), false},
        {"light with a sign", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "light -1", "vertlist 0, 1, 2"}), false},
        {"part with 32768 vertices", bigPart, false},
        {"shape without vertex", Crlf({"shape", "face", "vertlist 0, 1, 2"}) + kTetraBody, false},
        {"shape without face", Crlf({"shape", "vertex 0,0,0"}) + kTetraBody, false},
        {"face without vertlist", Crlf({"shape", "vertex 0,0,0", "vertex 1,0,0", "vertex 0,1,0", "face", "face", "vertlist 0, 1, 2"}), false},
        {"empty text", "", false},
    };
    for (const ReadCase& c : cases) {
        ShapePtr shape = MakeShape();
        // A leftover name shows that a failed read clears old content and does not just leave a
        // new description untouched.
        shape->m_name = "stale";
        EXPECT_EQ(shape->ReadText(c.text), 0) << c.name;
        ExpectEmpty(*shape);
    }
}

TEST(ShapeDescriptionTextTest, ReaderKeepsTheQuirksStoredFilesRelyOn)
{
    {   // Version 1 vertices are swapped to (x, z, 1 - y).
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->ReadText(Crlf({"version 1.0", "shape", "vertex 1, 2, 3", "vertex 0,0,0", "vertex 0,1,0",
                                        "face", "vertlist 0, 1, 2"})), 1);
        // With y = 2 and z = 3, the new y is 3 and the new z is 1 - 2 = -1.
        EXPECT_DOUBLE_EQ(shape->m_parts[0].m_vertices[0].x, 1);
        EXPECT_DOUBLE_EQ(shape->m_parts[0].m_vertices[0].y, 3);
        EXPECT_DOUBLE_EQ(shape->m_parts[0].m_vertices[0].z, -1);
    }
    {   // No VERSION reads as version 2; no NAME leaves "unknown shape".
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->ReadText(kTetraBody), 1);
        EXPECT_DOUBLE_EQ(shape->m_parts[0].m_vertices[2].z, 1);
        EXPECT_EQ(shape->m_name, "unknown shape");
    }
    {   // ", keep" sets the flag; keywords are case-insensitive.
        ShapePtr shape = MakeShape();
        // The line also has a space before the comma and a trailing comment, and neither may hide
        // the KEEP word.
        ASSERT_EQ(shape->ReadText(Crlf({"DefScale 1, 2.5, 3 , KEEP  # kept"}) + kTetraBody), 1);
        EXPECT_EQ(shape->m_keep, 1);
        EXPECT_DOUBLE_EQ(shape->m_defaultScale.y, 2.5);
    }
    {   // TYPE tests the "INVERTED" prefix without a whole-word check, and stops at other words.
        for (const char* type : {"type inverted, other", "type other, inverted", "type invertedly"}) {
            ShapePtr shape = MakeShape();
            // The row brings its own "shape" line, so substr(7) drops the one at the start of the
            // body; otherwise the file would have a first part without vertices and fail.
            ASSERT_EQ(shape->ReadText(Crlf({"shape", type}) + kTetraBody.substr(7)), 1) << type;
            EXPECT_EQ(shape->m_parts[0].m_inverted, std::string_view(type) != "type other, inverted") << type;
        }
    }
    {   // A textmap line without ";" drops only that part's coordinates.
        std::string text = ReadFixtureBytes(ShapeFixture("two_parts.ctd"));
        const std::string good = "textmap 0., 0.; 1., 0.; 0.5, 1.";
        // The first semicolon is gone, so two pairs run together. The fixture must contain the
        // text in good exactly: if find returned npos, replace would throw std::out_of_range.
        text.replace(text.find(good), good.size(), "textmap 0., 0.  1., 0.; 0.5, 1.");
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->ReadText(text), 1);
        EXPECT_FALSE(shape->m_parts[1].HasTexCoords());
        // The texture name and the face colours of the same part survive; only the coordinates go.
        EXPECT_EQ(shape->m_parts[1].m_texture, "wood.bmp");
        EXPECT_EQ(shape->m_parts[1].m_faces[2].m_color, 0xFF8040u);
    }
    {   // Unknown keywords, whole-word matching and comments are ignored.
        ShapePtr shape = MakeShape();
        // If "vertexes" were taken for "vertex", its two numbers would fail the read, as a vertex
        // needs three.
        ASSERT_EQ(shape->ReadText(Crlf({"# comment", "vertexes 9, 9", "frobnicate", "  "}) + kTetraBody), 1);
        EXPECT_EQ(shape->m_parts[0].GetVertexCount(), 4);
    }
}

TEST(ShapeDescriptionTextTest, LineEndsAreFoundSafely)
{
    {   // LF-only line ends: the whole file is one line, and only its first keyword counts.
        // Without any CR there is no line end, so "shape" opens a part and everything after it on
        // that line is ignored.
        std::string text = kTetraBody;
        std::erase(text, '\r');
        ShapePtr shape = MakeShape();
        EXPECT_EQ(shape->ReadText(text), 0); // one SHAPE line, no vertices
        ExpectEmpty(*shape);
        // The keyword after an LF is part of the line before it: this SHAPE is never seen.
        ShapePtr named = MakeShape();
        // Had the first "shape" been seen, it would have opened a part without vertices and the
        // read would return 0.
        ASSERT_EQ(named->ReadText("name \"A\"\nshape\r\n" + kTetraBody), 1);
        EXPECT_EQ(named->m_name, "A");
        EXPECT_EQ(named->GetPartCount(), 1);
    }
    {   // A file ending in a bare CR.
        std::string text = kTetraBody;
        // Removes the final LF, leaving the CR of the last vertlist line. That line must still
        // count, which the fourth face shows.
        text.pop_back();
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->ReadText(text), 1);
        EXPECT_EQ(shape->m_parts[0].GetFaceCount(), 4);
    }
    {   // A CR before another character ends the line without swallowing that character.
        std::string text = kTetraBody;
        // Here a letter follows each CR. A reader that skipped two characters at every line end
        // would turn "vertex" into "ertex" and lose the line.
        std::erase(text, '\n');
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->ReadText(text), 1);
        EXPECT_EQ(shape->m_parts[0].GetVertexCount(), 4);
        EXPECT_EQ(shape->m_parts[0].GetFaceCount(), 4);
    }
}

TEST_F(ShapeDescriptionTextFiles, WriteThenReadGivesEveryFieldBack)
{
    ShapePtr shape = MakeTwoPartShape();
    ASSERT_EQ(shape->Write(Path("shape.ctd"), true), 1);
    // Write must put the same bytes on disk as FormatText produces, with no conversion of line
    // ends.
    EXPECT_EQ(ReadFixtureBytes(Path("shape.ctd")), ReadFixtureBytes(ShapeFixture("two_parts.ctd")));
    ShapePtr back = MakeShape();
    ASSERT_EQ(back->Read(Path("shape.ctd")), 1);
    ExpectSameShape(*shape, *back, true);
    // One file means that the write left nothing temporary behind.
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(ShapeDescriptionTextFiles, UnreadablePathFailsWithAnEmptyDescription)
{
    ShapePtr shape = MakeShape();
    shape->m_name = "stale";
    EXPECT_EQ(shape->Read(Path("missing.ctd")), 0);
    ExpectEmpty(*shape);
    // On Linux a folder can be opened for reading, but reading its content fails, so this takes a
    // different path from the missing file.
    EXPECT_EQ(shape->Read(Folder().string()), 0); // a folder
    ExpectEmpty(*shape);
}

TEST_F(ShapeDescriptionTextFiles, WriteWithoutPartsTouchesNothing)
{
    ShapePtr shape = MakeShape();
    // A description without parts is refused before any file is created.
    EXPECT_EQ(shape->Write(Path("none.ctd"), true), 0);
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(ShapeDescriptionTextFiles, FailedWritePartWayKeepsTheOldFile)
{
    ASSERT_EQ(CShapeDescription::GetCube()->Write(Path("shape.ctd"), false), 1);
    const std::string before = ReadFixtureBytes(Path("shape.ctd"));
    // The second part's texture name refuses the write after the first part has gone out.
    ShapePtr shape = MakeTwoPartShape();
    // The quote matters only because textures are requested; with false this write would succeed.
    shape->m_parts[1].m_texture = "bad\"name.bmp";
    EXPECT_EQ(shape->Write(Path("shape.ctd"), true), 0);
    EXPECT_EQ(ReadFixtureBytes(Path("shape.ctd")), before);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(ShapeDescriptionTextFiles, WriteIntoAFolderThatCannotBeWrittenKeepsTheOldFile)
{
    ASSERT_EQ(CShapeDescription::GetCube()->Write(Path("shape.ctd"), false), 1);
    const std::string before = ReadFixtureBytes(Path("shape.ctd"));
    // Must come after the first Write, which still needs to create its file. If the test is
    // skipped or stops early, the destructor restores the folder before the fixture goes away.
    CReadOnlyFolder readOnly(Folder());
    if (!readOnly.Active())
        GTEST_SKIP() << "cannot make a folder read-only for this user";
    // A folder closed to new entries still allows writing into a file that exists. A result of 0
    // therefore depends on Write creating a new file rather than overwriting the old one in place.
    EXPECT_EQ(MakeTwoPartShape()->Write(Path("shape.ctd"), true), 0);
    // Makes the folder writable again, which its removal at the end of the test needs.
    readOnly.Restore();
    EXPECT_EQ(ReadFixtureBytes(Path("shape.ctd")), before);
    EXPECT_EQ(FileCount(), 1u);
}
