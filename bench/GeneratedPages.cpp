#include "GeneratedPages.h"

#include <QFile>

#include <stdexcept>

namespace sarnivo::bench {

namespace {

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
    unit += QByteArray(100 - opening.size(), '-');
    QByteArray page = "<html><body>\n";
    page.reserve(page.size() + unit.size() * 50'000 + 16);
    for (int i = 0; i < 50'000; ++i)
        page += unit;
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
    const qsizetype bodyStart = source.indexOf('>', source.indexOf("<body")) + 1;
    const qsizetype bodyEnd = source.lastIndexOf("</body>");
    const QByteArray body = source.mid(bodyStart, bodyEnd - bodyStart);
    QByteArray page = source.left(bodyStart);
    page.reserve(size + body.size());
    while (page.size() < size)
        page += body;
    return closedPage(page, size);
}

QByteArray LargeMagnetPage(qsizetype size)
{
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>\xe7\xa3\x81\xe5\x8a\x9b"
                      "</title></head><body>\n<div class=\"list\">\n";
    page.reserve(size + 1024);
    for (int i = 0; page.size() < size; ++i) {
        const QByteArray hash = QByteArray::number(0x10000000u + unsigned(i) * 2654435761u, 16)
                                    .rightJustified(40, '0');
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
    return unclosedTitles("data-tools", 'l');
}

QByteArray HostileMagnetPage()
{
    return unclosedTitles("<a class=\"title\">", '>');
}

} // namespace sarnivo::bench
