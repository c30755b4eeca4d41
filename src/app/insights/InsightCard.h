#pragma once

#include "core/insights/InsightEntry.h"

#include <QWidget>

#include <memory>

namespace brivane {

class UrlOpener;

// One insight: title, Python evidence, body and bullets with source links, and titled
// sections, code sections drawn as code blocks. The card never changes its entry.
class InsightCard : public QWidget
{
    Q_OBJECT

public:
    InsightCard(const InsightEntry &entry, double fontSize, std::shared_ptr<UrlOpener> opener,
        QWidget *parent = nullptr);

    [[nodiscard]] const InsightEntry &entry() const { return m_entry; }

private:
    InsightEntry m_entry;
};

} // namespace brivane
