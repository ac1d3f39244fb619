/*
 * Builds the button images for toolbar commands and keeps the list of factories for controls
 * placed in toolbars. LoadToolBarImages and FreeToolBarImages are counted and must be paired; in
 * between, g_ToolBarImages holds one record per entry of g_ToolBarResourceIds, each a command list
 * with a strip of images. FindToolBarImage looks a command up in these records and cuts its image
 * from the strip. The strips carry the system button colours, so a colour change calls for a
 * rebuild. The factory list is independent of the images.
 */
#include "app/ToolBarImages.h"

#include "app/CustomToolBar.h"
#include "platform/ResourceImage.h"
#include "platform/SysColor.h"
#include "platform/WndId.h"
#include "res/ResourceFiles.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <array>

std::vector<ToolBarImageRecord>* g_ToolBarImages = nullptr;
// Both sizes come from the first usable resource that BuildRecord meets while they are unset;
// freeing the images does not reset them.
QSize g_sizeToolBarImage(0, 0);
QSize g_sizeToolBarButton(0, 0);

namespace {

int s_nLoadCount = 0;
// Not owned: the vector must outlive its use here. Null selects the built-in resources.
const std::vector<ToolBarResource>* s_pTestResources = nullptr;
std::vector<ToolBarControlEntry> s_controls;

// The button colours the records were built in.
using ButtonColours = std::array<QRgb, 4>;
ButtonColours s_builtColours{};

ButtonColours CurrentButtonColours()
{
    return {GetSysQColor(COLOR_BTNTEXT).rgb(), GetSysQColor(COLOR_BTNSHADOW).rgb(), GetSysQColor(COLOR_BTNFACE).rgb(),
            GetSysQColor(COLOR_BTNHIGHLIGHT).rgb()};
}

const std::vector<ToolBarResource>& Resources()
{
    return s_pTestResources != nullptr ? *s_pTestResources : GetBuiltInToolBarResources();
}

const ToolBarResource* FindResource(UINT nID)
{
    for (const ToolBarResource& resource : Resources())
        if (resource.nID == nID)
            return &resource;
    return nullptr;
}

// An id of 0 holds a place in the command list but has no image, so {101, 0, 102} needs a strip of
// two images.
int NonZeroCount(const std::vector<UINT>& ids)
{
    int count = 0;
    for (UINT id : ids)
        count += id != 0 ? 1 : 0;
    return count;
}

// The record of one resource: its commands and its bitmap, count images wide, mapped to the
// button colours. Where the resource's bitmap is missing or too narrow the missing images are
// white; nothing is read outside the bitmap.
ToolBarImageRecord BuildRecord(UINT nID)
{
    ToolBarImageRecord record;
    const ToolBarResource* resource = FindResource(nID);
    // The record returned here has no commands, so FindImage answers -1 for it, yet it keeps its
    // place in the list.
    if (resource == nullptr || resource->cx <= 0 || resource->cy <= 0)
        return record;
    if (g_sizeToolBarImage.width() <= 0 || g_sizeToolBarImage.height() <= 0) {
        g_sizeToolBarImage = QSize(resource->cx, resource->cy);
        g_sizeToolBarButton = g_sizeToolBarImage + QSize(7, 7);
    }
    record.m_arrCommands = resource->commands;
    const int count = NonZeroCount(resource->commands);
    // At least one image wide even without commands, because a QImage of zero width is null and
    // cannot be painted on.
    QImage bitmap(std::max(count, 1) * resource->cx, resource->cy, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (!resource->bitmap.isNull()) {
        QPainter painter(&bitmap);
        // Limits the copy to what both bitmaps cover: a source 40 pixels wide in a strip of 48
        // leaves the last 8 white.
        const QRect source = QRect(0, 0, resource->bitmap.width(), resource->bitmap.height()).intersected(bitmap.rect());
        painter.drawImage(source.topLeft(), resource->bitmap, source);
    }
    MapSysColors(bitmap);
    record.m_bitmap = std::move(bitmap);
    return record;
}

void BuildRecordsInPlace()
{
    int count = 0;
    // The id list ends at the first 0; a null list counts as empty.
    for (const UINT* id = g_ToolBarResourceIds; id != nullptr && *id != 0; ++id)
        ++count;
    // Needs the vector to exist already. It is refilled rather than replaced, so g_ToolBarImages
    // stays the same pointer.
    g_ToolBarImages->resize(count);
    for (int i = 0; i < count; ++i)
        (*g_ToolBarImages)[i] = BuildRecord(g_ToolBarResourceIds[i]);
    s_builtColours = CurrentButtonColours();
}

} // namespace

int ToolBarImageRecord::FindImage(UINT nCommand) const
{
    if (nCommand == 0)
        return -1;
    // Counts the images before the command, not its position: in {101, 0, 102} command 102 is at
    // position 2 but has slot 1. A repeated command gives its first slot.
    int slot = 0;
    for (UINT id : m_arrCommands) {
        if (id == nCommand)
            return slot;
        slot += id != 0 ? 1 : 0;
    }
    return -1;
}

void LoadToolBarImages()
{
    // The first load builds the records; a later one just raises the count, unless the button
    // colours have changed since the last build.
    if (s_nLoadCount++ == 0) {
        g_ToolBarImages = new std::vector<ToolBarImageRecord>;
        BuildRecordsInPlace();
    } else if (s_builtColours != CurrentButtonColours()) {
        BuildRecordsInPlace();
    }
}

void FreeToolBarImages()
{
    // Surplus calls are ignored, so the count never drops below 0 and the next load builds again.
    if (s_nLoadCount == 0)
        return;
    if (--s_nLoadCount == 0) {
        delete g_ToolBarImages;
        g_ToolBarImages = nullptr;
    }
}

void RebuildToolBarImages()
{
    if (g_ToolBarImages != nullptr)
        BuildRecordsInPlace();
}

bool FindToolBarImage(UINT nCommand, QImage* pImage)
{
    if (g_ToolBarImages == nullptr || nCommand == 0)
        return false;
    const QSize size = g_sizeToolBarImage;
    // The first record with the command wins. When none has it, *pImage is left untouched.
    for (const ToolBarImageRecord& record : *g_ToolBarImages) {
        const int slot = record.FindImage(nCommand);
        if (slot < 0)
            continue;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Slot 2 at a width of 16 starts at x = 32. The offset uses the common image size, so it
        // fits strips whose resource has that same cx.
        painter.drawImage(QPoint(0, 0), record.m_bitmap, QRect(QPoint(slot * size.width(), 0), size));
        // The painter must let go of the image before it is moved out.
        painter.end();
        *pImage = std::move(image);
        return true;
    }
    return false;
}

std::vector<ToolBarResource> ParseToolBarTable(const QString& text)
{
    std::vector<ToolBarResource> resources;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Drops the comment after "#", then trims and collapses white space, including a trailing
        // carriage return, so that the split gives no empty fields. "128 16 15 101 0 102" reads as
        // id 128, images of 16 x 15 and the commands 101, 0 and 102.
        line = line.section(QLatin1Char('#'), 0, 0).simplified();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 3)
            continue;
        ToolBarResource resource;
        bool ok = true;
        std::vector<int> values;
        for (const QString& field : fields) {
            bool fieldOk = false;
            const uint value = field.toUInt(&fieldOk);
            // One field that is not a number from 0 to 65535 discards the whole line.
            ok = ok && fieldOk && value <= 0xFFFF;
            values.push_back(static_cast<int>(value));
        }
        if (!ok)
            continue;
        resource.nID = static_cast<UINT>(values[0]);
        resource.cx = values[1];
        resource.cy = values[2];
        for (size_t i = 3; i < values.size(); ++i)
            resource.commands.push_back(static_cast<UINT>(values[i]));
        resources.push_back(std::move(resource));
    }
    return resources;
}

const std::vector<ToolBarResource>& GetBuiltInToolBarResources()
{
    // Parsed once, on the first call; the vector then stays unchanged, so references and pointers
    // into it remain valid. If the table cannot be opened, the list stays empty.
    static const std::vector<ToolBarResource> resources = [] {
        InitResourceData();
        QFile file(QString::fromLatin1(kToolBarTableResource));
        std::vector<ToolBarResource> parsed;
        if (file.open(QIODevice::ReadOnly))
            parsed = ParseToolBarTable(QString::fromUtf8(file.readAll()));
        for (ToolBarResource& resource : parsed)
            resource.bitmap = LoadBitmapResource(resource.nID);
        return parsed;
    }();
    return resources;
}

void SetToolBarResourcesForTest(const std::vector<ToolBarResource>* pResources)
{
    // Records already built keep their old images until RebuildToolBarImages or a fresh load.
    s_pTestResources = pResources;
}

BOOL RegisterToolBarControl(ToolBarControlFactory factory, UINT nID)
{
    // Refuses an empty factory or a full list. A repeated id is accepted, but FindToolBarControl
    // returns the earlier entry.
    if (static_cast<int>(s_controls.size()) >= kMaxToolBarControls || !factory)
        return FALSE;
    s_controls.push_back({std::move(factory), nID});
    return TRUE;
}

// The pointer leads into s_controls, so it must not be kept across a later registration or
// ClearToolBarControls.
const ToolBarControlFactory* FindToolBarControl(UINT nID)
{
    for (const ToolBarControlEntry& entry : s_controls)
        if (entry.nID == nID)
            return &entry.factory;
    return nullptr;
}

QWidget* CreateToolBarControl(UINT nID, QWidget* pParent)
{
    const ToolBarControlFactory* factory = FindToolBarControl(nID);
    if (factory == nullptr)
        return nullptr;
    QWidget* control = (*factory)(pParent, nID);
    if (control == nullptr)
        return nullptr;
    // The control is handed over hidden, so the caller has to show it.
    control->hide();
    SetDlgCtrlID(control, nID);
    // A control created while the customize dialog exists is prepared for it at once.
    if (g_pCustomizeDialog != nullptr)
        SubclassForCustomize(control);
    return control;
}

void ClearToolBarControls()
{
    s_controls.clear();
}
