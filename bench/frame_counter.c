/* Counts a Wayland program's frames, for wayland_cost.sh. Loaded with
 * LD_PRELOAD, it counts every listener added to a wl_callback (each frame
 * asks the compositor for one per output; the two round trips at the start
 * add two more) into the native 64-bit number in the file named by
 * MV_FRAME_COUNTER, kept in shared memory so that counting costs no system
 * call and survives a kill. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

static volatile uint64_t* counter;

static void MapCounter(void)
{
    static uint64_t unused;
    counter = &unused;
    const char* path = getenv("MV_FRAME_COUNTER");
    const int fd = path ? open(path, O_RDWR) : -1;
    if (fd < 0) return;
    void* shared = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared != MAP_FAILED) counter = shared;
}

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data)
{
    static int (*real)(struct wl_proxy*, void (**)(void), void*);
    if (!real) real = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (!counter) MapCounter();
    if (strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) ++*counter;
    return real(proxy, implementation, data);
}
