/*
 * Stores a numeric id on a widget as a dynamic Qt property and finds widgets by that id.
 * SetDlgCtrlID writes the property, and both lookups compare through GetDlgCtrlID, so the storage
 * can change in one place. Null widgets are accepted throughout and give 0, null or false.
 */
#include "platform/WndId.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

constexpr const char* kCtrlIdProperty = "kvaCtrlId";

} // namespace

void SetDlgCtrlID(QWidget* pWnd, UINT nID)
{
    if (pWnd != nullptr)
        pWnd->setProperty(kCtrlIdProperty, nID);
}

UINT GetDlgCtrlID(const QWidget* pWnd)
{
    if (pWnd == nullptr)
        return 0;
    bool ok = false;
    const UINT id = pWnd->property(kCtrlIdProperty).toUInt(&ok);
    return ok ? id : 0;
}

QWidget* GetDlgItem(const QWidget* pParent, UINT nID)
{
    if (pParent == nullptr)
        return nullptr;
    for (QWidget* child : pParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (GetDlgCtrlID(child) == nID)
            return child;
    return nullptr;
}

QWidget* GetDescendantWindow(const QWidget* pParent, UINT nID)
{
    if (pParent == nullptr)
        return nullptr;
    if (QWidget* child = GetDlgItem(pParent, nID)) {
        // The recursion searches the whole subtree of the match, so with nested widgets of one id
        // the innermost is returned.
        if (QWidget* inner = GetDescendantWindow(child, nID))
            return inner;
        return child;
    }
    for (QWidget* child : pParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (QWidget* found = GetDescendantWindow(child, nID))
            return found;
    return nullptr;
}

QWidget* GetFocusWindow()
{
    return QApplication::focusWidget();
}

bool IsDescendantOrSelf(const QWidget* pAncestor, const QWidget* pWnd)
{
    if (pAncestor == nullptr || pWnd == nullptr)
        return false;
    // Qt ends isAncestorOf at a window boundary, so a dialog parented to pAncestor does not count
    // as inside it.
    return pAncestor == pWnd || pAncestor->isAncestorOf(pWnd);
}
