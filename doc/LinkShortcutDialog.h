#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class QLineEdit;

// "Link Internet Shortcut": the internet link (URL and description) of an object or picture.
// The caller sets both fields, runs DoModal and reads them back; nothing is checked.
class CLinkShortcutDialog : public CDialog {
public:
    // The longest URL and description the edits take.
    static constexpr int kMaxChars = 255;

    explicit CLinkShortcutDialog(QWidget* pParent = nullptr);

    QString m_strUrl;
    QString m_strDescription;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
