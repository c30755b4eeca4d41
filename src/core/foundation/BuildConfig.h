#pragma once

#include <QString>

namespace brivane {

// Build settings compiled in from CMake cache values. Clients take these as defaulted
// constructor parameters so tests can point them at loopback peers.
struct BuildConfig {
    static QString serviceBaseUrl();
    static QString backendUrl();
    static QString backendApiKey();
    static QString domainPrefix();
    static QString version();
    static QString buildNumber();
    // The application's bundle-style identifier: the prefix itself.
    static QString bundleId();
};

} // namespace brivane
