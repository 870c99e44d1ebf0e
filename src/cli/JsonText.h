#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <initializer_list>

namespace sarnivo {

// JSON as QJsonDocument writes it, compact, with one addition: DEL and the
// C1 controls (U+007F to U+009F), which it leaves as they are and a
// terminal may take as commands, are written \u007f to \u009f. QJsonDocument
// already writes every other control as an escape.
QByteArray JsonBytes(const QJsonObject& object);
// One value (a string, a number, ...) as it stands inside a document.
QByteArray JsonBytes(const QJsonValue& value);

// Objects of the same keys in a fixed order, {"key": value, "key": value},
// in the order the tool documents them (a QJsonObject writes its keys
// sorted). QJsonDocument writes the keys and the values; only the braces,
// colons and commas between them are put around.
class JsonObjectText
{
public:
    explicit JsonObjectText(std::initializer_list<const char*> keys);

    // The object whose values are `values`, one for each key, in order:
    // strings, numbers, booleans or nulls (no arrays or objects).
    QByteArray operator()(const QJsonArray& values) const;

private:
    QList<QByteArray> m_keys; // each as QJsonDocument writes it
};

// Writes DEL and C1 controls in UTF-8 JSON text as \u escapes. Only a
// string can hold them (the rest of JSON is ASCII), and in a string the
// escape means the same character, so the text stays the same JSON.
void EscapeDeleteAndC1(QByteArray& json);

} // namespace sarnivo
