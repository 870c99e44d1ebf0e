#pragma once

#include <QApplication>
#include <QFont>
#include <QString>

#include <exception>

namespace sarnivo {

// The program's application object. Every control that sets no font of its
// own wears Tahoma at 11 pixels (TahomaFont): the skins' style sheets keep a
// window's font from reaching its controls, the application's font reaches
// them all.
//
// The handlers check what they are given
// and say what went wrong themselves; an exception that still escapes one
// (from Qt or the standard library, say out of memory) is caught here, at
// the last place before Qt's own frames, shown in a message box with a stop
// sign, and the program goes on with the next event.
class SarnivoApplication : public QApplication
{
    Q_OBJECT

public:
    SarnivoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Tahoma at `pixelSize` pixels; where Tahoma is missing, the desktop's
// sans-serif.
QFont TahomaFont(int pixelSize);

// The message box text for an error: its message, with a full stop added
// when the message does not already end in one.
QString TopLevelErrorText(const char* message);

// Shows `text` as the characters it holds in a modal message box with a stop
// sign (object name "topLevelError") over the active window, and returns
// when it is closed.
void ShowErrorMessage(const QString& text);

} // namespace sarnivo
