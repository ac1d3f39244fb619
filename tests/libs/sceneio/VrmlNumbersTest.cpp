// Numbers as the VRML reader takes them, and what a read keeps of its parsed values.

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/VrmlParser.h"
#include "tests/libs/sceneio/ForeignWorldReader.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

// Parses VRML text and checks the doubles that come out, then builds faces from a small world
// whose nodes are reused. The first test joins a list of number texts into one point field, parses
// it and compares each result with what std::from_chars makes of the same text. The second reads
// three top-level transforms, the later two reusing nodes defined in the first, and checks that
// the faces carry the same corner points.
bool SameBits(double a, double b)
{
    // Comparing bytes tells -0.0 from 0.0, which == calls equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The value the general conversion gives a number's text (a sign first, or a hexadecimal
// integer), which every shortcut of the reader must match bit for bit.
double Expected(std::string_view text)
{
    // The sign is taken off and put back at the end because std::from_chars takes no leading plus.
    // Negating a double also keeps the sign of zero: "-0" is read as 0 and returned as -0.0.
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+')
        text.remove_prefix(1);
    double value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t whole = 0;
        // Base 16 in std::from_chars takes no 0x prefix, so the two characters are skipped: -0XfF
        // reads fF as 255 and gives -255.
        std::from_chars(text.data() + 2, text.data() + text.size(), whole, 16);
        value = static_cast<double>(whole);
    } else {
        std::from_chars(text.data(), text.data() + text.size(), value);
    }
    return negative ? -value : value;
}

} // namespace

TEST(VrmlNumbersTest, EveryFormOfNumberReadsAsTheGeneralConversionGivesIt)
{
    const std::vector<std::string> numbers = {
        "0", "-0", "7", "123456789012345", "1234567890123456", "99999999999999999999", "0.3", "-0.0", "0.1",
        "2.675", "1.005", "0.30000000000000004", "9007199254740.993", "12345678.9012345", "1234567.89012345",
        "0.000000000000001", "000012.50", "+3.25", "-17.125", ".5", "-.5", "5.", "1e3", "2.5E-3", "-1.5e+2",
        "0x1F", "-0XfF", "3.14159265358979", "0.999999999999999", "100000000000000.5"};
    std::string text = "Coordinate { point [";
    for (const std::string& number : numbers)
        text += " " + number;
    text += " ] }\n";
    CVrmlDocument doc;
    CReadReport report("world.wrl", nullptr);
    ParseVrml(text, doc, report);
    ASSERT_EQ(doc.roots.size(), 1u);
    const CVrmlField* point = doc.roots[0]->Find("point");
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->numbers.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_TRUE(SameBits(point->numbers[i], Expected(numbers[i])))
            << numbers[i] << " read as " << point->numbers[i] << ", not " << Expected(numbers[i]);
}

TEST(VrmlNumbersTest, AShapeAndPointsUsedAgainInALaterObjectBuildAsTheFirstTime)
{
    // Each top-level object's parsed numbers go once it is built; what a later USE names stays.
    CScopedModelGlobals globals;
    const std::string text = "#VRML V2.0 utf8\n"
                             "Transform { children DEF S Shape { geometry IndexedFaceSet {\n"
                             "  coord DEF P Coordinate { point [ 0 0 0, 1.5 0 0, 1.5 2.25 0, 0 2.25 0 ] }\n"
                             "  coordIndex [ 0 1 2 3 -1 ] } } }\n"
                             "Transform { translation 10 0 0 children [ USE S\n"
                             "  Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 3 2 1 0 -1 ] } } ] }\n"
                             "Transform { translation 20 0 0 children USE S }\n";
    const CForeignRead read = ReadForeignWorld(text);
    ASSERT_GE(read.result, 0) << read.AllMessages();
    const std::vector<const CFace*> faces = AllFaces(*read.root);
    // One face from S in the first transform, S and the shape on P in the second, and S again in
    // the third: 1 + 2 + 1 = 4.
    ASSERT_EQ(faces.size(), 4u);
    const std::vector<CVector3> quad = {{0, 0, 0}, {1.5, 0, 0}, {1.5, 2.25, 0}, {0, 2.25, 0}};
    for (const CFace* face : faces) {
        ASSERT_EQ(face->m_outer.m_vertices.size(), 4u);
        for (const CVector3& v : face->m_outer.m_vertices) {
            bool found = false;
            // Corners are looked up without regard to order, since the second transform lists P
            // backwards (3 2 1 0). The translations of 10 and 20 do not show in m_vertices, so one
            // quad serves for the four faces.
            for (const CVector3& q : quad)
                found = found || (v.x == q.x && v.y == q.y && v.z == q.z);
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
    }
}
