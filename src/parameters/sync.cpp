// The music timeline.
//
//   Tempo         row and order lengths, the one place that divides by bpm
//   Conversions   time <-> order:row
//   Stepping      enTimeNextRow, enTimePrevRow, enTimeNextOrder, enTimePrevOrder
//   Document      "sync" in the project document

#include "parameters/sync.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <imgui.h>
#include <map>

#include "engine/context.h"
#include "log/log.h"
#include "log/strings.h"
#include "parameters/animation.h"
#include "platform/counter.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Tempo
// ---------------------------------------------------------------------------

Tempo::Tempo(int bpm) : valid(bpm >= 1 && bpm <= 15000)
{
    rowMs = valid ? 15000 / bpm : 0;
    orderMs = rowMs * Sync::kRowsPerOrder;
}

Sync::Sync() : Data(false)
{
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

int Sync::CurrentTime() const
{
    if (timeControl && timeControl->GetTime) return timeControl->GetTime();
    return time;
}

int Sync::EndTime() const
{
    if (timeControl && timeControl->GetEnd) return timeControl->GetEnd();
    // Without the host's end, the clock's: an inactive project takes its
    // time from the host, mostly the clock's, which stops at that end.
    const int clock = enTimeGetEnd();
    return clock > 0 ? clock : length;
}

int Sync::GetRow(int t) const
{
    Tempo tempo = GetTempo();
    if (!tempo.valid) return 0;
    double orders = double(t) / double(tempo.orderMs);
    double fraction = orders - std::trunc(orders);  // keeps the sign of a negative time
    return int(std::floor(fraction * kRowsPerOrder));
}

int Sync::OrderOf(int t) const
{
    Tempo tempo = GetTempo();
    return tempo.valid ? int(GetOrder(t / tempo.orderMs)) : 0;
}

int Sync::TimeAt(int order, int row) const
{
    Tempo tempo = GetTempo();
    if (!tempo.valid) return 0;
    int64_t t = (int64_t(order) * kRowsPerOrder + row) * tempo.rowMs;
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return int(t);
}

int Sync::Step(int t, int rowStep, int orderStep) const
{
    Tempo tempo = GetTempo();
    if (!tempo.valid) return t;
    return Within(TimeAt(t / tempo.orderMs + orderStep, GetRow(t) + rowStep));
}

int Sync::Within(int t) const
{
    // A host's end read before its music exists can be negative.
    return std::clamp(t, 0, std::max(EndTime(), 0));
}

std::string Sync::AddPart(const std::string& name, const SyncPart& part)
{
    if (name.empty()) return "Empty name!";
    if (parts.count(name)) return "Duplicate name!";
    if (part.beginOrder < 0 || part.beginRow < 0) return "Invalid begin!";
    if (part.endOrder < 0 || part.endRow < 0) return "Invalid end!";
    parts[name] = part;
    return "";
}

// ---------------------------------------------------------------------------
// Stepping
// ---------------------------------------------------------------------------

// The nearest key time of any track after time (forward) or before it; time
// when there is none.
static int NearestKeyTime(int t, bool forward)
{
    int best = t;
    bool found = false;
    for (const Animation* track : Animations()) {
        for (const AnimationKey& key : track->Keys()) {
            if (forward ? key.time <= t : key.time >= t) continue;
            if (!found || (forward ? key.time < best : key.time > best)) best = key.time;
            found = true;
        }
    }
    return best;
}

// With Shift held, to the next (or previous) key of any track after a short
// pause that keeps a held key from racing through them; else by rows and
// orders on the timeline.
static int TimeStep(int t, int rowStep, int orderStep)
{
    Sync* sync = EngineSync();
    if (!sync || !sync->GetTempo().valid) return t;
    if (enWindowGetKey(GLFW_KEY_LEFT_SHIFT) || enWindowGetKey(GLFW_KEY_RIGHT_SHIFT)) {
        PlatformSleepMs(100);
        // A key may lie past an end that moved in since it was set.
        return sync->Within(NearestKeyTime(t, rowStep > 0 || orderStep > 0));
    }
    return sync->Step(t, rowStep, orderStep);
}

EN_API int enTimeNextRow(int time)
{
    if (!GLContextThread(__func__)) return time;
    return TimeStep(time, 1, 0);
}

EN_API int enTimePrevRow(int time)
{
    if (!GLContextThread(__func__)) return time;
    return TimeStep(time, -1, 0);
}

EN_API int enTimeNextOrder(int time)
{
    if (!GLContextThread(__func__)) return time;
    return TimeStep(time, 0, 1);
}

EN_API int enTimePrevOrder(int time)
{
    if (!GLContextThread(__func__)) return time;
    return TimeStep(time, 0, -1);
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

void Sync::Load(const jsonxx::Object& object)
{
    const std::string name = GetName();
    const DataPlace part(name);
    window.Load(object, "", &part);
    const jsonxx::Object* read = DataObject(object, "sync", name, "the timeline is left as it was");
    if (!read) return;
    const jsonxx::Object& sync = *read;

    // What a document leaves out keeps its default: a tempo left out is no
    // timeline.
    DataRead(sync, "bpm", name, bpm);
    DataRead(sync, "orderRow", name, orderRow);
    DataRead(sync, "saveTime", name, saveTime);
    // The time is written every save and read only when saveTime asks for it.
    int32_t seek = pendingSeek;
    if (saveTime && DataRead(sync, "time", name, seek)) pendingSeek = seek;
    // Read or not, a save writes it anew: no loss.
    DataMember(sync, "time");

    // A part without a name would come back as "" with every later save:
    // the form refuses such a name, and so does the loader. A name twice
    // keeps the later part; the earlier one is lost with the next save, and
    // that is said.
    std::map<std::string, const jsonxx::Object*> names;
    DataForEachObject(sync, "parts", name, [this, &names](size_t i, const jsonxx::Object& entry) {
        const std::string* given = DataString(entry, "name");
        if (!given || given->empty()) {
            DataNoteNamed(entry);
            LOG_LOAD_DROPPED("Sync: entry %zu of \"parts\" has no name, skipped", i);
            return;
        }
        const std::string& partName = *given;
        const jsonxx::Object*& earlier = names[partName];
        if (earlier) {
            DataNoteNamed(*earlier);
            LOG_LOAD_DROPPED("Sync: part %zu is named \"%s\" as an earlier one is, and replaces it", i,
                             partName.c_str());
        }
        earlier = &entry;
        const DataPlace place("Sync part ", partName);
        SyncPart part;
        DataRead(entry, "begin.x", place, part.beginOrder);
        DataRead(entry, "begin.y", place, part.beginRow);
        DataRead(entry, "end.x", place, part.endOrder);
        DataRead(entry, "end.y", place, part.endRow);
        DataRead(entry, "color.r", place, part.color[0]);
        DataRead(entry, "color.g", place, part.color[1]);
        DataRead(entry, "color.b", place, part.color[2]);
        parts[partName] = part;
    });
}

void Sync::Clear()
{
    bpm = -1;
    orderRow = true;
    saveTime = false;
    pendingSeek = -1;
    parts.clear();
    deletion = GUIConfirmation();
}

void Sync::Save(jsonxx::Object& object)
{
    jsonxx::Array list;
    for (const auto& [name, part] : parts) {
        jsonxx::Object entry;
        entry << "name" << name;
        entry << "begin.x" << part.beginOrder << "begin.y" << part.beginRow;
        entry << "end.x" << part.endOrder << "end.y" << part.endRow;
        entry << "color.r" << part.color[0] << "color.g" << part.color[1] << "color.b" << part.color[2];
        list << std::move(entry);
    }
    jsonxx::Object sync;
    sync << "bpm" << bpm;
    sync << "orderRow" << orderRow;
    sync << "saveTime" << saveTime;
    sync << "time" << CurrentTime();
    sync << "parts" << std::move(list);
    object << "sync" << std::move(sync);
}
