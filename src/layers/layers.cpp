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
                 &kLayerAdjustment, &kLayerBitmap,     &kLayerBlendFixed,   &kLayerBlendShader,  &kLayerBlurGauss,
                 &kLayerBlurNoise,  &kLayerBlurRadial, &kLayerBokeh,        &kLayerBoxBlur3x3,   &kLayerC64,
                 &kLayerCRT,        &kLayerChromatik,  &kLayerColor,        &kLayerDOF,          &kLayerDrain,
                 &kLayerDummy,      &kLayerDummy2,     &kLayerEdge,         &kLayerEmbos,        &kLayerExposure,
                 &kLayerFXAA,       &kLayerFishEye,    &kLayerGaussBlur3x3, &kLayerGlitch,       &kLayerGradRad,
                 &kLayerGradRot,    &kLayerInterlace,  &kLayerInverse,      &kLayerKaleidoscope, &kLayerNoise,
                 &kLayerPixel,      &kLayerR2T,        &kLayerRipple,       &kLayerSSAO,         &kLayerScreen,
                 &kLayerSharpen,    &kLayerSplit,      &kLayerSwirl,        &kLayerTexture,      &kLayerThermalVision,
                 &kLayerToon,       &kLayerZoom,
             })
            types.Register(*decl);
        return types;
    }();
    return registry;
}
