/*
 * Shows a scripted voice call in both themes and saves pictures of the channel, the device
 * settings, three dialogs and a person's menu. Setup waits until both views are connected, list
 * three people and show a shared screen, and the later slots rely on that state without waiting
 * for it again. Views are looked up in the gallery on each use, while dialogs are reached through
 * the topmost route of the panel's dialog host.
 */
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/voice_user_menu.h"
#include "features/voice/presentation/voice_user_tile.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/voice_session_notifier.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "voice_demo.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The voice sections over the scripted call, grabbed to PNG files once the call is up, with
// the source picker, the full-screen viewer, the audio settings and a person's menu open.
class VoiceGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        _gallery = std::make_unique<Gallery>(voiceSections());
        _gallery->resize(1700, 1500);
        _gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
        for (bool light : {false, true}) {
            // The view is tested for null before it is asked anything, and both halves are
            // evaluated again on each poll.
            QTRY_VERIFY_WITH_TIMEOUT(view(light) && view(light)->isConnectedHere(), 15000);
            // The share matters beyond this check: grabDialogs takes the track of shownShare()
            // directly and needs it to be non-null.
            QTRY_VERIFY_WITH_TIMEOUT(view(light)->userTiles().size() == 3 && view(light)->shownShare(), 15000);
        }
        QTest::qWait(300); // a few level readings, which the scripted call sends as time passes
    }
    void cleanupTestCase() { _gallery.reset(); }

    void grabSections()
    {
        for (const QString& title : {"Voice channel", "Voice devices"}) {
            for (bool light : {false, true}) {
                OSTRIM_VERIFY_NAMED(_gallery->section(light, title));
                const QString file =
                    QStringLiteral("voice-%1-%2.png").arg(title.toLower().replace(' ', '-'), light ? "light" : "dark");
                OSTRIM_VERIFY_GRAB(test::grabSection(*_gallery, light, title, file));
            }
        }
    }

    void grabDialogs()
    {
        for (bool light : {false, true}) {
            const QString theme = light ? "light" : "dark";
            QWidget* panel = light ? _gallery->lightPanel() : _gallery->darkPanel();
            auto picked = showScreenSourcePicker(view(light), *VoiceDemo::instance().container);
            // The content is looked up once, straight after the call, so the dialog must be on the
            // host by the time the show function returns. Only its tiles are waited for.
            auto* picker = dialogContent<detail::ScreenSourcePicker>(panel);
            QVERIFY(picker);
            QTRY_VERIFY(!picker->tiles().isEmpty());
            OSTRIM_VERIFY_GRAB(test::grabTopDialog(panel, "voice-source-picker-" + theme + ".png"));

            showAudioSettingsDialog(view(light), *VoiceDemo::instance().container);
            auto* devices = dialogContent<VoiceDevicesPanel>(panel);
            QVERIFY(devices);
            // The panel exists before its devices are loaded; a picture taken at once could show
            // the loading state.
            QTRY_VERIFY(!devices->isLoading());
            OSTRIM_VERIFY_GRAB(test::grabTopDialog(panel, "voice-audio-settings-" + theme + ".png"));

            // Opens the viewer on the track of the share the view is showing now, so picture and
            // view have the same source.
            view(light)->_openFullscreen(view(light)->shownShare()->track());
            OSTRIM_VERIFY_GRAB(test::grabTopDialog(panel, "voice-viewer-" + theme + ".png", false));
        }
    }

    void grabUserMenu()
    {
        for (bool light : {false, true}) {
            VoiceChannelView* v = view(light);
            detail::VoiceUserTile* bob = nullptr;
            // The prefix match lets more text follow the name. The loop doesn't stop at a hit, so
            // with two matches the last tile would be used.
            for (auto* tile : v->userTiles()) {
                if (tile->info().name.startsWith(QLatin1String("Bob"))) {
                    bob = tile;
                }
            }
            QVERIFY(bob);
            // The point (80, 20) lies inside Bob's tile and is mapped to the screen, so the menu
            // opens over the person it belongs to.
            v->_showUserContextMenu(bob->mapToGlobal(QPoint(80, 20)), bob->info().userId, bob->info().name);
            QTRY_VERIFY(v->userMenu() && v->userMenu()->isVisible());
            QTest::qWait(100); // the menu lays out and paints before the picture
            OSTRIM_VERIFY_GRAB(test::grabView(v->userMenu(), QStringLiteral("voice-user-menu-%1.png").arg(light ? "light" : "dark")));
            // Closed here so that the popup of one theme is gone before the other theme's menu
            // opens.
            v->userMenu()->close();
        }
    }

private:
    VoiceChannelView* view(bool light) const
    {
        return _gallery->section(light, "Voice channel")->findChild<VoiceChannelView*>();
    }

    template <class T>
    static T* dialogContent(QWidget* panel)
    {
        DialogHost* host = DialogHost::of(panel);
        // The two-operand ?: is a GNU extension that yields its left side when that is non-null
        // and evaluates it once. A descendant of type T is preferred; the cast covers content that
        // is itself a T, which findChild wouldn't report. Without a host or an open route the
        // result is null, and the callers check for that.
        return host && host->topRoute() ? host->topRoute()->content()->findChild<T*>() ?: qobject_cast<T*>(host->topRoute()->content())
                                        : nullptr;
    }

    std::unique_ptr<Gallery> _gallery;
};

QTEST_MAIN(VoiceGalleryTest)
#include "tst_voice_gallery.moc"
