#pragma once

#include "core/insights/PythonExecution.h"

#include <QWidget>

namespace brivane {

// An accepted cloud Python run inside an insight card: its status, limitation, code
// snapshot and each executed script with its output. All of it plain text.
class PythonEvidenceView : public QWidget
{
    Q_OBJECT

public:
    explicit PythonEvidenceView(const PythonExecution &execution, QWidget *parent = nullptr);
};

} // namespace brivane
