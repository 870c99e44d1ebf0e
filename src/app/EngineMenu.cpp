/*
 * Keeps one radio-looking item per engine id, made the first time showOrder() meets that id and
 * kept after that; m_ids and m_captions hold the id and raw caption at the item's index. A click
 * only emits engineChosen() with the id, and showRest() rewrites each item's text from the stored
 * caption.
 */
#include "EngineMenu.h"

#include "CheckItems.h"
#include "PlainText.h"

#include "search/EngineRest.h"

#include <QAction>
#include <QDateTime>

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
        const QString id = configured.engine.id();
        if (id.isEmpty())
            continue;
        // An engine missing from a later list keeps its item, its index and its place in the menu.
        qsizetype index = m_ids.indexOf(id);
        if (index < 0) {
            m_items->add(this, id + u"EngineAction"_s, CaptionText(configured.engine.caption()));
            m_ids.append(id);
            m_captions.append(configured.engine.caption());
            index = m_ids.size() - 1;
        }
        if (order.isEmpty())
            first = int(index);
        order.append(m_items->item(int(index)));
    }
    // The engine tried first leads the menu and carries the mark.
    for (QAction* item : order)
        removeAction(item);
    // The listed items are taken out and appended in the given order, so they end up after any
    // items of engines not in `engines`.
    addActions(order);
    // When `engines` is empty or every id in it is empty, first stays -1 and checkOnly(-1) clears
    // every mark.
    m_items->checkOnly(first);
}

void EngineMenu::showRest(const EngineRest& rest)
{
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        const QDateTime until = rest.restsUntil(m_ids.at(i));
        const QString caption = CaptionText(m_captions.at(i));
        m_items->item(int(i))->setText(
            until.isValid() ? caption + u"\t休息至 "_s + until.toLocalTime().toString(u"HH:mm"_s)
                            : caption);
    }
}

} // namespace sarnivo
