#pragma once

#include "app/preparation/PickerEntry.h"

#include <QList>
#include <QString>

class QComboBox;

namespace brivane {

// Shows the entries in a pop-up picker (texts shown, values as item data) with the entry
// of `value` chosen, without reporting a user choice.
void fillPicker(QComboBox *picker, const QList<PickerEntry> &entries, const QString &value);

// The value of the chosen entry; "" when none.
[[nodiscard]] QString pickerValue(const QComboBox *picker);

} // namespace brivane
