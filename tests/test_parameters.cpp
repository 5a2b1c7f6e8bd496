// Parameter records and sets: adders, the document form, enOutput, the
// per-frame precedence, key operations, and documents a user broke by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

std::vector<float> Values(const float* v, int n = 4)
{
    return std::vector<float>(v, v + n);
}

class ParameterSets : public ::testing::Test {
protected:
    ScopedEngine engine;
    Parameters& engineSet() { return gEngine->parameters; }
    void LoadDocument(const std::string& text) { gEngine->Load(text.data(), int(text.size()), false); }
    Parameter* Record(Parameters& set, const std::string& name)
    {
        auto it = set.records.find(name);
        return it == set.records.end() ? nullptr : it->second;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Declaring
// ---------------------------------------------------------------------------

TEST_F(ParameterSets, AddersMakeTheirKinds)
{
    using V = std::vector<float>;
    struct Case {
        const char* name;
        float* pointer;
        int type;
        int size;
        V values;
        std::optional<V> min, max;
        bool clamp;
    };
    Parameters set("layer");
    const Case cases[] = {
        {"bool", set.AddBool("bool"), Parameter::BOOL, 1, {0, 0, 0, 0}, {}, {}, false},
        {"float", set.AddFloat("float", 0.5f), Parameter::FLOAT, 1, {0.5f, 0, 0, 0}, {}, {}, false},
        {"float2", set.AddFloat2("float2", 1, 2), Parameter::FLOAT, 2, {1, 2, 0, 0}, {}, {}, false},
        {"float3", set.AddFloat3("float3", 1, 2, 3), Parameter::FLOAT, 3, {1, 2, 3, 0}, {}, {}, false},
        {"screen", set.AddScreen("screen", 0.25f, 0.75f), Parameter::SCREEN, 2, {0.25f, 0.75f, 0, 0}, {}, {}, false},
        {"range", set.AddFloatRange("range", 0.5f, -1, 2), Parameter::FLOAT, 1, {0.5f, 0, 0, 0}, V{-1}, V{2}, true},
        {"int", set.AddInt("int", 3, 1, 10), Parameter::INT, 1, {3, 0, 0, 0}, V{1}, V{10}, false},
        {"color3", set.AddColor3("color3", 1, 0.5f, 0.25f), Parameter::COLOR, 3, {1, 0.5f, 0.25f, 0}, {}, {}, false},
        {"color4",
         set.AddColor4("color4", 1, 0.5f, 0.25f, 0.125f),
         Parameter::COLOR,
         4,
         {1, 0.5f, 0.25f, 0.125f},
         {},
         {},
         false},
        {"combo", set.AddCombo("combo", "one,,three,", 2), Parameter::COMBO, 1, {2, 0, 0, 0}, {}, {}, false},
    };
    ASSERT_EQ(set.order.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        Parameter* record = Record(set, c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(set.order[i], record) << c.name;
        EXPECT_EQ(c.pointer, record->value) << c.name;
        EXPECT_EQ(record->type, c.type) << c.name;
        EXPECT_EQ(record->size, c.size) << c.name;
        EXPECT_EQ(Values(record->value), c.values) << c.name;
        EXPECT_EQ(record->min, c.min) << c.name;
        EXPECT_EQ(record->max, c.max) << c.name;
        EXPECT_EQ(record->clamp, c.clamp) << c.name;
        EXPECT_EQ(record->animation, nullptr) << c.name;
    }
    EXPECT_EQ(Record(set, "combo")->items, (std::vector<std::string>{"one", "", "three"}));

    // No name: the shared dummy, nothing made.
    EXPECT_EQ(set.AddFloat("", 1), gParameterDummy);
    EXPECT_EQ(set.AddCombo("", "a", 0), gParameterDummy);
    EXPECT_EQ(set.records.size(), std::size(cases));

    // A second declaration replaces the map entry; the first record lives on.
    float* first = Record(set, "float")->value;
    float* second = set.AddFloat("float", 9);
    EXPECT_NE(first, second);
    EXPECT_EQ(Record(set, "float")->value, second);
    EXPECT_EQ(set.order.size(), std::size(cases) + 1);
    // The replaced record keeps its place in the order and its value; a write
    // through the old pointer reaches it alone.
    EXPECT_EQ(set.order[1]->value, first);
    EXPECT_EQ(first[0], 0.5f);
    first[0] = 4;
    EXPECT_EQ(set.order[1]->value[0], 4.0f);
    EXPECT_EQ(second[0], 9.0f);
}

TEST_F(ParameterSets, ALoadedDocumentWinsOverTheDeclaration)
{
    Parameters set("layer");
    float* k = set.AddFloatRange("k", 0.5f, 0, 1);
    float* other = set.AddFloat("other", 7);
    const std::vector<Parameter*> order = set.order;
    set.Load(Parse(R"({"map": [
        {"name": "k", "type": 3, "size": 3, "values": [0.1, 0.2, 1.5], "input": ""},
        {"name": "extra", "type": 0, "size": 1, "values": [5], "input": ""}]})"));

    Parameter* record = Record(set, "k");
    EXPECT_EQ(k, record->value);
    EXPECT_EQ(Values(k, 3), (std::vector<float>{0.1f, 0.2f, 1.5f}));
    EXPECT_EQ(record->type, Parameter::COLOR);
    EXPECT_EQ(record->size, 3);
    EXPECT_TRUE(record->clamp);
    EXPECT_EQ(other[0], 7.0f);
    EXPECT_EQ(set.order, order);  // a document adds records, never entries of order
    EXPECT_NE(Record(set, "extra"), nullptr);

    // The declared one-entry bounds cover component 0 only.
    k[0] = -3;
    k[1] = 20;
    record->Clamp();
    EXPECT_EQ(Values(k, 3), (std::vector<float>{0, 20, 1.5f}));
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

TEST_F(ParameterSets, SaveIsByteExactAndReadsBackTheSame)
{
    Parameters set("layer");
    set.AddFloatRange("alpha", 0.5f, 0, 1);
    set.AddColor3("tint", 1, 0.5f, 0.25f);
    set.AddCombo("mode", "a,b", 1);
    gEngine->sync.time = 250;
    set.records.find("tint")->second->ToggleKey();
    set.filter = "t";

    Object o;
    set.Save(o);
    // Written in the writer's own layout: keys in byte order, "min" and "max"
    // only where declared, "animation" only where there are keys.
    const std::string expected = Parse(R"({
        "filter": "t", "gui": {"open": 0}, "keyFramerFrom": 0, "keyFramerWidth": -1,
        "map": [
            {"input": "", "max": [1], "min": [0], "name": "alpha", "size": 1, "type": 0, "values": [0.5]},
            {"input": "", "name": "mode", "size": 1, "type": 5, "values": [1]},
            {"animation": {"gui": {"open": 0},
                           "keys": [{"bias": [0, 0, 0], "tension": [0, 0, 0], "time": 250, "value": [1, 0.5, 0.25]}],
                           "mode": 0, "type": 0},
             "input": "", "name": "tint", "size": 3, "type": 3, "values": [1, 0.5, 0.25]}]})")
                                     .json();
    EXPECT_EQ(o.json(), expected);

    Parameters copy("copy");
    copy.Load(Parse(o.json()));
    Object again;
    copy.Save(again);
    EXPECT_EQ(again.json(), expected);
    EXPECT_EQ(copy.filter, "t");
}

// A set without its list keeps the records it has; the rest of the object
// (its window, filter and view) is read, so a save writes it back.
TEST_F(ParameterSets, ASetWithoutMapKeepsItsRecordsAndReadsTheRest)
{
    Parameters set("layer");
    set.AddFloat("kept", 0.5f);
    set.filter = "abc";
    set.window.open = true;
    set.keyFramer->viewWidth = 500;
    set.Load(Parse(R"({"filter": "x", "gui": {"open": 0}, "keyFramerWidth": 9})"));
    EXPECT_EQ(set.records.size(), 1u);
    EXPECT_EQ(set.records.at("kept")->value[0], 0.5f);
    EXPECT_EQ(set.filter, "x");
    EXPECT_FALSE(set.window.open);
    EXPECT_EQ(set.keyFramer->viewWidth, 9.0f);

    set.Load(Parse(R"({"map": [], "filter": "y", "gui": {"open": 1}, "keyFramerFrom": 100, "keyFramerWidth": 7})"));
    EXPECT_EQ(set.filter, "y");
    EXPECT_TRUE(set.window.open);
    EXPECT_EQ(set.keyFramer->viewFrom, 100.0f);
    EXPECT_EQ(set.keyFramer->viewWidth, 7.0f);
    Object saved;
    set.Save(saved);
    EXPECT_EQ(saved.get<jsonxx::String>("filter"), "y");
}

TEST_F(ParameterSets, BrokenDocumentsAreBroughtIntoRange)
{
    struct Case {
        const char* record;  // the JSON of one "map" element named "p"
        int type;
        int size;
        const char* logged;  // "" when nothing is wrong
    };
    const Case cases[] = {
        {R"("type": 0, "size": 2, "values": [1, 2])", 0, 2, ""},
        {R"("type": 0, "size": 0, "values": [1])", 0, 1, "size 0 is outside 1..4, used 1"},
        {R"("type": 0, "size": -3, "values": [1])", 0, 1, "size -3 is outside 1..4, used 1"},
        {R"("type": 0, "size": 5, "values": [1, 2, 3, 4, 5])", 0, 4, "size 5 is outside 1..4, used 4"},
        {R"("type": 0, "size": 1e12, "values": [1])", 0, 4, "size 1e+12 is outside 1..4, used 4"},
        {R"("type": 0, "size": 2.5, "values": [1, 2])", 0, 2, "size 2.5 is not a whole number, used 2"},
        // A record that gives no size is sized by its values.
        {R"("type": 0, "values": [1])", 0, 1, ""},
        {R"("type": 0, "values": [1, 2, 3])", 0, 3, ""},
        // What a record cannot hold is not saved again: that is said.
        {R"("type": 0, "values": [1, 2, 3, 4, 5])", 0, 4, "\"values\" lists 5 numbers for size 4; the last 1 dropped"},
        {R"("type": 0, "size": 1, "values": [1, 2])", 0, 1,
         "\"values\" lists 2 numbers for size 1; the last 1 dropped"},
        {R"("type": 1.5, "size": 1, "values": [1])", 0, 1, "type 1.5 is unknown, kept float"},
        {R"("type": 0)", 0, 1, "no \"size\" and no \"values\", used size 1"},
        {R"("type": 7, "size": 1, "values": [1])", 0, 1, "type 7 is unknown, kept float"},
        {R"("type": -1, "size": 1, "values": [1])", 0, 1, "type -1 is unknown, kept float"},
        {R"("type": 6, "size": 3, "values": [1])", 6, 3, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Parameters set("layer");
        set.Load(Parse(std::string(R"({"map": [{"name": "p", "input": "", )") + c.record + "}]}"));
        Parameter* record = Record(set, "p");
        ASSERT_NE(record, nullptr) << c.record;
        EXPECT_EQ(record->type, c.type) << c.record;
        EXPECT_EQ(record->size, c.size) << c.record;
        if (*c.logged) {
            EXPECT_EQ(log.Errors(), 1) << c.record;
            EXPECT_TRUE(log.Contains(c.logged)) << c.record;
        } else {
            EXPECT_EQ(log.Errors(), 0) << c.record;
        }
        // What comes back out holds exactly `size` values and reads again cleanly.
        Object saved;
        set.Save(saved);
        const Object& element = saved.get<Array>("map").get<Object>(0);
        EXPECT_EQ(element.get<Array>("values").size(), size_t(c.size)) << c.record;
        log.Clear();
        Parameters again("again");
        again.Load(saved);
        EXPECT_EQ(log.Errors(), 0) << c.record;
    }

    // A declared kind survives an unknown code.
    Parameters set("layer");
    set.AddColor3("c", 1, 1, 1);
    set.Load(Parse(R"({"map": [{"name": "c", "type": 1e20, "size": 3, "values": [0, 0, 0], "input": ""}]})"));
    EXPECT_EQ(Record(set, "c")->type, Parameter::COLOR);
}

TEST_F(ParameterSets, ShortBoundsAreNeverReadPastAndRoundTrip)
{
    Parameters set("layer");
    set.AddInt("n", 3, 1, 10);
    set.Load(Parse(R"({"map": [
        {"name": "n", "type": 1, "size": 3, "values": [0, 20, -5], "input": ""},
        {"name": "f", "type": 0, "size": 2, "values": [-1, 9], "input": "", "min": [0.5], "max": []},
        {"name": "g", "type": 0, "size": 1, "values": [3], "input": "", "max": [1, 2, "x"]}]})"));

    Parameter* n = Record(set, "n");
    n->Clamp();
    EXPECT_EQ(Values(n->value, 3), (std::vector<float>{1, 20, -5}));
    Parameter* f = Record(set, "f");
    f->Clamp();
    EXPECT_EQ(Values(f->value, 2), (std::vector<float>{0.5f, 9}));
    Parameter* g = Record(set, "g");
    g->Clamp();
    EXPECT_EQ(g->value[0], 1.0f);

    Object saved;
    set.Save(saved);
    const Array& map = saved.get<Array>("map");
    auto bounds = [&](size_t i, const char* key) {
        std::vector<double> out;
        const Array& list = map.get<Object>(i).get<Array>(key);
        for (size_t j = 0; j < list.size(); j++) out.push_back(list.get<Number>(j));
        return out;
    };
    // name order: f, g, n
    EXPECT_EQ(bounds(0, "min"), std::vector<double>{0.5});
    EXPECT_EQ(bounds(0, "max"), std::vector<double>{});
    EXPECT_FALSE(map.get<Object>(1).has<Array>("min"));
    EXPECT_EQ(bounds(1, "max"), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(bounds(2, "min"), std::vector<double>{1});
    EXPECT_EQ(bounds(2, "max"), std::vector<double>{10});
}

TEST_F(ParameterSets, ElementsWithoutANameAreSkipped)
{
    LogCapture log;
    Parameters set("layer");
    set.Load(Parse(R"({"map": [{"type": 0, "size": 1, "values": [1], "input": ""}, 5,
        {"name": "", "type": 0, "size": 1, "values": [1], "input": ""}, {"name": 3},
        {"name": "ok", "type": 0, "size": 1, "values": [2], "input": ""}]})"));
    ASSERT_EQ(set.records.size(), 1u);
    EXPECT_EQ(Record(set, "ok")->value[0], 2.0f);
    EXPECT_EQ(log.Errors(), 4);
    EXPECT_TRUE(log.Contains("layer: entry 0 of \"map\" has no name, skipped"));
    EXPECT_TRUE(log.Contains("layer: entry 1 of \"map\" is not an object, skipped"));
}

TEST_F(ParameterSets, LoadingTwiceDoesNotDoubleTheKeys)
{
    const std::string text = R"({"Parameters": {"map": [{"name": "p", "type": 0, "size": 1, "values": [0],
        "input": "", "animation": {"type": 0, "mode": 0, "keys": [{"time": 0, "value": [1]},
        {"time": 1000, "value": [2]}]}}]}})";
    LoadDocument(text);
    LoadDocument(text);
    ASSERT_NE(Record(engineSet(), "p")->animation, nullptr);
    EXPECT_EQ(Record(engineSet(), "p")->animation->Keys().size(), 2u);
}

// Keys a document lists out of time order are sorted at load, stably, each
// with its own shape; one line names the parameter; the save writes them in
// order and reads back without a line.
TEST_F(ParameterSets, KeysOutOfTimeOrderAreSortedWhenRead)
{
    struct Key {
        int time;
        float value;
        float bias;
    };
    struct Case {
        const char* what;
        std::vector<Key> listed;                     // as the document lists them
        std::vector<Key> sorted;                     // as the track holds them
        std::vector<std::pair<float, float>> reads;  // time, value
        bool logged;
    };
    const Case cases[] = {
        {"in order",
         {{0, 0, 0.1f}, {1000, 10, 0.2f}, {2000, 20, 0.3f}},
         {{0, 0, 0.1f}, {1000, 10, 0.2f}, {2000, 20, 0.3f}},
         {{-5, 0}, {500, 5}, {1500, 15}, {2500, 20}},
         false},
        {"two reversed",
         {{9000, 10, 0.1f}, {1000, 2, 0.2f}},
         {{1000, 2, 0.2f}, {9000, 10, 0.1f}},
         {{500, 2}, {5000, 6}, {9500, 10}},
         true},
        {"four reversed",
         {{3000, 30, 0.1f}, {2000, 20, 0.2f}, {1000, 10, 0.3f}, {0, 0, 0.4f}},
         {{0, 0, 0.4f}, {1000, 10, 0.3f}, {2000, 20, 0.2f}, {3000, 30, 0.1f}},
         {{-1, 0}, {500, 5}, {1500, 15}, {2500, 25}, {3000, 30}},
         true},
        {"one out of place",
         {{0, 0, 0.1f}, {2000, 20, 0.2f}, {1000, 10, 0.3f}, {3000, 30, 0.4f}},
         {{0, 0, 0.1f}, {1000, 10, 0.3f}, {2000, 20, 0.2f}, {3000, 30, 0.4f}},
         {{500, 5}, {1500, 15}, {2500, 25}, {4000, 30}},
         true},
        // Keys of one time keep the document's order: the first ends the
        // segment before them, the last starts the one after.
        {"equal times",
         {{2000, 20, 0.1f}, {1000, 1, 0.2f}, {1000, 5, 0.3f}, {0, 0, 0.4f}},
         {{0, 0, 0.4f}, {1000, 1, 0.2f}, {1000, 5, 0.3f}, {2000, 20, 0.1f}},
         {{500, 0.5f}, {1000, 5}, {1500, 12.5f}},
         true},
        {"equal times in order",
         {{0, 0, 0.1f}, {1000, 5, 0.2f}, {1000, 1, 0.3f}},
         {{0, 0, 0.1f}, {1000, 5, 0.2f}, {1000, 1, 0.3f}},
         {{500, 2.5f}, {1000, 1}, {1500, 1}},
         false},
    };
    // Each key with its value and its shape's bias.
    const auto Text = [](int time, float value, float bias) {
        return std::to_string(time) + ": " + std::to_string(value) + " " + std::to_string(bias);
    };
    const auto Holds = [&Text](const Animation& track) {
        std::vector<std::string> held;
        for (size_t i = 0; i < track.Keys().size(); i++)
            held.push_back(Text(track.Keys()[i].time, track.Keys()[i].value[0], track.Shapes()[i].bias[0]));
        return held;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string keys;
        for (const Key& k : c.listed)
            keys += std::string(keys.empty() ? "" : ", ") + "{\"time\": " + std::to_string(k.time) + ", \"value\": [" +
                    std::to_string(k.value) + "], \"bias\": [" + std::to_string(k.bias) + "]}";
        LogCapture log;
        Parameters set("layer");
        set.where = "graph g, layer 0 (C64)";
        set.Load(Parse(R"({"map": [{"name": "p", "size": 1, "values": [0], "animation": {"type": 0, "keys": [)" + keys +
                       "]}}]}"));
        Parameter* record = Record(set, "p");
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->animation, nullptr);
        std::vector<std::string> expected;
        for (const Key& k : c.sorted) expected.push_back(Text(k.time, k.value, k.bias));
        EXPECT_EQ(Holds(*record->animation), expected);
        EXPECT_EQ(log.Errors(), c.logged ? 1 : 0) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Contains("parameter p of graph g, layer 0 (C64): keys are not in time order, sorted by time"),
                  c.logged);
        for (const auto& [time, value] : c.reads) {
            record->animation->Evaluate(time);
            EXPECT_FLOAT_EQ(record->value[0], value) << "at " << time;
        }

        // Saved in time order, and read back as it was saved, without a line.
        Object saved;
        set.Save(saved);
        std::vector<int> times;
        const Array& savedKeys = saved.get<Array>("map").get<Object>(0).get<Object>("animation").get<Array>("keys");
        for (size_t i = 0; i < savedKeys.size(); i++)
            times.push_back(int(savedKeys.get<Object>(i).get<Number>("time")));
        std::vector<int> sortedTimes;
        for (const Key& k : c.sorted) sortedTimes.push_back(k.time);
        EXPECT_EQ(times, sortedTimes);
        log.Clear();
        Parameters again("layer");
        again.Load(saved);
        ASSERT_NE(Record(again, "p"), nullptr);
        EXPECT_EQ(Holds(*Record(again, "p")->animation), expected);
        EXPECT_EQ(log.Errors(), 0) << ::testing::PrintToString(log.Lines());
    }
}

// ---------------------------------------------------------------------------
// Lookups and enOutput
// ---------------------------------------------------------------------------

TEST_F(ParameterSets, OutputGivesRecordsOrTheDummyAndListsMissingNamesOnce)
{
    LoadDocument(R"({"Parameters": {"map": [{"name": "speed", "type": 0, "size": 1, "values": [2.5], "input": ""}]}})");
    float* speed = enOutput("speed");
    EXPECT_EQ(speed, Record(engineSet(), "speed")->value);
    EXPECT_EQ(speed[0], 2.5f);

    EXPECT_EQ(enOutput("x"), gParameterDummy);
    EXPECT_EQ(enOutput("x"), gParameterDummy);
    EXPECT_EQ(enOutput("y"), gParameterDummy);
    EXPECT_EQ(enOutput(nullptr), gParameterDummy);
    EXPECT_EQ(engineSet().missing, (std::vector<std::string>{"x", "y"}));

    DeleteEngine();
    EXPECT_EQ(enOutput("speed"), gParameterDummy);
}

TEST_F(ParameterSets, FindAndFindAt)
{
    BoxCapture boxes;
    Parameters set("camera");
    float* eye = set.AddFloat3("eye", 1, 2, 3);
    EXPECT_EQ(set.Find("eye"), eye);
    EXPECT_EQ(set.Find("nope"), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "nope not found!");

    gEngine->sync.time = 500;
    set.records.find("eye")->second->ToggleKey();
    const AnimationKey& key = set.records.find("eye")->second->animation->Keys()[0];
    EXPECT_EQ(set.FindAt("eye", 500), key.value);
    EXPECT_EQ(set.FindAt("eye", 501), eye);
    EXPECT_EQ(set.FindAt("nope", 500), nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(ParameterSets, OutputPointersSurviveAReloadOfTheProject)
{
    const std::string first = R"({"Parameters": {"map": [
        {"name": "speed", "type": 0, "size": 1, "values": [1], "input": "",
         "animation": {"type": 0, "mode": 0, "keys": [{"time": 0, "value": [1]}]}},
        {"name": "gone", "type": 0, "size": 1, "values": [3], "input": ""}]}})";
    const std::string second = R"({"Parameters": {"map": [
        {"name": "speed", "type": 0, "size": 2, "values": [5, 6], "input": ""}]}})";
    LoadDocument(first);
    float* speed = enOutput("speed");
    float* gone = enOutput("gone");
    const size_t tracks = Animations().size();

    // As the editor's history reload does it: every part cleared, then loaded.
    for (Data* part : gEngine->parts) part->Clear();
    EXPECT_EQ(Animations().size(), tracks - 1);  // the cleared record's track left the list
    LoadDocument(second);

    EXPECT_EQ(enOutput("speed"), speed);
    EXPECT_EQ(Values(speed, 2), (std::vector<float>{5, 6}));
    EXPECT_EQ(Record(engineSet(), "speed")->animation, nullptr);
    EXPECT_EQ(enOutput("gone"), gParameterDummy);
    // A kept pointer to a name that went reads the cleared record, not its old
    // value, and writing through it touches nothing live.
    EXPECT_EQ(Values(gone, 4), (std::vector<float>{0, 0, 0, 0}));
    gone[0] = 1;

    enPreProcess(0);
    EXPECT_EQ(speed[0], 5.0f);
    EXPECT_EQ(Values(gParameterDummy, 4), (std::vector<float>{0, 0, 0, 0}));

    // The name coming back brings the same record, so the kept pointer sees the document's value.
    LoadDocument(first);
    EXPECT_EQ(enOutput("gone"), gone);
    EXPECT_EQ(gone[0], 3.0f);
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

TEST_F(ParameterSets, InputThenTrackThenMouse)
{
    struct Case {
        bool input, track;
        float follow;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {true, true, 1, {1, 2, 3, 4}},  // all four input values, whatever the size
        {true, false, 0, {1, 2, 3, 4}},          {false, true, 1, {0.6f, 0.4f, 1, 0}},         // the track's value
        {false, false, 1, {0.25f, 0.75f, 1, 0}}, {false, false, 0.5f, {0.9f, 0.9f, 0.5f, 0}},  // follows only above 0.5
        {false, false, 0, {0.9f, 0.9f, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->mouse[0] = 0.25f;
        gEngine->mouse[1] = 0.75f;
        enInput4("beat", 1, 2, 3, 4);
        Parameters& set = engineSet();
        float* v = set.AddScreen("p", 0.6f, 0.4f);
        Parameter* record = Record(set, "p");
        if (c.track) record->ToggleKey();  // one key at 0 holding (0.6, 0.4)
        if (c.input) {
            ASSERT_TRUE(record->Bind("beat"));
        }
        v[0] = v[1] = 0.9f;
        v[2] = c.follow;
        enPreProcess(700);
        EXPECT_EQ(Values(v), c.expected) << c.input << c.track << c.follow;
    }
}

TEST_F(ParameterSets, TheEngineSetIsAnimatedFromTheFirstFrame)
{
    LoadDocument(R"({"Parameters": {"map": [{"name": "fade", "type": 0, "size": 1, "values": [0], "input": "",
        "animation": {"type": 0, "mode": 0, "keys": [{"time": 0, "value": [0]}, {"time": 1000, "value": [1]}]}}]}})");
    EXPECT_TRUE(engineSet().order.empty());
    float* fade = enOutput("fade");
    enPreProcess(250);
    EXPECT_EQ(fade[0], 0.25f);
    EXPECT_EQ(engineSet().order.size(), 1u);
    EXPECT_EQ(engineSet().selected, std::vector<bool>{false});
    enPreProcess(2000);
    EXPECT_EQ(fade[0], 1.0f);
}

TEST_F(ParameterSets, ABindingFallsBackToTheTrackWhenItsInputGoes)
{
    gEngine->inputs.Load(Parse(R"({"values": ["loaded"]})"));
    enInput2("sent", 8, 9);
    LogCapture log;
    LoadDocument(R"({"Parameters": {"map": [
        {"name": "a", "type": 0, "size": 1, "values": [0], "input": "loaded",
         "animation": {"type": 0, "mode": 0, "keys": [{"time": 0, "value": [7]}]}},
        {"name": "b", "type": 0, "size": 2, "values": [0, 0], "input": "sent"},
        {"name": "c", "type": 0, "size": 1, "values": [5], "input": "missing"}]}})");
    Parameter* a = Record(engineSet(), "a");
    Parameter* b = Record(engineSet(), "b");
    Parameter* c = Record(engineSet(), "c");
    EXPECT_EQ(a->inputName, "loaded");
    // No such input: the binding is named and kept, and acts as none.
    EXPECT_EQ(c->inputName, "missing");
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("parameter c: input \"missing\" is not declared in \"Inputs\""));

    enPreProcess(0);
    EXPECT_EQ(a->value[0], 0.0f);  // the input wins over the keys
    EXPECT_EQ(Values(b->value, 2), (std::vector<float>{8, 9}));
    EXPECT_EQ(c->value[0], 5.0f);

    gEngine->inputs.ClearNotUsed();  // frees "loaded"
    enInput2("sent", 10, 11);
    enPreProcess(0);
    EXPECT_EQ(a->value[0], 7.0f);
    EXPECT_EQ(Values(b->value, 2), (std::vector<float>{10, 11}));

    // What the host sent stays through a clear of the inputs.
    gEngine->inputs.Clear();
    b->value[0] = 3;
    enPreProcess(0);
    EXPECT_EQ(Values(b->value, 2), (std::vector<float>{10, 11}));

    // Once the host sends an input, the records bound to it follow it.
    enInput1("missing", 4);
    enPreProcess(0);
    EXPECT_EQ(c->value[0], 4.0f);
    EXPECT_EQ(Values(b->value, 2), (std::vector<float>{10, 11}));

    // The bindings are the document's: every one is saved as it was read.
    Object saved;
    engineSet().Save(saved);
    const std::vector<std::string> inputs = {"loaded", "sent", "missing"};
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(saved.get<Array>("map").get<Object>(i).get<jsonxx::String>("input"), inputs[i]);
    EXPECT_EQ(log.Errors(), 1);
}

// ---------------------------------------------------------------------------
// Keys of one record
// ---------------------------------------------------------------------------

TEST_F(ParameterSets, KeyOperationsAtBpm125)
{
    Sync& sync = gEngine->sync;
    sync.bpm = 125;  // a row is 120 ms, an order 7680 ms
    Parameters& set = engineSet();
    set.AddFloat("p", 1);
    Parameter* p = Record(set, "p");

    sync.time = 1080;
    p->ToggleKey();
    ASSERT_NE(p->animation, nullptr);
    p->ToggleKey();
    EXPECT_EQ(p->animation, nullptr);
    EXPECT_EQ(p->StepKeyTime(1080, 1), -1);
    EXPECT_FALSE(p->MoveKey(1080, 1100));

    p->ToggleKey();
    sync.time = 1440;
    p->ToggleKey();
    ASSERT_EQ(p->animation->Keys().size(), 2u);

    EXPECT_EQ(p->StepKeyTime(1080, 1), 1200);
    EXPECT_EQ(p->StepKeyTime(1080, -1), 960);
    EXPECT_EQ(p->StepKeyTime(1080, 3), -1);  // 1440 already holds a key
    EXPECT_EQ(p->StepKeyTime(1100, 1), -1);  // no key there
    EXPECT_EQ(p->StepKeyTime(-1, 1), -1);

    EXPECT_FALSE(p->MoveKey(1440, 1080));  // onto the previous key
    EXPECT_FALSE(p->MoveKey(1080, 1440));  // onto the next key
    EXPECT_FALSE(p->MoveKey(1080, 0));     // the first key stays after 0
    EXPECT_FALSE(p->MoveKey(1440, sync.EndTime()));
    EXPECT_TRUE(p->MoveKey(1440, 1081));
    EXPECT_EQ(p->animation->Keys()[1].time, 1081);
    EXPECT_TRUE(p->MoveKey(1080, 1));
    EXPECT_TRUE(p->MoveKey(1081, sync.EndTime() - 1));
    EXPECT_FALSE(p->MoveKey(5, 10));

    // Tempos without a timeline step nowhere and never divide by zero.
    for (int bpm : {0, -1, 15001, 2000000000}) {
        sync.bpm = bpm;
        EXPECT_EQ(p->StepKeyTime(1, 1), -1) << bpm;
    }
    sync.bpm = 15000;  // one ms a row
    EXPECT_EQ(p->StepKeyTime(1, 1), 2);

    // No current time: a track without keys goes, nothing is added.
    static TimeControl control = {nullptr, [] { return -1; }, nullptr, nullptr};
    sync.timeControl = &control;
    Parameter* q = set.Add("q", Parameter::FLOAT, 1, nullptr);
    q->ToggleKey();
    EXPECT_EQ(q->animation, nullptr);
    p->ToggleKey();
    EXPECT_EQ(p->animation->Keys().size(), 2u);
}

TEST_F(ParameterSets, ClearTakesTracksOutOfTheLiveList)
{
    Parameters set("layer");
    set.AddFloat("a", 1);
    set.AddFloat("b", 2);
    set.AddFloat("b", 3);  // the replaced record's track goes as well
    const size_t before = Animations().size();
    for (Parameter* record : set.order) record->ToggleKey();
    EXPECT_EQ(Animations().size(), before + 3);
    set.missing.push_back("x");
    set.Clear();
    EXPECT_EQ(Animations().size(), before);
    EXPECT_TRUE(set.records.empty());
    EXPECT_TRUE(set.order.empty());
    EXPECT_TRUE(set.missing.empty());
    EXPECT_EQ(set.name, "layer");
}

TEST_F(ParameterSets, ARecordsTrackIsEndedWhereverItLives)
{
    // A record makes its own track inside itself; a track made elsewhere can
    // be handed to it. Either one leaves the live list when replaced, reset
    // or taken with its record, and is freed the way it was made (the
    // sanitizer build checks the second half).
    const size_t before = Animations().size();
    {
        Parameters set("layer");
        Parameter* record = set.Add("a", Parameter::FLOAT, 1, nullptr);
        gEngine->sync.time = 1000;
        record->ToggleKey();
        ASSERT_NE(record->animation, nullptr);
        Animation* own = record->animation.get();
        EXPECT_EQ(own->parameter, record);
        EXPECT_GE(reinterpret_cast<const char*>(own), reinterpret_cast<const char*>(record));
        EXPECT_LT(reinterpret_cast<const char*>(own), reinterpret_cast<const char*>(record + 1));
        EXPECT_EQ(Animations().size(), before + 1);

        record->animation = std::make_unique<Animation>(record);
        EXPECT_EQ(Animations().size(), before + 1) << "the record's own track went";
        record->animation.reset();
        EXPECT_EQ(Animations().size(), before);

        // Loading keys makes the record's own track again; the set takes it along.
        set.Load(Parse(R"({"map": [{"name": "a", "animation": {"keys": [{"time": 0, "value": [2]}]}}]})"));
        ASSERT_NE(record->animation, nullptr);
        EXPECT_EQ(record->animation.get(), own);
        set.CalcAnimations();
        EXPECT_EQ(record->value[0], 2.0f);
        EXPECT_EQ(Animations().size(), before + 1);
        Parameter* other = set.Add("b", Parameter::FLOAT, 1, nullptr);
        other->animation = std::make_unique<Animation>(other);
        EXPECT_EQ(Animations().size(), before + 2);
    }
    EXPECT_EQ(Animations().size(), before);
}
