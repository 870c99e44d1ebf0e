#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace sarnivo {

// The integer text rule shared by IniFile::intValue and the go-to-n prompt; nullopt when the text is not an integer.
//
// Accepted: leading spaces (U+0020 only), an optional '+' or '-', then either
// decimal digits whose signed value lies in the qint32 range, or a hex marker
// ("$", "x", "X", "0x", "0X") and hex digits whose value fits in 32 bits and is
// taken as a bit pattern ("$FFFFFFFF" is -1; a '-' negates it). Nothing may
// follow the number, not even a blank.
std::optional<qint32> ParseIntegerText(const QString& text);

} // namespace sarnivo
