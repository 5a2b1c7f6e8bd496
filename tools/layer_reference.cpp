// Prints docs/layers.md, the reference of every registered layer type, to
// stdout: the table of types with their categories and pins, then per type
// its note and its parameters as a document holds them (kind, record type
// and size, default, range). Everything comes from the registry and from a
// layer made of each type, so the reference says what the code declares.
//
//   layer_reference > docs/layers.md
//
// The test layer_reference compares its output with docs/layers.md.

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "layers/layer.h"
#include "log/strings.h"

static const char* KindName(LayerParameter::Kind kind)
{
    switch (kind) {
    case LayerParameter::FLOAT:
        return "float";
    case LayerParameter::FLOAT2:
        return "float2";
    case LayerParameter::FLOAT_RANGE:
        return "float, clamped";
    case LayerParameter::SCREEN:
        return "screen";
    case LayerParameter::INT:
        return "int";
    case LayerParameter::BOOL:
        return "bool";
    case LayerParameter::COLOR3:
        return "color3";
    case LayerParameter::COLOR4:
        return "color4";
    case LayerParameter::COMBO:
        return "combo";
    }
    return "?";
}

// Numbers as the document would show them, without trailing zeros; the
// largest float, a bound that bounds nothing, as "no limit".
static std::string Numbers(const float* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++) {
        if (i) text += ", ";
        text += std::fabs(values[i]) == FLT_MAX ? std::string(values[i] < 0 ? "-" : "") + "no limit"
                                                : StringFormat("%g", double(values[i]));
    }
    return text;
}

static const char* Category(const LayerDecl& decl)
{
    return decl.category && decl.category[0] ? decl.category : "-";
}

static std::string Pins(const std::vector<std::string>& pins)
{
    if (pins.empty()) return "-";
    std::string text;
    for (const std::string& pin : pins) text += (text.empty() ? "`" : ", `") + pin + "`";
    return text;
}

// A heading's anchor: its text in lower case.
static std::string Anchor(const std::string& heading)
{
    std::string text = heading;
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The range column: the record's bounds, or a combo's items by index.
static std::string Range(const Parameter& record)
{
    if (record.type == Parameter::COMBO) {
        if (record.items.empty()) return "items made at run time";
        std::string text;
        for (size_t i = 0; i < record.items.size(); i++)
            text += StringFormat(i ? ", %zu %s" : "%zu %s", i, record.items[i].c_str());
        return text;
    }
    if (!record.min || !record.max) return "-";
    return Numbers(record.min->data(), record.min->size()) + " .. " +
           Numbers(record.max->data(), record.max->size());
}

int main()
{
    const auto& types = Layers().Types();
    printf("# Layer types\n\n");
    printf("Generated from the table of layer types (`src/layers/layers.cpp`) by `tools/layer_reference.cpp`;\n");
    printf("`build/tools/layer_reference > docs/layers.md` writes it again, and the test `layer_reference`\n");
    printf("fails while this file differs from what the code declares. [format.md](format.md) says how a\n");
    printf("graph holds layers, links and parameters.\n\n");
    printf("Columns of a parameter: its kind as the layer declares it; the record a document holds\n");
    printf("(`type` code and name, `size`); its default values; its range (the editor's bounds, saved\n");
    printf("as `min` and `max`; a clamped float is also kept within them while edited) or, for a combo,\n");
    printf("its items by index.\n\n");

    printf("| type | category | inputs | outputs | parameters |\n|---|---|---|---|---|\n");
    for (const auto& [name, decl] : types)
        printf("| [%s](#%s) | %s | %s | %s | %zu |\n", name.c_str(), Anchor(name).c_str(), Category(*decl),
               Pins(decl->inputs).c_str(), Pins(decl->outputs).c_str(), decl->parameters.size());

    for (const auto& [name, decl] : types) {
        printf("\n## %s\n\n", name.c_str());
        printf("Category %s; inputs %s; outputs %s.\n", Category(*decl), Pins(decl->inputs).c_str(),
               Pins(decl->outputs).c_str());
        if (decl->note) printf("\n%s\n", decl->note);
        if (decl->parameters.empty()) {
            printf("\nNo parameters.\n");
            continue;
        }
        std::unique_ptr<Layer> layer(Layers().Create(name));
        if (!layer) {
            fprintf(stderr, "layer type %s could not be made\n", name.c_str());
            return 1;
        }
        printf("\n| parameter | kind | record | default | range |\n|---|---|---|---|---|\n");
        for (const LayerParameter& row : decl->parameters) {
            auto found = layer->records.find(std::string(row.name));
            if (found == layer->records.end()) {
                fprintf(stderr, "layer type %s: parameter %s has no record\n", name.c_str(), row.name);
                return 1;
            }
            const Parameter& record = *found->second;
            printf("| `%s` | %s | %d %s, %d | %s | %s |\n", row.name, KindName(row.kind), record.type,
                   ParameterTypeNames[record.type], record.size,
                   Numbers(record.defaults, size_t(record.Components())).c_str(), Range(record).c_str());
        }
    }
    return 0;
}
