/* The floor of drawing a tiled window, for side_by_side.sh: what the X server
 * spends on the least a tiled saver can ask of it, and what copying the
 * window's bytes costs in a program.
 *
 *   fill_floor WINDOW SECONDS [TILE]
 *
 * Each 40 ms for SECONDS, a TILE x TILE tile (320 unless given) is changed,
 * put into a server pixmap with MIT-SHM and tiled over the whole window with
 * one XFillRectangle; XSync waits for the server before the next frame, so
 * the segment is never written while the server reads it. Then, with no
 * server involved, the window's bytes (width x height x 4) are copied once per
 * frame drawn. Prints one line:
 *   frames N copy_s S
 * where S is the CPU time of those copies. The server's CPU is read by the
 * caller. Exits 1 with a message when the window or MIT-SHM is missing. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double Seconds(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void SleepUntil(double deadline)
{
    struct timespec until;
    until.tv_sec = (time_t)deadline;
    until.tv_nsec = (long)((deadline - (double)until.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
    }
}

/* A new picture each frame, so that nothing upstream can skip the put. */
static void ChangeTile(XImage* image, int size, unsigned frame)
{
    for (int y = 0; y < size; ++y) {
        uint32_t* row = (uint32_t*)(image->data + (size_t)y * (size_t)image->bytes_per_line);
        for (int x = 0; x < size; ++x) row[x] = (uint32_t)(x ^ y) * 0x010101u + frame;
    }
}

/* Copies the window's bytes once per frame; returns the CPU seconds taken. */
static double CopyWindowBytes(size_t bytes, unsigned frames)
{
    char* from = malloc(bytes);
    char* to = malloc(bytes);
    if (!from || !to) {
        fprintf(stderr, "fill_floor: no memory for %zu bytes\n", bytes);
        exit(1);
    }
    memset(from, 1, bytes);
    memset(to, 2, bytes);
    const double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (unsigned i = 0; i < frames; ++i) {
        from[i % bytes] = (char)i;
        memcpy(to, from, bytes);
        __asm__ volatile("" : : "r"(to) : "memory");   /* the copy is not dead */
    }
    const double taken = Seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    free(from);
    free(to);
    return taken;
}

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: fill_floor WINDOW SECONDS [TILE]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const int tile = argc == 4 ? atoi(argv[3]) : 320;
    if (tile <= 0 || seconds <= 0) {
        fprintf(stderr, "fill_floor: bad SECONDS or TILE\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "fill_floor: cannot open the display\n");
        return 1;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "fill_floor: no window %s\n", argv[1]);
        return 1;
    }
    if (!XShmQueryExtension(display)) {
        fprintf(stderr, "fill_floor: the server offers no MIT-SHM\n");
        return 1;
    }
    XShmSegmentInfo segment;
    XImage* image = XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, NULL, &segment,
                                    (unsigned)tile, (unsigned)tile);
    if (!image || image->bits_per_pixel != 32) {
        fprintf(stderr, "fill_floor: the window does not take 32-bit pixels\n");
        return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = True;
    if (segment.shmid < 0 || segment.shmaddr == (char*)-1 || !XShmAttach(display, &segment)) {
        fprintf(stderr, "fill_floor: cannot share memory with the server\n");
        return 1;
    }
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, NULL);

    const Pixmap pixmap = XCreatePixmap(display, window, (unsigned)tile, (unsigned)tile, (unsigned)attributes.depth);
    XGCValues values;
    values.graphics_exposures = False;
    const GC copyGc = XCreateGC(display, window, GCGraphicsExposures, &values);
    values.fill_style = FillTiled;
    values.tile = pixmap;
    const GC tileGc = XCreateGC(display, window, GCGraphicsExposures | GCFillStyle | GCTile, &values);

    unsigned frames = 0;
    const double end = Seconds(CLOCK_MONOTONIC) + seconds;
    for (double next = Seconds(CLOCK_MONOTONIC); next < end; next += 0.040) {
        SleepUntil(next);
        ChangeTile(image, tile, frames);
        XShmPutImage(display, pixmap, copyGc, image, 0, 0, 0, 0, (unsigned)tile, (unsigned)tile, False);
        XFillRectangle(display, window, tileGc, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height);
        XSync(display, False);
        ++frames;
    }
    XFreeGC(display, tileGc);
    XFreeGC(display, copyGc);
    XFreePixmap(display, pixmap);
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);

    const double copy = CopyWindowBytes((size_t)attributes.width * (size_t)attributes.height * 4, frames);
    printf("frames %u copy_s %.3f\n", frames, copy);
    return 0;
}
