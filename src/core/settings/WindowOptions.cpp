#include "WindowOptions.h"

#include "settings/IniFile.h"

namespace sarnivo {

namespace {

const QString kSection = QStringLiteral("Main");
const QString kOnTopKey = QStringLiteral("OnTop");
const QString kDoubleClickKey = QStringLiteral("isDoubleClickOpen");
const QString kSkinKey = QStringLiteral("Skin");
const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

} // namespace

WindowOptions::WindowOptions(QString settingsPath) : m_path(std::move(settingsPath)) {}

bool WindowOptions::stayOnTop() const
{
    // Exactly "1" is yes; no file, no section or no key counts as "1".
    return ReadIniFileStr(m_path, kSection, kOnTopKey, kYes) == kYes;
}

bool WindowOptions::setStayOnTop(bool onTop)
{
    return WriteIniFileStr(m_path, kSection, kOnTopKey, onTop ? kYes : kNo);
}

bool WindowOptions::doubleClickOpens() const
{
    return ReadIniFileStr(m_path, kSection, kDoubleClickKey, kYes) == kYes;
}

bool WindowOptions::setDoubleClickOpens(bool doubleClick)
{
    return WriteIniFileStr(m_path, kSection, kDoubleClickKey, doubleClick ? kYes : kNo);
}

int WindowOptions::skin() const
{
    // An unreadable file gives -1, which names no skin.
    const int number = ReadIniFileInt(m_path, kSection, kSkinKey, 1);
    return number >= 1 && number <= kSkinCount ? number : 0;
}

bool WindowOptions::setSkin(int number)
{
    if (number < 1 || number > kSkinCount)
        return false;
    return WriteIniFileStr(m_path, kSection, kSkinKey, QString::number(number));
}

} // namespace sarnivo
