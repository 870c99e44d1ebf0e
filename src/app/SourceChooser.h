#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QGridLayout;

namespace sarnivo {

// The source group: a radio button for each source, four to a column, as
// long as six columns hold them all; with more sources the first twenty
// (the built-in ones) keep their buttons and every other source is an
// entry of a drop-down list in the sixth column, so that each caption stays
// readable whatever the count. The group is one tab stop, at its selected
// button; the drop-down is another.
class SourceChooser : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int kRows = 4;
    static constexpr int kMostColumns = 6;
    // With more sources than fit kMostColumns columns of buttons, this many
    // keep theirs.
    static constexpr int kButtonsBesideList = kRows * (kMostColumns - 1);

    explicit SourceChooser(QWidget* parent = nullptr);

    // Lists `captions` in order and selects the one equal to `selected`, else
    // the first; none of this counts as the user's choice.
    void setSources(const QStringList& captions, const QString& selected = QString());

    // Selects the source named `caption`, as the program (not the user) does:
    // no choice is reported. False, and the selection as it was, when no
    // source has that caption.
    bool selectCaption(const QString& caption);

    // The source selected: its index in the captions, -1 for none.
    int selected() const;
    QString selectedCaption() const;
    int count() const { return int(m_captions.size()); }

    // How many sources have a button; the rest are in the drop-down list.
    int buttonCount() const;

    // Puts the group's tab stops after `previous`; returns the last of them.
    QWidget* chainTabOrder(QWidget* previous);

signals:
    // The user chose source `index` (by click, arrow key or the list), or
    // the program checked its button.
    void sourceChosen(int index);

private:
    void select(int index);
    void onListChosen(int entry);

    QGridLayout* m_grid = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QComboBox* m_more = nullptr; // only with more sources than buttons
    QStringList m_captions;
    bool m_filling = false; // the group is rebuilt: no choice is reported
};

} // namespace sarnivo
