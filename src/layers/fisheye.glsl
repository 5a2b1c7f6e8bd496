#version 120
// A lens about offset, worked out in units of the image width: a positive
// effect magnifies the centre (tan), a negative one shrinks it (atan).
uniform sampler2D texture;
uniform float width;
uniform float height;
uniform float effect;
uniform vec2 offset;
varying vec2 tc;

void main()
{
    vec2 p = vec2(tc.x * width, tc.y * height) / width;
    float prop = width / height;
    vec2 m = vec2(offset.x, offset.y / prop);
    vec2 d = p - m;
    float r = length(d);
    float power = (2.0 * 3.141592 / (2.0 * length(m))) * effect;
    float bind = power > 0.0 ? length(m) : (prop < 1.0 ? m.x : m.y);
    // A positive lens reaches its rim at the angle bind * power = pi *
    // effect, and tan runs away towards a quarter turn: at effect 0.5 the
    // whole picture would be the centre's colour, past it the centre
    // mirrored, at 1 torn into patches. Up to an effect of 0.45 the angle is
    // taken as it is; from there to 1 it grows evenly to 0.49 pi instead of
    // pi, so the rest of the range keeps magnifying, to about 20 times at the
    // centre at 1. An effect past 1 (an animation may overshoot) looks as 1.
    if (power > 0.0 && effect > 0.45)
        power = 3.141592 * (0.45 + (min(effect, 1.0) - 0.45) / 0.55 * 0.04) / bind;
    // A centre at the corner (no lens radius) and the centre pixel itself
    // have no direction: they are copied, as is an effect of 0.
    vec2 uv = p;
    bool lens = length(m) > 0.0 && r > 1e-4;
    if (lens && power > 0.0)
        uv = m + normalize(d) * tan(r * power) * bind / tan(bind * power);
    else if (lens && power < 0.0)
        uv = m + normalize(d) * atan(r * -power * 10.0) * bind / atan(-power * bind * 10.0);
    gl_FragColor = texture2D(texture, vec2(uv.x, uv.y * prop));
}
