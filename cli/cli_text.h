#pragma once

#include <QCoreApplication>

// The command line's own texts, translated in the "Cli" context: Cli::tr("...").
struct Cli {
    Q_DECLARE_TR_FUNCTIONS(Cli)
};
