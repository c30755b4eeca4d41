#pragma once

#include <QThreadPool>

namespace brivane {

// The threads of the prompt path and the insight context: request bodies, context builds
// and the choice of personal material. Only bounded work on copies runs there, never a job
// that waits on files, devices, other processes or the network, so a prompt never queues
// behind the blocking jobs of the global pool (a resume being read, a recogniser being
// stopped). Jobs still running when the application object goes are waited for there.
class PromptWorkers
{
public:
    [[nodiscard]] static QThreadPool *pool();

    // Lets go of `value` on one of these threads: when it held the last copy of a large
    // context, the freeing costs that thread, not the GUI thread.
    template <typename T> static void release(T &&value)
    {
        pool()->start([held = std::forward<T>(value)] { (void)held; });
    }
};

} // namespace brivane
