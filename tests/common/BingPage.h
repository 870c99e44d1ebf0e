#pragma once

// Bing's result page as the tests serve it in place of Bing.

#include <QByteArray>
#include <QList>
#include <QString>

namespace sarnivo::test {

// One result: its title, and where it leads, either behind Bing's redirect
// (`target`, the usual case) or linked as it is (`direct`, when no target).
struct BingRow
{
    QString title;
    QString target;
    QString direct;
};

// Bing's redirect to `target`: the address goes in the "u" parameter as
// "a1" and its URL-safe base64, as Bing's result links carry it.
inline QString BingRedirect(const QString& target)
{
    const QByteArray coded =
        target.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("https://www.bing.com/ck/a?!&&p=0f&u=a1") + QString::fromLatin1(coded)
           + QStringLiteral("&ntb=1");
}

// Shaped like Bing's result page: an ordered list of "b_algo" items, each
// with its heading link and an abstract "About <title>", and an ad before
// them that is no result.
inline QByteArray BingPage(const QList<BingRow>& rows)
{
    QString html = QStringLiteral(
        "<html><head><title>Search - Bing</title></head><body>"
        "<ol id=\"b_results\"><li class=\"b_ad\"><h2><a href=\"https://ad.example/\">"
        "Ad</a></h2></li>\n");
    for (const BingRow& row : rows) {
        const QString link = row.target.isEmpty() ? row.direct : BingRedirect(row.target);
        html += QStringLiteral("<li class=\"b_algo\"><h2><a href=\"%1\">%2</a></h2>"
                               "<p>About %2</p></li>\n")
                    .arg(link.toHtmlEscaped(), row.title);
    }
    html += QStringLiteral("</ol></body></html>\n");
    return html.toUtf8();
}

} // namespace sarnivo::test
