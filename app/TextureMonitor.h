#pragma once

#include "model/TextureLoader.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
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
    // Columns 1 to 5 of UpdateRow; sameTexts: the entry's texts are known to be the row's.
    static void UpdateCells(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry, bool sameTexts);
    class CNameIndex;

    QTreeWidget* m_pList = nullptr;
    // The entries the rows were made from, row for row, so that a refresh compares values
    // rather than cell texts.
    std::vector<CTextureEntryInfo> m_rows;
    std::vector<size_t> m_nameHashes;  // the hash of each row's name
    // Scratch buffers of the refresh, kept so that their memory is reused.
    std::vector<int> m_kept;
    std::vector<int> m_nextKept;
    std::vector<CTextureEntryInfo> m_spareRows;
    std::vector<size_t> m_spareHashes;
    std::unique_ptr<CNameIndex> m_index;
    // The loader's entries as last read: the next read copies only the texts that changed.
    std::vector<CTextureEntryInfo> m_entries;
    bool m_bRowsShowEntries = false;  // the rows were last refreshed from m_entries
    int m_nTimer = 0;
};
