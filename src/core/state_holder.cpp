/*
 * Keeps the process-wide observer pointer and writes holder traces and dropped-event warnings to
 * one logging category. Holders copy the pointer when constructed, so a later install() leaves
 * existing ones on their old observer.
 */
#include "core/state_holder.h"

namespace tavik {

void logDroppedEvent(const QString& holder, const std::exception& error) {
    qCWarning(lcHolders).noquote() << holder << "dropped an event:" << error.what();
}

namespace {
HolderObserver g_silentObserver;
HolderObserver* g_installedObserver = &g_silentObserver;
}  // namespace

HolderObserver* HolderObserver::installed() {
    return g_installedObserver;
}

// Ownership stays with the caller: the observer must outlive the holders built while it was
// installed. Null restores the silent one.
void HolderObserver::install(HolderObserver* observer) {
    g_installedObserver = observer ? observer : &g_silentObserver;
}

void TraceHolderObserver::onEvent(const QString& holder, const QString& event) {
    qCDebug(lcHolders).noquote() << holder + QStringLiteral(" Event: ") + event;
}

void TraceHolderObserver::onChange(const QString& holder, const QString& change) {
    qCDebug(lcHolders).noquote() << holder + QLatin1Char(' ') + change;
}

}  // namespace tavik
