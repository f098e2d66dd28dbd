// Tiles through a server-side pixmap (see tile_painter.h).
//
// Sections:
//   set-up          - the screen's pixel format, the two images
//   shared memory   - attaching and detaching the segment
//   uploading       - sending a frame as it is or converted
//   drawing         - tiling the pixmap over the target
#include "platform/x11/tile_painter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

namespace mv::x11 {

namespace {

// --- set-up ----------------------------------------------------------------

bool NativeByteOrder(const XImage* image)
{
    return image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
}

// The visual's pixels, where an image of it holds them as 32-bit words
// this processor reads as they are.
std::optional<PixelFormat> WordFormatOf(const XImage* image, const Visual* visual)
{
    if (!image || image->bits_per_pixel != 32 || !NativeByteOrder(image) || visual->c_class != TrueColor) return std::nullopt;
    return PixelFormat { static_cast<uint32_t>(visual->red_mask), static_cast<uint32_t>(visual->green_mask),
        static_cast<uint32_t>(visual->blue_mask) };
}

// Set while the segment is offered to the server: a server that cannot reach
// it (another machine, another user's namespace) answers with an error.
bool g_attachRefused = false;

int NoteRefusal(Display*, XErrorEvent*)
{
    g_attachRefused = true;
    return 0;
}

} // namespace

TilePainter::TilePainter(Display* display, Drawable target, Visual* visual, int depth, UploadPath path)
    : m_display(display)
    , m_target(target)
    , m_visual(visual)
    , m_depth(depth)
{
    m_screenFormat = PixelFormat { static_cast<uint32_t>(visual->red_mask), static_cast<uint32_t>(visual->green_mask),
        static_cast<uint32_t>(visual->blue_mask) };
    m_copyGc = XCreateGC(display, target, 0, nullptr);
    m_tileGc = XCreateGC(display, target, 0, nullptr);
    XSetGraphicsExposures(display, m_copyGc, False);
    XSetGraphicsExposures(display, m_tileGc, False);
    if (path == UploadPath::SharedMemoryWhereOffered) AttachSharedMemory();
    if (!m_sharedImage) {
        // Room for the largest tile at four bytes a pixel, made once.
        m_pixels.resize(size_t(kMaxImageSize) * kMaxImageSize * 4);
        m_image = XCreateImage(
            display, visual, static_cast<unsigned>(depth), ZPixmap, 0, m_pixels.data(), kMaxImageSize, kMaxImageSize, 32, 0);
    }
    m_wordFormat = WordFormatOf(m_sharedImage ? m_sharedImage : m_image, visual);
}

// The server lays out an image of a depth the same way at any size and
// whichever way it travels: a one-pixel probe without rows tells.
std::optional<PixelFormat> TilePainter::WordFormatFor(Display* display, Visual* visual, int depth)
{
    XImage* probe = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    const std::optional<PixelFormat> format = WordFormatOf(probe, visual);
    if (probe) XDestroyImage(probe);
    return format;
}

TilePainter::~TilePainter()
{
    DetachSharedMemory();
    if (m_image) {
        m_image->data = nullptr; // the rows belong to m_pixels
        XDestroyImage(m_image);
    }
    if (m_pixmap) XFreePixmap(m_display, m_pixmap);
    XFreeGC(m_display, m_copyGc);
    XFreeGC(m_display, m_tileGc);
}

// --- shared memory -------------------------------------------------------------

bool TilePainter::AttachSharedMemory()
{
    if (!XShmQueryExtension(m_display)) return false;
    m_sharedImage = XShmCreateImage(
        m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr, &m_segment, kMaxImageSize, kMaxImageSize);
    if (!m_sharedImage) return false;
    m_segment.shmid = shmget(IPC_PRIVATE, size_t(m_sharedImage->bytes_per_line) * m_sharedImage->height, IPC_CREAT | 0600);
    void* address = m_segment.shmid >= 0 ? shmat(m_segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (m_segment.shmid >= 0) shmctl(m_segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(m_sharedImage);
        m_sharedImage = nullptr;
        return false;
    }
    m_segment.shmaddr = m_sharedImage->data = static_cast<char*>(address);
    m_completionType = XShmGetEventBase(m_display) + ShmCompletion;
    m_segment.readOnly = True;
    XSync(m_display, False);
    g_attachRefused = false;
    const auto previous = XSetErrorHandler(NoteRefusal);
    const bool attached = XShmAttach(m_display, &m_segment) && (XSync(m_display, False), !g_attachRefused);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes once both sides let go, even if the
    // program ends without detaching.
    shmctl(m_segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(m_segment.shmaddr);
        m_sharedImage->data = nullptr;
        XDestroyImage(m_sharedImage);
        m_sharedImage = nullptr;
        m_segment = {};
        return false;
    }
    return true;
}

void TilePainter::DetachSharedMemory()
{
    if (!m_sharedImage) return;
    AwaitSharedPut();
    XShmDetach(m_display, &m_segment);
    XSync(m_display, False); // the server lets go before the memory goes
    shmdt(m_segment.shmaddr);
    m_sharedImage->data = nullptr;
    XDestroyImage(m_sharedImage);
    m_sharedImage = nullptr;
}

// --- uploading -----------------------------------------------------------------

void TilePainter::EnsurePixmap(int width, int height)
{
    if (m_pixmap && width == m_tileWidth && height == m_tileHeight) return;
    if (m_pixmap) XFreePixmap(m_display, m_pixmap);
    m_pixmap = XCreatePixmap(
        m_display, m_target, static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(m_depth));
    m_tileWidth = width;
    m_tileHeight = height;
    XSetTile(m_display, m_tileGc, m_pixmap);
    XSetFillStyle(m_display, m_tileGc, FillTiled);
    XSetTSOrigin(m_display, m_tileGc, 0, 0);
}

bool TilePainter::SendsAsItIs(const FrameImage& frame) const
{
    return m_wordFormat && frame.HasWordPixels() && frame.WordFormat() == *m_wordFormat;
}

// Into image's rows at its own stride: the common 32-bit layout word by
// word, any other one pixel by pixel.
void TilePainter::ConvertRows(const FrameImage& frame, XImage* image) const
{
    const bool words = image->bits_per_pixel == 32 && NativeByteOrder(image);
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* source = frame.Row(y);
        auto* row = reinterpret_cast<uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
        for (int x = 0; x < frame.Width(); ++x) {
            uint8_t red, green, blue;
            UnpackPixel(frame, source, x, red, green, blue);
            const uint32_t pixel = PackPixel(m_screenFormat, red, green, blue);
            if (words)
                row[x] = pixel;
            else
                XPutPixel(image, x, y, pixel);
        }
    }
}

// The server reads the segment while it carries out the put. Requests are
// carried out in order and every event names the last request done, so the
// put's completion event, or any later reply or event, shows the segment
// free; Xlib keeps that number once it has read them. Taking the completion
// events out of the queue (no one else wants them) reads whatever has
// arrived without waiting; only a server still behind is waited for.
bool TilePainter::SharedPutMayBeUnread() const
{
    if (m_sharedPut == 0) return false;
    // Request numbers only grow; the difference stays right across a wrap.
    return static_cast<long>(LastKnownRequestProcessed(m_display) - m_sharedPut) < 0;
}

void TilePainter::AwaitSharedPut()
{
    XEvent completion;
    while (XCheckTypedEvent(m_display, m_completionType, &completion)) { }
    if (SharedPutMayBeUnread()) XSync(m_display, False);
}

void TilePainter::UploadShared(const FrameImage& frame)
{
    AwaitSharedPut();
    if (SendsAsItIs(frame)) {
        for (int y = 0; y < frame.Height(); ++y)
            std::memcpy(m_sharedImage->data + size_t(y) * m_sharedImage->bytes_per_line, frame.Row(y), size_t(frame.Width()) * 4);
    } else {
        ConvertRows(frame, m_sharedImage);
    }
    m_sharedPut = NextRequest(m_display);
    XShmPutImage(m_display, m_pixmap, m_copyGc, m_sharedImage, 0, 0, 0, 0, static_cast<unsigned>(frame.Width()),
        static_cast<unsigned>(frame.Height()), True);
}

// Xlib copies the rows into its request before XPutImage returns, so a frame
// in the screen's pixels is sent straight from its own rows.
void TilePainter::UploadPlain(const FrameImage& frame)
{
    if (!SendsAsItIs(frame)) {
        ConvertRows(frame, m_image);
        XPutImage(m_display, m_pixmap, m_copyGc, m_image, 0, 0, 0, 0, static_cast<unsigned>(frame.Width()),
            static_cast<unsigned>(frame.Height()));
        return;
    }
    XImage image = *m_image;
    image.data = const_cast<char*>(reinterpret_cast<const char*>(frame.Data()));
    image.width = frame.Width();
    image.height = frame.Height();
    image.bytes_per_line = frame.Stride();
    XPutImage(m_display, m_pixmap, m_copyGc, &image, 0, 0, 0, 0, static_cast<unsigned>(frame.Width()),
        static_cast<unsigned>(frame.Height()));
}

void TilePainter::Upload(const FrameImage& frame)
{
    if ((!m_image && !m_sharedImage) || frame.Width() <= 0 || frame.Height() <= 0) return;
    EnsurePixmap(frame.Width(), frame.Height());
    if (m_sharedImage)
        UploadShared(frame);
    else
        UploadPlain(frame);
}

// --- drawing -------------------------------------------------------------------

void TilePainter::DrawTiled(int width, int height)
{
    if (!HasTile() || width <= 0 || height <= 0) return;
    XFillRectangle(m_display, m_target, m_tileGc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void TilePainter::DrawAreas(const std::vector<TileArea>& areas)
{
    if (!HasTile()) return;
    for (const TileArea& area : areas) {
        const ScreenRect& clip = area.Clip;
        if (clip.Empty()) continue;
        XSetTSOrigin(m_display, m_tileGc, area.OriginX, area.OriginY);
        XFillRectangle(m_display, m_target, m_tileGc, clip.Left, clip.Top, static_cast<unsigned>(clip.Width),
            static_cast<unsigned>(clip.Height));
    }
    XSetTSOrigin(m_display, m_tileGc, 0, 0);
}

void TilePainter::FillBlack(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    XSetForeground(m_display, m_copyGc, PackPixel(m_screenFormat, 0, 0, 0));
    XFillRectangle(m_display, m_target, m_copyGc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

} // namespace mv::x11
