/*
 * Formats problems found during a read, passes them to the callback and turns its answer into
 * going on or a thrown CSceneReadStop.
 */
#include "libs/sceneio/ReadReport.h"

std::string CReadReport::Format(size_t position, std::string_view what) const
{
    std::string text = m_fileName;
    if (m_where == Where::Line) {
        text += ", line ";
        text += std::to_string(position & ((size_t(1) << kColumnShift) - 1));
        if (const size_t column = position >> kColumnShift) {
            text += ", column ";
            text += std::to_string(column);
        }
    } else {
        text += ", byte ";
        text += std::to_string(position);
    }
    text += ": ";
    text += what;
    return text;
}

bool CReadReport::Problem(size_t position, std::string_view what)
{
    if (!m_callback)
        return true;
    return m_callback(Format(position, what), 1) != 0;
}

void CReadReport::Recoverable(size_t position, std::string_view what)
{
    Recoverable(position, what, what.substr(0, what.find('\'')));
}

void CReadReport::Recoverable(size_t position, std::string_view what, std::string_view kind)
{
    if (m_answered.contains(kind))
        return;
    if (!Problem(position, what))
        throw CSceneReadStop{};
    // Remembered only after a "go on", since a stop has already thrown.
    m_answered.emplace(kind);
}

void CReadReport::Fatal(size_t position, std::string_view what)
{
    // The callback's answer is ignored, because the read ends either way.
    if (m_callback)
        m_callback(Format(position, what), 0);
    throw CSceneReadStop{};
}
