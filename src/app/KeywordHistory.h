#pragma once

#include "settings/SearchHistory.h"

#include <QObject>

class QAbstractItemView;
class QAction;
class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace sarnivo {

// The keyword box's memory of past searches: the searches kept in a
// SearchHistory, and a list of them that drops down under the box (from the
// arrow at its end, or Up or Down while the box is empty), newest first,
// each as its keyword and source. Choosing an entry (Enter, a click) hands
// it over through chosen(); Esc or typing closes the list. The list is read
// from the file each time it opens, so searches of another window show too.
// Nothing here says anything to the user: a history that cannot be written
// is simply not kept.
class KeywordHistory : public QObject
{
    Q_OBJECT

public:
    // `box` is the keyword box; the history is kept in the file at `path`.
    KeywordHistory(QLineEdit* box, const QString& path, QObject* parent = nullptr);

    // Whether searches are remembered (Config.ini's KeepHistory).
    void setKeeping(bool keep);

    // Remembers a search that started: `keyword` sent to the source `source`.
    void remember(const QString& keyword, const QString& source);
    // Forgets every search.
    void clear();

    HistoryEntries entries() const { return m_history.entries(); }

    // Opens the list under the box with the newest entry highlighted; false
    // (and no list) when there is no entry.
    bool showList();
    // The list as it drops down (hidden while closed).
    QAbstractItemView* list() const;

signals:
    void chosen(const sarnivo::HistoryEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    void showDropDown();

    SearchHistory m_history;
    QLineEdit* m_box = nullptr;
    QCompleter* m_completer = nullptr;
    QStandardItemModel* m_entries = nullptr;
    QAction* m_dropDown = nullptr;
    bool m_arrowLoaded = false;
};

} // namespace sarnivo
