#include "WindowOptions.h"

#include "settings/IniFile.h"
#include "settings/IntegerText.h"

namespace sarnivo {

namespace {

const QString kSection = QStringLiteral("Main");
const QString kOnTopKey = QStringLiteral("OnTop");
const QString kDoubleClickKey = QStringLiteral("isDoubleClickOpen");
const QString kCheckSharesKey = QStringLiteral("CheckShareLinks");
const QString kKeepHistoryKey = QStringLiteral("KeepHistory");
const QString kSkinKey = QStringLiteral("Skin");
const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

} // namespace

WindowOptions::WindowOptions(QString settingsPath) : m_path(std::move(settingsPath)) {}

bool WindowOptions::stayOnTop() const
{
    // Exactly "1" is yes; no file, no section or no key counts as "1", and
    // so does a file that cannot be read.
    return IniFile(m_path).find(kSection, kOnTopKey).value_or(kYes) == kYes;
}

bool WindowOptions::setStayOnTop(bool onTop)
{
    return IniFile(m_path).setValue(kSection, kOnTopKey, onTop ? kYes : kNo);
}

bool WindowOptions::doubleClickOpens() const
{
    return IniFile(m_path).find(kSection, kDoubleClickKey).value_or(kYes) == kYes;
}

bool WindowOptions::setDoubleClickOpens(bool doubleClick)
{
    return IniFile(m_path).setValue(kSection, kDoubleClickKey, doubleClick ? kYes : kNo);
}

bool WindowOptions::checkShareLinks() const
{
    return IniFile(m_path).find(kSection, kCheckSharesKey).value_or(kYes) == kYes;
}

bool WindowOptions::setCheckShareLinks(bool check)
{
    return IniFile(m_path).setValue(kSection, kCheckSharesKey, check ? kYes : kNo);
}

bool WindowOptions::keepHistory() const
{
    return IniFile(m_path).find(kSection, kKeepHistoryKey).value_or(kYes) == kYes;
}

bool WindowOptions::setKeepHistory(bool keep)
{
    return IniFile(m_path).setValue(kSection, kKeepHistoryKey, keep ? kYes : kNo);
}

int WindowOptions::skin() const
{
    // No file, an unreadable one, no key or a value that is no integer
    // gives the first skin; an integer out of range names none.
    const std::optional<QString> text = IniFile(m_path).find(kSection, kSkinKey);
    const int number = text ? ParseIntegerText(*text).value_or(1) : 1;
    return number >= 1 && number <= kSkinCount ? number : 0;
}

bool WindowOptions::setSkin(int number)
{
    if (number < 1 || number > kSkinCount)
        return false;
    return IniFile(m_path).setValue(kSection, kSkinKey, QString::number(number));
}

} // namespace sarnivo
