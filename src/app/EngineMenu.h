#pragma once

#include "engines/EngineSettings.h"

#include <QMenu>
#include <QStringList>

namespace sarnivo {

class CheckItems;
class EngineRest;

// The 搜索引擎 menu: the engines in the order they are tried, the first
// one marked. Choosing one asks for it to be tried first; the order shown
// changes only through showOrder().
class EngineMenu : public QMenu
{
    Q_OBJECT

public:
    explicit EngineMenu(const QString& title, QWidget* parent = nullptr);

    // Lists `engines` in this order (an item for each, named "<id>EngineAction")
    // and marks the first.
    void showOrder(const QList<ConfiguredEngine>& engines);
    // Writes beside each engine at rest until when: 休息至 10:42.
    void showRest(const EngineRest& rest);

signals:
    void engineChosen(const QString& id);

private:
    CheckItems* m_items = nullptr;
    QStringList m_ids;      // of each item, by its index
    QStringList m_captions; // of each item, by its index
};

} // namespace sarnivo
