// Keyframe tracks.
//
//   Registry        the list of live tracks and the key revision
//   Pool            the chunks that key and shape lists of a document come from
//   Interpolation   the six eases and the three splines
//   Track           construction, evaluation, adding and finding keys
//   Document        a track inside its parameter's record

#include "parameters/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif
#if defined(POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "engine/context.h"
#include "log/log.h"
#include "parameters/parameters.h"
#include "parameters/sync.h"

const char* const AnimationTypeNames[kAnimationTypeCount] = {"lin", "acc", "dec", "exp", "cos",
                                                             "squ", "cub", "cat", "her"};

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

static uint64_t gKeysRevision = 0;

// Each track knows its slot, so it leaves in constant time: the slot is
// emptied and the list closes its gaps, in order, once they make up half of
// it (or when someone reads it). Clearing a large project stays linear.
struct TrackList {
    static std::vector<Animation*>& Slots()
    {
        // Never destroyed: tracks of objects that outlive static destruction
        // still find the list when they go.
        static std::vector<Animation*>* tracks = new std::vector<Animation*>;
        return *tracks;
    }

    static void Add(Animation* track)
    {
        std::vector<Animation*>& slots = Slots();
        track->slot = slots.size();
        slots.push_back(track);
    }

    static void Remove(Animation* track)
    {
        std::vector<Animation*>& slots = Slots();
        if (track->slot + 1 == slots.size()) {
            slots.pop_back();
        } else {
            slots[track->slot] = nullptr;
            if (gaps == 0 || track->slot < firstGap) firstGap = track->slot;
            if (++gaps * 2 > slots.size()) CloseGaps();
        }
    }

    // The tracks before the first gap stay where they are, untouched: a
    // project cleared after others were loaded moves only its own part.
    static void CloseGaps()
    {
        std::vector<Animation*>& slots = Slots();
        size_t kept = firstGap;
        for (size_t i = firstGap; i < slots.size(); i++) {
            Animation* track = slots[i];
            if (!track) continue;
            track->slot = kept;
            slots[kept++] = track;
        }
        slots.resize(kept);
        gaps = 0;
    }

    static inline size_t gaps = 0;
    static inline size_t firstGap = 0;  // the lowest empty slot while there are gaps
};

std::vector<Animation*>& Animations()
{
    if (TrackList::gaps > 0) TrackList::CloseGaps();
    return TrackList::Slots();
}

uint64_t AnimationKeysRevision()
{
    return gKeysRevision;
}

int AnimationCurrentTime()
{
    const Sync* sync = EngineSync();
    return sync ? sync->CurrentTime() : 0;
}

// ---------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------
// Lists are handed out from the open chunk of their kind, one after the
// other, each rounded up to 16 bytes; a chunk counts its live lists and goes
// when the count drops to 0. A list is found in its chunk by its address, so
// freeing needs no header and lists from the heap pass through unchanged.
// Outside sanitizer builds nothing checks a list against its neighbours in
// the chunk; under AddressSanitizer the bytes between lists stay poisoned.

namespace {

struct PoolChunk {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    size_t used = 0;
    size_t live = 0;
};

constexpr size_t kPoolAlign = alignof(std::max_align_t);
constexpr size_t kFirstChunk = size_t(64) << 10;
constexpr size_t kLargestChunk = size_t(4) << 20;
constexpr int kPools = 2;  // keys, shapes

struct Pool {
    std::map<uintptr_t, PoolChunk> chunks;  // by first address
    PoolChunk* open = nullptr;              // the chunk lists are taken from
    size_t nextSize = kFirstChunk;
};

int gPoolScopes = 0;
size_t gPoolBytes = 0;

// Never destroyed: a track that outlives static destruction still frees
// its lists through it.
Pool& Pools(int pool)
{
    static Pool* pools = new Pool[kPools];
    return pools[pool];
}

void DropChunk(Pool& p, std::map<uintptr_t, PoolChunk>::iterator it)
{
    PoolChunk& chunk = it->second;
    POOL_UNPOISON(chunk.bytes.get(), chunk.size);
    gPoolBytes -= chunk.size;
    if (&chunk == p.open) p.open = nullptr;
    p.chunks.erase(it);
    if (p.chunks.empty()) p.nextSize = kFirstChunk;
}

// The open chunk stays while lists are taken from it, even with none live.
void DropOpenIfEmpty(Pool& p)
{
    if (p.open && p.open->live == 0) DropChunk(p, p.chunks.find(reinterpret_cast<uintptr_t>(p.open->bytes.get())));
}

}  // namespace

AnimationPoolScope::AnimationPoolScope()
{
    gPoolScopes++;
}

AnimationPoolScope::~AnimationPoolScope()
{
    if (--gPoolScopes > 0) return;
    // An open chunk emptied during the scope was kept for it; now it goes.
    for (int kind = 0; kind < kPools; kind++) DropOpenIfEmpty(Pools(kind));
}

size_t AnimationPoolBytes()
{
    return gPoolBytes;
}

void* AnimationPoolAllocate(int pool, size_t bytes)
{
    if (gPoolScopes == 0 || bytes == 0) return ::operator new(bytes);
    Pool& p = Pools(pool);
    const size_t need = (bytes + kPoolAlign - 1) & ~(kPoolAlign - 1);
    if (!p.open || p.open->size - p.open->used < need) {
        DropOpenIfEmpty(p);
        const size_t size = std::max(p.nextSize, need);
        p.nextSize = std::min(p.nextSize * 2, kLargestChunk);
        PoolChunk chunk;
        chunk.bytes.reset(new unsigned char[size]);
        chunk.size = size;
        POOL_POISON(chunk.bytes.get(), size);
        gPoolBytes += size;
        const uintptr_t at = reinterpret_cast<uintptr_t>(chunk.bytes.get());
        p.open = &p.chunks.emplace(at, std::move(chunk)).first->second;
    }
    unsigned char* list = p.open->bytes.get() + p.open->used;
    p.open->used += need;
    p.open->live++;
    POOL_UNPOISON(list, bytes);
    return list;
}

void AnimationPoolFree(int pool, void* list, size_t bytes)
{
    if (!list) return;
    Pool& p = Pools(pool);
    const uintptr_t at = reinterpret_cast<uintptr_t>(list);
    auto it = p.chunks.upper_bound(at);
    if (it == p.chunks.begin() || at >= std::prev(it)->first + std::prev(it)->second.size) {
        ::operator delete(list);
        return;
    }
    --it;
    PoolChunk& chunk = it->second;
    if (--chunk.live > 0) {
        // Its bytes stay unused until the chunk goes; poisoned meanwhile.
        POOL_POISON(list, bytes);
        return;
    }
    if (&chunk == p.open && gPoolScopes > 0) {
        // Emptied while a document is read: filled again from the start.
        chunk.used = 0;
        POOL_POISON(chunk.bytes.get(), chunk.size);
        return;
    }
    DropChunk(p, it);
}

// ---------------------------------------------------------------------------
// Interpolation
// ---------------------------------------------------------------------------
// Single precision throughout, as the stored curves were tuned with; sine and
// cosine are taken in double of a float argument and rounded back.

static constexpr float kHalfPi = 1.5707964f;
static constexpr float kPi = 3.1415927f;

static inline float Ease(int type, float a, float b, float u)
{
    switch (type) {
    case 1:
        return a + (b - a) * float(std::sin(double(u * kHalfPi)));
    case 2:
        return a + (b - a) * (1.0f - float(std::sin(double(u * kHalfPi + kHalfPi))));
    case 3: {
        const float w = 1.0f - u;
        return a + (b - a) * (1.0f - w * w * w);
    }
    case 4: {
        const float m = (1.0f - float(std::cos(double(u * kPi)))) * 0.5f;
        return a * (1.0f - m) + b * m;
    }
    case 5:
        return a;
    default:
        return a + (b - a) * u;
    }
}

float AnimationEase(int type, float a, float b, float u)
{
    return Ease(type, a, b, u);
}

static const AnimationShape kNoShape;

// Types 6-8 over the keys around the segment (y1, y2); b and T are the start
// key's bias and tension.
static inline float Spline(int type, float y0, float y1, float y2, float y3, float b, float T, float u, float u2,
                           float u3)
{
    switch (type) {
    case 6: {
        const float c0 = y3 - y2 - y0 + y1;
        const float c1 = y0 - y1 - c0;
        const float c2 = y2 - y0;
        return c0 * u3 + c1 * u2 + c2 * u + y1;
    }
    case 7: {
        const float c0 = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
        const float c1 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c2 = -0.5f * y0 + 0.5f * y2;
        return c0 * u3 + c1 * u2 + c2 * u + y1;
    }
    default: {
        const float m0 = (y1 - y0) * (1.0f + b) * (1.0f - T) / 2.0f + (y2 - y1) * (1.0f - b) * (1.0f - T) / 2.0f;
        const float m1 = (y2 - y1) * (1.0f + b) * (1.0f - T) / 2.0f + (y3 - y2) * (1.0f - b) * (1.0f - T) / 2.0f;
        const float h0 = 2.0f * u3 - 3.0f * u2 + 1.0f;
        const float h1 = u3 - 2.0f * u2 + u;
        const float h2 = u3 - u2;
        const float h3 = -2.0f * u3 + 3.0f * u2;
        return h0 * y1 + h1 * m0 + h2 * m1 + h3 * y2;
    }
    }
}

// ---------------------------------------------------------------------------
// Track
// ---------------------------------------------------------------------------

Animation::Animation(Parameter* parameter) : parameter(parameter)
{
    TrackList::Add(this);
}

Animation::~Animation()
{
    TrackList::Remove(this);
    gKeysRevision++;
}

void AnimationDelete::operator()(Animation* track) const
{
    if (track->inRecord) track->~Animation();
    else delete track;
}

void Animation::KeysChanged()
{
    ordered = true;
    for (size_t i = 1; i < keys.size(); i++)
        if (keys[i - 1].time > keys[i].time) ordered = false;
    cursor = 0;
    gKeysRevision++;
}

// How many of the n ordered keys lie at or before t. Equal times never hold
// t between them, so the first key later than t is the one place t can fall.
static int KeysAtOrBefore(const AnimationKey* k, int n, float t)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) >> 1;
        if (t < float(k[mid].time)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

int Animation::Segment(float t)
{
    const int n = int(keys.size());
    const AnimationKey* k = keys.data();
    for (int i = 0; i + 1 < n; i++)
        if (float(k[i].time) <= t && t < float(k[i + 1].time)) return i;
    return -1;
}

void Animation::Evaluate(float t)
{
    const int n = int(keys.size());
    if (n == 0) return;
    float* out = parameter->value;
    const int size = parameter->Components();
    const AnimationKey* k = keys.data();

    int i = -1;
    const AnimationKey* held = nullptr;
    if (type < 0 || type >= kAnimationTypeCount || n == 1) {
        // One key, or no such type.
        held = n == 1 || float(k[0].time) > t ? k : k + n - 1;
    } else if (ordered) {
        // Before the first key the first holds, from the last on the last.
        // The cursor is checked here, in the step; the search is apart.
        int after = cursor;
        if (!((after == 0 || float(k[after - 1].time) <= t) && (after == n || t < float(k[after].time))))
            after = cursor = KeysAtOrBefore(k, n, t);
        if (after == 0) held = k;
        else if (after == n) held = k + n - 1;
        else i = after - 1;
    } else {
        i = Segment(t);
        if (i < 0) held = float(k[0].time) > t ? k : k + n - 1;
    }
    if (held) {
        for (int c = 0; c < size; c++) out[c] = held->value[c];
        return;
    }

    const AnimationKey& k1 = k[i];
    const AnimationKey& k2 = k[i + 1];
    // The difference of two file times can pass the int range.
    const float u = (t - float(k1.time)) / float(int64_t(k2.time) - int64_t(k1.time));
    if (type <= 5) {
        for (int c = 0; c < size; c++) out[c] = Ease(type, k1.value[c], k2.value[c], u);
        return;
    }
    const AnimationKey& k0 = i > 0 ? k[i - 1] : k1;
    const AnimationKey& k3 = i + 2 < n ? k[i + 2] : k2;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const AnimationShape& shape = type == 8 ? shapes[size_t(i)] : kNoShape;
    for (int c = 0; c < size; c++)
        out[c] = Spline(type, k0.value[c], k1.value[c], k2.value[c], k3.value[c], shape.bias[c], shape.tension[c], u,
                        u2, u3);
}

void Animation::AddKey()
{
    const int t = AnimationCurrentTime();
    auto at = keys.end();
    if (!keys.empty()) {
        Evaluate(float(t));
        for (at = keys.begin(); at != keys.end(); ++at) {
            if (at->time == t) return;
            if (at->time > t) break;
        }
    }
    AnimationKey key;
    key.time = t;
    const int size = parameter->Components();
    for (int c = 0; c < size; c++) key.value[c] = parameter->value[c];
    shapes.insert(shapes.begin() + (at - keys.begin()), AnimationShape());
    keys.insert(at, key);
    KeysChanged();
}

AnimationKey* Animation::FindKey(int time)
{
    for (AnimationKey& key : keys)
        if (key.time == time) return &key;
    return nullptr;
}

bool Animation::RemoveKey(int time)
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it->time != time) continue;
        shapes.erase(shapes.begin() + (it - keys.begin()));
        keys.erase(it);
        KeysChanged();
        return true;
    }
    return false;
}

void Animation::SetKeyTime(size_t i, int time)
{
    if (i >= keys.size()) return;
    keys[i].time = time;
    KeysChanged();
}

void Animation::ClearKeys()
{
    keys.clear();
    shapes.clear();
    KeysChanged();
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

// The used numbers of an array member (the record's size); other entries and
// a member of another type leave the components as they are, and numbers
// past the used ones are not saved again: either gives a line. A missing
// member leaves them quietly.
static void ReadComponents(const jsonxx::Object& o, const char* name, const DataPlace& place, size_t used, float out[4])
{
    const jsonxx::Value* member = DataMember(o, name);
    if (!member) return;
    if (!member->is<jsonxx::Array>()) {
        DataMistyped(place, name, *member, "an array of numbers", "kept 0");
        return;
    }
    const jsonxx::Array& list = member->get<jsonxx::Array>();
    DataReadFloats(list, used, name, place, out);
    if (list.size() <= used) return;
    DataNoteNamed(list);
    LOG_LOAD_DROPPED("%s: \"%s\" lists %zu numbers for size %zu; the last %zu dropped", place.Text().c_str(), name,
                     list.size(), used, list.size() - used);
}

static jsonxx::Array Components(const float* values, int size)
{
    jsonxx::Array list;
    list.reserve(size_t(size));
    for (int i = 0; i < size; i++) list << jsonxx::Number(values[i]);
    return list;
}

// Stable, by time, each shape going with its key. Only a list that is out of
// order comes here, so the copies cost nothing to a document in order; the
// list keeps its storage (a document's chunk).
void Animation::SortKeys()
{
    std::vector<std::pair<AnimationKey, AnimationShape>> both;
    both.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); i++) both.emplace_back(keys[i], shapes[i]);
    std::stable_sort(both.begin(), both.end(),
                     [](const auto& a, const auto& b) { return a.first.time < b.first.time; });
    for (size_t i = 0; i < keys.size(); i++) {
        keys[i] = both[i].first;
        shapes[i] = both[i].second;
    }
    KeysChanged();
}

bool Animation::Load(const jsonxx::Object& o, const DataPlace& place)
{
    DataRead(o, "type", place, type);
    if (const jsonxx::Array* list = DataArray(o, "keys", place, "the track has no keys")) {
        keys.reserve(keys.size() + list->size());
        shapes.reserve(shapes.size() + list->size());
        const jsonxx::Array::container& entries = list->values();
        const size_t used = size_t(parameter ? parameter->Components() : 4);
        for (size_t i = 0; i < entries.size(); i++) {
            // Each key's place is only written out for a line.
            const DataPlace at(&place, "key", i);
            if (!entries[i].is<jsonxx::Object>()) {
                DataNoteNamed(entries[i]);
                LOG_LOAD_DROPPED("%s: %s, not an object; skipped", at.Text().c_str(), DataKind(entries[i]).c_str());
                continue;
            }
            DataTake(entries[i]);
            const jsonxx::Object& entry = entries[i].get<jsonxx::Object>();
            AnimationKey key;
            AnimationShape shape;
            DataRead(entry, "time", at, key.time);
            ReadComponents(entry, "value", at, used, key.value);
            ReadComponents(entry, "bias", at, used, shape.bias);
            ReadComponents(entry, "tension", at, used, shape.tension);
            keys.push_back(key);
            shapes.push_back(shape);
        }
    }
    window.Load(o, "", &place);
    DataRead(o, "mode", place, mode);
    KeysChanged();
    if (ordered) return true;
    SortKeys();
    return false;
}

void Animation::Save(jsonxx::Object& o) const
{
    const int size = parameter->Components();
    jsonxx::Array list;
    list.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        const AnimationKey& key = keys[i];
        jsonxx::Object entry;
        entry << "time" << key.time;
        if (size > 0) {
            entry << "value" << Components(key.value, size);
            entry << "bias" << Components(shapes[i].bias, size);
            entry << "tension" << Components(shapes[i].tension, size);
        }
        list << std::move(entry);
    }
    o << "type" << type;
    o << "keys" << std::move(list);
    window.Save(o, "");
    o << "mode" << mode;
}
