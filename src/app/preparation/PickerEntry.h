#pragma once

#include <QString>

namespace brivane {

// One entry of a pop-up picker: the value it stands for and the text shown.
struct PickerEntry {
    QString value;
    QString text;

    bool operator==(const PickerEntry &) const = default;
};

} // namespace brivane
