// The music timeline: tempo, orders of 64 rows, named parts, and the demo's
// time state (current time, end, frame rate, the host's time source).
#pragma once

#include <map>
#include <string>

#include <engine.h>

#include "data/data.h"

struct SyncPart {
    int beginOrder = 0, beginRow = 0;
    int endOrder = 0, endRow = 0;
    float color[3] = {0, 0, 0};
};

// Row and order lengths of a tempo. A row lasts 15000 / bpm ms (integer
// division); a tempo outside 1..15000 has no timeline (valid false, lengths 0),
// so no conversion ever divides by zero.
struct Tempo {
    explicit Tempo(int bpm);
    bool valid;
    int rowMs;
    int orderMs;
};

class Sync : public Data {
public:
    static constexpr int kRowsPerOrder = 64;

    Sync();

    std::string GetName() const override { return "Sync"; }
    void Load(const jsonxx::Object& object) override;
    void Save(jsonxx::Object& object) override;
    // The timeline back to none; the host's time source and end, and the
    // playing position, stay.
    void Clear() override;
    void GUI() override;
    // What the window shows while it is open and not collapsed.
    void Contents();

    // The current time: the host's time source when it has one, else time.
    int CurrentTime() const;
    // The end: the host's end time when it has one (a TimeControl's
    // GetEnd), else the clock's when it has one (enTimeGetEnd above 0: the
    // music's length, or what the host set), else length.
    int EndTime() const;

    Tempo GetTempo() const { return Tempo(bpm); }
    // Row of a time within its order (negative for negative times); 0 without a timeline.
    int GetRow(int time) const;
    // Order of an integer quotient time / orderMs, as a double.
    static double GetOrder(int quotient) { return double(quotient); }
    // Order of a time (truncated toward zero); 0 without a timeline.
    int OrderOf(int time) const;
    // (order * 64 + row) * rowMs; 0 without a timeline.
    int TimeAt(int order, int row) const;
    // time snapped down to its row, moved by rows and orders and held within
    // 0..the end; time itself without a timeline.
    int Step(int time, int rowStep, int orderStep) const;
    // time held within 0..the end.
    int Within(int time) const;

    // Checks the part form; on success stores the part. Returns the message
    // ("" on success).
    std::string AddPart(const std::string& name, const SyncPart& part);

    int time = 0;
    int length = 300000;
    int bpm = -1;
    int fps = 0;
    bool orderRow = true;
    bool saveTime = false;
    int pendingSeek = -1;
    TimeControl* timeControl = nullptr;
    std::map<std::string, SyncPart> parts;
    // The window's question before a part goes.
    GUIConfirmation deletion;
};
