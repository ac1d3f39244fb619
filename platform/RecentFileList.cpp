/*
 * Keeps a bounded list of paths, newest first, and carries it between memory, the profile and a
 * run of menu items. ReadList fills the list, Add and Remove change it in memory, and a change
 * reaches the profile only when the owner calls WriteList. UpdateMenu shows entry i on the item
 * with command id m_nStartID + i, so the m_nSize ids from the start id on belong to this list.
 */
#include "platform/RecentFileList.h"

#include "platform/CmdTarget.h"
#include "platform/CmdUI.h"
#include "platform/WinApp.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

// A negative size becomes 0, which turns the list off: Add returns at once and ReadList reads
// nothing.
CRecentFileList::CRecentFileList(UINT nStartID, const char* section, const char* entryFormat, int nSize)
    : m_nStartID(nStartID), m_strSection(QString::fromLatin1(section)), m_strEntryFormat(QString::fromLatin1(entryFormat)),
      m_nSize(nSize > 0 ? nSize : 0)
{
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty() || m_nSize == 0)
        return;
    // Taking the path out first makes a repeated Add a move: with A, B, C listed, adding C gives
    // C, A, B and the count stays 3.
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > m_nSize)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_paths.size())
        m_paths.removeAt(nIndex);
}

void CRecentFileList::ReadList(CWinApp& app)
{
    m_paths.clear();
    const QByteArray section = m_strSection.toLatin1();
    for (int i = 0; i < m_nSize; ++i) {
        // Entries are numbered from 1, the list from 0. An empty entry is skipped, so the paths
        // after it move up and the list has no gaps.
        const QByteArray entry = m_strEntryFormat.arg(i + 1).toLatin1();
        const QString path = app.GetProfileString(section.constData(), entry.constData());
        // A path listed twice in an edited profile is kept once, at its first place.
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths.append(path);
    }
}

void CRecentFileList::WriteList(CWinApp& app) const
{
    const QByteArray section = m_strSection.toLatin1();
    for (int i = 0; i < m_nSize; ++i) {
        const QByteArray entry = m_strEntryFormat.arg(i + 1).toLatin1();
        // Slots past the end are overwritten with empty text; otherwise paths from an earlier,
        // longer list would come back at the next ReadList.
        app.WriteProfileString(section.constData(), entry.constData(), i < m_paths.size() ? m_paths[i] : QString());
    }
}

// The index is not checked, so it must be below GetCount(). Entry 0 with the path "/docs/R&D.txt"
// gives "&1 R&&D.txt".
QString CRecentFileList::GetDisplayName(int nIndex) const
{
    const QString& path = m_paths[nIndex];
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString name = slash < 0 ? path : path.mid(slash + 1);
    // A "&" in a file name is shown, not taken as a mnemonic.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The name goes in last, so a "%1" inside a file name is not filled in as a placeholder.
    return QStringLiteral("&%1 %2").arg(nIndex + 1).arg(name);
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) const
{
    if (pCmdUI == nullptr)
        return;
    QMenu* menu = pCmdUI->m_pMenu;
    QAction* first = pCmdUI->m_pAction;
    if (menu == nullptr || first == nullptr) {
        pCmdUI->Enable(!m_paths.isEmpty());
        return;
    }
    // The item's own text is saved before a path first replaces it, as the empty list has to show
    // it again.
    if (m_strOriginal.isEmpty())
        m_strOriginal = first->text();

    // The items of entries 2..n follow the first one; make those that are missing.
    std::vector<QAction*> items{first};
    const QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(first);
    for (int i = 1; i < m_nSize; ++i) {
        QAction* item = at + i < actions.size() ? actions[at + i] : nullptr;
        if (item == nullptr || GetCommandId(item) != m_nStartID + static_cast<UINT>(i)) {
            QAction* before = at + i < actions.size() ? actions[at + i] : nullptr;
            item = new QAction(menu);
            // The id ties the item to its entry: the next update compares it to decide on reuse,
            // and the handler below sends it as the command.
            SetCommandId(item, m_nStartID + static_cast<UINT>(i));
            // The item runs its command through the main window, as the menu's other items do.
            QObject::connect(item, &QAction::triggered, item, [item] {
                if (auto* target = dynamic_cast<CCmdTarget*>(AfxGetMainWnd()))
                    AfxDispatchCommand(target, GetCommandId(item), CMD_CODE_MENU);
            });
            menu->insertAction(before, item);
        }
        items.push_back(item);
    }

    if (m_paths.isEmpty()) {
        first->setText(m_strOriginal);
        first->setStatusTip(QString());
        first->setVisible(true);
        pCmdUI->Enable(FALSE);
        for (size_t i = 1; i < items.size(); ++i)
            items[i]->setVisible(false);
        return;
    }
    pCmdUI->Enable(TRUE);
    // A non-empty list means m_nSize is at least 1, so items holds exactly m_nSize elements here
    // and the index stays in range.
    for (int i = 0; i < m_nSize; ++i) {
        QAction* item = items[static_cast<size_t>(i)];
        const bool used = i < m_paths.size();
        item->setVisible(used);
        item->setEnabled(used);
        if (used) {
            item->setText(GetDisplayName(i));
            item->setStatusTip(m_paths[i]);
        }
    }
}
