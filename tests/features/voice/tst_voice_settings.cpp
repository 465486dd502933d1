// The screen-share presets' arithmetic and the voice settings as they are stored and read back.

#include <QTemporaryDir>
#include <QTest>

#include "core/settings/prefs_controller.h"
#include "features/voice/voice_settings.h"

using namespace ostrim;

using R = ScreenShareResolution;
using F = ScreenShareFrameRate;

// The arithmetic tests work on plain ScreenShareQuality values. The tests of stored settings use
// Prefs, which gives each row an empty preference file and a container of its own.
class VoiceSettingsTest : public QObject {
    Q_OBJECT

    struct Prefs {
        // The order of the members matters. The store takes its path from the directory, and the
        // container's controller points to the store. Destruction runs in reverse, so the
        // container goes first and the directory last.
        QTemporaryDir dir;
        PreferenceStore store{dir.filePath(QStringLiteral("prefs.json"))};
        state::Container c;
        Prefs()
        {
            PreferenceStore* s = &store;
            // The controller is made when the provider is first read, after this constructor has
            // returned. The lambda therefore captures the address of the member, which stays valid
            // as long as the container does.
            c.overrideProvider(prefsProvider.ref(), [s] { return std::make_unique<PrefsController>(s); });
        }
        // Values written to the store are to be in place before this call, because the container's
        // controller takes them over here.
        void load() { c.read(prefsProvider.ref()).load(); }
    };

private Q_SLOTS:
    void bitrate_data()
    {
        QTest::addColumn<R>("resolution");
        QTest::addColumn<F>("frameRate");
        QTest::addColumn<int>("kbps");
        // Each row lists the limits for 15, 30, 60 and 120 fps, in the order that
        // allScreenShareFrameRates() gives. The limit grows more slowly than the frame rate: at
        // 1080p, doubling 30 to 60 fps raises 4000 to 6498, about 1.62 times. Reordering the frame
        // rates would pair the numbers wrongly.
        const QList<std::tuple<R, QList<int>>> table{{R::p720, {1539, 2500, 4061, 6598}},
                                                    {R::p1080, {2462, 4000, 6498, 10556}},
                                                    {R::p1440, {3693, 6000, 9747, 15834}}};
        for (const auto& [resolution, row] : table) {
            for (int i = 0; i < 4; ++i) {
                const F frameRate = allScreenShareFrameRates().at(i);
                const ScreenShareQuality q{resolution, frameRate};
                QTest::newRow(qPrintable(q.label())) << resolution << frameRate << row[i];
            }
        }
    }
    void bitrate()
    {
        QFETCH(R, resolution);
        QFETCH(F, frameRate);
        QFETCH(int, kbps);
        const ScreenShareQuality q{resolution, frameRate};
        QCOMPARE(q.maxBitrateKbps(), kbps);
        // The limit is calculated in kbps while the encoding takes bits per second, hence the
        // factor of 1000: 4000 kbps becomes 4000000.
        QCOMPARE(q.encoding(), (voice::VideoEncoding{qint64(kbps) * 1000, double(fpsOf(frameRate))}));
        QCOMPARE(q.videoParameters().width, widthOf(resolution));
    }

    void lowLayer_data()
    {
        // The low layer halves both sides and the frame rate and takes a quarter of the bitrate in
        // whole kbps. At 1440p and 120 fps, 15834 / 4 gives 3958. Two floors apply at 720p and 15
        // fps: 1539 / 4 would be 384 and becomes 400, and the frame rate stays at 15 instead of
        // being halved.
        QTest::addColumn<ScreenShareQuality>("quality");
        QTest::addColumn<voice::VideoParameters>("layer");
        QTest::newRow("1080p 30") << ScreenShareQuality{R::p1080, F::fps30}
                                  << voice::VideoParameters{960, 540, {1'000'000, 15}};
        QTest::newRow("1440p 120") << ScreenShareQuality{R::p1440, F::fps120}
                                   << voice::VideoParameters{1280, 720, {3'958'000, 60}};
        QTest::newRow("720p 15: the bitrate's floor") << ScreenShareQuality{R::p720, F::fps15}
                                                      << voice::VideoParameters{640, 360, {400'000, 15}};
        QTest::newRow("720p 60") << ScreenShareQuality{R::p720, F::fps60}
                                 << voice::VideoParameters{640, 360, {1'015'000, 30}};
    }
    void lowLayer()
    {
        QFETCH(ScreenShareQuality, quality);
        QFETCH(voice::VideoParameters, layer);
        QCOMPARE(quality.lowSimulcastLayer(), layer);
    }

    void labelsAndEquality()
    {
        const ScreenShareQuality q{R::p1080, F::fps30};
        QCOMPARE(q.label(), QStringLiteral("1080p · 30 fps"));
        QCOMPARE(q.toString(), QStringLiteral("ScreenShareQuality(1080p · 30 fps)"));
        QCOMPARE(labelOf(F::fps60), QStringLiteral("60 fps"));
        // The default quality is 1080p at 30 fps. Other tests here rely on it, since it is also
        // what loading falls back to.
        QCOMPARE(q, ScreenShareQuality{});
        // Equal qualities must have equal hashes, or they would not be found again as keys in a
        // QHash or QSet.
        QCOMPARE(qHash(q), qHash(ScreenShareQuality{R::p1080, F::fps30}));
        QVERIFY(!(q == q.withFrameRate(F::fps60)));
    }

    void publishOptions_data()
    {
        // The frame rate decides what gives way when the connection is poor. At 30 fps the picture
        // stays sharp and frames are dropped, while at 60 fps the motion stays smooth and the
        // resolution falls.
        QTest::addColumn<F>("frameRate");
        QTest::addColumn<voice::DegradationPreference>("preference");
        QTest::newRow("30 fps keeps the resolution") << F::fps30 << voice::DegradationPreference::maintainResolution;
        QTest::newRow("60 fps keeps the frame rate") << F::fps60 << voice::DegradationPreference::maintainFramerate;
    }
    void publishOptions()
    {
        QFETCH(F, frameRate);
        QFETCH(voice::DegradationPreference, preference);
        const ScreenShareQuality q{R::p720, frameRate};
        const voice::VideoPublishOptions o = buildScreenSharePublishOptions(q);
        QCOMPARE(o.degradationPreference, preference);
        QCOMPARE(o.videoCodec, QStringLiteral("vp8"));
        QVERIFY(o.simulcast);
        QCOMPARE(*o.videoEncoding, q.encoding());
        const voice::ScreenShareCaptureOptions capture = buildScreenShareCaptureOptions(QStringLiteral("s"), q);
        QCOMPARE(capture.maxFrameRate, double(fpsOf(frameRate)));
        QCOMPARE(capture.params, q.videoParameters());
        QVERIFY(!capture.captureScreenAudio);
    }

    void loadFallsBackFieldByField_data()
    {
        // Each field is judged on its own, so a bad one does not spoil its neighbour: an unknown
        // resolution becomes 1080p while the stored 60 fps is kept. A frame rate that is not
        // offered, such as 25, becomes 30. Brightness is held between 0.5 and 1.0. A value of the
        // wrong type is ignored and not converted, so the text "0.7" gives the default 1.0 and
        // "off" leaves noise suppression on.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<ScreenShareQuality>("quality");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<bool>("noiseSuppression");
        QTest::newRow("nothing stored") << QVariantMap{} << ScreenShareQuality{} << 1.0 << true;
        QTest::newRow("unknown resolution, 60 fps")
            << QVariantMap{{"screen_share_resolution", "p4k"}, {"screen_share_fps", 60}}
            << ScreenShareQuality{R::p1080, F::fps60} << 1.0 << true;
        QTest::newRow("1440p, 25 fps") << QVariantMap{{"screen_share_resolution", "p1440"}, {"screen_share_fps", 25}}
                                       << ScreenShareQuality{R::p1440, F::fps30} << 1.0 << true;
        QTest::newRow("fps stored as a real") << QVariantMap{{"screen_share_fps", 120.0}}
                                              << ScreenShareQuality{R::p1080, F::fps120} << 1.0 << true;
        QTest::newRow("too dark") << QVariantMap{{"screen_share_brightness", 0.2}} << ScreenShareQuality{} << 0.5 << true;
        QTest::newRow("too bright") << QVariantMap{{"screen_share_brightness", 1.4}} << ScreenShareQuality{} << 1.0 << true;
        QTest::newRow("brightness as a text") << QVariantMap{{"screen_share_brightness", "0.7"}} << ScreenShareQuality{}
                                              << 1.0 << true;
        QTest::newRow("noise suppression off") << QVariantMap{{"noise_suppression", false}} << ScreenShareQuality{}
                                               << 1.0 << false;
        QTest::newRow("noise suppression as a text") << QVariantMap{{"noise_suppression", "off"}}
                                                     << ScreenShareQuality{} << 1.0 << true;
    }
    void loadFallsBackFieldByField()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(ScreenShareQuality, quality);
        QFETCH(double, brightness);
        QFETCH(bool, noiseSuppression);
        Prefs p;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // Writes through a separate, short-lived controller on the same store. The container's
            // own controller then meets the values as it would after a restart, by loading them.
            PrefsController(&p.store).set(it.key(), it.value());
        }
        p.load();
        // Has to follow the load, because it copies what the preferences hold into the single
        // providers.
        loadAudioSettings(p.c);
        QCOMPARE(p.c.read(screenShareQualityProvider.ref()).value(), quality);
        QCOMPARE(p.c.read(screenShareBrightnessProvider.ref()).value(), brightness);
        QCOMPARE(p.c.read(noiseSuppressionEnabledProvider.ref()).value(), noiseSuppression);
        QVERIFY(p.c.read(echoCancellationEnabledProvider.ref()).value());
        QVERIFY(!p.c.read(selectedInputDeviceProvider.ref()).value());
    }

    void storedDevicesAreSetOnlyWhenThere()
    {
        Prefs p;
        PrefsController(&p.store).set(voicekeys::outputDevice, QVariant(QStringLiteral("speaker-9")));
        p.load();
        // Set without a stored counterpart, to show that a missing device preference leaves the
        // provider alone and does not reset it to empty.
        p.c.read(selectedInputDeviceProvider.ref()).set(QStringLiteral("kept"));
        loadAudioSettings(p.c);
        QCOMPARE(p.c.read(selectedOutputDeviceProvider.ref()).value(), std::optional<QString>("speaker-9"));
        QCOMPARE(p.c.read(selectedInputDeviceProvider.ref()).value(), std::optional<QString>("kept"));
    }

    void settingTheQualityStoresBothParts()
    {
        Prefs p;
        p.load();
        setScreenShareQuality(p.c, ScreenShareQuality{});
        // Setting an unchanged quality stops before the store, so the defaults are not written out
        // as if the user had chosen them.
        QVERIFY(p.store.all().empty()); // the quality it already had
        setScreenShareQuality(p.c, {R::p720, F::fps60});
        // The two parts are stored under separate keys, the resolution by its enumerator's name
        // and the frame rate as a plain number. Loading expects the same forms, so changing either
        // would make stored choices fall back to the defaults.
        QCOMPARE(p.store.stringValue(voicekeys::resolution), std::optional<QString>("p720"));
        QCOMPARE(p.store.intValue(voicekeys::fps), std::optional<qint64>(60));
        setScreenShareBrightness(p.c, 0.3);
        // The brightness is brought into range before it is stored, so 0.3 is written as 0.5, and
        // the store and the provider agree.
        QCOMPARE(p.store.doubleValue(voicekeys::brightness), std::optional<double>(0.5));
        QCOMPARE(p.c.read(screenShareBrightnessProvider.ref()).value(), 0.5);
    }
};

// Nothing here needs a window or a screen, so the guiless variant is enough and the tests run
// without a display.
QTEST_GUILESS_MAIN(VoiceSettingsTest)
#include "tst_voice_settings.moc"
