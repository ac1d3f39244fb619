// The ".ctd" shape text: a line-oriented, keyword-led file, read in three passes (count the
// parts, count each part's contents, then fill them) and written with CR LF line ends.

#include "model/ShapeDescription.h"

#include "platform/base/FileIo.h"
#include "platform/base/NumberText.h"
#include "platform/base/UserException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum ShapeKeyword {
    kKeyNone = 0,
    kKeyUnknown = 1,
    kKeyShape = 2,
    kKeyFace = 3,
    kKeyVertex = 4,
    kKeyColor = 5,
    kKeyLight = 6,
    kKeyTexture = 7,
    kKeyTextMap = 8,
    kKeyVertList = 9,
    kKeyVersion = 10,
    kKeyName = 11,
    kKeyType = 12,
    kKeyDefScale = 13,
};

[[noreturn]] void Fail(const char* reason)
{
    throw CUserException(std::string("shape text: ") + reason);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view upperWord)
{
    if (text.size() < upperWord.size())
        return false;
    for (size_t i = 0; i < upperWord.size(); ++i)
        if (ToUpper(text[i]) != upperWord[i])
            return false;
    return true;
}

// Calls visit(line) for every line of text. A line runs to the next CR; after the CR one LF
// is skipped when there is one. A bare LF does not end a line, so a file with LF-only line
// ends reads as a single line (whose readers stop at the first LF).
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t cr = text.find('\r', pos);
        const size_t end = cr == std::string_view::npos ? text.size() : cr;
        visit(text.substr(pos, end - pos));
        if (end == text.size())
            break;
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
}

// The value readers work on the rest of one line and consume what they read.
class CLineCursor {
public:
    explicit CLineCursor(std::string_view rest) : m_rest(rest) {}

    void SkipBlanks()
    {
        while (!m_rest.empty() && (m_rest.front() == ' ' || m_rest.front() == '\t'))
            m_rest.remove_prefix(1);
    }
    // Only blanks remain before the end of the line, a "#" or an LF.
    bool IsComplete()
    {
        SkipBlanks();
        return m_rest.empty() || m_rest.front() == '#' || m_rest.front() == '\n' || m_rest.front() == '\r';
    }
    bool Accept(char c)
    {
        SkipBlanks();
        if (m_rest.empty() || m_rest.front() != c)
            return false;
        m_rest.remove_prefix(1);
        return true;
    }
    bool AcceptWordNoCase(std::string_view upperWord)
    {
        SkipBlanks();
        if (!StartsWithNoCase(m_rest, upperWord))
            return false;
        m_rest.remove_prefix(upperWord.size());
        return true;
    }
    // A number starts with a digit, "-" or "."; a value that does not parse or is out of range
    // (which includes "-inf" and "-nan") is refused.
    bool ReadNumber(double& value)
    {
        SkipBlanks();
        if (m_rest.empty() || !(IsDigit(m_rest.front()) || m_rest.front() == '-' || m_rest.front() == '.'))
            return false;
        const size_t used = ParseDouble(m_rest, value);
        m_rest.remove_prefix(used);
        return used != 0;
    }
    // Digits only, no sign, at least one.
    bool ReadUnsigned(uint32_t& value)
    {
        SkipBlanks();
        const size_t used = ParseUnsigned(m_rest, value);
        m_rest.remove_prefix(used);
        return used != 0;
    }
    // A value in double quotes. A CR, LF or the end of the line before the closing quote, or
    // no opening quote, leaves value unchanged. A "#" inside the quotes belongs to the value:
    // names and file names may hold one, and the writer must be able to store them.
    bool ReadQuoted(std::string& value)
    {
        SkipBlanks();
        if (m_rest.empty() || m_rest.front() != '"')
            return false;
        for (size_t i = 1; i < m_rest.size(); ++i) {
            const char c = m_rest[i];
            if (c == '\r' || c == '\n')
                return false;
            if (c == '"') {
                value.assign(m_rest.substr(1, i - 1));
                m_rest.remove_prefix(i + 1);
                return true;
            }
        }
        return false;
    }
    // Digits, a point, digits: major x 65536 + (minor modulo 65536); anything else gives 0.
    uint64_t ReadVersion()
    {
        SkipBlanks();
        uint32_t major = 0;
        uint32_t minor = 0;
        size_t used = ParseUnsigned(m_rest, major);
        if (used == 0 || used >= m_rest.size() || m_rest[used] != '.')
            return 0;
        m_rest.remove_prefix(used + 1);
        used = ParseUnsigned(m_rest, minor);
        if (used == 0)
            return 0;
        m_rest.remove_prefix(used);
        return (static_cast<uint64_t>(major) << 16) + (minor % 65536u);
    }

private:
    std::string_view m_rest;
};

int ReadShapeKeyword(std::string_view& line)
{
    struct Keyword {
        std::string_view word;
        int code;
    };
    static constexpr Keyword keywords[] = {
        {"SHAPE", kKeyShape},       {"FACE", kKeyFace},       {"VERTEX", kKeyVertex},
        {"COLOR", kKeyColor},       {"LIGHT", kKeyLight},     {"TEXTURE", kKeyTexture},
        {"TEXTMAP", kKeyTextMap},   {"VERTLIST", kKeyVertList}, {"VERSION", kKeyVersion},
        {"NAME", kKeyName},         {"TYPE", kKeyType},       {"DEFSCALE", kKeyDefScale},
    };
    size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    line.remove_prefix(pos);
    if (line.empty() || line.front() == '#' || line.front() == '\n')
        return kKeyNone;
    for (const Keyword& k : keywords) {
        // Whole words only: "VERTEXES" is not VERTEX, but "VERTEX1" is.
        if (StartsWithNoCase(line, k.word) && (line.size() == k.word.size() || !IsLetter(line[k.word.size()]))) {
            line.remove_prefix(k.word.size());
            return k.code;
        }
    }
    return kKeyUnknown;
}

void ReadDefScale(CLineCursor& line, CVector3& scale, int32_t& keep)
{
    double x = 0, y = 0, z = 0;
    if (!line.ReadNumber(x) || !line.Accept(',') || !line.ReadNumber(y) || !line.Accept(',') ||
        !line.ReadNumber(z))
        Fail("malformed DEFSCALE");
    int32_t keepFlag = 0;
    if (!line.IsComplete()) {
        if (!line.Accept(',') || !line.AcceptWordNoCase("KEEP") || !line.IsComplete())
            Fail("malformed DEFSCALE");
        keepFlag = 1;
    }
    scale = CVector3(x, y, z);
    keep = keepFlag;
}

CVector3 ReadVertex(CLineCursor& line)
{
    double x = 0, y = 0, z = 0;
    if (!line.ReadNumber(x) || !line.Accept(',') || !line.ReadNumber(y) || !line.Accept(',') ||
        !line.ReadNumber(z) || !line.IsComplete())
        Fail("malformed VERTEX");
    return CVector3(x, y, z);
}

// Three bytes red, green, blue. A value above 255 fails: keeping its low byte would turn 256
// into 0, which means "no colour".
uint32_t ReadColor(CLineCursor& line)
{
    uint32_t r = 0, g = 0, b = 0;
    if (!line.ReadUnsigned(r) || !line.Accept(',') || !line.ReadUnsigned(g) || !line.Accept(',') ||
        !line.ReadUnsigned(b) || !line.IsComplete())
        Fail("malformed COLOR");
    if (r > 255 || g > 255 || b > 255)
        Fail("COLOR value above 255");
    return r | (g << 8) | (b << 16);
}

void ReadLight(CLineCursor& line)
{
    uint32_t value = 0;
    if (!line.ReadUnsigned(value) || !line.IsComplete())
        Fail("malformed LIGHT");
}

// Checks a vertex list (at least three unsigned numbers separated by commas) and counts it.
int CountVertList(CLineCursor line)
{
    int count = 0;
    do {
        uint32_t index = 0;
        if (!line.ReadUnsigned(index))
            Fail("malformed VERTLIST");
        ++count;
    } while (line.Accept(','));
    if (!line.IsComplete() || count < 3)
        Fail("malformed VERTLIST");
    return count;
}

void ReadVertList(CLineCursor line, int vertexCount, std::vector<uint16_t>& pool)
{
    do {
        uint32_t index = 0;
        if (!line.ReadUnsigned(index) || index >= static_cast<uint32_t>(vertexCount))
            Fail("VERTLIST index out of range");
        pool.push_back(static_cast<uint16_t>(index));
    } while (line.Accept(','));
}

// A value that rounds to a finite float; beyond that it is malformed like any other.
bool ToFloat(double value, float& out)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Half a unit in the last place above the largest float still rounds down to it.
    static const double roundsToLargest = largest + std::ldexp(1.0, 103);
    if (!(std::fabs(value) < roundsToLargest))
        return false;
    out = static_cast<float>(std::clamp(value, -largest, largest));
    return true;
}

bool ReadTexCoord(CLineCursor& line, CTexCoord& out)
{
    double u = 0, v = 0;
    if (!line.ReadNumber(u) || !line.Accept(',') || !line.ReadNumber(v))
        return false;
    float fu = 0, fv = 0;
    if (!ToFloat(u, fu) || !ToFloat(v, fv))
        return false;
    out = CTexCoord{fu, fv};
    return true;
}

// Never fails the file: a malformed line drops the part's texture coordinates altogether.
void ReadTextMap(CLineCursor& line, CShapePart& part, int face, int faceCount)
{
    bool ok = true;
    if (face == 0) {
        part.m_texCoords.assign(static_cast<size_t>(faceCount) + 2, CTexCoord{});
        ok = ReadTexCoord(line, part.m_texCoords[0]) && line.Accept(';') &&
             ReadTexCoord(line, part.m_texCoords[1]) && line.Accept(';') &&
             ReadTexCoord(line, part.m_texCoords[2]);
    } else {
        if (!part.HasTexCoords())
            return;
        ok = ReadTexCoord(line, part.m_texCoords[static_cast<size_t>(face) + 2]);
    }
    if (!ok || !line.IsComplete())
        part.m_texCoords.clear();
}

// "INVERTED" is tested as a prefix, without a whole-word check, as stored files expect.
void ReadTypeWords(CLineCursor& line, CShapePart& part)
{
    for (;;) {
        if (line.AcceptWordNoCase("INVERTED"))
            part.m_inverted = 1;
        if (!line.Accept(','))
            return;
    }
}

struct PartCounts {
    int vertices = 0;
    int faces = 0;
    int indices = 0;
};

void ParseShapeText(CShapeDescription& shape, std::string_view text)
{
    // The text ends at its first zero byte, as a zero-terminated text would.
    if (const size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);

    // Pass 1: the parts, the version, the name and the default scale.
    int partCount = 0;
    uint64_t major = 2;
    ForEachLine(text, [&](std::string_view rest) {
        const int key = ReadShapeKeyword(rest);
        CLineCursor line(rest);
        switch (key) {
        case kKeyShape:
            ++partCount;
            break;
        case kKeyVersion:
            major = line.ReadVersion() >> 16;
            if (major > 2)
                Fail("unsupported VERSION");
            break;
        case kKeyName:
            line.ReadQuoted(shape.m_name);
            break;
        case kKeyDefScale:
            ReadDefScale(line, shape.m_defaultScale, shape.m_keep);
            break;
        default:
            break;
        }
    });
    if (partCount == 0)
        Fail("no SHAPE");

    // Pass 2: what each part holds, so that pass 3 can size it; also its texture and type.
    shape.m_parts.resize(static_cast<size_t>(partCount));
    std::vector<PartCounts> counts(static_cast<size_t>(partCount));
    int current = -1;
    ForEachLine(text, [&](std::string_view rest) {
        const int key = ReadShapeKeyword(rest);
        if (key == kKeyShape) {
            ++current;
            return;
        }
        if (current < 0)
            return;
        CLineCursor line(rest);
        CShapePart& part = shape.m_parts[static_cast<size_t>(current)];
        PartCounts& count = counts[static_cast<size_t>(current)];
        switch (key) {
        case kKeyFace:
            ++count.faces;
            break;
        case kKeyVertex:
            // Indices are 16-bit and read as signed downstream.
            if (++count.vertices >= kMaxShapePartVertices)
                Fail("too many vertices in a part");
            break;
        case kKeyTexture:
            line.ReadQuoted(part.m_texture);
            break;
        case kKeyVertList:
            count.indices += CountVertList(line);
            break;
        case kKeyType:
            ReadTypeWords(line, part);
            break;
        default:
            break;
        }
    });

    // Pass 3: vertices, faces and indices, each section into the part pass 2 counted for it.
    current = -1;
    int face = -1;
    ForEachLine(text, [&](std::string_view rest) {
        const int key = ReadShapeKeyword(rest);
        if (key == kKeyShape) {
            ++current;
            face = -1;
            CShapePart& part = shape.m_parts[static_cast<size_t>(current)];
            const PartCounts& count = counts[static_cast<size_t>(current)];
            part.m_vertices.reserve(static_cast<size_t>(count.vertices));
            part.m_faces.reserve(static_cast<size_t>(count.faces));
            part.m_indexPool.reserve(static_cast<size_t>(count.indices));
            part.m_indexCount = count.indices;
            return;
        }
        if (current < 0)
            return;
        CLineCursor line(rest);
        CShapePart& part = shape.m_parts[static_cast<size_t>(current)];
        const PartCounts& count = counts[static_cast<size_t>(current)];
        if (key == kKeyVertex) {
            const CVector3 v = ReadVertex(line);
            part.m_vertices.push_back(major == 1 ? CVector3(v.x, v.z, 1.0 - v.y) : v);
            return;
        }
        if (key == kKeyFace) {
            ++face;
            CShapeFace added;
            added.m_firstIndex = static_cast<uint32_t>(part.m_indexPool.size());
            part.m_faces.push_back(added);
            return;
        }
        if (face < 0)
            return;
        CShapeFace& currentFace = part.m_faces[static_cast<size_t>(face)];
        switch (key) {
        case kKeyColor:
            currentFace.m_color = ReadColor(line);
            break;
        case kKeyLight:
            ReadLight(line);
            break;
        case kKeyTextMap:
            ReadTextMap(line, part, face, count.faces);
            break;
        case kKeyVertList: {
            const size_t start = part.m_indexPool.size();
            ReadVertList(line, count.vertices, part.m_indexPool);
            currentFace.m_firstIndex = static_cast<uint32_t>(start);
            currentFace.m_indexCount = static_cast<int32_t>(part.m_indexPool.size() - start);
            break;
        }
        default:
            break;
        }
    });

    // The tool mesh can use neither a part without vertices or faces nor a face without
    // indices, so such a file fails as a whole.
    for (CShapePart& part : shape.m_parts) {
        if (part.m_vertices.empty())
            Fail("SHAPE without VERTEX");
        if (part.m_faces.empty())
            Fail("SHAPE without FACE");
        for (const CShapeFace& f : part.m_faces)
            if (f.m_indexCount < 3)
                Fail("FACE without VERTLIST");
        // A face given two vertex lists keeps the last; drop the run it left behind.
        part.CompactIndexPool();
    }
}

bool AppendNumber(std::string& out, double value, int digits)
{
    std::optional<std::string> text = FormatGcvt(value, digits);
    if (!text)
        return false;
    // Next to the largest double, rounding to fewer digits can step past it, and the reader
    // would refuse the number; 17 digits always read back.
    double back = 0;
    if (ParseDouble(*text, back) != text->size())
        text = FormatGcvt(value, 17);
    out += *text;
    return true;
}

bool AppendTexCoord(std::string& out, const CTexCoord& tc)
{
    if (!AppendNumber(out, tc.u, 8))
        return false;
    out += ", ";
    return AppendNumber(out, tc.v, 8);
}

// A quoted value cannot hold a quote or a line end; a name is made storable, while a texture
// name that cannot be stored refuses the write rather than change silently.
std::string StorableName(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c == '"')
            c = '\'';
        else if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return out;
}

bool IsStorableTexture(const std::string& texture)
{
    return texture.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string::npos;
}

void AppendHeader(const CShapeDescription& shape, std::string& out)
{
    out += "# Composit Shape Description File\r\n"
           "# Generated by Vireon version 2.1\r\n"
           "# ** DO NOT EDIT **\r\n"
           "\r\n"
           "version 2.0\r\n";
    out += "name \"" + StorableName(shape.m_name) + "\"\r\n";
}

bool AppendDefScale(const CShapeDescription& shape, std::string& out)
{
    out += "defscale ";
    if (!AppendNumber(out, shape.m_defaultScale.x, 10))
        return false;
    out += ", ";
    if (!AppendNumber(out, shape.m_defaultScale.y, 10))
        return false;
    out += ", ";
    if (!AppendNumber(out, shape.m_defaultScale.z, 10))
        return false;
    if (shape.m_keep)
        out += ", keep";
    out += "\r\n\r\n";
    return true;
}

bool AppendPart(const CShapePart& part, bool withTextures, std::string& out)
{
    out += "shape\r\n";
    if (part.m_inverted)
        out += "\ttype inverted\r\n";
    if (withTextures && !part.m_texture.empty()) {
        if (!IsStorableTexture(part.m_texture))
            return false;
        out += "\ttexture \"" + part.m_texture + "\"\r\n";
    }
    for (size_t i = 0; i < part.m_vertices.size(); ++i) {
        const CVector3& v = part.m_vertices[i];
        out += "\tvertex ";
        if (!AppendNumber(out, v.x, 16))
            return false;
        out += ", ";
        if (!AppendNumber(out, v.y, 16))
            return false;
        out += ", ";
        if (!AppendNumber(out, v.z, 16))
            return false;
        out += "\t# " + std::to_string(i) + "\r\n";
    }
    const bool textMaps = withTextures && part.HasTexCoords();
    for (size_t f = 0; f < part.m_faces.size(); ++f) {
        const CShapeFace& face = part.m_faces[f];
        out += "\tface\r\n";
        if (face.m_color != 0) {
            out += "\t\tcolor " + std::to_string(face.m_color & 0xFF) + ", " +
                   std::to_string((face.m_color >> 8) & 0xFF) + ", " +
                   std::to_string((face.m_color >> 16) & 0xFF) + "\r\n";
        }
        if (textMaps) {
            out += "\t\ttextmap ";
            if (f == 0) {
                if (!AppendTexCoord(out, part.m_texCoords[0]))
                    return false;
                out += "; ";
                if (!AppendTexCoord(out, part.m_texCoords[1]))
                    return false;
                out += "; ";
                if (!AppendTexCoord(out, part.m_texCoords[2]))
                    return false;
            } else if (!AppendTexCoord(out, part.m_texCoords[f + 2])) {
                return false;
            }
            out += "\r\n";
        }
        out += "\t\tvertlist";
        const auto run = part.GetFaceIndices(face);
        for (size_t i = 0; i < run.size(); ++i) {
            out += ' ';
            out += std::to_string(run[i]);
            if (i + 1 < run.size())
                out += ',';
        }
        out += "\r\n";
    }
    return true;
}

bool PartIsWritable(const CShapePart& part)
{
    return part.HasValidIndices();
}

} // namespace

int CShapeDescription::Read(const std::string& path)
{
    m_parts.clear();
    m_name = "unknown shape";
    try {
        const std::optional<std::string> text = ReadWholeFile(path, kMaxShapeTextFileSize);
        if (!text)
            Fail("cannot read the file");
        ParseShapeText(*this, *text);
        return 1;
    } catch (const CUserException&) {
        Empty();
        return 0;
    }
}

int CShapeDescription::ReadText(std::string_view text)
{
    m_parts.clear();
    m_name = "unknown shape";
    try {
        ParseShapeText(*this, text);
        return 1;
    } catch (const CUserException&) {
        Empty();
        return 0;
    }
}

bool CShapeDescription::FormatText(std::string& out, bool withTextures) const
{
    out.clear();
    AppendHeader(*this, out);
    if (!AppendDefScale(*this, out))
        return false;
    for (const CShapePart& part : m_parts)
        if (!PartIsWritable(part) || !AppendPart(part, withTextures, out))
            return false;
    return true;
}

int CShapeDescription::Write(const std::string& path, bool withTextures) const
{
    if (m_parts.empty())
        return 0;
    // Written part by part into a temporary file that replaces the target only when complete.
    const bool saved = SaveFileAtomically(path, [&](CFileOutput& file) {
        std::string chunk;
        AppendHeader(*this, chunk);
        if (!AppendDefScale(*this, chunk) || !file.Write(chunk))
            return false;
        for (const CShapePart& part : m_parts) {
            chunk.clear();
            if (!PartIsWritable(part) || !AppendPart(part, withTextures, chunk) || !file.Write(chunk))
                return false;
        }
        return true;
    });
    return saved ? 1 : 0;
}
