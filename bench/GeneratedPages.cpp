/*
 * Builds in-memory HTML pages for the parser benchmarks. One page is read from a captured file.
 * The others grow by repeating a fixed unit, or a numbered result block, until they reach the size
 * asked for. The sized generators share closedPage, which cuts the markup to exactly that size and
 * ends it with a closing body tag. The two hostile pages share unclosedTitles, which repeats one
 * opening 50,000 times. SearchPage2022 throws std::runtime_error when the file cannot be opened,
 * and LargeSearchPage builds on it.
 */
#include "GeneratedPages.h"

#include <QFile>

#include <stdexcept>

namespace sarnivo::bench {

namespace {

// Truncates to size minus the 16-byte closing, then appends the closing, so the result is exactly
// size bytes. For example, size 100 truncates to 84 and comes back as 100. Callers grow the page
// past size first; the cut may fall inside a tag or a UTF-8 sequence.
QByteArray closedPage(QByteArray page, qsizetype size)
{
    static const QByteArray closing = "\n</body></html>\n";
    page.truncate(size - closing.size());
    page += closing;
    return page;
}

QByteArray unclosedTitles(const QByteArray& opening, char lastChar)
{
    QByteArray unit = opening;
    // Pads the opening with '-' to 100 bytes, so 50,000 units make 5,000,000 bytes. "data-tools"
    // (10 bytes) gets 90 dashes; an opening must be shorter than 100 bytes.
    unit += QByteArray(100 - opening.size(), '-');
    QByteArray page = "<html><body>\n";
    page.reserve(page.size() + unit.size() * 50'000 + 16);
    for (int i = 0; i < 50'000; ++i)
        page += unit;
    // lastChar appears once, after every unit.
    page += lastChar;
    return page + "\n</body></html>\n";
}

} // namespace

QByteArray SearchPage2022()
{
    QFile file(QStringLiteral(SARNIVO_TEST_DATA_DIR "/baidu-serp-2022-12-wd-worldcup.html"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the 2022 search page");
    return file.readAll();
}

QByteArray LargeSearchPage(qsizetype size)
{
    const QByteArray source = SearchPage2022();
    // The body starts after the '>' that ends the first "<body" tag and ends at the last
    // "</body>".
    const qsizetype bodyStart = source.indexOf('>', source.indexOf("<body")) + 1;
    const qsizetype bodyEnd = source.lastIndexOf("</body>");
    const QByteArray body = source.mid(bodyStart, bodyEnd - bodyStart);
    QByteArray page = source.left(bodyStart);
    // The loop below overshoots size by less than one body, so this reserve covers it.
    page.reserve(size + body.size());
    while (page.size() < size)
        page += body;
    return closedPage(page, size);
}

QByteArray LargeClassicSearchPage(qsizetype size, int abstractCharacters)
{
    // 下载 ("download") alone, or text of the length asked for, from a line
    // that an abstract of a download page might hold.
    QByteArray abstract = "\xe4\xb8\x8b\xe8\xbd\xbd";
    // Counts UTF-16 units, and each character of the line is one unit. The line is repeated until
    // it reaches abstractCharacters, then cut to that length.
    if (abstractCharacters > 0) {
        const QString line =
            QStringLiteral(u"免费高速下载安全绿色软件官方正式版本网盘分享链接提取码");
        QString text;
        while (text.size() < abstractCharacters)
            text += line;
        abstract = text.left(abstractCharacters).toUtf8();
    }
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                      "\xe7\x99\xbe\xe5\xba\xa6</title></head><body>\n<div id=\"content_left\">\n";
    page.reserve(size + 1024);
    // Numbering each block with i makes every id, token and title differ. The last block is cut by
    // closedPage.
    for (int i = 0; page.size() < size; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray token = "oEtP2cef3BwQrRs0nyifPt_HZf2PM-MU3yiOycNaKFi" + n;
        const QByteArray title = "Win7 \xe6\x97\x97\xe8\x88\xb0\xe7\x89\x88 " + n;
        page +=
            "<div class=\"result c-container\" id=\"" + n + "\" data-tools='{\"title\":\"" + title
            + "_\xe7\x99\xbe\xe5\xba\xa6\xe7\xbd\x91\xe7\x9b\x98\",\"url\":"
              "\"http://www.baidu.com/link?url="
            + token + "\"}'>\n<h3 class=\"t\"><a href=\"http://www.baidu.com/link?url=" + token
            + "\" target=\"_blank\">" + title + "</a></h3>\n<div class=\"c-abstract\">2013-5-1 - "
            + abstract + "</div>\n</div>\n";
    }
    return closedPage(page, size);
}

QByteArray DenseTitlesPage(qsizetype size)
{
    const QByteArray unit = "<p>data-tools url</p>";
    QByteArray page;
    page.reserve(size + unit.size());
    while (page.size() < size)
        page += unit;
    // Cuts to exactly size with no closing markup. 16 MiB is 798,915 whole 21-byte units plus one
    // byte.
    page.truncate(size);
    return page;
}

QByteArray LargeMagnetPage(qsizetype size)
{
    QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>\xe7\xa3\x81\xe5\x8a\x9b"
        "</title></head><body>\n<div class=\"list\">\n";
    page.reserve(size + 1024);
    for (int i = 0; page.size() < size; ++i) {
        // Unsigned arithmetic wraps mod 2^32, and the hex is zero-padded to 40 characters. For i =
        // 0 this gives 32 zeros then "10000000".
        const QByteArray hash =
            QByteArray::number(0x10000000u + unsigned(i) * 2654435761u, 16).rightJustified(40, '0');
        const QByteArray n = QByteArray::number(i);
        page += "<div class=\"item\">\n  <a class=\"title\" href=\"/detail/" + hash
                + "\" target=\"_blank\">\xe6\xb5\x81\xe6\xb5\xaa\xe5\x9c\xb0\xe7\x90\x83 " + n
                + " <b>1080p</b> BluRay.mkv</a>\n  <div class=\"info\"><span>2.3 GB</span>"
                  "<span>2019-02-05</span>\n  <a class=\"title\" href=\"magnet:?xt=urn:btih:"
                + hash + "&amp;dn=" + n
                + "\">\xe7\xa3\x81\xe5\x8a\x9b\xe9\x93\xbe\xe6\x8e\xa5</a></div>\n</div>\n";
    }
    return closedPage(page, size);
}

QByteArray HostileSearchPage()
{
    // The two hostile pages differ only in their opening and their final character.
    return unclosedTitles("data-tools", 'l');
}

QByteArray HostileMagnetPage()
{
    return unclosedTitles("<a class=\"title\">", '>');
}

} // namespace sarnivo::bench
