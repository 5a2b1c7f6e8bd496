#!/usr/bin/env python3
# Writes the sample demo's project document, examples/sample/data/demo.json.
#
#   scripts/with-display.sh tools/make_sample_demo.py [build folder]   (default: build)
#
# The graphs, parts, cameras and tracks are written here in short form (a
# layer names only the parameters it changes); the engine's library of the
# build folder then loads that in a window of its own and saves it, so the
# committed file is the engine's own full form, as the editor would save it
# (the layers' ranges that follow the targets included). Run it again after a
# change here, then check the result in the editor (scripts/play.sh --editor).
#
# Timeline: 120 bpm, one order (64 rows) is 8 s and one section of the music.
# The parts "intro", "depth", "distort", "filters" and "edges" follow one
# another, one order each; the host draws the graph of the part's name,
# chosen by the track of the parameter "part" (a step at each part's start).

import ctypes
import json
import os
import shutil
import sys
import tempfile

ORDER_MS = 8000
PARTS = ["intro", "depth", "distort", "filters", "edges"]
PART_COLORS = [(1.0, 0.6, 0.2), (0.2, 0.4, 1.0), (0.9, 0.2, 0.6), (0.3, 0.9, 0.4), (0.9, 0.9, 0.2)]


def track(keys, kind=4):
    """A keyframe track: (time ms, [values]) pairs; kind 4 is the cosine ease, 0 linear."""
    return {"type": kind, "mode": 0, "keys": [{"time": t, "value": list(v)} for t, v in keys]}


def steps(values, length):
    """A linear track that holds each value over its stretch and jumps at the next."""
    keys = []
    for i, v in enumerate(values):
        keys.append((i * length, [v]))
        keys.append(((i + 1) * length - 1, [v]))
    return track(keys, 0)


class Graph:
    def __init__(self, name):
        self.name = name
        self.layers = []
        self.connects = []

    def add(self, kind, x, y, **parameters):
        """A layer at (x, y); a parameter is a list of values, or a dict with
        "values", "animation" (a track) or "input" (a host input's name)."""
        entries = []
        for key, value in parameters.items():
            entry = {"name": key}
            if isinstance(value, dict):
                entry.update(value)
            else:
                entry["values"] = list(value)
            entries.append(entry)
        self.layers.append({"type": kind, "px": x, "py": y, "map": entries})
        return len(self.layers) - 1

    def after(self, producer, kind, x, y, **parameters):
        """A layer as add() does, reading the first output of producer."""
        layer = self.add(kind, x, y, **parameters)
        self.link(producer, layer)
        return layer

    def link(self, producer, consumer, output=0, slot=0):
        self.connects.append({"oL": producer, "oS": output, "iL": consumer, "iS": slot})

    def document(self, select, window=None):
        """window: where the graph's editor window opens, [x, y, width, height]; None keeps it closed."""
        gui = {"open": 1, "data": window} if window else {"open": 0}
        return {"name": self.name, "layers": self.layers, "connects": self.connects, "scrollx": 40,
                "scrolly": 60, "scale": 0.7, "select": select, "gui": gui}


def intro():
    # A warm radial gradient under noise, the host's title zoomed in on
    # top, brightening at the start.
    g = Graph("intro")
    grad = g.add("GradRad", 0, 0, size={"animation": track([(0, [0.6]), (ORDER_MS, [1.8])])},
                 color1=[1.0, 0.55, 0.1], color2=[0.1, 0.02, 0.25])
    noise = g.add("Noise", 0, 150, strength=[24],
                  time={"animation": track([(0, [0]), (ORDER_MS, [100])], 0)})
    mix = g.add("BlendShader", 220, 60, power=[11], opacity=[0.35])
    g.link(grad, mix, 0, 0)
    g.link(noise, mix, 0, 1)
    title = g.add("Texture", 0, 300)
    zoom = g.after(title, "Zoom", 220, 300, posx={"animation": track([(0, [0.35]), (ORDER_MS, [0])])},
                   posy={"animation": track([(0, [0.35]), (ORDER_MS, [0])])},
                   sizex={"animation": track([(0, [0.3]), (ORDER_MS, [1])])},
                   sizey={"animation": track([(0, [0.3]), (ORDER_MS, [1])])})
    add = g.add("BlendFixed", 440, 160, preset=[4])
    g.link(zoom, add, 0, 0)
    g.link(mix, add, 0, 1)
    fade = g.after(add, "Adjustment", 660, 160,
                   brightness={"animation": track([(0, [0.4]), (1500, [1]), (ORDER_MS - 1000, [1]),
                                                   (ORDER_MS, [0.3])])},
                   saturation={"animation": track([(0, [0.2]), (ORDER_MS, [1.4])])})
    through = g.after(fade, "Dummy", 880, 160)
    g.after(through, "Screen", 1100, 160)
    return g.document(fade, [10, 245, 1260, 465])


def depth():
    # The scene with its depth: ambient occlusion, depth of field and bokeh,
    # smoothed, its colours coming up out of grey.
    g = Graph("depth")
    scene = g.add("R2T", 0, 100, texture=[0])
    ao = g.add("SSAO", 220, 0, kernelSize=[0.02], scale=[40])
    g.link(scene, ao, 0, 0)
    g.link(scene, ao, 1, 1)
    blur = g.after(ao, "BlurGauss", 440, -100, size=[2], iteration=[4])
    dof = g.add("DOF", 660, 0, range=[8], focus={"animation": track([(ORDER_MS, [0.2]), (2 * ORDER_MS, [0.6])])})
    g.link(blur, dof, 0, 0)
    g.link(ao, dof, 0, 1)
    g.link(scene, dof, 1, 2)
    bokeh = g.add("Bokeh", 880, 0, focalDepth={"animation": track([(ORDER_MS, [0.8]), (2 * ORDER_MS, [2.2])])},
                  fstop=[4])
    g.link(dof, bokeh, 0, 0)
    g.link(scene, bokeh, 1, 1)
    smooth = g.after(bokeh, "FXAA", 1100, 0)
    # Grey at the start of the part, its colours coming back over it.
    light = g.after(smooth, "Exposure", 1320, 0, exposure=[1.3], power=[1.2],
                    colorMix={"animation": track([(ORDER_MS, [0]), (ORDER_MS + 3000, [1])])})
    g.after(light, "Screen", 1540, 0)
    return g.document(dof)


def distort():
    # The scene bent every way; the ripple follows the mouse, the colours
    # part on the beat.
    g = Graph("distort")
    scene = g.add("R2T", 0, 100, texture=[0])
    swirl = g.after(scene, "Swirl", 220, 0, radius=[0.7],
                    progress={"animation": track([(2 * ORDER_MS, [0]), (2 * ORDER_MS + 4000, [0.6]),
                                                  (3 * ORDER_MS, [0])])})
    ripple = g.after(swirl, "Ripple", 440, 100, amp=[0.3], freq=[0.6], offset={"input": "pointer"},
                     phase={"animation": track([(2 * ORDER_MS, [0]), (3 * ORDER_MS, [1])], 0)})
    fish = g.after(ripple, "FishEye", 660, 0,
                   effect={"animation": track([(2 * ORDER_MS, [0.5]), (3 * ORDER_MS, [-0.3])])})
    drain = g.after(fish, "Drain", 880, 100, strength={"animation": track([(2 * ORDER_MS, [0]),
                                                                      (3 * ORDER_MS, [0.05])])})
    kaleido = g.after(drain, "Kaleidoscope", 1100, 0, size=[4],
                      angle={"animation": track([(2 * ORDER_MS, [0]), (3 * ORDER_MS, [6.28])], 0)})
    glitch = g.after(kaleido, "Glitch", 1320, 100, amp=[0.02],
                     offset={"animation": track([(2 * ORDER_MS + 6000, [0]), (2 * ORDER_MS + 7000, [0.1]),
                                                 (3 * ORDER_MS, [0])])})
    chroma = g.after(glitch, "Chromatik", 1540, 0, aberrationStrength={"input": "beat"})
    g.after(chroma, "Screen", 1760, 100)
    return g.document(ripple)


def filters():
    # Both cameras side by side: the main one as an old computer would show
    # it, the top one as a heat camera; the divider sweeps across.
    g = Graph("filters")
    main = g.add("R2T", 0, 0, texture=[0])
    pixel = g.after(main, "Pixel", 220, 0, size={"animation": track([(3 * ORDER_MS, [0.03]), (4 * ORDER_MS, [0.005])])})
    c64 = g.after(pixel, "C64", 440, 0, size=[0.01])
    crt = g.after(c64, "CRT", 660, 0, time={"animation": track([(3 * ORDER_MS, [0]), (4 * ORDER_MS, [8])], 0)})
    lines = g.after(crt, "Interlace", 880, 0, mody=[3])
    top = g.add("R2T", 0, 260, texture=[1])
    toon = g.after(top, "Toon", 220, 260)
    bits = g.after(toon, "Bitmap", 440, 260, error=[0.5])
    heat = g.after(bits, "ThermalVision", 660, 260)
    inverse = g.after(heat, "Inverse", 880, 260, colorMix={"animation": track([(3 * ORDER_MS + 4000, [0]),
                                                                         (3 * ORDER_MS + 6000, [1]),
                                                                         (4 * ORDER_MS, [0])])})
    tint = g.after(inverse, "Color", 1100, 260, color=[0.8, 1.0, 0.9])
    split = g.add("Split", 1320, 120, perc={"animation": track([(3 * ORDER_MS, [0.9, 0.5]),
                                                                (3 * ORDER_MS + 4000, [0.1, 0.5]),
                                                                (4 * ORDER_MS, [0.5, 0.5])])})
    g.link(lines, split, 0, 0)
    g.link(tint, split, 0, 1)
    return g.document(split)


def edges():
    # Outlines that glow outward over a turning gradient, beside the scene
    # pressed in relief.
    g = Graph("edges")
    scene = g.add("R2T", 0, 100, texture=[0])
    sharp = g.after(scene, "Sharpen", 220, 0)
    edge = g.after(sharp, "Edge", 440, 0)
    soft = g.after(edge, "GaussBlur3x3", 660, 0)
    rays = g.after(soft, "BlurRadial", 880, 0, samples=[48], strength=[1.5],
                   offset={"animation": track([(4 * ORDER_MS, [0.2, 0.3]), (4 * ORDER_MS + 4000, [0.8, 0.7]),
                                               (5 * ORDER_MS, [0.5, 0.5])])})
    relief = g.after(scene, "Embos", 220, 240)
    box = g.after(relief, "BoxBlur3x3", 440, 240)
    grain = g.after(box, "BlurNoise", 660, 240, iteration=[8], radius={"animation": track([(4 * ORDER_MS, [1]),
                                                                                      (5 * ORDER_MS, [12])])})
    turn = g.add("GradRot", 660, 440, color1=[0.1, 0.2, 0.6], color2=[0.8, 0.3, 0.1],
                 angle={"animation": track([(4 * ORDER_MS, [0]), (5 * ORDER_MS, [360])], 0)})
    under = g.add("BlendShader", 1100, 240, power=[5], opacity=[0.8])
    g.link(grain, under, 0, 0)
    g.link(turn, under, 0, 1)
    glow = g.add("BlendShader", 1320, 100, power=[3],
                 opacity={"animation": track([(4 * ORDER_MS, [1]), (5 * ORDER_MS - 1500, [1]), (5 * ORDER_MS, [0])])})
    g.link(under, glow, 0, 0)
    g.link(rays, glow, 0, 1)
    both = g.add("Dummy2", 1540, 100)
    g.link(glow, both, 0, 0)
    g.link(turn, both, 0, 1)
    g.after(both, "Screen", 1760, 100)
    return g.document(rays)


def camera(name, eye, center, fovy, eye_keys=None):
    def record(key, kind, values, animation=None):
        entry = {"name": key, "type": kind, "size": len(values), "values": values, "input": ""}
        if animation:
            entry["animation"] = animation
        return entry

    return {"name": name, "grid": False, "mouse": 0.005, "pan": 0.05, "key": 1, "wheel": 0.01, "scale": 0.1,
            "step": 200, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1, "gui": {"open": 0},
            "map": [record("center", 0, center), record("cutting", 0, [0.1, 100]),
                    record("eye", 0, eye, eye_keys), {**record("fovy", 0, [fovy]), "min": [0], "max": [180]},
                    record("up", 4, [0, 0, 1])]}


def document():
    end = len(PARTS) * ORDER_MS
    # The main camera circles the scene once over the demo, coming in closer
    # in the middle.
    orbit = track([(i * end // 8, [r * c, r * s, z])
                   for i, (c, s, r, z) in enumerate([(1, 0, 11, 5), (0.7, 0.7, 10, 4), (0, 1, 8, 3),
                                                     (-0.7, 0.7, 8, 3), (-1, 0, 9, 4), (-0.7, -0.7, 10, 5),
                                                     (0, -1, 11, 6), (0.7, -0.7, 11, 5), (1, 0, 11, 5)])])
    globals_ = [
        {"name": "background", "type": 3, "size": 3, "values": [0.1, 0.1, 0.2], "input": "",
         "animation": track([(0, [0.1, 0.1, 0.2]), (2 * ORDER_MS, [0.3, 0.1, 0.1]), (4 * ORDER_MS, [0.05, 0.2, 0.3]),
                             (end, [0.1, 0.1, 0.2])])},
        {"name": "part", "type": 1, "size": 1, "values": [0], "input": "", "min": [0], "max": [len(PARTS) - 1],
         "animation": steps(range(len(PARTS)), ORDER_MS)},
        {"name": "wave", "type": 0, "size": 1, "values": [0.5], "input": "", "min": [0], "max": [2],
         "animation": track([(0, [0.2]), (ORDER_MS, [1]), (3 * ORDER_MS, [0.4]), (4 * ORDER_MS, [1.5]),
                             (end, [0])])},
    ]
    parts = [{"name": name, "begin.x": i, "begin.y": 0, "end.x": i + 1, "end.y": 0, "color.r": c[0],
              "color.g": c[1], "color.b": c[2]} for i, (name, c) in enumerate(zip(PARTS, PART_COLORS))]
    graphs = [intro(), depth(), distort(), filters(), edges()]
    return {
        "time": 0,
        "Inputs": {"gui": {"open": 0}, "values": ["beat", "pointer"]},
        "Cameras": {"gui": {"open": 0}, "select": "main",
                    "map": [camera("main", [11, 0, 5], [0, 0, 0.5], 55, orbit),
                            camera("top", [0.5, -1.5, 12], [0, 0, 0], 50)]},
        "Parameters": {"gui": {"open": 0}, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1, "map": globals_},
        # Target 0 is the window's size with depth (the main camera), target 1
        # a smaller one with depth (the top camera).
        "RenderTargets": {"gui": {"open": 0},
                          "vector": [{"width": 0, "height": 0, "depth": True, "samples": 0, "mipmap": False},
                                     {"width": 640, "height": 360, "depth": True, "samples": 0, "mipmap": False}]},
        # The editor opens with the list of graphs and the first graph (the
        # parts are in the "Sync" window of the "Data" menu).
        "PostProcesses": {"gui": {"open": 1, "data": [10, 30, 220, 200]}, "select": "intro", "map": graphs},
        "Sync": {"gui": {"open": 0},
                 "sync": {"bpm": 120, "orderRow": True, "saveTime": False, "time": 0, "parts": parts}},
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    engine = ctypes.CDLL(os.path.join(build, "libengine.so"))
    engine.enNew.argtypes = [ctypes.c_int, ctypes.c_int]
    engine.enNew.restype = ctypes.c_bool
    engine.enLoad.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_bool, ctypes.c_bool]
    engine.enWindowCreate.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_bool, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_bool, ctypes.c_bool, ctypes.c_bool]
    engine.enWindowCreate.restype = ctypes.c_bool

    text = json.dumps(document()).encode()
    folder = tempfile.mkdtemp()
    here = os.getcwd()
    try:
        # The engine saves its document (as "demo-autosave.json") into the
        # working folder.
        os.chdir(folder)
        if not engine.enWindowCreate(b"demo", 1280, 720, True, 0, 0, 60, False, False, True):
            sys.exit("no window (run under scripts/with-display.sh)")
        if not engine.enNew(1280, 720):
            sys.exit("no engine")
        engine.enLoad(text, len(text), True, False)
        engine.enExit()
        engine.enWindowTerminate()
        target = os.path.join(root, "examples", "sample", "data", "demo.json")
        shutil.copyfile(os.path.join(folder, "demo-autosave.json"), target)
        print("wrote", target)
    finally:
        os.chdir(here)
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
