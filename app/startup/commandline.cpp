// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/commandline.h"

#include "tk86_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace tk86 {

void HandleCommandLine(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "TK86 调试软件: configures and reads the TK86 four-channel temperature transmitter over a serial "
        "line (Modbus-RTU).\nWithout options it shows its start-up picture and then the main window."));
    // Qt's own options (-platform, -reverse, ...) are single-dash words; never read them as -v or -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown options and arguments are not errors: they were ignored before there was a parser.
    parser.parse(args);
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    if (!parser.isSet(help) && !helpAll && !parser.isSet(version)) return;

    // The help text takes the program's name from a running application object.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Version));
    if (helpAll) parser.process(QStringList{args.value(0), QStringLiteral("--help-all")});
    if (parser.isSet(help)) parser.showHelp(0);
    parser.showVersion();
}

} // namespace tk86
