// The ways of awaiting that core/async/AwaitNamed.h calls safe with GCC 12: every object a
// closure captures, a braced struct holds or an awaited value carries is destroyed exactly
// once, whether the awaited task had already finished or still had to wait. (Written the
// other way, with the closure or the braced struct made inside the co_await statement,
// this compiler destroys those objects twice.)
#include "core/async/AwaitNamed.h"
#include "core/async/OneShot.h"

#include "support/AsyncTest.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace brivane;

namespace await_named_test {

struct Counts {
    int made = 0;
    int gone = 0;
};

// Counts each of its constructions and destructions.
struct Tracked {
    explicit Tracked(Counts *counts)
        : counts(counts)
    {
        ++counts->made;
    }
    Tracked(const Tracked &other)
        : counts(other.counts)
    {
        ++counts->made;
    }
    Tracked(Tracked &&other) noexcept
        : counts(other.counts)
    {
        ++counts->made;
    }
    Tracked &operator=(const Tracked &) = delete;
    ~Tracked() { ++counts->gone; }

    Counts *counts;
};

// Built by aggregate initialisation, as request structs are.
struct Parameters {
    Tracked tracked;
    int value = 0;
};

QCoro::Task<int> valueOf(OneShot<int> gate)
{
    co_return co_await gate;
}

template <class Operation> QCoro::Task<int> runOperation(Operation operation)
{
    auto running = operation();
    co_return co_await awaitNamed(running);
}

QCoro::Task<int> withParameters(Parameters parameters, OneShot<int> gate)
{
    const int value = co_await gate;
    co_return value + parameters.value;
}

QCoro::Task<std::pair<int, Tracked>> pairOf(OneShot<int> gate, Counts *counts)
{
    const int value = co_await gate;
    co_return std::pair<int, Tracked>(value, Tracked(counts));
}

// A closure with a plain and an init-capture; its task made in a statement of its own.
QCoro::Task<int> closureInItsOwnStatement(Counts *counts, OneShot<int> gate)
{
    const Tracked kept(counts);
    auto running = runOperation([kept, extra = Tracked(counts), gate] { return valueOf(gate); });
    co_return co_await awaitNamed(running);
}

// A closure named first and moved into the call inside the co_await.
QCoro::Task<int> namedClosureMovedIn(Counts *counts, OneShot<int> gate)
{
    auto operation = [extra = Tracked(counts), gate] { return valueOf(gate); };
    co_return co_await runOperation(std::move(operation));
}

// A braced struct named first and moved into the call inside the co_await.
QCoro::Task<int> namedStructMovedIn(Counts *counts, OneShot<int> gate)
{
    Parameters parameters {.tracked = Tracked(counts), .value = 1};
    co_return co_await withParameters(std::move(parameters), gate);
}

// A structured binding of the awaited value.
QCoro::Task<int> structuredBinding(Counts *counts, OneShot<int> gate)
{
    auto [value, tracked] = co_await pairOf(gate, counts);
    co_return value;
}

TEST(AwaitNamed, TheSafeFormsDestroyEachObjectOnce)
{
    struct Form {
        const char *name;
        std::function<QCoro::Task<int>(Counts *, OneShot<int>)> run;
        int expected;
    };
    const Form forms[] = {
        {"a closure whose task is made in a statement of its own", closureInItsOwnStatement, 7},
        {"a named closure moved into the awaited call", namedClosureMovedIn, 7},
        {"a named braced struct moved into the awaited call", namedStructMovedIn, 8},
        {"a structured binding of the awaited value", structuredBinding, 7},
    };
    for (const Form &form : forms) {
        for (const bool finishedFirst : {true, false}) {
            SCOPED_TRACE(std::string(form.name) + (finishedFirst ? ", already finished" : ", still waiting"));
            Counts counts;
            {
                OneShot<int> gate;
                if (finishedFirst)
                    gate.set(7);
                auto task = form.run(&counts, gate);
                if (!finishedFirst)
                    gate.set(7);
                const std::optional<int> result = test::runTask(std::move(task));
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(*result, form.expected);
            }
            EXPECT_GT(counts.made, 0);
            EXPECT_EQ(counts.gone, counts.made);
        }
    }
}

} // namespace await_named_test
