#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace sarnivo {

// The text fields of a data-tools object, its references already decoded.
// The engine writes it in three ways: JSON ({"title":"..."}), keys without
// quotes and single-quoted values ({title:'...'}), or single-quoted keys
// with double-quoted values across lines ({'title': "..."}). Escapes are
// decoded as JavaScript would. Fields that are no text are left out.
// Nothing when the value is no object in one of these forms.
std::optional<QHash<QString, QString>> ReadDataToolsObject(QStringView value);

} // namespace sarnivo
