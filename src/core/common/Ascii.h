#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace sarnivo::ascii {

// Markup names, charset labels and keys compare in ASCII only, as a browser
// does: the user's locale must not change what a page means.

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Blanks inside one line of a text file: no line feed, but a vertical tab.
constexpr bool isBlankInLine(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr char toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline QByteArray toLower(QByteArrayView text)
{
    QByteArray lower(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        lower[i] = toLower(text[i]);
    return lower;
}

// Whether `text` holds `lowerWord` at `at`, in any letter case.
constexpr bool startsWithAt(QByteArrayView text, qsizetype at, QByteArrayView lowerWord)
{
    if (at < 0 || at + lowerWord.size() > text.size())
        return false;
    for (qsizetype i = 0; i < lowerWord.size(); ++i) {
        if (toLower(text[at + i]) != lowerWord[i])
            return false;
    }
    return true;
}

// Whether `text` is `lowerWord` in any letter case.
constexpr bool equalsLower(QByteArrayView text, QByteArrayView lowerWord)
{
    return text.size() == lowerWord.size() && startsWithAt(text, 0, lowerWord);
}

// Whether two names are the same in any letter case.
constexpr bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    }
    return true;
}

} // namespace sarnivo::ascii
