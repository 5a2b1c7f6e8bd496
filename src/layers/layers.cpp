// The table of layer types: the one place a type is registered. A new type
// declares `const LayerDecl kLayer<Type>` in its own file (layers/<type>.cpp)
// and adds its declaration and its row here, in byte order of the type names.

#include <initializer_list>

#include "layers/layer.h"

const LayerRegistry& Layers()
{
    static const LayerRegistry registry = [] {
        LayerRegistry types;
        for (const LayerDecl* decl : std::initializer_list<const LayerDecl*>{
                 // &kLayerAdjustment, ...
             })
            types.Register(*decl);
        return types;
    }();
    return registry;
}
