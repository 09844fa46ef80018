/*
 * Turns taps and text into GDK events sent to the web view's widget, one step at a time. A tap
 * first asks the page where the point lies in view, presses there, waits and then asks whether the
 * focus takes typing. Text goes character by character, the next one starting only after the page
 * has answered for the last. Waiting is done by afterHandled(), whose round trips through the
 * page's script pace both paths. The callbacks hold `this`, so the object must outlive a tap or
 * typing under way.
 */
#include "platform/services/webview/host/WebPageHostInput.h"

#include <utility>

namespace services {
namespace {

GdkDevice* pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

GdkDevice* keyboard() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }

// The key for the character at `at` of `text` (UTF-8), and where the next
// begins; 0 for bytes that are no character.
std::pair<guint, std::size_t> keyAt(const std::string& text, std::size_t at) {
  const char* start = text.c_str() + at;
  // Null means no further character begins before the end, so `after` is then the text's size. In
  // "éa" the first call gives 2, as é takes two bytes, and the call at 2 gives 3.
  const char* next = g_utf8_find_next_char(start, text.c_str() + text.size());
  const std::size_t after = next ? static_cast<std::size_t>(next - text.c_str()) : text.size();
  const gunichar character = g_utf8_get_char_validated(start, static_cast<gssize>(after - at));
  // GLib answers -1 for invalid bytes and -2 for a character cut short. The next position is still
  // handed back, so typing goes on past them.
  if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) return {0, after};
  if (character == '\n') return {GDK_KEY_Return, after};
  if (character == '\b') return {GDK_KEY_BackSpace, after};
  return {gdk_unicode_to_keyval(character), after};
}

}  // namespace

void WebPageHostInput::tap(uikit::CGPoint point, std::function<void(bool editing)> done) {
  view_.whenSized([this, point, done = std::move(done)]() mutable {
    const std::string call = "tlHost.reach(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
    scripts_.inHost(call, [this, done = std::move(done)](std::optional<std::string> json) mutable {
      // If the page names no point nothing is pressed, but the tap still runs on to its answer.
      if (const std::optional<uikit::CGPoint> inView = WebPageHostScript::pointOf(json)) press(*inView);
      afterHandled([this, done = std::move(done)]() mutable {
        // A script that gave no answer compares unequal to "true", so it counts as not editing.
        scripts_.inHost("tlHost.editing()",
                        [done = std::move(done)](std::optional<std::string> editing) { done(editing == "true"); });
      });
    });
  });
}

void WebPageHostInput::press(uikit::CGPoint inView) {
  GtkWidget* widget = GTK_WIDGET(view_.view());
  const double scale = view_.viewport().scale;
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free() releases the event's window, so the event needs a reference of its own.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    // Page points become the widget's pixels: 10 points at scale 2 land at 20.
    event->button.x = event->button.x_root = inView.x * scale;
    event->button.y = event->button.y_root = inView.y * scale;
    event->button.button = GDK_BUTTON_PRIMARY;
    // GDK's state tells what was held just before the event: nothing at the press, the first
    // button at the release.
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    gdk_event_set_device(event, pointer());
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
}

void WebPageHostInput::type(const std::string& text, std::function<void()> done) { typeFrom(text, 0, std::move(done)); }

// The text is held by value and moved from step to step, as the caller's string may be gone by
// then. "a\n" types a at 0 and Return at 1, and `done` follows at 2. A character without a key is
// skipped.
void WebPageHostInput::typeFrom(std::string text, std::size_t at, std::function<void()> done) {
  if (at >= text.size()) {
    done();
    return;
  }
  const auto [keyval, after] = keyAt(text, at);
  if (keyval != 0) key(keyval);
  afterHandled([this, text = std::move(text), next = after, done = std::move(done)]() mutable {
    typeFrom(std::move(text), next, std::move(done));
  });
}

void WebPageHostInput::key(guint keyval) {
  GtkWidget* widget = GTK_WIDGET(view_.view());
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Finds the physical keys that give this character and uses the first. With none on the layout,
  // the event carries the key value alone.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    if (count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, keyboard());
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
  g_free(keys);
}

// The script "0" has no effect; only the arrival of its answer counts. The second is sent from the
// first one's callback, and a failed script moves on just the same.
void WebPageHostInput::afterHandled(std::function<void()> done) {
  scripts_.inHost("0", [this, done = std::move(done)](std::optional<std::string>) mutable {
    scripts_.inHost("0", [done = std::move(done)](std::optional<std::string>) { done(); });
  });
}

}  // namespace services
