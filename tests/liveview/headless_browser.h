#pragma once

// A real browser for the live view's tests: Debian's chromium, headless, driven over its
// DevTools socket. One object is one browser with one page; it is killed and its profile folder
// removed when the object goes. Every call waits on the event loop, so servers on the test's
// own thread keep answering meanwhile.
//
// Chromium is told to resolve no host but loopback, and to make none of its own background
// requests: the tests send nothing off the machine.

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <optional>

namespace liveviewtest {

class HeadlessBrowser {
public:
    // The bound of every wait: reached only when something is broken, never in a passing run.
    static constexpr int kBudgetMs = 30000;

    HeadlessBrowser() = default;
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    ~HeadlessBrowser() {
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            // Browser.close lets chromium end its own child processes; the kill is the fallback.
            sendRaw(QStringLiteral("Browser.close"), {}, {});
            m_socket.flush();
            m_process.waitForFinished(5000);
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_socket.abort();
    }

    // Starts chromium and attaches to its blank page. False with error() set when it cannot.
    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (program.isEmpty()) {
            return fail(QStringLiteral(
                "chromium is not installed: the live view's page is tested in a real browser "
                "(run scripts/install-deps.sh)"));
        }
        if (!m_profile.isValid()) {
            return fail(QStringLiteral("no temporary folder for chromium's profile"));
        }
        // Chromium talks a lot on stderr (no D-Bus, no GPU here): kept in a file, and shown
        // only when it did not start.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_profile.filePath(QStringLiteral("chromium.log")));
        m_process.start(
            program,
            {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
             QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-port=0"),
             QStringLiteral("--user-data-dir=") + m_profile.path(),
             QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
             QStringLiteral("--disable-background-networking"),
             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
             QStringLiteral("--disable-extensions"), QStringLiteral("--disable-dev-shm-usage"),
             QStringLiteral("--disable-breakpad"), QStringLiteral("--disable-crash-reporter"),
             QStringLiteral("--hide-scrollbars"),
             QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
             QStringLiteral("about:blank")});
        if (!m_process.waitForStarted(kBudgetMs)) {
            return fail(QStringLiteral("chromium did not start: ") + m_process.errorString());
        }

        // Chromium writes its DevTools port and the browser's socket path once it listens.
        const QString portFile = m_profile.filePath(QStringLiteral("DevToolsActivePort"));
        QStringList lines;
        const bool listening = poll([&] {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            }
            return lines.size() >= 2 || m_process.state() == QProcess::NotRunning;
        });
        if (!listening || lines.size() < 2) {
            QFile log(m_profile.filePath(QStringLiteral("chromium.log")));
            log.open(QIODevice::ReadOnly);
            return fail(QStringLiteral("chromium wrote no DevToolsActivePort (exit code %1); "
                                       "it said:\n%2")
                            .arg(m_process.exitCode())
                            .arg(QString::fromUtf8(log.readAll().right(4000))));
        }

        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                         [this](const QString& text) { received(text); });
        bool refused = false;
        const QMetaObject::Connection failed =
            QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                             &m_socket, [&refused] { refused = true; });
        m_socket.open(QUrl(
            QStringLiteral("ws://127.0.0.1:%1%2").arg(lines[0].trimmed(), lines[1].trimmed())));
        const bool settled =
            poll([&] { return refused || m_socket.state() == QAbstractSocket::ConnectedState; });
        QObject::disconnect(failed);
        if (!settled || m_socket.state() != QAbstractSocket::ConnectedState) {
            return fail(QStringLiteral("no DevTools connection: ") + m_socket.errorString());
        }

        const auto targets = browserCommand(QStringLiteral("Target.getTargets"), {});
        if (!targets) {
            return false;
        }
        QString page;
        for (const QJsonValue& info : targets->value(QStringLiteral("targetInfos")).toArray()) {
            if (info[QStringLiteral("type")].toString() == QStringLiteral("page")) {
                page = info[QStringLiteral("targetId")].toString();
                break;
            }
        }
        if (page.isEmpty()) {
            return fail(QStringLiteral("chromium shows no page"));
        }
        const auto attached =
            browserCommand(QStringLiteral("Target.attachToTarget"),
                           {{QStringLiteral("targetId"), page}, {QStringLiteral("flatten"), true}});
        if (!attached) {
            return false;
        }
        m_session = attached->value(QStringLiteral("sessionId")).toString();
        return command(QStringLiteral("Page.enable"), {}).has_value() &&
               command(QStringLiteral("Runtime.enable"), {}).has_value();
    }

    // Loads `url` and waits until its document is complete.
    bool open(const QUrl& url) {
        if (!command(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString()}})) {
            return false;
        }
        return waitFor(QStringLiteral("document.readyState === 'complete' && location.href === ") +
                       quoted(url.toString()));
    }

    // The value of `js` (awaited when it is a promise), or an undefined value with error() set
    // when it threw or the browser did not answer.
    QJsonValue evaluate(const QString& js) {
        const auto answer =
            command(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), js},
                                                         {QStringLiteral("returnByValue"), true},
                                                         {QStringLiteral("awaitPromise"), true}});
        if (!answer) {
            return QJsonValue(QJsonValue::Undefined);
        }
        if (answer->contains(QStringLiteral("exceptionDetails"))) {
            const QJsonObject details =
                answer->value(QStringLiteral("exceptionDetails")).toObject();
            fail(QStringLiteral("%1 threw: %2")
                     .arg(js, details[QStringLiteral("exception")][QStringLiteral("description")]
                                  .toString(details[QStringLiteral("text")].toString())));
            return QJsonValue(QJsonValue::Undefined);
        }
        return answer->value(QStringLiteral("result"))[QStringLiteral("value")];
    }

    // Polls the page until `predicate` is true. False after `budgetMs`, with error() telling
    // what was waited for.
    bool waitFor(const QString& predicate, int budgetMs = kBudgetMs) {
        const QString expression = QStringLiteral("Boolean(") + predicate + u')';
        m_error.clear();
        if (poll([&] { return evaluate(expression).toBool(); }, budgetMs)) {
            return true;
        }
        return fail(QStringLiteral("the page never had %1%2")
                        .arg(predicate, m_error.isEmpty() ? QString()
                                                          : QStringLiteral(" (") + m_error + u')'));
    }

    // The page's size in CSS pixels and its device pixel ratio; narrow pages are laid out as on
    // a phone (the viewport meta element applies).
    bool setViewport(int width, int height, double scale) {
        return command(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                       {{QStringLiteral("width"), width},
                        {QStringLiteral("height"), height},
                        {QStringLiteral("deviceScaleFactor"), scale},
                        {QStringLiteral("mobile"), width < 600}})
            .has_value();
    }

    // "light" or "dark": what prefers-color-scheme answers.
    bool setColorScheme(const QString& scheme) {
        const QJsonObject feature{{QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                                  {QStringLiteral("value"), scheme}};
        return command(QStringLiteral("Page.bringToFront"), {}).has_value() &&
               command(QStringLiteral("Emulation.setEmulatedMedia"),
                       {{QStringLiteral("features"), QJsonArray{feature}}})
                   .has_value();
    }

    // The page as it shows now, as a PNG file at `path`.
    bool screenshot(const QString& path) {
        const auto answer = command(QStringLiteral("Page.captureScreenshot"),
                                    {{QStringLiteral("format"), QStringLiteral("png")}});
        if (!answer) {
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::fromBase64(
                answer->value(QStringLiteral("data")).toString().toLatin1())) <= 0) {
            return fail(QStringLiteral("cannot write ") + path);
        }
        return true;
    }

    // What went wrong last.
    [[nodiscard]] QString error() const { return m_error; }

    // `text` as a JavaScript string literal.
    [[nodiscard]] static QString quoted(const QString& text) {
        return QString::fromUtf8(
            QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    }

private:
    // A command to the page; its result, or nothing with error() set.
    std::optional<QJsonObject> command(const QString& method, const QJsonObject& params) {
        return exchange(method, params, m_session);
    }

    std::optional<QJsonObject> browserCommand(const QString& method, const QJsonObject& params) {
        return exchange(method, params, {});
    }

    int sendRaw(const QString& method, const QJsonObject& params, const QString& session) {
        const int id = ++m_lastId;
        QJsonObject message{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (!session.isEmpty()) {
            message[QStringLiteral("sessionId")] = session;
        }
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        return id;
    }

    std::optional<QJsonObject> exchange(const QString& method, const QJsonObject& params,
                                        const QString& session) {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            fail(QStringLiteral("%1: no DevTools connection").arg(method));
            return std::nullopt;
        }
        const int id = sendRaw(method, params, session);
        if (!poll([&] { return m_answers.contains(id); })) {
            fail(QStringLiteral("%1: chromium did not answer").arg(method));
            return std::nullopt;
        }
        const QJsonObject answer = m_answers.take(id);
        if (answer.contains(QStringLiteral("error"))) {
            fail(QStringLiteral("%1: %2").arg(
                method, answer[QStringLiteral("error")][QStringLiteral("message")].toString()));
            return std::nullopt;
        }
        return answer[QStringLiteral("result")].toObject();
    }

    void received(const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Events (no id) are not used: the tests poll the page's state instead.
        if (message.contains(QStringLiteral("id"))) {
            m_answers.insert(message[QStringLiteral("id")].toInt(), message);
        }
    }

    // Runs the event loop until `done` is true or `budgetMs` passed; whether it came true.
    // `done` is asked again at every DevTools message and at least every 20 ms.
    template <typename Done>
    bool poll(Done done, int budgetMs = kBudgetMs) {
        QDeadlineTimer deadline(budgetMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QEventLoop loop;
            QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    bool fail(const QString& what) {
        m_error = what;
        return false;
    }

    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    QString m_session;
    int m_lastId = 0;
    QHash<int, QJsonObject> m_answers;
    QString m_error;
};

}  // namespace liveviewtest
