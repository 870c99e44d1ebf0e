#pragma once

#include "shares/ShareLink.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QMenu;
class QPushButton;

namespace sarnivo {

class CheckItems;

// The bar above the result list that narrows it: a box for words (Esc
// clears it) and, while the rows' shares are checked, a menu that narrows
// the rows to one disk's shares or to the shares still alive. The box is
// reached with the mouse or Ctrl+F, not with Tab, so the keyboard's way
// round the window stays as it was.
class FilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit FilterBar(QWidget* parent = nullptr);

    QLineEdit* wordsBox() const { return m_words; }
    QString words() const;

    // Shows the share menu's button, or hides it and lets go of its choices.
    void setShareChoicesShown(bool shown);
    bool shareChoicesShown() const { return m_sharesShown; }

    std::optional<ShareDisk> disk() const { return m_disk; }
    bool liveSharesOnly() const { return m_liveOnly; }

    // Shows the bar and puts the cursor in the box, its text selected.
    void focusWords();

signals:
    void wordsChanged(const QString& words);
    // The choices of the share menu changed.
    void shareChoicesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void chooseDisk(int item);
    void toggleLiveOnly();
    void showShareChoices();

    QLineEdit* m_words = nullptr;
    QPushButton* m_sharesButton = nullptr;
    QMenu* m_sharesMenu = nullptr;
    CheckItems* m_disks = nullptr; // every disk, then each of kShareDisks
    CheckItems* m_live = nullptr;
    std::optional<ShareDisk> m_disk;
    bool m_liveOnly = false;
    bool m_sharesShown = false;
};

} // namespace sarnivo
