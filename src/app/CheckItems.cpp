/*
 * Keeps each item's mark in m_marks as the program last set it and mirrors it onto the QAction. On
 * a click, every action is put back to those marks before chosen() is emitted, so Qt's own
 * toggling never reaches a handler, which then moves the marks with setChecked() or checkOnly().
 */
#include "CheckItems.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace sarnivo {

CheckItems::CheckItems(Look look, QObject* parent) : QObject(parent)
{
    if (look == Look::Radio) {
        // The group only draws the marks round; the marks are ours to set.
        m_group = new QActionGroup(this);
        m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
}

QAction* CheckItems::add(QMenu* menu, const QString& objectName, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(objectName);
    item->setCheckable(true);
    if (m_group)
        m_group->addAction(item);
    const int index = int(m_items.size());
    m_items.append(item);
    m_marks.append(false);
    // The index captured here is the item's place in m_items and m_marks at the time of adding,
    // and it is the number chosen() hands on.
    connect(item, &QAction::triggered, this, [this, index] {
        restoreMarks();
        emit chosen(index);
    });
    return item;
}

void CheckItems::setChecked(int index, bool checked)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_marks[index] = checked;
    m_items[index]->setChecked(checked);
}

void CheckItems::checkOnly(int index)
{
    // Clear first, then set, so that a radio group never sees two marks.
    for (int i = 0; i < m_items.size(); ++i) {
        if (i != index)
            setChecked(i, false);
    }
    setChecked(index, true);
}

void CheckItems::restoreMarks()
{
    // Clearing the unmarked items first and setting the marked ones last makes a set mark the
    // final change, so in a radio group Qt's exclusion cannot clear an item after it was restored.
    for (int i = 0; i < m_items.size(); ++i) {
        if (!m_marks[i])
            m_items[i]->setChecked(false);
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_marks[i])
            m_items[i]->setChecked(true);
    }
}

} // namespace sarnivo
