// The music timeline and the demo's time state.
#pragma once

struct TimeControl;

struct Sync {
    int time = 0;            // current demo time, ms
    int length = 300000;     // end of the demo, ms
    float bpm = -1.0f;       // tempo; outside 1..15000 there is no timeline
    int pendingSeek = -1;    // time to seek to on the first frame after a load, -1 for none
    int fps = 0;             // frames of the last whole second
    TimeControl* timeControl = nullptr;  // the host's time source, when it set one
};
