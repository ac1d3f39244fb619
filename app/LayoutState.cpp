// The profile and resource side of a layout.
#include "app/BuiltInLayouts.h"
#include "app/LayoutList.h"

#include "platform/WinApp.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <QtCore/QFile>

namespace {

constexpr const char* kSection = "Layouts";

// "Layout%d" with index 3 gives "Layout3".
QByteArray EntryName(const char* format, int nIndex)
{
    return QByteArray(format).replace("%d", QByteArray::number(nIndex));
}

// The span borrows the array's memory, so the array must outlive it and stay unchanged.
std::span<const uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

} // namespace

CLayoutState::CLayoutState(const QString& name, uint32_t nResourceID)
{
    SetName(name);
    m_nResourceID = nResourceID;
}

BOOL CLayoutState::Load(int nIndex)
{
    if (IsLoaded())
        return FALSE;
    // The parser keeps masks the record does not give, so old ones would survive here. Zeros also
    // mark the end of the views when the layout is written again.
    ClearMasks();
    if (m_nResourceID == 0) {
        QByteArray value;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->GetProfileBinary(kSection, EntryName("Layout%d", nIndex).constData(), value))
            m_nResourceID = ParseLayoutBlob(*this, BytesOf(value));
    } else {
        // The id is already known here, so the one in the record is ignored below.
        const std::span<const uint8_t> record = FindBuiltInLayoutRecord(m_nResourceID);
        if (record.empty())
            return FALSE;
        ParseLayoutBlob(*this, record);
    }
    // Runs once per successful load, as a loaded layout returns early above; a second pass would
    // scale the rectangle again.
    ScaleWindowRect();
    return TRUE;
}

BOOL CLayoutState::SaveToProfile(int nIndex) const
{
    CWinApp* app = AfxGetApp();
    // An empty layout must not overwrite the profile entries, which may still hold its record.
    if (!IsLoaded() || app == nullptr)
        return FALSE;
    app->WriteProfileString(kSection, EntryName("LayoutName%d", nIndex).constData(), GetName());
    const std::vector<uint8_t> record = BuildLayoutBlob(*this, false);
    app->WriteProfileBinary(kSection, EntryName("Layout%d", nIndex).constData(),
                            QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size())));
    return TRUE;
}

BOOL ExportLayoutFile(const CLayoutData& layout, const QString& path, QString* pReason)
{
    const std::vector<uint8_t> record = BuildLayoutBlob(layout, true);
    QFile file(path);
    // The conditions run in order and stop at the first failure. The flush brings out errors of
    // buffered data while they can still be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(record.data()), static_cast<qint64>(record.size()))
               != static_cast<qint64>(record.size())
        || !file.flush()) {
        if (pReason != nullptr)
            *pReason = file.errorString();
        return FALSE;
    }
    return TRUE;
}

std::optional<CLayoutBarInfo> FindBuiltInBarInfo(const CLayoutData& layout, UINT nBarID)
{
    if (layout.m_nResourceID == 0)
        return std::nullopt;
    // A missing record gives an empty span, which parses to no bars and so to no result. The info
    // is returned by value because the parsed layout is local, and its positions are not scaled.
    const std::span<const uint8_t> record = FindBuiltInLayoutRecord(layout.m_nResourceID);
    CLayoutData built;
    ParseLayoutBlob(built, record);
    for (const CLayoutBarInfo& info : built.m_arrBarInfo)
        if (info.m_nBarID == nBarID)
            return info;
    return std::nullopt;
}
