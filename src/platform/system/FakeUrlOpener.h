#pragma once

#include "platform/system/UrlOpener.h"

#include <QList>

namespace brivane {

// Records the addresses it was asked to open.
class FakeUrlOpener final : public UrlOpener
{
public:
    void open(const QUrl &url) override { opened.append(url); }

    QList<QUrl> opened;
};

} // namespace brivane
