// Writes the demo app folder the program runs with:
//     quillon-demodata [--resources DIR] [--only 1001-1010] [--no-video] APPDIR
#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

#include "demodata/CDemoGenerator.h"

// Returns 0 on success, 1 when the generator fails and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // Pictures are painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this line, because the constructor loads the
    // platform plugin. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the demo app folder."));
    parser.addHelpOption();
    const QCommandLineOption resources(QStringLiteral("resources"),
                                       QStringLiteral("Folder copied into the data folder."),
                                       QStringLiteral("dir"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Question packs of this range only."),
                                  QStringLiteral("first-last"));
    const QCommandLineOption noVideo(QStringLiteral("no-video"),
                                     QStringLiteral("No lesson videos."));
    parser.addOptions({resources, only, noVideo});
    parser.addPositionalArgument(QStringLiteral("appdir"), QStringLiteral("The app folder."));
    parser.process(app);
    // showHelp prints the usage and ends the program with code 2, so the code below can rely on
    // exactly one folder argument.
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    CDemoGenerator::Options options;
    options.resources = parser.value(resources);
    options.videos = !parser.isSet(noVideo);
    if (parser.isSet(only)) {
        // A single number works as a range of one: 1005 is both the first and the last part. Text
        // that is not a number converts to 0 and fails the check below.
        const QStringList range = parser.value(only).split(QLatin1Char('-'));
        const int first = range.value(0).toInt(), last = range.value(range.size() - 1).toInt();
        if (first < 1001 || last > 1400 || first > last) {
            std::fprintf(stderr, "--only needs a range within 1001-1400\n");
            return 2;
        }
        // Both ends are included, so 1001-1010 gives ten questions. Without the option the list
        // stays empty.
        for (int n = first; n <= last; ++n) options.questions << n;
    }
    QString error;
    if (!CDemoGenerator::Generate(parser.positionalArguments().first(), options, &error)) {
        std::fprintf(stderr, "Demo data: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
