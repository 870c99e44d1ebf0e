#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace sarnivo {

// One result as its data-tools attribute describes it: the fields as
// written, before any cleaning.
struct DataToolsResult
{
    QString title;
    QString url;
    qsizetype at = 0; // where the attribute's name starts in the body
};

// Every data-tools attribute of the page's UTF-8 source, in page order,
// when each one of them is a quoted object in one of the forms
// ReadDataToolsObject reads with a "title" and an http or https "url".
// Nothing when the page has no such attribute, or when any one of them
// falls short: then the attributes cannot be trusted to describe the
// page's results.
std::optional<QList<DataToolsResult>> ReadDataToolsResults(QByteArrayView body);

} // namespace sarnivo
