/* Counts what a program asks of the X server, for side_by_side.sh. Loaded
 * with LD_PRELOAD, it keeps three counters in the file named by
 * MV_UPLOAD_COUNTER, in shared memory so that counting costs no system call
 * and survives a kill:
 *   0  image uploads: every XPutImage and XShmPutImage
 *   1  round trips: every reply waited for (_XReply, which XSync and every
 *      query go through)
 *   2  requests: the highest request number the connection had reached at
 *      an upload or a round trip
 * The file holds them as native 64-bit numbers, in that order. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kUploads, kRoundTrips, kRequests, kCounters };

static volatile uint64_t* counters[kCounters];

/* A file shorter than the three counters keeps only those it has room for
 * (a caller that wants the uploads alone gives 8 bytes); the others are
 * counted in private memory. */
static void MapCounters(void)
{
    static uint64_t unused[kCounters];
    for (int i = 0; i < kCounters; ++i) counters[i] = &unused[i];
    const char* path = getenv("MV_UPLOAD_COUNTER");
    const int fd = path ? open(path, O_RDWR) : -1;
    if (fd < 0) return;
    struct stat status;
    const long room = fstat(fd, &status) == 0 ? (long)(status.st_size / (off_t)sizeof(uint64_t)) : 0;
    const int mapped = room < kCounters ? (int)room : kCounters;
    void* shared = mapped > 0 ? mmap(NULL, (size_t)mapped * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                              : MAP_FAILED;
    close(fd);
    if (shared == MAP_FAILED) return;
    for (int i = 0; i < mapped; ++i) counters[i] = (volatile uint64_t*)shared + i;
}

static void Count(Display* display, int which)
{
    if (!counters[0]) MapCounters();
    ++*counters[which];
    const uint64_t requests = NextRequest(display) - 1;
    if (requests > *counters[kRequests]) *counters[kRequests] = requests;
}

int XPutImage(Display* display, Drawable target, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
              unsigned height)
{
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
    if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
    Count(display, kUploads);
    return real(display, target, gc, image, sx, sy, dx, dy, width, height);
}

Bool XShmPutImage(Display* display, Drawable target, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                  unsigned width, unsigned height, Bool sendEvent)
{
    static Bool (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
    Count(display, kUploads);
    return real(display, target, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}

/* Xlib's own calls reach this one only where libX11 binds _XReply through the
 * dynamic table, as Debian's does (it is exported for the extension
 * libraries, which call it from outside). */
Status _XReply(Display* display, xReply* reply, int extra, Bool discard)
{
    static Status (*real)(Display*, xReply*, int, Bool);
    if (!real) real = dlsym(RTLD_NEXT, "_XReply");
    Count(display, kRoundTrips);
    return real(display, reply, extra, discard);
}
