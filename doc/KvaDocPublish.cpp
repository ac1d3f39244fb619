// The document's scene-information, publish and post commands: File > Info..., File >
// Publish... and File > Post To Web..., with the page template and the posting folder.
#include "doc/KvaDocPublish.h"

#include "doc/KvaDoc.h"
#include "doc/PublishDialog.h"
#include "doc/SceneInfoSheet.h"
#include "doc/SceneIoLock.h"
#include "doc/ShowSaveError.h"
#include "doc/WriteSceneFile.h"
#include "libs/webpost/WebPost.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QWidget>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a new string one UTF-16 unit at a time, so an "&" that comes from a replacement is not
// escaped again: "a<b" gives "a&lt;b". Text that is already escaped does change: "&lt;" becomes
// "&amp;lt;". The single quote is left alone, so a template that puts a field inside an attribute
// must use double quotes around it.
QString EscapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString ShortDate(std::time_t now)
{
    // localtime_r fills our own structure instead of the shared static one that localtime returns.
    // The date is the local day, with a two-digit year. "12/31/24" takes 8 characters and the
    // terminator, well within the 16 bytes.
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16] = {};
    std::strftime(text, sizeof text, "%m/%d/%y", &parts);
    return QString::fromLatin1(text);
}

// Removes everything inside the open folder descriptor, without following links.
bool DeleteFolderContents(int folder, int depth)
{
    // Each level keeps one descriptor open while its subfolders are emptied, so the depth limit
    // also bounds the descriptors and stack used. The level that gives up returns false, and its
    // folder then fails to be removed in the caller.
    if (depth > 256)
        return false;
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate is
    // spent on the listing so that the caller's descriptor stays usable for fstatat, openat and
    // unlinkat below.
    const int listing = dup(folder);
    if (listing < 0)
        return false;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return false;
    }
    // The names are collected before anything is deleted, because removing entries during a
    // readdir pass can affect what it returns. It also lets the listing be closed before the
    // recursion starts.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    bool all = true;
    for (const std::string& name : names) {
        struct stat info {};
        // A link is examined as itself, so a link to a folder does not count as a folder here and
        // goes to the plain unlinkat branch, which removes the link and leaves its target.
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry has become a link since fstatat looked
            // at it. Opening relative to the parent's descriptor also keeps the walk in the folder
            // that was opened, even if a path above it is renamed.
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                all = false;
                continue;
            }
            // The recursive call stands first so that it runs even when all is already false. One
            // entry that cannot be deleted does not stop the others from being tried.
            all = DeleteFolderContents(child, depth + 1) && all;
            close(child);
            if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                all = false;
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            all = false;
        }
    }
    return all;
}

} // namespace

QString FillHtmlTemplateText(const QString& tpl, const SceneSummary& summary, const QString& title,
                             const QString& fileName, const QString& filePath, std::time_t now)
{
    // Turns the text between two percent signs into its replacement. An empty keyword comes from
    // "%%", and an unknown one returns an empty string, so the field disappears from the page. The
    // date goes in unescaped because it holds just digits and slashes.
    const auto valueOf = [&](const QString& keyword) -> QString {
        const auto is = [&](const char* name) { return keyword.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (keyword.isEmpty())
            return QStringLiteral("%");
        if (is("Title"))
            return EscapeHtml(summary.title.isEmpty() ? title : summary.title);
        if (is("FileName"))
            return EscapeHtml(fileName);
        if (is("FileTitle"))
            return EscapeHtml(title);
        if (is("FilePath"))
            return EscapeHtml(filePath);
        if (is("Author"))
            return EscapeHtml(summary.author);
        if (is("Company"))
            return EscapeHtml(summary.company);
        if (is("Comments"))
            return EscapeHtml(summary.comments);
        if (is("Version"))
            return EscapeHtml(summary.version);
        if (is("Date"))
            return ShortDate(now);
        return {};
    };
    QString out;
    out.reserve(tpl.size());
    qsizetype pos = 0;
    // Each turn copies the plain text up to the next point of interest and moves pos past what was
    // handled, so text put in for a field is never scanned for further fields. A title of
    // "%Author%" therefore appears literally.
    while (pos < tpl.size()) {
        const qsizetype percent = tpl.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            out += QStringView(tpl).mid(pos);
            break;
        }
        // A comment that opens before the next percent sign is copied whole, and the search then
        // starts again after it. If it has no "->", it is not treated as a comment and its percent
        // signs are handled as usual. The ordinary "<!--" and "-->" match too, since they contain
        // the shorter marks.
        const qsizetype open = tpl.indexOf(QLatin1String("<!-"), pos);
        if (open >= 0 && open < percent) {
            const qsizetype close = tpl.indexOf(QLatin1String("->"), open + 3);
            if (close >= 0) {
                out += QStringView(tpl).mid(pos, close + 2 - pos);
                pos = close + 2;
                continue;
            }
        }
        out += QStringView(tpl).mid(pos, percent - pos);
        // Two percent signs fewer than 17 characters apart always form a field, even in running
        // text: "50% off, 20% more" has the 8-character keyword " off, 20", which is unknown, so
        // the result is "50 more". Such a template needs "%%" for each literal sign.
        const qsizetype next = tpl.indexOf(QLatin1Char('%'), percent + 1);
        if (next < 0 || next - percent - 1 >= 16) {
            // A lone "%" is dropped; so is the first of two that enclose no keyword.
            pos = percent + 1;
            continue;
        }
        out += valueOf(tpl.mid(percent + 1, next - percent - 1));
        pos = next + 1;
    }
    return out;
}

void FillHtmlTemplate(QString& out, const CRootNode* root, const QString& title, const QString& fileName,
                      const QString& filePath, std::time_t now)
{
    out = FillHtmlTemplateText(CKvaDoc::s_strHtmlTemplate, ParseSummary(root), title, fileName, filePath, now);
}

BOOL DeleteFolderTree(const QString& folder)
{
    // encodeName gives the path in the bytes the file system calls expect. If the path itself is a
    // link, O_NOFOLLOW makes the open fail and the result is FALSE with nothing deleted.
    const QByteArray path = QFile::encodeName(folder);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    // The result is not needed: rmdir refuses a folder that is not empty, so anything left behind
    // shows up as FALSE below.
    DeleteFolderContents(fd, 0);
    close(fd);
    return rmdir(path.constData()) == 0 ? TRUE : FALSE;
}

QString MakePostingFolder()
{
    // mkdtemp replaces the six X's in place and creates the folder in the same step, so it needs a
    // writable buffer, and the pattern holds the real name afterwards.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vireon-post-XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

// ---- the commands -------------------------------------------------------------------------

void CKvaDoc::OnFileInfo()
{
    if (m_pRoot == nullptr)
        return;
    // Copies of both texts are taken before the sheet runs, to compare with afterwards. They are
    // optionals, so a text that was absent and is now present but empty counts as a change.
    const std::optional<std::string> titleBefore = m_pRoot->GetTitleText();
    const std::optional<std::string> summaryBefore = m_pRoot->GetSummaryText();
    CSceneInfoSheet sheet(this, AfxGetMainWnd());
    if (sheet.DoModal() != IDOK)
        return;
    // An OK that changed nothing leaves the document as it was.
    if (m_pRoot->GetTitleText() == titleBefore && m_pRoot->GetSummaryText() == summaryBefore) {
        UpdateFrameCounts();
        return;
    }
    // The summary went into the scene: it is saved with it, and the title shows it at once.
    m_bChangedOutside = TRUE;
    SetModifiedFlag(TRUE);
    UpdateFrameCounts();
}

void CKvaDoc::OnFilePublish()
{
    if (m_pRoot == nullptr)
        return;
    CPublishDialog dialog(AfxGetMainWnd());
    // Just the last extension is cut, so the title "house.v2.wrl" proposes "house.v2.wrl" again.
    // The dialog cuts at the first dot for its subfolder, which is then "house".
    QString name = GetTitle();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    dialog.SetSceneName(name + QStringLiteral(".wrl"));
    // The setting gives the box its starting state; the choice made in the dialog applies to this
    // publish and is not stored back.
    dialog.m_bCompress = s_nZipPublishes != 0 ? TRUE : FALSE;
    if (dialog.DoModal() != IDOK)
        return;
    SetStatusText(IDS_SAVING_SCENE, TRUE);
    {
        CWaitCursor wait;
        QString target = dialog.GetLocation();
        AppendPathPart(target, dialog.GetSceneName());
        // Bit 1 is always passed, 2 puts the resources in one folder and 4 compresses. Both
        // options together give 7.
        uint32_t flags = 1;
        if (dialog.m_bOneFolder)
            flags |= 2;
        if (dialog.m_bCompress)
            flags |= 4;
        int result;
        {
            // The lock covers the write alone and is released before ShowSaveError, so no message
            // box waits for the user while it is held. An exception becomes -10, which takes the
            // same error path and still lets the status text be restored.
            std::lock_guard guard(SceneIoLock());
            try {
                result = WriteSceneFile(m_pRoot, QFile::encodeName(target).constData(), flags);
            } catch (...) {
                result = -10;
            }
        }
        if (result < 0)
            ShowSaveError(result);
    }
    SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
}

void CKvaDoc::OnFilePostToWeb()
{
    if (m_pRoot == nullptr)
        return;
    SetStatusText(IDS_POSTING_SCENE, TRUE);
    // A folder of our own for each post: the shared temporary folder is open to every user, so
    // a fixed name there could be taken over or planted with links.
    const QString folder = MakePostingFolder();
    if (folder.isEmpty()) {
        AfxMessageBox(IDS_CANT_CREATE_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
        return;
    }
    QString name = GetTitle();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    // The scene's subfolder must stay inside the posting folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(QLatin1Char('/')))
        name = QStringLiteral("Scene");
    const QString subfolder = folder + QLatin1Char('/') + name;
    const QString file = name + QStringLiteral(".wrl");
    bool written = false;
    {
        CWaitCursor wait;
        int result;
        {
            std::lock_guard guard(SceneIoLock());
            try {
                // 5 is the publish command's bit 1 plus its compress bit 4. The one-folder bit is
                // never set here.
                result = WriteSceneFile(m_pRoot, QFile::encodeName(subfolder + QLatin1Char('/') + file).constData(),
                                        s_nZipPublishes ? 5u : 1u);
            } catch (...) {
                result = -10;
            }
        }
        // This result must be tested before the general error check, because here the user may
        // choose to go on with the files that were copied.
        if (result == kSceneWriteNotAllCopied)
            written = AfxMessageBox(IDS_NOT_ALL_FILES_COPIED_CONTINUE, MB_YESNO | MB_ICONQUESTION) == IDYES;
        else if (result < 0)
            ShowSaveError(result);
        else
            written = true;
        if (written) {
            QString page;
            FillHtmlTemplate(page, m_pRoot, GetTitle(), file, subfolder, GetCurrentTime());
            // NewOnly makes the open fail if the page already exists, so a file that the scene
            // write put there under this name is not overwritten. The flush brings buffered write
            // errors out while they can still be reported, and the file closes at the end of this
            // block, before the posting starts.
            QFile out(subfolder + QStringLiteral("/Default.htm"));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly) ||
                out.write(page.toUtf8()) < 0 || !out.flush()) {
                AfxMessageBox(IDS_CANT_CREATE_OUTPUT_FILE, MB_OK | MB_ICONEXCLAMATION);
                written = false;
            }
        }
    }
    if (written) {
        // The outer folder is posted, not the subfolder. The byte array needs a name of its own
        // because paths holds a bare pointer into it for the whole call.
        const QByteArray path = QFile::encodeName(folder);
        const char* paths[] = {path.constData()};
        // The wizard reports its own outcome to the user.
        WpPostA(AfxGetMainWnd(), 1, paths, nullptr, nullptr, nullptr, nullptr, 4);
    }
    // Reached whether the scene was posted, declined or failed to write, so the temporary copy
    // does not stay behind.
    DeleteFolderTree(folder);
    SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
}

void CKvaDoc::OnUpdateSceneCommand(CCmdUI* pCmdUI)
{
    // The same condition that the info, publish and post commands test on entry.
    pCmdUI->Enable(m_pRoot != nullptr);
}
