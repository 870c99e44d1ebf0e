#include "EngineMenu.h"

#include "CheckItems.h"
#include "PlainText.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace sarnivo {

EngineMenu::EngineMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    setObjectName(u"engineMenu"_s);
    m_items = new CheckItems(CheckItems::Look::Radio, this);
    connect(m_items, &CheckItems::chosen, this, [this](int index) {
        if (index >= 0 && index < m_ids.size())
            emit engineChosen(m_ids.at(index));
    });
}

void EngineMenu::showOrder(const QList<ConfiguredEngine>& engines)
{
    QList<QAction*> order;
    int first = -1;
    for (const ConfiguredEngine& configured : engines) {
        if (!configured.engine)
            continue;
        const QString id = configured.engine->id;
        qsizetype index = m_ids.indexOf(id);
        if (index < 0) {
            m_items->add(this, id + u"EngineAction"_s, CaptionText(configured.engine->caption));
            m_ids.append(id);
            index = m_ids.size() - 1;
        }
        if (order.isEmpty())
            first = int(index);
        order.append(m_items->item(int(index)));
    }
    // The engine tried first leads the menu and carries the mark.
    for (QAction* item : order)
        removeAction(item);
    addActions(order);
    m_items->checkOnly(first);
}

} // namespace sarnivo
