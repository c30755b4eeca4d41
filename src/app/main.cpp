#include "core/foundation/BuildConfig.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivane"));
    QCoreApplication::setApplicationVersion(brivane::BuildConfig::version());
    QTextStream(stdout) << "brivane " << brivane::BuildConfig::version() << " (" << brivane::BuildConfig::buildNumber()
                        << ")\n";
    return 0;
}
