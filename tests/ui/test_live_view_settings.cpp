#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include "liveview/in_memory_live_view_server.h"
#include "liveview/live_view_sink.h"
#include "liveview/qr_code.h"
#include "settings/preference_keys.h"
#include "ui/qr_code_item.h"
#include "ui_rig.h"
#include "window_input.h"

using namespace tavik;
using uitest::Rig;

namespace {

// The settings sheet of a window whose program has a live-view server (one that listens on
// loopback and serves nothing), the live view's port set beforehand.
class LiveViewWindow {
public:
    explicit LiveViewWindow(quint16 port, bool wasOn = false)
        : rig(
              {1280, 1400},
              [port, wasOn](PreferencesStore& store) {
                  QCoro::waitFor(
                      store.setString(PreferenceKeys::liveViewPort, QString::number(port)));
                  if (wasOn) {
                      QCoro::waitFor(
                          store.setString(PreferenceKeys::liveViewEnabled, QStringLiteral("true")));
                  }
              },
              [](StartupOptions& options) {
                  options.liveViewServer = [] {
                      return std::make_unique<
                          LiveViewServerEndpoint<livetest::InMemoryLiveViewServer>>();
                  };
              }) {
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
    }

    [[nodiscard]] QQuickItem* row() const { return rig.item(QStringLiteral("liveViewRow")); }
    [[nodiscard]] QString text(const char* name) const {
        QQuickItem* found = rig.item(QString::fromLatin1(name));
        return found ? found->property("text").toString() : QString();
    }
    [[nodiscard]] QString stored(const QString& key) const {
        return QSettings(rig.options().preferencesFile, QSettings::IniFormat).value(key).toString();
    }
    void type(const QString& text) const {
        for (const QChar c : text) {
            QTest::keyClick(rig.window(), c.toLatin1());
        }
    }

    Rig rig;
};

// A port nothing listens on now.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

}  // namespace

class TestLiveViewSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A tap switches the live view on: the address and its QR code show and the choice is kept;
    // a port typed while on moves the server; Space switches it off again.
    void switchedOnShowsTheAddressAndCode() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        LiveViewWindow window(port);
        QVERIFY(window.row());
        QCOMPARE(window.row()->property("checked").toBool(), false);
        QVERIFY(!window.rig.item(QStringLiteral("liveViewQr")));

        window.rig.click(window.row());
        QTRY_VERIFY(window.row()->property("checked").toBool());
        const QString address = window.text("liveViewAddress");
        QVERIFY2(address.startsWith(QStringLiteral("http://")), qPrintable(address));
        const QString tail = QStringLiteral(":%1/?t=").arg(port);
        QVERIFY2(address.contains(tail), qPrintable(address));
        QCOMPARE(address.section(QStringLiteral("?t="), 1).size(), 32);
        auto* code = qobject_cast<QrCodeItem*>(window.rig.item(QStringLiteral("liveViewQr")));
        QVERIFY(code);
        QCOMPARE(code->text(), address);
        QCOMPARE(code->modules(), qrCode(address).image.width());
        QCOMPARE(window.text("liveViewMessage"), QString());
        QTRY_COMPARE(window.stored(PreferenceKeys::liveViewEnabled), QStringLiteral("true"));

        // Not a port: said so, and the server stays where it was.
        QQuickItem* input = window.rig.item(QStringLiteral("liveViewPortInput"));
        QVERIFY(input);
        window.rig.click(input);
        QTest::keyClick(window.rig.window(), Qt::Key_A, Qt::ControlModifier);
        window.type(QStringLiteral("99999"));
        QTest::keyClick(window.rig.window(), Qt::Key_Return);
        QTRY_VERIFY(!window.text("liveViewMessage").isEmpty());
        QCOMPARE(window.text("liveViewAddress"), address);

        const quint16 next = freePort();
        QTest::keyClick(window.rig.window(), Qt::Key_A, Qt::ControlModifier);
        window.type(QString::number(next));
        QTest::keyClick(window.rig.window(), Qt::Key_Return);
        QTRY_VERIFY(window.text("liveViewAddress").contains(QStringLiteral(":%1/?t=").arg(next)));
        QCOMPARE(window.text("liveViewMessage"), QString());
        QTRY_COMPARE(window.stored(PreferenceKeys::liveViewPort), QString::number(next));

        window.row()->forceActiveFocus();
        QTest::keyClick(window.rig.window(), Qt::Key_Space);
        QTRY_VERIFY(!window.row()->property("checked").toBool());
        QVERIFY(!window.rig.item(QStringLiteral("liveViewQr")));
        QTRY_COMPARE(window.stored(PreferenceKeys::liveViewEnabled), QStringLiteral("false"));
    }

    // A port in use: the server's reason shows and the switch stays off.
    void portInUseLeavesItOff() {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        LiveViewWindow window(occupant.serverPort());

        window.rig.click(window.row());
        QTRY_VERIFY(!window.text("liveViewMessage").isEmpty());
        QVERIFY2(window.text("liveViewMessage")
                     .startsWith(QStringLiteral("The live view could not start: ")),
                 qPrintable(window.text("liveViewMessage")));
        QCOMPARE(window.row()->property("checked").toBool(), false);
        QVERIFY(!window.rig.item(QStringLiteral("liveViewAddress")));
        QVERIFY(window.stored(PreferenceKeys::liveViewEnabled) != QStringLiteral("true"));

        // Once the port is free, the next tap (a finger's) starts it and the reason goes.
        occupant.close();
        window.rig.nextFrame();
        const QPoint centre = uitest::centreOf(window.row());
        QTest::touchEvent(window.rig.window(), uitest::touchScreen())
            .press(0, centre, window.rig.window());
        QTest::touchEvent(window.rig.window(), uitest::touchScreen())
            .release(0, centre, window.rig.window());
        QTRY_VERIFY(window.row()->property("checked").toBool());
        QCOMPARE(window.text("liveViewMessage"), QString());
    }

    // Left on at the end of the last run: on again when the window comes up.
    void onAgainAfterARestart() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        LiveViewWindow window(port, true);
        QTRY_VERIFY(window.row()->property("checked").toBool());
        QVERIFY(window.text("liveViewAddress").contains(QStringLiteral(":%1/?t=").arg(port)));
    }
};

QTEST_MAIN(TestLiveViewSettings)
#include "test_live_view_settings.moc"
