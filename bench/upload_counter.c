/* Counts a program's image uploads to the X server, for side_by_side.sh.
 * Loaded with LD_PRELOAD; every XPutImage and XShmPutImage adds one to a
 * counter in the file named by MV_UPLOAD_COUNTER, kept in shared memory so
 * that counting costs no system call and survives a kill. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

static void Count(void)
{
    if (!counter) {
        const char* path = getenv("MV_UPLOAD_COUNTER");
        int fd = path ? open(path, O_RDWR) : -1;
        void* shared = fd >= 0 ? mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (fd >= 0) close(fd);
        static uint64_t unused;
        counter = shared == MAP_FAILED ? &unused : (volatile uint64_t*)shared;
    }
    ++*counter;
}

int XPutImage(Display* display, Drawable target, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
              unsigned height)
{
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
    if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
    Count();
    return real(display, target, gc, image, sx, sy, dx, dy, width, height);
}

Bool XShmPutImage(Display* display, Drawable target, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                  unsigned width, unsigned height, Bool sendEvent)
{
    static Bool (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
    Count();
    return real(display, target, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}
