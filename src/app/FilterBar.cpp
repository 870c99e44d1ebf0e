/*
 * Builds the filter row: a words box that reports each edit through wordsChanged(), and a hidden
 * button whose menu holds a radio-looking disk list (item 0 for all disks, then one per
 * kShareDisks entry in order) and one live-only check item. Clicks reach chooseDisk() and
 * toggleLiveOnly(), which update m_disk and m_liveOnly, move the marks, rewrite the button text
 * and emit shareChoicesChanged().
 */
#include "FilterBar.h"

#include "CheckItems.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace sarnivo {

FilterBar::FilterBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"filterBar"_s);

    m_words = new QLineEdit(this);
    m_words->setObjectName(u"filterEdit"_s);
    m_words->setAccessibleName(u"筛选结果"_s);
    m_words->setPlaceholderText(u"筛选结果：标题或链接中的词（Ctrl+F）"_s);
    // Click focus only, so Tab does not land in the box; focusWords() gives it focus through the
    // shortcut.
    m_words->setFocusPolicy(Qt::ClickFocus);
    m_words->installEventFilter(this);
    connect(m_words, &QLineEdit::textChanged, this, [this] { emit wordsChanged(words()); });

    m_sharesMenu = new QMenu(this);
    m_sharesMenu->setObjectName(u"shareFilterMenu"_s);
    m_disks = new CheckItems(CheckItems::Look::Radio, this);
    m_disks->add(m_sharesMenu, u"allDisksAction"_s, u"全部网盘"_s);
    for (const ShareDisk disk : kShareDisks)
        m_disks->add(m_sharesMenu, ShareDiskWord(disk) + u"DiskAction"_s, ShareDiskCaption(disk));
    m_disks->checkOnly(0);
    m_sharesMenu->addSeparator();
    m_live = new CheckItems(CheckItems::Look::Check, this);
    m_live->add(m_sharesMenu, u"liveSharesOnlyAction"_s, u"只看有效和需提取码"_s);
    connect(m_disks, &CheckItems::chosen, this, &FilterBar::chooseDisk);
    connect(m_live, &CheckItems::chosen, this, &FilterBar::toggleLiveOnly);

    m_sharesButton = new QPushButton(this);
    m_sharesButton->setObjectName(u"shareFilterButton"_s);
    m_sharesButton->setMenu(m_sharesMenu);
    m_sharesButton->setAutoDefault(false); // Enter still searches
    m_sharesButton->setFocusPolicy(Qt::ClickFocus);
    m_sharesButton->setToolTip(u"按网盘或链接状态筛选"_s);
    m_sharesButton->hide();
    showShareChoices();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 0, 3, 3);
    row->setSpacing(4);
    row->addWidget(m_words, 1);
    row->addWidget(m_sharesButton);
}

QString FilterBar::words() const
{
    return m_words->text();
}

void FilterBar::setShareChoicesShown(bool shown)
{
    m_sharesShown = shown;
    m_sharesButton->setVisible(shown);
    // Only hiding the choices while one of them is active resets them; showing them, or hiding
    // them with nothing chosen, changes nothing and emits no signal.
    if (shown || (!m_disk && !m_liveOnly))
        return;
    // No shares are checked: a choice among them would hide every row.
    m_disk.reset();
    m_liveOnly = false;
    m_disks->checkOnly(0);
    m_live->setChecked(0, false);
    showShareChoices();
    emit shareChoicesChanged();
}

void FilterBar::focusWords()
{
    show();
    m_words->setFocus(Qt::ShortcutFocusReason);
    m_words->selectAll();
}

void FilterBar::chooseDisk(int item)
{
    m_disks->checkOnly(item);
    // Item 0 means every disk and item n picks kShareDisks[n - 1], so item 2 gives the second
    // disk.
    const std::optional<ShareDisk> disk =
        item == 0 ? std::nullopt : std::optional<ShareDisk>(kShareDisks.at(item - 1));
    // The marks are set before this test, so choosing the disk already in effect leaves them as
    // they were and emits nothing.
    if (disk == m_disk)
        return;
    m_disk = disk;
    showShareChoices();
    emit shareChoicesChanged();
}

void FilterBar::toggleLiveOnly()
{
    // The stored flag is flipped rather than read from the item, because chosen() arrives with the
    // mark restored to its state before the click.
    m_liveOnly = !m_liveOnly;
    m_live->setChecked(0, m_liveOnly);
    showShareChoices();
    emit shareChoicesChanged();
}

void FilterBar::showShareChoices()
{
    // The button says what it narrows to, so a list that looks short says why.
    QString text = m_disk ? ShareDiskCaption(*m_disk) : u"全部网盘"_s;
    if (m_liveOnly)
        text += u"，有效"_s;
    m_sharesButton->setText(text);
}

void FilterBar::showEvent(QShowEvent* event)
{
    // The box's clear button comes with the bar's first showing: its icon is
    // looked up in the desktop's icon theme, a search the window need not
    // wait for while the bar is hidden at start.
    if (!m_words->isClearButtonEnabled())
        m_words->setClearButtonEnabled(true);
    QWidget::showEvent(event);
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is taken only while the box holds text; on an empty box it passes on to whatever
    // handles it next.
    if (watched == m_words && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_words->text().isEmpty()) {
        m_words->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace sarnivo
