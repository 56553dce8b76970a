#pragma once

// The program's window over the simulated target: the fixture of the tests that drive the
// window with real input. It finds items by objectName and reads what the user sees.

#include <QQuickItem>
#include <QTest>
#include <memory>

#include "session/session_holder.h"
#include "settings/settings_holder.h"
#include "shooting_rig.h"
#include "ui/holder_providers.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shot_list_model.h"
#include "ui_rig.h"
#include "window_input.h"

namespace uitest {

class Window {
public:
    explicit Window(QSize size = {1280, 800}, const Seed& seed = {}, const Tweak& tweak = {})
        : rig(size, seed, tweak), target(rig) {
        QTRY_VERIFY(rig.app().shooting() && rig.app().shooting()->hasSession());
        rig.nextFrame();
    }

    [[nodiscard]] QQuickWindow* window() const { return rig.window(); }
    [[nodiscard]] QQuickItem* item(const QString& name) const { return rig.item(name); }
    [[nodiscard]] tavik::ShotListModel& list() const { return *rig.app().shotList(); }
    [[nodiscard]] tavik::SessionHolder& session() {
        return tavik::provideSessionHolder(rig.registry);
    }
    [[nodiscard]] qreal number(const QString& name, const char* property) const {
        QQuickItem* found = item(name);
        return found ? found->property(property).toReal() : -1;
    }

    // Sighting shots, then the match started, then match shots.
    void shoot(int sighting, int match = -1) {
        target.fireGroup(sighting, 5);
        if (match < 0) {
            return;
        }
        session().add(tavik::StartMatch{});
        QTRY_VERIFY(session().state().session->isMatch);
        target.fireGroup(match, 5);
    }

    void setLanguage(tavik::AppLocale locale) {
        tavik::provideSettingsHolder(rig.registry).add(tavik::SetLocale{locale});
    }
    void setTheme(tavik::TavikThemeType theme) {
        tavik::provideSettingsHolder(rig.registry).add(tavik::SetTheme{theme});
    }

    // The window draws what changed since the last frame.
    void frame() const { rig.nextFrame(); }

    Rig rig;
    SimulatedTarget target;
};

}  // namespace uitest
