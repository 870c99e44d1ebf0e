#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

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

// The text fields of a data-tools object, its references already decoded.
// The engine writes it in three ways: JSON ({"title":"..."}), keys without
// quotes and single-quoted values ({title:'...'}), or single-quoted keys
// with double-quoted values across lines ({'title': "..."}). Escapes are
// decoded as JavaScript would. Fields that are no text are left out.
// Nothing when the value is no object in one of these forms.
std::optional<QHash<QString, QString>> ReadDataToolsObject(QStringView value);

// One result as its data-tools attribute describes it: the fields as
// written, before any cleaning.
struct DataToolsResult
{
    QString title;
    QString url;
};

// Every data-tools attribute of the page, in page order, when each one of
// them is a quoted object in one of the forms above with a "title" and an
// http or https "url". Nothing when the page has no such attribute, or when
// any one of them falls short: then the attributes cannot be trusted to
// describe the page's results.
std::optional<QList<DataToolsResult>> ReadDataToolsResults(QStringView body);

} // namespace sarnivo
