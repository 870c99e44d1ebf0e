#pragma once

#include <QString>

namespace sarnivo {

// The box's text with every code unit up to U+0020 removed from both ends:
// what every search sends, whichever engine or site it goes to.
inline QString SearchKeyword(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace sarnivo
