/*
 * Provides pop-up pickers whose items carry string values: filling them with signals blocked, and
 * reading the chosen value back.
 */
#include "app/preparation/PickerCombo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace brivane {

void fillPicker(QComboBox *picker, const QList<PickerEntry> &entries, const QString &value)
{
    const QSignalBlocker block(picker);
    picker->clear();
    for (const PickerEntry &entry : entries)
        picker->addItem(entry.text, entry.value);
    // If value is not among the entries, findData gives -1 and nothing is chosen.
    picker->setCurrentIndex(picker->findData(value));
}

QString pickerValue(const QComboBox *picker)
{
    return picker->currentIndex() < 0 ? QString() : picker->currentData().toString();
}

} // namespace brivane
