/*
 * Keeps the named values the host sends each frame in a map keyed by name, and records which names
 * the document keeps. The exported enInput1 to enInput4 calls return early off the GL context
 * thread, then go through SetInput to Inputs::Set, which creates the entry, pads the values to
 * four and counts a change only when the stored bytes differ. Load marks the document's names
 * declared, and Save writes back every name that is used, bound or declared. Clear and
 * ClearNotUsed erase entries and bump generation, so holders of Input pointers from Find or Bind
 * look them up again.
 */
#include "parameters/inputs.h"

#include <cstring>

#include <engine.h>

#include "engine/context.h"
#include "log/log.h"
#include "log/strings.h"
#include "window/glcontext.h"

void Inputs::Load(const jsonxx::Object& object)
{
    const std::string name = GetName();
    const DataPlace part(name);
    window.Load(object, "", &part);
    // Without a values array nothing is declared, and changes is not bumped either.
    const jsonxx::Array* names = DataArray(object, "values", part, "no input declared");
    if (!names) return;
    DataForEachString(*names, "values", part, [this](const std::string& name) {
        // Assigning a fresh Input drops any values or flags an entry of that name already had. A
        // name listed twice just resets the same entry again.
        Input& input = inputs[name] = Input();
        input.declared = true;
    });
    // Bumped once per load, not once per name.
    changes++;
}

void Inputs::Save(jsonxx::Object& object)
{
    // Declared and bound names are kept too: a declaration or a binding
    // must survive a run in which the host did not send its input.
    jsonxx::Array names;
    for (const auto& [name, input] : inputs)
        if (input.used || input.bound || input.declared) names << name;
    object << "values" << names;
}

void Inputs::Clear()
{
    for (auto it = inputs.begin(); it != inputs.end();) {
        it->second.bound = false;
        // Bindings go from every entry. Entries the host set in this run survive, while
        // declared-only ones are erased. erase returns the next iterator, which keeps the loop
        // valid.
        it = it->second.used ? std::next(it) : inputs.erase(it);
    }
    // Bumped even when nothing was erased.
    generation++;
    changes++;
}

void Inputs::Set(const std::string& name, int count, const float* values)
{
    auto [entry, made] = inputs.try_emplace(name);
    Input& input = entry->second;
    float next[4];
    // Components past count become 0, so enInput2(name, 1, 2) stores {1, 2, 0, 0}. A count above 4
    // uses only the first four.
    for (int i = 0; i < 4; i++) next[i] = i < count ? values[i] : 0.0f;
    // A new entry always counts as a change, even when all zero. An existing one counts only when
    // the bytes differ, so 0 against -0 counts as a change.
    if (made || std::memcmp(next, input.values, sizeof(next)) != 0) changes++;
    std::memcpy(input.values, next, sizeof(next));
    input.used = true;
}

Input* Inputs::Find(const std::string& name)
{
    auto it = inputs.find(name);
    return it == inputs.end() ? nullptr : &it->second;
}

Input* Inputs::Bind(const std::string& name)
{
    Input* input = Find(name);
    // An unknown name creates nothing and gives null.
    if (input) input->bound = true;
    return input;
}

std::vector<std::string> Inputs::Names() const
{
    std::vector<std::string> names;
    // std::map iterates in key order, so the names come out sorted.
    for (const auto& entry : inputs) names.push_back(entry.first);
    return names;
}

void Inputs::ClearNotUsed()
{
    // Unlike Clear, survivors keep their bound flag.
    for (auto it = inputs.begin(); it != inputs.end();) it = it->second.used ? std::next(it) : inputs.erase(it);
    generation++;
    changes++;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

static void SetInput(const char* call, const char* name, int count, const float* values)
{
    Inputs* inputs = EngineInputs();
    if (!name) return;
    if (!inputs) {
        // One static for all four exports: the error is logged once, whichever export hit it.
        static LogOnce told;
        LOG_ERROR_ONCE(told, "%s(\"%s\") before the project exists (as in init): nothing is set", call, name);
        return;
    }
    inputs->Set(name, count, values);
}

EN_API void enInput1(const char* name, float x)
{
    // Calls from another thread return before touching the inputs.
    if (!GLContextThread(__func__)) return;
    const float v[] = {x};
    SetInput(__func__, name, 1, v);
}

EN_API void enInput2(const char* name, float x, float y)
{
    if (!GLContextThread(__func__)) return;
    const float v[] = {x, y};
    SetInput(__func__, name, 2, v);
}

EN_API void enInput3(const char* name, float x, float y, float z)
{
    if (!GLContextThread(__func__)) return;
    const float v[] = {x, y, z};
    SetInput(__func__, name, 3, v);
}

EN_API void enInput4(const char* name, float x, float y, float z, float w)
{
    if (!GLContextThread(__func__)) return;
    const float v[] = {x, y, z, w};
    SetInput(__func__, name, 4, v);
}
