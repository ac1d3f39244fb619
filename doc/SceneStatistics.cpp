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

#include <algorithm>
#include <vector>

namespace {

// The distinct textures of the faces, gathered in an open-addressed table of handles (the
// faces of a large scene name few textures many times over: a lookup there is one probe, where
// the ordered set would walk its tree), given to the statistics' set at the end.
class CTextureGatherer {
public:
    CTextureGatherer() : m_slots(1024, nullptr), m_mask(1023), m_shift(54) {}

    void Add(TextureHandle texture)
    {
        if (texture == m_last)
            return;
        m_last = texture;
        for (size_t k = Slot(texture);; k = (k + 1) & m_mask) {
            if (m_slots[k] == texture)
                return;
            if (m_slots[k] == nullptr) {
                m_slots[k] = texture;
                m_distinct.push_back(texture);
                if (m_distinct.size() * 2 > m_slots.size())
                    Grow();
                return;
            }
        }
    }

    // In order, so that the set is built at its end.
    void MoveInto(std::set<TextureHandle>& textures)
    {
        if (!std::is_sorted(m_distinct.begin(), m_distinct.end()))
            std::sort(m_distinct.begin(), m_distinct.end());
        for (TextureHandle texture : m_distinct)
            textures.insert(textures.end(), texture);
    }

private:
    // Fibonacci hashing: the product's top bits, which every bit of the address reaches.
    size_t Slot(TextureHandle texture) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(texture) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void Grow()
    {
        std::vector<TextureHandle> old(m_slots.size() * 2, nullptr);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        --m_shift;
        for (TextureHandle texture : old) {
            if (texture == nullptr)
                continue;
            size_t k = Slot(texture);
            while (m_slots[k] != nullptr)
                k = (k + 1) & m_mask;
            m_slots[k] = texture;
        }
    }

    std::vector<TextureHandle> m_slots;
    std::vector<TextureHandle> m_distinct;
    size_t m_mask;
    int m_shift;  // 64 less the table's bits
    TextureHandle m_last = nullptr;
};

void CountFace(const CFace* face, SceneStatistics& stats, CTextureGatherer& textures)
{
    ++stats.faces;
    stats.vertices += static_cast<uint32_t>(face->m_outer.GetVertexCount());
    for (const CHole* hole : face->m_holes) {
        ++stats.holes;
        stats.vertices += static_cast<uint32_t>(hole->m_contour.GetVertexCount());
    }
    if (TextureHandle texture = face->m_appearance.GetTexture())
        textures.Add(texture);
}

// Counts the faces of several face sets at once, a face of each in turn: each set's faces are
// a chain of links, and walking a few chains side by side keeps that many reads from memory
// under way instead of one (a large scene's faces are spread over far more than the caches).
void CountFaces(const std::vector<const CFacesetNode*>& facesets, SceneStatistics& stats, CTextureGatherer& textures)
{
    constexpr size_t kLanes = 8;
    const CFace* lanes[kLanes] = {};
    size_t nextSet = 0;
    size_t active = 0;
    const auto refill = [&](size_t lane) {
        while (lanes[lane] == nullptr && nextSet < facesets.size())
            lanes[lane] = facesets[nextSet++]->GetFaces().GetHead();
        if (lanes[lane] != nullptr)
            __builtin_prefetch(lanes[lane]);
    };
    for (size_t lane = 0; lane < kLanes; ++lane) {
        refill(lane);
        if (lanes[lane] != nullptr)
            ++active;
    }
    while (active > 0) {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const CFace* face = lanes[lane];
            if (face == nullptr)
                continue;
            const CFace* next = CSceneList<CFace>::GetNext(face);
            if (next != nullptr)
                __builtin_prefetch(next);
            CountFace(face, stats, textures);
            lanes[lane] = next;
            if (next == nullptr) {
                refill(lane);
                if (lanes[lane] == nullptr)
                    --active;
            }
        }
    }
}

} // namespace

SceneStatistics CountSceneStatistics(const CSceneNode* node)
{
    SceneStatistics stats;
    if (node == nullptr)
        return stats;
    // Without recursion: scene files decide how deep the tree goes. The face sets are counted
    // after the walk (every count is a sum, and the textures a set: the order changes nothing).
    std::vector<const CSceneNode*> pending{node};
    std::vector<const CFacesetNode*> facesets;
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
            facesets.push_back(static_cast<const CFacesetNode*>(current));
            break;
        case kNodeCamera:
            ++stats.cameras;
            break;
        default:
            break;
        }
    }
    CTextureGatherer textures;
    CountFaces(facesets, stats, textures);
    textures.MoveInto(stats.textures);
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
