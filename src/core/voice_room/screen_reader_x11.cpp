/*
 * Fetches a screen region or one window from the X server by letting the server write the pixels
 * into a System V shared-memory segment that both sides have attached. Opening settles everything
 * that can be refused: connection, extension, drawable, pixel layout and segment. A read is then
 * one request and one reply, and the image it returns is a view on that same buffer. Each resource
 * is recorded in a member once gained, so the destructor also cleans up after an opening that
 * stopped halfway.
 */
#include "core/voice_room/screen_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace ostrim::voice {

namespace {

// A connection of its own (libxcb is safe on any thread, the toolkit's connection is not
// ours to use from here) and one shared-memory segment the server writes each picture into.
class X11ShmReader : public ScreenReader {
public:
    static std::unique_ptr<ScreenReader> open(QRect area, quintptr window)
    {
        // xcb_connect is given no display name below and takes it from this variable.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return nullptr;
        }
        auto reader = std::unique_ptr<X11ShmReader>(new X11ShmReader());
        if (!reader->connect(area, xcb_window_t(window))) {
            return nullptr;
        }
        return reader;
    }

    ~X11ShmReader() override
    {
        if (_attached) {
            xcb_shm_detach(_connection, _segment);
            xcb_flush(_connection);
        }
        if (_data) {
            shmdt(_data);
        }
        // Tests the pointer, not the connection's health: xcb hands out an object even for a
        // failed connection, and it still has to be freed.
        if (_connection) {
            xcb_disconnect(_connection);
        }
    }

    QImage read() override
    {
        // The call blocks until the server answers; the reply carries no pixels, it only tells
        // that the segment is filled. The rectangle is the one fixed at opening, so a window that
        // was unmapped or has shrunk since makes the server refuse, and the result is a null
        // image.
        xcb_generic_error_t* error = nullptr;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            _connection,
            xcb_shm_get_image(_connection, _drawable, std::int16_t(_area.x()), std::int16_t(_area.y()),
                              std::uint16_t(_area.width()), std::uint16_t(_area.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, _segment, 0),
            &error);
        std::free(error);
        if (!reply) {
            return {};
        }
        std::free(reply);
        // 32 bits a pixel, blue first: the layout of QImage::Format_RGB32 on this byte order.
        return QImage(static_cast<const uchar*>(_data), _area.width(), _area.height(), _area.width() * 4,
                      QImage::Format_RGB32);
    }

private:
    X11ShmReader() = default;

    bool connect(QRect area, xcb_window_t window)
    {
        int screenNumber = 0;
        _connection = xcb_connect(nullptr, &screenNumber);
        if (!_connection || xcb_connection_has_error(_connection)) {
            return false;
        }
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(_connection, &xcb_shm_id);
        if (!shm || !shm->present) {
            return false;
        }
        const xcb_setup_t* setup = xcb_get_setup(_connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // The number comes from the display name: ":0.1" gives 1, so one step leads to the second
        // screen. Running out of screens leaves rem at 0.
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        if (!screens.rem) {
            return false;
        }
        std::uint8_t depth = screens.data->root_depth;
        _drawable = screens.data->root;
        if (window) {
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, window), nullptr);
            if (!geometry) {
                return false;
            }
            // The caller's area is ignored for a window; size and depth are its own, and the depth
            // may differ from the root's.
            area = QRect(0, 0, geometry->width, geometry->height);
            depth = geometry->depth;
            std::free(geometry);
            _drawable = window;
        } else {
            // On a 1920 pixel wide screen, an area 1920 wide starting at x = 1000 is cut to 920
            // columns. One wholly outside becomes empty and is refused below.
            area &= QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
        }
        if (area.isEmpty() || !fourBytesAPixel(setup, depth)) {
            return false;
        }
        _area = area;
        // Widened before multiplying, so the product is not computed in int; 1920 x 1080 needs
        // 8,294,400 bytes.
        const std::size_t bytes = std::size_t(area.width()) * std::size_t(area.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            return false;
        }
        _data = shmat(id, nullptr, 0);
        // shmat reports failure as -1, not null; the member is reset so that the destructor does
        // not detach it.
        if (_data == reinterpret_cast<void*>(-1)) {
            _data = nullptr;
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        _segment = xcb_generate_id(_connection);
        // Waits for the server's answer, so the segment is marked for removal only after the
        // server has attached it by id or refused.
        xcb_generic_error_t* error =
            xcb_request_check(_connection, xcb_shm_attach_checked(_connection, _segment, std::uint32_t(id), 0));
        // Attached for writing: the server writes each picture into it. Gone with the last of
        // us to let go of it, however this process ends.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            return false;
        }
        _attached = true;
        return true;
    }

    // Depth counts the meaningful bits, not the stored ones: 24 may be stored in 32 bits or packed
    // into 24. The server's format list decides, and the segment size and row length rely on 32.
    static bool fourBytesAPixel(const xcb_setup_t* setup, std::uint8_t depth)
    {
        if (depth != 24 && depth != 32) {
            return false;
        }
        for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
            if (f.data->depth == depth) {
                return f.data->bits_per_pixel == 32;
            }
        }
        return false;
    }

    xcb_connection_t* _connection = nullptr;
    xcb_drawable_t _drawable = 0;
    QRect _area;
    xcb_shm_seg_t _segment = 0;
    void* _data = nullptr;
    bool _attached = false;
};

} // namespace

std::unique_ptr<ScreenReader> openScreenReader(QRect area, quintptr window)
{
    return X11ShmReader::open(area, window);
}

} // namespace ostrim::voice
