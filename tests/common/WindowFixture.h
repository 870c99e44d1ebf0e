#pragma once

// The real window for a test: created in a fresh current folder (no
// Config.ini unless the test puts one there) whose cache/ and data/ are the
// window's cache and data folders, shown and active, with the links it
// would open recorded instead of handed to the desktop.

#include "MainWindow.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace sarnivo::test {

// Types text as a user does: ASCII key by key, anything else committed by
// the input method, the way Chinese and full-width text arrives.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

class WindowFixture
{
public:
    // In a test's init(): a folder of its own as the current folder, and
    // the engines' rest kept there too, so that no test rests an engine for
    // the next.
    void enterFreshFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // Share answers and searches kept by one window are not another
        // test's, nor the user's.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
        qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
        opened.clear();
    }

    // Config.ini of the current folder asks Baidu at plain http, where a
    // loopback server posing as the http proxy answers for it.
    static void askBaiduOverHttp()
    {
        QVERIFY(IniFile(ConfigFilePath())
                    .setValue(QStringLiteral("Engines"), QStringLiteral("baidu"),
                              QStringLiteral("http://www.baidu.com")));
    }

    // Config.ini of the current folder asks Bing first, at `server` (a
    // loopback server standing in for it).
    static void askBingFirstAt(const QUrl& server)
    {
        const QString config = ConfigFilePath();
        QVERIFY(IniFile(config).setValue(QStringLiteral("Engines"), QStringLiteral("Order"),
                                         QStringLiteral("bing")));
        QVERIFY(IniFile(config).setValue(QStringLiteral("Engines"), QStringLiteral("bing"),
                                         server.toString(QUrl::RemovePath)));
    }

    // Config.ini of the current folder sends Baidu's share checks to `server`.
    static void checkBaiduSharesAt(const QUrl& server)
    {
        QVERIFY(IniFile(ConfigFilePath())
                    .setValue(QStringLiteral("Shares"), QStringLiteral("baidu"),
                              server.toString(QUrl::RemovePath)));
    }

    // In cleanup(): the window closes, the folder goes.
    void leave()
    {
        m_window.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void createWindow()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->setLinkOpener([this](const QUrl& url) { opened.append(url); });
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Closes the window and starts a new one in the same folder.
    void restartWindow()
    {
        m_window.reset();
        createWindow();
    }

    MainWindow* window() const { return m_window.get(); }

    template <typename T>
    T* child(const QString& name) const
    {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return found;
    }

    // QTest's window-level mouse functions take points in the top-level window.
    QPoint inWindow(const QWidget* widget, QPoint at) const
    {
        return widget->mapTo(m_window.get(), at);
    }

    QList<QUrl> opened;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace sarnivo::test
