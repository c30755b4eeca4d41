#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace brivane::test {

// The real services that scripts/with-test-services starts. Each returns the reason it
// is not available, or an empty text when it is.
QString x11Unavailable();          // the program runs on the test X server (folder "*-x11")
QString pulseAudioUnavailable();   // BRIVANE_TEST_PULSE_SERVER names the server
QString secretServiceUnavailable(); // a session bus with an unlocked keyring

// Whether the tests run under CI (CI set, and not "false" or "0"), where every service
// must be there.
bool servicesRequired();

} // namespace brivane::test

// Skips the current test, saying why, when a real service is missing; under CI the test
// fails instead with the same reason, so a run without its services cannot pass.
#define BRIVANE_REQUIRE_SERVICE(check)                                                                                 \
    do {                                                                                                               \
        const QString brivaneWhy = (check);                                                                            \
        if (!brivaneWhy.isEmpty()) {                                                                                   \
            if (::brivane::test::servicesRequired())                                                                   \
                GTEST_FAIL() << "a service the test needs is missing under CI: " << brivaneWhy.toStdString();          \
            GTEST_SKIP() << brivaneWhy.toStdString();                                                                  \
        }                                                                                                              \
    } while (false)
