// The keyframe timeline beside a parameter table: one row of dots per listed
// parameter over the music's order/row grid, with scrubbing, zoom, pan and
// key editing.
#pragma once

#include <cstdint>
#include <string>

#include "data/data.h"
#include "jsonxx.h"

class Parameter;
class Parameters;
class Sync;
struct AnimationKey;

// What part of the timeline a view shows, in ms.
struct KeyFramerSpan {
    float from;
    float width;
};

// The narrowest view; also the end used for views of a demo shorter than it,
// so no mapping ever divides by a width of 0.
constexpr float kKeyFramerMinWidth = 100.0f;

// The end time as a view may span it: at least kKeyFramerMinWidth.
float KeyFramerViewEnd(int end);
// A view fit to draw: a width that is not set (negative) or not a number
// becomes the whole length, one below the minimum the minimum, and a start
// that is not a number or negative 0.
KeyFramerSpan KeyFramerFit(KeyFramerSpan view, int end);
// Time <-> x over the inner edges x0..x1 of the timeline.
float KeyFramerTimeToX(const KeyFramerSpan& view, float time, float x0, float x1);
float KeyFramerXToTime(const KeyFramerSpan& view, float x, float x0, float x1);
// One wheel movement with the mouse at `fraction` (0..1) across the view:
// never narrower than the minimum nor wider than the end; the time under the
// mouse stays put when the view is hovered.
KeyFramerSpan KeyFramerZoom(const KeyFramerSpan& view, float wheel, float fraction, int end, bool hovered);
// The start of a view dragged dx pixels from panFrom over innerWidth pixels.
float KeyFramerPan(float panFrom, float dx, float width, float innerWidth);
// Where a scrub at mouse time t seeks: down to its row when the timeline has
// a tempo, as it is when not; always within 0..end.
int KeyFramerScrubTime(const Sync& sync, float t, int end);
// What hovering a key shows: the record's name, the track's interpolation,
// the key's time and its values; "" for a size outside 1..4.
std::string KeyFramerTooltip(const char* name, const Parameter& record, const AnimationKey& key);

class KeyFramer {
public:
    explicit KeyFramer(Parameters* owner) : owner(owner) {}
    ~KeyFramer();
    KeyFramer(const KeyFramer&) = delete;
    KeyFramer& operator=(const KeyFramer&) = delete;
    // "keyFramerFrom" and "keyFramerWidth" when present as numbers; one of
    // another type is named as the set's, at place.
    void Load(const jsonxx::Object& o, const DataPlace& place = "a parameter set");
    void Save(jsonxx::Object& o) const;

    // The whole editor for one frame, in a child `height` pixels high filling
    // the rest of the line; name tells the child apart from other sets'.
    void View(const char* name, float height);

    // The actions behind the mouse, the keys and the menu, for the owner's
    // selected records in declaration order.
    // A key at the current time on or off, for records not bound to an input.
    void ToggleSelected();
    // The selected key of every selected record goes; a track left empty too.
    void DeleteSelected();
    // The selected key of every selected record `rows` rows on (-1 with no
    // room, which drops the selection).
    void StepSelected(int rows);
    // Every record's key at selectedTime to order:row; false when none moved.
    bool MoveSelectedTo(int order, int row);
    void Reset();
    void ClearKeys();
    void Lock();
    void Release();

    Parameters* owner;
    float viewFrom = 0;    // ms at the left edge
    float viewWidth = -1;  // ms across; negative until first shown
    int32_t selectedTime = -1;
    Parameter* hoveredRecord = nullptr;
    int32_t hoveredTime = -1;
    bool locked = false;
    bool scrubbing = false;
    bool panning = false;
    float panFrom = 0;

private:
    // Per frame: the inner edges of the child, and whether a dot took the click.
    float x0 = 0, x1 = 0;
    bool keyClicked = false;
    bool keyTooltip = false;

    void DrawKeys(float top);
    void KeyTooltip(const Parameter& record, const AnimationKey& key);
    void DrawTimeline(float top, float bottom, float firstLine, float childHeight);
    void Mouse(bool hovered);
    void HandleKeys();
    void Menu(bool open);
    void NewTimeDialog();
};
