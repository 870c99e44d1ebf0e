#include "PageTitle.h"

#include "common/Ascii.h"
#include "extract/HtmlText.h"

#include <QByteArrayView>

#include <optional>

namespace sarnivo {

namespace {

// Where the start tag <title (or the end tag </title, when `end`) begins,
// in any letter case, at or after `from`; -1 when there is none.
qsizetype findTitleTag(QByteArrayView bytes, bool end, qsizetype from)
{
    static constexpr QByteArrayView kName = "title";
    for (qsizetype at = bytes.indexOf('<', from); at >= 0; at = bytes.indexOf('<', at + 1)) {
        qsizetype p = at + 1;
        if (end) {
            if (p >= bytes.size() || bytes[p] != '/')
                continue;
            ++p;
        }
        if (p + kName.size() >= bytes.size())
            return -1;
        const char next = bytes[p + kName.size()];
        if (ascii::startsWithAt(bytes, p, kName)
            && (next == '>' || next == '/' || ascii::isBlank(next)))
            return at;
    }
    return -1;
}

// The bytes between <title> and </title>, or none.
std::optional<QByteArrayView> titleBytes(QByteArrayView bytes)
{
    const qsizetype open = findTitleTag(bytes, false, 0);
    if (open < 0)
        return std::nullopt;
    const qsizetype textStart = bytes.indexOf('>', open);
    if (textStart < 0)
        return std::nullopt;
    const qsizetype close = findTitleTag(bytes, true, textStart + 1);
    if (close < 0)
        return std::nullopt;
    return bytes.sliced(textStart + 1, close - textStart - 1);
}

} // namespace

QString Utf8PageTitle(QByteArrayView utf8)
{
    const std::optional<QByteArrayView> title = titleBytes(utf8);
    return title ? PlainText(QString::fromUtf8(*title)) : QString();
}

} // namespace sarnivo
