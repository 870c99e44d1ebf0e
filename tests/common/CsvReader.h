#pragma once

// A strict reader of CSV, to read back what the tool and the window write.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sarnivo::test {

// Records of fields, in order.
using CsvRecords = QList<QStringList>;

// CSV read strictly as RFC 4180 has it, every record ending with CR LF:
// nullopt for anything else (a bare CR or LF outside quotes, a quote
// inside an unquoted field, text after a closing quote, an open quote at
// the end).
inline std::optional<CsvRecords> ReadCsv(const QString& text)
{
    enum class At { FieldStart, Unquoted, Quoted, AfterQuote };
    CsvRecords records;
    QStringList record;
    QString field;
    At at = At::FieldStart;
    const auto endField = [&] {
        record.append(field);
        field.clear();
        at = At::FieldStart;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        switch (at) {
        case At::Quoted:
            if (c == u'"')
                at = At::AfterQuote;
            else
                field += c;
            continue;
        case At::AfterQuote:
            if (c == u'"') {
                field += c;
                at = At::Quoted;
                continue;
            }
            if (c != u',' && !lineEnd)
                return std::nullopt;
            break;
        case At::FieldStart:
            if (c == u'"') {
                at = At::Quoted;
                continue;
            }
            break;
        case At::Unquoted:
            if (c == u'"')
                return std::nullopt;
            break;
        }
        if (c == u',') {
            endField();
        } else if (lineEnd) {
            endField();
            records.append(record);
            record.clear();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            return std::nullopt;
        } else {
            field += c;
            at = At::Unquoted;
        }
    }
    if (at != At::FieldStart || !record.isEmpty())
        return std::nullopt;
    return records;
}

} // namespace sarnivo::test
