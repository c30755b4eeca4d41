#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// What the command line asks for. Only exact matches count; anything else is ignored.
struct AppArguments {
    bool demo = false;
    // "--smoke-test" was given: the local workspace is not loaded.
    bool smokeTest = false;
    // The argument after the first "--smoke-test", when there is one: the self-test runs there.
    std::optional<QString> smokeTestDirectory;
    // "--check-system-audio": the self-test also captures system audio twice.
    bool checkSystemAudio = false;

    [[nodiscard]] static AppArguments parse(const QStringList &arguments);
};

} // namespace brivane
