/*
 * Turns the text of a VRML 2.0 file into a graph of nodes in the caller's document, by recursive
 * descent in one pass. A tokenizer with one token of look-ahead feeds a parser in which statements
 * read bodies, bodies read field values, and values read statements again. A PROTO instance is
 * expanded as soon as its closing brace is read, and an EXTERNPROTO runs a second parser over the
 * named local file, sharing the document and the report. Field names and types are not checked
 * here: the tokens alone decide what a field holds. The text passed in must start after the header
 * line.
 */
#include "libs/sceneio/VrmlParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <unordered_set>

#include "libs/sceneio/SceneText.h"
#include "libs/sceneio/VrmlFiles.h"

namespace {

// End stands both for the end of the text and for a token that cannot be read; badToken tells the
// two apart.
enum class Tok { End, Open, Close, OpenBracket, CloseBracket, Dot, Number, String, Ident };

// Splits the text into tokens whose texts are views into it, so nothing is copied and the text
// must outlive every view taken. The whole scan state sits in one cursor, which makes looking
// ahead a matter of saving and restoring it.
class CTokenizer {
public:
    explicit CTokenizer(std::string_view text) : m_text(text) {}

    // The next token; its text is in Text(). Numbers are converted into Number().
    Tok Next();
    // Scans ahead and then puts the cursor back, so Text(), Number() and Line() still describe the
    // last token taken. An error about the peeked token therefore has to call Next() first.
    Tok Peek()
    {
        if (!m_hasPeek) {
            const CCursor here = m_at;
            m_peekTok = Scan();
            m_ahead = m_at;
            m_at = here;
            m_hasPeek = true;
        }
        return m_peekTok;
    }
    // Takes the next token when it is a number, giving its value; otherwise leaves it to be
    // peeked, as Peek would. Lists of numbers, most of a large file, go through here.
    bool NextNumber(double& value)
    {
        if (m_hasPeek) {
            if (m_peekTok != Tok::Number)
                return false;
            // Next() only installs the cursor saved by the peek, so the number is not scanned
            // twice.
            Next();
            value = m_at.number;
            return true;
        }
        const CCursor here = m_at;
        const Tok t = Scan();
        if (t == Tok::Number) {
            value = m_at.number;
            return true;
        }
        // The token is already scanned, so it is stored just as Peek() stores one; the caller's
        // next Peek() or Next() costs nothing.
        m_peekTok = t;
        m_ahead = m_at;
        m_at = here;
        m_hasPeek = true;
        return false;
    }
    std::string_view PeekText()
    {
        Peek();
        return m_ahead.tokText;
    }
    std::string_view Text() const { return m_at.tokText; }
    double Number() const { return m_at.number; }
    size_t Line() const { return m_at.tokLine; }
    // Where the scan stands: the line and column, as messages take them.
    size_t CurrentLine() const { return TextPosition(m_at.line, m_at.pos - m_at.lineStart + 1); }

private:
    Tok Scan();
    // LF, CR LF and a lone CR each end one line: counted at the LF, or at a CR without one.
    bool IsLineEnd(size_t pos) const
    {
        // In CR LF the CR answers false and the LF true, so the pair counts once.
        return m_text[pos] == '\n' || (m_text[pos] == '\r' && (pos + 1 >= m_text.size() || m_text[pos + 1] != '\n'));
    }
    // Where the scan stands and the last token it read.
    struct CCursor {
        size_t pos = 0;
        size_t line = 2;       // the header is line 1
        size_t lineStart = 0;  // where the current line starts
        std::string_view tokText;
        double number = 0;
        size_t tokLine = 2;
    };
    std::string_view m_text;
    CCursor m_at;
    CCursor m_ahead;  // the cursor after the peeked token
    bool m_hasPeek = false;
    Tok m_peekTok = Tok::End;
    friend class CParser;

public:
    // Never reset once set. Peeking at a bad token is enough to set it, before that token is
    // taken.
    bool badToken = false;
};

Tok CTokenizer::Next()
{
    if (m_hasPeek) {
        m_hasPeek = false;
        m_at = m_ahead;
        return m_peekTok;
    }
    return Scan();
}

// Commas count as white space, so "1, 2,3" and "1 2 3" give the same tokens.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

bool IsIdChar(char c)
{
    // Without the cast, bytes above 0x7F would be negative where char is signed and fail the test
    // below; with it, UTF-8 names are accepted.
    const auto u = static_cast<uint8_t>(c);
    if (u <= 0x20 || u == 0x7F)
        return false;
    // The point is excluded so that "A.b" in a ROUTE splits into a name, a Dot and a name. Signs
    // and digits are allowed, and Scan() tests for a number first.
    switch (c) {
    case '"': case '#': case '\'': case ',': case '.': case '[': case '\\': case ']': case '{': case '}':
        return false;
    default:
        return true;
    }
}

// Reads one token at the cursor and moves past it. The tests run in a fixed order: a number is
// tried before the lone point and before names, because a sign, a digit or a point can begin it.
Tok CTokenizer::Scan()
{
    for (;;) {
        while (m_at.pos < m_text.size() && IsSpace(m_text[m_at.pos])) {
            if (IsLineEnd(m_at.pos)) {
                ++m_at.line;
                m_at.lineStart = m_at.pos + 1;
            }
            ++m_at.pos;
        }
        if (m_at.pos < m_text.size() && m_text[m_at.pos] == '#') {
            // Stops in front of the line end, leaving it to the white space loop above, which does
            // the line counting. The outer loop repeats since another comment may follow.
            while (m_at.pos < m_text.size() && m_text[m_at.pos] != '\n' && m_text[m_at.pos] != '\r')
                ++m_at.pos;
            continue;
        }
        break;
    }
    m_at.tokLine = TextPosition(m_at.line, m_at.pos - m_at.lineStart + 1);
    if (m_at.pos >= m_text.size()) {
        m_at.tokText = {};
        return Tok::End;
    }
    const char c = m_text[m_at.pos];
    const size_t start = m_at.pos;
    switch (c) {
    case '{': ++m_at.pos; m_at.tokText = m_text.substr(start, 1); return Tok::Open;
    case '}': ++m_at.pos; m_at.tokText = m_text.substr(start, 1); return Tok::Close;
    case '[': ++m_at.pos; m_at.tokText = m_text.substr(start, 1); return Tok::OpenBracket;
    case ']': ++m_at.pos; m_at.tokText = m_text.substr(start, 1); return Tok::CloseBracket;
    default: break;
    }
    if (c == '"') {
        ++m_at.pos;
        while (m_at.pos < m_text.size() && m_text[m_at.pos] != '"') {
            // Steps over the backslash so that an escaped quote does not end the string. The
            // escaped character still goes through the line end test below, which keeps the count
            // right when it is a line break.
            if (m_text[m_at.pos] == '\\' && m_at.pos + 1 < m_text.size())
                ++m_at.pos;
            if (IsLineEnd(m_at.pos)) {
                ++m_at.line;
                m_at.lineStart = m_at.pos + 1;
            }
            ++m_at.pos;
        }
        if (m_at.pos >= m_text.size()) {
            badToken = true;
            m_at.tokText = {};
            return Tok::End;
        }
        // The raw text between the quotes, escapes included; UnescapeVrmlString() resolves them
        // where the real text is needed.
        m_at.tokText = m_text.substr(start + 1, m_at.pos - start - 1);
        ++m_at.pos;
        return Tok::String;
    }
    // A sign or a point starts a number only before a digit or another point: "-5" and ".5" are
    // numbers, while "-x" is a name and the point in "A.b" is a Dot.
    const bool numberStart = (c >= '0' && c <= '9') ||
                             ((c == '-' || c == '+' || c == '.') && m_at.pos + 1 < m_text.size() &&
                              ((m_text[m_at.pos + 1] >= '0' && m_text[m_at.pos + 1] <= '9') || m_text[m_at.pos + 1] == '.'));
    if (numberStart) {
        // The characters that end a number: white space, commas, brackets, braces, '#' and '"'.
        static constexpr auto kEndsNumber = [] {
            std::array<bool, 256> ends{};
            for (unsigned char e : std::string_view(" \t\r\n,{}[]#\""))
                ends[e] = true;
            return ends;
        }();
        // Takes everything up to a delimiter, so "12abc" is one malformed token and not the number
        // 12 followed by a name.
        size_t end = m_at.pos;
        while (end < m_text.size() && !kEndsNumber[static_cast<unsigned char>(m_text[end])])
            ++end;
        m_at.tokText = m_text.substr(start, end - start);
        m_at.pos = end;
        std::string_view t = m_at.tokText;
        bool negative = false;
        // The sign is taken off by hand because std::from_chars accepts no '+', and no sign after
        // a "0x" prefix is wanted either; it is applied again to the result.
        if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            uint64_t v = 0;
            const auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
            // The whole token must be used up and fit in 64 bits. "0xFF" gives 255 and "-0x10"
            // gives -16, while "0x1G" is malformed.
            if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
                badToken = true;
                return Tok::End;
            }
            m_at.number = negative ? -static_cast<double>(v) : static_cast<double>(v);
            return Tok::Number;
        }
        // Plain integers (indices, most of a large file) skip the general conversion; up to 15
        // digits they are exact in a double. So do plain decimals (digits, a point, digits; 15
        // digits at most): their digits over a power of ten, both exact in a double, so the one
        // division rounds exactly as the general conversion does.
        if (!t.empty() && t.size() <= 16) {
            static constexpr double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            uint64_t digits = 0;
            size_t k = 0;
            while (k < t.size() && t[k] >= '0' && t[k] <= '9')
                digits = digits * 10 + uint64_t(t[k++] - '0');
            // Sixteen digits get past the size test above but are refused here and go to the
            // general conversion; the sum cannot overflow 64 bits by then.
            if (k == t.size() && k <= 15) {
                m_at.number = negative ? -static_cast<double>(digits) : static_cast<double>(digits);
                return Tok::Number;
            }
            const size_t point = k;
            if (point > 0 && point + 1 < t.size() && t[point] == '.') {
                k = point + 1;
                while (k < t.size() && t[k] >= '0' && t[k] <= '9')
                    digits = digits * 10 + uint64_t(t[k++] - '0');
                if (k == t.size() && t.size() - 1 <= 15) {
                    // For "12.5" the point is at 2 and the digits make 125; the size 4 less 1 less
                    // 2 leaves one decimal, so 125 / 10 gives 12.5. Forms such as ".5", "5." and
                    // "1e3" fail the tests above and take the general conversion.
                    const double v = static_cast<double>(digits) / kPowers[t.size() - 1 - point];
                    m_at.number = negative ? -v : v;
                    return Tok::Number;
                }
            }
        }
        double v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // A value that does not fit a double, such as "1e999", is an error and is not clamped.
        if (r.ec == std::errc::result_out_of_range) {
            badToken = true;
            return Tok::End;
        }
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty() || t[0] == 'n' || t[0] == 'i' ||
            t[0] == 'N' || t[0] == 'I') {
            badToken = true;
            return Tok::End;
        }
        m_at.number = negative ? -v : v;
        return Tok::Number;
    }
    if (c == '.') {
        ++m_at.pos;
        m_at.tokText = m_text.substr(start, 1);
        return Tok::Dot;
    }
    if (!IsIdChar(c)) {
        badToken = true;
        m_at.tokText = m_text.substr(start, 1);
        return Tok::End;
    }
    while (m_at.pos < m_text.size() && IsIdChar(m_text[m_at.pos]))
        ++m_at.pos;
    m_at.tokText = m_text.substr(start, m_at.pos - start);
    return Tok::Ident;
}

// Builds the nodes of one file. The document and the report are shared with the parsers of
// EXTERNPROTO files, but the DEF names and the PROTOs in scope belong to one parser, so names do
// not leak between files.
class CParser {
public:
    CParser(std::string_view text, CVrmlDocument& doc, CReadReport& report, const CVrmlParseContext& context = {})
        : m_tok(text), m_doc(doc), m_report(report), m_context(context) {}

    void Run() { Run(m_doc.roots); }
    void Run(std::vector<const CVrmlNode*>& roots)
    {
        // Each top level statement starts at depth 0, which is how Proto() recognizes the PROTOs
        // that other files may use. Statements that yield no node add no root.
        while (m_tok.Peek() != Tok::End) {
            const CVrmlNode* node = nullptr;
            if (Statement(node, 0) && node)
                roots.push_back(node);
        }
        // The loop ends on End for a bad token as well, so without this test the rest of the file
        // would be dropped silently.
        if (m_tok.badToken)
            Fail(m_tok.CurrentLine(), "a malformed token");
    }

private:
    // Does not return, which the callers count on: none of them handles the case after a failed
    // check.
    [[noreturn]] void Fail(size_t line, std::string_view what) { m_report.Fatal(line, std::string(what)); }

    Tok Expect(Tok kind, std::string_view what)
    {
        const Tok t = m_tok.Next();
        if (t != kind)
            Unexpected(what);
        return t;
    }
    // Reports the token last taken as the wrong one. A bad token is tested first, since it also
    // arrives as End and would otherwise read as an early end of the file.
    [[noreturn]] void Unexpected(std::string_view what)
    {
        if (m_tok.badToken)
            Fail(m_tok.CurrentLine(), "a malformed token");
        if (m_tok.Text().empty())
            Fail(m_tok.Line(), "the file ends early: " + std::string(what) + " expected");
        Fail(m_tok.Line(), std::string(what) + " expected, found '" + std::string(m_tok.Text().substr(0, 40)) + "'");
    }
    // Bounds the recursion, and with it the call stack. A node inside another node's field lies
    // two levels deeper: one for the body and one for the value that holds it.
    void CheckDepth(int depth)
    {
        if (depth > kMaxVrmlDepth)
            Fail(m_tok.Line(), "nodes are nested too deeply");
    }

    // A statement at the top level or in a list: a node, ROUTE, PROTO or EXTERNPROTO. Gives
    // the node, or null for the others. False when a USE could not be resolved.
    bool Statement(const CVrmlNode*& node, int depth);
    const CVrmlNode* NodeAfterType(std::string_view type, std::string_view defName, size_t line, int depth);
    void Route();
    void Proto(int depth);
    void ExternProto(int depth);
    void InterfaceDeclarations(CVrmlProto& proto, bool withValues, int depth);
    const CVrmlProto* FindProto(std::string_view name) const
    {
        const auto it = m_protoDefs.find(name);
        return it == m_protoDefs.end() ? nullptr : it->second;
    }
    const CVrmlNode* Expand(const CVrmlProto& proto, const CVrmlNode& instance, size_t line);
    CVrmlNode* CopyBound(const CVrmlNode& node, const CVrmlProto& proto, const CVrmlNode& instance, size_t line,
                         std::unordered_map<const CVrmlNode*, CVrmlNode*>& copies);
    bool HasBinding(const CVrmlNode& node, std::unordered_map<const CVrmlNode*, bool>& seen) const;
    const CVrmlProto* ResolveExtern(std::string_view name, const CVrmlField& urls, size_t line);
    const std::vector<const CVrmlProto*>* ExternFile(const std::filesystem::path& path, size_t line);
    void Value(CVrmlField& field, int depth);
    void Body(CVrmlNode& node, int depth);

    CTokenizer m_tok;
    CVrmlDocument& m_doc;
    CReadReport& m_report;
    CVrmlParseContext m_context;
    std::unordered_map<std::string_view, const CVrmlNode*> m_defs;
    std::unordered_map<std::string_view, const CVrmlProto*> m_protoDefs;  // the PROTOs in scope
    // An instance of one of these is still parsed, so that the reader gets past it, and is marked
    // as a prototype instance, but it is not expanded.
    std::unordered_set<std::string_view> m_unresolved;                     // EXTERNPROTOs not found
    // A PROTO's name enters m_protoDefs only after its body ends, so this list is what reveals an
    // instance of it inside that body.
    std::vector<std::string_view> m_defining;  // PROTOs whose bodies are being read
    std::vector<const CVrmlProto*> m_topProtos;  // PROTOs declared at the top level, in order
    // Kept from one expansion to the next: a PROTO's body is complete before the PROTO can be
    // instantiated, so an answer stays true.
    std::unordered_map<const CVrmlNode*, bool> m_bindingSeen;  // nodes with an IS below them
public:
    const std::vector<const CVrmlProto*>& TopLevelProtos() const { return m_topProtos; }
};

bool CParser::Statement(const CVrmlNode*& node, int depth)
{
    CheckDepth(depth);
    node = nullptr;
    const Tok t = m_tok.Next();
    if (t != Tok::Ident)
        Unexpected("a node");
    const std::string_view word = m_tok.Text();
    const size_t line = m_tok.Line();
    if (word == "ROUTE") {
        Route();
        return true;
    }
    if (word == "PROTO") {
        Proto(depth);
        return true;
    }
    if (word == "EXTERNPROTO") {
        ExternProto(depth);
        return true;
    }
    // True with a null node, so a field set to NULL keeps a null entry and is not left without a
    // value.
    if (word == "NULL")
        return true;
    if (word == "USE") {
        Expect(Tok::Ident, "a name after USE");
        const auto it = m_defs.find(m_tok.Text());
        if (it == m_defs.end()) {
            m_report.Recoverable(m_tok.Line(), "USE of the unknown name '" + std::string(m_tok.Text().substr(0, 40)) +
                                                   "' skipped");
            return false;
        }
        node = it->second;
        return true;
    }
    std::string_view defName;
    std::string_view type = word;
    if (word == "DEF") {
        Expect(Tok::Ident, "a name after DEF");
        defName = m_tok.Text();
        Expect(Tok::Ident, "a node type");
        type = m_tok.Text();
    }
    node = NodeAfterType(type, defName, line, depth);
    // Entered only after the node is complete, so a USE inside the node cannot reach the node
    // itself and the graph has no cycles; HasBinding() and ReleaseVrmlNumbers() recurse on the
    // strength of that. A repeated DEF name replaces the earlier one for the USEs that follow.
    if (!defName.empty())
        m_defs[defName] = node;
    return true;
}

const CVrmlNode* CParser::NodeAfterType(std::string_view type, std::string_view defName, size_t line, int depth)
{
    Expect(Tok::Open, "'{'");
    const CVrmlProto* proto = FindProto(type);
    // Only fails when no finished PROTO of that name is in scope; if an earlier one is visible,
    // the instance refers to it.
    if (!proto && std::find(m_defining.begin(), m_defining.end(), type) != m_defining.end())
        Fail(line, "the PROTO '" + std::string(type.substr(0, 40)) +
                       "' instantiates itself: PROTO expansion passes its depth limit");
    // The reference is held while Body() adds further nodes to the same arena, so the arena must
    // be a container that does not move its elements when it grows.
    CVrmlNode& node = m_doc.arena.emplace_back();
    node.type = type;
    node.defName = defName;
    node.line = line;
    node.isProtoInstance = proto || m_unresolved.contains(type);
    Body(node, depth + 1);
    if (!proto)
        return &node;
    // The node just read only carries the instance's field values; what takes its place in the
    // scene is the expanded copy, or null for a PROTO with an empty body.
    return Expand(*proto, node, line);
}

// Tells whether the node or anything below it has a field bound with IS. The answer is stored per
// node, so a subtree reached through several USEs is walked once.
bool CParser::HasBinding(const CVrmlNode& node, std::unordered_map<const CVrmlNode*, bool>& seen) const
{
    const auto it = seen.find(&node);
    if (it != seen.end())
        return it->second;
    bool bound = false;
    for (const CVrmlField& f : node.fields) {
        if (!f.isName.empty())
            bound = true;
        for (const CVrmlNode* child : f.nodes)
            if (child && HasBinding(*child, seen))
                bound = true;
    }
    seen[&node] = bound;
    return bound;
}

// Copies a node of a PROTO's body for one instance, replacing its IS fields by values. The copies
// map belongs to a single expansion: a node the body reaches twice through USE is copied once, and
// both places share the copy.
CVrmlNode* CParser::CopyBound(const CVrmlNode& node, const CVrmlProto& proto, const CVrmlNode& instance, size_t line,
                              std::unordered_map<const CVrmlNode*, CVrmlNode*>& copies)
{
    const auto it = copies.find(&node);
    if (it != copies.end())
        return it->second;
    // The count lives in the document and so runs over all instances and files together. It stops
    // PROTOs that multiply: ten instances of a PROTO that holds ten of another already reach 100
    // copies of the innermost node.
    if (++m_doc.expandedNodes > kMaxVrmlProtoNodes)
        Fail(line, "PROTO instances make more than " + std::to_string(kMaxVrmlProtoNodes) +
                       " nodes, the most one read builds");
    CVrmlNode& copy = m_doc.arena.emplace_back();
    copy.type = node.type;
    copy.defName = node.defName;
    copy.line = node.line;
    copy.isProtoInstance = node.isProtoInstance;
    // Entered before the fields are walked, so that the recursion below finds this copy.
    copies[&node] = &copy;
    for (const CVrmlField& f : node.fields) {
        if (!f.isName.empty()) {
            // The instance's value, else the declaration's default; an event has neither.
            const CVrmlField* value = instance.Find(f.isName);
            if (!value)
                value = proto.Declared(f.isName);
            if (!value)
                continue;
            CVrmlField& bound = copy.fields.emplace_back(*value);
            // Only the name is changed. If the value is itself an IS, because this instance stands
            // in the body of another PROTO, its isName stays and is bound when that outer PROTO is
            // expanded.
            bound.name = f.name;
            continue;
        }
        CVrmlField& field = copy.fields.emplace_back(f);
        for (const CVrmlNode*& child : field.nodes) {
            // Parts of the body without IS are shared by every instance, as USE shares them.
            if (child && HasBinding(*child, m_bindingSeen))
                child = CopyBound(*child, proto, instance, line, copies);
        }
    }
    return &copy;
}

const CVrmlNode* CParser::Expand(const CVrmlProto& proto, const CVrmlNode& instance, size_t line)
{
    if (proto.body.empty())
        return nullptr;
    // The first node is always copied, so that the instance is a node of its own (its DEF
    // name, its place in the scene); the rest only where IS binds something below.
    std::unordered_map<const CVrmlNode*, CVrmlNode*> copies;
    // Only the first node of the body stands for the instance; further ones are left out of the
    // result.
    CVrmlNode* expanded = CopyBound(*proto.body[0], proto, instance, line, copies);
    if (!instance.defName.empty())
        expanded->defName = instance.defName;
    return expanded;
}

// Reads fields up to the closing brace, the only regular way out: the end of the text is no Ident
// and ends in Unexpected().
void CParser::Body(CVrmlNode& node, int depth)
{
    for (;;) {
        const Tok t = m_tok.Next();
        if (t == Tok::Close)
            return;
        if (t != Tok::Ident)
            Unexpected("a field name or '}'");
        const std::string_view word = m_tok.Text();
        if (word == "ROUTE") {
            Route();
            continue;
        }
        if (word == "PROTO") {
            Proto(depth);
            continue;
        }
        if (word == "EXTERNPROTO") {
            ExternProto(depth);
            continue;
        }
        if (word == "field" || word == "exposedField" || word == "eventIn" || word == "eventOut") {
            // A Script's interface declaration.
            const bool withValue = word == "field" || word == "exposedField";
            Expect(Tok::Ident, "a field type");
            Expect(Tok::Ident, "a field name");
            // The declaration is read to get past it and then dropped. Its value still goes
            // through Value(), so a DEF inside it can be used later.
            CVrmlField decl;
            decl.name = m_tok.Text();
            decl.line = m_tok.Line();
            // Tested here and not left to Value(), because an event may also have an IS though it
            // has no value.
            if (m_tok.Peek() == Tok::Ident && m_tok.PeekText() == "IS") {
                m_tok.Next();
                Expect(Tok::Ident, "a name after IS");
            } else if (withValue) {
                Value(decl, depth);
            }
            continue;
        }
        if (m_tok.Peek() == Tok::Open) {
            // A node written straight into the body, as older formats and some programs' own
            // nodes do: the message names the node that holds it.
            Fail(m_tok.Line(), std::string(node.isProtoInstance ? "the prototype instance '" : "the node '") +
                                   std::string(node.type.substr(0, 40)) + "' holds the node '" +
                                   std::string(word.substr(0, 40)) + "' without a field name before it");
        }
        CVrmlField& field = node.fields.emplace_back();
        field.name = word;
        field.line = m_tok.Line();
        Value(field, depth);
    }
}

// Reads one value without knowing the field's type, in four forms: IS and a name, a bracketed
// list, a run of bare numbers, or one single string, boolean or node.
void CParser::Value(CVrmlField& field, int depth)
{
    CheckDepth(depth);
    Tok t = m_tok.Peek();
    if (t == Tok::Ident && m_tok.PeekText() == "IS") {
        m_tok.Next();
        Expect(Tok::Ident, "a name after IS");
        field.isName = m_tok.Text();
        return;
    }
    // Takes one value that starts with the peeked token of the given kind. False means the token
    // cannot start a value; it is then still untaken, and the caller takes it to report it. The
    // limit counts the four lists together.
    auto atom = [&](Tok kind) {
        if (field.numbers.size() + field.strings.size() + field.bools.size() + field.nodes.size() >= kMaxVrmlFieldValues)
            Fail(m_tok.Line(), "a field holds more than " + std::to_string(kMaxVrmlFieldValues) +
                                   " values, the most one field may hold");
        if (kind == Tok::Number) {
            m_tok.Next();
            field.numbers.push_back(m_tok.Number());
            return true;
        }
        if (kind == Tok::String) {
            m_tok.Next();
            if (m_tok.Text().size() > kMaxVrmlStringLength)
                Fail(m_tok.Line(), "a string is longer than " + std::to_string(kMaxVrmlStringLength) +
                                       " bytes, the most one string may hold");
            field.strings.push_back(m_tok.Text());
            return true;
        }
        if (kind == Tok::Ident) {
            const std::string_view w = m_tok.PeekText();
            if (w == "TRUE" || w == "FALSE") {
                m_tok.Next();
                field.bools.push_back(w == "TRUE");
                return true;
            }
            const CVrmlNode* node = nullptr;
            // NULL and an instance of an empty PROTO append a null entry, so whoever walks the
            // nodes must test for null. A USE that cannot be resolved appends nothing.
            if (Statement(node, depth + 1))
                field.nodes.push_back(node);
            return true;
        }
        return false;
    };
    if (t == Tok::OpenBracket) {
        m_tok.Next();
        field.bracketed = true;
        for (;;) {
            // A run of numbers straight into the field, while it has room; the general path
            // below takes everything else, and reports a field that is full.
            size_t values = field.numbers.size() + field.strings.size() + field.bools.size() + field.nodes.size();
            double number;
            // The room is tested first: NextNumber() would otherwise take a number that has no
            // place, and atom() could not report the full field.
            while (values < kMaxVrmlFieldValues && m_tok.NextNumber(number)) {
                field.numbers.push_back(number);
                ++values;
            }
            t = m_tok.Peek();
            if (t == Tok::CloseBracket) {
                m_tok.Next();
                return;
            }
            if (!atom(t)) {
                m_tok.Next();
                Unexpected("a value or ']'");
            }
        }
    }
    if (t == Tok::Number) {
        // A bare value has no end mark, so it runs until something else follows: in "translation 1
        // 2 3 rotation" the name ends it after three numbers.
        while (m_tok.Peek() == Tok::Number)
            atom(Tok::Number);
        return;
    }
    if (!atom(t)) {
        m_tok.Next();
        Unexpected("a field value");
    }
}

// Checks the form "A.b TO C.d" and keeps nothing, so routes have no effect on the document.
void CParser::Route()
{
    for (int part = 0; part < 2; ++part) {
        Expect(Tok::Ident, "a node name in ROUTE");
        Expect(Tok::Dot, "'.' in ROUTE");
        Expect(Tok::Ident, "an event name in ROUTE");
        if (part == 0) {
            Expect(Tok::Ident, "TO in ROUTE");
            if (m_tok.Text() != "TO")
                Unexpected("TO");
        }
    }
}

// Reads the list between the brackets for both kinds of PROTO. An EXTERNPROTO gives no defaults,
// so withValues is false there and a name is followed at once by the next declaration.
void CParser::InterfaceDeclarations(CVrmlProto& proto, bool withValues, int depth)
{
    Expect(Tok::OpenBracket, "'[' after the PROTO name");
    for (;;) {
        const Tok t = m_tok.Next();
        if (t == Tok::CloseBracket)
            return;
        if (t != Tok::Ident)
            Unexpected("an interface declaration");
        const std::string_view kind = m_tok.Text();
        if (kind != "field" && kind != "exposedField" && kind != "eventIn" && kind != "eventOut")
            Unexpected("field, exposedField, eventIn or eventOut");
        Expect(Tok::Ident, "a field type");
        Expect(Tok::Ident, "a field name");
        CVrmlField& decl = proto.interface.emplace_back();
        decl.name = m_tok.Text();
        decl.line = m_tok.Line();
        const bool valued = withValues && (kind == "field" || kind == "exposedField");
        // Runs parallel to the interface, one entry per declaration, so that a declaration without
        // a default can be told from one whose default is an empty list.
        proto.hasDefault.push_back(valued ? 1 : 0);
        if (valued)
            Value(decl, depth + 1);
    }
}

void CParser::Proto(int depth)
{
    CheckDepth(depth);
    Expect(Tok::Ident, "a PROTO name");
    const std::string_view name = m_tok.Text();
    CVrmlProto& proto = m_doc.protos.emplace_back();
    proto.name = name;
    // Read before the DEF names are put aside, so nodes in the defaults belong to the scope around
    // the PROTO and not to its body.
    InterfaceDeclarations(proto, true, depth);
    Expect(Tok::Open, "'{' of the PROTO body");
    // The body has its own DEF names; PROTOs declared in it end with it, while those declared
    // before stay visible.
    auto outerDefs = std::move(m_defs);
    m_defs.clear();
    // A copy, where the DEF names were moved: the body may still use the outer PROTOs, but not the
    // outer DEF names.
    const auto outerProtos = m_protoDefs;
    m_defining.push_back(name);
    while (m_tok.Peek() != Tok::Close) {
        if (m_tok.Peek() == Tok::End) {
            m_tok.Next();
            Unexpected("'}'");
        }
        const CVrmlNode* node = nullptr;
        if (Statement(node, depth + 1) && node)
            proto.body.push_back(node);
    }
    m_tok.Next();
    m_defining.pop_back();
    m_defs = std::move(outerDefs);
    m_protoDefs = outerProtos;
    // Must come after the outer table is restored, which would otherwise wipe the new entry. A
    // PROTO of the same name is replaced for what follows.
    m_protoDefs[name] = &proto;
    m_unresolved.erase(name);
    // Depth 0 occurs only directly under Run(), so PROTOs declared in a node's body or in another
    // PROTO are not offered to other files.
    if (depth == 0)
        m_topProtos.push_back(&proto);
}

void CParser::ExternProto(int depth)
{
    CheckDepth(depth);
    Expect(Tok::Ident, "an EXTERNPROTO name");
    const std::string_view name = m_tok.Text();
    const size_t line = m_tok.Line();
    // Read for its syntax only; defaults come from the interface of the PROTO that is found.
    CVrmlProto declaration;
    InterfaceDeclarations(declaration, false, depth);
    CVrmlField urls;
    Value(urls, depth);
    if (const CVrmlProto* proto = ResolveExtern(name, urls, line)) {
        m_protoDefs[name] = proto;
        m_unresolved.erase(name);
    } else {
        // An earlier PROTO of this name must go too, or the instances that follow would be
        // expanded from the wrong definition.
        m_protoDefs.erase(name);
        m_unresolved.insert(name);
    }
}

// Tries the urls in order and returns the first match. A fragment selects the PROTO by name;
// without one, the first top level PROTO of the file is taken. A file that cannot be read or lacks
// the name only leads on to the next url.
const CVrmlProto* CParser::ResolveExtern(std::string_view name, const CVrmlField& urls, size_t line)
{
    bool anyLocal = false;
    for (std::string_view raw : urls.strings) {
        const std::string url = UnescapeVrmlString(raw);
        if (!IsLocalUrl(url))
            continue;
        anyLocal = true;
        if (!m_context.files)
            break;
        std::string fragment;
        const std::filesystem::path path = ResolveLocalUrl(url, m_context.filePath, &fragment);
        const std::vector<const CVrmlProto*>* protos = ExternFile(path, line);
        if (!protos)
            continue;
        for (const CVrmlProto* proto : *protos)
            if (fragment.empty() || proto->name == fragment)
                return proto;
    }
    std::string quoted(1, '\'');
    quoted.append(name.substr(0, 40));
    quoted.push_back('\'');
    if (!anyLocal)
        m_report.Recoverable(line, "no url of the EXTERNPROTO " + quoted +
                                       " names a local file (files are never fetched); its instances are skipped");
    else
        m_report.Recoverable(line, "the EXTERNPROTO " + quoted + " is found in none of its files; its instances are "
                                   "skipped");
    return nullptr;
}

// Gives the top level PROTOs of a file, reading it at most once per document. Needs
// m_context.files, which ResolveExtern() has tested.
const std::vector<const CVrmlProto*>* CParser::ExternFile(const std::filesystem::path& path, size_t line)
{
    if (const auto it = m_doc.externFiles.find(path); it != m_doc.externFiles.end())
        return &it->second;  // read before, or being read (a file that declares itself)
    if (m_context.fileDepth + 1 > kMaxVrmlFileDepth)
        Fail(line, "EXTERNPROTO and Inline files lie more than " + std::to_string(kMaxVrmlFileDepth) +
                       " files deep, the most one read follows");
    // The empty entry is made before the file is read. A file that refers back to itself then
    // finds an empty list and does not recurse, and one that fails to load is not tried again.
    m_doc.externFiles[path];
    std::string text, reason;
    if (!LoadVrmlFile(*m_context.files, path, text, reason)) {
        m_report.Recoverable(line, "the EXTERNPROTO file '" + path.filename().string() + "' is not read: " + reason);
        return nullptr;
    }
    if (!HasVrmlHeader(text)) {
        m_report.Recoverable(line, "the EXTERNPROTO file '" + path.filename().string() + "' is not a VRML 2.0 file");
        return nullptr;
    }
    // Moved into the document because the parser's tokens and tables are views into this string,
    // which a local variable would take with it on return.
    const std::string& kept = m_doc.texts.emplace_back(std::move(text));
    // Messages from the nested parse are to name the inner file; the outer name is put back
    // afterwards.
    const std::string outerName = m_report.ExchangeFileName(path.filename().string());
    CParser file(VrmlBodyText(kept), m_doc, m_report, {path, m_context.files, m_context.fileDepth + 1});
    std::vector<const CVrmlNode*> ignored;
    // The file's own scene is parsed but not used; only its PROTOs matter here.
    file.Run(ignored);
    m_report.ExchangeFileName(outerName);
    // Looked up again because the nested parse may have added further files to the map.
    std::vector<const CVrmlProto*>& protos = m_doc.externFiles[path];
    protos = file.TopLevelProtos();
    return &protos;
}

} // namespace

std::string UnescapeVrmlString(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size())
            ++i;
        out.push_back(raw[i]);
    }
    return out;
}

void ParseVrml(std::string_view text, CVrmlDocument& doc, CReadReport& report)
{
    CParser parser(text, doc, report);
    parser.Run();
}

// Collects the top level nodes in the caller's list and leaves doc.roots alone, while the nodes
// themselves still go into the document's arena.
void ParseVrml(std::string_view text, CVrmlDocument& doc, CReadReport& report, const CVrmlParseContext& context,
               std::vector<const CVrmlNode*>& roots)
{
    CParser parser(text, doc, report, context);
    parser.Run(roots);
}

bool HasVrmlHeader(std::string_view text)
{
    return text.starts_with(kVrmlHeader);
}

std::string_view VrmlBodyText(std::string_view text)
{
    size_t eol = text.find_first_of("\r\n");
    if (eol == std::string_view::npos)
        return {};
    if (text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n')
        ++eol;
    return text.substr(eol + 1);
}

void ReleaseVrmlNumbers(const CVrmlNode& node)
{
    // A named node may be reached again through USE, so it keeps its numbers, and the walk does
    // not go below it.
    if (!node.defName.empty() || node.isProtoInstance)
        return;
    // The document's nodes are not const; the builder sees them through const pointers.
    for (CVrmlField& field : const_cast<CVrmlNode&>(node).fields) {
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<double>().swap(field.numbers);
        for (const CVrmlNode* child : field.nodes)
            if (child)
                ReleaseVrmlNumbers(*child);
    }
}
