// The start-up warm-up runs on its own thread while the application object is
// made; Qt must still take the thread that made both for the main thread, or
// the window's events go to a thread that has ended.
#include "StartupWarmUp.h"

#include <QApplication>
#include <QTest>

#include <future>

using namespace Qt::StringLiterals;

namespace {

QStringList warningsWhileMade;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warningsWhileMade << message;
}

} // namespace

class TestStartupWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void qtTakesTheThreadThatMadeTheApplicationForTheMainThread();
};

void TestStartupWarmUp::qtTakesTheThreadThatMadeTheApplicationForTheMainThread()
{
    // Qt's own verdict, given while the application object is made.
    QCOMPARE(warningsWhileMade.filter(u"main() thread"_s), QStringList());
}

int main(int argc, char** argv)
{
    // The worst order: the warm-up's thread has used Qt and is still alive
    // while the application object is made.
    std::promise<void> worked;
    std::promise<void> applicationMade;
    std::shared_future<void> made = applicationMade.get_future().share();
    sarnivo::StartupWarmUp warmUp([&worked, made] {
        worked.set_value();
        made.wait();
    });
    worked.get_future().wait();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    applicationMade.set_value();
    warmUp.finish();
    TestStartupWarmUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupwarmup.moc"
