// The declarations of the registered layer types. Each is defined in its
// layer's own file, which includes this header (so the definition is seen from
// the table), and listed in the table of layers.cpp. One line per type, in byte
// order of the type names.
#pragma once

#include "layers/layer.h"

extern const LayerDecl kLayerAdjustment;
extern const LayerDecl kLayerBitmap;
extern const LayerDecl kLayerBlendFixed;
extern const LayerDecl kLayerBlendShader;
extern const LayerDecl kLayerBlurGauss;
extern const LayerDecl kLayerBlurNoise;
extern const LayerDecl kLayerBlurRadial;
extern const LayerDecl kLayerBokeh;
extern const LayerDecl kLayerBoxBlur3x3;
extern const LayerDecl kLayerC64;
extern const LayerDecl kLayerCRT;
extern const LayerDecl kLayerChromatik;
extern const LayerDecl kLayerColor;
extern const LayerDecl kLayerDOF;
extern const LayerDecl kLayerDrain;
extern const LayerDecl kLayerDummy;
extern const LayerDecl kLayerDummy2;
extern const LayerDecl kLayerEdge;
extern const LayerDecl kLayerEmbos;
extern const LayerDecl kLayerExposure;
extern const LayerDecl kLayerFXAA;
extern const LayerDecl kLayerFishEye;
extern const LayerDecl kLayerGaussBlur3x3;
extern const LayerDecl kLayerGlitch;
extern const LayerDecl kLayerGradRad;
extern const LayerDecl kLayerGradRot;
extern const LayerDecl kLayerInterlace;
extern const LayerDecl kLayerInverse;
extern const LayerDecl kLayerKaleidoscope;
extern const LayerDecl kLayerNoise;
extern const LayerDecl kLayerPixel;
extern const LayerDecl kLayerR2T;
extern const LayerDecl kLayerRipple;
extern const LayerDecl kLayerSSAO;
extern const LayerDecl kLayerScreen;
extern const LayerDecl kLayerSharpen;
extern const LayerDecl kLayerSplit;
extern const LayerDecl kLayerSwirl;
extern const LayerDecl kLayerTexture;
extern const LayerDecl kLayerThermalVision;
extern const LayerDecl kLayerToon;
extern const LayerDecl kLayerZoom;
