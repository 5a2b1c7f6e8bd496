// The table of layer types: the one place a type is registered. A new type
// defines `const LayerDecl kLayer<Type>` in its own file (layers/<type>.cpp),
// declares it in layers/layers.h and adds its row here, in byte order of the
// type names.

#include "layers/layers.h"

#include <initializer_list>

const LayerRegistry& Layers()
{
    static const LayerRegistry registry = [] {
        LayerRegistry types;
        for (const LayerDecl* decl : std::initializer_list<const LayerDecl*>{
                 &kLayerBoxBlur3x3,
                 &kLayerDrain,
                 &kLayerEdge,
                 &kLayerEmbos,
                 &kLayerFishEye,
                 &kLayerGaussBlur3x3,
                 &kLayerKaleidoscope,
                 &kLayerRipple,
                 &kLayerSharpen,
                 &kLayerSwirl,
             })
            types.Register(*decl);
        return types;
    }();
    return registry;
}
