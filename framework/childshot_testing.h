// Test helper: a window photographed on a virtual X display by a child run of the same test
// binary. The child runs one disabled test (it shows the window and writes the screen into the
// file named by an environment variable); the parent judges the picture.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include "framework/xvfb_testing.h"

namespace fw {

// Runs `filter` (a disabled test of this binary) on the display with `shotVariable` naming the
// picture's file; answers the picture, null when the child failed (a test failure is recorded).
// The file goes afterwards unless MIR_KEEP_SHOT is set.
inline QImage ShotFromChild(const VirtualDisplay& x, const char* shotVariable, const QString& name,
                            const QString& filter)
{
    const QString shot = QDir::temp().filePath(QStringLiteral("mirview-%1-%2.png").arg(name).arg(getpid()));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(QString::fromLatin1(shotVariable), shot);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"});
    const bool ended = child.waitForFinished(120000);
    if (!ended || child.exitCode() != 0) {
        ADD_FAILURE() << "the child run of " << filter.toStdString() << " failed: "
                      << QString::fromLocal8Bit(child.readAll()).toStdString();
        return {};
    }
    QImage image(shot);
    if (qEnvironmentVariableIsEmpty("MIR_KEEP_SHOT"))
        QFile::remove(shot);
    return image;
}

// How many of the pixels sampled every 8 pixels are light (grey above 150): windows on the black
// root window.
inline int LightSamples(const QImage& image)
{
    int light = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            light += qGray(image.pixel(x, y)) > 150 ? 1 : 0;
    return light;
}

} // namespace fw
