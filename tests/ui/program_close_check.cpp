// The window program ends with its window: started on a scene under a real X server, its window
// closed as a window manager closes it (WM_DELETE_WINDOW, the close box), the process must be
// gone within 0.3 s of the window, idle, during a run, and with the diagnostics open.
//   program_close_check   (run by run_under_x.sh; exits 77 without an X server)

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Starts the real program once per case, finds its window by title over a separate X connection,
// sends it keys and a close request, and measures how long the process outlives the window. X
// wraps the connection and the window queries, WaitFor polls conditions against a deadline, and
// Check runs one case and returns an empty string or the reason it failed. The steps build on each
// other: the window must be found before keys can be sent, and it must have vanished before the
// exit clock starts. The exit code is 0 when all cases pass, 1 when one fails and 77 when there is
// no display.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs at exit and takes its own time, more on a busy machine.
constexpr milliseconds ExitBound{3000};
#else
constexpr milliseconds ExitBound{300};
#endif

// Built from the bound itself, so the text follows the build: 300 ms normally, 3000 ms under the
// address sanitizer.
std::string GoneWithin() {
    return "gone within " + std::to_string(ExitBound.count()) + " ms";
}

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Owns one connection to the display. It cannot be copied, since two destructors would then
// disconnect the same connection.
class X {
  public:
    // A null name makes xcb take the display from DISPLAY. xcb_connect returns an object even on
    // failure, so the result is tested through Connected and not against null.
    X() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(connection_); }
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The 0 is only_if_exists: an unknown name is created and not reported as missing, so
    // XCB_ATOM_NONE comes back only when the request itself fails.
    xcb_atom_t Atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    /// A viewable window titled exactly `title`, searched below the root (a window manager
    /// puts its frames between); XCB_WINDOW_NONE when there is none.
    xcb_window_t Find(const std::string& title) { return Find(Root(), title); }

    bool Viewable(xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        // Viewable means that the window and all its ancestors are mapped. A destroyed window
        // yields no reply and so counts as not viewable, which Check relies on to see that the
        // window has closed.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    /// What a window manager sends when the user clicks the close box.
    void Close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_PROTOCOLS");
        event.data.data32[0] = Atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        // Requests sit in a local buffer and no reply is awaited here, so without the flush the
        // message might not leave.
        xcb_flush(connection_);
    }

    /// A press and release of the key that gives `keysym`, sent to the window.
    bool Key(xcb_window_t window, xcb_keysym_t keysym) {
        const xcb_keycode_t code = KeyCode(keysym);
        if (code == 0) {
            return false;
        }
        for (const bool press : {true, false}) {
            xcb_key_press_event_t event{};
            event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            event.detail = code;
            event.event = window;
            event.root = Root();
            event.same_screen = 1;
            event.time = XCB_CURRENT_TIME;
            xcb_send_event(connection_, 1, window,
                           press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection_);
        return true;
    }

  private:
    xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    // Depth first, the window itself before its children. A window that disappears during the walk
    // gives no reply and is passed over as not found.
    xcb_window_t Find(xcb_window_t window, const std::string& title) {
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64),
            nullptr));
        // The length is compared first, because the property has no terminating zero and a longer
        // title with the same beginning must not match. The 64 in the request counts 32-bit units,
        // so up to 256 bytes are read.
        if (name && xcb_get_property_value_length(name.get()) == static_cast<int>(title.size()) &&
            std::memcmp(xcb_get_property_value(name.get()), title.data(), title.size()) == 0 &&
            Viewable(window)) {
            return window;
        }
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int n = 0; n < xcb_query_tree_children_length(tree.get()); ++n) {
            if (const xcb_window_t found = Find(children[n], title); found != XCB_WINDOW_NONE) {
                return found;
            }
        }
        return XCB_WINDOW_NONE;
    }

    xcb_keycode_t KeyCode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // Both ends are included: key codes 8 to 255 make 248 rows.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count),
            nullptr));
        if (!mapping) {
            return 0;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code) {
            for (int column = 0; column < perCode; ++column) {
                // The table is flat, perCode entries for each key code. With min_keycode 8 and
                // perCode 7, index 198 is row 28, column 2, which gives key code 36.
                if (keysyms[code * perCode + column] == keysym) {
                    return static_cast<xcb_keycode_t>(setup->min_keycode + code);
                }
            }
        }
        // 0 can stand for "no such key", since X key codes start at 8.
        return 0;
    }

    xcb_connection_t* connection_;
};

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// limit. The 5 ms sleep sets how finely times are measured.
template <typename Condition>
bool WaitFor(Condition condition, milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// These are key symbols, which do not depend on the keyboard; Key translates them to the server's
// key codes.
constexpr xcb_keysym_t Return = 0xff0d;
constexpr xcb_keysym_t F4 = 0xffc1;

struct Case {
    const char* what;
    std::vector<xcb_keysym_t> keys;  // pressed in the main window before it is closed
};

// Starts the program on the scene, does the case's keys, closes the window; an empty string
// when the process was gone within the bound, else what went wrong.
std::string Check(X& x, const Case& c, const std::filesystem::path& config) {
    const std::string program = KELVARIN_PROGRAM;
    const std::string scene = KELVARIN_SCENE;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        // Drops an inherited setting, 16 being the length of the prefix with its equals sign, so
        // the entry appended below is the only one the program sees.
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) {
            environment.emplace_back(*e);
        }
    }
    environment.push_back("XDG_CONFIG_HOME=" + config.string());
    std::vector<char*> envp;
    // Pointers are taken only once the list of strings is complete, since a growing vector moves
    // its strings and would leave them dangling. The list must outlive the spawn call.
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments{program, scene};
    std::vector<char*> argv{arguments[0].data(), arguments[1].data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number directly, and it takes the path as it stands without
    // searching PATH.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return "cannot start " + program;
    }
    int status = 0;
    // WNOHANG turns this into a poll: it gives 0 while the child runs, and the pid when the child
    // has ended, filling status for the check at the end.
    const auto exited = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
    const auto fail = [&](const std::string& why) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return why;
    };

    xcb_window_t window = XCB_WINDOW_NONE;
    if (!WaitFor([&] { return (window = x.Find("Kelvarin")) != XCB_WINDOW_NONE; },
                 milliseconds(20000))) {
        return fail("the window did not appear");
    }
    std::this_thread::sleep_for(milliseconds(500));  // shown and painted
    for (const xcb_keysym_t key : c.keys) {
        if (!x.Key(window, key)) {
            return fail("no key code for a key");
        }
        // Gives each key time to take effect before the next key or the close request.
        std::this_thread::sleep_for(milliseconds(700));
    }
    x.Close(window);
    if (!WaitFor([&] { return !x.Viewable(window); }, milliseconds(10000))) {
        return fail("the window did not close");
    }
    // The clock starts when the window is seen to be gone, not when the close was requested, so
    // time spent handling the request does not count against the bound.
    const auto gone = Clock::now();
    if (!WaitFor(exited, ExitBound)) {
        const bool late = WaitFor(exited, milliseconds(10000));
        const auto after = std::chrono::duration_cast<milliseconds>(Clock::now() - gone).count();
        return fail(late ? "the process ended " + std::to_string(after) + " ms after its window"
                         : std::string("the process did not end"));
    }
    // Leaving in time is not enough: a crash or a nonzero exit code fails as well. The number
    // printed is the raw wait status, so exit code 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the process ended with status " + std::to_string(status);
    }
    return {};
}

}  // namespace

int main() {
    X x;
    if (std::getenv("DISPLAY") == nullptr || !x.Connected()) {
        std::puts("SKIP: no X server (run by run_under_x.sh)");
        return 77;
    }
    // The process id keeps simultaneous runs apart. The cases share this directory, so settings
    // saved in one are there for the next.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("kelvarin-close-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    const Case cases[] = {
        {"idle", {}},
        {"during a run", {Return}},
        {"during a run with the diagnostics open", {Return, F4}},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const std::string problem = Check(x, c, config);
        std::printf("%s: %s\n", c.what, problem.empty() ? GoneWithin().c_str() : problem.c_str());
        // A failed case does not stop the others; each prints its own line.
        failures += problem.empty() ? 0 : 1;
    }
    std::filesystem::remove_all(config);
    return failures == 0 ? 0 : 1;
}
