#pragma once

#include <QtWidgets/QWidget>

#include <string>

class QTreeWidget;
struct CTextureEntryInfo;

// The texture monitor: a small tool window listing every entry of the program's texture cache
// (given and resolved name, owner, reference count, state and device texture), refreshed twice
// a second. At most one exists; it deletes itself when closed.
class CTextureMonitor : public QWidget {
public:
    static constexpr int kRefreshTimerId = 26424;
    static constexpr int kRefreshPeriod = 500;
    static constexpr int kListId = 65535;

    // Opens the monitor owned by pOwner unless one is open; answers the open one (new or not).
    static CTextureMonitor* Open(QWidget* pOwner);
    ~CTextureMonitor() override;

    QTreeWidget* GetList() const { return m_pList; }
    // One refresh of the rows from the cache (what the timer runs).
    void Refresh();

    // The texts of one entry's columns 1 to 5.
    static QString OwnerText(const std::string& basePath);
    static QString StatusText(int state);
    static QString DataText(uintptr_t deviceTexture);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CTextureMonitor(QWidget* pOwner);
    void OnSize(int cx, int cy);

    QTreeWidget* m_pList = nullptr;
    int m_nTimer = 0;
};
