// What a part reaches of the root object: the Engine it belongs to, its size
// and its other parts. Parts include this rather than engine.h, so a change to
// the root rebuilds the root alone.
#pragma once

class Cameras;
class Engine;
class Inputs;
class Measurements;
class Parameters;
class PostProcesses;
class RenderTargets;
class Sync;

// The Engine the parts work against: while a document loads, the Engine that
// loads it (a reload is read into a fresh Engine before it replaces the
// current one); otherwise the current Engine. Null when there is none.
Engine* EngineCurrent();
// A document is being read (its first frame, made in the load, included).
bool EngineLoading();

// The size the project renders at; 0 without an Engine.
int EngineWidth();
int EngineHeight();

// The parts of EngineCurrent(); null without an Engine.
Cameras* EngineCameras();
Inputs* EngineInputs();
Measurements* EngineMeasurements();
Parameters* EngineParameters();
PostProcesses* EnginePostProcesses();
RenderTargets* EngineRenderTargets();
Sync* EngineSync();
// The mouse in 0..1 (x right, y up), as the editor last dragged it.
const float* EngineMouse();
// A project is running (not only loaded); false without an Engine.
bool EngineActive();
// 0 editor GUI, 1 camera view, 2 no GUI; -1 without an Engine.
int EngineGUIMode();
