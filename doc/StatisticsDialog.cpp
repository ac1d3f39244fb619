/*
 * Builds a window with a list and an OK button, and fills the list when the dialog opens. The
 * constructor makes the widgets and picks the caption; the rows come later from FillStatistics,
 * called in OnInitDialog. The node and document are kept as plain pointers and not owned, so both
 * must still exist when the dialog opens.
 */
#include "doc/StatisticsDialog.h"

#include "doc/KvaDoc.h"
#include "doc/SceneStatistics.h"
#include "model/SceneNode.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

CStatisticsDialog::CStatisticsDialog(CSceneNode* node, CKvaDoc* document, QWidget* pParent)
    : CDialog(IDD_STATISTICS, pParent), m_pNode(node), m_pDocument(document), m_pList(new QTreeWidget(this))
{
    SetDlgCtrlID(m_pList, IDC_STATISTICS_LIST);
    m_pList->setMinimumSize(360, 300);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
    // A null node, like any type other than these two, gets the scene caption.
    const bool object = node && (node->GetType() == kNodePosit || node->GetType() == kNodePicture);
    QString caption;
    AfxFormatString1(caption, object ? IDS_OBJECT_CAPTION : IDS_SCENE_CAPTION, QStringLiteral("Statistics"));
    setWindowTitle(caption);
}

BOOL CStatisticsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The columns share the list's width as the dialog opens.
    adjustSize();
    FillStatistics(m_pList, m_pNode, m_pDocument);
    return TRUE;
}
