#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace brivane::test {

// The real services that scripts/with-test-services starts. Each returns the reason it
// is not available, or an empty text when it is.
QString x11Unavailable();          // the program runs on the test X server (folder "*-x11")
QString pulseAudioUnavailable();   // BRIVANE_TEST_PULSE_SERVER names the server
QString secretServiceUnavailable(); // a session bus with an unlocked keyring

} // namespace brivane::test

// Skips the current test, saying why, when a real service is missing.
#define BRIVANE_REQUIRE_SERVICE(check)                                         \
    do {                                                                       \
        const QString brivaneWhy = (check);                                    \
        if (!brivaneWhy.isEmpty())                                             \
            GTEST_SKIP() << brivaneWhy.toStdString();                          \
    } while (false)
