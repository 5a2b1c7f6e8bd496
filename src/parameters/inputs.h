// Named values the host feeds in every frame; parameters can follow them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/data.h"

struct Input {
    float values[4] = {0, 0, 0, 0};
    bool used = false;      // the host set it in this run
    bool bound = false;     // a parameter bound to it in this run
    bool declared = false;  // the document declared it
};

class Inputs : public Data {
public:
    Inputs() : Data(false) {}

    std::string GetName() const override { return "Inputs"; }
    void Load(const jsonxx::Object& object) override;
    void Save(jsonxx::Object& object) override;
    // The document's inputs go; what the host sent in this run stays,
    // bound to nothing.
    void Clear() override;
    void GUI() override;
    // What the window shows while it is open and not collapsed.
    void Contents();

    // The host's call: creates the entry when absent, sets count values (the
    // rest 0) and marks it used.
    void Set(const std::string& name, int count, const float* values);

    // The entry of a name, or null. Pointers stay valid until Generation()
    // changes (every removal bumps it).
    Input* Find(const std::string& name);
    // As Find, and marks the entry bound so the name is saved even when the
    // host does not send it in this run.
    Input* Bind(const std::string& name);
    uint64_t Generation() const { return generation; }
    // Grows whenever a value the host sent differs from the one before, or
    // entries go: values read from the inputs may have changed since.
    uint64_t Changes() const { return changes; }

    std::vector<std::string> Names() const;
    // Removes every entry the host has not set in this run.
    void ClearNotUsed();

    std::map<std::string, Input> inputs;

private:
    uint64_t generation = 0;
    uint64_t changes = 0;
};
