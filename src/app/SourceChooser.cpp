#include "SourceChooser.h"

#include "PlainText.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLayout>
#include <QListView>
#include <QRadioButton>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace sarnivo {

SourceChooser::SourceChooser(QWidget* parent)
{
    // Named before it joins the window: a group box measures its frame when
    // it gets its style, and the skins give #sourceGroup a frame of its own.
    setObjectName(u"sourceGroup"_s);
    setParent(parent);
    m_buttons = new QButtonGroup(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 2, 8, 2);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(0);
    // The group is one tab stop, at its selected item, as a radio group is
    // on every desktop; the arrow keys move between the items.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        m_buttons->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    // A click on a source, by mouse or arrow key, chooses it.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || m_filling)
            return;
        if (m_more)
            m_more->setCurrentIndex(-1);
        emit sourceChosen(id);
    });
}

int SourceChooser::buttonCount() const
{
    const int sources = count();
    return sources <= kRows * kMostColumns ? sources : kButtonsBesideList;
}

void SourceChooser::setSources(const QStringList& captions, const QString& selected)
{
    m_filling = true;
    const auto filled = qScopeGuard([this] { m_filling = false; });
    for (QAbstractButton* item : m_buttons->buttons()) {
        m_buttons->removeButton(item);
        delete item;
    }
    delete m_more;
    m_more = nullptr;

    m_captions = captions;
    const int buttons = buttonCount();
    for (int i = 0; i < buttons; ++i) {
        auto* item = new QRadioButton(CaptionText(captions.at(i)), this);
        item->setObjectName(u"sourceButton%1"_s.arg(i));
        item->setFocusPolicy(Qt::ClickFocus);
        m_buttons->addButton(item, i);
        // Four to a column, filled column by column.
        m_grid->addWidget(item, i % kRows, i / kRows);
    }
    if (buttons < captions.size()) {
        m_more = new QComboBox(this);
        m_more->setObjectName(u"moreSourcesBox"_s);
        m_more->setToolTip(u"更多搜索源"_s);
        // Its width comes from the column, not from reading every entry.
        m_more->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_more->setMinimumContentsLength(6);
        // A list of twenty entries that scrolls, not a menu the screen's height.
        m_more->setStyleSheet(u"QComboBox { combobox-popup: 0; }"_s);
        m_more->setMaxVisibleItems(20);
        if (auto* list = qobject_cast<QListView*>(m_more->view()))
            list->setUniformItemSizes(true); // thousands of entries open at once
        m_more->addItems(captions.mid(buttons));
        m_more->setPlaceholderText(u"其他 %1 个"_s.arg(captions.size() - buttons));
        m_more->setCurrentIndex(-1);
        // Over two rows, the buttons' rows keep their height.
        m_grid->addWidget(m_more, 0, buttons / kRows, 2, 1, Qt::AlignVCenter);
        connect(m_more, &QComboBox::activated, this, &SourceChooser::onListChosen);
    }
    const qsizetype found = captions.indexOf(selected);
    select(found < 0 ? 0 : int(found));

    // Items made for a group on screen show at once, in their places.
    if (isVisible()) {
        for (QAbstractButton* item : m_buttons->buttons())
            item->show();
        if (m_more)
            m_more->show();
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (up->layout())
                up->layout()->activate();
        }
        m_grid->activate();
    }
}

void SourceChooser::select(int index)
{
    if (QAbstractButton* item = m_buttons->button(index)) {
        item->setChecked(true);
        if (m_more)
            m_more->setCurrentIndex(-1);
        return;
    }
    if (!m_more || index < 0 || index >= count())
        return;
    // A source of the list: no button stays checked.
    if (QAbstractButton* checked = m_buttons->checkedButton()) {
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
    m_more->setCurrentIndex(index - buttonCount());
}

bool SourceChooser::selectCaption(const QString& caption)
{
    const qsizetype index = m_captions.indexOf(caption);
    if (index < 0)
        return false;
    m_filling = true;
    select(int(index));
    m_filling = false;
    return true;
}

void SourceChooser::onListChosen(int entry)
{
    if (entry < 0)
        return;
    const int index = buttonCount() + entry;
    m_filling = true;
    select(index);
    m_filling = false;
    emit sourceChosen(index);
}

int SourceChooser::selected() const
{
    if (const int id = m_buttons->checkedId(); id >= 0)
        return id;
    if (m_more && m_more->currentIndex() >= 0)
        return buttonCount() + m_more->currentIndex();
    return -1;
}

QString SourceChooser::selectedCaption() const
{
    const int index = selected();
    return index >= 0 ? m_captions.at(index) : QString();
}

QWidget* SourceChooser::chainTabOrder(QWidget* previous)
{
    for (QAbstractButton* item : m_buttons->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
    if (m_more) {
        setTabOrder(previous, m_more);
        previous = m_more;
    }
    return previous;
}

} // namespace sarnivo
