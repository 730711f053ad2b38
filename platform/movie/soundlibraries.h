#pragma once

// libmpv tries the desktop's sound servers and the sound card in turn, and the
// sound libraries it loads print their own errors to the terminal when one is
// missing (no sound card, no PipeWire configuration, no JACK server): some
// forty lines per playback on a machine without sound. This turns their
// printing off; libmpv still learns of each failure and falls back.
void QuietSoundLibraries();
