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
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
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

    // The distinct handles met, in the order first met.
    const std::vector<TextureHandle>& GetDistinct() const { return m_distinct; }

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

// What the faces of some face sets add to the counts: one per thread that counts them, aligned
// apart so that the threads' stores never share a cache line.
struct alignas(64) CFaceCounts {
    uint32_t faces = 0;
    uint32_t holes = 0;
    uint32_t vertices = 0;
    CTextureGatherer textures;
    std::exception_ptr failure;  // what stopped the thread's count
};

// Counts the faces of several face sets at once, a face of each in turn: each set's faces are
// a chain of links, and walking a few chains side by side keeps that many reads from memory
// under way instead of one (a large scene's faces are spread over far more than the caches).
void CountFaces(const CFacesetNode* const* facesets, size_t setCount, CFaceCounts& counts)
{
    constexpr size_t kLanes = 8;
    const CFace* lanes[kLanes] = {};
    size_t nextSet = 0;
    size_t active = 0;
    // The sums stay in registers; they wrap at 32 bits as the counts do, so adding them to
    // the counts at the end gives the same counts as adding face by face.
    uint32_t faces = 0;
    uint32_t holes = 0;
    uint32_t vertices = 0;
    CTextureGatherer& textures = counts.textures;
    const auto refill = [&](size_t lane) {
        while (lanes[lane] == nullptr && nextSet < setCount)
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
            ++faces;
            vertices += static_cast<uint32_t>(face->m_outer.GetVertexCount());
            for (const CHole* hole : face->m_holes) {
                ++holes;
                vertices += static_cast<uint32_t>(hole->m_contour.GetVertexCount());
            }
            if (TextureHandle texture = face->m_appearance.GetTexture())
                textures.Add(texture);
            lanes[lane] = next;
            if (next == nullptr) {
                refill(lane);
                if (lanes[lane] == nullptr)
                    --active;
            }
        }
    }
    counts.faces += faces;
    counts.holes += holes;
    counts.vertices += vertices;
}

// A large scene's faces are counted on several threads, while the walk goes on finding more:
// one core reads faces from memory at a fraction of the rate several reach together, and the
// walk itself, one node after another, would otherwise come first. The walk hands the face sets
// over in runs of about kRunFaces faces; a scene with fewer than kParallelFaces faces is
// counted on the calling thread alone, where threads would cost more than they save; beyond
// kMaxThreads more threads no longer read faster.
constexpr uint64_t kRunFaces = 16384;
constexpr uint64_t kParallelFaces = 65536;
constexpr unsigned kMaxThreads = 8;

struct CThreadPlan {
    unsigned threads;       // at most, the calling thread among them
    uint64_t parallelFrom;  // the faces found before other threads join in
    uint64_t runFaces;      // the faces handed over at a time
};

CThreadPlan PlanForProcessors()
{
    return {std::min(kMaxThreads, std::max(1u, std::thread::hardware_concurrency())), kParallelFaces, kRunFaces};
}

using CFacesetRun = std::vector<const CFacesetNode*>;

// What one count shares with the threads that help it: the runs the walk hands over, and the
// counts of each helper. A helper enters before it touches anything of the scene and leaves
// when it is done; once the count has closed, a helper that comes late finds it closed and
// leaves at once, so the count waits only for the helpers that are counting.
class CHelpedCount {
public:
    void Put(CFacesetRun&& run)
    {
        {
            std::lock_guard lock(m_lock);
            m_runs.push_back(std::move(run));
        }
        m_changed.notify_one();
    }
    // No more runs come; with drop, the runs still waiting are given up (the count failed).
    void EndRuns(bool drop)
    {
        {
            std::lock_guard lock(m_lock);
            m_runsEnded = true;
            if (drop)
                m_runs.clear();
        }
        m_changed.notify_all();
    }

    // Counts runs into counts until none is left and the walk has ended.
    void Work(CFaceCounts& counts)
    {
        try {
            CFacesetRun run;
            while (Take(run))
                CountFaces(run.data(), run.size(), counts);
        } catch (...) {
            counts.failure = std::current_exception();
            EndRuns(true);
        }
    }

    // What a helping thread runs.
    void Help()
    {
        CFaceCounts* counts = nullptr;
        {
            std::lock_guard lock(m_lock);
            if (m_closed)
                return;
            try {
                counts = &m_counts.emplace_back();
            } catch (const std::bad_alloc&) {
                return;
            }
            ++m_active;
        }
        Work(*counts);
        {
            std::lock_guard lock(m_lock);
            --m_active;
        }
        m_changed.notify_all();
    }

    // Lets no helper in any more and waits for those inside; their counts are then final.
    void Close()
    {
        std::unique_lock lock(m_lock);
        m_closed = true;
        m_changed.wait(lock, [this] { return m_active == 0; });
    }
    const std::deque<CFaceCounts>& GetCounts() const { return m_counts; }

private:
    // Waits for a run; false once the walk has ended (or the count failed) and none is left.
    bool Take(CFacesetRun& run)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return !m_runs.empty() || m_runsEnded; });
        if (m_runs.empty())
            return false;
        run = std::move(m_runs.front());
        m_runs.pop_front();
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CFacesetRun> m_runs;
    bool m_runsEnded = false;
    bool m_closed = false;
    unsigned m_active = 0;
    std::deque<CFaceCounts> m_counts;  // one per helper that entered, kept in place
};

// The threads that help the counts of large scenes: started on the first such count and kept
// waiting for the next one for the program's life (a thread woken from waiting comes to run
// far sooner than a new one on a busy system, and costs nothing to start).
class CCountHelpers {
public:
    static CCountHelpers& Get()
    {
        static CCountHelpers helpers;
        return helpers;
    }

    // Asks up to helpers threads to help the count (fewer when no more can be started).
    void Offer(const std::shared_ptr<CHelpedCount>& count, unsigned helpers)
    {
        {
            std::lock_guard lock(m_lock);
            while (m_threads.size() < helpers) {
                try {
                    m_threads.emplace_back([this] { Serve(); });
                } catch (...) {
                    // The threads already there, and the calling thread, count it all.
                    break;
                }
            }
            helpers = std::min(helpers, static_cast<unsigned>(m_threads.size()));
            if (helpers == 0)
                return;
            m_offers.push_back({count, helpers});
        }
        m_wake.notify_all();
    }
    // Takes back what is left of the count's offer.
    void Withdraw(const CHelpedCount* count)
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_offers, [count](const COffer& offer) { return offer.count.get() == count; });
    }

private:
    struct COffer {
        std::shared_ptr<CHelpedCount> count;
        unsigned helpers;
    };

    CCountHelpers() = default;
    ~CCountHelpers()
    {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Serve()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || !m_offers.empty(); });
            if (m_quit)
                return;
            std::shared_ptr<CHelpedCount> count = m_offers.front().count;
            if (--m_offers.front().helpers == 0)
                m_offers.pop_front();
            lock.unlock();
            count->Help();
            count.reset();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<COffer> m_offers;
    std::vector<std::thread> m_threads;
    bool m_quit = false;
};

// Counts the faces of the face sets the walk finds: on the calling thread once the walk has
// ended, or, once a scene proves large, with helping threads as well, which take the runs as
// they become ready, the calling thread joining them after the walk.
class CFaceCounter {
public:
    explicit CFaceCounter(const CThreadPlan& plan) : m_plan(plan) {}
    // On every way out no thread is left counting.
    ~CFaceCounter() { Stop(true); }
    CFaceCounter(const CFaceCounter&) = delete;
    CFaceCounter& operator=(const CFaceCounter&) = delete;

    void Add(const CFacesetNode* faceset)
    {
        // The list's own count only balances the runs: what is counted is the faces linked.
        const auto faces = static_cast<uint64_t>(std::max(0, faceset->GetFaces().GetCount()));
        m_run.push_back(faceset);
        m_total += faces;
        m_runFaces += faces;
        if (m_runFaces >= m_plan.runFaces)
            EndRun();
    }

    // After the walk: counts the faces left and adds every thread's counts to stats.
    void Finish(SceneStatistics& stats)
    {
        if (!m_run.empty())
            EndRun();
        if (m_shared) {
            m_shared->EndRuns(false);
            m_shared->Work(m_own);
            Stop(false);
        } else {
            for (const CFacesetRun& run : m_held)
                CountFaces(run.data(), run.size(), m_own);
        }
        if (m_own.failure)
            std::rethrow_exception(m_own.failure);
        stats.faces = m_own.faces;
        stats.holes = m_own.holes;
        stats.vertices = m_own.vertices;
        if (m_shared) {
            for (const CFaceCounts& counts : m_shared->GetCounts()) {
                if (counts.failure)
                    std::rethrow_exception(counts.failure);
                stats.faces += counts.faces;
                stats.holes += counts.holes;
                stats.vertices += counts.vertices;
                for (TextureHandle texture : counts.textures.GetDistinct())
                    m_own.textures.Add(texture);
            }
        }
        std::vector<TextureHandle> textures = m_own.textures.GetDistinct();
        std::sort(textures.begin(), textures.end());
        for (TextureHandle texture : textures)
            stats.textures.insert(stats.textures.end(), texture);
    }

private:
    void EndRun()
    {
        m_held.push_back(std::move(m_run));
        m_run.clear();
        m_runFaces = 0;
        if (!m_shared && m_plan.threads > 1 && m_total >= m_plan.parallelFrom) {
            m_shared = std::make_shared<CHelpedCount>();
            for (CFacesetRun& run : m_held)
                m_shared->Put(std::move(run));
            m_held.clear();
            CCountHelpers::Get().Offer(m_shared, m_plan.threads - 1);
            return;
        }
        if (m_shared) {
            m_shared->Put(std::move(m_held.back()));
            m_held.clear();
        }
    }

    void Stop(bool drop)
    {
        if (!m_shared || m_stopped)
            return;
        m_stopped = true;
        CCountHelpers::Get().Withdraw(m_shared.get());
        m_shared->EndRuns(drop);
        m_shared->Close();
    }

    const CThreadPlan m_plan;
    CFacesetRun m_run;               // the face sets found since the last run ended
    std::vector<CFacesetRun> m_held; // runs ended before the count was shared
    uint64_t m_total = 0;
    uint64_t m_runFaces = 0;
    std::shared_ptr<CHelpedCount> m_shared;
    bool m_stopped = false;
    CFaceCounts m_own;               // the calling thread's
};

// The sounds and links of the objects and pictures, and which pictures are movies, fetching
// the nodes a few ahead.
void CountObjects(const std::vector<const CPositNode*>& objects, SceneStatistics& stats)
{
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i + kAhead < objects.size()) {
            __builtin_prefetch(&objects[i + kAhead]->GetUrl());
            __builtin_prefetch(&objects[i + kAhead]->GetSound());
        }
        const CPositNode* object = objects[i];
        if (object->GetType() == kNodePicture) {
            if (static_cast<const CPictureNode*>(object)->GetFrameCount() > 1)
                ++stats.movies;
            else
                ++stats.pictures;
        }
        if (object->GetSound())
            ++stats.sounds;
        if (object->GetUrl())
            ++stats.links;
    }
}

SceneStatistics CountStatistics(const CSceneNode* node, const CThreadPlan& plan)
{
    SceneStatistics stats;
    if (node == nullptr)
        return stats;
    CFaceCounter faces(plan);
    // Without recursion: scene files decide how deep the tree goes. A node found is fetched
    // from memory at once and taken in its turn, after those found before it, so that it is at
    // hand by then; a node taken adds its next sibling and its first child. The walk then
    // waits on memory about once for each node of a long child list only. The face sets are
    // counted apart from the walk (every count is a sum, and the textures a set: the order
    // changes nothing).
    std::vector<const CSceneNode*> pending{node};
    size_t next = 0;
    // The objects' sounds and links lie further into the node: they are counted after the
    // walk, when many can be fetched at once.
    std::vector<const CPositNode*> objects;
    const auto found = [&pending](const CSceneNode* child) {
        if (child == nullptr)
            return;
        // The node's first bytes: its type, its next sibling and its child or face list.
        const char* bytes = reinterpret_cast<const char*>(child);
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
        __builtin_prefetch(bytes + 128);
        __builtin_prefetch(bytes + 192);
        pending.push_back(child);
    };
    while (next < pending.size()) {
        const CSceneNode* current = pending[next++];
        // The nodes taken are dropped from time to time, so the list holds about those waiting.
        if (next >= 4096 && next * 2 >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(next));
            next = 0;
        }
        // The counted node's own siblings are not part of its subtree.
        if (current != node)
            found(CSceneList<CSceneNode>::GetNext(current));
        switch (current->GetType()) {
        case kNodePosit:
            if (current != node)
                ++stats.subobjects;
            objects.push_back(static_cast<const CPositNode*>(current));
            found(static_cast<const CPositNode*>(current)->GetChildren().GetHead());
            break;
        case kNodeRoot:
        case kNodeGroup:
            found(static_cast<const CGroupNode*>(current)->GetChildren().GetHead());
            break;
        case kNodePicture:
            objects.push_back(static_cast<const CPositNode*>(current));
            break;
        case kNodeFaceset:
            faces.Add(static_cast<const CFacesetNode*>(current));
            break;
        case kNodeCamera:
            ++stats.cameras;
            break;
        default:
            break;
        }
    }
    CountObjects(objects, stats);
    faces.Finish(stats);
    return stats;
}

} // namespace

SceneStatistics CountSceneStatistics(const CSceneNode* node)
{
    return CountStatistics(node, PlanForProcessors());
}

SceneStatistics CountSceneStatistics(const CSceneNode* node, unsigned threads)
{
    // Other threads join from the first run on, and runs are short, so that even a small
    // subtree is spread over the threads.
    return CountStatistics(node, {std::clamp(threads, 1u, kMaxThreads), 0, 256});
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
