#include "core/async/PromptWorkers.h"

#include <QCoreApplication>

namespace brivane {

namespace {

QThreadPool &instance()
{
    static QThreadPool pool;
    return pool;
}

// Before the statics a job may use are destroyed; the jobs are short.
void drain()
{
    instance().waitForDone();
}

} // namespace

QThreadPool *PromptWorkers::pool()
{
    static const bool drainsOnExit = [] {
        qAddPostRoutine(drain);
        return true;
    }();
    (void)drainsOnExit;
    return &instance();
}

} // namespace brivane
