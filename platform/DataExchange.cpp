#include "platform/DataExchange.h"

#include "platform/Dialog.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/base/NumberText.h"
#include "res/resource.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtCore/QVariant>
#include <QtGui/QTextCursor>

#include <cmath>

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

void CDataExchange::Fail(int nIDC)
{
    m_bFailed = TRUE;
    if (QWidget* control = m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)))
        control->setFocus();
}

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value)
{
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC));
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = edit->text();
        else
            edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = combo->currentText();
        else
            combo->setEditText(value);
    } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) {
        // A multi-line edit keeps its lines as CR LF in the data, as the scene files do.
        if (pDX->m_bSaveAndValidate)
            value = multiLine->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        else
            multiLine->setPlainText(QString(value).remove(QLatin1Char('\r')));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // A static text only shows its value.
        if (!pDX->m_bSaveAndValidate)
            label->setText(value);
    }
}

void DDV_MaxChars(CDataExchange* pDX, int nIDC, int nChars)
{
    if (pDX->m_bSaveAndValidate)
        return;
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC));
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setMaxLength(nChars);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->lineEdit() != nullptr)
        combo->lineEdit()->setMaxLength(nChars);
    else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) {
        // A multi-line edit has no length limit of its own: cut what goes past it.
        const bool connected = multiLine->property("kvaMaxChars").isValid();
        multiLine->setProperty("kvaMaxChars", nChars);
        if (connected)
            return;
        QObject::connect(multiLine, &QPlainTextEdit::textChanged, multiLine, [multiLine] {
            const int nChars = multiLine->property("kvaMaxChars").toInt();
            const QString text = multiLine->toPlainText();
            if (text.size() > nChars) {
                multiLine->setPlainText(text.left(nChars));
                multiLine->moveCursor(QTextCursor::End);
            }
        });
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    auto* edit = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)));
    if (edit == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::fromStdString(FormatG(value, 15)));
        return;
    }
    if (pDX->HasFailed())
        return;
    const QByteArray text = edit->text().trimmed().toUtf8();
    const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
    double parsed = 0;
    if (view.empty() || ParseDouble(view, parsed) != view.size() || !std::isfinite(parsed)) {
        AfxMessageBox(IDS_PARSE_REAL, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail(nIDC);
        return;
    }
    value = parsed;
}

void DDV_MinMaxDouble(CDataExchange* pDX, int nIDC, double value, double minVal, double maxVal)
{
    if (!pDX->m_bSaveAndValidate || pDX->HasFailed())
        return;
    if (value >= minVal && value <= maxVal)
        return;
    QString message;
    AfxFormatString2(message, IDS_PARSE_REAL_RANGE, QString::fromStdString(FormatG(minVal, 15)),
                     QString::fromStdString(FormatG(maxVal, 15)));
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail(nIDC);
}
