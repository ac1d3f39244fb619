/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * sets, and checks numbers as they are read. The number overloads of DDX_Text convert to or from
 * text and let the QString overload touch the control. A DDX_ call that reaches its control stores
 * the id in m_idLastControl; a range check takes no id and fails on that one, so it must directly
 * follow the DDX_Text of its value. The failed flag in CDataExchange is shared by the whole run:
 * once set, later number reads and range checks do nothing, while strings, checks and indexes are
 * still exchanged.
 */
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
#include <QtCore/QSignalBlocker>
#include <cstdint>
#include <string>
#include <QtCore/QVariant>
#include <QtWidgets/QListWidget>
#include <QtGui/QTextCursor>

#include <cmath>

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value)
{
    pDX->m_idLastControl = nIDC;
    auto* pButton = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)));
    if (pButton == nullptr)
        return;
    auto* pCheck = qobject_cast<QCheckBox*>(pButton);
    if (pDX->m_bSaveAndValidate) {
        // The partial state is tested first because isChecked() is also true for it and would turn
        // 2 into TRUE.
        if (pCheck != nullptr && pCheck->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = pButton->isChecked() ? TRUE : FALSE;
        return;
    }
    const QSignalBlocker blocker(pButton);
    // A value of 2 on a box that is not tri-state falls through to setChecked and shows as
    // checked.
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

// A control of none of the four kinds, or a missing one, leaves value as it was. The line-end
// conversion is symmetric: "a\nb" in the edit is read as "a\r\nb", and writing strips the CR
// again.
void DDX_Text(CDataExchange* pDX, int nIDC, QString& value)
{
    pDX->m_idLastControl = nIDC;
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC));
    // What the exchange writes is not the user's edit: the change signals stay quiet.
    const QSignalBlocker blocker(control);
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

// Leaves m_idLastControl alone, so a later failure still goes to the control last exchanged.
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
        // The property doubles as the mark that the handler exists. A repeated call only updates
        // the limit, which the handler reads afresh at each change, and so never connects twice.
        if (connected)
            return;
        QObject::connect(multiLine, &QPlainTextEdit::textChanged, multiLine, [multiLine] {
            const int nChars = multiLine->property("kvaMaxChars").toInt();
            const QString text = multiLine->toPlainText();
            if (text.size() > nChars) {
                // This emits textChanged again; the nested call finds the text exactly at the
                // limit and stops. Replacing the text also sends the cursor to the start, hence
                // the move to the end.
                multiLine->setPlainText(text.left(nChars));
                multiLine->moveCursor(QTextCursor::End);
            }
        });
    }
}

namespace {

// The text of an edit (or of what DDX_Text reads) without surrounding blanks.
QString ControlText(CDataExchange* pDX, int nIDC)
{
    QString text;
    DDX_Text(pDX, nIDC, text);
    return text.trimmed();
}

void FailWithMessage(CDataExchange* pDX, UINT nIDPrompt, const QString& low = {}, const QString& high = {})
{
    // One message per exchange: the first failed check ends what the user is told.
    if (pDX->HasFailed())
        return;
    if (pDX->m_bQuiet) {
        // Only the flag is set: the overload with an id would move the focus.
        pDX->Fail();
        return;
    }
    QString text = LoadString(nIDPrompt);
    if (!low.isEmpty())
        text = text.arg(low, high);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    // The focus moves after the message box has closed.
    pDX->FailOnLastControl();
}

// Accepts an optional sign followed by digits up to the end of the text; value is written only on
// success. A lone "-" leaves no digits and is refused, as is "12a", where parsing stops before the
// end.
bool ParseWholeInt(const QString& text, int& value)
{
    const std::string s = text.toStdString();
    std::string_view digits(s);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    uint32_t magnitude = 0;
    if (digits.empty() || ParseUnsigned(digits, magnitude) != digits.size())
        return false;
    // Negated in 64 bits so that the lowest int gets through: "-2147483648" has a magnitude one
    // above INT32_MAX and is accepted, while "2147483648" is refused.
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

QString DoubleText(double value)
{
    return QString::fromStdString(FormatG(value, 15));
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    if (!pDX->m_bSaveAndValidate) {
        // A named copy, since the QString overload takes its text by non-const reference.
        QString text = QString::number(value);
        DDX_Text(pDX, nIDC, text);
        return;
    }
    if (pDX->HasFailed())
        return;
    // On failure the variable keeps its former value.
    if (!ParseWholeInt(ControlText(pDX, nIDC), value))
        FailWithMessage(pDX, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    if (!pDX->m_bSaveAndValidate) {
        QString text = DoubleText(value);
        DDX_Text(pDX, nIDC, text);
        return;
    }
    if (pDX->HasFailed())
        return;
    const std::string text = ControlText(pDX, nIDC).toStdString();
    double parsed = 0;
    // Text parsed to its end can still give an infinity or NaN, which is refused like malformed
    // text.
    if (text.empty() || ParseDouble(text, parsed) != text.size() || !std::isfinite(parsed))
        FailWithMessage(pDX, AFX_IDP_PARSE_REAL);
    else
        value = parsed;
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (pDX->m_bSaveAndValidate && !pDX->HasFailed() && (value < minVal || value > maxVal))
        FailWithMessage(pDX, AFX_IDP_PARSE_INT_RANGE, QString::number(minVal), QString::number(maxVal));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, counts
    // as out of range.
    if (pDX->m_bSaveAndValidate && !pDX->HasFailed() && !(value >= minVal && value <= maxVal))
        FailWithMessage(pDX, AFX_IDP_PARSE_REAL_RANGE, DoubleText(minVal), DoubleText(maxVal));
}

// The index is the offset from nFirstIDC: with first id 1000 and 1002 checked, value becomes 2. An
// id without a button is skipped but still uses up its index.
void DDX_Radio(CDataExchange* pDX, int nFirstIDC, int nCount, int& value)
{
    pDX->m_idLastControl = nFirstIDC;
    if (pDX->m_bSaveAndValidate)
        value = -1;
    for (int i = 0; i < nCount; ++i) {
        auto* button = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nFirstIDC + i)));
        if (button == nullptr)
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (button->isChecked())
                value = i;
        } else {
            const QSignalBlocker blocker(button);
            button->setChecked(i == value);
        }
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    pDX->m_idLastControl = nIDC;
    auto* list = qobject_cast<QListWidget*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)));
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        index = list->currentRow();
        return;
    }
    const QSignalBlocker blocker(list);
    // An index of -1 leaves no row current, matching what currentRow() gives for none.
    list->setCurrentRow(index);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    pDX->m_idLastControl = nIDC;
    auto* combo = qobject_cast<QComboBox*>(pDX->m_pDlgWnd->GetDlgItem(static_cast<UINT>(nIDC)));
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        index = combo->currentIndex();
        return;
    }
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}
