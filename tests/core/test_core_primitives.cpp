/*
 * Drives the asynchronous building blocks through their edge cases: event streams, an observable
 * value, the queued state holder, the service registry and the one-shot completer. Each test
 * builds its objects locally and records what arrives in vectors or counters, then compares that
 * with the exact expected sequence. Subscriptions are handles whose lifetime decides how long a
 * listener is served, so where they are declared matters. The holder tests run through
 * CounterHolder, whose events cover a plain change, a failure after a change and a handler that
 * suspends. Those that suspend or wait need a running event loop, which the QTRY macros and
 * QCoro::waitFor provide.
 */
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QTest>
#include <QTimer>
#include <variant>

#include "core/completer.h"
#include "core/event_stream.h"
#include "core/failures.h"
#include "core/observable_value.h"
#include "core/service_registry.h"
#include "core/state_holder.h"

using namespace tavik;

namespace {

// Equality compares the number, so emitting Counter{0} over Counter{0} counts as no change; the
// suppression test depends on this.
struct Counter {
    int value = 0;
    friend bool operator==(const Counter&, const Counter&) = default;
};
struct Add {
    int amount;
};
struct Fail {};
struct Slow {
    int amount;
};
using CounterEvent = std::variant<Add, Fail, Slow>;

// Test holder that logs each handler step in order, so a test can see both the sequence of events
// and whether two handlers overlapped.
class CounterHolder : public StateHolder<Counter, CounterEvent> {
public:
    CounterHolder() : StateHolder(QStringLiteral("CounterHolder"), Counter{}) {}
    std::vector<QString> order;

protected:
    // The event is taken by value, so it lives in the coroutine frame. The pointer from get_if
    // therefore still points at a live object after the sleep in the Slow branch.
    QCoro::Task<void> handle(CounterEvent event) override {
        if (auto* add = std::get_if<Add>(&event)) {
            order.push_back(QStringLiteral("add%1").arg(add->amount));
            emitState(Counter{state().value + add->amount});
        } else if (std::holds_alternative<Fail>(event)) {
            order.push_back(QStringLiteral("fail"));
            // The state is emitted before the throw, so the test can tell a dropped event from a
            // rolled-back state: the +100 has to stay.
            emitState(Counter{state().value + 100});
            throw ArgumentError("handler failed");
        } else if (auto* slow = std::get_if<Slow>(&event)) {
            order.push_back(QStringLiteral("slow-start"));
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            order.push_back(QStringLiteral("slow-end"));
            // The state is read after the sleep, so the amount is added to the value current at
            // that moment and not to one saved before suspending.
            emitState(Counter{state().value + slow->amount});
        }
        co_return;
    }
};

// Two unrelated types act as registry keys; their different ids show which object a lookup
// returned.
struct RoleA {
    virtual ~RoleA() = default;
    int id = 1;
};
struct RoleB {
    int id = 2;
};

}  // namespace

class TestCorePrimitives : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void broadcastDeliversToCurrentListenersOnly() {
        EventStream<int> stream;
        std::vector<int> first, second;
        stream.emit(1);  // nobody listens: dropped
        auto a = stream.listen([&](int v) { first.push_back(v); });
        QVERIFY(stream.hasListener());
        stream.emit(2);
        {
            // The inner scope ends this subscription through its destructor, without a call to
            // cancel, so the second listener gets 3 but not 4.
            auto b = stream.listen([&](int v) { second.push_back(v); });
            stream.emit(3);
        }
        stream.emit(4);
        a.cancel();
        QVERIFY(!stream.hasListener());
        stream.emit(5);
        // 1 came before the first listener and 5 after its cancel, which leaves 2, 3 and 4.
        QCOMPARE(first, (std::vector<int>{2, 3, 4}));
        QCOMPARE(second, (std::vector<int>{3}));
    }

    void broadcastSurvivesUnsubscribeDuringDelivery() {
        EventStream<int> stream;
        std::vector<int> seen;
        // Declared before the first listener because that lambda captures it by reference, and
        // assigned further down, before emit runs the lambda.
        Subscription second;
        auto first = stream.listen([&](int v) {
            seen.push_back(v);
            second.cancel();  // the other listener leaves mid-delivery
        });
        second = stream.listen([&](int v) { seen.push_back(-v); });
        stream.emit(7);
        // A listener cancelled during delivery must be skipped even though its turn had not come
        // yet; otherwise -7 would follow the 7.
        QCOMPARE(seen, (std::vector<int>{7}));
    }

    void broadcastSurvivesStreamDestroyedDuringDelivery() {
        auto stream = std::make_unique<EventStream<int>>();
        int calls = 0;
        auto a = stream->listen([&](int) {
            ++calls;
            // Destroys the stream while its own emit is still on the call stack. Unlike an
            // explicit cancel, this does not take the remaining listener out of the delivery under
            // way, so calls reaches 2.
            stream.reset();
        });
        auto b = stream->listen([&](int) { ++calls; });
        stream->emit(1);
        QCOMPARE(calls, 2);  // the snapshot finishes; nothing dangles
        // Both handles outlive their stream here, so cancelling has to work when there is nothing
        // left to unsubscribe from.
        a.cancel();
        b.cancel();
    }

    void singleListenerBuffersUntilListened() {
        SingleListenerStream<int> stream;
        stream.emit(1);
        stream.emit(2);
        QCOMPARE(stream.buffered(), std::size_t(2));
        std::vector<int> seen;
        // Listening hands over the stored 1 and 2 in order before the live 3 arrives.
        auto sub = stream.listen([&](int v) { seen.push_back(v); });
        stream.emit(3);
        QCOMPARE(seen, (std::vector<int>{1, 2, 3}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)stream.listen([](int) {}));
        sub.cancel();
        stream.emit(4);
        // Buffering resumes once the listener is gone. The count is 1, for the 4 alone, so the
        // values already delivered did not stay in the buffer.
        QCOMPARE(stream.buffered(), std::size_t(1));
    }

    void observableReplaysAndRunsHooks() {
        ObservableValue<int> value(5);
        int starts = 0, stops = 0;
        // The hook calls set on the same value while observe is still running, so observe must
        // allow this re-entry. The first observer then sees 6 once and not the initial 5.
        value.setOnFirstObserver([&] {
            ++starts;
            value.set(6);  // a source that publishes as it starts
        });
        value.setOnLastObserverGone([&] { ++stops; });
        std::vector<int> a, b;
        auto sa = value.observe([&](int v) { a.push_back(v); });
        // A second observer does not run the start hook again; it gets the current 6 as its
        // replay.
        auto sb = value.observe([&](int v) { b.push_back(v); });
        value.set(7);
        QCOMPARE(a, (std::vector<int>{6, 7}));
        QCOMPARE(b, (std::vector<int>{6, 7}));
        QCOMPARE(starts, 1);
        sa.cancel();
        QCOMPARE(stops, 0);
        sb.cancel();
        QCOMPARE(stops, 1);
        // With no observers left the value is idle again, so the next observer counts as a first
        // one and starts goes to 2.
        auto sc = value.observe([](int) {});
        QCOMPARE(starts, 2);
    }

    void holderHandlesEventsInOrderOneAtATime() {
        CounterHolder holder;
        std::vector<int> published;
        auto sub = holder.listen([&](const Counter& c) { published.push_back(c.value); });
        // The handler runs inside add up to its first suspension, which is why slow-start is
        // already logged before the event loop turns.
        holder.add(Slow{1});
        holder.add(Add{2});
        // The second event waits for the first handler to finish.
        QCOMPARE(holder.order, (std::vector<QString>{QStringLiteral("slow-start")}));
        QTRY_VERIFY(holder.isIdle());
        QCOMPARE(holder.order,
                 (std::vector<QString>{QStringLiteral("slow-start"), QStringLiteral("slow-end"),
                                       QStringLiteral("add2")}));
        // 0 + 1 gives 1, then 1 + 2 gives 3. The initial 0 is missing because listen reports
        // changes without replaying the current state.
        QCOMPARE(published, (std::vector<int>{1, 3}));
    }

    void holderSuppressesEqualStatesAndSurvivesFailures() {
        CounterHolder holder;
        std::vector<int> published;
        auto sub = holder.listen([&](const Counter& c) { published.push_back(c.value); });
        holder.add(Add{0});  // equal state: not published
        holder.add(Fail{});  // publishes +100, then fails: the event is dropped, state kept
        holder.add(Add{1});  // later events still run
        QTRY_VERIFY(holder.isIdle());
        // 0 + 0 is suppressed, 0 + 100 is published before the throw, and 100 + 1 shows that the
        // next handler started from the kept state.
        QCOMPARE(published, (std::vector<int>{100, 101}));
        QCOMPARE(holder.state().value, 101);
    }

    void holderWatchReplaysCurrentState() {
        CounterHolder holder;
        holder.add(Add{4});
        QTRY_VERIFY(holder.isIdle());
        std::vector<int> seen;
        auto sub = holder.watch([&](const Counter& c) { seen.push_back(c.value); });
        holder.add(Add{1});
        QTRY_VERIFY(holder.isIdle());
        // Unlike listen, watch begins with the current state, here the 4 reached before
        // subscribing.
        QCOMPARE(seen, (std::vector<int>{4, 5}));
    }

    void holderTraceGoesToInstalledObserver() {
        // Declared ahead of the holders in this test, so it is destroyed after them and the traced
        // holder's observer stays valid.
        struct Recorder : HolderObserver {
            QStringList lines;
            void onEvent(const QString& h, const QString& e) override {
                lines << h + " Event: " + e;
            }
            void onChange(const QString& h, const QString& c) override { lines << h + ' ' + c; }
        } recorder;
        CounterHolder silent;  // built before install: keeps the silent default
        HolderObserver::install(&recorder);
        CounterHolder traced;
        // A holder takes its observer when it is built, so removing the installed one now does not
        // stop the tracing of the holder built just before.
        HolderObserver::install(nullptr);
        silent.add(Add{1});
        traced.add(Add{1});
        QTRY_VERIFY(traced.isIdle());
        // One line for the event and one for the change, both from the traced holder; the silent
        // one would have added two more.
        QCOMPARE(recorder.lines.size(), 2);
        QCOMPARE(recorder.lines.at(0), QStringLiteral("CounterHolder Event: event"));
        QVERIFY(recorder.lines.at(1).startsWith(QStringLiteral("CounterHolder Change {")));
    }

    void registryEagerLazyAndErrors() {
        ServiceRegistry registry;
        int built = 0;
        registry.registerSingleton<RoleA>(std::make_shared<RoleA>());
        registry.registerLazySingleton<RoleB>([&] {
            ++built;
            return std::make_shared<RoleB>();
        });
        QCOMPARE(built, 0);
        QVERIFY(!registry.isBuilt<RoleB>());
        RoleB& b1 = registry.get<RoleB>();
        RoleB& b2 = registry.get<RoleB>();
        // Equal addresses and a build count of 1 show that the factory ran on the first get and
        // that its object was reused.
        QCOMPARE(&b1, &b2);
        QCOMPARE(built, 1);
        QCOMPARE(registry.get<RoleA>().id, 1);
        QVERIFY_THROWS_EXCEPTION(ServiceRegistry::Error,
                                 registry.registerSingleton<RoleA>(std::make_shared<RoleA>()));
        QVERIFY_THROWS_EXCEPTION(ServiceRegistry::Error, (void)registry.get<int>());
        // The refused second RoleA leaves no entry behind, so just the two accepted registrations
        // are counted.
        QCOMPARE(registry.order().size(), std::size_t(2));
    }

    void completerFirstResultWins() {
        // Completed before the deadline: the value, and the late timer does nothing.
        {
            Completer<int> completer;
            completer.failAfter(std::chrono::milliseconds(50),
                                [] { return std::make_exception_ptr(TimeoutFailure("late")); });
            // The lambda completes a copy of the completer, while the task awaits another copy;
            // this works because copies share one result. The 5 ms timer beats the 50 ms deadline.
            QTimer::singleShot(5, [completer]() mutable { completer.complete(42); });
            // The completer is passed as a parameter and not captured: the lambda object is a
            // temporary that dies after this statement, whereas parameters are copied into the
            // coroutine frame.
            auto task = [](Completer<int> c) -> QCoro::Task<int> {
                co_return co_await c;
            }(completer);
            QCOMPARE(QCoro::waitFor(task), 42);
            // A false return tells the caller that a result was already set and that this one was
            // ignored.
            QVERIFY(!completer.fail(std::make_exception_ptr(TimeoutFailure("again"))));
        }
        // Nothing arrives: the time-out failure with its text; a late answer is dropped.
        {
            Completer<int> completer;
            completer.failAfter(std::chrono::milliseconds(10), [] {
                return std::make_exception_ptr(TimeoutFailure("timed out 10 msec"));
            });
            auto task = [](Completer<int> c) -> QCoro::Task<QString> {
                try {
                    co_await c;
                } catch (const TimeoutFailure& f) {
                    co_return f.text();
                }
                co_return QString();
            }(completer);
            QCOMPARE(QCoro::waitFor(task), QStringLiteral("timed out 10 msec"));
            QVERIFY(!completer.complete(1));
        }
    }
};

// Supplies a core application without GUI; the timers in these tests need its event loop.
QTEST_GUILESS_MAIN(TestCorePrimitives)
#include "test_core_primitives.moc"
