#pragma once

#include "platform/system/UrlOpener.h"

#include <QList>

namespace brivane {

// Records the addresses it is asked to open.
class FakeUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace brivane
