#pragma once

// The names of the events the native side sends to the pages. The web side
// reads them from the generated command contract (DESKTOP_EVENTS), so a
// renamed event cannot leave a listener waiting for the old name.
#include <array>
#include <string_view>

namespace plinthwick::events {

// An agent host's event for a session or a sign-in.
inline constexpr std::string_view pi_event = "pi-event";
// The id of a chosen item of the application menu or a page's native menu.
inline constexpr std::string_view native_menu = "native-menu";
// The id of a chosen item of the application's tray menu.
inline constexpr std::string_view native_tray = "native-tray";
// The href of a clicked desktop notification of the application's own.
inline constexpr std::string_view desktop_notification_open = "desktop-notification-open";
// A local media track ended (its device went away).
inline constexpr std::string_view native_media_ended = "native-media-ended";
// A change of the local store, from any window.
inline constexpr std::string_view persistent_storage_changed = "persistent-storage-changed";
// Output of a terminal session, as UTF-8 text.
inline constexpr std::string_view terminal_data = "terminal-data";
// A terminal session's shell ended.
inline constexpr std::string_view terminal_exit = "terminal-exit";
// A progress line of a tool installation: {tool, line}.
inline constexpr std::string_view desktop_env_log = "desktop-env-log";
// A link of the application's own scheme opened on the desktop: {path}.
inline constexpr std::string_view app_link = "app-link";
// A dictated text: {transcript, isFinal}.
inline constexpr std::string_view dictation_result = "dictation-result";
// Dictation stopped on an error: its text.
inline constexpr std::string_view dictation_error = "dictation-error";
// The microphone's level while dictating, from 0 to 1.
inline constexpr std::string_view dictation_audio_level = "dictation-audio-level";

struct EventName {
    std::string_view constant;  // as the TypeScript module names it
    std::string_view name;
};

inline constexpr std::array all = {
    EventName{"piEvent", pi_event},
    EventName{"nativeMenu", native_menu},
    EventName{"nativeTray", native_tray},
    EventName{"desktopNotificationOpen", desktop_notification_open},
    EventName{"nativeMediaEnded", native_media_ended},
    EventName{"persistentStorageChanged", persistent_storage_changed},
    EventName{"terminalData", terminal_data},
    EventName{"terminalExit", terminal_exit},
    EventName{"desktopEnvLog", desktop_env_log},
    EventName{"appLink", app_link},
    EventName{"dictationResult", dictation_result},
    EventName{"dictationError", dictation_error},
    EventName{"dictationAudioLevel", dictation_audio_level},
};

}  // namespace plinthwick::events
