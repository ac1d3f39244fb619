// The gallery worker thread: scans the folders, watches them, builds previews and plays the
// animation of the hovered entry. It never touches a window: what changes a list or the screen
// it posts to the bar and waits for the answer.

#include "gallery/GalleryBar.h"

#include "gallery/GalleryBox.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/WinApp.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/ThreadPriority.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;

// What the bar and its thread share, so that a thread that outlives its bar's wait never
// touches freed state: the stop flag, the events, the watch and the thread's end.
struct CGalleryWorker {
    std::atomic<bool> bStop{false};
    std::shared_ptr<CEvent> hWake;
    std::shared_ptr<CEvent> hReply;
    int hChange = -1;
    std::map<int, QString> watches;  // watch descriptor to folder (thread side only)
    // The folders the window thread's first scan listed: the thread's first watches. The
    // thread starts before that scan, so that its start and the widening of the main folder's
    // watch overlap the listing; the window hands the folders over when the scan is applied.
    std::vector<QString> firstWatchFolders;
    std::mutex firstScanLock;
    std::condition_variable firstScanSignal;
    bool bFirstScanDone = false;
    // The main folder's watch, made by the window before its first scan (-1 when none): the
    // thread takes it as it is instead of asking for it again, which makes the system walk
    // every entry of the folder a second time.
    int mainWatch = -1;
    QString mainFolder;
    std::thread thread;
    std::mutex endLock;
    std::condition_variable endSignal;
    bool bEnded = false;

    ~CGalleryWorker()
    {
        if (hChange >= 0)
            ::close(hChange);
        if (thread.joinable())
            thread.detach();
    }
};

namespace {

constexpr int kStopWaitMs = 10000;
constexpr int kChangeFoldMs = 1000;
constexpr int kHoverDelayMs = 700;
constexpr int kRepeatMs = 50;
constexpr int kMaxCategoryDepth = 16;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Names our own writes give: preview files and their temporary files.
bool IsOwnWrite(std::string_view name)
{
    auto endsWith = [name](std::string_view tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".gpi") || endsWith(".GPI"))
        return true;
    return endsWith(".tmp") && (name.find(".gpi.") != std::string_view::npos || name.find(".GPI.") != std::string_view::npos);
}

// Reads the watch empty; true when anything but our own writes changed. The files written,
// created, moved in or changed (folder of the watch + name) go into pTouched.
bool DrainWatch(int fd, const std::map<int, QString>& watches, QSet<QString>* pTouched)
{
    bool relevant = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0 || event->len == 0) {
                relevant = relevant || (event->mask & IN_IGNORED) == 0 || (event->mask & IN_Q_OVERFLOW) != 0;
                continue;
            }
            const std::string_view name(event->name, ::strnlen(event->name, event->len));
            if (IsOwnWrite(name))
                continue;
            relevant = true;
            const auto folder = watches.find(event->wd);
            if (pTouched != nullptr && folder != watches.end()
                && (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB)) != 0)
                pTouched->insert(folder->second + QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
        }
    }
    return relevant;
}

} // namespace

UINT CGalleryBar::ApplyScanMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_GalleryApplyScan");
    return message;
}

// The worker of the thread that runs the code: null on the window's thread. The worker's own
// calls read their stop flag and events through it, never through the bar's m_pWorker, which
// the window's thread empties while stopping.
static thread_local CGalleryWorker* t_pCurrentWorker = nullptr;

bool CGalleryBar::StopRequested() const
{
    return t_pCurrentWorker != nullptr && t_pCurrentWorker->bStop.load();
}

namespace {

// One folder's accepted entries in byte order of their names. The names sit one after the
// other in one buffer and the sort moves only their places; each place carries the name's
// first 16 bytes as two big-endian numbers, so that names with a long common start
// (Pic100001.bmp, Pic100002.bmp) are told apart by numbers alone. A name holds no zero byte,
// so the zeros that fill a short name's key sort it before every longer name that starts the
// same way, as byte order does.
class CFolderListing {
public:
    void Read(const QByteArray& native, bool bFiles, bool bFolders);

    // Calls visit(name, isFolder) for each entry in order. The name is valid during the call
    // only: a plain ASCII name is lent from a buffer of the listing, not copied.
    template <class Visit>
    void ForEach(Visit&& visit) const;

    size_t Count() const { return m_entries.size(); }
    size_t TotalLength() const { return m_names.size(); }

private:
    struct Entry {
        uint64_t key[2];
        uint32_t offset;
        uint32_t length;  // the top bit tells a folder
    };
    static constexpr uint32_t kFolderBit = 0x80000000u;

    bool ReadRange(int fd, int64_t from, int64_t to, bool bSplit, bool bFiles, bool bFolders, char* batch);
    std::string_view NameOf(const Entry& entry) const
    {
        return {m_names.data() + entry.offset, entry.length & ~kFolderBit};
    }
    void Sort();

    std::string m_names;
    std::vector<Entry> m_entries;
};

// Bytes from..from+7 of a name as a big-endian number, zeros past its end. The name lies in a
// directory record after the record's 19-byte header, so the 8 bytes before the name's end can
// always be read: a short rest is read as one number ending there and moved up, without the
// narrow stores and wide load of a copy into a zeroed buffer, which stall the processor.
uint64_t BigEndianKey(const char* name, size_t length, size_t from)
{
    static_assert(offsetof(dirent64, d_name) >= 8);
    static_assert(std::endian::native == std::endian::little);
    uint64_t word = 0;
    if (length >= from + 8) {
        std::memcpy(&word, name + from, 8);
        return __builtin_bswap64(word);
    }
    if (length <= from)
        return 0;
    std::memcpy(&word, name + length - 8, 8);
    return __builtin_bswap64(word) << (8 * (from + 8 - length));
}

// Whether a folder is read in two halves at once. Large folders of the common Linux file system
// are indexed by a hash of the names, read in hash order, and a place in one is the hash of the
// next name, so that reading from the middle of the hash range on, while the rest is read up to
// it, lists every entry once in about half the time. Anything else (another file system, a small
// or unindexed folder) is read whole by one reader; so is a split folder whose places do not
// rise or whose middle cannot be reached, and there both halves would hold every entry anyway.
constexpr int64_t kHashMiddle = int64_t{1} << 62;
constexpr off_t kSplitFolderBytes = 64 * 1024;
constexpr size_t kListingBatchBytes = 256 * 1024;

bool CanSplitFolder(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < kSplitFolderBytes)
        return false;
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0 || system.f_type != EXT4_SUPER_MAGIC)
        return false;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
}

// Reads a folder's entries from place `from` (0: the start) up to place `to` into names and
// entries. A part of a split folder (bSplit) checks that the places rise, as they do in a
// hash-ordered folder; false when they did not or the folder could not be read.
bool CFolderListing::ReadRange(int fd, int64_t from, int64_t to, bool bSplit, bool bFiles, bool bFolders, char* batch)
{
    if (from != 0 && ::lseek(fd, from, SEEK_SET) != from)
        return false;
    int64_t place = from;
    for (;;) {
        const ssize_t got = ::getdents64(fd, batch, kListingBatchBytes);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(batch + at);
            at += entry->d_reclen;
            if (place >= to)
                return true;
            if (bSplit && entry->d_off < place)
                return false;
            place = entry->d_off;
            const char* name = entry->d_name;
            const size_t length = ::strlen(name);
            if (length == 0 || name[0] == '.' || name[length - 1] == '~' || length >= kFolderBit
                || (length > 4 && std::memcmp(name + length - 4, ".tmp", 4) == 0 && IsOwnWrite({name, length})))
                continue;
            bool link = entry->d_type == DT_LNK;
            bool isFolder = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            if (link || entry->d_type == DT_UNKNOWN) {
                struct stat own {};
                struct stat target {};
                link = ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
                const bool known = ::fstatat(fd, name, &target, 0) == 0;
                isFolder = known && S_ISDIR(target.st_mode);
                isFile = known && S_ISREG(target.st_mode);
            }
            // A link to a folder is never entered.
            const bool wanted = isFolder ? !link && bFolders : isFile && bFiles;
            if (!wanted)
                continue;
            m_entries.push_back({{BigEndianKey(name, length, 0), BigEndianKey(name, length, 8)},
                                 static_cast<uint32_t>(m_names.size()),
                                 static_cast<uint32_t>(length) | (isFolder ? kFolderBit : 0u)});
            m_names.append(name, length);
        }
    }
}

void CFolderListing::Read(const QByteArray& native, bool bFiles, bool bFolders)
{
    m_names.clear();
    m_entries.clear();
    // The folder is read entry by entry with the kind the directory gives, so that a large
    // gallery costs one pass and no status call for its plain files and folders; links and
    // entries of unknown kind ask the file system.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The entries come in large batches into buffers each thread keeps, one for a second
    // reader: fewer calls into the system for a folder of thousands.
    thread_local std::unique_ptr<char[]> t_batches[2];
    auto batch = [](int reader) {
        if (!t_batches[reader])
            t_batches[reader] = std::make_unique<char[]>(kListingBatchBytes);
        return t_batches[reader].get();
    };
    bool whole = true;
    if (CanSplitFolder(fd)) {
        // The upper half of the hash range on a second thread, with a reader of its own.
        CFolderListing upper;
        bool upperRead = false;
        const int upperFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::thread second;
        if (upperFd >= 0) {
            try {
                // A failure there (no memory) only makes the folder read whole here.
                second = std::thread([&, upperBatch = batch(1)] {
                    try {
                        upperRead = upper.ReadRange(upperFd, kHashMiddle, INT64_MAX, true, bFiles, bFolders, upperBatch);
                    } catch (const std::exception&) {
                        upperRead = false;
                    }
                });
            } catch (const std::exception&) {
                // No second thread: the folder is read whole.
            }
        }
        if (second.joinable()) {
            // The second reader is waited for on every way out, a failure here included.
            struct CJoin {
                std::thread& thread;
                ~CJoin() { thread.join(); }
            };
            bool lowerRead = false;
            {
                const CJoin join{second};
                lowerRead = ReadRange(fd, 0, kHashMiddle, true, bFiles, bFolders, batch(0));
            }
            if (lowerRead && upperRead) {
                whole = false;
                const uint32_t base = static_cast<uint32_t>(m_names.size());
                m_names += upper.m_names;
                for (Entry entry : upper.m_entries) {
                    entry.offset += base;
                    m_entries.push_back(entry);
                }
            } else {
                m_names.clear();
                m_entries.clear();
                ::lseek(fd, 0, SEEK_SET);
            }
        }
        if (upperFd >= 0)
            ::close(upperFd);
    }
    if (whole)
        ReadRange(fd, 0, INT64_MAX, false, bFiles, bFolders, batch(0));
    ::close(fd);
    Sort();
}

void CFolderListing::Sort()
{
    // Names whose first 16 bytes are the same: the rest decides (an empty rest sorts first).
    auto tailLess = [this](const Entry& a, const Entry& b) {
        const std::string_view nameA = NameOf(a);
        const std::string_view nameB = NameOf(b);
        return nameA.substr(std::min<size_t>(16, nameA.size())) < nameB.substr(std::min<size_t>(16, nameB.size()));
    };
    auto keyLess = [](const Entry& a, const Entry& b) {
        return a.key[0] != b.key[0] ? a.key[0] < b.key[0] : a.key[1] < b.key[1];
    };
    const size_t count = m_entries.size();
    if (count < 256) {
        std::sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
            if (a.key[0] != b.key[0] || a.key[1] != b.key[1])
                return keyLess(a, b);
            return tailLess(a, b);
        });
        return;
    }
    // A large folder: a stable counting sort per key byte, last byte first, which passes over
    // the bytes every name has alike (a shared start, a common ending). Names of a folder
    // mostly differ in a few bytes, so this takes a few passes where a comparison sort takes a
    // dozen comparisons per name.
    auto byteOf = [](const Entry& entry, int position) {
        return static_cast<unsigned>(
            (position < 8 ? entry.key[0] >> (8 * (7 - position)) : entry.key[1] >> (8 * (15 - position))) & 0xFF);
    };
    // A byte that every name has alike is one whose bits are all set or all clear in every key.
    uint64_t allSet[2] = {~uint64_t{0}, ~uint64_t{0}};
    uint64_t anySet[2] = {0, 0};
    for (const Entry& entry : m_entries)
        for (int word = 0; word < 2; ++word) {
            allSet[word] &= entry.key[word];
            anySet[word] |= entry.key[word];
        }
    std::vector<int> varying;
    for (int position = 15; position >= 0; --position) {
        const int word = position / 8;
        const int shift = 8 * (7 - position % 8);
        if (((allSet[word] ^ anySet[word]) >> shift & 0xFF) != 0)
            varying.push_back(position);
    }
    std::vector<std::array<uint32_t, 256>> counts(varying.size());
    for (auto& table : counts)
        table.fill(0);
    for (const Entry& entry : m_entries)
        for (size_t pass = 0; pass < varying.size(); ++pass)
            ++counts[pass][byteOf(entry, varying[pass])];
    std::vector<Entry> other(count);
    for (size_t pass = 0; pass < varying.size(); ++pass) {
        const int position = varying[pass];
        std::array<uint32_t, 256>& table = counts[pass];
        uint32_t sum = 0;
        for (uint32_t& slot : table) {
            const uint32_t here = slot;
            slot = sum;
            sum += here;
        }
        for (const Entry& entry : m_entries)
            other[table[byteOf(entry, position)]++] = entry;
        m_entries.swap(other);
    }
    // Runs of equal keys: only names of more than 16 bytes can share a key.
    for (size_t from = 0; from < count;) {
        size_t to = from + 1;
        while (to < count && m_entries[to].key[0] == m_entries[from].key[0] && m_entries[to].key[1] == m_entries[from].key[1])
            ++to;
        if (to - from > 1)
            std::sort(m_entries.begin() + static_cast<std::ptrdiff_t>(from), m_entries.begin() + static_cast<std::ptrdiff_t>(to),
                      tailLess);
        from = to;
    }
}

template <class Visit>
void CFolderListing::ForEach(Visit&& visit) const
{
    std::vector<QChar> wide;
    for (const Entry& entry : m_entries) {
        const std::string_view name = NameOf(entry);
        const bool isFolder = (entry.length & kFolderBit) != 0;
        // Names of plain ASCII read back as themselves; others must survive the round trip
        // through the file name encoding, or they could not be opened again by their text.
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            wide.resize(name.size());
            std::transform(name.begin(), name.end(), wide.begin(), [](char c) { return QChar(static_cast<char16_t>(c)); });
            visit(QString::fromRawData(wide.data(), static_cast<qsizetype>(wide.size())), isFolder);
            continue;
        }
        const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes)
            continue;
        visit(text, isFolder);
    }
}

} // namespace

void CGalleryBar::ListGalleryFolder(const QString& folder, QStringList* pFiles, QStringList* pFolders)
{
    CFolderListing listing;
    listing.Read(QFile::encodeName(folder), pFiles != nullptr, pFolders != nullptr);
    if (pFiles != nullptr)
        pFiles->reserve(pFiles->size() + static_cast<qsizetype>(listing.Count()));
    listing.ForEach([&](const QString& name, bool isFolder) {
        // A deep copy: the name handed over may be lent.
        (isFolder ? pFolders : pFiles)->push_back(QString(name.constData(), name.size()));
    });
}

BOOL CGalleryBar::ScanGalleryFolders(CGalleryScan& scan) const
{
    scan = {};
    scan.time = std::chrono::system_clock::now();
    bool purge = false;
    {
        std::lock_guard lock(m_lock);
        purge = m_bPurge != FALSE;
    }
    const QString main = m_strMainFolder;
    const QString source = m_strSourceFolder;
    auto* self = const_cast<CGalleryBar*>(this);
    // The accepted names of one folder; in the main folder the unwanted preview files go.
    auto namesOf = [&](const QString& folder, bool bMain, QStringList* pFolders) {
        CFolderListing listing;
        listing.Read(QFile::encodeName(folder), true, pFolders != nullptr);
        QString names, previews;
        // The accepted names are written by their characters into room for them all (a name
        // does not grow in decoding), so that no name is a string of its own; the name handed
        // over may be lent, and a string taken over whole would point at the listing's buffer.
        names.resize(static_cast<qsizetype>(listing.TotalLength() + listing.Count()));
        QChar* out = names.data();
        qsizetype used = 0;
        listing.ForEach([&](const QString& file, bool isFolder) {
            if (isFolder)
                pFolders->push_back(QString(file.constData(), file.size()));
            else if (self->IsGalleryFile(file)) {
                if (used + file.size() + 1 > names.size()) {
                    names.resize(std::max(2 * names.size(), used + file.size() + 1));
                    out = names.data();
                }
                std::copy(file.constBegin(), file.constEnd(), out + used);
                used += file.size();
                out[used++] = QLatin1Char('\n');
            }
            else if (bMain && file.endsWith(QStringLiteral(".gpi"), Qt::CaseInsensitive)
                     && (!file.startsWith(QLatin1Char('@')) || purge))
                previews += file + QLatin1Char('\n');
        });
        names.truncate(used);
        self->PostScan(names);
        if (!previews.isEmpty()) {
            // The purge reads the flag that the scan took.
            PurgePreviewFiles(previews, names, folder);
        }
        return names;
    };
    if (!m_bSubfolders) {
        CGalleryScan::Folder entry;
        entry.names = namesOf(main, true, nullptr);
        if (!source.isEmpty())
            entry.sourceNames = namesOf(source, false, nullptr);
        scan.folders.push_back(std::move(entry));
        scan.watchFolders.push_back(main);
        return StopRequested() ? FALSE : TRUE;
    }
    std::set<std::pair<dev_t, ino_t>> visited;
    // Pre-order: a folder's own category, then its subfolders' categories, at any depth.
    std::function<bool(const QString&, const QString&, int)> walk = [&](const QString& relative, const QString& name,
                                                                         int depth) {
        if (StopRequested())
            return false;
        struct stat info {};
        const QString mainFolder = main + relative;
        if (::stat(QFile::encodeName(mainFolder).constData(), &info) == 0) {
            if (!visited.insert({info.st_dev, info.st_ino}).second)
                return true;
            scan.watchFolders.push_back(mainFolder);
        }
        QStringList folders;
        CGalleryScan::Folder entry;
        entry.name = name;
        entry.folder = relative;
        entry.names = namesOf(mainFolder, true, &folders);
        if (!source.isEmpty()) {
            QStringList sourceFolders;
            entry.sourceNames = namesOf(source + relative, false, &sourceFolders);
            for (const QString& folder : sourceFolders)
                if (!folders.contains(folder))
                    folders.push_back(folder);
            folders.sort();
        }
        if (!entry.names.isEmpty() || !entry.sourceNames.isEmpty())
            scan.folders.push_back(std::move(entry));
        if (depth >= kMaxCategoryDepth)
            return true;
        for (const QString& folder : folders)
            if (!walk(relative + folder + QLatin1Char('/'), folder, depth + 1))
                return false;
        return true;
    };
    return walk(QString(), QStringLiteral("General"), 0) ? TRUE : FALSE;
}

BOOL CGalleryBar::ApplyScan(const CGalleryScan& scan)
{
    if (IsMouseCaptured())
        return FALSE;
    auto sync = [this, &scan](CGalleryBox* list, const CGalleryScan::Folder& entry) {
        list->SourceItems = FALSE;
        OnSyncItems(list, entry.names, &scan.touched);
        if (!m_strSourceFolder.isEmpty()) {
            list->SourceItems = TRUE;
            OnSyncItems(list, entry.sourceNames, &scan.touched);
        }
    };
    if (!m_bTabs) {
        if (m_pList != nullptr && !scan.folders.empty())
            sync(m_pList, scan.folders.front());
    } else {
        auto findList = [this](const QString& folder) -> CGalleryBox* {
            for (CGalleryBox* existing : Lists())
                if (existing->Folder.compare(folder, Qt::CaseInsensitive) == 0)
                    return existing;
            return nullptr;
        };
        for (const CGalleryScan::Folder& entry : scan.folders) {
            CGalleryBox* list = findList(entry.folder);
            if (list == nullptr) {
                OnAddCategory(&entry.name, &entry.folder);
                list = findList(entry.folder);
            }
            if (list != nullptr)
                sync(list, entry);
        }
        // Categories whose folders are gone or hold no items any more.
        for (int i = m_wndTabs.GetItemCount() - 1; i >= 0; --i) {
            auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(i));
            if (list == nullptr)
                continue;
            const bool kept = std::any_of(scan.folders.begin(), scan.folders.end(), [list](const auto& entry) {
                return entry.folder.compare(list->Folder, Qt::CaseInsensitive) == 0;
            });
            if (!kept)
                OnRemoveCategory(i);
        }
        if (m_pList == nullptr && m_wndTabs.GetItemCount() > 0)
            OnAddCategory(nullptr, nullptr);
    }
    std::lock_guard lock(m_lock);
    m_timeLastScan = scan.time;
    m_bPurge = FALSE;
    return TRUE;
}

void CGalleryBar::ListFolderOnce(std::vector<QString>* pWatchFolders)
{
    if (m_hChange < 0)
        return;
    CGalleryScan scan;
    ScanGalleryFolders(scan);
    ApplyScan(scan);
    if (pWatchFolders != nullptr)
        *pWatchFolders = std::move(scan.watchFolders);
}

// ---- Thread ---------------------------------------------------------------------------------

static void GalleryThreadProc(CGalleryBar* pBar, std::shared_ptr<CGalleryWorker> worker)
{
    t_pCurrentWorker = worker.get();
    pBar->WorkerLoop(worker);
    t_pCurrentWorker = nullptr;
    {
        std::lock_guard lock(worker->endLock);
        worker->bEnded = true;
    }
    worker->endSignal.notify_all();
}

void CGalleryBar::StartWorker()
{
    if (m_hChange < 0 || !m_hWake || !m_hReply) {
        ListFolderOnce();
        return;
    }
    auto worker = std::make_shared<CGalleryWorker>();
    worker->mainWatch = m_nMainWatch;
    worker->mainFolder = m_strMainFolder;
    worker->hWake = m_hWake;
    worker->hReply = m_hReply;
    worker->hChange = m_hChange;
    m_pWorker = worker;
    try {
        worker->thread = std::thread(GalleryThreadProc, this, worker);
    } catch (const std::system_error&) {
        worker->hChange = -1;
        m_pWorker.reset();
    }
    // The first scan, on this thread, while the worker starts. Its folders are handed over on
    // every path out, so that the worker never waits for a scan that has ended.
    std::vector<QString> watchFolders;
    struct CHandOver {
        CGalleryWorker& worker;
        std::vector<QString>& folders;
        ~CHandOver()
        {
            {
                std::lock_guard lock(worker.firstScanLock);
                worker.firstWatchFolders = std::move(folders);
                worker.bFirstScanDone = true;
            }
            worker.firstScanSignal.notify_all();
        }
    } handOver{*worker, watchFolders};
    ListFolderOnce(&watchFolders);
}

void CGalleryBar::StopWorker()
{
    std::shared_ptr<CGalleryWorker> worker = std::move(m_pWorker);
    if (worker) {
        worker->bStop = true;
        worker->hReply->Set();
        {
            std::lock_guard firstScan(worker->firstScanLock);
        }
        worker->firstScanSignal.notify_all();
        std::unique_lock lock(worker->endLock);
        const bool ended = worker->endSignal.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                                      [&worker] { return worker->bEnded; });
        lock.unlock();
        if (ended) {
            worker->thread.join();
        } else {
            // Never killed: it keeps what it shares alive and ends by itself.
            MessageBeep(MB_OK);
            worker->thread.detach();
        }
    } else if (m_hChange >= 0) {
        ::close(m_hChange);
    }
    m_hChange = -1;
    for (UINT message : {AddCategoryMessage(), RemoveCategoryMessage(), SyncItemsMessage(), PreviewReadyMessage(),
                         ApplyScanMessage()})
        QCoreApplication::removePostedEvents(this, static_cast<int>(message));
    {
        std::lock_guard guard(m_lock);
        m_nWantedPreview = -1;
        m_nCurrentPreview = -1;
    }
    StopPreview();
    m_hReply.reset();
    m_hWake.reset();
}

BOOL CGalleryBar::CallUiThread(UINT message, WPARAM wParam, LPARAM lParam)
{
    CGalleryWorker* worker = t_pCurrentWorker;
    if (worker == nullptr || worker->bStop)
        return FALSE;
    PostMessage(this, message, wParam, lParam);
    worker->hReply->Wait(-1);
    return worker->bStop ? FALSE : TRUE;
}

int CGalleryBar::NextFrameTimeout(int64_t nowMs, int64_t& dueMs, int periodMs)
{
    if (dueMs == 0) {
        dueMs = nowMs + periodMs;
        return periodMs;
    }
    const int64_t base = std::max(nowMs, dueMs);
    int64_t timeout = dueMs + periodMs - base;
    if (timeout < 1)
        timeout = 1;
    dueMs = base + timeout;
    return static_cast<int>(timeout);
}

void CGalleryBar::NextFrame(int nFrames, int& nFrame, int& nDirection)
{
    if (nFrames <= 1) {
        nFrame = 0;
        return;
    }
    if (nDirection == 0)
        nDirection = 1;
    if (nDirection > 0) {
        if (++nFrame >= nFrames) {
            nDirection = -1;
            nFrame = nFrames - 2;
        }
    } else if (--nFrame < 0) {
        nDirection = 1;
        nFrame = 1;
    }
}

void CGalleryBar::WorkerLoop(const std::shared_ptr<CGalleryWorker>& worker)
{
    LowerCurrentThreadPriority(4);
    std::set<QString> watched;
    auto updateWatches = [&](const CGalleryScan& scan) {
        std::set<QString> wanted;
        for (const QString& folder : scan.watchFolders)
            wanted.insert(folder);
        for (auto it = worker->watches.begin(); it != worker->watches.end();) {
            if (wanted.count(it->second) == 0) {
                inotify_rm_watch(worker->hChange, it->first);
                watched.erase(it->second);
                it = worker->watches.erase(it);
            } else {
                ++it;
            }
        }
        for (const QString& folder : wanted) {
            if (watched.count(folder) != 0)
                continue;
            QString path = folder;
            if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            // A refused watch (the limit) leaves that folder to the next rescan.
            const int wd = inotify_add_watch(worker->hChange, QFile::encodeName(path).constData(), kGalleryWatchMask);
            if (wd >= 0) {
                // The main folder's watch made before the thread returns the same descriptor.
                worker->watches[wd] = folder;
                watched.insert(folder);
            }
        }
    };
    QSet<QString> touched;  // written since the last applied scan
    // Scans and has the window apply it, repeating while the mouse is held.
    auto scanAndApply = [&]() -> bool {
        CGalleryScan scan;
        if (!ScanGalleryFolders(scan))
            return false;
        updateWatches(scan);
        scan.touched = touched;
        while (!worker->bStop) {
            if (!CallUiThread(ApplyScanMessage(), 0, reinterpret_cast<LPARAM>(&scan)))
                return false;
            if (scan.bApplied) {
                touched.clear();
                return true;
            }
            worker->hReply->Wait(kRepeatMs);
        }
        return false;
    };
    auto buildAll = [&] {
        while (!worker->bStop && BuildNextThumbnail()) {
        }
    };
    {
        // The first scan runs on the window's thread; the watches follow the folders it lists.
        // A name made since it began is seen by the main folder's watch, which the window made
        // before that scan (a first scan that could not be applied is repeated on the wake).
        // That watch is widened here to written files while the window lists the folder, before
        // any preview is built.
        CGalleryScan scan;
        if (worker->mainWatch >= 0) {
            QString path = worker->mainFolder;
            if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            worker->watches[worker->mainWatch] = worker->mainFolder;
            watched.insert(worker->mainFolder);
            // The same folder gives the same descriptor; one made since in its place, a new one.
            const int wd = inotify_add_watch(worker->hChange, QFile::encodeName(path).constData(), kGalleryWatchMask);
            if (wd >= 0)
                worker->watches[wd] = worker->mainFolder;
        }
        {
            std::unique_lock lock(worker->firstScanLock);
            worker->firstScanSignal.wait(lock, [&worker] { return worker->bFirstScanDone || worker->bStop; });
            scan.watchFolders = std::move(worker->firstWatchFolders);
        }
        updateWatches(scan);
    }
    buildAll();
    while (!worker->bStop) {
        int timeout = -1;
        if (m_nWantedPreview != -1 && m_nCurrentPreview == m_nWantedPreview && m_nFrames > 0)
            timeout = NextFrameTimeout(NowMs(), m_dwNextFrame, m_nFramePeriod);
        pollfd fds[3] = {{worker->hChange, POLLIN, 0}, {worker->hWake->GetFd(), POLLIN, 0},
                         {worker->hReply->GetFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeout);
        if (worker->bStop)
            break;
        if (ready < 0)
            continue;
        if ((fds[0].revents & POLLIN) != 0) {
            if (DrainWatch(worker->hChange, worker->watches, &touched)) {
                // A burst of changes is taken together.
                worker->hReply->Wait(kChangeFoldMs);
                if (worker->bStop)
                    break;
                DrainWatch(worker->hChange, worker->watches, &touched);
                scanAndApply();
                buildAll();
            }
        } else if ((fds[1].revents & POLLIN) != 0) {
            worker->hWake->TryWait();
            bool due = false;
            {
                std::lock_guard lock(m_lock);
                due = m_timeLastScan == std::chrono::system_clock::time_point{};
            }
            if (due)
                scanAndApply();
            buildAll();
            if (worker->bStop)
                break;
            if (m_nWantedPreview != m_nCurrentPreview) {
                if (m_nCurrentPreview != -1) {
                    CGalleryItem* shown = m_nDirection != 0 ? m_pAnimatedItem : nullptr;
                    StopPreview();
                    m_nCurrentPreview = -1;
                    if (shown != nullptr && !worker->bStop)
                        CallUiThread(PreviewReadyMessage(), 1, reinterpret_cast<LPARAM>(shown));
                } else {
                    worker->hReply->Wait(kHoverDelayMs);
                    if (worker->bStop)
                        break;
                }
                {
                    std::lock_guard lock(m_lock);
                    m_nCurrentPreview = m_nWantedPreview.load();
                    m_pAnimatedItem = m_pWantedItem;
                }
                m_dwNextFrame = 0;
                if (m_nCurrentPreview != -1 && !PrepareAnimation()) {
                    StopPreview();
                }
            }
        } else if ((fds[2].revents & POLLIN) != 0) {
            worker->hReply->TryWait();
        } else if (ready == 0) {
            StepAnimation();
        }
    }
    if (m_nCurrentPreview != -1 && !worker->bStop)
        StopPreview();
}

void CGalleryBar::StepAnimation()
{
    if (m_nWantedPreview == -1 || m_pAnimatedItem == nullptr)
        return;
    int frame = m_nFrame;
    if (m_nFrames > 1) {
        NextFrame(m_nFrames, frame, m_nDirection);
        m_nFrame = frame;
    } else {
        if (m_nDirection == 0)
            m_nDirection = 1;
        QImage frames;
        {
            std::lock_guard lock(m_lock);
            frames = m_bmpFrames.copy();
        }
        AnimatePreview(0, &frames, QRect(QPoint(0, 0), m_sizeFrame));
        std::lock_guard lock(m_lock);
        m_bmpFrames = frames;
    }
    CallUiThread(PreviewReadyMessage(), 0, reinterpret_cast<LPARAM>(m_pAnimatedItem));
}

BOOL CGalleryBar::PrepareAnimation()
{
    ++g_nGalleryBusy;
    int count = 0;
    try {
        count = StartPreview();
    } catch (const std::exception&) {
        count = 0;
    }
    --g_nGalleryBusy;
    if (count == 0 || StopRequested() || m_nWantedPreview != m_nCurrentPreview || m_nFrames == 0)
        return FALSE;
    const QSize frameSize = m_sizeFrame;
    if (frameSize.isEmpty())
        return FALSE;
    QImage frames(frameSize.width() * m_nFrames, frameSize.height(), QImage::Format_RGB32);
    if (frames.isNull())
        return FALSE;
    frames.fill(Qt::black);
    QRect rect(QPoint(0, 0), frameSize);
    for (int i = 0; i < m_nFrames && m_nWantedPreview == m_nCurrentPreview && !StopRequested(); ++i) {
        if (!AnimatePreview(i, &frames, rect))
            break;
        rect.translate(frameSize.width(), 0);
    }
    if (m_nWantedPreview != m_nCurrentPreview || StopRequested())
        return FALSE;
    std::lock_guard lock(m_lock);
    m_bmpFrames = frames;
    m_nFrame = 0;
    m_nDirection = 0;
    return TRUE;
}

QImage CGalleryBar::MakePlaceholder(int nWidth, int nHeight, bool bMissing) const
{
    // Bitmap 165 holds two pictures side by side on maroon: an unreadable file on the left, a
    // missing one on the right. The maroon takes the list's background of each state.
    static const QImage pictures = LoadBitmapResource(IDB_GALLERY_PLACEHOLDER).convertToFormat(QImage::Format_RGB32);
    const QPalette palette = QGuiApplication::palette();
    const int width = std::max(1, nWidth);
    const int height = std::max(1, nHeight);
    const int states = m_bTwoState ? 2 : 1;
    QImage image(width, height * states, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int side = pictures.height();
    const QImage picture = pictures.isNull() ? QImage() : pictures.copy(bMissing ? side : 0, 0, side, side);
    const QRgb maroon = qRgb(128, 0, 0);
    for (int state = 0; state < states; ++state) {
        const QColor back = palette.color(state == 0 ? QPalette::Base : QPalette::Highlight);
        const QRect area(0, state * height, width, height);
        QImage shown = picture;
        for (int y = 0; y < shown.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if (row[x] == maroon)
                    row[x] = back.rgb();
        }
        QPainter painter(&image);
        painter.fillRect(area, back);
        if (shown.isNull())
            continue;
        // Centred at its own size, or shrunk to fit a smaller preview.
        const QSize size = side <= width && side <= height ? QSize(side, side) : shown.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.left() + (width - size.width()) / 2, area.top() + (height - size.height()) / 2, size.width(),
                           size.height());
        painter.drawImage(target, shown);
    }
    return image;
}

BOOL CGalleryBar::BuildNextThumbnail()
{
    std::shared_ptr<CGalleryItem> item;
    QImage old;
    void* data = nullptr;
    QSize size;
    QString path;
    bool fastLoad = false;
    {
        std::lock_guard lock(m_lock);
        CGalleryItem* next = NextItemWithoutThumbnail();
        if (next == nullptr)
            return FALSE;
        auto it = std::find_if(m_items.begin(), m_items.end(), [next](const auto& held) { return held.get() == next; });
        if (it == m_items.end())
            return FALSE;
        item = *it;
        old = item->hPreview;
        data = item->pData;
        item->pData = nullptr;
        size = m_sizePreview;
        path = item->strPath;
        fastLoad = m_bFastLoad != FALSE;
    }
    ++g_nGalleryBusy;
    QImage bitmap;
    bool fromFile = false;
    BOOL write = TRUE;
    try {
        if (data == nullptr)
            data = AllocItemData();
        if (fastLoad && old.isNull()) {
            const PreviewItemReader reader = [this, data](CBinaryReader& in) { SerializeItemData(data, &in, nullptr); };
            bitmap = ReadPreviewBitmap(path, &reader);
            fromFile = !bitmap.isNull();
        }
        if (bitmap.isNull())
            bitmap = MakeThumbnail(path, size.width(), size.height(), data, old, &write);
    } catch (const std::exception&) {
        bitmap = QImage();
    }
    --g_nGalleryBusy;
    if (StopRequested()) {
        FreeItemData(data);
        return FALSE;
    }
    std::unique_lock lock(m_lock);
    if (size != m_sizePreview || std::none_of(m_items.begin(), m_items.end(), [&item](const auto& held) {
            return held == item;
        })) {
        // Built for another size, or the item left the lists meanwhile.
        FreeItemData(data);
        return TRUE;
    }
    if (bitmap.isNull()) {
        std::error_code ec;
        bitmap = MakePlaceholder(size.width(), size.height(),
                                 !fs::exists(fs::path(QFile::encodeName(path).toStdString()), ec));
        FreeItemData(data);
        data = nullptr;
        write = FALSE;
    }
    if (item->pData != nullptr)
        FreeItemData(item->pData);
    item->hPreview = bitmap;
    item->pData = data;
    lock.unlock();
    if (fastLoad && !fromFile && write) {
        const PreviewItemWriter writer = [this, data](CBinaryWriter& out) { SerializeItemData(data, nullptr, &out); };
        WritePreviewBitmap(path, bitmap, &writer);
    }
    return CallUiThread(PreviewReadyMessage(), 1, reinterpret_cast<LPARAM>(item.get()));
}

// ---- Window side of the previews ------------------------------------------------------------

void CGalleryBar::OnPreviewReady(int nFlag, CGalleryItem* pItem)
{
    std::unique_lock lock(m_lock);
    auto it = std::find_if(m_items.begin(), m_items.end(), [pItem](const auto& held) { return held.get() == pItem; });
    if (it == m_items.end())
        return;  // the item was destroyed after the request was posted
    auto entryOf = [](CGalleryItem* item) {
        const qsizetype slash = item->strPath.lastIndexOf(QLatin1Char('/'));
        return item->pList != nullptr ? item->pList->FindStringExact(item->strPath.mid(slash + 1)) : -1;
    };
    if (pItem->pList == m_pList && m_pList != nullptr && !pItem->hPreview.isNull()) {
        const int index = entryOf(pItem);
        if (index >= 0) {
            const QRect cell = m_pList->GetItemRect(index);
            m_pList->update(QRect(cell.topLeft() + QPoint(4, 4), m_sizePreview));
            if (index == m_pList->GetCurSel() && pItem != m_pCurrentItem && pItem->pData != nullptr) {
                m_pCurrentItem = pItem;
                SetCurrentItem(pItem);
            }
        }
    }
    if (nFlag == 1) {
        int count = static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                                   [](const auto& held) { return !held->hPreview.isNull(); }));
        std::vector<std::pair<CGalleryItem*, int>> dropped;
        for (auto at = m_items.rbegin(); count > m_nMaxPreviews && at != m_items.rend(); ++at) {
            CGalleryItem* item = at->get();
            const int index = entryOf(item);
            if (index < 0 || item == m_pCurrentItem)
                continue;
            if (item->pList == m_pList && m_pList != nullptr
                && m_pList->GetItemRect(index).intersects(m_pList->ClientArea()))
                continue;
            if (!item->hPreview.isNull())
                --count;
            dropped.emplace_back(item, index);
        }
        for (const auto& [item, index] : dropped) {
            item->pList->SetItem(index, nullptr);
            FreeItem(item, TRUE);
        }
    }
    lock.unlock();
    if (g_nGalleryBusy == 0)
        if (QWidget* frame = AfxGetMainWnd())
            PostMessage(frame, GetIdleUpdateMessage(), 1, 0);
}
