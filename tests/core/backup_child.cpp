// Writes copies of a database file one after another, slowly, until it is killed.
#include "core/base/clock.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString source = QString::fromLocal8Bit(argv[1]);
    const BackupFolder folder(QString::fromLocal8Bit(argv[2]));
    BackupWriter::Options options;
    // Small steps with pauses, so that a kill falls inside a copy more often than between two.
    options.pagesPerStep = 8;
    options.pauseMs = 2;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        BackupWriter::write(source, folder, Clock::now(), options);
}
