#include "JsonText.h"

#include "common/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace sarnivo {

void EscapeDeleteAndC1(QByteArray& json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // In UTF-8, DEL is the byte 7F and U+0080 to U+009F are C2 80 to C2 9F;
    // nearly every text has neither, and is left without a copy.
    const auto needsEscape = [&json](qsizetype i) {
        const auto c = uchar(json.at(i));
        return c == 0x7f
               || (c == 0xc2 && i + 1 < json.size() && uchar(json.at(i + 1)) >= 0x80
                   && uchar(json.at(i + 1)) <= 0x9f);
    };
    qsizetype first = 0;
    while (first < json.size() && !needsEscape(first))
        ++first;
    if (first == json.size())
        return;

    QByteArray escaped;
    escaped.reserve(json.size() + 16);
    escaped.append(json.constData(), first);
    for (qsizetype i = first; i < json.size(); ++i) {
        if (!needsEscape(i)) {
            escaped.append(json.at(i));
            continue;
        }
        const uchar code = uchar(json.at(i)) == 0x7f ? 0x7f : uchar(json.at(++i));
        const char escape[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xf]};
        escaped.append(escape, sizeof escape);
    }
    json = std::move(escaped);
}

QByteArray JsonBytes(const QJsonObject& object)
{
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    EscapeDeleteAndC1(json);
    return json;
}

QByteArray JsonBytes(const QJsonValue& value)
{
    // A document holds an array or an object: the value is written as the
    // one element of an array, whose brackets are then left out.
    QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    EscapeDeleteAndC1(json);
    return json.sliced(1, json.size() - 2);
}

JsonObjectText::JsonObjectText(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        m_keys.append(JsonBytes(QJsonValue(QLatin1String(key))) + ": ");
}

QByteArray JsonObjectText::operator()(const QJsonArray& values) const
{
    Q_ASSERT(values.size() == m_keys.size());
    // The values are written in one array, which costs far less than an
    // array each; its elements are then taken apart at the commas between
    // them. Only a string can hold a comma.
    QByteArray array = QJsonDocument(values).toJson(QJsonDocument::Compact);
    EscapeDeleteAndC1(array);
    QByteArray object;
    object.reserve(array.size() + 16 * m_keys.size());
    object += '{';
    qsizetype key = 0;
    qsizetype start = 1; // past '['
    for (qsizetype i = 1; i < array.size(); ++i) {
        const char c = array.at(i);
        if (c == '"') {
            // Qt writes every string whole: it ends before the ']'.
            i = JsonStringEnd(array, i);
            if (i < 0)
                break;
        } else if (c == ',' || i == array.size() - 1) { // the last: ']'
            if (key > 0)
                object += ", ";
            object += m_keys.at(key++);
            object.append(array.constData() + start, i - start);
            start = i + 1;
        }
    }
    object += '}';
    return object;
}

} // namespace sarnivo
