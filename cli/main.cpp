// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli: the TK86 module from a script. No QCoreApplication: nothing here needs an event loop,
// and a read should cost little more than the frames on the line.
#include "cli/args.h"
#include "cli/run.h"

#include <QString>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const tk86::cli::ParseResult parsed = tk86::cli::ParseArguments(args);
    if (!parsed.invocation) {
        std::fprintf(stderr, "tk86-cli: %s\nTry 'tk86-cli --help' for more.\n",
                     parsed.error.toLocal8Bit().constData());
        return tk86::cli::Exit::Usage;
    }
    return tk86::cli::Run(*parsed.invocation);
}
