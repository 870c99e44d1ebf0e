/*
 * Checks how SarnivoApplication handles top-level errors. It covers the text built from an error
 * message, the critical box shown when an event handler throws, the program carrying on after that
 * box, and error boxes showing their message as plain text. Each box is answered through a
 * ModalHook lambda, which records the box's text, icon or format and then closes it.
 */
#include "ModalHook.h"
#include "SarnivoApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::ModalHook;

namespace {

// Throws from its event handler for every posted event, as a handler with an
// error would; counts the events that reached it.
class FailingReceiver : public QObject
{
public:
    // Incremented before the throw, so it counts every User event delivered even though none is
    // handled.
    int received = 0;

protected:
    bool event(QEvent* event) override
    {
        // Other event types go to QObject as usual, so only the posted User events throw.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++received;
        throw std::runtime_error("Grid index out of range");
    }
};

} // namespace

class TestSarnivoApplication : public QObject
{
    Q_OBJECT

private slots:
    void topLevelErrorText_data();
    void topLevelErrorText();
    void errorEscapingHandler_showsStopBoxAndProgramGoesOn();
    void errorMessage_showsItsTextAsPlainText();
};

void TestSarnivoApplication::topLevelErrorText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");
    // One full stop is added when the message lacks one, so "Grid index out of range" becomes
    // "Grid index out of range.".
    QTest::newRow("no full stop") << QByteArray("Grid index out of range")
                                  << u"Grid index out of range."_s;
    QTest::newRow("full stop kept single") << QByteArray("Done.") << u"Done."_s;
    // The bytes are read as UTF-8, and the added stop is an ASCII full stop.
    QTest::newRow("utf-8 message") << QByteArray("无法连接服务器") << u"无法连接服务器."_s;
    QTest::newRow("empty stays empty") << QByteArray() << QString();
}

void TestSarnivoApplication::topLevelErrorText()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    QCOMPARE(TopLevelErrorText(message.constData()), text);
}

void TestSarnivoApplication::errorEscapingHandler_showsStopBoxAndProgramGoesOn()
{
    FailingReceiver receiver;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int boxes = 0;
    const auto answer = [&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        ++boxes;
        shownText = box->text();
        shownIcon = box->icon();
        // Clicking Ok closes the box, so the test can go on.
        box->button(QMessageBox::Ok)->click();
    };

    {
        ModalHook hook(ModalHook::Kind::Dialog, answer);
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        // QTRY_COMPARE runs the event loop until the box count reaches 1, and that loop is what
        // delivers the posted event.
        QTRY_COMPARE(boxes, 1);
    }
    QCOMPARE(shownText, u"Grid index out of range."_s);
    QCOMPARE(shownIcon, QMessageBox::Critical);

    // The program goes on: the next event is handled, and fails the same way.
    {
        ModalHook hook(ModalHook::Kind::Dialog, answer);
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QTRY_COMPARE(boxes, 2);
    }
    // Both events reached the receiver, so the first throw did not stop later delivery.
    QCOMPARE(receiver.received, 2);
}

void TestSarnivoApplication::errorMessage_showsItsTextAsPlainText()
{
    // A message may quote a page or a file: markup in it shows as written.
    const QString message = u"<img width=30000 height=30000 src=x><h1>无法打开</h1>"_s;
    QString shownText;
    // Starts as AutoText, so the check below fails unless the lambda saw PlainText.
    Qt::TextFormat format = Qt::AutoText;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        shownText = box->text();
        format = box->textFormat();
        box->close();
    });
    ShowErrorMessage(message);
    QVERIFY(hook.answered());
    QCOMPARE(shownText, message);
    QCOMPARE(format, Qt::PlainText);
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestSarnivoApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sarnivoapplication.moc"
