#version 120
// A lens's colour fringes away from the centre, and its vignette. The
// coordinates scale about the corner, as the look was tuned that way.
uniform sampler2D texture;
uniform float centerBuffer;
uniform float vignetteStrength;
uniform float aberrationStrength;
varying vec2 tc;

void main()
{
    float d = distance(tc, vec2(0.5));
    float k = max(d - centerBuffer, 0.0) * 0.02 * aberrationStrength;
    vec4 c = texture2D(texture, tc);
    vec3 rgb = vec3(texture2D(texture, tc * (1.0 + k)).r, c.g, texture2D(texture, tc * (1.0 - k)).b);
    gl_FragColor = vec4(rgb * (1.0 - d * vignetteStrength) * 1.2, c.a);
}
