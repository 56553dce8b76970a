#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <csignal>
#include <map>
#include <optional>

#include "results/csv_export.h"
#include "results/export_file.h"
#include "results/group_figures.h"
#include "results/journal_store.h"
#include "results/journal_writer.h"
#include "results/result_sheet_pdf.h"
#include "results/results_fixture.h"
#include "results/session_recorder.h"
#include "session/number_format.h"

using namespace tavik;

namespace {

QString sourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("TAVIK_SOURCE_DIR")).filePath(relative);
}

SessionState knownSession() {
    return test::knownSessionStates(test::shippedCatalogue().findByUuid(test::kAirRifleUuid), 12)
        .back();
}

// A text as pdftotext gives it back from the sheet, spaces simplified: the sheet's font joins
// "ti" into a ligature that the text layer has no letters for (a space comes out), and "fi"
// and "fl" into their ligature characters.
QString asExtracted(QString text) {
    text.replace(QStringLiteral("ti"), QStringLiteral(" "));
    text.replace(QStringLiteral("fi"), QStringLiteral("\uFB01"));
    text.replace(QStringLiteral("fl"), QStringLiteral("\uFB02"));
    return text.simplified();
}

// Runs a poppler tool; its standard output, or a failure when it is missing or fails.
QByteArray poppler(const QString& tool, const QStringList& arguments, bool* ok) {
    *ok = false;
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    *ok = true;
    return process.readAllStandardOutput();
}

// Where a failed export was to go. Each fails for root too: the tests run as root, for whom
// a read-only file or folder is no obstacle.
enum class Place {
    missingFolder,      // a folder that does not exist
    underAFile,         // a "folder" that is a regular file
    overAFolder,        // the name of an existing folder
    overAFileCutShort,  // an existing file; a file size limit cuts the new one short
};

// Every file and folder under root, with the bytes of each file.
std::map<QString, QByteArray> treeOf(const QString& root) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree[QDir(root).relativeFilePath(path)] =
            it.fileInfo().isDir() ? QByteArray("<folder>")
                                  : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<unread>");
    }
    return tree;
}

// Files this process writes cannot grow past `bytes` while it lives: a write beyond fails with
// "File too large", for root as for anyone, as on a full disk (the signal the kernel would send
// for it is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int);
};

}  // namespace

Q_DECLARE_METATYPE(Place)

class TestResultExports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The known session as the golden file has it, byte for byte, whatever the language: a
    // locale with a decimal comma changes nothing.
    void csvMatchesGoldenFile_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("Russian") << "ru_RU";
        QTest::newRow("German") << "de_DE";
    }

    void csvMatchesGoldenFile() {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        QFile golden(sourcePath(QStringLiteral("tests/results/golden/known_session.csv")));
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        const QByteArray expected = golden.readAll();
        const QByteArray csv = sessionCsv(knownSession().session);
        if (csv != expected) {
            qWarning().noquote() << "written:\n" + QString::fromUtf8(csv);
        }
        QCOMPARE(csv, expected);
    }

    // A second match start opens series that count on from the first match's, while the shot
    // numbers start again at 1: a series number names one series in the file, so series and
    // number name one shot. So it is for the session as shot and as read back from its journal.
    void csvSeriesStayApartAfterASecondMatchStart() {
        std::vector<SessionState> states =
            test::knownSessionStates(test::shippedCatalogue().findByUuid(test::kAirRifleUuid), 12);
        const auto [announced, started] = startMatch(states.back());
        states.push_back(announced);
        SessionState again = started;
        states.push_back(again);
        for (int i = 1; i <= 12; ++i) {
            again.session = addShot(
                again,
                test::scored(90000 + i * 1000, 0.5, 0.5, 10.0, i, false, ShotDirection::upRight),
                4.5, std::nullopt);
            states.push_back(again);
        }
        QTemporaryDir dir;
        QString path;
        {
            JournalWriter writer(dir.path());
            {
                SessionRecorder recorder(writer, {});
                for (const SessionState& state : states) {
                    recorder.record(SessionHolderState{state});
                }
            }
            writer.waitUntilWritten();
            path = writer.currentFile();
        }
        const JournalFile journal = readJournalFile(path);
        QCOMPARE(journal.sessions.size(), std::size_t(1));
        const auto sheet =
            resultSheetOf(journal, journal.sessions.front(), test::shippedCatalogue());
        QVERIFY(sheet);
        const QByteArray csv = sessionCsv(again.session);
        QCOMPARE(sessionCsv(sheet->state.session), csv);

        // Rows by series: the sighting's three, then 10 and 2 shots in each match.
        QList<QByteArray> lines = csv.trimmed().split('\n');
        lines.removeFirst();
        QMap<int, QList<int>> numbersBySeries;
        int lastSeries = 0;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split(',');
            const int series = fields.at(0).toInt();
            QVERIFY2(series >= lastSeries, line.constData());
            lastSeries = series;
            numbersBySeries[series].append(fields.at(1).toInt());
        }
        QCOMPARE(numbersBySeries.keys(), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(numbersBySeries.value(1).first(), 1);
        QCOMPARE(numbersBySeries.value(3).first(), 1);
        QCOMPARE(numbersBySeries.value(3).size(), 10);
        QCOMPARE(numbersBySeries.value(4), (QList<int>{11, 12}));
    }

    // The sheet of the known session is a one-page PDF that holds the shooter's name, the
    // match total, the sight correction after the sighting shots in clicks of the sight's click
    // value and the enlarged group; its first page renders to a picture that is not blank.
    void pdfRendersWithShooterAndTotal() {
        QTemporaryDir dir;
        const SessionState state = knownSession();
        ResultSheet sheet;
        sheet.state = state;
        sheet.startedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 15));
        sheet.device = QStringLiteral("ET 0011AABBCCDDEEFF");
        sheet.sightClick = ClickValue{0.5, 0.5};
        const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
        saveResultSheetPdf(sheet, pdf);

        bool ok = false;
        const QString info = QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), {pdf}, &ok));
        if (!ok) {
            QSKIP("poppler-utils is missing: scripts/install-deps.sh installs it");
        }
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))),
                 qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("A4")));

        const QString text = QString::fromUtf8(
            poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok));
        QVERIFY(ok);
        QVERIFY2(text.contains(QStringLiteral("Анна Koval")), qPrintable(text));
        const QString total = oneDecimalText(state.session.matchSeries->totals->decimalSum);
        QVERIFY2(text.contains(total), qPrintable(total + QLatin1Char('\n') + text));
        QVERIFY(text.contains(QStringLiteral("ET 0011AABBCCDDEEFF")));
        QVERIFY(text.contains(QStringLiteral("Series 2")));
        // The match took 6:42 from its start; series 1 took 5:32, with one pause of 1:32 among
        // its shots 30 s apart. (The text comes back without Lato's "ti" ligatures, so the
        // labels with them are not looked for.)
        for (const char* time : {"6:42", "Average between shots", "5:32", "37 s", "1:32"}) {
            QVERIFY2(text.contains(QString::fromUtf8(time)), qPrintable(text));
        }
        const std::vector<Shot> sighting(state.session.series.front().shots.begin(),
                                         state.session.series.front().shots.end());
        const auto correction =
            sightCorrection(groupFigures(std::span<const Shot>(sighting)), sheet.sightClick);
        QVERIFY(correction && correction->inClicks);
        const QString advice = sightCorrectionText(*correction);
        QVERIFY2(text.simplified().contains(asExtracted(QStringLiteral("Sighting: ") + advice)),
                 qPrintable(advice + QLatin1Char('\n') + text));
        QVERIFY(text.contains(QStringLiteral("The group, enlarged")));
        QVERIFY(text.contains(asExtracted(QStringLiteral("Sight correction"))));

        // Without a click value the sheet gives no sight correction.
        sheet.sightClick.reset();
        const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf"));
        saveResultSheetPdf(sheet, plainPdf);
        const QString plain = QString::fromUtf8(
            poppler(QStringLiteral("pdftotext"), {plainPdf, QStringLiteral("-")}, &ok));
        QVERIFY(ok);
        QVERIFY(!plain.contains(asExtracted(QStringLiteral("Sight correction"))));
        QVERIFY(plain.contains(QStringLiteral("The group, enlarged")));
        sheet.sightClick = ClickValue{0.5, 0.5};

        const QString png = dir.filePath(QStringLiteral("page"));
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                 QStringLiteral("-singlefile"), pdf, png},
                &ok);
        QVERIFY(ok);
        const QImage page(png + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // A4 portrait at 110 dpi: 910 × 1286.
        QVERIFY(qAbs(page.width() - 910) <= 2);
        QVERIFY(qAbs(page.height() - 1286) <= 2);
        const QString screenshots = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) {
            QVERIFY(page.save(QDir(screenshots).filePath(QStringLiteral("results-pdf.png"))));
            // The same sheet in Russian, whose labels are the longest.
            QTranslator russian;
            QVERIFY(russian.load(QStringLiteral(":/i18n/tavik_ru.qm")));
            QCoreApplication::installTranslator(&russian);
            sheet.sightClick = ClickValue{0.5, 0.5};
            sheet.localeCode = QStringLiteral("ru");
            saveResultSheetPdf(sheet, pdf);
            QCoreApplication::removeTranslator(&russian);
            poppler(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                     QStringLiteral("-singlefile"), pdf, png},
                    &ok);
            QVERIFY(ok);
            QVERIFY(QImage(png + QStringLiteral(".png"))
                        .save(QDir(screenshots).filePath(QStringLiteral("results-pdf-ru.png"))));
        }
    }

    // With two or more recorded sessions of the face, the sheet ends with a page that plots
    // their averages and lists them, this session's marked; with one, there is no such page.
    void pdfEndsWithTheProgressOfTheFace() {
        QTemporaryDir dir;
        ResultSheet sheet;
        sheet.state = knownSession();
        sheet.startedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 15));
        const auto at = [](int day) {
            return QDateTime(QDate(2026, 12, day), QTime(18, 30)).toMSecsSinceEpoch();
        };
        const auto point = [&](int day, double average, int shots) {
            ProgressPoint p;
            p.startedAt = at(day);
            p.average = average;
            p.rings.shots = shots;
            return p;
        };
        sheet.progress.points = {point(1, 9.12, 60), point(4, 9.43, 60), point(9, 9.56, 40),
                                 point(16, 10.21, 12)};
        sheet.progressPoint = 3;
        const QString pdf = dir.filePath(QStringLiteral("progress.pdf"));
        saveResultSheetPdf(sheet, pdf);
        bool ok = false;
        const QString info = QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), {pdf}, &ok));
        if (!ok) {
            QSKIP("poppler-utils is missing: scripts/install-deps.sh installs it");
        }
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))),
                 qPrintable(info));
        const QString second = QString::fromUtf8(
            poppler(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QStringLiteral("2"), pdf, QStringLiteral("-")}, &ok));
        QVERIFY(ok);
        for (const char* expected : {"Progress", "9.12", "9.43", "9.56", "10.21", "Page 2 of 2"}) {
            QVERIFY2(second.contains(QLatin1String(expected)), qPrintable(second));
        }
        const QString screenshots = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) {
            const QString png = dir.filePath(QStringLiteral("page2"));
            poppler(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                     QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-singlefile"), pdf,
                     png},
                    &ok);
            QVERIFY(ok);
            QVERIFY(QImage(png + QStringLiteral(".png"))
                        .save(QDir(screenshots).filePath(QStringLiteral("results-pdf-2.png"))));
        }

        // One session to plot: no progress page.
        sheet.progress.points.resize(1);
        sheet.progressPoint = 0;
        saveResultSheetPdf(sheet, pdf);
        QVERIFY(QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), {pdf}, &ok))
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    }

    // A failed export names the file and the system's reason, and leaves everything as it was:
    // the file that was there byte for byte, and no part of the new one beside it.
    void failedExportsLeaveWhatWasThere_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("reason");
        for (const QString& kind : {QStringLiteral("pdf"), QStringLiteral("csv")}) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name)));
            };
            *row("into a folder that does not exist")
                << kind << Place::missingFolder << QStringLiteral("No such file or directory");
            *row("under a regular file")
                << kind << Place::underAFile << QStringLiteral("Not a directory");
            *row("over a folder") << kind << Place::overAFolder
                                  << QStringLiteral("Filename refers to a directory");
            *row("over a file, the write cut short")
                << kind << Place::overAFileCutShort << QStringLiteral("File too large");
        }
    }

    void failedExportsLeaveWhatWasThere() {
        QFETCH(QString, kind);
        QFETCH(Place, place);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QByteArray old("the file that was there\n");
        const auto put = [&](const QString& name) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        };
        const QString name = QStringLiteral("result.") + kind;
        QString path;
        switch (place) {
            case Place::missingFolder:
                path = dir.filePath(QStringLiteral("missing/") + name);
                break;
            case Place::underAFile:
                put(QStringLiteral("plain.txt"));
                path = dir.filePath(QStringLiteral("plain.txt/") + name);
                break;
            case Place::overAFolder:
                QVERIFY(QDir(dir.path()).mkdir(name));
                put(name + QStringLiteral("/inside.txt"));
                path = dir.filePath(name);
                break;
            case Place::overAFileCutShort:
                put(name);
                path = dir.filePath(name);
                break;
        }
        const std::map<QString, QByteArray> before = treeOf(dir.path());

        ResultSheet sheet;
        sheet.state = knownSession();
        QString failure;
        {
            // Both exports of the known session are larger than this.
            std::optional<FileSizeLimit> limit;
            if (place == Place::overAFileCutShort) {
                limit.emplace(256);
            }
            try {
                if (kind == QLatin1String("pdf")) {
                    saveResultSheetPdf(sheet, path);
                } else {
                    saveSessionCsv(sheet.state.session, path);
                }
            } catch (const ExportFailure& error) {
                failure = error.text();
            }
        }
        QVERIFY2(!failure.isEmpty(), "the export did not fail");
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QVERIFY2(failure.contains(QDir::toNativeSeparators(path)), qPrintable(failure));
        QVERIFY(treeOf(dir.path()) == before);
    }

    // The date on the sheet is in the interface language, whatever the system's language is.
    void pdfDateFollowsTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("date");
        QTest::newRow("English on a Russian system") << "en"
                                                     << "ru_RU"
                                                     << "12/16/26";
        QTest::newRow("Russian on an English system") << "ru"
                                                      << "en_US"
                                                      << "16.12.2026";
    }

    void pdfDateFollowsTheInterfaceLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, systemLocale);
        QFETCH(QString, date);
        QLocale::setDefault(QLocale(systemLocale));
        QTemporaryDir dir;
        ResultSheet sheet;
        sheet.state = knownSession();
        sheet.startedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 15));
        sheet.localeCode = language;
        const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
        saveResultSheetPdf(sheet, pdf);
        bool ok = false;
        const QString text = QString::fromUtf8(
            poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok));
        if (!ok) {
            QSKIP("poppler-utils is missing: scripts/install-deps.sh installs it");
        }
        QVERIFY2(text.contains(date), qPrintable(text));
    }

    // A long session flows over several pages, each series whole or cut into blocks that fit.
    void longSessionTakesSeveralPages() {
        QTemporaryDir dir;
        ResultSheet sheet;
        sheet.state =
            test::knownSessionStates(test::shippedCatalogue().findByUuid(test::kAirRifleUuid), 120)
                .back();
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        saveResultSheetPdf(sheet, pdf);
        bool ok = false;
        const QString text = QString::fromUtf8(
            poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok));
        if (!ok) {
            QSKIP("poppler-utils is missing: scripts/install-deps.sh installs it");
        }
        QVERIFY(text.contains(QStringLiteral("Series 12")));
        QVERIFY(text.contains(QStringLiteral("Page 3 of 3")));
    }
};

QTEST_MAIN(TestResultExports)

#include "test_result_exports.moc"
