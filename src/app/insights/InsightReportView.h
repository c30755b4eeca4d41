#pragma once

#include "core/insights/SessionAnalysis.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace brivane {

class UrlOpener;

// The read-only "AI performance" report of one finished conversation's insight runs.
class InsightReportView : public QWidget
{
    Q_OBJECT

public:
    InsightReportView(const std::optional<SessionAnalysis> &analysis, std::shared_ptr<UrlOpener> opener,
        QWidget *parent = nullptr);
};

} // namespace brivane
