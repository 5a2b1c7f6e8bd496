// Keyframe tracks: a parameter's keys over the music timeline and the nine
// ways of interpolating between them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "data/data.h"
#include "jsonxx.h"

class Parameter;

// One keyframe: what every interpolation reads of it, 20 bytes, so the keys
// around a time mostly share a cache line. Only the first `size` components
// of the owning parameter mean anything; the others stay 0.
struct AnimationKey {
    int32_t time = 0;  // ms
    float value[4] = {0, 0, 0, 0};
};

// The shape of the curve from a key on, read by the Hermite spline (type 8)
// only: kept beside the keys, one per key, out of the other types' way.
struct AnimationShape {
    float bias[4] = {0, 0, 0, 0};
    float tension[4] = {0, 0, 0, 0};
};

// Where tracks keep their key and shape lists. While a document is read
// (an AnimationPoolScope is open) the lists come from large chunks, one
// after the other: the tracks of records read in order then have their keys
// in that order too, as the frame loop walks them, and a large project is a
// few dozen chunks rather than two heap blocks per track. At any other
// time a list comes from the heap. A chunk goes with the last list in it;
// what edits leave unused in a chunk until then is at most what was read.
// `pool` is 0 for keys and 1 for shapes: each kind fills chunks of its own.
void* AnimationPoolAllocate(int pool, size_t bytes);
void AnimationPoolFree(int pool, void* p, size_t bytes);
// Bytes held in chunks, for tests.
size_t AnimationPoolBytes();

// Lists made while one lives come from the chunks. Scopes may nest.
class AnimationPoolScope {
public:
    AnimationPoolScope();
    ~AnimationPoolScope();
    AnimationPoolScope(const AnimationPoolScope&) = delete;
    AnimationPoolScope& operator=(const AnimationPoolScope&) = delete;
};

template <class T>
struct AnimationAllocator {
    using value_type = T;
    static constexpr int kPool = std::is_same_v<T, AnimationShape> ? 1 : 0;

    AnimationAllocator() = default;
    template <class U>
    AnimationAllocator(const AnimationAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AnimationPoolAllocate(kPool, n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { AnimationPoolFree(kPool, p, n * sizeof(T)); }
    // Any list frees through any allocator: the address tells where it lives.
    template <class U>
    bool operator==(const AnimationAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const AnimationAllocator<U>&) const
    {
        return false;
    }
};

using AnimationKeyList = std::vector<AnimationKey, AnimationAllocator<AnimationKey>>;
using AnimationShapeList = std::vector<AnimationShape, AnimationAllocator<AnimationShape>>;

// Interpolation types, indexed by Animation::type.
constexpr int kAnimationTypeCount = 9;
extern const char* const AnimationTypeNames[kAnimationTypeCount];

// One component between a (segment start) and b (segment end) at fraction u,
// for types 0-5; any other type interpolates linearly.
float AnimationEase(int type, float a, float b, float u);

// The track of one parameter. Keys are kept in one contiguous list so that
// evaluating thousands of tracks per frame walks memory in order; what the
// step reads of the track itself shares one cache line.
class alignas(64) Animation {
private:
    // Keys in non-decreasing time order, as every edit and every load keeps
    // them; then the first matching segment is the only one. The cursor is
    // how many keys lay at or before the last time (0 before the first key,
    // the count from the last on): it is tried first on the keys themselves
    // (time mostly moves by a frame, and those keys are read for their values
    // anyway), else a binary search over the keys finds it. So a held value reads
    // one key and a segment its own keys, nothing else. A list a caller put
    // out of order (SetKeyTime) is walked from the first key.
    AnimationKeyList keys;
    int cursor = 0;  // 0..keys.size(); back to 0 whenever the list changes
    bool ordered = true;

public:
    explicit Animation(Parameter* parameter);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Writes the value at time t into the first `size` values of the
    // parameter; nothing without keys.
    void Evaluate(float t);
    // Asks the cache for the keys the next Evaluate most likely reads: the
    // two around the last interval, for the splines one more on either side
    // (at most 80 bytes), and the Hermite spline's shape.
    void PrefetchKeys() const
    {
        const int n = int(keys.size());
        if (n == 0) return;
        const bool spline = type >= 6;
        const int first = std::max(cursor - (spline ? 2 : 1), 0);
        const char* from = reinterpret_cast<const char*>(keys.data() + first);
        const char* to = reinterpret_cast<const char*>(keys.data() + std::min(cursor + (spline ? 1 : 0), n - 1) + 1);
        __builtin_prefetch(from);
        if (to - from > 64) __builtin_prefetch(from + 64);
        __builtin_prefetch(to - 1);
        if (type == 8) __builtin_prefetch(shapes.data() + std::max(cursor - 1, 0));
    }
    // A key at the current time holding the track's own value there; nothing
    // is added where a key already is (the evaluation stays written).
    void AddKey();

    // Appends the keys of o to the list (a track is read right after it is
    // made). Keys out of time order are sorted by time, those of one time in
    // the document's order; false when that was needed. What it drops or
    // replaces is named at place (the record's).
    bool Load(const jsonxx::Object& o, const DataPlace& place = "a track");
    void Save(jsonxx::Object& o) const;

    const AnimationKeyList& Keys() const { return keys; }
    // One per key, in the keys' order.
    const AnimationShapeList& Shapes() const { return shapes; }
    // The key at exactly that time, or null. The pointer lasts until the key
    // list changes (see AnimationKeysRevision).
    AnimationKey* FindKey(int time);
    // The values of key i, to change in place (its time stays); i below
    // Keys().size().
    float* KeyValues(size_t i) { return keys[i].value; }
    // Removes the first key at exactly that time; false when there is none.
    bool RemoveKey(int time);
    // Moves key i to a new time; the caller keeps the list ordered.
    void SetKeyTime(size_t i, int time);
    // Empties the key list; the track stays.
    void ClearKeys();

    int32_t type = 0;
    Parameter* parameter;

private:
    void KeysChanged();
    void SortKeys();
    // Out of order: the key of the first segment with float(k1.time) <= t <
    // float(k2.time), or -1.
    int Segment(float t);

    // shapes[i] belongs to keys[i]; only type 8 reads them, so they lie past
    // what every step reads.
    AnimationShapeList shapes;

public:
    int32_t mode = 0;  // carried through load and save, read by nothing
    GUIWindow window{false};

private:
    friend struct TrackList;
    friend class Parameter;
    friend struct AnimationDelete;
    size_t slot = 0;        // where the track stands in the list of live tracks
    bool inRecord = false;  // made in its parameter's record (Parameter::MakeTrack)
};

// Ends a track where it lives: one made in its parameter's record in place,
// any other with delete. Takes over from the plain deleter, so a track made
// with make_unique can be handed to a record.
struct AnimationDelete {
    AnimationDelete() = default;
    AnimationDelete(std::default_delete<Animation>) {}
    void operator()(Animation* track) const;
};

// Every live track, in order of construction.
std::vector<Animation*>& Animations();

// Changes whenever any track's key list changes or a track goes: a holder of
// a key pointer (FindKey, Parameters::FindAt) looks the key up again when it
// differs from what it saw.
uint64_t AnimationKeysRevision();

// The current time in ms: the host's time source when it has one, else the
// engine's timeline (0 without an engine).
int AnimationCurrentTime();
