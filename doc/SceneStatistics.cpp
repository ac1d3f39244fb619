#include "doc/SceneStatistics.h"

#include "doc/KvaDoc.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/TextureLoader.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <vector>

SceneStatistics CountSceneStatistics(const CSceneNode* node)
{
    SceneStatistics stats;
    if (node == nullptr)
        return stats;
    // Without recursion: scene files decide how deep the tree goes.
    std::vector<const CSceneNode*> pending{node};
    while (!pending.empty()) {
        const CSceneNode* current = pending.back();
        pending.pop_back();
        switch (current->GetType()) {
        case kNodePosit: {
            const auto* posit = static_cast<const CPositNode*>(current);
            if (current != node)
                ++stats.subobjects;
            if (posit->GetSound())
                ++stats.sounds;
            if (posit->GetUrl())
                ++stats.links;
            for (const CSceneNode* child : posit->GetChildren())
                pending.push_back(child);
            break;
        }
        case kNodeRoot:
        case kNodeGroup:
            for (const CSceneNode* child : static_cast<const CGroupNode*>(current)->GetChildren())
                pending.push_back(child);
            break;
        case kNodePicture: {
            const auto* picture = static_cast<const CPictureNode*>(current);
            if (picture->GetFrameCount() > 1)
                ++stats.movies;
            else
                ++stats.pictures;
            if (picture->GetSound())
                ++stats.sounds;
            if (picture->GetUrl())
                ++stats.links;
            break;
        }
        case kNodeFaceset:
            for (const CFace* face : static_cast<const CFacesetNode*>(current)->GetFaces()) {
                ++stats.faces;
                stats.vertices += static_cast<uint32_t>(face->m_outer.GetVertexCount());
                for (const CHole* hole : face->m_holes) {
                    ++stats.holes;
                    stats.vertices += static_cast<uint32_t>(hole->m_contour.GetVertexCount());
                }
                if (TextureHandle texture = face->m_appearance.GetTexture())
                    stats.textures.insert(texture);
            }
            break;
        case kNodeCamera:
            ++stats.cameras;
            break;
        default:
            break;
        }
    }
    return stats;
}

namespace {

QString NameOr(const std::optional<std::string>& name, const QString& fallback)
{
    return name && !name->empty() ? QString::fromStdString(*name) : fallback;
}

// Keeps the first column at two thirds of the list's client width as the list is laid out and
// resized; the second column takes the rest.
class CColumnSplitter : public QObject {
public:
    explicit CColumnSplitter(QTreeWidget* list) : QObject(list), m_pList(list) {}
    void Apply()
    {
        m_pList->header()->resizeSection(0, m_pList->viewport()->width() * 2 / 3);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* m_pList;
};

QString Unknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

} // namespace

void FillStatistics(QTreeWidget* list, CSceneNode* node, CKvaDoc* document)
{
    if (list == nullptr)
        return;
    list->clear();
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({LoadString(IDS_STATISTICS_CATEGORY), LoadString(IDS_STATISTICS_VALUE)});
    list->header()->setStretchLastSection(true);
    auto* splitter = static_cast<CColumnSplitter*>(list->property("kvaColumnSplitter").value<void*>());
    if (splitter == nullptr) {
        splitter = new CColumnSplitter(list);
        list->viewport()->installEventFilter(splitter);
        list->setProperty("kvaColumnSplitter", QVariant::fromValue(static_cast<void*>(splitter)));
    }
    splitter->Apply();
    const QString title = document ? document->GetTitle() : QString();

    QStringList values;
    const bool isObject = node && (node->GetType() == kNodePosit || node->GetType() == kNodePicture);
    values << Unknown(isObject ? NameOr(static_cast<CPositNode*>(node)->GetName(), QString()) : title);
    const CSceneNode* owner = node ? GetOwnerNode(node) : nullptr;
    if (owner == nullptr)
        values << QStringLiteral("-");
    else if (owner->GetType() == kNodeRoot)
        values << Unknown(title);
    else
        values << Unknown(NameOr(static_cast<const CPositNode*>(owner)->GetName(), QString()));

    const SceneStatistics stats = CountSceneStatistics(node);
    uint32_t loaded = 0;
    if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
        for (TextureHandle handle : stats.textures)
            if (loader->GetState(handle) == TextureState::kLoaded)
                ++loaded;
    for (uint32_t count : {stats.subobjects, stats.faces, stats.holes, stats.vertices, stats.pictures, stats.movies,
                           stats.cameras, static_cast<uint32_t>(stats.textures.size()), loaded, stats.sounds, stats.links})
        values << QString::number(count);
    QString midi = QStringLiteral("-");
    if (node && node->GetType() == kNodeRoot)
        if (const auto& file = static_cast<CRootNode*>(node)->GetMidiFile(); file && !file->empty()) {
            const QString path = QString::fromStdString(*file);
            midi = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
        }
    values << midi;

    const QStringList rows = LoadString(IDS_STATISTICS_ROWS).split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size() && i < 14 && i < values.size(); ++i)
        new QTreeWidgetItem(list, {rows[i], values[i]});
}
