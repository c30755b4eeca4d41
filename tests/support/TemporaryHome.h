#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace brivane::test {

// Points HOME and the XDG folders at a fresh temporary folder for each test, so no test
// reads or writes the real home and tests do not see each other's files.
class TemporaryHome
{
public:
    // Redirects the process once, before the application object exists.
    static void redirectProcess();
    // The current test's home folder and data folder (XDG_DATA_HOME).
    static QString home();
    static QString dataHome();

    class Listener : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart(const ::testing::TestInfo &) override;
        void OnTestEnd(const ::testing::TestInfo &) override;
    };

private:
    static void pointAt(const QString &root);
};

} // namespace brivane::test
