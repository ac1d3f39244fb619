#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "libs/sceneio/SceneIo.h"

// A place in a text file for messages: the line, and the column (from 1) in its high bits; a
// plain line number has column 0, which messages leave out.
inline constexpr int kColumnShift = 40;
inline constexpr size_t TextPosition(size_t line, size_t column)
{
    constexpr size_t kMaxColumn = (size_t(1) << (64 - kColumnShift)) - 1;
    constexpr size_t kLineMask = (size_t(1) << kColumnShift) - 1;
    return (line & kLineMask) | (column < kMaxColumn ? column : kMaxColumn) << kColumnShift;
}

// Thrown to end a read that cannot go on; the problem has already been reported.
struct CSceneReadStop {};

// How a read tells the parse callback about problems in the file's content. Messages name the
// file and the line (or the byte offset, for binary content) and say what is wrong.
class CReadReport {
public:
    enum class Where { Line, Byte };

    CReadReport(std::string fileName, SceneParseCallback callback)
        : m_fileName(std::move(fileName)), m_callback(callback) {}

    void SetWhere(Where where) { m_where = where; }
    // Messages name this file from now on (an Inline or EXTERNPROTO file being read); gives
    // the previous name back.
    std::string ExchangeFileName(std::string name)
    {
        std::swap(m_fileName, name);
        return name;
    }
    // A problem the read can skip: true to go on. Without a callback the read goes on.
    bool Problem(size_t position, std::string_view what);
    // Problem, and stops the read when the answer is to stop. A kind of problem once answered
    // with "go on" is not asked again in the same read, so a damaged file
    // cannot bring a prompt per node. The kind is the text before its first quote, unless given.
    void Recoverable(size_t position, std::string_view what);
    void Recoverable(size_t position, std::string_view what, std::string_view kind);
    // A problem that ends the read: the callback is told with can-continue 0.
    [[noreturn]] void Fatal(size_t position, std::string_view what);
    std::string Format(size_t position, std::string_view what) const;

private:
    std::string m_fileName;
    SceneParseCallback m_callback;
    Where m_where = Where::Line;
    std::set<std::string, std::less<>> m_answered;  // kinds answered with "go on"
};
