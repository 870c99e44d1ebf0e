#include "DataToolsRows.h"

#include "common/Ascii.h"
#include "extract/FindBytes.h"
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
    // First where the values stand: a value without quotes or without its
    // closing quote rejects the page before any object is read.
    QList<std::pair<qsizetype, QByteArrayView>> values; // (name's start, value)
    qsizetype from = 0;
    while (true) {
        const qsizetype at = FindBytes(body, from, kAttributeName);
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
        values.append({at, body.sliced(p + 1, end - p - 1)});
        from = end + 1;
    }
    if (values.isEmpty())
        return std::nullopt;

    QList<DataToolsResult> results;
    results.reserve(values.size());
    const QString titleKey = u"title"_s;
    const QString urlKey = u"url"_s;
    for (const auto& [at, raw] : values) {
        const auto fields = ReadDataToolsObject(DecodeCharacterReferences(QString::fromUtf8(raw)));
        if (!fields)
            return std::nullopt;
        const auto title = fields->constFind(titleKey);
        const auto url = fields->constFind(urlKey);
        if (title == fields->cend() || url == fields->cend())
            return std::nullopt;
        QString address = url->trimmed();
        if (!isWebAddress(address))
            return std::nullopt;
        results.append({*title, std::move(address), at});
    }
    return results;
}

} // namespace sarnivo
