/* virtual_pointer: moves and clicks a pointer of its own in a wlroots
 * compositor (the Wayland tests' counterpart of xdotool's pointer commands).
 *   virtual_pointer <screen width> <screen height> <command>...
 *   commands: move X Y | down BTN | up BTN | click BTN | sleep MS
 *   BTN: left, right or middle
 * All commands run on one pointer device, so a drag (down, moves, up) is one
 * call. */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

/* Both are filled by on_global during the first roundtrip in main; null afterwards means the
   compositor did not announce the interface. */
static struct zwlr_virtual_pointer_manager_v1* manager;
static struct wl_seat* seat;

/* Runs once for each global announced. Binding version 1 works with whatever higher version is
   offered, and the first seat is kept if there are several. */
static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

/* Removals need no action in so short a run, but the listener needs an entry here because
   libwayland aborts on a null handler. */
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

/* Event times are 32-bit milliseconds, so the cast wraps after about 49.7 days of clock time; only
   differences between stamps carry meaning. */
static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* nanosleep rejects a nanosecond part of a full second or more, hence the split: 1500 ms becomes 1
   s and 500000000 ns. */
static void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

/* Returns 1 and sets the code for a known name; otherwise returns 0 and leaves *code untouched. */
static int button_code(const char* name, uint32_t* code) {
  if (strcmp(name, "left") == 0)
    *code = BTN_LEFT;
  else if (strcmp(name, "right") == 0)
    *code = BTN_RIGHT;
  else if (strcmp(name, "middle") == 0)
    *code = BTN_MIDDLE;
  else
    return 0;
  return 1;
}

int main(int argc, char** argv) {
  /* Four arguments are the program name, both screen sizes and at least one command. */
  if (argc < 4) {
    fprintf(stderr, "usage: virtual_pointer <width> <height> <command>...\n");
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  /* Waits until the compositor has answered the registry request, so the announcements have
     reached on_global before the check below. */
  wl_display_roundtrip(display);
  if (!manager || !seat) {
    fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  /* Clients hear of the seat's new pointer asynchronously; events sent before
   * they have bound it are lost. */
  pause_ms(150);

  /* These are the extents that move coordinates are measured against: with 1920 and 1080, "move
     960 540" is the centre. */
  const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
  /* Each branch advances i past its own operands and the loop steps over the command word. A
     missing operand fails the bounds test and ends in the bad command branch. */
  for (int i = 3; i < argc; i++) {
    uint32_t button;
    if (strcmp(argv[i], "move") == 0 && i + 2 < argc) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)atoi(argv[i + 1]),
                                              (uint32_t)atoi(argv[i + 2]), width, height);
      i += 2;
    } else if ((strcmp(argv[i], "down") == 0 || strcmp(argv[i], "up") == 0) && i + 1 < argc &&
               button_code(argv[i + 1], &button)) {
      zwlr_virtual_pointer_v1_button(
          pointer, now_ms(), button,
          argv[i][0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      i += 1;
    } else if (strcmp(argv[i], "click") == 0 && i + 1 < argc && button_code(argv[i + 1], &button)) {
      /* The press gets its own frame and roundtrip, so the compositor has handled it before the
         release is sent. The release is completed by the shared frame after the branches. */
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
      i += 1;
    } else if (strcmp(argv[i], "sleep") == 0 && i + 1 < argc) {
      wl_display_roundtrip(display);
      pause_ms(atol(argv[i + 1]));
      i += 1;
      /* A sleep sends no pointer event, so there is no frame to close. */
      continue;
    } else {
      /* Commands are parsed as they run, so those before the bad one have already taken effect. */
      fprintf(stderr, "virtual_pointer: bad command at '%s'\n", argv[i]);
      return 2;
    }
    /* The frame marks the events so far as one group, and the roundtrip makes sure the compositor
       has processed it before the next command. */
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  /* Lets the compositor process the removal of the device before the connection closes. */
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
