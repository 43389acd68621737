#pragma once
// The two end-of-work sounds: "done" when a long job completes, "stopped" when the user
// stopped it. Played without waiting, from the desktop's freedesktop sound theme.

namespace tidyrex::gui {

enum class SystemSound { Completed, Stopped };

// Starts the sound and returns at once. Uses the first of canberra-gtk-play, pw-play,
// paplay that exists with the theme's sound file; otherwise rings the bell.
void PlaySystemSound(SystemSound sound);

}  // namespace tidyrex::gui
