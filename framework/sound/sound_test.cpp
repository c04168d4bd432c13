/*
 * Checks the wave reader, the player's refusals and real playback as a recorder hears it. The
 * reader tests build images in memory with Wave, then damage a byte or cut the length. The
 * playback test takes two processes: the parent starts a private pulseaudio server and runs this
 * same executable again with the server's address in its environment. The child plays a tone,
 * records the sink's monitor and has sox measure it. MIR_SOUND_TEST_DIR tells the two roles apart,
 * so it must be unset when the test is started by hand.
 */
#include "framework/sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include "framework/gdi/testing.h"
#include "framework/records.h"

namespace {

// A wave image: a format chunk (PCM unless told), a data chunk of the samples.
std::vector<uint8_t> Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples,
                          uint16_t format = 1)
{
    // The fixed part is 44 bytes: 12 of RIFF header, 24 of format chunk (8 of header, 16 of body)
    // and 8 of data chunk header. Samples therefore start at offset 44, which the tests below rely
    // on when they cut an image.
    fw::RecordBuffer r(44 + samples.size());
    r.U32(0, 0x46464952u);
    // The RIFF size leaves out its own eight-byte header: 44 + n - 8 = 36 + n, so 400 sample bytes
    // give 436.
    r.U32(4, uint32_t(36 + samples.size()));
    r.U32(8, 0x45564157u);
    r.U32(12, 0x20746D66u);
    r.U32(16, 16);
    r.U16(20, format);
    r.U16(22, channels);
    r.U32(24, rate);
    // Bytes per second: 22050 Hz, two channels and 16 bits give 88200, and the frame size two
    // lines on is 4.
    r.U32(28, rate * channels * bits / 8);
    r.U16(32, uint16_t(channels * bits / 8));
    r.U16(34, bits);
    r.U32(36, 0x61746164u);
    r.U32(40, uint32_t(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        r.U8(44 + i, samples[i]);
    return std::vector<uint8_t>(r.data(), r.data() + r.size());
}

TEST(WaveImages, PcmIsReadWithinTheBytesPresent)
{
    const std::vector<uint8_t> s(400, 0x80);
    fw::WaveImage w;
    ASSERT_TRUE(fw::ReadWaveImage(Wave(2, 22050, 16, s), &w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 22050u);
    EXPECT_EQ(w.bitsPerSample, 16);
    EXPECT_EQ(w.samples.size(), 400u);
    // A data chunk that claims more than is there: only what is there, in whole frames.
    std::vector<uint8_t> cut = Wave(2, 22050, 16, s);
    // 103 sample bytes remain while the chunk header still claims 400. A frame is 4 bytes, so 25
    // whole frames, or 100 bytes, are expected and the last 3 bytes are dropped.
    cut.resize(44 + 103);
    ASSERT_TRUE(fw::ReadWaveImage(cut, &w));
    EXPECT_EQ(w.samples.size(), 100u);
    struct Bad {
        const char* why;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noData = Wave(1, 8000, 8, s);
    // Offset 36 is the first letter of the data chunk's id, so the reader meets a chunk of an
    // unknown kind and finds no samples.
    noData[36] = 'x';
    std::vector<uint8_t> cutHeader = Wave(1, 8000, 8, s);
    // 30 bytes end inside the format chunk's body, which runs from offset 20 to 36.
    cutHeader.resize(30);
    for (const Bad& b : {Bad{"adpcm", Wave(1, 8000, 4, s, 2)}, Bad{"24 bits", Wave(1, 8000, 24, s)},
                         Bad{"six channels", Wave(6, 8000, 16, s)}, Bad{"no data chunk", noData},
                         Bad{"cut header", cutHeader},
                         Bad{"not riff", std::vector<uint8_t>(60, 0)}})
        EXPECT_FALSE(fw::ReadWaveImage(b.bytes, &w)) << b.why;
}

TEST(WaveImages, DamagedOrForeignSoundsPlayNothing)
{
    fw::gditest::EnsureGuiApp();
    const std::vector<uint8_t> adpcm = Wave(1, 8000, 4, std::vector<uint8_t>(100, 1), 2);
    EXPECT_FALSE(fw::PlaySound(&adpcm, fw::SND_MEMORY | fw::SND_ASYNC));
    EXPECT_FALSE(fw::PlaySound(nullptr, fw::SND_MEMORY));
    // A purge needs no data and reports true even though nothing plays, unlike the two refused
    // calls above.
    EXPECT_TRUE(fw::PlaySound(nullptr, fw::SND_PURGE));
    EXPECT_FALSE(fw::IsSoundPlaying());
}

// A private sound server with a null sink; what it plays is recorded from the sink's monitor.
class SoundServer {
public:
    bool Start()
    {
        // A false return makes the caller skip the test, so a machine without the server does not
        // fail it.
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() || !m_dir.isValid())
            return false;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home and runtime directories point into the temporary directory, so the server keeps its
        // files there and stays apart from one the user already runs.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        m_server.setProcessEnvironment(env);
        // Without daemonizing, the server stays this object's child and can be ended by the
        // destructor. The idle time of -1 keeps it up while no client is connected, as between
        // this start and the child's first sound.
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disable-shm"), QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=mirnull"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!m_server.waitForStarted(5000))
            return false;
        m_address = QStringLiteral("unix:") + socket;
        // A started process may not have made its socket yet, so this polls for up to 100 * 50 ms
        // = 5 seconds.
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QThread::msleep(50);
        return QFile::exists(socket);
    }
    ~SoundServer()
    {
        // Asks first and kills after three seconds. The server has to be gone before m_dir is
        // destroyed, as that removes the directory holding its socket.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    const QString& Address() const { return m_address; }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Dir() const { return m_dir.path(); }

private:
    // Declared before the process, hence destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_address;
};

// Waits while running the event loop. A plain sleep would hold up playback and its end-of-sound
// notice, both of which depend on events being processed.
void Spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Until a file grows past what it held (the recorder has started hearing); false after ms.
bool WaitForGrowth(const QString& path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // 4410 bytes are a tenth of a second at 22050 Hz, 16 bits, mono (44100 bytes per second).
        if (QFileInfo(path).size() > 4410)
            return true;
        Spin(50);
    }
    return false;
}

// The playing and hearing half, in a process that started on the private server (PULSE_SERVER):
// Qt's sound output takes its server once per process, at its first use.
void PlayAndHear(const QDir& dir, const QString& address)
{
    fw::gditest::EnsureGuiApp();
    // A failed ASSERT returns from the function early; this guard stops the sound on every way
    // out.
    struct Purge {
        ~Purge() { fw::PlaySound(nullptr, fw::SND_PURGE); }
    } purge;
    // The device count is kept after the first call, so it is taken anew for the private server.
    ASSERT_GT(fw::RecountWaveOutDevices(), 0) << "Qt Multimedia sees no output on the private server";
    struct {
        QString Path(const QString& name) const { return dir.filePath(name); }
        QString Address() const { return address; }
        const QDir& dir;
        const QString& address;
    } server{dir, address};
    // A 440 Hz tone made by sox, five seconds long.
    const QString wav = server.Path(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                                        QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                                                        QStringLiteral("1"), wav, QStringLiteral("synth"),
                                                        QStringLiteral("5"), QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::vector<uint8_t> tone(bytes.begin(), bytes.end());
    // Record the sink's monitor while the tone plays.
    const QString raw = server.Path(QStringLiteral("heard.raw"));
    QProcess rec;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.Address());
    rec.setProcessEnvironment(env);
    // To standard output: parec's own file writer keeps what it heard until a clean end, which a
    // terminate does not give it.
    rec.setStandardOutputFile(raw);
    rec.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("mirnull.monitor"), QStringLiteral("--format=s16le"),
                                        QStringLiteral("--rate=22050"), QStringLiteral("--channels=1"),
                                        QStringLiteral("--latency-msec=50")});
    ASSERT_TRUE(rec.waitForStarted(5000));
    // The recorder hears the sink (silence at first) before the tone starts; where the tone
    // starts in the recording is where the recording stood then.
    ASSERT_TRUE(WaitForGrowth(raw, 10000)) << "parec records nothing";
    // Bytes recorded so far as seconds: 44100 bytes make 1.0. The tone begins about there in the
    // recording.
    const double playedAt = double(QFileInfo(raw).size()) / (22050 * 2);
    ASSERT_TRUE(fw::PlaySound(&tone, fw::SND_MEMORY | fw::SND_ASYNC));
    Spin(1500);
    // 1.5 of the tone's 5 seconds have passed, so it must still be playing.
    EXPECT_TRUE(fw::IsSoundPlaying());
    rec.terminate();
    rec.waitForFinished(5000);
    // sox's frequency statistic of what was heard.
    QProcess stat;
    // Measures 0.6 seconds, starting half a second after the tone began, to stay clear of the
    // start-up delay. With playedAt at 1.0 that is 1.5 to 2.1, inside the 1.5 seconds played. The
    // stat report goes to standard error.
    stat.start(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), raw, QStringLiteral("-n"), QStringLiteral("trim"), QString::number(playedAt + 0.5),
                                       QStringLiteral("0.6"), QStringLiteral("stat")});
    ASSERT_TRUE(stat.waitForFinished(10000));
    const QString report = QString::fromUtf8(stat.readAllStandardError());
    const QRegularExpression freq(QStringLiteral("Rough\\s+frequency:\\s+(\\d+)"));
    const QRegularExpressionMatch m = freq.match(report);
    ASSERT_TRUE(m.hasMatch()) << report.toStdString();
    EXPECT_NEAR(m.captured(1).toInt(), 440, 15) << report.toStdString();
    // A second sound purges the first: while the short silence plays and after it, the tone is
    // no longer heard.
    const QString after = server.Path(QStringLiteral("after.raw"));
    QProcess rec2;
    rec2.setProcessEnvironment(env);
    // 8820 bytes are 4410 samples, or 0.2 seconds of silence.
    const std::vector<uint8_t> silence = Wave(1, 22050, 16, std::vector<uint8_t>(8820, 0));
    ASSERT_TRUE(fw::PlaySound(&silence, fw::SND_MEMORY | fw::SND_ASYNC));
    // Gives the change of sound time to reach the sink before the second recording begins. The
    // tone would normally have some three seconds left here, so it would be heard if it had not
    // been stopped.
    Spin(200);
    rec2.setStandardOutputFile(after);
    rec2.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("mirnull.monitor"), QStringLiteral("--format=s16le"),
                                         QStringLiteral("--rate=22050"), QStringLiteral("--channels=1"),
                                         QStringLiteral("--latency-msec=50")});
    ASSERT_TRUE(rec2.waitForStarted(5000));
    ASSERT_TRUE(WaitForGrowth(after, 10000)) << "parec records nothing";
    Spin(1000);
    rec2.terminate();
    rec2.waitForFinished(5000);
    QProcess stat2;
    stat2.start(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), after, QStringLiteral("-n"), QStringLiteral("stat")});
    ASSERT_TRUE(stat2.waitForFinished(10000));
    const QString quiet = QString::fromUtf8(stat2.readAllStandardError());
    const QRegularExpressionMatch rms = QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)")).match(quiet);
    ASSERT_TRUE(rms.hasMatch()) << quiet.toStdString();
    EXPECT_LT(rms.captured(1).toDouble(), 0.01) << quiet.toStdString();
    // The 0.2 seconds of silence are long over, so the end of a sound must have been noticed
    // without a purge.
    EXPECT_FALSE(fw::IsSoundPlaying());
}

TEST(SoundOutput, PlaysOnARealServerAndAPurgeStopsIt)
{
    // Set in the child alone, by the parent branch below; without this test the child would start
    // another server and another child.
    if (qEnvironmentVariableIsSet("MIR_SOUND_TEST_DIR")) {
        PlayAndHear(QDir(qEnvironmentVariable("MIR_SOUND_TEST_DIR")), qEnvironmentVariable("PULSE_SERVER"));
        return;
    }
    SoundServer server;
    if (!server.Start())
        GTEST_SKIP() << "pulseaudio is not installed";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.Address());
    env.insert(QStringLiteral("MIR_SOUND_TEST_DIR"), server.Dir());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The link names the running executable, and it still does in the forked process that starts
    // it. The filter keeps the child to this one test.
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=SoundOutput.PlaysOnARealServerAndAPurgeStopsIt")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        child.kill();
    const std::string out = child.readAll().toStdString();
    ASSERT_TRUE(ended) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    // Exit code 0 also comes from a run whose filter matched nothing or whose test was skipped, so
    // the passed line is required too.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace
