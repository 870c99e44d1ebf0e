#include "DataToolsRows.h"

#include "common/Ascii.h"
#include "extract/HtmlText.h"
#include "extract/ObjectLiteral.h"

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

bool isNameChar(char c)
{
    return ascii::isAlpha(c) || ascii::isDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

bool isWebAddress(const QString& url)
{
    return url.startsWith(u"http://"_s, Qt::CaseInsensitive)
           || url.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

constexpr QByteArrayView kAttributeName = "data-tools";

} // namespace

std::optional<QList<DataToolsResult>> ReadDataToolsResults(QByteArrayView body)
{
    QList<DataToolsResult> results;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = body.indexOf(kAttributeName, from);
        if (at < 0)
            break;
        from = at + kAttributeName.size();
        // Inside a longer name ("xdata-tools", "data-tools-x"), or the
        // words in a script or a text: no attribute of ours.
        if (at > 0 && isNameChar(body[at - 1]))
            continue;
        qsizetype p = from;
        if (p < body.size() && isNameChar(body[p]))
            continue;
        while (p < body.size() && ascii::isBlank(body[p]))
            ++p;
        if (p >= body.size() || body[p] != '=')
            continue;
        ++p;
        while (p < body.size() && ascii::isBlank(body[p]))
            ++p;
        if (p >= body.size() || (body[p] != '"' && body[p] != '\''))
            return std::nullopt; // a value without quotes
        const char quote = body[p];
        const qsizetype end = body.indexOf(quote, p + 1);
        if (end < 0)
            return std::nullopt;
        const QString value =
            DecodeCharacterReferences(QString::fromUtf8(body.sliced(p + 1, end - p - 1)));
        from = end + 1;

        const auto fields = ReadDataToolsObject(value);
        if (!fields)
            return std::nullopt;
        const auto title = fields->constFind(u"title"_s);
        const auto url = fields->constFind(u"url"_s);
        if (title == fields->cend() || url == fields->cend())
            return std::nullopt;
        const QString address = url->trimmed();
        if (!isWebAddress(address))
            return std::nullopt;
        results.append({*title, address});
    }
    if (results.isEmpty())
        return std::nullopt;
    return results;
}

} // namespace sarnivo
