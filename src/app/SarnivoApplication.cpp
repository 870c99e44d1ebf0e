/*
 * Names the application, sets Tahoma as the default font, and turns any standard exception
 * escaping an event handler into a plain-text error box so the event loop keeps running.
 */
#include "SarnivoApplication.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace sarnivo {

SarnivoApplication::SarnivoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(u"Sarnivo"_s);
    setApplicationVersion(u"2.0"_s);
    setFont(TahomaFont(11));
}

bool SarnivoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorMessage(TopLevelErrorText(error.what()));
        // Reports the event as unhandled; the exception ends here, so Qt carries on with the next
        // event.
        return false;
    }
}

QFont TahomaFont(int pixelSize)
{
    QFont font(u"Tahoma"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QString TopLevelErrorText(const char* message)
{
    QString text = QString::fromUtf8(message);
    // An empty message stays empty instead of becoming a lone full stop; "bad_alloc" becomes
    // "bad_alloc.", "Done." is left as it is.
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text;
}

void ShowErrorMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(u"topLevelError"_s);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace sarnivo
