#include <QProcess>
#include <QTest>

// Runs the built program the way a terminal user without a display would.
class TestCommandLine : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QString output;
    };

    static Run run(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(FIELDSIFTER_PROGRAM), arguments);
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
            program.kill();
            program.waitForFinished();
            return {};
        }
        return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput())};
    }

private Q_SLOTS:
    void versionAnswersWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("long") << QStringList{QStringLiteral("--version")};
        QTest::newRow("short") << QStringList{QStringLiteral("-v")};
        // Qt's own one-dash options hold the letters h and v; they are not ours to answer.
        QTest::newRow("after a Qt option")
            << QStringList{QStringLiteral("-stylesheet=none.qss"), QStringLiteral("--version")};
    }
    void versionAnswersWithoutDisplay() {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, QStringLiteral("Fieldsifter " FIELDSIFTER_VERSION "\n"));
    }

    void helpSaysWhatTheProgramIsWithoutDisplay() {
        const Run result = run({QStringLiteral("--help")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.startsWith(QStringLiteral("Usage: fieldsifter [options]\n")),
                 qPrintable(result.output));
        QVERIFY(result.output.contains(QStringLiteral("finds records in a MySQL or MariaDB")));
        QVERIFY(result.output.contains(QStringLiteral("--version")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
