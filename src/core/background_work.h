#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace tavik {

// Runs work on a thread of pool (the global pool when null) and gives its result to the
// awaiting coroutine on the coroutine's own thread. work must not throw: it catches and
// reports its own failures, as the result says.
template <typename Work>
[[nodiscard]] QCoro::Task<std::invoke_result_t<Work>> runInBackground(QThreadPool* pool,
                                                                      Work work) {
    // A named future: GCC 12 destroys a temporary made inside a co_await expression twice.
    QFuture<std::invoke_result_t<Work>> future =
        pool ? QtConcurrent::run(pool, std::move(work)) : QtConcurrent::run(std::move(work));
    co_return co_await future;
}

}  // namespace tavik
