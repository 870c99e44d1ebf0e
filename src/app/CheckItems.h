#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

namespace sarnivo {

// Checkable menu items whose marks only the program sets. Qt toggles a
// checkable item (and clears its neighbours in a radio group) before anyone
// hears of the click; chosen() comes after the marks are back as the program
// last set them, so that a handler decides from the state before the click
// and then sets the marks it wants.
class CheckItems : public QObject
{
    Q_OBJECT

public:
    // Check: each item a mark of its own. Radio: the items' marks look like
    // a radio group's, yet may also all be clear.
    enum class Look { Check, Radio };

    explicit CheckItems(Look look, QObject* parent = nullptr);

    // Adds an unchecked item at the end of `menu`; its index is the number
    // of items added before it.
    QAction* add(QMenu* menu, const QString& objectName, const QString& caption);
    QAction* item(int index) const { return m_items.value(index); }
    int count() const { return int(m_items.size()); }

    void setChecked(int index, bool checked);
    bool isChecked(int index) const { return m_marks.value(index); }
    // Only `index` checked; -1 clears every mark.
    void checkOnly(int index);

signals:
    // Item `index` was chosen; the marks are as before the click.
    void chosen(int index);

private:
    void restoreMarks();

    QActionGroup* m_group = nullptr; // radio look only
    QList<QAction*> m_items;
    QList<bool> m_marks; // as the program last set them
};

} // namespace sarnivo
