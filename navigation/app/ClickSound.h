// The click every press and every handled key of the search screens plays
// before it acts: "Button.wav" in the program folder itself (not the sound
// folder), synchronously, so the click is over before the screen changes.
#pragma once

void PlayClickSound();
