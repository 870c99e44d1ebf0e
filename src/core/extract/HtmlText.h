#pragma once

#include <QString>
#include <QStringView>

namespace sarnivo {

// The character references a search page writes in attribute values and
// titles decoded: &quot; &amp; &lt; &gt; &apos; &nbsp; and a few more
// named ones, and numeric ones (&#39; &#x4e2d;). A reference without its
// ";", an unknown name or a number that is no character stays as written;
// the number 0, surrogates and numbers past U+10FFFF become U+FFFD.
QString DecodeCharacterReferences(QStringView text);

// What a reader sees of a piece of markup: tags removed, character
// references decoded, blanks trimmed from both ends.
QString PlainText(QStringView html);

} // namespace sarnivo
