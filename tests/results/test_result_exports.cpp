#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "results/csv_export.h"
#include "results/result_sheet_pdf.h"
#include "results/results_fixture.h"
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

}  // namespace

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

    // The sheet of the known session is a one-page PDF that holds the shooter's name and the
    // match total; its first page renders to a picture that is not blank.
    void pdfRendersWithShooterAndTotal() {
        QTemporaryDir dir;
        const SessionState state = knownSession();
        ResultSheet sheet;
        sheet.state = state;
        sheet.startedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 15));
        sheet.device = QStringLiteral("ET 0011AABBCCDDEEFF");
        const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
        QVERIFY(writeResultSheetPdf(sheet, pdf));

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
        }
    }

    // A long session flows over several pages, each series whole or cut into blocks that fit.
    void longSessionTakesSeveralPages() {
        QTemporaryDir dir;
        ResultSheet sheet;
        sheet.state =
            test::knownSessionStates(test::shippedCatalogue().findByUuid(test::kAirRifleUuid), 120)
                .back();
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(writeResultSheetPdf(sheet, pdf));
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
