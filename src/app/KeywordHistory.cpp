#include "KeywordHistory.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// Which entry of the history a row of the list stands for.
constexpr int kEntryRole = Qt::UserRole + 1;

// The drop-down arrow as the style draws the arrow of a drop-down box. The
// style's standard icon would be looked up in the desktop's icon theme, a
// search that costs the window a fifth of its start-up.
QIcon downArrow(const QWidget* widget)
{
    constexpr int kSide = 16;
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(QSize(kSide, kSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = QRect(0, 0, kSide, kSide).adjusted(3, 3, -3, -3);
    option.state |= QStyle::State_Enabled;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    return QIcon(pixmap);
}

} // namespace

KeywordHistory::KeywordHistory(QLineEdit* box, const QString& path, QObject* parent)
    : QObject(parent), m_history(path), m_box(box)
{
    m_entries = new QStandardItemModel(this);
    // The completer only shows the list and steps through it: the box has
    // no completer of its own, so typing never opens the list and the text
    // never changes while the user moves in it.
    m_completer = new QCompleter(m_entries, this);
    m_completer->setObjectName(u"historyCompleter"_s);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(12);
    m_completer->setWrapAround(false); // Up at the top stays there, as in a drop-down box
    m_completer->setWidget(box);
    m_completer->popup()->setObjectName(u"historyList"_s);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                const int entry = index.data(kEntryRole).toInt();
                if (entry >= 0 && entry < m_history.entries().size())
                    emit chosen(m_history.entries().at(entry));
            });
    connect(box, &QLineEdit::textEdited, this, [this] { m_completer->popup()->hide(); });

    m_dropDown = new QAction(u"搜索历史"_s, box);
    m_dropDown->setObjectName(u"historyAction"_s);
    m_dropDown->setToolTip(u"搜索历史"_s);
    connect(m_dropDown, &QAction::triggered, this, &KeywordHistory::showList);
    box->addAction(m_dropDown, QLineEdit::TrailingPosition);
    showDropDown();
    box->installEventFilter(this);
}

void KeywordHistory::setKeeping(bool keep)
{
    m_history.setKeeping(keep);
}

void KeywordHistory::remember(const QString& keyword, const QString& source)
{
    m_history.add(keyword, source); // a history that cannot be written is not kept
    showDropDown();
}

void KeywordHistory::clear()
{
    m_history.clear();
    m_completer->popup()->hide();
    showDropDown();
}

QAbstractItemView* KeywordHistory::list() const
{
    return m_completer->popup();
}

void KeywordHistory::fillList()
{
    m_history.reload();
    m_entries->clear();
    const HistoryEntries& entries = m_history.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const HistoryEntry& entry = entries.at(i);
        const QString text =
            entry.source.isEmpty() ? entry.keyword : entry.keyword + u"  —  "_s + entry.source;
        auto* item = new QStandardItem(text);
        item->setData(int(i), kEntryRole);
        item->setEditable(false);
        m_entries->appendRow(item);
    }
    showDropDown();
}

void KeywordHistory::showDropDown()
{
    const bool shown = !m_history.entries().isEmpty();
    // The arrow gets its picture when it first shows.
    if (shown && !m_arrowLoaded) {
        m_dropDown->setIcon(downArrow(m_box));
        m_arrowLoaded = true;
    }
    m_dropDown->setVisible(shown);
}

bool KeywordHistory::showList()
{
    fillList();
    if (m_entries->rowCount() == 0)
        return false;
    m_box->setFocus();
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
    QAbstractItemView* list = m_completer->popup();
    list->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    return true;
}

bool KeywordHistory::eventFilter(QObject* watched, QEvent* event)
{
    // Up or Down in the empty box opens the list, as in a drop-down box.
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && key->modifiers() == Qt::NoModifier && m_box->text().isEmpty())
            return showList();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sarnivo
