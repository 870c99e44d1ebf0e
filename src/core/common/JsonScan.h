#pragma once

#include <QByteArrayView>

namespace sarnivo {

// The index of the quote that ends the JSON string whose opening quote is at
// `quote`, or -1 when the text ends first. A backslash escapes the byte after
// it, whatever that is, so an escaped quote does not end the string.
constexpr qsizetype JsonStringEnd(QByteArrayView json, qsizetype quote)
{
    for (qsizetype i = quote + 1; i < json.size(); ++i) {
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i;
    }
    return -1;
}

} // namespace sarnivo
