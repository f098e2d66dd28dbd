/* The floor of showing frames on a Wayland output, for wayland_cost.sh: the
 * least a client that draws a whole output can ask of the compositor. It
 * covers the first output with a background layer surface and, every 40 ms
 * for SECONDS, attaches one of its ready-made buffers of the output's size
 * (filled once at the start, never again), damages all of it and commits.
 * A buffer is used again only once the compositor released it; each commit
 * asks for a frame callback, as a saver's does (which also lets
 * frame_counter.c count the frames); the events that came meanwhile are read
 * at each tick, so the client wakes once a frame.
 *
 *   wayland_floor SECONDS [SHIFT]
 *
 * With SHIFT, the surface is SHIFT pixels narrower and lies that far from
 * the output's left edge: the same frames, composited away from the output's
 * origin. Prints one line:
 *   frames N
 * Exits 1 with a message when no compositor, output or layer shell is there. */
#define _GNU_SOURCE
#include "layer-shell-client.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

enum { kBuffers = 3 };

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct wl_output* output;
static struct zwlr_layer_shell_v1* layer_shell;
static uint32_t width, height;
static int configured;

struct buffer {
    struct wl_buffer* proxy;
    int busy;
};
static struct buffer buffers[kBuffers];

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_output_interface.name) == 0 && !output)
        output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        layer_shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1);
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = { Global, GlobalRemove };

static void Configure(void* data, struct zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h)
{
    (void)data;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    width = w;
    height = h;
    configured = 1;
}
static void Closed(void* data, struct zwlr_layer_surface_v1* layer)
{
    (void)data;
    (void)layer;
    fprintf(stderr, "wayland_floor: the compositor closed the surface\n");
    exit(1);
}
static const struct zwlr_layer_surface_v1_listener layer_listener = { Configure, Closed };

static void Released(void* data, struct wl_buffer* proxy)
{
    (void)proxy;
    ((struct buffer*)data)->busy = 0;
}
static const struct wl_buffer_listener buffer_listener = { Released };

static void FrameDone(void* data, struct wl_callback* callback, uint32_t time)
{
    (void)data;
    (void)time;
    wl_callback_destroy(callback);
}
static const struct wl_callback_listener frame_listener = { FrameDone };

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void SleepUntil(double deadline)
{
    struct timespec until;
    until.tv_sec = (time_t)deadline;
    until.tv_nsec = (long)((deadline - (double)until.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) { }
}

/* Reads and handles the events that came, without waiting for more. */
static void DispatchQueued(struct wl_display* display)
{
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    struct pollfd watch = { wl_display_get_fd(display), POLLIN, 0 };
    if (poll(&watch, 1, 0) > 0)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (wl_display_dispatch_pending(display) < 0) {
        fprintf(stderr, "wayland_floor: lost the compositor\n");
        exit(1);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: wayland_floor SECONDS [SHIFT]\n");
        return 1;
    }
    const double seconds = atof(argv[1]);
    const int shift = argc == 3 ? atoi(argv[2]) : 0;
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland_floor: no Wayland compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !output || !layer_shell) {
        fprintf(stderr, "wayland_floor: the compositor lacks an output or the layer shell\n");
        return 1;
    }
    struct wl_surface* surface = wl_compositor_create_surface(compositor);
    struct zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        layer_shell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "mirvane-floor");
    zwlr_layer_surface_v1_add_listener(layer, &layer_listener, NULL);
    zwlr_layer_surface_v1_set_anchor(layer,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    wl_surface_commit(surface);
    while (!configured)
        if (wl_display_dispatch(display) < 0) return 1;
    if (shift > 0 && (uint32_t)shift < width) {
        zwlr_layer_surface_v1_set_anchor(
            layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layer, width - (uint32_t)shift, 0);
        configured = 0;
        wl_surface_commit(surface);
        while (!configured)
            if (wl_display_dispatch(display) < 0) return 1;
    }

    /* The ready-made frames: a pattern of their own each, made once. */
    const size_t one = (size_t)width * height * 4;
    const int fd = memfd_create("wayland-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)(one * kBuffers)) != 0) {
        fprintf(stderr, "wayland_floor: no shared memory\n");
        return 1;
    }
    uint8_t* pixels = mmap(NULL, one * kBuffers, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        fprintf(stderr, "wayland_floor: no shared memory\n");
        return 1;
    }
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)(one * kBuffers));
    for (int i = 0; i < kBuffers; ++i) {
        uint32_t* words = (uint32_t*)(pixels + one * (size_t)i);
        for (size_t p = 0; p < one / 4; ++p) words[p] = (uint32_t)(p * 2654435761u) ^ (uint32_t)i * 0x00404040u;
        buffers[i].proxy = wl_shm_pool_create_buffer(
            pool, (int32_t)(one * (size_t)i), (int32_t)width, (int32_t)height, (int32_t)width * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i].proxy, &buffer_listener, &buffers[i]);
    }
    wl_shm_pool_destroy(pool);
    close(fd);

    unsigned frames = 0;
    const double start = Now();
    for (double tick = start; tick < start + seconds; tick += 0.040) {
        SleepUntil(tick);
        DispatchQueued(display);
        for (int i = 0; i < kBuffers; ++i) {
            if (buffers[i].busy) continue;
            wl_surface_attach(surface, buffers[i].proxy, 0, 0);
            wl_surface_damage_buffer(surface, 0, 0, (int32_t)width, (int32_t)height);
            wl_callback_add_listener(wl_surface_frame(surface), &frame_listener, NULL);
            wl_surface_commit(surface);
            wl_display_flush(display);
            buffers[i].busy = 1;
            ++frames;
            break;
        }
    }
    printf("frames %u\n", frames);
    return 0;
}
