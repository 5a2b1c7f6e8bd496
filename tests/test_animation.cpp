// Keyframe tracks: the nine interpolation types, the segment rules, adding
// keys, the document form and the list of live tracks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <engine.h>

#include "engine/engine.h"
#include "parameters/animation.h"
#include "parameters/parameters.h"
#include "test_support.h"

using jsonxx::Array;
using jsonxx::Number;
using jsonxx::Object;

namespace {

struct Key {
    int time;
    float value;
    float bias = 0;
    float tension = 0;
};

// A size-1 parameter whose track holds the given keys.
struct Track {
    Track(int type, const std::vector<Key>& list) : animation(&parameter)
    {
        parameter.size = 1;
        animation.type = type;
        Array keys;
        for (const Key& k : list) {
            Object key;
            key << "time" << k.time;
            key << "value" << (Array() << k.value);
            key << "bias" << (Array() << k.bias);
            key << "tension" << (Array() << k.tension);
            keys << key;
        }
        Object o;
        o << "keys" << keys;
        animation.Load(o);
    }
    float At(float t)
    {
        animation.Evaluate(t);
        return parameter.value[0];
    }
    Parameter parameter;
    Animation animation;
};

const std::vector<Key> kTwo = {{0, 1.0f}, {1000, 3.0f}};
const std::vector<Key> kFour = {{0, 0.0f}, {1000, 1.0f}, {2000, 4.0f}, {3000, 9.0f}};

class AddingKeys : public ::testing::Test {
protected:
    ScopedEngine engine;
};

}  // namespace

// ---------------------------------------------------------------------------
// Interpolation
// ---------------------------------------------------------------------------

TEST(Interpolation, AllTypesAgainstTheirFormulas)
{
    struct Case {
        int type;
        std::vector<Key> keys;
        float t;
        float expected;
    };
    const std::vector<Key> tense = {{0, 0}, {1000, 1, 0, 1}, {2000, 4}, {3000, 9}};
    const std::vector<Key> biased = {{0, 0}, {1000, 1, 0.5f}, {2000, 4}, {3000, 9}};
    const std::vector<Key> endOnly = {{0, 0}, {1000, 1}, {2000, 4, 0.5f, 0.5f}, {3000, 9}};
    const Case cases[] = {
        // keys 0 ms = 1, 1000 ms = 3
        {0, kTwo, 250, 1.5f},
        {0, kTwo, 500, 2.0f},
        {0, kTwo, 750, 2.5f},
        {1, kTwo, 250, 1.765367f},
        {1, kTwo, 500, 2.414214f},
        {1, kTwo, 750, 2.847759f},
        {2, kTwo, 250, 1.152241f},
        {2, kTwo, 500, 1.585786f},
        {2, kTwo, 750, 2.234633f},
        {3, kTwo, 250, 2.15625f},
        {3, kTwo, 500, 2.75f},
        {3, kTwo, 750, 2.96875f},
        {4, kTwo, 250, 1.292893f},
        {4, kTwo, 500, 2.0f},
        {4, kTwo, 750, 2.707107f},
        {5, kTwo, 250, 1.0f},
        {5, kTwo, 999.9f, 1.0f},
        {5, kTwo, 1000, 3.0f},
        {6, kTwo, 250, 1.5f},
        {6, kTwo, 500, 2.0f},
        {6, kTwo, 750, 2.5f},
        {7, kTwo, 250, 1.40625f},
        {7, kTwo, 500, 2.0f},
        {7, kTwo, 750, 2.59375f},
        {8, kTwo, 250, 1.40625f},
        {8, kTwo, 500, 2.0f},
        {8, kTwo, 750, 2.59375f},
        // keys 0 = 0, 1000 = 1, 2000 = 4, 3000 = 9: the first segment repeats
        // its first key, the last its last key
        {6, kFour, 500, 0.125f},
        {6, kFour, 1250, 1.65625f},
        {6, kFour, 1500, 2.0f},
        {6, kFour, 2500, 6.875f},
        {7, kFour, 500, 0.3125f},
        {7, kFour, 1250, 1.5625f},
        {7, kFour, 1500, 2.25f},
        {7, kFour, 2500, 6.6875f},
        {8, kFour, 500, 0.3125f},
        {8, kFour, 1250, 1.5625f},
        {8, kFour, 1500, 2.25f},
        {8, kFour, 2500, 6.6875f},
        // Hermite reads tension and bias of the segment's start key only
        {8, tense, 1250, 1.46875f},
        {8, tense, 1500, 2.5f},
        {8, biased, 1250, 1.515625f},
        {8, endOnly, 1250, 1.5625f},
    };
    for (const Case& c : cases) {
        Track track(c.type, c.keys);
        EXPECT_NEAR(track.At(c.t), c.expected, 1e-5) << "type " << c.type << " at " << c.t;
    }

    // The documented points hold exactly.
    EXPECT_EQ(Track(0, kTwo).At(250), 1.5f);
    EXPECT_EQ(Track(4, kTwo).At(500), 2.0f);
    EXPECT_EQ(Track(5, kTwo).At(999.9f), 1.0f);
    EXPECT_EQ(Track(5, kTwo).At(1000), 3.0f);
}

TEST(Interpolation, OutsideTheKeysAndOnThem)
{
    // Every type, and types that do not exist, hold the first key before the
    // keys and the last one from the last key on; on a key, its value.
    for (int type = -1; type <= 9; type++) {
        Track track(type, kFour);
        EXPECT_EQ(track.At(-500), 0.0f) << type;
        EXPECT_EQ(track.At(3000), 9.0f) << type;
        EXPECT_EQ(track.At(1e9f), 9.0f) << type;
        if (type >= 0 && type <= 8) {
            for (const Key& k : kFour) EXPECT_EQ(track.At(float(k.time)), k.value) << type << " at " << k.time;
        } else {
            // No interpolation at all: between keys the last one holds.
            EXPECT_EQ(track.At(0), 9.0f) << type;
            EXPECT_EQ(track.At(1500), 9.0f) << type;
        }
    }
    Track one(4, {{500, 2.5f}});
    for (float t : {-100.0f, 500.0f, 9999.0f}) EXPECT_EQ(one.At(t), 2.5f);

    Track none(0, {});
    none.parameter.value[0] = 42;
    none.At(10);
    EXPECT_EQ(none.parameter.value[0], 42.0f);
}

TEST(Interpolation, KeysFromAFileAreReadInTimeOrder)
{
    // Equal times form no segment: the next pair takes over.
    Track equal(0, {{0, 0}, {1000, 5}, {1000, 10}, {2000, 20}});
    EXPECT_EQ(equal.At(1000), 10.0f);
    EXPECT_EQ(equal.At(1500), 15.0f);
    EXPECT_EQ(equal.At(500), 2.5f);

    // Out of order: sorted by time as they are read.
    Track unordered(0, {{0, 0}, {2000, 2}, {1000, 10}, {3000, 30}});
    EXPECT_EQ(unordered.At(500), 5.0f);
    EXPECT_EQ(unordered.At(1500), 6.0f);
    EXPECT_EQ(unordered.At(2500), 16.0f);
    EXPECT_EQ(unordered.At(-1), 0.0f);
    EXPECT_EQ(unordered.At(3000), 30.0f);

    // Times far apart do not overflow the segment length.
    Track wide(0, {{-2000000000, 0}, {2000000000, 4}});
    EXPECT_NEAR(wide.At(0), 2.0f, 1e-6);
}

TEST(Interpolation, ATrackThatHasPlayedAgreesWithOneThatNever)
{
    // A track remembers where among its keys the last time fell. Playing on,
    // jumping back, standing before the first and after the last key, and
    // editing keys between frames must give what a new track gives.
    const std::vector<Key> keys = {{0, 0, 0.5f, 0.25f}, {1000, 1}, {1000, 6}, {2000, 4, -0.5f}, {3000, 9}};
    const float times[] = {-500, -1,   0,    1,    999,  1000, 1500, 1999, 2000,
                           2999, 3000, 5000, 4000, 2500, 1200, 500,  -100, 0};
    for (int type = 0; type <= 8; type++) {
        Track played(type, keys);
        for (float t : times) EXPECT_EQ(played.At(t), Track(type, keys).At(t)) << "type " << type << " at " << t;

        // The last interval is gone, then the keys before it.
        played.At(5000);
        ASSERT_TRUE(played.animation.RemoveKey(3000));
        EXPECT_EQ(played.At(5000), 4.0f) << type;
        played.At(-100);
        played.animation.SetKeyTime(0, 1500);
        // A new track given the same edit (a read would sort the keys).
        const auto moved = [type](float t) {
            Track track(type, {{0, 0, 0.5f, 0.25f}, {1000, 1}, {1000, 6}, {2000, 4, -0.5f}});
            track.animation.SetKeyTime(0, 1500);
            return track.At(t);
        };
        for (float t : {-100.0f, 1250.0f, 1750.0f, 2500.0f, 1250.0f})
            EXPECT_EQ(played.At(t), moved(t)) << "type " << type << " at " << t;
        played.animation.ClearKeys();
        played.parameter.value[0] = 42;
        played.At(1500);
        EXPECT_EQ(played.parameter.value[0], 42.0f);
    }
}

TEST(Interpolation, AValueWrittenThroughAKeyPointerIsWhatTheNextFrameReads)
{
    // The camera and the value widgets write into the key the track hands
    // out; the track evaluates from that same storage.
    Track track(0, {{0, 1.0f}, {1000, 3.0f}});
    EXPECT_EQ(track.At(500), 2.0f);
    float* value = track.animation.FindKey(1000)->value;
    value[0] = 5.0f;
    EXPECT_EQ(track.At(500), 3.0f);
    EXPECT_EQ(track.At(1500), 5.0f);

    // Moving a key changes the list but no key's place: the pointer stays
    // the key's, and the revision tells holders to look it up again anyway.
    const uint64_t revision = AnimationKeysRevision();
    track.animation.SetKeyTime(0, 200);
    EXPECT_NE(AnimationKeysRevision(), revision);
    EXPECT_EQ(track.animation.FindKey(1000)->value, value);
    value[0] = 7.0f;
    EXPECT_EQ(track.At(600), 4.0f);
}

TEST(Interpolation, OnlyTheParametersComponentsAreWritten)
{
    Parameter parameter;
    parameter.size = 2;
    parameter.value[2] = 7;
    parameter.value[3] = 8;
    Animation animation(&parameter);
    animation.type = 7;
    animation.Load(Parse(R"({"keys": [{"time": 0, "value": [0, 10, 99, 99]},
                                      {"time": 100, "value": [1, 20, 99, 99]}]})"));
    animation.Evaluate(50);
    EXPECT_EQ(parameter.value[0], 0.5f);
    EXPECT_EQ(parameter.value[1], 15.0f);
    EXPECT_EQ(parameter.value[2], 7.0f);
    EXPECT_EQ(parameter.value[3], 8.0f);

    Object saved;
    animation.Save(saved);
    const Object& key = saved.get<Array>("keys").get<Object>(0);
    EXPECT_EQ(key.get<Array>("value").size(), 2u);
    EXPECT_EQ(key.get<Array>("bias").size(), 2u);
    EXPECT_EQ(key.get<Array>("tension").size(), 2u);
}

TEST(Interpolation, EaseOfUnknownTypesIsLinear)
{
    EXPECT_EQ(AnimationEase(0, 1, 3, 0.25f), 1.5f);
    EXPECT_EQ(AnimationEase(42, 1, 3, 0.25f), 1.5f);
    EXPECT_EQ(AnimationEase(-3, 1, 3, 0.25f), 1.5f);
    EXPECT_EQ(AnimationEase(5, 1, 3, 0.99f), 1.0f);
}

// ---------------------------------------------------------------------------
// Adding keys
// ---------------------------------------------------------------------------

TEST_F(AddingKeys, AddKeyTakesTheTracksOwnValueAndNeverDoublesATime)
{
    // On an empty track the key takes the parameter's present value; after
    // that the track's own value at the time, whatever the live value is.
    Parameter fresh;
    fresh.size = 1;
    Animation empty(&fresh);
    gEngine->sync.time = 0;
    fresh.value[0] = 1.0f;
    empty.AddKey();
    gEngine->sync.time = 2000;
    fresh.value[0] = 99.0f;
    empty.AddKey();
    ASSERT_EQ(empty.Keys().size(), 2u);
    EXPECT_EQ(empty.Keys()[0].value[0], 1.0f);
    EXPECT_EQ(empty.Keys()[1].time, 2000);
    EXPECT_EQ(empty.Keys()[1].value[0], 1.0f);

    Track track(0, {{0, 1.0f}, {2000, 3.0f}});
    Parameter& parameter = track.parameter;
    Animation& animation = track.animation;
    gEngine->sync.time = 1000;
    parameter.value[0] = 99.0f;
    animation.AddKey();
    ASSERT_EQ(animation.Keys().size(), 3u);
    EXPECT_EQ(animation.Keys()[1].time, 1000);
    EXPECT_EQ(animation.Keys()[1].value[0], 2.0f);
    EXPECT_EQ(parameter.value[0], 2.0f);

    gEngine->sync.time = 2000;
    parameter.value[0] = 99.0f;
    animation.AddKey();
    EXPECT_EQ(animation.Keys().size(), 3u);
    EXPECT_EQ(parameter.value[0], 3.0f);  // the evaluation stays written

    gEngine->sync.time = 3000;
    animation.AddKey();
    ASSERT_EQ(animation.Keys().size(), 4u);
    EXPECT_EQ(animation.Keys()[3].time, 3000);
    EXPECT_EQ(animation.Keys()[3].value[0], 3.0f);
}

TEST_F(AddingKeys, ABiasAndTensionStayWithTheirKeyWhenKeysComeAndGo)
{
    // The Hermite spline reads the shape of the segment's start key: keys
    // added before it and removed around it must not hand its shape on.
    Track track(8, {{0, 0}, {2000, 1, 0.5f, -0.25f}, {3000, 4}, {4000, 9}});
    Animation& animation = track.animation;
    gEngine->sync.time = 1000;
    animation.AddKey();
    ASSERT_TRUE(animation.RemoveKey(3000));
    ASSERT_EQ(animation.Keys().size(), animation.Shapes().size());

    const float added = animation.Keys()[1].value[0];
    Track fresh(8, {{0, 0}, {1000, added}, {2000, 1, 0.5f, -0.25f}, {4000, 9}});
    for (float t : {500.0f, 1500.0f, 2500.0f, 3500.0f}) EXPECT_EQ(track.At(t), fresh.At(t)) << t;
    Object saved, expected;
    animation.Save(saved);
    fresh.animation.Save(expected);
    EXPECT_EQ(saved.json(), expected.json());

    animation.ClearKeys();
    EXPECT_TRUE(animation.Shapes().empty());
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

TEST(TrackDocument, ReadRules)
{
    Parameter parameter;
    parameter.size = 4;
    Animation animation(&parameter);
    // Read in time order: the key without a time reads as 0 ms.
    EXPECT_FALSE(animation.Load(Parse(R"({"type": 3, "mode": 7, "keys": [
        {"time": 1500.9, "value": [1, 2, 3, 4, 5, 6], "tension": [0.5]},
        {"time": -1500.9, "value": "no", "bias": [1, "x", 3]},
        {"value": [9]},
        7
    ]})")));
    ASSERT_EQ(animation.Keys().size(), 3u);
    EXPECT_EQ(animation.type, 3);
    EXPECT_EQ(animation.mode, 7);

    const AnimationKey& first = animation.Keys()[2];
    EXPECT_EQ(first.time, 1500);
    EXPECT_EQ(std::vector<float>(first.value, first.value + 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(animation.Shapes().size(), 3u);
    const AnimationShape& firstShape = animation.Shapes()[2];
    EXPECT_EQ(std::vector<float>(firstShape.bias, firstShape.bias + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(firstShape.tension, firstShape.tension + 4), (std::vector<float>{0.5f, 0, 0, 0}));

    const AnimationKey& second = animation.Keys()[0];
    EXPECT_EQ(second.time, -1500);
    EXPECT_EQ(second.value[0], 0.0f);
    const AnimationShape& secondShape = animation.Shapes()[0];
    EXPECT_EQ(std::vector<float>(secondShape.bias, secondShape.bias + 4), (std::vector<float>{1, 0, 3, 0}));
    EXPECT_EQ(animation.Keys()[1].time, 0);
    EXPECT_EQ(animation.Keys()[1].value[0], 9.0f);

    // A second read appends, and the whole list is kept in order.
    EXPECT_FALSE(animation.Load(Parse(R"({"keys": [{"time": 5}]})")));
    EXPECT_EQ(animation.Keys().size(), 4u);
    EXPECT_EQ(animation.Keys()[2].time, 5);
    EXPECT_EQ(animation.type, 3);
}

TEST(TrackDocument, SavedTrackReadsBackTheSame)
{
    Track track(8, {{0, 0, 0.25f, -0.5f}, {1000, 1, 0.5f, 0.125f}, {2000, 4}, {3000, 9}});
    track.animation.mode = 7;
    Object saved;
    track.animation.Save(saved);
    EXPECT_TRUE(saved.has<Object>("gui"));
    EXPECT_EQ(saved.get<Number>("mode"), 7);

    Parameter parameter;
    parameter.size = 1;
    Animation copy(&parameter);
    copy.Load(saved);
    Object again;
    copy.Save(again);
    EXPECT_EQ(again.json(), saved.json());
    for (float t = -100; t <= 3100; t += 37.5f) {
        copy.Evaluate(t);
        EXPECT_EQ(parameter.value[0], track.At(t)) << t;
    }
}

// ---------------------------------------------------------------------------
// Live tracks
// ---------------------------------------------------------------------------

TEST(LiveTracks, ListedInOrderOfConstructionUntilTheyGo)
{
    const size_t before = Animations().size();
    Parameter parameter;
    auto a = std::make_unique<Animation>(&parameter);
    auto b = std::make_unique<Animation>(&parameter);
    auto c = std::make_unique<Animation>(&parameter);
    std::vector<Animation*> tail(Animations().begin() + long(before), Animations().end());
    EXPECT_EQ(tail, (std::vector<Animation*>{a.get(), b.get(), c.get()}));

    const uint64_t revision = AnimationKeysRevision();
    b.reset();
    tail.assign(Animations().begin() + long(before), Animations().end());
    EXPECT_EQ(tail, (std::vector<Animation*>{a.get(), c.get()}));
    EXPECT_NE(AnimationKeysRevision(), revision);

    // Many going at once, from the middle and the end, in any order: the
    // others keep their order and a new track still comes last.
    std::vector<std::unique_ptr<Animation>> many;
    for (int i = 0; i < 40; i++) many.push_back(std::make_unique<Animation>(&parameter));
    std::vector<Animation*> expected = {a.get(), c.get()};
    for (size_t i = 0; i < many.size(); i++)
        if (i % 3 == 0) expected.push_back(many[i].get());
    for (size_t i = many.size(); i-- > 0;)
        if (i % 3 == 2) many[i].reset();
    for (size_t i = 0; i < many.size(); i++)
        if (i % 3 == 1) many[i].reset();
    auto d = std::make_unique<Animation>(&parameter);
    expected.push_back(d.get());
    tail.assign(Animations().begin() + long(before), Animations().end());
    EXPECT_EQ(tail, expected);
    many.clear();
    d.reset();
    tail.assign(Animations().begin() + long(before), Animations().end());
    EXPECT_EQ(tail, (std::vector<Animation*>{a.get(), c.get()}));

    // Holders of key pointers see every change of a key list.
    const uint64_t edited = AnimationKeysRevision();
    a->Load(Parse(R"({"keys": [{"time": 5}]})"));
    EXPECT_NE(AnimationKeysRevision(), edited);
}

// ---------------------------------------------------------------------------
// Where key lists live
// ---------------------------------------------------------------------------

namespace {

// A set document of `count` records named r000.., each with `keys` keys.
Object SetDocument(int count, int keys)
{
    Array map;
    for (int r = 0; r < count; r++) {
        Array list;
        for (int k = 0; k < keys; k++) {
            Object key;
            key << "time" << k * 100 << "value" << (Array() << float(r) << float(k));
            list << key;
        }
        Object animation;
        animation << "type" << (r % kAnimationTypeCount) << "keys" << list;
        char name[16];
        std::snprintf(name, sizeof(name), "r%03d", r);
        Object record;
        record << "name" << name << "type" << jsonxx::Number(0) << "size" << 2 << "animation" << animation;
        map << record;
    }
    Object set;
    set << "map" << map;
    return set;
}

}  // namespace

TEST(KeyLists, ARecordsKeysFollowThePreviousRecordsInTheFramesOrder)
{
    ScopedEngine engine;
    const size_t before = AnimationPoolBytes();
    {
        Parameters set("pool");
        set.Load(SetDocument(50, 5));
        EXPECT_GT(AnimationPoolBytes(), before);
        set.RebuildOrder();
        ASSERT_EQ(set.order.size(), 50u);
        // 5 keys of 20 bytes, rounded up to 16: 112 bytes apart.
        for (size_t i = 1; i < set.order.size(); i++) {
            const AnimationKey* previous = set.order[i - 1]->animation->Keys().data();
            const AnimationKey* next = set.order[i]->animation->Keys().data();
            EXPECT_EQ(reinterpret_cast<const char*>(next) - reinterpret_cast<const char*>(previous), 112) << i;
        }

        // Edits move a list to the heap and keep it whole; the frame reads it.
        Parameter* record = set.records.at("r007");
        gEngine->sync.time = 250;
        record->ToggleKey();
        ASSERT_EQ(record->animation->Keys().size(), 6u);
        EXPECT_EQ(record->animation->Keys()[3].time, 250);
        record->animation->RemoveKey(0);
        gEngine->sync.time = 400;
        set.CalcAnimations();
        EXPECT_EQ(record->value[0], 7.0f);
        EXPECT_EQ(record->value[1], 4.0f);
        EXPECT_TRUE(set.RemoveRecord("r008"));

        // Reading the document again, over the set or after a Clear, takes no more.
        const size_t loaded = AnimationPoolBytes();
        for (int i = 0; i < 5; i++) {
            set.Load(SetDocument(50, 5));
            EXPECT_EQ(AnimationPoolBytes(), loaded);
            set.Clear();
            EXPECT_EQ(AnimationPoolBytes(), before) << "every list of the set went";
            set.Load(SetDocument(50, 5));
            EXPECT_LE(AnimationPoolBytes(), loaded);
        }
        // The document reads back as it was.
        Parameters copy("copy");
        Object saved;
        set.Save(saved);
        copy.Load(saved);
        ASSERT_TRUE(copy.records.count("r049"));
        EXPECT_EQ(copy.records.at("r049")->animation->Keys().size(), 5u);
        EXPECT_EQ(copy.records.at("r049")->animation->Keys()[4].value[1], 4.0f);
    }
    EXPECT_EQ(AnimationPoolBytes(), before) << "the chunks go with the last list";
}

TEST(KeyLists, OutsideADocumentListsComeFromTheHeap)
{
    const size_t before = AnimationPoolBytes();
    Track track(0, kFour);
    EXPECT_EQ(AnimationPoolBytes(), before);
    {
        AnimationPoolScope outer;
        {
            AnimationPoolScope inner;
            Track pooled(0, kFour);
            EXPECT_GT(AnimationPoolBytes(), before);
            EXPECT_EQ(pooled.At(1500), track.At(1500));
        }
        // Emptied while a scope is open: kept and filled again from the start.
        const size_t kept = AnimationPoolBytes();
        {
            Track again(0, kFour);
            EXPECT_EQ(AnimationPoolBytes(), kept);
        }
        EXPECT_EQ(AnimationPoolBytes(), kept);
    }
    EXPECT_EQ(AnimationPoolBytes(), before) << "an empty chunk goes with the last scope";

    // A list larger than the open chunk takes a chunk of its own; the one it
    // leaves, empty, goes at once.
    {
        AnimationPoolScope scope;
        {
            Track small(0, kTwo);
        }
        std::vector<Key> many;
        for (int k = 0; k < 5000; k++) many.push_back({k, float(k)});
        Track large(0, many);
        EXPECT_EQ(large.At(4321.5f), 4321.5f);
        EXPECT_GE(AnimationPoolBytes(), before + 5000 * sizeof(AnimationKey));
    }
    EXPECT_EQ(AnimationPoolBytes(), before);
    Track after(0, kTwo);
    EXPECT_EQ(after.At(500), 2.0f);
}
