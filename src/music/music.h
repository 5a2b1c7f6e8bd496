// The demo's one music, played through the audio layer (platform/audio.h).
#pragma once

#include <string>

// The text of the audio layer's last error on this thread; "" for none or an
// unknown code; "bass.dll not found!" while the layer is not loaded.
std::string MusicErrorText();

// True from the first music stream made on, for the life of the process: the
// clock then follows the music (and reads 0 once the output is closed).
bool MusicStreamExists();
// True from a load that found the audio layer until enMusicDelete, whether or
// not any music was loaded.
bool MusicAudioFound();

// The position in seconds and a seek, as enMusicGetTime and enMusicSetTime
// without their float: the clock's milliseconds stay exact for hours of music.
double MusicPosition();
void MusicSeek(double seconds);
// The music's length in whole milliseconds, rounded down from its frames: the
// clock's end. The last length loaded, as enMusicEnd.
int MusicEndMs();

// For tests: closes the output, frees the music and forgets every state.
void MusicReset();
