#pragma once

#include "model/TextureLoader.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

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
    // One refresh from the given entries, in the cache's order.
    void RefreshRows(const std::vector<CTextureEntryInfo>& entries);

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
    // Sets the cells of one kept row whose values changed, and records the new values.
    static void UpdateRow(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry);
    // Gives a row that goes away to a new entry in its place: its cells and values.
    static void Retitle(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry);

    QTreeWidget* m_pList = nullptr;
    // The entries the rows were made from, row for row, so that a refresh compares values
    // rather than cell texts.
    std::vector<CTextureEntryInfo> m_rows;
    int m_nTimer = 0;
};
