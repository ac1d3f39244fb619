#include "platform/DataExchange.h"

#include "platform/Dialog.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value)
{
    auto* pButton = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)));
    if (pButton == nullptr)
        return;
    auto* pCheck = qobject_cast<QCheckBox*>(pButton);
    if (pDX->m_bSaveAndValidate) {
        if (pCheck != nullptr && pCheck->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = pButton->isChecked() ? TRUE : FALSE;
        return;
    }
    if (pCheck != nullptr && pCheck->isTristate() && value == 2)
        pCheck->setCheckState(Qt::PartiallyChecked);
    else
        pButton->setChecked(value != 0);
}
