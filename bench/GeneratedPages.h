#pragma once

#include <QByteArray>

namespace sarnivo::bench {

// The captured 2022 web search result page, as the engine sent it.
QByteArray SearchPage2022();

// `size` bytes of web search result markup: the 2022 page's head, then its
// body over and over, cut to exactly `size` bytes and closed.
QByteArray LargeSearchPage(qsizetype size);

// `size` bytes of classic web search result markup: each result a
// data-tools attribute in JSON and a title anchor carrying the engine's
// link, as the engine wrote them for years, cut to exactly `size` bytes.
// Each result's abstract is a date and `abstractCharacters` Chinese
// characters of text, or a date and one word when that is 0.
QByteArray LargeClassicSearchPage(qsizetype size, int abstractCharacters = 0);

// `size` bytes of "<p>data-tools url</p>" over and over: a title match every
// 21 bytes, the most rows a page of that size can give.
QByteArray DenseTitlesPage(qsizetype size);

// `size` bytes of magnet list markup: film title anchors, each followed by
// its magnet link and a "磁力链接" anchor, cut to exactly `size` bytes.
QByteArray LargeMagnetPage(qsizetype size);

// About 5 MB that makes a lazy title pattern rescan the page from every
// opening: 50,000 openings with no closing text after them, and the
// closing text's last character once at the very end.
QByteArray HostileSearchPage();
QByteArray HostileMagnetPage();

} // namespace sarnivo::bench
